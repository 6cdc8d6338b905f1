/*
 * Builds and runs a product editing screen in which a kind tree, a filter row, a product list, a
 * field panel and a composition list all work on one ProductStore. Control flows one way:
 * selecting a tree node sets the kind and sub-kind, these and the filters decide the list, and the
 * list selection fills the panel and the composition. Shared state ties the steps together:
 * m_filling silences widget signals while code fills the widgets, and m_scope records what a
 * delete would act on. Code that changes widgets under m_filling has to call selectNode or
 * showSelection itself afterwards, since the signals that normally do so were ignored.
 */
#include "estimating/screens/seedittbl.h"

#include "estimating/screens/seaddtable.h"
#include "estimating/screens/sereplace.h"

#include "common/messages.h"
#include "db/big5.h"
#include "db/storedtext.h"
#include "frame/datafolder.h"
#include "frame/globals.h"
#include "frame/rights.h"
#include "frame/screens/mainwindow.h"
#include "frame/screens/modal.h"
#include "frame/screens/screenregistry.h"
#include "ui/mireltoolbar.h"
#include "ui/screenhost.h"

#include <QComboBox>
#include <QDate>
#include <QDragEnterEvent>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSplitter>
#include <QVBoxLayout>

namespace estimating {

namespace {

// Data slots on column 0 of the tree nodes. LevelRole is 0 for the root, 1 for a kind and 2 for a
// sub-kind. The list rows use the same first slot, Qt::UserRole, for the product id, so a tree
// node and a list row must not be read with each other's meaning.
enum Role { KindRole = Qt::UserRole, SubRole, LevelRole };

// Indexed like filters[], and currentFilter() relies on the same order; reordering one means
// reordering all three.
const char *const kFilterFields[4] = {"desc1", "desc2", "spec1", "spec2"};

QString rootText() { return QStringLiteral("資料庫"); }

} // namespace

// The panel's code box: a non-blank code another product holds keeps the focus.
class CodeBox : public Mireltextbox
{
public:
    CodeBox(se_edittbl *screen, QWidget *parent) : Mireltextbox(parent), m_screen(screen) {}

protected:
    // Returning true refuses the typed code after an alert. The first selected id is passed along
    // so that the product being edited does not count as the other holder of its own code; one id
    // is enough because showSelection makes this box read-only when several rows are selected.
    bool refusesChange() override
    {
        ProductStore *store = m_screen->store();
        if (!store || !store->codeTaken(text(), m_screen->selectedIds().value(0)))
            return false;
        common::Alert(QStringLiteral("此代號已經存在!"));
        return true;
    }

private:
    se_edittbl *m_screen;
};

// Moves the highlight to item, or removes it for nullptr. Only one node is highlighted at a time,
// so the previous one gets an empty brush back first; the early return spares repainting while the
// pointer moves within one node.
void KindTree::hover(QTreeWidgetItem *item)
{
    if (m_hover == item)
        return;
    if (m_hover)
        m_hover->setBackground(0, QBrush());
    m_hover = item;
    if (m_hover)
        m_hover->setBackground(0, palette().highlight());
}

void KindTree::dragEnterEvent(QDragEnterEvent *e)
{
    e->setDropAction(Qt::MoveAction);
    e->accept();
}

void KindTree::dragMoveEvent(QDragMoveEvent *e)
{
    // Over empty space itemAt gives nullptr, which clears the highlight instead of leaving it on
    // the last node passed.
    hover(itemAt(e->position().toPoint()));
    e->setDropAction(Qt::MoveAction);
    e->accept();
}

void KindTree::dragLeaveEvent(QDragLeaveEvent *e)
{
    hover(nullptr);
    QTreeWidget::dragLeaveEvent(e);
}

void KindTree::dropEvent(QDropEvent *e)
{
    QTreeWidgetItem *node = itemAt(e->position().toPoint());
    // The highlight ends before the signal goes out, so the node is back to normal while the
    // screen moves products and possibly shows an alert.
    hover(nullptr);
    e->setDropAction(Qt::IgnoreAction); // the rows stay in the list until the screen moves them
    e->accept();
    // A drop beside the nodes is accepted but moves nothing.
    if (node)
        emit droppedOn(node);
}

se_edittbl::se_edittbl(QWidget *parent) : Mirelform(QStringLiteral("se_edittbl"), parent)
{
    setWindowTitle(QStringLiteral("資料庫編輯"));
    toolbarcontrolstring = QStringLiteral("PD|");
    setWritesThrough(true);
    setMinimumSize(942, 350);
    // Set before any widget is built, because the tree, the list, the buttons and the node flags
    // below read it as they are created.
    isreadonly = !frame::UserAvalible(frame::globals(), frame::kRightProductEdit, true);

    // If opening fails the screen still comes up: m_store stays empty, the tree gets just its
    // root, and the methods that need the store return early.
    base::Result<ProductStore> s = ProductStore::openInDataFolder(session());
    if (s.ok())
        m_store.emplace(std::move(s).value());
    else
        common::Alert(s.error());

    const QFont listFont = estimatingListFont(font());

    auto *outer = new QHBoxLayout(body());
    tree = new KindTree(body());
    tree->setHeaderHidden(true);
    tree->setFont(listFont);
    tree->setAcceptDrops(!isreadonly);
    tree->setDropIndicatorShown(false);
    tree->setEditTriggers(isreadonly ? QAbstractItemView::NoEditTriggers
                                     : QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    tree->setMinimumWidth(200);
    outer->addWidget(tree);

    auto *right = new QVBoxLayout;
    outer->addLayout(right, 1);
    auto *filterRow = new QHBoxLayout;
    right->addLayout(filterRow);
    filterRow->addWidget(new QLabel(QStringLiteral("過濾代號"), body()));
    codeFilter = new QLineEdit(body());
    filterRow->addWidget(codeFilter);
    for (int i = 0; i < 4; ++i) {
        if (i == 0 || i == 2)
            filterRow->addWidget(new QLabel(i == 0 ? QStringLiteral("過濾名稱") : QStringLiteral("過濾規格"), body()));
        filters[i] = new QComboBox(body());
        filters[i]->setEditable(true);
        filters[i]->setInsertPolicy(QComboBox::NoInsert);
        filters[i]->setToolTip(QStringLiteral("按Tab或Enter鍵開始動作"));
        // Both the combo box and its inner line edit are watched, because either can be the object
        // that receives the focus or the key press.
        filters[i]->installEventFilter(this);
        filters[i]->lineEdit()->installEventFilter(this);
        connect(filters[i]->lineEdit(), &QLineEdit::returnPressed, this, &se_edittbl::rebuildList);
        filterRow->addWidget(filters[i], 1);
    }
    codeFilter->installEventFilter(this);
    // editingFinished also fires when the box merely loses the focus, so the list is reloaded only
    // if the text differs from the one last applied.
    connect(codeFilter, &QLineEdit::editingFinished, this, [this] {
        if (codeFilter->text() != m_lastCode) {
            m_lastCode = codeFilter->text();
            rebuildList();
        }
    });

    lv = new QTreeWidget(body());
    lv->setRootIsDecorated(false);
    lv->setFont(listFont);
    lv->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lv->setDragEnabled(!isreadonly);
    lv->setDragDropMode(isreadonly ? QAbstractItemView::NoDragDrop : QAbstractItemView::DragOnly);
    lv->setDefaultDropAction(Qt::MoveAction);
    lv->setHeaderLabels({QStringLiteral("代號"), QStringLiteral("說明 / 規格"), QStringLiteral("單位"),
                         QStringLiteral("牌價"), QStringLiteral("進貨折扣"), QStringLiteral("成本單價"),
                         QStringLiteral("報價折扣"), QStringLiteral("報價金額"), QStringLiteral("廠牌")});
    lv->installEventFilter(this);
    right->addWidget(lv, 3);

    auto *panelBox = new QGridLayout;
    right->addLayout(panelBox);
    const char *const labels[] = {"代號", "說明", "", "規格", "", "牌價", "進貨折扣", "成本單價", "報價折扣", "廠牌", "報價金額"};
    // Builds the boxes in PanelBox order, since panel is indexed by that enum and labels[] follows
    // it too. A box with an empty label gets no caption and continues the field to its left.
    for (int i = 0; i <= QuoteAmount; ++i) {
        Mireltextbox *box = i == Code ? new CodeBox(this, body()) : new Mireltextbox(body());
        box->setReadOnly(true);
        box->installEventFilter(this);
        // The quote amount has no handler because it is display only; the other boxes report their
        // own index, captured by value, when an edit is accepted.
        if (i != QuoteAmount)
            box->onUservalid = [this, i] { panelChanged(i); };
        panel.append(box);
        // Five cells fill a row, and each row of cells takes two grid rows, caption above box. For
        // example NPrice is 5 and becomes cell 6, so its caption is in grid row 2 and its box in
        // row 3, both in column 1; cell 5, column 0 of the same rows, is left for the unit box.
        const int cell = i < NPrice ? i : i + 1;   // the unit box stands after the texts
        if (*labels[i])
            panelBox->addWidget(new QLabel(QString::fromUtf8(labels[i]), body()), cell / 5 * 2, cell % 5);
        panelBox->addWidget(box, cell / 5 * 2 + 1, cell % 5);
    }
    mat_no = panel.first();
    unitBox = new unit(body());
    unitBox->installEventFilter(this);
    // Trailing blanks are cut before the unit is written to the selected products.
    unitBox->onUservalid = [this] { upd_data(QStringLiteral("unit"), db::Value(db::rightTrimmed(unitBox->currentText())), unitBox); };
    panelBox->addWidget(new QLabel(QStringLiteral("單位"), body()), NPrice / 5 * 2, NPrice % 5);
    panelBox->addWidget(unitBox, NPrice / 5 * 2 + 1, NPrice % 5);

    details = new QTreeWidget(body());
    details->setRootIsDecorated(false);
    details->setFont(listFont);
    details->setHeaderLabels({QStringLiteral("代號"), QStringLiteral("說明 / 規格"), QStringLiteral("單位"),
                              QStringLiteral("數量"), QStringLiteral("牌價"), QStringLiteral("金額")});
    details->setEditTriggers(QAbstractItemView::NoEditTriggers);
    details->installEventFilter(this);
    // Edit triggers are off for the whole list, so opening the editor by hand here is what limits
    // editing to the quantity in column 3.
    connect(details, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *row, int column) {
        if (column == 3 && !isreadonly)
            details->editItem(row, 3);
    });
    // Filling the list also raises itemChanged; without the m_filling test, showing a product
    // would be taken for typing a quantity and written back.
    connect(details, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem *row, int column) {
        if (!m_filling && column == 3)
            setQuantity(details->indexOfTopLevelItem(row), row->text(3));
    });
    right->addWidget(details, 1);

    auto *buttons = new QHBoxLayout;
    right->addLayout(buttons);
    btnNew = new QPushButton(QStringLiteral("新增"), body());
    btnNewKind = new QPushButton(QStringLiteral("新增類別"), body());
    btnNewSub = new QPushButton(QStringLiteral("新增次類別"), body());
    btnAddPart = new QPushButton(QStringLiteral("新增單價分析項目"), body());
    btnUpdatePrices = new QPushButton(QStringLiteral("依據單價分析項目更新牌價"), body());
    btnCopyIn = new QPushButton(QStringLiteral("抄入"), body());
    btnCopyQuote = new QPushButton(QStringLiteral("抄入其他工程編號報價單"), body());
    btnReplace = new QPushButton(QStringLiteral("替換"), body());
    btnPurchases = new QPushButton(QStringLiteral("查詢進貨紀錄"), body());
    for (QPushButton *b : {btnNew, btnNewKind, btnNewSub, btnAddPart})
        b->setToolTip(QStringLiteral("新增資料庫內容"));
    btnUpdatePrices->setToolTip(btnUpdatePrices->text());
    btnCopyIn->setToolTip(QStringLiteral("抄入報價檔BOM之明細到資料庫中"));
    btnCopyQuote->setToolTip(btnCopyIn->toolTip());
    btnReplace->setToolTip(QStringLiteral("替換資料庫之欄位內容"));
    // These buttons change data and are off without the edit right. The purchase query stays
    // outside the loop because browsing users may use it. Later selectNode switches btnNewSub, and
    // showSelection switches btnAddPart and btnPurchases, to suit the selection.
    for (QPushButton *b : {btnNew, btnNewKind, btnNewSub, btnAddPart, btnUpdatePrices, btnCopyIn, btnCopyQuote, btnReplace}) {
        b->setEnabled(!isreadonly);
        buttons->addWidget(b);
    }
    buttons->addStretch();
    buttons->addWidget(btnPurchases);
    connect(btnAddPart, &QPushButton::clicked, this, &se_edittbl::addParts);
    connect(btnUpdatePrices, &QPushButton::clicked, this, &se_edittbl::updatePrices);
    connect(btnCopyIn, &QPushButton::clicked, this, &se_edittbl::copyInFile);
    connect(btnCopyQuote, &QPushButton::clicked, this, &se_edittbl::copyInQuotation);
    connect(btnReplace, &QPushButton::clicked, this, &se_edittbl::replaceCommand);
    connect(btnNew, &QPushButton::clicked, this, &se_edittbl::newProduct);
    connect(btnNewKind, &QPushButton::clicked, this, &se_edittbl::newKind);
    connect(btnNewSub, &QPushButton::clicked, this, &se_edittbl::newSubKind);
    connect(btnPurchases, &QPushButton::clicked, this, &se_edittbl::showPurchases);

    connect(tree, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *now) {
        // A mouse press that changes the node raises this signal before itemPressed. The flag lets
        // the press handler see that the node was just handled, so the list is not loaded twice
        // for one click.
        m_nodeChanged = true;
        if (now && !m_filling)
            selectNode(now);
    });
    // A press on the node already selected selects it again (scope, list).
    connect(tree, &QTreeWidget::itemPressed, this, [this](QTreeWidgetItem *node) {
        if (!m_nodeChanged && node == tree->currentItem() && !m_filling)
            selectNode(node);
        m_nodeChanged = false;
    });
    connect(tree, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem *node) {
        if (!m_filling)
            renamed(node);
    });
    connect(tree, &KindTree::droppedOn, this, &se_edittbl::moveSelectedTo);
    // While the list is refilled the selection changes several times; those signals are dropped
    // and the filling code calls showSelection once at the end.
    connect(lv, &QTreeWidget::itemSelectionChanged, this, [this] {
        if (!m_filling)
            showSelection();
    });

    buildTree();
    // Must follow buildTree, which selects the root and thereby sets the scope to "_ALL". With the
    // scope emptied again, DeleteData on a freshly opened screen returns at once instead of
    // offering to delete everything.
    setRemoveid(QString());
}

// Keeps the scope here and mirrors it in the main toolbar when there is one. DeleteData reads
// m_scope, not the toolbar's copy.
void se_edittbl::setRemoveid(const QString &scope)
{
    m_scope = scope;
    if (ui::Mireltoolbar *tb = ui::mainToolbar())
        tb->removeid = scope;
}

// Trims before padding, so a name that is already padded comes out the same. The width comes from
// the table's kind field; without a store the text is returned unchanged.
QString se_edittbl::padKind(const QString &s) const
{
    return m_store ? db::big5PadRight(db::rightTrimmed(s), m_store->width(QStringLiteral("kind"))) : s;
}

QString se_edittbl::padSub(const QString &s) const
{
    return m_store ? db::big5PadRight(db::rightTrimmed(s), m_store->width(QStringLiteral("sub_kind"))) : s;
}

// Creates a node one level below parent and stores its names in the data roles, where they survive
// an edit of the visible text; renamed() reads the old name from there. Setting data on a node
// already in the tree raises itemChanged, so callers hold m_filling meanwhile.
QTreeWidgetItem *se_edittbl::addNode(QTreeWidgetItem *parent, const QString &text)
{
    auto *node = new QTreeWidgetItem(parent, {text});
    const int level = parent->data(0, LevelRole).toInt() + 1;
    node->setData(0, LevelRole, level);
    // A sub-kind node carries its parent's kind as well, so a move or a rename needs just the node
    // itself.
    node->setData(0, KindRole, level == 1 ? text : parent->data(0, KindRole));
    node->setData(0, SubRole, level == 2 ? text : QString());
    if (!isreadonly)
        node->setFlags(node->flags() | Qt::ItemIsEditable);
    return node;
}

void se_edittbl::buildTree()
{
    m_filling = true;
    tree->clear();
    auto *top = new QTreeWidgetItem(tree, {rootText()});
    top->setData(0, LevelRole, 0);
    // The root is editable too, but renamed() answers an edit there with a message and puts its
    // text back.
    if (!isreadonly)
        top->setFlags(top->flags() | Qt::ItemIsEditable);
    if (m_store) {
        const ProductKinds all = m_store->kindsAndPairs();
        // Maps each kind name to its node so that the pairs find their parent without searching
        // the tree. A pair whose kind is not among the kinds is left out.
        QHash<QString, QTreeWidgetItem *> kinds;
        for (const QString &k : all.kinds)
            kinds.insert(k, addNode(top, k));
        for (const auto &[k, s] : all.pairs)
            if (QTreeWidgetItem *parent = kinds.value(k))
                addNode(parent, s);
    }
    top->setExpanded(true);
    tree->setCurrentItem(top);
    m_filling = false;
    // setCurrentItem above ran under m_filling and its signal was ignored, so the root has to be
    // selected explicitly.
    selectNode(top);
}

// Makes node the base of the screen: sets kind, sub_kind and the delete scope, then reloads the
// list. The four description and specification filters are cleared, while the code filter is kept
// and goes on narrowing the list under the new node.
void se_edittbl::selectNode(QTreeWidgetItem *node)
{
    for (QComboBox *f : filters)
        f->setEditText(QString());
    const int level = node->data(0, LevelRole).toInt();
    kind = padKind(level ? node->data(0, KindRole).toString() : QString());
    sub_kind = padSub(level == 2 ? node->data(0, SubRole).toString() : QString());
    setRemoveid(level == 0 ? QStringLiteral("_ALL") : level == 1 ? QStringLiteral("_KIND") : QStringLiteral("_SUB_KIND"));
    // The root lists no products. The list is emptied and disabled, and showSelection, finding
    // nothing selected, blanks the panel.
    if (level == 0) {
        m_filling = true;
        lv->clear();
        m_filling = false;
        lv->setEnabled(false);
        showSelection();
    } else {
        lv->setEnabled(true);
        rebuildList();
        const QList<QTreeWidgetItem *> sel = lv->selectedItems();
        // After a change of node a single product is to be shown, so a larger selection is cut
        // down to the current row.
        if (sel.size() > 1) {
            QTreeWidgetItem *keep = lv->currentItem();
            lv->clearSelection();
            if (keep)
                keep->setSelected(true);
        }
    }
    btnNewSub->setEnabled(!isreadonly && level > 0);
}

ProductFilter se_edittbl::currentFilter() const
{
    ProductFilter f;
    f.desc1 = filters[0]->currentText();
    f.desc2 = filters[1]->currentText();
    f.spec1 = filters[2]->currentText();
    f.spec2 = filters[3]->currentText();
    f.code = codeFilter->text();
    f.kind = kind;
    f.subKind = sub_kind;
    return f;
}

// Writes the texts and the id into a list row. ProductRow::columns() must give its values in the
// order of the list's header labels. The id kept on column 0 is the row's only link to its
// product.
void se_edittbl::fillRow(QTreeWidgetItem *row, const ProductRow &p)
{
    const QStringList cols = p.columns();
    for (int i = 0; i < cols.size(); ++i)
        row->setText(i, cols.at(i));
    row->setData(0, Qt::UserRole, p.id);
}

void se_edittbl::rebuildList()
{
    if (!m_store)
        return;
    // Read before the list is cleared, so that the same product can be made current again if it
    // still passes the filter; otherwise the first row is taken.
    const QString remembered = lv->currentItem() ? lv->currentItem()->data(0, Qt::UserRole).toString() : QString();
    const std::vector<ProductRow> rows = m_store->list(currentFilter());
    m_filling = true;
    lv->setVisible(false);
    lv->clear();
    QTreeWidgetItem *select = nullptr;
    QList<QTreeWidgetItem *> items;
    for (const ProductRow &p : rows) {
        auto *row = new QTreeWidgetItem;
        fillRow(row, p);
        if (p.id == remembered)
            select = row;
        items.append(row);
    }
    lv->addTopLevelItems(items);
    if (!select && !items.isEmpty())
        select = items.first();
    if (select) {
        lv->setCurrentItem(select);
        select->setSelected(true);
    }
    lv->setVisible(true);
    m_filling = false;
    showSelection();
}

// Walks the rows from top to bottom instead of using selectedItems(), which promises no order;
// callers that take the first id or reverse the list depend on this order.
QStringList se_edittbl::selectedIds() const
{
    QStringList ids;
    for (int i = 0; i < lv->topLevelItemCount(); ++i)
        if (lv->topLevelItem(i)->isSelected())
            ids.append(lv->topLevelItem(i)->data(0, Qt::UserRole).toString());
    return ids;
}

QString se_edittbl::shownId() const
{
    const QStringList ids = selectedIds();
    if (ids.isEmpty())
        return {};
    // The current row can be unselected, for instance after a Ctrl+click that takes it out of the
    // selection; then the first selected row stands for the selection.
    return lv->currentItem() && lv->currentItem()->isSelected() ? lv->currentItem()->data(0, Qt::UserRole).toString()
                                                                : ids.first();
}

// Fills the panel, the unit box and the composition list from one product, the one shownId()
// names, and sets what can be edited. With several rows selected it then compares the others with
// that product to colour the differing boxes.
void se_edittbl::showSelection()
{
    const QStringList ids = selectedIds();
    ProductRow p;
    if (m_store && !ids.isEmpty())
        p = m_store->find(shownId());
    // Tells whether a product was really found. A selected id that the store no longer finds is
    // treated like no selection: blank and disabled boxes.
    const bool any = !p.id.isEmpty();
    m_filling = true;
    const QString texts[] = {p.code, p.desc1, p.desc2, p.spec1, p.spec2};
    for (int i = Code; i <= Spec2; ++i)
        panel[i]->setValue(db::Value(texts[i]));
    const double numbers[] = {p.nprice, p.discountI, p.minPrice, p.discount};
    // Decimal places in the order of numbers[]: prices are shown with two and discounts with five.
    const int places[] = {2, 5, 2, 5};
    for (int i = NPrice; i <= Discount; ++i) {
        if (any)
            panel[i]->setValue(db::Value(numbers[i - NPrice]), places[i - NPrice]);
        else
            panel[i]->setText(QString());
    }
    panel[Brand]->setValue(db::Value(p.brand));
    if (any)
        unitBox->setitems(p.unit);
    else
        unitBox->setEditText(QString());
    unitBox->oldvalue = unitBox->currentText();
    showCostBoxes();
    for (int i = 0; i < panel.size(); ++i) {
        panel[i]->setEnabled(any);
        // The code identifies one product, so it cannot be written to a whole selection; the quote
        // amount is never typed.
        panel[i]->setReadOnly(isreadonly || i == QuoteAmount || (i == Code && ids.size() > 1));
        // Taken after the boxes are filled, so that the value kept as old is the one shown for
        // this product and not one left from the previous selection.
        panel[i]->oldvalue = panel[i]->value();
        paintBox(panel[i], Qt::white);
    }
    unitBox->setEnabled(any && !isreadonly);
    paintBox(unitBox, Qt::white);
    details->clear();
    if (any)
        fillDetails(m_store->detail(p.id));
    // Comes after fillDetails because it counts the rows. A product with a composition gets its
    // list price from the sum of the parts, so the price box is closed to typing.
    panel[NPrice]->setEnabled(any && details->topLevelItemCount() == 0);
    paintBox(details, detailColour());
    // Several rows: a box whose field differs among the selected products is yellow.
    if (ids.size() > 1 && any) {
        std::vector<ProductRow> all;
        QStringList compositions;
        for (const QString &id : ids) {
            all.push_back(m_store->find(id));
            compositions.append(m_store->detail(id));
        }
        // True if any found product differs from the shown one in the given field. With units A, A
        // and B selected and A shown, the third makes the unit box yellow. Ids that were not found
        // are skipped, as their empty rows would differ in nearly everything.
        auto differsIn = [&](auto get) {
            return std::any_of(all.begin(), all.end(), [&](const ProductRow &o) { return !o.id.isEmpty() && get(o) != get(p); });
        };
        const std::pair<int, std::function<QString(const ProductRow &)>> textFields[] = {
            {Code, [](const ProductRow &r) { return r.code; }},   {Desc1, [](const ProductRow &r) { return r.desc1; }},
            {Desc2, [](const ProductRow &r) { return r.desc2; }}, {Spec1, [](const ProductRow &r) { return r.spec1; }},
            {Spec2, [](const ProductRow &r) { return r.spec2; }}, {Brand, [](const ProductRow &r) { return r.brand; }}};
        for (const auto &[box, get] : textFields)
            if (differsIn(get))
                paintBox(panel[box], differs());
        const std::pair<int, std::function<double(const ProductRow &)>> numberFields[] = {
            {NPrice, [](const ProductRow &r) { return r.nprice; }}, {DiscountI, [](const ProductRow &r) { return r.discountI; }},
            {MinPrice, [](const ProductRow &r) { return r.minPrice; }}, {Discount, [](const ProductRow &r) { return r.discount; }}};
        for (const auto &[box, get] : numberFields)
            if (differsIn(get))
                paintBox(panel[box], differs());
        if (differsIn([](const ProductRow &r) { return r.unit; }))
            paintBox(unitBox, differs());
        const QString shownDetail = m_store->detail(p.id);
        if (std::any_of(compositions.begin(), compositions.end(), [&](const QString &d) { return d != shownDetail; }))
            paintBox(details, differs());
    }
    m_filling = false;
    btnAddPart->setEnabled(any && !isreadonly);
    btnPurchases->setEnabled(any);
}

// Called when the box gets the focus, so its drop-down follows the other filters and the node as
// they are now.
void se_edittbl::refillFilter(int box)
{
    if (!m_store)
        return;
    ProductFilter f = currentFilter();
    // Clearing and refilling the combo box replaces its edit text, so the typed text is saved here
    // and put back at the end.
    const QString text = filters[box]->currentText();
    const QStringList values = m_store->filterValues(QLatin1String(kFilterFields[box]), f);
    QSignalBlocker block(filters[box]);
    filters[box]->clear();
    filters[box]->addItems(values);
    filters[box]->setEditText(text);
}

// Follows the focus to know what a delete means: the list, the unit box and the panel stand for
// products, the composition list for its row. The tree is not watched here; its nodes set their
// scope through selectNode.
bool se_edittbl::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusIn) {
        for (int i = 0; i < 4; ++i)
            if (watched == filters[i] || watched == filters[i]->lineEdit())
                refillFilter(i);
        if (watched == lv || watched == unitBox || panel.contains(qobject_cast<Mireltextbox *>(watched)))
            setRemoveid(QStringLiteral("_LV"));
        if (watched == details)
            setRemoveid(QStringLiteral("_DETAIL"));
    } else if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // Tab applies the filter before the focus leaves. The event still goes on to the base
        // class, so Tab keeps moving the focus.
        for (QComboBox *f : filters)
            if ((watched == f || watched == f->lineEdit()) && key == Qt::Key_Tab)
                rebuildList();
    }
    return Mirelform::eventFilter(watched, event);
}

// Runs after the user has edited a node's text. The new name is already visible, so each refusal
// has to put the old one back, and undo does that under m_filling so that its own change does not
// come back here.
void se_edittbl::renamed(QTreeWidgetItem *node)
{
    const int level = node->data(0, LevelRole).toInt();
    const QString old = level == 0 ? rootText() : node->data(0, level == 1 ? KindRole : SubRole).toString();
    const QString now = db::rightTrimmed(node->text(0));
    auto undo = [&](const QString &message) {
        common::Alert(message);
        m_filling = true;
        node->setText(0, old);
        m_filling = false;
    };
    if (level == 0) {
        undo(QStringLiteral("請勿修改此根節點項目的內容"));
        return;
    }
    // itemChanged reports changes of an item's other data as well, so an unchanged name ends here
    // without a write.
    if (now == old)
        return;
    // Another node of the same parent (those not yet in the table included) holds the name.
    for (int i = 0; i < node->parent()->childCount(); ++i)
        if (node->parent()->child(i) != node && node->parent()->child(i)->text(0) == now) {
            undo(level == 1 ? QStringLiteral("此類別已經存在!\n請改用其他名稱 或 將本類別的項目搬到該類別中!")
                            : QStringLiteral("此次類別已經存在於此類別之中!\n請改用其他名稱 或 將本次類別的項目搬到該次類別中!"));
            return;
        }
    const base::Status s = level == 1 ? m_store->renameKind(old, now)
                                      : m_store->renameSubKind(node->data(0, KindRole).toString(), old, now);
    if (!s.ok()) {
        undo(s.error());
        return;
    }
    m_filling = true;
    node->setText(0, now);
    if (level == 1) {
        // The stored names follow the rename, in the sub-kind nodes too. A child left with the old
        // kind would later be renamed, or receive products, under a kind that no longer exists.
        node->setData(0, KindRole, now);
        for (int i = 0; i < node->childCount(); ++i)
            node->child(i)->setData(0, KindRole, now);
        kind = padKind(now);
    } else {
        node->setData(0, SubRole, now);
        sub_kind = padSub(now);
    }
    m_filling = false;
}

void se_edittbl::moveSelectedTo(QTreeWidgetItem *node)
{
    if (isreadonly || !m_store)
        return;
    const int level = node->data(0, LevelRole).toInt();
    if (level == 0) {
        common::Alert(QStringLiteral("不可將資料移至根節點"));
        return;
    }
    // Dropping on a kind node gives the products an empty sub-kind; dropping on a sub-kind node
    // gives them both names.
    const base::Status s = m_store->move(selectedIds(), node->data(0, KindRole).toString(),
                                         level == 2 ? node->data(0, SubRole).toString() : QString());
    if (!s.ok())
        common::Alert(s.error());
    // The current node is selected again even after a failure, so the list shows what the table
    // now holds: moved products leave it when they no longer belong to the node.
    if (QTreeWidgetItem *current = tree->currentItem())
        selectNode(current);
}

// Adds a node with a default name and writes nothing to the store. While a node with that name
// stands under the root, a second one is refused, so the first has to be renamed before another
// can be added.
void se_edittbl::newKind()
{
    if (isreadonly || !m_store)
        return;
    // Cut to the field width first and then trimmed, so the comparison uses the form in which node
    // names are kept.
    const QString name = db::rightTrimmed(db::big5Left(QStringLiteral("未命名類別"), m_store->width(QStringLiteral("kind"))));
    for (int i = 0; i < root()->childCount(); ++i)
        if (root()->child(i)->text(0) == name) {
            common::Alert(QStringLiteral("[ ") + padKind(name) + QStringLiteral(" ] 類別已經存在!"));
            return;
        }
    m_filling = true;
    QTreeWidgetItem *node = addNode(root(), name);
    tree->setCurrentItem(node);
    m_filling = false;
    selectNode(node);
}

void se_edittbl::newSubKind()
{
    QTreeWidgetItem *current = tree->currentItem();
    if (isreadonly || !m_store || !current || current->data(0, LevelRole).toInt() == 0)
        return;
    // From a sub-kind node the new one becomes its sibling, not a third level.
    QTreeWidgetItem *parent = current->data(0, LevelRole).toInt() == 2 ? current->parent() : current;
    const QString name =
        db::rightTrimmed(db::big5Left(QStringLiteral("未命名次類別"), m_store->width(QStringLiteral("sub_kind"))));
    for (int i = 0; i < parent->childCount(); ++i)
        if (parent->child(i)->text(0) == name) {
            common::Alert(QStringLiteral("[ ") + padSub(name) + QStringLiteral(" ] 次類別已經存在!"));
            return;
        }
    m_filling = true;
    QTreeWidgetItem *node = addNode(parent, name);
    parent->setExpanded(true);
    tree->setCurrentItem(node);
    m_filling = false;
    selectNode(node);
}

// Creates a product in the current kind and sub-kind, passing the current selected row, or else
// the first selected one, as the source to copy. The new row is added without asking the filters,
// so it is visible even if it does not match them.
void se_edittbl::newProduct()
{
    if (isreadonly || !m_store)
        return;
    const QStringList ids = selectedIds();
    QString source;
    if (!ids.isEmpty())
        source = lv->currentItem() && lv->currentItem()->isSelected() ? lv->currentItem()->data(0, Qt::UserRole).toString()
                                                                       : ids.first();
    base::Result<QString> id = m_store->newCopy(source, kind, sub_kind);
    if (!id.ok()) {
        common::Alert(id.error());
        return;
    }
    m_filling = true;
    auto *row = new QTreeWidgetItem(lv);
    fillRow(row, m_store->find(id.value()));
    // The list is disabled while the root is selected, and a product can be created there too.
    lv->setEnabled(true);
    lv->clearSelection();
    lv->setCurrentItem(row);
    row->setSelected(true);
    m_filling = false;
    showSelection();
    mat_no->setFocus();
}

void se_edittbl::openWithoutOnTop(const QString &name)
{
    if (!frame::ScreenRegistry::instance().contains(name))
        return;
    // Restores the session's selected table when this function returns, since the opened screen
    // may select another.
    db::SelectGuard keep(session());
    // Inside the main window the sub-window around the screen carries the window flags; standing
    // alone, the screen carries them itself.
    QWidget *holder = subWindow() ? static_cast<QWidget *>(subWindow()) : this;
    const bool onTop = holder->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
    if (onTop)
        holder->setWindowFlag(Qt::WindowStaysOnTopHint, false);
    if (frame::MainWindow *main = ui::screenWindow())
        main->runform(name);
    // Changing window flags can hide the window, so it is shown again once the flag is restored.
    if (onTop) {
        holder->setWindowFlag(Qt::WindowStaysOnTopHint, true);
        holder->show();
    }
}

void se_edittbl::showPurchases()
{
    if (selectedIds().isEmpty())
        return;
    openWithoutOnTop(QStringLiteral("show_prod_info2"));
}

void se_edittbl::Report()
{
    openWithoutOnTop(QStringLiteral("se_printg"));
}

// Deletes what m_scope names, after checking the right and asking for confirmation. The
// composition and product scopes end in their own branches; the three tree scopes share the code
// at the end.
void se_edittbl::DeleteData()
{
    if (!m_store)
        return;
    if (!frame::UserAvalible(frame::globals(), frame::kRightProductEdit))
        return;
    if (m_scope.isEmpty())
        return;
    if (!common::Confirm(QStringLiteral("確定要刪除嗎?")))
        return;
    if (m_scope == QStringLiteral("_DETAIL")) {
        // Only a row that is both current and selected is removed. upd_detail then writes the
        // remaining rows as the new composition, so the table changes along with the list.
        if (QTreeWidgetItem *row = details->currentItem(); row && row->isSelected()) {
            delete row;
            upd_detail();
        }
        return;
    }
    QTreeWidgetItem *node = tree->currentItem();
    if (m_scope == QStringLiteral("_LV")) {
        QStringList ids = selectedIds();
        // Products are deleted from the bottom of the list upwards.
        std::reverse(ids.begin(), ids.end());
        base::Result<QStringList> kept = m_store->deleteProducts(ids);
        if (!kept.ok()) {
            common::Alert(kept.error());
            return;
        }
        // The store returns the ids it did not delete. One message appears for each, and their
        // rows stay in the list.
        for (int i = 0; i < kept.value().size(); ++i)
            common::Alert(ProductStore::purchasedMessage());
        m_filling = true;
        // Counted downwards because deleting a row shifts the index of every row below it.
        for (int i = lv->topLevelItemCount() - 1; i >= 0; --i) {
            QTreeWidgetItem *row = lv->topLevelItem(i);
            const QString id = row->data(0, Qt::UserRole).toString();
            if (ids.contains(id) && !kept.value().contains(id))
                delete row;
        }
        m_filling = false;
        showSelection();
        return;
    }
    // The remaining scopes are the three set by selectNode, which also set kind and sub_kind for
    // the same node, so the values passed on belong together.
    const DeleteScope scope = m_scope == QStringLiteral("_ALL")    ? DeleteScope::All
                              : m_scope == QStringLiteral("_KIND") ? DeleteScope::Kind
                                                                   : DeleteScope::SubKind;
    const base::Status s = m_store->deleteScope(scope, kind, sub_kind);
    if (!s.ok()) {
        common::Alert(s.error());
        return;
    }
    if (scope == DeleteScope::All || !node) {
        buildTree();
        tree->setFocus();
        return;
    }
    // Determined before node is deleted, since its parent is read from it. A deleted kind hands
    // over to the root, a deleted sub-kind to its kind.
    QTreeWidgetItem *next = scope == DeleteScope::Kind ? root() : node->parent();
    // Deleting the current node makes the tree choose another by itself; m_filling keeps that
    // interim choice from loading a list.
    m_filling = true;
    delete node;
    tree->setCurrentItem(next);
    m_filling = false;
    selectNode(next);
}

void registerProductScreens(frame::ScreenRegistry &registry)
{
    registry.add(QStringLiteral("se_edittbl"), [](QWidget *parent) -> QWidget * { return new se_edittbl(parent); },
                 QStringLiteral("資料庫編輯"));
    registerReplaceScreen(registry);
    registerPickerScreens(registry);
    registerEntryScreen(registry);
    // The screens the editor opens by name that other parts of the program provide.
    const std::pair<const char *, QString> others[] = {{"se_printg", QStringLiteral("資料庫列印")},
                                                       {"show_prod_info2", QStringLiteral("商品資訊")},
                                                       {"input_quo_no", QStringLiteral("輸入工程編號")}};
    // A screen already registered under the name is kept, and a placeholder fills the gap
    // otherwise. openWithoutOnTop does nothing for a name the registry lacks.
    for (const auto &[name, title] : others)
        if (!registry.contains(QLatin1String(name)))
            registry.addPlaceholder(QLatin1String(name), title);
}

} // namespace estimating
