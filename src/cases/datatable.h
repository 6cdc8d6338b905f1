#pragma once

#include "db/session.h"

#include <QString>

// Opening the tables of the data folder by name, as the customer and case manager does for
// each command.
namespace cases {

// The file of table name (name.dbf, found without regard to case) in folder; empty when absent.
QString dataTablePath(const QString &folder, const QString &name);

// Opens the data-folder table name under alias (name when empty) in session, shared unless
// asked, with the catalogue's tags of that table. Null with *err naming the table when it is
// missing or cannot be opened.
db::Table *openDataTable(db::DataSession &session, const QString &folder, const QString &name,
                         const QString &alias = QString(), const db::OpenOptions &options = {},
                         QString *err = nullptr);

} // namespace cases
