#pragma once

#include <QList>
#include <QString>

namespace platform {

struct ZipMember
{
    QString name; // forward slashes; a folder entry ends with "/"
    qint64 size = 0;
};

// ZIP archives of case files and template archives (on libzip).
// Member names are written as UTF-8 with the UTF-8 flag set. A stored name without the flag is
// read as Big5 (code page 950, as Windows archivers in this locale write it), unless it is valid
// UTF-8 (as Unix archivers write it without the flag).
class ZipArchive final
{
public:
    // Puts every member into folder (created when missing), sub-folders included, replacing files
    // of the same name. Nothing is written when a member's name would leave the folder (absolute
    // path, drive letter, "..", or a folder of the target that is a symbolic link); a link of a
    // member's name is replaced, never written through. Each file is written whole or not at all.
    // 1 on success, else 0.
    int extract(const QString &archive, const QString &folder);

    // Adds every file matching pattern (a folder, then a file name with "*" and "?"; "\" accepted as
    // separator; "*.*" means every file) at the top level of archive. An existing archive is updated:
    // members of the same name (without regard to case) are replaced, the others kept. The archive
    // is built under a temporary name and renamed over the target only when complete, so a failure
    // leaves the old archive untouched. No matching file is a failure. 1 on success, else 0.
    int compress(const QString &archive, const QString &pattern);

    // The members of archive in stored order; an empty list and *ok false when it cannot be read.
    QList<ZipMember> members(const QString &archive, bool *ok = nullptr);

    // The reason of the last failure; empty after a success.
    QString lastError() const { return m_error; }

private:
    QString m_error;
};

// True when name (as stored in an archive) stays inside the folder it is extracted into.
bool isSafeMemberName(const QString &name);

// Case-insensitive match of a file name against a pattern of "*" and "?"; "*.*" matches every name.
bool matchesWildcard(const QString &fileName, const QString &pattern);

} // namespace platform
