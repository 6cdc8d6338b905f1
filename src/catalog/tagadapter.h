#pragma once

#include "catalog/catalog.h"
#include "db/order.h"

#include <QList>

namespace catalog {

// The work-area tag of a declared tag: each part keyed by its function (a plain part by the
// field's type), the parts joined in order.
db::IndexTag toIndexTag(const TagSpec &tag);

// Every declared tag of the table, in catalogue order.
QList<db::IndexTag> indexTags(const TableDef &table);

} // namespace catalog
