#pragma once

#include <QString>

namespace db {
class Table;
}

namespace setup {

// The settings table's file name in the data folder.
QString systemTablePath(const QString &tablesDir);

// Writes the defaults of a new settings row into the current row of system, all but the four
// working hours (ntime_b, ntime_e, btime_b, btime_e). False with the table's error.
[[nodiscard]] bool SetSystemToDefault(db::Table &system);

// The refresh rules of an existing row, applied to the current row: an empty quotation-number
// format, the zeros that become their defaults, and the rows of early versions (bit 0 of
// cal20_flag). False with the table's error.
[[nodiscard]] bool refreshSystemRow(db::Table &system);

// Brings system.dbf of tablesDir to the present layout: its rows (else those of programDir's
// system.dbf) carried over by field name, one row of defaults when none came in, the refresh
// rules applied to every row, the file written whole. Works in a session of its own, so the
// caller's open tables and selection stay as they were. False (the file untouched) when the
// table cannot be had to itself or cannot be written; *err tells why.
[[nodiscard]] bool updsystem(const QString &tablesDir, const QString &programDir, QString *err = nullptr);

} // namespace setup
