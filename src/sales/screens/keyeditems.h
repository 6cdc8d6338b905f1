#pragma once

#include <QString>
#include <QTreeWidget>

namespace sales {

// The top-level entry of list whose first column holds key under Qt::UserRole; null when none.
inline QTreeWidgetItem *itemWithKey(const QTreeWidget *list, const QString &key)
{
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        if (list->topLevelItem(i)->data(0, Qt::UserRole).toString() == key)
            return list->topLevelItem(i);
    return nullptr;
}

} // namespace sales
