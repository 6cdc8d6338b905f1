/*
 * Checks the managers for case files and quotation files: the list of a year, then backup,
 * deletion, restoring and the print cursor. Each test works on a temporary data folder with two
 * customers and a separate backup folder, so it can compare table rows and file bytes on both
 * sides. Backup writes a companion table beside each copied file, and restoring uses that
 * companion to bring back rows that have gone. Questions about overwriting go to a scripted
 * prompter, which gives prepared answers and records what was asked.
 */
#include "cases/filemanagers.h"

#include "cases/casefile.h"
#include "common/prompt.h"
#include "db/big5.h"
#include "db/copy.h"
#include "platform/ziparchive.h"
#include "hubfixtures.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

using namespace cases;
using hubTest::readFile;
using hubTest::writeFile;

constexpr int kYear = 114;   // 2025

// A data folder with customers, cases and case files, and a backup folder beside it.
class FileManagers : public ::testing::Test
{
protected:
    // c1 gets the higher customer number, so storage order and number order differ and a missing
    // sort shows up. The places are written afterwards because addCustomer takes a number and a
    // name but no place.
    void SetUp() override
    {
        ASSERT_TRUE(data.ok);
        folders.tablesDir = data.path();
        folders.tempDir = data.temp();
        backup = data.outside();
        c1 = data.addCustomer(QStringLiteral("C002"), QStringLiteral("甲公司"));
        c2 = data.addCustomer(QStringLiteral("C001"), QStringLiteral("乙公司"));
        setField(QStringLiteral("customer"), QStringLiteral("cust_id"), c1, QStringLiteral("place"), db::Value(QStringLiteral("甲廠")));
        setField(QStringLiteral("customer"), QStringLiteral("cust_id"), c2, QStringLiteral("place"), db::Value(QStringLiteral("乙廠")));
    }

    // Adds a case and returns its id; an invalid date leaves b_date empty. With withFile, a case
    // file named after the customer id and the case id is made in the data folder. cust may be an
    // id that no customer has, provided no file is asked for.
    QString addCase(const QString &cust, const QString &no, const QDate &date, bool withFile)
    {
        const QString id = data.addCase(cust, no);
        setField(QStringLiteral("projects"), QStringLiteral("prj_id"), id, QStringLiteral("b_date"), db::Value(date));
        if (withFile) {
            const base::Status st = updatedbzcp(data.path() + cust + id + QStringLiteral(".dbz"), folders);
            EXPECT_TRUE(st.ok()) << st.error().toStdString();
        }
        return id;
    }
    // Changes one field of the first row whose key matches. Tests also use it on the key field
    // itself: giving a row another id makes it vanish for the code under test without deleting it.
    void setField(const QString &table, const QString &keyField, const QString &key, const QString &field, const db::Value &v)
    {
        db::Table &t = data.table(table);
        for (bool more = t.goTop(); more; more = t.skip())
            if (cases::fieldText(t, keyField) == key) {
                EXPECT_TRUE(t.setValue(field, v)) << t.lastError().toStdString();
                // Leaving here keeps the failure below for keys that were not found. Otherwise a
                // mistyped key would let a test go on with unchanged data.
                return;
            }
        ADD_FAILURE() << "no row " << key.toStdString();
    }
    // Reads the list of the year from the data folder anew on each call, so it can be called again
    // after a delete or restore to see the effect. An error is recorded and gives an empty list.
    QList<CaseFileRow> rows()
    {
        const auto r = caseFileRows(data.path(), kYear);
        EXPECT_TRUE(r.ok()) << r.error().toStdString();
        return r.valueOr({});
    }
    static QStringList numbers(const QList<CaseFileRow> &rows)
    {
        QStringList out;
        for (const CaseFileRow &r : rows)
            out << r.prjNo;
        return out;
    }

    hubTest::DataFolder data;
    CaseFileFolders folders;
    // File names are appended to this directly, so it has to end with a separator.
    QString backup;
    QString c1, c2;
};

// The dates sit on the edges of the year: 1 January and 31 December 2025 belong to 114, and 31
// December 2024 does not. Cases without a date or without a stored customer are left out, and the
// rest come by case number, not in the order they were added.
TEST_F(FileManagers, YearListLeavesOutEmptyDatesMissingCustomersAndOtherYears)
{
    addCase(c1, QStringLiteral("114003"), QDate(2025, 3, 1), false);
    addCase(c2, QStringLiteral("114001"), QDate(2025, 12, 31), false);
    addCase(c1, QStringLiteral("114002"), QDate(2025, 1, 1), false);
    addCase(c1, QStringLiteral("113001"), QDate(2024, 12, 31), false);
    addCase(c1, QStringLiteral("114009"), QDate(), false);
    addCase(QStringLiteral("_NOSUCHCUS"), QStringLiteral("114008"), QDate(2025, 5, 5), false);
    const QList<CaseFileRow> list = rows();
    EXPECT_EQ(numbers(list), QStringList({"114001", "114002", "114003"}));
    ASSERT_EQ(list.size(), 3);
    EXPECT_EQ(list.at(0).custNo, QStringLiteral("C001"));
    EXPECT_EQ(list.at(0).place, QStringLiteral("乙廠"));
    EXPECT_EQ(list.at(0).fileName(), c2 + list.at(0).prjId + QStringLiteral(".dbz"));
    // The fallback is a list with one blank row, so a call that failed would not pass for an empty
    // year.
    EXPECT_TRUE(caseFileRows(data.path(), 120).valueOr({{}}).isEmpty());
}

// Two of three cases have a file. The one without is counted as missing, which is not a failure,
// and does not stop the case after it from being backed up.
TEST_F(FileManagers, BackupCountsMissingFilesAndWritesTheCaseRowBeside)
{
    const QString p1 = addCase(c1, QStringLiteral("114001"), QDate(2025, 2, 1), true);
    addCase(c1, QStringLiteral("114002"), QDate(2025, 2, 2), false);
    const QString p3 = addCase(c2, QStringLiteral("114003"), QDate(2025, 2, 3), true);
    const QList<CaseFileRow> list = rows();
    ASSERT_EQ(list.size(), 3);
    // The live customer changes after the case file was written: the backup carries the change.
    setField(QStringLiteral("customer"), QStringLiteral("cust_id"), c1, QStringLiteral("customer"), db::Value(QStringLiteral("甲新名")));
    const BackupCount count = backupCaseFiles(list, backup, folders);
    EXPECT_EQ(count.done, 2);
    // Holds positions in the list that was passed in, starting at 0. Position 1 is 114002, the
    // case without a file.
    EXPECT_EQ(count.missing, QList<int>({1}));
    EXPECT_TRUE(count.failed.isEmpty()) << count.failed.join(' ').toStdString();
    EXPECT_EQ(backupMessage(count), QStringLiteral("2個檔案 備份完成!\r1個檔案 沒有測試資料或檔案遺失!"));
    EXPECT_TRUE(QFileInfo::exists(backup + c1 + p1 + ".dbz"));
    EXPECT_TRUE(QFileInfo::exists(backup + c2 + p3 + ".dbz"));
    const auto members = platform::ZipArchive::readAll(backup + c1 + p1 + ".dbz");
    ASSERT_TRUE(members.ok());
    bool renewed = false;
    // The member's bytes are searched for the new name in Big5, the encoding of the table, which
    // avoids unpacking and opening it. The name is compared in capitals because its case is not
    // fixed.
    for (const auto &m : *members)
        renewed |= m.name.toUpper() == "CUSTOMER.DBF" && m.data.contains(db::toBig5(QStringLiteral("甲新名")));
    EXPECT_TRUE(renewed);
    // The companion is opened in a session of its own. It must hold just the row of its case, with
    // as many fields as the projects table has, so that restoring can put the row back.
    db::DataSession s;
    QString err;
    db::Table *companion = s.open(backup + c1 + p1 + ".DBF", "c", &err);
    ASSERT_TRUE(companion) << err.toStdString();
    ASSERT_TRUE(companion->goTop());
    EXPECT_EQ(companion->recordCount(), 1);
    EXPECT_EQ(cases::fieldText(*companion, "prj_no"), QStringLiteral("114001"));
    EXPECT_EQ(companion->structure().fields().size(), data.table("projects").structure().fields().size());

    // An empty list is valid and gives a count of 0. The second sentence of the message is dropped
    // when no file is missing.
    EXPECT_EQ(backupMessage(backupCaseFiles({}, backup, folders)), QStringLiteral("0個檔案 備份完成!"));
}

// The stored path gets a closing "/" even when the folder is given without one, and the file holds
// nothing after it. Reading gives empty text when the ini file is missing, and also when the
// folder it names no longer exists, so a stale path is not offered.
TEST(BackupFolderMemory, IsTheFolderWithItsSeparatorAndNoLineEnd)
{
    QTemporaryDir dir;
    const QString ini = dir.filePath("bkup_dir.ini");
    const QString folder = dir.filePath("備份");
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(rememberBackupFolder(ini, folder).ok());
    EXPECT_EQ(readFile(ini), (folder + "/").toUtf8());
    EXPECT_EQ(rememberedBackupFolder(ini), folder + "/");
    ASSERT_TRUE(QDir(folder).removeRecursively());
    EXPECT_EQ(rememberedBackupFolder(ini), QString());
    EXPECT_EQ(rememberedBackupFolder(dir.filePath("none.ini")), QString());
}

// Runs the whole round: back up, delete, restore. Case 114002 has no file, so its row is deleted
// like the others but cannot come back, which the last check confirms.
TEST_F(FileManagers, BackupDeleteRestoreBringsTheCaseBack)
{
    const QString p1 = addCase(c1, QStringLiteral("114001"), QDate(2025, 2, 1), true);
    const QString p2 = addCase(c2, QStringLiteral("114002"), QDate(2025, 2, 2), false);
    const QString p3 = addCase(c2, QStringLiteral("114003"), QDate(2025, 2, 3), true);
    QList<CaseFileRow> list = rows();
    ASSERT_TRUE(backupCaseFiles(list, backup, folders).failed.isEmpty());
    // Kept for comparison with the copy that the delete must leave in the BAK folder. The
    // assertion makes sure that two empty results cannot pass as equal.
    const QByteArray saved = readFile(existingCaseFile(data.path() + c1 + p1 + ".dbz"));
    ASSERT_FALSE(saved.isEmpty());

    // Deleted last to first; the row without a file counts as well.
    std::reverse(list.begin(), list.end());
    // Removes the case rows and moves their files to BAK. The customers stay, hence the count of 2
    // below.
    const DeleteCount deleted = deleteCaseFiles(list, data.path());
    EXPECT_EQ(deleted.done, 3);
    EXPECT_EQ(deleteMessage(deleted), QStringLiteral("3個檔案 刪除完成!"));
    EXPECT_TRUE(rows().isEmpty());
    EXPECT_EQ(existingCaseFile(data.path() + c1 + p1 + ".dbz"), QString());
    EXPECT_EQ(readFile(existingCaseFile(data.path() + "BAK/" + c1 + p1 + ".dbz")), saved);
    EXPECT_EQ(data.count("customer"), 2);

    // The customer went meanwhile too: it comes back as a row holding its id.
    setField(QStringLiteral("customer"), QStringLiteral("cust_id"), c1, QStringLiteral("cust_id"), db::Value(QStringLiteral("_GONE00000")));
    // No answers are queued, and none may be needed: the files are gone from the data folder, so
    // there is nothing to overwrite.
    common::ScriptedPrompter prompts;
    const RestoreCount restored =
        restoreCaseFiles({backup + c1 + p1 + ".dbz", backup + c2 + p3 + ".dbz"}, folders);
    EXPECT_EQ(restored.done, 2);
    EXPECT_TRUE(prompts.prompts().isEmpty());
    EXPECT_EQ(restoreMessage(restored, QStringLiteral("個檔案抄回完成!")), QStringLiteral("2 個檔案抄回完成!"));
    EXPECT_EQ(readFile(existingCaseFile(data.path() + c1 + p1 + ".dbz")), readFile(existingCaseFile(backup + c1 + p1 + ".dbz")));
    EXPECT_EQ(data.count("customer", "cust_id", c1), 1);
    // The customer row that was brought back holds its id but no number. The renamed row still has
    // its number C002, so exactly one row has an empty cust_no.
    EXPECT_EQ(data.count("customer", "cust_no", QString()), 1);
    EXPECT_EQ(numbers(rows()), QStringList({"114001", "114003"}));
    EXPECT_EQ(data.count("projects", "prj_id", p2), 0);
}

struct RestoreCase
{
    const char *name;
    const char *fileName;     // "*" stands for the case's own name
    bool existing;            // the data folder holds the file already
    common::Answer answer;    // to the overwrite question
    bool garbage;             // the incoming file is not an archive
    bool companion;           // a companion with the case row stands beside it
    int done;
    // The incoming file must stand in the data folder afterwards. This is true for a new file as
    // well as for one that took the place of another.
    bool replaced;
    bool refused;
};

class CaseRestore : public FileManagers, public ::testing::WithParamInterface<RestoreCase>
{
};

// Backs up one case, bends the incoming file, the companion and the data folder as the parameter
// says, and restores that one file. It then checks the counts, the question asked, the files and
// the case row.
TEST_P(CaseRestore, TakesOnlyWhatItShould)
{
    const RestoreCase &c = GetParam();
    const QString p1 = addCase(c1, QStringLiteral("114001"), QDate(2025, 2, 1), true);
    const QString own = c1 + p1 + ".dbz";
    ASSERT_TRUE(backupCaseFiles(rows(), backup, folders).failed.isEmpty());
    const QString name = QString::fromLatin1(c.fileName) == "*" ? own : QString::fromLatin1(c.fileName);
    const QString incoming = backup + name;
    // For the cases about names, the valid backup is copied under another name, so that the name
    // alone can be the reason for refusing it.
    if (name != own) {
        ASSERT_TRUE(QFile::copy(backup + own, incoming));
    }
    if (c.garbage) {
        ASSERT_TRUE(writeFile(incoming, "PK not really"));
    }
    if (!c.companion) {
        ASSERT_TRUE(QFile::remove(backup + c1 + p1 + ".DBF"));
    }
    const QByteArray before = "the case as it stands";
    // Takes away the case file that addCase made, so that existing alone decides whether there is
    // something to overwrite. The plain text written below is easy to tell from the incoming
    // archive.
    QFile::remove(existingCaseFile(data.path() + own));
    if (c.existing) {
        ASSERT_TRUE(writeFile(data.path() + name, before));
    }
    // The case row is gone: a companion brings it back.
    setField(QStringLiteral("projects"), QStringLiteral("prj_id"), p1, QStringLiteral("prj_id"), db::Value(QStringLiteral("_MOVED0000")));

    // The prompter is not passed to restoreCaseFiles; it receives the questions simply by being
    // alive during the call. It must therefore be created before the call.
    common::ScriptedPrompter prompts({c.answer});
    const RestoreCount count = restoreCaseFiles({incoming}, folders);
    EXPECT_EQ(count.done, c.done);
    EXPECT_EQ(!count.refused.isEmpty(), c.refused);
    const QString message = restoreMessage(count, QStringLiteral("個檔案抄回完成!"));
    EXPECT_TRUE(message.startsWith(QString::number(c.done) + " 個檔案抄回完成!")) << message.toStdString();
    if (c.refused) {
        EXPECT_TRUE(message.contains(name)) << message.toStdString();
    }
    // A file with a refused name must not lead to a question. An unreadable archive does lead to
    // one when a file exists, although nothing is replaced even after Ok.
    const bool asked = c.existing && !c.refused;
    ASSERT_EQ(prompts.prompts().size(), asked ? 1 : 0);
    if (asked) {
        // The customer row supplies the number and place. No case number follows 案號: at this
        // point, where the case row is gone.
        EXPECT_EQ(prompts.prompts().at(0).text, QStringLiteral("C002 甲廠 案號:檔案已經存在，要覆蓋嗎?"));
    }
    if (c.replaced) {
        EXPECT_EQ(readFile(data.path() + name), readFile(incoming));
        if (c.existing) {
            // The file that was replaced goes to BAK under its base name in capitals with the
            // ending .BAK, so the state before the restore can still be recovered.
            EXPECT_EQ(readFile(data.path() + "BAK/" + QFileInfo(name).completeBaseName().toUpper() + ".BAK"), before);
        }
    } else if (c.existing) {
        EXPECT_EQ(readFile(data.path() + name), before);
    } else {
        EXPECT_FALSE(QFileInfo::exists(data.path() + name));
    }
    // The row returns only if there is a companion and the file itself was restored. A skipped or
    // unreadable file must leave the projects table alone.
    EXPECT_EQ(data.count("projects", "prj_id", p1), c.companion && c.done ? 1 : 0);
    // Nothing half-written is left in the data folder.
    EXPECT_TRUE(QDir(data.path()).entryList({"*.tmp"}, QDir::Files).isEmpty());
}

using common::Answer;
// Rows that expect no question still carry an answer. Where a new file is to be restored it is
// Cancel, so an unexpected question would also change the count. The .zip name has two ids of the
// right length, which leaves the extension as the reason for refusing it.
const RestoreCase kRestoreCases[] = {
    {"NewFileAsksNothing", "*", false, Answer::Cancel, false, false, 1, true, false},
    {"NewFileWithCompanionBringsTheRow", "*", false, Answer::Cancel, false, true, 1, true, false},
    {"ExistingAnsweredOkIsReplacedAndKept", "*", true, Answer::Ok, false, true, 1, true, false},
    {"ExistingAnsweredCancelIsSkipped", "*", true, Answer::Cancel, false, true, 0, false, false},
    {"UnreadableArchiveReplacesNothing", "*", true, Answer::Ok, true, true, 0, false, false},
    {"UnreadableNewArchiveIsNotCopied", "*", false, Answer::Ok, true, false, 0, false, false},
    {"NameOfNoRecordIsRefused", "backup.dbz", false, Answer::Ok, false, false, 0, false, true},
    {"ShortNameIsRefused", "_C00000001.dbz", false, Answer::Ok, false, false, 0, false, true},
    {"OtherExtensionIsRefused", "_C00000001_P00000001.zip", false, Answer::Ok, false, false, 0, false, true},
};

INSTANTIATE_TEST_SUITE_P(Cases, CaseRestore, ::testing::ValuesIn(kRestoreCases),
                         [](const auto &info) { return std::string(info.param.name); });

// Covers two companions that must not be read in full: one with an additional row of another case,
// and one whose key field has another width than the table's.
TEST_F(FileManagers, CompanionRowsOfOtherCasesAndOtherLayoutsAreNotAppended)
{
    const QString p1 = addCase(c1, QStringLiteral("114001"), QDate(2025, 2, 1), true);
    const QString p2 = addCase(c1, QStringLiteral("114002"), QDate(2025, 2, 2), true);
    ASSERT_TRUE(backupCaseFiles(rows(), backup, folders).failed.isEmpty());
    // The companion of p1 also holds p2's row.
    {
        // The inner scope ends this session, and closes its table, before restoreCaseFiles reads
        // the same file.
        db::DataSession s;
        QString err;
        db::Table *companion = s.open(backup + c1 + p1 + ".DBF", "c", &err);
        ASSERT_TRUE(companion) << err.toStdString();
        ASSERT_TRUE(companion->appendValues({{"prj_id", db::Value(p2)}, {"cust_id", db::Value(c1)}}));
    }
    // Both case rows are put out of reach, so the counts below depend on what the restore appends
    // and not on rows that were there before.
    setField(QStringLiteral("projects"), QStringLiteral("prj_id"), p1, QStringLiteral("prj_id"), db::Value(QStringLiteral("_MOVED0001")));
    setField(QStringLiteral("projects"), QStringLiteral("prj_id"), p2, QStringLiteral("prj_id"), db::Value(QStringLiteral("_MOVED0002")));
    common::ScriptedPrompter prompts({Answer::Ok});
    const RestoreCount one = restoreCaseFiles({backup + c1 + p1 + ".dbz"}, folders);
    ASSERT_EQ(one.done, 1) << one.failed.join(' ').toStdString();
    EXPECT_EQ(data.count("projects", "prj_id", p1), 1);
    EXPECT_EQ(data.count("projects", "prj_id", p2), 0);

    // A companion whose key fields differ from the table's is not read into it.
    {
        db::DataSession s;
        db::FieldDef f;
        f.name = "PRJ_ID";
        f.width = 20;
        QString err;
        db::Table *cur = s.createCursor("x", db::Structure({f}), {}, &err);
        ASSERT_TRUE(cur && cur->appendValues({{"prj_id", db::Value(p2)}}));
        // Replaces the companion written by the backup with a table whose PRJ_ID is 20 wide.
        ASSERT_TRUE(db::copyToFile(*cur, backup + c1 + p2 + ".DBF", &err)) << err.toStdString();
    }
    // The file of p2 is still in the data folder, so this second restore asks as well and needs an
    // answer of its own.
    prompts.addAnswer(Answer::Ok);
    const RestoreCount other = restoreCaseFiles({backup + c1 + p2 + ".dbz"}, folders);
    EXPECT_EQ(other.done, 1);   // the file itself is restored
    EXPECT_TRUE(other.failed.isEmpty());
    // A companion that does not fit gives a note, not a failure. The file counts as done, and the
    // message ends with the note so that the user learns the row was not brought back.
    ASSERT_EQ(other.notes.size(), 1);
    EXPECT_TRUE(restoreMessage(other, "個檔案抄回完成!").endsWith(other.notes.first()));
    EXPECT_EQ(data.count("projects", "prj_id", p2), 0);
}

// The list arrives by case number, so 114001 of C002 would come first; the print cursor puts both
// cases of C001 before it. datesz holds the date as ROC text, 114/02/01 for 1 February 2025.
TEST_F(FileManagers, PrintCursorRunsByCustomerNumberThenCaseNumber)
{
    addCase(c1, QStringLiteral("114001"), QDate(2025, 2, 1), false);
    addCase(c2, QStringLiteral("114003"), QDate(2025, 2, 3), false);
    addCase(c2, QStringLiteral("114002"), QDate(2025, 2, 2), false);
    db::DataSession s;
    ASSERT_TRUE(fillCaseFilePrint(s, rows()).ok());
    db::Table *w = s.table("PrintWork");
    ASSERT_TRUE(w);
    QStringList order;
    for (bool more = w->goTop(); more; more = w->skip())
        order << cases::fieldText(*w, "cust_no") + "/" + cases::fieldText(*w, "prj_no") + "/" + cases::fieldText(*w, "datesz");
    EXPECT_EQ(order, QStringList({"C001/114002/114/02/02", "C001/114003/114/02/03", "C002/114001/114/02/01"}));
    EXPECT_EQ(yearSubTitle(kYear), QStringLiteral("114 年度"));
    // An empty list must still create PrintWork, so that a report can open it and find no rows.
    db::DataSession empty;
    ASSERT_TRUE(fillCaseFilePrint(empty, {}).ok());
    EXPECT_FALSE(empty.table("PrintWork")->goTop());
}

// --- quotations -----------------------------------------------------------------------------

struct AmountCase
{
    const char *name;
    double amount;
    const char *text;
};

class QuotationAmount : public ::testing::TestWithParam<AmountCase>
{
};

TEST_P(QuotationAmount, IsWholeUnitsWithSeparators)
{
    EXPECT_EQ(quotationAmountText(GetParam().amount), QString::fromLatin1(GetParam().text));
}

// The text may take 11 characters: 999,999,999 just fits, while 1,000,000,000 would need 13 and is
// shown as 11 asterisks instead of a shortened number. Halves round up, so 1499.5 gives 1,500.
const AmountCase kAmountCases[] = {
    {"Zero", 0, "0"},
    {"Small", 999, "999"},
    {"Thousands", 1234567, "1,234,567"},
    {"RoundedHalfUp", 1499.5, "1,500"},
    {"Widest", 999999999, "999,999,999"},
    {"TooWide", 1000000000, "***********"},
    {"Negative", -25000, "-25,000"},
};

INSTANTIATE_TEST_SUITE_P(Cases, QuotationAmount, ::testing::ValuesIn(kAmountCases),
                         [](const auto &info) { return std::string(info.param.name); });

class QuotationFiles : public FileManagers
{
protected:
    // Adds a quotation and, on request, its .bom and .prj files in the Boms folder. Each file's
    // content names its kind and the quotation id, so a file that was moved or mixed up can be
    // recognised later.
    QString addQuotation(const QString &cust, const QString &no, const QDate &date, double amount, bool bom, bool prj)
    {
        const QString id = common::newId();
        data.add(QStringLiteral("quotation"), {{"quo_id", db::Value(id)}, {"quo_no", db::Value(no)}, {"quo_date", db::Value(date)},
                                               {"cust_id", db::Value(cust)}, {"desc", db::Value(QStringLiteral("配電工程 ") + no)},
                                               {"amount", db::Value(amount)}, {"docs", db::Value(QStringLiteral("備註文字"))}});
        // Made even when no file is wanted, so the folder exists in each test that adds a
        // quotation.
        QDir().mkpath(boms());
        if (bom) {
            EXPECT_TRUE(writeFile(boms() + id + ".bom", "bom of " + id.toLatin1()));
        }
        if (prj) {
            EXPECT_TRUE(writeFile(boms() + id + ".prj", "prj of " + id.toLatin1()));
        }
        return id;
    }
    QString boms() const { return data.path() + "Boms/"; }
    QList<QuotationFileRow> quotations()
    {
        const auto r = quotationFileRows(data.path(), kYear);
        EXPECT_TRUE(r.ok()) << r.error().toStdString();
        return r.valueOr({});
    }
};

// Follows two quotations through the list, backup, delete and restore. The three added after them
// belong to another year, have no date or have no stored customer, and must not be listed. Q2501
// comes first by its number although it was added second and has the later date.
TEST_F(QuotationFiles, ListBackupDeleteRestore)
{
    const QString q1 = addQuotation(c1, "Q2502", QDate(2025, 5, 1), 1234567, true, true);
    const QString q2 = addQuotation(c2, "Q2501", QDate(2025, 6, 1), 0, false, true);
    addQuotation(c2, "Q2401", QDate(2024, 6, 1), 0, true, true);
    addQuotation(c2, "Q2509", QDate(), 0, true, true);
    addQuotation("_NOSUCHCUS", "Q2508", QDate(2025, 6, 1), 0, true, true);
    QList<QuotationFileRow> list = quotations();
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list.at(0).quoId, q2);
    EXPECT_EQ(list.at(1).customerText(), QStringLiteral("C002 甲公司"));
    EXPECT_EQ(list.at(1).amountText(), QStringLiteral("1,234,567"));
    EXPECT_EQ(list.at(1).fileName(), q1 + ".bom");

    const BackupCount backed = backupQuotationFiles(list, backup, data.path());
    // Counts go by the .bom file: q2 has only a .prj and is reported as missing at position 0. Its
    // .prj and its companion are written all the same, as the checks below show.
    EXPECT_EQ(backed.done, 1);
    EXPECT_EQ(backed.missing, QList<int>({0}));
    EXPECT_TRUE(backed.failed.isEmpty()) << backed.failed.join(' ').toStdString();
    EXPECT_TRUE(QFileInfo::exists(backup + q1 + ".bom"));
    EXPECT_TRUE(QFileInfo::exists(backup + q1 + ".prj"));
    EXPECT_TRUE(QFileInfo::exists(backup + q2 + ".prj"));
    EXPECT_TRUE(QFileInfo::exists(backup + q2 + ".DBF"));   // written without a .bom as well
    // The companion needs a memo file beside it for the docs text. Either spelling of the
    // extension is accepted.
    EXPECT_TRUE(QFileInfo::exists(backup + q1 + ".FPT") || QFileInfo::exists(backup + q1 + ".fpt"));

    std::reverse(list.begin(), list.end());
    const DeleteCount deleted = deleteQuotationFiles(list, data.path());
    // Both rows count, including q2 without a .bom, since deleting is about the quotation and not
    // just its files.
    EXPECT_EQ(deleted.done, 2);
    EXPECT_TRUE(quotations().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(boms() + q1 + ".bom"));
    EXPECT_FALSE(QFileInfo::exists(boms() + q1 + ".prj"));
    EXPECT_EQ(readFile(boms() + "BAK/" + q1 + ".bom"), "bom of " + q1.toLatin1());

    // Restored into a folder whose customer went too.
    setField(QStringLiteral("customer"), QStringLiteral("cust_id"), c1, QStringLiteral("cust_id"), db::Value(QStringLiteral("_GONE00000")));
    common::ScriptedPrompter prompts;
    // Only .bom files are named; the .prj belonging to q1 must come along by itself. "notes.bom"
    // is refused for its name, which is not a quotation id, and is reported without its folder.
    const RestoreCount restored = restoreQuotationFiles({backup + q1 + ".bom", backup + "notes.bom"}, data.path());
    EXPECT_EQ(restored.done, 1);
    EXPECT_EQ(restored.refused, QStringList({"notes.bom"}));
    EXPECT_TRUE(prompts.prompts().isEmpty());
    EXPECT_EQ(readFile(boms() + q1 + ".bom"), "bom of " + q1.toLatin1());
    EXPECT_EQ(readFile(boms() + q1 + ".prj"), "prj of " + q1.toLatin1());
    EXPECT_EQ(data.count("customer", "cust_id", c1), 1);
    const QList<QuotationFileRow> back = quotations();
    ASSERT_EQ(back.size(), 1);
    EXPECT_EQ(back.at(0).quoId, q1);
    EXPECT_EQ(back.at(0).desc, QStringLiteral("配電工程 Q2502"));

    // Again over the restored files: the question shows the number as stored; the row stays one.
    common::ScriptedPrompter again({Answer::Ok});
    ASSERT_EQ(restoreQuotationFiles({backup + q1 + ".bom"}, data.path()).done, 1);
    ASSERT_EQ(again.prompts().size(), 1);
    EXPECT_EQ(again.prompts().at(0).text, QStringLiteral("Q2502          報價檔案已經存在，要覆蓋嗎?"));
    EXPECT_EQ(data.count("quotation", "quo_id", q1), 1);
    EXPECT_EQ(readFile(boms() + "BAK/" + q1 + ".bom"), "bom of " + q1.toLatin1());
    // With Cancel the file is skipped and not counted, and the question comes up even though both
    // files hold the same bytes.
    common::ScriptedPrompter no({Answer::Cancel});
    EXPECT_EQ(restoreQuotationFiles({backup + q1 + ".bom"}, data.path()).done, 0);
}

// Q2 and Q3 share 1 May and are ordered by number. Q1 has the lowest number but the later date, so
// it comes last.
TEST_F(QuotationFiles, PrintCursorRunsByDateThenNumber)
{
    addQuotation(c1, "Q3", QDate(2025, 5, 1), 10, false, false);
    addQuotation(c1, "Q1", QDate(2025, 6, 1), 20, false, false);
    addQuotation(c2, "Q2", QDate(2025, 5, 1), 30, false, false);
    db::DataSession s;
    ASSERT_TRUE(fillQuotationFilePrint(s, quotations()).ok());
    db::Table *w = s.table("PrintWork");
    QStringList order;
    for (bool more = w->goTop(); more; more = w->skip())
        order << cases::fieldText(*w, "quo_no") + "/" + cases::fieldText(*w, "amount");
    EXPECT_EQ(order, QStringList({"Q2/30", "Q3/10", "Q1/20"}));
}

} // namespace
