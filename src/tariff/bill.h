#pragma once

#include "base/result.h"
#include "estimating/decimal.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace db {
class Table;
}

namespace tariff {

using estimating::Decimal;

// Tariff components of a month: 1 經常, 2 半尖峰, 3 離峰, 4 週六半尖峰.
// The components of a method 1–4, in row order; empty for any other method.
QList<int> components(int method);
// Names written into new rows, blank-padded to 10 Big5 bytes; empty text for another number.
QString componentName(int component); // j_type
QString bandName(int component);      // ch_type
// The name of a method 1–4 ("基本電價 (不考慮離峰)" …); empty otherwise.
QString methodName(int method);

// Row keys: year right-aligned in 4, month in 2, component in 1; a candidate capacity adds
// the capacity, rounded to a whole kW, right-aligned in 6.
QByteArray rowKey(int year, int month, int component);
QByteArray candidateKey(int year, int month, int component, const Decimal &capacity);

// The order of a candidate copy by year, month, component and capacity (candidateKey). While
// it is the copy's order, the operations below find a candidate's month through it instead of
// reading the whole copy.
inline constexpr char kCandidateOrder[] = "cand";

// What prices a record's months. The tariff table stands on its one row (at its end every
// price is 0). Rows are cursors of the month-row structure; candidate rows of the capacity
// search also carry `c_kw`.
struct Bill
{
    const db::Table *tariff = nullptr;
    int voltageClass = 2;       // 1 特高壓, 2 高壓, 3 低壓(非生產性質), 4 低壓(生產性質)
    int method = 1;             // 1–4
    bool powerFactor = false;   // tick "考慮功率因數"
    bool nonTimeTariff = false; // the customer's tick "非時間電價用戶 "
    Decimal capacity;           // the contract capacity, kW

    // First letter of the tariff field names: "t", "h", "d" or "l".
    QString classLetter() const;
    // Whether component-1 rows carry the tariff's monthly surcharge g_add.
    bool carriesMonthlySurcharge() const;
};

// The value of a tariff field, exactly; 0 when the table lacks the field or stands at its end.
[[nodiscard]] base::Result<Decimal> tariffValue(const Bill &bill, const QString &field);

// Demand price per kW of a component in a month: 0 when jType is blank or for component 4.
[[nodiscard]] base::Result<Decimal> kwPrice(const Bill &bill, int month, const QString &jType, int component);
// Energy price per kWh of a band ("尖峰", "半尖峰", "離峰", "週六半尖峰") in a month for
// section "2" or "3"; 0 for any other band.
[[nodiscard]] base::Result<Decimal> chPer(const Bill &bill, int month, const QString &chType, const QString &section);

// The ten-per-cent band of a capacity: a tenth of it rounded up to a whole kW.
Decimal tenPercentBand(const Decimal &capacity);

// The over-contract demand of every component row of one month, by the method. With
// capacity 0 the rows are found by row key and the bill's capacity is used; otherwise rows of
// that candidate capacity (by candidate key) with that capacity. Rows leave the record
// pointer where it was.
[[nodiscard]] base::Status calcOverAmt(db::Table &rows, const Bill &bill, int year, int month,
                                       const Decimal &capacity = Decimal());
// The charges of every component row of one month (kw_price, base_price, over_price, ch_per,
// ch_price, tol_price); rows are found as by calcOverAmt; a component without a row is skipped.
[[nodiscard]] base::Status calcP(db::Table &rows, const Bill &bill, int year, int month,
                                 const Decimal &capacity = Decimal());
// The month sums and the power-factor adjustment, written on the month's component-1 row
// (add_tol, add_over, add_ch, pf_amt, add_pf). With capacity 0 all rows of the month count,
// otherwise only those whose c_kw equals it. Nothing is written when the month has no
// component-1 row.
[[nodiscard]] base::Status calcPfAmt(db::Table &rows, const Bill &bill, int year, int month, const Decimal &pf,
                                     const Decimal &capacity = Decimal());
// The power factor of the month's component-1 row; 0 without one.
Decimal getPf(db::Table &rows, int year, int month, const Decimal &capacity = Decimal());

// calcOverAmt, calcP and calcPfAmt for every month of the rows, in month order.
[[nodiscard]] base::Status priceAll(db::Table &rows, const Bill &bill);
// calcPfAmt for every month of the rows with the month's own power factor.
[[nodiscard]] base::Status calcAll(db::Table &rows, const Bill &bill);

// Column totals over all rows.
struct Totals
{
    Decimal base;      // base_price
    Decimal over;      // over_price
    Decimal energy;    // ch_price
    Decimal total;     // tol_price
    Decimal pf;        // pf_amt
    Decimal withPf;    // add_pf
};
[[nodiscard]] base::Result<Totals> calcTotal(db::Table &rows);

// Writes these number fields of the current row at their decimals in one write; fields the
// table lacks are left out; a value too wide for its field fails naming the field.
[[nodiscard]] base::Status writeNumbers(db::Table &t, const QList<std::pair<const char *, Decimal>> &values);

// A number field of the current row exactly (its stored text); 0 when the field is absent.
[[nodiscard]] base::Result<Decimal> readNumber(const db::Table &t, const QString &field);

} // namespace tariff
