// A write the engine refuses (a character Big5 cannot hold, a number out of range) leaves the
// table and its memo file byte for byte as they were, on every write path: append, replace of
// one field, replace of several, buffered changes and their commit.
#include "db/dbffile.h"
#include "db/table.h"

#include "fieldmaker.h"
#include "tablebytes.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <functional>

namespace {

using db::Table;
using db::Value;
using dbtest::fd;
using dbtest::fileBytes;

const QString kNotBig5 = QString::fromUtf8("\xF0\x9F\x98\x80");  // U+1F600
const Value kTooBig(1e12);                                         // past an I field's range

std::unique_ptr<Table> openTable(const QString &path, db::OpenMode mode = db::OpenMode::Shared)
{
    QString err;
    auto file = db::DbfFile::open(path, mode, false, &err);
    EXPECT_TRUE(file) << qPrintable(err);
    return file ? std::make_unique<Table>(std::move(file), QStringLiteral("T")) : nullptr;
}

// A table with two memo fields around a text and an integer field, a binary memo last, and
// one row whose memos hold values.
QString makeTable(const QTemporaryDir &dir)
{
    db::FieldDef bin = fd("BIN", 'M');
    bin.binary = true;
    const QString path = dir.filePath(QStringLiteral("w.dbf"));
    QString err;
    EXPECT_TRUE(db::DbfFile::create(path, db::Structure({fd("NOTE", 'M'), fd("NAME", 'C', 6), fd("QTY", 'I'), fd("PIC", 'M'), bin}),
                                    false, &err))
        << qPrintable(err);
    auto t = openTable(path);
    EXPECT_TRUE(t && t->appendValues({{QStringLiteral("NOTE"), Value("first")}, {QStringLiteral("NAME"), Value("a")},
                                       {QStringLiteral("PIC"), Value("picture")}}))
        << qPrintable(t ? t->lastError() : QString());
    return path;
}

struct Refusal
{
    const char *name;
    db::Buffering buffering;
    std::function<bool(Table &)> write;
};

// Test lists show the case by its name.
void PrintTo(const Refusal &c, std::ostream *os)
{
    *os << c.name;
}

QList<std::pair<QString, Value>> vals(std::initializer_list<std::pair<const char *, Value>> list)
{
    QList<std::pair<QString, Value>> out;
    for (const auto &[n, v] : list)
        out.append({QString::fromLatin1(n), v});
    return out;
}

const Refusal kRefusals[] = {
    {"AppendMemoThenTextNotInBig5", db::Buffering::None,
     [](Table &t) { return t.appendValues(vals({{"NOTE", Value("new memo")}, {"NAME", Value(kNotBig5)}})); }},
    {"AppendMemoThenIntegerOutOfRange", db::Buffering::None,
     [](Table &t) { return t.appendValues(vals({{"NOTE", Value("new memo")}, {"QTY", kTooBig}})); }},
    {"AppendMemoThenMemoNotInBig5", db::Buffering::None,
     [](Table &t) { return t.appendValues(vals({{"NOTE", Value("new memo")}, {"PIC", Value(kNotBig5)}})); }},
    {"AppendUnderBuffering", db::Buffering::Table,
     [](Table &t) { return t.appendValues(vals({{"PIC", Value("new memo")}, {"NAME", Value(kNotBig5)}})); }},
    {"ReplaceOneMemo", db::Buffering::None, [](Table &t) { return t.setValue(QStringLiteral("NOTE"), Value(kNotBig5)); }},
    {"ReplaceOneInteger", db::Buffering::None, [](Table &t) { return t.setValue(QStringLiteral("QTY"), kTooBig); }},
    {"ReplaceSeveralMemoThenText", db::Buffering::None,
     [](Table &t) { return t.setValues(vals({{"NOTE", Value(QString(300, u'n'))}, {"NAME", Value(kNotBig5)}})); }},
    {"ReplaceSeveralMemoThenMemo", db::Buffering::None,
     [](Table &t) { return t.setValues(vals({{"NOTE", Value("x")}, {"PIC", Value(kNotBig5)}})); }},
    {"ReplaceSeveralMemoThenBinaryMemo", db::Buffering::None,
     [](Table &t) { return t.setValues(vals({{"NOTE", Value("x")}, {"BIN", Value(kNotBig5)}})); }},
    {"RowBufferedSeveral", db::Buffering::Row,
     [](Table &t) { return t.setValues(vals({{"PIC", Value("y")}, {"QTY", kTooBig}})); }},
    {"TableBufferedAfterAnAcceptedChangeIsReverted", db::Buffering::Table,
     [](Table &t) {
         EXPECT_TRUE(t.setValues(vals({{"NOTE", Value("kept back")}}))) << qPrintable(t.lastError());
         const bool ok = t.setValues(vals({{"PIC", Value("y")}, {"BIN", Value(kNotBig5)}}));
         t.revert();
         return ok;
     }},
};

class RefusedWrite : public ::testing::TestWithParam<Refusal>
{
};

TEST_P(RefusedWrite, LeavesTableAndMemoFileByteIdentical)
{
    const Refusal &c = GetParam();
    QTemporaryDir dir;
    const QString path = makeTable(dir);
    const QString memo = dir.filePath(QStringLiteral("w.fpt"));
    auto t = openTable(path);
    ASSERT_TRUE(t);
    ASSERT_TRUE(t->setBuffering(c.buffering));
    ASSERT_TRUE(t->goTop());
    const QByteArray dbfBefore = fileBytes(path);
    const QByteArray memoBefore = fileBytes(memo);
    ASSERT_FALSE(memoBefore.isEmpty());

    EXPECT_FALSE(c.write(*t));
    EXPECT_FALSE(t->lastError().isEmpty());
    EXPECT_TRUE(t->commit()) << qPrintable(t->lastError());
    EXPECT_FALSE(t->hasPendingChanges());
    EXPECT_EQ(fileBytes(path), dbfBefore);
    EXPECT_EQ(fileBytes(memo), memoBefore);
    // The row still holds its own values.
    ASSERT_TRUE(t->goTo(1));
    EXPECT_EQ(t->value(QStringLiteral("NOTE")), Value("first"));
    EXPECT_EQ(t->value(QStringLiteral("PIC")), Value("picture"));
}

INSTANTIATE_TEST_SUITE_P(WritePaths, RefusedWrite, ::testing::ValuesIn(kRefusals),
                         [](const ::testing::TestParamInfo<Refusal> &i) { return std::string(i.param.name); });

// A buffered memo change whose row another handle changed meanwhile is not written, and its
// memo is not stored either.
TEST(RefusedWrite, ACommitRefusedForAConflictStoresNoMemo)
{
    QTemporaryDir dir;
    const QString path = makeTable(dir);
    auto mine = openTable(path);
    auto other = openTable(path);
    ASSERT_TRUE(mine && other);
    ASSERT_TRUE(mine->setBuffering(db::Buffering::Table));
    ASSERT_TRUE(mine->goTop());
    ASSERT_TRUE(mine->setValues(vals({{"NOTE", Value(QString(500, u'm'))}})));
    ASSERT_TRUE(other->goTop());
    ASSERT_TRUE(other->setValue(QStringLiteral("NAME"), Value("b"))) << qPrintable(other->lastError());
    const QByteArray dbfBefore = fileBytes(path);
    const QByteArray memoBefore = fileBytes(dir.filePath(QStringLiteral("w.fpt")));

    QList<int> conflicts;
    EXPECT_FALSE(mine->commit(&conflicts));
    EXPECT_EQ(conflicts, QList<int>{1});
    EXPECT_EQ(fileBytes(path), dbfBefore);
    EXPECT_EQ(fileBytes(dir.filePath(QStringLiteral("w.fpt"))), memoBefore);
}

} // namespace
