/*
 * Exercises the personnel screens by driving them as a user would, through button clicks, typed
 * text and key presses, against a temporary data folder. The Screens fixture resets the
 * process-wide settings, points them at that folder and lends helpers that add rows and read them
 * back. The typical path is to store rows, open a screen, act on it, then compare its list, its
 * unsaved state and the stored tables. Scripted prompters stand in for the message boxes, and
 * replaced openers and date pickers for nested dialogs. Two parameterised suites run one body over
 * tables of printed layouts and memo texts.
 */
#include "personnel/screens/employee.h"
#include "personnel/screens/employeeprint.h"
#include "personnel/screens/memodialog.h"
#include "personnel/screens/selemps.h"

#include "cases/tests/hubfixtures.h"
#include "common/pdffolders.h"
#include "common/prompt.h"
#include "frame/globals.h"
#include "frame/password.h"
#include "personnel/peoplepicker.h"
#include "personnel/screens/personnelscreens.h"
#include "frame/screens/screenregistry.h"
#include "frame/screens/mainwindow.h"
#include "ui/screenhost.h"
#include "platform/tests/tools.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTimer>
#include <QComboBox>
#include <QFocusEvent>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <memory>

namespace {

using common::Answer;

// The fixed day that the register and the picker take as today. The tests around it rely on the
// boundary: a leave_date equal to it already counts as left, while 2026-05-21 still counts as
// employed.
const QDate kToday(2026, 5, 20);
// RE50_SOURCE_DIR must be a string literal supplied by the build, because it is joined to the path
// at compile time.
const QString kReports = QStringLiteral(RE50_SOURCE_DIR "/layouts/reports");

// Reads column 0 of the top-level lines in display order, so a comparison with it checks the
// sorting as well as the content.
QStringList lineCodes(const QTreeWidget *list)
{
    QStringList out;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        out.append(list->topLevelItem(i)->text(0));
    return out;
}

// GoogleTest builds a new fixture object for each test, so the data folder starts afresh. The
// globals and properties outlive a test, which is why they are reset on both sides of it.
class Screens : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs without
        // its data folder.
        ASSERT_TRUE(data.ok);
        frame::resetGlobals();
        frame::resetProperties();
        frame::setPasswordCost(frame::PasswordCost::Minimum);
        // The folders are set after resetProperties, which would otherwise undo them, and before
        // any test body constructs a screen.
        frame::properties().TablesDir = data.path();
        frame::properties().TempDir = data.temp();
        frame::properties().ReportsDir = kReports;
    }
    void TearDown() override
    {
        frame::resetGlobals();
        frame::resetProperties();
    }
    // Writes the row straight into the table, past the screens. The tests call it before opening
    // the register or the picker, so that opening finds the row. A leave date left out is a null
    // QDate, meaning still employed.
    QString employeeRow(const QString &no, const QString &name, const QDate &leave = {})
    {
        const QString id = common::newId();
        data.add(QStringLiteral("employee"), {{QStringLiteral("emp_id"), id}, {QStringLiteral("emp_no"), no},
                                              {QStringLiteral("emp_name"), name}, {QStringLiteral("leave_date"), leave}});
        return id;
    }
    // The stored text of field of the row whose key field holds id; empty when none.
    QString stored(const QString &table, const QString &key, const QString &id, const QString &field)
    {
        // A separate read-only session sees what is in the table, not what a screen still holds
        // unsaved. An empty result can mean an empty field, no matching row or a table that did
        // not open, so a test that expects empty text cannot tell these apart.
        db::DataSession s;
        db::OpenOptions ro;
        ro.readOnly = true;
        db::Table *t = cases::openDataTable(s, data.path(), table, QString(), ro);
        // A null table or a failed goTop ends the loop before eof is asked. The first row with the
        // key wins.
        for (bool more = t && t->goTop(); more && !t->eof(); more = t->skip())
            if (cases::fieldText(*t, key) == id)
                return cases::fieldText(*t, field);
        return QString();
    }
    // Opens the register with its clock fixed. With accounts set, adding an employee also makes a
    // row in the user table under the same id.
    std::unique_ptr<personnel::employee> openRegister(bool accounts = false)
    {
        frame::globals().emp_user = accounts ? 1 : 0;
        auto screen = std::make_unique<personnel::employee>(data.path());
        // Replaced before openRegister, because the first filling of the list already divides
        // employed from left by this date.
        screen->today = [] { return kToday; };
        // EXPECT rather than ASSERT, since the fatal form returns without a value and cannot be
        // used in a function that returns one.
        EXPECT_TRUE(screen->openRegister().ok());
        return screen;
    }

    // The screens are locals of the test bodies, so they are gone before this folder is destroyed
    // with the fixture.
    hubTest::DataFolder data;
};

// ---- the register -------------------------------------------------------------------------------------

TEST_F(Screens, RegisterListsTheStatusChosenAndSavesBeforeSwitching)
{
    // Three sides of the status rule: E1 has no leave date, E2 leaves today and counts as left, E3
    // leaves tomorrow and is still listed as employed.
    employeeRow(QStringLiteral("E1"), QStringLiteral("a"));
    employeeRow(QStringLiteral("E2"), QStringLiteral("b"), kToday);
    employeeRow(QStringLiteral("E3"), QStringLiteral("c"), kToday.addDays(1));
    auto screen = openRegister();
    EXPECT_TRUE(screen->employedOption()->isChecked());
    EXPECT_EQ(lineCodes(screen->list()), (QStringList{"E1", "E3"}));
    EXPECT_TRUE(screen->book().currentId().isEmpty()) << "no line selected: an empty record";

    // The first column of a line carries the emp_id under Qt::UserRole; index 1 is E3, as the list
    // was just shown to hold E1 and E3.
    const QString e3 = screen->list()->topLevelItem(1)->data(0, Qt::UserRole).toString();
    ASSERT_TRUE(screen->selectEmployee(e3));
    screen->enterText(QStringLiteral("leave_date"), QStringLiteral("2026/05/20"));
    EXPECT_TRUE(screen->updated());
    // Switching the status has to save first: the new list is chosen by the stored leave date, so
    // E3 can join E2 there only once 2026/05/20 is written.
    screen->leftOption()->click();
    EXPECT_FALSE(screen->updated());
    EXPECT_EQ(stored(QStringLiteral("employee"), QStringLiteral("emp_id"), e3, QStringLiteral("leave_date")), QStringLiteral("2026/05/20"));
    EXPECT_EQ(lineCodes(screen->list()), (QStringList{"E2", "E3"}));
}

TEST_F(Screens, RegisterHeaderClickSortsAndReverses)
{
    employeeRow(QStringLiteral("B"), QStringLiteral("x"));
    employeeRow(QStringLiteral("C"), QStringLiteral("z"));
    employeeRow(QStringLiteral("A"), QStringLiteral("y"));
    auto screen = openRegister();
    // The header signal is emitted directly, so the test needs neither a visible window nor mouse
    // coordinates.
    emit screen->list()->header()->sectionClicked(0);
    EXPECT_EQ(lineCodes(screen->list()), (QStringList{"A", "B", "C"}));
    emit screen->list()->header()->sectionClicked(0);
    EXPECT_EQ(lineCodes(screen->list()), (QStringList{"C", "B", "A"}));
    // A click on another column starts ascending again instead of carrying on the reversal. The
    // names x, y, z belong to B, A, C, which gives that order.
    emit screen->list()->header()->sectionClicked(1);
    EXPECT_EQ(lineCodes(screen->list()), (QStringList{"B", "A", "C"}));
}

TEST_F(Screens, RegisterAddsTwoWithTheirAccountsAndSavesThem)
{
    auto screen = openRegister(true);
    screen->addEmployee();
    const QString first = screen->book().currentId();
    ASSERT_FALSE(first.isEmpty());
    // The account is stored at the moment of adding, before any save, and shares its id with the
    // employee.
    EXPECT_EQ(stored(QStringLiteral("user"), QStringLiteral("u_id"), first, QStringLiteral("flag")), QStringLiteral("64"));
    screen->enterText(QStringLiteral("emp_no"), QStringLiteral("E01"));
    screen->enterText(QStringLiteral("emp_name"), QString::fromUtf8("王大明"));
    // The list line follows the typed code and name at once, while the record is still unsaved.
    EXPECT_EQ(lineCodes(screen->list()), QStringList{"E01"});
    EXPECT_EQ(screen->list()->topLevelItem(0)->text(1), QString::fromUtf8("王大明"));

    // The second addition saves the first, with its account names.
    screen->addEmployee();
    const QString second = screen->book().currentId();
    EXPECT_NE(second, first);
    EXPECT_EQ(stored(QStringLiteral("employee"), QStringLiteral("emp_id"), first, QStringLiteral("emp_no")), QStringLiteral("E01"));
    // Saving copies emp_no into loginname and emp_name into username; the account had been made
    // before either was typed.
    EXPECT_EQ(stored(QStringLiteral("user"), QStringLiteral("u_id"), first, QStringLiteral("loginname")), QStringLiteral("E01"));
    EXPECT_EQ(stored(QStringLiteral("user"), QStringLiteral("u_id"), first, QStringLiteral("username")), QString::fromUtf8("王大明"));
    screen->enterText(QStringLiteral("emp_no"), QStringLiteral("E02"));
    screen->enterText(QStringLiteral("identity"), QStringLiteral("a123"));
    screen->enterText(QStringLiteral("sex"), QStringLiteral("2"));
    screen->enterText(QStringLiteral("department"), QString::fromUtf8("工務"));
    // A word just typed is offered as a choice before the record is saved.
    EXPECT_EQ(screen->choices(QStringLiteral("department")), QStringList{QString::fromUtf8("工務")});
    EXPECT_TRUE(screen->FileSave());
    EXPECT_FALSE(screen->updated());
    EXPECT_EQ(stored(QStringLiteral("employee"), QStringLiteral("emp_id"), second, QStringLiteral("sex")), QStringLiteral("2"));
    EXPECT_EQ(stored(QStringLiteral("employee"), QStringLiteral("emp_id"), second, QStringLiteral("department")), QString::fromUtf8("工務"));
    EXPECT_EQ(stored(QStringLiteral("user"), QStringLiteral("u_id"), second, QStringLiteral("loginname")), QStringLiteral("E02"));
    // With no header clicked, the later addition stands above the earlier one.
    EXPECT_EQ(lineCodes(screen->list()), (QStringList{"E02", "E01"}));
}

TEST_F(Screens, RegisterClosingWithNoDropsTheAddedEmployeeAndItsAccount)
{
    auto screen = openRegister(true);
    screen->addEmployee();
    const QString id = screen->book().currentId();
    screen->enterText(QStringLiteral("emp_no"), QStringLiteral("E09"));
    // The single scripted answer goes to the save question that queryClose raises for the unsaved
    // record.
    common::ScriptedPrompter prompter({Answer::No});
    EXPECT_TRUE(screen->queryClose());
    ASSERT_EQ(prompter.prompts().size(), 1);
    EXPECT_EQ(prompter.prompts().at(0).text, QString::fromUtf8("是否存檔"));
    // The account was already written when the employee was added, so answering No has to delete
    // stored data in both tables, not just forget what was typed.
    EXPECT_EQ(data.count(QStringLiteral("employee"), QStringLiteral("emp_id"), id), 0);
    EXPECT_EQ(data.count(QStringLiteral("user"), QStringLiteral("u_id"), id), 0);
    EXPECT_TRUE(lineCodes(screen->list()).isEmpty());
}

TEST_F(Screens, RegisterAsksBeforeOverwritingAnotherUsersChange)
{
    const QString id = employeeRow(QStringLiteral("E1"), QStringLiteral("a"));
    auto screen = openRegister();
    ASSERT_TRUE(screen->selectEmployee(id));
    screen->enterText(QStringLiteral("tel"), QStringLiteral("02-1"));
    db::Table &other = data.table(QStringLiteral("employee"));
    // Changes the same row through another table handle after the register has loaded it. The
    // other field is mobile while the screen edits tel, so the question is raised for a change
    // anywhere in the row, not just in the edited field.
    ASSERT_TRUE(other.goTop() && other.setValue(QStringLiteral("mobile"), QStringLiteral("0912")));
    {
        // Cancel must refuse the save without loss: the edit stays on the screen as unsaved and
        // tel stays empty in the table. That lets the next block repeat the same save with Ok.
        common::ScriptedPrompter prompter({Answer::Cancel});
        EXPECT_FALSE(screen->FileSave());
        ASSERT_EQ(prompter.prompts().size(), 1);
        EXPECT_EQ(prompter.prompts().at(0).kind, common::PromptKind::Question);
        EXPECT_TRUE(screen->updated());
        EXPECT_EQ(stored(QStringLiteral("employee"), QStringLiteral("emp_id"), id, QStringLiteral("tel")), QString());
    }
    common::ScriptedPrompter prompter({Answer::Ok});
    EXPECT_TRUE(screen->FileSave());
    EXPECT_EQ(stored(QStringLiteral("employee"), QStringLiteral("emp_id"), id, QStringLiteral("tel")), QStringLiteral("02-1"));
}

TEST_F(Screens, RegisterDeleteAsksAndLeavesTheListEmpty)
{
    const QString id = employeeRow(QStringLiteral("E1"), QStringLiteral("a"));
    auto screen = openRegister();
    {
        // No answer is scripted, because without a selection there is just a notice and no
        // question to confirm.
        common::ScriptedPrompter prompter;
        screen->DeleteData();
        ASSERT_EQ(prompter.prompts().size(), 1);
        EXPECT_EQ(prompter.prompts().at(0).text, QString::fromUtf8("請先選取要刪除的員工"));
    }
    ASSERT_TRUE(screen->selectEmployee(id));
    {
        common::ScriptedPrompter prompter({Answer::Cancel});
        screen->DeleteData();
        ASSERT_EQ(prompter.prompts().size(), 1);
        EXPECT_EQ(prompter.prompts().at(0).text, QString::fromUtf8("刪除後所有的聯結此員工之資料將中斷，確定要刪除此員工嗎 ?"));
        EXPECT_EQ(data.count(QStringLiteral("employee")), 1);
    }
    common::ScriptedPrompter prompter({Answer::Ok});
    screen->DeleteData();
    EXPECT_EQ(data.count(QStringLiteral("employee")), 0);
    EXPECT_TRUE(lineCodes(screen->list()).isEmpty());
    // After the deletion no neighbouring employee is selected; the record is empty as it is after
    // opening.
    EXPECT_TRUE(screen->book().currentId().isEmpty());
}

TEST_F(Screens, RegisterStoresTheDependantsTextAndTheirInsuredCount)
{
    const QString id = employeeRow(QStringLiteral("E1"), QStringLiteral("a"));
    auto screen = openRegister();
    ASSERT_TRUE(screen->selectEmployee(id));
    QStringList opened;
    QString handed;
    // Each dependant is one line ending in CR LF, and its last value is the insured flag. The
    // flags here are 1, 1 and 0, so foster_g must be stored as 2 although there are three lines.
    const QString text = QStringLiteral("\"a\",\"\",\"\",,1\r\n\"b\",\"\",\"\",,1\r\n\"c\",\"\",\"\",,0\r\n");
    // Stands in for the dialogs: it answers "foster" with the new text and hands any other
    // screen's memo back as it came. That covers both a changed and an unchanged result.
    screen->screenOpener = [&](const QString &name, const QVariantMap &args) -> std::optional<QString> {
        opened.append(name);
        handed = args.value(QStringLiteral("memo")).toString();
        return name == QLatin1String("foster") ? text : handed;
    };
    screen->editMemo(personnel::MemoList::Past);
    EXPECT_FALSE(screen->updated()) << "the same text changes nothing";
    screen->editMemo(personnel::MemoList::Foster);
    EXPECT_EQ(opened, (QStringList{"past", "foster"}));
    EXPECT_TRUE(screen->updated());
    ASSERT_TRUE(screen->FileSave());
    EXPECT_EQ(stored(QStringLiteral("employee"), QStringLiteral("emp_id"), id, QStringLiteral("foster_g")), QStringLiteral("2"));
    EXPECT_EQ(screen->book().table()->value(QStringLiteral("foster")).toString(), text);
}

TEST_F(Screens, RegisterExportsIntoTheChosenFile)
{
    employeeRow(QStringLiteral("E1"), QStringLiteral("a"));
    frame::properties().XlsDir = data.outside();
    auto screen = openRegister();
    const QString path = data.outside() + QStringLiteral("list.xls");
    common::ScriptedPrompter prompter;
    // Scripts the file chooser's answer; the chooser's caption and suggested name are recorded and
    // checked afterwards.
    prompter.addChoice({path});
    screen->exportToExcel();
    ASSERT_EQ(prompter.choices().size(), 1);
    EXPECT_EQ(prompter.choices().at(0).caption, QString::fromUtf8("員工資料檔名"));
    EXPECT_TRUE(prompter.choices().at(0).start.endsWith(QString::fromUtf8("員工資料.XLS")));
    ASSERT_EQ(prompter.prompts().size(), 1);
    EXPECT_EQ(prompter.prompts().at(0).text, QDir::toNativeSeparators(path) + QString::fromUtf8(" 轉檔完成!"));
    // Compares the leading bytes, so a file that merely exists or holds plain text under an .xls
    // name does not pass.
    EXPECT_TRUE(platform::testing::readFile(path).startsWith("\xD0\xCF\x11\xE0"));
}

// ---- printing ------------------------------------------------------------------------------------------------

// An opener that records what the dialog asks of it.
class RecordingOpener : public QWidget, public common::PrintOpener
{
public:
    void report_x(const QString &word) override { calls.append(word); }
    void report_x(const QString &word, const QString &layoutFile, QWidget *) override
    {
        // Joins word and layout with a space, as in "PREVIEW 員工資料表.frx", so one string list checks
        // the command, the layout and the order of the calls.
        calls.append(word + QLatin1Char(' ') + layoutFile);
    }
    QStringList calls;
};

TEST_F(Screens, PrintDialogCallsTheOpenerWithTheChosenLayout)
{
    RecordingOpener opener;
    // With no converter set, the PDF button must be disabled. It is cleared before the dialog is
    // constructed so that the dialog never sees another value.
    frame::properties().GhostScriptExe.clear();
    personnel::employee_print dialog;
    dialog.mainform = &opener;
    EXPECT_FALSE(dialog.pdfButton()->isEnabled());
    EXPECT_TRUE(dialog.option(0)->isChecked());
    EXPECT_TRUE(dialog.previewButton()->isDefault());
    dialog.previewButton()->click();
    dialog.choose(1);
    dialog.printButton()->click();
    dialog.choose(2);
    // A right press on the preview button asks for MODIFY instead of PREVIEW. sendEvent delivers
    // it synchronously, so the call is recorded before the comparison below, and no release event
    // is needed.
    QMouseEvent right(QEvent::MouseButtonPress, QPointF(2, 2), QPointF(2, 2), Qt::RightButton, Qt::RightButton, Qt::NoModifier);
    QApplication::sendEvent(dialog.previewButton(), &right);
    EXPECT_EQ(opener.calls, (QStringList{QString::fromUtf8("PREVIEW 員工資料表.frx"), QString::fromUtf8("PRINT 部門統計表.frx"),
                                         QString::fromUtf8("MODIFY 員工銀行轉帳資料表.frx")}));
}

// One printed list: which layout, which status the register shows, and the texts that must and
// must not be on the page. The stem serves twice, as the file name without .frx and as the title
// expected in the print.
struct ListCase
{
    const char *name;
    const char *stem;
    bool left;                 // 離職 shown on the register
    QStringList present;       // texts the page shows
    QStringList absent;
};

// Combines the fixture with a parameter, so each ListCase runs with its own data folder and its
// own two employees.
class PrintedLists : public Screens, public ::testing::WithParamInterface<ListCase>
{
};

TEST_P(PrintedLists, RenderTheRowsOfTheStatusShown)
{
    const ListCase &c = GetParam();
    // One employed and one left employee, with different codes and bank accounts, so each text on
    // the page tells which of the two was printed.
    data.add(QStringLiteral("employee"), {{QStringLiteral("emp_id"), common::newId()}, {QStringLiteral("emp_no"), QStringLiteral("IN01")},
                                          {QStringLiteral("emp_name"), QString::fromUtf8("在職甲")},
                                          {QStringLiteral("department"), QString::fromUtf8("工務部")},
                                          {QStringLiteral("bank_accno"), QStringLiteral("111222")}});
    data.add(QStringLiteral("employee"), {{QStringLiteral("emp_id"), common::newId()}, {QStringLiteral("emp_no"), QStringLiteral("OUT01")},
                                          {QStringLiteral("emp_name"), QString::fromUtf8("離職乙")}, {QStringLiteral("leave_date"), kToday},
                                          {QStringLiteral("bank_accno"), QStringLiteral("333444")}});
    auto screen = openRegister();
    if (c.left)
        screen->chooseStatus(false);
    screen->report_x(QStringLiteral("PREVIEW"), QString::fromUtf8(c.stem) + QStringLiteral(".frx"), nullptr);
    ASSERT_NE(screen->lastPrint(), nullptr);
    QString text;
    // Gathers the texts of all pages, each ended by a newline so that two neighbouring texts
    // cannot run together into a false match.
    for (const report::Page &p : screen->lastPrint()->previewed().pages)
        for (const report::Primitive &prim : p.items)
            text += prim.text + QLatin1Char('\n');
    EXPECT_TRUE(text.contains(QString::fromUtf8(c.stem)));
    for (const QString &t : c.present)
        EXPECT_TRUE(text.contains(t)) << t.toStdString();
    for (const QString &t : c.absent)
        EXPECT_FALSE(text.contains(t)) << t.toStdString();
    // Printing may select other tables of the session; the register's own table must be current
    // again afterwards, or later work in the session would start from the wrong one.
    EXPECT_EQ(screen->session().current(), screen->book().table()) << "the work area before the print comes back";
}

// The department layout is the exception: with the left employees shown it still prints IN01 and
// not OUT01, whereas the data sheet and the bank list follow the register's status.
const ListCase kLists[] = {
    {"DataSheetEmployed", "員工資料表", false, {"IN01", "在職甲", "共 1 人"}, {"OUT01"}},
    {"DataSheetLeft", "員工資料表", true, {"OUT01", "離職乙"}, {"IN01"}},
    {"DepartmentsAlwaysEmployed", "部門統計表", true, {"IN01", "部門：工務部", "小計 1 人"}, {"OUT01"}},
    {"BankListLeft", "員工銀行轉帳資料表", true, {"OUT01", "333444"}, {"IN01", "111222"}},
};

// The name becomes the last part of the test name, as in
// Lists/PrintedLists.RenderTheRowsOfTheStatusShown/BankListLeft. GoogleTest therefore needs it
// unique within the table and made of plain ASCII letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Lists, PrintedLists, ::testing::ValuesIn(kLists),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(Screens, EmptyListsStillPrintTheirPage)
{
    auto screen = openRegister();
    for (const QString &stem : personnel::employeeLayoutStems()) {
        // A new prompter for each layout keeps a message from one print from being counted against
        // the next.
        common::ScriptedPrompter prompter;
        screen->report_x(QStringLiteral("PREVIEW"), stem + QStringLiteral(".frx"), nullptr);
        EXPECT_TRUE(prompter.prompts().isEmpty()) << stem.toStdString() << ": " << (prompter.prompts().isEmpty() ? "" : prompter.prompts().at(0).text.toStdString());
        ASSERT_NE(screen->lastPrint(), nullptr);
        // An empty table gives exactly one page, not zero pages and not a refusal.
        EXPECT_EQ(screen->lastPrint()->previewed().pages.size(), 1) << stem.toStdString();
    }
}

TEST_F(Screens, PdfOfAListGoesToTheSameFileInThePdfFolder)
{
    const QString gs = QStringLiteral("/usr/lib/x86_64-linux-gnu/libgs.so.10");
    // The test needs the real converter library, so it is skipped rather than failed on a machine
    // without it.
    if (!QFileInfo::exists(gs))
        GTEST_SKIP() << "libgs is not installed";
    frame::properties().GhostScriptExe = gs;
    const QString pdfRoot = data.outside() + QStringLiteral("pdf/");
    QDir().mkpath(pdfRoot);
    common::setPdfRoot(pdfRoot);
    employeeRow(QStringLiteral("E1"), QString::fromUtf8("王大明"));
    auto screen = openRegister();
    // The second run meets the file left by the first. It must give the same message and the same
    // name, and the folder listing below then shows a single file, so the PDF is replaced rather
    // than numbered.
    for (int run = 0; run < 2; ++run) {
        common::ScriptedPrompter prompter;
        screen->report_x(QStringLiteral("PDF"), QString::fromUtf8("部門統計表.frx"), nullptr);
        ASSERT_EQ(prompter.prompts().size(), 1);
        EXPECT_EQ(prompter.prompts().at(0).text, QDir::toNativeSeparators(pdfRoot + QString::fromUtf8("部門統計表.PDF")) + QString::fromUtf8(" 產生完成!"));
    }
    EXPECT_EQ(QDir(pdfRoot).entryList(QDir::Files), QStringList{QString::fromUtf8("部門統計表.PDF")});
    const std::optional<QByteArray> text = platform::testing::runTool(QStringLiteral("pdftotext"), {pdfRoot + QString::fromUtf8("部門統計表.PDF"), QStringLiteral("-")});
    // The content is checked just where pdftotext could be run; elsewhere the test rests on the
    // file name and the messages.
    if (text) {
        const QString shown = QString::fromUtf8(*text);
        EXPECT_TRUE(shown.contains(QString::fromUtf8("王大明"))) << text->toStdString();
        EXPECT_TRUE(shown.contains(QString::fromUtf8("部門統計表")));
    }
    // The PDF root is process-wide and TearDown does not reset it, so it is put back here for the
    // tests that follow.
    common::setPdfRoot(QString());
}

// ---- the experience and dependants dialogs -----------------------------------------------------------------

TEST_F(Screens, DependantsDialogEditsTheRowsAndReturnsTheirText)
{
    personnel::memo_list dialog(personnel::MemoList::Foster);
    // The property has to be set before openList, which builds the rows from it.
    dialog.setProperty("memo", QStringLiteral("\"A1\",\"x\",\"y\",20000101,1\r\n"));
    ASSERT_TRUE(dialog.openList().ok());
    personnel::MemoListModel *m = dialog.model();
    ASSERT_EQ(m->rowCount(), 1);
    EXPECT_EQ(m->data(m->index(0, m->columnOf("f_name"))).toString(), QStringLiteral("x"));
    EXPECT_EQ(m->data(m->index(0, m->columnOf("f_inu")), Qt::CheckStateRole).toInt(), int(Qt::Checked));

    dialog.addButton()->click();
    ASSERT_EQ(m->rowCount(), 2);
    // Adding appends the row and makes it current, ready for typing.
    EXPECT_EQ(dialog.grid()->currentIndex(), m->index(1, 0));
    EXPECT_TRUE(m->setData(m->index(1, m->columnOf("f_id")), QStringLiteral("b2")));
    // The flag is set through the check-state role, and a checked box comes out as 1 in the text
    // returned at the end.
    EXPECT_TRUE(m->setData(m->index(1, m->columnOf("f_inu")), int(Qt::Checked), Qt::CheckStateRole));
    // The picker gives the date as text with spaces, "2010 3 4"; in the returned row it appears
    // padded as 20100304.
    dialog.datePicker = [](const QDate &, QWidget *) { return QStringLiteral("2010 3 4"); };
    dialog.pickBirthDate(1);
    dialog.datePicker = [](const QDate &, QWidget *) { return QString(); };
    dialog.pickBirthDate(0);   // closed without a date: nothing changes

    // Delete asks; Cancel keeps the row, OK deletes it.
    dialog.grid()->setCurrentIndex(m->index(0, 0));
    {
        common::ScriptedPrompter prompter({Answer::Cancel});
        dialog.DeleteData();
        ASSERT_EQ(prompter.prompts().size(), 1);
        EXPECT_EQ(prompter.prompts().at(0).text, QString::fromUtf8("確定要刪除嗎?"));
        EXPECT_EQ(m->rowCount(), 2);
    }
    {
        common::ScriptedPrompter prompter({Answer::Ok});
        dialog.DeleteData();
        EXPECT_EQ(m->rowCount(), 1);
    }
    // Edits and deletions in the grid do not count as unsaved, so closing asks nothing and simply
    // returns the rows.
    EXPECT_FALSE(dialog.updated());
    common::ScriptedPrompter prompter;
    EXPECT_TRUE(dialog.queryClose());
    EXPECT_TRUE(prompter.prompts().isEmpty());
    // The row typed as b2 comes back as B2: the identity is turned to capitals on entry. The first
    // row is missing because it was the current one when OK was given.
    EXPECT_EQ(dialog.Tag(), QStringLiteral("\"B2\",\"\",\"\",20100304,1\r\n"));
    // The dialog object still exists here, so the temporary folder must already be empty after
    // queryClose, not just after destruction.
    EXPECT_TRUE(QDir(data.temp()).entryList(QDir::Files).isEmpty());
}

struct DialogCase
{
    const char *name;
    personnel::MemoList list;
    const char *memo;
    bool addRow;
    const char *result;
};

// Runs the memo dialog on the same fixture, one DialogCase at a time.
class MemoDialogs : public Screens, public ::testing::WithParamInterface<DialogCase>
{
};

TEST_P(MemoDialogs, ReturnTheRowsAsTheyStand)
{
    const DialogCase &c = GetParam();
    personnel::memo_list dialog(c.list);
    dialog.setProperty("memo", QString::fromUtf8(c.memo));
    ASSERT_TRUE(dialog.openList().ok());
    if (c.addRow)
        dialog.addRow();
    // The Tag is read after queryClose, the step that turns the rows into text.
    EXPECT_TRUE(dialog.queryClose());
    EXPECT_EQ(dialog.Tag(), QString::fromUtf8(c.result));
}

// The two lists differ in their row form: a dependant has three quoted texts, an unquoted date and
// a flag, while an experience row has three quoted texts. An empty memo must come back empty, not
// as one blank row.
const DialogCase kDialogs[] = {
    {"EmptyDependantsStayEmpty", personnel::MemoList::Foster, "", false, ""},
    {"AddedDependantHasFlagZero", personnel::MemoList::Foster, "", true, "\"\",\"\",\"\",,0\r\n"},
    {"AddedExperienceRow", personnel::MemoList::Past, "\"台電\",\"檢測\",\"技師\"\r\n", true, "\"台電\",\"檢測\",\"技師\"\r\n\"\",\"\",\"\"\r\n"},
};

INSTANTIATE_TEST_SUITE_P(Lists, MemoDialogs, ::testing::ValuesIn(kDialogs),
                         [](const auto &info) { return std::string(info.param.name); });

// ---- the people picker ---------------------------------------------------------------------------------------

TEST_F(Screens, PickerAddsAndRemovesSeveralLinesAtOnce)
{
    const QString a = employeeRow(QStringLiteral("A"), QStringLiteral("a"));
    employeeRow(QStringLiteral("B"), QStringLiteral("b"));
    employeeRow(QStringLiteral("C"), QStringLiteral("c"));
    employeeRow(QStringLiteral("L"), QStringLiteral("l"), kToday);
    // An assignment whose emp_id matches no employee. The picker must still show it, with an empty
    // code and the name "(資料遺失)", so that the user can remove it.
    data.add(QStringLiteral("quo_emps"), {{QStringLiteral("quo_id"), QStringLiteral("_OWNER0001")}, {QStringLiteral("type"), QStringLiteral("C")},
                                          {QStringLiteral("emp_id"), QStringLiteral("_GONE00001")}});
    personnel::sel_emps picker(data.path());
    picker.setProperty("caption", QString::fromUtf8("選取業務"));
    picker.setProperty("owner_id", QStringLiteral("_OWNER0001"));
    picker.setProperty("type", QStringLiteral("C"));
    // The date decides who is offered: L leaves on this very day and so is absent from the list,
    // while A, B and C are there.
    picker.setProperty("date", kToday);
    picker.openPicker();
    EXPECT_EQ(picker.windowTitle(), QString::fromUtf8("選取業務"));
    ASSERT_EQ(picker.taking()->topLevelItemCount(), 1);
    EXPECT_EQ(picker.taking()->topLevelItem(0)->text(1), QString::fromUtf8("(資料遺失)"));
    EXPECT_EQ(lineCodes(picker.offered()), (QStringList{"A", "B", "C"}));

    picker.offered()->topLevelItem(0)->setSelected(true);
    picker.offered()->topLevelItem(2)->setSelected(true);
    picker.addButton()->click();
    EXPECT_EQ(lineCodes(picker.offered()), QStringList{"B"});
    // New lines go below the one already taken, and C comes before A although A was first in the
    // offered list.
    EXPECT_EQ(lineCodes(picker.taking()), (QStringList{"", "C", "A"}));
    // The assignment is in the table straight after the click; the picker has no separate save.
    EXPECT_EQ(data.count(QStringLiteral("quo_emps"), QStringLiteral("emp_id"), a), 1);

    emit picker.offered()->itemDoubleClicked(picker.offered()->topLevelItem(0), 0);   // B selected by nothing: stays
    picker.offered()->topLevelItem(0)->setSelected(true);
    // Double-clicking acts on the selection, not on the line under the mouse, so the same signal
    // that did nothing before now takes B.
    emit picker.offered()->itemDoubleClicked(picker.offered()->topLevelItem(0), 0);
    EXPECT_TRUE(lineCodes(picker.offered()).isEmpty());

    // Starts from a known selection, then marks the first three lines, which are the lost one, C
    // and A. B is the fourth and must be the one that stays.
    picker.taking()->clearSelection();
    for (int i = 0; i < 3; ++i)
        picker.taking()->topLevelItem(i)->setSelected(true);
    picker.removeButton()->click();
    EXPECT_EQ(lineCodes(picker.taking()), QStringList{"B"});
    // The lost employee's line moves back to the offered list together with A and C, which makes
    // three.
    EXPECT_EQ(lineCodes(picker.offered()).size(), 3);
    EXPECT_EQ(data.count(QStringLiteral("quo_emps")), 1);
    EXPECT_EQ(data.count(QStringLiteral("quo_emps"), QStringLiteral("emp_id"), QStringLiteral("_GONE00001")), 0);
    EXPECT_FALSE(picker.updated());
    // The picker's result is in quo_emps, so a caller gets nothing from the Tag.
    EXPECT_TRUE(picker.Tag().isEmpty());
}

} // namespace

namespace {

TEST_F(Screens, RegisterWordChosenFromTheListIsStored)
{
    data.add(QStringLiteral("employee"), {{QStringLiteral("emp_id"), common::newId()}, {QStringLiteral("emp_no"), QStringLiteral("E0")},
                                          {QStringLiteral("department"), QString::fromUtf8("工務")}});
    auto screen = openRegister();
    screen->addEmployee();
    const QString id = screen->book().currentId();
    auto *combo = qobject_cast<QComboBox *>(screen->fieldControl(QStringLiteral("department")));
    ASSERT_NE(combo, nullptr);
    combo->setFocus();
    // The register is not shown here, so setFocus alone delivers no focus event; it is sent by
    // hand.
    QFocusEvent in(QEvent::FocusIn, Qt::MouseFocusReason);
    QApplication::sendEvent(combo, &in);
    ASSERT_EQ(combo->count(), 1);
    // The popup gives the focus back before it reports the choice.
    combo->setCurrentIndex(0);
    // The second focus-in arrives between the choice and its report. If it refilled the box and
    // dropped the chosen index, the word would be lost before it was stored.
    QApplication::sendEvent(combo, &in);
    // Qt emits activated for a user's choice and not for setCurrentIndex, so the test has to emit
    // it itself.
    emit combo->activated(0);
    EXPECT_EQ(combo->currentText(), QString::fromUtf8("工務"));
    ASSERT_TRUE(screen->FileSave());
    EXPECT_EQ(stored(QStringLiteral("employee"), QStringLiteral("emp_id"), id, QStringLiteral("department")), QString::fromUtf8("工務"));

    // With no employee selected the box shows nothing.
    screen->fillList();
    EXPECT_TRUE(combo->currentText().isEmpty());
}

} // namespace

namespace {

TEST_F(Screens, RegisterTakesTheTextOfTheDialogItOpened)
{
    // No screenOpener is replaced in this test, so editMemo opens the real dialog by its
    // registered name.
    personnel::registerPersonnelScreens(frame::ScreenRegistry::instance());
    const QString id = employeeRow(QStringLiteral("E1"), QStringLiteral("a"));
    auto screen = openRegister();
    ASSERT_TRUE(screen->selectEmployee(id));
    // editMemo blocks until the dialog closes. The timer is armed beforehand and fires inside the
    // dialog's own event loop, where it finds the dialog among the top-level widgets, adds a row
    // and closes it.
    QTimer::singleShot(0, [] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *d = qobject_cast<personnel::memo_list *>(w)) {
                d->addRow();
                d->close();
            }
    });
    screen->editMemo(personnel::MemoList::Foster);
    EXPECT_TRUE(screen->updated());
    ASSERT_TRUE(screen->FileSave());
    EXPECT_EQ(screen->book().table()->value(QStringLiteral("foster")).toString(), QStringLiteral("\"\",\"\",\"\",,0\r\n"));
}

} // namespace

namespace {

TEST_F(Screens, RegisterIsTheActiveScreenAgainAfterADialog)
{
    frame::MainWindow window;
    // The screen window is a process-wide pointer to a local object, so it has to be cleared again
    // before the test ends.
    ui::setScreenWindow(&window);
    window.resize(1024, 700);
    window.show();
    const QString id = employeeRow(QStringLiteral("E1"), QStringLiteral("a"));
    frame::globals().emp_user = 0;
    // Not held by a unique_ptr as in the other tests, because it is placed in an MDI sub-window,
    // which takes part in its lifetime.
    auto *screen = new personnel::employee(data.path());
    screen->today = [] { return kToday; };
    QMdiSubWindow *own = ui::showScreen(screen);
    ASSERT_NE(own, nullptr);
    ASSERT_TRUE(screen->openRegister().ok());
    ASSERT_TRUE(screen->selectEmployee(id));
    auto *other = new QWidget;
    QMdiSubWindow *elsewhere = window.mdiArea()->addSubWindow(other);
    elsewhere->show();
    screen->screenOpener = [&](const QString &, const QVariantMap &) -> std::optional<QString> {
        // A closing dialog leaves another sub-window active.
        window.mdiArea()->setActiveSubWindow(elsewhere);
        return QStringLiteral("\"X\",\"\",\"\"\r\n");
    };
    screen->editMemo(personnel::MemoList::Past);
    // The opener left the other sub-window active, so editMemo itself has to bring the register's
    // window back to the front.
    EXPECT_EQ(window.mdiArea()->activeSubWindow(), own);
    EXPECT_EQ(ui::activeScreen(), screen);
    // The screens are released while the window still exists, and the global pointer is cleared
    // after that.
    window.releaseAllScreens();
    ui::setScreenWindow(nullptr);
}

} // namespace

namespace {

TEST_F(Screens, RegisterPrintSavesFirstAndOpensThePrintDialog)
{
    personnel::registerPersonnelScreens(frame::ScreenRegistry::instance());
    const QString id = employeeRow(QStringLiteral("E1"), QStringLiteral("a"));
    auto screen = openRegister();
    ASSERT_TRUE(screen->selectEmployee(id));
    screen->enterText(QStringLiteral("tel"), QStringLiteral("123"));
    screen->Report();
    EXPECT_FALSE(screen->updated());
    EXPECT_EQ(stored(QStringLiteral("employee"), QStringLiteral("emp_id"), id, QStringLiteral("tel")), QStringLiteral("123"));
    personnel::employee_print *dialog = nullptr;
    // Report has returned and the dialog is still open, so it does not block. The test finds it by
    // type among the top-level widgets.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *d = qobject_cast<personnel::employee_print *>(w))
            dialog = d;
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->mainform.data(), screen.get());
    EXPECT_EQ(dialog->windowTitle(), QString::fromUtf8("列印"));
    dialog->close();
}

TEST_F(Screens, RegisterSaveRefusedSaysSoAndStaysChanged)
{
    // The login name is already in use. Saving takes the employee's code as loginname, so the code
    // "boss" typed below collides with this account.
    data.add(QStringLiteral("user"), {{QStringLiteral("u_id"), common::newId()}, {QStringLiteral("loginname"), QStringLiteral("boss")}});
    auto screen = openRegister(true);
    screen->addEmployee();
    screen->enterText(QStringLiteral("emp_no"), QStringLiteral("boss"));
    common::ScriptedPrompter prompter;
    EXPECT_FALSE(screen->FileSave());
    ASSERT_EQ(prompter.prompts().size(), 1);
    EXPECT_TRUE(prompter.prompts().at(0).text.startsWith(QString::fromUtf8("無法存檔!")));
    // A refused save keeps the entry marked as changed, so the user can correct the code and try
    // again.
    EXPECT_TRUE(screen->updated());
}

} // namespace

namespace {

TEST_F(Screens, RegisterRevertShowsTheStoredCodeAgain)
{
    const QString id = employeeRow(QStringLiteral("E1"), QStringLiteral("a"));
    auto screen = openRegister();
    ASSERT_TRUE(screen->selectEmployee(id));
    screen->enterText(QStringLiteral("emp_no"), QStringLiteral("E9"));
    // The list shows the typed code although nothing is saved, so reverting has to restore the
    // line as well as the record.
    EXPECT_EQ(lineCodes(screen->list()), QStringList{"E9"});
    screen->FileRevert();
    EXPECT_EQ(lineCodes(screen->list()), QStringList{"E1"});
    EXPECT_FALSE(screen->updated());
    EXPECT_EQ(stored(QStringLiteral("employee"), QStringLiteral("emp_id"), id, QStringLiteral("emp_no")), QStringLiteral("E1"));
}

} // namespace

namespace {

TEST_F(Screens, PrintDialogOffersPdfWithAConverterAndClosesOnEsc)
{
    RecordingOpener opener;
    // This path is never run: the button follows the setting, and the click merely passes the word
    // PDF to the opener.
    frame::properties().GhostScriptExe = QStringLiteral("/converter");
    // On the heap because WA_DeleteOnClose lets the dialog delete itself when Esc closes it.
    auto *dialog = new personnel::employee_print;
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->mainform = &opener;
    dialog->show();
    EXPECT_TRUE(dialog->pdfButton()->isEnabled());
    dialog->pdfButton()->click();
    EXPECT_EQ(opener.calls, QStringList{QString::fromUtf8("PDF 員工資料表.frx")});
    const QPointer<personnel::employee_print> alive(dialog);
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(dialog, &esc);
    QApplication::processEvents();
    // Deletion on close is deferred, and processEvents outside a running event loop may leave it
    // pending. Either a deleted dialog or one that is unloaded but not yet deleted therefore
    // counts as closed.
    EXPECT_TRUE(alive.isNull() || alive->isUnloaded());
    // The QPointer is null if the dialog is already gone, and deleting null does nothing;
    // otherwise this frees it.
    delete alive.data();
}

} // namespace
