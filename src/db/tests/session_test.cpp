// Work areas over table files: sessions, shared visibility, locks, buffering and
// compaction.
#include "areas_util.h"

#include "db/dbffile.h"
#include "db/session.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

using namespace areatest;
using db::Buffering;
using db::DataSession;
using db::Table;
using db::Value;

namespace {

class SessionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        path = dir.filePath(QStringLiteral("items.dbf"));
        QString err;
        ASSERT_TRUE(db::DbfFile::create(path, layout({{"ID", 'C', 4}, {"QTY", 'N', 5}, {"NOTE", 'M', 4}}), false, &err))
            << err.toStdString();
        Table *t = session.open(path, QStringLiteral("seed"), &err);
        ASSERT_NE(t, nullptr) << err.toStdString();
        for (const char *id : {"a", "b", "c"})
            ASSERT_TRUE(t->appendValues({{QStringLiteral("ID"), Value(id)}, {QStringLiteral("QTY"), Value(1)}}));
        session.close(QStringLiteral("seed"));
    }

    Table *open(const char *alias)
    {
        QString err;
        Table *t = session.open(path, QString::fromLatin1(alias), &err);
        EXPECT_NE(t, nullptr) << err.toStdString();
        return t;
    }

    QTemporaryDir dir;
    QString path;
    DataSession session;
};

TEST_F(SessionTest, AliasesAreCaseInsensitiveAndSelectionIsRestored)
{
    Table *a = open("Items");
    Table *b = open("other");
    EXPECT_EQ(session.table(QStringLiteral("ITEMS")), a);
    EXPECT_EQ(session.current(), b);
    ASSERT_TRUE(session.select(QStringLiteral("items")));
    ASSERT_TRUE(a->goTo(2));
    {
        db::SelectGuard guard(session);
        session.select(b);
        a->goBottom();
    }
    EXPECT_EQ(session.current(), a);
    EXPECT_EQ(a->recno(), 2);
    EXPECT_FALSE(session.select(QStringLiteral("nothing")));
    EXPECT_EQ(session.current(), a);
    EXPECT_TRUE(session.close(QStringLiteral("ITEMS")));
    EXPECT_EQ(session.current(), nullptr);
    EXPECT_EQ(session.aliases(), QStringList({"other"}));
}

TEST_F(SessionTest, TwoAliasesOnOneFileSeeEachOthersAppendsAndWrites)
{
    Table *a = open("A");
    Table *b = open("B");
    ASSERT_TRUE(b->goBottom());
    ASSERT_TRUE(a->appendValues({{QStringLiteral("ID"), Value("d")}}));
    EXPECT_EQ(a->recno(), 4);
    // b stands on row 3: skipping on, and going to the bottom, see the new row
    ASSERT_TRUE(b->skip());
    EXPECT_EQ(b->value(QStringLiteral("ID")).toString(), QStringLiteral("d   "));
    ASSERT_TRUE(b->goBottom());
    EXPECT_EQ(b->recno(), 4);
    ASSERT_TRUE(a->goTo(1));
    ASSERT_TRUE(a->setValue(QStringLiteral("NOTE"), Value(QStringLiteral("共用備註"))));
    ASSERT_TRUE(b->goTo(1));
    EXPECT_EQ(b->value(QStringLiteral("NOTE")).toString(), QStringLiteral("共用備註"));
}

TEST_F(SessionTest, RefreshMovesARowWhoseKeyAnotherHandleChanged)
{
    Table *a = open("A");
    Table *b = open("B");
    ASSERT_TRUE(b->addTag({QStringLiteral("ID"), db::keys::field(QStringLiteral("ID")), false, {}}));
    ASSERT_TRUE(b->setOrder(QStringLiteral("ID")));
    ASSERT_TRUE(a->goTo(1));
    ASSERT_TRUE(a->setValue(QStringLiteral("ID"), Value("z")));
    ASSERT_TRUE(b->goTo(1));
    ASSERT_TRUE(b->refresh());
    EXPECT_EQ(walk(*b, "ID"), QStringList({"b", "c", "z"}));
    EXPECT_TRUE(b->seek(db::keys::textBytes(QStringLiteral("z"), 4)));
    EXPECT_EQ(b->recno(), 1);
}

TEST_F(SessionTest, LockedRowIsAnErrorNotAWait)
{
    Table *a = open("A");
    Table *b = open("B");
    ASSERT_TRUE(b->store().lockRecord(2));
    ASSERT_TRUE(a->goTo(2));
    EXPECT_FALSE(a->setValue(QStringLiteral("QTY"), Value(9)));
    EXPECT_FALSE(a->lastError().isEmpty());
    b->store().unlockRecord(2);
    EXPECT_TRUE(a->setValue(QStringLiteral("QTY"), Value(9)));
}

TEST_F(SessionTest, WriteThroughMergesOntoTheRowReadAgain)
{
    Table *a = open("A");
    Table *b = open("B");
    ASSERT_TRUE(a->goTo(1));
    ASSERT_TRUE(b->goTo(1));
    ASSERT_TRUE(b->setValue(QStringLiteral("QTY"), Value(7)));
    ASSERT_TRUE(a->setValue(QStringLiteral("ID"), Value("z"))); // a's copy of row 1 is stale
    ASSERT_TRUE(b->refresh());
    EXPECT_EQ(b->value(QStringLiteral("QTY")).toDouble(), 7); // b's change survived
    EXPECT_EQ(b->value(QStringLiteral("ID")).toString(), QStringLiteral("z   "));
}

TEST_F(SessionTest, TableBufferingReportsRowsChangedOnDisk)
{
    Table *a = open("A");
    Table *b = open("B");
    ASSERT_TRUE(a->setBuffering(Buffering::Table));
    ASSERT_TRUE(a->goTo(1));
    ASSERT_TRUE(a->setValue(QStringLiteral("QTY"), Value(10)));
    ASSERT_TRUE(a->goTo(2));
    ASSERT_TRUE(a->setValue(QStringLiteral("QTY"), Value(20)));
    ASSERT_TRUE(a->setValue(QStringLiteral("NOTE"), Value(QStringLiteral("buffered"))));
    ASSERT_TRUE(a->goTo(1));
    EXPECT_EQ(a->value(QStringLiteral("QTY")).toDouble(), 10); // the buffer is what a sees
    ASSERT_TRUE(b->goTo(1));
    EXPECT_EQ(b->value(QStringLiteral("QTY")).toDouble(), 1);  // not written yet
    ASSERT_TRUE(b->setValue(QStringLiteral("QTY"), Value(5)));

    QList<int> conflicts;
    EXPECT_FALSE(a->commit(&conflicts));
    EXPECT_EQ(conflicts, QList<int>({1}));
    EXPECT_EQ(a->pendingRows(), QList<int>({1}));
    ASSERT_TRUE(b->goTo(2));
    EXPECT_EQ(b->value(QStringLiteral("QTY")).toDouble(), 20);
    EXPECT_EQ(b->value(QStringLiteral("NOTE")).toString(), QStringLiteral("buffered"));
    ASSERT_TRUE(b->goTo(1));
    EXPECT_EQ(b->value(QStringLiteral("QTY")).toDouble(), 5); // not overwritten

    a->revert();
    EXPECT_FALSE(a->hasPendingChanges());
    ASSERT_TRUE(a->goTo(1));
    EXPECT_EQ(a->value(QStringLiteral("QTY")).toDouble(), 5);
}

TEST_F(SessionTest, RowBufferingWritesWhenTheRowIsLeft)
{
    Table *a = open("A");
    Table *b = open("B");
    ASSERT_TRUE(a->setBuffering(Buffering::Row));
    ASSERT_TRUE(a->goTo(1));
    ASSERT_TRUE(a->setValue(QStringLiteral("QTY"), Value(3)));
    a->revert();
    EXPECT_EQ(a->value(QStringLiteral("QTY")).toDouble(), 1);
    ASSERT_TRUE(a->setValue(QStringLiteral("QTY"), Value(4)));
    ASSERT_TRUE(b->goTo(1));
    EXPECT_EQ(b->value(QStringLiteral("QTY")).toDouble(), 1);
    ASSERT_TRUE(a->skip());
    ASSERT_TRUE(b->refresh());
    EXPECT_EQ(b->value(QStringLiteral("QTY")).toDouble(), 4);
    // a row changed elsewhere stops the move and stays buffered
    ASSERT_TRUE(a->setValue(QStringLiteral("QTY"), Value(8)));
    ASSERT_TRUE(b->goTo(2));
    ASSERT_TRUE(b->setValue(QStringLiteral("QTY"), Value(6)));
    EXPECT_FALSE(a->skip());
    EXPECT_EQ(a->recno(), 2);
    EXPECT_TRUE(a->commit(nullptr, true)); // forced
    ASSERT_TRUE(b->refresh());
    EXPECT_EQ(b->value(QStringLiteral("QTY")).toDouble(), 8);
}

TEST_F(SessionTest, AppendUnderBufferingIsUndoneByRevert)
{
    Table *a = open("A");
    ASSERT_TRUE(a->setBuffering(Buffering::Table));
    ASSERT_TRUE(a->appendValues({{QStringLiteral("ID"), Value("new")}}));
    a->revert();
    EXPECT_EQ(walk(*a, "ID"), QStringList({"a", "b", "c"}));
}

TEST_F(SessionTest, ExclusiveOpenFailsWhileSharedElsewhere)
{
    ASSERT_NE(open("A"), nullptr);
    QString err;
    db::OpenOptions excl;
    excl.exclusive = true;
    EXPECT_EQ(session.open(path, QStringLiteral("X"), &err, excl), nullptr);
    EXPECT_FALSE(err.isEmpty());
}

TEST_F(SessionTest, PackFolderCountsTablesHeldElsewhere)
{
    const QString second = dir.filePath(QStringLiteral("second.dbf"));
    QString err;
    ASSERT_TRUE(db::DbfFile::create(second, layout({{"X", 'C', 2}}), false, &err));
    Table *held = open("A"); // items.dbf stays open shared
    ASSERT_TRUE(held->goTo(1));
    ASSERT_TRUE(held->setValue(QStringLiteral("NOTE"), Value(QStringLiteral("first"))));
    ASSERT_TRUE(held->setValue(QStringLiteral("NOTE"), Value(QStringLiteral("a longer memo that needs new blocks in the file"))));
    QList<std::pair<int, int>> steps;
    const auto results = db::packFolder(dir.path(), {}, [&](int i, int n) { steps.append({i, n}); });
    ASSERT_EQ(results.size(), 2);
    EXPECT_EQ(steps, (QList<std::pair<int, int>>{{1, 2}, {2, 2}}));
    for (const db::PackResult &r : results)
        EXPECT_EQ(r.ok, !r.path.endsWith(QStringLiteral("items.dbf"))) << r.path.toStdString();
    session.closeAll();
    const QList<db::IndexTag> tags{{QStringLiteral("ID"), db::keys::field(QStringLiteral("ID")), false, {}}};
    EXPECT_TRUE(db::packTable(path, tags, &err)) << err.toStdString();
    Table *t = open("A");
    ASSERT_TRUE(t->goTo(1));
    EXPECT_EQ(t->value(QStringLiteral("NOTE")).toString(), QStringLiteral("a longer memo that needs new blocks in the file"));
}

} // namespace

namespace {

TEST(SessionCursors, CreatingAgainEmptiesAndLikeCopiesTags)
{
    DataSession s;
    const db::Structure rx = layout({{"EQ_ID", 'C', 10}, {"CKT_NO", 'N', 4}});
    const QList<db::IndexTag> tags{{QStringLiteral("EQ_ID"), db::keys::field(QStringLiteral("EQ_ID")), true, {}}};
    Table *t = s.createCursor(QStringLiteral("T_RX"), rx, tags);
    ASSERT_TRUE(t->appendValues({{QStringLiteral("EQ_ID"), Value("e1")}}));
    t = s.createCursor(QStringLiteral("t_rx"), rx, tags);
    EXPECT_EQ(t->recordCount(), 0);
    EXPECT_EQ(s.aliases().size(), 1);
    for (const char *id : {"a", "c", "b"})
        ASSERT_TRUE(t->appendValues({{QStringLiteral("EQ_ID"), Value(id)}}));
    Table *like = s.createCursorLike(QStringLiteral("COPY"), *t);
    EXPECT_EQ(like->recordCount(), 0);
    EXPECT_EQ(like->tagNames(), QStringList({"EQ_ID"}));
    for (const char *id : {"a", "c", "b"})
        ASSERT_TRUE(like->appendValues({{QStringLiteral("EQ_ID"), Value(id)}}));
    ASSERT_TRUE(like->setOrder(QStringLiteral("eq_id")));
    EXPECT_EQ(walk(*like, "EQ_ID"), QStringList({"c", "b", "a"}));
}

} // namespace
