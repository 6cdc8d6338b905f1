#include "common/recordid.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QSysInfo>

#include <cerrno>
#include <mutex>

#ifdef Q_OS_WIN
#include <io.h>
#include <windows.h>
#else
#include <sys/file.h>
#include <sys/stat.h>
#endif

namespace common {

namespace {

constexpr int kBase = 36;
constexpr int kSlots = kBase * kBase;
constexpr qint64 kEpoch = 1577836800;  // 2020-01-01T00:00:00Z
constexpr qint64 kReserveAhead = 60;   // seconds recorded ahead of use in the slot file

void appendBase36(QByteArray &out, qint64 v, int digits)
{
    QByteArray part(digits, '0');
    for (int i = digits - 1; i >= 0; --i) {
        part[i] = kRecordIdAlphabet[v % kBase];
        v /= kBase;
    }
    out += part;
}

bool lockFile(QFile &f, bool wait)
{
#ifdef Q_OS_WIN
    auto h = reinterpret_cast<HANDLE>(_get_osfhandle(f.handle()));
    OVERLAPPED ov = {};
    ov.Offset = 0x7FFFFFF0u;  // a byte past the data, so reading the file is never blocked
    return LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | (wait ? 0 : LOCKFILE_FAIL_IMMEDIATELY), 0, 1, 0, &ov);
#else
    int rc;
    do {
        rc = ::flock(f.handle(), LOCK_EX | (wait ? 0 : LOCK_NB));
    } while (rc != 0 && errno == EINTR);
    return rc == 0;
#endif
}

bool tryLock(QFile &f)
{
    return lockFile(f, false);
}

// True when the locked file f is still the file of its name: an owner that removes its slot
// file at the end may have done so between another's open and lock.
bool stillNamed(QFile &f)
{
#ifdef Q_OS_WIN
    Q_UNUSED(f);
    return true;  // an open file cannot be removed here
#else
    struct stat open {}, named {};
    return ::fstat(f.handle(), &open) == 0 && ::stat(QFile::encodeName(f.fileName()).constData(), &named) == 0
        && open.st_ino == named.st_ino && open.st_dev == named.st_dev;
#endif
}

// The record of the last second used by the folder's generators that have ended.
QString lastRecordPath(const QString &folder)
{
    return QDir(folder).filePath(QStringLiteral("idslots.sec"));
}

qint64 readLastRecord(const QString &folder)
{
    QFile f(lastRecordPath(folder));
    return f.open(QIODevice::ReadOnly) ? f.readAll().trimmed().toLongLong() : 0;
}

int machineStart()
{
    QByteArray id = QSysInfo::machineUniqueId();
    if (id.isEmpty())
        id = QSysInfo::machineHostName().toUtf8();
    return int(qHash(id, 0) % kSlots);
}

qint64 systemClock()
{
    return QDateTime::currentSecsSinceEpoch();
}

} // namespace

RecordIdGenerator::RecordIdGenerator(const QString &slotFolder, Clock clock)
    : m_clock(clock ? std::move(clock) : Clock(systemClock)), m_folder(slotFolder)
{
    const int start = machineStart();
    m_slot = int((start + QCoreApplication::applicationPid()) % kSlots);
    if (slotFolder.isEmpty()) {
        m_error = QStringLiteral("沒有指定記錄編號的資料夾");
        return;
    }
    if (!QDir().mkpath(slotFolder)) {
        m_error = QStringLiteral("無法建立資料夾 %1").arg(slotFolder);
        return;
    }
    const QDir dir(slotFolder);
    for (int i = 0; i < kSlots; ++i) {
        const int slot = (start + i) % kSlots;
        auto f = std::make_unique<QFile>(dir.filePath(QStringLiteral("idslot%1.lck").arg(slot, 4, 10, QChar(u'0'))));
        if (!f->open(QIODevice::ReadWrite)) {
            m_error = QStringLiteral("無法開啟 %1（%2）").arg(f->fileName(), f->errorString());
            continue;
        }
        if (!tryLock(*f))
            continue;
        if (!stillNamed(*f)) {
            --i;  // removed by its last owner meanwhile: the slot is tried again
            continue;
        }
        // Ids of earlier owners of this slot, and of the folder's ended generators, used no
        // second beyond the ones recorded.
        m_reserved = qMax(f->readAll().trimmed().toLongLong(), readLastRecord(slotFolder));
        m_second = m_reserved;
        m_sequence = kBase - 1;
        m_slot = slot;
        m_file = std::move(f);
        m_error.clear();
        return;
    }
    if (m_error.isEmpty())
        m_error = QStringLiteral("%1 的記錄編號位置都在使用中").arg(slotFolder);
}

RecordIdGenerator::~RecordIdGenerator()
{
    if (!m_file)
        return;
    recordLast();
    // Removed while still locked; a generator that opened it meanwhile sees that and retries.
    // When the record could not be written the slot file keeps the last second instead.
    if (readLastRecord(m_folder) >= m_second)
        m_file->remove();
    else if (m_sequence >= 0 && m_second < m_reserved) {
        m_reserved = m_second;
        writeReserved();
    }
}

void RecordIdGenerator::recordLast()
{
    QFile record(lastRecordPath(m_folder));
    if (!record.open(QIODevice::ReadWrite) || !lockFile(record, true))
        return;
    const qint64 recorded = record.readAll().trimmed().toLongLong();
    if (m_second > recorded) {
        record.seek(0);
        record.resize(0);
        record.write(QByteArray::number(m_second));
        record.flush();
    }
}

void RecordIdGenerator::writeReserved()
{
    m_file->seek(0);
    m_file->resize(0);
    m_file->write(QByteArray::number(m_reserved));
    m_file->flush();
}

void RecordIdGenerator::startAfter(qint64 second)
{
    QMutexLocker lock(&m_mutex);
    if (second >= m_second) {
        m_second = second;
        m_sequence = kBase - 1;
    }
}

void RecordIdGenerator::reserve(qint64 second)
{
    if (second <= m_reserved)
        return;
    m_reserved = second + kReserveAhead;
    if (m_file)
        writeReserved();
}

QString RecordIdGenerator::next()
{
    QMutexLocker lock(&m_mutex);
    const qint64 now = qMax<qint64>(m_clock() - kEpoch, 0);
    if (now > m_second) {
        m_second = now;
        m_sequence = 0;
    } else if (++m_sequence >= kBase) {
        ++m_second;  // more than kBase ids this second (or the clock went back): run ahead
        m_sequence = 0;
    }
    reserve(m_second);
    QByteArray id("_");
    appendBase36(id, m_second, 6);
    appendBase36(id, m_slot, 2);
    appendBase36(id, m_sequence, 1);
    return QString::fromLatin1(id);
}

bool isRecordId(const QString &s)
{
    if (s.size() != 10 || s.at(0) != u'_')
        return false;
    for (qsizetype i = 1; i < s.size(); ++i) {
        const QChar c = s.at(i);
        if (!((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z')))
            return false;
    }
    return true;
}

namespace {

std::mutex g_mutex;
std::unique_ptr<RecordIdGenerator> g_generator;

} // namespace

void setRecordIdFolder(const QString &dataFolder)
{
    std::lock_guard lock(g_mutex);
    const QString folder = QDir::cleanPath(QDir(dataFolder).absoluteFilePath(QStringLiteral("idslots")));
    if (g_generator && g_generator->hasLease() && g_generator->slotFolder() == folder)
        return;
    const qint64 last = g_generator ? g_generator->lastSecond() : 0;
    g_generator.reset();  // frees the old slot (and records its last second) first
    g_generator = std::make_unique<RecordIdGenerator>(folder);
    g_generator->startAfter(last);
}

QString recordIdFolder()
{
    std::lock_guard lock(g_mutex);
    return g_generator && g_generator->hasLease() ? g_generator->slotFolder() : QString();
}

QString newId()
{
    std::lock_guard lock(g_mutex);
    if (!g_generator)
        g_generator = std::make_unique<RecordIdGenerator>(QString());
    return g_generator->next();
}

} // namespace common
