#pragma once

#include "base/result.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace db { class DataSession; }

// The breaker sheet's rules without widgets: which reading boxes are shown, editable and
// painted as the fill source, the rows a handler reaches, the orders of the whole-sheet
// operations and the rated-voltage re-grade. Settings are read from the current rows of
// `system` and `projects` of a session (missing tables and fields read as 0).
namespace sheets {

// The five leakage-current columns of a reading row, in sheet order.
enum class BkColumn { S10, S30, S60, M5, M10 };
inline constexpr BkColumn kBkColumns[] = {BkColumn::S10, BkColumn::S30, BkColumn::S60, BkColumn::M5, BkColumn::M10};

// The nine measuring rows in sheet order (six bushings, then the closed phases).
QString bkSheetRows();     // "rustvwabc"
QString bkRecomputeRows(); // "rstuvwabc"
QString bkRefillRows();    // "rusvtwabc"

// "10s", "30s", "60s", "5m", "10m".
QString bkColumnKey(BkColumn c);
// The reading field of a column, row and group: "ua_10s_r1".
QString bkReadingField(BkColumn c, QChar row, int group);

// The case's and the system's switches the sheet is drawn by.
struct BkSettings
{
    int fillType = 0;      // projects.fill_type
    bool prt10s = false;   // system.prt_10s
    bool prt30s = false;   // system.prt_30s
    bool prt5m = false;    // system.prt_5m
    bool prt10m = false;   // projects.prt_10m_bc
    bool powerFactor = false;   // bit 1 of projects.pf_flag
    bool calc20 = false;   // isPrtCalc20 for breakers
    int judgeBy = 0;       // system.i_cdv_type
    bool autoTestV = false;     // system.auto_testv
};
BkSettings readBkSettings(db::DataSession &s);

// Whether the boxes of column c are shown (the 60 s column always).
bool bkColumnShown(const BkSettings &in, BkColumn c);
// The column the fill starts from: 10 s for fill types 1 and 6, 60 s for 2, 10 min for 5;
// none for the others.
std::optional<BkColumn> bkSourceColumn(int fillType);
// A reading box takes entries in fill type 3 and in the source column.
bool bkReadingEditable(int fillType, BkColumn c);
// A reading box is painted as the source (yellow).
bool bkReadingIsSource(int fillType, BkColumn c);
// The insulation boxes take entries in fill type 4 only.
bool bkResistanceEditable(int fillType);
// The refill button works in every fill type but 3.
bool bkRefillEnabled(int fillType);
// The reading cells the refill fills from, in order (row by the refill order, group 1 before
// group 2); empty for the fill types without a source column.
QStringList bkRefillCells(int fillType);
// The rows whose same-group test voltage follows an entered one: "usvtw" for r, "bc" for a.
QString bkVoltageFollowers(QChar row);
// The oil temperature is shown for the kind "OCB" (case and surrounding blanks ignored).
bool bkShowsOilTemperature(const QString &kind);
// The average of the non-zero values, 0 when both are 0.
double bkAverage(double first, double second);
// The number a custom-layout tick takes: 1 when none was chosen, else the one kept.
int bkTickedNumber(int current);

// The grades of every row again from their stored insulation values after a rated-voltage
// entry (T_BK.st_v in volts), when the judging voltage is the rated one and the test voltages
// follow it; otherwise nothing. A failed write is the failure.
[[nodiscard]] base::Status bkRegradeRated(db::DataSession &s);
// Writes projects.fill_type of the case row at once.
[[nodiscard]] base::Status writeFillType(db::DataSession &s, int fillType);

} // namespace sheets
