#pragma once

#include "base/result.h"

#include <QString>

namespace db { class DataSession; }

// Page numbering of a case report: first the result sheet (RESULT, 18 rows a page), then one
// report per item in tree order, a node's own items before those of its descendants.
namespace editor {

// The rows a printed page of an item's report holds by test type, or 0 when the type does not
// count rows (one page per item, or the item's own page count for other tests).
int rowsPerPage(int tType);
// c rows at r per page: (c + r - 1) div r; 0 rows give 0 pages.
int pagesFor(int rows, int perPage);
// The rows an earth reading counts: 2 when its equipment text without trailing blanks is longer
// than 40 Big5 bytes, else 1.
int earthRowWeight(const QString &eqs);

// Renumbers the whole case in the working cursors of s: projects.pages_pps and pages on the
// case row (the current row of `projects`), and page, pages and page_ct of every item below a
// node of the tree under rootId. Items on the root itself and items of type 0 keep their
// numbers. Every cursor's order and row and the selected table are put back. Fails when a
// cursor is not open or a row cannot be written.
[[nodiscard]] base::Status repageCase(db::DataSession &s, const QString &rootId);

} // namespace editor
