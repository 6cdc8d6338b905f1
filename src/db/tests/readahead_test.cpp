#include "db/codec.h"
#include "db/dbffile.h"

#include "fieldmaker.h"

#include <QTemporaryDir>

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

} // namespace
