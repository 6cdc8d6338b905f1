/*
 * Runs the equipment analysis print dialog over a real editor on a case file built in a temporary
 * folder, and checks what it prints, converts or opens for design. The fixture points the shared
 * globals at that folder, opens the editor on one item, and hands the dialog the editor before it
 * gathers its cursors. Tests then set the type and kind options, which together choose the layout,
 * and start a report directly or by a button. Results are read back as the text pieces of the
 * recorded document, as files on disk, or as messages caught by a scripted prompter.
 */
#include "reports/screens/printeq.h"

#include "reports/tests/analysisfixture.h"

#include "common/commonfunctions.h"
#include "common/pdffolders.h"
#include "common/rocdate.h"
#include "common/prompt.h"
#include "common/screens/printdialog.h"
#include "common/tablehelpers.h"
#include "designer/designdocument.h"
#include "designer/designerwindow.h"
#include "editor/screens/edit.h"
#include "expr/expression.h"
#include "frame/globals.h"
#include "frame/screens/mainwindow.h"
#include "platform/ghostscript.h"
#include "report/document.h"
#include "ui/mireltoolbar.h"
#include "ui/screenhost.h"

#include <QApplication>
#include <QButtonGroup>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

using analysisTest::S;

// Flattens the pages into one list in page and item order. Empty texts are left out, so a cell
// that is blank for zero leaves no entry at all.
QStringList texts(const report::Document &doc)
{
    QStringList out;
    for (const report::Page &p : doc.pages)
        for (const report::Primitive &q : p.items)
            if (q.kind == report::Primitive::Kind::Text && !q.text.isEmpty())
                out << q.text;
    return out;
}

class PrintEqTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The reset has to come before the folder assignments below, which live in the same
        // globals.
        frame::resetGlobals();
        common::registerCommonFunctions(expr::Registry::global());
        QDir().mkpath(world.folder.dir.path() + QStringLiteral("/app"));
        common::setHelperFolders(world.folder.dir.path() + QStringLiteral("/app"), world.folder.temp());
        frame::properties().ReportsDir = QStringLiteral(RE50_SOURCE_DIR "/layouts/reports/");
        frame::properties().TablesDir = world.folder.path();
        frame::properties().TempDir = world.folder.temp();
        // The trailing slash matters: the PDF test joins the customer folder straight onto
        // pdfRoot().
        common::setPdfRoot(world.folder.outside() + QStringLiteral("pdf/"));
    }
    void TearDown() override
    {
        // Deleting null is harmless, so tests that open no editor need no check. Dialogs are
        // locals of the test bodies and are gone by now, so none still points at the editor
        // through mainform; the data folder, a member, outlives it.
        delete editor;
        frame::resetGlobals();
        common::setPdfRoot(QString());
    }
    // The editor of the open case, shown, with item eqId chosen in its list.
    editor::edit *openEditor(const QString &eqId)
    {
        // The fixture owns the editor through a plain pointer that is overwritten here, so call
        // this once per test.
        editor = new editor::edit(world.folder.path());
        // The case path and number are handed over as properties before show(), because the case
        // is expected to be open right after it.
        editor->setProperty("dbzfile", world.dbz);
        editor->setProperty("caption", S("114060001"));
        editor->show();
        EXPECT_TRUE(editor->isOpened());
        QTreeWidgetItem *panel = editor->oneline->node(analysisTest::kPanel);
        EXPECT_NE(panel, nullptr);
        // ASSERT_NE returns without a value and cannot be used in a function that returns one,
        // hence the EXPECT above and this guard.
        if (panel) {
            editor->oneline->setCurrentItem(panel);
            // The handlers are called directly after the selection is set, panel first: the
            // equipment row is looked up in the list only after its panel has been clicked.
            editor->NodeClick(analysisTest::kPanel);
        }
        QTreeWidgetItem *row = editor->lv_eq->row(eqId);
        EXPECT_NE(row, nullptr) << eqId.toStdString();
        editor->lv_eq->setCurrentItem(row);
        editor->ItemClick(row);
        return editor;
    }
    // The dialog over the editor of item eqId, gathered.
    std::unique_ptr<reports::print_eq> openDialog(const QString &eqId)
    {
        openEditor(eqId);
        auto d = std::make_unique<reports::print_eq>();
        d->mainform = editor;
        EXPECT_TRUE(d->gather().ok());
        return d;
    }
    // Runs the preview and returns the texts of the recorded document, or an empty list if the
    // dialog has no commands. The prompter is not passed to anything; it works by being alive
    // during the call, so it must be created before report(). A prompt during a preview counts as
    // a failure.
    QStringList previewed(reports::print_eq &d)
    {
        common::ScriptedPrompter prompter;
        const base::Status s = d.report(QString::fromLatin1(common::kPreviewWord));
        EXPECT_TRUE(s.ok()) << (s.ok() ? std::string() : s.error().toStdString());
        EXPECT_TRUE(prompter.texts().isEmpty()) << prompter.texts().join(u'|').toStdString();
        return d.lastCommands() ? texts(d.lastCommands()->previewed()) : QStringList();
    }

    analysisTest::AnalysisFolder world;
    editor::edit *editor = nullptr;
};

struct OpeningCase
{
    const char *name;
    const char *eqId;
    QList<int> enabled;       // option ids 1..9
    const char *detailCaption;
};

class PrintEqOpening : public PrintEqTest, public ::testing::WithParamInterface<OpeningCase>
{
};

// The three items belong to the same open case and expect the same options 1, 3 and 4, so the
// enabled set follows the case and not the chosen item. Just the detail caption changes with the
// item.
TEST_P(PrintEqOpening, EnablesTheTypesOfTheCaseAndCaptionsTheDetail)
{
    const OpeningCase &c = GetParam();
    auto d = openDialog(QString::fromLatin1(c.eqId));
    EXPECT_EQ(d->windowTitle(), S("設備分析表 列印"));
    QList<int> enabled;
    // Ids are collected in ascending order, so the lists in the case table must be ascending too.
    for (int id = 1; id <= 9; ++id)
        if (d->opt_type->button(id)->isEnabled())
            enabled << id;
    EXPECT_EQ(enabled, c.enabled);
    EXPECT_EQ(d->opt_type->checkedId(), 1) << "the first option even when disabled";
    EXPECT_EQ(d->opt_kind->checkedId(), 1);
    EXPECT_EQ(d->opt_detail->text(), S(c.detailCaption));
}

// The caption is the name of the test type, a blank and the title. The relay has no such name
// here, so its caption starts with the blank.
INSTANTIATE_TEST_SUITE_P(
    Cases, PrintEqOpening,
    ::testing::Values(OpeningCase{"Breaker", "B1________", {1, 3, 4}, "斷路器試驗 設備分析表(細目)"},
                      OpeningCase{"Transformer", "T1________", {1, 3, 4}, "變壓器試驗 設備分析表(細目)"},
                      OpeningCase{"Relay", "R1________", {1, 3, 4}, " 設備分析表(細目)"}),
    [](const ::testing::TestParamInfo<OpeningCase> &info) { return std::string(info.param.name); });

// Clicking a type switches the kind back to overview, and clicking the manufacturing number label
// switches it to detail. The detail option is checked first so that the switch back can be seen.
TEST_F(PrintEqTest, TypeOptionsChooseTheOverviewAndTheLabelTheDetail)
{
    auto d = openDialog(QStringLiteral("B1________"));
    d->show();
    d->opt_detail->setChecked(true);
    d->opt_type->button(3)->click();
    EXPECT_EQ(d->opt_kind->checkedId(), 1);
    // Option ids are not equipment types: option 3 stands for type 1, the breakers.
    EXPECT_EQ(d->chosenType(), 1);
    EXPECT_EQ(d->layoutStem(), S("設備分析表(總覽)-斷路器"));
    // A button release alone is enough to make the label react. sendEvent() delivers before it
    // returns and does not take ownership, so the event can live on the stack.
    QMouseEvent press(QEvent::MouseButtonRelease, QPointF(2, 2), d->lbl_mk_no->mapToGlobal(QPointF(2, 2)),
                      Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(d->lbl_mk_no, &press);
    EXPECT_EQ(d->opt_kind->checkedId(), 2);
    EXPECT_EQ(d->layoutStem(), S("設備分析表(細目)-斷路器"));
    d->opt_type->button(4)->click();
    EXPECT_EQ(d->layoutStem(), S("設備分析表(總覽)-其他"));
    d->close();
}

struct PreviewCase
{
    const char *name;
    const char *eqId;
    int kind;         // 1 overview, 2 detail
    // Id of the button in opt_type, not the equipment type: 3 lists the breakers and 4 the
    // transformers.
    int typeOption;
    QStringList shown;
    QStringList absent;
};

class PrintEqPreview : public PrintEqTest, public ::testing::WithParamInterface<PreviewCase>
{
};

// Each layout prints its cursor's rows with the customer and case in the heading; values with
// the settings' two decimals and blank for zero.
TEST_P(PrintEqPreview, PrintsTheRowsOfItsKind)
{
    const PreviewCase &c = GetParam();
    auto d = openDialog(QString::fromLatin1(c.eqId));
    // The type is set before the kind, because choosing a type by a click resets the kind to
    // overview.
    d->opt_type->button(c.typeOption)->setChecked(true);
    d->opt_kind->button(c.kind)->setChecked(true);
    const QStringList shown = previewed(*d);
    // contains() on the list compares whole texts, not parts of them: "24" needs a cell that reads
    // exactly so, and "0.00" is absent even though other cells end in those characters.
    for (const QString &e : c.shown)
        EXPECT_TRUE(shown.contains(e)) << e.toStdString() << "\n" << shown.join(u'|').toStdString();
    for (const QString &e : c.absent)
        EXPECT_FALSE(shown.contains(e)) << e.toStdString();
    EXPECT_TRUE(shown.contains(S("客戶：甲　用電場所：甲廠")));
    EXPECT_TRUE(shown.contains(S("列印日期：") + common::dtoc9(QDate::currentDate())));
}

// The figures come from the fixture's rows. In the overview, B1 has r_20 0 and so shows its r_cal
// 55, while voltages print in thousands: 24000 as 24 and 480 as 0.48. The transformer overview
// counts T1 but not D1, which is type 11. The breaker detail finds the same manufacturing number
// in four cases, one of them under the equipment number QF-9; 110060001 drops out because its file
// has no T_TR, and 113070001 belongs to another customer. The relay detail lists 113060001 and not
// the open case.
INSTANTIATE_TEST_SUITE_P(
    Cases, PrintEqPreview,
    ::testing::Values(
        PreviewCase{"OverviewOfBreakers", "B1________", 1, 3,
                    {S("設備分析表(總覽)　斷路器試驗"), S("QF-1"), S("QF-2"), S("55.00"), S("190.00"), S("11.00"), S("24"),
                     S("0.48"), S("合計 2 筆")},
                    {S("TR-1"), S("0.00")}},
        PreviewCase{"OverviewOfTransformers", "B1________", 1, 4,
                    {S("TR-1"), S("一次對地"), S("一次對二次"), S("900.00"), S("700.00"), S("合計 1 筆")}, {S("QF-1")}},
        PreviewCase{"OverviewOfATypeTheCaseLacks", "B1________", 1, 2, {S("設備分析表(總覽)"), S("合計 0 筆")}, {S("QF-1")}},
        PreviewCase{"DetailOfTheBreaker", "B1________", 2, 1,
                    {S("設備分析表(細目)　斷路器試驗"), S("設備編號：QF-1　斷路器型式：VCB　製造編號：BK-SN-0001"),
                     S("設備編號：QF-9　斷路器型式：VCB　製造編號：BK-SN-0001"), S("114060001"), S("113060001"),
                     S("112060001"), S("109060001"), S("11.4"), S("40.00"), S("合計 4 筆")},
                    {S("110060001"), S("113070001")}},
        PreviewCase{"DetailOfARelay", "R1________", 2, 1, {S("113060001"), S("合計 1 筆")}, {S("114060001")}}),
    [](const ::testing::TestParamInfo<PreviewCase> &info) { return std::string(info.param.name); });

TEST_F(PrintEqTest, PrintsToTheChosenPrinter)
{
    auto d = openDialog(QStringLiteral("T1________"));
    d->opt_kind->button(2)->setChecked(true);
    const QString file = world.folder.outside() + QStringLiteral("printed.pdf");
    // Replaces the choice of a printer with a QPrinter that writes a PDF file, so the test needs
    // neither a dialog nor a device. The hook must be in place before the click.
    d->prepareCommands = [&](common::PrintCommands &commands) {
        commands.setPrinterChoice([&](QWidget *) {
            auto p = std::make_unique<QPrinter>();
            p->setOutputFormat(QPrinter::PdfFormat);
            p->setOutputFileName(file);
            return p;
        });
    };
    common::ScriptedPrompter prompter;
    d->Command_Print->click();
    ASSERT_TRUE(QFile::exists(file));
    EXPECT_GT(QFileInfo(file).size(), 0);
    // The file is checked just for existence and size; its content is judged by the recorded
    // document. 950.00 is the r_20 of the same transformer in last year's case.
    const QStringList printed = texts(d->lastCommands()->printed());
    EXPECT_TRUE(printed.contains(S("113060001")));
    EXPECT_TRUE(printed.contains(S("950.00")));
}

TEST_F(PrintEqTest, PdfGoesIntoTheCustomerFolderUnderTheLayoutName)
{
    platform::Ghostscript &gs = platform::Ghostscript::shared();
    if (!gs.isAvailable())
        GTEST_SKIP() << "no PDF converter";
    const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (pdftotext.isEmpty())
        GTEST_SKIP() << "pdftotext is not installed";
    // Set before the dialog is opened, since a dialog opened with an empty path has its PDF button
    // off.
    frame::properties().GhostScriptExe = gs.libraryPath();
    // A place that cannot be a folder name as it stands.
    db::Table &c = world.folder.table(QStringLiteral("customer"));
    // Ids are trimmed before the comparison, as character fields can come back padded with blanks.
    for (bool on = c.goTop(); on && !c.eof(); on = c.skip())
        if (c.value(QStringLiteral("cust_id")).toString().trimmed() == world.cust) {
            ASSERT_TRUE(c.setValue(QStringLiteral("place"), S("甲廠:東/區")));
        }
    auto d = openDialog(QStringLiteral("B1________"));
    EXPECT_TRUE(d->Command_Pdf->isEnabled());
    d->opt_kind->button(2)->setChecked(true);
    const QString folder = common::pdfRoot() + S("客戶/A01.") + common::VFN(S("甲廠:東/區")) + u'/';
    // Makes sure the place really is changed by VFN(); otherwise the folder check would prove
    // nothing about names that need cleaning.
    ASSERT_NE(common::VFN(S("甲廠:東/區")), S("甲廠:東/區"));
    for (int run = 0; run < 2; ++run) {   // the second replaces the first
        common::ScriptedPrompter prompter;
        d->Command_Pdf->click();
        const QString pdf = folder + S("設備分析表(細目)-斷路器.PDF");
        ASSERT_TRUE(QFile::exists(pdf)) << QDir(folder).entryList().join(u' ').toStdString();
        // The prompter is new in each run, so exactly one message, the completion notice with the
        // full path, is expected per click.
        ASSERT_EQ(prompter.texts(), QStringList{QDir::toNativeSeparators(pdf) + S(" 產生完成!")});
        QProcess p;
        // The last argument "-" sends the extracted text to standard output, where it is read
        // without a further file.
        p.start(pdftotext, {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
        ASSERT_TRUE(p.waitForFinished());
        const QString text = QString::fromUtf8(p.readAllStandardOutput());
        for (const char *e : {"109060001", "112060001", "BK-SN-0001"})
            EXPECT_TRUE(text.contains(S(e))) << e << "\n" << text.toStdString();
        // The PDF must be the sole file in the folder: no working file stays behind and the second
        // run adds no copy under another name.
        EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{S("設備分析表(細目)-斷路器.PDF")});
    }
    // A run that fails (no layout to convert) says why and keeps the earlier file whole.
    const QString pdf = folder + S("設備分析表(細目)-斷路器.PDF");
    const QByteArray earlier = hubTest::readFile(pdf);
    QTemporaryDir empty;
    // An empty layout folder makes the run fail before there is anything to convert. The
    // comparison by bytes below then shows that the earlier PDF was not touched.
    frame::properties().ReportsDir = empty.path();
    common::ScriptedPrompter prompter;
    d->Command_Pdf->click();
    ASSERT_EQ(prompter.texts().size(), 1);
    EXPECT_FALSE(prompter.texts().at(0).endsWith(S(" 產生完成!")));
    EXPECT_EQ(hubTest::readFile(pdf), earlier);
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{S("設備分析表(細目)-斷路器.PDF")});
}

TEST_F(PrintEqTest, PdfWithoutAConverterIsOff)
{
    frame::properties().GhostScriptExe.clear();
    auto d = openDialog(QStringLiteral("B1________"));
    EXPECT_FALSE(d->Command_Pdf->isEnabled());
}

TEST_F(PrintEqTest, ModifyOpensTheLayoutUnderTheDesignMenuAndPutsTheMenuBack)
{
    frame::MainWindow window;
    ui::setScreenWindow(&window);
    window.menuBar()->addMenu(S("&F 檔案管理"))->addAction(S("&O 公司資料"));
    QStringList before;
    for (QAction *a : window.menuBar()->actions())
        before << a->text();
    // The designer gets a copy of the layout in a temporary folder, so nothing it does can reach
    // the source tree. The one file copied is the layout for option 4 with the overview kind,
    // which is the kind checked on opening.
    QTemporaryDir reports;
    ASSERT_TRUE(reports.isValid());
    ASSERT_TRUE(QFile::copy(QStringLiteral(RE50_SOURCE_DIR "/layouts/reports/設備分析表(總覽)-其他.layout"),
                            reports.filePath(S("設備分析表(總覽)-其他.layout"))));
    frame::properties().ReportsDir = reports.path();
    auto d = openDialog(QStringLiteral("B1________"));
    d->opt_type->button(4)->setChecked(true);
    QString opened;
    QStringList during;
    // Queued before report(), which does not return until the designer is closed. The timer fires
    // in the event loop that runs meanwhile, notes the menus and the open document, and closes the
    // designer; without that close the test would hang.
    QTimer::singleShot(0, [&] {
        for (QAction *a : window.menuBar()->actions())
            during << a->text();
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *des = qobject_cast<designer::DesignerWindow *>(w); des && des->isVisible()) {
                opened = des->document()->path();
                des->close();
            }
    });
    common::ScriptedPrompter prompter;
    const base::Status s = d->report(QString::fromLatin1(common::kModifyWord));
    // Cleared before the assertions that follow, because a failing ASSERT leaves the test at once
    // and window is a local.
    ui::setScreenWindow(nullptr);
    ASSERT_TRUE(s.ok()) << s.error().toStdString();
    EXPECT_EQ(QFileInfo(opened).fileName(), S("設備分析表(總覽)-其他.layout"));
    ASSERT_FALSE(during.isEmpty());
    // The whole caption is compared, which tells the designer's file menu from the application's
    // own first menu, whose caption merely starts the same way.
    EXPECT_EQ(during.at(0), S("&F 檔案"));
    QStringList after;
    for (QAction *a : window.menuBar()->actions())
        after << a->text();
    EXPECT_EQ(after, before);
}

TEST_F(PrintEqTest, TheEditorRestrictsTheCustomerWhileTheDialogIsOpen)
{
    openEditor(QStringLiteral("B1________"));
    frame::MainWindow window;
    ui::setScreenWindow(&window);
    ui::Mireltoolbar *toolbar = ui::installMainToolbar(window);
    const QStringList buttons{QStringLiteral("CommandPrint"), QStringLiteral("CommandDel"), QStringLiteral("CommandExit")};
    // Switched on beforehand, so that finding them off later can be put down to the dialog.
    for (const QString &b : buttons)
        toolbar->button(b)->setEnabled(true);
    db::Table *customer = editor->session().table(QStringLiteral("customer"));
    ASSERT_NE(customer, nullptr);
    // Walks the table to list the customers that can be seen. The guard puts the record pointer
    // back afterwards, so that looking does not disturb the current customer, which is checked at
    // the end.
    const auto visibleCustomers = [customer] {
        QStringList ids;
        db::RecordGuard keep(*customer);
        for (bool on = customer->goTop(); on && !customer->eof(); on = customer->skip())
            ids << customer->value(QStringLiteral("cust_id")).toString().trimmed();
        return ids;
    };
    ASSERT_EQ(visibleCustomers().size(), 2);
    // An unsaved change is planted so that the opener can see it has been saved by the time the
    // dialog is due.
    editor->markChanged();
    ASSERT_TRUE(editor->updated());
    QStringList during;
    // Starts with a text, so an empty tag at the end proves that the opener ran and the dialog was
    // cancelled.
    QString tag = S("not run");
    QList<bool> enabledDuring;
    // Stands in for the editor's way of opening screens and runs the whole life of the dialog
    // inside the click below. The customer list and button states are noted here, while the
    // restriction is in force; the dialog is a local, so its tag can still be read after Cancel.
    editor->screenOpener = [&](const QString &name, const QVariantMap &) -> std::optional<QString> {
        EXPECT_EQ(name, QStringLiteral("print_eq"));
        EXPECT_FALSE(editor->updated()) << "saved before the dialog opens";
        during = visibleCustomers();
        reports::print_eq d;
        d.mainform = editor;
        d.show();
        d.load();
        for (const QString &b : buttons)
            enabledDuring << toolbar->button(b)->isEnabled();
        d.Command_Cancel->click();
        tag = d.Tag();
        return tag;
    };
    common::ScriptedPrompter prompter;
    editor->listButton(QStringLiteral("CommandPrintEq"))->click();
    ui::setScreenWindow(nullptr);
    EXPECT_EQ(during, QStringList{world.cust});
    EXPECT_EQ(enabledDuring, (QList<bool>{false, false, false}));
    for (const QString &b : buttons)
        EXPECT_TRUE(toolbar->button(b)->isEnabled()) << b.toStdString();
    EXPECT_TRUE(tag.isEmpty());
    EXPECT_EQ(visibleCustomers().size(), 2) << "the restriction is lifted";
    EXPECT_EQ(customer->value(QStringLiteral("cust_id")).toString().trimmed(), world.cust);
    EXPECT_EQ(editor->session().table(QStringLiteral("PrintWork")), nullptr) << "closed with the dialog";
}

// Uses no fixture, so there is no editor and no case: mainform is left unset, option 3 is off and
// the caption has just its leading blank.
TEST(PrintEqAlone, OpensWithoutAnEditorOverEmptyCursors)
{
    common::ScriptedPrompter prompter;
    reports::print_eq d;
    d.show();
    EXPECT_TRUE(d.opt_type->button(1)->isChecked());
    EXPECT_FALSE(d.opt_type->button(3)->isEnabled());
    EXPECT_EQ(d.opt_detail->text(), S(" 設備分析表(細目)"));
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // The key is sent to a button rather than to the dialog, as it would arrive with the focus
    // there.
    QApplication::sendEvent(d.Command_Preview, &esc);
    EXPECT_TRUE(d.isUnloaded()) << "Esc cancels";
    EXPECT_TRUE(d.Tag().isEmpty());
}

} // namespace
