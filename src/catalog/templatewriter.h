#pragma once

#include "catalog/catalog.h"

#include <QString>
#include <QStringList>

namespace catalog {

// Writes the table as `folder/<name>.dbf` (with its .fpt memo file when it has memo fields)
// holding the table's shipped rows; an existing table of that name is replaced. Widths that
// follow the settings use uaDec and rDec. False with *err naming the table on failure.
[[nodiscard]] bool writeTable(const TableDef &table, const QString &folder, QString *err, int uaDec = 0, int rDec = 0);

// Writes every template table of the catalogue into folder (created when missing), in the
// rebuild order. Returns the files written (.dbf and .fpt, file names only), empty with *err
// on the first failure.
[[nodiscard]] QStringList writeTemplateTables(const Catalog &cat, const QString &folder, QString *err);

} // namespace catalog
