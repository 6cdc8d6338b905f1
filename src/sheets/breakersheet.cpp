#include "sheets/breakersheet.h"

#include "common/grading.h"
#include "db/session.h"
#include "db/table.h"
#include "editor/judgement.h"

#include <cmath>

namespace sheets {

namespace {

double number(db::DataSession &s, const char *table, const char *field)
{
    db::Table *t = s.table(QLatin1String(table));
    if (!t || t->eof() || t->fieldIndex(QLatin1String(field)) < 0)
        return 0;
    return t->value(QLatin1String(field)).toDouble();
}

} // namespace

QString bkSheetRows() { return QStringLiteral("rustvwabc"); }
QString bkRecomputeRows() { return QStringLiteral("rstuvwabc"); }
QString bkRefillRows() { return QStringLiteral("rusvtwabc"); }

QString bkColumnKey(BkColumn c)
{
    switch (c) {
    case BkColumn::S10: return QStringLiteral("10s");
    case BkColumn::S30: return QStringLiteral("30s");
    case BkColumn::S60: return QStringLiteral("60s");
    case BkColumn::M5: return QStringLiteral("5m");
    case BkColumn::M10: return QStringLiteral("10m");
    }
    return QString();
}

QString bkReadingField(BkColumn c, QChar row, int group)
{
    return QStringLiteral("ua_%1_%2%3").arg(bkColumnKey(c)).arg(row).arg(group);
}

BkSettings readBkSettings(db::DataSession &s)
{
    BkSettings in;
    in.fillType = int(number(s, "projects", "fill_type"));
    in.prt10s = number(s, "system", "prt_10s") != 0;
    in.prt30s = number(s, "system", "prt_30s") != 0;
    in.prt5m = number(s, "system", "prt_5m") != 0;
    in.prt10m = number(s, "projects", "prt_10m_bc") != 0;
    in.powerFactor = ((qint64(number(s, "projects", "pf_flag")) >> 1) & 1) != 0;
    double temp = 0;
    in.calc20 = common::isPrtCalc20(s, 1, temp);
    in.judgeBy = int(number(s, "system", "i_cdv_type"));
    in.autoTestV = number(s, "system", "auto_testv") != 0;
    return in;
}

bool bkColumnShown(const BkSettings &in, BkColumn c)
{
    switch (c) {
    case BkColumn::S10: return in.prt10s;
    case BkColumn::S30: return in.prt30s;
    case BkColumn::S60: return true;
    case BkColumn::M5: return in.prt5m;
    case BkColumn::M10: return in.prt10m;
    }
    return false;
}

std::optional<BkColumn> bkSourceColumn(int fillType)
{
    switch (fillType) {
    case 1:
    case 6: return BkColumn::S10;
    case 2: return BkColumn::S60;
    case 5: return BkColumn::M10;
    default: return std::nullopt;
    }
}

bool bkReadingEditable(int fillType, BkColumn c)
{
    return fillType == 3 || bkSourceColumn(fillType) == c;
}

bool bkReadingIsSource(int fillType, BkColumn c)
{
    return bkSourceColumn(fillType) == c;
}

bool bkResistanceEditable(int fillType) { return fillType == 4; }
bool bkRefillEnabled(int fillType) { return fillType != 3; }

QStringList bkRefillCells(int fillType)
{
    QStringList cells;
    const std::optional<BkColumn> c = bkSourceColumn(fillType);
    if (!c)
        return cells;
    for (QChar row : bkRefillRows())
        for (int group = 1; group <= 2; ++group)
            cells << bkReadingField(*c, row, group);
    return cells;
}

QString bkVoltageFollowers(QChar row)
{
    if (row == u'r')
        return QStringLiteral("usvtw");
    if (row == u'a')
        return QStringLiteral("bc");
    return QString();
}

bool bkShowsOilTemperature(const QString &kind)
{
    return kind.trimmed().toUpper() == QLatin1String("OCB");
}

double bkAverage(double first, double second)
{
    int n = 0;
    double sum = 0;
    for (double v : {first, second})
        if (v != 0) {
            sum += v;
            ++n;
        }
    return n ? sum / n : 0;
}

int bkTickedNumber(int current)
{
    return current == 0 ? 1 : current;
}

base::Status bkRegradeRated(db::DataSession &s)
{
    const BkSettings in = readBkSettings(s);
    if (in.judgeBy == 2 || !in.autoTestV)
        return base::ok();
    db::Table *bk2 = s.table(QStringLiteral("T_BK2"));
    if (!bk2 || bk2->eof())
        return base::ok();
    const double rated = number(s, "T_BK", "st_v") / 1000.0;
    for (QChar row : bkRecomputeRows()) {
        const auto field = [row](const char *pattern) { return QString::fromLatin1(pattern).arg(row); };
        const double r = bk2->value(field("%1_cal")).toDouble();
        QString grade = bk2->value(field("%1_result")).toString();
        bool graded = false;
        if (rated != 0) {
            grade = editor::chk_1(rated, r);
            graded = true;
        } else {
            for (const char *v : {"t_v1_%1", "t_v2_%1"})
                if (const double kv = bk2->value(field(v)).toDouble(); kv != 0) {
                    grade = editor::chk_1(kv, r);
                    graded = true;
                }
        }
        if (graded && !bk2->setValue(field("%1_result"), grade))
            return base::fail(QStringLiteral("無法寫入評判：%1").arg(bk2->lastError()));
    }
    return base::ok();
}

base::Status writeFillType(db::DataSession &s, int fillType)
{
    db::Table *p = s.table(QStringLiteral("projects"));
    if (!p || p->eof())
        return base::fail(QStringLiteral("找不到案件資料"));
    if (!p->setValue(QStringLiteral("fill_type"), fillType))
        return base::fail(QStringLiteral("無法寫入自動填表依據：%1").arg(p->lastError()));
    return base::ok();
}

} // namespace sheets
