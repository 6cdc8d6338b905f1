/*
 * Checks the customer reports from the choice the user makes to the text of the rows. Tests of
 * rows fill the tables of a temporary data folder, describe one report in a CustomerReportChoice,
 * let customerReportCursor build an in-memory cursor and compare single columns of it with
 * expected text. Parameterised suites hold the selection and sort rules as tables of cases, and
 * plain tests cover joined fields, the service sheet, the choice lists and a failing cursor.
 * Record order matters throughout: several reports look at the case stored last, so the order in
 * which a test adds its rows is part of its input.
 */
#include "cases/customerreports.h"

#include "common/rocdate.h"
#include "db/big5.h"
#include "hubfixtures.h"

#include <gtest/gtest.h>

namespace {

using cases::CaseRange;
using cases::CustomerChoice;
using cases::CustomerReport;
using cases::CustomerReportChoice;
using hubTest::DataFolder;
using hubTest::Row;
using hubTest::fields;

// Chinese literals have to go through here, because fromLatin1 would turn each UTF-8 byte into a
// character of its own. Plain ASCII may use either.
QString u(const char *s) { return QString::fromUtf8(s); }

// A data folder with the report tables open in the test's session.
class ReportFolder : public ::testing::Test
{
protected:
    // The tables are opened in the folder's session before a row is added, as the cursor reads
    // them from that session. A failed ASSERT here makes gtest skip the test body, so no test runs
    // on a half-made folder.
    void SetUp() override
    {
        ASSERT_TRUE(folder.ok);
        for (const char *t : {"customer", "projects", "events", "check", "e_price_list", "quotation", "contract"})
            folder.table(QString::fromLatin1(t));
    }
    // Adds a customer and returns its new cust_id for linking cases and records. The name and
    // place derive from the number: "A" gives "A公司" and "A廠", which later tests expect in the
    // joined columns.
    QString customer(const char *no, Row extra = {})
    {
        Row row = fields({{"cust_id", common::newId()}, {"cust_no", u(no)}, {"customer", u(no) + u("公司")},
                          {"place", u(no) + u("廠")}});
        // The extra fields go behind the fixed ones. cust_id must stay the first pair of the row,
        // since the return value is taken from there.
        row.append(extra);
        folder.add(QStringLiteral("customer"), row);
        return row.first().second.toString();
    }
    // Adds a case under custId, which need not belong to a stored customer. Cases land in the
    // table in the order of the calls, and the submission and reminder tests rely on that order to
    // say which case is the last.
    void kase(const QString &custId, const char *prjNo, Row extra = {})
    {
        Row row = fields({{"prj_id", common::newId()}, {"cust_id", custId}, {"prj_no", u(prjNo)}});
        row.append(extra);
        folder.add(QStringLiteral("projects"), row);
    }
    // Supplies the customer link alone, so callers pass the record's own key, dates and contents.
    // Passing another customer's id gives a row that a service sheet has to leave out.
    void add(const char *table, const QString &custId, Row extra)
    {
        Row row = fields({{"cust_id", custId}});
        row.append(extra);
        folder.add(QString::fromLatin1(table), row);
    }
    // Builds the cursor for c and hands its ownership to the caller. A failure is recorded with
    // its error text but does not end the test, so the caller must check for null before reading.
    std::unique_ptr<report::MemoryDataSource> cursor(const CustomerReportChoice &c)
    {
        base::Result<std::unique_ptr<report::MemoryDataSource>> r = cases::customerReportCursor(folder.session, c);
        EXPECT_TRUE(r.ok()) << r.error().toStdString();
        return r.ok() ? std::move(*r) : nullptr;
    }
    // The text of field in every row, in cursor order (trailing blanks dropped).
    QStringList column(report::MemoryDataSource &src, const char *field)
    {
        QStringList out;
        // Starting at first() on each call lets one cursor be read again for another field without
        // being rebuilt.
        for (bool more = src.first(); more; more = src.next()) {
            std::optional<db::Value> v = src.value(QString(), QString::fromLatin1(field));
            EXPECT_TRUE(v.has_value()) << field;
            // Dates are compared as the text dtoc9 makes of them. A field the cursor lacks counts
            // as a failure above and still adds an empty entry, so the list keeps one entry per
            // row.
            QString t = v ? (v->isDate() ? common::dtoc9(v->toDate()) : v->toString()) : QString();
            while (t.endsWith(QLatin1Char(' ')))
                t.chop(1);
            out.append(t);
        }
        return out;
    }
    // Builds and reads in one step. A failed cursor gives the entry "<failed>" rather than an
    // empty list, because an empty list is the right answer in tests where no row qualifies.
    QStringList column(const CustomerReportChoice &c, const char *field)
    {
        std::unique_ptr<report::MemoryDataSource> src = cursor(c);
        return src ? column(*src, field) : QStringList{u("<failed>")};
    }
    // gtest makes a new fixture object for each test, so the tables start fresh and no rows carry
    // over from one test to the next.
    DataFolder folder;
};

// Walks through the seven kinds and checks the layout name and the PDF name separately, since the
// one does not follow from the other. One layout name is Chinese, so both columns are converted
// with u().
TEST(CustomerReportForms, EveryKindHasItsLayoutAndPdfName)
{
    struct Expect { CustomerReport kind; const char *layout; const char *pdf; };
    const Expect expected[] = {
        {CustomerReport::CustomerList, "custlist", "客戶清單.PDF"},
        {CustomerReport::SiteSheet, "customer", "客戶用電場所資料表.PDF"},
        {CustomerReport::CaseList, "projects", "案件清單.PDF"},
        {CustomerReport::CaseStatistics, "prj_sum", "案件統計表.PDF"},
        {CustomerReport::Submissions, "prj_approv", "案件送檢統計表.PDF"},
        {CustomerReport::ServiceSheet, "cust_svc", "客戶服務表.PDF"},
        {CustomerReport::Reminders, "報表提示表", "報表提示表.PDF"},
    };
    for (const Expect &e : expected) {
        EXPECT_EQ(cases::customerReportForm(e.kind).layout, u(e.layout));
        EXPECT_EQ(cases::customerReportForm(e.kind).pdfName, u(e.pdf));
    }
    // The caption of this kind says 檢送 where its PDF name says 送檢, so neither text can be derived
    // from the other.
    EXPECT_EQ(cases::customerReportForm(CustomerReport::Submissions).caption, u("案件檢送統計表"));
}

// ---- kinds 1 and 2 -----------------------------------------------------------------------------

struct CustomerCase
{
    // Becomes the last part of the test name, so it must be unique within the suite and hold
    // letters, digits or underscores.
    const char *name;
    CustomerReport kind;
    CustomerChoice choice;
    const char *numbers;   // cust_no of the rows, in order, joined by ","
};

class CustomerRows : public ReportFolder, public ::testing::WithParamInterface<CustomerCase> {};

// Five customers are stored, and the parameter decides which of them may appear. C2 is in both id
// lists but has ended, so it must drop out of every result. B1 is in the shown list alone.
TEST_P(CustomerRows, TakeTheChosenCustomersInForceInTheKindsOrder)
{
    // Record order differs from both sort orders; C2 has ended; B1 is not shown.
    const QString c2 = customer("C2", fields({{"p_no2", u("A")}, {"cancel", 1}}));
    const QString b3 = customer("B3", fields({{"p_no2", u("A")}}));
    const QString a9 = customer("A9", fields({{"p_no2", u("B")}}));
    const QString b1 = customer("B1", fields({{"p_no2", u("A")}}));
    // The id is not kept: D5 stands in neither list, so it can appear only when all customers are
    // asked for.
    customer("D5", fields({{"p_no2", u("A")}}));
    CustomerReportChoice c;
    c.kind = GetParam().kind;
    c.customers = GetParam().choice;
    // The ids are deliberately not in report order. A9 is named before B3, yet the list report
    // prints B3 first, so the cursor sorts the rows itself.
    c.selectedIds = {c2, a9, b3};
    c.shownIds = {c2, b3, a9, b1};
    EXPECT_EQ(column(c, "cust_no").join(QLatin1Char(',')), QString::fromLatin1(GetParam().numbers));
}

// The list sorts by p_no2 and then by number: B1, B3 and D5 carry "A" and come before A9, which
// carries "B". The sheet sorts by number alone, which moves A9 to the front.
INSTANTIATE_TEST_SUITE_P(
    Kinds, CustomerRows,
    ::testing::Values(
        CustomerCase{"ListSelected", CustomerReport::CustomerList, CustomerChoice::Selected, "B3,A9"},
        CustomerCase{"ListShown", CustomerReport::CustomerList, CustomerChoice::Shown, "B1,B3,A9"},
        CustomerCase{"ListAll", CustomerReport::CustomerList, CustomerChoice::All, "B1,B3,D5,A9"},
        CustomerCase{"SheetSelected", CustomerReport::SiteSheet, CustomerChoice::Selected, "A9,B3"},
        CustomerCase{"SheetShown", CustomerReport::SiteSheet, CustomerChoice::Shown, "A9,B1,B3"},
        CustomerCase{"SheetAll", CustomerReport::SiteSheet, CustomerChoice::All, "A9,B1,B3,D5"}),
    [](const ::testing::TestParamInfo<CustomerCase> &i) { return std::string(i.param.name); });

// Checks that fields beyond the sort keys reach the cursor unchanged, including a Chinese address
// and the id, and that a record marked as deleted gives no row even when all customers are chosen.
TEST_F(ReportFolder, CustomerRowsCarryEveryFieldAndLeaveDeletedRowsOut)
{
    const QString id = customer("A1", fields({{"u_address", u("100台北市")}}));
    const QString gone = customer("A2");
    db::Table &t = folder.table(QStringLiteral("customer"));
    // Record 2 is A2, because the table began empty and customer() adds in call order. Adding a
    // customer before these two would make this delete another row.
    ASSERT_TRUE(t.goTo(2));
    ASSERT_TRUE(t.deleteRecord());
    CustomerReportChoice c;
    c.customers = CustomerChoice::All;
    std::unique_ptr<report::MemoryDataSource> src = cursor(c);
    ASSERT_TRUE(src);
    EXPECT_EQ(column(*src, "cust_no"), QStringList{u("A1")});
    EXPECT_EQ(column(*src, "u_address"), QStringList{u("100台北市")});
    EXPECT_EQ(column(*src, "cust_id"), QStringList{id});
    (void)gone;
}

// ---- kinds 3 and 4 -----------------------------------------------------------------------------

struct CaseCase
{
    const char *name;
    CustomerReport kind;
    CaseRange range;
    const char *from, *to;   // case numbers, or ISO dates
    const char *numbers;
};

class CaseRows : public ReportFolder, public ::testing::WithParamInterface<CaseCase> {};

// Stores four cases whose number, b_date, fchk_date and fill_date would each sort or filter them
// differently, so a cursor that uses the wrong field gives another list. The customer has ended,
// and its cases are still expected.
TEST_P(CaseRows, KeepTheRangeAndSortAsTheKindSays)
{
    const CaseCase &p = GetParam();
    const QString a = customer("A", fields({{"cancel", 1}}));   // ended customers are included
    // prj_no, b_date, fchk_date, fill_date
    kase(a, "1150303", fields({{"b_date", QDate(2026, 3, 3)}, {"fill_date", QDate(2026, 3, 4)}}));
    // fchk_date is four months after b_date here. That separates the two date rules: from 2
    // February on, the case list includes this case by its fchk_date, while the statistics leave
    // it out by its b_date.
    kase(a, "1150101", fields({{"b_date", QDate(2026, 1, 1)}, {"fchk_date", QDate(2026, 5, 1)},
                               {"fill_date", QDate(2026, 1, 2)}}));
    kase(a, "1150202", fields({{"b_date", QDate(2026, 2, 2)}, {"fill_date", QDate(2026, 6, 1)}}));
    // Its number and date lie inside several of the ranges, for example "115015" to "115025", so
    // the missing customer is what keeps it out there.
    kase(common::newId(), "1150150", fields({{"b_date", QDate(2026, 2, 2)}}));   // no such customer
    CustomerReportChoice c;
    c.kind = p.kind;
    c.range = p.range;
    if (p.range == CaseRange::ByNumber) {
        c.caseFrom = QString::fromLatin1(p.from);
        c.caseTo = QString::fromLatin1(p.to);
    } else {
        // Empty text gives an invalid QDate, which leaves that end of the range open. The empty
        // strings of the number range do the same.
        c.dateFrom = QDate::fromString(QString::fromLatin1(p.from), Qt::ISODate);
        c.dateTo = QDate::fromString(QString::fromLatin1(p.to), Qt::ISODate);
    }
    EXPECT_EQ(column(c, "prj_no").join(QLatin1Char(',')), QString::fromLatin1(p.numbers));
}

// Numbers are compared as text: "1150202" lies between "115015" and "115025", though as a number
// it would be far above both. For dates, the range of January to April drops 1150101 because its
// fchk_date is 1 May. The statistics order follows the fill dates 1 June, 4 March and 2 January.
INSTANTIATE_TEST_SUITE_P(
    Kinds, CaseRows,
    ::testing::Values(
        CaseCase{"ListAllNumbers", CustomerReport::CaseList, CaseRange::ByNumber, "", "", "1150101,1150202,1150303"},
        CaseCase{"ListNumbersFrom", CustomerReport::CaseList, CaseRange::ByNumber, "1150202", "",
                 "1150202,1150303"},
        CaseCase{"ListNumbersTo", CustomerReport::CaseList, CaseRange::ByNumber, "", "1150202", "1150101,1150202"},
        CaseCase{"ListNumbersAsText", CustomerReport::CaseList, CaseRange::ByNumber, "115015", "115025",
                 "1150202"},
        // Inspection date: fchk_date, else b_date; sorted by b_date.
        CaseCase{"ListDateFromOnly", CustomerReport::CaseList, CaseRange::ByDate, "2026-02-02", "",
                 "1150101,1150202,1150303"},
        CaseCase{"ListDateRange", CustomerReport::CaseList, CaseRange::ByDate, "2026-01-01", "2026-04-30",
                 "1150202,1150303"},
        // Statistics: fill_date latest first; dates bound b_date alone.
        CaseCase{"SumAllNumbers", CustomerReport::CaseStatistics, CaseRange::ByNumber, "", "",
                 "1150202,1150303,1150101"},
        CaseCase{"SumDateFromOnly", CustomerReport::CaseStatistics, CaseRange::ByDate, "2026-02-02", "",
                 "1150202,1150303"},
        CaseCase{"SumDateTo", CustomerReport::CaseStatistics, CaseRange::ByDate, "", "2026-02-01", "1150101"}),
    [](const ::testing::TestParamInfo<CaseCase> &i) { return std::string(i.param.name); });

// Both case reports join customer fields to the case row, but not the same ones. Fields of the
// case itself, such as t_item, must survive the join.
TEST_F(ReportFolder, CaseRowsAddTheirCustomersFields)
{
    const QString a = customer("A", fields({{"unit_tpc", u("新竹區營業處")}, {"unit_mgr", u("經濟部")}}));
    kase(a, "1150101", fields({{"t_item", u("定期檢驗")}}));
    CustomerReportChoice c;
    c.kind = CustomerReport::CaseList;
    std::unique_ptr<report::MemoryDataSource> list = cursor(c);
    ASSERT_TRUE(list);
    EXPECT_EQ(column(*list, "t_item"), QStringList{u("定期檢驗")});
    EXPECT_EQ(column(*list, "customer"), QStringList{u("A公司")});
    EXPECT_EQ(column(*list, "place"), QStringList{u("A廠")});
    // Asks the cursor directly, since column() would report a missing field as a failure and here
    // the field is meant to be missing. The case list does not carry unit_tpc; the statistics
    // built next do.
    EXPECT_FALSE(list->value(QString(), QStringLiteral("unit_tpc")).has_value());
    c.kind = CustomerReport::CaseStatistics;
    std::unique_ptr<report::MemoryDataSource> sum = cursor(c);
    ASSERT_TRUE(sum);
    EXPECT_EQ(column(*sum, "unit_tpc"), QStringList{u("新竹區營業處")});
    EXPECT_EQ(column(*sum, "unit_mgr"), QStringList{u("經濟部")});
    EXPECT_EQ(column(*sum, "cust_no"), QStringList{u("A")});
}

// ---- kind 5 ------------------------------------------------------------------------------------

struct MonthCase
{
    const char *name;
    cases::SubmissionState state;
    // ROC years are the Gregorian year less 1911, so 115/3 stands for March 2026.
    int year, month;      // ROC
    QDate checked;        // fchk_date of the customer's case stored last
    bool kept;
};

class SubmissionMonths : public ReportFolder, public ::testing::WithParamInterface<MonthCase> {};

// Gives one customer two cases and varies the date of the second. The report must judge the
// customer by that second case alone and print its number or nothing.
TEST_P(SubmissionMonths, CompareTheMonthOfTheCaseStoredLast)
{
    const MonthCase &p = GetParam();
    const QString a = customer("A");
    // March 2026 would itself fit the Sent query for 115/03. The rows that expect an empty report
    // therefore show that the cursor does not fall back to an earlier case when the last one does
    // not fit.
    kase(a, "0000001", fields({{"fchk_date", QDate(2026, 3, 10)}}));   // earlier case, ignored
    kase(a, "1150002", fields({{"fchk_date", p.checked}}));
    CustomerReportChoice c;
    c.kind = CustomerReport::Submissions;
    c.submission = p.state;
    c.rocYear = p.year;
    c.month = p.month;
    EXPECT_EQ(column(c, "prj_no"), p.kept ? QStringList{u("1150002")} : QStringList{});
}

// Whole months count, not days: 30 September 2025 is kept and 1 October 2025 is not, though they
// are a day apart. Sent also compares the year, so March 2025 does not match March 2026. A case
// without a date is not listed as unsent.
INSTANTIATE_TEST_SUITE_P(
    Months, SubmissionMonths,
    ::testing::Values(
        MonthCase{"SentInTheMonth", cases::SubmissionState::Sent, 115, 3, QDate(2026, 3, 31), true},
        MonthCase{"SentMonthBefore", cases::SubmissionState::Sent, 115, 3, QDate(2026, 2, 28), false},
        MonthCase{"SentMonthAfter", cases::SubmissionState::Sent, 115, 3, QDate(2026, 4, 1), false},
        MonthCase{"SentSameMonthOtherYear", cases::SubmissionState::Sent, 115, 3, QDate(2025, 3, 15), false},
        // month m = 115/03: m - 6 is 114/09 (kept), m - 5 is 114/10 (not).
        MonthCase{"NotSentSixMonthsBefore", cases::SubmissionState::NotSent, 115, 3, QDate(2025, 9, 30), true},
        MonthCase{"NotSentFiveMonthsBefore", cases::SubmissionState::NotSent, 115, 3, QDate(2025, 10, 1), false},
        MonthCase{"NotSentLongBefore", cases::SubmissionState::NotSent, 115, 3, QDate(2020, 1, 1), true},
        MonthCase{"NotSentWithoutDate", cases::SubmissionState::NotSent, 115, 3, QDate(), false}),
    [](const ::testing::TestParamInfo<MonthCase> &i) { return std::string(i.param.name); });

// The four customers share one inspection date, so the unit filters, the cancel mark and the sort
// remain as the only differences. The numbers run against the order in which the cases are stored,
// which shows the sort by prj_no.
TEST_F(ReportFolder, SubmissionsFilterTheListsAndEndedCustomersAndSort)
{
    const QDate d(2026, 3, 5);
    const QString a = customer("A", fields({{"unit_tpc", u("北區")}, {"unit_mgr", u("甲")}}));
    const QString b = customer("B", fields({{"unit_tpc", u("北區")}, {"unit_mgr", u("乙")}}));
    const QString c0 = customer("C", fields({{"unit_tpc", u("南區")}, {"unit_mgr", u("甲")}}));
    // Fits the same filters as A but has ended. Its case has the lowest number and would stand
    // first in the results if ended customers were let in.
    const QString x = customer("X", fields({{"unit_tpc", u("北區")}, {"unit_mgr", u("甲")}, {"cancel", 1}}));
    kase(a, "1150300", fields({{"fchk_date", d}}));
    kase(b, "1150100", fields({{"fchk_date", d}}));
    kase(c0, "1150200", fields({{"fchk_date", d}}));
    kase(x, "1150000", fields({{"fchk_date", d}}));
    struct Expect { const char *tpc, *mgr, *numbers; };
    // "(全部)" switches a filter off, and two set filters must both match: 北區 with 乙 leaves B's case
    // alone. A unit that no customer has gives an empty report, not an error.
    const Expect expected[] = {{"(全部)", "(全部)", "1150100,1150200,1150300"},
                               {"北區", "(全部)", "1150100,1150300"},
                               {"(全部)", "甲", "1150200,1150300"},
                               {"北區", "乙", "1150100"},
                               {"東區", "", ""}};
    for (const Expect &e : expected) {
        CustomerReportChoice c;
        c.kind = CustomerReport::Submissions;
        c.rocYear = 115;
        c.month = 3;
        c.unitTpc = u(e.tpc);
        c.unitMgr = u(e.mgr);
        EXPECT_EQ(column(c, "prj_no").join(QLatin1Char(',')), QString::fromLatin1(e.numbers)) << e.tpc << e.mgr;
    }
    CustomerReportChoice c;
    c.kind = CustomerReport::Submissions;
    c.submission = cases::SubmissionState::NotSent;
    c.rocYear = 115;
    // Six months before 115/09 is 115/03, the month of the inspections, so the three cases are
    // just old enough to count as not sent.
    c.month = 9;
    // Three rows, each with "2" in headflag. The places below come in case number order: B has
    // 1150100, C 1150200 and A 1150300.
    EXPECT_EQ(column(c, "headflag"), QStringList(3, QStringLiteral("2")));
    EXPECT_EQ(column(c, "place"), QStringList({u("B廠"), u("C廠"), u("A廠")}));
}

// ---- kind 7 ------------------------------------------------------------------------------------

struct ReminderCase
{
    const char *name;
    cases::ReminderState state;
    QDate checked, sent, back;
    // Days by which the reminder comes ahead of the day six months after the inspection; 0 means
    // on that day itself.
    int alarmDays;
    QDate today;
    bool kept;
};

class Reminders : public ReportFolder, public ::testing::WithParamInterface<ReminderCase> {};

// Fixes today in the choice, so the result does not depend on the clock. The earlier case has no
// send date and has been due since 2020; if it were looked at, the rows that expect nothing would
// fail.
TEST_P(Reminders, ListTheCaseStoredLastOnItsDay)
{
    const ReminderCase &p = GetParam();
    const QString a = customer("A");
    kase(a, "0000001", fields({{"fchk_date", QDate(2020, 1, 1)}}));   // earlier case, ignored
    kase(a, "1150002", fields({{"fchk_date", p.checked}, {"date_send", p.sent}, {"date_back", p.back},
                               {"alarm_days", p.alarmDays}}));
    CustomerReportChoice c;
    c.kind = CustomerReport::Reminders;
    c.reminder = p.state;
    c.today = p.today;
    EXPECT_EQ(column(c, "prj_no"), p.kept ? QStringList{u("1150002")} : QStringList{});
}

const auto kNotMade = cases::ReminderState::NotMade;
const auto kNotBack = cases::ReminderState::NotBack;

// An inspection on 15 January 2026 falls due again on 15 July; less 10 days that is 5 July, so 4
// July is too early. From 31 August, six months lead to 28 February, the last day of the shorter
// month. kNotBack looks for a send date without a return date, however long ago it was sent.
INSTANTIATE_TEST_SUITE_P(
    Days, Reminders,
    ::testing::Values(
        ReminderCase{"FifteenthAlarmTenOnTheFifth", kNotMade, QDate(2026, 1, 15), {}, {}, 10, QDate(2026, 7, 5), true},
        ReminderCase{"FifteenthAlarmTenOnTheFourth", kNotMade, QDate(2026, 1, 15), {}, {}, 10, QDate(2026, 7, 4), false},
        ReminderCase{"LastDayReachesLastDay", kNotMade, QDate(2025, 8, 31), {}, {}, 0, QDate(2026, 2, 28), true},
        ReminderCase{"LastDayNotTheDayBefore", kNotMade, QDate(2025, 8, 31), {}, {}, 0, QDate(2026, 2, 27), false},
        ReminderCase{"AlreadySent", kNotMade, QDate(2025, 1, 15), QDate(2025, 2, 1), {}, 0, QDate(2026, 7, 5), false},
        ReminderCase{"NoInspection", kNotMade, {}, {}, {}, 0, QDate(2026, 7, 5), false},
        ReminderCase{"SentNotBack", kNotBack, QDate(2025, 1, 15), QDate(2025, 2, 1), {}, 0, QDate(2026, 7, 5), true},
        ReminderCase{"SentAndBack", kNotBack, QDate(2025, 1, 15), QDate(2025, 2, 1), QDate(2025, 3, 1), 0,
                     QDate(2026, 7, 5), false},
        ReminderCase{"NotSent", kNotBack, QDate(2025, 1, 15), {}, {}, 0, QDate(2026, 7, 5), false}),
    [](const ::testing::TestParamInfo<ReminderCase> &i) { return std::string(i.param.name); });

// B is stored first and has the lower case number, so A can come first only through the sort by
// cust_no. The inspections are a year old, which shows that a case stays listed after its day has
// passed.
TEST_F(ReportFolder, RemindersLeaveEndedCustomersOutAndSortByCustomerNumber)
{
    const QDate d(2025, 1, 1);
    const QString b = customer("B");
    const QString a = customer("A");
    const QString x = customer("X", fields({{"cancel", 1}}));
    kase(b, "1", fields({{"fchk_date", d}}));
    kase(a, "2", fields({{"fchk_date", d}}));
    kase(x, "3", fields({{"fchk_date", d}}));
    CustomerReportChoice c;
    c.kind = CustomerReport::Reminders;
    c.today = QDate(2026, 1, 1);
    EXPECT_EQ(column(c, "cust_no"), QStringList({u("A"), u("B")}));
    EXPECT_EQ(column(c, "customer"), QStringList({u("A公司"), u("B公司")}));
}

// ---- kind 6 ------------------------------------------------------------------------------------

TEST_F(ReportFolder, ServiceSheetRowsByKindInTableOrderWithinThePeriod)
{
    // Puts records of all five row types under one customer and compares the complete sheet. The
    // rows must come grouped as events, cases, checks, price lists and quotations.
    const QString me = customer("A");
    const QString other = customer("B");
    add("events", me, fields({{"id", common::newId()}, {"date", QDate(2026, 2, 3)}, {"place", u("變電室")},
                              {"result", u("停電")}, {"rp_date", QDate(2026, 2, 10)}, {"rp_time", u("14:30")}}));
    add("events", me, fields({{"id", common::newId()}, {"date", QDate(2025, 2, 3)}}));   // before the period
    add("events", other, fields({{"id", common::newId()}, {"date", QDate(2026, 2, 3)}}));
    // A rp_time of blanks counts as no time: fld4 then shows the date alone, without a trailing
    // blank or separator.
    add("events", me, fields({{"id", common::newId()}, {"date", QDate(2026, 3, 1)}, {"rp_date", QDate(2026, 3, 2)},
                              {"rp_time", u("  ")}}));
    // Two cases share one sheet row, so five cases fill three rows and the last row keeps its
    // right half empty. Types 1 and 2 and results G and B have texts of their own; type 0 prints
    // nothing, and the result "I" is printed as it stands.
    const struct { int day, type; const char *result; } caseRows[] = {
        {1, 1, "G"}, {2, 2, "B"}, {3, 0, "I"}, {4, 1, ""}, {5, 2, "G"}};
    for (const auto &k : caseRows)
        kase(me, "1150000", fields({{"b_date", QDate(2026, 4, k.day)}, {"test_type", k.type}, {"result", u(k.result)}}));
    // Line breaks and blanks around the text are trimmed, and the wide blank inside it comes out
    // as two ordinary ones.
    add("check", me, fields({{"id", common::newId()}, {"chk_date", QDate(2026, 5, 1)},
                             {"contents", u(" \r\n巡視　正常\r\n ")}, {"proposal", u("\r\n無")}}));
    add("e_price_list", me, fields({{"id", common::newId()}, {"make_date", QDate(2026, 6, 1)}, {"calc_type", 3},
                                    {"y1", 114}, {"m1", 7}, {"y2", 115}, {"m2", 6}, {"best_c_kw", 123.5},
                                    {"save_amt", 1234567}}));
    // A calc_type of 9 has no text and leaves its field empty. The unset power and saving also
    // print as empty fields rather than as zeros.
    add("e_price_list", me, fields({{"id", common::newId()}, {"make_date", QDate(2026, 6, 2)}, {"calc_type", 9},
                                    {"y1", 99}, {"m1", 1}, {"y2", 99}, {"m2", 12}}));
    add("quotation", me, fields({{"quo_id", common::newId()}, {"quo_date", QDate(2026, 7, 1)}, {"quo_no", u("Q-1")},
                                 {"amount", 52500}, {"amt_meet", 50000}, {"distribute", 1},
                                 {"date_tw", QDate(2026, 7, 5)}, {"r_finish", 100}, {"date_end", QDate(2026, 8, 1)},
                                 {"desc", u("高壓設備更新")}}));
    // Has date_tw, date_end and amt_meet like Q-1, yet they stay blank in its row. It differs in
    // having no distribute mark, an r_finish of 50 and an amount of 0.
    add("quotation", me, fields({{"quo_id", common::newId()}, {"quo_date", QDate(2026, 7, 2)}, {"quo_no", u("Q-2")},
                                 {"amount", 0}, {"amt_meet", 9000}, {"date_tw", QDate(2026, 7, 5)}, {"r_finish", 50},
                                 {"date_end", QDate(2026, 8, 1)}}));
    CustomerReportChoice c;
    c.kind = CustomerReport::ServiceSheet;
    c.custId = me;
    c.periodFrom = QDate(2026, 1, 1);
    c.periodTo = QDate(2026, 12, 31);
    std::unique_ptr<report::MemoryDataSource> src = cursor(c);
    ASSERT_TRUE(src);
    // Each line is the type followed by fld1 to fld8. Fields a type does not use must be empty, so
    // text in the wrong column fails as well.
    const QStringList expected[] = {
        {"1", "115年2月3日", "變電室", "停電", "115年2月10日 14:30", "", "", "", ""},
        {"1", "115年3月1日", "", "", "115年3月2日", "", "", "", ""},
        {"2", "115年4月1日", "一般檢驗", "良好", "115年4月2日", "竣工檢驗", "不良", "", ""},
        {"2", "115年4月3日", "", "I", "115年4月4日", "一般檢驗", "", "", ""},
        {"2", "115年4月5日", "竣工檢驗", "良好", "", "", "", "", ""},
        {"3", "115年5月1日", "巡視  正常", "無", "", "", "", "", ""},
        {"4", "115年6月1日", "二段式電價", "114 年  7 月 ～ 115 年  6 月", "123.5 KW", "1,234,567", "", "", ""},
        {"4", "115年6月2日", "", " 99 年  1 月 ～  99 年 12 月", "", "", "", "", ""},
        {"5", "115年7月1日", "115年7月5日", "115年8月1日", "Q-1", "52,500", "50,000", "高壓設備更新", ""},
        {"5", "115年7月2日", "", "", "Q-2", "", "", "", ""},
    };
    QList<QStringList> rows;
    for (bool more = src->first(); more; more = src->next()) {
        QStringList row;
        row << src->value(QString(), QStringLiteral("type"))->toString();
        for (int i = 1; i <= 8; ++i) {
            QString t = src->value(QString(), QStringLiteral("fld%1").arg(i))->toString();
            while (t.endsWith(QLatin1Char(' '))) t.chop(1);
            row << t;
        }
        rows.append(row);
    }
    // Stops the test on a wrong row count, because the loop below uses the row index to read the
    // expected array.
    ASSERT_EQ(rows.size(), int(std::size(expected)));
    for (int i = 0; i < rows.size(); ++i) {
        QStringList want;
        for (const QString &s : expected[i])
            want << s;
        EXPECT_EQ(rows[i], want) << "row " << i;
    }
}

// Both bounds are inclusive: 1 January 2024 counts with either bound set to it. The undated record
// appears when the period is open at both ends, giving 4 rows, and drops out as soon as one bound
// is set.
TEST_F(ReportFolder, ServiceSheetWithOpenPeriodCoversEveryRecordAndOneBoundLimitsOneEnd)
{
    const QString me = customer("A");
    for (int y : {2020, 2024, 2026})
        add("check", me, fields({{"id", common::newId()}, {"chk_date", QDate(y, 1, 1)}}));
    add("check", me, fields({{"id", common::newId()}}));   // no date
    struct Expect { QDate from, to; int rows; };
    const Expect expected[] = {{{}, {}, 4}, {QDate(2024, 1, 1), {}, 2}, {{}, QDate(2024, 1, 1), 2},
                               {QDate(2024, 1, 2), QDate(2025, 12, 31), 0}};
    for (const Expect &e : expected) {
        CustomerReportChoice c;
        c.kind = CustomerReport::ServiceSheet;
        c.custId = me;
        c.periodFrom = e.from;
        c.periodTo = e.to;
        std::unique_ptr<report::MemoryDataSource> src = cursor(c);
        ASSERT_TRUE(src);
        EXPECT_EQ(src->count(), e.rows) << e.from.toString().toStdString() << " " << e.to.toString().toStdString();
    }
}

TEST_F(ReportFolder, ACursorFailsWhenItsTableIsNotOpen)
{
    // A session with no tables open, used in place of the fixture's own. The error has to name the
    // table that is missing.
    db::DataSession empty;
    CustomerReportChoice c;
    c.kind = CustomerReport::CaseList;
    const auto r = cases::customerReportCursor(empty, c);
    ASSERT_FALSE(r.ok());
    EXPECT_TRUE(r.error().contains(QStringLiteral("customer")));
}

// Numbers come once although 1150002 is stored twice, and 1150003 is left out because its customer
// does not exist.
TEST_F(ReportFolder, ChoiceListsAreDistinctAndAscending)
{
    const QString a = customer("A", fields({{"unit_tpc", u("北區")}}));
    customer("B", fields({{"unit_tpc", u("中區")}}));
    customer("C", fields({{"unit_tpc", u("北區")}}));
    customer("D");
    kase(a, "1150002");
    kase(a, "1150001");
    kase(a, "1150002");
    kase(common::newId(), "1150003");
    EXPECT_EQ(cases::caseNumberChoices(folder.session), QStringList({u("1150001"), u("1150002")}));
    QStringList tpc = cases::customerFieldChoices(folder.session, QStringLiteral("unit_tpc"));
    // The empty entry comes from customer D, which has no unit: blanks are a choice too. The
    // expected order is worked out from the Big5 bytes, not typed in by hand.
    QStringList sorted{QString(), u("中區"), u("北區")};
    std::sort(sorted.begin(), sorted.end(), [](const QString &x, const QString &y) { return db::toBig5(x) < db::toBig5(y); });
    EXPECT_EQ(tpc, sorted);
}

// Missing dates leave gaps but keep the fixed words. Years are padded to three places and months
// to two so that periods line up in print. Zero gives empty text here, unlike quotationAmountText,
// which prints "0".
TEST(CustomerReportTexts, ContractLinePricePeriodAndAmounts)
{
    EXPECT_EQ(cases::contractLine(QDate(2026, 1, 1), QDate(2026, 12, 31)), u("合約日期 自 115/01/01 至 115/12/31"));
    EXPECT_EQ(cases::contractLine(QDate(), QDate()), u("合約日期 自  至 "));
    EXPECT_EQ(cases::pricePeriodText(99, 1, 100, 12), u(" 99 年  1 月 ～ 100 年 12 月"));
    EXPECT_EQ(cases::amountText(0), QString());
    EXPECT_EQ(cases::amountText(999), u("999"));
    EXPECT_EQ(cases::amountText(-1234567), u("-1,234,567"));
}

} // namespace
