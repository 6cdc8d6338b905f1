#pragma once

#include "base/result.h"
#include "report/document.h"

#include <QString>

class QPainter;
class QPagedPaintDevice;

namespace report {

// Paints page `index` of doc with the painter's origin at the paper's top-left corner and
// `pixelsPerMm` device units per millimetre.
void paintPage(QPainter &painter, const Document &doc, int index, double pixelsPerMm);

// Paints every page of doc onto a paged device (a QPdfWriter, a QPrinter), one device page
// per document page, at the document's page size and without margins.
base::Status paintDocument(QPagedPaintDevice &device, const Document &doc);

// Writes doc as a PDF with its fonts embedded. The file at path is replaced only when the
// whole PDF was written; the failure names the path when it cannot be made.
base::Status writePdf(const Document &doc, const QString &path, const QString &title = QString());

} // namespace report
