/*
 * Tests contract terms and billing in two layers. The first feeds tables of cases to functions
 * that only compute: the end of a term, its renewal, the proposed instalments, the bounds of a
 * term and the dated schedule. The second works on rows: a test writes contracts and billing items
 * into the folder's tables, opens the session with openTables(), calls an operation and reads the
 * outcome back through contractRow(), payItems() or listContracts(). Renewal touches both layers,
 * since it needs a next term, a link from the old contract to the new one and billing items with
 * moved dates.
 */
#include "sales/contracts.h"
#include "salesfixture.h"

#include "db/session.h"
#include "db/table.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

QDate d(int y, int m, int day) { return QDate(y, m, day); }

// Dates are compared as text so that a failure prints a readable date. An empty QDate becomes an
// empty string, so two empty dates are equal.
std::string text(const QDate &date) { return date.toString(QStringLiteral("yyyy/MM/dd")).toStdString(); }

// ---- dates of a term ---------------------------------------------------------------------

struct EndCase { const char *name; QDate start; QDate end; };

class TermEnd : public ::testing::TestWithParam<EndCase> {};

TEST_P(TermEnd, IsOneYearLessADay)
{
    EXPECT_EQ(text(sales::termEnd(GetParam().start)), text(GetParam().end));
}

// The year is added before the day is taken off. For the leap day, 2024/02/29 plus a year is
// 2025/02/28, less a day 2025/02/27; the other order would give 2025/02/28. An empty start gives
// an empty end.
INSTANTIATE_TEST_SUITE_P(Contracts, TermEnd,
                         ::testing::Values(EndCase{"FirstOfYear", d(2024, 1, 1), d(2024, 12, 31)},
                                           EndCase{"MidMonth", d(2024, 3, 15), d(2025, 3, 14)},
                                           EndCase{"LeapDay", d(2024, 2, 29), d(2025, 2, 27)},
                                           EndCase{"Empty", QDate(), QDate()}),
                         [](const auto &i) { return std::string(i.param.name); });

// months is the length the old term is taken to have. The new term starts the day after the old
// end and runs for that many months less a day.
struct RenewCase { const char *name; QDate start; QDate end; int months; QDate newStart; QDate newEnd; };

class RenewalTerms : public ::testing::TestWithParam<RenewCase> {};

TEST_P(RenewalTerms, FollowTheOldTerm)
{
    const RenewCase &c = GetParam();
    const auto t = sales::renewalTerm(c.start, c.end);
    ASSERT_TRUE(t.ok()) << t.error().toStdString();
    EXPECT_EQ(t->months, c.months);
    EXPECT_EQ(text(t->start), text(c.newStart));
    EXPECT_EQ(text(t->end), text(c.newEnd));
}

// January 1 to December 31 is 11 months apart and counts as 12, the part month at the end counting
// as one; January 15 to January 15 is 12 apart and stays 12. For HalfYear the new start 2025/01/01
// plus 6 months less a day is 2025/06/30.
INSTANTIATE_TEST_SUITE_P(
    Contracts, RenewalTerms,
    ::testing::Values(RenewCase{"CalendarYear", d(2024, 1, 1), d(2024, 12, 31), 12, d(2025, 1, 1), d(2025, 12, 31)},
                      RenewCase{"YearLessADay", d(2024, 3, 15), d(2025, 3, 14), 12, d(2025, 3, 15), d(2026, 3, 14)},
                      RenewCase{"EqualDaysAddNothing", d(2024, 1, 15), d(2025, 1, 15), 12, d(2025, 1, 16),
                                d(2026, 1, 15)},
                      RenewCase{"HalfYear", d(2024, 7, 1), d(2024, 12, 31), 6, d(2025, 1, 1), d(2025, 6, 30)}),
    [](const auto &i) { return std::string(i.param.name); });

TEST(RenewalTerms, RefuseAnEmptyDate)
{
    // One empty date on either side is enough to refuse the renewal.
    for (const auto &[b, e] : {std::pair{QDate(), d(2024, 1, 1)}, std::pair{d(2024, 1, 1), QDate()}}) {
        const auto t = sales::renewalTerm(b, e);
        ASSERT_FALSE(t.ok());
        EXPECT_EQ(t.error(), QStringLiteral("合約起始或終止日期空白, 無法續約."));
    }
}

// ---- billing proposal and schedule ---------------------------------------------------------

struct ProposalCase { const char *name; QDate start; QDate end; qint64 amount; int payType; int count; qint64 each; };

class Proposals : public ::testing::TestWithParam<ProposalCase> {};

TEST_P(Proposals, DivideTheTerm)
{
    const ProposalCase &c = GetParam();
    const sales::InstalmentProposal p = sales::proposeInstalments(c.start, c.end, c.amount, c.payType);
    EXPECT_EQ(p.count, c.count);
    EXPECT_EQ(p.each, c.each);
}

// Both end months count, so 2024/01/15 to 2025/01/15 is 13 months here, though renewalTerm takes
// the same dates as 12. Months divided by the interval are rounded up: 12 months at 9 give 2
// instalments, and so do 13 at 12. The amount is divided by that count and rounded half away from
// zero: 3 / 2 gives 2 and -3 / 2 gives -2. An end before the start gives one instalment of the
// whole amount.
INSTANTIATE_TEST_SUITE_P(
    Contracts, Proposals,
    ::testing::Values(ProposalCase{"Quarterly", d(2024, 1, 1), d(2024, 12, 31), 100000, 3, 4, 25000},
                      ProposalCase{"Monthly", d(2024, 1, 1), d(2024, 12, 31), 100000, 1, 12, 8333},
                      ProposalCase{"NineMonths", d(2024, 1, 1), d(2024, 12, 31), 100000, 6, 2, 50000},
                      ProposalCase{"YearlyOverThirteenMonths", d(2024, 1, 15), d(2025, 1, 15), 100000, 7, 2, 50000},
                      ProposalCase{"NoCadenceCountsAsYearly", d(2024, 1, 1), d(2024, 12, 31), 90000, 0, 1, 90000},
                      ProposalCase{"HalfRoundsUp", d(2024, 1, 1), d(2024, 2, 29), 3, 1, 2, 2},
                      ProposalCase{"NegativeHalfRoundsAway", d(2024, 1, 1), d(2024, 2, 29), -3, 1, 2, -2},
                      ProposalCase{"EndBeforeStartIsOne", d(2024, 5, 1), d(2024, 1, 1), 500, 1, 1, 500}),
    [](const auto &i) { return std::string(i.param.name); });

TEST(Cadences, IntervalsOfTheSevenTexts)
{
    const int expected[] = {1, 2, 3, 4, 6, 9, 12};
    // payInterval takes the text and not the code, so the wording of the descriptions and the
    // intervals must stay in step. Code 6, for instance, stands for 9 months.
    for (int i = 1; i <= 7; ++i)
        EXPECT_EQ(sales::payInterval(sales::GetPayTypeDesc(i)), expected[i - 1]) << i;
    // The two trailing spaces belong to the text and count in the comparison.
    EXPECT_EQ(sales::GetPayTypeDesc(7), QStringLiteral("1 年一次  "));
    EXPECT_TRUE(sales::GetPayTypeDesc(0).isEmpty());
    EXPECT_TRUE(sales::GetPayTypeDesc(8).isEmpty());
}

struct GuardCase { const char *name; QDate start; QDate end; bool accepted; };

class BillingGuard : public ::testing::TestWithParam<GuardCase> {};

TEST_P(BillingGuard, BoundsOfTheTerm)
{
    const base::Status s = sales::checkBillingTerm(GetParam().start, GetParam().end);
    EXPECT_EQ(s.ok(), GetParam().accepted);
    if (!s.ok()) {
        EXPECT_EQ(s.error(), QStringLiteral("合約期間超出範圍, 無法計算每期請款金額"));
    }
}

// Only year and month are compared: January 20 to January 5 of the same year passes. The limit is
// 120 months apart, so 2034/01/31 passes and 2034/02/01, 121 months on, is refused. An end month
// before the start month is refused, as is an empty end.
INSTANTIATE_TEST_SUITE_P(Contracts, BillingGuard,
                         ::testing::Values(GuardCase{"SameMonth", d(2024, 1, 20), d(2024, 1, 5), true},
                                           GuardCase{"Month120", d(2024, 1, 1), d(2034, 1, 31), true},
                                           GuardCase{"Month121", d(2024, 1, 1), d(2034, 2, 1), false},
                                           GuardCase{"EndMonthBefore", d(2024, 2, 1), d(2024, 1, 31), false},
                                           GuardCase{"EmptyEnd", d(2024, 2, 1), QDate(), false}),
                         [](const auto &i) { return std::string(i.param.name); });

struct ScheduleCase
{
    const char *name;
    QDate first;
    int interval;
    int count;
    qint64 each;
    qint64 total;
    std::vector<std::pair<QDate, qint64>> items;
};

class Schedules : public ::testing::TestWithParam<ScheduleCase> {};

TEST_P(Schedules, DatesFromTheFirstAndTheRestLast)
{
    const ScheduleCase &c = GetParam();
    const QList<sales::PayItem> items = sales::scheduleItems(c.first, c.interval, c.count, c.each, c.total);
    // Must stop here on a different size, as the loop indexes both lists by the same i.
    ASSERT_EQ(items.size(), qsizetype(c.items.size()));
    for (qsizetype i = 0; i < items.size(); ++i) {
        EXPECT_EQ(text(items[i].date), text(c.items[size_t(i)].first)) << i;
        EXPECT_EQ(items[i].amount, c.items[size_t(i)].second) << i;
    }
}

// The last item is the total less the earlier ones: 100000 - 11 * 8333 = 8337, and 100000 - 2 *
// 60000 = -20000, which stays negative. Each date is counted from the first and not from the one
// before: January 31 gives February 29 and then March 31, where stepping on from February 29 would
// give March 29. A count of 0 gives no items, although the total is 100.
INSTANTIATE_TEST_SUITE_P(
    Contracts, Schedules,
    ::testing::Values(
        ScheduleCase{"Quarterly", d(2024, 2, 1), 3, 4, 25000, 100000,
                     {{d(2024, 2, 1), 25000}, {d(2024, 5, 1), 25000}, {d(2024, 8, 1), 25000}, {d(2024, 11, 1), 25000}}},
        ScheduleCase{"MonthlyLastTakesTheRest", d(2024, 2, 1), 1, 12, 8333, 100000,
                     {{d(2024, 2, 1), 8333}, {d(2024, 3, 1), 8333}, {d(2024, 4, 1), 8333}, {d(2024, 5, 1), 8333},
                      {d(2024, 6, 1), 8333}, {d(2024, 7, 1), 8333}, {d(2024, 8, 1), 8333}, {d(2024, 9, 1), 8333},
                      {d(2024, 10, 1), 8333}, {d(2024, 11, 1), 8333}, {d(2024, 12, 1), 8333}, {d(2025, 1, 1), 8337}}},
        ScheduleCase{"NineMonths", d(2024, 2, 1), 9, 2, 50000, 100000, {{d(2024, 2, 1), 50000}, {d(2024, 11, 1), 50000}}},
        ScheduleCase{"TooLargeGoesNegative", d(2024, 2, 1), 1, 3, 60000, 100000,
                     {{d(2024, 2, 1), 60000}, {d(2024, 3, 1), 60000}, {d(2024, 4, 1), -20000}}},
        ScheduleCase{"MonthEndsCountedFromTheFirst", d(2024, 1, 31), 1, 4, 1, 4,
                     {{d(2024, 1, 31), 1}, {d(2024, 2, 29), 1}, {d(2024, 3, 31), 1}, {d(2024, 4, 30), 1}}},
        ScheduleCase{"ZeroInstalments", d(2024, 2, 1), 1, 0, 100, 100, {}}),
    [](const auto &i) { return std::string(i.param.name); });

// ---- rows: new, chain repair, renewal, schedules -------------------------------------------

class ContractRows : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(f.ok);
        cust = f.folder.addCustomer(QStringLiteral("C001"), QStringLiteral("甲公司"));
        other = f.folder.addCustomer(QStringLiteral("D002"), QStringLiteral("乙工廠"));
    }
    // The tests write their rows with addContract() and addItem() before calling this, and work
    // through the session after it.
    void openTables()
    {
        const base::Status s = sales::openContractTables(f.session, f.folder.path());
        ASSERT_TRUE(s.ok()) << s.error().toStdString();
    }
    // Amount 120000, pay type 3 and alarm days 30 are the same in every row, and the renewal test
    // expects them on the new contract. next is the id of the contract that follows, blank at the
    // end of a chain.
    QString addContract(const QString &owner, const QDate &b, const QDate &e, const QString &next = QString(),
                        int kind = 1)
    {
        const QString id = common::newId();
        f.folder.add(QStringLiteral("contract"),
                     {{QStringLiteral("contractid"), id}, {QStringLiteral("cust_id"), owner}, {QStringLiteral("date_b"), b},
                      {QStringLiteral("date_e"), e}, {QStringLiteral("next_id"), next}, {QStringLiteral("kind"), kind},
                      {QStringLiteral("amount"), 120000}, {QStringLiteral("pay_type"), 3},
                      {QStringLiteral("alarm_days"), 30}});
        return id;
    }
    void addItem(const QString &contractId, const QDate &date, qint64 amount, const QString &inv = QString())
    {
        f.folder.add(QStringLiteral("contract_pay"),
                     {{QStringLiteral("id"), common::newId()}, {QStringLiteral("contractid"), contractId},
                      {QStringLiteral("pay_date"), date}, {QStringLiteral("pay_amt"), amount},
                      {QStringLiteral("inv_no"), inv}});
    }
    // "?" stands for no contract and differs from the blank that means no successor, so a row that
    // cannot be read also fails the caller's comparison.
    QString nextOf(const QString &id)
    {
        const auto r = sales::contractRow(f.session, id);
        EXPECT_TRUE(r.ok()) << r.error().toStdString();
        return r.ok() ? r->nextId : QStringLiteral("?");
    }

    salesTest::SalesFolder f;
    QString cust;
    QString other;
};

TEST_F(ContractRows, NewContractStartsTodayForAYear)
{
    openTables();
    // The date is handed in as today. The term from 2024/02/29 must end as in the LeapDay case
    // above, and the new row starts with pay type 7, kind 1 and no billing items.
    const auto id = sales::newContract(f.session, cust, d(2024, 2, 29));
    ASSERT_TRUE(id.ok()) << id.error().toStdString();
    const auto r = sales::contractRow(f.session, *id);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(text(r->dateB), "2024/02/29");
    EXPECT_EQ(text(r->dateE), "2025/02/27");
    EXPECT_EQ(r->payType, 7);
    EXPECT_EQ(r->kind, 1);
    EXPECT_EQ(r->custId, cust);
    const auto items = sales::payItems(f.session, *id);
    ASSERT_TRUE(items.ok());
    EXPECT_TRUE(items->isEmpty());
}

TEST_F(ContractRows, ChangedStartResetsAHandTypedEnd)
{
    const QString id = addContract(cust, d(2024, 1, 1), d(2024, 6, 30));
    openTables();
    // The end is worked out anew from the start, 2024/03/10 to 2025/03/09, so the half-year end
    // entered before is lost. The returned date and the stored one must agree.
    const auto end = sales::setContractStart(f.session, id, d(2024, 3, 10));
    ASSERT_TRUE(end.ok());
    EXPECT_EQ(text(*end), "2025/03/09");
    EXPECT_EQ(text(sales::contractRow(f.session, id)->dateE), "2025/03/09");
}

TEST_F(ContractRows, ListFiltersByCustomerAndTexts)
{
    const QString a1 = addContract(cust, d(2023, 1, 1), d(2023, 12, 31));
    const QString a2 = addContract(cust, d(2024, 1, 1), d(2024, 12, 31));
    const QString b1 = addContract(other, d(2022, 1, 1), d(2022, 12, 31));
    // Its customer has no row, yet the contract must still appear when no filter is set; a join
    // that drops unmatched customers would lose it.
    const QString orphan = addContract(QStringLiteral("GONE"), d(2021, 1, 1), d(2021, 12, 31));
    openTables();
    auto ids = [&](const QString &c, const QString &no, const QString &name) {
        const auto rows = sales::listContracts(f.session, c, no, name);
        EXPECT_TRUE(rows.ok());
        QStringList out;
        for (const auto &r : *rows)
            out << r.contractId;
        return out;
    };
    // The first argument is a customer id, the other two match the customer's number and name. D
    // finds D002, and 公司 is found at the end of 甲公司. Both texts must hold for the same customer:
    // C0 fits C001 but 工廠 fits only 乙工廠, so together they find nothing.
    EXPECT_EQ(ids(cust, QString(), QString()), (QStringList{a2, a1}));
    EXPECT_EQ(ids(QString(), QString(), QString()), (QStringList{a2, a1, b1, orphan}));
    EXPECT_EQ(ids(QString(), QStringLiteral("D"), QString()), (QStringList{b1}));
    EXPECT_EQ(ids(QString(), QString(), QStringLiteral("公司")), (QStringList{a2, a1}));
    EXPECT_EQ(ids(QString(), QStringLiteral("C0"), QStringLiteral("工廠")), QStringList{});
}

struct ChainCase { const char *name; int victim; std::vector<int> nextAfter; };

class ChainRepair : public ContractRows, public ::testing::WithParamInterface<ChainCase> {};

// Chain 0 -> 1 -> 2, and 3 alone; nextAfter holds the index each remaining row then names
// (-1 blank).
TEST_P(ChainRepair, PredecessorsTakeTheDeletedNext)
{
    QString ids[4];
    // Built from the end of the chain backwards, since each row needs the id of the one after it.
    ids[2] = addContract(cust, d(2026, 1, 1), d(2026, 12, 31));
    ids[1] = addContract(cust, d(2025, 1, 1), d(2025, 12, 31), ids[2]);
    ids[0] = addContract(cust, d(2024, 1, 1), d(2024, 12, 31), ids[1]);
    ids[3] = addContract(other, d(2024, 1, 1), d(2024, 12, 31));
    const int victim = GetParam().victim;
    addItem(ids[victim], d(2024, 2, 1), 100);
    // 3 - victim picks a different row in all three cases (2 gives 1, 1 gives 2, 3 gives 0), so
    // this item shows that only the victim's items go.
    addItem(ids[3 - victim], d(2024, 2, 1), 200);
    openTables();
    const base::Status s = sales::deleteContract(f.session, ids[victim]);
    ASSERT_TRUE(s.ok()) << s.error().toStdString();
    EXPECT_FALSE(sales::contractRow(f.session, ids[victim]).ok());
    EXPECT_TRUE(sales::payItems(f.session, ids[victim])->isEmpty());
    EXPECT_EQ(sales::payItems(f.session, ids[3 - victim])->size(), 1);
    int k = 0;
    for (int i = 0; i < 4; ++i) {
        if (i == victim)
            continue;
        // k counts only the rows that remain, so nextAfter has three entries and not four. For
        // Middle they belong to rows 0, 2 and 3: row 0 now names 2, the others are blank.
        const int want = GetParam().nextAfter[size_t(k++)];
        EXPECT_EQ(nextOf(ids[i]), want < 0 ? QString() : ids[want]) << i;
    }
}

// Deleting 2 passes its blank next on to 1, deleting 1 passes 2 on to 0, and since nothing names
// 3, deleting it leaves the chain as it was.
INSTANTIATE_TEST_SUITE_P(Contracts, ChainRepair,
                         ::testing::Values(ChainCase{"Newest", 2, {1, -1, -1}}, ChainCase{"Middle", 1, {2, -1, -1}},
                                           ChainCase{"Unreferenced", 3, {1, 2, -1}}),
                         [](const auto &i) { return std::string(i.param.name); });

TEST_F(ContractRows, RenewalMovesItemsAndCopiesTheFolder)
{
    // Kind 2 here, yet the new contract is expected to be kind 1, while amount, pay type and alarm
    // days are carried over.
    const QString old = addContract(cust, d(2024, 1, 1), d(2024, 12, 31), QString(), 2);
    // Moved on by a year, the leap day becomes 2025/02/28 and the invoice number is dropped.
    // August 31 below stays the 31st.
    addItem(old, d(2024, 2, 29), 60000, QStringLiteral("AB12345678"));
    addItem(old, d(2024, 8, 31), 60000);
    const QString contracts = f.folder.path() + QStringLiteral("Contracts");
    ASSERT_TRUE(QDir().mkpath(contracts + QLatin1Char('/') + old));
    QFile doc(contracts + QLatin1Char('/') + old + QStringLiteral("/合約.pdf"));
    ASSERT_TRUE(doc.open(QIODevice::WriteOnly));
    doc.write("pdf");
    doc.close();
    openTables();

    const auto renewed = sales::renewContract(f.session, old, contracts);
    ASSERT_TRUE(renewed.ok()) << renewed.error().toStdString();
    // copyFailure is part of a successful result, so ok() alone says nothing about the copied
    // folder.
    EXPECT_TRUE(renewed->copyFailure.isEmpty()) << renewed->copyFailure.toStdString();
    const auto n = sales::contractRow(f.session, renewed->contractId);
    ASSERT_TRUE(n.ok());
    EXPECT_EQ(text(n->dateB), "2025/01/01");
    EXPECT_EQ(text(n->dateE), "2025/12/31");
    EXPECT_EQ(n->kind, 1);
    EXPECT_EQ(n->amount, 120000);
    EXPECT_EQ(n->payType, 3);
    EXPECT_EQ(n->alarmDays, 30);
    EXPECT_TRUE(n->nextId.isEmpty());
    EXPECT_EQ(nextOf(old), renewed->contractId);
    const auto items = sales::payItems(f.session, renewed->contractId);
    ASSERT_TRUE(items.ok());
    ASSERT_EQ(items->size(), 2);
    EXPECT_EQ(text(items->at(0).date), "2025/02/28");
    EXPECT_EQ(text(items->at(1).date), "2025/08/31");
    EXPECT_TRUE(items->at(0).invNo.isEmpty());
    // The old contract keeps its own items: renewal copies them and does not take them over.
    EXPECT_EQ(sales::payItems(f.session, old)->size(), 2);
    EXPECT_TRUE(QFile::exists(contracts + QLatin1Char('/') + renewed->contractId + QStringLiteral("/合約.pdf")));
    EXPECT_EQ(QDir(contracts + QLatin1Char('/') + renewed->contractId).entryList(QDir::Files).size(), 1);
}

TEST_F(ContractRows, SecondRenewalMakesASecondSuccessor)
{
    const QString old = addContract(cust, d(2024, 1, 1), d(2024, 12, 31));
    openTables();
    const auto first = sales::renewContract(f.session, old, QString());
    const auto second = sales::renewContract(f.session, old, QString());
    ASSERT_TRUE(first.ok());
    ASSERT_TRUE(second.ok());
    // The old row holds a single next_id, so the second renewal overwrites the link to the first.
    // The first new contract stays in the table with nothing naming it, and it is not chained to
    // the second.
    EXPECT_EQ(nextOf(old), second->contractId);
    EXPECT_TRUE(nextOf(first->contractId).isEmpty());
    EXPECT_TRUE(nextOf(second->contractId).isEmpty());
}

TEST_F(ContractRows, RenewalWithoutDatesWritesNothing)
{
    const QString old = addContract(cust, d(2024, 1, 1), QDate());
    openTables();
    const auto renewed = sales::renewContract(f.session, old, QString());
    ASSERT_FALSE(renewed.ok());
    // The old contract is still the only row: a refused renewal must leave no half-made successor
    // behind.
    EXPECT_EQ(sales::listContracts(f.session, cust, QString(), QString())->size(), 1);
}

TEST_F(ContractRows, ScheduleReplacesBilledItemsToo)
{
    const QString id = addContract(cust, d(2024, 1, 1), d(2024, 12, 31));
    const QString keep = addContract(other, d(2024, 1, 1), d(2024, 12, 31));
    addItem(id, d(2024, 1, 1), 5, QStringLiteral("INV1"));
    addItem(keep, d(2024, 1, 1), 7);
    openTables();
    EXPECT_TRUE(*sales::hasBilledItems(f.session, id));
    EXPECT_FALSE(*sales::hasBilledItems(f.session, keep));
    // Replaces every item of this contract, the one with INV1 too, so a caller that cares about
    // billed items has to ask hasBilledItems() first. Two items six months apart fall on
    // 2024/02/01 and 2024/08/01.
    const auto made = sales::replaceSchedule(f.session, id, sales::scheduleItems(d(2024, 2, 1), 6, 2, 60000, 120000));
    ASSERT_TRUE(made.ok()) << made.error().toStdString();
    const auto items = sales::payItems(f.session, id);
    ASSERT_EQ(items->size(), 2);
    EXPECT_EQ(text(items->at(1).date), "2024/08/01");
    EXPECT_FALSE(*sales::hasBilledItems(f.session, id));
    EXPECT_EQ(sales::payItems(f.session, keep)->size(), 1);
    // An empty list is accepted and clears the schedule.
    const auto none = sales::replaceSchedule(f.session, id, {});
    ASSERT_TRUE(none.ok());
    EXPECT_TRUE(sales::payItems(f.session, id)->isEmpty());
}

TEST_F(ContractRows, ItemsAddedEditedAndRemoved)
{
    const QString id = addContract(cust, d(2024, 1, 1), d(2024, 12, 31));
    openTables();
    const auto item = sales::addPayItem(f.session, id, d(2024, 3, 1), 120000, QStringLiteral("          "));
    ASSERT_TRUE(item.ok());
    ASSERT_TRUE(sales::setPayItem(f.session, *item, d(2024, 4, 2), 999, QStringLiteral("ZX00000001")).ok());
    auto items = sales::payItems(f.session, id);
    ASSERT_EQ(items->size(), 1);
    EXPECT_EQ(text(items->at(0).date), "2024/04/02");
    EXPECT_EQ(items->at(0).amount, 999);
    EXPECT_EQ(items->at(0).invNo, QStringLiteral("ZX00000001"));
    ASSERT_TRUE(sales::deletePayItem(f.session, *item).ok());
    EXPECT_TRUE(sales::payItems(f.session, id)->isEmpty());
    // A second delete finds no row and must fail instead of passing quietly.
    EXPECT_FALSE(sales::deletePayItem(f.session, *item).ok());
}

} // namespace
