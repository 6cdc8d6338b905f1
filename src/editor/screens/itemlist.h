#pragma once

#include <QIcon>
#include <QTreeWidget>

namespace editor {

// The columns of the item list: the order number as row text, then report code, report name,
// panel name, location, result and page text.
enum ItemColumn { ColOrder = 0, ColCode, ColName, ColEqNo, ColLocation, ColResult, ColPage, ItemColumns };

// The item list `lv_eq`: several rows can be selected, each keyed by its item id; a click on a
// column header sorts by it ascending, a second click on the sort column turns the direction.
// "+" and "-" are reported to the editor, which exchanges the order numbers.
class ItemList final : public QTreeWidget
{
    Q_OBJECT
public:
    explicit ItemList(QWidget *parent = nullptr);

    // The row of item key; null when none.
    QTreeWidgetItem *row(const QString &key) const;
    static QString keyOf(const QTreeWidgetItem *row);
    // Adds a row keyed key with the order number as its text (right-aligned in 4 characters).
    QTreeWidgetItem *addRow(const QString &key, int order);
    static void setOrderText(QTreeWidgetItem *row, int order);
    // The row's small picture for a test type: a tinted square with the type number, one per type.
    static QIcon typeIcon(int type);
    // The rows in their present display order.
    QList<QTreeWidgetItem *> rows() const;
    // Sorts by the row text in the present direction of the first column.
    void sortByOrder();

    int sortColumnNow() const { return m_column; }
    Qt::SortOrder sortOrderNow() const { return m_order; }

signals:
    void plusMinus(int step);   // +1 for "+", -1 for "-"

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void headerClicked(int column);
    int m_column = ColOrder;
    Qt::SortOrder m_order = Qt::AscendingOrder;
    Qt::SortOrder m_firstOrder = Qt::AscendingOrder;
};

} // namespace editor
