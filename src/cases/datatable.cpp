#include "cases/datatable.h"

#include "catalog/catalog.h"
#include "catalog/tagadapter.h"

#include <QDir>

namespace cases {

QString dataTablePath(const QString &folder, const QString &name)
{
    if (folder.isEmpty() || name.isEmpty())
        return QString();
    const QDir dir(folder);
    const QString wanted = name + QStringLiteral(".dbf");
    const QStringList found = dir.entryList({wanted}, QDir::Files, QDir::Name);
    for (const QString &f : found)
        if (f.compare(wanted, Qt::CaseInsensitive) == 0)
            return dir.filePath(f);
    return QString();
}

db::Table *openDataTable(db::DataSession &session, const QString &folder, const QString &name,
                         const QString &alias, const db::OpenOptions &options, QString *err)
{
    const QString path = dataTablePath(folder, name);
    if (path.isEmpty()) {
        if (err)
            *err = QStringLiteral("找不到資料表 %1: %2").arg(name, QDir::toNativeSeparators(folder));
        return nullptr;
    }
    QList<db::IndexTag> tags;
    if (const catalog::TableDef *def = catalog::Catalog::instance().table(name))
        tags = catalog::indexTags(*def);
    return session.open(path, alias.isEmpty() ? name : alias, err, options, tags);
}

} // namespace cases
