/*
 * Edits an estimate stored as table rows linked by parent id, with the folders in a tree and the
 * rows of the chosen folder in a grid. The grid model holds just record numbers; it asks the
 * editor for text, colour and editability and passes typed values to editCell. NodeClick switches
 * the folder: it sets currentid, on which the page, the grid and the buttons depend, and drops the
 * marked rows. Numbers go through the Estimate object and many texts straight to its table, so
 * flush is called around direct table access and reload after rows have been added or removed.
 * Edits raise the updated flag and, where totals are affected, amountchanged; FileSave
 * recalculates if needed, writes the files and hands the total to the quotation form.
 */
#include "estimating/screens/seedit.h"

#include "common/messages.h"
#include "common/recordid.h"
#include "common/statusline.h"
#include "common/tablehelpers.h"
#include "db/session.h"
#include "db/table.h"
#include "estimating/entry.h"
#include "estimating/formula.h"
#include "estimating/printtexts.h"
#include "estimating/settings.h"
#include "estimating/totals.h"
#include "frame/environment.h"
#include "frame/globals.h"
#include "frame/screens/screenregistry.h"
#include "ui/mireltoolbar.h"
#include "ui/screenhost.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QSaveFile>
#include <QSplitter>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace estimating {

namespace {

// The three arrays are indexed by the same column number, so a new column needs an entry at the
// same place in each. Entry 9, for example, is the caption 單位成本, the name cost and the field cost.
const char *const kHeaders[se_edit::ColumnCount] = {"順序", "", "項次", "商品代號", "名稱", "保留", "單位", "前期數量", "數量",
                                                   "單位成本", "訂價", "折扣", "單價", "複價", "廠牌", "備註", "類別", "配置區域"};
// The grid's column names in display order, and the fields behind them.
const char *const kNames[se_edit::ColumnCount] = {"itemno", "BtnDesc", "itemno_c", "matno", "desc", "Reserve1",
                                                 "unit", "qty_p", "qty", "cost", "price", "discount", "oprice",
                                                 "amount", "mf", "remark", "sub_kind", "location"};
// The empty entry belongs to the button column mf. It is not looked up, because cellText returns a
// fixed text for that column and cellEditable refuses it.
const char *const kFields[se_edit::ColumnCount] = {"itemno", "type", "itemno_c", "mat_no", "desc", "reserve1",
                                                  "unit", "qty_p", "qty", "cost", "price", "discount", "oprice",
                                                  "amount", "", "remark", "sub_kind", "location"};

// cellColour uses red for the item number of a marked row and silver for the cost cell of a
// folder, which can't be typed into.
const QColor kGrey(223, 223, 223);
const QColor kSilver(192, 192, 192);
const QColor kWhite(255, 255, 255);
const QColor kRed(255, 0, 0);

// Shared by the number boxes and the grid cells, so that a value which can't be read or doesn't
// fit its field is refused with the same words.
QString refusal()
{
    return QStringLiteral("請輸入正確數值");
}

// The buttons of the type and manufacturer columns, drawn in every row.
class ButtonDelegate final : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // The button is only a picture: clicks reach the grid's clicked signal like those on other
    // cells. A row without text here, such as a formula row in the mf column, gets the plain cell
    // with its background colour. The rectangle is one pixel smaller on each side to leave the
    // cell's edge visible.
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const QString text = index.data().toString();
        if (text.isEmpty()) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        QStyleOptionButton b;
        b.rect = option.rect.adjusted(1, 1, -1, -1);
        b.text = text;
        b.state = QStyle::State_Enabled | QStyle::State_Raised;
        QApplication::style()->drawControl(QStyle::CE_PushButton, &b, painter);
    }
};

} // namespace

// ---- the model ----

SeGridModel::SeGridModel(se_edit *editor) : QAbstractTableModel(editor), m_editor(editor)
{
    // Kept as a changeable copy, because applyGridLayout replaces captions from the layout file or
    // the settings.
    for (const char *h : kHeaders)
        captions.append(QString::fromUtf8(h));
}

int SeGridModel::rowCount(const QModelIndex &parent) const
{
    // The table is flat. Qt also asks for the children of a cell, and the answer for a valid
    // parent has to be 0.
    return parent.isValid() ? 0 : int(m_rows.size());
}

int SeGridModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : se_edit::ColumnCount;
}

QVariant SeGridModel::data(const QModelIndex &index, int role) const
{
    // Record number 0 stands for "no row behind this index", and the view then gets an empty
    // value.
    const int recno = recnoAt(index.row());
    if (!recno)
        return {};
    switch (role) {
    case Qt::DisplayRole:
    // The editor opens with the same text as the cell shows, so number cells come without group
    // commas and a blank cell starts blank.
    case Qt::EditRole:
        return m_editor->cellText(recno, index.column());
    case Qt::BackgroundRole:
        return m_editor->cellColour(recno, index.column());
    case Qt::TextAlignmentRole: {
        const int c = index.column();
        // Relies on the number columns from the previous quantity to the amount lying next to each
        // other in the column order.
        if (c == se_edit::ColItemno || (c >= se_edit::ColQtyP && c <= se_edit::ColAmount))
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    }
    default:
        return {};
    }
}

bool SeGridModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    const int recno = recnoAt(index.row());
    if (role != Qt::EditRole || !recno)
        return false;
    // No dataChanged is sent from here. editCell does that through rowChanged, because one typed
    // value can alter other cells of the row.
    return m_editor->editCell(recno, index.column(), value.toString());
}

Qt::ItemFlags SeGridModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    const int recno = recnoAt(index.row());
    // The same test guards editCell, so what the grid offers for typing and what the editor
    // accepts stay in step.
    if (recno && m_editor->cellEditable(recno, index.column()))
        f |= Qt::ItemIsEditable;
    return f;
}

QVariant SeGridModel::headerData(int section, Qt::Orientation o, int role) const
{
    if (o == Qt::Horizontal && role == Qt::DisplayRole)
        return captions.value(section);
    return QAbstractTableModel::headerData(section, o, role);
}

void SeGridModel::reload()
{
    beginResetModel();
    m_rows.clear();
    // Takes the children of the editor's currentid, which must therefore be set before the call.
    // Analysis rows are left out, and without an estimate the grid is empty. The reset also drops
    // the grid's current cell.
    if (m_editor->hasEstimate())
        for (int r : m_editor->estimate().children(m_editor->currentid))
            if (m_editor->estimate().type(r) != Analysis)
                m_rows.append(r);
    endResetModel();
}

// ---- the screen ----

se_edit::se_edit(const QString &bomPath, const QString &tablesDir, QuotationForm *quotation, QWidget *parent)
    : Mirelform(QStringLiteral("se_edit"), parent), qmainform(quotation), m_bomPath(bomPath), m_tablesDir(tablesDir)
{
    setWindowTitle(bomPath);
    toolbarcontrolstring = QStringLiteral("DP");
    setMinimumSize(764, 300);

    // Set by the load when it had to add a header. The end of the constructor then marks the form
    // as changed, so that the header is saved too.
    bool headerAdded = false;
    m_loadStatus = loadEstimateTables(session(), bomPath, tablesDir, &headerAdded);
    // Remembers the state of the files as loaded; FileSave compares against it before it
    // overwrites them.
    if (!bomPath.isEmpty())
        m_stamps = fileStamps();
    if (m_loadStatus.ok()) {
        // Trouble with the settings or the product table is shown and the screen goes on without
        // them. A failure of Estimate::open instead becomes the load status and leaves m_estimate
        // empty, which the methods test through hasEstimate.
        base::Result<db::Table *> se = openSettings(session(), frame::userdir(), frame::appdir());
        if (!se.ok())
            common::Alert(se.error());
        // A reference file named at entry wins over products.dbf in the tables folder. If neither
        // exists, lookupCode can still copy from a row with the same code in the same folder.
        const QString productsPath = !entryValues().reffile.isEmpty()
                                         ? entryValues().reffile
                                         : findPathIgnoringCase(QDir(tablesDir).filePath(QStringLiteral("products.dbf")));
        if (QFileInfo::exists(productsPath)) {
            QString err;
            if (!session().open(productsPath, QStringLiteral("products"), &err, db::OpenOptions{false, true}))
                common::Alert(QStringLiteral("無法開啟 %1: %2").arg(QDir::toNativeSeparators(productsPath), err));
        }
        base::Result<Estimate> e = Estimate::open(session());
        if (e.ok())
            m_estimate.emplace(std::move(e).value());
        else
            m_loadStatus = e.failure();
    }
    if (!m_loadStatus.ok())
        common::Alert(m_loadStatus.error());
    // The screen starts at the root. The tree gets the same id as its base_id, and comparing an id
    // with base_id is how the code tells the root from a folder.
    currentid = frame::globals().base_id;

    auto *outer = new QHBoxLayout(body());
    auto *split = new QSplitter(Qt::Horizontal, body());
    outer->addWidget(split);
    Itemtree = new itemtree(split);
    Itemtree->base_id = currentid;
    Itemtree->setHeaderHidden(true);
    Itemtree->setFont(estimatingListFont(font()));
    Itemtree->setMinimumWidth(70);
    split->addWidget(Itemtree);

    auto *right = new QWidget(split);
    split->addWidget(right);
    split->setStretchFactor(1, 1);
    auto *rv = new QVBoxLayout(right);
    rv->setContentsMargins(0, 0, 0, 0);

    pages = new QStackedWidget(right);
    rv->addWidget(pages);
    // The root page.
    auto *root = new QWidget(pages);
    auto *rg = new QGridLayout(root);
    // Puts the caption in the given column and the box one to its right, so the second pair on a
    // line starts at column 2.
    auto line = [&](const QString &caption, int row, int col, const QString &name) {
        rg->addWidget(new QLabel(caption, root), row, col);
        auto *edit = new QLineEdit(root);
        edit->setObjectName(name);
        rg->addWidget(edit, row, col + 1);
        return edit;
    };
    prj_name = line(QStringLiteral("工程名稱"), 0, 0, QStringLiteral("prj_name"));
    prj_addr = line(QStringLiteral("工程地點"), 1, 0, QStringLiteral("prj_addr"));
    prj_cust = line(QStringLiteral("業主名稱"), 0, 2, QStringLiteral("prj_cust"));
    prj_no = line(QStringLiteral("工程編號"), 1, 2, QStringLiteral("prj_no"));
    Amount = line(QStringLiteral("總價(元)"), 2, 0, QStringLiteral("Amount"));
    // Customer and project number are display only here. Click focus keeps them out of the tab
    // order while their text can still be selected with the mouse.
    prj_cust->setReadOnly(true);
    prj_cust->setFocusPolicy(Qt::ClickFocus);
    prj_no->setReadOnly(true);
    prj_no->setFocusPolicy(Qt::ClickFocus);
    check_add_tax = new QCheckBox(QStringLiteral("另加營業稅"), root);
    check_add_tax->setObjectName(QStringLiteral("check_add_tax"));
    rg->addWidget(check_add_tax, 2, 2);
    tax = new QLineEdit(root);
    tax->setObjectName(QStringLiteral("tax"));
    tax->setReadOnly(true);
    rg->addWidget(tax, 2, 3);
    pages->addWidget(root);
    // The folder page.
    auto *folder = new QWidget(pages);
    auto *fg = new QGridLayout(folder);
    LabelItemNo = new QLabel(QStringLiteral("NO"), folder);
    LabelItemNo->setObjectName(QStringLiteral("LabelItemNo"));
    fg->addWidget(LabelItemNo, 0, 0, 3, 1);
    fdesc = new QLineEdit(folder);
    fdesc->setObjectName(QStringLiteral("desc"));
    fg->addWidget(fdesc, 0, 1, 1, 3);
    fg->addWidget(new QLabel(QStringLiteral("合計"), folder), 1, 1);
    famount = new QLineEdit(folder);
    famount->setObjectName(QStringLiteral("amount"));
    fg->addWidget(famount, 1, 2);
    fg->addWidget(new QLabel(QStringLiteral("備註"), folder), 2, 1);
    fremark = new QLineEdit(folder);
    fremark->setObjectName(QStringLiteral("remark"));
    fg->addWidget(fremark, 2, 2, 1, 2);
    pages->addWidget(folder);
    // The length limits come from the loaded table's structure rather than from constants. Without
    // a table or the field, the box keeps its default limit.
    if (db::Table *b = bom()) {
        const int d = b->fieldIndex(QStringLiteral("desc"));
        const int r = b->fieldIndex(QStringLiteral("remark"));
        if (d >= 0)
            fdesc->setMaxLength(b->structure().field(d).width);
        if (r >= 0)
            fremark->setMaxLength(b->structure().field(r).width);
    }

    // The item buttons.
    auto *buttons = new QHBoxLayout;
    rv->addLayout(buttons);
    // Takes the member pointer by reference and fills it, because refreshButtons later enables and
    // disables most of these buttons through the members. The slot has to be a method without
    // parameters.
    auto button = [&](QPushButton *&b, const QString &name, const QString &caption, void (se_edit::*slot)()) {
        b = new QPushButton(caption, right);
        b->setObjectName(name);
        buttons->addWidget(b);
        connect(b, &QPushButton::clicked, this, slot);
    };
    button(BtnNewItem, QStringLiteral("BtnNewItem"), QStringLiteral("新增項目"), &se_edit::openPicker);
    button(BtnNewFolder, QStringLiteral("BtnNewFolder"), QStringLiteral("新增分類"), &se_edit::addFolder);
    button(BtnNewFormula, QStringLiteral("BtnNewFormula"), QStringLiteral("公式"), &se_edit::addFormulaRow);
    button(BtnNewRemark, QStringLiteral("BtnNewRemark"), QStringLiteral("說明"), &se_edit::addRemark);
    button(BtnNewEmpty, QStringLiteral("BtnNewEmpty"), QStringLiteral("空白項目"), &se_edit::addEmptyItem);
    button(BtnNewFee, QStringLiteral("BtnNewFee"), QStringLiteral("管理費"), &se_edit::addFeeRow);
    button(BtnNewTax, QStringLiteral("BtnNewTax"), QStringLiteral("營業稅"), &se_edit::addTaxRow);
    button(BtnUp, QStringLiteral("BtnUp"), QStringLiteral("上一層"), &se_edit::goUp);
    button(BtnCut, QStringLiteral("BtnCut"), QStringLiteral("剪下"), &se_edit::cutRows);
    button(BtnCopy, QStringLiteral("BtnCopy"), QStringLiteral("複製"), &se_edit::copyRows);
    button(BtnPaste, QStringLiteral("BtnPaste"), QStringLiteral("貼上"), &se_edit::pasteRows);
    CommandCalc = new QPushButton(QStringLiteral("合計"), right);
    CommandCalc->setObjectName(QStringLiteral("CommandCalc"));
    CommandCalc->setToolTip(QStringLiteral("合計金額計算"));
    CommandCalc->setStatusTip(QStringLiteral("合計金額計算"));
    buttons->addWidget(CommandCalc);
    connect(CommandCalc, &QPushButton::clicked, this, [this] { sumamount(currentid); });
    buttons->addStretch(1);
    auto *commands = new QHBoxLayout;
    rv->addLayout(commands);
    struct Command
    {
        const char *name, *caption, *tip, *status, *screen;
    };
    // Each entry gives the object name, caption, tool tip, status tip and, last, the registry name
    // of the screen that runCommand opens.
    const Command list[] = {{"CommandDprice", "單價比對分析", "單價比對分析", "檢查比對有衝突之單價及單價分析", "se_dprice"},
                            {"CommandKprice", "統計分析", "統計分析", "依類別或區域統計分析", "se_sum"},
                            {"CommandAppend", "抄入", "抄入", "抄入其他資料庫資料", "se_append"},
                            {"CommandDiscount", "%", "設定折扣", "設定折扣", "se_discount"},
                            {"CommandDec", "畸零數", "報表單價之畸零數控制", "報表單價之畸零數控制", "se_decimal"},
                            {"Command_Import", "轉入", "其他程式資料檔轉入", "", "se_sel_import_app"},
                            {"Command_ChkCost", "成本與售價檢查", "", "", "se_chkcost"},
                            {"Command_ChkPrice", "資料庫單價比對", "", "", "se_chkprice"},
                            {"command_sys_set", "系統設定...", "", "", "se_sys"}};
    for (const Command &c : list) {
        auto *b = new QPushButton(QString::fromUtf8(c.caption), right);
        b->setObjectName(QLatin1String(c.name));
        b->setToolTip(QString::fromUtf8(c.tip));
        b->setStatusTip(QString::fromUtf8(c.status));
        commands->addWidget(b);
        // Copied into a string that the lambda captures by value, since the list itself is gone
        // when the button is clicked.
        const QString screen = QLatin1String(c.screen);
        connect(b, &QPushButton::clicked, this, [this, screen] { runCommand(screen); });
        if (screen == QLatin1String("se_sys"))
            b->setFocusPolicy(Qt::ClickFocus);
    }
    commands->addStretch(1);

    grid = new QTableView(right);
    grid->setObjectName(QStringLiteral("WorkBom"));
    model = new SeGridModel(this);
    grid->setModel(model);
    grid->verticalHeader()->setDefaultSectionSize(19);
    grid->verticalHeader()->hide();
    // The user may drag columns, so the place on the screen and the column number can differ. Cell
    // code works with the column number; only the layout methods deal with the visual position.
    grid->horizontalHeader()->setSectionsMovable(true);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    // A single click does not open an editor, which leaves it free for marking rows and for the
    // drawn buttons.
    grid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                          | QAbstractItemView::AnyKeyPressed);
    // The grid does not take ownership of a delegate, so it is passed as parent to have it deleted
    // with the grid.
    grid->setItemDelegateForColumn(ColBtnDesc, new ButtonDelegate(grid));
    grid->setItemDelegateForColumn(ColMf, new ButtonDelegate(grid));
    rv->addWidget(grid, 1);
    applyGridLayout();

    // itemClicked comes from the mouse alone. Code that selects a node with setCurrentItem
    // therefore has to call NodeClick itself, as the methods below do.
    connect(Itemtree, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *n) { NodeClick(n); });
    connect(grid, &QTableView::clicked, this, [this](const QModelIndex &i) {
        const int recno = model->recnoAt(i.row());
        if (!recno)
            return;
        // A click on the item number marks rows, with Shift and Ctrl read at that moment. A click
        // in the type column enters a folder or, on an item, opens the picker for that row.
        if (i.column() == ColItemno)
            markRow(recno, QApplication::keyboardModifiers());
        else if (i.column() == ColBtnDesc) {
            const int t = estimate().type(recno);
            if (t == Folder) {
                QTreeWidgetItem *n = Itemtree->node(estimate().id(recno));
                if (n) {
                    // Opens the branch above, so that the folder being entered is visible in the
                    // tree.
                    if (n->parent())
                        n->parent()->setExpanded(true);
                    Itemtree->setCurrentItem(n);
                    NodeClick(n);
                }
            } else if (t == Item) {
                auto *picker = qobject_cast<se_itemsel *>(ui::openScreen(QStringLiteral("se_itemsel")));
                if (picker) {
                    // Passing the row's own id tells the picker which row it is working on;
                    // openPicker passes an empty id instead.
                    picker->setArguments(this, estimate().id(recno), Item,
                                         estimate().text(recno, QStringLiteral("mat_no")));
                    (void)picker->exec();
                    model->reload();
                }
            }
        }
    });
    // Has to follow setModel, because that call creates the selection model; a different model
    // would need this connection again.
    connect(grid->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex &i) {
        const int recno = model->recnoAt(i.row());
        if (!recno)
            return;
        // The current row becomes the target of the toolbar's delete command. DeleteData falls
        // back on it when no rows are marked.
        if (ui::Mireltoolbar *t = ui::mainToolbar()) {
            t->removeid = estimate().id(recno);
            t->CommandDel()->setEnabled(true);
        }
        common::showStatus(QStringLiteral("單價比例=") + estimate().num(recno, BomNum::Fac).toString(8).rightJustified(12));
    });

    connect(prj_name, &QLineEdit::editingFinished, this, [this] {
        // editingFinished also fires when the box merely loses focus, so an unchanged text must
        // return here or the form would count as changed.
        if (!hasEstimate() || prj_name->text() == estimate().header().value(QStringLiteral("prj_name")).toString().trimmed())
            return;
        if (!estimate().header().setValue(QStringLiteral("prj_name"), db::Value(prj_name->text())))
            common::Alert(estimate().header().lastError());
        setUpdated(true);
        redraw(currentid.isEmpty() ? Itemtree->base_id : Itemtree->base_id);
    });
    connect(prj_addr, &QLineEdit::editingFinished, this, [this] {
        if (!hasEstimate() || prj_addr->text() == estimate().header().value(QStringLiteral("prj_addr")).toString().trimmed())
            return;
        if (!estimate().header().setValue(QStringLiteral("prj_addr"), db::Value(prj_addr->text())))
            common::Alert(estimate().header().lastError());
        setUpdated(true);
    });
    connect(Amount, &QLineEdit::editingFinished, this, [this] {
        if (!hasEstimate())
            return;
        // Group commas are taken out before parsing, so "1,234,567" is read as 1234567. The value
        // must fit 12 places without decimals; otherwise the box goes back to the stored total.
        QString typed = Amount->text();
        typed.remove(QLatin1Char(','));
        base::Result<Decimal> v = Decimal::parse(typed);
        if (!v.ok() || !v.value().fieldText(12, 0).ok()) {
            common::Alert(refusal());
            refreshRootPage();
            return;
        }
        // Leaving the box without a new figure must not set the lock below.
        if (v.value() == estimate().head(BaseNum::Amount))
            return;
        estimate().setHead(BaseNum::Amount, v.value());
        // Typing a total sets the bit of value 2 in the lock and keeps the others: 0 becomes 2 and
        // 1 becomes 3.
        if (!estimate().header().setValue(QStringLiteral("lock"), db::Value(estimate().headLock() | 2)))
            common::Alert(estimate().header().lastError());
        setUpdated(true);
        setAmountchanged(true);
        refreshRootPage();
        redraw(Itemtree->base_id);
    });
    // clicked is sent for the user's clicks but not for setChecked, so refreshRootPage can set the
    // box without coming back here.
    connect(check_add_tax, &QCheckBox::clicked, this, [this](bool on) {
        if (!hasEstimate())
            return;
        if (!estimate().header().setValue(QStringLiteral("add_tax"), db::Value(on ? 1 : 0)))
            common::Alert(estimate().header().lastError());
        setUpdated(true);
        refreshRootPage();
    });
    // The folder shown on this page is itself a row, so its texts take the same path through
    // editCell as a cell in the grid. At the root there is no such row and nothing happens.
    connect(fdesc, &QLineEdit::editingFinished, this, [this] {
        const int r = hasEstimate() ? estimate().recnoOf(currentid) : 0;
        if (r && fdesc->text() != estimate().text(r, QStringLiteral("desc")).trimmed())
            (void)editCell(r, ColDesc, fdesc->text());
    });
    connect(fremark, &QLineEdit::editingFinished, this, [this] {
        const int r = hasEstimate() ? estimate().recnoOf(currentid) : 0;
        if (r && fremark->text() != estimate().text(r, QStringLiteral("remark")).trimmed())
            (void)editCell(r, ColRemark, fremark->text());
    });
    connect(famount, &QLineEdit::editingFinished, this, [this] {
        const int r = hasEstimate() ? estimate().recnoOf(currentid) : 0;
        if (!r)
            return;
        QString typed = famount->text();
        typed.remove(QLatin1Char(','));
        base::Result<Decimal> v = Decimal::parse(typed);
        if (!v.ok()) {
            common::Alert(refusal());
            refreshFolderPage();
            return;
        }
        // The box shows the amount for one unit of the folder, while the row stores the whole.
        // With a folder quantity of 3, typing 1,500 stores 4500, and refreshFolderPage divides it
        // back to 1500.
        const Decimal total = v.value() * folderQty(estimate().num(r, BomNum::Qty));
        if (total == estimate().num(r, BomNum::Amount))
            return;
        (void)editCell(r, ColAmount, total.toString());
        refreshFolderPage();
    });

    if (hasEstimate()) {
        // The first build of tree, page and grid. It stands after the creation of the widgets
        // because NodeClick reaches the pages, the model and the buttons.
        regen(Itemtree->base_id);
        if (QTreeWidgetItem *n = Itemtree->node(Itemtree->base_id)) {
            Itemtree->setCurrentItem(n);
            NodeClick(n);
        }
        // The numeric columns follow the loaded widths.
        db::Table *b = bom();
        // Widths are counted as 8 pixels a character plus 4, so a quantity field of 10 places gets
        // 84 pixels. A missing field gives -1 and its column is left alone.
        auto width = [&](const char *field) {
            const int i = b->fieldIndex(QLatin1String(field));
            return i < 0 ? -1 : b->structure().field(i).width;
        };
        // Price and amount use the length of their input mask instead of the bare field width; a
        // mask of 12 characters gives 100 pixels.
        auto maskWidth = [&](const char *field) {
            const int i = b->fieldIndex(QLatin1String(field));
            if (i < 0)
                return -1;
            const db::FieldDef &d = b->structure().field(i);
            return 8 * int(GetInputMask(d.width, d.decimals).size()) + 4;
        };
        const std::pair<int, int> widths[] = {{ColQty, width("qty") < 0 ? -1 : 8 * width("qty") + 4},
                                              {ColDiscount, width("discount") < 0 ? -1 : 8 * width("discount") + 4},
                                              {ColPrice, maskWidth("price")},
                                              {ColOprice, maskWidth("price")},
                                              {ColAmount, maskWidth("amount")}};
        // Runs after applyGridLayout and so replaces the widths that it set for these columns.
        for (const auto &[col, w] : widths)
            if (w > 0)
                grid->setColumnWidth(col, w);
        if (headerAdded)
            setUpdated(true);
    }
}

se_edit::~se_edit() = default;

db::Table *se_edit::bom() const
{
    // Null as long as no estimate could be opened.
    return m_estimate ? &m_estimate->bom() : nullptr;
}

bool se_edit::showFailure(const base::Status &s)
{
    // Returns true for a failure, after showing it, so that a caller can write "if
    // (showFailure(x)) return".
    if (s.ok())
        return false;
    common::Alert(s.error());
    return true;
}

QStringList se_edit::fileStamps() const
{
    QStringList out;
    // One entry for the estimate file and one for its base file, made of size and time of last
    // change. A missing file gives an empty entry, so a file that appears or disappears counts as
    // a change too.
    for (const QString &path : {findPathIgnoringCase(m_bomPath), workBaseFile(m_bomPath)}) {
        const QFileInfo f(path);
        out.append(f.exists() ? QStringLiteral("%1/%2").arg(f.size()).arg(f.lastModified().toMSecsSinceEpoch())
                              : QString());
    }
    return out;
}

bool se_edit::filesChangedOnDisk() const
{
    // An estimate without a path has no file to compare and is never reported as changed.
    return !m_bomPath.isEmpty() && fileStamps() != m_stamps;
}

QString se_edit::customerId() const
{
    return qmainform ? qmainform->cust_id() : QString();
}

QString se_edit::newRowId() const
{
    return common::newId();
}

// ---- the tree ----

void se_edit::regen(const QString &id)
{
    // Rebuilds the whole tree for the root id, or only the branch of one folder. It reads the rows
    // the estimate holds at present, so after rows were added directly to the table a reload has
    // to come first, as in pasteRows.
    if (!hasEstimate())
        return;
    QTreeWidgetItem *sel = Itemtree->currentItem();
    // The selection is remembered by id, because the node itself may be deleted during the
    // rebuild.
    const QString selKey = sel ? sel->data(0, Qt::UserRole).toString() : QString();
    Itemtree->setEnabled(false);
    estimate().flush();
    if (id == Itemtree->base_id) {
        Itemtree->clear();
        regenx(id, 0, nullptr);
    } else if (QTreeWidgetItem *n = Itemtree->node(id)) {
        // Parent, level and position have to be read before the node is deleted.
        QTreeWidgetItem *parent = n->parent();
        const int level = Itemtree->idlevel(id);
        const int at = parent ? parent->indexOfChild(n) : 0;
        delete n;
        regenx(id, level, parent);
        if (parent) {
            // regenx adds the new node as the last child of its parent. If the folder stood
            // elsewhere, it is taken out and put back at its old index.
            QTreeWidgetItem *again = Itemtree->node(id);
            if (again && parent->indexOfChild(again) != at) {
                parent->removeChild(again);
                parent->insertChild(std::min(at, parent->childCount()), again);
            }
        }
    }
    Itemtree->setEnabled(true);
    // Selecting the node again goes through NodeClick, which also reloads the grid and clears the
    // marks. If the id no longer has a node, nothing is selected here.
    if (!selKey.isEmpty())
        if (QTreeWidgetItem *n = Itemtree->node(selKey)) {
            Itemtree->setCurrentItem(n);
            NodeClick(n);
        }
}

void se_edit::regenx(const QString &id, int level, QTreeWidgetItem *parent)
{
    // Builds the node for one id and then calls itself for each child folder; items and remarks
    // get no node. The id is kept as user data, and that is how a node is later traced back to its
    // row.
    auto *node = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(Itemtree);
    node->setData(0, Qt::UserRole, id);
    // Record number 0 asks nodeLabel for the root's label, since the root has no row of its own.
    node->setText(0, nodeLabel(estimate(), id == Itemtree->base_id ? 0 : estimate().recnoOf(id)));
    for (int r : estimate().children(id))
        if (estimate().type(r) == Folder)
            regenx(estimate().id(r), level + 1, node);
    // The root at level 0 and the folders directly below it start expanded; deeper ones start
    // closed.
    if (level < 2)
        node->setExpanded(true);
}

void se_edit::redraw(const QString &id)
{
    if (!hasEstimate())
        return;
    // Only folders and the root have nodes, so an id of another row is ignored.
    if (QTreeWidgetItem *n = Itemtree->node(id))
        n->setText(0, nodeLabel(estimate(), id == Itemtree->base_id ? 0 : estimate().recnoOf(id)));
}

void se_edit::NodeClick(QTreeWidgetItem *node)
{
    if (!node || !hasEstimate())
        return;
    const QString key = node->data(0, Qt::UserRole).toString();
    // Callers may pass a node that is not yet current. The tree's signals are blocked while it is
    // made current.
    if (Itemtree->currentItem() != node) {
        const QSignalBlocker quiet(Itemtree);
        Itemtree->setCurrentItem(node);
    }
    if (ui::Mireltoolbar *t = ui::mainToolbar()) {
        // The delete command now aims at this folder and is disabled for the root.
        t->removeid = key;
        t->CommandDel()->setEnabled(key != Itemtree->base_id);
    }
    // The order matters from here on: the page and the grid read currentid, and refreshButtons
    // needs the new row count and the cleared marks.
    currentid = key;
    estimate().flush();
    estimate().header().goTop();
    if (key == Itemtree->base_id) {
        refreshRootPage();
        // Page 0 is the root page and page 1 the folder page, in the order the constructor added
        // them.
        pages->setCurrentIndex(0);
    } else {
        refreshFolderPage();
        pages->setCurrentIndex(1);
    }
    model->reload();
    marked.clear();
    refreshButtons();
}

QString se_edit::getitemnos(QTreeWidgetItem *node) const
{
    QStringList labels;
    // Walks upwards and puts each label in front, so the list runs from the top folder down. The
    // root is left out because it has no parent.
    for (QTreeWidgetItem *n = node; n && n->parent(); n = n->parent())
        labels.prepend(n->text(0));
    return itemNumberPath(labels);
}

void se_edit::refreshRootPage()
{
    if (!hasEstimate())
        return;
    db::Table &h = estimate().header();
    prj_name->setText(h.value(QStringLiteral("prj_name")).toString().trimmed());
    prj_addr->setText(h.value(QStringLiteral("prj_addr")).toString().trimmed());
    prj_cust->setText(h.value(QStringLiteral("prj_cust")).toString().trimmed());
    prj_no->setText(h.value(QStringLiteral("prj_no")).toString().trimmed());
    const Decimal amount = estimate().head(BaseNum::Amount);
    Amount->setText(amountPicture(amount));
    QPalette p = Amount->palette();
    // Yellow shows a locked total, green one that is not locked; the folder page uses the same two
    // colours.
    p.setColor(QPalette::Base, IsLockAmount(estimate().headLock()) ? QColor(255, 255, 0) : QColor(0, 255, 0));
    Amount->setPalette(p);
    const bool addTax = int(h.value(QStringLiteral("add_tax")).toDouble()) == 1;
    check_add_tax->setChecked(addTax);
    tax->setVisible(addTax);
    // The tax is worked out from the total at each refresh, and the box is visible only while
    // add_tax is 1.
    tax->setText(amountPicture(businessTax(amount)));
}

void se_edit::refreshFolderPage()
{
    const int r = hasEstimate() ? estimate().recnoOf(currentid) : 0;
    if (!r)
        return;
    QString path = getitemnos(Itemtree->node(currentid));
    // Breaks the number after each dot: "1.2.3" becomes three lines, "1.", "2." and "3".
    path.replace(QLatin1Char('.'), QStringLiteral(".\n"));
    LabelItemNo->setText(path);
    fdesc->setText(estimate().text(r, QStringLiteral("desc")).trimmed());
    fremark->setText(estimate().text(r, QStringLiteral("remark")).trimmed());
    // The stored amount covers all units of the folder, so it is divided by the folder quantity
    // and shown without decimals. This is the reverse of the multiplication done when the box is
    // edited.
    famount->setText(amountPicture(estimate().num(r, BomNum::Amount).quotient(folderQty(estimate().num(r, BomNum::Qty)), 0)));
    QPalette p = famount->palette();
    p.setColor(QPalette::Base, IsLockAmount(estimate().lock(r)) ? QColor(255, 255, 0) : QColor(0, 255, 0));
    famount->setPalette(p);
}

void se_edit::changeEvent(QEvent *event)
{
    Mirelform::changeEvent(event);
    // The event comes both when the window gains and when it loses activation; only the gain
    // rereads the rows. A screen opened from here may have changed them in the meantime.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && hasEstimate()) {
        estimate().reload();
        model->reload();
    }
}

// ---- cells ----

namespace {

bool itemWithoutFormula(const Estimate &e, int r)
{
    // The test for rows that have a price and a discount of their own. Items with a formula are
    // left out, so cellText, cellEditable and cellColour blank, close and grey these columns for
    // them.
    return e.type(r) == Item && !e.isFormulaRow(r);
}

} // namespace

QString se_edit::cellText(int r, int c) const
{
    const Estimate &e = *m_estimate;
    const bool f = e.isFormulaRow(r);
    const int t = e.type(r);
    const bool plainItem = itemWithoutFormula(e, r);
    // Number fields are shown from their stored characters, so "   12.50" appears as 12.50 with
    // the field's own decimals. The lookup moves the table's current record, and painting a cell
    // does so too. Code that works on a record must therefore go to it first and not rely on an
    // earlier position.
    auto raw = [&](const char *field) {
        const int i = e.bom().fieldIndex(QLatin1String(field));
        if (i < 0)
            return QString();
        e.bom().goTo(r);
        const db::FieldDef &d = e.bom().structure().field(i);
        if (d.type == 'N' || d.type == 'I')
            return QString::fromLatin1(e.bom().rawField(i)).trimmed();
        return e.bom().value(i).toString().trimmed();
    };
    switch (c) {
    case ColItemno:
        return QString::number(e.itemno(r));
    case ColBtnDesc:
        // These marks are the captions of the drawn buttons: a folder, an item, and a star for
        // other types.
        return t == Folder ? QStringLiteral("▶") : t == Item ? QStringLiteral("…") : QStringLiteral("*");
    case ColMatno:
        return t == Item ? raw("mat_no") : QString();
    case ColReserve1:
    case ColSubKind:
    case ColLocation:
    case ColPrice:
        return plainItem ? raw(kFields[c]) : QString();
    case ColDiscount:
        // A zero discount is shown blank, as it means "no discount"; the price calculation treats
        // it as 1.
        return plainItem && !e.num(r, BomNum::Discount).isZero() ? raw("discount") : QString();
    case ColQty:
        return f ? QString() : e.num(r, BomNum::Qty).toString(4);
    case ColOprice:
        // Folders show a unit price as well, although it can't be typed for any row.
        return t == Folder || plainItem ? raw("oprice") : QString();
    case ColMf:
        return plainItem ? QStringLiteral("...") : QString();
    default:
        return raw(kFields[c]);
    }
}

bool se_edit::cellEditable(int r, int c) const
{
    // editCell asks this first, so these rules also hold for edits that come from the folder page
    // and not from the grid.
    const Estimate &e = *m_estimate;
    const bool f = e.isFormulaRow(r);
    const int t = e.type(r);
    switch (c) {
    case ColItemno:
    case ColDesc:
    case ColUnit:
    case ColRemark:
        return true;
    case ColItemnoC:
        // Items and folders get their number from setitemnoc, which would overwrite a typed one.
        // Remarks are passed over there and so keep what was typed.
        return t == Remark;
    case ColMatno:
        return t == Item;
    case ColReserve1:
    case ColPrice:
    case ColDiscount:
    case ColSubKind:
    case ColLocation:
        return itemWithoutFormula(e, r);
    case ColQty:
        return !f;
    case ColCost:
        // A folder's cost can't be typed; a new cost on another row leads to a cost summation over
        // the whole estimate.
        return t != Folder;
    case ColAmount:
        // The amount of a formula row and that of a remark are closed, while a folder's amount can
        // be typed and is then locked.
        return !f && t != Remark;
    default:
        return false;
    }
}

QColor se_edit::cellColour(int r, int c) const
{
    const Estimate &e = *m_estimate;
    const bool f = e.isFormulaRow(r);
    const int t = e.type(r);
    const bool plainItem = itemWithoutFormula(e, r);
    switch (c) {
    case ColItemno:
        // The mark is shown in this column alone, which is why markRow repaints just the item
        // numbers.
        return marked.contains(e.id(r)) ? kRed : kWhite;
    case ColItemnoC:
        return t == Remark ? kWhite : kGrey;
    case ColMatno:
        return t == Item ? kWhite : kGrey;
    case ColReserve1:
    case ColPrice:
    case ColDiscount:
    case ColMf:
    case ColSubKind:
    case ColLocation:
        return plainItem ? kWhite : kGrey;
    case ColQty:
        return (t == Folder || t == Item) && !f ? kWhite : kGrey;
    case ColCost:
        return t == Folder ? kSilver : kWhite;
    case ColQtyP:
    case ColOprice:
        return kGrey;
    case ColAmount:
        // The colour of an amount depends on the description and the lock as well as on the type,
        // so it can change when another cell is edited.
        return getamtcolor(e.text(r, QStringLiteral("desc")), t, e.lock(r));
    default:
        return kWhite;
    }
}

bool se_edit::editCell(int r, int c, const QString &text)
{
    // Single entry point for typed values. Each case stores its value and what follows directly
    // from it; the common end then flushes, marks the form as changed and repaints the row. A
    // false return means the value was refused.
    if (!hasEstimate() || !cellEditable(r, c))
        return false;
    Estimate &e = estimate();
    db::Table &b = e.bom();
    // Strips group commas, parses the text and checks that the value fits the width and decimals
    // of its field: "1,250.5" is read as 1250.5. On failure the message has already been shown and
    // nothing has been stored, so callers just return.
    auto number = [&](const char *field) -> std::optional<Decimal> {
        QString typed = text;
        typed.remove(QLatin1Char(','));
        base::Result<Decimal> v = Decimal::parse(typed);
        const int i = b.fieldIndex(QLatin1String(field));
        if (!v.ok() || i < 0 || !v.value().fieldText(b.structure().field(i).width, b.structure().field(i).decimals).ok()) {
            common::Alert(refusal());
            return std::nullopt;
        }
        return v.value();
    };
    // The unit price and amount of an item from its list price, discount and quantity.
    auto reprice = [&](const Decimal &qty, const Decimal &price, const Decimal &discount) {
        // A discount of 0 counts as 1. With list price 120, discount 0.85 and quantity 3, the unit
        // price is 102 and the amount 306; with discount 0 they are 120 and 360. The unit price is
        // rounded first, and the amount is built from the rounded value.
        const Decimal d = discount.isZero() ? Decimal(1) : discount;
        const Decimal oprice = (price * d).rounded(GetDec(e, price));
        e.set(r, BomNum::Oprice, oprice);
        e.set(r, BomNum::Amount, (qty * oprice).rounded(0));
    };
    bool amounts = false;
    switch (c) {
    case ColItemno: {
        std::optional<Decimal> v = number("itemno");
        if (!v)
            return false;
        const QString parent = e.parentId(r);
        QList<int> kids = e.children(parent);
        kids.removeAll(r);
        // Turns the typed number into a place among the other rows. With four others, 9 is cut
        // back to index 4 and the row goes last, while 0 goes first.
        const int at = std::clamp(int(v->toInt().value_or(1)) - 1, 0, int(kids.size()));
        kids.insert(at, r);
        // Numbers the rows anew from 1 and writes only those whose number really changes.
        for (int i = 0; i < kids.size(); ++i)
            if (e.itemno(kids.at(i)) != i + 1)
                e.set(kids.at(i), BomNum::Itemno, Decimal(i + 1));
        // The new order has to be stored and read again first, because setitemnoc goes through the
        // children in the order the estimate returns them.
        e.flush();
        e.reload();
        // Moving a folder changes the printed numbers of the rows inside it, so the levels below
        // are numbered again too. The branch of the tree is then rebuilt to show the folders in
        // their new order.
        setitemnoc(parent, GetLevel(e, parent, 1), e.header().value(QStringLiteral("notitle")).toString().trimmed(), true);
        regen(parent == Itemtree->base_id ? parent : parent);
        break;
    }
    case ColQty:
    case ColPrice:
    case ColDiscount: {
        std::optional<Decimal> v = number(kFields[c]);
        if (!v)
            return false;
        // The typed value replaces one of the three factors, and the other two come from the row
        // as stored.
        const Decimal qty = c == ColQty ? *v : e.num(r, BomNum::Qty);
        const Decimal price = c == ColPrice ? *v : e.num(r, BomNum::Price);
        const Decimal discount = c == ColDiscount ? *v : e.num(r, BomNum::Discount);
        e.set(r, c == ColQty ? BomNum::Qty : c == ColPrice ? BomNum::Price : BomNum::Discount, *v);
        // For a folder or a remark only the quantity itself is stored here, since there is no
        // price to calculate from.
        if (itemWithoutFormula(e, r))
            reprice(qty, price, discount);
        amounts = true;
        break;
    }
    case ColCost: {
        std::optional<Decimal> v = number("cost");
        if (!v)
            return false;
        e.set(r, BomNum::Cost, *v);
        // The new cost is flushed before the costs are summed from the root down. The amounts flag
        // stays off, because a cost does not alter the selling amounts.
        e.flush();
        (void)SumCost(e, Itemtree->base_id);
        break;
    }
    case ColAmount: {
        std::optional<Decimal> v = number("amount");
        if (!v)
            return false;
        e.set(r, BomNum::Amount, *v);
        if (e.type(r) == Folder) {
            // Sets the same lock bit as a typed total on the root page, which marks the folder's
            // amount as fixed by hand.
            e.setLock(r, e.lock(r) | 2);
        } else {
            // Works backwards from the amount. For 900 with quantity 10 and list price 100, the
            // unit price becomes 90 and the discount 0.9. The flush in between lets the second
            // division use the unit price just stored.
            e.setQuotient(r, BomNum::Oprice, *v, e.num(r, BomNum::Qty));
            e.flush();
            e.setQuotient(r, BomNum::Discount, e.num(r, BomNum::Oprice), e.num(r, BomNum::Price));
        }
        amounts = true;
        break;
    }
    default: {
        const char *field = kFields[c];
        b.goTo(r);
        e.flush();
        const int i = b.fieldIndex(QLatin1String(field));
        if (i < 0)
            return false;
        QString value = text;
        // A code brings other columns with it, so it is handled by lookupCode, trimmed and in
        // capitals.
        if (c == ColMatno) {
            lookupCode(r, value.trimmed().toUpper());
            amounts = true;
            break;
        }
        if (!b.setValue(i, db::Value(value))) {
            common::Alert(b.lastError());
            return false;
        }
        // A formula is part of the description, so a new text can turn an item into a formula row
        // or back. The rows are therefore read again and the totals count as changed.
        if (c == ColDesc) {
            e.reload();
            amounts = true;
        }
        break;
    }
    }
    e.flush();
    // Number writes report their failure through the estimate's status. Checking it before
    // setUpdated keeps a failed edit from counting as a change.
    if (showFailure(e.status()))
        return false;
    setUpdated(true);
    rowChanged(r);
    // Stands last because it may recalculate the whole estimate at once, depending on the
    // settings.
    if (amounts)
        setAmountchanged(true);
    return true;
}

void se_edit::lookupCode(int r, const QString &code)
{
    Estimate &e = estimate();
    db::Table &b = e.bom();
    // Stores the code and then fills the row from the first source that knows it: another row in
    // the same folder, or else the product table. An empty or unknown code leaves the other
    // columns as they were.
    e.flush();
    b.goTo(r);
    if (!b.setValue(QStringLiteral("mat_no"), db::Value(code))) {
        common::Alert(b.lastError());
        return;
    }
    if (code.isEmpty())
        return;
    // Looks only among rows with the same parent, and skips the row itself and formula rows.
    for (int o : e.children(e.parentId(r))) {
        if (o == r || e.isFormulaRow(o) || e.text(o, QStringLiteral("mat_no")).trimmed() != code)
            continue;
        // The stored characters are copied, so numbers arrive exactly as they are, without parsing
        // or rounding. Quantity and amount come along too. All of them are read while the source
        // record is current; only then does the table move to the target row.
        QList<std::pair<int, QByteArray>> copied;
        b.goTo(o);
        for (const char *f : {"sub_kind", "desc", "unit", "price", "discount", "oprice", "qty", "amount", "remark", "bkid"}) {
            const int i = b.fieldIndex(QLatin1String(f));
            if (i >= 0)
                copied.append({i, b.rawField(i)});
        }
        const int costField = b.fieldIndex(QStringLiteral("cost"));
        const int opriceField = b.fieldIndex(QStringLiteral("oprice"));
        // If the source row has a cost of zero, its unit price is copied into the cost instead.
        if (costField >= 0)
            copied.append({costField, e.num(o, BomNum::Cost).isZero() && opriceField >= 0 ? b.rawField(opriceField)
                                                                                     : b.rawField(costField)});
        b.goTo(r);
        if (!b.setRawFields(copied))
            common::Alert(b.lastError());
        e.reload();
        return;
    }
    db::Table *products = session().table(QStringLiteral("products"));
    if (!products)
        return;
    const int codeField = products->fieldIndex(QStringLiteral("mat_no"));
    if (codeField < 0)
        return;
    // Reads the product table from record 1 on; the first undeleted record with the code wins, and
    // the search ends there.
    for (int p = 1, n = products->recordCount(); p <= n; ++p) {
        if (!products->goTo(p) || products->isDeleted() || products->value(codeField).toString().trimmed() != code)
            continue;
        auto text = [&](const char *f) { return products->value(QLatin1String(f)).toString().trimmed(); };
        // Collects failures over several calls of number, so that one test covers a group of
        // fields. An unreadable number ends the lookup before the row's texts and prices are
        // touched; a missing field counts as zero.
        bool damaged = false;
        auto number = [&](const char *f) {
            const int i = products->fieldIndex(QLatin1String(f));
            if (i < 0)
                return Decimal();
            base::Result<Decimal> v = Decimal::parse(products->rawField(i));
            damaged = damaged || !v.ok();
            return v.ok() ? v.value() : Decimal();
        };
        const Decimal nprice = number("nprice"), discount = number("discount");
        if (damaged) {
            common::Alert(QStringLiteral("商品資料的數值有誤: %1").arg(code));
            return;
        }
        // A list price of 200 with a discount of 0.75 gives a unit price of 150, and a discount of
        // 0 leaves the price as it is.
        const Decimal oprice = (nprice * (discount.isZero() ? Decimal(1) : discount)).rounded(GetDec(e, nprice));
        const Decimal minPrice = number("min_price");
        if (damaged) {
            common::Alert(QStringLiteral("商品資料的數值有誤: %1").arg(code));
            return;
        }
        // The minimum price serves as the cost, and the unit price takes its place when that is
        // zero.
        const Decimal cost = minPrice.isZero() ? oprice : minPrice;
        const QString desc = GetDesc(text("desc1"), text("desc2"), text("spec1"), text("spec2"));
        const QString remark = GetMf(session(), text("mf"));
        const QString id = text("id");
        b.goTo(r);
        if (!b.setValues({{QStringLiteral("sub_kind"), text("sub_kind")},
                          {QStringLiteral("desc"), desc},
                          {QStringLiteral("remark"), remark},
                          {QStringLiteral("unit"), text("unit")}})) {
            common::Alert(b.lastError());
            return;
        }
        // Reads the new texts back before the numbers are set.
        e.reload();
        e.set(r, BomNum::Discount, discount);
        e.set(r, BomNum::Price, nprice);
        e.set(r, BomNum::Oprice, oprice);
        e.set(r, BomNum::Amount, e.num(r, BomNum::Qty) * oprice);
        e.set(r, BomNum::Cost, cost);
        e.flush();
        // The product's id is passed as the group id. If another item already carries it,
        // replaceitem takes that row's price, discount and cost instead, so that both rows agree.
        // A description containing a formula is left out of this.
        if (!HaveFm(desc))
            replaceitem(e.id(r), text("sub_kind"), desc, text("unit"), nprice, remark, code, id, cost, QString());
        return;
    }
}

void se_edit::rowChanged(int r)
{
    // A folder's tree label is redrawn along with its row.
    if (hasEstimate() && estimate().type(r) == Folder)
        redraw(estimate().id(r));
    const int row = model->rowOf(r);
    // Repaints the full row, since unit price, amount and colours can follow from an edit in
    // another column. A row outside the shown folder, such as the folder being edited on its own
    // page, has no line in the grid.
    if (row >= 0)
        emit model->dataChanged(model->index(row, 0), model->index(row, ColumnCount - 1));
}

// ---- operations ----

int se_edit::maxitemno(const QString &pid) const
{
    // Gives 0 for a folder without rows, so the next number after it is 1.
    int n = 0;
    for (int r : m_estimate->children(pid))
        n = std::max(n, m_estimate->itemno(r));
    return n;
}

void se_edit::appendin(const QString &id, const QString &parentId, const QString &subKind, const QString &desc,
                       const QString &unit, const Decimal &qty, const Decimal &nprice, const Decimal &discount, int,
                       const QString &remark, int disType, int type, const QString &matNo, const QString &bkid,
                       const Decimal &cost, const QString &)
{
    if (!hasEstimate())
        return;
    Estimate &e = estimate();
    e.flush();
    // The discount is worked into the price before the row is written: 100 with a discount of 0.8
    // is stored as 80 in both price and oprice. A discount of 0 counts as 1.
    const Decimal d = discount.isZero() ? Decimal(1) : discount;
    const Decimal price = (nprice * d).rounded(GetDec(e, nprice));
    // The position continues after the highest item number, while the printed number leaves out
    // remarks. With five rows, two of them remarks, the new row gets position 6 and the printed
    // number for 4.
    int n = 0, remarks = 0;
    for (int r : e.children(parentId)) {
        n = std::max(n, e.itemno(r));
        if (e.type(r) == Remark)
            ++remarks;
    }
    const QString notitle = e.header().value(QStringLiteral("notitle")).toString().trimmed();
    const QString itemnoC = type == Remark ? QString() : GetItemSz(GetLevel(e, currentid, 1), n - remarks + 1, notitle);
    // Items are grouped by bkid, and replaceitem copies prices within a group. An item without one
    // therefore gets a fresh id, so that it does not share a blank group with unrelated items.
    const QString group = type == Item && bkid.trimmed().isEmpty() ? common::newId() : bkid;
    db::Table &b = e.bom();
    // Converts each number to the exact text of its field before the row is appended. A value too
    // large for its field is reported with the description, and the table stays as it was.
    auto numText = [&](const char *field, const Decimal &v) -> std::optional<QByteArray> {
        const int i = b.fieldIndex(QLatin1String(field));
        base::Result<QByteArray> t = v.fieldText(b.structure().field(i).width, b.structure().field(i).decimals);
        if (!t.ok()) {
            common::Alert(QStringLiteral("%1: %2").arg(desc.trimmed(), t.error()));
            return std::nullopt;
        }
        return t.value();
    };
    const std::optional<QByteArray> qtyT = numText("qty", qty), priceT = numText("price", price),
                                    amountT = numText("amount", price * qty), costT = numText("cost", cost);
    if (!qtyT || !priceT || !amountT || !costT)
        return;
    // The texts are appended first, and the prepared numbers then go into the record just added.
    // If the append fails, the second step is not tried.
    if (!b.appendValues({{QStringLiteral("id"), id},
                         {QStringLiteral("id_priv"), parentId},
                         {QStringLiteral("itemno"), n + 1},
                         {QStringLiteral("itemno_c"), itemnoC},
                         {QStringLiteral("sub_kind"), subKind},
                         {QStringLiteral("desc"), desc},
                         {QStringLiteral("unit"), unit},
                         {QStringLiteral("lock"), 0},
                         {QStringLiteral("remark"), remark},
                         {QStringLiteral("dis_type"), disType},
                         {QStringLiteral("type"), type},
                         {QStringLiteral("bkid"), group},
                         {QStringLiteral("mat_no"), matNo}})
        || !b.setRawFields({{b.fieldIndex(QStringLiteral("qty")), *qtyT},
                            {b.fieldIndex(QStringLiteral("price")), *priceT},
                            {b.fieldIndex(QStringLiteral("oprice")), *priceT},
                            {b.fieldIndex(QStringLiteral("amount")), *amountT},
                            {b.fieldIndex(QStringLiteral("cost")), *costT}})) {
        common::Alert(b.lastError());
        return;
    }
    // The new row has to be known to the estimate before recnoOf can find it for the tree label
    // below.
    e.reload();
    if (type == Folder) {
        // One node is added under the parent instead of rebuilding the branch, which keeps the
        // selection and the open folders as they are.
        if (QTreeWidgetItem *p = Itemtree->node(parentId)) {
            auto *node = new QTreeWidgetItem(p);
            node->setData(0, Qt::UserRole, id);
            node->setText(0, nodeLabel(e, e.recnoOf(id)));
        }
    }
    if (parentId == currentid)
        model->reload();
    setUpdated(true);
    setAmountchanged(true);
}

void se_edit::replaceitem(const QString &id, const QString &subKind, const QString &desc, const QString &unit,
                          const Decimal &price, const QString &remark, const QString &matNo, const QString &bkid,
                          const Decimal &cost, const QString &)
{
    if (!hasEstimate())
        return;
    Estimate &e = estimate();
    e.flush();
    const int r = e.recnoOf(id);
    if (!r)
        return;
    db::Table &b = e.bom();
    // Starts with the values passed in and the row's own discount. A caller that wants another
    // discount has to store it before the call, as lookupCode does.
    Decimal d = e.num(r, BomNum::Discount), p = price, c = cost, bkamount;
    QString sk = subKind, un = unit, rm = remark;
    int lock = 0;
    // Searches the whole table, not just the folder, for another undeleted item with the same
    // group id. The first one found supplies price, discount, cost, lock and some of the texts;
    // description and code still come from the caller.
    for (int o = 1, n = b.recordCount(); o <= n; ++o) {
        if (o == r || !b.goTo(o) || b.isDeleted() || e.type(o) != Item
            || b.value(QStringLiteral("bkid")).toString().trimmed() != bkid.trimmed())
            continue;
        p = e.num(o, BomNum::Price);
        d = e.num(o, BomNum::Discount);
        sk = e.text(o, QStringLiteral("sub_kind"));
        un = e.text(o, QStringLiteral("unit"));
        rm = e.text(o, QStringLiteral("remark"));
        bkamount = e.num(o, BomNum::Bkamount);
        c = e.num(o, BomNum::Cost);
        lock = e.lock(o);
        break;
    }
    e.flush();
    // The search moved the table's current record, so the target row has to be selected again
    // before writing.
    b.goTo(r);
    if (!b.setValues({{QStringLiteral("sub_kind"), sk},
                      {QStringLiteral("desc"), desc},
                      {QStringLiteral("unit"), un},
                      {QStringLiteral("bkid"), bkid},
                      {QStringLiteral("remark"), rm},
                      {QStringLiteral("mat_no"), matNo}})) {
        common::Alert(b.lastError());
        return;
    }
    e.set(r, BomNum::Price, p);
    e.set(r, BomNum::Oprice, p);
    e.set(r, BomNum::Discount, d);
    // With quantity 4, price 50 and discount 0.9 the amount is 180, rounded to a whole number.
    e.set(r, BomNum::Amount, (e.num(r, BomNum::Qty) * p * (d.isZero() ? Decimal(1) : d)).rounded(0));
    e.set(r, BomNum::Bkamount, bkamount);
    e.set(r, BomNum::Cost, c);
    e.setLock(r, lock);
    e.flush();
    e.reload();
    if (showFailure(e.status()))
        return;
    setUpdated(true);
    setAmountchanged(true);
    model->reload();
}

void se_edit::itemsAdded()
{
    model->reload();
    setUpdated(true);
    setAmountchanged(true);
    grid->setFocus();
}

void se_edit::removeid(const QString &id)
{
    Estimate &e = estimate();
    const int r = e.recnoOf(id);
    if (!r)
        return;
    // Removes the children before the row itself, level by level. Analysis rows are passed over
    // here; FileSave runs removeOrphanRows before it writes. The estimate is not read again at
    // this point, so the caller has to see to that, as DeleteData and cutRows do.
    const QList<int> kids = e.children(id);
    for (int k : kids)
        if (e.type(k) != Analysis)
            removeid(e.id(k));
    e.flush();
    if (e.bom().goTo(r) && !e.bom().deleteRecord())
        common::Alert(e.bom().lastError());
}

void se_edit::reitemno(const QString &id, bool all)
{
    Estimate &e = estimate();
    // Rows may have been removed directly from the table, so the list of children is read afresh
    // first.
    e.reload();
    int n = 0;
    for (int r : e.children(id)) {
        if (e.type(r) == Analysis)
            continue;
        // Closes gaps in the order: 1, 2, 4 becomes 1, 2, 3, and only the last row is written.
        // Analysis rows do not use up a number.
        if (e.itemno(r) != ++n)
            e.set(r, BomNum::Itemno, Decimal(n));
    }
    e.flush();
    e.reload();
    // Printed numbers are set only for the root or for a folder that has a node in the tree.
    if (id == Itemtree->base_id || Itemtree->node(id))
        setitemnoc(id, GetLevel(e, id, 1), e.header().value(QStringLiteral("notitle")).toString().trimmed(), all);
}

void se_edit::setitemnoc(const QString &id, int level, const QString &notitle, bool all)
{
    Estimate &e = estimate();
    db::Table &b = e.bom();
    const int field = b.fieldIndex(QStringLiteral("itemno_c"));
    // Counts the rows that carry a printed number. For an item, a remark and a folder in that
    // order, the item gets 1, the remark keeps its own text and the folder gets 2.
    int k = 0;
    for (int r : e.children(id)) {
        const int t = e.type(r);
        if (t == Analysis)
            continue;
        if (t != Remark) {
            e.flush();
            b.goTo(r);
            if (!b.setValue(field, db::Value(GetItemSz(level, ++k, notitle))))
                common::Alert(b.lastError());
            // A folder's label in the tree has to follow its new number; getitemnos builds the
            // path on the folder page from these labels.
            if (t == Folder)
                redraw(e.id(r));
        }
        // With all set, the rows below are numbered as well, one level deeper and again from 1
        // within each parent.
        if (all)
            setitemnoc(e.id(r), level + 1, notitle, all);
    }
}

void se_edit::sumamount(const QString &id)
{
    if (!hasEstimate())
        return;
    Estimate &e = estimate();
    e.flush();
    // Only the root id leads to a recalculation. With another id, the labels, the page and the
    // grid are redrawn from the present figures.
    if (id == Itemtree->base_id) {
        e.reload();
        // With a settings table in the session the recalculation works on the session; without one
        // it runs on the estimate alone. The reload afterwards brings the new amounts into the
        // rows held here.
        base::Result<RecalcResult> r = session().table(QStringLiteral("se")) ? recalculateEstimate(session())
                                                                              : recalculate(e, 1);
        if (!r.ok())
            common::Alert(r.error());
        e.reload();
    }
    redraw(Itemtree->base_id);
    // A recalculation can change folders at any depth, so every node is redrawn and not only the
    // current one.
    for (QTreeWidgetItemIterator it(Itemtree); *it; ++it)
        redraw((*it)->data(0, Qt::UserRole).toString());
    if (currentid == Itemtree->base_id)
        refreshRootPage();
    else
        refreshFolderPage();
    model->reload();
    amountchanged = false;
}

void se_edit::setAmountchanged(bool on)
{
    // Without immediate calculation the flag stays set, and FileSave or Report does the work
    // later. Callers put this call after their own writes, because it may recalculate straight
    // away.
    amountchanged = on;
    if (!on)
        return;
    db::Table *se = session().table(QStringLiteral("se"));
    // Immediate calculation depends on calc_rt being 1 in the settings record. At the end of the
    // table the first record is fetched, and an empty table counts as "off".
    if (se && (se->eof() ? se->goTop() : true) && int(se->value(QStringLiteral("calc_rt")).toDouble()) == 1)
        sumamount(Itemtree->base_id);
}

QStringList se_edit::markedIds() const
{
    QStringList out;
    // The marks are one string of slots, 10 characters for each id, filled up with blanks. The ids
    // "A1" and "B2" take up 20 characters, with the second starting at position 10.
    for (int i = 0; i + 10 <= marked.size(); i += 10)
        out.append(marked.mid(i, 10).trimmed());
    return out;
}

void se_edit::markRow(int recno, Qt::KeyboardModifiers mods)
{
    // Brought to exactly 10 characters, because markedIds and the removal below count in slots of
    // that size.
    const QString id = estimate().id(recno).leftJustified(10, QLatin1Char(' '), true);
    const int no = estimate().itemno(recno);
    if (mods & Qt::ShiftModifier) {
        // Marks the range between the last row clicked without Shift and this one, in either
        // direction. After a click on 3, Shift on 6 marks 3 to 6. The starting number stays, so
        // another Shift click on 1 marks 1 to 3.
        const int lo = std::min(markedfirstno, no), hi = std::max(markedfirstno, no);
        marked.clear();
        for (int r : estimate().children(currentid))
            if (estimate().type(r) != Analysis && estimate().itemno(r) >= lo && estimate().itemno(r) <= hi)
                marked += estimate().id(r).leftJustified(10, QLatin1Char(' '), true);
    } else if (mods & Qt::ControlModifier) {
        // Ctrl toggles one row: the third mark has index 2 and is cut out at position 20. The row
        // then becomes the start of the next Shift range.
        const int at = markedIds().indexOf(id.trimmed());
        if (at >= 0)
            marked.remove(at * 10, 10);
        else
            marked += id;
        markedfirstno = no;
    } else {
        marked = id;
        markedfirstno = no;
    }
    if (model->rowCount() > 0)
        emit model->dataChanged(model->index(0, ColItemno), model->index(model->rowCount() - 1, ColItemno));
    refreshButtons();
}

void se_edit::DeleteData()
{
    if (!hasEstimate())
        return;
    // Marked rows take precedence. Without any, the toolbar's target is used, that is the row or
    // folder selected last; the root can't be deleted.
    QStringList ids = markedIds();
    ui::Mireltoolbar *t = ui::mainToolbar();
    const QString target = t ? t->removeid.trimmed() : QString();
    if (ids.isEmpty() && (target.isEmpty() || target == Itemtree->base_id)) {
        common::showStatus(QStringLiteral("請先選取要刪除的項目!"));
        common::Alert(QStringLiteral("請先選取要刪除的項目!"));
        return;
    }
    if (!common::Confirm(QStringLiteral("確定要刪除嗎?")))
        return;
    if (ids.isEmpty())
        ids = {target};
    Estimate &e = estimate();
    // Has to be looked up while the first row still exists. One parent is enough, since marks are
    // cleared on each change of folder and so belong to a single one.
    const QString parent = e.parentId(e.recnoOf(ids.first()));
    // If the folder on display is itself deleted, currentid would point to a missing row, so the
    // display moves to the parent below.
    const bool shownDeleted = ids.contains(currentid);
    Itemtree->setUpdatesEnabled(false);
    for (const QString &id : ids) {
        // Deleting a node takes its child nodes with it. Items have no node, and deleting a null
        // pointer does nothing.
        delete Itemtree->node(id);
        removeid(id);
    }
    e.reload();
    marked.clear();
    // Closes the gap in the parent's numbering; the printed numbers inside the remaining
    // subfolders are not written again.
    reitemno(parent, false);
    Itemtree->setUpdatesEnabled(true);
    setUpdated(true);
    if (shownDeleted) {
        if (QTreeWidgetItem *n = Itemtree->node(parent.isEmpty() ? Itemtree->base_id : parent)) {
            Itemtree->setCurrentItem(n);
            NodeClick(n);
        }
    } else {
        model->reload();
    }
    setAmountchanged(true);
}

// ---- the item buttons ----

void se_edit::addRow(int type, const QString &desc, const QString &unit, const Decimal &qty)
{
    // The new row goes to the end of the folder on display, with a new id and no price or cost.
    // The branch is opened afterwards so that a new folder can be seen.
    appendin(newRowId(), currentid, QString(), desc, unit, qty, Decimal(), Decimal(), 0, QString(), 0, type,
             QString(), QString(), Decimal(), QString());
    if (QTreeWidgetItem *n = Itemtree->node(currentid))
        n->setExpanded(true);
    grid->setFocus();
}

void se_edit::addFolder()
{
    addRow(Folder, QStringLiteral("新分類"), QString(), Decimal(1));
}

void se_edit::addRemark()
{
    addRow(Remark, QString(), QString(), Decimal());
}

void se_edit::addEmptyItem()
{
    addRow(Item, QString(), QStringLiteral("只"), Decimal(1));
}

void se_edit::addFormulaRow()
{
    const frame::Globals &g = frame::globals();
    // The description holds an empty pair of formula marks for the user to fill in.
    addRow(Item, QStringLiteral(" ") + g.fm_left + g.fm_right, QStringLiteral("式"), Decimal(1));
}

void se_edit::addFeeRow()
{
    const frame::Globals &g = frame::globals();
    // The formula covers the rows present now: with 7 as the highest item number the text is
    // "[1~7]*0.1", a tenth of rows 1 to 7. Rows added later are not included by themselves.
    // refreshButtons disables this button and the tax button in an empty folder, where there is no
    // range to name.
    const QString n = QString::number(maxitemno(currentid));
    addRow(Item, QStringLiteral("管理及運雜費 ") + g.fm_left + QStringLiteral("[1~") + n + QStringLiteral("]*0.1") + g.fm_right,
           QStringLiteral("式"), Decimal(1));
}

void se_edit::addTaxRow()
{
    const frame::Globals &g = frame::globals();
    // Built like the fee row, with 0.05 as the factor. A fee row added before it has an item
    // number of its own and so lies within the range.
    const QString n = QString::number(maxitemno(currentid));
    addRow(Item, QStringLiteral("營業稅5% ") + g.fm_left + QStringLiteral("[1~") + n + QStringLiteral("]*0.05") + g.fm_right,
           QStringLiteral("式"), Decimal(1));
}

void se_edit::openPicker()
{
    auto *picker = qobject_cast<se_itemsel *>(ui::openScreen(QStringLiteral("se_itemsel")));
    if (!picker) {
        common::Alert(QStringLiteral("無法開啟項目資料選取"));
        return;
    }
    // The empty id means that no existing row is being replaced, in contrast to the picker opened
    // from the grid.
    picker->setArguments(this, QString(), Item);
    (void)picker->exec();
    setUpdated(true);
    setAmountchanged(true);
    model->reload();
    grid->setFocus();
}

void se_edit::goUp()
{
    if (currentid == Itemtree->base_id)
        return;
    QTreeWidgetItem *n = Itemtree->node(currentid);
    // The root has no parent, so moving up ends there.
    if (n && n->parent()) {
        Itemtree->setCurrentItem(n->parent());
        NodeClick(n->parent());
    }
}

void se_edit::copyRows()
{
    db::Table *clip = session().table(QStringLiteral("ClipBoard"));
    if (!clip || marked.isEmpty())
        return;
    // The clipboard table is emptied first, so a later paste brings only the rows of the latest
    // copy.
    if (!clip->zap()) {
        common::Alert(clip->lastError());
        return;
    }
    for (const QString &id : markedIds())
        if (showFailure(SE_CopyToClipboard(estimate(), *clip, id)))
            return;
    refreshButtons();
}

void se_edit::cutRows()
{
    if (marked.isEmpty())
        return;
    // Has to run before the removal, because removeid takes the rows out of the table they are
    // copied from.
    copyRows();
    const QStringList ids = markedIds();
    Itemtree->setUpdatesEnabled(false);
    for (const QString &id : ids) {
        delete Itemtree->node(id);
        removeid(id);
    }
    Itemtree->setUpdatesEnabled(true);
    marked.clear();
    // Reads the rows again and closes the gaps. The marks are cleared before the grid is loaded,
    // so that no removed id stays in them.
    reitemno(currentid, true);
    model->reload();
    setUpdated(true);
    setAmountchanged(true);
    refreshButtons();
}

void se_edit::pasteRows()
{
    db::Table *clip = session().table(QStringLiteral("ClipBoard"));
    if (!clip || clip->recordCount() == 0)
        return;
    // The highest item number is passed along, so the pasted rows can follow the existing ones.
    if (showFailure(SE_AppendFromClipboard(estimate(), *clip, currentid, maxitemno(currentid))))
        return;
    // The order matters: the reload makes the pasted rows known, regen gives pasted folders their
    // nodes, and reitemno then numbers the rows and redraws the labels of those nodes.
    estimate().reload();
    regen(currentid);
    reitemno(currentid, true);
    if (QTreeWidgetItem *n = Itemtree->node(currentid)) {
        Itemtree->setCurrentItem(n);
        NodeClick(n);
    }
    setUpdated(true);
    setAmountchanged(true);
}

void se_edit::refreshButtons()
{
    // Reads the marks, the grid's row count and the clipboard as they are now, so it has to be
    // called again after any of them changes.
    db::Table *clip = session().table(QStringLiteral("ClipBoard"));
    const bool root = currentid == Itemtree->base_id;
    const bool hasRows = model->rowCount() > 0;
    BtnNewItem->setEnabled(hasEstimate());
    BtnUp->setEnabled(!root);
    BtnNewFee->setEnabled(hasRows);
    BtnNewTax->setEnabled(hasRows);
    BtnCut->setEnabled(!marked.isEmpty());
    BtnCopy->setEnabled(!marked.isEmpty());
    BtnPaste->setEnabled(clip && clip->recordCount() > 0);
}

// ---- saving and printing ----

bool se_edit::FileSave()
{
    if (!hasEstimate())
        return false;
    Estimate &e = estimate();
    // Pending amounts are worked out first, so that the files and the total handed back agree with
    // the rows.
    if (amountchanged) {
        common::showStatus(QStringLiteral("自動計算中..."));
        sumamount(Itemtree->base_id);
        common::showStatus(QString());
    }
    if (updated()) {
        // Asks before overwriting files that differ from their state at loading or at the last
        // save. If the user declines, nothing is written and the save counts as failed.
        if (filesChangedOnDisk()
            && !common::Confirm(QStringLiteral("估價檔在開啟後已被修改,是否以目前內容覆蓋?")))
            return false;
        // Rows whose parent is gone, for instance below a deleted item, are cleared out before the
        // files are written.
        base::Result<int> orphans = removeOrphanRows(e);
        if (!orphans.ok()) {
            common::Alert(orphans.error());
            return false;
        }
        if (base::Status s = writeEstimateFiles(session(), m_bomPath); !s.ok()) {
            common::Alert(s.error());
            return false;
        }
        e.header().goTop();
        // Taken again after the write; with the old stamps the next save would mistake this one
        // for a change by someone else.
        m_stamps = fileStamps();
        setUpdated(false);
        common::showStatus(QStringLiteral("存檔完成!"));
    }
    // Runs even when nothing had to be written, so a save without changes still hands the total
    // back. The Tag gets the total as a whole number, while the quotation form receives it
    // unrounded.
    const Decimal total = handBackTotal(e);
    setTag(total.rounded(0).toString(0));
    setProperty("Tag", Tag());
    if (qmainform)
        qmainform->se_upd_data(e.header().value(QStringLiteral("prj_name")).toString().trimmed(),
                               e.header().value(QStringLiteral("prj_addr")).toString().trimmed(), total);
    return true;
}

void se_edit::Report()
{
    if (!hasEstimate())
        return;
    // As in FileSave, pending amounts are calculated first so that the printed figures are
    // current, and the flush puts them into the table before the print screen opens.
    if (amountchanged) {
        common::showStatus(QStringLiteral("自動計算中..."));
        sumamount(Itemtree->base_id);
        common::showStatus(QString());
    }
    estimate().flush();
    QWidget *w = frame::ScreenRegistry::instance().create(QStringLiteral("se_print"), this);
    if (auto *p = qobject_cast<ui::Mirelform *>(w))
        (void)p->exec();
    else if (w)
        w->show();
    // The rows are read again in case the print screen changed them.
    estimate().reload();
    model->reload();
}

void se_edit::runCommand(const QString &screen)
{
    if (!hasEstimate())
        return;
    const bool wasUpdated = updated();
    // The statistics and the two price checks evaluate amounts, so these are brought up to date
    // before the screen opens.
    if (screen == QLatin1String("se_sum") || screen == QLatin1String("se_chkprice")
        || screen == QLatin1String("se_chkcost"))
        sumamount(Itemtree->base_id);
    estimate().flush();
    QWidget *w = frame::ScreenRegistry::instance().create(screen, this);
    // A form of this kind runs as a dialog and the code waits for it. Another widget is only
    // shown, and the lines below then run while it is still open.
    if (auto *dialog = qobject_cast<ui::Mirelform *>(w))
        (void)dialog->exec();
    else if (w)
        w->show();
    estimate().reload();
    // Changed settings are not a change of the estimate, so the update flag goes back to its
    // earlier state. The settings also decide on captions and hidden columns, so the grid is set
    // up again.
    if (screen == QLatin1String("se_sys")) {
        setUpdated(wasUpdated);
        applyGridLayout();
    }
    // Refreshes the page, the grid and the buttons with whatever the screen has changed.
    if (QTreeWidgetItem *n = Itemtree->node(currentid))
        NodeClick(n);
}

bool se_edit::queryClose()
{
    // The layout is written only once the base class agrees to close. A failed write is shown but
    // does not keep the window open.
    if (!Mirelform::queryClose())
        return false;
    if (base::Status s = saveGridLayout(); !s.ok())
        common::Alert(s.error());
    return true;
}

QString se_edit::gridLayoutFile() const
{
    return QDir(common::helperAppDir()).filePath(QStringLiteral("se_grid.set"));
}

void se_edit::applyGridLayout()
{
    db::Table *se = session().table(QStringLiteral("se"));
    // A missing table or field gives an empty text, which hides the column when the settings are
    // in use. At the end of the table the first record is fetched before reading.
    auto seText = [&](const char *field) {
        if (!se || se->fieldIndex(QLatin1String(field)) < 0)
            return QString();
        if (se->eof())
            se->goTop();
        return se->value(QLatin1String(field)).toString().trimmed();
    };
    const int hide = se && se->fieldIndex(QStringLiteral("hide_flag")) >= 0 ? int(se->value(QStringLiteral("hide_flag")).toDouble()) : 0;
    // Bits are counted from 1, so bit(2) tests the value 2 and bit(18) the value 131072.
    auto bit = [&](int n) { return (hide & (1 << (n - 1))) != 0; };
    QFile f(gridLayoutFile());
    if (f.open(QIODevice::ReadOnly)) {
        const QList<ui::GridColumnLayout> entries = ui::parseGridLayout(f.readAll());
        QHeaderView *h = grid->horizontalHeader();
        // Entries are matched to columns by name without regard to case, so their order in the
        // file need not be that of the columns, and an unknown name is passed over.
        for (const ui::GridColumnLayout &l : entries) {
            int col = -1;
            for (int i = 0; i < ColumnCount; ++i)
                if (QString::fromLatin1(kNames[i]).compare(l.name, Qt::CaseInsensitive) == 0)
                    col = i;
            if (col < 0)
                continue;
            model->captions[col] = l.caption;
            grid->setColumnWidth(col, l.width);
            grid->setColumnHidden(col, !l.visible);
            // Positions in the file count from 1 and visual indexes from 0. The present visual
            // index is looked up for each entry, since every earlier move may have shifted it.
            if (l.position >= 1 && l.position <= ColumnCount)
                h->moveSection(h->visualIndex(col), l.position - 1);
        }
        // The hide bits of the settings win over the layout file for the code and cost columns,
        // which is why they are applied after the entries.
        grid->setColumnHidden(ColMatno, bit(2));
        grid->setColumnHidden(ColCost, bit(18));
        emit model->headerDataChanged(Qt::Horizontal, 0, ColumnCount - 1);
        return;
    }
    // Used only when the layout file can't be opened. These columns take their captions from the
    // settings.
    const std::pair<int, const char *> fromSettings[] = {{ColMatno, "b_mat_no"}, {ColDesc, "b_desc"},
                                                         {ColReserve1, "b_reserve1"}, {ColPrice, "b_nprice"},
                                                         {ColOprice, "b_oprice"}, {ColAmount, "b_amount"},
                                                         {ColMf, "b_mf"}, {ColSubKind, "b_sub_kind"},
                                                         {ColLocation, "b_location"}};
    for (const auto &[col, field] : fromSettings) {
        const QString caption = seText(field);
        // An empty caption hides its column. Without a settings table the built-in captions stay
        // and these columns remain visible.
        bool hidden = caption.isEmpty();
        if (col == ColMatno && bit(2))
            hidden = true;
        if (col == ColMf && bit(19))
            hidden = true;
        if (se)
            model->captions[col] = caption;
        grid->setColumnHidden(col, se && hidden);
    }
    grid->setColumnWidth(ColCost, 80);
    grid->setColumnHidden(ColCost, bit(18));
    // Without a layout file the column for the previous quantity starts hidden.
    grid->setColumnHidden(ColQtyP, true);
    emit model->headerDataChanged(Qt::Horizontal, 0, ColumnCount - 1);
}

base::Status se_edit::saveGridLayout() const
{
    QList<ui::GridColumnLayout> lines;
    const QHeaderView *h = grid->horizontalHeader();
    // The lines follow the fixed order of seGridColumnNames; where the user has dragged a column
    // is kept in its position value.
    for (const QString &name : seGridColumnNames()) {
        int col = 0;
        for (int i = 0; i < ColumnCount; ++i)
            if (name == QLatin1String(kNames[i]))
                col = i;
        // The position is written counting from 1, as applyGridLayout expects: the leftmost column
        // is stored as 1.
        lines.append({name, model->captions.value(col), grid->columnWidth(col) > 0 ? grid->columnWidth(col) : h->sectionSize(col),
                      h->visualIndex(col) + 1, !grid->isColumnHidden(col)});
    }
    // QSaveFile writes to a temporary file and replaces the old one on commit, so a failed write
    // leaves the previous layout as it was.
    QSaveFile f(gridLayoutFile());
    if (!f.open(QIODevice::WriteOnly) || f.write(ui::gridLayoutText(lines)) < 0 || !f.commit())
        return base::fail(QStringLiteral("無法寫入 %1: %2").arg(QDir::toNativeSeparators(gridLayoutFile()), f.errorString()));
    return base::ok();
}

// ---- registration ----

void registerEstimateEditorScreen(frame::ScreenRegistry &registry)
{
    registry.add(QStringLiteral("se_edit"),
                 [](QWidget *parent) -> QWidget * {
                     // Read when the screen is created and not at registration, so the caller has
                     // to fill in the entry values before opening the screen.
                     const EntryValues &v = entryValues();
                     return new se_edit(v.bomfile, frame::properties().TablesDir, v.qmainform, parent);
                 },
                 QStringLiteral("報價內容編輯"));
    const std::pair<const char *, QString> dialogs[] = {
        {"se_dprice", QStringLiteral("單價比對分析")}, {"se_formula", QStringLiteral("公式")},
        {"se_mf", QStringLiteral("廠牌")},             {"se_sys", QStringLiteral("系統設定")},
        {"se_decimal", QStringLiteral("報表單價之畸零數控制")}, {"se_discount", QStringLiteral("設定折扣")},
        {"se_sum", QStringLiteral("統計分析")},        {"se_chkprice", QStringLiteral("資料庫單價比對")},
        {"se_chkcost", QStringLiteral("成本與售價檢查")}, {"se_append", QStringLiteral("抄入")},
        {"se_trdata", QStringLiteral("其他程式資料檔轉入")}, {"se_sel_import_app", QStringLiteral("其他程式資料檔轉入")}};
    // A name that is already registered keeps its screen; the others get a placeholder under their
    // title, so the buttons of the editor find an entry.
    for (const auto &[name, title] : dialogs)
        if (!registry.contains(QLatin1String(name)))
            registry.addPlaceholder(QLatin1String(name), title);
}

} // namespace estimating
