#pragma once

#include "base/result.h"
#include "report/document.h"

#include <QByteArray>
#include <QString>

namespace report {

// A rendered document as plain text: Big5 bytes, one text line for each distinct top of the
// page's texts (blank lines for larger gaps, kTextLineMm each), each text at the column of its
// left edge (kTextColumnMm a byte; right-aligned and centred texts within their boxes), lines
// ending in CR LF without trailing blanks, a form feed between two pages. Lines, rectangles and
// pictures are left out; a character Big5 lacks becomes "?".
inline constexpr double kTextColumnMm = 1.8;
inline constexpr double kTextLineMm = 4.2;
QByteArray documentText(const Document &doc);

// Writes documentText(doc) to path under a temporary name, replacing path only when complete.
[[nodiscard]] base::Status writeDocumentText(const Document &doc, const QString &path);

} // namespace report
