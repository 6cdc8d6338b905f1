#pragma once

#include "base/result.h"

#include <QString>

#include <functional>

namespace db {
class DataSession;
class Table;
}

// Small table walks shared by the personnel rules.
namespace personnel {

// Opens the data-folder table name in s under its own name, shared, read-only when asked.
[[nodiscard]] base::Result<db::Table *> openFolderTable(db::DataSession &s, const QString &folder,
                                                        const QString &name, bool readOnly);
// Visits every visible row of t in its order; stops when fn returns false. Fails on a read
// error before the end.
[[nodiscard]] base::Status eachRow(db::Table &t, const std::function<bool()> &fn);

} // namespace personnel
