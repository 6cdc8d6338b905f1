#include "cases/casetransfer.h"

#include "cases/casecursors.h"
#include "cases/casefile.h"
#include "cases/casefilestore.h"

#include "hubfixtures.h"

#include "common/recordid.h"
#include "db/session.h"
#include "db/table.h"
#include "platform/ziparchive.h"

#include <QDir>
#include <QDate>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

using hubTest::DataFolder;

QString S(const char *s)
{
    return QString::fromUtf8(s);
}

const QString kSourceCust = QStringLiteral("SRCCUST001");
const QString kSourcePrj = QStringLiteral("SRCPRJ0001");
const QString kSourceItem = QStringLiteral("SRCITEM001");

// A case file as it arrives from another installation: customer kSourceCust ("S01", 來源公司),
// case kSourcePrj (number 114010001, 25 ℃) with one item holding one breaker row, written by
// the program's own writer outside the data folder.
QString writeSourceFile(DataFolder &folder)
{
    db::DataSession s;
    QString err;
    EXPECT_TRUE(cases::newcursor(s, cases::CursorWidths(), &err)) << err.toStdString();
    db::Table *items = s.table(QStringLiteral("T_MAIN"));
    db::Table *breakers = s.table(QStringLiteral("T_BK"));
    EXPECT_TRUE(items && items->appendValues({{S("eq_id"), kSourceItem}, {S("prj_id"), kSourcePrj}, {S("t_type"), 1}}));
    EXPECT_TRUE(breakers && breakers->appendValues({{S("eq_id"), kSourceItem}}));
    const auto identity = [&](const char *table, const cases::RowValues &row) {
        db::Table *t = s.createCursor(S(table), catalog::Catalog::instance().table(S(table))->structure(), {}, &err);
        ASSERT_NE(t, nullptr) << err.toStdString();
        ASSERT_TRUE(t->appendValues(row)) << t->lastError().toStdString();
    };
    identity("customer", {{S("cust_id"), kSourceCust}, {S("cust_no"), S("S01")}, {S("customer"), S("來源公司")},
                          {S("address"), S("新竹市光復路")}, {S("t_no"), S("0123456789")}});
    identity("projects", {{S("cust_id"), kSourceCust}, {S("prj_id"), kSourcePrj}, {S("prj_no"), S("114010001")},
                          {S("temp"), 25}, {S("t_item"), S("高壓")}, {S("result"), S("X")},
                          {S("b_date2"), QDate(2025, 1, 2)}});
    const QString dbz = folder.outside() + QStringLiteral("SOURCE.DBZ");
    cases::CaseFileFolders folders{folder.path(), folder.temp()};
    const base::Status saved = cases::savetodbz(s, dbz, folders);
    EXPECT_TRUE(saved.ok()) << saved.error().toStdString();
    return dbz;
}

// The case file of writeSourceFile without its CUSTOMER and PROJECTS members.
QString writeBareSourceFile(DataFolder &folder)
{
    const QString stage = folder.dir.path() + QStringLiteral("/bare/");
    EXPECT_TRUE(platform::ZipArchive::extract(writeSourceFile(folder), stage).ok());
    for (const QString &f : QDir(stage).entryList({QStringLiteral("CUSTOMER.*"), QStringLiteral("PROJECTS.*")}))
        EXPECT_TRUE(QFile::remove(stage + f));
    const QString dbz = folder.outside() + QStringLiteral("BARE.DBZ");
    EXPECT_TRUE(platform::ZipArchive::compress(dbz, stage + QStringLiteral("*.*")).ok());
    return dbz;
}

// The program's writer, failing every copy while told to.
class SwitchedStore final : public cases::CaseFileStore
{
public:
    explicit SwitchedStore(const cases::CaseFileFolders &folders) : m_real(folders) {}
    bool writeCopy(const QString &source, const QString &target, const cases::RowValues &customer,
                   const cases::RowValues &project, QString *err) override
    {
        if (failing) {
            *err = QStringLiteral("磁碟已滿");
            return false;
        }
        return m_real.writeCopy(source, target, customer, project, err);
    }
    bool refreshMembers(const QString &path, const cases::RowValues &customer, const cases::RowValues &project,
                        QString *err) override
    {
        return m_real.refreshMembers(path, customer, project, err);
    }
    bool readIdentity(const QString &path, cases::CaseIdentity &out, QString *err) override
    {
        return m_real.readIdentity(path, out, err);
    }
    bool failing = false;

private:
    cases::SavedCaseFileStore m_real;
};

// One item of a case file as loaded back: its id, its case and the ids of its breaker rows.
struct LoadedItem
{
    QString eqId;
    QString prjId;
    QStringList breakerIds;
};

QList<LoadedItem> loadItems(DataFolder &folder, const QString &dbz)
{
    db::DataSession s;
    QString err;
    EXPECT_TRUE(cases::newcursor(s, cases::CursorWidths(), &err)) << err.toStdString();
    const base::Status loaded = cases::appenddbz(s, dbz, false, {folder.path(), folder.temp()});
    EXPECT_TRUE(loaded.ok()) << loaded.error().toStdString();
    QList<LoadedItem> out;
    db::Table *items = s.table(QStringLiteral("T_MAIN"));
    db::Table *breakers = s.table(QStringLiteral("T_BK"));
    for (bool more = items && items->goTop(); more && !items->eof(); more = items->skip())
        out.append({cases::fieldText(*items, S("eq_id")), cases::fieldText(*items, S("prj_id")), {}});
    for (bool more = breakers && breakers->goTop(); more && !breakers->eof(); more = breakers->skip())
        for (LoadedItem &item : out)
            if (item.eqId == cases::fieldText(*breakers, S("eq_id")))
                item.breakerIds << item.eqId;
    return out;
}

// The first row of member table of the case file dbz, extracted on its own.
cases::RowValues memberRow(DataFolder &folder, const QString &dbz, const char *table)
{
    const QString dir = folder.dir.path() + QStringLiteral("/check_") + common::newId() + QLatin1Char('/');
    EXPECT_TRUE(platform::ZipArchive::extract(dbz, dir).ok());
    db::DataSession s;
    db::OpenOptions ro;
    ro.readOnly = true;
    db::Table *t = cases::openDataTable(s, dir, S(table), QString(), ro);
    return t && t->goTop() && !t->eof() ? cases::rowValues(*t) : cases::RowValues();
}

QString text(const cases::RowValues &row, const char *field)
{
    return cases::valueOf(row, QLatin1String(field)).toString().trimmed();
}

// The row of projects for prjId, from a reading of its own.
cases::RowValues caseRow(DataFolder &folder, const QString &prjId)
{
    db::DataSession s;
    db::OpenOptions ro;
    ro.readOnly = true;
    db::Table *t = cases::openDataTable(s, folder.path(), S("projects"), QString(), ro);
    for (bool more = t && t->goTop(); more && !t->eof(); more = t->skip())
        if (cases::fieldText(*t, S("prj_id")) == prjId)
            return cases::rowValues(*t);
    return {};
}

QStringList caseFiles(DataFolder &folder)
{
    return QDir(folder.path()).entryList({QStringLiteral("*.dbz"), QStringLiteral("*.DBZ")}, QDir::Files);
}

class TransferTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        target = folder.addCustomer(S("T01"), S("目標公司"));
        sourceFile = writeSourceFile(folder);
    }
    // Opens the source and transfers it to custId, staging below the data folder's temp folder
    // as the program does.
    base::Result<cases::TransferResult> transfer(const QString &custId, const QString &file = QString(),
                                                 const db::StepGate &gate = {})
    {
        const base::Result<cases::TransferSource> source =
            cases::openTransferSource(file.isEmpty() ? sourceFile : file, folder.temp());
        if (!source.ok())
            return source.failure();
        lastStaging = source->folder;
        SwitchedStore store({folder.path(), source->folder + QStringLiteral("work/")});
        store.failing = failWrite;
        return cases::transferCase(folder.session, folder.table(S("projects")), folder.path(), *source, custId, store,
                                   gate);
    }

    DataFolder folder;
    QString target;
    QString sourceFile;
    QString lastStaging;
    bool failWrite = false;
};

TEST_F(TransferTest, OpenedSourceIsStagedByANewIdAndNamesItsCustomer)
{
    const base::Result<cases::TransferSource> a = cases::openTransferSource(sourceFile, folder.temp());
    const base::Result<cases::TransferSource> b = cases::openTransferSource(sourceFile, folder.temp());
    ASSERT_TRUE(a.ok()) << a.error().toStdString();
    ASSERT_TRUE(b.ok());
    EXPECT_NE(a->folder, b->folder);
    const QFileInfo staged(a->folder.chopped(1));
    EXPECT_EQ(QDir(staged.path()).canonicalPath(), QDir(folder.temp()).canonicalPath());
    EXPECT_TRUE(common::isRecordId(staged.fileName())) << staged.fileName().toStdString();
    EXPECT_TRUE(QFileInfo::exists(a->folder + QStringLiteral("T_MAIN.DBF")));
    EXPECT_EQ(a->chooser.custId, kSourceCust);
    EXPECT_EQ(a->chooser.name.trimmed(), S("來源公司"));
    EXPECT_EQ(a->chooser.address.trimmed(), S("新竹市光復路"));
    EXPECT_EQ(a->chooser.tNo.trimmed(), S("0123456789"));
    EXPECT_TRUE(a->chooser.pNo.trimmed().isEmpty());
    EXPECT_FALSE(a->chooser.pNo.isEmpty());   // as stored: padded, so two empty values compare equal
    EXPECT_EQ(a->custNo, S("S01"));
    EXPECT_EQ(text(a->project, "prj_no"), S("114010001"));
}

TEST_F(TransferTest, SameFileTwiceGivesTwoCasesWithTheirOwnIdsAndTheSameNumber)
{
    const int customersBefore = folder.live(S("customer"));
    const base::Result<cases::TransferResult> first = transfer(target);
    const base::Result<cases::TransferResult> second = transfer(target);
    ASSERT_TRUE(first.ok()) << first.error().toStdString();
    ASSERT_TRUE(second.ok()) << second.error().toStdString();
    EXPECT_FALSE(first->newCustomer);
    EXPECT_EQ(folder.live(S("customer")), customersBefore);
    EXPECT_NE(first->prjId, second->prjId);
    EXPECT_NE(first->prjId, kSourcePrj);
    EXPECT_EQ(folder.count(S("projects"), S("cust_id"), target), 2);
    // projects stands on the new row.
    EXPECT_EQ(cases::fieldText(folder.table(S("projects")), S("prj_id")), second->prjId);

    QStringList itemIds;
    for (const cases::TransferResult *done : {&*first, &*second}) {
        SCOPED_TRACE(done->prjId.toStdString());
        EXPECT_EQ(done->caseFile, cases::caseFilePath(folder.path(), target, done->prjId));
        const cases::RowValues row = caseRow(folder, done->prjId);
        EXPECT_EQ(text(row, "cust_id"), target);
        EXPECT_EQ(text(row, "prj_no"), S("114010001"));
        EXPECT_EQ(text(row, "t_item"), S("高壓"));
        EXPECT_EQ(cases::valueOf(row, S("temp_old")).toDouble(), 24);

        bool ran = false;
        const QStringList members = hubTest::unzipListing(done->caseFile, &ran);
        if (ran) {
            for (const char *m : {"CUSTOMER.DBF", "PROJECTS.DBF", "ONELINE.DBF", "T_MAIN.DBF", "T_BK.DBF"})
                EXPECT_TRUE(members.contains(QLatin1String(m))) << m;
        }
        const cases::RowValues fileCustomer = memberRow(folder, done->caseFile, "CUSTOMER");
        EXPECT_EQ(text(fileCustomer, "cust_id"), target);
        EXPECT_EQ(text(fileCustomer, "customer"), S("目標公司"));
        const cases::RowValues fileCase = memberRow(folder, done->caseFile, "PROJECTS");
        EXPECT_EQ(text(fileCase, "prj_id"), done->prjId);
        // The case row holds the grade of the written file.
        EXPECT_NE(text(fileCase, "result"), S("X"));
        EXPECT_EQ(text(row, "result"), text(fileCase, "result"));
        EXPECT_FALSE(cases::valueOf(row, S("b_date2")).toDate().isValid());

        const QList<LoadedItem> items = loadItems(folder, done->caseFile);
        ASSERT_EQ(items.size(), 1);
        EXPECT_EQ(items[0].prjId, done->prjId);
        EXPECT_NE(items[0].eqId, kSourceItem);
        EXPECT_EQ(items[0].breakerIds.size(), 1);   // the detail row follows its item
        itemIds << items[0].eqId;
    }
    EXPECT_NE(itemIds.value(0), itemIds.value(1));
    EXPECT_EQ(caseFiles(folder).size(), 2);
}

TEST_F(TransferTest, NewCustomerIsTheFilesCustomerUnderTheGivenId)
{
    const QString fresh = common::newId();
    const base::Result<cases::TransferResult> done = transfer(fresh);
    ASSERT_TRUE(done.ok()) << done.error().toStdString();
    EXPECT_TRUE(done->newCustomer);
    EXPECT_EQ(done->custId, fresh);
    EXPECT_EQ(folder.count(S("customer"), S("cust_id"), fresh), 1);
    EXPECT_EQ(folder.count(S("customer"), S("cust_id"), kSourceCust), 0);
    EXPECT_EQ(folder.count(S("customer"), S("customer"), S("來源公司")), 1);
    EXPECT_EQ(folder.count(S("customer"), S("cust_no"), S("S01")), 1);
    EXPECT_EQ(text(caseRow(folder, done->prjId), "cust_id"), fresh);
    EXPECT_EQ(QFileInfo(done->caseFile).fileName(), (fresh + done->prjId + QStringLiteral(".DBZ")).toUpper());
    EXPECT_EQ(text(memberRow(folder, done->caseFile, "CUSTOMER"), "cust_id"), fresh);
    EXPECT_EQ(text(memberRow(folder, done->caseFile, "CUSTOMER"), "customer"), S("來源公司"));
    EXPECT_EQ(loadItems(folder, done->caseFile).size(), 1);
}

TEST_F(TransferTest, EverythingIsStagedInsideTheSourcesOwnFolder)
{
    const QStringList before = QDir(folder.temp()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    ASSERT_TRUE(transfer(target).ok());
    QStringList after = QDir(folder.temp()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    for (const QString &e : before)
        after.removeAll(e);
    EXPECT_EQ(after, QStringList{QFileInfo(lastStaging.chopped(1)).fileName()});
}

TEST_F(TransferTest, FileWithoutIdentityRowsGivesABlankCaseRow)
{
    const QString bare = writeBareSourceFile(folder);
    const QString fresh = common::newId();
    const base::Result<cases::TransferResult> done = transfer(fresh, bare);
    ASSERT_TRUE(done.ok()) << done.error().toStdString();
    EXPECT_TRUE(done->newCustomer);
    EXPECT_EQ(folder.count(S("customer"), S("cust_id"), fresh), 1);
    const cases::RowValues row = caseRow(folder, done->prjId);
    EXPECT_EQ(text(row, "cust_id"), fresh);
    EXPECT_TRUE(text(row, "prj_no").isEmpty());
    EXPECT_EQ(cases::valueOf(row, S("temp_old")).toDouble(), -1);
    EXPECT_EQ(loadItems(folder, done->caseFile).size(), 1);
}

// A transfer that fails at one step, to an existing or a new customer.
struct FailureCase
{
    const char *label;
    bool newCustomer;
    bool failWrite;            // the case file cannot be written
    const char *refusedTable;  // the append refused on this table; empty: none
};

void PrintTo(const FailureCase &c, std::ostream *os)
{
    *os << c.label;
}

class TransferFailure : public TransferTest, public ::testing::WithParamInterface<FailureCase>
{
};

TEST_P(TransferFailure, LeavesTheTablesAndTheDataFolderAsTheyWere)
{
    const FailureCase &c = GetParam();
    failWrite = c.failWrite;
    const QString refused = QString::fromUtf8(c.refusedTable);
    const db::StepGate gate = [&](const db::TransactionStep &step) -> base::Status {
        if (!refused.isEmpty() && step.kind == db::TransactionStep::Kind::Append
            && QFileInfo(step.path).completeBaseName().compare(refused, Qt::CaseInsensitive) == 0)
            return base::fail(QStringLiteral("資料表已被鎖定"));
        return base::ok();
    };
    const int customers = folder.live(S("customer"));
    const int cases = folder.live(S("projects"));
    const base::Result<cases::TransferResult> done = transfer(c.newCustomer ? common::newId() : target, QString(), gate);
    ASSERT_FALSE(done.ok());
    EXPECT_FALSE(done.error().isEmpty());
    EXPECT_EQ(folder.live(S("customer")), customers);
    EXPECT_EQ(folder.live(S("projects")), cases);
    EXPECT_TRUE(caseFiles(folder).isEmpty()) << caseFiles(folder).join(QLatin1Char(' ')).toStdString();
    // The same transfer works once nothing is refused.
    failWrite = false;
    EXPECT_TRUE(transfer(target).ok());
}

INSTANTIATE_TEST_SUITE_P(
    Steps, TransferFailure,
    ::testing::Values(FailureCase{"WriteFailsForAnExistingCustomer", false, true, ""},
                      FailureCase{"WriteFailsForANewCustomer", true, true, ""},
                      FailureCase{"CustomerRowRefused", true, false, "customer"},
                      FailureCase{"CaseRowRefusedAfterANewCustomer", true, false, "projects"},
                      FailureCase{"CaseRowRefused", false, false, "projects"}),
    [](const auto &info) { return std::string(info.param.label); });

TEST_F(TransferTest, UnreadableFilesAreRefusedBeforeAnythingIsWritten)
{
    const QString damaged = folder.outside() + QStringLiteral("DAMAGED.DBZ");
    ASSERT_TRUE(hubTest::writeFile(damaged, "PK\x03\x04 not an archive"));
    for (const QString &file : {damaged, folder.outside() + QStringLiteral("MISSING.DBZ")}) {
        const base::Result<cases::TransferSource> source = cases::openTransferSource(file, folder.temp());
        ASSERT_FALSE(source.ok()) << file.toStdString();
        EXPECT_TRUE(source.error().contains(QDir::toNativeSeparators(file))) << source.error().toStdString();
    }
    EXPECT_TRUE(caseFiles(folder).isEmpty());
}

} // namespace
