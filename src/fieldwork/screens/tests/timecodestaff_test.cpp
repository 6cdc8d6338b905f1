/*
 * Drives the screen on which an employee's working hours for a day are entered, approved and
 * reported, together with its unapproved window, case picker and print dialog. The fixture fills a
 * data folder and fixes today at kDay, and stored() reads the rows back through a new session,
 * apart from what the screen holds. Rights are global and decide whether the grid can be edited,
 * so each test sets them before it opens the screen. The scripted prompter collects the messages,
 * and many tests check their number as well as their text.
 */
#include "fieldwork/screens/timecodestaff.h"
#include "fieldwork/screens/timecodeprint.h"

#include "fieldwork/tests/worktimefolder.h"

#include "common/cycles.h"
#include "common/prompt.h"
#include "frame/globals.h"
#include "frame/rights.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace fieldwork;
using worktimeTest::kDay;

// The rights of the run for the length of a test: not enforced, or enforced with these rights.
class Rights
{
public:
    // An empty optional switches enforcement off. A list switches it on and builds the mask from
    // nothing, so {11, 14} holds those two rights and no others.
    explicit Rights(std::optional<QList<int>> held)
        : m_before(frame::globals().checkuser), m_flag(frame::globals().userflag)
    {
        frame::globals().checkuser = held.has_value();
        frame::globals().userflag = 0;
        for (const int n : held.value_or(QList<int>()))
            frame::globals().userflag |= frame::rightBit(n);
    }
    // The globals outlive the test, so both values are put back even when an ASSERT leaves it
    // early.
    ~Rights()
    {
        frame::globals().checkuser = m_before;
        frame::globals().userflag = m_flag;
    }

private:
    // Read in the initialiser list, before the constructor's body overwrites the globals.
    bool m_before;
    qint64 m_flag;
};

// WorkData brings the folder and the helpers that add rows. SetUp keeps the ids they return, since
// the screen works with ids while the user types numbers.
class EntryScreen : public testing::Test, public worktimeTest::WorkData
{
protected:
    // The folder must exist before rows are added. Q001 is created with 1 where Q002 has 0, and
    // the tests expect Q001 to be accepted as a case and Q002 to be refused.
    void SetUp() override
    {
        setUpFolder();
        common::setTodaySource([] { return kDay; });
        emp = addEmployee(QStringLiteral("E01"), QStringLiteral("王一"));
        other = addEmployee(QStringLiteral("E02"), QStringLiteral("李二"));
        cust = folder.addCustomer(QStringLiteral("C01"), QStringLiteral("甲公司"));
        quo = addQuotation(cust, QStringLiteral("Q001"), 1, 0);
        addQuotation(cust, QStringLiteral("Q002"), 0, 0);
    }
    void TearDown() override { common::setTodaySource({}); }

    // Also checks that the screen takes its starting date from the common date source.
    std::unique_ptr<co_timecode_staff> openScreen()
    {
        auto screen = std::make_unique<co_timecode_staff>(folder.path());
        EXPECT_EQ(screen->date(), kDay);
        return screen;
    }
    // A new session is opened for each call, so edits that the screen has not saved do not show up
    // here.
    QList<WorkRow> stored(const QString &empId, const QDate &date = kDay)
    {
        db::DataSession fresh;
        EXPECT_TRUE(openWorktimeTables(fresh, folder.path()).ok());
        base::Result<QList<WorkRow>> rows = loadEmployeeDay(fresh, empId, date);
        return rows.ok() ? *rows : QList<WorkRow>();
    }

    QString emp, other, cust, quo;
};

// Right 14 makes the signer: with 11 and 19 alone, as in TypedCellsAreRefused, the grid can be
// edited. The first employee is selected on opening, and a day without rows cannot be approved.
TEST_F(EntryScreen, SignerSeesTheDayReadOnly)
{
    Rights rights(QList<int>{11, 14, 19});
    common::ScriptedPrompter prompts;
    std::unique_ptr<co_timecode_staff> screen = openScreen();
    ASSERT_EQ(screen->employeeList()->topLevelItemCount(), 2);
    EXPECT_EQ(screen->employee(), emp);
    EXPECT_TRUE(screen->gridReadOnly()); // a signer cannot enter hours
    // Totals have one decimal and are padded on the left to four characters.
    EXPECT_EQ(screen->normalTotal()->text(), QStringLiteral(" 0.0"));
    EXPECT_FALSE(screen->button(QStringLiteral("approve"))->isEnabled()); // no rows
}

// Follows one day from typing to approval and back: approving also stores the edits, then locks
// the grid until the approval is withdrawn.
TEST_F(EntryScreen, RowsTypedAreSavedApprovedAndLocked)
{
    Rights rights(QList<int>{11, 14});
    // Set before the screen opens. The destructor of Rights still restores the value from before
    // the test.
    frame::globals().checkuser = false; // not enforced: every right held, no signer's lock
    common::ScriptedPrompter prompts;
    std::unique_ptr<co_timecode_staff> screen = openScreen();
    ASSERT_FALSE(screen->gridReadOnly());
    screen->button(QStringLiteral("add"))->click();
    ASSERT_EQ(screen->rows().size(), 1);
    EXPECT_EQ(screen->grid()->currentRow(), 0);
    EXPECT_EQ(screen->grid()->currentColumn(), int(ColStart));
    screen->typeCell(0, ColStart, QStringLiteral("08:00"));
    EXPECT_EQ(screen->rows()[0].eTime, QStringLiteral("0800")); // an empty end takes the start
    screen->typeCell(0, ColEnd, QStringLiteral("17:00"));
    // Typing the case number looks the case up and fills in its id, the customer and both names.
    screen->typeCell(0, ColCase, QStringLiteral("Q001"));
    EXPECT_EQ(screen->rows()[0].quoId, quo);
    EXPECT_EQ(screen->grid()->item(0, ColCustomer)->text(), QStringLiteral("C01"));
    EXPECT_EQ(screen->customerNameBox()->text(), QStringLiteral("甲公司"));
    EXPECT_EQ(screen->caseNameBox()->text(), QStringLiteral("Q001工程"));
    // The span from 08:00 to 17:00 is nine hours but counts as 8.0, so one hour is left out.
    EXPECT_EQ(screen->normalTotal()->text(), QStringLiteral(" 8.0"));
    screen->button(QStringLiteral("add"))->click();
    // A new row starts where the previous one ends.
    EXPECT_EQ(screen->rows()[1].bTime, QStringLiteral("1700"));
    screen->typeCell(1, ColEnd, QStringLiteral("1930"));
    screen->chooseKind(1, kindOvertime);
    // From 17:00 to 19:30 is 2.5 hours, and the kind chosen for the row sends them to the overtime
    // total.
    EXPECT_EQ(screen->overtimeTotal()->text(), QStringLiteral(" 2.5"));
    EXPECT_TRUE(screen->updated());
    EXPECT_TRUE(prompts.prompts().isEmpty());

    // The rows have not been saved yet; approving has to store them, which the read from the table
    // below confirms.
    screen->button(QStringLiteral("approve"))->click();
    EXPECT_TRUE(screen->dayApproved());
    EXPECT_FALSE(screen->updated());
    EXPECT_TRUE(screen->gridReadOnly());
    EXPECT_FALSE(screen->button(QStringLiteral("add"))->isEnabled());
    const QList<WorkRow> rows = stored(emp);
    ASSERT_EQ(rows.size(), 2);
    // A sum of 2 over two rows: each one carries its own approval mark.
    EXPECT_EQ(rows[0].approved + rows[1].approved, 2);
    EXPECT_EQ(rows[1].kind, kindOvertime);
    EXPECT_EQ(rows[1].eTime, QStringLiteral("1930"));

    screen->DeleteData();
    ASSERT_EQ(prompts.prompts().size(), 1);
    EXPECT_EQ(prompts.prompts()[0].text, QStringLiteral("已經簽核的工時不可修改，如需修改時，請簽核者取消簽核."));
    // Withdrawing the approval clears the mark in the table too, not just on the screen.
    screen->button(QStringLiteral("unapprove"))->click();
    EXPECT_FALSE(screen->gridReadOnly());
    EXPECT_EQ(stored(emp)[0].approved, 0);
}

// Each refused entry must raise exactly one message and leave the row as it was.
TEST_F(EntryScreen, TypedCellsAreRefused)
{
    Rights rights(QList<int>{11, 19});
    common::ScriptedPrompter prompts;
    std::unique_ptr<co_timecode_staff> screen = openScreen();
    screen->addRow();
    // Sets the end to 0900 as well, as the end was empty. That makes 0800 in the first case an end
    // before the start.
    screen->typeCell(0, ColStart, QStringLiteral("0900"));
    // The messages quote the text as it was typed, colon included. Q999 does not exist, while Q002
    // does and fails the condition that its message spells out.
    const struct { int column; const char *text; QString message; } cases[] = {
        {ColEnd, "0800", QStringLiteral("結束時間不可小於起始時間")},
        {ColStart, "2400", QStringLiteral("【2400】不是正確的時間.")},
        {ColEnd, "25:00", QStringLiteral("【25:00】不是正確的時間.")},
        {ColCase, "", QStringLiteral("案件編號不可空白.")},
        {ColCase, "Q999", QStringLiteral("【Q999】沒有此案件編號!")},
        {ColCase, "Q002", QStringLiteral("必須是 ( 已派工 且 發票比例 < 100 ) 或 完工日期在一個月內 或 曾經填寫過工時的專案編號")},
        {ColCustomer, "C99", QStringLiteral("【C99】沒有此客戶編號!")},
    };
    for (const auto &c : cases) {
        // The prompter keeps the messages of the earlier cases, so the check is on the growth by
        // one.
        const qsizetype before = prompts.prompts().size();
        screen->typeCell(0, c.column, QString::fromUtf8(c.text));
        ASSERT_EQ(prompts.prompts().size(), before + 1) << c.text;
        EXPECT_EQ(prompts.prompts().last().text, c.message) << c.text;
    }
    // All cases hit the same row, so a value let through by one of them would still be there now.
    EXPECT_EQ(screen->rows()[0].bTime, QStringLiteral("0900"));
    EXPECT_EQ(screen->rows()[0].eTime, QStringLiteral("0900"));
    EXPECT_TRUE(screen->rows()[0].quoId.isEmpty());
    EXPECT_TRUE(screen->rows()[0].custId.isEmpty());
}

// The signer's lock is checked first, then whether a row is selected, then whether the row came
// from the collector. A row that passes is deleted without a question.
TEST_F(EntryScreen, DeleteChecksRunInOrderWithRightsEnforced)
{
    const QString imported = addHours(emp, kDay, QStringLiteral("0800"), QStringLiteral("1200"), 0, QString(),
                                      QStringLiteral("V1"));
    const QString typed = addHours(emp, kDay, QStringLiteral("1300"), QStringLiteral("1700"));
    {
        // The inner scope puts the signer's rights back before the entry rights below are set.
        Rights signer(QList<int>{11, 14});
        common::ScriptedPrompter prompts;
        std::unique_ptr<co_timecode_staff> screen = openScreen();
        screen->DeleteData();
        ASSERT_EQ(prompts.prompts().size(), 1);
        EXPECT_EQ(prompts.prompts()[0].text, QStringLiteral("簽核者不可修改工時資料."));
    }
    Rights entry(QList<int>{11});
    common::ScriptedPrompter prompts;
    std::unique_ptr<co_timecode_staff> screen = openScreen();
    // Without an employee there is no row to delete, which gives the first message.
    screen->selectEmployee(QString());
    screen->DeleteData();
    screen->selectEmployee(emp);
    // The imported row shows its arrival time in red.
    EXPECT_EQ(screen->grid()->item(0, ColArrive)->foreground().color(), QColor(Qt::red));
    // DeleteData acts on the current cell's row. Row 0 is the imported one, as its 08:00 comes
    // before 13:00.
    screen->grid()->setCurrentCell(0, ColContents);
    screen->DeleteData();
    ASSERT_EQ(prompts.prompts().size(), 2);
    EXPECT_EQ(prompts.prompts()[0].text, QStringLiteral("請先選取要刪除的項目."));
    EXPECT_EQ(prompts.prompts()[1].text, QStringLiteral("收集器轉入的工時資料 不能刪除 !"));
    screen->grid()->setCurrentCell(1, ColContents);
    screen->DeleteData();
    EXPECT_EQ(prompts.prompts().size(), 2);
    const QList<WorkRow> left = stored(emp);
    // The deletion is in the table at once, without a FileSave.
    ASSERT_EQ(left.size(), 1);
    EXPECT_EQ(left[0].id, imported);
    EXPECT_NE(left[0].id, typed);
}

// A save must write the rows the screen holds and not replace the whole day, or hours stored
// elsewhere in the meantime would be lost.
TEST_F(EntryScreen, RowAddedByAnotherHandleSurvivesTheSave)
{
    Rights rights(QList<int>{11});
    addHours(emp, kDay, QStringLiteral("0800"), QStringLiteral("1200"));
    common::ScriptedPrompter prompts;
    std::unique_ptr<co_timecode_staff> screen = openScreen();
    screen->typeCell(0, ColContents, QStringLiteral("配電盤檢修"));
    // Stored after the screen has loaded the day, so the screen does not know this row.
    addHours(emp, kDay, QStringLiteral("1900"), QStringLiteral("2100"));
    screen->selectEmployee(other); // saves first
    EXPECT_FALSE(screen->updated());
    const QList<WorkRow> rows = stored(emp);
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].contents, QStringLiteral("配電盤檢修"));
}

// A meal can be ticked on one row of the day, so ticking it on row 1 clears it on row 0. Pasting
// adds copies to the other employee's day and leaves the source alone.
TEST_F(EntryScreen, MealFlagsAndPaste)
{
    Rights rights(QList<int>{11});
    addHours(emp, kDay, QStringLiteral("0800"), QStringLiteral("1200"));
    addHours(emp, kDay, QStringLiteral("1300"), QStringLiteral("1700"));
    common::ScriptedPrompter prompts;
    std::unique_ptr<co_timecode_staff> screen = openScreen();
    EXPECT_FALSE(screen->button(QStringLiteral("paste"))->isEnabled());
    screen->grid()->item(0, ColMeal2)->setCheckState(Qt::Checked);
    // Runs the pending events, so that work queued by the first tick is done before the second.
    QCoreApplication::processEvents();
    screen->grid()->item(1, ColMeal2)->setCheckState(Qt::Checked);
    QCoreApplication::processEvents();
    EXPECT_EQ(screen->grid()->item(0, ColMeal2)->checkState(), Qt::Unchecked);
    // The meals are counted from zero in dl, so the second meal is dl[1].
    EXPECT_EQ(screen->rows()[1].dl[1], 1);
    screen->button(QStringLiteral("copy"))->click();
    ASSERT_TRUE(screen->button(QStringLiteral("paste"))->isEnabled());
    screen->selectEmployee(other);
    screen->button(QStringLiteral("paste"))->click();
    // Two pastes of two rows make four. Each copy of the ticked row keeps its mark, hence the sum
    // of 2, and gets an id of its own so that the save stores them all.
    screen->button(QStringLiteral("paste"))->click();
    ASSERT_EQ(screen->rows().size(), 4);
    EXPECT_EQ(screen->rows()[1].dl[1] + screen->rows()[3].dl[1], 2);
    EXPECT_NE(screen->rows()[1].id, screen->rows()[3].id);
    ASSERT_TRUE(screen->FileSave());
    EXPECT_EQ(stored(other).size(), 4);
    EXPECT_EQ(stored(emp).size(), 2);
}

// The two rows share a date but the second is approved, so the window lists just the other
// employee's.
TEST_F(EntryScreen, UnapprovedWindowGoesToTheDay)
{
    Rights rights(QList<int>{11, 14});
    addHours(other, QDate(2026, 12, 3), QStringLiteral("0800"), QStringLiteral("1200"));
    addHours(emp, QDate(2026, 12, 3), QStringLiteral("0800"), QStringLiteral("1200"), 1);
    common::ScriptedPrompter prompts;
    std::unique_ptr<co_timecode_staff> screen = openScreen();
    screen->button(QStringLiteral("unapproved"))->click();
    co_timecode_unaprv *window = screen->unapprovedWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->windowFlags() & Qt::WindowStaysOnTopHint);
    ASSERT_EQ(window->list()->topLevelItemCount(), 1);
    EXPECT_EQ(window->list()->topLevelItem(0)->text(0), QStringLiteral("2026/12/03"));
    // Activating a row moves the owner's screen to that row's date and employee, and the date box
    // has to follow.
    window->activate(0);
    EXPECT_EQ(screen->date(), QDate(2026, 12, 3));
    EXPECT_EQ(screen->employee(), other);
    EXPECT_EQ(screen->dateBox()->date(), QDate(2026, 12, 3));
    screen->button(QStringLiteral("unapproved"))->click();
    EXPECT_EQ(screen->unapprovedWindow(), window); // built once
    // A QPointer turns null when its object is destroyed, which the plain pointer could not show.
    QPointer<co_timecode_unaprv> watch(window);
    screen.reset();
    EXPECT_TRUE(watch.isNull()); // closes with its owner
}

// The employee exists in the table but is not in the list for the day. The jump then keeps the
// present selection and shows no message.
TEST_F(EntryScreen, GotoIgnoresAnEmployeeNotListed)
{
    Rights rights(QList<int>{11});
    const QString gone = addEmployee(QStringLiteral("E09"), QStringLiteral("離職"), {}, kDay);
    common::ScriptedPrompter prompts;
    std::unique_ptr<co_timecode_staff> screen = openScreen();
    screen->goTo(kDay, gone);
    EXPECT_EQ(screen->employee(), emp);
    EXPECT_TRUE(prompts.prompts().isEmpty());
}

// The picker opens on the case it is given and works on the screen's session. OK is enabled only
// while there is something to choose.
TEST_F(EntryScreen, PickerListsThePassedCaseThenSearches)
{
    Rights rights(QList<int>{11});
    common::ScriptedPrompter prompts;
    std::unique_ptr<co_timecode_staff> screen = openScreen();
    co_show_uc_prj picker(screen->session(), quo);
    ASSERT_EQ(picker.grid()->rowCount(), 1);
    EXPECT_TRUE(picker.okButton()->isEnabled());
    picker.numberBox()->setText(QStringLiteral(" X "));
    picker.search();
    EXPECT_EQ(picker.grid()->rowCount(), 0);
    EXPECT_FALSE(picker.okButton()->isEnabled());
    // C0 is not part of any case number here, so the match comes from the customer number C01.
    // Q002 has the same customer but is not offered.
    picker.numberBox()->setText(QStringLiteral("C0"));
    picker.search();
    ASSERT_EQ(picker.grid()->rowCount(), 1);
    picker.accept();
    EXPECT_EQ(picker.chosen(), quo);
    screen->addRow();
    // The picker hands back an id, and takeCase fills in the numbers of the case and the customer
    // from it.
    screen->takeCase(0, picker.chosen());
    EXPECT_EQ(screen->rows()[0].quoNo, QStringLiteral("Q001"));
    EXPECT_EQ(screen->rows()[0].custNo, QStringLiteral("C01"));
}

// The report takes its values from the screen, so the meal ticked on the new row and its fee have
// to turn up in the printed totals.
TEST_F(EntryScreen, DayReportPreviewsTheSavedRowsWithTheMealTotals)
{
    Rights rights(QList<int>{11});
    addHours(emp, kDay, QStringLiteral("0800"), QStringLiteral("1200"));
    // The layouts are read from the source tree during the test, and the global path is put back
    // at the end.
    const QString reportsBefore = frame::properties().ReportsDir;
    frame::properties().ReportsDir = QStringLiteral(RE50_SOURCE_DIR "/layouts/reports/");
    common::ScriptedPrompter prompts;
    std::unique_ptr<co_timecode_staff> screen = openScreen();
    screen->addRow();
    screen->typeCell(1, ColStart, QStringLiteral("1300"));
    screen->typeCell(1, ColEnd, QStringLiteral("1700"));
    // Meals count from one here, so 2 is the meal that appears as dl2 in the totals.
    screen->tickMeal(1, 2, true);
    screen->typeCell(1, ColMealFee, QStringLiteral("40"));
    ASSERT_TRUE(screen->FileSave());
    // Declared after the screen it is given, so it is destroyed first.
    co_timecode_print_s dialog(screen.get());
    EXPECT_EQ(dialog.layoutFile(), QStringLiteral("工時日報表.layout"));
    dialog.previewButton()->click();
    ASSERT_NE(screen->lastPrint(), nullptr);
    EXPECT_GE(screen->lastPrint()->previewed().pages.size(), 1);
    // The file name joins the report's title, the date in the Republic of China calendar and the
    // employee's number: 2026 less 1911 is 115, so 25 December gives 1151225.
    EXPECT_EQ(screen->lastPrint()->job().pdfFileName, QStringLiteral("工時日報表1151225-E01.PDF"));
    EXPECT_EQ(screen->printValues().get(QStringLiteral("dl2")).value_or(db::Value()).toDouble(), 1);
    EXPECT_EQ(screen->printValues().get(QStringLiteral("dl_fee")).value_or(db::Value()).toDouble(), 40);
    EXPECT_TRUE(prompts.prompts().isEmpty()) << prompts.texts().join(QLatin1Char('\n')).toStdString();
    // With no employee selected there is no number to use, and Unknown takes its place in the file
    // name. Choice 2 also changes the title.
    screen->selectEmployee(QString());
    dialog.choose(2);
    dialog.previewButton()->click();
    EXPECT_EQ(screen->lastPrint()->job().pdfFileName, QStringLiteral("工時日報統計表(案號)1151225-Unknown.PDF"));
    frame::properties().ReportsDir = reportsBefore;
}

} // namespace
