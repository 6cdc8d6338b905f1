#pragma once

#include <QPointF>
#include <QString>
#include <QTreeWidget>

#include <functional>

class QMimeData;

// The one-line tree: one node per row of the screen's working cursor ONELINE, keyed by the
// row's id (column 0 of a node holds the name, the id is its Qt::UserRole data). The members a
// screen sets: removeid, currentid, the conversion factors and the drop handler.
namespace ui {

class treex : public QTreeWidget
{
    Q_OBJECT
public:
    explicit treex(QWidget *parent = nullptr);

    // Deletes node id and everything below it from the case's working cursors.
    std::function<void(const QString &id)> removeid;
    QString currentid;         // the node the user is working on
    double ntreefactorx = 15;  // 1440 / the screen's horizontal dots per inch
    double ntreefactory = 15;  // the same vertically
    // Receives the drops made on the tree: their source (null when the drag comes from
    // another program), data and position in the tree's viewport.
    std::function<void(QObject *source, const QMimeData *data, const QPointF &pos)> dropHandler;

    // The nodes again from ONELINE of the owning form's session: a row whose id_priv names
    // another row hangs below it, others stand at the top. The cursor's row stays.
    void fill();
    // The node of id; null when the tree has none.
    QTreeWidgetItem *node(const QString &id) const;
    static QString idOf(const QTreeWidgetItem *item);

    // Removes node id and its subtree: the node shown next is the earlier sibling, else the
    // parent (through the row's id_priv) when it is in the tree; removeid runs with the
    // session's current table kept; the chosen node is selected and clicked.
    void remove(const QString &id);
    // Measures the conversion factors from the screen the tree stands on.
    void measureFactors();
    // The highlighted drop target; null when none.
    QTreeWidgetItem *dropHighlight() const { return m_dropTarget; }
    // Clears the drop highlight (before the screen removes nodes itself).
    void clearDropHighlight() { setDropTarget(nullptr); }
    // Sets a node's text as the one its row holds, so that only the user's edit is written.
    static void setNodeText(QTreeWidgetItem *item, const QString &text);

signals:
    // The node-click handling: the screen shows node id.
    void nodeClicked(const QString &id);
    // A label edit was written into name of node id's row.
    void labelWritten(const QString &id, const QString &text);

protected:
    void dragEnterEvent(QDragEnterEvent *e) override;
    void dragMoveEvent(QDragMoveEvent *e) override;
    void dropEvent(QDropEvent *e) override;
    bool event(QEvent *e) override;

private:
    void labelEdited(QTreeWidgetItem *item, int column);
    void setDropTarget(QTreeWidgetItem *item);

    QTreeWidgetItem *m_dropTarget = nullptr;
    bool m_filling = false;
};

} // namespace ui
