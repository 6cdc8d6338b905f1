#pragma once

#include "base/result.h"

#include <QString>
#include <QStringList>

#include <array>
#include <optional>

namespace db { class DataSession; }
namespace editor { class CaseDocument; }

// The transformer sheet's rules without widgets: the variant of a transformer-family or
// withstand item by its test type, the automatic test voltages of a rated voltage, the
// re-judgement of the three phases, which reading boxes the fill type opens, and the computed
// displays (absorption ratio, polarisation index, the CHL pair rows). They read and write the
// current rows of T_MAIN, T_TR, projects and system of a session.
namespace sheets {

// Whether tType is kept in T_TR and shown on the transformer page (7 to 10, 15, 16, 11, 21).
bool isTransformerType(int tType);
// The inner page of the transformer page: 2 for the withstand types 11 and 21, else 1.
int trInnerPage(int tType);
// The DC/AC list: "AC","DC" for type 21, "DC","AC" for the others.
QStringList trAcList(int tType);
// The kind a stored T_MAIN.ac means: "AC" or "DC" (position 1 or 2 of trAcList; any other
// value reads as position 1).
QString trAcKind(int tType, int ac);
// The section-1 caption: "1." or "0." (section 2 shown or hidden) + the type's text.
QString trSectionCaption(int tType, int ac, bool pfShown);
// The six entries of the custom-table list ("C1-1" … , "A1-1" …, "A2-1" …).
QStringList trCustomTables(int tType);
// The prefix of a word list ("MF_TR", "TYPE_TR", "TEST_ITEM", "TR_EQ_TEST", "WEATHER",
// "IC_UNIT") on the inner page for the type.
QString trWordPrefix(const QString &list, int tType, int inner);
// The oil quantity is shown for types 7 and 8.
bool trShowsOil(int tType);
// The oil values (C1 types) or the contact resistances (11 and 21).
bool trShowsOilValues(int tType);

// The test voltages of groups 1, 2 and 3 for a rated voltage in volts (T_TR.st_av), with two
// decimals: 11.4 kV and 22.8 kV raised to 12 and 24 kV; 1/3, 2/3 and 1 of it for an arrester on
// inner page 1, else 0.5, 1 and 1.5 (3 for a completion inspection, testType 2). Empty when
// group 3 would not fit its field (above 999.99 kV).
std::optional<std::array<double, 3>> trTestVoltages(qint64 ratedVolts, int tType, int inner, int testType);

// The rated voltage typed in kV on the inner page: T_TR.st_av stored in volts; under
// system.auto_testv the nine test voltages filled and the insulation recomputed (calc_tr_n
// "rst" of doc); then the three phases judged again. A failed write is the failure.
[[nodiscard]] base::Status applyRatedVoltage(editor::CaseDocument &doc, double kV, int inner);
// The three phase grades judged again on the stored values (no recomputation): against the
// group-3 test voltage when the rated voltage is 0 or system.i_cdv_type is 2, else the rated
// voltage; on the 20 ℃ value when it is not 0, else the computed value.
[[nodiscard]] base::Status rejudgeTrPhases(db::DataSession &s);

// The reading columns of the block.
enum class TrTime { S10, S30, S60, M10 };
inline constexpr TrTime kTrTimes[] = {TrTime::S10, TrTime::S30, TrTime::S60, TrTime::M10};
// "10s", "30s", "60s", "10m".
QString trTimeKey(TrTime t);
// The field of a reading: "ua_10s_r3".
QString trReadingField(TrTime t, QChar phase, int group);
// The source column of a fill type: 10 s for 1 and 6, 60 s for 2, 10 min for 5; none else.
std::optional<TrTime> trSourceColumn(int fillType);
// Whether the reading box of group and column takes typing under the fill type.
bool trReadingEditable(int fillType, int group, TrTime t);
// The source column's group-3 boxes are yellow.
bool trReadingYellow(int fillType, int group, TrTime t);

// The 10-minute flag of the type: projects.prt_10m_a for 11 and 21, prt_10m_bc for the others.
bool trTenMinutes(db::DataSession &s, int tType);

// A computed ratio shown 8 wide with 2 decimals; empty when not shown or either value is 0.
QString trRatio(double numerator, double denominator, bool shown);

// One power-factor test's inputs of the pair rows.
struct PfTest
{
    double ir = 0, it = 0, lr = 0, lt = 0, rCal = 0, r20 = 0;
};
// The test n (1 to 4) of the current T_TR row.
PfTest pfTest(db::DataSession &s, int n);
// The eight cells of a pair row (reading, multiplier, mVA, loss reading, loss multiplier, mW,
// power factor, 20 ℃), each 15 wide with 3 decimals, empty for 0 or for an empty input; the
// 20 ℃ cell empty unless shown20.
QStringList chlCells(const PfTest &a, const PfTest &b, bool shown20);

} // namespace sheets
