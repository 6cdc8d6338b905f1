#include "fakemaintenance.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

const QDate today(2024, 3, 15);

class CompactionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        for (const char *name : {"system.dbf", "customer.dbf", "projects.DBF", "customer.fpt", "notes.txt"})
            touch(QString::fromLatin1(name));
    }
    void touch(const QString &name)
    {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    frame::CompactionResult run()
    {
        return frame::weeklyCompaction(dir.path(), today, db,
                                       [this](const QString &t) { statusTexts << t; });
    }

    QTemporaryDir dir;
    frame::test::FakeMaintenance db;
    QStringList statusTexts;
};

TEST_F(CompactionTest, DependsOnTheAgeOfPackDate)
{
    struct Case
    {
        const char *what;
        QDate packDate;
        bool ran;
        QList<QDate> writes;
    } const cases[] = {
        {"empty date becomes today, nothing compacted", QDate(), false, {today}},
        {"compacted today", today, false, {}},
        {"7 days old", today.addDays(-7), false, {}},
        {"8 days old", today.addDays(-8), true, {today}},
        {"a year old", today.addDays(-365), true, {today}},
        {"in the future", today.addDays(3), false, {}},
    };
    for (const Case &c : cases) {
        db = frame::test::FakeMaintenance();
        db.packDate = c.packDate;
        statusTexts.clear();
        const frame::CompactionResult r = run();
        EXPECT_TRUE(r.haveSystem) << c.what;
        EXPECT_EQ(r.ran, c.ran) << c.what;
        EXPECT_EQ(db.writes, c.writes) << c.what;
        EXPECT_EQ(db.packed.isEmpty(), !c.ran) << c.what;
        EXPECT_EQ(statusTexts.isEmpty(), !c.ran) << c.what;
    }
}

TEST_F(CompactionTest, CompactsEveryDbfOfTheFolderInNameOrderWithStatusText)
{
    db.packDate = today.addDays(-8);
    const frame::CompactionResult r = run();
    EXPECT_EQ(db.packed, (QStringList{QStringLiteral("customer.dbf"), QStringLiteral("projects.DBF"),
                                      QStringLiteral("system.dbf")}));
    EXPECT_EQ(statusTexts, (QStringList{QStringLiteral("資料整理中... 1 / 3"), QStringLiteral("資料整理中... 2 / 3"),
                                        QStringLiteral("資料整理中... 3 / 3")}));
    EXPECT_EQ(r.tables, 3);
    EXPECT_EQ(r.failures, 0);
    EXPECT_TRUE(r.dateRenewed);
    EXPECT_EQ(db.packDate, today);
}

TEST_F(CompactionTest, TableHeldElsewhereIsCountedAndKeepsTheDate)
{
    const QDate old = today.addDays(-10);
    db.packDate = old;
    db.busy << QStringLiteral("customer.dbf");
    const frame::CompactionResult r = run();
    EXPECT_EQ(db.packed, (QStringList{QStringLiteral("projects.DBF"), QStringLiteral("system.dbf")}));
    EXPECT_EQ(statusTexts.size(), 3);
    EXPECT_EQ(statusTexts.last(), QStringLiteral("資料整理中... 3 / 3"));
    EXPECT_EQ(r.failures, 1);
    EXPECT_FALSE(r.dateRenewed);
    EXPECT_TRUE(db.writes.isEmpty());
    EXPECT_EQ(db.packDate, old);
}

TEST_F(CompactionTest, NothingWithoutSystemTableOrWhenItCannotBeRead)
{
    db.packDate = today.addDays(-30);
    db.readable = false;
    EXPECT_FALSE(run().ran);

    ASSERT_TRUE(QFile::remove(dir.filePath(QStringLiteral("system.dbf"))));
    db.readable = true;
    const frame::CompactionResult r = run();
    EXPECT_FALSE(r.haveSystem);
    EXPECT_FALSE(r.ran);
    EXPECT_TRUE(db.packed.isEmpty());
    EXPECT_TRUE(db.writes.isEmpty());
}

} // namespace
