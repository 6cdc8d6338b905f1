#include "cases/casefilestore.h"
#include "cases/customercommands.h"

#include "folderstate.h"
#include "hubfixtures.h"

#include <QDir>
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

// Test lists show the case by its table and field.
void PrintTo(const HeldCase &c, std::ostream *os)
{
    *os << c.table << '.' << c.field;
}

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

// A customer with every kind of dependant, two cases (one with a case file) and a quotation:
// every step of its deletion writes a row of one of the tables.
struct FullCustomer
{
    explicit FullCustomer(DataFolder &f) : fx(f)
    {
        withFile = f.addCase(fx.victim, QStringLiteral("114010001"));
        f.addCase(fx.victim, QStringLiteral("114010002"));
        f.addCase(fx.keeper, QStringLiteral("114010003"));
        f.add(QStringLiteral("quotation"), {{QStringLiteral("quo_id"), common::newId()}, {QStringLiteral("cust_id"), fx.victim}});
        caseFile = cases::caseFilePath(f.path(), fx.victim, withFile);
        EXPECT_TRUE(hubTest::writeFile(caseFile, "case file bytes"));
        QDir().mkpath(f.path() + QStringLiteral("BAK"));
        EXPECT_TRUE(hubTest::writeFile(f.path() + QStringLiteral("BAK/") + QFileInfo(caseFile).completeBaseName()
                                           + QStringLiteral(".BAK"),
                                       "backup"));
    }
    CascadeFixture fx;
    QString withFile;
    QString caseFile;
};

// Rows deleted: 2 cases, 1 staff link, 1 quotation, 1 accident report, 1 patrol visit,
// 2 monthly price rows, 1 price record, 1 billing row, 1 contract, the customer; then the commit.
constexpr int kCustomerDeleteSteps = 13;

TEST(DeleteCustomer, TakesOneStepPerRowAndTheCommitAndRemovesTheCaseFileLast)
{
    DataFolder folder;
    FullCustomer c(folder);
    QList<db::TransactionStep::Kind> kinds;
    bool fileThereAtCommit = false;
    const cases::CustomerDeleteResult r =
        cases::deleteCustomer(folder.path(), c.fx.victim, [&](const db::TransactionStep &step) -> base::Status {
            kinds << step.kind;
            if (step.kind == db::TransactionStep::Kind::Commit)
                fileThereAtCommit = QFileInfo::exists(c.caseFile);
            return base::ok();
        });
    ASSERT_EQ(r.outcome, cases::DeleteOutcome::Deleted) << r.error.toStdString();
    ASSERT_EQ(kinds.size(), kCustomerDeleteSteps);
    EXPECT_EQ(kinds.count(db::TransactionStep::Kind::Delete), kCustomerDeleteSteps - 1);
    EXPECT_EQ(kinds.last(), db::TransactionStep::Kind::Commit);
    EXPECT_TRUE(fileThereAtCommit) << "the case file goes only after every row";
    EXPECT_FALSE(QFileInfo::exists(c.caseFile));
    EXPECT_EQ(c.fx.victimRows(), (QList<int>{0, 1, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(folder.count(QStringLiteral("projects"), QStringLiteral("cust_id"), c.fx.victim), 0);
    EXPECT_EQ(folder.count(QStringLiteral("projects"), QStringLiteral("cust_id"), c.fx.keeper), 1);
}

class CustomerDeleteFailure : public ::testing::TestWithParam<int>
{
};

// The step fails: every table and every file of the data folder is byte for byte as before.
TEST_P(CustomerDeleteFailure, LeavesTheDataFolderAsItWas)
{
    DataFolder folder;
    FullCustomer c(folder);
    const QMap<QString, QByteArray> before = hubTest::folderBytes(folder.path());
    const int failAt = GetParam();
    const cases::CustomerDeleteResult r =
        cases::deleteCustomer(folder.path(), c.fx.victim, [failAt](const db::TransactionStep &step) -> base::Status {
            if (step.number == failAt)
                return base::fail(QStringLiteral("磁碟錯誤"));
            return base::ok();
        });
    EXPECT_EQ(r.outcome, cases::DeleteOutcome::Failed);
    EXPECT_TRUE(r.error.startsWith(QStringLiteral("磁碟錯誤"))) << r.error.toStdString();
    EXPECT_FALSE(r.error.contains(QStringLiteral("無法完全復原"))) << r.error.toStdString();
    EXPECT_EQ(hubTest::differences(before, hubTest::folderBytes(folder.path())), QStringList());
    EXPECT_TRUE(QFileInfo::exists(c.caseFile));
}

INSTANTIATE_TEST_SUITE_P(Steps, CustomerDeleteFailure, ::testing::Range(1, kCustomerDeleteSteps + 1),
                         [](const auto &info) { return "step" + std::to_string(info.param); });

TEST(DeleteCustomer, ARowThatCannotBeRecalledIsReportedWithTheFailure)
{
    DataFolder folder;
    FullCustomer c(folder);
    // Step 2 deletes the second case row; before step 3 another handle takes that row, so the
    // undoing of step 2 cannot write it.
    db::DataSession other;
    db::Table *projects = cases::openDataTable(other, folder.path(), QStringLiteral("projects"));
    ASSERT_NE(projects, nullptr);
    int taken = 0;
    const cases::CustomerDeleteResult r =
        cases::deleteCustomer(folder.path(), c.fx.victim, [&](const db::TransactionStep &step) -> base::Status {
            if (step.number == 2)
                taken = step.recno;
            if (step.number < 3)
                return base::ok();
            if (!projects->store().lockRecord(taken))
                return base::fail(QStringLiteral("測試無法鎖定"));
            return base::fail(QStringLiteral("磁碟錯誤"));
        });
    projects->store().unlockRecord(taken);
    EXPECT_EQ(r.outcome, cases::DeleteOutcome::Failed);
    EXPECT_TRUE(r.error.startsWith(QStringLiteral("磁碟錯誤"))) << r.error.toStdString();
    EXPECT_TRUE(r.error.contains(QStringLiteral("無法完全復原"))) << r.error.toStdString();
    EXPECT_TRUE(r.error.contains(QStringLiteral("第 %1 筆記錄").arg(taken))) << r.error.toStdString();
    // The first case row was recalled; the case file is untouched.
    EXPECT_EQ(folder.count(QStringLiteral("projects"), QStringLiteral("cust_id"), c.fx.victim), 1);
    EXPECT_TRUE(QFileInfo::exists(c.caseFile));
}

TEST(DeleteCustomer, ACaseFileThatCannotBeRemovedIsListedAndTheRowsStayDeleted)
{
    DataFolder folder;
    FullCustomer c(folder);
    // A folder in the case file's place cannot be removed as a file.
    ASSERT_TRUE(QFile::remove(c.caseFile));
    ASSERT_TRUE(QDir().mkpath(c.caseFile + QStringLiteral("/inside")));
    const cases::CustomerDeleteResult r = cases::deleteCustomer(folder.path(), c.fx.victim);
    EXPECT_EQ(r.outcome, cases::DeleteOutcome::Deleted) << r.error.toStdString();
    EXPECT_EQ(r.filesLeft, QStringList{c.caseFile});
    EXPECT_EQ(folder.count(QStringLiteral("customer"), QStringLiteral("cust_id"), c.fx.victim), 0);
}

class CustomerCopyFailure : public ::testing::TestWithParam<int>
{
};

// Steps of the copy of a customer with two cases, one with a case file: the customer row, the
// case file, the two case rows, the commit. A failing step leaves no new row and no new file.
TEST_P(CustomerCopyFailure, LeavesTheRowsAndFilesAsTheyWere)
{
    DataFolder folder;
    const QString src = folder.addCustomer(QStringLiteral("S1"), QStringLiteral("來源"));
    const QString withFile = folder.addCase(src, QStringLiteral("114010001"));
    folder.addCase(src, QStringLiteral("114010002"));
    ASSERT_TRUE(hubTest::writeFile(cases::caseFilePath(folder.path(), src, withFile), "case file bytes"));
    const QMap<QString, QByteArray> before = hubTest::folderRows(folder.path());
    const int failAt = GetParam();
    int steps = 0;
    const cases::CustomerCopyResult r =
        cases::copyCustomer(folder.path(), src, [&](const db::TransactionStep &step) -> base::Status {
            steps = step.number;
            if (step.number == failAt)
                return base::fail(QStringLiteral("磁碟錯誤"));
            return base::ok();
        });
    EXPECT_EQ(steps, failAt);
    EXPECT_TRUE(r.custId.isEmpty());
    EXPECT_TRUE(r.error.startsWith(QStringLiteral("磁碟錯誤"))) << r.error.toStdString();
    EXPECT_EQ(hubTest::differences(before, hubTest::folderRows(folder.path())), QStringList());
}

INSTANTIATE_TEST_SUITE_P(Steps, CustomerCopyFailure, ::testing::Range(1, 6),
                         [](const auto &info) { return "step" + std::to_string(info.param); });

} // namespace
