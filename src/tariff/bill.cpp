/*
 * Prices the monthly rows of an electricity bill from a contract capacity and one row of tariff
 * prices. The rows themselves carry the data between the steps: calcOverAmt turns demand into
 * over_amt, calcP reads that back and writes the charges, and calcPfAmt sums the charges and puts
 * the power-factor adjustment on the component-1 row. The steps must run in that order, since each
 * reads what the one before wrote. Passing a candidate capacity runs the same step on that
 * candidate's rows only. Amounts are computed in Decimal, and a RecordGuard covers the cursor
 * moves of each step.
 */
#include "tariff/bill.h"

#include "tariff/period.h"

#include "db/big5.h"
#include "db/table.h"

#include <QMap>

#include <algorithm>

namespace tariff {

namespace {

const char *const kComponentNames[] = {"經常", "半尖峰", "離峰", "週六半尖峰"};
// The position decides the letter bandLetter returns ('a' for the first to 'd' for the last), and
// that letter ends a tariff field name. Reordering the entries would make chPer read other prices.
const char *const kBandNames[] = {"尖峰", "半尖峰", "離峰", "週六半尖峰"};
const char *const kMethodNames[] = {"基本電價 (不考慮離峰)", "基本電價 (考慮離峰)", "二段式電價", "三段式電價"};

QString padded(const char *name)
{
    return db::big5PadRight(QString::fromUtf8(name), 10);
}

Decimal maxOf(const Decimal &a, const Decimal &b)
{
    return a < b ? b : a;
}

// Turns a shortfall into 0, so demand below the capacity never counts as a negative excess.
Decimal positive(const Decimal &v)
{
    return maxOf(v, Decimal());
}

bool inCandidateOrder(const db::Table &rows)
{
    return rows.order().compare(QLatin1String(kCandidateOrder), Qt::CaseInsensitive) == 0;
}

// Row numbers of one month by component (of one candidate capacity when given).
struct MonthRows
{
    QMap<int, int> recnos;
    // 0 means the component has no row; callers test for a value above 0 before they move the
    // cursor.
    int of(int component) const { return recnos.value(component, 0); }
};

// Collects record numbers first so that callers can write afterwards without disturbing a running
// scan. The cursor is left wherever the search ended, so the caller must hold a RecordGuard. A
// capacity of 0 means the ordinary rows of the month, not a candidate of 0 kW.
base::Result<MonthRows> monthRows(db::Table &rows, int year, int month, const Decimal &capacity)
{
    const bool candidate = !capacity.isZero();
    const int fYear = rows.fieldIndex(QStringLiteral("year"));
    const int fMon = rows.fieldIndex(QStringLiteral("mon"));
    const int fComp = rows.fieldIndex(QStringLiteral("j_type_no"));
    if (fYear < 0 || fMon < 0 || fComp < 0)
        return base::fail(QStringLiteral("%1 缺少年、月或計價種類欄位").arg(rows.alias()));
    MonthRows found;
    // With the candidate order active, four seeks replace the scan. A component whose key is not
    // found is simply left out of the map.
    if (candidate && inCandidateOrder(rows)) {
        for (int component = 1; component <= 4; ++component)
            if (rows.seek(candidateKey(year, month, component, capacity), false) && rows.found())
                found.recnos.insert(component, rows.recno());
        return found;
    }
    for (bool more = rows.goTop(); more && !rows.eof(); more = rows.skip()) {
        const int component = int(rows.value(fComp).toDouble());
        // Both sides go through the same key builder, so stored numbers and the wanted ones are
        // compared in one normal form.
        QByteArray key = rowKey(int(rows.value(fYear).toDouble()), int(rows.value(fMon).toDouble()), component);
        QByteArray wanted = rowKey(year, month, component);
        if (candidate) {
            base::Result<Decimal> c = readNumber(rows, QStringLiteral("c_kw"));
            if (!c.ok())
                return c.failure();
            // The first 7 bytes are the year, month and component (4 + 2 + 1), already in the key;
            // only the 6-wide capacity part is appended.
            key += candidateKey(0, 0, 0, c.value()).mid(7);
            wanted = candidateKey(year, month, component, capacity);
        }
        // The first row in the current order wins when a month holds the same component twice.
        if (key == wanted && !found.recnos.contains(component))
            found.recnos.insert(component, rows.recno());
    }
    return found;
}

// Reads a missing row as 0, which lets calcOverAmt apply its formulas without asking which
// components exist. Otherwise it moves the cursor to the row.
base::Result<Decimal> numberAt(db::Table &rows, int recno, const char *field)
{
    if (recno <= 0)
        return Decimal();
    rows.goTo(recno);
    return readNumber(rows, QLatin1String(field));
}

QString bandLetter(const QString &band)
{
    // Trimmed because bandName pads the names with blanks when they go into rows.
    const QString b = band.trimmed();
    for (int i = 0; i < 4; ++i)
        if (b == QString::fromUtf8(kBandNames[i]))
            return QString(QLatin1Char(char('a' + i)));
    return {};
}

} // namespace

// The method decides which rows a month has: method 3 adds the component 4 row to those of method
// 2, and method 4 adds component 2 as well.
QList<int> components(int method)
{
    switch (method) {
    case 1: return {1};
    case 2: return {1, 3};
    case 3: return {1, 3, 4};
    case 4: return {1, 2, 3, 4};
    default: return {};
    }
}

QString componentName(int component)
{
    return component >= 1 && component <= 4 ? padded(kComponentNames[component - 1]) : QString();
}

QString bandName(int component)
{
    return component >= 1 && component <= 4 ? padded(kBandNames[component - 1]) : QString();
}

QString methodName(int method)
{
    return method >= 1 && method <= 4 ? QString::fromUtf8(kMethodNames[method - 1]) : QString();
}

QByteArray rowKey(int year, int month, int component)
{
    // Fixed widths make the keys sort by year, then month, then component: year 113, month 5,
    // component 1 gives " 113 51". Without the padding, month 10 would sort before month 5.
    return QByteArray::number(year).rightJustified(4, ' ') + QByteArray::number(month).rightJustified(2, ' ')
         + QByteArray::number(component).rightJustified(1, ' ');
}

QByteArray candidateKey(int year, int month, int component, const Decimal &capacity)
{
    // For the same row and 250 kW the key becomes " 113 51   250". The capacity is rounded to a
    // whole number first, so the decimals play no part in the match.
    return rowKey(year, month, component) + capacity.rounded(0).toString().toLatin1().rightJustified(6, ' ');
}

QString Bill::classLetter() const
{
    static const char letters[] = "thdl";
    return voltageClass >= 1 && voltageClass <= 4 ? QString(QLatin1Char(letters[voltageClass - 1])) : QString();
}

bool Bill::carriesMonthlySurcharge() const
{
    return !nonTimeTariff && (voltageClass == 3 || voltageClass == 4);
}

// Formats every value before anything is written, so a value too wide for its field leaves the row
// as it was.
base::Status writeNumbers(db::Table &t, const QList<std::pair<const char *, Decimal>> &values)
{
    QList<std::pair<int, QByteArray>> fields;
    for (const auto &[name, v] : values) {
        const int i = t.fieldIndex(QLatin1String(name));
        if (i < 0)
            continue;
        const db::FieldDef &f = t.structure().field(i);
        base::Result<QByteArray> text = v.fieldText(f.width, f.decimals);
        if (!text.ok())
            return base::fail(QStringLiteral("%1.%2：%3").arg(t.alias(), QLatin1String(name), text.error()));
        // Only fields whose stored text changes are kept; when none does, the row is not written
        // at all.
        if (t.rawField(i) != text.value())
            fields.append({i, text.value()});
    }
    if (!fields.isEmpty() && !t.setRawFields(fields))
        return base::fail(t.lastError());
    return base::ok();
}

base::Result<Decimal> readNumber(const db::Table &t, const QString &field)
{
    const int i = t.fieldIndex(field);
    if (i < 0 || t.eof())
        return Decimal();
    const db::FieldDef &f = t.structure().field(i);
    // Numeric fields are parsed from their stored text and not through a double, which would bring
    // binary rounding into the amounts. Other field types go through their display string.
    if (f.type == 'N' || f.type == 'F') {
        base::Result<Decimal> d = Decimal::parse(t.rawField(i));
        if (!d.ok())
            return base::fail(QStringLiteral("%1.%2 的數值無法讀取：%3").arg(t.alias(), field, d.error()));
        return d.value();
    }
    return Decimal::parse(t.value(i).toString());
}

base::Result<Decimal> tariffValue(const Bill &bill, const QString &field)
{
    if (!bill.tariff)
        return Decimal();
    return readNumber(*bill.tariff, field);
}

base::Result<Decimal> kwPrice(const Bill &bill, int month, const QString &jType, int component)
{
    if (jType.trimmed().isEmpty() || component < 1 || component > 3)
        return Decimal();
    // Builds the field name from class, season and component: class 2, summer month, component 3
    // gives "h_s_c", and outside summer "h_n_c".
    const QString name = bill.classLetter() + (isSummer(month) ? QStringLiteral("_s_") : QStringLiteral("_n_"))
                       + QLatin1Char(char('a' + component - 1));
    return tariffValue(bill, name);
}

base::Result<Decimal> chPer(const Bill &bill, int month, const QString &chType, const QString &section)
{
    const QString letter = bandLetter(chType);
    if (letter.isEmpty())
        return Decimal();
    // Here the section follows the season directly: class 2, summer, section "2" and band "離峰"
    // give "h_s2_c".
    const QString name = bill.classLetter() + (isSummer(month) ? QStringLiteral("_s") : QStringLiteral("_n"))
                       + section + QLatin1Char('_') + letter;
    return tariffValue(bill, name);
}

Decimal tenPercentBand(const Decimal &capacity)
{
    // A capacity of 105 gives 10.5, cut to 10 and raised to 11; a capacity of 100 gives exactly 10
    // and stays there.
    const Decimal tenth = capacity * Decimal::of("0.1");
    const Decimal whole = tenth.truncated();
    return whole < tenth ? whole + Decimal(1) : whole;
}

base::Status calcOverAmt(db::Table &rows, const Bill &bill, int year, int month, const Decimal &capacity)
{
    db::RecordGuard guard(rows);
    base::Result<MonthRows> found = monthRows(rows, year, month, capacity);
    if (!found.ok())
        return found.failure();
    const MonthRows &m = found.value();
    const Decimal c = capacity.isZero() ? bill.capacity : capacity;
    // Indexed by component number, so element 0 stays unused.
    Decimal a[5];
    for (int k = 1; k <= 4; ++k) {
        base::Result<Decimal> v = numberAt(rows, m.of(k), "amt");
        if (!v.ok())
            return v.failure();
        a[k] = v.value();
    }
    // Holds only the components the method judges; the write loop below leaves the over_amt of
    // others untouched, and an unknown method writes nothing.
    QMap<int, Decimal> over;
    switch (bill.method) {
    case 1:
        over[1] = positive(a[1] - c);
        break;
    case 2:
        over[1] = positive(a[1] - c);
        // Excess already charged on component 1 is taken off, so the same kW is not charged twice.
        // With capacity 100 and demands 120 and 150, component 1 is over by 20 and component 3 by
        // 30.
        over[3] = positive(a[3] - c - over[1]);
        break;
    case 3:
        over[1] = positive(a[1] - c);
        over[4] = Decimal();
        // Components 3 and 4 are judged together by the larger demand. The excess is booked on
        // component 3, and component 4 gets 0.
        over[3] = positive(maxOf(a[3], a[4]) - c - over[1]);
        break;
    case 4: {
        // Without a component 1 demand, that of component 2 stands in: with capacity 100 and
        // demands 0 and 130, component 1 is over by 30 and component 2 by 0.
        const Decimal regular = a[1].isZero() ? a[2] : a[1];
        over[1] = positive(regular - c);
        over[2] = positive(a[2] - c - over[1]);
        over[4] = Decimal();
        // Each later component pays only for what earlier ones have not covered. With capacity 100
        // and demands 120, 130 and 160, the excesses are 20, 10 and 30.
        over[3] = positive(maxOf(a[3], a[4]) - c - over[1] - over[2]);
        break;
    }
    default:
        break;
    }
    for (auto it = over.cbegin(); it != over.cend(); ++it) {
        if (m.of(it.key()) <= 0)
            continue;
        rows.goTo(m.of(it.key()));
        if (base::Status s = writeNumbers(rows, {{"over_amt", it.value()}}); !s.ok())
            return s;
    }
    return base::ok();
}

base::Status calcP(db::Table &rows, const Bill &bill, int year, int month, const Decimal &capacity)
{
    db::RecordGuard guard(rows);
    base::Result<MonthRows> found = monthRows(rows, year, month, capacity);
    if (!found.ok())
        return found.failure();
    const Decimal c = capacity.isZero() ? bill.capacity : capacity;
    const Decimal band = tenPercentBand(c);
    // Only methods 3 and 4 charge energy by band; for the others ch_per and ch_price are written
    // as 0. The section below picks the matching set of price fields, "2" for method 3 and "3" for
    // method 4.
    const bool energy = bill.method == 3 || bill.method == 4;
    const QString section = bill.method == 3 ? QStringLiteral("2") : QStringLiteral("3");
    const int fJType = rows.fieldIndex(QStringLiteral("j_type"));
    const int fChType = rows.fieldIndex(QStringLiteral("ch_type"));
    for (int k = 1; k <= 4; ++k) {
        const int recno = found.value().of(k);
        if (recno <= 0)
            continue;
        rows.goTo(recno);
        const QString jType = fJType >= 0 ? rows.value(fJType).toString() : QString();
        const QString chType = fChType >= 0 ? rows.value(fChType).toString() : QString();
        base::Result<Decimal> kw = kwPrice(bill, month, jType, k);
        if (!kw.ok())
            return kw.failure();
        // Relies on calcOverAmt having filled over_amt for this month and capacity.
        base::Result<Decimal> overAmt = readNumber(rows, QStringLiteral("over_amt"));
        if (!overAmt.ok())
            return overAmt.failure();
        Decimal per, chPrice;
        if (energy) {
            base::Result<Decimal> p = chPer(bill, month, chType, section);
            if (!p.ok())
                return p.failure();
            base::Result<Decimal> used = readNumber(rows, QStringLiteral("ch_amt"));
            if (!used.ok())
                return used.failure();
            per = p.value();
            chPrice = (used.value() * per).rounded(0);
        }
        // The contract capacity is charged once a month, on component 1; other components carry
        // only excess and energy.
        const Decimal basePrice = k == 1 ? (c * kw.value()).rounded(0) : Decimal();
        Decimal overPrice;
        const Decimal o = overAmt.value();
        if (o > Decimal()) {
            // Excess within the band costs double and the part beyond it triple. With band 10 and
            // excess 15 the charge is (20 + 15) × the kW price; an excess of exactly 10 is still
            // all double.
            if (o > band)
                overPrice = ((band * Decimal(2) + (o - band) * Decimal(3)) * kw.value()).rounded(0);
            else
                overPrice = (o * Decimal(2) * kw.value()).rounded(0);
        }
        // Adds amounts already rounded one by one, so the total matches the figures shown beside
        // it.
        Decimal total = basePrice + overPrice + chPrice;
        // The surcharge enters only tol_price, so the power-factor adjustment, which works from
        // base_price and ch_price, does not scale it.
        if (k == 1 && bill.carriesMonthlySurcharge()) {
            base::Result<Decimal> g = tariffValue(bill, QStringLiteral("g_add"));
            if (!g.ok())
                return g.failure();
            total += g.value();
        }
        if (base::Status s = writeNumbers(rows, {{"kw_price", kw.value()},
                                                 {"base_price", basePrice},
                                                 {"over_price", overPrice},
                                                 {"ch_per", per},
                                                 {"ch_price", chPrice},
                                                 {"tol_price", total}});
            !s.ok())
            return s;
    }
    return base::ok();
}

base::Status calcPfAmt(db::Table &rows, const Bill &bill, int year, int month, const Decimal &pf,
                       const Decimal &capacity)
{
    db::RecordGuard guard(rows);
    const int fYear = rows.fieldIndex(QStringLiteral("year"));
    const int fMon = rows.fieldIndex(QStringLiteral("mon"));
    const int fComp = rows.fieldIndex(QStringLiteral("j_type_no"));
    if (fYear < 0 || fMon < 0 || fComp < 0)
        return base::fail(QStringLiteral("%1 缺少年、月或計價種類欄位").arg(rows.alias()));
    Decimal sTol, sOver, sBase, sCh;
    // Record number of the first component-1 row met, which receives the sums; 0 while there is
    // none.
    int first = 0;
    // Adds the current row when it belongs to the month (and capacity); false when it does not.
    const auto take = [&](bool *taken) -> base::Status {
        *taken = false;
        if (int(rows.value(fYear).toDouble()) != year || int(rows.value(fMon).toDouble()) != month)
            return base::ok();
        if (!capacity.isZero()) {
            base::Result<Decimal> c = readNumber(rows, QStringLiteral("c_kw"));
            if (!c.ok())
                return c.failure();
            if (c.value() != capacity)
                return base::ok();
        }
        Decimal v[4];
        const char *const names[] = {"tol_price", "over_price", "base_price", "ch_price"};
        for (int i = 0; i < 4; ++i) {
            base::Result<Decimal> r = readNumber(rows, QLatin1String(names[i]));
            if (!r.ok())
                return r.failure();
            v[i] = r.value();
        }
        sTol += v[0];
        sOver += v[1];
        sBase += v[2];
        sCh += v[3];
        if (first == 0 && int(rows.value(fComp).toDouble()) == 1)
            first = rows.recno();
        *taken = true;
        return base::ok();
    };
    bool taken = false;
    // Unlike monthRows, this walks on past the row the seek found, so several rows with the same
    // key all count in the sums.
    if (!capacity.isZero() && inCandidateOrder(rows)) {
        for (int component = 1; component <= 4; ++component) {
            if (!rows.seek(candidateKey(year, month, component, capacity), false) || !rows.found())
                continue;
            for (bool more = true; more && !rows.eof() && int(rows.value(fComp).toDouble()) == component;
                 more = rows.skip()) {
                if (base::Status s = take(&taken); !s.ok())
                    return s;
                // Rows of one key stand together in this order, so the first that does not belong
                // ends the run.
                if (!taken)
                    break;
            }
        }
    } else {
        // Without the order, matching rows may stand anywhere, so the whole table is read and a
        // row that does not belong is just passed over.
        for (bool more = rows.goTop(); more && !rows.eof(); more = rows.skip())
            if (base::Status s = take(&taken); !s.ok())
                return s;
    }
    Decimal pfAmt;
    if (bill.powerFactor && (bill.method == 3 || bill.method == 4)) {
        const Decimal eighty(80);
        // Below 80 the month costs more, above it less, at half the rate, and at exactly 80
        // nothing changes. On 10000 of base and energy charges, a factor of 75 adds 150 and one of
        // 90 takes off 150.
        if (pf < eighty)
            pfAmt = ((sBase + sCh) * (eighty - pf) * Decimal::of("0.003")).rounded(0);
        else
            pfAmt = -((sBase + sCh) * (pf - eighty) * Decimal::of("0.0015")).rounded(0);
    }
    if (first == 0)
        return base::ok();
    rows.goTo(first);
    return writeNumbers(rows, {{"add_tol", sTol},
                               {"add_over", sOver},
                               {"add_ch", sCh},
                               {"pf_amt", pfAmt},
                               {"add_pf", sTol + pfAmt}});
}

Decimal getPf(db::Table &rows, int year, int month, const Decimal &capacity)
{
    db::RecordGuard guard(rows);
    base::Result<MonthRows> found = monthRows(rows, year, month, capacity);
    if (!found.ok() || found.value().of(1) <= 0)
        return Decimal();
    base::Result<Decimal> pf = numberAt(rows, found.value().of(1), "pf");
    return pf.ok() ? pf.value() : Decimal();
}

namespace {

// The months present in the rows, ascending.
QList<YearMonth> monthsOf(db::Table &rows)
{
    db::RecordGuard guard(rows);
    const int fYear = rows.fieldIndex(QStringLiteral("year"));
    const int fMon = rows.fieldIndex(QStringLiteral("mon"));
    // Keyed by month number, so repeated rows of a month collapse into one entry and the values
    // come out in time order.
    QMap<int, YearMonth> months;
    if (fYear < 0 || fMon < 0)
        return {};
    for (bool more = rows.goTop(); more && !rows.eof(); more = rows.skip()) {
        const int y = int(rows.value(fYear).toDouble());
        const int m = int(rows.value(fMon).toDouble());
        months.insert(monthNumber(y, m), {y, m});
    }
    return months.values();
}

} // namespace

base::Status priceAll(db::Table &rows, const Bill &bill)
{
    // The month list is complete before the first write, so pricing does not interfere with the
    // scan that built it.
    for (const YearMonth &ym : monthsOf(rows)) {
        if (base::Status s = calcOverAmt(rows, bill, ym.year, ym.month); !s.ok())
            return s;
        if (base::Status s = calcP(rows, bill, ym.year, ym.month); !s.ok())
            return s;
        if (base::Status s = calcPfAmt(rows, bill, ym.year, ym.month, getPf(rows, ym.year, ym.month)); !s.ok())
            return s;
    }
    return base::ok();
}

base::Status calcAll(db::Table &rows, const Bill &bill)
{
    // Redoes only the sums and the adjustment; the charges on the rows must already be there from
    // calcP.
    for (const YearMonth &ym : monthsOf(rows))
        if (base::Status s = calcPfAmt(rows, bill, ym.year, ym.month, getPf(rows, ym.year, ym.month)); !s.ok())
            return s;
    return base::ok();
}

base::Result<Totals> calcTotal(db::Table &rows)
{
    db::RecordGuard guard(rows);
    Totals t;
    struct Column { const char *name; Decimal Totals::*sum; };
    // Ties each field to its member of Totals, so another total needs only an entry here.
    // calcPfAmt writes pf_amt and add_pf on one row per month, unlike the other four, which calcP
    // writes on each component row.
    const Column columns[] = {{"base_price", &Totals::base}, {"over_price", &Totals::over},
                              {"ch_price", &Totals::energy}, {"tol_price", &Totals::total},
                              {"pf_amt", &Totals::pf},       {"add_pf", &Totals::withPf}};
    for (bool more = rows.goTop(); more && !rows.eof(); more = rows.skip()) {
        for (const Column &c : columns) {
            base::Result<Decimal> v = readNumber(rows, QLatin1String(c.name));
            if (!v.ok())
                return v.failure();
            t.*(c.sum) += v.value();
        }
    }
    return t;
}

} // namespace tariff
