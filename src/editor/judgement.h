#pragma once

#include <QString>

namespace db { class DataSession; }
namespace expr { class Registry; }

// The judgement library: every threshold by which a measured value becomes a grade, "G", "D",
// "I" or "B", or the empty text when the value is not judged. Only total_result reads tables;
// the others read their arguments alone. Resistances in MΩ (earthing in Ω), power factors in
// per cent, oil breakdown in kV and acid in mg; voltages in kV except where a name says volts.
namespace editor {

// Insulation resistance by the voltage class of kV; empty when kV or MΩ is 0. Below 2500 V
// only "G" and "D".
QString chk_1(double kV, double megohm);
// A breaker's dielectric power factor at its test voltage; empty when either is 0.
QString chk_bk_2(double kV, double percent);
// A transformer-family power factor: empty for exactly 0, never "B".
QString Chk_r_20(double percent);
// An insulating-oil sample; empty when the breakdown voltage or the acid value is 0.
QString chk_oil_5(double breakdownKV, double acidMg);
// An earthing resistance by its earthing type (trimmed) or, for another type, by the circuit
// voltage; never empty (0 Ω is "G").
QString chk_25(const QString &earthingType, double volts, double ohm);
// Insulation with two voltage classes (above 2.2 kV and the rest); empty when both are 0.
QString Chk_V_r(double kV, double megohm);
// Insulation with five voltage classes (strict comparisons on kV); empty when both are 0.
QString Chk_I_r(double kV, double megohm);
// Earthing of a low-voltage circuit; empty when the resistance is 0.
QString chk_e(double volts, double ohm);
// Insulation of a low-voltage circuit on the smallest of the three resistances that is not 0;
// empty when all are 0.
QString Chk_lv_r(double volts, double r1, double r2, double r3);

// The worst grade of breaker pole n (1 to 3) of the current rows of T_BK2 and T_BK in s: the
// insulation grade of the n-th letter of phases, the contact-resistance and the operating-time
// grade of the pole. Characters that are not grades take no part; empty when none is a grade
// (or n is outside 1 to 3, or the tables are not open).
QString total_result(db::DataSession &s, int n, const QString &phases);

// Adds the procedures above under their own names for layout expressions; total_result reads
// the working cursors of the layout's session.
void registerJudgementFunctions(expr::Registry &registry);

} // namespace editor
