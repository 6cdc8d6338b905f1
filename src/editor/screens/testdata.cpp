/*
 * Shows and edits one test item, the T_MAIN row whose eq_id equals the form's own, on the sheet
 * that fits its test type. The constructor builds all sheets once; Init then ties the form to its
 * case editor and shares that editor's session, and Refresh finds the row, picks the page and
 * reloads the controls. Moving, adding and deleting work through the editor's list: they select a
 * row there, take over its key and refresh. Without an editor most commands do nothing. Functions
 * share the position of T_MAIN, which seekItem moves.
 */
#include "editor/screens/testdata.h"

#include "common/format.h"
#include "common/grading.h"
#include "common/messages.h"
#include "common/recordid.h"
#include "db/session.h"
#include "db/table.h"
#include "editor/newitem.h"
#include "editor/screens/dialogend.h"
#include "editor/screens/edit.h"
#include "editor/screens/selectpeq.h"
#include "editor/screens/testtoolbar.h"
#include "frame/globals.h"
#include "frame/screens/mainwindow.h"
#include "frame/screens/screenregistry.h"
#include "ui/boundcontrols.h"
#include "ui/mireldatex.h"
#include "ui/mireleditbox.h"
#include "ui/mireltextbox.h"
#include "ui/screenhost.h"
#include "ui/tcombo.h"

#include <QApplication>
#include <QEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace editor {

namespace {

const QString kMain = QStringLiteral("T_MAIN");
constexpr int kMinWidth = 784;
constexpr int kMinHeight = 360;

// Key of one header control in m_header: page value 3, inner sheet 0 and field "temp" give
// "3/0/temp". Inner is 0 on pages without inner sheets, otherwise it counts from 1.
QString headerKey(SheetPage p, int inner, const QString &field)
{
    return QStringLiteral("%1/%2/%3").arg(int(p)).arg(inner).arg(field);
}

int systemValue(db::DataSession &s, const char *field)
{
    // A missing table, a missing field and an empty table all read as 0, so callers can't tell
    // them from a stored 0. The guard is set up before goTop moves the record.
    db::Table *sys = s.table(QStringLiteral("system"));
    if (!sys || sys->fieldIndex(QLatin1String(field)) < 0)
        return 0;
    db::RecordGuard keep(*sys);
    return sys->goTop() ? int(sys->value(QLatin1String(field)).toDouble()) : 0;
}

// T_MAIN on the row of eqId; null when there is none (T_MAIN then at its end).
db::Table *seekItem(db::DataSession &s, const QString &eqId)
{
    db::Table *m = s.table(kMain);
    if (!m)
        return nullptr;
    // The scan runs from the top and compares trimmed ids, so eqId must come trimmed. An empty
    // eqId skips the scan, since it would otherwise match a row with a blank id. On success T_MAIN
    // stays on the row found, and callers read from it there.
    if (!eqId.isEmpty())
        for (bool on = m->goTop(); on && !m->eof(); on = m->skip())
            if (m->value(QStringLiteral("eq_id")).toString().trimmed() == eqId)
                return m;
    (void)m->goTo(0);
    return nullptr;
}

// The leading number of a text, as a page column reads ("12/30" gives 12); 0 when none.
int leadingNumber(const QString &text)
{
    const QString t = text.trimmed();
    int n = 0;
    int i = 0;
    // For "12/30" n goes 0, 1, 12 and the loop stops at the slash. A text that is blank or starts
    // with another character gives 0.
    while (i < t.size() && t.at(i).isDigit())
        n = n * 10 + t.at(i++).digitValue();
    return n;
}

} // namespace

edit_data::edit_data(QWidget *parent) : ui::Mirelform(QStringLiteral("EDIT_DATA"), parent)
{
    setObjectName(QStringLiteral("edit_data"));
    setWindowTitle(testDataCaption(QString()));
    toolbarcontrolstring = QStringLiteral("D|S");
    setAutoCenter(false);
    setSizable(true);
    setKeyPreview(true);
    // insertdata and askPage reach their dialogs only through this member, which makes it the one
    // place that decides how a dialog is opened.
    screenOpener = [this](const QString &name, const QVariantMap &args) { return openScreen(name, args, this); };
    buildPages();
}

edit *edit_data::caseEditor() const
{
    return m_editor;
}

edit_data::~edit_data()
{
    // A later form may have put its own toolbar here, so the global pointer is cleared only while
    // it still names this one.
    if (frame::properties().main_test == m_toolbar.data())
        frame::properties().main_test = nullptr;
    // Adding the toolbar to the main window makes that window its parent, so it would outlive the
    // form without this delete. If the window has already destroyed it, the pointer is null and
    // the delete does nothing.
    delete m_toolbar.data();
}

// ---- building -------------------------------------------------------------------------------

void edit_data::buildPages()
{
    auto *v = new QVBoxLayout(body());
    v->setContentsMargins(4, 4, 4, 4);
    pageframe = new QStackedWidget(body());
    pageframe->setObjectName(QStringLiteral("pageframe"));
    for (int n = 1; n <= kSheetPageCount; ++n) {
        const auto p = SheetPage(n);
        QWidget *pageWidget = nullptr;
        // A page with inner sheets gets a nested stack with sheets numbered from 1; any other page
        // is itself one sheet, built with inner 0. The header keys and the block keys use the same
        // numbering.
        if (innerPageCount(p) > 0) {
            pageWidget = new QWidget(pageframe);
            auto *pv = new QVBoxLayout(pageWidget);
            pv->setContentsMargins(0, 0, 0, 0);
            auto *inner = new QStackedWidget(pageWidget);
            inner->setObjectName(pageName(p) + QStringLiteral("_inner"));
            for (int i = 1; i <= innerPageCount(p); ++i)
                inner->addWidget(buildSheet(p, i, inner));
            pv->addWidget(inner);
            m_inner.insert(n, inner);
        } else {
            pageWidget = buildSheet(p, 0, pageframe);
        }
        pageWidget->setObjectName(pageName(p));
        pageWidget->setProperty("caption", pageCaption(p));
        pageframe->addWidget(pageWidget);
        m_pages.insert(n, pageWidget);
    }
    // No item is known yet, so the empty page stands in front until Refresh chooses one.
    pageframe->setCurrentWidget(page(SheetPage::Empty));
    v->addWidget(pageframe, 1);
    body()->setMinimumSize(kMinWidth, kMinHeight);
}

namespace {

QHash<int, SheetBlockMaker> &sheetBlocks()
{
    // A static inside the function exists from the first call on, so blocks can be registered from
    // any start-up code whatever the order of initialisation.
    static QHash<int, SheetBlockMaker> blocks;
    return blocks;
}

int blockKey(SheetPage page, int inner)
{
    // Page value 4 with inner sheet 2 gives 42. Keys stay distinct as long as inner numbers are
    // below 10.
    return int(page) * 10 + inner;
}

} // namespace

// A second maker for the same sheet replaces the first. Makers must be registered before a form is
// constructed, because buildSheet asks for them once, while building.
void registerSheetBlock(SheetPage page, int inner, SheetBlockMaker maker)
{
    sheetBlocks().insert(blockKey(page, inner), std::move(maker));
}

void clearSheetBlocks()
{
    sheetBlocks().clear();
}

// Lays out a sheet as a grid of six columns, three pairs of label and control to a row, from the
// boxes that headerBoxes lists. Each control is bound to its T_MAIN field by name, so the sheet is
// built without a record and filled by Refresh.
QWidget *edit_data::buildSheet(SheetPage p, int inner, QWidget *parent)
{
    auto *sheet = new QWidget(parent);
    if (inner > 0)
        sheet->setObjectName(pageName(p) + QStringLiteral("_%1").arg(inner));
    auto *grid = new QGridLayout(sheet);
    grid->setContentsMargins(4, 4, 4, 4);
    // The test type is still unknown here, so the list is asked for type 0; what depends on the
    // type is corrected later, as the word prefix is below.
    const QList<HeaderBox> boxes = headerBoxes(p, inner, 0);
    int row = 0;
    int column = 0;
    for (const HeaderBox &b : boxes) {
        const QString source = kMain + QLatin1Char('.') + b.field;
        QWidget *control = nullptr;
        QString label = b.label;
        switch (b.kind) {
        case HeaderKind::Text:
        case HeaderKind::Number: {
            auto *box = static_cast<ui::Mireltextbox *>(ui::makeBoundControl(ui::BoundKind::Text, source, sheet));
            box->green_field = b.editableInMode2;
            if (b.refreshesLine)
                box->onUservalid = [this] {
                    lineChanged();
                    return true;
                };
            // This assignment comes second on purpose of order: on these two pages the temperature
            // handler takes the place of a line handler set just above.
            if (b.field == QLatin1String("temp") && (p == SheetPage::Bk || p == SheetPage::Tr))
                box->onUservalid = [this, p] {
                    temperatureChanged(p);
                    return true;
                };
            control = box;
            break;
        }
        case HeaderKind::Date: {
            auto *box = static_cast<ui::Mireldatex *>(ui::makeBoundControl(ui::BoundKind::Date, source, sheet));
            box->green_field = b.editableInMode2;
            box->onUservalid = [this] { lineChanged(); };
            control = box;
            break;
        }
        case HeaderKind::Location: {
            auto *box = new ui::t_location(sheet);
            box->setControlSource(source);
            box->setEditable(true);
            box->green_field = b.editableInMode2;
            control = box;
            label += QStringLiteral("(&M)");
            break;
        }
        case HeaderKind::Word: {
            auto *box = static_cast<ui::t_combo *>(ui::makeBoundControl(ui::BoundKind::Word, source, sheet, b.wordList));
            box->setEditable(true);
            box->green_field = b.editableInMode2;
            box->filterword = b.prefix;
            const QString field = b.field;
            // Looks up the prefix again for the item's present type, as one sheet can serve
            // several types. setitemed is cleared only when the prefix really changes, so an
            // unchanged list is left as it is.
            box->onSetfilterword = [this, box, p, inner, field] {
                for (const HeaderBox &h : headerBoxes(p, inner, t_type))
                    if (h.field == field && box->filterword != h.prefix) {
                        box->filterword = h.prefix;
                        box->setitemed = false;
                    }
            };
            control = box;
            break;
        }
        case HeaderKind::Memo: {
            auto *box = static_cast<ui::Mireleditbox *>(ui::makeBoundControl(ui::BoundKind::Memo, source, sheet));
            box->setMaximumHeight(60);
            // Refresh loads the memo as well, and that also emits textChanged; without the flag,
            // merely showing an item would mark the case as changed.
            connect(box, &QPlainTextEdit::textChanged, this, [this] {
                if (!m_refreshing)
                    setUpdated(true);
            });
            control = box;
            break;
        }
        }
        control->setObjectName(b.field);
        auto *l = new QLabel(label, sheet);
        l->setBuddy(control);
        l->setObjectName(QStringLiteral("lbl_") + b.field);
        if (b.kind == HeaderKind::Memo || b.field == QLatin1String("eq_test") || b.field == QLatin1String("location")
            || b.field == QLatin1String("eq_no")) {
            // Wide boxes take a whole row. If two ordinary boxes stand in row 0, a memo closes
            // that row, takes row 1 across the remaining five columns, and the next box starts row
            // 2.
            if (column > 0) {
                ++row;
                column = 0;
            }
            grid->addWidget(l, row, 0);
            grid->addWidget(control, row, 1, 1, 5);
            ++row;
        } else {
            grid->addWidget(l, row, column * 2);
            if (b.field == QLatin1String("temp") || b.field == QLatin1String("wet")) {
                auto *h = new QHBoxLayout;
                h->addWidget(control);
                h->addWidget(new QLabel(b.field == QLatin1String("temp") ? QStringLiteral("(℃)") : QStringLiteral("(％)"), sheet));
                grid->addLayout(h, row, column * 2 + 1);
            } else {
                grid->addWidget(control, row, column * 2 + 1);
            }
            // After the third pair the next one starts a new row.
            if (++column == 3) {
                column = 0;
                ++row;
            }
        }
        m_header.insert(headerKey(p, inner, b.field), control);
    }
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    grid->setColumnStretch(5, 1);
    int blockRow = -1;
    // A sheet may have no maker, and a maker may return null; both leave blockRow at -1. A block
    // starts on a fresh row, below a partly filled one, and spans all six columns.
    if (const SheetBlockMaker maker = sheetBlocks().value(blockKey(p, inner)))
        if (QWidget *block = maker(*this, p, inner, sheet)) {
            if (column > 0)
                ++row;
            grid->addWidget(block, row, 0, 1, 6);
            blockRow = row;
        }
    // The space left goes to the sheet's block, or below the header when there is none.
    grid->setRowStretch(blockRow >= 0 ? blockRow : grid->rowCount(), 1);
    return sheet;
}

QWidget *edit_data::page(SheetPage p) const
{
    return m_pages.value(int(p));
}

QStackedWidget *edit_data::innerFrame(SheetPage p) const
{
    return m_inner.value(int(p));
}

SheetPage edit_data::activePage() const
{
    // The page number is found back from the visible widget, so the stack itself is the only
    // record of which page is active.
    for (auto it = m_pages.cbegin(); it != m_pages.cend(); ++it)
        if (it.value() == pageframe->currentWidget())
            return SheetPage(it.key());
    return SheetPage::Empty;
}

int edit_data::activeInner() const
{
    QStackedWidget *inner = innerFrame(activePage());
    // Inner sheets count from 1 while the stack counts from 0; 0 means that the page has no inner
    // sheets.
    return inner ? inner->currentIndex() + 1 : 0;
}

QWidget *edit_data::headerControl(SheetPage p, int inner, const QString &field) const
{
    // On pages without inner sheets the inner argument is ignored, so callers may pass any number
    // there. An unknown field gives null.
    return m_header.value(headerKey(p, innerPageCount(p) > 0 ? inner : 0, field));
}

// ---- opening --------------------------------------------------------------------------------

void edit_data::showEvent(QShowEvent *event)
{
    ui::Mirelform::showEvent(event);
    // The opener must have set mainform and the eq_id property before the first show. Calling Init
    // earlier is possible too, and this step is then skipped.
    if (!m_inited)
        Init(qobject_cast<edit *>(mainform.data()), property("eq_id").toString());
    Activate();
}

void edit_data::Init(edit *editor, const QString &eqId)
{
    if (m_inited)
        return;
    // Set before the work starts, so that a show event arriving meanwhile can't run Init a second
    // time.
    m_inited = true;
    m_editor = editor;
    if (editor) {
        mainform = editor;
        // The session has to be shared before the first table is asked for below, so that form and
        // editor work on the same open tables and record positions.
        shareSession(editor->session());
        forwardUpdated(editor);
        if (db::Table *projects = session().table(QStringLiteral("projects")); projects && !projects->eof())
            i_rpt_type = int(projects->value(QStringLiteral("i_rpt_type")).toDouble());
    }
    // An empty id means a new item is wanted. The fresh id serves as a key that matches no row
    // until insertdata replaces it with the id of the item made.
    eq_id = eqId.trimmed().isEmpty() ? common::newId() : eqId.trimmed();
    m_toolbar = new TestToolbar(this);
    if (frame::MainWindow *main = ui::screenWindow())
        main->addToolBar(Qt::TopToolBarArea, m_toolbar);
    frame::properties().main_test = m_toolbar.data();
    if (QMdiSubWindow *sub = subWindow())
        if (QMdiArea *area = sub->mdiArea())
            connect(area, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow *w) {
                // The signal also comes with a null window when no sub-window is active, and the
                // toolbar is hidden then as well.
                if (w && w == subWindow())
                    Activate();
                else
                    Deactivate();
            });
    Refresh();
    // Queued, so that the add dialog opens from the event loop after the show event has finished.
    // With the form as context the call is dropped if the form is gone by then.
    if (eqId.trimmed().isEmpty() && editor)
        QTimer::singleShot(0, this, [this] { cmd_add(); });
}

void edit_data::changeEvent(QEvent *event)
{
    ui::Mirelform::changeEvent(event);
    // Only a form outside an MDI area is handled here; inside one, the connection made in Init
    // follows the activation.
    if (event->type() == QEvent::ActivationChange && !subWindow()) {
        if (isActiveWindow())
            Activate();
        else
            Deactivate();
    }
}

void edit_data::Activate()
{
    if (m_toolbar)
        m_toolbar->setVisible(true);
}

void edit_data::Deactivate()
{
    if (m_toolbar)
        m_toolbar->setVisible(false);
}

bool edit_data::isTopWindow() const
{
    ui::Mirelform *top = ui::activeScreen();
    // With neither an active screen nor a main window the form stands alone and counts as the top
    // one; with a main window but no active screen it does not.
    return top == this || (!top && !ui::screenWindow());
}

void edit_data::closeLater()
{
    closeScreenLater(*this);
}

// ---- showing --------------------------------------------------------------------------------

void edit_data::Refresh()
{
    m_refreshing = true;
    db::DataSession &s = session();
    db::Table *m = seekItem(s, eq_id);
    t_type = m ? int(m->value(QStringLiteral("t_type")).toDouble()) : 0;
    const PageChoice choice = pageForType(t_type, systemValue(s, "sel_rep_hi"));
    // Done before the controls are reloaded, so that they show the new units at once.
    if (choice.page == SheetPage::Trx && m)
        upgradeUnits();
    setWindowTitle(testDataCaption(choice.title));
    // Inner sheet 2 is index 1 of the stack; a choice without an inner number falls back to index
    // 0.
    if (QStackedWidget *inner = innerFrame(choice.page))
        inner->setCurrentIndex(std::max(0, choice.inner - 1));
    QWidget *target = page(choice.page);
    if (pageframe->currentWidget() != target)
        pageframe->setCurrentWidget(target);
    // Counted and signalled on each refresh, even when the same page stays in front, because the
    // item on it may be another one.
    ++m_activations[int(choice.page)];
    emit pageActivated(choice.page);
    QWidget *sheet = target;
    if (QStackedWidget *inner = innerFrame(choice.page))
        sheet = inner->currentWidget();
    if (m_editor) {
        // Location lists are filled before the reload, and only those not yet filled, so a later
        // refresh does not repeat the work.
        for (ui::t_location *loc : sheet->findChildren<ui::t_location *>())
            if (!loc->isFilled())
                loc->fillFromScreen();
        ui::refreshControls(sheet);
    }
    m_refreshing = false;
    updateToolbar();
}

void edit_data::upgradeUnits()
{
    db::Table *trx = session().table(QStringLiteral("T_TRX"));
    // Relies on T_TRX already standing on this item's row and does not search for it; on any other
    // row nothing is written.
    if (!trx || trx->eof() || trx->value(QStringLiteral("eq_id")).toString().trimmed() != eq_id)
        return;
    // The lowest bit of v_flag records that the units were set. A flag of 4 becomes 5, and the
    // next refresh sees the bit and leaves the units alone, including those changed by the user
    // since.
    const qint64 flag = qint64(trx->value(QStringLiteral("v_flag")).toDouble());
    if (flag & 1)
        return;
    QList<std::pair<QString, db::Value>> values;
    for (const char *u : {"h1_h2_u", "x1_x2_u", "x0_x1_u", "h2_h3_u", "x2_x3_u", "x0_x2_u", "h3_h1_u", "x3_x1_u", "x0_x3_u"})
        values.append({QLatin1String(u), QStringLiteral("mΩ")});
    values.append({QStringLiteral("v_flag"), flag | 1});
    if (!trx->setValues(values)) {
        common::Alert(ui::writeRefusal(*trx));
        return;
    }
    setUpdated(true);
}

// Null unless the item is both in the editor's list and selected there. The move commands, the
// deletion and the toolbar's enabled state all rest on this.
QTreeWidgetItem *edit_data::selectedRow() const
{
    if (!m_editor)
        return nullptr;
    QTreeWidgetItem *r = m_editor->lv_eq->row(eq_id);
    return r && r->isSelected() ? r : nullptr;
}

void edit_data::updateToolbar()
{
    if (!m_toolbar)
        return;
    QTreeWidgetItem *row = selectedRow();
    const QList<QTreeWidgetItem *> rows = m_editor ? m_editor->lv_eq->rows() : QList<QTreeWidgetItem *>();
    const qsizetype at = row ? rows.indexOf(row) : -1;
    // Without a selected row all four are disabled. With three rows and the last one selected, at
    // is 2: Next is off, as 2 < 2 fails, and Priv is on.
    m_toolbar->Btn_Preview->setEnabled(row);
    m_toolbar->Btn_Next->setEnabled(row && at < rows.size() - 1);
    m_toolbar->Btn_Priv->setEnabled(row && at > 0);
    m_toolbar->eq_order->setEnabled(row);
    // This also leaves T_MAIN on the shown item, the last step of a refresh.
    db::Table *m = seekItem(session(), eq_id);
    if (!m) {
        m_toolbar->eq_order->clear();
        m_toolbar->page->clear();
        return;
    }
    m_toolbar->eq_order->setText(QString::number(int(m->value(QStringLiteral("ckt_no")).toDouble())));
    // A system setting of 2 switches the page number to page_ct; cmd_goto_page makes the same
    // choice, and the two must agree for a shown number to be found.
    const char *pageField = systemValue(session(), "prt_pg_st") == 2 ? "page_ct" : "page";
    m_toolbar->page->setText(QString::number(int(m->value(QLatin1String(pageField)).toDouble())));
}

void edit_data::temperatureChanged(SheetPage p)
{
    if (!m_editor)
        return;
    edit &e = *m_editor;
    // The correction comes first because the readings are recalculated after it, and only if it
    // succeeded. The page is reloaded even after an error, so that it shows what the tables now
    // hold.
    base::Status st = p == SheetPage::Bk ? e.calc_bk_temp_adj() : e.calc_tr_temp_adj();
    if (st.ok())
        st = p == SheetPage::Bk ? e.calc_bk_n(QStringLiteral("rstuvwabc")) : e.calc_tr_n(QStringLiteral("rst"));
    if (!st.ok())
        common::Alert(st.error());
    ui::refreshControls(page(p));
}

void edit_data::lineChanged()
{
    if (m_editor)
        m_editor->set_lv_item_selected();
}

// Makes row the only selected one and then tells the editor by calling ItemClick directly.
// m_editor and row must not be null; callers check this.
void edit_data::selectRow(QTreeWidgetItem *row)
{
    ItemList *list = m_editor->lv_eq;
    list->clearSelection();
    list->setCurrentItem(row);
    row->setSelected(true);
    m_editor->ItemClick(row);
}

void edit_data::showItem(const QString &key)
{
    eq_id = key;
    Refresh();
    Activate();
}

void edit_data::showSelectedOrEmpty()
{
    if (!m_editor)
        return;
    // If nothing is selected, eq_id stays as it was and Refresh deals with an id that may have no
    // row.
    const QList<QTreeWidgetItem *> selected = m_editor->lv_eq->selectedItems();
    if (!selected.isEmpty())
        eq_id = ItemList::keyOf(selected.first());
    Refresh();
}

// ---- moving ---------------------------------------------------------------------------------

void edit_data::cmd_next()
{
    QTreeWidgetItem *row = selectedRow();
    if (!row)
        return;
    const QList<QTreeWidgetItem *> rows = m_editor->lv_eq->rows();
    const qsizetype at = rows.indexOf(row);
    // At the last row nothing happens; the movement does not wrap round. cmd_priv mirrors this at
    // the first row.
    if (at < 0 || at >= rows.size() - 1)
        return;
    selectRow(rows.at(at + 1));
    showItem(ItemList::keyOf(rows.at(at + 1)));
}

void edit_data::cmd_priv()
{
    QTreeWidgetItem *row = selectedRow();
    if (!row)
        return;
    const QList<QTreeWidgetItem *> rows = m_editor->lv_eq->rows();
    const qsizetype at = rows.indexOf(row);
    if (at <= 0)
        return;
    selectRow(rows.at(at - 1));
    showItem(ItemList::keyOf(rows.at(at - 1)));
}

void edit_data::formKeyPress(QKeyEvent *event)
{
    // The modifiers must be exactly Ctrl, so Ctrl+Shift+N is passed on. Ignored keys stay
    // available to others.
    if (event->modifiers() == Qt::ControlModifier && event->key() == Qt::Key_N) {
        cmd_next();
        event->accept();
    } else if (event->modifiers() == Qt::ControlModifier && event->key() == Qt::Key_P) {
        cmd_priv();
        event->accept();
    } else {
        event->ignore();
    }
}

// Works in two steps: an exact match in T_MAIN tells which tree node holds the page, then the
// node's list is searched for the row to show.
void edit_data::cmd_goto_page(int pageNo)
{
    if (!m_editor)
        return;
    db::DataSession &s = session();
    db::Table *m = s.table(kMain);
    if (!m)
        return;
    const QString pageField = systemValue(s, "prt_pg_st") == 2 ? QStringLiteral("page_ct") : QStringLiteral("page");
    QString node;
    {
        // The guard's block ends before the editor is called, so NodeClick does not run in the
        // middle of this scan's record movement.
        db::RecordGuard keep(*m);
        for (bool on = m->goTop(); on && !m->eof(); on = m->skip())
            if (int(m->value(pageField).toDouble()) == pageNo) {
                node = m->value(QStringLiteral("id")).toString().trimmed();
                break;
            }
    }
    if (node.isEmpty()) {
        common::Alert(QStringLiteral("沒有此頁碼之試驗項目."));
        return;
    }
    // The node is clicked only when it is not the current one, which spares refilling a list that
    // is already right.
    if (ui::treex::idOf(m_editor->oneline->currentItem()) != node) {
        if (QTreeWidgetItem *n = m_editor->oneline->node(node))
            m_editor->oneline->setCurrentItem(n);
        m_editor->NodeClick(node);
    }
    QTreeWidgetItem *found = nullptr;
    for (QTreeWidgetItem *r : m_editor->lv_eq->rows())
        if (leadingNumber(r->text(ColPage)) <= pageNo)
            found = r;
    if (!found)
        return;
    selectRow(found);
    showItem(ItemList::keyOf(found));
    pageframe->currentWidget()->setFocus();
}

// ---- printing and adjusting -----------------------------------------------------------------

void edit_data::cmd_preview()
{
    if (!m_editor)
        return;
    const SheetPage p = activePage();
    // On these pages the focus goes to the location box first, so any other box being typed in
    // loses it before the preview runs.
    if (p == SheetPage::Gr || p == SheetPage::Oil || p == SheetPage::Rx)
        if (QWidget *location = headerControl(p, 0, QStringLiteral("location")))
            location->setFocus();
    m_editor->preview(false);
    Activate();
}

void edit_data::cmd_modify()
{
    if (!m_editor)
        return;
    m_editor->preview(true);
    Activate();
}

void edit_data::cmd_setran(const QString &kind)
{
    if (!m_editor)
        return;
    db::Table *m = session().table(kMain);
    // The record number is noted because the adjustment may leave T_MAIN elsewhere; only a real
    // position, above 0, is restored.
    const int recno = m ? m->recno() : 0;
    m_editor->setran(kind);
    if (m && recno > 0)
        (void)m->goTo(recno);
    Refresh();
}

// ---- adding ---------------------------------------------------------------------------------

void edit_data::cmd_add()
{
    // insertdata refreshes the form itself on success. After a cancelled dialog or an error the
    // form goes back to the item selected in the list.
    if (!insertdata(false))
        showSelectedOrEmpty();
    Activate();
}

void edit_data::cmd_copy_new()
{
    if (!insertdata(true))
        showSelectedOrEmpty();
    Activate();
}

// Makes an item, either as a copy of the shown one or from the answers of the add dialog, then
// brings the editor's list, the page numbers and this form into line with it. Returns false when
// there is no editor, the dialog is cancelled or the making fails; errors have been reported by
// then.
bool edit_data::insertdata(bool copy)
{
    if (!m_editor)
        return false;
    db::DataSession &s = session();
    edit &e = *m_editor;
    std::optional<NewItem> made;
    if (copy) {
        if (!seekItem(s, eq_id))
            return false;
        const base::Result<NewItem> copied = copyItem(s, eq_id, common::newId);
        if (!copied.ok()) {
            common::Alert(copied.error());
            return false;
        }
        made = *copied;
    } else {
        QString location;
        // The dialog proposes the shown item's location, and the name of the current node when
        // that is blank.
        if (db::Table *m = seekItem(s, eq_id))
            location = m->value(QStringLiteral("location")).toString().trimmed();
        QTreeWidgetItem *nodeItem = e.oneline->node(e.currentid);
        const QString nodeText = nodeItem ? nodeItem->text(0) : QString();
        if (location.isEmpty())
            location = common::GetIdName(s, e.currentid, 1);
        const int highest = highestItemOrder(s, e.currentid);
        // The proposed order follows the highest one under the node: 7 gives 8. The dialog's type
        // is 0, which lets the user choose.
        const std::optional<QString> reply = screenOpener(QStringLiteral("select_peq"),
                                                          {{QStringLiteral("t_type"), 0},
                                                           {QStringLiteral("order"), highest + 1},
                                                           {QStringLiteral("name"), QString()},
                                                           {QStringLiteral("parent"), nodeText},
                                                           {QStringLiteral("location"), location},
                                                           {QStringLiteral("isnew"), true}});
        // A dialog that returns nothing is treated like one that returns the empty text, and
        // neither parses into a reply.
        const std::optional<NewItemReply> r = parseNewItemReply(reply.value_or(QString()));
        if (!r)
            return false;
        NewItemCase c;
        c.prjId = e.prj_id;
        c.prjNo = e.prj_no;
        // With no current project record these fields keep the defaults of NewItemCase.
        if (db::Table *projects = s.table(QStringLiteral("projects")); projects && !projects->eof()) {
            c.testDate = projects->value(QStringLiteral("b_date")).toDate();
            c.tester = projects->value(QStringLiteral("tester")).toString();
            c.weather = projects->value(QStringLiteral("weather")).toString();
            c.temp = int(projects->value(QStringLiteral("temp")).toDouble());
            c.wet = int(projects->value(QStringLiteral("wet")).toDouble());
            c.testType = int(projects->value(QStringLiteral("test_type")).toDouble());
        }
        c.selRepHi = systemValue(s, "sel_rep_hi");
        const QString dataFolder = e.folders().tablesDir;
        c.breakerTempAdj = [dataFolder](double temp) { return common::GetTempAdj(dataFolder, temp, QStringLiteral("A")); };
        // Three calculations in fixed order, stopping at the first error, which becomes the
        // result. The editor is held by reference, which holds good because c does not outlive
        // this call.
        c.transformerRules = [&e]() -> base::Status {
            if (const base::Status st = e.calc_tr_temp_adj(); !st.ok())
                return st;
            if (const base::Status st = e.calc_tr_n(QStringLiteral("rst")); !st.ok())
                return st;
            return e.calc_pf_n(QStringLiteral("1234"));
        };
        const base::Result<NewItem> added = addNewItem(s, c, e.currentid, nodeText, *r, common::newId);
        if (!added.ok()) {
            common::Alert(added.error());
            return false;
        }
        made = *added;
        if (made->parent.created) {
            // The tree is rebuilt first, since a parent just created has no node to select until
            // then.
            e.regen(e.currentid);
            if (QTreeWidgetItem *parent = e.oneline->node(e.currentid))
                parent->setExpanded(true);
        }
        if (!made->parent.id.isEmpty()) {
            if (QTreeWidgetItem *n = e.oneline->node(made->parent.id))
                e.oneline->setCurrentItem(n);
            e.NodeClick(made->parent.id);
        }
    }
    // The list is refilled and the pages renumbered before the new row is looked up; a row pointer
    // taken earlier might not survive the refill.
    e.fillItemList();
    if (const base::Status st = e.repage(); !st.ok())
        common::Alert(st.error());
    if (QTreeWidgetItem *row = e.lv_eq->row(made->eqId)) {
        // Single selection for the moment of selecting leaves the new row as the only selected
        // one; the list then returns to extended selection.
        e.lv_eq->setSelectionMode(QAbstractItemView::SingleSelection);
        selectRow(row);
        e.lv_eq->setSelectionMode(QAbstractItemView::ExtendedSelection);
    }
    setUpdated(true);
    eq_id = made->eqId;
    Refresh();
    return true;
}

// ---- deleting and the hand-over -------------------------------------------------------------

void edit_data::DeleteData()
{
    if (!m_editor)
        return;
    if (!common::Confirm(QStringLiteral("確定要刪除此項試驗記錄嗎?")))
        return;
    edit &e = *m_editor;
    QTreeWidgetItem *row = selectedRow();
    if (!row)
        return;
    // The position is taken before the deletion, as the row pointer can't be used afterwards.
    qsizetype at = e.lv_eq->rows().indexOf(row);
    // Narrows the selection to this row before removetestids runs, so that other rows the user had
    // selected are out of it.
    selectRow(row);
    e.removetestids();
    if (const base::Status st = e.repage(); !st.ok())
        common::Alert(st.error());
    setUpdated(true);
    const QList<QTreeWidgetItem *> rows = e.lv_eq->rows();
    // With the last item gone there is nothing left to show, so the editor is told that no row is
    // current and the form closes.
    if (rows.isEmpty()) {
        e.ItemClick(nullptr);
        closeLater();
        return;
    }
    // The row that moved up into the gap is shown next. Deleting index 4 of five rows leaves four,
    // so at becomes 3, the new last row.
    if (at >= rows.size())
        at = rows.size() - 1;
    selectRow(rows.at(at));
    showItem(ItemList::keyOf(rows.at(at)));
}

bool edit_data::FileSave()
{
    if (!m_editor)
        return false;
    // The item is remembered across the save, so that the form and the list return to it whatever
    // the save leaves selected. The form is refreshed even when saving failed, and the caller gets
    // the editor's result.
    const QString kept = eq_id;
    const bool saved = m_editor->FileSave();
    if (QTreeWidgetItem *r = m_editor->lv_eq->row(kept))
        selectRow(r);
    eq_id = kept;
    Refresh();
    return saved;
}

void edit_data::FileRevert()
{
    if (m_editor)
        m_editor->FileRevert();
    // The record may have changed or gone with the revert, so the page is chosen afresh.
    Refresh();
}

void edit_data::Report()
{
    if (!m_editor)
        return;
    m_editor->Report();
    // Called only for its effect of putting T_MAIN back on the shown item after the report.
    seekItem(session(), eq_id);
    Activate();
}

QString edit_data::askPage(const QString &shown)
{
    // A dialog closed without an answer gives the empty text, so callers need to test for that
    // alone.
    return screenOpener(QStringLiteral("input_page"), {{QStringLiteral("page"), shown}}).value_or(QString());
}

// ---- registration ---------------------------------------------------------------------------

void registerTestDataScreens(frame::ScreenRegistry &registry)
{
    registry.add(
        QStringLiteral("edit_data"), [](QWidget *parent) -> QWidget * { return new edit_data(parent); },
        QStringLiteral("測試資料編輯"));
    registry.add(
        QStringLiteral("select_peq"), [](QWidget *parent) -> QWidget * { return new select_peq(parent); },
        QStringLiteral("新增檢測項目"));
    registry.add(
        QStringLiteral("input_page"), [](QWidget *parent) -> QWidget * { return new input_page(parent); },
        QStringLiteral("到測試項目頁碼"));
    const struct { const char *name; QString title; } printing[] = {
        {"print0", QStringLiteral("列印檢測報告")},
        {"print2", QStringLiteral("列印 台電及主管機關試驗表")},
        {"print_eq", QStringLiteral("列印 設備分析表")},
    };
    // A screen already registered under one of these names is kept; the placeholder only fills a
    // name that is still free.
    for (const auto &p : printing)
        if (!registry.contains(QLatin1String(p.name)))
            registry.addPlaceholder(QLatin1String(p.name), p.title);
}

} // namespace editor
