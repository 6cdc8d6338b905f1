#pragma once

#include "catalog/catalog.h"
#include "catalog/tagadapter.h"
#include "catalog/templatewriter.h"
#include "db/session.h"
#include "db/table.h"

#include <QDir>

#include <gtest/gtest.h>

namespace casesTest {

// An empty cursor with the catalogue's layout and tags of table.
inline db::Table *catalogCursor(db::DataSession &session, const char *table)
{
    const catalog::TableDef *def = catalog::Catalog::instance().table(QLatin1String(table));
    if (!def)
        return nullptr;
    return session.createCursor(QLatin1String(table), def->structure(), catalog::indexTags(*def));
}

// Writes the catalogue's table as a file into folder; its path, empty on failure.
inline QString writeCatalogTable(const QString &folder, const char *table)
{
    QString err;
    const catalog::TableDef *def = catalog::Catalog::instance().table(QLatin1String(table));
    if (!def || !catalog::writeTable(*def, folder, &err))
        return QString();
    return QDir(folder).filePath(QLatin1String(table) + QStringLiteral(".dbf"));
}

// Appends a row of these values and returns its record number (0 on failure).
inline int addRow(db::Table &t, const QList<std::pair<QString, db::Value>> &values, bool deleted = false)
{
    if (!t.appendValues(values))
        return 0;
    const int recno = t.recno();
    if (deleted && !t.deleteRecord())
        return 0;
    return recno;
}

} // namespace casesTest
