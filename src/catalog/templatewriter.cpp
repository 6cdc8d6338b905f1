#include "catalog/templatewriter.h"

#include "db/codec.h"
#include "db/dbffile.h"

#include <QDir>
#include <QFileInfo>

namespace catalog {

bool writeTable(const TableDef &table, const QString &folder, QString *err, int uaDec, int rDec)
{
    const db::Structure s = table.structure(uaDec, rDec);
    const QString path = QDir(folder).filePath(table.name().toLower() + QStringLiteral(".dbf"));
    QString why;
    if (!db::DbfFile::create(path, s, true, &why)) {
        if (err)
            *err = QStringLiteral("%1: %2").arg(table.name(), why);
        return false;
    }
    if (table.rows().isEmpty())
        return true;
    auto file = db::DbfFile::open(path, db::OpenMode::Exclusive, false, &why);
    if (!file) {
        if (err)
            *err = QStringLiteral("%1: %2").arg(table.name(), why);
        return false;
    }
    for (const TemplateRow &row : table.rows()) {
        QByteArray raw = db::blankRecord(s);
        for (const auto &[name, value] : row.values) {
            const int i = s.indexOf(name);
            if (i < 0 || !db::encodeField(s, i, value, raw, file.get(), &why)) {
                if (err)
                    *err = QStringLiteral("%1.%2: %3").arg(table.name(), name.toLower(),
                                                           i < 0 ? QStringLiteral("沒有這個欄位") : why);
                return false;
            }
        }
        if (file->append(raw, &why) == 0) {
            if (err)
                *err = QStringLiteral("%1: %2").arg(table.name(), why);
            return false;
        }
    }
    return true;
}

QStringList writeTemplateTables(const Catalog &cat, const QString &folder, QString *err)
{
    if (!QDir().mkpath(folder)) {
        if (err)
            *err = QStringLiteral("無法建立資料夾 %1").arg(folder);
        return {};
    }
    QStringList files;
    for (const QString &name : cat.templateTableNames()) {
        const TableDef *t = cat.table(name);
        if (!t || !writeTable(*t, folder, err))
            return {};
        const QString stem = t->name().toLower();
        files.append(stem + QStringLiteral(".dbf"));
        if (t->structure().hasMemo())
            files.append(stem + QStringLiteral(".fpt"));
    }
    return files;
}

} // namespace catalog
