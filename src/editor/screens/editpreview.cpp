// The case editor's printing: the preview and design of one item's layout, the linked document
// of an other-tests item, and the three printing screens opened over the editor's cursors.
#include "editor/screens/edit.h"

#include "common/images.h"
#include "common/messages.h"
#include "common/reportchoice.h"
#include "common/screens/printdialog.h"
#include "common/statusline.h"
#include "common/treehelpers.h"
#include "db/session.h"
#include "db/table.h"
#include "editor/onelinerules.h"
#include "editor/previewrules.h"
#include "frame/globals.h"
#include "report/tabledatasource.h"
#include "ui/mireltoolbar.h"

#include <QAction>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>
#include <QUrl>

namespace editor {

namespace {

const QString kMain = QStringLiteral("T_MAIN");
const QString kPrintTmp = QStringLiteral("PrintTmp");

// The value is read as a double and cut towards zero, so 7.9 gives 7. The use_crpt and use_d1rpt
// flags go through here too and count as set when the whole part is not 0.
int whole(const db::Table &t, const char *field)
{
    return int(t.value(QLatin1String(field)).toDouble());
}

// The main toolbar's Delete, Print, Save and Exit buttons: their states kept, all four off,
// given back when this goes out of scope.
class ToolbarHold
{
public:
    ToolbarHold()
    {
        if (ui::Mireltoolbar *tb = ui::mainToolbar())
            for (QAction *a : {tb->CommandDel(), tb->CommandPrint(), tb->CommandSave(), tb->CommandExit()})
                if (a) {
                    // The state is recorded before the button is switched off; in the other order
                    // the destructor would give back "off" for each of them.
                    m_kept.append({a, a->isEnabled()});
                    a->setEnabled(false);
                }
    }
    ~ToolbarHold()
    {
        // An entry whose action was destroyed in the meantime has become null and is skipped.
        for (const auto &[action, enabled] : m_kept)
            if (action)
                action->setEnabled(enabled);
    }
    // A copy would set the buttons a second time when it went out of scope, so copying is ruled
    // out.
    ToolbarHold(const ToolbarHold &) = delete;
    ToolbarHold &operator=(const ToolbarHold &) = delete;

private:
    QList<std::pair<QPointer<QAction>, bool>> m_kept;
};

// The print cursor of the item's type, made current at its first record.
base::Result<QString> buildPrintCursor(db::DataSession &s, int tType, const QString &eqId)
{
    // Only the three SetPrint calls can change this status; the default case returns its own
    // failures directly.
    base::Status st = base::ok();
    QString cursor;
    switch (tType) {
    case 12:
        cursor = QStringLiteral("PrintWork12");
        st = common::SetPrint12(s, eqId);
        break;
    case 14:
        cursor = QStringLiteral("PrintWork14");
        st = common::SetPrint14(s, eqId, common::readReportSettings(s).prtLvSp);
        break;
    case 18:
        cursor = QStringLiteral("PrintWork18");
        st = common::SetPrint18(s, eqId);
        break;
    // Other types print from a one-row copy of the current T_MAIN record, so the caller must have
    // placed T_MAIN on the item first.
    default: {
        cursor = kPrintTmp;
        db::Table *m = s.table(kMain);
        if (!m || m->eof())
            return base::fail(QStringLiteral("找不到要預覽的檢測項目"));
        // Values travel with their field names, so the copy does not rest on field positions once
        // the fields of type '0' are left out.
        QList<std::pair<QString, db::Value>> row;
        const db::Structure &st2 = m->structure();
        for (int i = 0; i < st2.count(); ++i)
            if (st2.field(i).type != '0')
                row.append({st2.field(i).name, m->value(i)});
        // This guard ends with the case block, before the print cursor is selected below.
        db::SelectGuard keep(s);
        db::Table *tmp = s.createCursorLike(kPrintTmp, *m, false);
        if (!tmp)
            return base::fail(QStringLiteral("無法建立列印暫存資料"));
        if (!tmp->appendValues(row))
            return base::fail(tmp->lastError());
        break;
    }
    }
    if (!st.ok())
        return st.failure();
    // goTop works on the selected table, so the selection has to come first. The caller gets the
    // cursor still selected; preview() selects T_MAIN again at its end.
    if (!s.select(cursor))
        return base::fail(QStringLiteral("無法建立列印暫存資料"));
    (void)s.current()->goTop();
    return cursor;
}

// Tries each name buildPrintCursor can use, so the caller need not know which cursor was made or
// whether a failed build left one open.
void closePrintCursors(db::DataSession &s)
{
    for (const char *name : {"PrintWork12", "PrintWork14", "PrintWork18", "PrintTmp"})
        if (s.isOpen(QLatin1String(name)))
            (void)s.close(QLatin1String(name));
}

} // namespace

// Looks up the record of eq_id in T_MAIN and calls set_lv_item while the table stands on it.
// Without a list row or a matching record nothing happens.
void edit::set_lv_item_selected()
{
    db::Table *m = ui::Mirelform::session().table(kMain);
    QTreeWidgetItem *row = lv_eq->row(eq_id);
    if (!m || !row)
        return;
    db::RecordGuard keep(*m);
    for (bool on = m->goTop(); on && !m->eof(); on = m->skip())
        if (m->value(QStringLiteral("eq_id")).toString().trimmed() == eq_id) {
            set_lv_item(row);
            return;
        }
}

// Previews the layout of item eq_id, or opens it for design when modify is set. The path is: save,
// place the tables on the item, choose a layout, build a print cursor, run, close the cursors.
// Only when no layout name results does an item of type 24 open its linked document instead.
void edit::preview(bool modify)
{
    QTreeWidgetItem *row = lv_eq->row(eq_id);
    if (!row || !row->isSelected()) {
        common::Alert(QStringLiteral("請顯選取要預覽的檢測項目"));
        return;
    }
    // Printing reads the tables, so pending edits are saved first; a refused save ends the
    // preview.
    if (updated() && !FileSave())
        return;
    db::DataSession &s = ui::Mirelform::session();
    row = lv_eq->row(eq_id);   // the save built the list again
    db::Table *m = s.table(kMain);
    if (!m || !row)
        return;
    // This walk deliberately has no record guard: T_MAIN must stay on the found record, because
    // the type, node, location and print row below are read from it.
    bool found = false;
    for (bool on = m->goTop(); on && !m->eof(); on = m->skip())
        if (m->value(QStringLiteral("eq_id")).toString().trimmed() == eq_id) {
            found = true;
            break;
        }
    if (!found)
        return;
    const int type = whole(*m, "t_type");
    const QString node = m->value(QStringLiteral("id")).toString().trimmed();
    // ONELINE is moved to the item's node and left there for the run. An item whose node is not
    // found is still previewed.
    if (db::Table *oneline = s.table(QStringLiteral("ONELINE")))
        if (const std::optional<NodeRow> r = findNode(nodeRows(*oneline), node))
            (void)oneline->goTo(r->recno);
    const LocationLines lines = locationLines(m->value(QStringLiteral("location")).toString());
    const QString reportsDir = frame::properties().ReportsDir;
    const QString name = common::GetReportForm(s, reportsDir, type, whole(*m, "use_crpt") != 0, whole(*m, "crpt_no"),
                                               whole(*m, "use_d1rpt") != 0, whole(*m, "d1rpt_no"));
    // Printing may move T_MAIN, so its place is noted here and restored at the end.
    const int recno = m->recno();
    if (!name.isEmpty()) {
        const QString path = common::layoutFilePath(reportsDir, name);
        if (!QFileInfo(path).isFile()) {
            common::Alert(QStringLiteral("找不到報表檔 ") + QDir::toNativeSeparators(path));
        } else {
            // Lives until the end of this branch, so the buttons come back after the print cursors
            // are closed, also when building the cursor failed.
            ToolbarHold hold;
            const base::Result<QString> cursor = buildPrintCursor(s, type, eq_id);
            if (!cursor.ok()) {
                common::Alert(cursor.error());
            } else {
                // The layout's session functions (isPrtCalc20, GetT_BKRemark …) read this case.
                common::setTreeSession(&s);
                // Declared before globals and data, so it runs after both are destroyed, yet
                // before closePrintCursors.
                const auto releaseSession = qScopeGuard([] { common::setTreeSession(nullptr); });
                report::Globals globals = common::programGlobals();
                globals.set(QStringLiteral("location_l1"), db::Value(lines.first));
                globals.set(QStringLiteral("location_l2"), db::Value(lines.rest));
                // Reads from the print cursor, and its scope ends before that cursor is closed.
                report::TableDataSource data(s, *cursor);
                // The run holds pointers to the local data and globals, so a previewRunner may use
                // them only during the call.
                PreviewRun run;
                run.layoutPath = path;
                run.cursor = *cursor;
                run.data = &data;
                run.options.globals = &globals;
                run.options.frm = this;
                run.modify = modify;
                base::Status st = base::ok();
                if (previewRunner) {
                    st = previewRunner(run);
                    if (!st.ok())
                        common::Alert(st.error());
                } else {
                    common::PrintJob job;
                    job.layoutPath = run.layoutPath;
                    job.data = run.data;
                    job.options = run.options;
                    job.parent = this;
                    m_printCommands = std::make_unique<common::PrintCommands>(job);
                    // The commands show their own failures.
                    (void)m_printCommands->run(QLatin1String(modify ? common::kModifyWord : common::kPreviewWord));
                    // m_printCommands is a member and outlives this block, while data is a local;
                    // it must let go of data before the block ends.
                    m_printCommands->releaseData();
                }
            }
            // Also reached after a failed build, which may have left its cursor open.
            closePrintCursors(s);
        }
    } else if (type == 24) {
        db::Table *other = s.table(QStringLiteral("T_OTHER"));
        // T_OTHER is not searched: its current record counts only if it belongs to this item,
        // otherwise the path is empty.
        const QString path = other && !other->eof() && other->value(QStringLiteral("eq_id")).toString().trimmed() == eq_id
                                 ? other->value(QStringLiteral("file")).toString().trimmed()
                                 : QString();
        if (const base::Status st = documentOpenable(path); !st.ok()) {
            common::Alert(st.error());
        } else {
            common::showStatus(QStringLiteral("啟動相關軟體中，請稍候 ..."));
            const bool started = documentOpener ? documentOpener(path)
                                                : QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()));
            (void)started;   // a document whose program does not start is not reported
            common::showStatus(QString());
        }
    }
    (void)s.select(kMain);
    (void)m->goTo(recno);
    // The row is looked up by key again rather than reusing the earlier pointer, and the click
    // handling is repeated even if the layout file was missing.
    if (QTreeWidgetItem *again = lv_eq->row(eq_id))
        ItemClick(again);
}

// Opens the print0 screen after saving, then puts back the ONELINE record, the selected table and
// that table's record.
void edit::Report()
{
    db::DataSession &s = ui::Mirelform::session();
    db::Table *current = s.current();
    // Places are noted before the save and the screen, either of which may move them; 0 means
    // there is no place to return to.
    const int recno = current ? current->recno() : 0;
    db::Table *oneline = s.table(QStringLiteral("ONELINE"));
    const int nodeRecno = oneline ? oneline->recno() : 0;
    if (updated() && !FileSave())
        return;
    (void)screenOpener(QStringLiteral("print0"), {});
    if (oneline && nodeRecno > 0)
        (void)oneline->goTo(nodeRecno);
    s.select(current);
    if (current && recno > 0)
        (void)current->goTo(recno);
}

// The item id is copied first because the save inside openCustomerPrinting can rebuild the list.
// Afterwards the row is found by that id and clicked again.
void edit::printAuthorityTables()
{
    const QString item = eq_id;
    openCustomerPrinting(QStringLiteral("print2"));
    if (QTreeWidgetItem *row = lv_eq->row(item)) {
        lv_eq->setCurrentItem(row);
        ItemClick(row);
    }
}

// Opens a printing screen with the customer table narrowed to this case's customer. The earlier
// filter is kept and set again after the call.
void edit::openCustomerPrinting(const QString &screen)
{
    db::DataSession &s = ui::Mirelform::session();
    // Set up before the save, so that the early return is covered as well.
    db::SelectGuard keepSelected(s);
    if (updated() && !FileSave())
        return;   // the save said why
    db::Table *customer = s.table(QStringLiteral("customer"));
    const db::RowPredicate kept = customer ? customer->filter() : db::RowPredicate();
    const QString who = cust_id.trimmed();
    if (customer) {
        // The id is captured by value, so the filter keeps matching the same customer whatever
        // happens to cust_id meanwhile.
        customer->setFilter([who](const db::Table &t) { return t.value(QStringLiteral("cust_id")).toString().trimmed() == who; });
        (void)customer->goTop();
    }
    (void)screenOpener(screen, {});
    if (customer) {
        customer->setFilter(kept);
        // With the earlier filter back, the customer is searched again from the top; without a
        // match the walk ends at the end of the table.
        for (bool on = customer->goTop(); on && !customer->eof(); on = customer->skip())
            if (customer->value(QStringLiteral("cust_id")).toString().trimmed() == who)
                break;
    }
}

} // namespace editor
