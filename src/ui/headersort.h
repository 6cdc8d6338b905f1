#pragma once

#include <Qt>

class QTreeWidget;

namespace ui {

// Sorts list on a clicked column heading: a newly chosen column starts ascending, a second
// click on the sorted column reverses the order. The list starts as sorted on column in order.
void sortOnHeaderClicks(QTreeWidget *list, int column = -1, Qt::SortOrder order = Qt::AscendingOrder);

} // namespace ui
