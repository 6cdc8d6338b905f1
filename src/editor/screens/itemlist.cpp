/*
 * Keeps the editor's items as flat rows, each found again by the key stored in the user role of
 * column 0. Qt's automatic sorting is off, so rows move only when headerClicked or sortByOrder
 * sorts them. Both work on the shared sort column and direction, while m_firstOrder remembers the
 * direction last chosen for the order column.
 */
#include "editor/screens/itemlist.h"

#include <QHash>
#include <QHeaderView>
#include <QPainter>
#include <QPixmap>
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
    // Automatic sorting would move rows while their texts are being set. With it off, header
    // clicks and the indicator have to be enabled by hand below.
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
    // Sorting compares text, so padding makes "   9" come before "  10". Longer numbers are not
    // cut.
    row->setText(ColOrder, QString::number(order).rightJustified(4));
    row->setTextAlignment(ColOrder, Qt::AlignRight | Qt::AlignVCenter);
}

QIcon ItemList::typeIcon(int type)
{
    // Icons are drawn once per type and kept for the life of the program.
    static QHash<int, QIcon> made;
    const auto it = made.constFind(type);
    if (it != made.cend())
        return *it;
    static const QColor tints[] = {QColor(30, 110, 200), QColor(220, 140, 20), QColor(40, 150, 80), QColor(150, 70, 180),
                                   QColor(200, 60, 60), QColor(20, 150, 160), QColor(120, 120, 40), QColor(90, 90, 90)};
    // Types eight apart share a tint, such as 3 and 11; the number drawn on top tells them apart.
    // The sign is dropped to keep the index within 0 to 7.
    const QColor tint = tints[(type < 0 ? -type : type) % 8];
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(tint);
    p.setPen(tint.darker());
    p.drawRect(QRectF(0.5, 0.5, 15, 15));
    p.setPen(Qt::white);
    QFont f = p.font();
    f.setPixelSize(type >= 10 || type < 0 ? 9 : 11);
    f.setBold(true);
    p.setFont(f);
    p.drawText(pm.rect(), Qt::AlignCenter, QString::number(type));
    // Painting must end before the pixmap is handed to the icon.
    p.end();
    QIcon icon(pm);
    // Giving the same picture for the selected state keeps Qt from making a tinted one.
    icon.addPixmap(pm, QIcon::Selected);
    made.insert(type, icon);
    return icon;
}

QTreeWidgetItem *ItemList::addRow(const QString &key, int order)
{
    // The constructor appends the row to the tree, which owns it; it stays last until the next
    // sort.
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
    // Only clicks on the order column are remembered, so sortByOrder returns to that direction
    // after sorting by another column.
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
