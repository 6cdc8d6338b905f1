#include "common/grading.h"

#include "common/format.h"
#include "common/lookups.h"
#include "common/treehelpers.h"

#include "db/session.h"
#include "db/table.h"

#include "expr/expression.h"

#include <QDir>
#include <QMutex>
#include <QRandomGenerator>

#include <algorithm>
#include <cmath>
#include <optional>

namespace common {

namespace {

const QChar kCr(u'\r');

// Reads of a row that may be missing: no table, EOF or no such field give the empty value.
double num(const db::Table *t, const QString &field)
{
    if (!t || t->eof() || t->fieldIndex(field) < 0)
        return 0;
    const double v = t->value(field).toDouble();
    return std::isfinite(v) ? v : 0;
}

QString text(const db::Table *t, const QString &field)
{
    if (!t || t->eof() || t->fieldIndex(field) < 0)
        return QString();
    return t->value(field).toString();
}

qint64 bits(const db::Table *t, const QString &field)
{
    return qint64(num(t, field));
}

bool bitSet(qint64 flags, int bit)
{
    return bit >= 0 && bit < 63 && ((flags >> bit) & 1) != 0;
}

double randomUnit()
{
    return QRandomGenerator::global()->generateDouble();
}

QString tableFile(const QString &dataFolder, const QString &name)
{
    return dataTableFile(dataFolder, name);
}

QMutex &folderMutex()
{
    static QMutex m;
    return m;
}

QString &folderValue()
{
    static QString folder;
    return folder;
}

// The ruling settings when `system` is not open in the session: the first row of the data
// folder's settings table, or nothing.
struct SystemValues
{
    int calcByOt = 0;
    qint64 cal20Flag = 0;
    int prtRmk = 0;
    int prt5m = 0;
};

std::optional<SystemValues> systemValues(db::DataSession &s)
{
    auto read = [](const db::Table *t) {
        SystemValues v;
        v.calcByOt = int(num(t, QStringLiteral("calc_by_ot")));
        v.cal20Flag = bits(t, QStringLiteral("cal20_flag"));
        v.prtRmk = int(num(t, QStringLiteral("prt_rmk")));
        v.prt5m = int(num(t, QStringLiteral("prt_5m")));
        return v;
    };
    if (db::Table *t = s.table(QStringLiteral("system")))
        return read(t);
    const QString path = tableFile(gradingDataFolder(), QStringLiteral("system"));
    if (path.isEmpty())
        return std::nullopt;
    db::DataSession own;
    db::OpenOptions ro;
    ro.readOnly = true;
    QString err;
    db::Table *t = own.open(path, QStringLiteral("system"), &err, ro);
    if (!t || !t->goTop())
        return std::nullopt;
    return read(t);
}

const char *const kTrPhases[] = {"r", "s", "t"};
const char *const kBkPhases[] = {"r", "s", "t", "u", "v", "w", "a", "b", "c"};

QString field(const char *pattern, const char *a)
{
    return QString::fromLatin1(pattern).arg(QLatin1String(a));
}

QString field(const char *pattern, const char *a, const char *b)
{
    return QString::fromLatin1(pattern).arg(QLatin1String(a), QLatin1String(b));
}

} // namespace

// ---- grades ------------------------------------------------------------------------------

int gradeRank(QChar c)
{
    switch (c.unicode()) {
    case u'G': return 1;
    case u'D': return 2;
    case u'I': return 3;
    case u'B': return 4;
    default: return 0;
    }
}

QString GetResult(const QString &grades)
{
    QChar worst;
    int rank = 0;
    for (QChar c : grades) {
        const int r = gradeRank(c);
        if (r > rank) {
            rank = r;
            worst = c;
        }
    }
    return rank ? QString(worst) : QStringLiteral(" ");
}

QString GetXresult(const QStringList &elements, int first, int last)
{
    QString firsts = QStringLiteral("G");
    const int from = std::max(first, 1);
    const int to = std::min(last, int(elements.size()));
    for (int i = from; i <= to; ++i)
        if (!elements.at(i - 1).isEmpty())
            firsts.append(elements.at(i - 1).at(0));
    return GetResult(firsts);
}

// ---- 20 ℃ correction ---------------------------------------------------------------------

bool isPrtCalc20(int tType, const Calc20Input &in, double &calcTemp)
{
    const int calcByOt = in.caseRules ? in.caseCalcByOt : in.systemCalcByOt;
    const qint64 flags = in.caseRules ? in.caseCal20Flag : in.systemCal20Flag;
    double t = 0;
    if (calcByOt == 1)
        t = in.oilTemp;
    else
        t = in.oilTemp != 0 ? in.oilTemp : in.itemTemp != 0 ? in.itemTemp : in.caseTemp;
    if (!bitSet(flags, tType))
        t = 0;
    calcTemp = t;
    return t != 0;
}

bool isPrtCalc20(db::DataSession &s, int tType, double &calcTemp)
{
    const db::Table *prj = s.table(QStringLiteral("projects"));
    const std::optional<SystemValues> sys = systemValues(s);
    Calc20Input in;
    in.caseRules = num(prj, QStringLiteral("pcalc_by_s")) != 0;
    in.caseCalcByOt = int(num(prj, QStringLiteral("calc_by_ot")));
    in.caseCal20Flag = bits(prj, QStringLiteral("cal20_flag"));
    in.caseTemp = num(prj, QStringLiteral("temp"));
    if (sys) {
        in.systemCalcByOt = sys->calcByOt;
        in.systemCal20Flag = sys->cal20Flag;
    }
    in.itemTemp = num(s.table(QStringLiteral("T_MAIN")), QStringLiteral("temp"));
    in.oilTemp = tType == 1 ? num(s.table(QStringLiteral("T_BK")), QStringLiteral("temp_oil"))
                            : num(s.table(QStringLiteral("T_TR")), QStringLiteral("oil_temp"));
    return isPrtCalc20(tType, in, calcTemp);
}

double GetTempAdj(db::Table &tbAdj, double temp, const QString &type)
{
    const int fType = tbAdj.fieldIndex(QStringLiteral("type"));
    const int fTemp = tbAdj.fieldIndex(QStringLiteral("temp"));
    const int fAdj = tbAdj.fieldIndex(QStringLiteral("temp_adj"));
    if (fType < 0 || fTemp < 0 || fAdj < 0)
        return 0;
    const QString want = type.trimmed();
    const int keep = tbAdj.recno();
    const bool keepEof = tbAdj.eof();
    // Read in record order and pick the lowest qualifying temp (the first in temp order;
    // ties go to the earlier record, as an ascending tag keeps them).
    std::optional<double> bestTemp;
    double factor = 0;
    const int n = tbAdj.recordCount();
    for (int r = 1; r <= n; ++r) {
        if (!tbAdj.goTo(r) || tbAdj.isDeleted())
            continue;
        if (tbAdj.value(fType).toString().trimmed() != want)
            continue;
        const double t = tbAdj.value(fTemp).toDouble();
        if (t < temp || (bestTemp && t >= *bestTemp))
            continue;
        bestTemp = t;
        factor = tbAdj.value(fAdj).toDouble();
    }
    if (keepEof)
        tbAdj.goTo(n + 1);
    else
        tbAdj.goTo(keep);
    return factor;
}

double GetTempAdj(const QString &dataFolder, double temp, const QString &type)
{
    const QString path = tableFile(dataFolder, QStringLiteral("tb_adj"));
    if (path.isEmpty())
        return 0;
    db::DataSession own;
    db::OpenOptions ro;
    ro.readOnly = true;
    QString err;
    db::Table *t = own.open(path, QStringLiteral("tb_adj"), &err, ro);
    return t ? GetTempAdj(*t, temp, type) : 0;
}

void setGradingDataFolder(const QString &dataFolder)
{
    QMutexLocker lock(&folderMutex());
    folderValue() = dataFolder;
}

QString gradingDataFolder()
{
    QMutexLocker lock(&folderMutex());
    return folderValue();
}

double GetRr(double kV, double uA, double factor)
{
    if (uA == 0)
        return 0;
    const double r = kV * 1000.0 * factor / uA;
    if (!std::isfinite(r))
        return 0;
    return std::min(r, 9999999.99);
}

// ---- fine adjustments ----------------------------------------------------------------------

double AdjRate(double v, double r)
{
    return v * (1 + 0.015 - 0.03 * r);
}

double AdjRate(double v)
{
    return AdjRate(v, randomUnit());
}

double AdjR13(double v, qint64 flags, int n, double r)
{
    if (v == 0)
        return 0;
    const double k = std::round(2.0 * n * r);
    double out;
    if (v < 1)
        out = std::max(0.1, v + 0.1 * (n - k));
    else if (v == 100)
        out = bitSet(flags, 1) ? std::round(v + n - 2.0 * n * r) : v;
    else
        out = std::max(1.0, v + (n - k));
    if (bitSet(flags, 0) && out > 100)
        out = 100;
    return out;
}

double AdjR13(double v, qint64 flags, int n)
{
    return AdjR13(v, flags, n, randomUnit());
}

// ---- withstand sentences ---------------------------------------------------------------------

QString GetTestTimes(const db::Table &tr, bool tenMinutes)
{
    auto has = [&tr](const char *time) {
        for (const char *p : kTrPhases)
            if (num(&tr, field("t_v3_%1", p)) != 0 && num(&tr, field("ua_%1_%2", time, p) + QLatin1Char('3')) != 0)
                return true;
        return false;
    };
    if (tenMinutes && has("10m"))
        return QStringLiteral("十分鐘");
    if (has("60s"))
        return QStringLiteral("一分鐘");
    if (has("30s"))
        return QStringLiteral("三十秒");
    if (has("10s"))
        return QStringLiteral("十秒");
    return QString();
}

QString GetTestTimes(db::DataSession &s, int tType)
{
    const db::Table *tr = s.table(QStringLiteral("T_TR"));
    if (!tr)
        return QString();
    const db::Table *prj = s.table(QStringLiteral("projects"));
    const bool groupA = tType == 11 || tType == 21;
    const bool ten = num(prj, groupA ? QStringLiteral("prt_10m_a") : QStringLiteral("prt_10m_bc")) != 0;
    return GetTestTimes(*tr, ten);
}

QString withstandRemark(const WithstandSentence &w, bool noStatus, const QString &remark)
{
    if (noStatus || w.time.isEmpty())
        return kCr + remark;
    return QStringLiteral("*耐壓試驗加壓") + w.kind + QLatin1Char(' ') + w.voltage + QStringLiteral("KV，")
        + w.time + QStringLiteral("無異狀。") + kCr + remark;
}

QString GetT_TRRemark(db::DataSession &s, bool noStatus)
{
    const db::Table *item = s.table(QStringLiteral("T_MAIN"));
    const QString remark = text(item, QStringLiteral("remark"));
    const std::optional<SystemValues> sys = systemValues(s);
    if (!sys || sys->prtRmk != 1 || text(item, QStringLiteral("t_result")).trimmed() != QLatin1String("G"))
        return remark;
    const int tType = int(num(item, QStringLiteral("t_type")));
    const db::Table *tr = s.table(QStringLiteral("T_TR"));
    const db::Table *prj = s.table(QStringLiteral("projects"));
    const bool ac2 = num(item, QStringLiteral("ac")) == 2;
    const bool groupA = tType == 11 || tType == 21;
    WithstandSentence w;
    w.time = GetTestTimes(s, tType);
    double v = 0;
    for (const char *p : kTrPhases)
        v = std::max(v, num(tr, field("t_v3_%1", p)));
    w.voltage = rtosX(v, 2);
    if (tType == 21)
        w.kind = ac2 ? QStringLiteral("DC") : QStringLiteral("AC");
    else
        w.kind = ac2 ? QStringLiteral("AC") : QStringLiteral("DC");
    if (w.time == u"十分鐘" && bitSet(bits(prj, QStringLiteral("prt_10m_fg")), groupA ? 0 : 1))
        w.kind.clear();
    return withstandRemark(w, noStatus, remark);
}

QString GetT_BKRemark(db::DataSession &s, bool noStatus)
{
    const db::Table *item = s.table(QStringLiteral("T_MAIN"));
    const QString remark = text(item, QStringLiteral("remark"));
    const std::optional<SystemValues> sys = systemValues(s);
    if (!sys || sys->prtRmk != 1 || text(item, QStringLiteral("t_result")).trimmed() != QLatin1String("G"))
        return remark;
    const db::Table *bk2 = s.table(QStringLiteral("T_BK2"));
    const db::Table *prj = s.table(QStringLiteral("projects"));
    struct Time { const char *key; const char *words; };
    const Time all[] = {{"10s", "十秒"}, {"30s", "三十秒"}, {"60s", "一分鐘"}, {"5m", "五分鐘"}, {"10m", "十分鐘"}};
    QList<Time> times;
    for (const Time &t : all) {
        if (qstrcmp(t.key, "10m") == 0 && num(prj, QStringLiteral("prt_10m_bc")) == 0)
            continue;
        if (qstrcmp(t.key, "5m") == 0 && sys->prt5m == 0)
            continue;
        times.append(t);
    }
    double maxV = 0;
    const char *found = nullptr;
    for (const char *p : kBkPhases) {
        for (const Time &t : times) {
            for (const char *g : {"1", "2"}) {
                const double v = num(bk2, field("t_v%1_%2", g, p));
                if (v != 0 && num(bk2, field("ua_%1_%2", t.key, p) + QLatin1String(g)) != 0) {
                    maxV = std::max(maxV, v);
                    found = t.words;
                }
            }
        }
        if (found && maxV > 0)
            break;
    }
    WithstandSentence w;
    w.time = found ? QString::fromUtf8(found) : QString();
    w.voltage = maxV == 0 ? QStringLiteral("    ") : rtosX(maxV, 2);
    w.kind = num(item, QStringLiteral("ac")) == 2 ? QStringLiteral("AC") : QStringLiteral("DC");
    if (w.time == u"十分鐘" && bitSet(bits(prj, QStringLiteral("prt_10m_fg")), 1))
        w.kind.clear();
    return withstandRemark(w, noStatus, remark);
}

// ---- layouts ---------------------------------------------------------------------------------

namespace {

db::DataSession *sessionOf(expr::CallArgs &a)
{
    return layoutSession(a);
}

double argNum(expr::CallArgs &a, int i)
{
    const double v = a.at(i).toDouble();
    return std::isfinite(v) ? v : 0;
}

bool argFlag(expr::CallArgs &a, int i)
{
    const expr::Value &v = a.at(i);
    return v.isNumber() ? v.toDouble() != 0 : v.toBool();
}

int argInt(expr::CallArgs &a, int i)
{
    return int(qBound(-2e9, std::trunc(argNum(a, i)), 2e9));
}

} // namespace

void registerGradingFunctions(expr::Registry &r)
{
    using expr::CallArgs;
    using expr::Value;

    r.add("GetResult", [](CallArgs &a) { return Value(GetResult(a.at(0).toString())); }, 1, 1);
    r.add("GetXresult", [](CallArgs &a) {
        const QString name = a.at(0).toString().trimmed();
        const int first = argInt(a, 1);
        const int last = argInt(a, 2);
        QStringList elements;
        for (int i = std::max(first, 1); i <= last && i - first < 100000; ++i) {
            std::optional<Value> v = a.context().element(name, i, 0);
            if (!v)
                break;
            elements.append(v->toString());
        }
        return Value(GetXresult(elements, 1, int(elements.size())));
    }, 3, 3);
    r.add("isPrtCalc20", [](CallArgs &a) -> Value {
        db::DataSession *s = sessionOf(a);
        if (!s)
            return Value();
        double t = 0;
        const bool on = isPrtCalc20(*s, argInt(a, 0), t);
        a.context().setVariable(QStringLiteral("calc_temp"), Value(t));
        a.setRef(1, Value(t));
        return Value(on);
    }, 1, 2);
    r.add("GetTempAdj", [](CallArgs &a) {
        return Value(GetTempAdj(gradingDataFolder(), argNum(a, 0), a.at(1).toString()));
    }, 2, 2);
    r.add("GetRr", [](CallArgs &a) { return Value(GetRr(argNum(a, 0), argNum(a, 1), argNum(a, 2))); }, 3, 3);
    r.add("AdjRate", [](CallArgs &a) { return Value(AdjRate(argNum(a, 0))); }, 1, 1);
    r.add("AdjR13", [](CallArgs &a) {
        return Value(AdjR13(argNum(a, 0), qint64(argNum(a, 1)), argInt(a, 2)));
    }, 3, 3);
    r.add("GetTestTimes", [](CallArgs &a) -> Value {
        db::DataSession *s = sessionOf(a);
        return s ? Value(GetTestTimes(*s, argInt(a, 0))) : Value();
    }, 1, 1);
    r.add("GetT_TRRemark", [](CallArgs &a) -> Value {
        db::DataSession *s = sessionOf(a);
        return s ? Value(GetT_TRRemark(*s, argFlag(a, 0))) : Value();
    }, 0, 1);
    r.add("GetT_BKRemark", [](CallArgs &a) -> Value {
        db::DataSession *s = sessionOf(a);
        return s ? Value(GetT_BKRemark(*s, argFlag(a, 0))) : Value();
    }, 0, 1);
}

} // namespace common
