#include "db/codec.h"
#include "db/dbffile.h"

#include "fieldmaker.h"

#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace {

QByteArray rowBytes(const db::Structure &s, int n, int version)
{
    QByteArray raw = db::blankRecord(s);
    EXPECT_TRUE(db::encodeField(s, 0, db::Value(n), raw, nullptr, nullptr));
    EXPECT_TRUE(db::encodeField(s, 1, db::Value(version), raw, nullptr, nullptr));
    return raw;
}

// Walks forward, backward and at random over a table held exclusively, with rows written
// and appended between the reads: every read gives what was last written.
TEST(ReadAhead, WalksSeeEveryWriteOfTheirOwnHandle)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("w.dbf"));
    const db::Structure s({dbtest::fd("N", 'N', 8), dbtest::fd("V", 'N', 4), dbtest::fd("PAD", 'C', 200)});
    QString err;
    ASSERT_TRUE(db::DbfFile::create(path, s, false, &err)) << qPrintable(err);
    auto t = db::DbfFile::open(path, db::OpenMode::Exclusive, false, &err);
    ASSERT_TRUE(t) << qPrintable(err);
    std::vector<QByteArray> model(1);
    for (int n = 1; n <= 1500; ++n) {
        model.push_back(rowBytes(s, n, 0));
        ASSERT_EQ(t->append(model.back(), &err), n) << qPrintable(err);
    }
    std::mt19937 rng(3);
    auto check = [&](int recno) {
        QByteArray raw;
        ASSERT_TRUE(t->read(recno, raw, &err)) << recno;
        ASSERT_EQ(raw, model[recno]) << recno;
    };
    auto change = [&](int recno) {
        model[recno] = rowBytes(s, recno, int(rng() % 1000) + 1);
        ASSERT_TRUE(t->write(recno, model[recno], &err)) << qPrintable(err);
    };
    for (int round = 0; round < 3; ++round) {
        for (int r = 1; r < int(model.size()); ++r) {
            check(r);
            if (rng() % 50 == 0)
                change(int(rng() % (model.size() - 1)) + 1);
        }
        model.push_back(rowBytes(s, int(model.size()), 0));
        ASSERT_EQ(t->append(model.back(), &err), int(model.size()) - 1);
        for (int r = int(model.size()) - 1; r >= 1; --r) {
            check(r);
            if (rng() % 50 == 0)
                change(std::max(1, r - int(rng() % 3))); // at or just behind the walk
        }
        for (int k = 0; k < 300; ++k) {
            const int r = int(rng() % (model.size() - 1)) + 1;
            check(r);
            check(r < int(model.size()) - 1 ? r + 1 : r);
        }
    }
    ASSERT_TRUE(t->zap(&err)) << qPrintable(err);
    QByteArray raw;
    EXPECT_FALSE(t->read(1, raw, &err));
}

// What the reading handle does between another handle's change of a row it has read ahead
// and its next read of that row.
enum class Before { Nothing, WaitPastInterval, LockRow, LockTable, WriteItself, ReadItFirst };

struct SharedCase
{
    const char *name;
    int intervalMs;
    Before before;
    bool seesChange; // the read gives the other handle's bytes (else the bytes read ahead)
};

void PrintTo(const SharedCase &c, std::ostream *os) { *os << c.name; }

class SharedReadAhead : public ::testing::TestWithParam<SharedCase>
{
protected:
    void TearDown() override { db::DbfFile::setRefreshInterval(m_savedInterval); }
    int m_savedInterval = db::DbfFile::refreshInterval();
};

// Two shared handles of one table (descriptors lock like two processes): the reader walks
// rows 1..40 so that the rows after them are read ahead, the writer changes row 20, the
// reader walks on from row 19.
TEST_P(SharedReadAhead, AnotherHandlesChangeShowsByTheRule)
{
    const SharedCase &c = GetParam();
    db::DbfFile::setRefreshInterval(c.intervalMs);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("s.dbf"));
    const db::Structure s({dbtest::fd("N", 'N', 8), dbtest::fd("V", 'N', 4), dbtest::fd("PAD", 'C', 100)});
    QString err;
    ASSERT_TRUE(db::DbfFile::create(path, s, false, &err)) << qPrintable(err);
    auto reader = db::DbfFile::open(path, db::OpenMode::Shared, false, &err);
    auto writer = db::DbfFile::open(path, db::OpenMode::Shared, false, &err);
    ASSERT_TRUE(reader && writer) << qPrintable(err);
    for (int n = 1; n <= 60; ++n)
        ASSERT_EQ(writer->append(rowBytes(s, n, 0), &err), n) << qPrintable(err);
    QByteArray raw;
    for (int r = 1; r <= 19; ++r)
        ASSERT_TRUE(reader->read(r, raw, &err)) << qPrintable(err);
    ASSERT_TRUE(writer->write(20, rowBytes(s, 20, 7), &err)) << qPrintable(err);
    QByteArray expected = c.seesChange ? rowBytes(s, 20, 7) : rowBytes(s, 20, 0);
    switch (c.before) {
    case Before::Nothing:
        break;
    case Before::WaitPastInterval:
        QThread::msleep(c.intervalMs * 3 + 20);
        break;
    case Before::LockRow:
        ASSERT_TRUE(reader->lockRecord(20));
        break;
    case Before::LockTable:
        ASSERT_TRUE(reader->lockTable());
        break;
    case Before::WriteItself:
        expected = rowBytes(s, 20, 9);
        ASSERT_TRUE(reader->write(20, expected, &err)) << qPrintable(err);
        break;
    case Before::ReadItFirst: // read as it was read ahead, then asked for again
        ASSERT_TRUE(reader->read(19, raw, &err));
        ASSERT_TRUE(reader->read(20, raw, &err));
        EXPECT_EQ(raw, rowBytes(s, 20, 0));
        break;
    }
    if (c.before != Before::ReadItFirst) {
        ASSERT_TRUE(reader->read(19, raw, &err));
    }
    ASSERT_TRUE(reader->read(20, raw, &err));
    EXPECT_EQ(raw, expected);
    // The walk goes on over the rows nobody changed.
    ASSERT_TRUE(reader->read(21, raw, &err));
    EXPECT_EQ(raw, rowBytes(s, 21, 0));
}

INSTANTIATE_TEST_SUITE_P(
    Rules, SharedReadAhead,
    ::testing::Values(SharedCase{"IntervalZeroReadsTheFile", 0, Before::Nothing, true},
                      SharedCase{"WithinTheIntervalKeepsWhatWasRead", 600000, Before::Nothing, false},
                      SharedCase{"PastTheIntervalReadsTheFile", 30, Before::WaitPastInterval, true},
                      SharedCase{"LockedRowIsReadAgain", 600000, Before::LockRow, true},
                      SharedCase{"TableLockReadsAgain", 600000, Before::LockTable, true},
                      SharedCase{"OwnWriteShowsAtOnce", 600000, Before::WriteItself, true},
                      SharedCase{"RowAskedForAgainIsReadAgain", 600000, Before::ReadItFirst, true}),
    [](const ::testing::TestParamInfo<SharedCase> &info) { return std::string(info.param.name); });

} // namespace
