#pragma once

#include "estimating/decimal.h"
#include "estimating/productstore.h"
#include "estimating/screens/mirel.h"

#include <QTreeWidget>

#include <optional>

class QComboBox;
class QPushButton;

namespace frame {
class ScreenRegistry;
}

namespace estimating {

// What the pickers hand chosen products to, one interface per kind of opener. The arguments
// stand in the order the openers' operations take them.

// The estimate editor (row type 1).
class EstimateItemOpener
{
public:
    virtual ~EstimateItemOpener() = default;
    // The id of the folder selected in the editor's item tree; empty when none is selected
    // (then nothing is handed over).
    virtual QString selectedFolder() const = 0;
    virtual void appendin(const QString &id, const QString &parentId, const QString &subKind, const QString &desc,
                          const QString &unit, const Decimal &qty, const Decimal &nprice, const Decimal &discount,
                          int lock, const QString &remark, int disType, int type, const QString &matNo,
                          const QString &bkid, const Decimal &cost, const QString &mfId) = 0;
    virtual void replaceitem(const QString &id, const QString &subKind, const QString &desc, const QString &unit,
                             const Decimal &price, const QString &remark, const QString &matNo, const QString &bkid,
                             const Decimal &cost, const QString &mfId) = 0;
    // After at least one row was added: the editor refreshes its grid and counts as changed.
    virtual void itemsAdded() = 0;
};

// The unit-price analysis (row type 3).
class AnalysisItemOpener
{
public:
    virtual ~AnalysisItemOpener() = default;
    virtual void appendin(const QString &desc, const QString &unit, const Decimal &qty, const Decimal &price,
                          const QString &remark, int type, const QString &matNo, const QString &bkid) = 0;
    virtual void replaceitem(const QString &id, const QString &desc, const QString &unit, const Decimal &price,
                             const QString &remark, const QString &matNo, const QString &bkid) = 0;
};

// The product editor (type -1, composition picker).
class PartOpener
{
public:
    virtual ~PartOpener() = default;
    virtual void appendin(const QString &partId, const QString &description, const QString &unit, const Decimal &qty,
                          const Decimal &price, const QString &code) = 0;
};

// The two product pickers: se_itemsel (estimate picker, for the estimate editor and the
// unit-price analysis) and se_itemsel_d (composition picker, for the product editor). Kind
// tree, filtered product list, 選取 hands the selected products to the opener; closing asks
// nothing. Deletions go through the product store with the purchase guard.
class se_itemsel : public Mirelform
{
    Q_OBJECT
public:
    explicit se_itemsel(bool composition, QWidget *parent = nullptr);
    ~se_itemsel() override;

    bool isComposition() const { return m_composition; }

    // The opening arguments: the opener (one of the interfaces above, by type), the row id
    // whose product is replaced (empty: add mode, several rows selectable), the type 1, 3 or
    // -1, and the product to preselect (estimate picker).
    void setArguments(QObject *opener, const QString &rowId, int type, const QString &preselect = QString());

    void selectNode(QTreeWidgetItem *node);
    void rebuildList();
    void refillFilter(int box);
    void refreshButtons();
    // 選取: hands every selected row's product over, in list order.
    void choose();
    void DeleteData() override;
    void showPurchases();
    // 新增 and 修改: the entry dialog for a new product (the current row's texts, else the
    // filter texts) or the current row's product; the stored product's nodes and row follow.
    void addProduct();
    void modifyProduct();
    // What follows a store of the entry dialog (record number recno, 0: nothing stored).
    void entryStored(int recno, bool isNew);
    bool queryClose() override { return true; }

    // The list's columns for a product: code, the four texts, brand, list price, factor
    // (blank for 0 and 1), quoted price.
    static QStringList columns(const ProductRow &p);
    // The quoted price: list price × factor, 0 counting as 1, unrounded.
    static Decimal quotedPrice(const ProductRow &p);

    QString kind, sub_kind;   // the node clicked last, full field widths; empty for the root
    QString id;               // the row id of replace mode
    int type = 0;

    QTreeWidget *kindtree = nullptr;
    QTreeWidget *itemlist = nullptr;
    QComboBox *filters[4] = {};   // desc1, desc2, spec1, spec2
    Mireltextbox *mat_no = nullptr;   // estimate picker only
    QPushButton *btnChoose = nullptr, *btnNew = nullptr, *btnModify = nullptr, *btnPurchases = nullptr;
    ProductStore *store() { return m_store ? &*m_store : nullptr; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildTree();
    ProductFilter currentFilter() const;
    QString currentRowId() const;

    bool m_composition;
    QObject *m_opener = nullptr;
    std::optional<ProductStore> m_store;
    bool m_filling = false;
};

// Registers se_itemsel and se_itemsel_d ("項目資料選取").
void registerPickerScreens(frame::ScreenRegistry &registry);

} // namespace estimating
