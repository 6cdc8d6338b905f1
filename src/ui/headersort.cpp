#include "ui/headersort.h"

#include <QHeaderView>
#include <QTreeWidget>

#include <memory>

namespace ui {

void sortOnHeaderClicks(QTreeWidget *list, int column, Qt::SortOrder order)
{
    struct State
    {
        int column;
        bool ascending;
    };
    auto state = std::make_shared<State>(State{column, order == Qt::AscendingOrder});
    list->header()->setSectionsClickable(true);
    list->header()->setSortIndicatorShown(true);
    QObject::connect(list->header(), &QHeaderView::sectionClicked, list, [list, state](int clicked) {
        state->ascending = clicked == state->column ? !state->ascending : true;
        state->column = clicked;
        const Qt::SortOrder now = state->ascending ? Qt::AscendingOrder : Qt::DescendingOrder;
        list->sortItems(clicked, now);
        list->header()->setSortIndicator(clicked, now);
    });
}

} // namespace ui
