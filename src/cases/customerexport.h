#pragma once

#include "base/result.h"

#include <QString>
#include <QStringList>

#include <array>

// The customer export to an Excel 5 workbook: the 38 columns the user can tick, the remembered
// choice text of the settings row and the writing of the workbook.
namespace cases {

constexpr int kExportColumnCount = 38;

// Where a column's cells come from: a customer field, or one of the computed columns.
enum class ExportSource { Field, SalesStaff, InstalledCapacity, Remark };

struct ExportColumn
{
    QString caption;
    QString field; // the customer field for ExportSource::Field
    ExportSource source = ExportSource::Field;
};

using ExportTicks = std::array<bool, kExportColumnCount>;

// The 38 columns in box order (box n is element n - 1).
const std::array<ExportColumn, kExportColumnCount> &exportColumns();

// Ticks from a remembered choice text: box n is ticked when character n is "1"; a missing or
// any other character leaves it unticked.
ExportTicks ticksFromChoice(const QString &choice);
// The choice text of ticks: 38 characters "1" or "0".
QString choiceFromTicks(const ExportTicks &ticks);

// The remembered choice: o_xls_flag of the settings row of dataFolder, as stored (blank when
// the row is missing).
[[nodiscard]] base::Result<QString> readExportChoice(const QString &dataFolder);
// Writes choice into o_xls_flag of the settings row.
[[nodiscard]] base::Status storeExportChoice(const QString &dataFolder, const QString &choice);

// Rows a workbook sheet can hold below its heading row.
constexpr int kMaxExportRows = 16383;

// Writes the customers of dataFolder whose cust_id is in custIds into an Excel 5 workbook at
// path, replacing a file there only when the new one is complete: a heading row of the ticked
// columns' captions in box order, then one row per customer in ascending order of cust_no.
// Texts are text cells, numbers number cells, the approval date a date cell. The sales staff
// is cut to 40 characters, the remark (line breaks as blanks) to 250. Fails, writing nothing,
// when nothing is ticked, the list is longer than a sheet holds or a table cannot be read.
[[nodiscard]] base::Status exportCustomers(const QString &dataFolder, const QStringList &custIds,
                                           const ExportTicks &ticks, const QString &path);

} // namespace cases
