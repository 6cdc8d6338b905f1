#pragma once

#include "base/result.h"

#include <QString>

namespace db {

class Table;

// Writes the visible rows of src to path as a table of the older plain dBase form: version byte
// 0x03, no database-container link area, code page mark 950 (Big5), the field descriptors and
// each row's stored bytes as they are, then the end mark 0x1A. Only C, N, F, D and L columns
// are allowed (a table with other columns is refused before anything is written). The file is
// written under a temporary name and replaces path only when complete; src keeps its row.
[[nodiscard]] base::Status writePlainDbf(Table &src, const QString &path);

} // namespace db
