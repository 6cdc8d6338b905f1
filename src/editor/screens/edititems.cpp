// The item list of the case editor, its lower page, and the operations that take nodes and
// items out of the case or bring them in.
#include "editor/screens/edit.h"

#include "cases/screens/prjmgr.h"
#include "common/clipboard.h"
#include "common/messages.h"
#include "common/prompt.h"
#include "common/recordid.h"
#include "common/reportchoice.h"
#include "common/screens/printdialog.h"
#include "common/statusline.h"
#include "common/treehelpers.h"
#include "db/session.h"
#include "db/table.h"
#include "editor/itemops.h"
#include "editor/repage.h"
#include "editor/screens/removedata.h"
#include "editor/screens/testdata.h"
#include "frame/globals.h"
#include "frame/screens/mainwindow.h"
#include "frame/screens/screenregistry.h"
#include "ui/listlayout.h"
#include "ui/mireldatex.h"
#include "ui/mireltoolbar.h"
#include "ui/screenhost.h"
#include "ui/tcombo.h"

#include <QApplication>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QToolButton>

namespace editor {

namespace {

// The open T_MAIN has one current row, shared by the methods below: itemRow moves it while
// searching, and set_lv_item and fillItemPage read whatever row it stands on. The list walks in
// upd_multi_items and itemOrderTyped therefore end with itemRow on eq_id, which brings the table
// back to the item shown. Code that adds a walk has to do the same before the page is filled
// again.
const QString kMain = QStringLiteral("T_MAIN");
// These are the widths handed to fitName before a typed text is written to its field; a box then
// shows the fitted text, not the typed one.
constexpr int kEqNoWidth = 50;
constexpr int kLocationWidth = 60;
constexpr int kWeatherWidth = 8;

// Cuts spaces from the end only. Leading spaces stay, unlike with trimmed(), so a name entered
// with an indent is shown as it is stored.
QString trimmedEnd(QString s)
{
    while (!s.isEmpty() && s.back() == u' ')
        s.chop(1);
    return s;
}

// Reads a numeric field through double and drops the fraction, so 12.0 gives 12; a value that
// can't be read as a number gives 0.
int whole(const db::Table &t, const char *field)
{
    return int(t.value(QLatin1String(field)).toDouble());
}

// T_MAIN on the row of item eqId; null when there is none.
db::Table *itemRow(db::DataSession &s, const QString &eqId)
{
    // Searches from the top, row by row, so each call costs a pass over the table and leaves
    // T_MAIN on the match. The stored id is trimmed but eqId is not, so callers must pass a
    // trimmed key. An empty id returns before the table is moved; an id that isn't found leaves
    // the table at its end.
    db::Table *m = s.table(kMain);
    if (!m || eqId.isEmpty())
        return nullptr;
    for (bool on = m->goTop(); on && !m->eof(); on = m->skip())
        if (m->value(QStringLiteral("eq_id")).toString().trimmed() == eqId)
            return m;
    return nullptr;
}

// Falls back to 1 when the table system is not open, lacks the field prt_pg_st or has no record.
// The guard is taken before goTop because the lookup moves the table's current row.
int pageSetting(db::DataSession &s)
{
    db::Table *sys = s.table(QStringLiteral("system"));
    if (!sys || sys->fieldIndex(QStringLiteral("prt_pg_st")) < 0)
        return 1;
    db::RecordGuard keep(*sys);
    return sys->goTop() ? whole(*sys, "prt_pg_st") : 1;
}

QLabel *label(const QString &text, QWidget *buddy, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setBuddy(buddy);
    return l;
}

} // namespace

std::optional<QString> openScreen(const QString &name, const QVariantMap &args, QWidget *opener)
{
    return cases::openHubScreen(name, args, opener, true);
}

void registerItemScreens(frame::ScreenRegistry &registry)
{
    registerTestDataScreens(registry);
    registry.add(
        QStringLiteral("removedata"), [](QWidget *parent) -> QWidget * { return new removedata(parent); },
        QStringLiteral("移除資料"));
}

// ---- building -------------------------------------------------------------------------------

void edit::buildItemBar(QWidget *side, QVBoxLayout *column, QHBoxLayout *first)
{
    // The status text is given just for the two buttons that have one; the caption doubles as the
    // tooltip. The order of the entries decides the row a button lands in, so a new entry shifts
    // the ones after it.
    struct Def { const char *name; QString text; QString status; std::function<void()> run; };
    const Def defs[] = {
        {"Command_Edit", QStringLiteral("編輯(&E)"), QString(), [this] { openItem(eq_id); }},
        {"CommandGet", QStringLiteral("吸取"), QStringLiteral("吸取編輯中的試驗資料"), [this] { getData(); }},
        {"CommandPut", QStringLiteral("填入"), QStringLiteral("填入已吸取的試驗資料"), [this] { putData(); }},
        {"CommandPreview", QStringLiteral("報表預覽"), QString(), [this] { preview(false); }},
        {"CommandRandom", QStringLiteral("設定誤差值"), QString(), [this] { setran(QStringLiteral("2")); }},
        {"CommandPrintEq", QStringLiteral("列印 設備分析表"), QString(), [this] { printEquipmentAnalysis(); }},
        {"CommandCut", QStringLiteral("剪下"), QString(), [this] { cutItems(); }},
        {"CommandCopy", QStringLiteral("複製"), QString(), [this] { copyItems(); }},
        {"CommandPaste", QStringLiteral("貼上"), QString(), [this] { pasteItems(); }},
    };
    // Three rows: the add button's row, printing, the clipboard with the order box.
    QHBoxLayout *rows[3] = {first, nullptr, nullptr};
    // The first row belongs to the caller, which has already put the add button on it; just the
    // second and third get a widget here, named CommandList2 and CommandList3.
    for (int i = 1; i < 3; ++i) {
        auto *bar = new QWidget(side);
        bar->setObjectName(QStringLiteral("CommandList%1").arg(i + 1));
        rows[i] = new QHBoxLayout(bar);
        rows[i]->setContentsMargins(0, 0, 0, 0);
        rows[i]->setSpacing(2);
        column->addWidget(bar);
    }
    int n = 0;
    for (const Def &d : defs) {
        // Three buttons go to each row by position: entries 0 to 2 to the first, 3 to 5 to the
        // second, the rest to the third. CommandPreview is entry 3 and so opens the second row.
        QHBoxLayout *h = rows[n < 3 ? 0 : n < 6 ? 1 : 2];
        ++n;
        auto *b = new QToolButton(h->parentWidget());
        // The prefix lv_ keeps these names apart from buttons of the same command elsewhere in the
        // editor, such as CommandPaste; listButton adds it again when it looks one up.
        b->setObjectName(QStringLiteral("lv_") + QLatin1String(d.name));
        b->setText(d.text);
        b->setToolTip(d.text);
        b->setStatusTip(d.status);
        connect(b, &QToolButton::clicked, this, d.run);
        h->addWidget(b);
    }
    // A left click previews the layout, a right press on the same button opens the designer.
    if (QToolButton *previewButton = listButton(QStringLiteral("CommandPreview")))
        common::onRightPress(previewButton, [this] { preview(true); });
    QWidget *last = rows[2]->parentWidget();
    eq_order = new QLineEdit(last);
    eq_order->setObjectName(QStringLiteral("eq_order"));
    eq_order->setValidator(new QIntValidator(0, 9999, eq_order));
    eq_order->setMaximumWidth(48);
    // editingFinished comes both on Enter and when the box loses the focus. The modified flag lets
    // one typing through once, and it is cleared before the move because a message shown by
    // itemOrderTyped takes the focus and would raise the signal again. With the validator set, Qt
    // does not emit it for an empty box.
    connect(eq_order, &QLineEdit::editingFinished, this, [this] {
        if (!eq_order->isModified())
            return;
        eq_order->setModified(false);
        itemOrderTyped(eq_order->text().toInt());
    });
    rows[2]->addWidget(label(QStringLiteral("順序"), eq_order, last));
    rows[2]->addWidget(eq_order);
    for (QHBoxLayout *h : rows)
        h->addStretch(1);
}

QToolButton *edit::listButton(const QString &name) const
{
    return findChild<QToolButton *>(QStringLiteral("lv_") + name);
}

void edit::buildItemPage()
{
    auto *g = new QGridLayout(Page_test);
    g->setContentsMargins(4, 4, 4, 4);
    pt_eq_no = new QLineEdit(Page_test);
    pt_eq_no->setObjectName(QStringLiteral("pt_eq_no"));
    pt_t_date = new ui::Mireldatex(Page_test);
    pt_t_date->setObjectName(QStringLiteral("pt_t_date"));
    pt_location = new QLineEdit(Page_test);
    pt_location->setObjectName(QStringLiteral("pt_location"));
    pt_weather = new ui::t_combo(Page_test);
    pt_weather->setObjectName(QStringLiteral("pt_weather"));
    pt_weather->tmp_field = QStringLiteral("WEATHER");
    pt_weather->noupdate = true;
    pt_weather->setEditable(true);
    pt_wet = new QLineEdit(Page_test);
    pt_wet->setObjectName(QStringLiteral("pt_wet"));
    pt_wet->setValidator(new QIntValidator(0, 100, pt_wet));
    pt_temp = new QLineEdit(Page_test);
    pt_temp->setObjectName(QStringLiteral("pt_temp"));
    pt_temp->setValidator(new QIntValidator(-99, 999, pt_temp));

    // Connects a text box to a field of the selected items. The inner lambda keeps the pointer
    // field for the life of the box, so it must be a string literal. Nothing is written while
    // fillItemPage is filling or when the user has typed nothing, so merely tabbing through the
    // page does not spread one item's name over the whole selection.
    const auto text = [this](QLineEdit *box, const char *field, int width, int column) {
        connect(box, &QLineEdit::editingFinished, this, [this, box, field, width, column] {
            if (m_filling || !box->isModified())
                return;
            box->setModified(false);
            // The box is corrected to the fitted text before the write, so that page, list column
            // and record show the same words.
            const QString fitted = fitName(box->text(), width);
            if (fitted != box->text())
                box->setText(fitted);
            upd_multi_items(QLatin1String(field), db::Value(fitted), column);
        });
    };
    text(pt_eq_no, "eq_no", kEqNoWidth, ColEqNo);
    text(pt_location, "location", kLocationWidth, ColLocation);
    // Like the text boxes, but the value is stored as a whole number, and column 0 tells
    // upd_multi_items that the list has no column to redraw for it.
    const auto number = [this](QLineEdit *box, const char *field) {
        connect(box, &QLineEdit::editingFinished, this, [this, box, field] {
            if (m_filling || !box->isModified())
                return;
            box->setModified(false);
            upd_multi_items(QLatin1String(field), db::Value(box->text().toInt()), 0);
        });
    };
    number(pt_wet, "wet");
    number(pt_temp, "temp");
    pt_t_date->onUservalid = [this] {
        if (!m_filling)
            upd_multi_items(QStringLiteral("t_date"), db::Value(pt_t_date->value()), 0);
    };
    // Shared by two signals: activated, which Qt sends for a choice by the user and not for
    // setCurrentText, and the end of typing in the box's own line. The m_filling test covers the
    // fill from the record.
    const auto weather = [this] {
        if (m_filling)
            return;
        const QString word = fitName(pt_weather->currentText(), kWeatherWidth);
        upd_multi_items(QStringLiteral("weather"), db::Value(word), 0);
    };
    connect(pt_weather, &QComboBox::activated, this, weather);
    // An editable combo box has a line edit, but lineEdit() gives null for one that isn't
    // editable; setEditable(true) above must therefore stay ahead of this connection.
    if (QLineEdit *line = pt_weather->lineEdit())
        connect(line, &QLineEdit::editingFinished, this, [line, weather] {
            if (line->isModified()) {
                line->setModified(false);
                weather();
            }
        });

    g->addWidget(label(QStringLiteral("盤面名稱(&P)"), pt_eq_no, Page_test), 0, 0);
    g->addWidget(pt_eq_no, 0, 1, 1, 3);
    g->addWidget(label(QStringLiteral("檢驗日期(&G)"), pt_t_date, Page_test), 0, 4);
    g->addWidget(pt_t_date, 0, 5);
    g->addWidget(label(QStringLiteral("檢測地點(&D)"), pt_location, Page_test), 1, 0);
    g->addWidget(pt_location, 1, 1, 1, 5);
    g->addWidget(label(QStringLiteral("天氣"), pt_weather, Page_test), 2, 0);
    g->addWidget(pt_weather, 2, 1);
    g->addWidget(label(QStringLiteral("溼度"), pt_wet, Page_test), 2, 2);
    auto *wet = new QHBoxLayout;
    wet->addWidget(pt_wet);
    wet->addWidget(new QLabel(QStringLiteral("％"), Page_test));
    g->addLayout(wet, 2, 3);
    g->addWidget(label(QStringLiteral("氣溫"), pt_temp, Page_test), 2, 4);
    auto *temp = new QHBoxLayout;
    temp->addWidget(pt_temp);
    temp->addWidget(new QLabel(QStringLiteral("℃"), Page_test));
    g->addLayout(temp, 2, 5);
    g->setColumnStretch(1, 1);
    g->setColumnStretch(5, 1);
}

// ---- the list -------------------------------------------------------------------------------

void edit::fillItemList()
{
    db::DataSession &s = ui::Mirelform::session();
    db::Table *main = s.table(kMain);
    if (!main)
        return;
    // A size of 0 or less leaves the list's font as it is.
    if (frame::properties().OleFontSize > 0) {
        QFont f = lv_eq->font();
        f.setPointSizeF(frame::properties().OleFontSize);
        lv_eq->setFont(f);
    }
    // The stored column layout is applied at the first fill only; later fills, one for each node
    // chosen, keep the widths the user has set since.
    if (!m_layoutRestored) {
        m_layoutRestored = true;
        ui::RestoreLvColPosWi(*lv_eq, QStringLiteral("lv_eq_edit"));
    }
    lv_eq->setUpdatesEnabled(false);
    // The current item is remembered by its key, not its pointer, because clear() deletes the row
    // objects. The key is looked up again once the list is rebuilt.
    const QString kept = ItemList::keyOf(lv_eq->currentItem());
    lv_eq->clear();
    bool duplicates = false;
    for (bool on = main->goTop(); on && !main->eof(); on = main->skip()) {
        if (main->value(QStringLiteral("id")).toString().trimmed() != currentid)
            continue;
        const QString key = main->value(QStringLiteral("eq_id")).toString().trimmed();
        // A row whose id is already in the list is a second record of the same item: the first one
        // met stays and this one is deleted from T_MAIN. With A1, B2, A1 the list gets A1 and B2,
        // and the third record goes. If the deletion is refused, the message is shown and the
        // record is still left out of the list.
        if (lv_eq->row(key)) {
            if (!main->deleteRecord()) {
                common::Alert(ui::writeRefusal(*main));
                continue;
            }
            duplicates = true;
            continue;
        }
        set_lv_item(lv_eq->addRow(key, whole(*main, "ckt_no")));
    }
    // Removing duplicates changes the case without any action of the user, so it is reported in
    // the status line and the editor is marked changed.
    if (duplicates) {
        common::showStatus(QStringLiteral("有重複的代碼，已移除."));
        setUpdated(true);
    }
    lv_eq->sortByOrder();
    lv_eq->setUpdatesEnabled(true);
    // The walk has left T_MAIN at its end. If the former item is still listed, ItemClick selects
    // it and puts the table back on its row. If not, for example after another node was chosen,
    // eq_id may still name an item outside the list; refreshListButtons checks for that and turns
    // the item buttons off.
    if (QTreeWidgetItem *again = lv_eq->row(kept)) {
        lv_eq->clearSelection();
        lv_eq->setCurrentItem(again);
        again->setSelected(true);
        ItemClick(again);
    } else {
        refreshListButtons();
    }
}

// An index outside the list gives a null row, which the overload below ignores.
void edit::set_lv_item(int row)
{
    set_lv_item(lv_eq->topLevelItem(row));
}

// Reads the record T_MAIN stands on and does not check that it belongs to row, so the caller must
// have moved the table there first. At the end of the table nothing is changed.
void edit::set_lv_item(QTreeWidgetItem *row)
{
    db::DataSession &s = ui::Mirelform::session();
    db::Table *main = s.table(kMain);
    if (!row || !main || main->eof())
        return;
    const int type = whole(*main, "t_type");
    const QString key = main->value(QStringLiteral("eq_id")).toString().trimmed();
    // The type is kept beside the code as a tag: a t_type of 12 gives eq_12.
    row->setData(ColCode, Qt::UserRole + 1, QStringLiteral("eq_%1").arg(type));
    row->setIcon(ColOrder, ItemList::typeIcon(type));
    row->setText(ColCode, common::GetReportCode(type).trimmed());
    const QString result = main->value(QStringLiteral("t_result")).toString().trimmed();
    row->setText(ColEqNo, trimmedEnd(main->value(QStringLiteral("eq_no")).toString()));
    row->setText(ColLocation, trimmedEnd(main->value(QStringLiteral("location")).toString()));
    // A result of G is shown as an empty cell, so the column draws the eye to the items with
    // another result.
    row->setText(ColResult, result == QLatin1String("G") ? QString() : result);
    db::Table *projects = s.table(QStringLiteral("projects"));
    // The total comes from the current projects row and counts as 0 when there is none; ShowPageNo
    // is still called, with that 0.
    const int pages = projects && !projects->eof() ? whole(*projects, "pages") : 0;
    row->setText(ColPage, common::ShowPageNo(whole(*main, "page_ct"), whole(*main, "page"), pages, pageSetting(s)).trimmed());
    row->setText(ColName, common::GetReportName(s, type, key));
}

QList<ListedItem> edit::listedItems() const
{
    QList<ListedItem> out;
    for (QTreeWidgetItem *r : lv_eq->rows())
        out.append({ItemList::keyOf(r), r->isSelected()});
    return out;
}

// Makes row the shown item. The order matters: itemRow puts T_MAIN on the record, fillItemPage
// reads it from there, and refreshListButtons needs the new eq_id and t_type.
void edit::ItemClick(QTreeWidgetItem *row)
{
    // DeleteData looks at activeobj to decide between items and nodes, so a click here directs the
    // main toolbar's Delete to the list.
    activeobj = lv_eq;
    if (ui::Mireltoolbar *tb = ui::mainToolbar())
        tb->Refresh(QStringLiteral("D|"));
    db::DataSession &s = ui::Mirelform::session();
    db::Table *main = itemRow(s, ItemList::keyOf(row));
    // Reached with a null row, as cutItems passes when nothing is left selected, or when the
    // record is gone. eq_id and t_type are cleared together, so the buttons see no item; the page
    // that was shown stays in front.
    if (!main) {
        if (db::Table *m = s.table(kMain))
            m->goTo(0);
        eq_id.clear();
        t_type = 0;
        refreshListButtons();
        return;
    }
    eq_id = ItemList::keyOf(row);
    t_type = whole(*main, "t_type");
    fillItemPage();
    pageframe->setCurrentWidget(Page_test);
    refreshListButtons();
}

void edit::fillItemPage()
{
    db::Table *main = ui::Mirelform::session().table(kMain);
    if (!main || main->eof())
        return;
    // While this is set, the handlers from buildItemPage return at once; otherwise filling the
    // page could write the shown item's values into every selected item.
    m_filling = true;
    pt_eq_no->setText(trimmedEnd(main->value(QStringLiteral("eq_no")).toString()));
    pt_t_date->setValue(main->value(QStringLiteral("t_date")).toDate());
    pt_location->setText(trimmedEnd(main->value(QStringLiteral("location")).toString()));
    pt_weather->setCurrentText(main->value(QStringLiteral("weather")).toString().trimmed());
    pt_wet->setText(QString::number(whole(*main, "wet")));
    pt_temp->setText(QString::number(whole(*main, "temp")));
    // Clears the flags, so that leaving a box the user hasn't touched counts as no edit.
    for (QLineEdit *b : {pt_eq_no, pt_location, pt_wet, pt_temp})
        b->setModified(false);
    m_filling = false;
}

void edit::refreshListButtons()
{
    // An id alone is not enough: after a change of node eq_id can name an item that is not in the
    // list, and then it counts as unselected.
    const bool selected = !eq_id.isEmpty() && lv_eq->row(eq_id);
    const QString table = selected ? common::GetDataAlias(t_type).toUpper() : QString();
    const auto enable = [this](const char *name, bool on) {
        if (QToolButton *b = listButton(QLatin1String(name)))
            b->setEnabled(on);
    };
    enable("Command_Edit", selected);
    enable("CommandPrintEq", selected);
    enable("CommandGet", !table.isEmpty());
    enable("CommandCut", !table.isEmpty());
    enable("CommandCopy", !table.isEmpty());
    // Put is offered just when the item's detail table is the one last taken by getData. The alias
    // is turned to upper case and the comparison respects case, so heldTable has to hold the
    // upper-case name. With no table the first test keeps two empty names from matching.
    enable("CommandPut", !table.isEmpty() && table == heldTable);
    // Pasting needs no selected item, only a node to paste into and items on the clipboard.
    enable("CommandPaste", common::clipHasItems() && !currentid.isEmpty());
    eq_order->setEnabled(selected);
    m_filling = true;
    eq_order->setText(selected ? lv_eq->row(eq_id)->text(ColOrder).trimmed() : QString());
    // The handler of eq_order looks at the modified flag and not at m_filling, so the flag has to
    // be clear after the number is set here.
    eq_order->setModified(false);
    m_filling = false;
}

// itemRow moves T_MAIN from one selected item to the next; a row whose record is missing is
// skipped. When the walk is through, the table goes back to the item on the page.
void edit::upd_multi_items(const QString &field, const db::Value &value, int column)
{
    db::DataSession &s = ui::Mirelform::session();
    for (QTreeWidgetItem *r : lv_eq->selectedItems()) {
        db::Table *main = itemRow(s, ItemList::keyOf(r));
        if (!main)
            continue;
        if (!main->setValue(field, value)) {
            common::Alert(ui::writeRefusal(*main));
            return;
        }
        if (column > 0)
            r->setText(column, trimmedEnd(value.toString()));
    }
    itemRow(s, eq_id);
    setUpdated(true);
}

// Compares with the number shown in the list first, so retyping the same order writes nothing and
// leaves the case unchanged.
void edit::itemOrderTyped(int typed)
{
    QTreeWidgetItem *row = lv_eq->row(eq_id);
    if (!row || row->text(ColOrder).trimmed().toInt() == typed)
        return;
    const base::Result<int> n = moveItemToOrder(ui::Mirelform::session(), currentid, eq_id, typed);
    if (!n.ok()) {
        common::Alert(n.error());
        return;
    }
    db::DataSession &s = ui::Mirelform::session();
    // Moving one item can renumber others, so every row's order is read again from ckt_no instead
    // of being worked out here.
    for (QTreeWidgetItem *r : lv_eq->rows())
        if (db::Table *m = itemRow(s, ItemList::keyOf(r)))
            ItemList::setOrderText(r, whole(*m, "ckt_no"));
    // Sorts by the column and direction in use. If the list is sorted by something other than the
    // order, the row keeps its place though its number has changed.
    lv_eq->sortItems(lv_eq->sortColumnNow(), lv_eq->sortOrderNow());
    lv_eq->scrollToItem(row);
    itemRow(s, eq_id);
    refreshListButtons();
    setUpdated(true);
}

// Swaps the order of the shown item with that of its neighbour on the screen. With three rows and
// the last one shown, step 1 gives index 3, which is past the end: it beeps and nothing is
// written. On the first row step -1 gives -1, with the same outcome.
void edit::plusMinus(int step)
{
    QTreeWidgetItem *row = lv_eq->row(eq_id);
    if (!row)
        return;
    const QList<QTreeWidgetItem *> rows = lv_eq->rows();
    const qsizetype at = rows.indexOf(row) + step;
    if (at < 0 || at >= rows.size()) {
        QApplication::beep();
        return;
    }
    QTreeWidgetItem *other = rows.at(at);
    if (const base::Status st = swapItemOrders(ui::Mirelform::session(), eq_id, ItemList::keyOf(other)); !st.ok()) {
        common::Alert(st.error());
        return;
    }
    // The two cells are exchanged as the two records were, so no table needs to be read again
    // before sorting.
    const QString a = row->text(ColOrder);
    row->setText(ColOrder, other->text(ColOrder));
    other->setText(ColOrder, a);
    lv_eq->sortItems(lv_eq->sortColumnNow(), lv_eq->sortOrderNow());
    itemRow(ui::Mirelform::session(), eq_id);
    refreshListButtons();
    setUpdated(true);
}

void edit::getData()
{
    const base::Result<QString> held = getItemData(ui::Mirelform::session(), eq_id);
    if (!held.ok()) {
        common::Alert(held.error());
        return;
    }
    // An empty name without an error leaves the earlier heldTable in force, so Put stays available
    // for data taken before.
    if (!held->isEmpty())
        heldTable = *held;
    itemRow(ui::Mirelform::session(), eq_id);
    refreshListButtons();
}

void edit::putData()
{
    if (heldTable.isEmpty())
        return;
    const base::Status put = putItemData(ui::Mirelform::session(), eq_id, heldTable);
    if (!put.ok()) {
        common::Alert(put.error());
        return;
    }
    // The page is filled from T_MAIN, so the table is put on the item before fillItemPage runs.
    itemRow(ui::Mirelform::session(), eq_id);
    fillItemPage();
    refreshListButtons();
    setUpdated(true);
}

// ---- adding and editing ---------------------------------------------------------------------

void edit::addItem()
{
    openItem(QString());
}

void edit::openItem(const QString &id)
{
    // The list is limited to one row while the screen is open and gets its multiple selection back
    // after it closes. The pages are numbered again however the screen was left, since its answer
    // is not looked at.
    lv_eq->setSelectionMode(QAbstractItemView::SingleSelection);
    (void)screenOpener(QStringLiteral("edit_data"), {{QStringLiteral("eq_id"), id}});
    if (const base::Status st = repage(); !st.ok())
        common::Alert(st.error());
    lv_eq->setSelectionMode(QAbstractItemView::ExtendedSelection);
    if (QTreeWidgetItem *r = lv_eq->row(eq_id))
        lv_eq->scrollToItem(r);
    if (ui::Mireltoolbar *tb = ui::mainToolbar())
        tb->Refresh();
}

// ---- page numbers ---------------------------------------------------------------------------

base::Status edit::repage()
{
    // The base class does the numbering; the rest carries the result to the page column. The
    // column is redrawn even if the numbering failed, and the status is returned, so it is the
    // caller who shows the error.
    const base::Status st = CaseDocument::repage();
    db::DataSession &s = ui::Mirelform::session();
    db::Table *projects = s.table(QStringLiteral("projects"));
    const int pages = projects && !projects->eof() ? whole(*projects, "pages") : 0;
    const int setting = pageSetting(s);
    db::Table *main = s.table(kMain);
    if (!main)
        return st;
    // Taken before the loop because itemRow moves T_MAIN for each row listed.
    db::RecordGuard keep(*main);
    for (QTreeWidgetItem *r : lv_eq->rows())
        if (db::Table *m = itemRow(s, ItemList::keyOf(r)))
            r->setText(ColPage, common::ShowPageNo(whole(*m, "page_ct"), whole(*m, "page"), pages, setting).trimmed());
    return st;
}

// ---- deleting -------------------------------------------------------------------------------

void edit::DeleteData()
{
    // Nothing has had the focus of the editor yet, or the widget that had it is gone: the QPointer
    // is then null and there is nothing to delete.
    if (!activeobj)
        return;
    const QString title = ui::screenWindow() ? ui::screenWindow()->windowTitle() : QString();
    bool deleted = false;
    // Qt stacks override cursors, so each path below must restore exactly once, and does so before
    // a message or question opens, which would otherwise show the wait cursor.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    if (activeobj == oneline) {
        if (currentid.isEmpty() || !oneline->currentItem()) {
            QApplication::restoreOverrideCursor();
            common::Alert(QStringLiteral("請先選取要刪除的迴路!"));
            return;
        }
        // The root can't be removed as a node; Delete on it leads to the choice of what to clear
        // in the whole case.
        if (currentid == frame::globals().base_id) {
            QApplication::restoreOverrideCursor();
            removeAllData();
            return;
        }
        QApplication::restoreOverrideCursor();
        if (common::prompter().ask({common::PromptKind::Question, QStringLiteral("確定要刪除嗎?"), title}) != common::Answer::Ok)
            return;
        removeSelectedNode();
        return;
    }
    if (activeobj == lv_eq) {
        QApplication::restoreOverrideCursor();
        if (lv_eq->selectedItems().isEmpty()) {
            common::Alert(QStringLiteral("請先選取要刪除的試驗記錄!"));
            return;
        }
        if (common::prompter().ask({common::PromptKind::Question, QStringLiteral("確定要刪除嗎?"), title}) != common::Answer::Ok)
            return;
        removetestids();
        deleted = true;
    } else {
        QApplication::restoreOverrideCursor();
    }
    if (deleted) {
        // Numbers the pages after the removal and then chooses the node again, so that its list is
        // rebuilt with the new numbers.
        if (const base::Status st = repage(); !st.ok())
            common::Alert(st.error());
        NodeClick(currentid);
        setUpdated(true);
    }
}

// Asks nothing itself; DeleteData and cutNodes have asked before they call it. The root is
// refused.
void edit::removeSelectedNode()
{
    db::Table *t = ui::Mirelform::session().table(QStringLiteral("ONELINE"));
    if (!t || currentid.isEmpty() || currentid == frame::globals().base_id)
        return;
    // The node's row is read before the deletion, because its parent is needed afterwards to
    // rebuild that branch and to select it.
    const std::optional<NodeRow> node = findNode(nodeRows(*t), currentid);
    if (!node)
        return;
    if (const base::Status st = removeonelineids(ui::Mirelform::session(), currentid); !st.ok())
        common::Alert(st.error());
    setUpdated(true);
    if (const base::Status st = repage(); !st.ok())
        common::Alert(st.error());
    // Runs after a reported error too, so the branch shows what ONELINE really holds.
    regen(node->parent);
    if (QTreeWidgetItem *p = oneline->node(node->parent))
        oneline->setCurrentItem(p);
    NodeClick(node->parent);
}

void edit::removetestids()
{
    // The qualifier is needed: inside the class the plain name means this method and hides the
    // function of the namespace.
    const base::Result<QStringList> removed = editor::removetestids(ui::Mirelform::session(), listedItems());
    if (!removed.ok())
        common::Alert(removed.error());
    db::DataSession &s = ui::Mirelform::session();
    // rows() gives a list of its own, so deleting a row object doesn't disturb the loop. Rows not
    // removed get their new ckt_no. When the removal failed no row is taken out, but the orders
    // are still read again.
    for (QTreeWidgetItem *r : lv_eq->rows()) {
        if (removed.ok() && removed->contains(ItemList::keyOf(r)))
            delete r;
        else if (db::Table *m = itemRow(s, ItemList::keyOf(r)))
            ItemList::setOrderText(r, whole(*m, "ckt_no"));
    }
    setUpdated(true);
}

// ---- the clipboard --------------------------------------------------------------------------

QString edit::customerName()
{
    db::Table *c = ui::Mirelform::session().table(QStringLiteral("customer"));
    return c && !c->eof() && c->fieldIndex(QStringLiteral("customer")) >= 0
               ? c->value(QStringLiteral("customer")).toString().trimmed()
               : QString();
}

bool edit::hasCopiedNodes() const
{
    return common::clipHasNodes();
}

void edit::copyNodes()
{
    if (currentid.isEmpty() || currentid == frame::globals().base_id)
        return;
    // The clipboard takes ids as fields of ten characters, so the single node id is padded to that
    // width.
    if (const base::Status st = common::CopyToClipboard(ui::Mirelform::session(), common::ClipNodes, currentid.leftJustified(10));
        !st.ok()) {
        common::Alert(st.error());
        return;
    }
    // The customer of the source is kept for the whole program, not in this editor; pasteNodes and
    // pasteItems hand it over with the customer of the case pasted into.
    frame::globals().main_customer = customerName();
    if (QToolButton *paste = button(QStringLiteral("CommandPaste")))
        paste->setEnabled(true);
    refreshListButtons();
}

void edit::cutNodes()
{
    if (currentid.isEmpty() || currentid == frame::globals().base_id)
        return;
    if (!common::Confirm(QStringLiteral("確定要剪下此迴路嗎? ")))
        return;
    setUpdatesEnabled(false);
    // The copy has to come first, as it reads the node and its items from the tables the removal
    // then empties of them.
    copyNodes();
    removeSelectedNode();
    setUpdatesEnabled(true);
    if (QToolButton *paste = button(QStringLiteral("CommandPaste")))
        paste->setEnabled(common::clipHasNodes());
}

void edit::pasteNodes()
{
    if (currentid.isEmpty() || !common::clipHasNodes())
        return;
    // A copy of the id, since the selection changes below can set currentid while the target is
    // still needed.
    const QString target = currentid;
    const common::PasteTarget who{frame::globals().main_customer, customerName(), prj_id, common::newId};
    const base::Result<QString> pasted = common::AppendFromClipboard(ui::Mirelform::session(), target, common::ClipNodes, who);
    if (!pasted.ok())
        common::Alert(pasted.error());
    if (const base::Status st = repage(); !st.ok())
        common::Alert(st.error());
    regen(target);
    if (QTreeWidgetItem *n = oneline->node(target)) {
        n->setExpanded(true);
        oneline->setCurrentItem(n);
    }
    NodeClick(target);
    setUpdated(true);
}

void edit::copyItems()
{
    QString ids;
    // Joins the selected ids in display order, each padded to ten characters: A1 and B2 give 20
    // characters, with B2 starting at position 10. leftJustified doesn't shorten, so an id longer
    // than ten would shift those after it.
    for (const ListedItem &r : listedItems())
        if (r.selected)
            ids += r.eqId.leftJustified(10);
    if (ids.isEmpty()) {
        common::Alert(QStringLiteral("請先選取要複製的測試項目"));
        return;
    }
    if (const base::Status st = common::CopyToClipboard(ui::Mirelform::session(), common::ClipItems, ids); !st.ok()) {
        common::Alert(st.error());
        return;
    }
    frame::globals().main_customer = customerName();
    if (QToolButton *paste = button(QStringLiteral("CommandPaste")))
        paste->setEnabled(common::clipHasNodes());
    refreshListButtons();
}

void edit::cutItems()
{
    if (lv_eq->selectedItems().isEmpty()) {
        common::Alert(QStringLiteral("請先選取要複製的測試項目"));
        return;
    }
    if (!common::Confirm(QStringLiteral("確定要剪下此迴路嗎? ")))
        return;
    copyItems();
    removetestids();
    if (const base::Status st = repage(); !st.ok())
        common::Alert(st.error());
    // After a deletion Qt may make a neighbour current without selecting it. Just a row that is
    // both current and selected becomes the shown item; otherwise the null row clears eq_id.
    ItemClick(lv_eq->currentItem() && lv_eq->currentItem()->isSelected() ? lv_eq->currentItem() : nullptr);
    setUpdated(true);
}

void edit::pasteItems()
{
    if (currentid.isEmpty() || !common::clipHasItems())
        return;
    const QString kept = eq_id;
    const common::PasteTarget who{frame::globals().main_customer, customerName(), prj_id, common::newId};
    const base::Result<QString> pasted = common::AppendFromClipboard(ui::Mirelform::session(), currentid, common::ClipItems, who);
    if (!pasted.ok())
        common::Alert(pasted.error());
    if (const base::Status st = repage(); !st.ok())
        common::Alert(st.error());
    // The pasted records are in T_MAIN but not in the list, so it is rebuilt from the table, after
    // repage so that the page column is right at once. The item shown before is then selected
    // again, if it is still there.
    fillItemList();
    if (QTreeWidgetItem *r = lv_eq->row(kept)) {
        lv_eq->setCurrentItem(r);
        ItemClick(r);
    }
    setUpdated(true);
}

// ---- clearing and importing -----------------------------------------------------------------

void edit::clickRoot()
{
    const QString root = frame::globals().base_id;
    if (QTreeWidgetItem *r = oneline->node(root))
        oneline->setCurrentItem(r);
    NodeClick(root);
}

void edit::removeAllData()
{
    const std::optional<QString> answer = screenOpener(QStringLiteral("removedata"), {});
    // A screen that gives no answer counts as an empty one: nothing is cleared, but the root is
    // still selected at the end.
    const QString what = answer.value_or(QString());
    if (what == QLatin1String("ONELINE") || what == QLatin1String("TESTDATA")) {
        const Clearing c = what == QLatin1String("ONELINE") ? Clearing::Diagram : Clearing::TestData;
        if (const base::Status st = clearCase(ui::Mirelform::session(), c, frame::globals().base_id); !st.ok())
            common::Alert(st.error());
        // Just the clearing of the diagram rebuilds the tree; for the test data, choosing the root
        // afterwards is enough.
        if (c == Clearing::Diagram)
            buildTree();
        setUpdated(true);
    }
    clickRoot();
}

void edit::importCase()
{
    const std::optional<QString> picked = screenOpener(QStringLiteral("sel_prj"), {});
    const QString path = picked.value_or(QString()).trimmed();
    if (path.isEmpty())
        return;
    if (!QFileInfo::exists(path)) {
        common::Alert(QStringLiteral("找不到此檔案!"));
        return;
    }
    // The captions replace the usual ones: Yes stands for overwriting and No for merging. That is
    // why No is a valid answer below and is passed to importCaseFile as the merge choice, while
    // any other answer leaves the case as it is.
    const common::Answer a = common::prompter().ask(
        {common::PromptKind::YesNoCancel, QStringLiteral("確定要抄入並覆蓋原有資料嗎？"), QStringLiteral("資料抄入"),
         {QStringLiteral("覆蓋"), QStringLiteral("合併"), QStringLiteral("取消")}});
    if (a != common::Answer::Yes && a != common::Answer::No)
        return;
    const base::Status st = importCaseFile(ui::Mirelform::session(), path, a == common::Answer::No, folders(), prj_id);
    if (!st.ok()) {
        common::Alert(st.error());
        return;
    }
    // Pages are numbered before the tree is rebuilt and the root chosen, so what is then shown has
    // the new numbers. An error here is shown but doesn't undo the import.
    if (const base::Status numbered = repage(); !numbered.ok())
        common::Alert(numbered.error());
    common::Alert(QStringLiteral("轉入完成."));
    setUpdated(true);
    buildTree();
    clickRoot();
}

} // namespace editor
