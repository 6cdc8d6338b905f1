// Orders kept per table file across opens: what another handle does to the file between two
// opens, and the order the second open gets.
#include "areas_util.h"

#include "db/dbffile.h"
#include "db/keptorders.h"
#include "db/session.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <thread>

using namespace areatest;
using db::KeptOrders;
using db::Table;
using db::Value;

namespace {

const char *const kNames[] = {"pear", "Apple", "fig", "kiwi", "Banana", "date", "lime", "Cherry", "plum", "grape",
                              "melon", "Lemon", "peach", "olive", "mango", "Guava", "apricot", "quince", "Papaya",
                              "nut"};

db::IndexTag nameTag(const char *name = "NAME", bool descending = false)
{
    db::IndexTag t;
    t.name = QString::fromLatin1(name);
    t.key = db::keys::upperField(QStringLiteral("NAME"));
    t.descending = descending;
    return t;
}

// The same key through a function of unknown make: always built, never kept.
db::IndexTag builtTag()
{
    db::IndexTag t = nameTag("BUILT");
    const db::KeyFunction key = t.key;
    t.key = [key](const Table &table) { return key(table); };
    return t;
}

// Record numbers of the visible rows in the order of the table's only tag.
QList<int> recnos(Table &t)
{
    QList<int> out;
    for (bool more = t.goTop(); more; more = t.skip())
        out.append(t.recno());
    return out;
}

// Sets the file's modification time (nanoseconds since the epoch).
void setModified(const QString &path, qint64 ns)
{
    timespec times[2] = {{0, UTIME_OMIT}, {time_t(ns / 1000000000), long(ns % 1000000000)}};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
}

qint64 modified(const QString &path)
{
    struct stat st {};
    EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    return qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

class KeptOrdersBase
{
protected:
    void makeTable()
    {
        ASSERT_TRUE(dir.isValid());
        path = dir.filePath(QStringLiteral("fruit.dbf"));
        QString err;
        ASSERT_TRUE(db::DbfFile::create(path, layout({{"NAME", 'C', 10}, {"QTY", 'N', 5}}), false, &err))
            << err.toStdString();
        db::DataSession s;
        Table *t = s.open(path, QStringLiteral("seed"), &err);
        ASSERT_NE(t, nullptr) << err.toStdString();
        for (int i = 0; i < 20; ++i)
            ASSERT_TRUE(t->appendValues({{QStringLiteral("NAME"), Value(kNames[i])}, {QStringLiteral("QTY"), Value(i)}}));
        s.close(QStringLiteral("seed"));
        // Long ago, so that the next write moves the modification time.
        setModified(path, (QDateTime::currentSecsSinceEpoch() - 3600) * qint64(1000000000));
    }

    Table *open(db::DataSession &s, const db::IndexTag &tag, const db::OpenOptions &options = {})
    {
        QString err;
        Table *t = s.open(path, tag.name, &err, options, {tag});
        EXPECT_NE(t, nullptr) << err.toStdString();
        if (t) {
            EXPECT_TRUE(t->setOrder(tag.name));
        }
        return t;
    }

    // The order of the file as it is now, built from its rows.
    QList<int> builtOrder()
    {
        db::DataSession s;
        Table *t = open(s, builtTag());
        return t ? recnos(*t) : QList<int>();
    }

    QTemporaryDir dir;
    QString path;
    int savedSettle = KeptOrders::instance().settleTime();
};

// What another handle does to the file between the first open and the second.
enum class Change { Nothing, Append, ChangeKey, ChangeKeyWithinTimestamp, ChangeOtherField, Pack, Zap, Replace };

struct KeptCase
{
    const char *name;
    Change change;
    int settleMs;
    KeptOrders::Use second; // how the second open has its order
};

void PrintTo(const KeptCase &c, std::ostream *os) { *os << c.name; }

class KeptOrderTest : public KeptOrdersBase, public ::testing::TestWithParam<KeptCase>
{
protected:
    void SetUp() override
    {
        KeptOrders::instance().clear();
        makeTable();
    }
    void TearDown() override
    {
        KeptOrders::instance().setSettleTime(savedSettle);
        KeptOrders::instance().clear();
    }

    void change(Change c)
    {
        db::DataSession s;
        db::OpenOptions exclusive;
        exclusive.exclusive = true;
        QString err;
        switch (c) {
        case Change::Nothing:
            break;
        case Change::Append: {
            Table *t = s.open(path, QStringLiteral("w"), &err);
            ASSERT_NE(t, nullptr) << err.toStdString();
            for (const char *n : {"Aardvark", "mandarin", "Zucchini"})
                ASSERT_TRUE(t->appendValues({{QStringLiteral("NAME"), Value(n)}}));
            break;
        }
        case Change::ChangeKey:
        case Change::ChangeKeyWithinTimestamp:
        case Change::ChangeOtherField: {
            const qint64 before = modified(path);
            Table *t = s.open(path, QStringLiteral("w"), &err);
            ASSERT_NE(t, nullptr) << err.toStdString();
            ASSERT_TRUE(t->goTo(7));
            if (c == Change::ChangeOtherField)
                ASSERT_TRUE(t->setValue(QStringLiteral("QTY"), Value(99)));
            else
                ASSERT_TRUE(t->setValue(QStringLiteral("NAME"), Value("aaa")));
            s.close(QStringLiteral("w"));
            if (c == Change::ChangeKeyWithinTimestamp) // as a file system of coarse times leaves it
                setModified(path, before);
            break;
        }
        case Change::Pack: {
            Table *t = s.open(path, QStringLiteral("w"), &err, exclusive);
            ASSERT_NE(t, nullptr) << err.toStdString();
            for (int r : {2, 9, 15}) {
                ASSERT_TRUE(t->goTo(r));
                ASSERT_TRUE(t->deleteRecord());
            }
            auto *file = dynamic_cast<db::DbfFile *>(&t->store());
            ASSERT_NE(file, nullptr);
            ASSERT_TRUE(file->pack(&err)) << err.toStdString();
            break;
        }
        case Change::Zap: {
            Table *t = s.open(path, QStringLiteral("w"), &err, exclusive);
            ASSERT_NE(t, nullptr) << err.toStdString();
            ASSERT_TRUE(t->zap()) << t->lastError().toStdString();
            for (const char *n : {"walnut", "Almond"})
                ASSERT_TRUE(t->appendValues({{QStringLiteral("NAME"), Value(n)}}));
            break;
        }
        case Change::Replace: {
            // Another table of the same size in the file's place.
            const QString other = dir.filePath(QStringLiteral("other.dbf"));
            ASSERT_TRUE(db::DbfFile::create(other, layout({{"NAME", 'C', 10}, {"QTY", 'N', 5}}), false, &err));
            Table *t = s.open(other, QStringLiteral("w"), &err);
            ASSERT_NE(t, nullptr) << err.toStdString();
            for (int i = 19; i >= 0; --i)
                ASSERT_TRUE(t->appendValues({{QStringLiteral("NAME"), Value(kNames[(i * 7) % 20])}}));
            s.close(QStringLiteral("w"));
            ASSERT_TRUE(db::DbfFile::replaceFiles(other, path, &err)) << err.toStdString();
            break;
        }
        }
    }
};

TEST_P(KeptOrderTest, SecondOpenHasTheOrderOfTheFileAsItIsNow)
{
    const KeptCase &c = GetParam();
    KeptOrders::instance().setSettleTime(c.settleMs);
    const bool closeFirst = c.change == Change::Pack || c.change == Change::Zap;
    db::DataSession first;
    Table *a = open(first, nameTag());
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(KeptOrders::instance().lastUse(), KeptOrders::Use::Built);
    EXPECT_EQ(recnos(*a), builtOrder());
    if (closeFirst)
        first.closeAll();
    ASSERT_NO_FATAL_FAILURE(change(c.change));

    const QList<int> expected = builtOrder();
    db::DataSession second;
    Table *b = open(second, nameTag());
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(KeptOrders::instance().lastUse(), c.second);
    EXPECT_EQ(recnos(*b), expected);
    // Once more: what the second open kept is the file's order too.
    db::DataSession third;
    Table *d = open(third, nameTag());
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(recnos(*d), expected);
    // The first handle, still open, sees appended rows in its own order.
    if (!closeFirst && c.change == Change::Append) {
        EXPECT_EQ(recnos(*a), expected);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Changes, KeptOrderTest,
    ::testing::Values(KeptCase{"NothingChanged", Change::Nothing, 0, KeptOrders::Use::Kept},
                      KeptCase{"RowsAppended", Change::Append, 0, KeptOrders::Use::Updated},
                      KeptCase{"KeyChanged", Change::ChangeKey, 0, KeptOrders::Use::Updated},
                      KeptCase{"KeyChangedWithinTheTimestamp", Change::ChangeKeyWithinTimestamp, 600000,
                               KeptOrders::Use::Updated},
                      KeptCase{"OtherFieldChanged", Change::ChangeOtherField, 0, KeptOrders::Use::Updated},
                      KeptCase{"Packed", Change::Pack, 0, KeptOrders::Use::Built},
                      KeptCase{"Zapped", Change::Zap, 0, KeptOrders::Use::Built},
                      KeptCase{"ReplacedWhole", Change::Replace, 0, KeptOrders::Use::Built}),
    [](const ::testing::TestParamInfo<KeptCase> &info) { return std::string(info.param.name); });

class KeptOrderSharing : public KeptOrdersBase, public ::testing::Test
{
protected:
    void SetUp() override
    {
        KeptOrders::instance().clear();
        KeptOrders::instance().setSettleTime(0);
        makeTable();
    }
    void TearDown() override
    {
        KeptOrders::instance().setSettleTime(savedSettle);
        KeptOrders::instance().clear();
    }
};

// Two handles of one file, with tags of one key under other names and directions.
TEST_F(KeptOrderSharing, HandlesOfOneFileSeeOneOrder)
{
    db::DataSession s;
    Table *a = open(s, nameTag("NAME"));
    ASSERT_NE(a, nullptr);
    Table *b = open(s, nameTag("DOWN", true));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(KeptOrders::instance().lastUse(), KeptOrders::Use::Kept);
    QList<int> down = recnos(*b);
    std::reverse(down.begin(), down.end());
    EXPECT_EQ(recnos(*a), builtOrder());
    EXPECT_EQ(down, recnos(*a));
    // A change through one handle moves its own order, and the other's when it refreshes.
    ASSERT_TRUE(b->goTo(5));
    ASSERT_TRUE(b->setValue(QStringLiteral("NAME"), Value("zzz")));
    ASSERT_TRUE(a->goTo(5));
    ASSERT_TRUE(a->refresh());
    EXPECT_EQ(recnos(*a).last(), 5);
    EXPECT_EQ(recnos(*b).first(), 5);
}

TEST_F(KeptOrderSharing, KeysOfMemosFiltersAndUnknownMakeAreBuiltEachTime)
{
    db::IndexTag filtered = nameTag("SOME");
    filtered.forFilter = [](const Table &t) { return t.value(QStringLiteral("QTY")).toDouble() > 5; };
    db::IndexTag memo;
    memo.name = QStringLiteral("BYNOTE");
    memo.key = db::keys::byType(QStringLiteral("NOTE"));
    const db::Structure withMemo = layout({{"NAME", 'C', 10}, {"NOTE", 'M', 4}});
    EXPECT_FALSE(KeptOrders::keepable(filtered, withMemo));
    EXPECT_FALSE(KeptOrders::keepable(memo, withMemo));
    EXPECT_FALSE(KeptOrders::keepable(builtTag(), withMemo));
    EXPECT_TRUE(KeptOrders::keepable(nameTag(), withMemo));
    db::DataSession s;
    for (int i = 0; i < 2; ++i) {
        Table *t = open(s, filtered);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(recnos(*t).size(), 14);
    }
    EXPECT_EQ(KeptOrders::instance().size(), 0);
}

// Several threads open the file with the tag at once, each in its own session.
TEST_F(KeptOrderSharing, ThreadsOpeningAtOnceGetTheOrder)
{
    const QList<int> expected = builtOrder();
    std::vector<std::thread> threads;
    std::vector<int> right(4, 0);
    for (int k = 0; k < 4; ++k)
        threads.emplace_back([&, k] {
            for (int i = 0; i < 25; ++i) {
                db::DataSession s;
                QString err;
                Table *t = s.open(path, QStringLiteral("T"), &err, {}, {nameTag()});
                if (t && t->setOrder(QStringLiteral("NAME")) && recnos(*t) == expected)
                    ++right[k];
            }
        });
    for (std::thread &t : threads)
        t.join();
    EXPECT_EQ(right, std::vector<int>(4, 25));
}

} // namespace
