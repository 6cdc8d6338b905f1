/*
 * Lets the user find products through a category tree and text filters and hands the chosen ones
 * to the screen that opened the picker. One class serves two variants: the full picker, which can
 * also add, change and delete products, and a smaller one for choosing the parts of a composition.
 * A click in the tree sets the category, currentFilter joins it with the typed texts, and
 * rebuildList fills the list from the store. setArguments has to run before choose, because the
 * opener, the row id and the type decide where the products go and whether they are added or
 * replace a row. If the store could not be opened, the screen still appears, but the methods that
 * need it return early.
 */
#include "estimating/screens/seitemsel.h"

#include "estimating/screens/seaddtable.h"

#include "catalog/catalog.h"
#include "common/messages.h"
#include "common/prompt.h"
#include "common/recordid.h"
#include "db/big5.h"
#include "db/storedtext.h"
#include "estimating/estimate.h"
#include "estimating/printtexts.h"
#include "frame/datafolder.h"
#include "frame/environment.h"
#include "frame/globals.h"
#include "frame/rights.h"
#include "frame/screens/mainwindow.h"
#include "frame/screens/screenregistry.h"
#include "ui/listlayout.h"
#include "ui/mireltoolbar.h"
#include "ui/screenhost.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace estimating {

namespace {

// Data kept on the category tree's nodes. KindRole has the same number as the Qt::UserRole that
// holds the product id in itemlist; the two do not clash because they belong to different trees.
enum Role { KindRole = Qt::UserRole, SubRole, LevelRole };
// Same order as the four filter boxes; refillFilter and addProduct use a box number as index here.
const char *const kFilterFields[4] = {"desc1", "desc2", "spec1", "spec2"};

Decimal decimalOf(double v, int places)
{
    base::Result<Decimal> d = Decimal::parse(QString::number(v, 'f', places));
    return d.ok() ? d.value() : Decimal();
}

// Turns 1234.5 into "1,234.50" with blanks in front up to 13 characters. Longer figures are not
// cut.
QString money(const Decimal &v)
{
    return QLocale(QLocale::English).toString(v.toString(2).toDouble(), 'f', 2).rightJustified(13);
}

// Width of the remark field that the maker's text must fit when a product is handed over by
// choose. It is 0 when the table or the field is not in the catalog.
int remarkWidth()
{
    const catalog::TableDef *bom = catalog::Catalog::instance().table(QStringLiteral("bom"));
    if (!bom)
        return 0;
    const db::Structure s = bom->structure();
    const int i = s.indexOf(QStringLiteral("remark"));
    return i < 0 ? 0 : s.field(i).width;
}

} // namespace

// One text per list column, in the order of the header labels set in the constructor. A discount
// of 0 or 1 changes nothing in the price and is shown as a blank.
QStringList se_itemsel::columns(const ProductRow &p)
{
    const bool noFactor = p.discount == 0 || p.discount == 1;
    return {p.code,  p.desc1, p.desc2, p.spec1, p.spec2, p.brand, money(decimalOf(p.nprice, 2)),
            noFactor ? QStringLiteral(" ") : QString::number(p.discount, 'f', 5), money(quotedPrice(p))};
}

// The product is not rounded here: 99.99 × 0.85 gives 84.9915, which the list shows as 84.99 while
// choose hands over the full value.
Decimal se_itemsel::quotedPrice(const ProductRow &p)
{
    return decimalOf(p.nprice, 2) * (p.discount == 0 ? Decimal(1) : decimalOf(p.discount, 5));
}

// The composition variant gets no code filter and no buttons for new, modify or purchases, which
// is why other methods test those pointers before using them.
se_itemsel::se_itemsel(bool composition, QWidget *parent)
    : Mirelform(composition ? QStringLiteral("SE_ITEMSEL_D") : QStringLiteral("SE_ITEMSEL"), parent),
      m_composition(composition)
{
    setWindowTitle(QStringLiteral("項目資料選取"));
    toolbarcontrolstring = QStringLiteral("D|");
    setWritesThrough(true);
    resize(900, 520);

    base::Result<ProductStore> s = ProductStore::openInDataFolder(session());
    if (s.ok())
        m_store.emplace(std::move(s).value());
    else
        common::Alert(s.error());

    const QFont listFont = estimatingListFont(font());
    auto *outer = new QHBoxLayout(body());
    kindtree = new QTreeWidget(body());
    kindtree->setHeaderHidden(true);
    kindtree->setFont(listFont);
    kindtree->setFixedWidth(220);
    outer->addWidget(kindtree);
    auto *right = new QVBoxLayout;
    outer->addLayout(right, 1);

    auto *filterRow = new QGridLayout;
    right->addLayout(filterRow);
    const QString nameLabel = composition ? QStringLiteral("名稱") : QStringLiteral("過濾名稱");
    const QString specLabel = composition ? QStringLiteral("規格") : QStringLiteral("過濾規格");
    for (int i = 0; i < 4; ++i) {
        filterRow->addWidget(new QLabel(i < 2 ? nameLabel : specLabel, body()), i / 2, (i % 2) * 2);
        filters[i] = new QComboBox(body());
        filters[i]->setEditable(true);
        filters[i]->setInsertPolicy(QComboBox::NoInsert);
        if (!composition)
            filters[i]->setToolTip(QStringLiteral("按Tab或Enter鍵開始動作"));
        // Both the combo box and its line edit are watched, since either can be the object that
        // receives the focus event.
        filters[i]->installEventFilter(this);
        filters[i]->lineEdit()->installEventFilter(this);
        connect(filters[i]->lineEdit(), &QLineEdit::editingFinished, this, &se_itemsel::rebuildList);
        filterRow->addWidget(filters[i], i / 2, (i % 2) * 2 + 1);
    }
    if (!composition) {
        filterRow->addWidget(new QLabel(QStringLiteral("過濾代號"), body()), 2, 0);
        mat_no = new Mireltextbox(body());
        filterRow->addWidget(mat_no, 2, 1);
        mat_no->onUservalid = [this] { rebuildList(); };
    }

    itemlist = new QTreeWidget(body());
    itemlist->setRootIsDecorated(false);
    itemlist->setFont(listFont);
    itemlist->setHeaderLabels({QStringLiteral("料號"), QStringLiteral("敘述"), QString(), QStringLiteral("規格"), QString(),
                               QStringLiteral("廠商"), QStringLiteral("單價"), QStringLiteral("折扣"), QStringLiteral("報價")});
    right->addWidget(itemlist, 1);
    ui::RestoreLvColPosWi(*itemlist, composition ? QStringLiteral("lv_se_itemsel_d") : QStringLiteral("lv_se_itemsel"));

    auto *buttons = new QHBoxLayout;
    right->addLayout(buttons);
    btnChoose = new QPushButton(QStringLiteral("選取"), body());
    buttons->addWidget(btnChoose);
    connect(btnChoose, &QPushButton::clicked, this, &se_itemsel::choose);
    if (!composition) {
        btnNew = new QPushButton(QStringLiteral("新增"), body());
        btnNew->setToolTip(QStringLiteral("新增資料庫內容"));
        btnModify = new QPushButton(QStringLiteral("修改"), body());
        btnModify->setToolTip(QStringLiteral("修改資料庫內容"));
        btnPurchases = new QPushButton(QStringLiteral("查詢進貨紀錄"), body());
        // Users without the product editing right do not see the two buttons that change the
        // database.
        const bool editing = frame::UserAvalible(frame::globals(), frame::kRightProductEdit, true);
        btnNew->setVisible(editing);
        btnModify->setVisible(editing);
        for (QPushButton *b : {btnNew, btnModify, btnPurchases})
            buttons->addWidget(b);
        connect(btnPurchases, &QPushButton::clicked, this, &se_itemsel::showPurchases);
        connect(btnNew, &QPushButton::clicked, this, &se_itemsel::addProduct);
        connect(btnModify, &QPushButton::clicked, this, &se_itemsel::modifyProduct);
    }
    buttons->addStretch();

    connect(kindtree, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *now) {
        // Filling or clearing the tree by code also moves the current item; m_filling keeps that
        // from being taken for a click.
        if (now && !m_filling)
            selectNode(now);
    });
    connect(itemlist, &QTreeWidget::itemSelectionChanged, this, &se_itemsel::refreshButtons);
    connect(itemlist, &QTreeWidget::itemDoubleClicked, this, [this] { choose(); });

    if (ui::Mireltoolbar *tb = ui::mainToolbar())
        tb->removeid = QString();
    buildTree();
    // Parts can be picked only after a category is chosen, so list and filters start disabled here
    // and selectNode enables them. The full picker lists products straight away.
    if (composition) {
        itemlist->setEnabled(false);
        for (QComboBox *f : filters)
            f->setEnabled(false);
    } else {
        rebuildList();
    }
    refreshButtons();
}

se_itemsel::~se_itemsel()
{
    // Must be the same names the constructor restores from, one for each variant, or the saved
    // column layout would not be found again.
    const QString name = m_composition ? QStringLiteral("lv_se_itemsel_d") : QStringLiteral("lv_se_itemsel");
    if (!ui::SaveLvColPosWi(*itemlist, name))
        frame::recordFailure(QStringLiteral("無法寫入清單欄位設定 ") + name);
}

// Builds three levels: the root at 0, kinds at 1 and sub kinds at 2. Nodes show the plain names,
// while their roles hold them padded to the field width, the form that kind and sub_kind keep for
// filtering and comparing.
void se_itemsel::buildTree()
{
    m_filling = true;
    kindtree->clear();
    auto *root = new QTreeWidgetItem(kindtree, {QStringLiteral("資料庫")});
    root->setData(0, LevelRole, 0);
    if (m_store) {
        const int kw = m_store->width(QStringLiteral("kind"));
        const int sw = m_store->width(QStringLiteral("sub_kind"));
        const ProductKinds all = m_store->kindsAndPairs();
        QHash<QString, QTreeWidgetItem *> nodes;
        for (const QString &k : all.kinds) {
            auto *n = new QTreeWidgetItem(root, {k});
            n->setData(0, LevelRole, 1);
            n->setData(0, KindRole, db::big5PadRight(k, kw));
            nodes.insert(k, n);
        }
        // A pair whose kind has no node of its own is left out.
        for (const auto &[k, sub] : all.pairs)
            if (QTreeWidgetItem *parent = nodes.value(k)) {
                auto *n = new QTreeWidgetItem(parent, {sub});
                n->setData(0, LevelRole, 2);
                n->setData(0, KindRole, db::big5PadRight(k, kw));
                n->setData(0, SubRole, db::big5PadRight(sub, sw));
            }
    }
    root->setExpanded(true);
    m_filling = false;
}

// Tells the picker whom it serves. An empty rowId means adding, with many products at a time;
// otherwise one product replaces that row. With a preselect id the full picker also opens the
// product's category and marks its row.
void se_itemsel::setArguments(QObject *opener, const QString &rowId, int rowType, const QString &preselect)
{
    m_opener = opener;
    mainform = qobject_cast<QWidget *>(opener);
    id = rowId;
    type = rowType;
    itemlist->setSelectionMode(rowId.isEmpty() ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
    if (m_composition)
        if (QMdiSubWindow *sub = subWindow())
            sub->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    if (m_composition || preselect.isEmpty() || !m_store)
        return;
    const ProductRow p = m_store->find(preselect);
    // Without both kind and sub kind there is no tree node to go to.
    if (p.id.isEmpty() || p.kind.isEmpty() || p.subKind.isEmpty())
        return;
    QTreeWidgetItem *root = kindtree->topLevelItem(0);
    for (int i = 0; i < root->childCount(); ++i) {
        QTreeWidgetItem *k = root->child(i);
        if (k->text(0) != p.kind)
            continue;
        for (int j = 0; j < k->childCount(); ++j)
            if (k->child(j)->text(0) == p.subKind) {
                k->setExpanded(true);
                // Making the node current runs selectNode and through it rebuildList before this
                // call returns, so the rows searched next already belong to the new category.
                kindtree->setCurrentItem(k->child(j));
                for (int r = 0; r < itemlist->topLevelItemCount(); ++r)
                    if (itemlist->topLevelItem(r)->data(0, Qt::UserRole).toString() == p.id) {
                        itemlist->setCurrentItem(itemlist->topLevelItem(r));
                        refreshButtons();
                        itemlist->setFocus();
                    }
                return;
            }
    }
}

void se_itemsel::selectNode(QTreeWidgetItem *node)
{
    // The filters are emptied before the list is built, since currentFilter reads them; old texts
    // would otherwise narrow the new category.
    for (QComboBox *f : filters)
        f->setEditText(QString());
    const int level = node->data(0, LevelRole).toInt();
    // The root stands for no category, and a kind node clears sub_kind, so the list then covers
    // the whole kind.
    kind = level ? node->data(0, KindRole).toString() : QString();
    sub_kind = level == 2 ? node->data(0, SubRole).toString() : QString();
    if (level == 0) {
        itemlist->clear();
        itemlist->setEnabled(false);
        if (m_composition)
            for (QComboBox *f : filters)
                f->setEnabled(false);
    } else {
        itemlist->setEnabled(true);
        if (m_composition)
            for (QComboBox *f : filters)
                f->setEnabled(true);
        rebuildList();
    }
    refreshButtons();
}

ProductFilter se_itemsel::currentFilter() const
{
    ProductFilter f;
    f.desc1 = filters[0]->currentText();
    f.desc2 = filters[1]->currentText();
    f.spec1 = filters[2]->currentText();
    f.spec2 = filters[3]->currentText();
    f.code = mat_no ? mat_no->text() : QString();
    f.kind = kind;
    f.subKind = sub_kind;
    f.mode = m_composition ? ProductFilter::Mode::CompositionPicker : ProductFilter::Mode::EstimatePicker;
    // Upper limit on the rows fetched for one list. A product beyond it does not appear until the
    // filters are narrowed.
    f.limit = m_composition ? 200 : 2000;
    return f;
}

void se_itemsel::rebuildList()
{
    // The composition picker shows nothing until a category is set, even when a filter box
    // finishes editing.
    if (!m_store || (m_composition && kind.isEmpty()))
        return;
    const std::vector<ProductRow> rows = m_store->list(currentFilter());
    itemlist->setUpdatesEnabled(false);
    itemlist->clear();
    QList<QTreeWidgetItem *> items;
    for (const ProductRow &p : rows) {
        auto *row = new QTreeWidgetItem(columns(p));
        row->setData(0, Qt::UserRole, p.id);
        // Price, discount and quoted price are set to the right.
        for (int c = 6; c < 9; ++c)
            row->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
        items.append(row);
    }
    // The rows are collected first and inserted in one call, with painting switched off, which
    // keeps long lists quick.
    itemlist->addTopLevelItems(items);
    itemlist->setUpdatesEnabled(true);
    refreshButtons();
}

// Offers the values that fit the present filters. Clearing the box also wipes the typed text, so
// it is saved before and put back after, with the box's signals blocked to keep the refill from
// looking like user input.
void se_itemsel::refillFilter(int box)
{
    if (!m_store)
        return;
    const QString text = filters[box]->currentText();
    const QStringList values = m_store->filterValues(QLatin1String(kFilterFields[box]), currentFilter());
    QSignalBlocker block(filters[box]);
    filters[box]->clear();
    filters[box]->addItems(values);
    filters[box]->setEditText(text);
}

QString se_itemsel::currentRowId() const
{
    return itemlist->currentItem() ? itemlist->currentItem()->data(0, Qt::UserRole).toString() : QString();
}

void se_itemsel::refreshButtons()
{
    const bool current = itemlist->currentItem() != nullptr;
    const bool any = itemlist->selectionMode() == QAbstractItemView::ExtendedSelection
                         ? !itemlist->selectedItems().isEmpty() || current
                         : current;
    btnChoose->setEnabled(any);
    if (btnModify)
        btnModify->setEnabled(current);
    if (btnPurchases)
        btnPurchases->setEnabled(current);
}

// Refills a filter's choices each time it gets the focus, so they follow what the other boxes hold
// by then. The event is passed on and the box still works as usual.
bool se_itemsel::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusIn)
        for (int i = 0; i < 4; ++i)
            if (watched == filters[i] || watched == filters[i]->lineEdit())
                refillFilter(i);
    return Mirelform::eventFilter(watched, event);
}

// Delivers the picked products to the opener. Both the interface it implements and the type must
// match: 1 for an estimate, 3 for an analysis, -1 for the parts of a product. With any other
// pairing nothing is delivered.
void se_itemsel::choose()
{
    if (!m_store)
        return;
    QList<ProductRow> chosen;
    for (int i = 0; i < itemlist->topLevelItemCount(); ++i) {
        QTreeWidgetItem *row = itemlist->topLevelItem(i);
        const bool picked = itemlist->selectionMode() == QAbstractItemView::ExtendedSelection
                                ? row->isSelected()
                                : row == itemlist->currentItem();
        if (!picked)
            continue;
        // Each product is read again from the store, so the opener gets present values, and one
        // that is no longer found is skipped.
        const ProductRow p = m_store->find(row->data(0, Qt::UserRole).toString());
        if (!p.id.isEmpty())
            chosen.append(p);
    }
    const QString subKind = db::rightTrimmed(sub_kind);
    const int width = remarkWidth();
    if (auto *editor = dynamic_cast<EstimateItemOpener *>(m_opener); editor && type == 1) {
        const QString folder = editor->selectedFolder();
        if (!folder.isEmpty()) {
            for (const ProductRow &p : chosen) {
                const QString desc = GetDesc(p.desc1, p.desc2, p.spec1, p.spec2);
                const QString remark = GetMf(p.brand, width);
                // A new estimate row receives list price and discount as separate values; a
                // replaced row receives the quoted price with the discount already worked in.
                if (id.isEmpty())
                    editor->appendin(common::newId(), folder, subKind, desc, p.unit, Decimal(1), decimalOf(p.nprice, 2),
                                     decimalOf(p.discount, 5), 0, remark, 0, 1, p.code, p.id, decimalOf(p.minPrice, 2),
                                     QString());
                else
                    editor->replaceitem(id, subKind, desc, p.unit, quotedPrice(p), remark, p.code, p.id,
                                        decimalOf(p.minPrice, 2), QString());
            }
            // Told once after the whole batch, not after each product.
            if (id.isEmpty() && !chosen.isEmpty())
                editor->itemsAdded();
        }
    } else if (auto *analysis = dynamic_cast<AnalysisItemOpener *>(m_opener); analysis && type == 3) {
        for (const ProductRow &p : chosen) {
            const QString desc = GetDesc(p.desc1, p.desc2, p.spec1, p.spec2);
            const QString remark = GetMf(p.brand, width);
            if (id.isEmpty())
                analysis->appendin(desc, p.unit, Decimal(1), quotedPrice(p), remark, 3, p.code, p.id);
            else
                analysis->replaceitem(id, desc, p.unit, quotedPrice(p), remark, p.code, p.id);
        }
    } else if (auto *editorOfProducts = dynamic_cast<PartOpener *>(m_opener); editorOfProducts && type == -1) {
        // Parts go over at their list price without the discount, the same basis fillDetails uses
        // in the product editor.
        for (const ProductRow &p : chosen)
            editorOfProducts->appendin(p.id, p.desc1 + QLatin1Char(' ') + p.desc2 + QLatin1Char(' ') + p.spec1
                                                 + QLatin1Char(' ') + p.spec2,
                                       p.unit, Decimal(1), decimalOf(p.nprice, 2), p.code);
    }
    // Replacing a row is finished after one choice, while in adding mode the picker stays open for
    // more.
    if (!id.isEmpty())
        close();
}

void se_itemsel::DeleteData()
{
    if (!m_store)
        return;
    if (!frame::UserAvalible(frame::globals(), frame::kRightProductEdit))
        return;
    if (!common::Confirm(QStringLiteral("確定要刪除嗎?")))
        return;
    QStringList ids;
    for (int i = 0; i < itemlist->topLevelItemCount(); ++i)
        if (itemlist->topLevelItem(i)->isSelected())
            ids.append(itemlist->topLevelItem(i)->data(0, Qt::UserRole).toString());
    // The answer holds the ids that were not deleted; they stay in the list and the user gets one
    // message for each.
    base::Result<QStringList> kept = m_store->deleteProducts(ids);
    if (!kept.ok()) {
        common::Alert(kept.error());
        return;
    }
    for (int i = 0; i < kept.value().size(); ++i)
        common::Alert(ProductStore::purchasedMessage());
    const int deleted = int(ids.size() - kept.value().size());
    itemlist->setUpdatesEnabled(false);
    // With 15 products selected and 2 kept, 13 are gone and the list is read again. Up to 10 are
    // simply taken out of the list, which leaves the other rows where they are.
    if (deleted > 10) {
        rebuildList();
    } else {
        // Runs backwards because deleting a row moves the later ones up, and a forward loop would
        // skip some.
        for (int i = itemlist->topLevelItemCount() - 1; i >= 0; --i) {
            const QString rowId = itemlist->topLevelItem(i)->data(0, Qt::UserRole).toString();
            if (ids.contains(rowId) && !kept.value().contains(rowId))
                delete itemlist->topLevelItem(i);
        }
    }
    itemlist->setUpdatesEnabled(true);
    refreshButtons();
}

void se_itemsel::showPurchases()
{
    if (currentRowId().isEmpty() || !frame::ScreenRegistry::instance().contains(QStringLiteral("show_prod_info2")))
        return;
    db::SelectGuard keep(session());
    QWidget *holder = subWindow() ? static_cast<QWidget *>(subWindow()) : this;
    const bool onTop = holder->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
    // A window that stays on top could cover the dialog, so the flag is dropped while the dialog
    // is open and put back afterwards.
    if (onTop)
        holder->setWindowFlag(Qt::WindowStaysOnTopHint, false);
    ui::doModal(QStringLiteral("show_prod_info2"));
    if (onTop) {
        holder->setWindowFlag(Qt::WindowStaysOnTopHint, true);
        // Qt hides a window when its flags change, so it has to be shown again.
        holder->show();
    }
}

void se_itemsel::addProduct()
{
    auto *entry = qobject_cast<se_addtable *>(ui::openScreen(QStringLiteral("se_addtable")));
    if (!entry || !m_store)
        return;
    QString texts[4];
    // The entry form starts with the texts of the current product, so a similar one is quick to
    // enter. Without a current product it starts with the filter texts, cut to the width of their
    // fields.
    if (const ProductRow p = m_store->find(currentRowId()); !p.id.isEmpty()) {
        texts[0] = p.desc1, texts[1] = p.desc2, texts[2] = p.spec1, texts[3] = p.spec2;
    } else {
        for (int i = 0; i < 4; ++i)
            texts[i] = db::big5Left(filters[i]->currentText(), m_store->width(QLatin1String(kFilterFields[i])));
    }
    // Record number 0 asks for a new product; modifyProduct passes the number of an existing one.
    entry->setArguments(0, kind, sub_kind, texts[0], texts[1], texts[2], texts[3]);
    entryStored(entry->exec().toInt(), true);
}

void se_itemsel::modifyProduct()
{
    if (!m_store)
        return;
    const ProductRow p = m_store->find(currentRowId());
    if (p.id.isEmpty())
        return;
    auto *entry = qobject_cast<se_addtable *>(ui::openScreen(QStringLiteral("se_addtable")));
    if (!entry)
        return;
    entry->setArguments(p.recno, p.kind, p.subKind, p.desc1, p.desc2, p.spec1, p.spec2);
    entryStored(entry->exec().toInt(), false);
}

// Brings tree and list up to date after the entry form closes, without reading everything again. A
// record number of 0 or less means nothing was stored, and nothing changes here.
void se_itemsel::entryStored(int recno, bool isNew)
{
    if (recno <= 0 || !m_store)
        return;
    const ProductRow p = m_store->atRecno(recno);
    if (p.id.isEmpty())
        return;
    const int kw = m_store->width(QStringLiteral("kind"));
    const int sw = m_store->width(QStringLiteral("sub_kind"));
    QTreeWidgetItem *root = kindtree->topLevelItem(0);
    QTreeWidgetItem *kindNode = nullptr;
    for (int i = 0; i < root->childCount(); ++i)
        if (root->child(i)->text(0) == p.kind)
            kindNode = root->child(i);
    m_filling = true;
    // A kind or sub kind typed for the first time gets its node here, with the same padded roles
    // that buildTree sets, so that selecting it filters in the same way.
    if (!p.kind.isEmpty() && !kindNode) {
        kindNode = new QTreeWidgetItem(root, {p.kind});
        kindNode->setData(0, LevelRole, 1);
        kindNode->setData(0, KindRole, db::big5PadRight(p.kind, kw));
    }
    if (kindNode && !p.subKind.isEmpty()) {
        bool found = false;
        for (int i = 0; i < kindNode->childCount(); ++i)
            found = found || kindNode->child(i)->text(0) == p.subKind;
        if (!found) {
            auto *n = new QTreeWidgetItem(kindNode, {p.subKind});
            n->setData(0, LevelRole, 2);
            n->setData(0, KindRole, db::big5PadRight(p.kind, kw));
            n->setData(0, SubRole, db::big5PadRight(p.subKind, sw));
        }
    }
    m_filling = false;
    // Compares padded with padded, as kind and sub_kind come from the node roles. With no sub kind
    // selected this is false, and a new product then gets no row of its own.
    const bool inNode = !sub_kind.isEmpty() && db::big5PadRight(p.kind, kw) == kind
                        && db::big5PadRight(p.subKind, sw) == sub_kind;
    // Writes the texts and the product id, which later lookups such as currentRowId and choose
    // depend on.
    auto fill = [&](QTreeWidgetItem *row) {
        const QStringList cols = columns(p);
        for (int c = 0; c < cols.size(); ++c)
            row->setText(c, cols.at(c));
        row->setData(0, Qt::UserRole, p.id);
    };
    if (inNode) {
        if (isNew)
            fill(new QTreeWidgetItem(itemlist));
        else if (itemlist->currentItem())
            fill(itemlist->currentItem());
    } else if (!isNew) {
        delete itemlist->currentItem();
    }
    refreshButtons();
}

// Registers the same class under two names, which differ only in the flag given to the
// constructor. The product editor opens the second one to add parts.
void registerPickerScreens(frame::ScreenRegistry &registry)
{
    registry.add(QStringLiteral("se_itemsel"), [](QWidget *parent) -> QWidget * { return new se_itemsel(false, parent); },
                 QStringLiteral("項目資料選取"));
    registry.add(QStringLiteral("se_itemsel_d"), [](QWidget *parent) -> QWidget * { return new se_itemsel(true, parent); },
                 QStringLiteral("項目資料選取"));
}

} // namespace estimating
