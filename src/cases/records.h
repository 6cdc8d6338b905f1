#pragma once

#include "db/value.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <utility>

namespace db { class Table; }

// Helpers shared by the customer and case records: row values by name, bit sets of integer
// fields (planned months, test-type bits) and the code words of the coded fields.
namespace cases {

// The values of one row by field name (upper case), in layout order.
using RowValues = QList<std::pair<QString, db::Value>>;

// Every user field of the current row of t; blank values at EOF.
RowValues rowValues(const db::Table &t);
// The value of field (case-insensitive) in values; Null when absent.
db::Value valueOf(const RowValues &values, const QString &field);
// Sets field (upper-cased) in values, appending it when absent.
void setValueOf(RowValues &values, const QString &field, const db::Value &v);

// Equality of two field values as an edit sees it: texts compare without trailing blanks,
// other values exactly.
bool sameValue(const db::Value &a, const db::Value &b);
// The text of a field of the current row without trailing blanks; empty when absent.
QString fieldText(const db::Table &t, const QString &field);
// The whole-number value of a field of the current row (I and N fields); 0 when absent.
qint64 fieldInt(const db::Table &t, const QString &field);

// Calls fn with the stored bytes of every record of t not marked deleted, in record order,
// reading t's store directly: the work area's position, order, filter and buffers stay as
// they are, and rows appended elsewhere are seen. Stops when fn returns false. False with
// *err on a read error.
bool forEachStoredRecord(db::Table &t, const std::function<bool(const QByteArray &raw)> &fn,
                         QString *err = nullptr);
// The record number of the first stored record of t not marked deleted whose field holds
// value (texts compared without trailing blanks); 0 when there is none.
int findStoredRecord(db::Table &t, const QString &field, const db::Value &value);
// The number of stored records of t not marked deleted whose field holds value.
int countStoredRecords(db::Table &t, const QString &field, const db::Value &value);
// The value of field in a stored record of t; Null when t lacks the field or it is damaged.
db::Value storedValue(db::Table &t, const QByteArray &raw, const QString &field);

// --- bit sets ------------------------------------------------------------------------------

// True when bit n (0 the lowest) of flags is set; false for n outside 0 to 62.
bool hasBit(qint64 flags, int n);
// flags with bit n set (on) or cleared; unchanged for n outside 0 to 62.
qint64 withBit(qint64 flags, int n, bool on);
// The set of the listed bits (those outside 0 to 62 left out).
qint64 bitsOf(const QList<int> &bits);
// The bits set in flags, ascending.
QList<int> bitList(qint64 flags);

// Bit n of the integer field of the current row; setFieldBit writes the field at once and
// gives false with the table's error when the write fails or the field is absent.
bool fieldBit(const db::Table &t, const QString &field, int n);
bool setFieldBit(db::Table &t, const QString &field, int n, bool on);

// Planned months of `chk_flag1` (major inspection) and `chk_flag2` (patrol): bit m is month m.
// Months outside 1 to 12 are never planned and cannot be set.
bool isMonthPlanned(qint64 flags, int month);
qint64 withMonth(qint64 flags, int month, bool on);
// The planned months, ascending; other bits ignored.
QList<int> plannedMonths(qint64 flags);
qint64 monthFlags(const QList<int> &months);

// A test-type bit of `pf_flag` and `cal20_flag` (bit t is test type t) with its caption.
struct TypeBit
{
    int type;
    QString caption;
};
// The bits the settings screens offer, by test type: 1, 7, 8, 9, 10, 11, 15, 16, 21.
const QList<TypeBit> &offeredTypeBits();

// --- code words ----------------------------------------------------------------------------

// The captions of a coded field, index 0 naming code 1, as the screens list them; empty for
// a field without code words. Known: customer chk_cycle / fchk_cycle (eight cycles and the
// blank ninth choice), e_type, calc_type; projects test_type, real_test, cut_power,
// fill_type, i_rpt_type, prt_s_x_tp / prt_s_t_tp.
QStringList codeWords(const QString &table, const QString &field);
// The caption of code of that field; empty for 0, an unknown code or an unknown field.
QString codeWord(const QString &table, const QString &field, int code);

} // namespace cases
