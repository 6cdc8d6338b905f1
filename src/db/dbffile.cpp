#include "db/dbffile.h"

#include "db/codec.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

namespace db {

namespace {

constexpr int kLockWaitMs = 5000;  // longest wait for a header or memo lock someone else holds
constexpr int kBacklink = 263;
constexpr int kFptHeader = 512;

std::atomic<int> g_refreshMs{1000};

// Milliseconds of the coarse monotonic clock: cheap enough to ask on every row.
qint64 coarseNowMs()
{
    timespec ts {};
    ::clock_gettime(CLOCK_MONOTONIC_COARSE, &ts);
    return qint64(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

bool isFoxFamily(quint8 type) { return type == 0x30 || type == 0x31 || type == 0x32; }

bool knownType(quint8 type)
{
    switch (type) {
    case 0x02: case 0x03: case 0x30: case 0x31: case 0x32: case 0x83: case 0x8B: case 0xF5: case 0xFB:
    case 0x43: case 0x63: case 0xCB: case 0xE5:
        return true;
    default:
        return false;
    }
}

QByteArray nativePath(const QString &p) { return QFile::encodeName(p); }

// Reads up to len bytes at off; fewer only at the end of the file. -1 on error.
qint64 readSome(int fd, qint64 off, char *buf, qint64 len)
{
    qint64 done = 0;
    while (done < len) {
        const ssize_t n = ::pread(fd, buf + done, size_t(len - done), off_t(off + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return -1;
        if (n == 0)
            break;
        done += n;
    }
    return done;
}

bool readAt(int fd, qint64 off, char *buf, qint64 len)
{
    return readSome(fd, off, buf, len) == len;
}

bool writeAt(int fd, qint64 off, const char *buf, qint64 len)
{
    qint64 done = 0;
    while (done < len) {
        const ssize_t n = ::pwrite(fd, buf + done, size_t(len - done), off_t(off + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

// Writes bytes followed by one more byte at off, in one call when the system takes it whole.
bool writeWithTail(int fd, qint64 off, const QByteArray &bytes, char tail)
{
    iovec iov[2] = {{const_cast<char *>(bytes.constData()), size_t(bytes.size())}, {&tail, 1}};
    ssize_t n;
    do {
        n = ::pwritev(fd, iov, 2, off_t(off));
    } while (n < 0 && errno == EINTR);
    if (n == bytes.size() + 1)
        return true;
    if (n < 0)
        return false;
    if (n < bytes.size() && !writeAt(fd, off + n, bytes.constData() + n, bytes.size() - n))
        return false;
    return writeAt(fd, off + bytes.size(), &tail, 1);
}


qint64 fileSize(int fd)
{
    struct stat st {};
    return ::fstat(fd, &st) == 0 ? qint64(st.st_size) : -1;
}

void setError(QString *err, const QString &text)
{
    if (err)
        *err = text;
}

QString damaged(const QString &path, const QString &what)
{
    return QStringLiteral("資料表 %1 已損壞: %2").arg(QDir::toNativeSeparators(path), what);
}

QString damaged(const QString &path, const char *what)
{
    return damaged(path, QString::fromUtf8(what));
}

QString ioError(const QString &path, const char *what)
{
    return QStringLiteral("資料表 %1 %2: %3")
        .arg(QDir::toNativeSeparators(path), QString::fromUtf8(what), QString::fromLocal8Bit(strerror(errno)));
}

// Today's date, asked of the system at most once a second: asking looks up the time zone.
QDate today()
{
    thread_local qint64 second = -1;
    thread_local QDate date;
    const qint64 now = qint64(::time(nullptr));
    if (now != second) {
        date = QDate::currentDate();
        second = now;
    }
    return date;
}

QDate headerDate(const uchar *h)
{
    int year = 1900 + h[1];
    if (year < 1980)
        year += 100;  // writers that store the year modulo 100
    const QDate d(year, h[2], h[3]);
    return d.isValid() ? d : QDate();
}

void putDate(uchar *h, const QDate &d)
{
    h[0] = uchar(qBound(0, d.year() - 1900, 255));
    h[1] = uchar(d.month());
    h[2] = uchar(d.day());
}

QString memoWithSuffix(const QString &dbfPath, const char *lower)
{
    const QFileInfo fi(dbfPath);
    const QString suffix = fi.suffix();
    const bool upper = !suffix.isEmpty() && suffix == suffix.toUpper() && suffix != suffix.toLower();
    QString ext = QString::fromLatin1(lower);
    if (upper)
        ext = ext.toUpper();
    return fi.dir().filePath(fi.completeBaseName() + QLatin1Char('.') + ext);
}

// The file beside dbfPath with the given memo suffix in any case, or empty.
QString findMemo(const QString &dbfPath, const char *suffix)
{
    const QFileInfo fi(dbfPath);
    const QString want = fi.completeBaseName() + QLatin1Char('.') + QString::fromLatin1(suffix);
    // The two usual spellings are tried without listing the folder.
    for (const QString &name : {want, fi.completeBaseName() + QLatin1Char('.') + QString::fromLatin1(suffix).toUpper()}) {
        const QString path = fi.dir().filePath(name);
        if (QFileInfo(path).isFile())
            return path;
    }
    const QStringList names = fi.dir().entryList({fi.completeBaseName() + QStringLiteral(".*")},
                                                 QDir::Files | QDir::Hidden);
    for (const QString &n : names)
        if (n == want)
            return fi.dir().filePath(n);
    for (const QString &n : names)
        if (n.compare(want, Qt::CaseInsensitive) == 0)
            return fi.dir().filePath(n);
    return QString();
}

// The table header of a new 0x30-family table: header, descriptors, terminator, backlink.
QByteArray newHeader(const Structure &s, quint8 type, QString *err)
{
    const int n = s.count();
    QByteArray h(32 + 32 * n + 1 + kBacklink, '\0');
    uchar *p = reinterpret_cast<uchar *>(h.data());
    p[0] = type;
    putDate(p + 1, today());
    qToLittleEndian<quint16>(quint16(h.size()), p + 8);
    qToLittleEndian<quint16>(quint16(s.recordLength()), p + 10);
    p[28] = s.hasMemo() ? 0x02 : 0x00;
    p[29] = 0x78;
    for (int i = 0; i < n; ++i) {
        const FieldDef &f = s.field(i);
        uchar *d = p + 32 + 32 * i;
        const QByteArray name = f.name.toLatin1();
        if (name.isEmpty() || name.size() > 10 || f.name != QString::fromLatin1(name)) {
            setError(err, QStringLiteral("欄位名稱 %1 不合格式").arg(f.name));
            return QByteArray();
        }
        memcpy(d, name.constData(), size_t(name.size()));
        d[11] = uchar(f.type);
        qToLittleEndian<quint32>(quint32(f.offset), d + 12);
        d[16] = uchar(f.width & 0xFF);
        d[17] = uchar(f.type == 'C' ? (f.width >> 8) : f.decimals);
        uchar flags = 0;
        if (f.system || f.type == typeChar(FieldType::NullFlags))
            flags |= 0x01;
        if (f.nullable)
            flags |= 0x02;
        if (f.binary)
            flags |= 0x04;
        if (f.autoIncrement)
            flags |= 0x0C;
        d[18] = flags;
        qToLittleEndian<quint32>(f.autoNext, d + 19);
        d[23] = f.autoStep;
    }
    p[32 + 32 * n] = 0x0D;
    return h;
}

bool validStructure(const Structure &s, QString *err)
{
    if (s.isEmpty()) {
        setError(err, QStringLiteral("資料表沒有欄位"));
        return false;
    }
    if (s.userFields().size() > 255 || s.recordLength() > 65500) {
        setError(err, QStringLiteral("欄位太多或記錄太長"));
        return false;
    }
    for (int i = 0; i < s.count(); ++i) {
        const FieldDef &f = s.field(i);
        const bool widthOk = (f.type == 'N' || f.type == 'F') ? (f.width >= 1 && f.width <= 20 && f.decimals >= 0
                                                                 && (f.decimals == 0 || f.decimals <= f.width - 2))
                                                              : (f.width >= 1 && f.width <= 254);
        if (!widthOk || !isKnownType(f.type)) {
            setError(err, QStringLiteral("欄位 %1 的型態或寬度不合").arg(f.name));
            return false;
        }
        for (int j = 0; j < i; ++j)
            if (s.field(j).name.compare(f.name, Qt::CaseInsensitive) == 0) {
                setError(err, QStringLiteral("欄位名稱 %1 重複").arg(f.name));
                return false;
            }
    }
    return true;
}

bool writeWholeFile(const QString &path, const QByteArray &bytes, QString *err)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size() || !f.flush()) {
        setError(err, QStringLiteral("無法寫入 %1: %2").arg(QDir::toNativeSeparators(path), f.errorString()));
        return false;
    }
    return true;
}

QByteArray newFptHeader(int blockSize)
{
    QByteArray h(kFptHeader, '\0');
    uchar *p = reinterpret_cast<uchar *>(h.data());
    qToBigEndian<quint32>(quint32((kFptHeader + blockSize - 1) / blockSize), p);
    qToBigEndian<quint16>(quint16(blockSize), p + 6);
    return h;
}

// Temporary name beside path for a table being rebuilt.
QString siblingTempPath(const QString &path)
{
    static int serial = 0;
    const QFileInfo fi(path);
    return fi.dir().filePath(QStringLiteral("~%1_%2_%3.dbf")
                                 .arg(fi.completeBaseName()).arg(::getpid()).arg(++serial));
}

void removeTable(const QString &dbfPath)
{
    const QString memo = DbfFile::memoPathFor(dbfPath);
    if (!memo.isEmpty())
        QFile::remove(memo);
    QFile::remove(dbfPath);
}

} // namespace

// ---------------------------------------------------------------- opening

std::unique_ptr<DbfFile> DbfFile::open(const QString &path, OpenMode mode, bool readOnly, QString *err,
                                       const LockScheme *scheme)
{
    std::unique_ptr<DbfFile> t(new DbfFile);
    t->m_path = path;
    t->m_mode = mode;
    t->m_readOnly = readOnly;
    t->m_scheme = scheme ? scheme : &foxLockScheme();
    // Write locks need a descriptor open for writing, so an exclusive opener always has one.
    const bool rw = !readOnly || mode == OpenMode::Exclusive;
    t->m_fd = ::open(nativePath(path).constData(), (rw ? O_RDWR : O_RDONLY) | O_CLOEXEC);
    if (t->m_fd < 0) {
        setError(err, errno == ENOENT ? QStringLiteral("找不到資料表 %1").arg(QDir::toNativeSeparators(path))
                                      : ioError(path, "無法開啟"));
        return nullptr;
    }
    const qint64 openByte = t->m_scheme->openByte();
    if (mode == OpenMode::Shared) {
        if (!tryLockRange(t->m_fd, openByte, 1, LockKind::Read)) {
            setError(err, QStringLiteral("資料表 %1 已被其他使用者獨占開啟").arg(QDir::toNativeSeparators(path)));
            return nullptr;
        }
    } else if (!tryLockRange(t->m_fd, openByte, 1, LockKind::Write)) {
        setError(err, QStringLiteral("資料表 %1 正由其他使用者使用, 無法獨占開啟").arg(QDir::toNativeSeparators(path)));
        return nullptr;
    }
    base::Status loaded = t->loadHeader();
    if (loaded.ok())
        loaded = t->openMemo();
    if (!loaded.ok()) {
        setError(err, loaded.error());
        return nullptr;
    }
    if (mode == OpenMode::Exclusive) {
        t->m_tableLocked = true;  // the FLOCK range is held for good
        qint64 start = 0, len = 0;
        t->m_scheme->tableRange(t->m_headerLen, t->m_recLen, &start, &len);
        const qint64 hb = t->m_scheme->headerByte();
        if (!tryLockRange(t->m_fd, start, len, LockKind::Write)
            || ((hb < start || hb >= start + len) && !tryLockRange(t->m_fd, hb, 1, LockKind::Write))) {
            setError(err, QStringLiteral("資料表 %1 正由其他使用者使用, 無法獨占開啟").arg(QDir::toNativeSeparators(path)));
            return nullptr;
        }
    }
    return t;
}

base::Status DbfFile::loadHeader()
{
    uchar h[32];
    // The size is taken after the header: appenders write the record before the count, so
    // a count read first is always covered by the size read next.
    const bool headerRead = readAt(m_fd, 0, reinterpret_cast<char *>(h), 32);
    const qint64 size = fileSize(m_fd);
    if (size < 32 || !headerRead)
        return base::fail(damaged(m_path, "檔案太短, 缺少表頭"));
    m_type = h[0];
    if (!knownType(m_type))
        return base::fail(damaged(m_path, "不是可辨識的資料表格式"));
    m_lastUpdate = headerDate(h);
    m_count = qFromLittleEndian<quint32>(h + 4);
    m_headerLen = qFromLittleEndian<quint16>(h + 8);
    m_recLen = qFromLittleEndian<quint16>(h + 10);
    m_codePage = h[29];
    if (m_headerLen < 33 || m_headerLen > size || m_recLen < 2)
        return base::fail(damaged(m_path, "表頭長度或記錄長度不合"));
    QByteArray desc(m_headerLen - 32, '\0');
    if (!readAt(m_fd, 32, desc.data(), desc.size()))
        return base::fail(damaged(m_path, "欄位描述不完整"));
    const bool fox = isFoxFamily(m_type);
    QList<FieldDef> fields;
    int pos = 0;
    while (pos < desc.size() && uchar(desc.at(pos)) != 0x0D) {
        if (pos + 32 > desc.size())
            return base::fail(damaged(m_path, "欄位描述不完整"));
        const uchar *d = reinterpret_cast<const uchar *>(desc.constData()) + pos;
        int nameLen = 0;
        while (nameLen < 11 && d[nameLen] != 0)
            ++nameLen;
        FieldDef f;
        f.name = QString::fromLatin1(reinterpret_cast<const char *>(d), nameLen);
        f.type = char(d[11]);
        f.width = d[16];
        f.decimals = d[17];
        if (f.type == 'C') {  // long character fields keep the high byte of the width in byte 17
            f.width |= f.decimals << 8;
            f.decimals = 0;
        }
        bool nameOk = nameLen > 0;
        for (int i = 0; i < nameLen; ++i)
            nameOk = nameOk && d[i] > 0x20 && d[i] < 0x7F;
        if (!nameOk || d[11] <= 0x20 || d[11] >= 0x7F || f.width == 0)
            return base::fail(damaged(m_path, "欄位描述損壞"));
        if (fox) {
            const uchar flags = d[18];
            f.system = (flags & 0x01) || f.type == typeChar(FieldType::NullFlags);
            f.nullable = flags & 0x02;
            f.binary = (flags & 0x04) || isBinaryType(f.type) || f.type == typeChar(FieldType::NullFlags);
            f.autoIncrement = (flags & 0x0C) == 0x0C;
            f.autoNext = qFromLittleEndian<quint32>(d + 19);
            f.autoStep = d[23];
        }
        // A width the type cannot have would let its decoder read past the field.
        const int wants = storedWidth(f.type, fox);
        if (wants != 0 && f.width != wants) {
            return base::fail(damaged(m_path, QStringLiteral("欄位 %1 的寬度 %2 不合型態 %3 (應為 %4)")
                                    .arg(f.name).arg(f.width).arg(QLatin1Char(f.type)).arg(wants)));
        }
        fields.append(f);
        pos += 32;
        if (fields.size() > 1024)
            return base::fail(damaged(m_path, "欄位描述損壞"));
    }
    if (fields.isEmpty())
        return base::fail(damaged(m_path, "沒有欄位描述"));
    // The records start right after the terminator (and the backlink of the 0x30 family);
    // the older formats may leave one zero byte after the terminator.
    if (pos >= desc.size())
        return base::fail(damaged(m_path, "欄位描述缺少結尾記號 (0x0D)"));
    const int expectedLen = 32 + pos + 1 + (fox ? kBacklink : 0);
    const bool zeroAfter = !fox && pos + 1 < desc.size() && desc.at(pos + 1) == '\0';
    if (m_headerLen != expectedLen && !(zeroAfter && m_headerLen == expectedLen + 1)) {
        return base::fail(damaged(m_path, QStringLiteral("表頭長度 %1 與 %2 個欄位描述不符 (應為 %3)")
                                .arg(m_headerLen).arg(fields.size()).arg(expectedLen)));
    }
    m_structure = Structure::fromStored(fields);
    if (m_structure.recordLength() != m_recLen)
        return base::fail(damaged(m_path, "欄位寬度總和與記錄長度不符"));
    if (qint64(m_headerLen) + qint64(m_count) * m_recLen > size)
        return base::fail(damaged(m_path, "檔案長度小於表頭記載的記錄數"));
    return base::ok();
}

base::Status DbfFile::openMemo()
{
    if (!m_structure.hasMemo())
        return base::ok();
    const bool dbtFirst = m_type == 0x83 || m_type == 0x8B || m_type == 0xCB || m_type == 0x03;
    m_memoPath = dbtFirst ? findMemo(m_path, "dbt") : findMemo(m_path, "fpt");
    if (m_memoPath.isEmpty())
        m_memoPath = dbtFirst ? findMemo(m_path, "fpt") : findMemo(m_path, "dbt");
    if (m_memoPath.isEmpty())
        return base::fail(damaged(m_path, "找不到備註檔 (.fpt/.dbt)"));
    const bool rw = !m_readOnly || m_mode == OpenMode::Exclusive;
    m_memoFd = ::open(nativePath(m_memoPath).constData(), (rw ? O_RDWR : O_RDONLY) | O_CLOEXEC);
    if (m_memoFd < 0)
        return base::fail(ioError(m_memoPath, "無法開啟"));
    uchar h[32];
    if (!readAt(m_memoFd, 0, reinterpret_cast<char *>(h), 32))
        return base::fail(damaged(m_memoPath, "備註檔表頭不完整"));
    if (m_memoPath.endsWith(QLatin1String("fpt"), Qt::CaseInsensitive)) {
        m_memoKind = MemoKind::Fpt;
        m_blockSize = qFromBigEndian<quint16>(h + 6);
    } else if (m_type == 0x8B || m_type == 0xCB) {
        m_memoKind = MemoKind::Dbt4;
        m_blockSize = qFromLittleEndian<quint16>(h + 20);
        if (m_blockSize == 0)
            m_blockSize = 512;
    } else {
        m_memoKind = MemoKind::Dbt3;
        m_blockSize = 512;
    }
    if (m_blockSize <= 0)
        return base::fail(damaged(m_memoPath, "備註檔區塊大小不合"));
    return base::ok();
}

DbfFile::~DbfFile() { closeFiles(); }

void DbfFile::closeFiles()
{
    m_aheadCount = 0;
    // Closing the descriptors drops every lock this handle holds.
    if (m_memoFd >= 0)
        ::close(m_memoFd);
    if (m_fd >= 0)
        ::close(m_fd);
    m_memoFd = m_fd = -1;
}

// ---------------------------------------------------------------- records

bool DbfFile::refreshCount()
{
    uchar h[8];
    if (!readAt(m_fd, 0, reinterpret_cast<char *>(h), 8))
        return false;
    m_count = qFromLittleEndian<quint32>(h + 4);
    if (!m_dateBytesKnown || std::memcmp(m_dateBytes, h + 1, 3) != 0) {
        m_lastUpdate = headerDate(h);
        std::memcpy(m_dateBytes, h + 1, 3);
        m_dateBytesKnown = true;
    }
    return true;
}

int DbfFile::recordCount(bool refresh)
{
    if (refresh && m_mode == OpenMode::Shared)
        (void)refreshCount();  // a header that cannot be read again leaves the count last read
    return int(m_count);
}

bool DbfFile::read(int recno, QByteArray &raw, QString *err)
{
    if (recno < 1 || quint32(recno) > m_count) {
        if (m_mode == OpenMode::Shared && recno >= 1)
            (void)refreshCount();  // the check below then refuses the record
        if (recno < 1 || quint32(recno) > m_count) {
            setError(err, QStringLiteral("資料表 %1 沒有第 %2 筆記錄").arg(QDir::toNativeSeparators(m_path)).arg(recno));
            return false;
        }
    }
    const int previous = std::exchange(m_lastRead, recno);
    const bool walking = previous > 0 && (recno == previous + 1 || recno == previous - 1);
    auto held = [&] { return recno >= m_aheadFirst && recno - m_aheadFirst < m_aheadCount; };
    // A row asked for twice in a row is read from the file (when others may write it).
    const bool again = recno == previous && m_mode == OpenMode::Shared && !m_tableLocked;
    bool fromAhead = !again && held() && aheadTrusted(recno, false);
    if (!fromAhead && walking && aheadTrusted(recno, true))
        fromAhead = readAhead(recno, recno < previous);
    if (fromAhead) {
        raw.resize(m_recLen);
        std::memcpy(raw.data(), m_ahead.constData() + qint64(recno - m_aheadFirst) * m_recLen, size_t(m_recLen));
        return true;
    }
    raw.resize(m_recLen);
    if (!readAt(m_fd, qint64(m_headerLen) + qint64(recno - 1) * m_recLen, raw.data(), m_recLen)) {
        setError(err, damaged(m_path, "記錄不完整"));
        return false;
    }
    if (held()) // the fresher bytes stand in the stretch read ahead too
        std::memcpy(m_ahead.data() + qint64(recno - m_aheadFirst) * m_recLen, raw.constData(), size_t(m_recLen));
    return true;
}

base::Result<FileStamp> DbfFile::stamp()
{
    if (m_mode == OpenMode::Shared && !refreshCount())
        return base::fail(ioError(m_path, "讀取失敗"));
    struct stat st {};
    if (::fstat(m_fd, &st) != 0)
        return base::fail(ioError(m_path, "讀取失敗"));
    FileStamp s;
    s.device = quint64(st.st_dev);
    s.inode = quint64(st.st_ino);
    s.size = qint64(st.st_size);
    s.modifiedNs = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    s.count = m_count;
    s.headerLength = m_headerLen;
    s.recordLength = m_recLen;
    return s;
}

base::Status DbfFile::readRecords(int first, int n, QByteArray &out)
{
    out.resize(qsizetype(qMax(0, n)) * m_recLen);
    if (first < 1 || n < 0
        || !readAt(m_fd, qint64(m_headerLen) + qint64(first - 1) * m_recLen, out.data(), out.size()))
        return base::fail(damaged(m_path, "記錄不完整"));
    return base::ok();
}

void DbfFile::setRefreshInterval(int ms) { g_refreshMs.store(qMax(0, ms), std::memory_order_relaxed); }
int DbfFile::refreshInterval() { return g_refreshMs.load(std::memory_order_relaxed); }

bool DbfFile::aheadTrusted(int recno, bool readNow) const
{
    if (m_mode == OpenMode::Exclusive || m_tableLocked)
        return true;
    if (!m_recordLocks.empty() && m_recordLocks.count(recno))
        return false;
    const int interval = refreshInterval();
    return interval > 0 && (readNow || coarseNowMs() - m_aheadAt < interval);
}

// Reads the stretch of records a walk reaching recno goes on to (after it going forward,
// before it going back). False, with nothing kept, when the read fails.
bool DbfFile::readAhead(int recno, bool back)
{
    constexpr int kAheadBytes = 64 * 1024;
    const int span = qMax(1, kAheadBytes / m_recLen);
    const int first = back ? qMax(1, recno - span + 1) : recno;
    const int n = qMin<qint64>(span, qint64(m_count) - first + 1);
    m_aheadCount = 0;
    if (n < 1)
        return false;
    m_ahead.resize(qsizetype(n) * m_recLen);
    if (!readAt(m_fd, qint64(m_headerLen) + qint64(first - 1) * m_recLen, m_ahead.data(), m_ahead.size()))
        return false;
    m_aheadFirst = first;
    m_aheadCount = n;
    m_aheadAt = coarseNowMs();
    return true;
}

bool DbfFile::writeHeaderCountAndDate(quint32 count)
{
    uchar h[7];
    putDate(h, today());
    qToLittleEndian<quint32>(count, h + 3);
    if (!writeAt(m_fd, 1, reinterpret_cast<const char *>(h), 7))
        return false;
    m_lastUpdate = today();
    m_dateBytesKnown = false;
    m_dateStamped = true;
    return true;
}

bool DbfFile::write(int recno, const QByteArray &raw, QString *err)
{
    if (m_readOnly) {
        setError(err, QStringLiteral("資料表 %1 以唯讀開啟").arg(QDir::toNativeSeparators(m_path)));
        return false;
    }
    if (raw.size() != m_recLen) {
        setError(err, QStringLiteral("記錄長度與資料表 %1 不符").arg(QDir::toNativeSeparators(m_path)));
        return false;
    }
    if (recno < 1 || (quint32(recno) > m_count && (!refreshCount() || quint32(recno) > m_count))) {
        setError(err, QStringLiteral("資料表 %1 沒有第 %2 筆記錄").arg(QDir::toNativeSeparators(m_path)).arg(recno));
        return false;
    }
    const bool takeLock = needsLocks() && !m_recordLocks.count(recno);
    const qint64 lockByte = m_scheme->recordByte(recno, m_headerLen, m_recLen);
    if (takeLock && !tryLockRange(m_fd, lockByte, 1, LockKind::Write)) {
        setError(err, QStringLiteral("資料表 %1 的第 %2 筆記錄正由其他使用者鎖定").arg(QDir::toNativeSeparators(m_path)).arg(recno));
        return false;
    }
    bool ok = writeAt(m_fd, qint64(m_headerLen) + qint64(recno - 1) * m_recLen, raw.constData(), m_recLen);
    if (ok && recno >= m_aheadFirst && recno - m_aheadFirst < m_aheadCount)
        std::memcpy(m_ahead.data() + qint64(recno - m_aheadFirst) * m_recLen, raw.constData(), size_t(m_recLen));
    if (ok && !m_dateStamped) {
        uchar d[3];
        putDate(d, today());
        ok = writeAt(m_fd, 1, reinterpret_cast<const char *>(d), 3);
        m_dateStamped = ok;
        if (ok) {
            m_lastUpdate = today();
            m_dateBytesKnown = false;
        }
    }
    if (takeLock)
        unlockRange(m_fd, lockByte, 1);
    if (!ok)
        setError(err, ioError(m_path, "寫入失敗"));
    return ok;
}

int DbfFile::append(const QByteArray &raw, QString *err)
{
    return appendRows({raw}, err);
}

int DbfFile::appendRows(const QList<QByteArray> &rows, QString *err)
{
    if (m_readOnly) {
        setError(err, QStringLiteral("資料表 %1 以唯讀開啟").arg(QDir::toNativeSeparators(m_path)));
        return 0;
    }
    for (const QByteArray &raw : rows) {
        if (raw.size() != m_recLen) {
            setError(err, QStringLiteral("記錄長度與資料表 %1 不符").arg(QDir::toNativeSeparators(m_path)));
            return 0;
        }
    }
    if (rows.isEmpty())
        return int(m_count);
    const bool lock = needsLocks();
    const qint64 hb = m_scheme->headerByte();
    if (lock && !lockRangeWithin(m_fd, hb, 1, LockKind::Write, kLockWaitMs)) {
        setError(err, QStringLiteral("資料表 %1 正由其他使用者鎖定, 無法新增記錄").arg(QDir::toNativeSeparators(m_path)));
        return 0;
    }
    bool ok = !lock || refreshCount();
    const qint64 n = rows.size();
    if (ok && qint64(m_headerLen) + (qint64(m_count) + n + 1) * m_recLen >= (qint64(1) << 31)) {
        setError(err, QStringLiteral("資料表 %1 已達 2 GB 上限").arg(QDir::toNativeSeparators(m_path)));
        if (lock)
            unlockRange(m_fd, hb, 1);
        return 0;
    }
    QByteArray block;
    block.reserve(qsizetype(n * m_recLen));
    for (const QByteArray &raw : rows) {
        QByteArray row = raw;
        ok = ok && takeAutoValues(row);
        block += row;
    }
    ok = ok && writeWithTail(m_fd, qint64(m_headerLen) + qint64(m_count) * m_recLen, block, char(0x1A));
    ok = ok && writeHeaderCountAndDate(quint32(m_count + n));
    if (ok)
        m_count += quint32(n);
    if (lock)
        unlockRange(m_fd, hb, 1);
    if (!ok) {
        setError(err, ioError(m_path, "新增記錄失敗"));
        return 0;
    }
    return int(m_count);
}

bool DbfFile::takeAutoValues(QByteArray &raw)
{
    for (int i = 0; i < m_structure.count(); ++i) {
        const FieldDef &f = m_structure.field(i);
        if (!f.autoIncrement || f.type != 'I' || f.width != 4
            || qFromLittleEndian<qint32>(raw.constData() + f.offset) != 0)
            continue;
        // The descriptor on disk holds the next value (another program may have moved it).
        const qint64 at = 32 + 32 * qint64(i) + 19;
        uchar d[5];
        if (!readAt(m_fd, at, reinterpret_cast<char *>(d), 5))
            return false;
        const quint32 next = qFromLittleEndian<quint32>(d);
        qToLittleEndian<qint32>(qint32(next), raw.data() + f.offset);
        uchar moved[4];
        qToLittleEndian<quint32>(next + (d[4] ? d[4] : 1), moved);
        if (!writeAt(m_fd, at, reinterpret_cast<const char *>(moved), 4))
            return false;
    }
    return true;
}

bool DbfFile::lockRecord(int recno)
{
    if (recno < 1)
        return false;
    if (m_mode == OpenMode::Exclusive || m_recordLocks.count(recno))
        return true;
    if (!m_tableLocked && !tryLockRange(m_fd, m_scheme->recordByte(recno, m_headerLen, m_recLen), 1, LockKind::Write))
        return false;
    m_recordLocks.insert(recno);
    return true;
}

void DbfFile::unlockRecord(int recno)
{
    if (!m_recordLocks.erase(recno))
        return;
    // Inside a held table lock, unlocking the byte would punch a hole in the range.
    if (!m_tableLocked)
        unlockRange(m_fd, m_scheme->recordByte(recno, m_headerLen, m_recLen), 1);
}

bool DbfFile::lockTable()
{
    if (m_tableLocked)
        return true;
    qint64 start = 0, len = 0;
    m_scheme->tableRange(m_headerLen, m_recLen, &start, &len);
    if (!tryLockRange(m_fd, start, len, LockKind::Write))
        return false;
    m_tableLocked = true;
    dropAhead(); // rows read before the lock may have changed since
    return true;
}

void DbfFile::unlockTable()
{
    if (!m_tableLocked || m_mode == OpenMode::Exclusive)
        return;
    qint64 start = 0, len = 0;
    m_scheme->tableRange(m_headerLen, m_recLen, &start, &len);
    unlockRange(m_fd, start, len);
    m_tableLocked = false;
    dropAhead();
    // Record locks taken before or during the table lock are held again on their own bytes;
    // one that someone else took in between is no longer held.
    for (auto it = m_recordLocks.begin(); it != m_recordLocks.end();)
        it = tryLockRange(m_fd, m_scheme->recordByte(*it, m_headerLen, m_recLen), 1, LockKind::Write)
                 ? std::next(it)
                 : m_recordLocks.erase(it);
}

// ---------------------------------------------------------------- memos

bool DbfFile::readMemo(quint32 block, QByteArray &data, QString *err)
{
    return readMemoBlock(block, data, nullptr, err);
}

bool DbfFile::readMemoBlock(quint32 block, QByteArray &data, int *blockType, QString *err)
{
    data.clear();
    if (blockType)
        *blockType = 1;
    if (block == 0)
        return true;
    if (m_memoFd < 0) {
        setError(err, damaged(m_path, "找不到備註檔 (.fpt/.dbt)"));
        return false;
    }
    const bool lock = m_memoKind == MemoKind::Fpt && m_mode == OpenMode::Shared;
    if (lock && !lockRangeWithin(m_memoFd, 0, 1, LockKind::Read, kLockWaitMs)) {
        setError(err, QStringLiteral("備註檔 %1 正由其他使用者寫入").arg(QDir::toNativeSeparators(m_memoPath)));
        return false;
    }
    const qint64 off = qint64(block) * m_blockSize;
    bool ok = off >= (m_memoKind == MemoKind::Fpt ? kFptHeader : m_blockSize);
    if (ok && m_memoKind == MemoKind::Fpt) {
        // One read brings the block header and, mostly, the whole value; the file's size is
        // asked only for a value longer than that read.
        char first[512];
        const qint64 got = readSome(m_memoFd, off, first, sizeof first);
        ok = got >= 8;
        const quint32 len = ok ? qFromBigEndian<quint32>(first + 4) : 0;
        const qint64 end = off + 8 + qint64(len);
        ok = ok && (8 + qint64(len) <= got || (got == qint64(sizeof first) && end <= fileSize(m_memoFd)));
        if (ok) {
            if (blockType)
                *blockType = int(qFromBigEndian<quint32>(first));
            const qint64 inFirst = qMin<qint64>(len, got - 8);
            data.resize(qsizetype(len));
            std::memcpy(data.data(), first + 8, size_t(inFirst));
            ok = inFirst == len || readAt(m_memoFd, off + 8 + inFirst, data.data() + inFirst, len - inFirst);
        }
    } else if (ok) {
        const qint64 size = fileSize(m_memoFd);
        ok = off < size;
        uchar h[8] = {};
        const bool counted = ok && m_memoKind == MemoKind::Dbt4 && off + 8 <= size
                             && readAt(m_memoFd, off, reinterpret_cast<char *>(h), 8)
                             && h[0] == 0xFF && h[1] == 0xFF && h[2] == 0x08 && h[3] == 0x00;
        if (counted) {
            const quint32 len = qFromLittleEndian<quint32>(h + 4);
            ok = len >= 8 && off + qint64(len) <= size;
            if (ok) {
                data.resize(qsizetype(len - 8));
                ok = readAt(m_memoFd, off + 8, data.data(), len - 8);
            }
        } else {
            // Terminated by 0x1A (dBase III writes two); the end of the file ends it too.
            QByteArray chunk(512, '\0');
            for (qint64 at = off; at < size;) {
                const qint64 n = qMin<qint64>(512, size - at);
                if (!readAt(m_memoFd, at, chunk.data(), n)) {
                    ok = false;
                    break;
                }
                const qsizetype end = QByteArrayView(chunk.constData(), n).indexOf('\x1A');
                if (end >= 0) {
                    data.append(chunk.constData(), end);
                    break;
                }
                data.append(chunk.constData(), n);
                at += n;
            }
        }
    }
    if (lock)
        unlockRange(m_memoFd, 0, 1);
    if (!ok) {
        data.clear();
        setError(err, damaged(m_memoPath, "備註指標超出備註檔範圍"));
    }
    return ok;
}

quint32 DbfFile::writeMemo(quint32 oldBlock, const QByteArray &data, int blockType, QString *err)
{
    return storeMemo(oldBlock, data, blockType, err);
}

quint32 DbfFile::storeMemo(quint32 oldBlock, const QByteArray &data, int blockType, QString *err)
{
    if (data.isEmpty())
        return 0;
    if (m_readOnly) {
        setError(err, QStringLiteral("資料表 %1 以唯讀開啟").arg(QDir::toNativeSeparators(m_path)));
        return 0;
    }
    if (m_memoKind != MemoKind::Fpt || m_memoFd < 0) {
        setError(err, QStringLiteral("資料表 %1 的備註檔無法寫入").arg(QDir::toNativeSeparators(m_path)));
        return 0;
    }
    const bool lock = m_mode == OpenMode::Shared;
    if (lock && !lockRangeWithin(m_memoFd, 0, 1, LockKind::Write, kLockWaitMs)) {
        setError(err, QStringLiteral("備註檔 %1 正由其他使用者寫入").arg(QDir::toNativeSeparators(m_memoPath)));
        return 0;
    }
    const qint64 bs = m_blockSize;
    const qint64 size = fileSize(m_memoFd);
    uchar fh[4];
    bool ok = readAt(m_memoFd, 0, reinterpret_cast<char *>(fh), 4);
    const qint64 needed = (8 + qint64(data.size()) + bs - 1) / bs;
    quint32 block = 0;
    if (ok && oldBlock != 0) {
        const qint64 off = qint64(oldBlock) * bs;
        uchar h[8];
        if (off >= kFptHeader && off + 8 <= size && readAt(m_memoFd, off, reinterpret_cast<char *>(h), 8)) {
            const qint64 oldBlocks = (8 + qint64(qFromBigEndian<quint32>(h + 4)) + bs - 1) / bs;
            if (needed <= oldBlocks && off + oldBlocks * bs <= size + bs)
                block = oldBlock;
        }
    }
    bool advance = false;
    if (ok && block == 0) {
        // New values go at the end of the file, whatever the header's next-free block says:
        // one behind it would overwrite values, one past it would leave a hole as large as
        // the pointer claims.
        const qint64 next = (qMax<qint64>(size, kFptHeader) + bs - 1) / bs;
        if (next + needed > 0xFFFFFFFFLL) {
            ok = false;
        } else {
            block = quint32(next);
            advance = true;
        }
    }
    if (ok) {
        QByteArray buf(int(needed * bs), '\0');
        uchar *p = reinterpret_cast<uchar *>(buf.data());
        qToBigEndian<quint32>(quint32(blockType), p);
        qToBigEndian<quint32>(quint32(data.size()), p + 4);
        memcpy(p + 8, data.constData(), size_t(data.size()));
        ok = writeAt(m_memoFd, qint64(block) * bs, buf.constData(), buf.size());
    }
    if (ok && advance) {
        uchar nf[4];
        qToBigEndian<quint32>(quint32(block + needed), nf);
        ok = writeAt(m_memoFd, 0, reinterpret_cast<const char *>(nf), 4);
    }
    if (lock)
        unlockRange(m_memoFd, 0, 1);
    if (!ok) {
        setError(err, ioError(m_memoPath, "備註寫入失敗"));
        return 0;
    }
    return block;
}

// ---------------------------------------------------------------- whole-table operations

bool DbfFile::create(const QString &path, const Structure &s, bool overwrite, QString *err)
{
    if (!validStructure(s, err))
        return false;
    if (!overwrite && QFileInfo::exists(path)) {
        setError(err, QStringLiteral("資料表 %1 已經存在").arg(QDir::toNativeSeparators(path)));
        return false;
    }
    bool varTypes = false;
    for (const FieldDef &f : s.fields())
        varTypes = varTypes || hasVarLength(f.type) || isBinaryType(f.type);
    QString e;
    const bool autoInc = std::any_of(s.fields().begin(), s.fields().end(), [](const FieldDef &f) { return f.autoIncrement; });
    QByteArray header = newHeader(s, varTypes ? 0x32 : autoInc ? 0x31 : 0x30, &e);
    if (header.isEmpty()) {
        setError(err, e);
        return false;
    }
    header.append(char(0x1A));
    const QString tmp = siblingTempPath(path);
    bool ok = writeWholeFile(tmp, header, err);
    if (ok && s.hasMemo())
        ok = writeWholeFile(memoWithSuffix(tmp, "fpt"), newFptHeader(64), err);
    ok = ok && replaceFiles(tmp, path, err);
    if (!ok)
        removeTable(tmp);
    return ok;
}

QString DbfFile::memoPathFor(const QString &dbfPath)
{
    const QString fpt = findMemo(dbfPath, "fpt");
    return fpt.isEmpty() ? findMemo(dbfPath, "dbt") : fpt;
}

bool DbfFile::replaceFiles(const QString &tmpPath, const QString &path, QString *err)
{
    const QString newMemo = memoPathFor(tmpPath);
    const QString oldMemo = memoPathFor(path);
    if (!QFileInfo::exists(tmpPath)) {
        setError(err, QStringLiteral("找不到資料表 %1").arg(QDir::toNativeSeparators(tmpPath)));
        return false;
    }
    // The memo file goes first. Until the table itself is in place the old memo file stays
    // under a second name, so that a failure leaves the old table with its own memos.
    QString target, backup;
    if (!newMemo.isEmpty()) {
        const QString suffix = QFileInfo(newMemo).suffix().toLower();
        target = memoWithSuffix(path, suffix == QLatin1String("dbt") ? "dbt" : "fpt");
        if (!oldMemo.isEmpty() && QFileInfo(oldMemo).suffix().compare(suffix, Qt::CaseInsensitive) == 0)
            target = oldMemo;  // keep the name the folder already has
        if (QFileInfo::exists(target)) {
            backup = memoWithSuffix(siblingTempPath(path), "old");
            if (::link(nativePath(target).constData(), nativePath(backup).constData()) != 0
                && !QFile::copy(target, backup)) {
                setError(err, ioError(target, "無法備份"));
                return false;
            }
        }
        if (::rename(nativePath(newMemo).constData(), nativePath(target).constData()) != 0) {
            setError(err, ioError(target, "無法取代"));
            if (!backup.isEmpty())
                QFile::remove(backup);
            return false;
        }
    }
    if (::rename(nativePath(tmpPath).constData(), nativePath(path).constData()) != 0) {
        setError(err, ioError(path, "無法取代"));
        if (!backup.isEmpty())
            ::rename(nativePath(backup).constData(), nativePath(target).constData());
        else if (!target.isEmpty())
            ::rename(nativePath(target).constData(), nativePath(newMemo).constData());
        return false;
    }
    if (!backup.isEmpty())
        QFile::remove(backup);
    if (!oldMemo.isEmpty() && oldMemo != target)
        QFile::remove(oldMemo);
    return true;
}

bool DbfFile::rewrite(bool keepRows, bool dropDeleted, QString *err)
{
    if (m_mode != OpenMode::Exclusive || m_readOnly) {
        setError(err, QStringLiteral("資料表 %1 必須獨占開啟才能重整").arg(QDir::toNativeSeparators(m_path)));
        return false;
    }
    QByteArray header(m_headerLen, '\0');
    if (!readAt(m_fd, 0, header.data(), m_headerLen)) {
        setError(err, ioError(m_path, "讀取失敗"));
        return false;
    }
    qToLittleEndian<quint32>(0, header.data() + 4);
    header.append(char(0x1A));
    const QString tmp = siblingTempPath(m_path);
    bool ok = writeWholeFile(tmp, header, err);
    const bool fpt = m_memoKind == MemoKind::Fpt;
    if (ok && m_memoKind != MemoKind::None) {
        if (fpt) {
            ok = writeWholeFile(memoWithSuffix(tmp, "fpt"), newFptHeader(m_blockSize), err);
        } else {
            // Old-style memo files are carried over whole, so their pointers stay valid.
            ok = QFile::copy(m_memoPath, memoWithSuffix(tmp, "dbt"));
            if (!ok)
                setError(err, ioError(m_memoPath, "無法複製"));
        }
    }
    std::unique_ptr<DbfFile> fresh;
    if (ok) {
        fresh = open(tmp, OpenMode::Exclusive, false, err, m_scheme);
        ok = bool(fresh);
    }
    QByteArray raw;
    for (quint32 r = 1; ok && keepRows && r <= m_count; ++r) {
        ok = read(int(r), raw, err);
        if (!ok || (dropDeleted && isDeletedRecord(raw)))
            continue;
        for (int i = 0; ok && fpt && i < m_structure.count(); ++i) {
            const FieldDef &f = m_structure.field(i);
            if (!f.isMemo())
                continue;
            const bool binaryPtr = f.width == 4;  // else ten digits, as FoxPro 2.x writes them
            const quint32 block = binaryPtr ? qFromLittleEndian<quint32>(raw.constData() + f.offset)
                                            : raw.mid(f.offset, f.width).trimmed().toUInt();
            QByteArray data;
            int type = 1;
            ok = readMemoBlock(block, data, &type, err);
            quint32 moved = 0;
            if (ok && !data.isEmpty()) {
                moved = fresh->storeMemo(0, data, type, err);
                ok = moved != 0;
            }
            if (binaryPtr)
                qToLittleEndian<quint32>(moved, raw.data() + f.offset);
            else
                raw.replace(f.offset, f.width, moved ? QByteArray::number(moved).rightJustified(f.width, ' ')
                                                     : QByteArray(f.width, ' '));
        }
        ok = ok && fresh->append(raw, err) != 0;
    }
    ok = ok && replaceFiles(tmp, m_path, err);
    if (!ok) {
        fresh.reset();
        removeTable(tmp);
        return false;
    }
    // The fresh handle already holds the exclusive locks on the new files: take them over.
    closeFiles();
    m_fd = std::exchange(fresh->m_fd, -1);
    m_memoFd = std::exchange(fresh->m_memoFd, -1);
    m_memoPath = memoPathFor(m_path);
    m_count = fresh->m_count;
    m_lastUpdate = today();
    m_dateBytesKnown = false;
    m_recordLocks.clear();
    if (!keepRows && !writeHeaderCountAndDate(0)) {
        setError(err, ioError(m_path, "寫入失敗"));
        return false;
    }
    return true;
}

bool DbfFile::pack(QString *err) { return rewrite(true, true, err); }
bool DbfFile::packMemo(QString *err)
{
    if (m_memoKind != MemoKind::Fpt && m_memoKind != MemoKind::None) {
        setError(err, QStringLiteral("資料表 %1 的備註檔無法重整").arg(QDir::toNativeSeparators(m_path)));
        return false;
    }
    return rewrite(true, false, err);
}
bool DbfFile::zap(QString *err) { return rewrite(false, false, err); }

} // namespace db
