/*
 * Checks how worktime rows are listed, chosen, loaded, edited, saved, approved and deleted against
 * real tables. The usual path is loadEmployeeDay(), then changes to the list in memory, then
 * saveEmployeeDay(); approval and deletion write to the table at once, without a save. Tests on
 * the folder add their rows first and then call open(), and check results by loading again or by
 * counting rows in the folder. The plain tests at DeleteChecks and RowsOnShow work only on values
 * in memory.
 */
#include "fieldwork/worktimestore.h"

#include "worktimefolder.h"

#include <gtest/gtest.h>

namespace {

using namespace fieldwork;
using hubTest::Row;

using worktimeTest::kDay;

// SetUp() leaves the session closed; each test calls open() itself once its rows are in place.
class WorkFolder : public testing::Test, public worktimeTest::WorkData
{
protected:
    void SetUp() override { setUpFolder(); }
};

TEST_F(WorkFolder, EmployeeListLeavesOutTheArrivalAndLeaveDays)
{
    // Both limits are strict. Someone who arrived the day before kDay (E3) or leaves the day after
    // (E5) is listed, but not someone who arrives (E2) or leaves (E4) on kDay itself. An empty
    // date sets no limit, so E1 is listed.
    const struct { const char *no; QDate arrive, leave; bool listed; } people[] = {
        {"E1", {}, {}, true},
        {"E2", kDay, {}, false},
        {"E3", kDay.addDays(-1), {}, true},
        {"E4", {}, kDay, false},
        {"E5", {}, kDay.addDays(1), true},
        {"E6", kDay.addDays(1), {}, false},
    };
    for (const auto &p : people)
        addEmployee(QLatin1String(p.no), QStringLiteral("員工") + QLatin1String(p.no), p.arrive, p.leave);
    open();
    base::Result<QList<EmployeeEntry>> list = employeesOnDate(session, kDay);
    ASSERT_TRUE(list.ok()) << list.error().toStdString();
    QStringList numbers;
    for (const EmployeeEntry &e : *list)
        numbers << e.empNo;
    EXPECT_EQ(numbers, (QStringList{"E1", "E3", "E5"}));
}

TEST_F(WorkFolder, EmployeeMarkFollowsTheSumOfApproved)
{
    const QString a = addEmployee(QStringLiteral("A"), QStringLiteral("甲"));
    const QString b = addEmployee(QStringLiteral("B"), QStringLiteral("乙"));
    // One approved row is enough for the mark: a has 1 + 0 = 1 and counts as approved. b has only
    // 0 on kDay, and the approved row of the next day must not be added in.
    addHours(a, kDay, QStringLiteral("0800"), QStringLiteral("1200"), 1);
    addHours(a, kDay, QStringLiteral("1300"), QStringLiteral("1700"), 0);
    addHours(b, kDay, QStringLiteral("0800"), QStringLiteral("1200"), 0);
    addHours(b, kDay.addDays(1), QStringLiteral("0800"), QStringLiteral("1200"), 1);
    open();
    base::Result<QList<EmployeeEntry>> list = employeesOnDate(session, kDay);
    ASSERT_TRUE(list.ok());
    ASSERT_EQ(list->size(), 2);
    EXPECT_TRUE(list->at(0).approved);
    EXPECT_FALSE(list->at(1).approved);
}

TEST_F(WorkFolder, CaseChoicesTakeTheThreeConditions)
{
    const QString cust = folder.addCustomer(QStringLiteral("C01"), QStringLiteral("客戶"));
    const QString emp = addEmployee(QStringLiteral("A"), QStringLiteral("甲"));
    // A case is offered when it is dispatched and invoiced below 100, or ended within the last
    // month, or already has hours. Q-INVOICED fails at exactly 100 and Q-NOTSENT is not
    // dispatched. Counted from December 25, an end on November 25 is still inside the month and
    // November 24 is not.
    addQuotation(cust, QStringLiteral("Q-DISPATCH"), 1, 50);
    addQuotation(cust, QStringLiteral("Q-INVOICED"), 1, 100);
    addQuotation(cust, QStringLiteral("Q-NOTSENT"), 0, 0);
    addQuotation(cust, QStringLiteral("Q-ENDED"), 0, 100, QDate(2026, 11, 25));
    addQuotation(cust, QStringLiteral("Q-ENDEDOLD"), 0, 100, QDate(2026, 11, 24));
    const QString hours = addQuotation(cust, QStringLiteral("Q-HOURS"), 0, 100);
    // This row is years older than kDay, which shows that hours of any date keep a case on offer.
    addHours(emp, QDate(2020, 1, 2), QStringLiteral("0800"), QStringLiteral("0900"), 0, hours);
    open();
    base::Result<QStringList> choices = caseChoices(session, kDay, false);
    ASSERT_TRUE(choices.ok());
    EXPECT_EQ(*choices, (QStringList{"Q-DISPATCH", "Q-ENDED", "Q-HOURS"}));
    base::Result<QStringList> withBlank = caseChoices(session, kDay, true);
    ASSERT_TRUE(withBlank.ok());
    // The blank choice comes first and is twelve spaces, not an empty text. value(0) gives an
    // empty string for an empty list, so a missing entry fails the check instead of stopping the
    // test program.
    EXPECT_EQ(withBlank->value(0), QString(12, QLatin1Char(' ')));
}

TEST_F(WorkFolder, TypedCaseNumbersAreRefusedOrTaken)
{
    const QString cust = folder.addCustomer(QStringLiteral("C01"), QStringLiteral("客戶"));
    const QString open1 = addQuotation(cust, QStringLiteral("Q1"), 1, 0);
    addQuotation(cust, QStringLiteral("Q2"), 0, 0);
    open();
    const QStringList choices = *caseChoices(session, kDay, false);
    // An empty text is refused only when a case must be named. Q9 does not exist, while Q2 exists
    // but meets none of the three conditions, so the two get different messages. An accepted
    // number has an empty refusal and carries the quotation id.
    const struct { const char *text; bool mustName; QString refusal; QString quoId; } cases[] = {
        {"", true, QStringLiteral("案件編號不可空白."), QString()},
        {"", false, QString(), QString()},
        {"Q9", false, QStringLiteral("【Q9】沒有此案件編號!"), QString()},
        {"Q2", false, QStringLiteral("必須是 ( 已派工 且 發票比例 < 100 ) 或 完工日期在一個月內 或 曾經填寫過工時的專案編號"), QString()},
        {"Q1", true, QString(), open1},
    };
    for (const auto &c : cases) {
        const CaseChoice got = chooseCaseNumber(session, QLatin1String(c.text), choices, c.mustName);
        EXPECT_EQ(got.refusal, c.refusal) << c.text;
        EXPECT_EQ(got.quoId, c.quoId) << c.text;
    }
    // Taking a case also brings its customer along: the id and number come back with the choice,
    // and the name is then looked up by that id.
    const CaseChoice taken = chooseCaseNumber(session, QStringLiteral("Q1"), choices, false);
    EXPECT_EQ(taken.custId, cust);
    EXPECT_EQ(taken.custNo, QStringLiteral("C01"));
    EXPECT_EQ(customerName(session, taken.custId), QStringLiteral("客戶"));
    EXPECT_EQ(caseDescription(session, taken.quoId), QStringLiteral("Q1工程"));
}

TEST_F(WorkFolder, TypedCustomerNumbers)
{
    const QString cust = folder.addCustomer(QStringLiteral("C01"), QStringLiteral("客戶"));
    open();
    // A known number gives the customer's id and an unknown one a message that quotes it. A blank
    // number is no error, so the customer may be left out.
    EXPECT_EQ(chooseCustomerNumber(session, QStringLiteral("C01")).custId, cust);
    EXPECT_EQ(chooseCustomerNumber(session, QStringLiteral("C02")).refusal, QStringLiteral("【C02】沒有此客戶編號!"));
    EXPECT_TRUE(chooseCustomerNumber(session, QStringLiteral(" ")).refusal.isEmpty());
}

TEST_F(WorkFolder, PickerFiltersByNumberPrefixAndNameAsPlainText)
{
    // The names hold "%" and "'" on purpose: the first is a wildcard in a LIKE pattern and the
    // second ends a quoted text, so both show whether the search text is taken literally.
    const QString c1 = folder.addCustomer(QStringLiteral("A100"), QStringLiteral("台北%廠"), 0, QStringLiteral("北廠"));
    const QString c2 = folder.addCustomer(QStringLiteral("A200"), QStringLiteral("台中廠"), 0, QStringLiteral("中'廠"));
    const QString c3 = folder.addCustomer(QStringLiteral("B100"), QStringLiteral("高雄廠"));
    const QString q1 = addQuotation(c1, QStringLiteral("Q1"), 1, 0);
    addQuotation(c2, QStringLiteral("Q2"), 1, 0);
    addQuotation(c3, QStringLiteral("Q3"), 1, 0);
    // Neither this case, which is not dispatched, nor the next one, which has no customer, may
    // appear in the picker.
    addQuotation(c3, QStringLiteral("Q4"), 0, 0);
    addQuotation(QString(), QStringLiteral("Q5"), 1, 0);
    open();
    // A null only sets no limit, whereas the empty but non-null text of OnlyEmpty allows no case
    // at all. The number is trimmed and matched at its start, so " A " finds A100 and A200. The
    // text may stand anywhere in the name or the short name; as a wildcard "%" would find all
    // three cases, but only Q1 is expected.
    const struct { const char *name; QString only, no, text; QStringList cases; } rows[] = {
        {"All", QString(), QString(), QString(), {"Q1", "Q2", "Q3"}},
        {"Prefix", QString(), QStringLiteral(" A "), QString(), {"Q1", "Q2"}},
        {"NameInside", QString(), QString(), QStringLiteral("雄"), {"Q3"}},
        {"ShortName", QString(), QString(), QStringLiteral("北廠"), {"Q1"}},
        {"Percent", QString(), QString(), QStringLiteral("%"), {"Q1"}},
        {"Quote", QString(), QString(), QStringLiteral("'"), {"Q2"}},
        {"OnlyPassed", q1, QString(), QString(), {"Q1"}},
        {"OnlyEmpty", QStringLiteral(""), QString(), QString(), {}},
    };
    for (const auto &r : rows) {
        base::Result<QList<PickerCase>> got = pickerCases(session, kDay, r.only, r.no, r.text);
        ASSERT_TRUE(got.ok()) << r.name;
        QStringList numbers;
        for (const PickerCase &c : *got)
            numbers << c.quoNo;
        EXPECT_EQ(numbers, r.cases) << r.name;
    }
}

TEST_F(WorkFolder, LoadOrdersByStartAndAddsTheNumbers)
{
    const QString cust = folder.addCustomer(QStringLiteral("C01"), QStringLiteral("客戶"));
    const QString quo = addQuotation(cust, QStringLiteral("Q1"), 1, 0);
    const QString emp = addEmployee(QStringLiteral("A"), QStringLiteral("甲"));
    // The afternoon row is added before the morning one, so the order checked below can come only
    // from sorting by start.
    addHours(emp, kDay, QStringLiteral("1300"), QStringLiteral("1700"));
    const QString first = addHours(emp, kDay, QStringLiteral("0800"), QStringLiteral("1200"), 0, quo);
    // This row and the next have the earliest starts but belong to another day and another
    // employee; if either slipped in, it would come first.
    addHours(emp, kDay.addDays(1), QStringLiteral("0700"), QStringLiteral("0800"));
    addHours(QStringLiteral("other"), kDay, QStringLiteral("0600"), QStringLiteral("0800"));
    open();
    const QList<WorkRow> rows = load(emp);
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].id, first);
    EXPECT_EQ(rows[0].quoNo, QStringLiteral("Q1"));
    // The row has a case but no co_id of its own, and the customer of the case is not filled in
    // for it.
    EXPECT_EQ(rows[0].custNo, QString());
    EXPECT_EQ(rows[1].bTime, QStringLiteral("1300"));
    // Two rows of 240 minutes make 480, which is 80 tenths of an hour.
    const DayTotals totals = dayTotals(rows, hourSettings(session).lunch);
    EXPECT_EQ(totals.normalTenths, 80);
    EXPECT_EQ(totals.overtimeTenths, 0);
}

TEST_F(WorkFolder, SaveWritesByIdAndKeepsRowsAddedMeanwhile)
{
    const QString emp = addEmployee(QStringLiteral("A"), QStringLiteral("甲"));
    addHours(emp, kDay, QStringLiteral("0800"), QStringLiteral("1200"), 1);
    open();
    QList<WorkRow> rows = load(emp);
    ASSERT_EQ(rows.size(), 1);
    rows[0].contents = QStringLiteral("巡檢");
    // addWorkRow() changes only the list and returns the index of the new row, which starts where
    // the latest one ends, at 1200. Nothing is stored until the save.
    const int added = addWorkRow(rows, QStringLiteral("U1"));
    EXPECT_EQ(rows[added].bTime, QStringLiteral("1200"));
    rows[added].eTime = QStringLiteral("1500");
    // A second handle adds a row between load and save.
    const QString other = addHours(emp, kDay, QStringLiteral("1800"), QStringLiteral("1900"));
    // rows does not contain the 1800 row, which was stored after the load. Saving must update the
    // loaded row and insert the new one by id; replacing the whole day with the list would lose
    // the third row.
    const base::Status saved = saveEmployeeDay(session, emp, kDay, rows);
    ASSERT_TRUE(saved.ok()) << saved.error().toStdString();
    EXPECT_EQ(folder.count(QStringLiteral("worktime"), QStringLiteral("emp_id"), emp), 3);
    const QList<WorkRow> again = load(emp);
    // The rows come back by start time: 0800 edited, 1200 added in the list, 1800 from the other
    // handle.
    ASSERT_EQ(again.size(), 3);
    EXPECT_EQ(again[0].contents, QStringLiteral("巡檢"));
    EXPECT_EQ(again[0].approved, 1); // approved is not written by the save
    EXPECT_EQ(again[1].eTime, QStringLiteral("1500"));
    EXPECT_EQ(again[1].uId, QStringLiteral("U1"));
    EXPECT_EQ(again[1].approved, 0);
    EXPECT_EQ(again[2].id, other);
}

TEST_F(WorkFolder, ApprovalWritesEveryRowOfTheEmployeeDayOnly)
{
    const QString emp = addEmployee(QStringLiteral("A"), QStringLiteral("甲"));
    addHours(emp, kDay, QStringLiteral("0800"), QStringLiteral("1200"));
    addHours(emp, kDay, QStringLiteral("1300"), QStringLiteral("1700"));
    // Same employee, next day: this row must keep its 0 when kDay is approved.
    addHours(emp, kDay.addDays(1), QStringLiteral("0800"), QStringLiteral("1200"));
    open();
    ASSERT_TRUE(setApproved(session, emp, kDay, true).ok());
    // load() is called again after each change, so the check sees the stored values and not an
    // earlier list.
    for (const WorkRow &r : load(emp))
        EXPECT_EQ(r.approved, 1);
    EXPECT_EQ(load(emp, kDay.addDays(1)).value(0).approved, 0);
    ASSERT_TRUE(setApproved(session, emp, kDay, false).ok());
    for (const WorkRow &r : load(emp))
        EXPECT_EQ(r.approved, 0);
}

TEST_F(WorkFolder, DeleteRemovesTheStoredRowAtOnce)
{
    const QString emp = addEmployee(QStringLiteral("A"), QStringLiteral("甲"));
    const QString id = addHours(emp, kDay, QStringLiteral("0800"), QStringLiteral("1200"));
    addHours(emp, kDay, QStringLiteral("1300"), QStringLiteral("1700"));
    open();
    // The row is gone from the folder without any save, and the employee's other row stays.
    ASSERT_TRUE(deleteWorkRow(session, id).ok());
    EXPECT_EQ(folder.count(QStringLiteral("worktime"), QStringLiteral("emp_id"), emp), 1);
    // Deleting an id that no longer exists still counts as success, so a repeated delete does no
    // harm.
    EXPECT_TRUE(deleteWorkRow(session, id).ok());
}

TEST(DeleteChecks, RunInOrder)
{
    // Every state still fails all the later checks, so the message shows which one runs first. The
    // order is approver, nothing selected, already approved, row from the collector. The first
    // state fails all four, each following one fails one less, and the last passes with an empty
    // refusal.
    const struct { DeleteState state; QString refusal; } cases[] = {
        {{true, false, true, true}, QStringLiteral("簽核者不可修改工時資料.")},
        {{false, false, true, true}, QStringLiteral("請先選取要刪除的項目.")},
        {{false, true, true, true}, QStringLiteral("已經簽核的工時不可修改，如需修改時，請簽核者取消簽核.")},
        {{false, true, false, true}, QStringLiteral("收集器轉入的工時資料 不能刪除 !")},
        {{false, true, false, false}, QString()},
    };
    for (const auto &c : cases)
        EXPECT_EQ(deleteRefusal(c.state), c.refusal);
}

TEST_F(WorkFolder, UnapprovedDaysOfTheMonth)
{
    const QString a = addEmployee(QStringLiteral("A"), QStringLiteral("甲"));
    const QString b = addEmployee(QStringLiteral("B"), QStringLiteral("乙"));
    // Two unapproved rows on the same day must give one entry, not two.
    addHours(b, QDate(2026, 12, 3), QStringLiteral("0800"), QStringLiteral("1200"));
    addHours(b, QDate(2026, 12, 3), QStringLiteral("1300"), QStringLiteral("1700"));
    addHours(a, QDate(2026, 12, 3), QStringLiteral("0800"), QStringLiteral("1200"), 1);
    // One unapproved row lists the day although the other is approved. This differs from the mark
    // in employeesOnDate(), where a single approved row makes the day count as approved.
    addHours(a, QDate(2026, 12, 3), QStringLiteral("1300"), QStringLiteral("1700"), 0); // imported after approval
    addHours(a, QDate(2026, 12, 1), QStringLiteral("0800"), QStringLiteral("1200"), 1);
    // Left out because it lies in the month before; the row after it is left out because its
    // employee does not exist.
    addHours(a, QDate(2026, 11, 30), QStringLiteral("0800"), QStringLiteral("1200"));
    addHours(QStringLiteral("gone"), QDate(2026, 12, 2), QStringLiteral("0800"), QStringLiteral("1200"));
    open();
    // kDay only names the month here: all of December is searched, and the entries found are on
    // the 3rd.
    base::Result<QList<UnapprovedDay>> days = unapprovedDays(session, kDay);
    ASSERT_TRUE(days.ok());
    ASSERT_EQ(days->size(), 2);
    // A comes before B although the rows of B were stored first.
    EXPECT_EQ(days->at(0).empNo, QStringLiteral("A"));
    EXPECT_EQ(days->at(1).empNo, QStringLiteral("B"));
    EXPECT_EQ(days->at(1).date, QDate(2026, 12, 3));
}

TEST(RowsOnShow, MealFlagStandsOnOneRowUntilPasted)
{
    QList<WorkRow> rows(3);
    // The arguments are the row, the meal and the new state. Setting meal 1 on row 2 takes it away
    // from row 0, so a meal is not counted twice for the day.
    setMealFlag(rows, 0, 1, true);
    setMealFlag(rows, 2, 1, true);
    EXPECT_EQ(rows[0].dl[1], 0);
    EXPECT_EQ(rows[2].dl[1], 1);
    setMealFlag(rows, 2, 1, false);
    EXPECT_EQ(rows[2].dl[1], 0);
    setMealFlag(rows, 1, 3, true);
    // The clipboard is a copy by value, so pasting into rows does not change it.
    const QList<WorkRow> clipboard = rows;
    // Pasted rows go to the end and the index of the first one is returned: three rows were there,
    // so it is 3.
    const int first = pasteRows(rows, clipboard);
    EXPECT_EQ(first, 3);
    ASSERT_EQ(rows.size(), 6);
    // Pasting copies the flags as they are, so meal 3 now stands on row 1 and on its copy, row 4.
    // Only setMealFlag() keeps a meal on one row.
    EXPECT_EQ(rows[1].dl[3] + rows[4].dl[3], 2);
    // A pasted row needs an id of its own, because saving goes by id and a shared one would make
    // two rows write to the same record.
    EXPECT_NE(rows[3].id, rows[0].id);
    EXPECT_NE(rows[3].id, pasteRows(rows, clipboard) >= 0 ? rows[6].id : QString());
    // An empty clipboard adds nothing, and -1 says there is no first pasted row.
    EXPECT_EQ(pasteRows(rows, {}), -1);
}

TEST(RowsOnShow, NewRowStartsAtTheLatestEnd)
{
    QList<WorkRow> rows;
    // With no earlier row there is no end to continue from, so the start stays empty.
    EXPECT_EQ(rows[addWorkRow(rows, QStringLiteral("U"))].bTime, QString());
    rows[0].eTime = QStringLiteral("1000");
    rows.append(WorkRow{});
    // The last row ends at 0900 but the one before it at 1000. The new row must start at 1000, so
    // the latest end counts and not the end of the last row.
    rows[1].eTime = QStringLiteral("0900");
    const int i = addWorkRow(rows, QStringLiteral("U"));
    EXPECT_EQ(rows[i].bTime, QStringLiteral("1000"));
    EXPECT_EQ(rows[i].kind, kindNormal);
    EXPECT_EQ(rows[i].uId, QStringLiteral("U"));
}

} // namespace
