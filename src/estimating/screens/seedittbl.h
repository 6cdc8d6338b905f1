#pragma once

#include "estimating/productstore.h"
#include "estimating/decimal.h"
#include "estimating/screens/mirel.h"
#include "estimating/screens/seitemsel.h"
#include "estimating/screens/unitbox.h"

#include <QTreeWidget>

#include <optional>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace frame {
class ScreenRegistry;
}

namespace estimating {

// The kind tree: accepts the product list's rows dropped on a node, showing a move pointer and
// highlighting the node under it; the drop is handed to the screen.
class KindTree : public QTreeWidget
{
    Q_OBJECT
public:
    using QTreeWidget::QTreeWidget;
    QTreeWidgetItem *highlighted() const { return m_hover; }

signals:
    void droppedOn(QTreeWidgetItem *node);

protected:
    void dragEnterEvent(QDragEnterEvent *e) override;
    void dragMoveEvent(QDragMoveEvent *e) override;
    void dragLeaveEvent(QDragLeaveEvent *e) override;
    void dropEvent(QDropEvent *e) override;

private:
    void hover(QTreeWidgetItem *item);
    QTreeWidgetItem *m_hover = nullptr;
};

// The product database editor: kind tree, filter row, product list, the panel of the selected
// product and its composition list. Every change is written to products at once, to every
// selected product; without right 13 it only browses. Delete scopes: "_ALL", "_KIND",
// "_SUB_KIND", "_LV", "_DETAIL", empty when opened.
class se_edittbl : public Mirelform, public PartOpener
{
    Q_OBJECT
public:
    explicit se_edittbl(QWidget *parent = nullptr);

    void DeleteData() override;
    void Report() override;

    // Screen state: the selected node's kind and sub-kind padded to the field widths.
    QString kind, sub_kind;
    bool isreadonly = false;
    QString removeid() const { return m_scope; }
    void setRemoveid(const QString &scope);

    // Builds the tree from the table and selects the root.
    void buildTree();
    void selectNode(QTreeWidgetItem *node);
    void rebuildList();
    // Gives the selected products the node's kind and sub-kind (refused on the root).
    void moveSelectedTo(QTreeWidgetItem *node);
    void newKind();
    void newSubKind();
    void newProduct();
    void showPurchases();
    // The ids of the selected list rows, in list order.
    QStringList selectedIds() const;
    // Refills a filter box's drop-down list (as its focus does).
    void refillFilter(int box);

    // Writes one field to every selected product (each keeps its own cost) and shows the
    // result in their rows; box (or the composition list) turns white (cyan) again.
    void upd_data(const QString &field, const db::Value &value, QWidget *box);
    // The composition picker's hand-over: a part added to the composition list with its
    // quantity and price, then the composition rewritten; a part already listed is refused.
    void appendin(const QString &partId, const QString &description, const QString &unit, const Decimal &qty,
                  const Decimal &price, const QString &code) override;
    // Writes the composition list and its sum of shown amounts as list price to every
    // selected product.
    void upd_detail();
    // Sets the quantity of composition row at from the typed text (0 without a number).
    void setQuantity(int row, const QString &typed);
    // Opens the composition picker (always on top) for the selected products; it stays open
    // until the user closes it.
    void addParts();
    void updatePrices();
    void copyInFile();
    void copyInQuotation();
    void copyIn(const QString &bomPath);
    void replaceCommand();
    // Applies the replacement dialog's result "field:text"; empty does nothing.
    void replaceWith(const QString &result);

    enum PanelBox { Code, Desc1, Desc2, Spec1, Spec2, NPrice, DiscountI, MinPrice, Discount, Brand, QuoteAmount };
    static const char *panelField(int box);   // the product field of a panel box; null for none

    KindTree *tree = nullptr;
    QComboBox *filters[4] = {};   // desc1, desc2, spec1, spec2
    QLineEdit *codeFilter = nullptr;
    QTreeWidget *lv = nullptr;
    QList<Mireltextbox *> panel;  // by PanelBox
    Mireltextbox *mat_no = nullptr;
    unit *unitBox = nullptr;
    QPushButton *btnNew = nullptr, *btnNewKind = nullptr, *btnNewSub = nullptr, *btnPurchases = nullptr;
    QPushButton *btnAddPart = nullptr, *btnUpdatePrices = nullptr, *btnCopyIn = nullptr, *btnCopyQuote = nullptr,
                *btnReplace = nullptr;
    QTreeWidget *details = nullptr;   // code, description, unit, quantity, price, amount
    static QColor differs() { return QColor(255, 255, 0); }
    static QColor detailColour() { return QColor(0, 255, 255); }

    ProductStore *store() { return m_store ? &*m_store : nullptr; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QTreeWidgetItem *root() const { return tree->topLevelItemCount() ? tree->topLevelItem(0) : nullptr; }
    QTreeWidgetItem *addNode(QTreeWidgetItem *parent, const QString &text);
    void renamed(QTreeWidgetItem *node);
    void showSelection();
    QString shownId() const;
    void panelChanged(int box);
    void fillDetails(const QString &detail);
    void paintBox(QWidget *box, const QColor &colour);
    void showCostBoxes();
    // Opens a screen of the registry with this screen's always-on-top switched off meanwhile;
    // the session's current table comes back afterwards.
    void openWithoutOnTop(const QString &name);
    void fillRow(QTreeWidgetItem *row, const ProductRow &p);
    ProductFilter currentFilter() const;
    QString padKind(const QString &s) const;
    QString padSub(const QString &s) const;

    std::optional<ProductStore> m_store;
    QString m_scope;
    QString m_lastCode;
    bool m_filling = false;
    bool m_nodeChanged = false; // the current node changed since the last press
};

// Registers se_edittbl ("資料庫編輯").
void registerProductScreens(frame::ScreenRegistry &registry);

} // namespace estimating
