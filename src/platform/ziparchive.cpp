#include "platform/ziparchive.h"

#include "platform/textencoding.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <zip.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#ifdef Q_OS_WIN
#include <io.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace platform {

namespace {

struct ZipCloser
{
    void operator()(zip_t *za) const
    {
        if (za)
            zip_discard(za);
    }
};
using ZipHandle = std::unique_ptr<zip_t, ZipCloser>;

QString libzipError(zip_t *za)
{
    return QString::fromLocal8Bit(zip_strerror(za));
}

ZipHandle openArchive(const QString &path, int flags, QString *error)
{
    int code = 0;
    zip_t *za = zip_open(QFile::encodeName(path).constData(), flags, &code);
    if (!za) {
        zip_error_t ze;
        zip_error_init_with_code(&ze, code);
        *error = QStringLiteral("無法開啟壓縮檔 %1: %2").arg(path, QString::fromLocal8Bit(zip_error_strerror(&ze)));
        zip_error_fini(&ze);
    }
    return ZipHandle(za);
}

QString unique8()
{
    return QStringLiteral("%1").arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
}

bool renameOver(const QString &from, const QString &to, QString *why)
{
    std::error_code ec;
    std::filesystem::rename(std::filesystem::path(from.toStdU16String()), std::filesystem::path(to.toStdU16String()), ec);
    if (ec)
        *why = QString::fromStdString(ec.message());
    return !ec;
}

// The Unix file type bits of a member (0 when the archive does not record one).
unsigned memberFileType(zip_t *za, zip_uint64_t index)
{
    zip_uint8_t opsys = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(za, index, 0, &opsys, &attributes) != 0 || opsys != ZIP_OPSYS_UNIX)
        return 0;
    return (attributes >> 16) & 0170000u;
}

// Why the member at index may not be extracted; empty when it may.
QString refusedMember(zip_t *za, zip_uint64_t index, const QString &archive, const QString &name)
{
    if (!isSafeMemberName(name))
        return QStringLiteral("壓縮檔 %1 含有不安全的檔名: %2").arg(archive, name);
    const unsigned type = memberFileType(za, index);
    if (type == 0120000u)
        return QStringLiteral("壓縮檔 %1 的成員是符號連結: %2").arg(archive, name);
    if (type != 0 && type != 0100000u && type != 0040000u)
        return QStringLiteral("壓縮檔 %1 的成員不是一般檔案: %2").arg(archive, name);
    return QString();
}

bool isAscii(const QByteArray &bytes)
{
    for (char c : bytes) {
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    }
    return true;
}

// The member's name as text: UTF-8 when flagged so or valid as such, else Big5.
QString memberName(zip_t *za, zip_uint64_t index)
{
    const char *rawName = zip_get_name(za, index, ZIP_FL_ENC_RAW);
    if (!rawName)
        return QString();
    const QByteArray raw(rawName);
    QString name;
    if (isAscii(raw)) {
        name = QString::fromLatin1(raw);
    } else {
        // Under the strict rule libzip converts unflagged names from CP437, so an unchanged name
        // is one that carries the UTF-8 flag.
        const char *strict = zip_get_name(za, index, ZIP_FL_ENC_STRICT);
        if (strict && raw == QByteArray(strict)) {
            name = QString::fromUtf8(raw);
        } else {
            // Unix archivers store UTF-8 without the flag.
            name = fromUtf8OrBig5(raw);
        }
    }
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return name;
}

// An existing entry of dir whose name equals leaf without regard to case (leaf itself when none).
QString existingLeaf(const QDir &dir, const QString &leaf)
{
    if (dir.exists(leaf))
        return leaf;
    const QStringList names = dir.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &n : names) {
        if (n.compare(leaf, Qt::CaseInsensitive) == 0)
            return n;
    }
    return leaf;
}

// Writes member index as target: into a part file beside it, renamed over target when whole.
bool extractOne(zip_t *za, zip_uint64_t index, const QString &target, QString *error)
{
    zip_file_t *zf = zip_fopen_index(za, index, 0);
    if (!zf) {
        *error = QStringLiteral("無法讀取 %1: %2").arg(target, libzipError(za));
        return false;
    }
    const QString part = target + QLatin1Char('.') + unique8() + QStringLiteral(".part");
    QFile out(part);
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        zip_fclose(zf);
        *error = QStringLiteral("無法寫入 %1: %2").arg(target, out.errorString());
        return false;
    }
    QByteArray buffer(256 * 1024, Qt::Uninitialized);
    bool ok = true;
    for (;;) {
        const zip_int64_t n = zip_fread(zf, buffer.data(), zip_uint64_t(buffer.size()));
        if (n < 0) {
            *error = QStringLiteral("無法讀取 %1: %2").arg(target, QString::fromLocal8Bit(zip_file_strerror(zf)));
            ok = false;
            break;
        }
        if (n == 0)
            break;
        if (out.write(buffer.constData(), n) != n) {
            *error = QStringLiteral("無法寫入 %1: %2").arg(target, out.errorString());
            ok = false;
            break;
        }
    }
    zip_fclose(zf);
    zip_stat_t st;
    if (ok && zip_stat_index(za, index, 0, &st) == 0 && (st.valid & ZIP_STAT_MTIME))
        out.setFileTime(QDateTime::fromSecsSinceEpoch(st.mtime), QFileDevice::FileModificationTime);
    out.close();
    if (ok && out.error() != QFileDevice::NoError) {
        *error = QStringLiteral("無法寫入 %1: %2").arg(target, out.errorString());
        ok = false;
    }
    QString why;
    if (ok && !renameOver(part, target, &why)) {
        *error = QStringLiteral("無法寫入 %1: %2").arg(target, why);
        ok = false;
    }
    if (!ok)
        QFile::remove(part);
    return ok;
}

bool globMatch(const QString &name, qsizetype ni, const QString &pattern, qsizetype pi)
{
    while (pi < pattern.size()) {
        const QChar p = pattern.at(pi);
        if (p == QLatin1Char('*')) {
            while (pi < pattern.size() && pattern.at(pi) == QLatin1Char('*'))
                ++pi;
            if (pi == pattern.size())
                return true;
            for (qsizetype k = ni; k <= name.size(); ++k) {
                if (globMatch(name, k, pattern, pi))
                    return true;
            }
            return false;
        }
        if (ni >= name.size())
            return false;
        if (p != QLatin1Char('?') && p != name.at(ni))
            return false;
        ++ni;
        ++pi;
    }
    return ni == name.size();
}

// True when no existing entry on the way from root down the folders of relative (a member's
// folder part, "/"-separated) is a symbolic link or a file: the folders made or written through
// are real folders below root, never another place that a link points to.
bool realFoldersBelow(const QDir &root, const QString &relative)
{
    QString path = root.path();
    const QStringList parts = relative.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString &part : parts) {
        path += QLatin1Char('/') + part;
        const QFileInfo fi(path);
        if (fi.isSymLink() || (fi.exists() && !fi.isDir()))
            return false;
    }
    return true;
}

QString uniqueTempName(const QString &target)
{
    for (;;) {
        const QString candidate = target + QLatin1Char('.') + unique8() + QStringLiteral(".tmp");
        if (!QFileInfo::exists(candidate))
            return candidate;
    }
}

} // namespace

bool isSafeMemberName(const QString &name)
{
    QString n = name;
    n.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (n.isEmpty() || n.contains(QChar(0)) || n.startsWith(QLatin1Char('/')) || n.contains(QLatin1Char(':')))
        return false;
    const QStringList parts = n.split(QLatin1Char('/'));
    for (const QString &part : parts) {
        if (part == QLatin1String(".."))
            return false;
    }
    return true;
}

bool matchesWildcard(const QString &fileName, const QString &pattern)
{
    if (pattern == QLatin1String("*.*") || pattern == QLatin1String("*"))
        return true;
    return globMatch(fileName.toCaseFolded(), 0, pattern.toCaseFolded(), 0);
}

base::Result<QList<ZipMember>> ZipArchive::members(const QString &archive)
{
    QString error;
    ZipHandle za = openArchive(archive, ZIP_RDONLY, &error);
    if (!za)
        return base::fail(error);
    QList<ZipMember> result;
    const zip_int64_t count = zip_get_num_entries(za.get(), 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        ZipMember m;
        m.name = memberName(za.get(), zip_uint64_t(i));
        if (zip_stat_index(za.get(), zip_uint64_t(i), 0, &st) == 0 && (st.valid & ZIP_STAT_SIZE))
            m.size = qint64(st.size);
        result.append(m);
    }
    return result;
}

base::Result<QList<ZipContent>> ZipArchive::readAll(const QString &archive)
{
    QString error;
    ZipHandle za = openArchive(archive, ZIP_RDONLY | ZIP_CHECKCONS, &error);
    if (!za)
        return base::fail(error);
    QList<ZipContent> result;
    const zip_int64_t count = zip_get_num_entries(za.get(), 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const zip_uint64_t index = zip_uint64_t(i);
        ZipContent c;
        c.name = memberName(za.get(), index);
        if (c.name.endsWith(QLatin1Char('/')))
            continue;
        zip_stat_t st;
        if (zip_stat_index(za.get(), index, 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE) || st.size > (1u << 30))
            return base::fail(QStringLiteral("無法讀取 %1 的成員 %2").arg(archive, c.name));
        zip_file_t *zf = zip_fopen_index(za.get(), index, 0);
        if (!zf)
            return base::fail(QStringLiteral("無法讀取 %1 的成員 %2: %3").arg(archive, c.name, libzipError(za.get())));
        c.data.resize(qsizetype(st.size));
        qsizetype have = 0;
        zip_int64_t n = 0;
        // Read to the end, so that libzip compares the CRC.
        char probe;
        while ((n = have < c.data.size() ? zip_fread(zf, c.data.data() + have, zip_uint64_t(c.data.size() - have))
                                         : zip_fread(zf, &probe, 1)) > 0) {
            if (have == c.data.size()) {
                n = -1;
                break;
            }
            have += qsizetype(n);
        }
        const QString why = n < 0 ? QString::fromLocal8Bit(zip_file_strerror(zf)) : QString();
        zip_fclose(zf);
        if (n < 0 || have != c.data.size())
            return base::fail(QStringLiteral("無法讀取 %1 的成員 %2: %3").arg(archive, c.name, why));
        result.append(std::move(c));
    }
    return result;
}

base::Status ZipArchive::extract(const QString &archive, const QString &folder)
{
    QString error;
    ZipHandle za = openArchive(archive, ZIP_RDONLY, &error);
    if (!za)
        return base::fail(error);
    const zip_int64_t count = zip_get_num_entries(za.get(), 0);
    QStringList names;
    for (zip_int64_t i = 0; i < count; ++i) {
        const QString name = memberName(za.get(), zip_uint64_t(i));
        const QString refused = refusedMember(za.get(), zip_uint64_t(i), archive, name);
        if (!refused.isEmpty())
            return base::fail(refused);
        names.append(name);
    }
    QDir root(folder);
    if (!root.mkpath(QStringLiteral(".")))
        return base::fail(QStringLiteral("無法建立目錄 %1").arg(folder));
    for (const QString &name : std::as_const(names)) {
        const qsizetype slash = name.lastIndexOf(QLatin1Char('/'));
        if (!realFoldersBelow(root, slash < 0 ? QString() : name.left(slash)))
            return base::fail(QStringLiteral("壓縮檔 %1 的成員會經由連結寫到目錄外: %2").arg(archive, name));
    }
    for (zip_int64_t i = 0; i < count; ++i) {
        const QString &name = names.at(i);
        if (name.endsWith(QLatin1Char('/'))) {
            if (!root.mkpath(name))
                return base::fail(QStringLiteral("無法建立目錄 %1").arg(root.filePath(name)));
            continue;
        }
        const int slash = name.lastIndexOf(QLatin1Char('/'));
        const QString sub = slash < 0 ? QString() : name.left(slash);
        if (!sub.isEmpty() && !root.mkpath(sub))
            return base::fail(QStringLiteral("無法建立目錄 %1").arg(root.filePath(sub)));
        const QDir dir(sub.isEmpty() ? root.path() : root.filePath(sub));
        const QString target = dir.filePath(existingLeaf(dir, name.mid(slash + 1)));
        // A link of the member's name is replaced itself; what it points to is never written.
        if (QFileInfo(target).isSymLink() && !QFile::remove(target))
            return base::fail(QStringLiteral("無法寫入 %1").arg(target));
        if (!extractOne(za.get(), zip_uint64_t(i), target, &error))
            return base::fail(error);
    }
    return base::ok();
}

base::Status ZipArchive::compress(const QString &archive, const QString &pattern)
{
    QString normal = pattern;
    normal.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const int slash = normal.lastIndexOf(QLatin1Char('/'));
    const QString folder = slash < 0 ? QStringLiteral(".") : (slash == 0 ? QStringLiteral("/") : normal.left(slash));
    QString filePattern = normal.mid(slash + 1);
    if (filePattern.isEmpty())
        filePattern = QStringLiteral("*");

    const QDir dir(folder);
    if (!dir.exists())
        return base::fail(QStringLiteral("找不到目錄 %1").arg(folder));
    const QFileInfo archiveInfo(archive);
    const QString archivePath = archiveInfo.absoluteFilePath();
    const QString tempPath = uniqueTempName(archivePath);
    QStringList files;
    const QFileInfoList entries = dir.entryInfoList(QDir::Files | QDir::Hidden, QDir::Name);
    for (const QFileInfo &fi : entries) {
        if (fi.absoluteFilePath() == archivePath || fi.absoluteFilePath() == tempPath)
            continue;
        if (matchesWildcard(fi.fileName(), filePattern))
            files.append(fi.fileName());
    }
    if (files.isEmpty())
        return base::fail(QStringLiteral("找不到符合 %1 的檔案").arg(pattern));

    auto fail = [&](const QString &why) -> base::Status {
        QFile::remove(tempPath);
        return base::fail(why);
    };
    QString error;
    if (archiveInfo.exists() && !QFile::copy(archivePath, tempPath))
        return fail(QStringLiteral("無法建立暫存檔 %1").arg(tempPath));
    ZipHandle za = openArchive(tempPath, archiveInfo.exists() ? 0 : ZIP_CREATE | ZIP_EXCL, &error);
    if (!za)
        return fail(error);

    for (const QString &file : files) {
        const zip_int64_t count = zip_get_num_entries(za.get(), 0);
        for (zip_int64_t i = 0; i < count; ++i) {
            if (memberName(za.get(), zip_uint64_t(i)).compare(file, Qt::CaseInsensitive) == 0)
                zip_delete(za.get(), zip_uint64_t(i));
        }
        const QByteArray localPath = QFile::encodeName(dir.filePath(file));
        zip_source_t *src = zip_source_file(za.get(), localPath.constData(), 0, -1);
        if (!src)
            return fail(QStringLiteral("無法讀取 %1: %2").arg(dir.filePath(file), libzipError(za.get())));
        const zip_int64_t added = zip_file_add(za.get(), file.toUtf8().constData(), src, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
        if (added < 0) {
            zip_source_free(src);
            return fail(QStringLiteral("無法加入 %1: %2").arg(file, libzipError(za.get())));
        }
        // The fastest level: tables are mostly blanks, which every level packs nearly as well.
        zip_set_file_compression(za.get(), zip_uint64_t(added), ZIP_CM_DEFLATE, 1);
    }
    zip_t *raw = za.release();
    if (zip_close(raw) != 0) {
        const QString why = QStringLiteral("無法寫入壓縮檔 %1: %2").arg(archive, libzipError(raw));
        zip_discard(raw);
        return fail(why);
    }
    if (const base::Status synced = syncToDisk(tempPath); !synced.ok())
        return fail(synced.error());
    QString why;
    if (!renameOver(tempPath, archivePath, &why))
        return fail(QStringLiteral("無法寫入壓縮檔 %1: %2").arg(archive, why));
    return syncToDisk(archiveInfo.absolutePath());
}

base::Status syncToDisk(const QString &path)
{
#ifdef Q_OS_WIN
    if (QFileInfo(path).isDir())
        return base::ok();  // folder entries are written through on this system
    QFile f(path);
    if (!f.open(QIODevice::ReadWrite)
        || !FlushFileBuffers(reinterpret_cast<HANDLE>(_get_osfhandle(f.handle()))))
        return base::fail(QStringLiteral("無法將 %1 寫入磁碟").arg(QDir::toNativeSeparators(path)));
    return base::ok();
#else
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return base::fail(QStringLiteral("無法將 %1 寫入磁碟: %2").arg(path, QString::fromLocal8Bit(strerror(errno))));
    struct stat st;
    const bool isDir = ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode);
    const int rc = isDir ? ::fsync(fd) : ::fdatasync(fd);
    const int code = errno;
    ::close(fd);
    // Some file systems cannot flush a folder; its entries are then as safe as they get.
    if (rc != 0 && !(isDir && (code == EINVAL || code == EBADF)))
        return base::fail(QStringLiteral("無法將 %1 寫入磁碟: %2").arg(path, QString::fromLocal8Bit(strerror(code))));
    return base::ok();
#endif
}

} // namespace platform
