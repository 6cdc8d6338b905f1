/*
 * Checks how small lists kept in a memo field are turned into delimited text and read back. The
 * round-trip suite fills a cursor, writes it out by way of a temporary file, loads the text into a
 * second cursor and writes it again, expecting identical text. The other tests feed hand-made text
 * to the reader, which has to accept looser forms than the writer produces, and to the counter of
 * insured dependants.
 */
#include "personnel/memolist.h"

#include "db/session.h"
#include "db/table.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using personnel::MemoList;
using Row = QList<std::pair<QString, db::Value>>;

struct RoundTrip
{
    const char *name;
    // Selects the cursor's structure, so the field names used in rows must belong to this list.
    MemoList list;
    // Fields that a row does not name stay blank; Row{} is therefore a wholly blank record, not a
    // missing one.
    QList<Row> rows;
    QList<int> deleted;     // record numbers marked deleted before writing
    QByteArray expected;    // Big5 bytes of the memo
};

// Expected texts can be typed as UTF-8 here and go through the same conversion as the result they
// are compared with.
QByteArray big5(const char *utf8)
{
    return personnel::memoBytesOf(QString::fromUtf8(utf8));
}

class MemoRoundTrip : public ::testing::TestWithParam<RoundTrip>
{
};

TEST_P(MemoRoundTrip, WritesTheClassicFormAndReadsItBack)
{
    const RoundTrip &c = GetParam();
    QTemporaryDir temp;
    db::DataSession s;
    const base::Result<db::Table *> t = personnel::createMemoListCursor(s, c.list);
    ASSERT_TRUE(t.ok()) << t.error().toStdString();
    for (const Row &r : c.rows)
        ASSERT_TRUE((*t)->appendValues(r)) << (*t)->lastError().toStdString();
    // Record numbers count from 1, and marking a record deleted does not renumber the others, so
    // {1, 3} hits A and C and leaves B.
    for (int rec : c.deleted)
        ASSERT_TRUE((*t)->goTo(rec) && (*t)->deleteRecord());

    const base::Result<QString> text = personnel::memoTextThroughFile(**t, temp.path());
    ASSERT_TRUE(text.ok()) << text.error().toStdString();
    EXPECT_EQ(personnel::memoBytesOf(*text), c.expected);
    // The file used on the way must be gone once the text is returned.
    EXPECT_TRUE(QDir(temp.path()).entryList(QDir::Files).isEmpty()) << "the temporary file stays";

    // Read back into a new cursor and written again: the same bytes.
    db::DataSession s2;
    const base::Result<db::Table *> back = personnel::createMemoListCursor(s2, c.list);
    ASSERT_TRUE(back.ok());
    ASSERT_TRUE(personnel::loadMemoThroughFile(**back, *text, temp.path()).ok());
    // Deleted rows are not written and so cannot come back: three rows with two deleted give one
    // record.
    EXPECT_EQ((*back)->recordCount(), int(c.rows.size() - c.deleted.size()));
    const base::Result<QString> again = personnel::memoTextThroughFile(**back, temp.path());
    ASSERT_TRUE(again.ok());
    EXPECT_EQ(*again, *text);
}

// Texts are quoted even when empty and a quote inside them is doubled; dates are eight bare
// digits, or nothing when blank; the flag is a bare number. A blank dependant thus becomes three
// pairs of quotes, an empty date and 0. Each line ends with CR LF, and a list without live rows
// gives no bytes at all.
const RoundTrip kRoundTrips[] = {
    {"EmptyList", MemoList::Foster, {}, {}, QByteArray()},
    {"BlankPastRow", MemoList::Past, {Row{}}, {}, QByteArray("\"\",\"\",\"\"\r\n")},
    {"BlankDependantEndsWithFlagZero", MemoList::Foster, {Row{}}, {}, QByteArray("\"\",\"\",\"\",,0\r\n")},
    {"DeletedRowsLeftOut",
     MemoList::Past,
     {Row{{"past_co", QStringLiteral("A")}}, Row{{"past_co", QStringLiteral("B")}}, Row{{"past_co", QStringLiteral("C")}}},
     {1, 3},
     QByteArray("\"B\",\"\",\"\"\r\n")},
    {"EveryRowDeleted", MemoList::Past, {Row{{"past_co", QStringLiteral("A")}}}, {1}, QByteArray()},
    {"Big5TextsWithCommasAndQuotes",
     MemoList::Past,
     {Row{{"past_co", QString::fromUtf8("台電,\"公司\"")}, {"work", QString::fromUtf8("檢測員")}, {"call", QStringLiteral("a\"b")}}},
     {},
     big5("\"台電,\"\"公司\"\"\",\"檢測員\",\"a\"\"b\"\r\n")},
    {"DependantsWithDates",
     MemoList::Foster,
     {Row{{"f_id", QStringLiteral("A123456789")}, {"f_name", QString::fromUtf8("王小明")}, {"f_relation", QString::fromUtf8("子")},
          {"f_birth", QDate(2001, 2, 3)}, {"f_inu", 1}},
      Row{{"f_name", QString::fromUtf8("王太太")}, {"f_inu", 0}}},
     {},
     big5("\"A123456789\",\"王小明\",\"子\",20010203,1\r\n\"\",\"王太太\",\"\",,0\r\n")},
};

INSTANTIATE_TEST_SUITE_P(Lists, MemoRoundTrip, ::testing::ValuesIn(kRoundTrips),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(MemoList, ReadsHandWrittenClassicLines)
{
    // Bare texts, blank-padded fields, a blank date of eight blanks, a lone quote inside a
    // text, lines ended by CR alone, a blank line and a last line without an ending.
    const QByteArray memo = big5("王大同,\"配偶 \",\"妻\",        ,1\r\n\r\n\"B2\",\"李\"四\",\"子\",19991231,0\r\"C3\",\"陳\"");
    db::DataSession s;
    const base::Result<db::Table *> t = personnel::createMemoListCursor(s, MemoList::Foster);
    ASSERT_TRUE(t.ok());
    ASSERT_TRUE(personnel::appendDelimited(**t, memo).ok());
    // The blank line makes no record, the CR alone ends the second one, and the unfinished last
    // line still counts.
    ASSERT_EQ((*t)->recordCount(), 3);
    ASSERT_TRUE((*t)->goTo(1));
    EXPECT_EQ((*t)->value("f_id").toString().trimmed(), QString::fromUtf8("王大同"));
    EXPECT_EQ((*t)->value("f_name").toString().trimmed(), QString::fromUtf8("配偶"));
    // Eight blanks in the date's place read as an empty date, not as an error.
    EXPECT_FALSE((*t)->value("f_birth").toDate().isValid());
    EXPECT_EQ((*t)->value("f_inu").toDouble(), 1);
    ASSERT_TRUE((*t)->goTo(2));
    // The quote before 四 is not doubled, yet it neither ends the text nor gets lost.
    EXPECT_EQ((*t)->value("f_name").toString().trimmed(), QString::fromUtf8("李\"四"));
    EXPECT_EQ((*t)->value("f_birth").toDate(), QDate(1999, 12, 31));
    ASSERT_TRUE((*t)->goTo(3));
    EXPECT_EQ((*t)->value("f_id").toString().trimmed(), QStringLiteral("C3"));
    EXPECT_EQ((*t)->value("f_name").toString().trimmed(), QString::fromUtf8("陳"));
    // The last line stops after two fields; those it lacks stay blank, so the flag reads 0.
    EXPECT_EQ((*t)->value("f_inu").toDouble(), 0);
}

struct Insured
{
    const char *name;
    // The memo's content as UTF-8, in the form written for the dependants' list.
    const char *text;
    int count;
};

class InsuredCount : public ::testing::TestWithParam<Insured>
{
};

TEST_P(InsuredCount, CountsTheLinesWithFlagOne)
{
    EXPECT_EQ(personnel::insuredCount(QString::fromUtf8(GetParam().text)), GetParam().count);
}

// The flag is the fifth field. In the second case a and c end in 1 and b in 0, which makes 2; c
// also carries a date, which must not be mistaken for the flag.
const Insured kInsured[] = {
    {"Empty", "", 0},
    {"TwoOfThree", "\"a\",\"\",\"\",,1\r\n\"b\",\"\",\"\",,0\r\n\"c\",\"\",\"\",20000101,1\r\n", 2},
    {"NoneInsured", "\"a\",\"\",\"\",,0\r\n", 0},
};

INSTANTIATE_TEST_SUITE_P(Dependants, InsuredCount, ::testing::ValuesIn(kInsured),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
