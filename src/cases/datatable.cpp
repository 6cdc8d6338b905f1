#include "cases/datatable.h"

#include "catalog/catalog.h"
#include "catalog/tagadapter.h"
#include "common/lookups.h"

#include <QDir>

namespace cases {

QString dataTablePath(const QString &folder, const QString &name)
{
    return common::dataTableFile(folder, name);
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
