/*
 * Finds the contract capacity with the lowest bills by pricing the same months again at each
 * capacity on a grid of steps. The month rows are read once as stored bytes, copied into a cursor
 * once per candidate, priced there by the tariff functions and summed per capacity; the lowest
 * addPf sum wins. A second cursor repeats this for ten capacities near the winner, and work2
 * gathers the present, best and comparison figures. These cursors live in the session under fixed
 * names, so a search must empty, copy, price and sum them in that order.
 */
#include "tariff/capacity.h"

#include "tariff/period.h"

#include "common/format.h"
#include "db/order.h"
#include "db/session.h"
#include "db/table.h"

#include <map>
#include <vector>

namespace tariff {

namespace {

const QString kStepMissing = QStringLiteral("請先輸入計算區間");

// A negative column position yields 0 instead of a read, so a missing column looks like a zero.
// The cast drops a fraction: 7.9 gives 7.
int intField(const db::Table &t, int i)
{
    return i >= 0 ? int(t.value(i).toDouble()) : 0;
}

// A multiple of step: rounded up or down.
Decimal toStep(const Decimal &v, int step, bool up)
{
    const Decimal s(step);
    // The cut quotient is only a first guess; comparing its multiple with v settles the rounding.
    // With v 130 and step 50, q is 2 and m is 100: up adds a step and gives 150, down keeps 100.
    // An exact multiple such as 150 stays as it is both ways. A step of 0 must be refused before
    // this division, as candidateRange does.
    const Decimal q = v.quotient(s, 6).truncated();
    Decimal m = q * s;
    if (up && m < v)
        m += s;
    if (!up && m > v)
        m -= s;
    return m;
}

// The fields a candidate row takes from its month row.
const char *const kCopied[] = {"cust_id", "year", "mon", "pf", "j_type_no", "j_type", "amt", "ch_type", "ch_amt"};

// A month row as a candidate copy receives it: the copied fields' stored bytes, by field
// position of the copy.
struct SourceRow
{
    // Positions belong to the copy, not to the month list, so copyRows can lay the bytes into a
    // record without looking names up again.
    QList<std::pair<int, QByteArray>> fields;
};

// Reads the month rows once for copying; method 4 gives a component-1 row of demand 0 the
// demand of its month's component-2 row.
base::Result<std::vector<SourceRow>> sourceRows(db::Table &list, const db::Table &copy, int method)
{
    db::RecordGuard guard(list);
    std::vector<SourceRow> out;
    const int fYear = list.fieldIndex(QStringLiteral("year"));
    const int fMon = list.fieldIndex(QStringLiteral("mon"));
    const int fComp = list.fieldIndex(QStringLiteral("j_type_no"));
    const int fAmt = list.fieldIndex(QStringLiteral("amt"));
    const int cAmt = copy.fieldIndex(QStringLiteral("amt"));
    if (fYear < 0 || fMon < 0 || fComp < 0 || fAmt < 0 || cAmt < 0)
        return base::fail(QStringLiteral("%1 缺少年、月、計價種類或需量欄位").arg(list.alias()));
    std::map<int, QByteArray> secondDemand; // month number → component-2 amt (stored bytes)
    std::map<int, std::size_t> firstRowOf;   // month number → index in out of component-1 row
    for (bool more = list.goTop(); more && !list.eof(); more = list.skip()) {
        SourceRow row;
        for (const char *name : kCopied) {
            const int from = list.fieldIndex(QLatin1String(name));
            const int to = copy.fieldIndex(QLatin1String(name));
            // A field absent from either table is left out of the row and stays blank in the copy.
            if (from >= 0 && to >= 0)
                row.fields.append({to, list.rawField(from)});
        }
        const int month = monthNumber(intField(list, fYear), intField(list, fMon));
        const int component = intField(list, fComp);
        // The index is kept rather than a pointer, because the vector may move its rows while it
        // grows.
        if (component == 1)
            firstRowOf[month] = out.size();
        if (component == 2)
            secondDemand[month] = list.rawField(fAmt);
        out.push_back(std::move(row));
    }
    // This has to wait until the walk is over, since a component-2 row comes after its component-1
    // row in the list's order. With demands 0 and 85 for components 1 and 2, the component-1 row
    // is copied with 85; a demand of 40 stays 40. A month without a component-2 row, or with an
    // unreadable demand, is left unchanged.
    if (method == 4) {
        for (const auto &[month, index] : firstRowOf) {
            auto second = secondDemand.find(month);
            if (second == secondDemand.end())
                continue;
            for (auto &[field, bytes] : out[index].fields) {
                if (field != cAmt)
                    continue;
                base::Result<Decimal> amt = Decimal::parse(bytes);
                if (amt.ok() && amt.value().isZero())
                    bytes = second->second;
            }
        }
    }
    return out;
}

// Appends every source row once for one capacity, so calling it per candidate multiplies the rows:
// 24 month rows at 5 candidates make 120 records.
base::Status copyRows(db::Table &copy, const std::vector<SourceRow> &rows, const Decimal &capacity)
{
    const int fKw = copy.fieldIndex(QStringLiteral("c_kw"));
    const db::FieldDef &kw = copy.structure().field(fKw);
    // The capacity text is made once for all rows, and a failure here returns before anything is
    // appended.
    base::Result<QByteArray> kwText = capacity.fieldText(kw.width, kw.decimals);
    if (!kwText.ok())
        return base::fail(QStringLiteral("%1.c_kw：%2").arg(copy.alias(), kwText.error()));
    const db::Structure &s = copy.structure();
    QByteArray blank(s.recordLength(), ' ');
    for (const SourceRow &row : rows) {
        QByteArray raw = blank;
        // A value shorter than its field overwrites only its own length, which keeps the blanks
        // behind it and the offsets of later fields. Fields that are not copied, such as
        // base_price, stay blank until pricing.
        for (const auto &[field, bytes] : row.fields)
            raw.replace(s.field(field).offset, qMin(int(bytes.size()), s.field(field).width), bytes);
        raw.replace(kw.offset, kw.width, kwText.value());
        if (!copy.appendRaw(raw))
            return base::fail(copy.lastError());
    }
    return base::ok();
}

// An empty candidate copy: the month rows' fields and c_kw N6, with the candidate order and
// the single-field orders; an open one is emptied.
base::Result<db::Table *> candidateCopy(db::DataSession &session, const QString &alias, const db::Table &list)
{
    // A reused cursor keeps the structure and orders it was made with; `list` shapes the copy only
    // when the cursor is created. The order is switched off before the rows are removed.
    if (db::Table *t = session.table(alias)) {
        if (!t->setOrder(QString()) || !t->zap())
            return base::fail(t->lastError());
        return t;
    }
    QList<db::FieldDef> fields = list.structure().userFields();
    // The month rows may already carry a c_kw of their own. It is dropped in whatever case it is
    // written, so that the copy has just the one added below, six wide without decimals.
    fields.removeIf([](const db::FieldDef &f) { return f.name.compare(QLatin1String("c_kw"), Qt::CaseInsensitive) == 0; });
    fields.append(fieldDef("c_kw", 'N', 6));
    db::IndexTag cand;
    cand.name = QLatin1String(kCandidateOrder);
    cand.key = [](const db::Table &t) -> QByteArray {
        // The row being keyed may be one not yet standing in the table (eof): read its bytes.
        base::Result<Decimal> kw = Decimal::parse(t.rawField(t.fieldIndex(QStringLiteral("c_kw"))));
        // An unreadable capacity is keyed as 0, because a key function returns only bytes and has
        // no way to report a failure.
        return candidateKey(int(t.value(QStringLiteral("year")).toDouble()), int(t.value(QStringLiteral("mon")).toDouble()),
                            int(t.value(QStringLiteral("j_type_no")).toDouble()), kw.ok() ? kw.value() : Decimal());
    };
    QList<db::IndexTag> tags{cand};
    for (const char *name : {"year", "mon", "j_type_no"}) {
        db::IndexTag tag;
        tag.name = QLatin1String(name);
        tag.key = db::keys::number(QLatin1String(name));
        tags.append(tag);
    }
    QString err;
    db::Table *t = session.createCursor(alias, db::Structure(fields), tags, &err);
    if (!t)
        return base::fail(err);
    return t;
}

// Prices every month of every capacity of a copy, months outer and capacities inner.
base::Status priceCopy(db::Table &copy, const Bill &bill, const QList<Decimal> &capacities,
                       const std::function<void(const QString &)> &status)
{
    if (!copy.setOrder(QLatin1String(kCandidateOrder)))
        return base::fail(copy.lastError());
    struct Month
    {
        int year;
        int month;
    };
    // The months are gathered before pricing starts, since the pricing calls work on the same
    // table this loop walks. A month recurs for each capacity, but the map keeps it once and in
    // time order: 100/12 is 1212 and comes before 101/1, which is 1213. Only months with a
    // component-1 row are priced.
    std::map<int, Month> months;
    const int fYear = copy.fieldIndex(QStringLiteral("year"));
    const int fMon = copy.fieldIndex(QStringLiteral("mon"));
    const int fComp = copy.fieldIndex(QStringLiteral("j_type_no"));
    for (bool more = copy.goTop(); more && !copy.eof(); more = copy.skip())
        if (intField(copy, fComp) == 1)
            months.insert({monthNumber(intField(copy, fYear), intField(copy, fMon)), {intField(copy, fYear), intField(copy, fMon)}});
    for (const auto &[number, m] : months) {
        (void)number;
        for (const Decimal &c : capacities) {
            if (status)
                status(searchStatus(m.year, m.month, c));
            // The three calls keep this order for each month and capacity; getPf reads the copy
            // after the first two have run, and its result goes into calcPfAmt. The first failure
            // ends the pricing and leaves the remaining months unpriced.
            if (base::Status s = calcOverAmt(copy, bill, m.year, m.month, c); !s.ok())
                return s;
            if (base::Status s = calcP(copy, bill, m.year, m.month, c); !s.ok())
                return s;
            if (base::Status s = calcPfAmt(copy, bill, m.year, m.month, getPf(copy, m.year, m.month, c), c); !s.ok())
                return s;
        }
    }
    // Reached only when every month was priced; an early return sends no empty text.
    if (status)
        status(QString());
    return base::ok();
}

// searchBest fills this by position, so the order of the members matters: swapping two of the
// Decimal amounts would still compile and put figures in the wrong columns.
struct Work2Row
{
    bool print = false;
    QString type;
    Decimal kw;
    Decimal base, energy, over, total, pf, withPf;
};

base::Status appendWork2(db::Table &work2, const QString &custId, const Work2Row &r)
{
    if (!work2.appendValues({{QStringLiteral("cust_id"), custId},
                             {QStringLiteral("y_printer"), r.print ? 1 : 0},
                             {QStringLiteral("y_type"), r.type}}))
        return base::fail(work2.lastError());
    // The amounts go into the row appended just above, so work2 must not be moved between the two
    // calls.
    return writeNumbers(work2, {{"y_c_kw", r.kw},
                                {"y_base", r.base},
                                {"y_ch", r.energy},
                                {"y_over", r.over},
                                {"y_tol", r.total},
                                {"y_pfamt", r.pf},
                                {"y_addpf", r.withPf}});
}

} // namespace

// Year 100, month 7 and capacity 500 give " 100/7       500KW". The month is not padded, so
// October to December make the text one character longer.
QString searchStatus(int year, int month, const Decimal &capacity)
{
    return QString::number(year).rightJustified(4, QLatin1Char(' ')) + QLatin1Char('/') + QString::number(month)
         + capacity.toString().rightJustified(10, QLatin1Char(' ')) + QStringLiteral("KW");
}

// Both ends are rounded inwards, towards each other: demands of 120, 180 and 233 with step 50 give
// 150 to 200.
base::Result<CandidateRange> candidateRange(db::Table &list, int method, int step)
{
    if (step <= 0)
        return base::fail(kStepMissing);
    db::RecordGuard guard(list);
    const int fComp = list.fieldIndex(QStringLiteral("j_type_no"));
    bool any = false;
    Decimal low, high;
    for (bool more = list.goTop(); more && !list.eof(); more = list.skip()) {
        const int component = intField(list, fComp);
        base::Result<Decimal> amt = readNumber(list, QStringLiteral("amt"));
        if (!amt.ok())
            return amt.failure();
        // Method 4 passes over zero demands so that they cannot pull the low end down. The other
        // methods do count a component-1 demand of 0, which then becomes one step further below.
        const bool counts = method == 4 ? (component == 1 || component == 2) && amt.value() > Decimal() : component == 1;
        if (!counts)
            continue;
        // `any` marks the first counted row. Without it, low would stay at its starting 0, as no
        // positive demand is below that.
        if (!any || amt.value() < low)
            low = amt.value();
        if (!any || amt.value() > high)
            high = amt.value();
        any = true;
    }
    CandidateRange r{toStep(low, step, true), toStep(high, step, false)};
    // With no counted row both ends are 0 here and become one step, so there is still one
    // candidate.
    if (r.low < Decimal(step))
        r.low = Decimal(step);
    // Inward rounding can cross the ends: a single demand of 130 with step 100 gives low 200 and
    // high 100, and high is lifted to 200.
    if (r.high < r.low)
        r.high = r.low;
    return r;
}

db::FieldDef fieldDef(const char *name, char type, int width, int decimals)
{
    db::FieldDef f;
    f.name = QString::fromLatin1(name).toUpper();
    f.type = type;
    f.width = width;
    f.decimals = decimals;
    return f;
}

// No orders are defined, so the rows follow the sequence in which searchBest appends them. The
// caller must make sure that no work2 is open yet; searchBest empties an open one instead.
base::Result<db::Table *> createComparisonTable(db::DataSession &session)
{
    const auto field = [](const char *name, char type, int width, int decimals = 0) { return fieldDef(name, type, width, decimals); };
    const QList<db::FieldDef> fields{field("cust_id", 'C', 10),      field("y_printer", 'N', 1),
                                     field("y_type", 'C', 10),       field("y_c_kw", 'N', 6),
                                     field("y_base", 'N', 10, 2),    field("y_ch", 'N', 10, 2),
                                     field("y_over", 'N', 10, 2),    field("y_tol", 'N', 10, 2),
                                     field("y_pfamt", 'N', 10, 2),   field("y_addpf", 'N', 10, 2)};
    QString err;
    db::Table *t = session.createCursor(QLatin1String(kWork2), db::Structure(fields), {}, &err);
    if (!t)
        return base::fail(err);
    return t;
}

// Walks the copy once and adds each row to the entry of its capacity, so the rows may stand in any
// order. The map returns capacities ascending, and searchBest relies on that to settle ties.
base::Result<QList<std::pair<Decimal, CapacitySums>>> sumsByCapacity(db::Table &copy)
{
    db::RecordGuard guard(copy);
    std::map<qint64, CapacitySums> sums;
    struct Column
    {
        const char *name;
        Decimal CapacitySums::*sum;
    };
    const Column columns[] = {{"base_price", &CapacitySums::base}, {"over_price", &CapacitySums::over},
                              {"tol_price", &CapacitySums::total}, {"ch_price", &CapacitySums::energy},
                              {"add_tol", &CapacitySums::addTol},  {"pf_amt", &CapacitySums::pf},
                              {"add_pf", &CapacitySums::addPf}};
    std::vector<int> indexes;
    for (const Column &c : columns)
        indexes.push_back(copy.fieldIndex(QLatin1String(c.name)));
    for (bool more = copy.goTop(); more && !copy.eof(); more = copy.skip()) {
        base::Result<Decimal> kw = readNumber(copy, QStringLiteral("c_kw"));
        if (!kw.ok())
            return kw.failure();
        // c_kw holds whole numbers, so an integer serves as key. A value that toInt cannot give is
        // summed under 0.
        CapacitySums &s = sums[kw.value().toInt().value_or(0)];
        for (std::size_t i = 0; i < std::size(columns); ++i) {
            // A column the copy lacks is skipped and its sum stays at the default, whereas a
            // column that exists but cannot be read fails the whole sum.
            if (indexes[i] < 0)
                continue;
            base::Result<Decimal> v = Decimal::parse(copy.rawField(indexes[i]));
            if (!v.ok())
                return base::fail(QStringLiteral("%1.%2 的數值無法讀取：%3").arg(copy.alias(), QLatin1String(columns[i].name), v.error()));
            s.*(columns[i].sum) += v.value();
        }
    }
    QList<std::pair<Decimal, CapacitySums>> out;
    for (const auto &[kw, s] : sums)
        out.append({Decimal(kw), s});
    return out;
}

// The checks on step, bill and list come before any cursor is touched. From then on the old
// results are gone, and a failure can leave the cursors empty or partly filled, so work2 should be
// shown only after success.
base::Result<SearchResult> searchBest(db::DataSession &session, const SearchRequest &request)
{
    if (request.step <= 0)
        return base::fail(kStepMissing);
    if (!request.bill || !request.list)
        return base::fail(QStringLiteral("沒有可計算的電費資料"));
    const Bill &bill = *request.bill;
    db::Table &list = *request.list;
    const int step = request.step;

    db::Table *work2 = session.table(QLatin1String(kWork2));
    if (work2 && !work2->zap())
        return base::fail(work2->lastError());
    if (!work2) {
        base::Result<db::Table *> made = createComparisonTable(session);
        if (!made.ok())
            return made.failure();
        work2 = made.value();
    }
    base::Result<db::Table *> best = candidateCopy(session, QLatin1String(kWorkBest), list);
    if (!best.ok())
        return best.failure();
    base::Result<db::Table *> all = candidateCopy(session, QLatin1String(kWorkAll), list);
    if (!all.ok())
        return all.failure();

    base::Result<CandidateRange> range = candidateRange(list, bill.method, step);
    if (!range.ok())
        return range.failure();
    // The field positions are taken from work_best but serve work_all as well, which requires both
    // copies to have the same layout; candidateCopy builds both from the same list.
    base::Result<std::vector<SourceRow>> source = sourceRows(list, *best.value(), bill.method);
    if (!source.ok())
        return source.failure();

    SearchResult result;
    result.range = range.value();
    QList<Decimal> candidates;
    // Both ends are included: 150 to 300 with step 50 gives 150, 200, 250 and 300. Low never
    // exceeds high, so there is at least one candidate.
    for (Decimal c = range.value().low; c <= range.value().high; c += Decimal(step))
        candidates.append(c);
    for (const Decimal &c : candidates)
        if (base::Status s = copyRows(*best.value(), source.value(), c); !s.ok())
            return s.failure();
    if (base::Status s = priceCopy(*best.value(), bill, candidates, request.status); !s.ok())
        return s.failure();
    base::Result<QList<std::pair<Decimal, CapacitySums>>> sums = sumsByCapacity(*best.value());
    if (!sums.ok())
        return sums.failure();
    bool first = true;
    for (const auto &[kw, s] : sums.value()) {
        // The strict comparison keeps the earlier entry, and capacities come ascending: if 300 and
        // 350 have the same addPf sum, 300 stays the best.
        if (first || s.addPf < result.bestSums.addPf) {
            result.best = kw;
            result.bestSums = s;
        }
        first = false;
    }
    // Methods up to 2 compare the totals without the pf amount, the others those with it. A
    // present 120000 against a best 110500 saves 9500.
    result.saving = bill.method <= 2 ? request.present.total - result.bestSums.total
                                     : request.present.withPf - result.bestSums.addPf;

    const Totals &p = request.present;
    // The present row takes the figures handed in with the request; nothing is priced again for
    // it.
    if (base::Status s = appendWork2(*work2, request.custId,
                                     {true, QStringLiteral("原訂定"), request.presentKw, p.base, p.energy, p.over,
                                      p.total, p.pf, p.withPf});
        !s.ok())
        return s.failure();
    const CapacitySums &b = result.bestSums;
    if (base::Status s = appendWork2(*work2, request.custId,
                                     {false, QStringLiteral("最佳"), result.best, b.base, b.energy, b.over, b.total,
                                      b.pf, b.addPf});
        !s.ok())
        return s.failure();

    // Four steps are placed below the best and five above, unless the low end cuts the window.
    // With best 500 and step 50 the ten run from 300 to 750; with a low end of 400 they run from
    // 400 to 850. Only the low end limits them, so they may pass the highest candidate.
    Decimal from = result.best - Decimal(4 * step);
    if (from < range.value().low)
        from = range.value().low;
    for (int i = 0; i < 10; ++i)
        result.compared.append(from + Decimal(i * step));
    for (const Decimal &c : result.compared) {
        // The best capacity already has its own row, so only its copy rows are added. The others
        // get a row with an empty type, to be filled once their sums are known.
        if (c != result.best)
            if (base::Status s = appendWork2(*work2, request.custId, {false, QString(), c, {}, {}, {}, {}, {}, {}}); !s.ok())
                return s.failure();
        if (base::Status s = copyRows(*all.value(), source.value(), c); !s.ok())
            return s.failure();
    }
    if (base::Status s = priceCopy(*all.value(), bill, result.compared, {}); !s.ok())
        return s.failure();
    base::Result<QList<std::pair<Decimal, CapacitySums>>> compared = sumsByCapacity(*all.value());
    if (!compared.ok())
        return compared.failure();
    const int fType = work2->fieldIndex(QStringLiteral("y_type"));
    for (const auto &[kw, s] : compared.value()) {
        for (bool more = work2->goTop(); more && !work2->eof(); more = work2->skip()) {
            // Only rows with an empty type await amounts. This leaves the present and best rows
            // alone even when their capacity equals a compared one.
            if (!work2->value(fType).toString().trimmed().isEmpty())
                continue;
            base::Result<Decimal> rowKw = readNumber(*work2, QStringLiteral("y_c_kw"));
            if (!rowKw.ok())
                return rowKw.failure();
            if (rowKw.value() != kw)
                continue;
            if (base::Status w = writeNumbers(*work2, {{"y_base", s.base},
                                                       {"y_over", s.over},
                                                       {"y_ch", s.energy},
                                                       {"y_pfamt", s.pf},
                                                       {"y_addpf", s.addPf},
                                                       {"y_tol", s.addTol}});
                !w.ok())
                return w.failure();
        }
    }
    // Leaves work2 on its first row, the present one.
    work2->goTop();
    return result;
}

base::Result<Decimal> lineSubsidy(const Bill &bill, const QString &classLetter, const Decimal &presentKw)
{
    // Blanks and case do not matter: " h" is read as "H".
    const QString letter = classLetter.trimmed().toUpper();
    if (letter == QLatin1String("H"))
        return tariffValue(bill, QStringLiteral("h_line"));
    if (letter == QLatin1String("D"))
        return tariffValue(bill, QStringLiteral("d_line"));
    if (letter == QLatin1String("L"))
        return tariffValue(bill, QStringLiteral("l_line"));
    if (letter == QLatin1String("T"))
        return tariffValue(bill, presentKw >= Decimal(69) ? QStringLiteral("t_l_up") : QStringLiteral("t_l_down"));
    return Decimal();
}

// The text depends on whether the capacity should go down, up or stay; only the advice to go up
// quotes the subsidy r and the resulting cost.
QStringList recommendation(const Decimal &p, const Decimal &b, const Decimal &r)
{
    const auto kw = [](const Decimal &v) { return common::rtosX(v.rounded(3).toString(3).toDouble(), 3); };
    const QString P = kw(p);
    const QString B = kw(b);
    QString text;
    if (p > b) {
        text = QStringLiteral("為使電費支出更合理，建議將契約容量調降至") + B + QStringLiteral("KW時，最符合經濟效益及理想。");
    } else if (p < b) {
        // The amount uses the unrounded rate, while the text shows the rate in whole units.
        // Raising 400 to 500 at 1234.4 shows 1234 but an amount of 123440.
        const Decimal amount = ((b - p) * r).rounded(0);
        text = QStringLiteral("為使電費支出更合理，建議將契約容量調升至") + B + QStringLiteral("KW時，最符合經濟效益，惟")
             + QChar(0x3000) + QStringLiteral("貴單位") + QStringLiteral("原契約容量為") + P
             + QStringLiteral("KW，故本公司建議契約容量調升至") + B + QStringLiteral("KW，須向台電繳-->")
             + common::rtosX(r.rounded(0).toString(0).toDouble(), 0)
             + QStringLiteral("元(以台電當時之線路補助費為準則) X (") + B + QStringLiteral("－") + P
             + QStringLiteral(")KW=") + common::rtosX(amount.toString(0).toDouble(), 0) + QStringLiteral("元之外線補助費。");
    } else {
        text = QStringLiteral("經用電分析後最佳契約容量為") + B
             + QStringLiteral("KW，但目前送電設備與原有契約容量剛好滿載，因此如果確定")
             + QStringLiteral("要增加契約容量就必須再做設計及報竣工送電，以上資料請業主進一步確認後再針對所需申請手續給予辦理。");
    }
    QStringList lines;
    // The same `text` goes into each call, so the loop relies on CutLine taking its piece off the
    // front. Three lines come back however short the text is.
    for (int i = 0; i < 3; ++i)
        lines.append(common::CutLine(text, 90));
    return lines;
}

} // namespace tariff
