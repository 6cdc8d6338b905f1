// A cursor written out as a new table goes in blocks of rows: every row, memo and deleted flag
// must come out as row-by-row appends would give them, across block boundaries.
#include "db/dbffile.h"
#include "db/memorystore.h"
#include "db/session.h"
#include "db/table.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

db::FieldDef field(const char *name, char type, int width, int decimals = 0)
{
    db::FieldDef f;
    f.name = QString::fromLatin1(name);
    f.type = type;
    f.width = width;
    f.decimals = decimals;
    return f;
}

class BlockWrite : public ::testing::TestWithParam<int>
{
};

TEST_P(BlockWrite, EveryRowAndMemoArrivesInOrder)
{
    const int rows = GetParam();
    QTemporaryDir tmp;
    db::DataSession s;
    db::Table *c = s.createCursor(QStringLiteral("c"),
                                  db::Structure({field("NO", 'N', 6), field("NAME", 'C', 200), field("NOTE", 'M', 4)}));
    ASSERT_NE(c, nullptr);
    for (int i = 1; i <= rows; ++i) {
        ASSERT_TRUE(c->appendValues({{QStringLiteral("no"), i}, {QStringLiteral("name"), QStringLiteral("列 %1").arg(i)},
                                     {QStringLiteral("note"), i % 3 ? QStringLiteral("備註 %1").arg(i) : QString()}}));
        if (i % 7 == 0) {
            ASSERT_TRUE(c->deleteRecord());
        }
    }
    const QString path = QDir(tmp.path()).filePath(QStringLiteral("OUT.DBF"));
    QString err;
    ASSERT_TRUE(static_cast<db::MemoryStore &>(c->store()).writeTo(path, true, true, &err)) << err.toStdString();

    db::DataSession back;
    db::Table *t = back.open(path, QStringLiteral("t"), &err);
    ASSERT_NE(t, nullptr) << err.toStdString();
    EXPECT_EQ(t->recordCount(), rows - rows / 7);
    int expected = 0;
    for (bool more = t->goTop(); more && !t->eof(); more = t->skip()) {
        do
            ++expected;
        while (expected % 7 == 0);
        ASSERT_EQ(t->value(QStringLiteral("no")).toDouble(), expected);
        EXPECT_EQ(t->value(QStringLiteral("name")).toString().trimmed(), QStringLiteral("列 %1").arg(expected));
        EXPECT_EQ(t->value(QStringLiteral("note")).toString(),
                  expected % 3 ? QStringLiteral("備註 %1").arg(expected) : QString());
    }
}

// One row, less than a block, exactly around a block (256 KB of 211-byte rows), several blocks.
INSTANTIATE_TEST_SUITE_P(Rows, BlockWrite, ::testing::Values(1, 100, 1242, 1243, 1244, 4000),
                         [](const ::testing::TestParamInfo<int> &info) { return std::to_string(info.param); });

} // namespace
