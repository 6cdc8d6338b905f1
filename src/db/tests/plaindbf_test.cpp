#include "db/plaindbf.h"

#include "db/session.h"
#include "db/table.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

namespace db {
namespace {

FieldDef col(const char *name, char type, int width, int decimals = 0)
{
    return FieldDef{.name = QString::fromLatin1(name), .type = type, .width = width, .decimals = decimals};
}

class PlainDbf : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        t = session.createCursor(QStringLiteral("WorkPrint"),
                                 Structure({col("ITEMNO", 'C', 8), col("DESC", 'C', 20), col("QTY", 'N', 12, 4),
                                            col("OK", 'L', 1), col("DAY", 'D', 8)}));
        ASSERT_NE(t, nullptr);
        ASSERT_TRUE(t->appendValues({{QStringLiteral("itemno"), Value(QStringLiteral("壹"))},
                                     {QStringLiteral("desc"), Value(QStringLiteral("配電盤工程"))},
                                     {QStringLiteral("qty"), Value(2.5)},
                                     {QStringLiteral("ok"), Value(true)}}));
        ASSERT_TRUE(t->appendValues({{QStringLiteral("desc"), Value(QStringLiteral("second"))}}));
        ASSERT_TRUE(t->appendValues({{QStringLiteral("desc"), Value(QStringLiteral("gone"))}}));
        ASSERT_TRUE(t->deleteRecord());
        t->goTo(1);
    }
    QByteArray bytes(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QTemporaryDir dir;
    DataSession session;
    Table *t = nullptr;
};

TEST_F(PlainDbf, HeaderRowsAndReadBack)
{
    const QString path = dir.filePath(QStringLiteral("out.DBF"));
    ASSERT_TRUE(writePlainDbf(*t, path).ok());
    EXPECT_EQ(t->recno(), 1);
    const QByteArray b = bytes(path);
    ASSERT_GT(b.size(), 32);
    EXPECT_EQ(quint8(b[0]), 0x03);
    EXPECT_EQ(quint8(b[29]), 0x78);
    const int headerLength = quint8(b[8]) | quint8(b[9]) << 8;
    EXPECT_EQ(headerLength, 32 + 5 * 32 + 1); // no link area
    EXPECT_EQ(quint8(b[headerLength - 1]), 0x0D);
    EXPECT_EQ(b.back(), '\x1A');
    DataSession check;
    QString err;
    Table *r = check.open(path, QStringLiteral("r"), &err);
    ASSERT_NE(r, nullptr) << err.toStdString();
    ASSERT_TRUE(r->goTop());
    EXPECT_EQ(r->value(QStringLiteral("desc")).toString().trimmed(), QStringLiteral("配電盤工程"));
    EXPECT_EQ(r->value(QStringLiteral("qty")).toDouble(), 2.5);
    EXPECT_TRUE(r->value(QStringLiteral("ok")).toBool());
    ASSERT_TRUE(r->skip());
    EXPECT_EQ(r->value(QStringLiteral("desc")).toString().trimmed(), QStringLiteral("second"));
    EXPECT_FALSE(r->skip()); // the deleted row is not written
}

TEST_F(PlainDbf, FailureKeepsTheOldFile)
{
    const QString path = dir.filePath(QStringLiteral("keep.DBF"));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old");
    }
    Table *memo = session.createCursor(QStringLiteral("m"), Structure({col("NOTE", 'M', 4)}));
    ASSERT_NE(memo, nullptr);
    EXPECT_FALSE(writePlainDbf(*memo, path).ok());
    EXPECT_EQ(bytes(path), QByteArray("old"));
    EXPECT_FALSE(writePlainDbf(*t, dir.filePath(QStringLiteral("no/such/folder.DBF"))).ok());
}

} // namespace
} // namespace db
