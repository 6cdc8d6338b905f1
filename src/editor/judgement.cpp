/*
 * Turns measured values into the grades "G", "D", "I" and "B" and offers the same functions to
 * layout expressions. The threshold functions are pure: they pick limits by voltage or type and
 * compare the value with them, several through byBounds(). total_result instead gathers stored
 * grades from the current rows of the breaker tables and returns the worst.
 * registerJudgementFunctions wraps each one so that expression arguments arrive as finite numbers.
 */
#include "editor/judgement.h"

#include "common/grading.h"
#include "common/treehelpers.h"
#include "db/session.h"
#include "db/table.h"
#include "expr/expression.h"

#include <algorithm>
#include <cmath>

namespace editor {

namespace {

const QString kG = QStringLiteral("G");
const QString kD = QStringLiteral("D");
const QString kI = QStringLiteral("I");
const QString kB = QStringLiteral("B");

// One voltage class: "G", "D", "I" at or above these bounds, else the fallback.
struct Bounds
{
    double good;
    double deteriorated;   // < 0: the class has no "D" bound
    double examine;        // < 0: the class has no "I" bound
};

// Tests from the best grade down, each bound included, so the first match is the best grade
// reached. With bounds 400, 200, 100 a value of 250 gives "D", 100 gives "I" and 99 the fallback.
QString byBounds(double value, const Bounds &b, const QString &otherwise)
{
    if (value >= b.good)
        return kG;
    if (b.deteriorated >= 0 && value >= b.deteriorated)
        return kD;
    if (b.examine >= 0 && value >= b.examine)
        return kI;
    return otherwise;
}

} // namespace

QString chk_1(double kV, double megohm)
{
    if (kV == 0 || megohm == 0)
        return QString();
    const double v = kV * 1000;
    // The fallback differs by class, so each row points to its text: "B" for the upper classes,
    // "D" for those without further bounds.
    struct Row { double atLeast; Bounds b; const QString *otherwise; };
    static const Row rows[] = {
        {66000, {1200, 600, 300}, &kB}, {22000, {1000, 500, 250}, &kB}, {9000, {800, 400, 200}, &kB},
        {5700, {400, 200, 100}, &kB},   {2500, {200, 100, 50}, &kB},    {750, {5.0, -1, -1}, &kD},
        {600, {2.0, -1, -1}, &kD},      {300, {0.4, -1, -1}, &kD},      {150, {0.2, -1, -1}, &kD},
    };
    // The rows run from high to low voltage, so the first match is the right class and their order
    // matters. 11.4 kV is 11400 V and takes the 9000 row, where 500 MΩ gives "D".
    for (const Row &r : rows)
        if (v >= r.atLeast)
            return byBounds(megohm, r.b, *r.otherwise);
    // Below 150 V the limit is 0.1 MΩ.
    return byBounds(megohm, {0.1, -1, -1}, kD);
}

QString chk_bk_2(double kV, double percent)
{
    if (kV == 0 || percent == 0)
        return QString();
    // Here lower is better and limits are included: 2 % is "G" at 11.4 kV but "D" at 69 kV, where
    // the limit for "G" is 1 %.
    const double good = kV * 1000 >= 69000 ? 1 : 2;
    if (percent <= good)
        return kG;
    if (percent <= 3)
        return kD;
    if (percent <= 5)
        return kI;
    return kB;
}

QString Chk_r_20(double percent)
{
    if (percent == 0)
        return QString();
    // The limits belong to the worse grade: 3.5 is "D" and 5.0 is "I".
    if (percent < 3.5)
        return kG;
    if (percent < 5.0)
        return kD;
    return kI;
}

QString chk_oil_5(double breakdownKV, double acidMg)
{
    if (breakdownKV == 0 || acidMg == 0)
        return QString();
    // Acid above 0.2 gives "B" whatever the breakdown voltage. With acid 0.1, 25 kV is "G", 22 kV
    // "D" and 19 kV "B".
    if (acidMg <= 0.2 && breakdownKV >= 25)
        return kG;
    if (acidMg <= 0.2 && breakdownKV >= 20)
        return kD;
    return kB;
}

QString chk_25(const QString &earthingType, double volts, double ohm)
{
    const QString type = earthingType.trimmed();
    // The three named types fix the bound regardless of the voltage. For another type above 300 V
    // no branch applies and this starting value of 10 Ω stands.
    double bound = 10;
    if (type == u"特種接地")
        bound = 10;
    else if (type == u"第一種接地")
        bound = 25;
    else if (type == u"第二種接地")
        bound = 50;
    else if (volts <= 150)
        bound = 100;
    else if (volts <= 300)
        bound = 50;
    return ohm <= bound ? kG : kB;
}

QString Chk_V_r(double kV, double megohm)
{
    // A single 0 is still judged: 0 MΩ at 11 kV gives "B".
    if (kV == 0 && megohm == 0)
        return QString();
    return kV > 2.2 ? byBounds(megohm, {4, 2, 0.3}, kB) : byBounds(megohm, {2, 1, 0.2}, kB);
}

QString Chk_I_r(double kV, double megohm)
{
    if (kV == 0 && megohm == 0)
        return QString();
    // Exactly 66 kV falls into the second class here, while chk_1 counts it in its top class.
    if (kV > 66)
        return byBounds(megohm, {1200, 600, 300}, kB);
    if (kV > 20)
        return byBounds(megohm, {1000, 500, 250}, kB);
    if (kV > 10)
        return byBounds(megohm, {800, 400, 200}, kB);
    if (kV > 3.45)
        return byBounds(megohm, {400, 200, 100}, kB);
    return byBounds(megohm, {1, -1, -1}, kB);
}

QString chk_e(double volts, double ohm)
{
    if (ohm == 0)
        return QString();
    // The limit itself fails: 50 Ω at 220 V is "B" here, but "G" in chk_25 for an unnamed earthing
    // type.
    const double below = volts > 300 ? 10 : volts > 150 ? 50 : 100;
    return ohm < below ? kG : kB;
}

QString Chk_lv_r(double volts, double r1, double r2, double r3)
{
    // 0 means no value both in the inputs and in this running minimum. For 0, 5 and 0.3 at 220 V
    // the judged value is 0.3, above 0.2 and so "G".
    double judged = 0;
    for (double r : {r1, r2, r3})
        if (r != 0 && (judged == 0 || r < judged))
            judged = r;
    if (judged == 0)
        return QString();
    const double above = volts >= 300 ? 0.4 : volts >= 150 ? 0.2 : 0.1;
    return judged > above ? kG : kB;
}

QString total_result(db::DataSession &s, int n, const QString &phases)
{
    if (n < 1 || n > 3 || phases.size() < n)
        return QString();
    // For n = 2 and phases "RST" the fields are s_result in T_BK2, then r_2_r_s and r_2_s in T_BK.
    const QString pole = QString::number(n);
    const struct { const char *table; QString field; } sources[] = {
        {"T_BK2", phases.at(n - 1).toLower() + QStringLiteral("_result")},
        {"T_BK", QStringLiteral("r_") + pole + QStringLiteral("_r_s")},
        {"T_BK", QStringLiteral("r_") + pole + QStringLiteral("_s")},
    };
    QChar worst;
    // A table that is not open, has no current row or lacks the field is passed over, and the
    // others still count. Each character of a field is ranked by itself.
    for (const auto &src : sources) {
        const db::Table *t = s.table(QLatin1String(src.table));
        if (!t || t->eof() || t->fieldIndex(src.field) < 0)
            continue;
        for (const QChar c : t->value(src.field).toString())
            if (common::gradeRank(c) > common::gradeRank(worst))
                worst = c;
    }
    return common::gradeRank(worst) > 0 ? QString(worst) : QString();
}

namespace {

double arg(expr::CallArgs &a, int i)
{
    // Infinity and NaN become 0, which several of the functions treat as not measured.
    const double v = a.at(i).toDouble();
    return std::isfinite(v) ? v : 0;
}

} // namespace

void registerJudgementFunctions(expr::Registry &r)
{
    using expr::CallArgs;
    using expr::Value;
    r.add("chk_1", [](CallArgs &a) { return Value(chk_1(arg(a, 0), arg(a, 1))); }, 2, 2);
    r.add("chk_bk_2", [](CallArgs &a) { return Value(chk_bk_2(arg(a, 0), arg(a, 1))); }, 2, 2);
    r.add("Chk_r_20", [](CallArgs &a) { return Value(Chk_r_20(arg(a, 0))); }, 1, 1);
    r.add("chk_oil_5", [](CallArgs &a) { return Value(chk_oil_5(arg(a, 0), arg(a, 1))); }, 2, 2);
    r.add("chk_25", [](CallArgs &a) { return Value(chk_25(a.at(0).toString(), arg(a, 1), arg(a, 2))); }, 3, 3);
    r.add("Chk_V_r", [](CallArgs &a) { return Value(Chk_V_r(arg(a, 0), arg(a, 1))); }, 2, 2);
    r.add("Chk_I_r", [](CallArgs &a) { return Value(Chk_I_r(arg(a, 0), arg(a, 1))); }, 2, 2);
    r.add("chk_e", [](CallArgs &a) { return Value(chk_e(arg(a, 0), arg(a, 1))); }, 2, 2);
    r.add("Chk_lv_r", [](CallArgs &a) {
        return Value(Chk_lv_r(arg(a, 0), arg(a, 1), arg(a, 2), arg(a, 3)));
    }, 4, 4);
    r.add("total_result", [](CallArgs &a) -> Value {
        db::DataSession *s = common::layoutSession(a);
        if (!s)
            return Value();
        // A fractional pole number is cut, so 2.9 reads as pole 2.
        return Value(total_result(*s, int(std::trunc(arg(a, 0))), a.at(1).toString()));
    }, 2, 2);
}

} // namespace editor
