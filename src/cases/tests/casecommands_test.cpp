#include "cases/casecommands.h"
#include "cases/casefilestore.h"
#include "cases/casenumber.h"
#include "cases/projectrecord.h"

#include "folderstate.h"
#include "hubfixtures.h"

#include "db/dbffile.h"
#include "platform/ziparchive.h"

#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

using hubTest::DataFolder;
using hubTest::Row;

const QDate kDecember114(2025, 12, 15);

// A case file holding one item (T_MAIN) with one breaker detail row (T_BK), as a source.
QString makeSourceCaseFile(DataFolder &folder, const QString &custId, const QString &prjId, const QString &eqId)
{
    const QString stage = folder.temp() + QStringLiteral("src_") + prjId + QLatin1Char('/');
    QDir().mkpath(stage);
    for (const auto &[table, rows] : QList<std::pair<QString, Row>>{
             {QStringLiteral("T_MAIN"), {{QStringLiteral("eq_id"), eqId}, {QStringLiteral("prj_id"), prjId},
                                         {QStringLiteral("t_type"), 1}}},
             {QStringLiteral("T_BK"), {{QStringLiteral("eq_id"), eqId}}}}) {
        const QString path = stage + table + QStringLiteral(".DBF");
        QString err;
        EXPECT_TRUE(db::DbfFile::create(path, catalog::Catalog::instance().table(table)->structure(), true, &err));
        db::DataSession s;
        db::Table *t = s.open(path, table, &err);
        EXPECT_TRUE(t && t->appendValues(rows)) << err.toStdString();
    }
    const QString dbz = cases::caseFilePath(folder.path(), custId, prjId);
    const base::Status packed = platform::ZipArchive::compress(dbz, stage + QStringLiteral("*.*"));
    EXPECT_TRUE(packed.ok()) << packed.error().toStdString();
    return dbz;
}

// The rows of member table of the case file dbz.
QList<cases::RowValues> memberRows(DataFolder &folder, const QString &dbz, const QString &table)
{
    const QString dir = folder.temp() + QStringLiteral("x_") + common::newId() + QLatin1Char('/');
    EXPECT_TRUE(platform::ZipArchive::extract(dbz, dir).ok());
    QList<cases::RowValues> rows;
    db::DataSession s;
    db::OpenOptions ro;
    ro.readOnly = true;
    if (db::Table *t = cases::openDataTable(s, dir, table, QString(), ro))
        for (bool more = t->goTop(); more && !t->eof(); more = t->skip())
            rows << cases::rowValues(*t);
    return rows;
}

QString text(const cases::RowValues &row, const char *field)
{
    return cases::valueOf(row, QLatin1String(field)).toString().trimmed();
}

cases::RowValues customerRow(DataFolder &folder, const QString &custId)
{
    db::Table &c = folder.table(QStringLiteral("customer"));
    for (bool more = c.goTop(); more && !c.eof(); more = c.skip())
        if (cases::fieldText(c, QStringLiteral("cust_id")) == custId)
            return cases::rowValues(c);
    return {};
}

// A store whose copies always fail.
class FailingStore final : public cases::CaseFileStore
{
public:
    bool writeCopy(const QString &, const QString &, const cases::RowValues &, const cases::RowValues &, QString *err) override
    {
        *err = QStringLiteral("磁碟已滿");
        return false;
    }
    bool refreshMembers(const QString &, const cases::RowValues &, const cases::RowValues &, QString *) override { return false; }
    bool readIdentity(const QString &, cases::CaseIdentity &, QString *) override { return false; }
};

struct NumberCase
{
    const char *label;
    QList<std::pair<const char *, bool>> existing; // case numbers, marked deleted
    QStringList expected;                          // the next two numbers
};

// Test lists show the case by what tells it apart.
void PrintTo(const NumberCase &c, std::ostream *os)
{
    *os << c.label;
}

class CaseNumbering : public ::testing::TestWithParam<NumberCase>
{
};

TEST_P(CaseNumbering, HighestPlusOneOfTheMonth)
{
    DataFolder folder;
    const QString cust = folder.addCustomer(QStringLiteral("N1"), QStringLiteral("編號"));
    db::Table &p = folder.table(QStringLiteral("projects"));
    for (const auto &[no, deleted] : GetParam().existing) {
        folder.addCase(cust, QString::fromUtf8(no));
        if (deleted) {
            ASSERT_TRUE(p.deleteRecord());
        }
    }
    cases::ZipCaseFileStore store(folder.temp());
    const cases::RowValues customer = customerRow(folder, cust);
    QStringList got;
    for (int i = 0; i < 2; ++i)
        got << cases::newCase(folder.session, p, folder.path(), customer, false, kDecember114, store).prjNo;
    EXPECT_EQ(got, GetParam().expected) << GetParam().label;
}

INSTANTIATE_TEST_SUITE_P(
    Months, CaseNumbering,
    ::testing::Values(
        NumberCase{"empty month", {{"114110009", false}}, {"114120001", "114120002"}},
        NumberCase{"deleted highest left out", {{"114120001", false}, {"114120007", true}}, {"114120002", "114120003"}},
        NumberCase{"letters after the prefix count 0", {{"11412AB", false}}, {"114120001", "114120002"}},
        NumberCase{"past 9999", {{"114129999", false}}, {"1141210000", "1141210001"}}),
    [](const auto &info) { return std::to_string(info.index); });

TEST(CaseNumbering, RefusedWhileAnotherHandleHoldsTheTable)
{
    DataFolder folder;
    db::Table &p = folder.table(QStringLiteral("projects"));
    db::DataSession other;
    db::Table *q = cases::openDataTable(other, folder.path(), QStringLiteral("projects"));
    auto *file = dynamic_cast<db::DbfFile *>(&q->store());
    ASSERT_TRUE(file && file->lockTable());
    bool stored = false;
    const cases::NumberLockWait brief{3, 1};
    const base::Result<QString> refused = cases::takeCaseNumber(
        p, kDecember114, [&](const QString &) { stored = true; return base::ok(); }, brief);
    EXPECT_FALSE(refused.ok());
    EXPECT_FALSE(stored);
    EXPECT_FALSE(refused.error().isEmpty());
    file->unlockTable();
    EXPECT_EQ(cases::takeCaseNumber(p, kDecember114, [](const QString &) { return base::ok(); }, brief).valueOr({}),
              QStringLiteral("114120001"));
}

TEST(NewCase, WithoutSourceTakesDefaultsAndWritesNoFile)
{
    DataFolder folder;
    const QString cust = folder.addCustomer(QStringLiteral("N2"), QStringLiteral("新案"));
    db::Table &p = folder.table(QStringLiteral("projects"));
    p.goTo(0);
    cases::ZipCaseFileStore store(folder.temp());
    const cases::NewCaseResult r = cases::newCase(folder.session, p, folder.path(), customerRow(folder, cust), true, kDecember114, store);
    ASSERT_FALSE(r.prjId.isEmpty()) << r.error.toStdString();
    EXPECT_FALSE(r.fileTried);
    EXPECT_EQ(cases::fieldText(p, QStringLiteral("prj_id")), r.prjId);
    EXPECT_EQ(cases::fieldText(p, QStringLiteral("cust_id")), cust);
    EXPECT_EQ(p.value(QStringLiteral("b_date")).toDate(), kDecember114);
    EXPECT_EQ(cases::fieldInt(p, QStringLiteral("pf_flag")), cases::defaultPfFlag());
    EXPECT_EQ(cases::fieldInt(p, QStringLiteral("fill_type")), 2);
    EXPECT_FALSE(QFileInfo::exists(cases::caseFilePath(folder.path(), cust, r.prjId)));
}

TEST(NewCase, FromCurrentCaseCopiesHeaderAndTestDataUnderNewIds)
{
    DataFolder folder;
    const QString cust = folder.addCustomer(QStringLiteral("N3"), QStringLiteral("舊案"));
    const QString src = folder.addCase(cust, QStringLiteral("114110001"), QStringLiteral("年度定檢"));
    makeSourceCaseFile(folder, cust, src, QStringLiteral("_EQ0000001"));
    db::Table &p = folder.table(QStringLiteral("projects"));
    ASSERT_TRUE(cases::positionCase(p, cust, src));
    cases::ZipCaseFileStore store(folder.temp());
    const cases::NewCaseResult r = cases::newCase(folder.session, p, folder.path(), customerRow(folder, cust), true, kDecember114, store);
    ASSERT_TRUE(r.fileWritten) << r.error.toStdString();
    EXPECT_EQ(r.prjNo, QStringLiteral("114120001"));
    EXPECT_EQ(cases::fieldText(p, QStringLiteral("t_item")), QStringLiteral("年度定檢"));

    const QString dbz = cases::caseFilePath(folder.path(), cust, r.prjId);
    const auto items = memberRows(folder, dbz, QStringLiteral("T_MAIN"));
    const auto details = memberRows(folder, dbz, QStringLiteral("T_BK"));
    ASSERT_EQ(items.size(), 1);
    ASSERT_EQ(details.size(), 1);
    EXPECT_EQ(text(items[0], "prj_id"), r.prjId);
    EXPECT_NE(text(items[0], "eq_id"), QStringLiteral("_EQ0000001"));
    EXPECT_EQ(text(details[0], "eq_id"), text(items[0], "eq_id"));
    const auto own = memberRows(folder, dbz, QStringLiteral("PROJECTS"));
    ASSERT_EQ(own.size(), 1);
    EXPECT_EQ(text(own[0], "prj_no"), r.prjNo);
    EXPECT_EQ(text(memberRows(folder, dbz, QStringLiteral("CUSTOMER")).value(0), "cust_id"), cust);
}

TEST(PasteCase, ToAnotherCustomerUnderANewNumberWithItsFile)
{
    DataFolder folder;
    const QString a = folder.addCustomer(QStringLiteral("A"), QStringLiteral("甲"));
    const QString b = folder.addCustomer(QStringLiteral("B"), QStringLiteral("乙"));
    const QString src = folder.addCase(a, QStringLiteral("114010003"), QStringLiteral("竣工"));
    db::Table &p = folder.table(QStringLiteral("projects"));
    ASSERT_TRUE(cases::positionCase(p, a, src));
    ASSERT_TRUE(p.setValue(QStringLiteral("approved"), db::Value(1)));
    makeSourceCaseFile(folder, a, src, QStringLiteral("_EQ0000002"));
    cases::ZipCaseFileStore store(folder.temp());

    const cases::NewCaseResult r = cases::pasteCase(folder.session, p, folder.path(), a, src, customerRow(folder, b), kDecember114, store);
    ASSERT_FALSE(r.prjId.isEmpty()) << r.error.toStdString();
    EXPECT_EQ(r.prjNo, QStringLiteral("114120001"));
    EXPECT_EQ(cases::fieldText(p, QStringLiteral("cust_id")), b);
    EXPECT_EQ(cases::fieldText(p, QStringLiteral("t_item")), QStringLiteral("竣工"));
    EXPECT_EQ(cases::fieldInt(p, QStringLiteral("approved")), 1);
    const QString dbz = cases::caseFilePath(folder.path(), b, r.prjId);
    EXPECT_EQ(text(memberRows(folder, dbz, QStringLiteral("T_MAIN")).value(0), "prj_id"), r.prjId);

    // The source stays, and a second paste gives the next number.
    EXPECT_EQ(folder.count(QStringLiteral("projects"), QStringLiteral("prj_id"), src), 1);
    EXPECT_EQ(cases::pasteCase(folder.session, p, folder.path(), a, src, customerRow(folder, a), kDecember114, store).prjNo,
              QStringLiteral("114120002"));
}

TEST(PasteCase, AFileThatCannotBeWrittenAddsNoRowAndIsNamed)
{
    DataFolder folder;
    const QString a = folder.addCustomer(QStringLiteral("A"), QStringLiteral("甲"));
    const QString src = folder.addCase(a, QStringLiteral("114010003"));
    db::Table &p = folder.table(QStringLiteral("projects"));
    FailingStore store;
    const int before = folder.live(QStringLiteral("projects"));
    const cases::NewCaseResult r = cases::pasteCase(folder.session, p, folder.path(), a, src, customerRow(folder, a), kDecember114, store);
    EXPECT_TRUE(r.prjId.isEmpty());
    EXPECT_TRUE(r.error.contains(QStringLiteral(".DBZ"))) << r.error.toStdString();
    EXPECT_TRUE(r.error.contains(QStringLiteral("磁碟已滿")));
    EXPECT_EQ(folder.live(QStringLiteral("projects")), before);
    // A remembered case that is gone pastes nothing.
    const cases::NewCaseResult none = cases::pasteCase(folder.session, p, folder.path(), a, common::newId(), customerRow(folder, a),
                                                       kDecember114, store);
    EXPECT_TRUE(none.prjId.isEmpty());
    EXPECT_TRUE(none.error.isEmpty());
}

TEST(DeleteCase, RowsAndFileGoBackupStays)
{
    DataFolder folder;
    const QString a = folder.addCustomer(QStringLiteral("A"), QStringLiteral("甲"));
    const QString prj = folder.addCase(a, QStringLiteral("114010001"));
    folder.addCase(a, QStringLiteral("114010001")).clear();
    const QString file = makeSourceCaseFile(folder, a, prj, QStringLiteral("_EQ0000003"));
    QDir().mkpath(folder.path() + QStringLiteral("BAK"));
    const QString bak = folder.path() + QStringLiteral("BAK/") + QFileInfo(file).completeBaseName() + QStringLiteral(".BAK");
    ASSERT_TRUE(hubTest::writeFile(bak, "old"));
    db::Table &p = folder.table(QStringLiteral("projects"));

    // A row held elsewhere: nothing happens.
    db::DataSession other;
    db::Table *q = cases::openDataTable(other, folder.path(), QStringLiteral("projects"));
    ASSERT_TRUE(q->goTop());
    ASSERT_TRUE(q->store().lockRecord(q->recno()));
    cases::CaseDeleteResult held = cases::deleteCase(folder.session, p, folder.path(), a, prj);
    EXPECT_EQ(held.rows, 0);
    EXPECT_EQ(held.error, QStringLiteral("請先關閉已開啟其他的視窗."));
    EXPECT_TRUE(QFileInfo::exists(file));
    q->store().unlockRecord(q->recno());

    const cases::CaseDeleteResult r = cases::deleteCase(folder.session, p, folder.path(), a, prj);
    EXPECT_EQ(r.rows, 1);
    EXPECT_TRUE(r.fileRemoved);
    EXPECT_FALSE(QFileInfo::exists(file));
    EXPECT_TRUE(QFileInfo::exists(bak));
    EXPECT_EQ(folder.count(QStringLiteral("projects"), QStringLiteral("cust_id"), a), 1);
    // A case without a file: the row goes, nothing is said.
    const QString bare = folder.addCase(a, QStringLiteral("114010009"));
    const cases::CaseDeleteResult r2 = cases::deleteCase(folder.session, p, folder.path(), a, bare);
    EXPECT_EQ(r2.rows, 1);
    EXPECT_TRUE(r2.error.isEmpty());
}

// A failing step of a case command: which command, which step.
struct CaseStepCase
{
    const char *command;
    int step;
};

void PrintTo(const CaseStepCase &c, std::ostream *os)
{
    *os << c.command << " step " << c.step;
}

// Fails the given step, and records the kind of every step.
db::StepGate failingAt(int failAt, QList<db::TransactionStep::Kind> *kinds)
{
    return [failAt, kinds](const db::TransactionStep &step) -> base::Status {
        kinds->append(step.kind);
        if (step.number == failAt)
            return base::fail(QStringLiteral("磁碟錯誤"));
        return base::ok();
    };
}

class CaseCommandFailure : public ::testing::TestWithParam<CaseStepCase>
{
};

// Delete: the two rows of the case, the commit; then the case file. Paste and new case from the
// current one: the new case file, its row, the commit (a new case whose file cannot be written
// is made without one, so its first step is not among them). A failing step leaves the tables
// and the files as they were (a new row undone stays behind as a deleted row, so paste and
// new case are compared row by row).
TEST_P(CaseCommandFailure, LeavesTheDataFolderAsItWas)
{
    const CaseStepCase &c = GetParam();
    const bool paste = QLatin1String(c.command) != QLatin1String("delete");
    DataFolder folder;
    const QString a = folder.addCustomer(QStringLiteral("A"), QStringLiteral("甲"));
    const QString b = folder.addCustomer(QStringLiteral("B"), QStringLiteral("乙"));
    const QString prj = folder.addCase(a, QStringLiteral("114010001"));
    folder.add(QStringLiteral("projects"), {{QStringLiteral("prj_id"), prj}, {QStringLiteral("cust_id"), a},
                                            {QStringLiteral("prj_no"), QStringLiteral("114010001")}});
    folder.addCase(b, QStringLiteral("114010002"));
    const QString file = makeSourceCaseFile(folder, a, prj, QStringLiteral("_EQ0000005"));
    db::Table &p = folder.table(QStringLiteral("projects"));
    cases::ZipCaseFileStore store(folder.temp());
    const auto state = [&] { return paste ? hubTest::folderRows(folder.path()) : hubTest::folderBytes(folder.path()); };
    const QMap<QString, QByteArray> before = state();

    QList<db::TransactionStep::Kind> kinds;
    QString error;
    if (QLatin1String(c.command) == QLatin1String("new")) {
        ASSERT_TRUE(cases::positionCase(p, a, prj));
        const cases::NewCaseResult r = cases::newCase(folder.session, p, folder.path(), customerRow(folder, b), true,
                                                      kDecember114, store, failingAt(c.step, &kinds));
        EXPECT_TRUE(r.prjId.isEmpty());
        error = r.error;
    } else if (paste) {
        const cases::NewCaseResult r = cases::pasteCase(folder.session, p, folder.path(), a, prj, customerRow(folder, b),
                                                        kDecember114, store, failingAt(c.step, &kinds));
        EXPECT_TRUE(r.prjId.isEmpty());
        error = r.error;
    } else {
        const cases::CaseDeleteResult r =
            cases::deleteCase(folder.session, p, folder.path(), a, prj, failingAt(c.step, &kinds));
        EXPECT_EQ(r.rows, 0);
        error = r.error;
    }
    EXPECT_EQ(kinds.size(), c.step);
    EXPECT_TRUE(error.contains(QStringLiteral("磁碟錯誤"))) << error.toStdString();
    EXPECT_FALSE(error.contains(QStringLiteral("無法完全復原"))) << error.toStdString();
    EXPECT_EQ(hubTest::differences(before, state()), QStringList());
    EXPECT_TRUE(QFileInfo::exists(file));
    EXPECT_EQ(cases::readCaseList(p, a).rows.size(), 1);
    EXPECT_EQ(cases::readCaseList(p, b).rows.size(), 1);
}

INSTANTIATE_TEST_SUITE_P(Steps, CaseCommandFailure,
                         ::testing::Values(CaseStepCase{"delete", 1}, CaseStepCase{"delete", 2},
                                           CaseStepCase{"delete", 3}, CaseStepCase{"paste", 1},
                                           CaseStepCase{"paste", 2}, CaseStepCase{"paste", 3},
                                           CaseStepCase{"new", 2}, CaseStepCase{"new", 3}),
                         [](const auto &info) {
                             return std::string(info.param.command) + "Step" + std::to_string(info.param.step);
                         });

TEST(CaseCommands, StepsOfADeleteAndAPasteEndWithTheCommit)
{
    DataFolder folder;
    const QString a = folder.addCustomer(QStringLiteral("A"), QStringLiteral("甲"));
    const QString prj = folder.addCase(a, QStringLiteral("114010001"));
    const QString file = makeSourceCaseFile(folder, a, prj, QStringLiteral("_EQ0000006"));
    db::Table &p = folder.table(QStringLiteral("projects"));
    cases::ZipCaseFileStore store(folder.temp());
    using Kind = db::TransactionStep::Kind;
    QList<Kind> kinds;
    const cases::NewCaseResult pasted = cases::pasteCase(folder.session, p, folder.path(), a, prj, customerRow(folder, a),
                                                         kDecember114, store, failingAt(0, &kinds));
    ASSERT_FALSE(pasted.prjId.isEmpty()) << pasted.error.toStdString();
    EXPECT_EQ(kinds, (QList<Kind>{Kind::AddFile, Kind::Append, Kind::Commit}));

    kinds.clear();
    bool fileThereAtCommit = false;
    const cases::CaseDeleteResult deleted =
        cases::deleteCase(folder.session, p, folder.path(), a, prj, [&](const db::TransactionStep &step) -> base::Status {
            kinds << step.kind;
            fileThereAtCommit = QFileInfo::exists(file);
            return base::ok();
        });
    EXPECT_EQ(deleted.rows, 1);
    EXPECT_EQ(kinds, (QList<Kind>{Kind::Delete, Kind::Commit}));
    EXPECT_TRUE(fileThereAtCommit) << "the case file goes only after the rows";
    EXPECT_TRUE(deleted.fileRemoved);
}

TEST(DeleteCase, ACaseFileThatCannotBeRemovedIsNamedAndTheRowsStayDeleted)
{
    DataFolder folder;
    const QString a = folder.addCustomer(QStringLiteral("A"), QStringLiteral("甲"));
    const QString prj = folder.addCase(a, QStringLiteral("114010001"));
    // A folder in the case file's place cannot be removed as a file.
    const QString file = cases::caseFilePath(folder.path(), a, prj);
    ASSERT_TRUE(QDir().mkpath(file + QStringLiteral("/inside")));
    const cases::CaseDeleteResult r = cases::deleteCase(folder.session, folder.table(QStringLiteral("projects")),
                                                        folder.path(), a, prj);
    EXPECT_EQ(r.rows, 1);
    EXPECT_FALSE(r.fileRemoved);
    EXPECT_TRUE(r.error.contains(QDir::toNativeSeparators(file))) << r.error.toStdString();
    EXPECT_EQ(folder.count(QStringLiteral("projects"), QStringLiteral("prj_id"), prj), 0);
}

TEST(CaseList, SortedByNumberDuplicatesReportedApprovalWritten)
{
    DataFolder folder;
    const QString a = folder.addCustomer(QStringLiteral("A"), QStringLiteral("甲"));
    const QString other = folder.addCustomer(QStringLiteral("B"), QStringLiteral("乙"));
    const QString second = folder.addCase(a, QStringLiteral("114020001"), QStringLiteral("二"));
    const QString first = folder.addCase(a, QStringLiteral("114010001"), QStringLiteral("一"));
    folder.addCase(other, QStringLiteral("114010002"));
    const int dup = folder.add(QStringLiteral("projects"), {{QStringLiteral("prj_id"), second}, {QStringLiteral("cust_id"), a},
                                                            {QStringLiteral("prj_no"), QStringLiteral("114030001")}});
    db::Table &p = folder.table(QStringLiteral("projects"));
    ASSERT_TRUE(cases::setApproved(p, first, true));
    const cases::CaseListRead read = cases::readCaseList(p, a);
    ASSERT_EQ(read.rows.size(), 2);
    EXPECT_EQ(read.rows[0].key, first);
    EXPECT_TRUE(read.rows[0].approved);
    EXPECT_EQ(read.rows[1].item, QStringLiteral("二"));
    EXPECT_FALSE(read.rows[1].approved);
    EXPECT_EQ(read.duplicates, QList<int>{dup});
}

TEST(ExportImport, RoundTripIntoAnotherDataFolder)
{
    DataFolder source;
    const QString cust = source.addCustomer(QStringLiteral("E1"), QStringLiteral("匯出戶"));
    const QString withFile = source.addCase(cust, QStringLiteral("114050001"), QStringLiteral("有資料"));
    const QString bare = source.addCase(cust, QStringLiteral("114050002"), QStringLiteral("無資料"));
    makeSourceCaseFile(source, cust, withFile, QStringLiteral("_EQ0000004"));
    db::Table &sp = source.table(QStringLiteral("projects"));
    cases::ZipCaseFileStore store(source.temp());
    QStringList exported;
    for (const QString &prj : {withFile, bare}) {
        ASSERT_TRUE(cases::positionCase(sp, cust, prj));
        const QString target = cases::exportTarget(source.outside(), cust, prj);
        QString err;
        ASSERT_TRUE(cases::exportCase(sp, source.path(), customerRow(source, cust), target, store, &err)) << err.toStdString();
        exported << target;
    }
    // The case without a file now has one of the two identity members.
    bool ran = false;
    const QStringList names = hubTest::unzipListing(exported[1], &ran);
    if (ran) {
        EXPECT_TRUE(names.contains(QStringLiteral("CUSTOMER.DBF")));
        EXPECT_TRUE(names.contains(QStringLiteral("PROJECTS.DBF")));
        EXPECT_FALSE(names.contains(QStringLiteral("T_MAIN.DBF")));
    }

    DataFolder target;
    target.addCase(target.addCustomer(QStringLiteral("Z"), QStringLiteral("他戶")), QStringLiteral("114120005"));
    db::Table &tp = target.table(QStringLiteral("projects"));
    cases::ZipCaseFileStore store2(target.temp());
    const QString broken = target.outside() + QStringLiteral("broken.dbz");
    ASSERT_TRUE(hubTest::writeFile(broken, "not an archive"));
    const cases::ImportResult r =
        cases::importCaseFiles(target.session, tp, target.path(), {exported[0], broken, exported[1]}, kDecember114, store2);
    EXPECT_EQ(r.count, 2);
    ASSERT_EQ(r.failures.size(), 1);
    EXPECT_TRUE(r.failures[0].contains(QStringLiteral("broken.dbz")));
    EXPECT_EQ(r.customers, (QStringList{cust, cust}));
    EXPECT_EQ(r.addedCustomers, QStringList{cust});
    EXPECT_EQ(cases::importDoneText(r.count), QStringLiteral("2 個檔案抄回完成!"));
    EXPECT_EQ(target.count(QStringLiteral("customer"), QStringLiteral("cust_id"), cust), 1);

    const cases::CaseListRead read = cases::readCaseList(tp, cust);
    ASSERT_EQ(read.rows.size(), 2);
    EXPECT_EQ(read.rows[0].text, QStringLiteral("114120006"));
    EXPECT_EQ(read.rows[1].text, QStringLiteral("114120007"));
    for (const cases::CaseListRow &row : read.rows) {
        EXPECT_NE(row.key, withFile);
        EXPECT_NE(row.key, bare);
        const QString dbz = cases::caseFilePath(target.path(), cust, row.key);
        ASSERT_TRUE(QFileInfo::exists(dbz));
        EXPECT_EQ(text(memberRows(target, dbz, QStringLiteral("PROJECTS")).value(0), "prj_no"), row.text);
    }
    const QString first = cases::caseFilePath(target.path(), cust, read.rows[0].key);
    EXPECT_EQ(memberRows(target, first, QStringLiteral("T_MAIN")).size(), 1);
    EXPECT_EQ(text(memberRows(target, first, QStringLiteral("T_MAIN")).value(0), "prj_id"), read.rows[0].key);
}

class ImportFailure : public ::testing::TestWithParam<int>
{
};

// Steps of importing a case of a customer the data folder lacks: the case file, the customer
// row, the case row, the commit. A failing step leaves no row and no file; the file is counted
// as failed and named.
TEST_P(ImportFailure, LeavesTheDataFolderAsItWas)
{
    DataFolder source;
    const QString cust = source.addCustomer(QStringLiteral("E2"), QStringLiteral("匯入戶"));
    const QString prj = source.addCase(cust, QStringLiteral("114050001"));
    makeSourceCaseFile(source, cust, prj, QStringLiteral("_EQ0000007"));
    db::Table &sp = source.table(QStringLiteral("projects"));
    ASSERT_TRUE(cases::positionCase(sp, cust, prj));
    cases::ZipCaseFileStore sourceStore(source.temp());
    const QString exported = cases::exportTarget(source.outside(), cust, prj);
    QString err;
    ASSERT_TRUE(cases::exportCase(sp, source.path(), customerRow(source, cust), exported, sourceStore, &err))
        << err.toStdString();

    DataFolder target;
    target.addCase(target.addCustomer(QStringLiteral("Z"), QStringLiteral("他戶")), QStringLiteral("114120005"));
    const QMap<QString, QByteArray> before = hubTest::folderRows(target.path());
    const QStringList aliases = target.session.aliases();
    cases::ZipCaseFileStore store(target.temp());
    QList<db::TransactionStep::Kind> kinds;
    const cases::ImportResult r = cases::importCaseFiles(target.session, target.table(QStringLiteral("projects")),
                                                         target.path(), {exported}, kDecember114, store,
                                                         failingAt(GetParam(), &kinds));
    EXPECT_EQ(kinds.size(), GetParam());
    EXPECT_EQ(r.count, 0);
    ASSERT_EQ(r.failures.size(), 1);
    EXPECT_TRUE(r.failures[0].contains(QStringLiteral("磁碟錯誤"))) << r.failures[0].toStdString();
    EXPECT_FALSE(r.failures[0].contains(QStringLiteral("無法完全復原"))) << r.failures[0].toStdString();
    EXPECT_EQ(hubTest::differences(before, hubTest::folderRows(target.path())), QStringList());
    EXPECT_EQ(target.session.aliases(), aliases) << "the import's own opening is closed";
}

INSTANTIATE_TEST_SUITE_P(Steps, ImportFailure, ::testing::Range(1, 5),
                         [](const auto &info) { return "step" + std::to_string(info.param); });

TEST(Import, AFileWithoutCustomerIsRefusedAndNamed)
{
    DataFolder folder;
    const QString stage = folder.temp() + QStringLiteral("empty/");
    QDir().mkpath(stage);
    ASSERT_TRUE(hubTest::writeFile(stage + QStringLiteral("NOTE.TXT"), "x"));
    const QString dbz = folder.outside() + QStringLiteral("NOCUST.DBZ");
    ASSERT_TRUE(platform::ZipArchive::compress(dbz, stage + QStringLiteral("*.*")).ok());
    cases::ZipCaseFileStore store(folder.temp());
    const cases::ImportResult r =
        cases::importCaseFiles(folder.session, folder.table(QStringLiteral("projects")), folder.path(), {dbz}, kDecember114, store);
    EXPECT_EQ(r.count, 0);
    ASSERT_EQ(r.failures.size(), 1);
    EXPECT_TRUE(r.failures[0].contains(QStringLiteral("NOCUST.DBZ")));
    EXPECT_EQ(folder.live(QStringLiteral("projects")), 0);
}

} // namespace

namespace {

TEST(SavedStore, CopyOfACaseFileIsLoadedRenamedAndSavedWithItsTree)
{
    DataFolder folder;
    const QString cust = folder.addCustomer(QStringLiteral("W1"), QStringLiteral("寫入"));
    const QString src = folder.addCase(cust, QStringLiteral("114110001"));
    const QString source = makeSourceCaseFile(folder, cust, src, QStringLiteral("_EQ0000009"));
    cases::CaseFileFolders dirs;
    dirs.tablesDir = folder.path();
    dirs.tempDir = folder.temp();
    cases::SavedCaseFileStore store(dirs);
    cases::RowValues project = cases::renewedCaseValues({}, cust, common::newId(), QStringLiteral("114120001"));
    const QString target = cases::caseFilePath(folder.path(), cust, cases::valueOf(project, QStringLiteral("prj_id")).toString());
    QString err;
    ASSERT_TRUE(store.writeCopy(source, target, customerRow(folder, cust), project, &err)) << err.toStdString();
    const auto items = memberRows(folder, target, QStringLiteral("T_MAIN"));
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(text(items[0], "prj_id"), text(project, "prj_id"));
    EXPECT_NE(text(items[0], "eq_id"), QStringLiteral("_EQ0000009"));
    EXPECT_FALSE(memberRows(folder, target, QStringLiteral("ONELINE")).isEmpty());
    EXPECT_EQ(text(memberRows(folder, target, QStringLiteral("PROJECTS")).value(0), "prj_no"), QStringLiteral("114120001"));
    // An unreadable source is a failure and writes nothing.
    const QString broken = folder.outside() + QStringLiteral("BROKEN.DBZ");
    ASSERT_TRUE(hubTest::writeFile(broken, "no archive"));
    const QString second = cases::caseFilePath(folder.path(), cust, common::newId());
    EXPECT_FALSE(store.writeCopy(broken, second, customerRow(folder, cust), project, &err));
    EXPECT_FALSE(QFileInfo::exists(second));
}

} // namespace
