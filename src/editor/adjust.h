#pragma once

#include "base/result.h"
#include "editor/valuerules.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace db { class DataSession; }

// The fine adjustment of measured values: every adjustable reading of an item multiplied by a
// factor, or its leakage readings drawn afresh around the 60 s readings, then its insulation and
// power-factor values and grades recomputed; the insulation values of a low-voltage item moved
// by a small random step. It works on the working cursors of a case (T_MAIN related to the
// detail cursors, ONELINE for the walk) and draws only from the generator it is given. Nothing
// here shows a message or marks anything changed; a failed write is the failure.
namespace editor {

// The low-voltage step: flags bit 0 caps adjusted values at 100, bit 1 also moves a value of
// exactly 100; range is 3, 4 or 5.
struct LowVoltageStep
{
    qint64 flags = 0;
    int range = 3;
};

// What the fine-adjustment dialog asked for.
struct Adjustment
{
    int mode = 1;          // 1: multiply by first; 2: draw afresh between first and second
    double first = 1;
    double second = 0;
    LowVoltageStep lowVoltage;
};

// The low-voltage part of a dialog's answer: "T" or "F" for the cap, "T" or "F" for moving 100,
// then the range ("TF3"). Nothing when it has not that form.
std::optional<LowVoltageStep> readLowVoltageText(const QString &text);
// The text of that part: the cap is on unless the actual value above 100 is kept.
QString lowVoltageText(bool keepAbove100, bool adjust100, int range);
// The fine-adjustment dialog's answer: mode, first value and second value (6 wide, 4 decimals)
// and the low-voltage part on lines separated by a carriage return. Nothing for the empty text
// (cancelled) or a text of another form.
std::optional<Adjustment> readAdjustmentText(const QString &text);
QString adjustmentText(int mode, double first, double second, const QString &lowVoltage);

// Which insulation values of a low-voltage row the step leaves alone (system.adj_lv_val, bit 1:
// those to earth, bit 2: those between phases).
struct LowVoltageSkips
{
    bool toEarth = false;
    bool betweenPhases = false;
};
LowVoltageSkips lowVoltageSkips(db::DataSession &s);

// v times a factor drawn uniformly between the smaller and the larger bound, r in [0, 1).
double AdjRate2(double v, double lower, double upper, double r);

// The generator of the program's adjustments and fills, seeded once from the system.
Scatter &programScatter();

class FineAdjust
{
public:
    // rules recomputes the adjusted items; both stay the caller's.
    FineAdjust(db::DataSession &s, ValueRules &rules, Scatter &scatter);

    // Multiplies the adjustable fields of item eqId's detail rows by factor (the breaker's
    // power-factor multipliers rounded to whole numbers); a low-voltage row's insulation grade
    // becomes "G" when any of its six insulation values is not 0, else blank. Leaves T_MAIN on
    // the item; an item that is not there does nothing.
    [[nodiscard]] base::Status trandom(const QString &eqId, double factor);
    // Draws the 10 s, 30 s and 10 min readings (and the breaker's 5 min) of item eqId afresh
    // from each 60 s reading, a reading of 0 staying 0; other test types are not touched.
    [[nodiscard]] base::Status trandom2(const QString &eqId, double lower, double upper);
    // The low-voltage step on every T_RX row of item eqId, but the values skipped.
    [[nodiscard]] base::Status stepLowVoltage(const QString &eqId, const LowVoltageStep &step, const LowVoltageSkips &skips);
    // One item: trandom or trandom2 by the mode, then by its test type the recomputation of a
    // breaker or a transformer-family item, or the low-voltage step.
    [[nodiscard]] base::Status adjustItem(const QString &eqId, const Adjustment &a, const LowVoltageSkips &skips);
    // The items of node id in order number, then each child node in the tree's order, depth first.
    [[nodiscard]] base::Status setranx(const QString &id, const Adjustment &a, const LowVoltageSkips &skips);

    // The items adjusted so far, in the order they were.
    const QStringList &adjusted() const { return m_adjusted; }

private:
    [[nodiscard]] base::Status walk(const QString &id, const Adjustment &a, const LowVoltageSkips &skips,
                                    QStringList &seen);
    // T_MAIN on item eqId; its test type, nothing when there is no such item.
    std::optional<int> onItem(const QString &eqId);

    db::DataSession &m_s;
    ValueRules &m_rules;
    Scatter &m_scatter;
    QStringList m_adjusted;
};

} // namespace editor
