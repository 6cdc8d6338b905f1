#include "cases/casefilestore.h"
#include "cases/customercommands.h"

#include "hubfixtures.h"

#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

using hubTest::DataFolder;

// One dependant row of a customer: table, the field naming its owner and any fixed values.
struct Dependant
{
    const char *table;
    const char *ownerField;
    QList<std::pair<QString, db::Value>> extra;
};

// Rows of every dependant table for the customer and for another one, so the cascade can be
// told apart from a table wipe.
struct CascadeFixture
{
    explicit CascadeFixture(DataFolder &f) : folder(f)
    {
        victim = f.addCustomer(QStringLiteral("V1"), QStringLiteral("刪除戶"));
        keeper = f.addCustomer(QStringLiteral("K1"), QStringLiteral("保留戶"));
        for (const QString &owner : {victim, keeper}) {
            f.add(QStringLiteral("quo_emps"), {{QStringLiteral("quo_id"), owner}, {QStringLiteral("type"), QStringLiteral("C")},
                                               {QStringLiteral("emp_id"), common::newId()}});
            f.add(QStringLiteral("quo_emps"), {{QStringLiteral("quo_id"), owner}, {QStringLiteral("type"), QStringLiteral("K")},
                                               {QStringLiteral("emp_id"), common::newId()}});
            for (const char *t : {"events", "check"})
                f.add(QLatin1String(t), {{QStringLiteral("id"), common::newId()}, {QStringLiteral("cust_id"), owner}});
            const QString list = common::newId();
            f.add(QStringLiteral("e_price_list"), {{QStringLiteral("id"), list}, {QStringLiteral("cust_id"), owner}});
            f.add(QStringLiteral("price"), {{QStringLiteral("id"), common::newId()}, {QStringLiteral("list_id"), list}});
            f.add(QStringLiteral("price"), {{QStringLiteral("id"), common::newId()}, {QStringLiteral("list_id"), list}});
            const QString contract = common::newId();
            f.add(QStringLiteral("contract"), {{QStringLiteral("contractid"), contract}, {QStringLiteral("cust_id"), owner}});
            f.add(QStringLiteral("contract_pay"), {{QStringLiteral("id"), common::newId()},
                                                   {QStringLiteral("contractid"), contract}});
            if (owner == victim) {
                victimList = list;
                victimContract = contract;
            }
        }
    }
    // Rows left per table for the victim (by its own key fields).
    QList<int> victimRows()
    {
        return {folder.count(QStringLiteral("customer"), QStringLiteral("cust_id"), victim),
                folder.count(QStringLiteral("quo_emps"), QStringLiteral("quo_id"), victim),
                folder.count(QStringLiteral("events"), QStringLiteral("cust_id"), victim),
                folder.count(QStringLiteral("check"), QStringLiteral("cust_id"), victim),
                folder.count(QStringLiteral("e_price_list"), QStringLiteral("cust_id"), victim),
                folder.count(QStringLiteral("price"), QStringLiteral("list_id"), victimList),
                folder.count(QStringLiteral("contract"), QStringLiteral("cust_id"), victim),
                folder.count(QStringLiteral("contract_pay"), QStringLiteral("contractid"), victimContract)};
    }
    QList<int> liveCounts()
    {
        QList<int> out;
        for (const char *t : {"customer", "quo_emps", "events", "check", "e_price_list", "price", "contract", "contract_pay"})
            out << folder.live(QLatin1String(t));
        return out;
    }

    DataFolder &folder;
    QString victim, keeper, victimList, victimContract;
};

TEST(DeleteCustomer, CascadesOverItsDependantsOnly)
{
    DataFolder folder;
    CascadeFixture fx(folder);
    const QList<int> before = fx.liveCounts();
    EXPECT_EQ(fx.victimRows(), (QList<int>{1, 2, 1, 1, 1, 2, 1, 1}));

    const cases::CustomerDeleteResult r = cases::deleteCustomer(folder.path(), fx.victim);
    EXPECT_EQ(r.outcome, cases::DeleteOutcome::Deleted) << r.error.toStdString();
    // The victim keeps only its staff link of type K; the other customer keeps everything.
    EXPECT_EQ(fx.victimRows(), (QList<int>{0, 1, 0, 0, 0, 0, 0, 0}));
    const QList<int> after = fx.liveCounts();
    const QList<int> removed{1, 1, 1, 1, 1, 2, 1, 1};
    for (int i = 0; i < before.size(); ++i)
        EXPECT_EQ(before[i] - after[i], removed[i]) << i;
    EXPECT_EQ(folder.count(QStringLiteral("quo_emps"), QStringLiteral("quo_id"), fx.keeper), 2);
}

TEST(DeleteCustomer, RefusedWhileCasesOrQuotationsExist)
{
    DataFolder folder;
    const QString withCase = folder.addCustomer(QStringLiteral("A"), QStringLiteral("甲"));
    const QString withQuote = folder.addCustomer(QStringLiteral("B"), QStringLiteral("乙"));
    const QString free = folder.addCustomer(QStringLiteral("C"), QStringLiteral("丙"));
    folder.addCase(withCase, QStringLiteral("114010001"));
    folder.add(QStringLiteral("quotation"), {{QStringLiteral("quo_id"), common::newId()}, {QStringLiteral("cust_id"), withQuote}});
    EXPECT_EQ(cases::customerDeleteRefusal(folder.path(), withCase),
              QStringLiteral("此客戶已有檢測案件，請先刪所有檢測案件後，才能刪除此客戶資料。"));
    EXPECT_EQ(cases::customerDeleteRefusal(folder.path(), withQuote),
              QStringLiteral("此客戶已有報價資料，請先刪所有報價資料後，才能刪除此客戶資料。"));
    EXPECT_TRUE(cases::customerDeleteRefusal(folder.path(), free).isEmpty());
}

// A row held by another handle (another screen or workstation) stops the whole delete.
struct HeldCase
{
    const char *table;
    const char *field;   // the field that finds the held row
    bool byList;         // the row is found by the victim's price list id
};

class HeldDelete : public ::testing::TestWithParam<HeldCase>
{
};

TEST_P(HeldDelete, ChangesNothing)
{
    DataFolder folder;
    CascadeFixture fx(folder);
    const HeldCase &c = GetParam();
    const QString wanted = c.byList ? fx.victimList : fx.victim;
    db::DataSession other;
    db::Table *t = cases::openDataTable(other, folder.path(), QLatin1String(c.table));
    ASSERT_NE(t, nullptr);
    int held = 0;
    for (bool more = t->goTop(); more && !t->eof(); more = t->skip())
        if (cases::fieldText(*t, QLatin1String(c.field)) == wanted)
            held = t->recno();
    ASSERT_GT(held, 0);
    ASSERT_TRUE(t->store().lockRecord(held));

    const QList<int> before = fx.liveCounts();
    const cases::CustomerDeleteResult r = cases::deleteCustomer(folder.path(), fx.victim);
    EXPECT_EQ(r.outcome, cases::DeleteOutcome::Held);
    EXPECT_EQ(r.error, QStringLiteral("請先關閉已開啟其他的視窗."));
    EXPECT_EQ(fx.liveCounts(), before);

    t->store().unlockRecord(held);
    EXPECT_EQ(cases::deleteCustomer(folder.path(), fx.victim).outcome, cases::DeleteOutcome::Deleted);
}

INSTANTIATE_TEST_SUITE_P(Rows, HeldDelete,
                         ::testing::Values(HeldCase{"customer", "cust_id", false}, HeldCase{"events", "cust_id", false},
                                           HeldCase{"price", "list_id", true}),
                         [](const auto &info) { return std::string(info.param.table); });

TEST(DeleteCustomer, UnknownCustomerIsNotFound)
{
    DataFolder folder;
    EXPECT_EQ(cases::deleteCustomer(folder.path(), common::newId()).outcome, cases::DeleteOutcome::NotFound);
}

TEST(CopyCustomer, CopiesRowCasesAndExistingCaseFiles)
{
    DataFolder folder;
    const QString src = folder.addCustomer(QStringLiteral("S1"), QStringLiteral("來源"));
    const QString withFile = folder.addCase(src, QStringLiteral("114010001"), QStringLiteral("定檢"));
    folder.addCase(src, QStringLiteral("114010002"));
    folder.add(QStringLiteral("events"), {{QStringLiteral("id"), common::newId()}, {QStringLiteral("cust_id"), src}});
    const QByteArray bytes("case file bytes");
    ASSERT_TRUE(hubTest::writeFile(cases::caseFilePath(folder.path(), src, withFile), bytes));

    const cases::CustomerCopyResult r = cases::copyCustomer(folder.path(), src);
    ASSERT_FALSE(r.custId.isEmpty()) << r.error.toStdString();
    EXPECT_NE(r.custId, src);
    EXPECT_EQ(r.cases, 2);
    EXPECT_EQ(r.caseFiles, 1);
    EXPECT_EQ(folder.count(QStringLiteral("customer"), QStringLiteral("cust_no"), QStringLiteral("S1")), 2);
    EXPECT_EQ(folder.count(QStringLiteral("projects"), QStringLiteral("cust_id"), r.custId), 2);
    EXPECT_EQ(folder.count(QStringLiteral("projects"), QStringLiteral("prj_no"), QStringLiteral("114010001")), 2);
    EXPECT_EQ(folder.count(QStringLiteral("events"), QStringLiteral("cust_id"), r.custId), 0);
    EXPECT_EQ(folder.count(QStringLiteral("projects"), QStringLiteral("prj_id"), withFile), 1);

    // The copied file is named by the new ids and holds the same bytes.
    db::DataSession s;
    db::Table *p = cases::openDataTable(s, folder.path(), QStringLiteral("projects"));
    int files = 0;
    for (bool more = p->goTop(); more && !p->eof(); more = p->skip()) {
        if (cases::fieldText(*p, QStringLiteral("cust_id")) != r.custId)
            continue;
        const QString path = cases::caseFilePath(folder.path(), r.custId, cases::fieldText(*p, QStringLiteral("prj_id")));
        if (QFileInfo::exists(path)) {
            ++files;
            EXPECT_EQ(hubTest::readFile(path), bytes);
            EXPECT_EQ(cases::fieldText(*p, QStringLiteral("t_item")), QStringLiteral("定檢"));
        }
    }
    EXPECT_EQ(files, 1);
}

} // namespace
