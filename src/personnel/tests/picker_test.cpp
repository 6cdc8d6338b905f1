#include "personnel/peoplepicker.h"

#include "cases/tests/hubfixtures.h"
#include "db/dbffile.h"

#include <gtest/gtest.h>

namespace {

const QDate kDay(2026, 5, 20);
const QString kOwner = QStringLiteral("_CUST00001");
const QString kSales = QStringLiteral("C");

class Picker : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(data.ok); }
    QString employee(const QString &no, const QDate &arrival = {}, const QDate &leave = {})
    {
        const QString id = common::newId();
        data.add(QStringLiteral("employee"), {{QStringLiteral("emp_id"), id}, {QStringLiteral("emp_no"), no},
                                              {QStringLiteral("emp_name"), no + QStringLiteral("name ")},
                                              {QStringLiteral("arriv_date"), arrival}, {QStringLiteral("leave_date"), leave}});
        return id;
    }
    void link(const QString &empId, const QString &type = kSales, const QString &owner = kOwner)
    {
        data.add(QStringLiteral("quo_emps"), {{QStringLiteral("quo_id"), owner}, {QStringLiteral("type"), type},
                                              {QStringLiteral("emp_id"), empId}});
    }
    static QStringList codes(const QList<personnel::EmployeeLine> &lines)
    {
        QStringList out;
        for (const personnel::EmployeeLine &l : lines)
            out.append(l.code.isEmpty() ? l.name : l.code);
        return out;
    }
    int links(const QString &empId)
    {
        db::DataSession s;
        db::OpenOptions ro;
        ro.readOnly = true;
        db::Table *t = cases::openDataTable(s, data.path(), QStringLiteral("quo_emps"), QString(), ro);
        int n = 0;
        for (bool more = t && t->goTop(); more && !t->eof(); more = t->skip())
            n += cases::fieldText(*t, QStringLiteral("emp_id")) == empId && cases::fieldText(*t, QStringLiteral("quo_id")) == kOwner
                 && cases::fieldText(*t, QStringLiteral("type")) == kSales;
        return n;
    }
    hubTest::DataFolder data;
};

struct OfferCase
{
    const char *name;
    QDate day;
    QStringList offered;
};

class PickerOffers : public Picker, public ::testing::WithParamInterface<OfferCase>
{
};

TEST_P(PickerOffers, OffersTheEmployeesOfTheDayNotLinked)
{
    employee(QStringLiteral("A"));                                      // no dates
    employee(QStringLiteral("B"), kDay);                                // arrives on the day
    employee(QStringLiteral("C"), kDay.addDays(-1));                    // arrived before
    employee(QStringLiteral("D"), {}, kDay);                            // leaves on the day
    employee(QStringLiteral("E"), {}, kDay.addDays(1));                 // leaves after
    employee(QStringLiteral("F"), kDay.addDays(1));                     // arrives after
    const QString linked = employee(QStringLiteral("G"));
    link(linked);
    link(employee(QStringLiteral("H")), QStringLiteral("K"));           // another role
    const base::Result<personnel::PickerLists> lists =
        personnel::pickerLists(data.path(), kOwner, kSales, GetParam().day);
    ASSERT_TRUE(lists.ok()) << lists.error().toStdString();
    EXPECT_EQ(codes(lists->taking), QStringList{QStringLiteral("G")});
    QStringList offered = GetParam().offered;
    EXPECT_EQ(codes(lists->offered), offered);
}

const OfferCase kOffers[] = {
    {"OnTheDay", kDay, {"A", "C", "E", "H"}},
    {"DayBefore", kDay.addDays(-1), {"A", "D", "E", "H"}},
    {"EmptyDay", QDate(), {"A", "D", "E", "H"}},
};

INSTANTIATE_TEST_SUITE_P(Days, PickerOffers, ::testing::ValuesIn(kOffers),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(Picker, ALinkToAMissingOrLeftEmployeeStaysTakingPart)
{
    const QString left = employee(QStringLiteral("L"), {}, kDay.addDays(-10));
    link(left);
    link(QStringLiteral("_GONE00001"));
    const base::Result<personnel::PickerLists> lists = personnel::pickerLists(data.path(), kOwner, kSales, kDay);
    ASSERT_TRUE(lists.ok());
    ASSERT_EQ(lists->taking.size(), 2);
    EXPECT_EQ(lists->taking.at(0).code, QStringLiteral("L"));
    EXPECT_EQ(lists->taking.at(0).name, QStringLiteral("Lname"));
    EXPECT_EQ(lists->taking.at(1).id, QStringLiteral("_GONE00001"));
    EXPECT_EQ(lists->taking.at(1).code, QString());
    EXPECT_EQ(lists->taking.at(1).name, QString::fromUtf8("(資料遺失)"));
    EXPECT_TRUE(lists->offered.isEmpty());

    const base::Result<int> removed = personnel::removeLinks(data.path(), kOwner, kSales, {QStringLiteral("_GONE00001")});
    ASSERT_TRUE(removed.ok());
    EXPECT_EQ(*removed, 1);
    EXPECT_EQ(links(QStringLiteral("_GONE00001")), 0);
}

TEST_F(Picker, AddsAndRemovesSeveralAtOnceAndNeverTwice)
{
    const QString a = employee(QStringLiteral("A")), b = employee(QStringLiteral("B")), c = employee(QStringLiteral("C"));
    const QString d = employee(QStringLiteral("D"));
    const base::Result<QStringList> added = personnel::addLinks(data.path(), kOwner, kSales, {c, a, b});
    ASSERT_TRUE(added.ok()) << added.error().toStdString();
    EXPECT_EQ(*added, (QStringList{c, a, b}));
    // A second handle adding the same person adds nothing.
    const base::Result<QStringList> again = personnel::addLinks(data.path(), kOwner, kSales, {a, d});
    ASSERT_TRUE(again.ok());
    EXPECT_EQ(*again, QStringList{d});
    EXPECT_EQ(links(a), 1);
    const base::Result<int> removed = personnel::removeLinks(data.path(), kOwner, kSales, {a, b, d});
    ASSERT_TRUE(removed.ok());
    EXPECT_EQ(*removed, 3);
    EXPECT_EQ(links(c), 1);
    const base::Result<personnel::PickerLists> lists = personnel::pickerLists(data.path(), kOwner, kSales, kDay);
    ASSERT_TRUE(lists.ok());
    EXPECT_EQ(codes(lists->taking), QStringList{QStringLiteral("C")});
    EXPECT_EQ(codes(lists->offered), (QStringList{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("D")}));
}

TEST_F(Picker, AddingWaitsForTheTableLockAndGivesUp)
{
    const QString a = employee(QStringLiteral("A"));
    db::Table &held = data.table(QStringLiteral("quo_emps"));
    auto *file = dynamic_cast<db::DbfFile *>(&held.store());
    ASSERT_TRUE(file && file->lockTable());
    const base::Result<QStringList> added = personnel::addLinks(data.path(), kOwner, kSales, {a}, {2, 1});
    EXPECT_FALSE(added.ok());
    file->unlockTable();
    EXPECT_EQ(links(a), 0);
    EXPECT_TRUE(personnel::addLinks(data.path(), kOwner, kSales, {a}).ok());
    EXPECT_EQ(links(a), 1);
}

} // namespace
