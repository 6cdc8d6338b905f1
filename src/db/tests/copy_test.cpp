// Copying between tables by field name, to new files, and rebuilding in a new layout.
#include "areas_util.h"

#include "db/codec.h"
#include "db/copy.h"
#include "db/dbffile.h"
#include "db/memorystore.h"
#include "db/session.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

using namespace areatest;
using db::Table;
using db::Value;

namespace {

db::FieldDef def(char type, int width, int decimals = 0)
{
    db::FieldDef f;
    f.name = QStringLiteral("F");
    f.type = type;
    f.width = width;
    f.decimals = decimals;
    return f;
}

struct ConvertCase
{
    const char *name;
    Value in;
    db::FieldDef from;
    db::FieldDef to;
    Value out;
};

// Test lists show the case by its name.
void PrintTo(const ConvertCase &c, std::ostream *os)
{
    *os << c.name;
}

class ConvertTest : public ::testing::TestWithParam<ConvertCase> {};

TEST_P(ConvertTest, GivesTheTargetType)
{
    const ConvertCase &c = GetParam();
    EXPECT_EQ(db::convertValue(c.in, c.from, c.to), c.out)
        << db::convertValue(c.in, c.from, c.to).toString().toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ConvertTest,
    ::testing::Values(
        ConvertCase{"numberToTextInSourceWidth", Value(1.5), def('N', 8, 2), def('C', 10), Value("    1.50")},
        ConvertCase{"zeroToTextKeepsDecimals", Value(0), def('N', 8, 3), def('C', 8), Value("   0.000")},
        ConvertCase{"numberRoundsHalfAway", Value(2.675), def('N', 6, 2), def('C', 6), Value("  2.68")},
        ConvertCase{"integerToText", Value(-42), def('I', 4), def('C', 12), Value("        -42")},
        ConvertCase{"textToNumber", Value(" -3.75kg"), def('C', 8), def('N', 6, 2), Value(-3.75)},
        ConvertCase{"noNumberIsZero", Value("abc"), def('C', 3), def('N', 4), Value(0.0)},
        ConvertCase{"dateToText", Value(QDate(2016, 5, 27)), def('D', 8), def('C', 10), Value("2016/05/27")},
        ConvertCase{"emptyDateToText", Value::emptyDate(), def('D', 8), def('C', 10), Value("")},
        ConvertCase{"textToDate", Value("2016-05-27"), def('C', 10), def('D', 8), Value(QDate(2016, 5, 27))},
        ConvertCase{"badTextToDate", Value("27.05.16"), def('C', 10), def('D', 8), Value::emptyDate()},
        ConvertCase{"logicalToText", Value(true), def('L', 1), def('C', 1), Value("T")},
        ConvertCase{"numberToLogical", Value(2), def('N', 1), def('L', 1), Value(true)},
        ConvertCase{"memoToText", Value("long text"), def('M', 4), def('C', 4), Value("long text")},
        ConvertCase{"nullStaysNull", Value(), def('N', 4), def('C', 4), Value()}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(AppendFrom, ByFieldNameWithConversion)
{
    db::DataSession s;
    Table *src = s.createCursor(QStringLiteral("SRC"),
                                layout({{"NAME", 'C', 10}, {"EXTRA", 'C', 5}, {"R_SYS", 'N', 8, 2},
                                        {"QTY", 'N', 6, 2}, {"NOTE", 'M', 4}, {"KEEP", 'C', 3}}));
    ASSERT_TRUE(src->appendValues({{QStringLiteral("NAME"), Value(QStringLiteral("變壓器ABC"))},
                                   {QStringLiteral("EXTRA"), Value("drop")},
                                   {QStringLiteral("R_SYS"), Value(0)},
                                   {QStringLiteral("QTY"), Value(2.5)},
                                   {QStringLiteral("NOTE"), Value(QStringLiteral("備註"))},
                                   {QStringLiteral("KEEP"), Value("k\x01")}}));
    ASSERT_TRUE(src->appendValues({{QStringLiteral("NAME"), Value("gone")}}));
    ASSERT_TRUE(src->deleteRecord());
    Table *dest = s.createCursor(QStringLiteral("DEST"),
                                 layout({{"KEEP", 'C', 3}, {"NAME", 'C', 5}, {"MISSING", 'C', 3},
                                         {"R_SYS", 'C', 8}, {"QTY", 'N', 3}, {"NOTE", 'M', 4}}));
    QString err;
    ASSERT_EQ(db::appendFrom(*dest, *src, &err), 1) << err.toStdString();
    ASSERT_TRUE(dest->goTop());
    EXPECT_EQ(dest->rawField(dest->fieldIndex(QStringLiteral("KEEP"))), QByteArray("k\x01 "));
    EXPECT_EQ(dest->value(QStringLiteral("NAME")).toString(), QStringLiteral("變壓 ")); // never half a character
    EXPECT_EQ(dest->value(QStringLiteral("MISSING")).toString(), QStringLiteral("   "));
    EXPECT_EQ(dest->value(QStringLiteral("R_SYS")).toString(), QStringLiteral("    0.00"));
    EXPECT_EQ(dest->value(QStringLiteral("QTY")).toDouble(), 3); // 2.5 half away from zero
    EXPECT_EQ(dest->value(QStringLiteral("NOTE")).toString(), QStringLiteral("備註"));
    EXPECT_EQ(src->recno(), 2); // the source keeps its position
}

TEST(AppendFrom, EmptyValuesStayEmptyInTheirNewType)
{
    db::DataSession s;
    Table *src = s.createCursor(QStringLiteral("SRC"), layout({{"A", 'N', 5, 1}, {"B", 'N', 5, 1}, {"C", 'C', 4},
                                                             {"D", 'D', 8}, {"E", 'N', 5, 1}}));
    ASSERT_TRUE(src->appendValues({{QStringLiteral("E"), Value(0)}}));  // A to D blank, E a stored 0
    Table *dest = s.createCursor(QStringLiteral("DEST"), layout({{"A", 'N', 8, 2}, {"B", 'C', 8}, {"C", 'N', 4},
                                                              {"D", 'C', 10}, {"E", 'N', 8, 2}}));
    QString err;
    ASSERT_EQ(db::appendFrom(*dest, *src, &err), 1) << err.toStdString();
    ASSERT_TRUE(dest->goTop());
    const QByteArray raw = dest->rawRecord();
    for (const char *name : {"A", "B", "C", "D"})
        EXPECT_TRUE(db::isBlankField(dest->structure(), dest->fieldIndex(QLatin1String(name)), raw))
            << name << " holds '" << dest->rawField(dest->fieldIndex(QLatin1String(name))).toStdString() << "'";
    EXPECT_EQ(dest->rawField(dest->fieldIndex(QStringLiteral("E"))), QByteArray("    0.00"));
}

TEST(CopyToFile, WritesWholeFileAndLeavesNoTemporaries)
{
    QTemporaryDir dir;
    db::DataSession s;
    Table *src = s.createCursor(QStringLiteral("C"), layout({{"ID", 'C', 4}, {"NOTE", 'M', 4}}));
    for (const char *id : {"a", "b", "c"})
        ASSERT_TRUE(src->appendValues({{QStringLiteral("ID"), Value(id)}, {QStringLiteral("NOTE"), Value(QStringLiteral("註") + QString::fromLatin1(id))}}));
    ASSERT_TRUE(src->goTo(2));
    ASSERT_TRUE(src->deleteRecord());
    const QString path = dir.filePath(QStringLiteral("out.dbf"));
    QString err;
    ASSERT_TRUE(db::copyToFile(*src, path, &err)) << err.toStdString();
    EXPECT_FALSE(db::copyToFile(*src, path, &err, {}, false)); // exists, no overwrite
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList({"out.dbf", "out.fpt"}));

    Table *back = s.open(path, QStringLiteral("BACK"), &err);
    ASSERT_NE(back, nullptr) << err.toStdString();
    EXPECT_EQ(back->recordCount(), 2);
    EXPECT_EQ(walk(*back, "NOTE"), QStringList({"註a", "註c"}));
    s.close(QStringLiteral("BACK"));

    auto *mem = dynamic_cast<db::MemoryStore *>(&src->store());
    ASSERT_NE(mem, nullptr);
    ASSERT_TRUE(mem->writeTo(path, true, false, &err)) << err.toStdString(); // deleted kept
    db::SessionSettings showAll;
    showAll.deletedHidden = false;
    auto file = db::DbfFile::open(path, db::OpenMode::Shared, true, &err);
    ASSERT_TRUE(file);
    Table t(std::move(file), QStringLiteral("T"), &showAll);
    EXPECT_EQ(walk(t, "ID"), QStringList({"a", "b", "c"}));
    ASSERT_TRUE(t.goTo(2));
    EXPECT_TRUE(t.isDeleted());
}

TEST(RebuildTable, NewLayoutByFieldNameDropsDeletedRows)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("se.dbf"));
    QString err;
    ASSERT_TRUE(db::DbfFile::create(path, layout({{"DESC", 'C', 6}, {"QTY", 'N', 4}, {"OLD", 'C', 2}}), false, &err));
    {
        db::DataSession s;
        Table *t = s.open(path, {}, &err);
        ASSERT_NE(t, nullptr);
        ASSERT_TRUE(t->appendValues({{QStringLiteral("DESC"), Value("cable")}, {QStringLiteral("QTY"), Value(12)}}));
        ASSERT_TRUE(t->appendValues({{QStringLiteral("DESC"), Value("gone")}}));
        ASSERT_TRUE(t->deleteRecord());
        // held open: the rebuild must refuse
        EXPECT_FALSE(db::rebuildTable(path, layout({{"DESC", 'C', 6}}), &err));
    }
    const db::Structure wider = layout({{"DESC", 'C', 10}, {"QTY", 'N', 6, 2}, {"APPLYTYPE", 'N', 1}});
    ASSERT_TRUE(db::rebuildTable(path, wider, &err)) << err.toStdString();
    db::DataSession s;
    Table *t = s.open(path, {}, &err);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->structure().count(), 3);
    EXPECT_EQ(t->fieldIndex(QStringLiteral("OLD")), -1);
    EXPECT_EQ(t->recordCount(), 1);
    ASSERT_TRUE(t->goTop());
    EXPECT_EQ(t->rawRecord(), QByteArray(" ") + "cable     " + " 12.00" + " "); // APPLYTYPE blank
}

} // namespace
