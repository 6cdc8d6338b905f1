/*
 * Holds the rules of the transformer sheet: what each type shows, which test voltages follow from
 * the rated one, which reading boxes are open, and the texts of computed cells. Most functions
 * work on their arguments alone. The exceptions read or write the case session, with
 * applyRatedVoltage() as the main path: it stores the voltage, fills the test voltages if the
 * setting asks for it, has the document recalculate and then calls rejudgeTrPhases(), which reads
 * everything back from the T_TR row. Each step therefore depends on the earlier one having been
 * written.
 */
#include "sheets/transformerrules.h"

#include "common/format.h"
#include "db/session.h"
#include "db/table.h"
#include "editor/casedocument.h"
#include "editor/judgement.h"

#include <cmath>

namespace sheets {

namespace {

const QString kTr = QStringLiteral("T_TR");
constexpr double kMaxTestVoltage = 999.99;

// Gives 0 for a null table, a table at its end or an unknown field, so callers cannot tell these
// from a stored zero.
double num(const db::Table *t, const QString &field)
{
    if (!t || t->eof() || t->fieldIndex(field) < 0)
        return 0;
    return t->value(field).toDouble();
}

// Reads the row the table stands on and goes to the first one only when it is at the end. That
// step moves a table others use too, hence the guard.
double firstRowNum(db::DataSession &s, const char *table, const char *field)
{
    db::Table *t = s.table(QLatin1String(table));
    if (!t || t->fieldIndex(QLatin1String(field)) < 0)
        return 0;
    if (t->eof()) {
        db::RecordGuard keep(*t);
        return t->goTop() && !t->eof() ? t->value(QLatin1String(field)).toDouble() : 0;
    }
    return t->value(QLatin1String(field)).toDouble();
}

double round2(double v)
{
    return std::round(v * 100.0) / 100.0;
}

// Falls back to a message with the table's alias when the table reports no error text, so a
// failure never comes back with an empty one.
base::Status writeRow(db::Table &t, const QList<std::pair<QString, db::Value>> &values)
{
    if (t.setValues(values))
        return base::ok();
    return base::fail(t.lastError().isEmpty() ? QStringLiteral("資料無法寫入: ") + t.alias() : t.lastError());
}

QString phaseField(const char *pattern, QChar p)
{
    return QString::fromLatin1(pattern).arg(p);
}

} // namespace

bool isTransformerType(int tType)
{
    switch (tType) {
    case 7: case 8: case 9: case 10: case 15: case 16: case 11: case 21: return true;
    default: return false;
    }
}

int trInnerPage(int tType)
{
    return tType == 11 || tType == 21 ? 2 : 1;
}

QStringList trAcList(int tType)
{
    return tType == 21 ? QStringList{QStringLiteral("AC"), QStringLiteral("DC")}
                       : QStringList{QStringLiteral("DC"), QStringLiteral("AC")};
}

QString trAcKind(int tType, int ac)
{
    // Any position other than 2, including 0 for never set, takes the first entry.
    return trAcList(tType).at(ac == 2 ? 1 : 0);
}

QString trSectionCaption(int tType, int ac, bool pfShown)
{
    const QString prefix = pfShown ? QStringLiteral("1.") : QStringLiteral("0.");
    if (tType == 11)
        return prefix + QStringLiteral(" 介質吸收特性檢測 [直流加壓]");
    if (tType == 21)
        return prefix + QStringLiteral(" 介質吸收特性檢測 [交流加壓]");
    return prefix + QStringLiteral("介質吸收特性檢測 [") + (ac == 1 ? QStringLiteral("直流") : QStringLiteral("交流"))
           + QStringLiteral("加壓]");
}

QStringList trCustomTables(int tType)
{
    const QString code = tType == 11 ? QStringLiteral("A1") : tType == 21 ? QStringLiteral("A2") : QStringLiteral("C1");
    QStringList out;
    for (int n = 1; n <= 6; ++n)
        out << code + QStringLiteral("-%1").arg(n);
    return out;
}

QString trWordPrefix(const QString &list, int tType, int inner)
{
    const QString l = list.toUpper();
    if (l == u"WEATHER" || l == u"IC_UNIT")
        return QString();
    // 48 is the code of "0", so types 0 to 9 give their digit and higher ones the characters after
    // it: 10 gives ":" and 21 gives "E".
    const QString own = QString(QChar(48 + tType));
    if (inner == 2 && l != u"TEST_ITEM")
        return QStringLiteral(";");
    return own;
}

bool trShowsOil(int tType)
{
    return tType == 7 || tType == 8;
}

bool trShowsOilValues(int tType)
{
    return tType != 11 && tType != 21;
}

std::optional<std::array<double, 3>> trTestVoltages(qint64 ratedVolts, int tType, int inner, int testType)
{
    double v = double(ratedVolts) / 1000.0;
    // The comparison is made in whole volts and must match exactly; 11500 V is left at 11.5 kV.
    if (ratedVolts == 11400)
        v = 12.0;
    else if (ratedVolts == 22800)
        v = 24.0;
    std::array<double, 3> g{};
    // Only inner page 1 uses thirds for type 10. For 12 kV that gives 4, 8 and 12, where the
    // general rule gives 6, 12 and 18.
    if (inner == 1 && tType == 10)
        g = {round2(v / 3.0), round2(v * 2.0 / 3.0), round2(v)};
    else
        g = {round2(v * 0.5), round2(v), round2(v * (testType == 2 ? 3.0 : 1.5))};
    // The third group is the largest for any voltage from zero up, so checking it covers the
    // others. An empty result tells the caller to leave the stored voltages alone.
    if (g[2] > kMaxTestVoltage || g[0] < 0)
        return std::nullopt;
    return g;
}

base::Status rejudgeTrPhases(db::DataSession &s)
{
    db::Table *tr = s.table(kTr);
    if (!tr || tr->eof())
        return base::ok();
    const double rated = num(tr, QStringLiteral("st_av")) / 1000.0;
    // Without a rated voltage there is nothing else to judge by, so the group-3 voltage is used
    // whatever the setting says.
    const bool byTest = rated == 0 || int(firstRowNum(s, "system", "i_cdv_type")) == 2;
    QList<std::pair<QString, db::Value>> grades;
    for (QChar p : {u'r', u's', u't'}) {
        const double v = byTest ? num(tr, phaseField("t_v3_%1", p)) : rated;
        const double r20 = num(tr, phaseField("%1_20", p));
        // The corrected value counts as soon as it is not zero; zero means there is none, and the
        // calculated value is judged.
        const double judged = r20 != 0 ? r20 : num(tr, phaseField("%1_cal", p));
        grades.append({phaseField("%1_result", p), editor::chk_1(v, judged)});
    }
    // The grades of all three phases are collected first and written in one call.
    return writeRow(*tr, grades);
}

base::Status applyRatedVoltage(editor::CaseDocument &doc, double kV, int inner)
{
    db::DataSession &s = doc.caseSession();
    db::Table *tr = s.table(kTr);
    db::Table *m = s.table(QStringLiteral("T_MAIN"));
    if (!tr || tr->eof())
        return base::ok();
    // Rounds instead of truncating, because 11.4 * 1000 need not be exactly 11400 in floating
    // point and trTestVoltages() compares for equality.
    const qint64 volts = std::llround(kV * 1000.0);
    // Has to be stored before the phases are judged, since rejudgeTrPhases() takes the rated
    // voltage from the table.
    if (const base::Status st = writeRow(*tr, {{QStringLiteral("st_av"), double(volts)}}); !st.ok())
        return st;
    if (firstRowNum(s, "system", "auto_testv") != 0) {
        const int tType = int(num(m, QStringLiteral("t_type")));
        const int testType = int(firstRowNum(s, "projects", "test_type"));
        // When a voltage would be too large, both the filling and the recalculation are skipped,
        // but the phases are still judged below.
        if (const auto g = trTestVoltages(volts, tType, inner, testType)) {
            QList<std::pair<QString, db::Value>> values;
            for (QChar p : {u'r', u's', u't'})
                for (int n = 1; n <= 3; ++n)
                    values.append({QStringLiteral("t_v%1_%2").arg(n).arg(p), (*g)[n - 1]});
            if (const base::Status st = writeRow(*tr, values); !st.ok())
                return st;
            // Runs after the new voltages are written and before judging, so the grades rest on
            // the recalculated insulation.
            if (const base::Status st = doc.calc_tr_n(QStringLiteral("rst")); !st.ok())
                return st;
        }
    }
    const base::Status st = rejudgeTrPhases(s);
    // Set even when judging failed, because the rated voltage is already stored by then.
    doc.markChanged();
    return st;
}

QString trTimeKey(TrTime t)
{
    switch (t) {
    case TrTime::S10: return QStringLiteral("10s");
    case TrTime::S30: return QStringLiteral("30s");
    case TrTime::S60: return QStringLiteral("60s");
    case TrTime::M10: return QStringLiteral("10m");
    }
    return QString();
}

QString trReadingField(TrTime t, QChar phase, int group)
{
    // S60, phase r and group 3 give "ua_60s_r3".
    return QStringLiteral("ua_%1_%2%3").arg(trTimeKey(t)).arg(phase).arg(group);
}

// The column from which a fill type starts. Types without one, such as 3 and 4, give no value, and
// the callers must handle that.
std::optional<TrTime> trSourceColumn(int fillType)
{
    switch (fillType) {
    case 1: case 6: return TrTime::S10;
    case 2: return TrTime::S60;
    case 5: return TrTime::M10;
    default: return std::nullopt;
    }
}

bool trReadingEditable(int fillType, int group, TrTime t)
{
    if (fillType == 3)
        return true;
    const std::optional<TrTime> source = trSourceColumn(fillType);
    if (!source || *source != t)
        return false;
    // In the source column, types 1, 2 and 5 leave only group 3 open; type 6 gets past this and is
    // open in all groups.
    return !(group < 3 && (fillType == 1 || fillType == 2 || fillType == 5));
}

bool trReadingYellow(int fillType, int group, TrTime t)
{
    const std::optional<TrTime> source = trSourceColumn(fillType);
    return group == 3 && source && *source == t;
}

bool trTenMinutes(db::DataSession &s, int tType)
{
    // Types 11 and 21 have their own switch in projects; the other types share the second one.
    return firstRowNum(s, "projects", tType == 11 || tType == 21 ? "prt_10m_a" : "prt_10m_bc") != 0;
}

QString trRatio(double numerator, double denominator, bool shown)
{
    if (!shown || numerator == 0 || denominator == 0)
        return QString();
    return QStringLiteral("%1").arg(round2(numerator / denominator), 8, 'f', 2);
}

PfTest pfTest(db::DataSession &s, int n)
{
    const db::Table *tr = s.table(kTr);
    // Builds names such as t1_ir from n. The order in the return below must match the fields of
    // PfTest, because they are filled by position.
    auto f = [&](const char *name) { return num(tr, QStringLiteral("t%1_%2").arg(n).arg(QLatin1String(name))); };
    return {f("ir"), f("it"), f("lr"), f("lt"), f("r_cal"), f("r_20")};
}

QStringList chlCells(const PfTest &a, const PfTest &b, bool shown20)
{
    // A cell is given only when both tests have a value other than zero. The means are worked out
    // regardless, but a mean with one side missing is never shown.
    auto cell = [](bool given, double v) { return given ? common::V45(v, 3) : QString(); };
    const bool ir = a.ir != 0 && b.ir != 0;
    const bool it = a.it != 0 && b.it != 0;
    const bool lr = a.lr != 0 && b.lr != 0;
    const bool lt = a.lt != 0 && b.lt != 0;
    const double itMean = common::myavg(a.it, b.it);
    const double ltMean = common::myavg(a.lt, b.lt);
    // Currents 10 and 4 with means from 2 and 4 give 6, 3 and 18. Differences are shown without
    // sign, so swapping a and b changes nothing in them.
    return {cell(ir, std::abs(a.ir - b.ir)),
            cell(it, itMean),
            cell(ir && it, std::abs((a.ir - b.ir) * itMean)),
            cell(lr, std::abs(a.lr - b.lr)),
            cell(lt, ltMean),
            cell(lr && lt, std::abs(a.lr - b.lr) * ltMean),
            cell(a.rCal != 0 && b.rCal != 0, std::abs(a.rCal - b.rCal)),
            cell(shown20 && a.r20 != 0 && b.r20 != 0, std::abs(a.r20 - b.r20))};
}

} // namespace sheets
