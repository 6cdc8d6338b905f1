#pragma once

#include "base/result.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace platform {

struct ZipMember
{
    QString name; // forward slashes; a folder entry ends with "/"
    qint64 size = 0;
};

// A file member read into memory.
struct ZipContent
{
    QString name;
    QByteArray data;
};

// ZIP archives of case files and template archives (on libzip).
// Member names are written as UTF-8 with the UTF-8 flag set. A stored name without the flag is
// read as Big5 (code page 950, as Windows archivers in this locale write it), unless it is valid
// UTF-8 (as Unix archivers write it without the flag).
class ZipArchive final
{
public:
    // Puts every member into folder (created when missing), sub-folders included, replacing files
    // of the same name. Every member is checked before anything is written: nothing is written
    // when a member's name would leave the folder (absolute path, drive letter, "..", or a folder
    // of the target that is a symbolic link), or when a member is stored as a symbolic link or as
    // anything else than a file or a folder. A link of a member's name is replaced, never written
    // through. Each file is written whole or not at all; the files are not flushed to disk.
    [[nodiscard]] static base::Status extract(const QString &archive, const QString &folder);

    // Adds every file matching pattern (a folder, then a file name with "*" and "?"; "\" accepted as
    // separator; "*.*" means every file) at the top level of archive. An existing archive is updated:
    // members of the same name (without regard to case) are replaced, the others kept. The archive
    // is built under a temporary name beside it (archive + ".XXXXXXXX.tmp..."), flushed to disk and
    // renamed over the target only when complete, and the folder is flushed after the rename, so a
    // failure leaves the old archive untouched. No matching file is a failure.
    [[nodiscard]] static base::Status compress(const QString &archive, const QString &pattern);

    // The members of archive in stored order.
    [[nodiscard]] static base::Result<QList<ZipMember>> members(const QString &archive);

    // Every file member of archive with its bytes, read in memory and checked against its CRC;
    // folder entries are left out.
    [[nodiscard]] static base::Result<QList<ZipContent>> readAll(const QString &archive);
};

// True when name (as stored in an archive) stays inside the folder it is extracted into.
[[nodiscard]] bool isSafeMemberName(const QString &name);

// Case-insensitive match of a file name against a pattern of "*" and "?"; "*.*" matches every name.
[[nodiscard]] bool matchesWildcard(const QString &fileName, const QString &pattern);

// Flushes the file or folder path to disk (its data, and for a folder its entries).
[[nodiscard]] base::Status syncToDisk(const QString &path);

} // namespace platform
