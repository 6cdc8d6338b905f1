// The table swap of the data-folder upgrade cut short at every kind of point, and what the next
// start makes of it.
#include "datafolderutil.h"

#include "common/messages.h"
#include "db/lockscheme.h"
#include "frame/datafolderswap.h"

#include <QFile>

using namespace dftest;

namespace {

QString n(const char *text) { return QString::fromLatin1(text); }

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// An out-of-date folder holding customers with memo texts and employees in an older layout.
class OutOfDateFolder : public DataFolderTest
{
protected:
    void SetUp() override
    {
        DataFolderTest::SetUp();
        makeFolder(QDate(2006, 12, 13));
        addRows(dir, n("customer"), {{{n("cust_id"), n("_C1")}, {n("remark"), S("第一位客戶的備註")}},
                                     {{n("cust_id"), n("_C2")}, {n("remark"), S("第二位")}}});
        makeTable(dir + n("employee.dbf"), {field("emp_id", 'C', 10), field("emp_name", 'C', 8), field("extra", 'N', 3)},
                  {{{n("emp_id"), n("_E1")}, {n("emp_name"), S("王一")}, {n("extra"), 5}}});
        QFile::remove(dir + n("employee.fpt"));
        before = snapshot(dir);
    }

    // Every row the folder held before is there, whichever layout the tables have now.
    void expectEveryRow()
    {
        const auto customers = rowsOf(dir, n("customer"));
        ASSERT_EQ(customers.size(), 2);
        EXPECT_EQ(trimmed(customers[0].value(n("cust_id"))), n("_C1"));
        EXPECT_EQ(customers[0].value(n("remark")).toString(), S("第一位客戶的備註"));
        EXPECT_EQ(customers[1].value(n("remark")).toString(), S("第二位"));
        const auto employees = rowsOf(dir, n("employee"));
        ASSERT_EQ(employees.size(), 1);
        EXPECT_EQ(trimmed(employees[0].value(n("emp_name"))), S("王一"));
    }

    void expectNoLeftovers()
    {
        EXPECT_FALSE(QFileInfo::exists(frame::swapJournalPath(dir)));
        EXPECT_FALSE(QFileInfo::exists(dir + n("~qx_staging")));
    }

    QMap<QString, std::pair<QByteArray, QDateTime>> before;
};

// The number of renames of the full upgrade of such a folder.
int renamesOfAFullUpgrade()
{
    static const int count = [] {
        struct Probe : OutOfDateFolder
        {
            void TestBody() override {}
            int renames()
            {
                SetUp();
                int last = -1;
                options.swapStep = [&](int step) {
                    last = std::max(last, step);
                    return true;
                };
                EXPECT_TRUE(check());
                return last;
            }
        } probe;
        return probe.renames();
    }();
    return count;
}

enum class From { Start, Middle, End };

struct KillPoint
{
    const char *label;
    From from;
    int offset; // steps after the start or the middle, before the end
};

// Test lists show the case by its label.
void PrintTo(const KillPoint &c, std::ostream *os)
{
    *os << c.label;
}

int stepOf(const KillPoint &k, int total)
{
    switch (k.from) {
    case From::Start: return k.offset;
    case From::Middle: return total / 2 + k.offset;
    case From::End: return total - k.offset;
    }
    return 0;
}

class KillPointTest : public OutOfDateFolder, public ::testing::WithParamInterface<KillPoint>
{
};

TEST_P(KillPointTest, TheNextStartPutsTheOldTablesBackAndThenUpgradesWithEveryRow)
{
    const int total = renamesOfAFullUpgrade();
    ASSERT_GT(total, 40); // every table with its memo file, out and in
    const int stopAt = stepOf(GetParam(), total);
    options.swapStep = [stopAt](int step) { return step < stopAt; };
    {
        common::ScriptedPrompter sink;
        ASSERT_FALSE(check());
        ASSERT_TRUE(QFileInfo::exists(frame::swapJournalPath(dir))) << sink.texts().join(u'|').toStdString();
    }
    options.swapStep = {};

    // the recovery of the next start: the folder is as it was, byte for byte
    const base::Result<bool> recovered = frame::recoverSwap(dir);
    ASSERT_TRUE(recovered.ok()) << recovered.error().toStdString();
    EXPECT_TRUE(*recovered);
    EXPECT_EQ(snapshot(dir), before);
    expectEveryRow();

    // a second recovery finds nothing to do
    const base::Result<bool> again = frame::recoverSwap(dir);
    ASSERT_TRUE(again.ok());
    EXPECT_FALSE(*again);

    // and the upgrade then goes through with every row
    common::ScriptedPrompter sink;
    ASSERT_TRUE(check()) << sink.texts().join(u'|').toStdString();
    EXPECT_EQ(stamped(), QDate(2016, 5, 27));
    EXPECT_TRUE(frame::staleTables(dir).isEmpty());
    expectEveryRow();
    expectNoLeftovers();
}

const KillPoint kKillPoints[] = {
    {"JournalWritten", From::Start, 0},
    {"FirstTableFileInBackup", From::Start, 1},
    {"FirstMemoFileInBackup", From::Start, 2},
    {"FirstNewTableInPlace", From::Start, 3},
    {"FirstNewMemoInPlace", From::Start, 4},
    {"Middle", From::Middle, 0},
    {"MiddlePlusOne", From::Middle, 1},
    {"LastButOneRename", From::End, 1},
    {"LastRename", From::End, 0},
};
INSTANTIATE_TEST_SUITE_P(Swap, KillPointTest, ::testing::ValuesIn(kKillPoints),
                         [](const auto &info) { return std::string(info.param.label); });

// The ordinary next start: CheckDbf itself undoes the cut swap before it looks at the folder.
TEST_F(OutOfDateFolder, TheCheckAfterAKillCompletesTheUpgrade)
{
    options.swapStep = [](int step) { return step < 7; };
    {
        common::ScriptedPrompter sink;
        ASSERT_FALSE(check());
    }
    options.swapStep = {};
    common::ScriptedPrompter sink;
    ASSERT_TRUE(check()) << sink.texts().join(u'|').toStdString();
    EXPECT_TRUE(sink.texts().isEmpty());
    EXPECT_EQ(stamped(), QDate(2016, 5, 27));
    expectEveryRow();
    expectNoLeftovers();
}

// A swap whose program still runs (its journal locked) is not taken for a dead one.
TEST_F(OutOfDateFolder, ALiveSwapElsewhereIsNotUndone)
{
    options.swapStep = [](int step) { return step < 3; };
    {
        common::ScriptedPrompter sink;
        ASSERT_FALSE(check());
    }
    const auto cut = snapshot(dir);
    QFile journal(frame::swapJournalPath(dir));
    ASSERT_TRUE(journal.open(QIODevice::ReadWrite));
    ASSERT_TRUE(db::tryLockRange(journal.handle(), 0x7FFFFFF0, 1, db::LockKind::Write));

    options.swapStep = {};
    {
        common::ScriptedPrompter sink;
        EXPECT_FALSE(check());
        ASSERT_EQ(sink.texts().size(), 1);
        EXPECT_TRUE(sink.texts()[0].contains(S("更新中"))) << sink.texts()[0].toStdString();
    }
    EXPECT_EQ(snapshot(dir), cut);

    journal.close();
    common::ScriptedPrompter sink;
    ASSERT_TRUE(check()) << sink.texts().join(u'|').toStdString();
    expectEveryRow();
}

// A journal whose writer ended before its last line was on disk: no rename was made.
TEST_F(OutOfDateFolder, AHalfWrittenJournalIsDroppedAndTouchesNoTable)
{
    ASSERT_TRUE(writeFile(frame::swapJournalPath(dir), "RE50 table swap 1\nbackup\tbackup-x/\nmove\tcustomer.dbf\tbac"));
    const base::Result<bool> recovered = frame::recoverSwap(dir);
    ASSERT_TRUE(recovered.ok()) << recovered.error().toStdString();
    EXPECT_TRUE(*recovered);
    auto now = snapshot(dir);
    EXPECT_EQ(now, before);
}

// The settings table is refreshed only after its copy in the backup folder is whole.
TEST_F(OutOfDateFolder, TheSettingsTableIsNotRefreshedWithoutItsBackupCopy)
{
    // something in the way of the copy, put there once the backup folder is made
    options.swapStep = [this](int step) {
        if (step == 0) {
            const QStringList backups = subFolders(dir, n("backup-"));
            EXPECT_EQ(backups.size(), 1);
            if (!backups.isEmpty())
                QDir().mkpath(dir + backups[0] + n("/system.dbf/x"));
        }
        return true;
    };
    bool refreshed = false;
    const frame::UpdSystemHook previous = frame::setUpdSystemHook([&](const QString &) {
        refreshed = true;
        return base::ok();
    });
    const auto systemBefore = before.value(n("system.dbf"));
    common::ScriptedPrompter sink;
    EXPECT_FALSE(check());
    frame::setUpdSystemHook(previous);
    EXPECT_FALSE(refreshed);
    ASSERT_EQ(sink.texts().size(), 1);
    EXPECT_TRUE(sink.texts()[0].contains(S("無法備份"))) << sink.texts()[0].toStdString();
    EXPECT_EQ(snapshot(dir).value(n("system.dbf")), systemBefore);
    EXPECT_EQ(stamped(), QDate(2006, 12, 13));
    expectEveryRow();
}

// A table whose memo file is gone is named as such, never as in use elsewhere.
TEST_F(OutOfDateFolder, AMissingMemoFileIsToldAsMissing)
{
    ASSERT_TRUE(QFile::remove(frame::tableFile(dir, n("customer")).chopped(4) + n(".fpt")));
    common::ScriptedPrompter sink;
    EXPECT_FALSE(check());
    ASSERT_EQ(sink.texts().size(), 1);
    EXPECT_TRUE(sink.texts()[0].contains(S("找不到備註檔"))) << sink.texts()[0].toStdString();
    EXPECT_FALSE(sink.texts()[0].contains(S("使用中"))) << sink.texts()[0].toStdString();
    EXPECT_EQ(stamped(), QDate(2006, 12, 13));
}

// The swap itself: a rename that cannot be made puts back what was moved.
TEST(RunSwap, AFailedRenameUndoesTheMovesMade)
{
    QTemporaryDir tmp;
    const QString dir = tmp.path() + u'/';
    ASSERT_TRUE(writeFile(dir + n("a.dbf"), "old a"));
    ASSERT_TRUE(writeFile(dir + n("b.dbf"), "old b"));
    ASSERT_TRUE(writeFile(dir + n("stage/a.dbf"), "new a"));
    ASSERT_TRUE(writeFile(dir + n("stage/b.dbf"), "new b"));
    ASSERT_TRUE(writeFile(dir + n("bak/b.dbf"), "in the way"));
    const frame::SwapPlan plan{n("bak/"), n("stage/"),
                               {{n("a.dbf"), n("bak/a.dbf")}, {n("stage/a.dbf"), n("a.dbf")},
                                {n("b.dbf"), n("bak/b.dbf")}, {n("stage/b.dbf"), n("b.dbf")}}};
    const base::Result<frame::SwapEnd> r = frame::runSwap(dir, plan);
    ASSERT_FALSE(r.ok());
    EXPECT_TRUE(r.error().contains(n("b.dbf"))) << r.error().toStdString();
    EXPECT_EQ(readFile(dir + n("a.dbf")), "old a");
    EXPECT_EQ(readFile(dir + n("b.dbf")), "old b");
    EXPECT_EQ(readFile(dir + n("stage/a.dbf")), "new a");
    EXPECT_EQ(readFile(dir + n("bak/b.dbf")), "in the way");
    EXPECT_FALSE(QFileInfo::exists(dir + n("bak/a.dbf")));
    EXPECT_FALSE(QFileInfo::exists(frame::swapJournalPath(dir)));
}

// A file the recovery cannot put back is told, and the journal stays for the next start.
TEST(RecoverSwap, AFileThatCannotBePutBackIsToldAndTriedAgain)
{
    QTemporaryDir tmp;
    const QString dir = tmp.path() + u'/';
    ASSERT_TRUE(writeFile(frame::swapJournalPath(dir),
                          "RE50 table swap 1\nbackup\tbak/\nstaging\tstage/\nmove\ta.dbf\tbak/a.dbf\n"
                          "move\tstage/a.dbf\ta.dbf\nend\n"));
    ASSERT_TRUE(writeFile(dir + n("stage/a.dbf"), "new a")); // the second move was not made
    const base::Result<bool> lost = frame::recoverSwap(dir);
    ASSERT_FALSE(lost.ok());
    EXPECT_TRUE(lost.error().contains(n("a.dbf"))) << lost.error().toStdString();
    EXPECT_TRUE(QFileInfo::exists(frame::swapJournalPath(dir)));

    // the file turns up (a share that was away): the next recovery puts it back
    ASSERT_TRUE(writeFile(dir + n("bak/a.dbf"), "old a"));
    const base::Result<bool> recovered = frame::recoverSwap(dir);
    ASSERT_TRUE(recovered.ok()) << recovered.error().toStdString();
    EXPECT_EQ(readFile(dir + n("a.dbf")), "old a");
    EXPECT_FALSE(QFileInfo::exists(frame::swapJournalPath(dir)));
    EXPECT_FALSE(QFileInfo::exists(dir + n("bak")));
    EXPECT_FALSE(QFileInfo::exists(dir + n("stage")));
}

TEST(RunSwap, ACompleteSwapLeavesNoJournal)
{
    QTemporaryDir tmp;
    const QString dir = tmp.path() + u'/';
    ASSERT_TRUE(writeFile(dir + n("a.dbf"), "old a"));
    ASSERT_TRUE(writeFile(dir + n("stage/a.dbf"), "new a"));
    const frame::SwapPlan plan{n("bak/"), n("stage/"), {{n("a.dbf"), n("bak/a.dbf")}, {n("stage/a.dbf"), n("a.dbf")}}};
    const base::Result<frame::SwapEnd> r = frame::runSwap(dir, plan);
    ASSERT_TRUE(r.ok()) << r.error().toStdString();
    EXPECT_EQ(*r, frame::SwapEnd::Done);
    EXPECT_EQ(readFile(dir + n("a.dbf")), "new a");
    EXPECT_EQ(readFile(dir + n("bak/a.dbf")), "old a");
    EXPECT_FALSE(QFileInfo::exists(frame::swapJournalPath(dir)));
    const base::Result<bool> recovered = frame::recoverSwap(dir);
    ASSERT_TRUE(recovered.ok());
    EXPECT_FALSE(*recovered);
}

} // namespace
