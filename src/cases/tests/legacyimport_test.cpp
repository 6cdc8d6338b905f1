#include "cases/legacyimport.h"

#include "cases/casecursors.h"
#include "cases/casefile.h"
#include "cases/casefilestore.h"

#include "hubfixtures.h"
#include "legacyfolder.h"

#include "catalog/catalog.h"
#include "common/prompt.h"
#include "common/recordid.h"
#include "common/treehelpers.h"
#include "db/dbffile.h"
#include "platform/ziparchive.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <gtest/gtest.h>

namespace {

using hubTest::DataFolder;
using hubTest::Row;
using legacyTest::kCase1;
using legacyTest::kCase2;
using legacyTest::kLegacyCust;
using legacyTest::kRoot;
using legacyTest::olderLayout;

class LegacyFolderFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(data.ok);
        legacy = data.outside() + QStringLiteral("qx3/");
        legacyTest::writeLegacyFolder(legacy);
        folders.tablesDir = data.path();
        folders.tempDir = data.temp();
    }

    void write(const QString &table, const QString &file, const db::Structure &layout, const QList<Row> &rows)
    {
        legacyTest::writeTable(legacy, table, file, layout, rows);
    }

    base::Result<cases::LegacyImportResult> run(const db::StepGate &gate = {})
    {
        return cases::importLegacyFolder(data.session, data.table(QStringLiteral("projects")), data.path(), legacy,
                                         folders, gate);
    }

    // The cases of custId in the data folder: prj_no → prj_id.
    QMap<QString, QString> casesOf(const QString &custId)
    {
        QMap<QString, QString> out;
        db::DataSession s;
        db::OpenOptions ro;
        ro.readOnly = true;
        db::Table *t = cases::openDataTable(s, data.path(), QStringLiteral("projects"), QString(), ro);
        for (bool more = t && t->goTop(); more && !t->eof(); more = t->skip())
            if (cases::fieldText(*t, QStringLiteral("cust_id")) == custId)
                out.insert(cases::fieldText(*t, QStringLiteral("prj_no")), cases::fieldText(*t, QStringLiteral("prj_id")));
        return out;
    }

    // The case file loaded back into working cursors.
    void load(db::DataSession &back, const QString &custId, const QString &prjId)
    {
        ASSERT_TRUE(cases::newcursor(back, cases::CursorWidths{2, 2}));
        const base::Status loaded = cases::appenddbz(back, cases::caseFilePath(data.path(), custId, prjId), false, folders);
        ASSERT_TRUE(loaded.ok()) << loaded.error().toStdString();
    }

    static QStringList column(db::Table *t, const char *name)
    {
        QStringList out;
        for (bool more = t && t->goTop(); more && !t->eof(); more = t->skip())
            out << cases::fieldText(*t, QString::fromLatin1(name));
        out.sort();
        return out;
    }

    DataFolder data;
    QString legacy;
    cases::CaseFileFolders folders;
};

TEST_F(LegacyFolderFixture, FirstImportKeepsTheIdsAndASecondRenewsThem)
{
    const base::Result<cases::LegacyImportResult> first = run();
    ASSERT_TRUE(first.ok()) << first.error().toStdString();
    EXPECT_EQ(first->custId, kLegacyCust);
    EXPECT_EQ(first->converted, 3);
    EXPECT_EQ(first->found, 3);
    EXPECT_TRUE(first->failures.isEmpty()) << first->failures.join(QLatin1Char('\n')).toStdString();
    const QMap<QString, QString> kept = casesOf(kLegacyCust);
    EXPECT_EQ(kept.value(QStringLiteral("1130001")), kCase1);
    EXPECT_EQ(kept.value(QStringLiteral("1130002")), kCase2);
    EXPECT_TRUE(common::isRecordId(kept.value(QStringLiteral("1130003")))) << "an id of the old form is renewed";

    const base::Result<cases::LegacyImportResult> second = run();
    ASSERT_TRUE(second.ok()) << second.error().toStdString();
    EXPECT_NE(second->custId, kLegacyCust);
    EXPECT_TRUE(common::isRecordId(second->custId));
    EXPECT_EQ(second->converted, 3);
    const QMap<QString, QString> renewed = casesOf(second->custId);
    ASSERT_EQ(renewed.size(), 3);
    QSet<QString> ids;
    for (const QString &id : renewed) {
        EXPECT_FALSE(kept.values().contains(id)) << id.toStdString();
        ids.insert(id);
        EXPECT_TRUE(QFileInfo::exists(cases::caseFilePath(data.path(), second->custId, id)));
    }
    EXPECT_EQ(ids.size(), 3);
    EXPECT_EQ(data.count(QStringLiteral("customer"), QStringLiteral("cust_no"), QStringLiteral("A001")), 2);

    // The items of a renewed case keep their version-3 ids.
    db::DataSession back;
    load(back, second->custId, renewed.value(QStringLiteral("1130001")));
    EXPECT_EQ(column(back.table(QStringLiteral("T_MAIN")), "eq_id"),
              (QStringList{QStringLiteral("_ITEM00001"), QStringLiteral("_ITEM00002")}));
}

TEST_F(LegacyFolderFixture, RowsAreCarriedByFieldNameIntoThePresentLayouts)
{
    ASSERT_TRUE(run().ok());
    db::Table &projects = data.table(QStringLiteral("projects"));
    ASSERT_GT(cases::findStoredRecord(projects, QStringLiteral("prj_id"), db::Value(kCase1)), 0);
    ASSERT_TRUE(projects.goTo(cases::findStoredRecord(projects, QStringLiteral("prj_id"), db::Value(kCase1))));
    EXPECT_EQ(projects.value(QStringLiteral("temp")).toDouble(), 28) << "a text of version 3 read as a number";
    EXPECT_EQ(cases::fieldText(projects, QStringLiteral("cust_id")), kLegacyCust);
    EXPECT_EQ(projects.fieldIndex(QStringLiteral("qx3_only")), -1);
    db::Table &customer = data.table(QStringLiteral("customer"));
    ASSERT_TRUE(customer.goTo(cases::findStoredRecord(customer, QStringLiteral("cust_id"), db::Value(kLegacyCust))));
    EXPECT_EQ(cases::fieldText(customer, QStringLiteral("customer")), QStringLiteral("舊版客戶"));
    EXPECT_EQ(cases::fieldText(customer, QStringLiteral("c_alias")), QString());
}

TEST_F(LegacyFolderFixture, EveryCaseFileHoldsTheWholeTreeAndItsOwnItems)
{
    ASSERT_TRUE(run().ok());
    const QMap<QString, QString> ids = casesOf(kLegacyCust);
    struct Want
    {
        const char *prjNo;
        QStringList items;
        QStringList transformers;
        int breakers;
    };
    const Want wants[] = {
        {"1130001", {"_ITEM00001", "_ITEM00002"}, {"油浸"}, 1},
        {"1130002", {"_ITEM00003"}, {"乾式", "模鑄"}, 0},
        {"1130003", {"_ITEM00004"}, {}, 1},
    };
    for (const Want &w : wants) {
        SCOPED_TRACE(w.prjNo);
        const QString prjId = ids.value(QString::fromLatin1(w.prjNo));
        db::DataSession back;
        load(back, kLegacyCust, prjId);
        EXPECT_EQ(column(back.table(QStringLiteral("ONELINE")), "id"),
                  (QStringList{kRoot, QStringLiteral("_NODE00001"), QStringLiteral("_NODE00002"), QStringLiteral("_NODE00003")}));
        EXPECT_EQ(column(back.table(QStringLiteral("T_MAIN")), "eq_id"), w.items);
        EXPECT_EQ(column(back.table(QStringLiteral("T_MAIN")), "prj_id"), QStringList(w.items.size(), prjId));
        EXPECT_EQ(column(back.table(QStringLiteral("T_TR")), "tr_type"), w.transformers);
        EXPECT_EQ(back.table(QStringLiteral("T_BK"))->recordCount(), w.breakers);
        EXPECT_EQ(back.table(QStringLiteral("T_GND"))->recordCount(), 0);
    }
}

TEST_F(LegacyFolderFixture, TheArchiveListsTheMembersOfALegacyCase)
{
    ASSERT_TRUE(run().ok());
    const QString dbz = cases::caseFilePath(data.path(), kLegacyCust, kCase2);
    bool ran = false;
    const QStringList listed = hubTest::unzipListing(dbz, &ran);
    if (!ran)
        GTEST_SKIP() << "unzip not installed";
    QStringList want{QStringLiteral("CUSTOMER.DBF"), QStringLiteral("PROJECTS.DBF"), QStringLiteral("ONELINE.DBF"),
                     QStringLiteral("EVENTS.DBF"), QStringLiteral("EVENTS.FPT"), QStringLiteral("PROJECTS.FPT"),
                     QStringLiteral("CUSTOMER.FPT")};
    for (const QString &t : catalog::Catalog::instance().testTableNames())
        want << t + QStringLiteral(".DBF");
    for (const QString &name : want)
        EXPECT_TRUE(listed.contains(name)) << name.toStdString() << " missing from " << listed.join(' ').toStdString();
    for (const QString &name : listed)
        EXPECT_FALSE(name.startsWith(QStringLiteral("TB_CO")) || name.startsWith(QStringLiteral("RESULT"))) << name.toStdString();

    // The accident reports and the identity rows, as the members hold them.
    const QString out = data.temp() + QStringLiteral("members/");
    ASSERT_TRUE(platform::ZipArchive::extract(dbz, out).ok());
    db::DataSession s;
    db::OpenOptions ro;
    ro.readOnly = true;
    EXPECT_EQ(column(cases::openDataTable(s, out, QStringLiteral("EVENTS"), QString(), ro), "place"),
              (QStringList{QStringLiteral("屋頂"), QStringLiteral("機房")}));
    EXPECT_EQ(column(cases::openDataTable(s, out, QStringLiteral("PROJECTS"), QString(), ro), "prj_id"), QStringList{kCase2});
    EXPECT_EQ(column(cases::openDataTable(s, out, QStringLiteral("CUSTOMER"), QString(), ro), "cust_id"),
              QStringList{kLegacyCust});
    EXPECT_EQ(data.count(QStringLiteral("events")), 0) << "the data folder's accident reports stay as they were";
}

TEST_F(LegacyFolderFixture, ACaseWhoseFileCannotBeWrittenLeavesNoRowAndIsNamed)
{
    // Something in the way of case 2's file.
    const QString blocked = cases::caseFilePath(data.path(), kLegacyCust, kCase2);
    ASSERT_TRUE(QDir().mkpath(blocked));
    const base::Result<cases::LegacyImportResult> r = run();
    ASSERT_TRUE(r.ok()) << r.error().toStdString();
    EXPECT_EQ(r->converted, 2);
    EXPECT_EQ(r->found, 3);
    ASSERT_EQ(r->failures.size(), 1);
    EXPECT_TRUE(r->failures.first().contains(QStringLiteral("1130002"))) << r->failures.first().toStdString();
    const QMap<QString, QString> added = casesOf(kLegacyCust);
    EXPECT_FALSE(added.contains(QStringLiteral("1130002")));
    EXPECT_TRUE(added.contains(QStringLiteral("1130001")));
    EXPECT_TRUE(QFileInfo(blocked).isDir());
}

TEST_F(LegacyFolderFixture, ACaseWhoseRowCannotBeAddedLeavesNoFile)
{
    int appends = 0;
    const db::StepGate gate = [&](const db::TransactionStep &step) -> base::Status {
        if (step.kind == db::TransactionStep::Kind::Append && step.path.contains(QStringLiteral("projects"), Qt::CaseInsensitive)
            && ++appends == 1)
            return base::fail(QStringLiteral("寫入失敗"));
        return base::ok();
    };
    const base::Result<cases::LegacyImportResult> r = run(gate);
    ASSERT_TRUE(r.ok()) << r.error().toStdString();
    EXPECT_EQ(r->converted, 2);
    ASSERT_EQ(r->failures.size(), 1);
    EXPECT_TRUE(r->failures.first().contains(QStringLiteral("1130001"))) << r->failures.first().toStdString();
    EXPECT_FALSE(casesOf(kLegacyCust).contains(QStringLiteral("1130001")));
    EXPECT_FALSE(QFileInfo::exists(cases::caseFilePath(data.path(), kLegacyCust, kCase1)));
    EXPECT_TRUE(QDir(data.temp()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty()) << "no staging folder left";
}

TEST_F(LegacyFolderFixture, TheItemsOfTheCaseAreFoundByTheirIds)
{
    db::DataSession s;
    ASSERT_TRUE(cases::newcursor(s, cases::CursorWidths{2, 2}));
    db::Table *items = s.table(QStringLiteral("T_MAIN"));
    ASSERT_TRUE(items->appendValues({{"eq_id", QStringLiteral("_ITEM00002")}}));
    ASSERT_TRUE(items->appendValues({{"eq_id", QStringLiteral("_ITEM00001")}}));
    ASSERT_TRUE(items->setOrder(QStringLiteral("id")));
    EXPECT_TRUE(cases::isThisPrj(s, QStringLiteral("_ITEM00001")));
    EXPECT_TRUE(cases::isThisPrj(s, QStringLiteral("_ITEM00002 ")));
    EXPECT_FALSE(cases::isThisPrj(s, QStringLiteral("_ITEM0000")));
    EXPECT_FALSE(cases::isThisPrj(s, QString()));
    EXPECT_EQ(items->order().toLower(), QStringLiteral("id")) << "the order is put back";
}

// --- the import with its dialogs ----------------------------------------------------------

TEST_F(LegacyFolderFixture, TheDialogsOfAnImport)
{
    common::ScriptedPrompter prompts;
    prompts.addChoice({legacy});
    QStringList shown;
    cases::append3(data.session, data.table(QStringLiteral("projects")), data.path(), folders,
                   [&](const QString &custId) { shown << custId; });
    ASSERT_EQ(prompts.choices().size(), 1);
    EXPECT_EQ(prompts.choices().first().caption, QStringLiteral("請選擇存放 QX3 專案的目錄"));
    EXPECT_EQ(shown, QStringList{kLegacyCust});
    EXPECT_EQ(prompts.texts(), QStringList{QStringLiteral("轉入完成. ( 3/3)")});
}

struct RefusedFolder
{
    const char *name;
    std::vector<const char *> removed;  // files taken out of the folder
    bool cancelled;
    std::vector<const char *> messages;
};

class LegacyFolderRefused : public LegacyFolderFixture, public ::testing::WithParamInterface<RefusedFolder>
{
};

TEST_P(LegacyFolderRefused, AddsNothing)
{
    for (const char *file : GetParam().removed)
        ASSERT_TRUE(QFile::remove(legacy + QString::fromLatin1(file)));
    common::ScriptedPrompter prompts;
    prompts.addChoice(GetParam().cancelled ? QStringList{} : QStringList{legacy});
    bool shown = false;
    cases::append3(data.session, data.table(QStringLiteral("projects")), data.path(), folders,
                   [&](const QString &) { shown = true; });
    QStringList want;
    for (const char *m : GetParam().messages)
        want << QString::fromUtf8(m);
    EXPECT_EQ(prompts.texts(), want);
    EXPECT_FALSE(shown);
    EXPECT_EQ(data.count(QStringLiteral("projects")), 0);
    EXPECT_EQ(data.count(QStringLiteral("customer"), QStringLiteral("cust_no"), QStringLiteral("A001")), 0);
}

const RefusedFolder kRefused[] = {
    {"Cancelled", {}, true, {}},
    {"WithoutItems", {"T_Main.dbf"}, false, {"此目錄不是存放  QX3 專案的目錄!"}},
    {"WithoutCases", {"PROJECTS.DBF"}, false, {"此目錄不是存放  QX3 專案的目錄!"}},
    {"WithoutCustomer", {"customer.dbf"}, false, {"此目錄不是存放  QX3 專案的目錄!"}},
};

INSTANTIATE_TEST_SUITE_P(Folders, LegacyFolderRefused, ::testing::ValuesIn(kRefused),
                         [](const ::testing::TestParamInfo<RefusedFolder> &i) { return std::string(i.param.name); });

TEST_F(LegacyFolderFixture, ACustomerTableWithoutRowsImportsNothing)
{
    write(QStringLiteral("customer"), QStringLiteral("customer.dbf"), olderLayout(QStringLiteral("customer"), {}), {});
    common::ScriptedPrompter prompts;
    prompts.addChoice({legacy});
    bool shown = false;
    cases::append3(data.session, data.table(QStringLiteral("projects")), data.path(), folders,
                   [&](const QString &) { shown = true; });
    EXPECT_EQ(prompts.texts(), QStringList{QStringLiteral("轉入完成. ( 0/0)")});
    EXPECT_FALSE(shown);
    EXPECT_EQ(data.count(QStringLiteral("projects")), 0);
}

TEST_F(LegacyFolderFixture, ADamagedTableIsNamedAndNothingIsAdded)
{
    ASSERT_TRUE(hubTest::writeFile(legacy + QStringLiteral("t_bk.DBF"), QByteArray("not a table")));
    const base::Result<cases::LegacyImportResult> r = run();
    ASSERT_FALSE(r.ok());
    EXPECT_TRUE(r.error().contains(QStringLiteral("t_bk"), Qt::CaseInsensitive)) << r.error().toStdString();
    EXPECT_EQ(data.count(QStringLiteral("projects")), 0);
    EXPECT_EQ(data.count(QStringLiteral("customer"), QStringLiteral("cust_no"), QStringLiteral("A001")), 0);
}

} // namespace
