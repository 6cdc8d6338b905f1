/*
 * Checks the contract lists, the billing rows and the expiry workbook against small tables written
 * into a folder made for each test. add() puts the case's name into the remark column and run()
 * returns the remarks of the listed rows, so one expectation covers both which contracts appear
 * and in what order. Today and the June 2024 range are fixed, so the results do not depend on the
 * clock. The workbook is read back by a Python process and not by the code that wrote it.
 */
#include "sales/contractreports.h"
#include "salesfixture.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QDate d(int y, int m, int day) { return QDate(y, m, day); }

// Customers: A (in force), B (cancelled); contracts named by what they show, today 2024/06/15.
class ContractLists : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(f.ok);
        a = f.folder.addCustomer(QStringLiteral("A01"), QStringLiteral("甲"));
        b = f.folder.addCustomer(QStringLiteral("B01"), QStringLiteral("乙"), 1);
        // Added last but numbered lowest, so a list left in insertion order fails the check on
        // customer numbers.
        z = f.folder.addCustomer(QStringLiteral("A00"), QStringLiteral("丁"));
    }
    // The start is derived from the end as a one-year term: end 2024/06/30 gives 2023/06/30 plus a
    // day, 2023/07/01. The row goes straight into the table, and a filled next marks the contract
    // as renewed.
    QString add(const char *name, const QString &cust, const QDate &end, int kind = 1, int alarm = 0,
                const QDate &sent = QDate(), const QDate &back = QDate(), const QString &next = QString())
    {
        const QString id = common::newId();
        f.folder.add(QStringLiteral("contract"),
                     {{QStringLiteral("contractid"), id}, {QStringLiteral("cust_id"), cust},
                      {QStringLiteral("date_b"), end.addYears(-1).addDays(1)}, {QStringLiteral("date_e"), end},
                      {QStringLiteral("kind"), kind}, {QStringLiteral("alarm_days"), alarm},
                      {QStringLiteral("date_send"), sent}, {QStringLiteral("date_back"), back},
                      {QStringLiteral("next_id"), next}, {QStringLiteral("pay_type"), 7},
                      {QStringLiteral("amount"), 1000}, {QStringLiteral("remark"), QString::fromLatin1(name)}});
        return id;
    }
    // Sends the June range with every list, though InForce is not bounded by it. A failed query is
    // recorded by EXPECT and gives an empty list, since ASSERT cannot be used in a function that
    // returns a value.
    QStringList run(sales::ContractList list, int kind = 0, const QString &salesId = QString())
    {
        sales::ContractListChoice c;
        c.list = list;
        c.kind = kind;
        c.salesId = salesId;
        c.from = d(2024, 6, 1);
        c.to = d(2024, 6, 30);
        c.today = today;
        const auto rows = sales::contractListRows(f.folder.path(), c);
        EXPECT_TRUE(rows.ok()) << rows.error().toStdString();
        QStringList names;
        if (rows.ok())
            for (const auto &r : *rows)
                names << r.contract.remark;
        return names;
    }

    salesTest::SalesFolder f;
    QString a, b, z;
    QDate today = d(2024, 6, 15);
};

TEST_F(ContractLists, ExpiryListTakesBothEndsOfTheRangeAndOnlyCurrentOnes)
{
    // "first" and "last" lie on the range's own ends, "after" one day outside.
    add("first", a, d(2024, 6, 1));
    add("last", a, d(2024, 6, 30));
    add("after", a, d(2024, 7, 1));
    // A filled next_id takes the contract off the list although no contract X exists.
    add("renewed", a, d(2024, 6, 10), 1, 0, QDate(), QDate(), QStringLiteral("X"));
    add("cancelled", b, d(2024, 6, 10));
    add("engineering", z, d(2024, 6, 30), 2);
    EXPECT_EQ(run(sales::ContractList::Expiring), (QStringList{"first", "engineering", "last"}))
        << "end date, then customer number";
    EXPECT_EQ(run(sales::ContractList::Expiring, 1), (QStringList{"first", "last"}));
    EXPECT_EQ(run(sales::ContractList::Expiring, 2), (QStringList{"engineering"}));
    // Judged by today, 2024/06/15: "first" ended on 06/01 and is out, while "after" is in although
    // it ends past the range.
    EXPECT_EQ(run(sales::ContractList::InForce), (QStringList{"engineering", "last", "after"}));
    EXPECT_EQ(run(sales::ContractList::Cancelled), (QStringList{"cancelled"}));
}

TEST_F(ContractLists, InForceIncludesToday)
{
    add("today", a, today);
    add("yesterday", a, today.addDays(-1));
    EXPECT_EQ(run(sales::ContractList::InForce), QStringList{"today"});
}

TEST_F(ContractLists, ReminderEdges)
{
    // A contract stays on the reminder list up to 182 days after its end, here 2023/12/16, and is
    // gone at 183.
    add("ended182", a, today.addDays(-182), 1, 30);
    add("ended183", a, today.addDays(-183), 1, 30);
    // The reminder opens alarm_days before the end: 2024/07/15 less 30 days is today, and an end
    // one day later is still too soon.
    add("dueToday", a, today.addDays(30), 1, 30);
    add("notYetDue", a, today.addDays(31), 1, 30);
    // Sent but not back lists a contract even with its end almost a year away. Once date_back is
    // filled too, as in the next row, it is off the list even on its last day.
    add("outEarly", a, d(2025, 6, 1), 1, 30, d(2024, 1, 1));
    add("back", a, today, 1, 30, d(2024, 1, 1), d(2024, 2, 1));
    add("noAlarm", a, today, 1, 0);
    add("engineering", a, today, 2, 30);
    add("cancelled", b, today, 1, 30);
    add("renewed", a, today, 1, 30, QDate(), QDate(), QStringLiteral("X"));
    // Kind 2 would leave only "engineering" if it were applied; the list holds kind 1 contracts
    // here.
    EXPECT_EQ(run(sales::ContractList::Reminder, 2), (QStringList{"ended182", "dueToday", "outEarly"}))
        << "not delivered first, the kind choice ignored";
}

TEST_F(ContractLists, SalesChoiceKeepsLinkedCustomers)
{
    add("mine", a, d(2024, 6, 20));
    add("other", z, d(2024, 6, 21));
    // Both customers are linked to E1 and both contracts end in the range, but only the link with
    // C brings a contract in.
    f.link(a, QStringLiteral("E1"), QStringLiteral("C"));
    f.link(z, QStringLiteral("E1"), QStringLiteral("K"));
    EXPECT_EQ(run(sales::ContractList::Expiring, 0, QStringLiteral("E1")), QStringList{"mine"});
}

TEST_F(ContractLists, BillingItemsOfTheMonthWithStatusAndOrder)
{
    const QString old = add("renewed", a, d(2024, 3, 31), 1, 0, QDate(), QDate(), QStringLiteral("X"));
    const QString gone = add("cancelled", b, d(2024, 12, 31), 2);
    const QString other = add("other", z, d(2024, 12, 31));
    auto item = [&](const QString &c, const QDate &date, qint64 amt, const char *inv) {
        f.folder.add(QStringLiteral("contract_pay"),
                     {{QStringLiteral("id"), common::newId()}, {QStringLiteral("contractid"), c},
                      {QStringLiteral("pay_date"), date}, {QStringLiteral("pay_amt"), amt},
                      {QStringLiteral("inv_no"), QString::fromLatin1(inv)}});
    };
    item(old, d(2024, 5, 31), 1, "I3");
    item(gone, d(2024, 5, 1), 2, "");
    item(other, d(2024, 5, 15), 3, "I1");
    item(other, d(2024, 6, 1), 4, "");
    // Expected in none of the lists below, as its contract does not exist.
    item(QStringLiteral("NOCONTRACT"), d(2024, 5, 2), 5, "");
    // billed is 0 for every item, 1 for those with an invoice number and 2 for those without;
    // month 0 takes the whole year. The amounts 1 to 5 serve to identify the items.
    auto amounts = [&](int billed, bool byInvoice, int kind = 0, int month = 5) {
        sales::BillingChoice c;
        c.year = 2024;
        c.month = month;
        c.billed = billed;
        c.byInvoice = byInvoice;
        c.kind = kind;
        const auto rows = sales::billingRows(f.folder.path(), c);
        EXPECT_TRUE(rows.ok()) << rows.error().toStdString();
        std::vector<qint64> out;
        for (const auto &r : *rows)
            out.push_back(r.item.amount);
        return out;
    };
    EXPECT_EQ(amounts(0, false), (std::vector<qint64>{3, 1, 2})) << "A00, A01, B01; renewed and cancelled kept";
    EXPECT_EQ(amounts(1, false), (std::vector<qint64>{3, 1}));
    EXPECT_EQ(amounts(2, false), (std::vector<qint64>{2}));
    EXPECT_EQ(amounts(0, true), (std::vector<qint64>{2, 3, 1})) << "blank invoice numbers first";
    EXPECT_EQ(amounts(0, false, 2), (std::vector<qint64>{2}));
    EXPECT_EQ(amounts(0, false, 0, 0), (std::vector<qint64>{3, 4, 1, 2})) << "the whole year";
    // The caption prints the year it is given, 113 for 2024 (2024 - 1911), while BillingChoice
    // takes 2024.
    EXPECT_EQ(sales::billingCaption(113, 5), QStringLiteral("(113)年 (5)月 請款統計表"));
    EXPECT_EQ(sales::billingCaption(113, 0), QStringLiteral("(113)年 請款統計表"));
}

TEST(ContractListNames, TitlesAndWorkbookName)
{
    EXPECT_EQ(sales::contractListName(sales::ContractList::Reminder), QStringLiteral("合約提示表"));
    EXPECT_EQ(sales::kindDescription(2), QStringLiteral("工程合約"));
    EXPECT_TRUE(sales::kindDescription(0).isEmpty());
    EXPECT_EQ(sales::expiryWorkbookName(d(2024, 5, 1), d(2024, 5, 31)),
              QStringLiteral("合約到期統計表(113年5月1日-113年5月31日).XLS"));
}

TEST_F(ContractLists, WorkbookHoldsFifteenColumns)
{
    add("one", a, d(2024, 6, 20), 2);
    sales::ContractListChoice c;
    c.list = sales::ContractList::Expiring;
    c.from = d(2024, 6, 1);
    c.to = d(2024, 6, 30);
    const auto rows = sales::contractListRows(f.folder.path(), c);
    ASSERT_TRUE(rows.ok());
    QTemporaryDir out;
    const QString path = out.filePath(sales::expiryWorkbookName(c.from, c.to));
    // A file of the same name is already there, so the write must replace it and not stop.
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old");
    old.close();
    const base::Status written = sales::writeExpiryWorkbook(f.folder.path(), *rows, path);
    ASSERT_TRUE(written.ok()) << written.error().toStdString();
    QProcess py;
    // Needs python3 with xlrd on the machine. The script prints the column count, the header row
    // and the first data row, one line each, and the checks below read them by position.
    py.start(QStringLiteral("/usr/bin/python3"),
             {QStringLiteral("-c"),
              QStringLiteral("import sys,xlrd\nb=xlrd.open_workbook(sys.argv[1],encoding_override='cp950')\n"
                             "s=b.sheet_by_index(0)\nprint(s.ncols)\nprint('|'.join(str(v) for v in s.row_values(0)))\n"
                             "print('|'.join(str(v) for v in s.row_values(1)))"),
              path});
    ASSERT_TRUE(py.waitForFinished(-1));
    ASSERT_EQ(py.exitCode(), 0) << "/usr/bin/python3 with xlrd could not read the workbook: "
                                << py.readAllStandardError().toStdString();
    const QStringList lines = QString::fromUtf8(py.readAllStandardOutput()).split(QLatin1Char('\n'));
    ASSERT_GE(lines.size(), 3);
    EXPECT_EQ(lines.at(0), QStringLiteral("15"));
    EXPECT_TRUE(lines.at(1).startsWith(QStringLiteral("客戶編號|合約分類|客戶名稱"))) << lines.at(1).toStdString();
    EXPECT_TRUE(lines.at(1).endsWith(QStringLiteral("合約起始日期|合約終止日期|合約金額")));
    EXPECT_TRUE(lines.at(2).startsWith(QStringLiteral("A01|工程合約|甲"))) << lines.at(2).toStdString();
    EXPECT_TRUE(lines.at(2).contains(QStringLiteral("1 年一次"))) << lines.at(2).toStdString();
    // xlrd returns numeric cells as floats, so 1000 prints as 1000.0; a text cell would print
    // without the fraction.
    EXPECT_TRUE(lines.at(2).endsWith(QStringLiteral("|1000.0"))) << lines.at(2).toStdString();
}

} // namespace
