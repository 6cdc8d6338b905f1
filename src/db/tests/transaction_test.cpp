// Writes over several tables that take effect together or are undone together.
#include "areas_util.h"

#include "db/dbffile.h"
#include "db/session.h"
#include "db/transaction.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <stdexcept>

using namespace areatest;
using db::Buffering;
using db::Table;
using db::Transaction;
using db::Value;

namespace {

QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The bytes of a table's files, the header's date of last update left out (a write stamps
// today's date there).
QByteArray tableBytes(const QString &dbf)
{
    QByteArray b = fileBytes(dbf);
    if (b.size() > 4)
        b.replace(1, 3, QByteArray(3, '\0'));
    const QString memo = db::DbfFile::memoPathFor(dbf);
    return memo.isEmpty() ? b : b + "|" + fileBytes(memo);
}

// Two tables in a folder of their own: items (ID, QTY, NOTE memo) with rows a, b, c and
// links (ID, ITEM) with rows 1→a, 2→b.
class TransactionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        items = dir.filePath(QStringLiteral("items.dbf"));
        links = dir.filePath(QStringLiteral("links.dbf"));
        QString err;
        ASSERT_TRUE(db::DbfFile::create(items, layout({{"ID", 'C', 4}, {"QTY", 'N', 6, 2}, {"NOTE", 'M', 4}}), false, &err));
        ASSERT_TRUE(db::DbfFile::create(links, layout({{"ID", 'C', 4}, {"ITEM", 'C', 4}}), false, &err));
        Table *t = session.open(items, QStringLiteral("items"), &err);
        ASSERT_NE(t, nullptr) << err.toStdString();
        for (const char *id : {"a", "b", "c"})
            ASSERT_TRUE(t->appendValues({{QStringLiteral("ID"), Value(id)}, {QStringLiteral("QTY"), Value(1.5)},
                                         {QStringLiteral("NOTE"), Value(QStringLiteral("備註 ") + QLatin1String(id))}}));
        Table *l = session.open(links, QStringLiteral("links"), &err);
        ASSERT_NE(l, nullptr) << err.toStdString();
        for (const auto &[id, item] : {std::pair{"1", "a"}, std::pair{"2", "b"}})
            ASSERT_TRUE(l->appendValues({{QStringLiteral("ID"), Value(id)}, {QStringLiteral("ITEM"), Value(item)}}));
        before = snapshot();
    }

    QByteArray snapshot() const { return tableBytes(items) + "#" + tableBytes(links); }
    Table &table(const char *alias) { return *session.table(QString::fromLatin1(alias)); }

    // What every case of the step table does: delete b with its link, write c's quantity and
    // note, recall nothing, append a new item; then a file beside the tables.
    base::Status work(Transaction &txn)
    {
        Table &it = table("items");
        Table &ln = table("links");
        if (base::Status s = txn.deleteRecord(ln, 2); !s.ok())
            return s;
        if (base::Status s = txn.deleteRecord(it, 2); !s.ok())
            return s;
        if (base::Status s = txn.setValues(it, 3, {{QStringLiteral("QTY"), Value(9)},
                                                    {QStringLiteral("NOTE"), Value(QStringLiteral("短"))}});
            !s.ok())
            return s;
        if (base::Result<int> r = txn.appendValues(it, {{QStringLiteral("ID"), Value("d")}}); !r.ok())
            return r.failure();
        return txn.addFile(dir.filePath(QStringLiteral("new.txt")), [&]() -> base::Status {
            QFile f(dir.filePath(QStringLiteral("new.txt")));
            if (!f.open(QIODevice::WriteOnly) || f.write("x") != 1)
                return base::fail(QStringLiteral("寫入失敗"));
            return base::ok();
        });
    }

    QTemporaryDir dir;
    QString items;
    QString links;
    db::DataSession session;
    QByteArray before;
};

TEST_F(TransactionTest, CommittedStepsStayAndFilesAreRemovedAfterTheRows)
{
    const QString old = dir.filePath(QStringLiteral("old.txt"));
    QFile f(old);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.write("o") == 1);
    f.close();
    {
        Transaction txn(session);
        ASSERT_TRUE(work(txn).ok());
        txn.removeFileOnCommit(old);
        EXPECT_TRUE(QFile::exists(old)) << "nothing is removed before the commit";
        const base::Result<QStringList> done = txn.commit();
        ASSERT_TRUE(done.ok()) << done.error().toStdString();
        EXPECT_TRUE(done->isEmpty());
    }
    EXPECT_FALSE(QFile::exists(old));
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("new.txt"))));
    EXPECT_EQ(walk(table("items"), "ID"), (QStringList{"a", "c", "d"}));
    EXPECT_EQ(walk(table("links"), "ID"), (QStringList{"1"}));
    ASSERT_TRUE(table("items").goTo(3));
    EXPECT_EQ(table("items").value(QStringLiteral("NOTE")).toString(), QStringLiteral("短"));
}

enum class Ending { Rollback, Destructor, Exception, FailedCommit };

struct UndoCase
{
    const char *name;
    Buffering buffering;
    Ending ending;
};

void PrintTo(const UndoCase &c, std::ostream *os)
{
    *os << c.name;
}

class TransactionUndo : public TransactionTest, public ::testing::WithParamInterface<UndoCase>
{
};

TEST_P(TransactionUndo, LeavesBothTablesAsTheyWere)
{
    const UndoCase &c = GetParam();
    ASSERT_TRUE(table("items").setBuffering(c.buffering));
    ASSERT_TRUE(table("links").setBuffering(c.buffering));
    const QString added = dir.filePath(QStringLiteral("new.txt"));
    try {
        Transaction txn(session);
        ASSERT_TRUE(work(txn).ok());
        ASSERT_TRUE(QFile::exists(added));
        switch (c.ending) {
        case Ending::Rollback:
            ASSERT_TRUE(txn.rollback().ok()) << txn.rollbackFailure().toStdString();
            break;
        case Ending::Destructor:
            break;
        case Ending::Exception:
            throw std::runtime_error("leaves the scope");
        case Ending::FailedCommit: {
            txn.setStepGate([](const db::TransactionStep &s) -> base::Status {
                if (s.kind == db::TransactionStep::Kind::Commit)
                    return base::fail(QStringLiteral("磁碟已滿"));
                return base::ok();
            });
            const base::Result<QStringList> done = txn.commit();
            EXPECT_FALSE(done.ok());
            EXPECT_TRUE(done.error().contains(QStringLiteral("磁碟已滿")));
            break;
        }
        }
    } catch (const std::runtime_error &) {
    }
    EXPECT_FALSE(QFile::exists(added));
    ASSERT_TRUE(table("items").setBuffering(Buffering::None));
    ASSERT_TRUE(table("links").setBuffering(Buffering::None));
    EXPECT_EQ(walk(table("items"), "ID"), (QStringList{"a", "b", "c"}));
    EXPECT_EQ(walk(table("links"), "ID"), (QStringList{"1", "2"}));
    // The appended row is left as a deleted row; every other byte is as it was.
    ASSERT_TRUE(table("items").goTo(4));
    EXPECT_TRUE(table("items").isDeleted());
    ASSERT_TRUE(table("items").goTo(3));
    EXPECT_EQ(table("items").value(QStringLiteral("NOTE")).toString(), QStringLiteral("備註 c"));
    EXPECT_DOUBLE_EQ(table("items").value(QStringLiteral("QTY")).toDouble(), 1.5);

    // Another opening sees the same rows.
    db::DataSession other;
    QString err;
    Table *t = other.open(items, QStringLiteral("i2"), &err);
    ASSERT_NE(t, nullptr) << err.toStdString();
    EXPECT_EQ(walk(*t, "ID"), (QStringList{"a", "b", "c"}));
}

INSTANTIATE_TEST_SUITE_P(
    Endings, TransactionUndo,
    ::testing::Values(UndoCase{"rollback", Buffering::None, Ending::Rollback},
                      UndoCase{"destructor", Buffering::None, Ending::Destructor},
                      UndoCase{"exception", Buffering::None, Ending::Exception},
                      UndoCase{"failedCommit", Buffering::None, Ending::FailedCommit},
                      UndoCase{"rowBufferedRollback", Buffering::Row, Ending::Rollback},
                      UndoCase{"rowBufferedFailedCommit", Buffering::Row, Ending::FailedCommit},
                      UndoCase{"tableBufferedDestructor", Buffering::Table, Ending::Destructor},
                      UndoCase{"tableBufferedFailedCommit", Buffering::Table, Ending::FailedCommit}),
    [](const auto &info) { return std::string(info.param.name); });

// Fails each step in turn; the tables (the date of last update aside) are byte for byte as
// before, save the rows appended before the failing step, which are marked deleted.
class TransactionStepFailure : public TransactionTest, public ::testing::WithParamInterface<int>
{
};

TEST_P(TransactionStepFailure, UndoesTheStepsBefore)
{
    const int failAt = GetParam();
    {
        Transaction txn(session);
        txn.setStepGate([failAt](const db::TransactionStep &s) -> base::Status {
            if (s.number == failAt)
                return base::fail(QStringLiteral("第 %1 步失敗").arg(s.number));
            return base::ok();
        });
        const base::Status s = work(txn);
        ASSERT_FALSE(s.ok());
        EXPECT_EQ(s.error(), QStringLiteral("第 %1 步失敗").arg(failAt));
        if (failAt <= 4)
            EXPECT_FALSE(txn.commit().ok()) << "a transaction with a failed row step is not committed";
        else
            EXPECT_TRUE(txn.rollback().ok());
        EXPECT_TRUE(txn.rollbackFailure().isEmpty()) << txn.rollbackFailure().toStdString();
    }
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("new.txt"))));
    if (failAt <= 4) {
        EXPECT_EQ(snapshot(), before);
    } else {
        EXPECT_EQ(walk(table("items"), "ID"), (QStringList{"a", "b", "c"}));
        EXPECT_EQ(table("items").recordCount(), 4);
    }
}

INSTANTIATE_TEST_SUITE_P(Steps, TransactionStepFailure, ::testing::Range(1, 6),
                         [](const auto &info) { return "step" + std::to_string(info.param); });

TEST_F(TransactionTest, ARowHeldElsewhereFailsItsStepAndTheRestIsUndone)
{
    db::DataSession other;
    QString err;
    Table *held = other.open(items, QStringLiteral("held"), &err);
    ASSERT_NE(held, nullptr) << err.toStdString();
    ASSERT_TRUE(held->store().lockRecord(3));
    {
        Transaction txn(session);
        const base::Status s = work(txn);
        EXPECT_FALSE(s.ok());
        EXPECT_EQ(txn.steps(), 3);
        EXPECT_TRUE(txn.rollback().ok()) << txn.rollbackFailure().toStdString();
    }
    held->store().unlockRecord(3);
    EXPECT_EQ(snapshot(), before);
}

TEST_F(TransactionTest, ARollbackThatCannotWriteARowIsReportedAndRecorded)
{
    db::DataSession other;
    QString err;
    Table *held = other.open(links, QStringLiteral("held"), &err);
    ASSERT_NE(held, nullptr) << err.toStdString();
    QStringList recorded;
    {
        Transaction txn(session, [&](const QString &m) { recorded << m; });
        ASSERT_TRUE(work(txn).ok());
        ASSERT_TRUE(held->store().lockRecord(2));
    }
    held->store().unlockRecord(2);
    ASSERT_EQ(recorded.size(), 1);
    EXPECT_TRUE(recorded[0].contains(QStringLiteral("第 2 筆記錄"))) << recorded[0].toStdString();
    // The rows that could be written back are.
    EXPECT_EQ(walk(table("items"), "ID"), (QStringList{"a", "b", "c"}));
    EXPECT_EQ(walk(table("links"), "ID"), (QStringList{"1"}));

    // An explicit rollback returns the same failure, and keeps it.
    Table *heldItems = other.open(items, QStringLiteral("heldItems"), &err);
    ASSERT_NE(heldItems, nullptr) << err.toStdString();
    Transaction again(session);
    ASSERT_TRUE(again.setValues(table("items"), 1, {{QStringLiteral("QTY"), Value(2)}}).ok());
    ASSERT_TRUE(heldItems->store().lockRecord(1));
    const base::Status undone = again.rollback();
    heldItems->store().unlockRecord(1);
    EXPECT_FALSE(undone.ok());
    EXPECT_EQ(again.rollbackFailure(), undone.error());
    EXPECT_EQ(again.rollback().error(), undone.error());
}

TEST_F(TransactionTest, ARowAnotherUserChangedSinceIsLeftAsTheyWroteItAndReported)
{
    db::DataSession other;
    QString err;
    Table *theirs = other.open(items, QStringLiteral("theirs"), &err);
    ASSERT_NE(theirs, nullptr) << err.toStdString();
    Transaction txn(session);
    ASSERT_TRUE(work(txn).ok());
    ASSERT_TRUE(theirs->goTo(3));
    ASSERT_TRUE(theirs->setValue(QStringLiteral("QTY"), Value(5)));
    const base::Status undone = txn.rollback();
    EXPECT_FALSE(undone.ok());
    EXPECT_TRUE(undone.error().contains(QStringLiteral("第 3 筆記錄已被其他使用者修改"))) << undone.error().toStdString();
    ASSERT_TRUE(table("items").goTo(3));
    EXPECT_DOUBLE_EQ(table("items").value(QStringLiteral("QTY")).toDouble(), 5);
    EXPECT_EQ(walk(table("items"), "ID"), (QStringList{"a", "b", "c"}));
    EXPECT_EQ(walk(table("links"), "ID"), (QStringList{"1", "2"}));
}

TEST_F(TransactionTest, ATableClosedBeforeTheRollbackIsOpenedAgainToUndo)
{
    {
        Transaction txn(session);
        ASSERT_TRUE(work(txn).ok());
        ASSERT_TRUE(session.close(QStringLiteral("links")));
        ASSERT_TRUE(txn.rollback().ok()) << txn.rollbackFailure().toStdString();
    }
    EXPECT_EQ(session.aliases(), QStringList{"items"});
    EXPECT_EQ(walk(table("items"), "ID"), (QStringList{"a", "b", "c"}));
    EXPECT_EQ(tableBytes(links), before.mid(before.indexOf('#') + 1));
}

TEST_F(TransactionTest, RefusesWhatItCouldNotUndo)
{
    Transaction txn(session);
    // A table of another session.
    db::DataSession other;
    QString err;
    Table *foreign = other.open(items, QStringLiteral("items"), &err);
    ASSERT_NE(foreign, nullptr);
    EXPECT_FALSE(txn.deleteRecord(*foreign, 1).ok());
    // Changes buffered before the transaction began.
    Transaction second(session);
    Table &it = table("items");
    ASSERT_TRUE(it.setBuffering(Buffering::Table));
    ASSERT_TRUE(it.goTo(1));
    ASSERT_TRUE(it.setValue(QStringLiteral("QTY"), Value(7)));
    EXPECT_FALSE(second.deleteRecord(it, 2).ok());
    it.revert();
    // A file that exists already.
    const QString there = dir.filePath(QStringLiteral("there.txt"));
    QFile f(there);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.write("t") == 1);
    f.close();
    Transaction third(session);
    bool wrote = false;
    EXPECT_FALSE(third.addFile(there, [&] { wrote = true; return base::ok(); }).ok());
    EXPECT_FALSE(wrote);
    EXPECT_TRUE(third.rollback().ok());
    EXPECT_TRUE(QFile::exists(there));
}

TEST_F(TransactionTest, AFileActionThatFailsAfterTheCommitIsReportedAndTheRowsStay)
{
    const QString from = dir.filePath(QStringLiteral("staged.txt"));
    const QString to = dir.filePath(QStringLiteral("placed.txt"));
    QFile f(from);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.write("s") == 1);
    f.close();
    Transaction txn(session);
    ASSERT_TRUE(txn.deleteRecord(table("links"), 1).ok());
    txn.renameFileOnCommit(from, to);
    txn.renameFileOnCommit(dir.filePath(QStringLiteral("missing.txt")), dir.filePath(QStringLiteral("nowhere.txt")));
    const base::Result<QStringList> done = txn.commit();
    ASSERT_TRUE(done.ok()) << done.error().toStdString();
    ASSERT_EQ(done->size(), 1);
    EXPECT_TRUE(done->first().contains(QStringLiteral("missing.txt")));
    EXPECT_TRUE(QFile::exists(to));
    EXPECT_FALSE(QFile::exists(from));
    EXPECT_EQ(walk(table("links"), "ID"), QStringList{"2"});
    EXPECT_FALSE(txn.rollback().ok()) << "a committed transaction cannot be undone";
}

TEST_F(TransactionTest, ARecalledRowIsDeletedAgain)
{
    Table &ln = table("links");
    ASSERT_TRUE(ln.goTo(1));
    ASSERT_TRUE(ln.deleteRecord());
    const QByteArray deleted = tableBytes(links);
    {
        Transaction txn(session);
        ASSERT_TRUE(txn.recall(ln, 1).ok());
        EXPECT_EQ(walk(ln, "ID"), (QStringList{"1", "2"}));
    }
    EXPECT_EQ(walk(ln, "ID"), QStringList{"2"});
    EXPECT_EQ(tableBytes(links), deleted);
}

TEST_F(TransactionTest, OrdersFollowTheUndoneKeys)
{
    Table &it = table("items");
    ASSERT_TRUE(it.addTag(db::IndexTag{QStringLiteral("ID"), db::keys::field(QStringLiteral("ID")), false, {}}));
    ASSERT_TRUE(it.setOrder(QStringLiteral("ID")));
    {
        Transaction txn(session);
        ASSERT_TRUE(txn.setValues(it, 1, {{QStringLiteral("ID"), Value("z")}}).ok());
        EXPECT_EQ(walk(it, "ID"), (QStringList{"b", "c", "z"}));
    }
    EXPECT_EQ(walk(it, "ID"), (QStringList{"a", "b", "c"}));
    EXPECT_TRUE(it.seek(QByteArray("a")));
}

} // namespace
