#include "common/recordid.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>

using namespace common;

namespace {

// A clock the test moves by hand, in seconds since 1970.
struct ManualClock
{
    std::shared_ptr<std::atomic<qint64>> now = std::make_shared<std::atomic<qint64>>(1700000000);
    RecordIdGenerator::Clock fn() const { return [n = now] { return n->load(); }; }
};

void expectUniqueIds(const QStringList &ids, int expected)
{
    QSet<QString> seen;
    for (const QString &id : ids) {
        EXPECT_TRUE(isRecordId(id)) << id.toStdString();
        EXPECT_FALSE(seen.contains(id)) << "repeated " << id.toStdString();
        seen.insert(id);
    }
    EXPECT_EQ(seen.size(), expected);
}

} // namespace

TEST(RecordId, Shape)
{
    struct { const char *s; bool ok; } cases[] = {
        {"_000000000", true}, {"_ZZZZZZZZZ", true}, {"_0A1B2C3D4", true},
        {"_0a1B2C3D4", false}, {"_00000000", false}, {"000000000_", false}, {"_00000000-", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(isRecordId(QString::fromLatin1(c.s)), c.ok) << c.s;
    EXPECT_EQ(QByteArray(kRecordIdAlphabet).size(), 36);
}

TEST(RecordId, BurstsAndClockSetBack)
{
    QTemporaryDir dir;
    ManualClock clock;
    RecordIdGenerator gen(dir.path(), clock.fn());
    ASSERT_TRUE(gen.hasLease()) << gen.errorString().toStdString();
    QStringList ids;
    for (int i = 0; i < 500; ++i)  // far more than one second holds
        ids << gen.next();
    *clock.now -= 3600;            // the clock is set back an hour
    for (int i = 0; i < 100; ++i)
        ids << gen.next();
    *clock.now += 7200;
    for (int i = 0; i < 100; ++i)
        ids << gen.next();
    expectUniqueIds(ids, 700);
    QStringList sorted = ids;
    sorted.sort();
    EXPECT_EQ(sorted, ids);        // ids of one generator ascend
}

TEST(RecordId, LiveGeneratorsNeverShareASlot)
{
    QTemporaryDir dir;
    ManualClock clock;
    RecordIdGenerator a(dir.path(), clock.fn());
    RecordIdGenerator b(dir.path(), clock.fn());
    ASSERT_TRUE(a.hasLease());
    ASSERT_TRUE(b.hasLease());
    EXPECT_NE(a.slot(), b.slot());
    QStringList ids;
    for (int i = 0; i < 200; ++i)
        ids << a.next() << b.next();
    expectUniqueIds(ids, 400);
}

TEST(RecordId, NextOwnerOfASlotStartsBeyondTheLast)
{
    QTemporaryDir dir;
    ManualClock clock;
    QStringList ids;
    int slot = -1;
    for (int round = 0; round < 3; ++round) {
        RecordIdGenerator gen(dir.path(), clock.fn());
        ASSERT_TRUE(gen.hasLease());
        if (slot >= 0) {
            EXPECT_EQ(gen.slot(), slot);  // the freed slot is taken again
        }
        slot = gen.slot();
        for (int i = 0; i < 300; ++i)      // runs ahead of the (unmoving) clock
            ids << gen.next();
    }
    expectUniqueIds(ids, 900);
}

TEST(RecordId, TwoProcessesAtOnce)
{
    QTemporaryDir dir;
    const int count = 3000;
    QProcess p1, p2;
    p1.start(QStringLiteral(RE50_IDGEN), {dir.path(), QString::number(count)});
    p2.start(QStringLiteral(RE50_IDGEN), {dir.path(), QString::number(count)});
    for (QProcess *p : {&p1, &p2}) {
        ASSERT_TRUE(p->waitForReadyRead(30000));
        ASSERT_EQ(p->readLine().trimmed(), QByteArray("ready"));
    }
    // Both hold their leases now.
    p1.write("go\n");
    p2.write("go\n");
    ASSERT_TRUE(p1.waitForFinished(60000));
    ASSERT_TRUE(p2.waitForFinished(60000));
    ASSERT_EQ(p1.exitCode(), 0);
    ASSERT_EQ(p2.exitCode(), 0);
    const QStringList ids = (QString::fromLatin1(p1.readAllStandardOutput())
                             + QString::fromLatin1(p2.readAllStandardOutput()))
                                .split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(ids.size(), 2 * count);
    expectUniqueIds(ids, 2 * count);
}

TEST(RecordId, ProgramWideGeneratorKeepsGoingAcrossFolders)
{
    QTemporaryDir one, two;
    setRecordIdFolder(one.path());
    QStringList ids;
    for (int i = 0; i < 50; ++i)
        ids << newId();
    setRecordIdFolder(two.path());  // a fresh folder may give the same slot number
    for (int i = 0; i < 50; ++i)
        ids << newId();
    expectUniqueIds(ids, 100);
    EXPECT_TRUE(QFileInfo(two.filePath("idslots")).isDir());
}

TEST(RecordId, AnEndedGeneratorRemovesItsSlotFileAndALaterOneNeverRepeatsItsIds)
{
    QTemporaryDir dir;
    ManualClock clock;
    QStringList ids;
    {
        RecordIdGenerator first(dir.path(), clock.fn());
        ASSERT_TRUE(first.hasLease());
        for (int i = 0; i < 200; ++i)  // runs its clock ahead
            ids << first.next();
        EXPECT_EQ(QDir(dir.path()).entryList({QStringLiteral("idslot*.lck")}).size(), 1);
    }
    EXPECT_TRUE(QDir(dir.path()).entryList({QStringLiteral("idslot*.lck")}).isEmpty());
    RecordIdGenerator second(dir.path(), clock.fn());  // the same slot, the clock not moved on
    for (int i = 0; i < 200; ++i)
        ids << second.next();
    expectUniqueIds(ids, 400);
}

TEST(RecordId, AGeneratorWithoutAFolderWritesNothing)
{
    RecordIdGenerator gen(QString{});
    EXPECT_FALSE(gen.hasLease());
    EXPECT_TRUE(isRecordId(gen.next()));
}

TEST(RecordId, ASlotFolderThatCannotBeMadeIsToldInChinese)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile blocker(dir.filePath(QStringLiteral("file")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    RecordIdGenerator gen(dir.filePath(QStringLiteral("file/slots")));
    EXPECT_FALSE(gen.hasLease());
    EXPECT_TRUE(gen.errorString().startsWith(QStringLiteral("無法建立資料夾 "))) << gen.errorString().toStdString();
    EXPECT_EQ(gen.next().size(), 10);
}
