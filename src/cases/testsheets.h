#pragma once

#include <QString>

#include <optional>

namespace db { class Table; }

// Rules of the test sheets that the working cursors serve: earth-resistance grades and
// standards, the choice of a user copy of an item's layout, the switch bits of t_flag, and
// the names of cached thermal pictures.
namespace cases {

// The grade of an earthing point: "G" when the measured value is at most the standard,
// else "D".
QString gndGrade(double testR, double stdR);
// The standard resistance of a kind of earthing (compared trimmed and exactly); nullopt for
// a kind the table does not know (the standard is then left as it is).
std::optional<double> gndStandard(const QString &gType);
// Writes the kind into the current T_GND row and, for a known kind, its standard; the grade
// is not recomputed. False when the row cannot be written.
bool setGndType(db::Table &gnd, const QString &gType);
// Writes a new standard or measured value into the current T_GND row and grades the row
// from both. False when the row cannot be written.
bool setGndStandard(db::Table &gnd, double stdR);
bool setGndMeasured(db::Table &gnd, double testR);

// The two user-copy choices of an item: the turns-ratio sheet (use_crpt, crpt_no; lists
// "C2-1" to "C2-6") and the earth-resistance sheet (use_d1rpt, d1rpt_no; "G1-1" to "G1-6").
enum class UserCopy { TurnsRatio, EarthResistance };
// Stores the tick and the copy number into the current T_MAIN row: a tick with no number
// (or one outside 1 to 6) stores 1; without the tick the number is kept.
bool setUserCopy(db::Table &items, UserCopy kind, bool use, int number);
// The layout name the item's choice names ("C2-3"), empty while the tick is clear.
QString userCopyName(const db::Table &items, UserCopy kind);

// Sets or clears bit (0-based) of an integer switch field of the current row (t_flag).
bool setFlagBit(db::Table &t, const QString &field, int bit, bool on);
bool flagBit(const db::Table &t, const QString &field, int bit);

// The cached file of a thermal picture: tempDir + the case id and item id + "_A." or "_B."
// + the source's extension (kind 'A' the thermal picture, 'B' the visible one).
QString hiPictureCachePath(const QString &tempDir, const QString &caseId, const QString &itemId,
                           char kind, const QString &sourcePath);

} // namespace cases
