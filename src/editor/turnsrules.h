#pragma once

#include "base/result.h"

#include <QString>

namespace db { class DataSession; }

// The value rules of the turns-ratio, winding-resistance and thermal-image sheets. They act on
// the current detail row of the item (T_TRX, T_HI) of a data session; a session without that
// row does nothing. Nothing here shows a message; a failed write is the failure.
namespace editor {

// Tap "1" to "5": its reference ratio (the high-voltage kV over the larger low-voltage value,
// times 1.732 for a "Ｙ" secondary, 0 without a secondary connection), the three ratio errors in
// per cent, and "G" for a blank grade; with a reference of 0 the errors are 0 and the grade blank.
[[nodiscard]] base::Status calc_trx(db::DataSession &s, const QString &tap);
// The grade field of a winding-resistance row: blank when all three resistances are 0, "G"
// when it was blank, else left alone.
[[nodiscard]] base::Status calc_trx2(db::DataSession &s, double hv, double lv, double lvNeutral, const QString &gradeField);

// What the thermal-image rule writes into the grade and the three texts.
struct ThermalTexts
{
    bool changed = false;   // false: nothing is written
    QString result;
    QString analysis;       // desc_img_a
    bool descriptionSet = false;
    QString description;    // desc_img, written only when descriptionSet
    QString advice;         // suggest
};
// The grade and texts of a thermal item from the tested part of phase A and the temperatures
// of A, B, C and N (0: not measured).
ThermalTexts thermalTexts(const QString &testedPart, double a, double b, double c, double n);
// thermalTexts applied to the current T_HI row.
[[nodiscard]] base::Status set_hi_desc_img(db::DataSession &s);

// The low-voltage row's grades stay as the tester enters them: these do nothing.
inline void set_rx_result(db::DataSession &) {}
inline void set_rx_w_result(db::DataSession &) {}

} // namespace editor
