#include "db/dbffile.h"

#include "fieldmaker.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

namespace {

std::unique_ptr<db::DbfFile> memoTable(const QTemporaryDir &dir, db::OpenMode mode)
{
    const QString path = dir.filePath(QStringLiteral("m.dbf"));
    QString err;
    if (!QFile::exists(path)) {
        EXPECT_TRUE(db::DbfFile::create(path, db::Structure({dbtest::fd("NOTE", 'M', 4)}), false, &err))
            << qPrintable(err);
    }
    auto t = db::DbfFile::open(path, mode, false, &err);
    EXPECT_TRUE(t) << qPrintable(err);
    return t;
}

// Values shorter and longer than one read of the block, in shared and exclusive handles.
TEST(MemoRead, ValuesOfEveryLengthComeBackWhole)
{
    for (const db::OpenMode mode : {db::OpenMode::Shared, db::OpenMode::Exclusive}) {
        QTemporaryDir dir;
        auto t = memoTable(dir, mode);
        ASSERT_TRUE(t);
        std::vector<std::pair<quint32, QByteArray>> stored;
        for (int len : {1, 55, 56, 57, 503, 504, 505, 511, 512, 1200, 70000}) {
            QByteArray v(len, '\0');
            for (int i = 0; i < len; ++i)
                v[i] = char((i * 7 + len) & 0xFF);
            QString err;
            const quint32 block = t->writeMemo(0, v, 1, &err);
            ASSERT_NE(block, 0u) << qPrintable(err);
            stored.emplace_back(block, v);
        }
        for (const auto &[block, v] : stored) {
            QByteArray data;
            QString err;
            ASSERT_TRUE(t->readMemo(block, data, &err)) << v.size() << qPrintable(err);
            EXPECT_EQ(data, v) << v.size();
        }
    }
}

// A block whose stated length runs past the end of the file is damage, whether the value
// would fit in the first read or not, and so is a block past the end.
TEST(MemoRead, LengthPastTheEndIsDamage)
{
    QTemporaryDir dir;
    quint32 small = 0, large = 0;
    QString memoPath;
    {
        auto t = memoTable(dir, db::OpenMode::Exclusive);
        ASSERT_TRUE(t);
        QString err;
        large = t->writeMemo(0, QByteArray(2000, 'x'), 1, &err);
        small = t->writeMemo(0, QByteArray(10, 'y'), 1, &err);
        memoPath = t->memoPath();
    }
    QFile f(memoPath);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    const struct { quint32 block; quint32 claimed; } cases[] = {{small, 200}, {large, 0xFFFFFFF0u}, {large, 2200}};
    for (const auto &c : cases) {
        uchar len[4];
        qToBigEndian<quint32>(c.claimed, len);
        ASSERT_TRUE(f.seek(qint64(c.block) * 64 + 4));
        ASSERT_EQ(f.write(reinterpret_cast<const char *>(len), 4), 4);
        ASSERT_TRUE(f.flush());
        auto t = memoTable(dir, db::OpenMode::Shared);
        ASSERT_TRUE(t);
        QByteArray data("old");
        QString err;
        EXPECT_FALSE(t->readMemo(c.block, data, &err)) << c.claimed;
        EXPECT_TRUE(data.isEmpty());
        EXPECT_FALSE(err.isEmpty());
        EXPECT_FALSE(t->readMemo(small + 1000, data, &err));
    }
}

} // namespace
