#pragma once

#include "base/result.h"

#include <QByteArray>
#include <QString>

// The thermal-image sheet's rules that need no widgets: the load ratio it shows, the time it
// shows, its pictures' temporary copies and the reading of a chosen picture file.
namespace sheets {

// The load ratio of a phase: empty when the switch rating or the load is 0; else 100 × load ÷
// rating rounded to one decimal, right-aligned in five characters (" 42.0").
QString hiLoadRatio(double rating, double load);
// The seconds as a sheet shows them: two digits with a leading zero on the detailed sheet,
// plain on the short one.
QString hiSecondsText(int seconds, bool detailed);

// The kinds of a picture's temporary copies: display and plain copy of the thermal picture
// ("A", "AX") or of the visible one ("B", "BX").
struct HiPictureKinds
{
    const char *shown;
    const char *plain;
};
HiPictureKinds hiPictureKinds(bool thermal);

// Deletes every temporary copy of a picture of the item key made from sourceName: both kinds'
// copies and their "_.BMP". Files that do not stand are no failure; one that cannot be removed is.
[[nodiscard]] base::Status removeHiCopies(const QString &key, bool thermal, const QString &sourceName);

// The bytes of a chosen picture file, read whole and decoded once; fails with a message when
// the file cannot be read or is no picture within the size limits.
[[nodiscard]] base::Result<QByteArray> readPictureFile(const QString &path);

// The three-line message of a picture that cannot be prepared.
QString hiPictureFailure(const QString &eqId, const QString &eqs, const QString &sourceName);

} // namespace sheets
