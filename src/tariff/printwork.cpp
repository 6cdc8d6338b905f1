/*
 * Turns month rows and capacity comparisons into the print cursors, chart texts and captions of
 * the printouts. The bill and detail builders copy source rows into WorkRow records through
 * WorkBuilder, pad them to whole years in a vector and pass them to finish, which sorts them, adds
 * the average power factor and appends them. The summary builder works inside its cursor instead:
 * it copies raw records, finds the lowest total and then relabels. Chart data is tab-separated
 * text that chartPoints can read back and buildChartWork can store. A read or write that fails
 * ends the build with its error.
 */
#include "tariff/printwork.h"

#include "tariff/billsource.h"
#include "tariff/capacity.h"

#include "catalog/catalog.h"
#include "common/tablehelpers.h"
#include "db/big5.h"
#include "db/session.h"
#include "db/table.h"
#include "expr/functions.h"

#include <algorithm>
#include <map>
#include <set>
#include <vector>

namespace tariff {

namespace {

const QString kPrintWork = QStringLiteral("PrintWork");

// The value passes through double and loses any fraction, which suits the whole numbers read here:
// year, month and component.
int intOf(const db::Table &t, const char *field)
{
    return int(t.value(QLatin1String(field)).toDouble());
}

// One row on its way into PrintWork: its order and its record in PrintWork's layout.
struct WorkRow
{
    // These four numbers are the sort key and are held apart from raw. Writing rep_no, year or mon
    // into raw does not move the row, so both sides have to be set alike.
    int rep = 0;
    int year = 0;
    int month = 0;
    // Padding rows carry 0 here, which keeps them out of the power factor average and the demand
    // mark.
    int component = 0;
    // One whole record. Fields are replaced in place at their own width, so the length stays that
    // of the layout.
    QByteArray raw;
};

// Keeps a reference to the structure, not a copy, so the structure must outlive the builder.
class WorkBuilder
{
public:
    // The blank record is all spaces, so a field that nobody writes stays blank.
    explicit WorkBuilder(const db::Structure &s) : m_s(s), m_blank(s.recordLength(), ' ') {}

    // A row of PrintWork with the fields of src's current row that both have.
    WorkRow from(const db::Table &src, int rep) const
    {
        WorkRow r{rep, intOf(src, "year"), intOf(src, "mon"), intOf(src, "j_type_no"), m_blank};
        for (int i = 0; i < m_s.count(); ++i) {
            const db::FieldDef &f = m_s.field(i);
            if (f.system)
                continue;
            // Bytes are copied without conversion, so a field of another width or type is left
            // blank. With another width, replace would change the record's length and shift every
            // field behind it.
            const int j = src.fieldIndex(f.name);
            if (j < 0 || src.structure().field(j).width != f.width || src.structure().field(j).type != f.type)
                continue;
            r.raw.replace(f.offset, f.width, src.rawField(j));
        }
        return r;
    }
    WorkRow blank(int rep, int year, int month) const
    {
        WorkRow r{rep, year, month, 0, m_blank};
        // Small whole numbers fit rep_no, year and mon.
        (void)put(r, "rep_no", rep);
        (void)put(r, "year", year);
        (void)put(r, "mon", month);
        return r;
    }
    // Writes a number or a text into a field of the row; fields the layout lacks are left out.
    base::Status put(WorkRow &r, const char *name, const Decimal &v) const
    {
        const int i = m_s.indexOf(QLatin1String(name));
        if (i < 0)
            return base::ok();
        const db::FieldDef &f = m_s.field(i);
        // A number that cannot be written in the field's width and decimals stops the build, and
        // the message names the field.
        base::Result<QByteArray> text = v.fieldText(f.width, f.decimals);
        if (!text.ok())
            return base::fail(QStringLiteral("PrintWork.%1：%2").arg(QLatin1String(name), text.error()));
        r.raw.replace(f.offset, f.width, text.value());
        return base::ok();
    }
    void putText(WorkRow &r, const char *name, const QString &text) const
    {
        const int i = m_s.indexOf(QLatin1String(name));
        if (i < 0)
            return;
        const db::FieldDef &f = m_s.field(i);
        // Pads or cuts to the width counted in Big5 bytes: "原訂定" is three characters of two bytes
        // and exactly fills the six bytes of y_type.
        r.raw.replace(f.offset, f.width, db::toBig5(text).leftJustified(f.width, ' ', true));
    }
    // A missing field or text that does not parse counts as zero. Such a pf drops out of the
    // average, and such an amt counts as no demand.
    Decimal number(const WorkRow &r, const char *name) const
    {
        const int i = m_s.indexOf(QLatin1String(name));
        if (i < 0)
            return Decimal();
        const db::FieldDef &f = m_s.field(i);
        base::Result<Decimal> v = Decimal::parse(r.raw.mid(f.offset, f.width));
        return v.ok() ? v.value() : Decimal();
    }

private:
    const db::Structure &m_s;
    QByteArray m_blank;
};

base::Result<db::Table *> makeWork(db::DataSession &session, const QList<db::FieldDef> &fields)
{
    QString err;
    db::Table *t = session.createCursor(kPrintWork, db::Structure(fields), {}, &err);
    if (!t)
        return base::fail(err);
    return t;
}

// The month rows' fields followed by the print fields.
QList<db::FieldDef> monthFields(const db::Table &list, bool detail)
{
    QList<db::FieldDef> fields = list.structure().userFields();
    // The source's own c_kw is dropped because the detail adds it again with a fixed width.
    // Keeping both would give the layout two fields of one name.
    fields.removeIf([](const db::FieldDef &f) {
        return f.name.compare(QLatin1String("c_kw"), Qt::CaseInsensitive) == 0;
    });
    // Two digits hold block numbers up to 99.
    fields.append(fieldDef("rep_no", 'N', 2));
    fields.append(fieldDef("prt_line", 'N', 1));
    fields.append(fieldDef("avg_pf", 'N', 3));
    if (detail) {
        fields.append(fieldDef("c_kw", 'N', 6));
        fields.append(fieldDef("y_type", 'C', 6));
    }
    return fields;
}

void sortRows(std::vector<WorkRow> &rows)
{
    // Being stable, the sort leaves rows with the same block, year, month and component in the
    // order they were read.
    std::stable_sort(rows.begin(), rows.end(), [](const WorkRow &a, const WorkRow &b) {
        return std::tie(a.rep, a.year, a.month, a.component) < std::tie(b.rep, b.year, b.month, b.component);
    });
}

// avg_pf of every block (rows of one rep_no) from its component-1 rows.
base::Status setAveragePf(const WorkBuilder &b, std::vector<WorkRow> &rows)
{
    // Needs two passes, since a block's average is known only after its last row. Every row of the
    // block then gets the same figure, padding included. The bill table has only rep 0, so its
    // average covers all its rows.
    std::map<int, QList<std::pair<int, Decimal>>> byBlock;
    for (const WorkRow &r : rows)
        byBlock[r.rep].append({r.component, b.number(r, "pf")});
    for (WorkRow &r : rows)
        if (base::Status s = b.put(r, "avg_pf", Decimal(averagePf(byBlock[r.rep]))); !s.ok())
            return s;
    return base::ok();
}

// Orders the rows, sets their average power factor when it counts and writes them.
base::Status finish(db::Table &work, const WorkBuilder &b, std::vector<WorkRow> &rows, bool powerFactor)
{
    sortRows(rows);
    if (powerFactor)
        if (base::Status s = setAveragePf(b, rows); !s.ok())
            return s;
    // The raw bytes are appended as they stand, so every put has to happen before this loop.
    for (const WorkRow &r : rows)
        if (!work.appendRaw(r.raw))
            return base::fail(work.lastError());
    work.goTop();
    return base::ok();
}

// The mask has no decimals and groups thousands, so 1234567 becomes "1,234,567". chartPoints takes
// the commas out again.
QString masked(const Decimal &v)
{
    const double d = v.toString(2).toDouble();
    return expr::transformValue(db::Value(d), QStringLiteral("99,999,999")).trimmed();
}

bool ticked(const db::Table &work2)
{
    return work2.value(QStringLiteral("y_printer")).toDouble() == 1;
}

} // namespace

// The leading digit is not the enum value: Detail is 4 but shows "5", CapacityChart is 5 but shows
// "4". printoutPdfName cuts the first two characters, so each caption must start with one digit
// and one blank.
QString printoutCaption(Printout p)
{
    switch (p) {
    case Printout::Bills: return QStringLiteral("1 電費表");
    case Printout::BillChart: return QStringLiteral("2 曲線圖");
    case Printout::Summary: return QStringLiteral("3 契約容量分析總表");
    case Printout::Detail: return QStringLiteral("5 最佳契約容量分析明細表");
    case Printout::CapacityChart: return QStringLiteral("4 曲線圖");
    case Printout::Cover: return QStringLiteral("0 最佳契約容量試算表建議書(封面)");
    }
    return {};
}

// Bills and Detail have a layout for each method, picked by method - 1, and a method outside 1 to
// 4 gives an empty name. The summary only separates methods up to 2 from the rest.
QString printoutLayout(Printout p, int method)
{
    static const char *const byMethod[] = {"price_no", "price_yes", "price_sec2", "price_sec3"};
    switch (p) {
    case Printout::Bills:
    case Printout::Detail: return method >= 1 && method <= 4 ? QLatin1String(byMethod[method - 1]) : QString();
    case Printout::BillChart: return QStringLiteral("price_pic");
    case Printout::Summary: return method <= 2 ? QStringLiteral("price_ny_all") : QStringLiteral("price_sec_all");
    case Printout::CapacityChart: return QStringLiteral("price_kw_pic");
    case Printout::Cover: return QStringLiteral("price_cover");
    }
    return {};
}

// A method with three components gives 36 rows, one per component and month.
int rowsPerYear(int method)
{
    return 12 * int(components(method).size());
}

// The power factor changes the text for methods 3 and 4 only; an unknown method gives an empty
// text.
QString formType(int method, bool powerFactor)
{
    switch (method) {
    case 1: return QStringLiteral("不考慮離峰");
    case 2: return QStringLiteral("考慮離峰");
    case 3:
    case 4:
        return (method == 3 ? QStringLiteral("二段式電價") : QStringLiteral("三段式電價"))
             + (powerFactor ? QStringLiteral("(考慮PF)") : QStringLiteral("(不考慮PF)"));
    default: return {};
    }
}

// Only the customer number needs cleaning, as the other parts are fixed texts. Method 3 with power
// factor and Bills gives the number followed by "二段式電價(考慮PF)電費表.PDF".
QString printoutPdfName(const QString &custNo, int method, bool powerFactor, Printout p)
{
    return common::VFN(custNo.trimmed()) + formType(method, powerFactor) + printoutCaption(p).mid(2) + QStringLiteral(".PDF");
}

// Rows that are skipped do not count in the divisor either. Component-1 values 80, 85, 86 and 0
// give 251 / 3 = 83.666667, so 84.
int averagePf(const QList<std::pair<int, Decimal>> &componentAndPf)
{
    Decimal sum;
    int n = 0;
    for (const auto &[component, pf] : componentAndPf) {
        if (component != 1 || !(pf > Decimal()))
            continue;
        sum += pf;
        ++n;
    }
    if (n == 0)
        return 0;
    return int(sum.quotient(Decimal(n), 6).rounded(0).toInt().value_or(0));
}

base::Result<db::Table *> buildBillsWork(db::DataSession &session, db::Table &list, int method, bool powerFactor)
{
    db::RecordGuard guard(list);
    base::Result<db::Table *> work = makeWork(session, monthFields(list, false));
    if (!work.ok())
        return work;
    const WorkBuilder b(work.value()->structure());
    std::vector<WorkRow> rows;
    // Runs parallel to rows by index, which holds only until the rows are padded and sorted.
    std::vector<Decimal> demand;
    for (bool more = list.goTop(); more && !list.eof(); more = list.skip()) {
        rows.push_back(b.from(list, 0));
        base::Result<Decimal> amt = readNumber(list, QStringLiteral("amt"));
        if (!amt.ok())
            return amt.failure();
        demand.push_back(amt.value());
    }
    // Only the tail is cut off: demands 5, 0, 7, 0 give last = 2, so the empty second row is still
    // marked. Without any demand last ends at -1 and no row is marked.
    int last = int(demand.size()) - 1;
    while (last >= 0 && !(demand[std::size_t(last)] > Decimal()))
        --last;
    for (int i = 0; i <= last; ++i)
        if (base::Status s = b.put(rows[std::size_t(i)], "prt_line", Decimal(1)); !s.ok())
            return s.failure();
    // At least 1, because the count is used as a divisor below.
    const int perYear = std::max(1, rowsPerYear(method));
    // Taken once before padding, since reading rows.back() inside the loop would raise the year
    // with every blank row. The later year makes the blanks sort behind the real rows. With 12
    // rows per year, 14 rows get 10 blanks; an empty list gets none.
    const int nextYear = rows.empty() ? 1 : rows.back().year + 1;
    while (rows.size() % std::size_t(perYear) != 0)
        rows.push_back(b.blank(0, nextYear, 0));
    if (base::Status s = finish(*work.value(), b, rows, powerFactor); !s.ok())
        return s.failure();
    return work;
}

// Block 1 has to be built first, because it fills noDemand and monthDemand. The later blocks read
// the first to clear their amt, and the closing pass reads the second to set prt_line.
base::Result<db::Table *> buildDetailWork(db::DataSession &session, const DetailSources &from, int method,
                                          bool powerFactor)
{
    if (!from.list || !from.work2 || !from.workBest || !from.workAll)
        return base::fail(QStringLiteral("請先計算最佳契約容量"));
    db::Table &list = *from.list;
    base::Result<db::Table *> work = makeWork(session, monthFields(list, true));
    if (!work.ok())
        return work;
    const WorkBuilder b(work.value()->structure());
    const std::size_t perYear = std::size_t(std::max(1, rowsPerYear(method)));
    std::vector<WorkRow> rows;
    std::set<std::tuple<int, int, int>> noDemand; // block 1's rows without demand
    std::map<int, Decimal> monthDemand;          // month number → demand of all its components

    // Pads the block that ends the rows so far.
    const auto pad = [&](int rep) {
        if (rows.empty())
            return;
        // A copy, because push_back may move the storage and because month + 1 must stay the same
        // for every blank row. After month 12 the blanks get month 13, which still sorts last in
        // the block.
        const WorkRow last = rows.back();
        while (rows.size() % perYear != 0) {
            WorkRow r = b.blank(rep, last.year, last.month + 1);
            rows.push_back(r);
        }
    };
    const auto addBlock = [&](db::Table &src, int rep, const Decimal &kw, const QString &type, bool onlyKw) -> base::Status {
        db::RecordGuard guard(src);
        std::vector<WorkRow> block;
        for (bool more = src.goTop(); more && !src.eof(); more = src.skip()) {
            // The source can hold rows of several capacities; only those whose c_kw equals the
            // wanted one exactly belong to this block.
            if (onlyKw) {
                base::Result<Decimal> c = readNumber(src, QStringLiteral("c_kw"));
                if (!c.ok())
                    return c.failure();
                if (c.value() != kw)
                    continue;
            }
            WorkRow r = b.from(src, rep);
            // from sets the sort key's rep only, so the field in the record is written here.
            if (base::Status s = b.put(r, "rep_no", Decimal(rep)); !s.ok())
                return s;
            if (base::Status s = b.put(r, "c_kw", kw); !s.ok())
                return s;
            b.putText(r, "y_type", type);
            if (rep == 1) {
                const Decimal amt = b.number(r, "amt");
                // Blank or unreadable demand reads as zero and also lands in noDemand.
                if (amt.isZero())
                    noDemand.insert({r.year, r.month, r.component});
                // Summed over the components, so a month counts as having demand as soon as one
                // component has some.
                monthDemand[r.year * 12 + r.month] += amt;
            } else if (noDemand.count({r.year, r.month, r.component})) {
                if (base::Status s = b.put(r, "amt", Decimal()); !s.ok())
                    return s;
            }
            block.push_back(std::move(r));
        }
        // Sorted before padding, because pad takes the last row as the block's latest month.
        sortRows(block);
        for (WorkRow &r : block)
            rows.push_back(std::move(r));
        pad(rep);
        return base::ok();
    };

    if (base::Status s = addBlock(list, 1, from.presentKw, QStringLiteral("原訂定"), false); !s.ok())
        return s.failure();
    int rep = 1;
    db::Table &work2 = *from.work2;
    db::RecordGuard guard2(work2);
    for (bool more = work2.goTop(); more && !work2.eof(); more = work2.skip()) {
        // Rows that are not ticked use up no block number, so the blocks stay numbered without
        // gaps in the order of work2.
        if (!ticked(work2))
            continue;
        const QString type = work2.value(QStringLiteral("y_type")).toString().trimmed();
        base::Result<Decimal> kw = readNumber(work2, QStringLiteral("y_c_kw"));
        if (!kw.ok())
            return kw.failure();
        // Only "最佳" and blank types open a block. A ticked row with another type text adds nothing
        // and leaves rep unchanged.
        if (type == QStringLiteral("最佳")) {
            if (base::Status s = addBlock(*from.workBest, ++rep, kw.value(), type, true); !s.ok())
                return s.failure();
        } else if (type.isEmpty()) {
            if (base::Status s = addBlock(*from.workAll, ++rep, kw.value(), QString(), true); !s.ok())
                return s.failure();
        }
    }
    for (WorkRow &r : rows) {
        const auto it = monthDemand.find(r.year * 12 + r.month);
        // The component test keeps padding rows out. A blank row of year 111, month 13 has the key
        // 111 * 12 + 13 = 1345, the same as month 1 of year 112, and would otherwise take over
        // that month's demand.
        const bool demand = r.component != 0 && it != monthDemand.end() && !it->second.isZero();
        if (base::Status s = b.put(r, "prt_line", Decimal(demand ? 1 : 0)); !s.ok())
            return s.failure();
    }
    if (base::Status s = finish(*work.value(), b, rows, powerFactor); !s.ok())
        return s.failure();
    return work;
}

base::Result<SummaryBest> buildSummaryWork(db::DataSession &session, db::Table &work2, int method)
{
    db::RecordGuard guard(work2);
    base::Result<db::Table *> made = makeWork(session, work2.structure().userFields());
    if (!made.ok())
        return made.failure();
    db::Table &work = *made.value();
    const QString totalField = method <= 2 ? QStringLiteral("y_tol") : QStringLiteral("y_addpf");
    // The cursor is made from work2's own user fields, so whole records are copied without
    // matching fields; this rests on both layouts being the same.
    for (bool more = work2.goTop(); more && !work2.eof(); more = work2.skip())
        if (ticked(work2) && !work.appendRaw(work2.rawRecord()))
            return base::fail(work.lastError());
    SummaryBest best;
    bool any = false;
    for (bool more = work.goTop(); more && !work.eof(); more = work.skip()) {
        base::Result<Decimal> total = readNumber(work, totalField);
        if (!total.ok())
            return total.failure();
        // Strictly lower, so the first of several equal totals keeps its values: 500, 480, 480
        // takes the second row. The any flag lets the first row in, as a positive total is never
        // below the initial zero.
        if (any && !(total.value() < best.total))
            continue;
        any = true;
        best.total = total.value();
        const char *const names[] = {"y_c_kw", "y_base", "y_over"};
        Decimal *into[] = {&best.kw, &best.base, &best.over};
        for (int i = 0; i < 3; ++i) {
            base::Result<Decimal> v = readNumber(work, QLatin1String(names[i]));
            if (!v.ok())
                return v.failure();
            *into[i] = v.value();
        }
    }
    const int count = work.recordCount();
    for (bool more = work.goTop(); more && !work.eof(); more = work.skip()) {
        // An old "最佳" is removed before the new lowest total is marked, while other type texts
        // stay unless their row is the lowest.
        QString type = work.value(QStringLiteral("y_type")).toString().trimmed();
        if (type == QStringLiteral("最佳"))
            type.clear();
        base::Result<Decimal> total = readNumber(work, totalField);
        if (!total.ok())
            return total.failure();
        if (any && total.value() == best.total)
            type = QStringLiteral("最佳");
        if (!work.setValue(QStringLiteral("y_type"), type))
            return base::fail(work.lastError());
    }
    // Padding comes last so that blank rows take no part in the search for the lowest total or in
    // the labelling. 13 rows get 11 blanks.
    for (int n = count; n % 12 != 0; ++n)
        if (!work.appendBlank())
            return base::fail(work.lastError());
    work.goTop();
    return best;
}

base::Result<QString> billChartText(db::Table &list, int method)
{
    db::RecordGuard guard(list);
    QString text = QStringLiteral(" \t電費\r\n");
    const QString amountField = method <= 2 ? QStringLiteral("tol_price") : QStringLiteral("add_pf");
    for (bool more = list.goTop(); more && !list.eof(); more = list.skip()) {
        // Leaves out the other components, which would repeat the month as further points.
        if (intOf(list, "j_type_no") != 1)
            continue;
        base::Result<Decimal> amount = readNumber(list, amountField);
        if (!amount.ok())
            return amount.failure();
        // A line reads "112年3月", a tab, "1,234,567" and a full-width blank. chartPoints strips
        // that blank again.
        text += QString::number(intOf(list, "year")) + QStringLiteral("年") + QString::number(intOf(list, "mon"))
              + QStringLiteral("月\t") + masked(amount.value()) + QChar(0x3000) + QStringLiteral("\r\n");
    }
    return text;
}

base::Result<QString> capacityChartText(db::Table &work2)
{
    db::RecordGuard guard(work2);
    QString text = QStringLiteral("\t金額\t契約容量\r\n");
    for (bool more = work2.goTop(); more && !work2.eof(); more = work2.skip()) {
        if (!ticked(work2))
            continue;
        base::Result<Decimal> kw = readNumber(work2, QStringLiteral("y_c_kw"));
        base::Result<Decimal> total = readNumber(work2, QStringLiteral("y_addpf"));
        if (!kw.ok())
            return kw.failure();
        if (!total.ok())
            return total.failure();
        // Checked after both numbers are read, so an unreadable total fails the call even for a
        // row that would be left out.
        if (!(kw.value() > Decimal()))
            continue;
        text += kw.value().rounded(0).toString() + QStringLiteral(" KW\t") + masked(total.value()) + QLatin1Char('\t')
              + work2.value(QStringLiteral("y_type")).toString().trimmed() + QChar(0x3000) + QStringLiteral("\r\n");
    }
    return text;
}

QList<ChartPoint> chartPoints(const QString &text)
{
    QList<ChartPoint> points;
    // Skipping empty parts drops the piece behind the final line end, which would otherwise become
    // an empty point.
    const QStringList lines = text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    for (int i = 1; i < lines.size(); ++i) {
        const QStringList cells = lines.at(i).split(QLatin1Char('\t'));
        ChartPoint p;
        p.label = cells.value(0).trimmed();
        QString value = cells.value(1);
        value.remove(QLatin1Char(',')).remove(QChar(0x3000));
        p.value = value.trimmed().toDouble();
        p.note = cells.value(2).remove(QChar(0x3000)).trimmed();
        points.append(p);
    }
    return points;
}

// Several records may share the name and all are returned; a name that matches none gives an empty
// list.
QList<int> companyRows(db::Table &tbCo, const QString &companyName)
{
    db::RecordGuard guard(tbCo);
    const QString wanted = companyName.trimmed();
    QList<int> out;
    for (bool more = tbCo.goTop(); more && !tbCo.eof(); more = tbCo.skip()) {
        if (wanted.isEmpty()) {
            out.append(tbCo.recno());
            break;
        }
        if (tbCo.value(QStringLiteral("name")).toString().trimmed() == wanted)
            out.append(tbCo.recno());
    }
    return out;
}

base::Result<db::Table *> buildChartWork(db::DataSession &session, const QString &alias, const QString &chartTable,
                                         const QString &text)
{
    // The catalog supplies only the structure, so the cursor can be built without opening the
    // chart table itself.
    const catalog::TableDef *def = catalog::Catalog::instance().table(chartTable);
    if (!def)
        return base::fail(QStringLiteral("找不到圖表資料表 %1").arg(chartTable));
    QString err;
    db::Table *t = session.createCursor(alias, def->structure(), {}, &err);
    if (!t)
        return base::fail(err);
    // The general field keeps bytes: the text as Big5, as the chart data of the stored tables.
    if (!t->appendValues({{QStringLiteral("msgraph"), db::Value::binary(db::toBig5(text))}}))
        return base::fail(t->lastError());
    t->goTop();
    return t;
}

} // namespace tariff

namespace tariff {

// Classes 1 to 4 index the array from 0; any other class gives an empty string. The captions are
// narrow literals with Chinese text, hence fromUtf8.
QString voltageClassCaption(int voltageClass)
{
    static const char *const captions[] = {"特高壓", "高壓", "低壓(非生產性質)", "低壓(生產性質)"};
    return voltageClass >= 1 && voltageClass <= 4 ? QString::fromUtf8(captions[voltageClass - 1]) : QString();
}

} // namespace tariff
