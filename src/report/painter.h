#pragma once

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
bool paintDocument(QPagedPaintDevice &device, const Document &doc, QString *error = nullptr);

// Writes doc as a PDF with its fonts embedded; false with *error when the file cannot be made.
bool writePdf(const Document &doc, const QString &path, QString *error = nullptr,
              const QString &title = QString());

} // namespace report
