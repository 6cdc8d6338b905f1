/*
 * Picks the leakage reading that counts, turns voltage and current into insulation resistance,
 * corrects it to 20 ℃ and grades it; other rules run the other way and fill readings from one
 * entered value or from a resistance, and a last group handles power factors. A ValueRules copies
 * its switches from the settings and case rows when built, then works on the current detail rows
 * of the session. Values are passed on through those rows: a step stores its rounded result and
 * the next reads it back. So the temperature-factor rules have to run before the insulation and
 * power-factor rules that read the factors. A missing row ends a rule with success, and a refused
 * write ends it with that failure.
 */
#include "editor/valuerules.h"

#include "common/format.h"
#include "common/grading.h"
#include "db/session.h"
#include "db/table.h"
#include "editor/judgement.h"
#include "expr/numformat.h"

#include <QRegularExpression>

#include <cmath>

namespace editor {

namespace {

// The times carried from one breaker group to the other in fill_ua_bk_1.
const QString kReadingTimes[] = {QStringLiteral("10s"), QStringLiteral("30s"), QStringLiteral("60s"),
                                 QStringLiteral("5m"), QStringLiteral("10m")};

// No cursor, no row, no such field and a non-finite value all read as 0, so callers can pass an
// unchecked table pointer and need only one test for "nothing entered".
double number(const db::Table *t, const QString &field)
{
    if (!t || t->eof() || t->fieldIndex(field) < 0)
        return 0;
    const double v = t->value(field).toDouble();
    return std::isfinite(v) ? v : 0;
}

int decimalsOf(const db::Table &t, const QString &field, int otherwise)
{
    const int i = t.structure().indexOf(field);
    return i < 0 ? otherwise : t.structure().field(i).decimals;
}

// The detail row the rules write: every value is rounded to its field's decimals, written and
// read back, so that the next step reads what was stored.
class Row
{
public:
    // Keeps a reference only, so the table must outlive the Row; creating one for a single write
    // costs nothing.
    explicit Row(db::Table &t) : m_t(t) {}
    db::Table &table() { return m_t; }
    double operator()(const QString &field) const { return number(&m_t, field); }
    [[nodiscard]] base::Status put(const QString &field, double v, int decimals)
    {
        // A non-finite result is stored as 0, so it cannot reach the table or the next step.
        return write(field, expr::roundHalfAway(std::isfinite(v) ? v : 0, decimals));
    }
    // A leakage reading, at the decimals of its field.
    [[nodiscard]] base::Status reading(const QString &field, double v)
    {
        return put(field, v, decimalsOf(m_t, field, 2));
    }
    [[nodiscard]] base::Status grade(const QString &field, const QString &g) { return write(field, g); }

private:
    base::Status write(const QString &field, const db::Value &v)
    {
        // A field the cursor lacks is skipped and counts as success, so a rule can go on where a
        // sheet has fewer columns.
        if (m_t.fieldIndex(field) < 0)
            return base::ok();
        if (m_t.setValue(field, v))
            return base::ok();
        return base::fail(m_t.lastError().isEmpty() ? QStringLiteral("資料無法寫入: ") + m_t.alias() : m_t.lastError());
    }
    db::Table &m_t;
};

// The detail cursor of the current item, or null when it is not open or has no row.
db::Table *detail(db::DataSession &s, const char *name)
{
    db::Table *t = s.table(QLatin1String(name));
    return t && !t->eof() ? t : nullptr;
}

// ua("60s", 'r', 2) gives "ua_60s_r2".
QString ua(const QString &time, QChar phase, int group)
{
    return QStringLiteral("ua_") + time + QLatin1Char('_') + phase + QString::number(group);
}

// Here the group comes before the phase: tv('r', 2) gives "t_v2_r".
QString tv(QChar phase, int group)
{
    return QStringLiteral("t_v") + QString::number(group) + QLatin1Char('_') + phase;
}

QString field(QChar phase, const char *suffix)
{
    return QString(phase) + QLatin1String(suffix);
}

// A reading box name split into its time, phase and group; false when it is not one.
struct Box
{
    QString time;
    QChar phase;
    int group = 0;
};
// Case and surrounding blanks do not matter. The pattern accepts any letter as phase, so callers
// still have to check it against their own phases; box is left unchanged when the name does not
// match.
bool parseBox(const QString &name, Box &box)
{
    static const QRegularExpression re(QStringLiteral("^ua_(10s|30s|60s|5m|10m)_([a-z])([1-3])$"));
    const QRegularExpressionMatch m = re.match(name.trimmed().toLower());
    if (!m.hasMatch())
        return false;
    box.time = m.captured(1);
    box.phase = m.captured(2).at(0);
    box.group = m.captured(3).toInt();
    return true;
}

bool isBreakerPhase(QChar p)
{
    return QStringLiteral("rstuvwabc").contains(p);
}

bool isTransformerPhase(QChar p)
{
    return p == u'r' || p == u's' || p == u't';
}

// The range check comes before the shift, since shifting a 64-bit value by a negative amount or by
// 64 and more is undefined.
bool bitSet(qint64 flags, int bit)
{
    return bit >= 0 && bit < 63 && ((flags >> bit) & 1) != 0;
}

// The item's model text (T_MAIN.type).
QString modelText(db::DataSession &s)
{
    const db::Table *m = s.table(QStringLiteral("T_MAIN"));
    return m && !m->eof() ? m->value(QStringLiteral("type")).toString() : QString();
}

// The statuses in the braces are all evaluated, left to right, before this runs. Every write in
// the list is therefore attempted even when an earlier one failed, and a later one can already
// read what an earlier one stored; only the first failure is reported.
base::Status firstFailure(std::initializer_list<base::Status> steps)
{
    for (const base::Status &s : steps)
        if (!s.ok())
            return s;
    return base::ok();
}

} // namespace

// At least 0 and below 1. Each call advances the generator, so changing the number or order of
// draws changes the values a given seed produces.
double draw(Scatter &scatter)
{
    return std::generate_canonical<double, 32>(scatter);
}

// Ratio of the 10 min to the 60 s reading, from 1 down to just above 0.9; a draw of 0.5 gives
// 0.95.
double fallOff(Scatter &scatter)
{
    return 1 - 0.1 * draw(scatter);
}

// The switches are copied here and not refreshed, so a changed setting takes effect with a new
// object. Without a settings row the first five members keep their initial values.
ValueRules::ValueRules(db::DataSession &s) : m_s(s)
{
    if (const db::Table *sys = s.table(QStringLiteral("system")); sys && !sys->eof()) {
        m_calcGroup = number(sys, QStringLiteral("calc_rc_gp")) == 1 ? 1 : 2;
        m_classByTestVoltage = number(sys, QStringLiteral("i_cdv_type")) == 2;
        m_prt5m = number(sys, QStringLiteral("prt_5m")) != 0;
        m_prt30s = number(sys, QStringLiteral("prt_30s")) != 0;
        m_prt10s = number(sys, QStringLiteral("prt_10s")) != 0;
    }
    const db::Table *prj = s.table(QStringLiteral("projects"));
    // No row check is needed: without a case row number gives 0, which means both 10 min switches
    // off, fill type 0 and no power-factor bits.
    m_prt10mBc = number(prj, QStringLiteral("prt_10m_bc")) != 0;
    m_prt10mA = number(prj, QStringLiteral("prt_10m_a")) != 0;
    m_fillType = int(number(prj, QStringLiteral("fill_type")));
    m_pfFlag = qint64(number(prj, QStringLiteral("pf_flag")));
}

// Read afresh on each call, so it follows the current item; 0 without a T_MAIN row.
int ValueRules::itemType() const
{
    return int(number(m_s.table(QStringLiteral("T_MAIN")), QStringLiteral("t_type")));
}

// Callers use temp as the temperature for tempAdj only when this returns true.
bool ValueRules::calc20(double &temp) const
{
    return common::isPrtCalc20(m_s, itemType(), temp);
}

double ValueRules::tempAdj(double temp, const QString &type) const
{
    db::Table *adj = m_s.table(QStringLiteral("tb_adj"));
    return adj ? common::GetTempAdj(*adj, temp, type) : 0;
}

// Tries 10 min, 5 min, 60 s, 30 s and 10 s of the calculation group in that order and returns the
// first that is not 0 and is switched on. The 60 s reading has no switch. With 3 at 10 min, 3.5 at
// 5 min and prt_10m_bc off, the result is 3.5; if no reading qualifies it is 0.
double ValueRules::get_bk_ua(QChar phase) const
{
    const db::Table *bk2 = m_s.table(QStringLiteral("T_BK2"));
    const int g = m_calcGroup;
    if (const double v = number(bk2, ua(QStringLiteral("10m"), phase, g)); v != 0 && m_prt10mBc)
        return v;
    if (const double v = number(bk2, ua(QStringLiteral("5m"), phase, g)); v != 0 && m_prt5m)
        return v;
    if (const double v = number(bk2, ua(QStringLiteral("60s"), phase, g)); v != 0)
        return v;
    if (const double v = number(bk2, ua(QStringLiteral("30s"), phase, g)); v != 0 && m_prt30s)
        return v;
    return m_prt10s ? number(bk2, ua(QStringLiteral("10s"), phase, g)) : 0;
}

// Group 3 only, and the 5 min reading is not considered. Only the 10 min reading depends on a
// switch, and the item type decides which one; 60 s, 30 s and 10 s follow in that order.
double ValueRules::get_tr_ua(QChar phase, int tType) const
{
    const db::Table *tr = m_s.table(QStringLiteral("T_TR"));
    const bool tenMinutes = tType == 11 || tType == 21 ? m_prt10mA : m_prt10mBc;
    if (const double v = number(tr, ua(QStringLiteral("10m"), phase, 3)); v != 0 && tenMinutes)
        return v;
    for (const char *time : {"60s", "30s"})
        if (const double v = number(tr, ua(QLatin1String(time), phase, 3)); v != 0)
            return v;
    return number(tr, ua(QStringLiteral("10s"), phase, 3));
}

base::Status ValueRules::calc_bk_temp_adj()
{
    db::Table *bk = detail(m_s, "T_BK");
    if (!bk)
        return base::ok();
    double temp = 0;
    // When the item is not corrected a 0 is written, which replaces the factor of an earlier run.
    const double factor = calc20(temp) ? tempAdj(temp, QStringLiteral("A")) : 0;
    return Row(*bk).put(QStringLiteral("temp_adj"), factor, 3);
}

base::Status ValueRules::calc_tr_temp_adj()
{
    db::Table *tr = detail(m_s, "T_TR");
    if (!tr)
        return base::ok();
    double temp = 0;
    double adj1 = 0, adj2 = 0;
    if (calc20(temp)) {
        adj1 = tempAdj(temp, QStringLiteral("A"));
        QString kind;
        // The second factor, used for the power factor, has its own table type: "1" for the first
        // list, "2" or "3" for types 7 and 16 depending on whether the model text contains 油.
        // Other types leave kind empty and get 0.
        switch (itemType()) {
        case 8: case 9: case 10: case 11: case 15: case 21: kind = QStringLiteral("1"); break;
        case 7: case 16:
            kind = modelText(m_s).contains(u'油') ? QStringLiteral("2") : QStringLiteral("3");
            break;
        default: break;
        }
        adj2 = kind.isEmpty() ? 0 : tempAdj(temp, kind);
    }
    Row row(*tr);
    return firstFailure({row.put(QStringLiteral("temp_adj1"), adj1, 3), row.put(QStringLiteral("temp_adj2"), adj2, 3)});
}

// What tells the breaker's insulation rules from the transformer family's.
struct InsulationFamily
{
    const char *table;        // the detail cursor of the phases
    const char *owner;        // the cursor of the factor and the rated voltage
    const char *factor;       // its insulation correction factor
    const char *rated;        // its rated voltage in volts
    bool gradeCorrected;      // graded on the 20 ℃ value when that is not 0
};

namespace {

// A breaker keeps its readings in T_BK2 but factor and rated voltage in T_BK; for a transformer
// both are the same row.
const InsulationFamily kBreaker{"T_BK2", "T_BK", "temp_adj", "st_v", false};
const InsulationFamily kTransformer{"T_TR", "T_TR", "temp_adj1", "st_av", true};

// The 20 ℃ value of v kV over current μA, rounded, when it is computed; else 0.
double corrected20(bool corrected, double v, double current, double factor, int rDec)
{
    return corrected ? expr::roundHalfAway(common::GetRr(v, current, factor), rDec) : 0;
}

} // namespace

ValueRules::Insulation ValueRules::insulation(const InsulationFamily &family) const
{
    // Gathers what is the same for all phases of one run. A null rows is the sign that there is
    // nothing to compute, and callers must check it before using the other members.
    Insulation in;
    in.rows = detail(m_s, family.table);
    if (!in.rows)
        return in;
    double temp = 0;
    in.corrected = calc20(temp);
    const db::Table *own = m_s.table(QLatin1String(family.owner));
    in.factor = number(own, QLatin1String(family.factor));
    in.rated = number(own, QLatin1String(family.rated));
    in.rDec = decimalsOf(*in.rows, QStringLiteral("r_cal"), 2);
    in.gradeCorrected = family.gradeCorrected;
    return in;
}

base::Status ValueRules::judge(const Insulation &in, QChar p, double v, double r, double r20)
{
    // The voltage class in kV: a rated 11400 V becomes 11.4, and without a rated voltage the test
    // voltage v stands in.
    const double classV = m_classByTestVoltage || in.rated == 0 ? v : in.rated / 1000;
    // With 500 measured and 1000 at 20 ℃, a transformer is graded on 1000 and a breaker on 500. A
    // 20 ℃ value of 0 means not computed, so the measured one is taken.
    const double judged = in.gradeCorrected && r20 != 0 ? r20 : r;
    Row row(*in.rows);
    return firstFailure({row.put(field(p, "_20"), r20, in.rDec), row.grade(field(p, "_result"), chk_1(classV, judged))});
}

// For each phase the chosen current and the voltage of the calculation group give the resistance,
// which is stored before judge adds the 20 ℃ value and the grade. Characters that are no breaker
// phase are skipped, and the first phase with a failed write ends the run.
base::Status ValueRules::calc_bk_n(const QString &phases)
{
    const Insulation in = insulation(kBreaker);
    for (const QChar p : phases) {
        if (!in.rows || !isBreakerPhase(p))
            continue;
        const double current = get_bk_ua(p);
        const double v = number(in.rows, tv(p, m_calcGroup));
        // kV times 1000 over μA is MΩ: 10 kV over 4 μA gives 2500.
        const double r = expr::roundHalfAway(common::dvd(v * 1000, current), in.rDec);
        if (const base::Status w = firstFailure({Row(*in.rows).put(field(p, "_cal"), r, in.rDec),
                                                 judge(in, p, v, r, corrected20(in.corrected, v, current, in.factor, in.rDec))});
            !w.ok())
            return w;
    }
    return base::ok();
}

// Same steps as calc_bk_n, but the voltage is always that of group 3, to match the readings
// get_tr_ua looks at.
base::Status ValueRules::calc_tr_n(const QString &phases)
{
    const Insulation in = insulation(kTransformer);
    const int type = itemType();
    for (const QChar p : phases) {
        if (!in.rows || !isTransformerPhase(p))
            continue;
        const double current = get_tr_ua(p, type);
        const double v = number(in.rows, tv(p, 3));
        const double r = expr::roundHalfAway(common::dvd(v * 1000, current), in.rDec);
        if (const base::Status w = firstFailure({Row(*in.rows).put(field(p, "_cal"), r, in.rDec),
                                                 judge(in, p, v, r, corrected20(in.corrected, v, current, in.factor, in.rDec))});
            !w.ok())
            return w;
    }
    return base::ok();
}

// ---- leakage-current fill ----------------------------------------------------------------------

base::Status ValueRules::fill_ua_bk_1(const QString &name, Scatter &scatter)
{
    // Breakers have two reading groups, and the 3 - g below relies on that, so group 3 is refused
    // here.
    Box box;
    if (!parseBox(name, box) || !isBreakerPhase(box.phase) || box.group > 2)
        return base::ok();
    db::Table *bk2 = detail(m_s, "T_BK2");
    if (!bk2)
        return base::ok();
    const int type = m_fillType;
    // The fill type decides which box starts a fill: 10 s for types 1 and 6, 60 s for 2, 10 min
    // for 5, and 10 s, 60 s or 10 min for 4. Any other box or type changes nothing.
    const bool matches = type == 1 || type == 6 ? box.time == u"10s"
                         : type == 2            ? box.time == u"60s"
                         : type == 5            ? box.time == u"10m"
                         : type == 4            ? box.time != u"30s" && box.time != u"5m"
                                                : false;
    if (!matches)
        return base::ok();
    const QChar p = box.phase;
    // Type 4 works back from the stored resistance, so the entered reading only triggers it and
    // may be overwritten. The factor is stored first because calc_bk_n_x reads it for the 20 ℃
    // value.
    if (type == 4) {
        if (const base::Status adj = calc_bk_temp_adj(); !adj.ok())
            return adj;
        return calc_bk_n_x(QString(p), scatter);
    }
    const int g = box.group;
    const int h = 3 - g;
    Row row(*bk2);
    auto at = [&](const char *time) { return ua(QLatin1String(time), p, g); };
    // Read from the row, so the entered value must already have been stored in its field.
    const double x = row(ua(box.time, p, g));
    base::Status w = base::ok();
    // After a failed write the remaining puts do nothing, and w keeps that first failure.
    auto put = [&](const char *time, double v) {
        if (w.ok())
            w = row.reading(at(time), v);
    };
    auto adj = [&](double v) { return common::AdjRate(v, draw(scatter)); };
    switch (type) {
    case 1:
        // From 8 at 10 s, AdjRate is given about 5.33 for 30 s and 4 for 60 s. The 60 s value must
        // be written before the 10 min one, and that before the 5 min one, because each is read
        // back as stored.
        put("30s", adj(x / 1.5));
        put("60s", adj(x / 2.0));
        put("10m", row(at("60s")) * fallOff(scatter));
        put("5m", (row(at("60s")) + row(at("10m"))) / 2);
        break;
    case 2:
        put("10s", adj(x * 2.0));
        put("30s", adj(x * 1.5));
        put("10m", x * fallOff(scatter));
        put("5m", (x + row(at("10m"))) / 2);
        break;
    case 5: {
        // Undoes the fall-off to find the 60 s value: 3.8 at 10 min with a fall-off of 0.95 gives
        // 4, and 5 min becomes their mean, 3.9.
        const double base = x / fallOff(scatter);
        put("10s", adj(base * 2.0));
        put("30s", adj(base * 1.5));
        put("60s", base);
        put("5m", (base + x) / 2);
        break;
    }
    case 6:
        // Type 6 copies the entered value unchanged to all other times.
        for (const char *time : {"30s", "60s", "5m", "10m"})
            put(time, x);
        break;
    default: break;
    }
    const double vg = row(tv(p, g));
    const double vh = row(tv(p, h));
    // The other group is filled only from the calculation group and only when both voltages are
    // known; this also rules out dividing by a vg of 0.
    if (!w.ok() || vg == 0 || vh == 0 || g != m_calcGroup)
        return w;
    for (const QString &time : kReadingTimes) {
        // Current is scaled with the voltage: 4 μA at 10 kV becomes 2 μA for a group tested at 5
        // kV.
        const double scaled = row(ua(time, p, g)) * vh / vg;
        const QString other = ua(time, p, h);
        if (type == 6) {
            // Type 6 fills only empty readings of the other group; the other types overwrite them.
            if (row(other) == 0)
                w = row.reading(other, scaled);
        } else {
            w = row.reading(other, adj(scaled));
        }
        if (!w.ok())
            return w;
    }
    return base::ok();
}

base::Status ValueRules::fillTrGroup(db::Table &tr, QChar p, int group, double scale, int type, double x, double f,
                                     Scatter &scatter)
{
    Row row(tr);
    // Group 3 holds the reading the user entered, so the cases below leave that one box alone and
    // derive the rest from it; groups 1 and 2 get all four times.
    const bool entered = group == 3;
    auto at = [&](const char *time) { return ua(QLatin1String(time), p, group); };
    auto adj = [&](double v) { return common::AdjRate(v, draw(scatter)); };
    base::Status w = base::ok();
    auto put = [&](const char *time, double v) {
        // f is 0 or 1: without a group 3 voltage every derived reading is written as 0.
        if (w.ok())
            w = row.reading(at(time), v * f);
    };
    switch (type) {
    case 1:
        // For 8 at 10 s, group 2 with scale 0.75 starts from 6, 4 and 3 for 10 s, 30 s and 60 s,
        // before AdjRate is applied.
        if (!entered)
            put("10s", adj(scale * x));
        put("30s", adj(scale * x / 1.5));
        put("60s", adj(scale * x / 2.0));
        break;
    case 2:
        put("10s", adj(scale * 2.0 * x));
        put("30s", adj(scale * 1.5 * x));
        if (!entered)
            put("60s", adj(scale * x));
        break;
    case 5:   // x is the base, the 10 min reading over its fall-off
        put("10s", adj(scale * 2.0 * x));
        put("30s", adj(scale * 1.5 * x));
        put("60s", adj(scale * x));
        break;
    default: return base::ok();
    }
    // Comes after the switch because it needs the stored 60 s value. It is left out when the 10
    // min box is the entered one.
    if (!(type == 5 && entered))
        put("10m", row(at("60s")) * fallOff(scatter));
    return w;
}

base::Status ValueRules::fill_ua_tr_1(const QString &name, Scatter &scatter)
{
    Box box;
    // Only group 3 starts a fill, as groups 1 and 2 are derived from it. The 5 min box is excluded
    // here, so the type 4 test below has only 30 s left to refuse.
    if (!parseBox(name, box) || !isTransformerPhase(box.phase) || box.group != 3 || box.time == u"5m")
        return base::ok();
    db::Table *tr = detail(m_s, "T_TR");
    if (!tr)
        return base::ok();
    const int type = m_fillType;
    const bool matches = type == 1 || type == 6 ? box.time == u"10s"
                         : type == 2            ? box.time == u"60s"
                         : type == 5            ? box.time == u"10m"
                         : type == 4            ? box.time != u"30s"
                                                : false;
    if (!matches)
        return base::ok();
    const QChar p = box.phase;
    // The resistance is the source here, and the entered reading is recalculated with the others.
    if (type == 4)
        return calc_tr_n_x(QString(p), scatter);
    Row row(*tr);
    const double x = row(ua(box.time, p, 3));
    // A plain copy inside group 3, without voltage check or variation; groups 1 and 2 stay as they
    // are.
    if (type == 6) {
        for (const char *time : {"30s", "60s", "10m"})
            if (const base::Status w = row.reading(ua(QLatin1String(time), p, 3), x); !w.ok())
                return w;
        return base::ok();
    }
    const double f = row(tv(p, 3)) == 0 ? 0 : 1;
    // Drawn once, outside the loop, so that the three groups are scaled from the same base.
    const double source = type == 5 ? x / fallOff(scatter) : x;
    const struct { int group; double scale; } groups[] = {{3, 1.0}, {2, 0.75}, {1, 0.5}};
    for (const auto &g : groups)
        if (const base::Status w = fillTrGroup(*tr, p, g.group, g.scale, type, source, f, scatter); !w.ok())
            return w;
    return base::ok();
}

base::Status ValueRules::fill_from_s10(const QString &name)
{
    Box box;
    // Unlike fill_ua_tr_1 this accepts groups 1 to 3, and the copy stays in the group of the named
    // box.
    if (m_fillType != 6 || !parseBox(name, box) || !isTransformerPhase(box.phase) || box.time != u"10s")
        return base::ok();
    db::Table *tr = detail(m_s, "T_TR");
    if (!tr)
        return base::ok();
    Row row(*tr);
    const double x = row(ua(box.time, box.phase, box.group));
    for (const char *time : {"30s", "60s", "10m"})
        if (const base::Status w = row.reading(ua(QLatin1String(time), box.phase, box.group), x); !w.ok())
            return w;
    return base::ok();
}

// ---- reverse fill -------------------------------------------------------------------------------

base::Status ValueRules::reverseReadings(const Insulation &in, QChar p, int group, double tenMinutes,
                                         bool fiveMinutes, Scatter &scatter)
{
    Row row(*in.rows);
    auto at = [&](const char *time) { return ua(QLatin1String(time), p, group); };
    const double v = row(tv(p, group));
    // The resistance formula turned round: 1 kV over 3000 MΩ gives 0.333 μA, stored as 0.33 in a
    // field of two decimals.
    if (const base::Status w = row.reading(at("60s"), common::dvd(v * 1000, row(field(p, "_cal")))); !w.ok())
        return w;
    // The other readings start from the stored, rounded value, so they agree with the 60 s figure
    // on the sheet.
    const double s60 = row(at("60s"));
    base::Status w = firstFailure({row.reading(at("10s"), common::AdjRate(s60 * 2.0, draw(scatter))),
                                   row.reading(at("30s"), common::AdjRate(s60 * 1.5, draw(scatter))),
                                   row.reading(at("10m"), s60 * tenMinutes)});
    // Needs the 10 min reading just written; asked for by the breaker rule only.
    if (w.ok() && fiveMinutes)
        w = row.reading(at("5m"), (s60 + row(at("10m"))) / 2);
    return w;
}

base::Status ValueRules::calc_bk_n_x(const QString &phases, Scatter &scatter)
{
    const Insulation in = insulation(kBreaker);
    for (const QChar p : phases) {
        if (!in.rows || !isBreakerPhase(p))
            continue;
        for (int g = 1; g <= 2; ++g) {
            const double v = number(in.rows, tv(p, g));
            // A group without a test voltage is skipped and keeps its readings.
            if (v == 0)
                continue;
            // The resistance is the input of this rule and is not rewritten. judge runs after the
            // readings are stored, since get_bk_ua reads them for the 20 ℃ value.
            const double r = number(in.rows, field(p, "_cal"));
            if (const base::Status w = reverseReadings(in, p, g, fallOff(scatter), true, scatter); !w.ok())
                return w;
            if (const base::Status w = judge(in, p, v, r, corrected20(in.corrected, v, get_bk_ua(p), in.factor, in.rDec));
                !w.ok())
                return w;
        }
    }
    return base::ok();
}

base::Status ValueRules::calc_tr_n_x(const QString &phases, Scatter &scatter)
{
    const Insulation in = insulation(kTransformer);
    const int type = itemType();
    for (const QChar p : phases) {
        if (!in.rows || !isTransformerPhase(p))
            continue;
        // Group 3 has to stay last: each pass rewrites the phase's 20 ℃ value and grade, and
        // get_tr_ua reads group 3, so the results that remain belong to that group.
        for (int g = 1; g <= 3; ++g) {
            const double v = number(in.rows, tv(p, g));
            const double r = number(in.rows, field(p, "_cal"));
            // Type 4 uses a fixed ratio and takes no draw for it.
            const double tenMinutes = m_fillType == 4 ? 0.9 : fallOff(scatter);
            if (const base::Status w = reverseReadings(in, p, g, tenMinutes, false, scatter); !w.ok())
                return w;
            if (const base::Status w = judge(in, p, v, r, corrected20(in.corrected, v, get_tr_ua(p, type), in.factor, in.rDec));
                !w.ok())
                return w;
        }
    }
    return base::ok();
}

// ---- power factor ----------------------------------------------------------------------------

base::Status ValueRules::calc_bk_pf(const QString &configs)
{
    db::Table *bk = detail(m_s, "T_BK");
    if (!bk)
        return base::ok();
    Row row(*bk);
    const double factor = row(QStringLiteral("temp_adj"));
    for (const QChar c : configs) {
        // '1' to '3' select the pc_ fields, any other character the po_ fields. An unknown
        // character forms names the row lacks, which read as 0 and are not written.
        const QString pre = (c == u'1' || c == u'2' || c == u'3' ? QStringLiteral("pc_") : QStringLiteral("po_")) + c;
        auto f = [&](const char *suffix) { return pre + QLatin1String(suffix); };
        base::Status w = row.put(f("_a_mva"), row(f("_a_r")) * row(f("_a_x")), 3);
        w = firstFailure({w, row.put(f("_a_mw"), row(f("_w_r")) * row(f("_w_x")), 3)});
        // Both products are read back after rounding to 3 decimals: 2 over 400 gives 0.5 per cent.
        w = firstFailure({w, row.put(f("_cal"), common::dvd(row(f("_a_mw")), row(f("_a_mva"))) * 100, 3)});
        // The grade is based on the uncorrected value; the factor from T_BK only enters _adj in
        // the next step.
        w = firstFailure({w, row.grade(f("_s"), chk_bk_2(row(f("_kv")), row(f("_cal"))))});
        w = firstFailure({w, row.put(f("_adj"), row(f("_cal")) * factor, 3)});
        if (!w.ok())
            return w;
    }
    return base::ok();
}

base::Status ValueRules::calc_pf_n(const QString &connections)
{
    db::Table *tr = detail(m_s, "T_TR");
    if (!tr)
        return base::ok();
    const int type = itemType();
    double temp = 0;
    const bool corrected = calc20(temp);
    // A grade is written only for items that are corrected and whose type has its bit set in
    // pf_flag; otherwise the existing grade stays.
    const bool graded = corrected && bitSet(m_pfFlag, type);
    Row row(*tr);
    const double factor = row(QStringLiteral("temp_adj2"));
    for (const QChar c : connections) {
        if (c < u'1' || c > u'4')
            continue;
        const QString pre = QLatin1Char('t') + c;
        auto f = [&](const char *suffix) { return pre + QLatin1String(suffix); };
        // The quotient uses this product unrounded, while the loss is rounded to 3 decimals first.
        // A product of 100 and a loss of 0.5 give 0.5 per cent, and a factor of 1.2 makes that
        // 0.6.
        const double current = row(f("_ir")) * row(f("_it"));
        const double loss = expr::roundHalfAway(row(f("_lr")) * row(f("_lt")), 3);
        const double pf = expr::roundHalfAway(common::dvd(loss, current) * 100, 3);
        const double pf20 = corrected ? expr::roundHalfAway(pf * factor, 3) : 0;
        base::Status w = firstFailure({row.put(f("_imva"), current, 3), row.put(f("_lmva"), loss, 3),
                                       row.put(f("_r_cal"), pf, 3), row.put(f("_r_20"), pf20, 3)});
        // Falls back to the uncorrected value when the stored 20 ℃ one is 0.
        if (w.ok() && graded)
            w = row.grade(f("_result"), Chk_r_20(row(f("_r_20")) != 0 ? row(f("_r_20")) : row(f("_r_cal"))));
        if (!w.ok())
            return w;
    }
    return base::ok();
}

// Grades the difference between two neighbouring connections, first and first + 1. The correction
// comes from the stored temp_adj2, so calc_tr_temp_adj must have run before.
base::Status ValueRules::chlResult(int first, const char *gradeField)
{
    db::Table *tr = detail(m_s, "T_TR");
    if (!tr)
        return base::ok();
    Row row(*tr);
    auto f = [&](int n, const char *suffix) { return QStringLiteral("t%1").arg(n) + QLatin1String(suffix); };
    const double ir1 = row(f(first, "_ir")), ir2 = row(f(first + 1, "_ir"));
    const double it1 = row(f(first, "_it")), it2 = row(f(first + 1, "_it"));
    const double lr1 = row(f(first, "_lr")), lr2 = row(f(first + 1, "_lr"));
    const double lt1 = row(f(first, "_lt")), lt2 = row(f(first + 1, "_lt"));
    QString grade;
    // All eight inputs are needed; if one is 0 the grade stays empty and is written so, clearing
    // an older one.
    if (ir1 != 0 && ir2 != 0 && it1 != 0 && it2 != 0 && lr1 != 0 && lr2 != 0 && lt1 != 0 && lt2 != 0) {
        // Difference of the _ir values times the mean of the _it values. With 50 and 30, both
        // times 2, this is 40; _lr of 0.3 and 0.2 with _lt of 2 gives 0.2, so the result is 0.5
        // per cent before the factor.
        const double divisor = std::abs(ir1 - ir2) * (it1 + it2) / 2;
        const double chl = common::dvd(std::abs(lr1 - lr2) * (lt1 + lt2) / 2, divisor) * 100
                           * row(QStringLiteral("temp_adj2"));
        grade = Chk_r_20(chl);
    }
    return row.grade(QLatin1String(gradeField), grade);
}

base::Status ValueRules::calc_pf_t12_result()
{
    // Compares the t1 and t2 fields.
    return chlResult(1, "t12_result");
}

base::Status ValueRules::calc_pf_t22_result()
{
    // Compares the t3 and t4 fields, although the grade field is called t22_result.
    return chlResult(3, "t22_result");
}

} // namespace editor
