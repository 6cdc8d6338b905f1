#pragma once

#include "base/result.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace db { class DataSession; }

// The documents of a record (a quotation, a contract, a visit): either copies kept in a folder
// of the record inside the data folder, or links to the user's own files, each full path
// followed by a carriage return in a memo of the record. The list, adding, opening, renaming
// and removing; no widgets.
namespace common {

enum class DocMode { Copy, Link };

// ct_doc_at of the settings table of the lookup data folder: 2 links, anything else copies.
DocMode documentMode(db::DataSession &s);
DocMode documentModeOf(int ctDocAt);

// doc_dir.ini in the folder of the program's own files (helperAppDir()).
QString docDirIniPath();
// The folder doc_dir.ini names, when the file and that folder exist; else empty.
QString lastDocumentFolder(const QString &iniPath = docDirIniPath());
// Writes folder (without a trailing separator) as the whole of iniPath, through a new file
// renamed over the old one.
[[nodiscard]] base::Status rememberDocumentFolder(const QString &folder, const QString &iniPath = docDirIniPath());

// The paths of a links memo in stored order (empty entries left out), and back: each path
// followed by a carriage return.
QStringList documentLinks(const QString &docs);
QString documentLinksText(const QStringList &paths);

// A name free in folder for a file called name: name itself, else the stem with 1 to 9
// appended; empty when all ten are taken.
QString freeDocumentName(const QString &folder, const QString &name);
// The message when no numbered name is left.
QString documentNumbersUsedUp();

// Opens path with the desktop (open); "檔案遺失! [ <path> ]" when it does not exist.
[[nodiscard]] base::Status openDocument(const QString &path, const std::function<bool(const QString &)> &open);

class DocumentList
{
public:
    // folder: the record's copy folder (Copy), made when the first document is added.
    // docs: the links memo (Link). storeLinks writes a changed memo at once (Link only).
    DocumentList(DocMode mode, const QString &folder, const QString &docs,
                 std::function<base::Status(const QString &docs)> storeLinks = {});

    DocMode mode() const { return m_mode; }
    QString folder() const { return m_folder; }
    // File names of the folder in name order (Copy) or the stored paths (Link).
    const QStringList &entries() const { return m_entries; }
    // Reads the folder again (Copy).
    void reload();
    // The full path of entry i; empty out of range.
    QString fullPath(int i) const;
    // The links memo as it stands.
    QString linksText() const { return documentLinksText(m_mode == DocMode::Link ? m_entries : QStringList()); }

    // Adds the chosen file: Copy copies it into the folder under a free name (written under a
    // temporary name and renamed); Link appends its path, stores the memo and remembers its
    // folder in iniPath. The new entry's index. A chosen file that does not exist adds
    // nothing (-1).
    [[nodiscard]] base::Result<int> add(const QString &chosen, const QString &iniPath = docDirIniPath());
    // Gives the file of entry i the name newName in the folder (Copy only). Refused, the old
    // name kept, for an empty name, "." or "..", a separator or a character VFN replaces, or
    // the name of an existing file.
    [[nodiscard]] base::Status rename(int i, const QString &newName);
    // Copy: deletes the file (an entry whose file is already gone is dropped); Link: drops
    // the entry and stores the memo.
    [[nodiscard]] base::Status remove(int i);

private:
    DocMode m_mode;
    QString m_folder;
    QStringList m_entries;
    std::function<base::Status(const QString &)> m_storeLinks;
};

} // namespace common
