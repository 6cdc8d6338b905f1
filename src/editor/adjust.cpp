#include "editor/adjust.h"

#include "common/format.h"
#include "common/grading.h"
#include "db/fielddef.h"
#include "db/session.h"
#include "db/table.h"
#include "editor/casedocument.h"
#include "editor/onelinerules.h"
#include "expr/numformat.h"

#include <QSet>

#include <algorithm>
#include <cmath>
#include <functional>

namespace editor {

namespace {

const QString kMain = QStringLiteral("T_MAIN");

QString text(const db::Table &t, const QString &field)
{
    return t.value(field).toString().trimmed();
}

double number(const db::Table &t, const QString &field)
{
    if (t.eof() || t.fieldIndex(field) < 0)
        return 0;
    const double v = t.value(field).toDouble();
    return std::isfinite(v) ? v : 0;
}

base::Status refused(const db::Table &t)
{
    return base::fail(t.lastError().isEmpty() ? QStringLiteral("資料無法寫入: ") + t.alias() : t.lastError());
}

// The largest number written in width characters with decimals places.
double widest(int width, int decimals)
{
    const int digits = width - (decimals > 0 ? decimals + 1 : 0);
    return digits <= 0 ? 0 : std::pow(10.0, digits) - std::pow(10.0, -decimals);
}

// Writes v into field of t's current row at the field's decimals (whole: none), held within
// what the field can store (a wider number would not read back); a field the table lacks is
// passed over.
base::Status store(db::Table &t, const QString &field, double v, bool whole = false)
{
    const int i = t.structure().indexOf(field);
    if (i < 0)
        return base::ok();
    const db::FieldDef &f = t.structure().field(i);
    const int decimals = whole ? 0 : f.decimals;
    double out = expr::roundHalfAway(std::isfinite(v) ? v : 0, decimals);
    if (f.type == 'N' || f.type == 'F') {
        out = std::clamp(out, -widest(f.width - 1, f.decimals), widest(f.width, f.decimals));
    }
    if (!t.setValue(field, out))
        return refused(t);
    return base::ok();
}

base::Status scaleFields(db::Table &t, const QStringList &fields, double factor, bool whole = false)
{
    for (const QString &f : fields)
        if (const base::Status w = store(t, f, number(t, f) * factor, whole); !w.ok())
            return w;
    return base::ok();
}

// The rows of table name that belong to the current item (the related rows, or those with
// eqId when the cursor does not follow T_MAIN), visited in turn; first: only the first. The
// cursor stays on its row.
base::Status eachRow(db::DataSession &s, const QString &name, const QString &eqId, bool first,
                     const std::function<base::Status(db::Table &)> &run)
{
    db::Table *t = s.table(name);
    if (!t)
        return base::ok();
    const bool related = t->relationParent() == s.table(kMain);
    db::RecordGuard keep(*t);
    for (bool on = t->goTop(); on && !t->eof(); on = t->skip()) {
        if (!related && text(*t, QStringLiteral("eq_id")) != eqId)
            continue;
        if (const base::Status w = run(*t); !w.ok())
            return w;
        if (first)
            break;
    }
    return base::ok();
}

QStringList readings(const QString &phases, const QStringList &times, int groups)
{
    QStringList out;
    for (const QChar p : phases)
        for (const QString &time : times)
            for (int g = 1; g <= groups; ++g)
                out << QStringLiteral("ua_%1_%2%3").arg(time, QString(p)).arg(g);
    return out;
}

// Fields named by a pattern with %1 and %2 over two lists.
QStringList named(const QString &pattern, const QStringList &first, const QStringList &second)
{
    QStringList out;
    for (const QString &a : first)
        for (const QString &b : second)
            out << pattern.arg(a, b);
    return out;
}

const QStringList kInsulationToEarth{QStringLiteral("r_r"), QStringLiteral("r_s"), QStringLiteral("r_t")};
const QStringList kInsulationBetween{QStringLiteral("r_rs"), QStringLiteral("r_rt"), QStringLiteral("r_st")};
const QString kBreakerPhases = QStringLiteral("rstuvwabc");

// What trandom multiplies in one detail table of a test type.
struct Scaled
{
    QString table;
    bool everyRow = false;
    QStringList fields;
    QStringList wholeFields;   // multiplied, then rounded to whole numbers
};

QList<Scaled> scaledOf(int type)
{
    const QStringList rst{QStringLiteral("r"), QStringLiteral("s"), QStringLiteral("t")};
    switch (type) {
    case 1: {
        QStringList configs;
        for (const char *c : {"po_r", "po_s", "po_t", "po_u", "po_v", "po_w", "pc_1", "pc_2", "pc_3"})
            configs << QLatin1String(c);
        const QStringList bk = named(QStringLiteral("%1%2"), configs,
                                     {QStringLiteral("_a_r"), QStringLiteral("_a_mva"), QStringLiteral("_w_r"),
                                      QStringLiteral("_a_mw"), QStringLiteral("_cal"), QStringLiteral("_adj")})
                               + named(QStringLiteral("r_%1_%2"), {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")},
                                       {QStringLiteral("r"), QStringLiteral("o1"), QStringLiteral("o2"), QStringLiteral("c1"),
                                        QStringLiteral("c2")});
        const QStringList multipliers = named(QStringLiteral("%1%2"), configs, {QStringLiteral("_a_x"), QStringLiteral("_w_x")});
        const QStringList times{QStringLiteral("10s"), QStringLiteral("30s"), QStringLiteral("60s"), QStringLiteral("5m"),
                                QStringLiteral("10m")};
        return {{QStringLiteral("T_BK"), false, bk, multipliers}, {QStringLiteral("T_BK2"), false, readings(kBreakerPhases, times, 2), {}}};
    }
    case 7: case 8: case 9: case 10: case 11: case 15: case 16: case 21: {
        const QStringList times{QStringLiteral("10s"), QStringLiteral("30s"), QStringLiteral("60s"), QStringLiteral("10m")};
        const QStringList tr = QStringList{QStringLiteral("oil_mg"), QStringLiteral("oil_kv")} + readings(QStringLiteral("rst"), times, 3)
                               + named(QStringLiteral("t%1_%2"), {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4")},
                                       {QStringLiteral("ir"), QStringLiteral("it"), QStringLiteral("imva"), QStringLiteral("lr"),
                                        QStringLiteral("lt"), QStringLiteral("lmva"), QStringLiteral("r_cal"), QStringLiteral("r_20")});
        return {{QStringLiteral("T_TR"), false, tr, {}}};
    }
    case 14:
        return {{QStringLiteral("T_RX"), true, {QStringLiteral("r_a"), QStringLiteral("s_a"), QStringLiteral("t_a")}, {}}};
    case 2: case 3: case 4: case 5: case 20:
    {
        const QStringList rstn{QStringLiteral("r"), QStringLiteral("s"), QStringLiteral("t"), QStringLiteral("n")};
        return {{QStringLiteral("T_DCO_RY"), false,
                 named(QStringLiteral("a_%1%2"), rstn, {QString()})
                     + named(QStringLiteral("%1_s1_%2"), rstn, {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4")}),
                 {}}};
    }
    case 6:
        return {{QStringLiteral("T_DF_RY"), false,
                 named(QStringLiteral("%1_%2"), {QStringLiteral("ip_hz"), QStringLiteral("is_hz"), QStringLiteral("t2_i3_hz"), QStringLiteral("t2_i4_hz")}, rst),
                 {}}};
    case 17:
        return {{QStringLiteral("T_MTR_RY"), false, {QStringLiteral("t2_200"), QStringLiteral("t2_300"), QStringLiteral("t2_500")}, {}}};
    case 18:
        return {{QStringLiteral("T_GND"), true, {QStringLiteral("test_r")}, {}}};
    case 19: {
        const QStringList taps{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4"), QStringLiteral("5")};
        QStringList fields;
        for (const QString &tap : taps)
            for (const char *m : {"1", "2", "3"})
                fields << QStringLiteral("tap%1_t%2").arg(tap, QLatin1String(m)) << QStringLiteral("tap%1_i%2").arg(tap, QLatin1String(m));
        for (const char *w : {"h1_h2", "h2_h3", "h3_h1", "x1_x2", "x2_x3", "x3_x1", "x0_x1", "x0_x2", "x0_x3"})
            fields << QLatin1String(w);
        return {{QStringLiteral("T_TRX"), false, fields, {}}};
    }
    case 22:
        return {{QStringLiteral("T_LC"), false, named(QStringLiteral("%1_%2"), {QStringLiteral("mi"), QStringLiteral("ri")}, rst), {}}};
    default: return {};
    }
}

} // namespace

std::optional<LowVoltageStep> readLowVoltageText(const QString &text)
{
    const QString t = text.trimmed();
    if (t.size() < 3)
        return std::nullopt;
    const QChar cap = t.at(0).toUpper(), hundred = t.at(1).toUpper();
    if ((cap != u'T' && cap != u'F') || (hundred != u'T' && hundred != u'F'))
        return std::nullopt;
    bool ok = false;
    const int range = t.mid(2).trimmed().toInt(&ok);
    if (!ok || range < 1)
        return std::nullopt;
    LowVoltageStep step;
    step.flags = (cap == u'T' ? 1 : 0) | (hundred == u'T' ? 2 : 0);
    step.range = range;
    return step;
}

QString lowVoltageText(bool keepAbove100, bool adjust100, int range)
{
    return QString(keepAbove100 ? u'F' : u'T') + QString(adjust100 ? u'T' : u'F') + QString::number(range);
}

std::optional<Adjustment> readAdjustmentText(const QString &text)
{
    if (text.isEmpty())
        return std::nullopt;
    QStringList lines = text.split(QLatin1Char('\r'));
    if (lines.size() < 4)
        return std::nullopt;
    Adjustment a;
    a.mode = lines.at(0).trimmed() == u"2" ? 2 : 1;
    a.first = common::val(lines.at(1));
    a.second = common::val(lines.at(2));
    const std::optional<LowVoltageStep> lv = readLowVoltageText(lines.mid(3).join(QString()));
    if (!lv)
        return std::nullopt;
    a.lowVoltage = *lv;
    return a;
}

QString adjustmentText(int mode, double first, double second, const QString &lowVoltage)
{
    const QChar cr(13);
    return QString::number(mode == 2 ? 2 : 1) + cr + common::strN(first, 6, 4) + cr
           + (mode == 2 ? common::strN(second, 6, 4) : QString()) + cr + lowVoltage;
}

LowVoltageSkips lowVoltageSkips(db::DataSession &s)
{
    LowVoltageSkips skips;
    db::Table *sys = s.table(QStringLiteral("system"));
    if (!sys || sys->fieldIndex(QStringLiteral("adj_lv_val")) < 0)
        return skips;
    db::RecordGuard keep(*sys);
    if (sys->eof() && !sys->goTop())
        return skips;
    const qint64 bits = qint64(number(*sys, QStringLiteral("adj_lv_val")));
    skips.toEarth = (bits & 2) != 0;
    skips.betweenPhases = (bits & 4) != 0;
    return skips;
}

double AdjRate2(double v, double lower, double upper, double r)
{
    return v * (std::min(lower, upper) + std::abs(upper - lower) * r);
}

Scatter &programScatter()
{
    static Scatter scatter{std::random_device{}()};
    return scatter;
}

FineAdjust::FineAdjust(db::DataSession &s, ValueRules &rules, Scatter &scatter) : m_s(s), m_rules(rules), m_scatter(scatter) {}

std::optional<int> FineAdjust::onItem(const QString &eqId)
{
    db::Table *main = m_s.table(kMain);
    if (!main || eqId.isEmpty())
        return std::nullopt;
    for (bool on = main->goTop(); on && !main->eof(); on = main->skip())
        if (text(*main, QStringLiteral("eq_id")) == eqId)
            return int(number(*main, QStringLiteral("t_type")));
    return std::nullopt;
}

base::Status FineAdjust::trandom(const QString &eqId, double factor)
{
    const std::optional<int> type = onItem(eqId);
    if (!type)
        return base::ok();
    for (const Scaled &sc : scaledOf(*type)) {
        const base::Status w = eachRow(m_s, sc.table, eqId, !sc.everyRow, [&](db::Table &t) {
            base::Status step = scaleFields(t, sc.fields, factor);
            if (step.ok())
                step = scaleFields(t, sc.wholeFields, factor, true);
            if (step.ok() && *type == 14) {
                bool any = false;
                for (const QString &f : kInsulationToEarth + kInsulationBetween)
                    any = any || number(t, f) != 0;
                if (!t.setValue(QStringLiteral("result"), any ? QStringLiteral("G") : QString()))
                    step = refused(t);
            }
            return step;
        });
        if (!w.ok())
            return w;
    }
    return base::ok();
}

base::Status FineAdjust::trandom2(const QString &eqId, double lower, double upper)
{
    const std::optional<int> type = onItem(eqId);
    if (!type)
        return base::ok();
    const bool breaker = *type == 1;
    if (!breaker && !usesTransformerRules(*type))
        return base::ok();
    const QString phases = breaker ? kBreakerPhases : QStringLiteral("rst");
    const int groups = breaker ? 2 : 3;
    return eachRow(m_s, breaker ? QStringLiteral("T_BK2") : QStringLiteral("T_TR"), eqId, true, [&](db::Table &t) {
        auto at = [](const char *time, QChar p, int g) { return QStringLiteral("ua_%1_%2%3").arg(QLatin1String(time), QString(p)).arg(g); };
        auto adj = [&](double v) { return AdjRate2(v, lower, upper, draw(m_scatter)); };
        for (const QChar p : phases) {
            for (int g = 1; g <= groups; ++g) {
                const double x = number(t, at("60s", p, g));
                base::Status w = base::ok();
                auto redraw = [&](const char *time, const std::function<double()> &value) {
                    if (w.ok() && number(t, at(time, p, g)) != 0)
                        w = store(t, at(time, p, g), value());
                };
                redraw("10s", [&] { return adj(2.0 * x); });
                redraw("30s", [&] { return adj(x); });
                redraw("10m", [&] { return adj(x * fallOff(m_scatter)); });
                if (breaker)
                    redraw("5m", [&] { return (x + number(t, at("10m", p, g))) / 2; });
                if (!w.ok())
                    return w;
            }
        }
        return base::ok();
    });
}

base::Status FineAdjust::stepLowVoltage(const QString &eqId, const LowVoltageStep &step, const LowVoltageSkips &skips)
{
    if (!onItem(eqId))
        return base::ok();
    QStringList fields;
    if (!skips.toEarth)
        fields << kInsulationToEarth;
    if (!skips.betweenPhases)
        fields << kInsulationBetween;
    return eachRow(m_s, QStringLiteral("T_RX"), eqId, false, [&](db::Table &t) {
        for (const QString &f : fields)
            if (const base::Status w = store(t, f, common::AdjR13(number(t, f), step.flags, step.range, draw(m_scatter))); !w.ok())
                return w;
        return base::ok();
    });
}

base::Status FineAdjust::adjustItem(const QString &eqId, const Adjustment &a, const LowVoltageSkips &skips)
{
    const std::optional<int> type = onItem(eqId);
    if (!type)
        return base::ok();
    m_adjusted << eqId;
    if (const base::Status w = a.mode == 2 ? trandom2(eqId, a.first, a.second) : trandom(eqId, a.first); !w.ok())
        return w;
    QList<std::function<base::Status()>> steps;
    if (*type == 1)
        steps = {[&] { return m_rules.calc_bk_temp_adj(); }, [&] { return m_rules.calc_bk_n(kBreakerPhases); },
                 [&] { return m_rules.calc_bk_pf(QStringLiteral("rstuvw123")); }};
    else if (usesTransformerRules(*type))
        steps = {[&] { return m_rules.calc_tr_temp_adj(); }, [&] { return m_rules.calc_tr_n(QStringLiteral("rst")); },
                 [&] { return m_rules.calc_pf_n(QStringLiteral("1234")); }};
    else if (*type == 14)
        steps = {[&] { return stepLowVoltage(eqId, a.lowVoltage, skips); }};
    for (const auto &run : steps)
        if (const base::Status w = run(); !w.ok())
            return w;
    return base::ok();
}

base::Status FineAdjust::setranx(const QString &id, const Adjustment &a, const LowVoltageSkips &skips)
{
    QStringList seen;
    return walk(id, a, skips, seen);
}

base::Status FineAdjust::walk(const QString &id, const Adjustment &a, const LowVoltageSkips &skips, QStringList &seen)
{
    if (seen.contains(id))
        return base::ok();
    seen << id;
    db::Table *main = m_s.table(kMain);
    db::Table *oneline = m_s.table(QStringLiteral("ONELINE"));
    if (!main || !oneline)
        return base::fail(QStringLiteral("找不到資料表: ") + (main ? QStringLiteral("ONELINE") : kMain));
    struct Item { QString eqId; int order; };
    QList<Item> items;
    for (bool on = main->goTop(); on && !main->eof(); on = main->skip())
        if (text(*main, QStringLiteral("id")) == id)
            items.append({text(*main, QStringLiteral("eq_id")), int(number(*main, QStringLiteral("ckt_no")))});
    std::stable_sort(items.begin(), items.end(), [](const Item &x, const Item &y) { return x.order < y.order; });
    for (const Item &item : items)
        if (const base::Status w = adjustItem(item.eqId, a, skips); !w.ok())
            return w;
    for (const NodeRow &child : childrenOf(nodeRows(*oneline), id))
        if (const base::Status w = walk(child.id, a, skips, seen); !w.ok())
            return w;
    return base::ok();
}

} // namespace editor
