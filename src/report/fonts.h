#pragma once

#include "report/layout.h"

#include <QFont>
#include <QString>

namespace report {

// Painting and measuring share one unit: 1/100 mm. makeFont() sizes fonts in that unit
// so that text measured by the renderer lays out the same on every device.
constexpr double kUnitsPerMm = 100.0;

// The installed family that prints a layout's family: the Windows CJK faces (細明體,
// 新細明體, PMingLiU, MingLiU, 標楷體, DFKai-SB, 微軟正黑體 …) map to the Noto CJK TC faces;
// any other family is returned unchanged.
QString substituteFamily(const QString &family);

// A scalable, unhinted, unkerned font for textFont, sized in 1/100 mm; simple scripts are
// drawn glyph for character, without contextual forms.
QFont makeFont(const TextFont &textFont);

} // namespace report
