/*
 * Keeps the list of documents that belong to a record, as files in a folder or as paths in a memo
 * text. DocumentList takes its mode at construction, and each changing method branches on it or
 * refuses the other mode. With copies the folder on disk is the truth, so adding and removing end
 * by reading it again. With links the list in memory is turned into memo text and handed to the
 * storeLinks callback, and the former list comes back when that fails. The free functions supply
 * the mode, the memo format, free file names and the remembered folder.
 */
#include "common/doclist.h"

#include "common/lookups.h"
#include "common/recordid.h"
#include "common/tablehelpers.h"
#include "db/table.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace common {

DocMode documentModeOf(int ctDocAt)
{
    return ctDocAt == 2 ? DocMode::Link : DocMode::Copy;
}

DocMode documentMode(db::DataSession &s)
{
    OwnOpening system(s, QStringLiteral("system"));
    db::Table *t = system.table();
    // A settings table that cannot be opened or has no row counts as 1, which gives Copy.
    return documentModeOf(t && t->goTop() ? int(t->value(QStringLiteral("ct_doc_at")).toDouble()) : 1);
}

QString docDirIniPath()
{
    return helperAppDir() + QStringLiteral("doc_dir.ini");
}

QString lastDocumentFolder(const QString &iniPath)
{
    QFile f(iniPath);
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    // Trimming lets the file end in a line break; a folder that has since been removed gives the
    // empty string.
    const QString folder = QString::fromUtf8(f.readAll()).trimmed();
    return !folder.isEmpty() && QFileInfo(folder).isDir() ? folder : QString();
}

base::Status rememberDocumentFolder(const QString &folder, const QString &iniPath)
{
    QString text = QDir::toNativeSeparators(folder);
    // The size check keeps a lone "/" from being cut down to nothing.
    while (text.size() > 1 && (text.endsWith(QLatin1Char('/')) || text.endsWith(QLatin1Char('\\'))))
        text.chop(1);
    QSaveFile f(iniPath);
    // Until commit succeeds the former file stays as it was, so a failed write does not lose the
    // folder remembered before.
    if (!f.open(QIODevice::WriteOnly) || f.write(text.toUtf8()) < 0 || !f.commit())
        return base::fail(QStringLiteral("無法寫入 ") + QDir::toNativeSeparators(iniPath) + QStringLiteral(": ") + f.errorString());
    return base::ok();
}

QStringList documentLinks(const QString &docs)
{
    QStringList out;
    // The carriage return after the last path yields an empty final piece, which is skipped.
    // Dropping line feeds makes a memo with CR LF line ends read the same.
    for (const QString &line : docs.split(QLatin1Char('\r')))
        if (const QString p = QString(line).remove(QLatin1Char('\n')).trimmed(); !p.isEmpty())
            out << p;
    return out;
}

QString documentLinksText(const QStringList &paths)
{
    QString text;
    for (const QString &p : paths)
        text += p + QLatin1Char('\r');
    return text;
}

QString freeDocumentName(const QString &folder, const QString &name)
{
    const QDir dir(folder);
    if (!QFileInfo::exists(dir.filePath(name)))
        return name;
    const QFileInfo info(name);
    // Only the last suffix is split off, so the number lands before it: "plan.pdf" becomes
    // "plan1.pdf", "a.tar.gz" becomes "a.tar1.gz" and "README" becomes "README1".
    const QString stem = info.suffix().isEmpty() ? name : info.completeBaseName();
    const QString ext = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
    for (int n = 1; n <= 9; ++n)
        if (const QString candidate = stem + QString::number(n) + ext; !QFileInfo::exists(dir.filePath(candidate)))
            return candidate;
    return QString();
}

QString documentNumbersUsedUp()
{
    return QStringLiteral("檔案編號超出範圍, 請修改已經存在之原有檔案名稱");
}

base::Status openDocument(const QString &path, const std::function<bool(const QString &)> &open)
{
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return base::fail(QStringLiteral("檔案遺失! [ ") + QDir::toNativeSeparators(path) + QStringLiteral(" ]"));
    // An empty open function is reported like a failed opening.
    if (!open || !open(path))
        return base::fail(QStringLiteral("無法開啟檔案 [ ") + QDir::toNativeSeparators(path) + QStringLiteral(" ]"));
    return base::ok();
}

DocumentList::DocumentList(DocMode mode, const QString &folder, const QString &docs,
                           std::function<base::Status(const QString &)> storeLinks)
    : m_mode(mode), m_folder(folder), m_storeLinks(std::move(storeLinks))
{
    if (m_mode == DocMode::Link)
        m_entries = documentLinks(docs);
    else
        reload();
}

void DocumentList::reload()
{
    if (m_mode != DocMode::Copy)
        return;
    // An empty folder name must not reach QDir, which would take it as the current directory and
    // list unrelated files.
    m_entries = m_folder.isEmpty() ? QStringList()
                                   : QDir(m_folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

QString DocumentList::fullPath(int i) const
{
    if (i < 0 || i >= m_entries.size())
        return QString();
    return m_mode == DocMode::Link ? m_entries.at(i) : QDir(m_folder).filePath(m_entries.at(i));
}

base::Result<int> DocumentList::add(const QString &chosen, const QString &iniPath)
{
    const QFileInfo source(chosen);
    // This is a successful result holding -1, so callers must check the index as well as ok().
    if (chosen.isEmpty() || !source.isFile())
        return -1;
    if (m_mode == DocMode::Link) {
        // The copy is put back when storing fails, so the list does not show a link the memo
        // lacks.
        const QStringList before = m_entries;
        m_entries << QDir::toNativeSeparators(source.absoluteFilePath());
        if (m_storeLinks)
            if (const base::Status stored = m_storeLinks(linksText()); !stored.ok()) {
                m_entries = before;
                return stored.failure();
            }
        if (const base::Status kept = rememberDocumentFolder(source.absolutePath(), iniPath); !kept.ok())
            return kept.failure();
        return int(m_entries.size()) - 1;
    }
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(m_folder))
        return base::fail(QStringLiteral("無法建立目錄 ") + QDir::toNativeSeparators(m_folder));
    const QString name = freeDocumentName(m_folder, source.fileName());
    if (name.isEmpty())
        return base::fail(documentNumbersUsedUp());
    const QDir dir(m_folder);
    // The temporary file lies in the target folder, so the rename stays on one volume and the
    // final name appears only once the copy is complete. QFile::rename does not overwrite, so a
    // file that took the name meanwhile makes this fail.
    const QString partial = dir.filePath(QStringLiteral("~") + newId() + QStringLiteral(".tmp"));
    const QString target = dir.filePath(name);
    if (!QFile::copy(source.absoluteFilePath(), partial) || !QFile::rename(partial, target)) {
        QFile::remove(partial);
        return base::fail(QStringLiteral("無法複製檔案 ") + QDir::toNativeSeparators(source.absoluteFilePath())
                          + QStringLiteral(" 到 ") + QDir::toNativeSeparators(target));
    }
    // Reading again sorts by name, so the new file can land anywhere and its index is looked up.
    reload();
    return int(m_entries.indexOf(name));
}

base::Status DocumentList::rename(int i, const QString &newName)
{
    if (m_mode != DocMode::Copy || i < 0 || i >= m_entries.size())
        return base::fail(QStringLiteral("此文件不能更名"));
    const QString old = m_entries.at(i);
    if (newName == old)
        return base::ok();
    // A name passes only if VFN returns it unchanged; it is refused, not silently corrected.
    const bool bad = newName.isEmpty() || newName == QLatin1String(".") || newName == QLatin1String("..")
                     || newName.contains(QLatin1Char('/')) || newName.contains(QLatin1Char('\\'))
                     || VFN(newName) != newName;
    if (bad)
        return base::fail(QStringLiteral("檔名「") + newName + QStringLiteral("」不能使用，請勿空白或使用 : < > \\ / * + ? | 等字元"));
    const QDir dir(m_folder);
    if (QFileInfo::exists(dir.filePath(newName)))
        return base::fail(QStringLiteral("已有檔案「") + newName + QStringLiteral("」，請使用其他名稱"));
    if (!QFile::rename(dir.filePath(old), dir.filePath(newName)))
        return base::fail(QStringLiteral("無法將「") + old + QStringLiteral("」更名為「") + newName + QStringLiteral("」"));
    // Replacing in place keeps i valid for the same file; name order returns with the next reload.
    m_entries[i] = newName;
    return base::ok();
}

base::Status DocumentList::remove(int i)
{
    // An index out of range counts as nothing to remove, not as a failure.
    if (i < 0 || i >= m_entries.size())
        return base::ok();
    if (m_mode == DocMode::Link) {
        const QStringList before = m_entries;
        m_entries.removeAt(i);
        if (m_storeLinks)
            if (const base::Status stored = m_storeLinks(linksText()); !stored.ok()) {
                m_entries = before;
                return stored;
            }
        return base::ok();
    }
    const QString path = fullPath(i);
    // A file already gone skips the deletion, and the reload below then drops its entry.
    if (QFileInfo::exists(path) && !QFile::remove(path))
        return base::fail(QStringLiteral("無法刪除檔案 ") + QDir::toNativeSeparators(path));
    reload();
    return base::ok();
}

} // namespace common
