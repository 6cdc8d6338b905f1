/*
 * Computes turns-ratio references and errors, default grades for resistance rows, and the grade
 * and texts of a thermal-image item. The rules that touch the session fetch the current T_TRX or
 * T_HI row, read its numbers with 0 standing for "no value", and write the results back to that
 * same row. thermalTexts does its work without a session, and set_hi_desc_img feeds it from the
 * row and stores what it returns. A missing row ends a rule with success, while a refused write
 * becomes the returned failure.
 */
#include "editor/turnsrules.h"

#include "common/format.h"
#include "db/session.h"
#include "db/table.h"
#include "expr/numformat.h"

#include <algorithm>
#include <cmath>

namespace editor {

namespace {

// The current row of the item's detail cursor name; null when there is none.
db::Table *detailRow(db::DataSession &s, const char *name)
{
    db::Table *t = s.table(QLatin1String(name));
    return t && !t->eof() ? t : nullptr;
}

// A missing field or a non-finite value reads as 0, which the rules below treat as not entered.
double number(const db::Table &t, const QString &field)
{
    if (t.fieldIndex(field) < 0)
        return 0;
    const double v = t.value(field).toDouble();
    return std::isfinite(v) ? v : 0;
}

// Turns a table's success flag into a status; if the table gives no error text, its alias is named
// so that the message is not empty.
base::Status written(const db::Table &t, bool ok)
{
    if (ok)
        return base::ok();
    return base::fail(t.lastError().isEmpty() ? QStringLiteral("資料無法寫入: ") + t.alias() : t.lastError());
}

const QChar kIdeographicSpace(0x3000);

QString spaces(int n)
{
    return QString(n, kIdeographicSpace);
}

} // namespace

base::Status calc_trx(db::DataSession &s, const QString &tap)
{
    db::Table *t = detailRow(s, "T_TRX");
    // Text that is not a number converts to 0 and is turned away by the range check, so only the
    // field prefixes tap1_ to tap5_ can be formed.
    const int n = tap.trimmed().toInt();
    if (!t || n < 1 || n > 5)
        return base::ok();
    auto f = [n](const char *suffix) { return QStringLiteral("tap%1_").arg(n) + QLatin1String(suffix); };
    const double hv = number(*t, f("kv")) * 1000;
    const double lv = std::max(number(*t, f("v")), number(*t, f("v2")));
    const QString secondary = t->value(QStringLiteral("cn_t2")).toString().trimmed();
    // For example 11.4 kV over 220 V is 51.818 for "△" and, times 1.732, 89.749 for "Ｙ". The match
    // is on these exact characters; a different one leaves the reference at 0.
    double reference = 0;
    if (hv != 0 && lv != 0) {
        if (secondary == u"△")
            reference = expr::roundHalfAway(hv / lv, 3);
        else if (secondary == u"Ｙ")
            reference = expr::roundHalfAway(hv / lv * 1.732, 3);
    }
    // Collected first and handed to the table in one setValues call.
    QList<std::pair<QString, db::Value>> values{{f("rv"), reference}};
    for (int m = 1; m <= 3; ++m) {
        const double measured = number(*t, f("t") + QString::number(m));
        // A ratio not measured gives an error of 0 rather than -100. With a reference of 51.818, a
        // measured 52 gives 0.351.
        const double error = reference == 0 || measured == 0 ? 0 : expr::roundHalfAway((measured / reference - 1) * 100, 3);
        values.append({f("i") + QString::number(m), error});
    }
    const QString grade = t->value(f("s")).toString().trimmed();
    if (reference == 0)
        values.append({f("s"), QString()});
    else if (grade.isEmpty())
        values.append({f("s"), QStringLiteral("G")});
    return written(*t, t->setValues(values));
}

base::Status calc_trx2(db::DataSession &s, double hv, double lv, double lvNeutral, const QString &gradeField)
{
    // The grade field comes from the caller, so a row without it is left alone, the same as no
    // row.
    db::Table *t = detailRow(s, "T_TRX");
    if (!t || t->fieldIndex(gradeField) < 0)
        return base::ok();
    if (hv == 0 && lv == 0 && lvNeutral == 0)
        return written(*t, t->setValue(gradeField, QString()));
    if (t->value(gradeField).toString().trimmed().isEmpty())
        return written(*t, t->setValue(gradeField, QStringLiteral("G")));
    return base::ok();
}

ThermalTexts thermalTexts(const QString &testedPart, double a, double b, double c, double n)
{
    ThermalTexts out;
    QString d = testedPart.trimmed() + QStringLiteral("部位溫度如熱影像分析圖");
    const QString lineBreak = QStringLiteral("\r\n");
    // Zeros are dropped before the minimum is taken; otherwise an unmeasured phase would become
    // the reference point.
    QList<double> measured;
    for (const double t : {a, b, c, n})
        if (t != 0)
            measured << t;
    bool good = false;
    if (measured.size() == 1) {
        const double t = measured.first();
        // A negative temperature returns with changed still false, so the row keeps its old grade
        // and texts.
        if (t < 0)
            return out;
        d += lineBreak + QStringLiteral("最高溫度(") + common::rtosX(t, 1) + QStringLiteral("℃)");
        // Exactly 60.0 is already "B".
        good = t < 60.0;
    } else {
        if (measured.isEmpty())
            return out;
        const double hi = *std::max_element(measured.begin(), measured.end());
        const double lo = *std::min_element(measured.begin(), measured.end());
        if (lo < 0)
            return out;
        // lo is above 0 here, as zeros were filtered out and negatives have returned, so the
        // division is defined. 43 and 40 give 7.5 and "G"; 44 and 40 give 10, which is no longer
        // good.
        const double ratio = (hi - lo) * 100 / lo;
        d += lineBreak + spaces(2) + QStringLiteral("熱點溫度 ") + common::rtosX(hi, 1) + QStringLiteral("℃") + spaces(1)
             + QStringLiteral("參考點溫度 ") + common::rtosX(lo, 1) + QStringLiteral("℃") + lineBreak + spaces(4)
             + QStringLiteral("溫差 ") + common::rtosX(hi - lo, 1) + QStringLiteral("℃") + spaces(2) + QStringLiteral("溫差比值 ")
             + common::rtosX(ratio, 2) + QStringLiteral("％");
        good = ratio < 10.0;
    }
    out.changed = true;
    if (good) {
        out.result = QStringLiteral("G");
        out.analysis = d;
        out.descriptionSet = true;
        out.description = QStringLiteral("無明顯過熱現象使用狀況正常");
        out.advice = QStringLiteral("※請定期檢驗");
    } else {
        // Analysis and advice stay empty for "B", and the caller writes them that way, clearing
        // older texts; desc_img is kept because descriptionSet is false.
        out.result = QStringLiteral("B");
    }
    return out;
}

base::Status set_hi_desc_img(db::DataSession &s)
{
    db::Table *t = detailRow(s, "T_HI");
    if (!t)
        return base::ok();
    const ThermalTexts texts = thermalTexts(t->value(QStringLiteral("test_parta")).toString(), number(*t, QStringLiteral("temp_a")),
                                            number(*t, QStringLiteral("temp_b")), number(*t, QStringLiteral("temp_c")),
                                            number(*t, QStringLiteral("temp_n")));
    if (!texts.changed)
        return base::ok();
    QList<std::pair<QString, db::Value>> values{{QStringLiteral("result"), texts.result},
                                                 {QStringLiteral("desc_img_a"), texts.analysis},
                                                 {QStringLiteral("suggest"), texts.advice}};
    if (texts.descriptionSet)
        values.append({QStringLiteral("desc_img"), texts.description});
    return written(*t, t->setValues(values));
}

} // namespace editor
