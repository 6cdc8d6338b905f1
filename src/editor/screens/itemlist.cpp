#include "editor/screens/itemlist.h"

#include <QHeaderView>
#include <QKeyEvent>

namespace editor {

ItemList::ItemList(QWidget *parent) : QTreeWidget(parent)
{
    setObjectName(QStringLiteral("lv_eq"));
    setColumnCount(ItemColumns);
    setHeaderLabels({QStringLiteral("序"), QStringLiteral("代碼"), QStringLiteral("報表名稱"), QStringLiteral("盤面名稱"),
                     QStringLiteral("檢測地點"), QStringLiteral("結果"), QStringLiteral("頁次")});
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSortingEnabled(false);
    header()->setSectionsClickable(true);
    header()->setSortIndicatorShown(true);
    header()->setSortIndicator(ColOrder, Qt::AscendingOrder);
    connect(header(), &QHeaderView::sectionClicked, this, &ItemList::headerClicked);
}

QString ItemList::keyOf(const QTreeWidgetItem *row)
{
    return row ? row->data(0, Qt::UserRole).toString() : QString();
}

QTreeWidgetItem *ItemList::row(const QString &key) const
{
    for (int i = 0; i < topLevelItemCount(); ++i)
        if (keyOf(topLevelItem(i)) == key)
            return topLevelItem(i);
    return nullptr;
}

void ItemList::setOrderText(QTreeWidgetItem *row, int order)
{
    row->setText(ColOrder, QString::number(order).rightJustified(4));
    row->setTextAlignment(ColOrder, Qt::AlignRight | Qt::AlignVCenter);
}

QTreeWidgetItem *ItemList::addRow(const QString &key, int order)
{
    auto *r = new QTreeWidgetItem(this);
    r->setData(0, Qt::UserRole, key);
    setOrderText(r, order);
    return r;
}

QList<QTreeWidgetItem *> ItemList::rows() const
{
    QList<QTreeWidgetItem *> out;
    for (int i = 0; i < topLevelItemCount(); ++i)
        out << topLevelItem(i);
    return out;
}

void ItemList::sortByOrder()
{
    m_column = ColOrder;
    m_order = m_firstOrder;
    sortItems(ColOrder, m_order);
    header()->setSortIndicator(ColOrder, m_order);
}

void ItemList::headerClicked(int column)
{
    if (column == m_column)
        m_order = m_order == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
    else
        m_order = Qt::AscendingOrder;
    m_column = column;
    if (column == ColOrder)
        m_firstOrder = m_order;
    sortItems(m_column, m_order);
    header()->setSortIndicator(m_column, m_order);
}

void ItemList::keyPressEvent(QKeyEvent *event)
{
    if (event->text() == QLatin1String("+")) {
        emit plusMinus(1);
        return;
    }
    if (event->text() == QLatin1String("-")) {
        emit plusMinus(-1);
        return;
    }
    QTreeWidget::keyPressEvent(event);
}

} // namespace editor
