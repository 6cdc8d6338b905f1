/*
 * Runs a case document through opening, editing, saving and closing against a data folder that the
 * fixture prepares afresh for each test. A recording subclass stands in for the value rules, so
 * the tests see which rule ran on which item and in what order, not the calculated numbers. Many
 * tests work in rounds: one session saves the archive, the projects row is then edited directly,
 * and a later session opens the case to show what opening does with the difference. Rounds share
 * nothing but the archive and the tables on disk, and a document must be gone before the next
 * round opens the same case for editing.
 */
#include "editor/casedocument.h"
#include "editor/onelinerules.h"

#include "hubfixtures.h"

#include "cases/casefile.h"
#include "cases/datatable.h"
#include "common/recordid.h"
#include "db/session.h"
#include "db/table.h"
#include "setup/updsystem.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <unistd.h>

#include <gtest/gtest.h>

namespace {

using hubTest::DataFolder;

// The document with its value rules recorded: "type:rule" per call.
class RecordingDocument : public editor::CaseDocument
{
public:
    using editor::CaseDocument::CaseDocument;
    // One entry per rule call, in call order. Tests compare the whole list, so a repeated, missing
    // or reordered call fails them.
    QStringList calls;
    int repaged = 0;
    // Counts instead of paging, and reports success so that the save calling it can go on.
    base::Status repage() override { ++repaged; return base::ok(); }
    base::Status calc_bk_temp_adj() override { return record(QStringLiteral("bk_temp_adj")); }
    base::Status calc_bk_n(const QString &k) override { return record(QStringLiteral("bk_n_") + k); }
    base::Status calc_bk_pf(const QString &k) override { return record(QStringLiteral("bk_pf_") + k); }
    base::Status calc_tr_temp_adj() override { return record(QStringLiteral("tr_temp_adj")); }
    base::Status calc_tr_n(const QString &k) override { return record(QStringLiteral("tr_n_") + k); }
    base::Status calc_pf_n(const QString &k) override { return record(QStringLiteral("pf_n_") + k); }

private:
    base::Status record(const QString &rule)
    {
        calls << here() + rule;
        return base::ok();
    }
    // Reads eq_id from the row T_MAIN stands on at the moment of the call. The prefix therefore
    // proves that the document had moved to the right item before calling the rule:
    // "BK1:bk_temp_adj" means the pointer was on BK1. T_MAIN must be open in the session.
    QString here()
    {
        db::Table *m = caseSession().table(QStringLiteral("T_MAIN"));
        return m->value(QStringLiteral("eq_id")).toString().trimmed() + QLatin1Char(':');
    }
};

class CaseDocumentTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        common::setRecordIdFolder(folder.path());
        QString err;
        // A fatal failure in SetUp makes gtest skip the test body, so no test runs on a
        // half-prepared folder.
        ASSERT_TRUE(setup::updsystem(folder.path(), QString(), &err)) << err.toStdString();
        cust = folder.addCustomer(QStringLiteral("C1"), QStringLiteral("客戶一"));
        prj = folder.addCase(cust, QStringLiteral("114120001"));
        folders.tablesDir = folder.path();
        folders.tempDir = folder.temp();
        // Lower case on purpose: the document is expected to turn the file name into upper case by
        // itself, so ids joined as A1B2 go in as a1b2.dbz and come out as A1B2.DBZ. The name is
        // appended without a separator, so folder.path() has to end in one.
        dbz = folder.path() + (cust + prj).toLower() + QStringLiteral(".dbz");
    }
    // Opens the fixture's case and expects that to succeed, so a test of a failing open has to
    // build its document itself. The checks are EXPECT because gtest's ASSERT cannot be used in a
    // function that returns a value. The session must outlive the returned document, so callers
    // declare it first.
    std::unique_ptr<RecordingDocument> openDocument(db::DataSession &s, editor::OpenedCase *opened = nullptr)
    {
        s.settings().deletedHidden = true;
        auto doc = std::make_unique<RecordingDocument>(s, folders);
        const base::Result<editor::OpenedCase> r = doc->open(dbz);
        EXPECT_TRUE(r.ok()) << (r.ok() ? std::string() : r.error().toStdString());
        if (r.ok() && opened)
            *opened = *r;
        return doc;
    }
    // Edits the case row through the fixture's own table, outside any document session. SetUp adds
    // a single case, so the top row is the right one.
    void setCase(const QList<std::pair<QString, db::Value>> &values)
    {
        db::Table &p = folder.table(QStringLiteral("projects"));
        ASSERT_TRUE(p.goTop());
        ASSERT_TRUE(p.setValues(values)) << p.lastError().toStdString();
    }
    db::Value caseValue(const QString &field)
    {
        db::Table &p = folder.table(QStringLiteral("projects"));
        // The row may have been written through a session's table since the last read, so it is
        // refreshed before its value is taken.
        EXPECT_TRUE(p.refresh() && p.goTop());
        return p.value(field);
    }
    // Adds an item of type to the first child of the root.
    static void addItem(db::DataSession &s, const QString &eqId, int type)
    {
        db::Table *ol = s.table(QStringLiteral("ONELINE"));
        // In the default tree this is the MP node. Without a child, value(0) would give a default
        // row instead of failing.
        const QString node = editor::childrenOf(editor::nodeRows(*ol), QStringLiteral("_000000000")).value(0).id;
        db::Table *m = s.table(QStringLiteral("T_MAIN"));
        ASSERT_TRUE(m->appendValues({{QStringLiteral("id"), node}, {QStringLiteral("eq_id"), eqId},
                                     {QStringLiteral("t_type"), type}, {QStringLiteral("ckt_no"), 1}}));
    }

    DataFolder folder;
    QString cust, prj, dbz;
    cases::CaseFileFolders folders;
};

TEST_F(CaseDocumentTest, WithoutAFileOpensTheDefaultTreeMarkedAndItsSaveWritesTheFile)
{
    db::DataSession s;
    editor::OpenedCase opened;
    auto doc = openDocument(s, &opened);
    // No archive exists yet, but opening still succeeds and supplies a tree of two nodes, the root
    // and MP.
    EXPECT_TRUE(opened.changed);   // the customer's first editing sets its print flags
    EXPECT_FALSE(opened.readOnly);
    EXPECT_TRUE(opened.messages.isEmpty());
    EXPECT_EQ(doc->cust_id, cust);
    EXPECT_EQ(doc->prj_id, prj);
    EXPECT_EQ(doc->prj_no, QStringLiteral("114120001"));
    EXPECT_EQ(QFileInfo(doc->dbz).fileName(), (cust + prj).toUpper() + QStringLiteral(".DBZ"));
    const QList<editor::NodeRow> rows = editor::nodeRows(*s.table(QStringLiteral("ONELINE")));
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(editor::childrenOf(rows, QStringLiteral("_000000000")).value(0).name, QStringLiteral("MP"));
    db::Table &c = folder.table(QStringLiteral("customer"));
    ASSERT_TRUE(c.refresh());
    // Only the two lowest bits are checked; a value of 7 would pass as well as 3.
    EXPECT_EQ(int(c.value(QStringLiteral("prt_flag0")).toDouble()) & 3, 3);
    EXPECT_EQ(s.current()->alias().toLower(), QStringLiteral("projects"));

    ASSERT_TRUE(doc->save().ok());
    EXPECT_EQ(doc->repaged, 1);
    EXPECT_TRUE(QFileInfo::exists(doc->dbz));
    // The first document has to go before the case is opened again, since a case that is still
    // held opens read only.
    doc.reset();

    db::DataSession again;
    editor::OpenedCase second;
    auto reopened = openDocument(again, &second);
    // The print flags were set in the first round, so this opening finds nothing left to change.
    EXPECT_FALSE(second.changed);
    EXPECT_EQ(editor::nodeRows(*again.table(QStringLiteral("ONELINE"))).size(), 2);
}

TEST_F(CaseDocumentTest, WithAFileTheTreeComesBackAsSaved)
{
    {
        db::DataSession s;
        auto doc = openDocument(s);
        const base::Result<QString> id = editor::addNode(s, QStringLiteral("_000000000"), 1, common::newId);
        ASSERT_TRUE(id.ok());
        ASSERT_TRUE(doc->save().ok());
    }
    db::DataSession s;
    auto doc = openDocument(s);
    QStringList names;
    for (const editor::NodeRow &r : editor::childrenOf(editor::nodeRows(*s.table(QStringLiteral("ONELINE"))),
                                                       QStringLiteral("_000000000")))
        names << r.name;
    EXPECT_EQ(names, (QStringList{QStringLiteral("MP"), QStringLiteral("TR?")}));
}

// A temp that differs from temp_old is what sets off the recalculation. The save then stores temp
// in temp_old, so 28 against 27 recomputes once and the next opening compares 28 with 28 and
// leaves the items alone.
TEST_F(CaseDocumentTest, ChangedTemperatureRewritesTheItemsAndRecomputesOnce)
{
    {
        db::DataSession s;
        auto doc = openDocument(s);
        addItem(s, QStringLiteral("BK1"), 1);
        addItem(s, QStringLiteral("TR1"), 7);
        addItem(s, QStringLiteral("RX1"), 14);
        ASSERT_TRUE(doc->save().ok());
        // Neither the first opening nor the save runs a value rule while the temperature is
        // unchanged.
        EXPECT_TRUE(doc->calls.isEmpty());
    }
    setCase({{QStringLiteral("temp"), 28}, {QStringLiteral("temp_old"), 27}, {QStringLiteral("tester"), QStringLiteral("王大明")},
             {QStringLiteral("weather"), QStringLiteral("晴")}, {QStringLiteral("wet"), 70}});
    {
        db::DataSession s;
        editor::OpenedCase opened;
        auto doc = openDocument(s, &opened);
        EXPECT_TRUE(doc->tempChanged);
        EXPECT_TRUE(opened.changed);
        // Items come in table order, each with its temperature adjustment ahead of the rules that
        // follow. Type 1 gets the bk rules and type 7 the tr and pf rules; RX1 of type 14 gets
        // none, though its tester, temp and wet are still rewritten.
        const QStringList expected{QStringLiteral("BK1:bk_temp_adj"), QStringLiteral("BK1:bk_n_rstuvwabc"),
                                   QStringLiteral("BK1:bk_pf_rstuvw123"), QStringLiteral("TR1:tr_temp_adj"),
                                   QStringLiteral("TR1:tr_n_rst"), QStringLiteral("TR1:pf_n_1234")};
        EXPECT_EQ(doc->calls, expected);
        db::Table *m = s.table(QStringLiteral("T_MAIN"));
        int items = 0;
        for (bool on = m->goTop(); on && !m->eof(); on = m->skip(), ++items) {
            EXPECT_EQ(m->value(QStringLiteral("tester")).toString().trimmed(), QStringLiteral("王大明"));
            EXPECT_EQ(m->value(QStringLiteral("temp")).toDouble(), 28);
            EXPECT_EQ(m->value(QStringLiteral("wet")).toDouble(), 70);
            // addItem leaves prj_id unset, so this value does not come from the test's own row.
            EXPECT_EQ(m->value(QStringLiteral("prj_id")).toString().trimmed(), prj);
        }
        // Guards the loop: with an empty table it would check nothing and still pass.
        EXPECT_EQ(items, 3);
        ASSERT_TRUE(doc->save().ok());
    }
    EXPECT_EQ(caseValue(QStringLiteral("temp_old")).toDouble(), 28);
    db::DataSession s;
    editor::OpenedCase opened;
    auto doc = openDocument(s, &opened);
    EXPECT_FALSE(opened.changed);
    EXPECT_TRUE(doc->calls.isEmpty());
}

TEST_F(CaseDocumentTest, DateFlagSetsTheItemDatesOnceNotAgainAfterASave)
{
    {
        db::DataSession s;
        auto doc = openDocument(s);
        addItem(s, QStringLiteral("BK1"), 1);
        ASSERT_TRUE(doc->save().ok());
    }
    setCase({{QStringLiteral("b_date"), QDate(2025, 3, 4)}, {QStringLiteral("flag"), 2}});
    // An empty table gives an invalid date, which equals neither of the dates used here.
    auto itemDate = [](db::DataSession &s) {
        db::Table *m = s.table(QStringLiteral("T_MAIN"));
        return m->goTop() ? m->value(QStringLiteral("t_date")).toDate() : QDate();
    };
    {
        db::DataSession s;
        editor::OpenedCase opened;
        auto doc = openDocument(s, &opened);
        EXPECT_TRUE(opened.changed);
        EXPECT_EQ(itemDate(s), QDate(2025, 3, 4));
        ASSERT_TRUE(doc->save().ok());
    }
    // The save clears the two low bits of flag, which is what keeps the next opening from setting
    // the dates again.
    EXPECT_EQ(int(caseValue(QStringLiteral("flag")).toDouble()) & 3, 0);
    // The case now says 6 May, but without the flag the item must still show 4 March.
    setCase({{QStringLiteral("b_date"), QDate(2025, 5, 6)}});   // no flag: the items keep theirs
    db::DataSession s;
    editor::OpenedCase opened;
    auto doc = openDocument(s, &opened);
    EXPECT_FALSE(opened.changed);
    EXPECT_EQ(itemDate(s), QDate(2025, 3, 4));
}

TEST_F(CaseDocumentTest, UnreadableFileIsNamedAndNothingIsWritten)
{
    const QString file = folder.path() + (cust + prj).toUpper() + QStringLiteral(".DBZ");
    ASSERT_TRUE(hubTest::writeFile(file, "not an archive"));
    db::DataSession s;
    RecordingDocument doc(s, folders);
    const base::Result<editor::OpenedCase> r = doc.open(dbz);
    ASSERT_FALSE(r.ok());
    EXPECT_TRUE(r.error().contains((cust + prj).toUpper())) << r.error().toStdString();
    EXPECT_EQ(hubTest::readFile(file), QByteArray("not an archive"));
    db::Table &c = folder.table(QStringLiteral("customer"));
    ASSERT_TRUE(c.refresh());
    // A successful opening sets bits here, so zero shows that the failed one left the customer row
    // alone.
    EXPECT_EQ(int(c.value(QStringLiteral("prt_flag0")).toDouble()), 0);
}

TEST_F(CaseDocumentTest, FailedSaveKeepsTheFileAndTheCaseRow)
{
    db::DataSession s;
    auto doc = openDocument(s);
    ASSERT_TRUE(doc->save().ok());
    const QByteArray good = hubTest::readFile(doc->dbz);
    // Values a successful save would replace: it would leave temp_old at 30 and the low bits of
    // flag at 0. Finding 29 and 1 afterwards shows that the row was not touched.
    setCase({{QStringLiteral("temp"), 30}, {QStringLiteral("temp_old"), 29}, {QStringLiteral("flag"), 1}});
    // The backup folder cannot be made: a file stands in its place (this fails for root too).
    QDir(folder.path() + QStringLiteral("BAK")).removeRecursively();
    ASSERT_TRUE(hubTest::writeFile(folder.path() + QStringLiteral("BAK"), "x"));
    // Makes the tree differ from the saved one, so an archive written in spite of the error would
    // not match the earlier bytes.
    ASSERT_TRUE(editor::addNode(s, QStringLiteral("_000000000"), 2, common::newId).ok());
    EXPECT_FALSE(doc->save().ok());
    EXPECT_EQ(hubTest::readFile(doc->dbz), good);
    EXPECT_EQ(caseValue(QStringLiteral("temp_old")).toDouble(), 29);
    EXPECT_EQ(int(caseValue(QStringLiteral("flag")).toDouble()), 1);
}

// A data folder the user may not write: the save fails and the case row keeps its values. An
// administrator writes there all the same, so the test needs an ordinary user.
TEST_F(CaseDocumentTest, ReadOnlyDataFolderFailsTheSave)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "the administrator writes into read-only folders";
    setCase({{QStringLiteral("temp"), 30}, {QStringLiteral("temp_old"), 29}});
    db::DataSession s;
    auto doc = openDocument(s);
    const QFileDevice::Permissions before = QFile::permissions(folder.path());
    // The owner may still list and enter the folder but cannot create files in it.
    ASSERT_TRUE(QFile::setPermissions(folder.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    // The result is kept and the permissions are put back before anything is checked, so the
    // folder is usable again whatever the outcome.
    const base::Status saved = doc->save();
    (void)QFile::setPermissions(folder.path(), before);
    EXPECT_FALSE(saved.ok());
    EXPECT_FALSE(QFileInfo::exists(doc->dbz));
    EXPECT_EQ(caseValue(QStringLiteral("temp_old")).toDouble(), 29);
}

TEST_F(CaseDocumentTest, ACaseHeldByAnotherEditorOpensReadOnlyAndRefusesItsSave)
{
    editor::CaseLock other;
    ASSERT_EQ(other.take(dbz).ok(), true);
    // ok() only says that the attempt itself went through; whether the lock was obtained is a
    // separate answer, as the refused attempt further down shows with ok() true and a value of
    // false.
    ASSERT_TRUE(other.held());
    {
        db::DataSession s;
        editor::OpenedCase opened;
        auto doc = openDocument(s, &opened);
        EXPECT_TRUE(opened.readOnly);
        // The same first opening without the other lock reports a change, so read only also means
        // that nothing is marked for saving.
        EXPECT_FALSE(opened.changed);
        EXPECT_EQ(opened.messages, QStringList{editor::heldElsewhereText()});
        const base::Status saved = doc->save();
        ASSERT_FALSE(saved.ok());
        EXPECT_EQ(saved.error(), editor::readOnlySaveText());
        EXPECT_FALSE(QFileInfo::exists(doc->dbz));
    }
    other.release();
    db::DataSession s;
    editor::OpenedCase opened;
    auto doc = openDocument(s, &opened);
    EXPECT_FALSE(opened.readOnly);
    // While this one holds it, the next one is shut out; closing lets go.
    editor::CaseLock next;
    const base::Result<bool> taken = next.take(dbz);
    ASSERT_TRUE(taken.ok());
    EXPECT_FALSE(*taken);
    doc->closeCase();
    const base::Result<bool> after = next.take(dbz);
    ASSERT_TRUE(after.ok());
    EXPECT_TRUE(*after);
}

TEST_F(CaseDocumentTest, DamagedCaseIsHungOnTheRootWithOneMessage)
{
    {
        db::DataSession s;
        auto doc = openDocument(s);
        db::Table *ol = s.table(QStringLiteral("ONELINE"));
        // A node whose parent id is not in the tree. The item below has the same trouble: its id
        // names a node that does not exist.
        ASSERT_TRUE(ol->appendValues({{QStringLiteral("id"), QStringLiteral("LOST000001")},
                                      {QStringLiteral("id_priv"), QStringLiteral("GONE000001")},
                                      {QStringLiteral("id_type"), 2}, {QStringLiteral("ckt_no"), 1},
                                      {QStringLiteral("name"), QStringLiteral("LOST")}}));
        db::Table *m = s.table(QStringLiteral("T_MAIN"));
        ASSERT_TRUE(m->appendValues({{QStringLiteral("id"), QStringLiteral("GONE000002")},
                                     {QStringLiteral("eq_id"), QStringLiteral("ITEM000001")},
                                     {QStringLiteral("t_type"), 24}}));
        // Written as it stands: the save itself does not repair.
        ASSERT_TRUE(doc->save().ok());
    }
    db::DataSession s;
    editor::OpenedCase opened;
    auto doc = openDocument(s, &opened);
    EXPECT_TRUE(opened.changed);
    // One node and one item were moved, and both are reported in a single message.
    EXPECT_EQ(opened.messages, QStringList{editor::reattachedText({1, 1})});
    const QList<editor::NodeRow> rows = editor::nodeRows(*s.table(QStringLiteral("ONELINE")));
    EXPECT_EQ(editor::findNode(rows, QStringLiteral("LOST000001"))->parent, QStringLiteral("_000000000"));
    db::Table *m = s.table(QStringLiteral("T_MAIN"));
    ASSERT_TRUE(m->goTop());
    EXPECT_EQ(m->value(QStringLiteral("id")).toString().trimmed(), QStringLiteral("_000000000"));
}

TEST_F(CaseDocumentTest, CloseRemovesTheUnpackingFolder)
{
    db::DataSession s;
    auto doc = openDocument(s);
    ASSERT_TRUE(doc->save().ok());
    doc.reset();
    db::DataSession again;
    auto reopened = openDocument(again);
    const QString staging = cases::caseStagingFolder(folders.tempDir, reopened->dbz);
    // Created by hand so that the check after closing cannot pass merely because the folder was
    // never there.
    QDir().mkpath(staging);
    reopened->closeCase();
    EXPECT_FALSE(QFileInfo::exists(staging));
}

} // namespace
