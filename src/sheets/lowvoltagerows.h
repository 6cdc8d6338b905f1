#pragma once

#include "base/result.h"
#include "db/value.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <utility>

namespace db { class Table; class DataSession; }

// The rows of the many-row detail tables of one item (T_RX, T_OIL, T_GND): each row of the
// item carries an order number, kept 1 … n without gaps by adding, deleting, moving and
// renumbering. Every function works on the table as it stands (a relation to T_MAIN or not:
// the rows of another item are passed over) and says a refused write as its failure; nothing
// here shows a message.
namespace sheets {

using Values = QList<std::pair<QString, db::Value>>;

// The rows of item eqId, which order field orders: record numbers in order (ties by record).
QList<int> itemRows(db::Table &t, const QString &eqId, const QString &orderField);
// The highest order of the item's rows, 0 when it has none.
int highestOrder(db::Table &t, const QString &eqId, const QString &orderField);

// Appends a row of the item with the values, its order the highest + 1; the table stands on
// it. The new row's record number.
[[nodiscard]] base::Result<int> addItemRow(db::Table &t, const QString &eqId, const QString &orderField,
                                           const Values &values);
// Deletes row recno of the item and closes the gap; the record number of the row to stand on:
// the one that followed, the item's last when the deleted was last, 0 when none is left.
[[nodiscard]] base::Result<int> deleteItemRow(db::Table &t, const QString &eqId, const QString &orderField,
                                              int recno);
// A typed order limited to 1 … count (count 0 gives 1).
int limitOrder(int typed, int count);
// Gives row recno the order typed (limited to the row count), the rows between moving by one.
[[nodiscard]] base::Status moveItemRow(db::Table &t, const QString &eqId, const QString &orderField, int recno,
                                       int typed);
// Numbers the item's rows 1, 2, 3 … in their present order.
[[nodiscard]] base::Status renumberItemRows(db::Table &t, const QString &eqId, const QString &orderField);

// The values of fields in the current row (empty fields list: none); a table at its end
// gives no values.
Values rowValues(const db::Table &t, const QStringList &fields);

// ---- the low-voltage rows ----
// The fields a copied circuit takes from the row it copies.
const QStringList &rxCopyFields();
// The six insulation values of a circuit.
const QStringList &rxInsulationFields();
// Whether a number of breaker poles is accepted (1 to 3).
bool rxPolesAccepted(double poles);
// Whether a remark zeroes the row's insulation values: "SP" with blanks around it only.
bool rxRemarkClears(const QString &remark);
// Writes the remark into the current T_RX row, the six insulation values 0 when it clears them.
[[nodiscard]] base::Status setRxRemark(db::Table &rx, const QString &remark);

// ---- the oil rows ----
// The fields a new oil row takes from the row the grid stands on.
const QStringList &oilCopyFields();

// ---- the earth rows ----
// The values of a new earth row: taken from the current row (fields result, g_type, std_r, eqs,
// test_r), or the class "特種接地", the standard 10 and "G" when there is none (standsOnRow false).
Values gndNewRowValues(const db::Table &gnd, bool standsOnRow);
// The class words of the earth grid's list.
QStringList gndClasses();

} // namespace sheets
