/*
 * Follows inspection items on their way to a printed sheet. Rows read from the item table are cut
 * into pages, and the pages become records of a print table with numbered fields; customer and
 * visit values become the sheet variables. The other tests cover which layout file is used, how a
 * customer's own copy of it is made and kept, and how the rows per page are read from a text file
 * beside it. Page cutting and row counts run from tables of cases, and the file tests use
 * temporary folders.
 */
#include "fieldwork/visitsheets.h"

#include "catalog/catalog.h"
#include "db/session.h"
#include "db/table.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace fieldwork {
namespace {

// Takes the result before the notes, the reverse of SheetItem's own order, so that most cases can
// leave the notes out.
SheetItem item(const char *station, const char *no, const char *desc, int result = 0, const char *notes = "")
{
    return {QString::fromUtf8(station), QString::fromUtf8(no), QString::fromUtf8(desc), QString::fromUtf8(notes), result};
}

// A page as station, suggestion and its written lines "text/result/level"; the lines left
// over are counted, and checked to be empty with result 4 and level 0.
struct PageShape
{
    const char *station;
    const char *suggest;
    QStringList lines;
};

struct PagesCase
{
    const char *name;
    QList<SheetItem> rows;
    // Passed on as it stands, so it may lie above the limit that buildSheetPages applies.
    int perPage;
    const char *memo;
    QList<PageShape> pages;
};

class SheetPages : public ::testing::TestWithParam<PagesCase>
{
};

TEST_P(SheetPages, Built)
{
    const PagesCase &c = GetParam();
    const QList<SheetPage> pages = buildSheetPages(c.rows, c.perPage, QString::fromUtf8(c.memo));
    // Fatal, because the loop reads the expected pages by the same index.
    ASSERT_EQ(pages.size(), c.pages.size());
    for (int p = 0; p < pages.size(); ++p) {
        SCOPED_TRACE(p);
        const SheetPage &got = pages.at(p);
        const PageShape &want = c.pages.at(p);
        EXPECT_EQ(got.station, QString::fromUtf8(want.station));
        EXPECT_EQ(got.suggest, QString::fromUtf8(want.suggest));
        // A page has its full number of lines however few are written, with the rows per page held
        // between 1 and kMaxSheetRows.
        ASSERT_EQ(got.lines.size(), std::clamp(c.perPage, 1, kMaxSheetRows));
        for (int n = 0; n < got.lines.size(); ++n) {
            const SheetLine &l = got.lines.at(n);
            if (n < want.lines.size())
                EXPECT_EQ(QStringLiteral("%1/%2/%3").arg(l.text).arg(l.result).arg(l.level), want.lines.at(n));
            else
                EXPECT_TRUE(l.text.isEmpty() && l.result == 4 && l.level == 0) << n;
        }
    }
}

// A line's text is the trimmed number, {|} and the trimmed description, so " 1 " and " 外觀 " give
// "1{|}外觀". Three rows at two per page make pages of two and one, while two rows fill one page and
// start no empty second. A change of station also starts a page, and rows are not regrouped:
// stations 01, 02, 01 make three pages, the last with the suggestion of 01 again. Text without
// sections goes on every page. A note line turns its stored result 0 into 4 and appends its
// trimmed notes after a space.
INSTANTIATE_TEST_SUITE_P(
    Cases, SheetPages,
    ::testing::Values(
        PagesCase{"NoRows", {}, 66, "", {}},
        PagesCase{"OnePlainPage",
                  {item("", " 1 ", " 外觀 ", 1), item("", "2", "接地", 3)},
                  3,
                  "all of it",
                  {{"", "all of it", {QStringLiteral("1{|}外觀/1/2"), QStringLiteral("2{|}接地/3/2")}}}},
        PagesCase{"FullPageStartsAnother",
                  {item("", "1", "a"), item("", "2", "b", 2), item("", "3", "c")},
                  2,
                  "s",
                  {{"", "s", {QStringLiteral("1{|}a/0/2"), QStringLiteral("2{|}b/2/2")}},
                   {"", "s", {QStringLiteral("3{|}c/0/2")}}}},
        PagesCase{"ExactlyFullNoEmptyPage",
                  {item("", "1", "a"), item("", "2", "b")},
                  2,
                  "",
                  {{"", "", {QStringLiteral("1{|}a/0/2"), QStringLiteral("2{|}b/0/2")}}}},
        PagesCase{"StationsStoredApart",
                  {item("01", "1", "a"), item("02", "1", "b"), item("01", "2", "c")},
                  66,
                  "<S01>one</S01><s02>two</s02>",
                  {{"01", "one", {QStringLiteral("1{|}a/0/2")}},
                   {"02", "two", {QStringLiteral("1{|}b/0/2")}},
                   {"01", "one", {QStringLiteral("2{|}c/0/2")}}}},
        PagesCase{"StationWithoutSection",
                  {item("03", "1", "a")},
                  66,
                  "<S01>one</S01>",
                  {{"03", "", {QStringLiteral("1{|}a/0/2")}}}},
        PagesCase{"NoteLineHasNoGrade",
                  {item("", "*1", "備註", 0, " 注意 "), item("", "一", "高壓", 2)},
                  66,
                  "",
                  {{"", "", {QStringLiteral("*1{|}備註 注意/4/2"), QStringLiteral("一{|}高壓/2/2")}}}},
        PagesCase{"RowsAboveLimitKeptAtLimit",
                  {item("", "1", "a")},
                  100,
                  "",
                  {{"", "", {QStringLiteral("1{|}a/0/2")}}}}),
    [](const ::testing::TestParamInfo<PagesCase> &info) { return std::string(info.param.name); });

// An empty message means that nothing is to be reported to the user.
struct RowsCase
{
    const char *name;
    const char *text;   // nullptr: no file
    int rows;
    const char *message;
};

class SheetRowsFile : public ::testing::TestWithParam<RowsCase>
{
};

TEST_P(SheetRowsFile, Read)
{
    const RowsCase &c = GetParam();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The file closes at the end of this block, which puts its bytes on disk before sheetRows
    // reads it.
    if (c.text) {
        QFile f(dir.filePath(QStringLiteral("check_A.txt")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.text);
    }
    // The name goes in without an extension; the row count is looked for in the .txt file of that
    // name.
    const SheetRows r = sheetRows(dir.path(), QStringLiteral("check_A"));
    EXPECT_EQ(r.rows, c.rows);
    EXPECT_EQ(r.message, QString::fromUtf8(c.message));
}

// Fractions are cut, so 30.7 gives 30, while 0.5 is below one row and falls back to 66. A missing
// file gives 66 silently, but an empty or unreadable value gives 66 with a message. A count above
// the limit becomes 84, not the default.
INSTANTIATE_TEST_SUITE_P(
    Cases, SheetRowsFile,
    ::testing::Values(RowsCase{"Missing", nullptr, 66, ""}, RowsCase{"Plain", "40\r\n", 40, ""},
                      RowsCase{"Limit", "84", 84, ""}, RowsCase{"Fraction", " 30.7 ", 30, ""},
                      RowsCase{"Zero", "0", 66, "無效的每頁筆數設定值，使用預設值每頁66筆!"},
                      RowsCase{"Negative", "-5", 66, "無效的每頁筆數設定值，使用預設值每頁66筆!"},
                      RowsCase{"BelowOne", "0.5", 66, "無效的每頁筆數設定值，使用預設值每頁66筆!"},
                      RowsCase{"Words", "abc", 66, "無效的每頁筆數設定值，使用預設值每頁66筆!"},
                      RowsCase{"Empty", "", 66, "無效的每頁筆數設定值，使用預設值每頁66筆!"},
                      RowsCase{"AboveLimit", "100", 84, "每頁筆數不可大於84，使用 84 筆!"}),
    [](const ::testing::TestParamInfo<RowsCase> &info) { return std::string(info.param.name); });

const char kLayout[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                       "<layout version=\"1\" units=\"mm\" name=\"check_A\">\n"
                       " <page paper=\"A4\" orientation=\"portrait\" left=\"10\" top=\"10\" right=\"10\" bottom=\"10\"/>\n"
                       " <band type=\"detail\" height=\"10\">\n"
                       "  <field x=\"0\" y=\"0\" width=\"50\" height=\"5\" expression=\"co_id\"/>\n"
                       " </band>\n"
                       "</layout>\n";

// Every test starts with a fresh folder that holds check_A.layout and nothing else; row-count
// files and other kinds are added by the tests that need them.
class SheetCopies : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running.
        ASSERT_TRUE(dir.isValid());
        write(QStringLiteral("check_A.layout"), kLayout);
    }
    // Replaces a file that exists already. A fatal failure here leaves only this function, not the
    // calling test.
    void write(const QString &name, const QByteArray &bytes)
    {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // Gives empty bytes for a missing file as well as for an empty one.
    QByteArray read(const QString &name) const
    {
        QFile f(dir.filePath(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QTemporaryDir dir;
};

TEST_F(SheetCopies, StandardLayoutWithoutCustomCopy)
{
    // The letter may be lower case, and the number 03 has no effect while the custom copy is off.
    // The file count below shows that nothing was copied.
    base::Result<QString> r = sheetLayout(dir.path(), QStringLiteral("a"), false, QStringLiteral("03"));
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.value(), QStringLiteral("check_A"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 1);
}

TEST_F(SheetCopies, MadeOnceAndKeptAfterRedesign)
{
    base::Result<QString> r = sheetLayout(dir.path(), QStringLiteral("A"), true, QStringLiteral("02"));
    ASSERT_TRUE(r.ok()) << r.error().toStdString();
    EXPECT_EQ(r.value(), QStringLiteral("check_A_02"));
    ASSERT_FALSE(read(QStringLiteral("check_A_02.layout")).isEmpty());
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("check_A_02.txt"))));   // no row-count file is no failure

    write(QStringLiteral("check_A_02.layout"), "redesigned");
    // The copy exists now, so this call must return it untouched; copying again would wipe out the
    // customer's redesign.
    r = sheetLayout(dir.path(), QStringLiteral("A"), true, QStringLiteral("02"));
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(read(QStringLiteral("check_A_02.layout")), QByteArray("redesigned"));
}

TEST_F(SheetCopies, RowCountFileGoesWithTheCopyAndEmptyNumberIsFirst)
{
    write(QStringLiteral("check_A.txt"), "50");
    // A blank number counts as 01, and the row-count file is copied along with the layout.
    base::Result<QString> r = sheetLayout(dir.path(), QStringLiteral("A"), true, QStringLiteral("  "));
    ASSERT_TRUE(r.ok()) << r.error().toStdString();
    EXPECT_EQ(r.value(), QStringLiteral("check_A_01"));
    // Reads check_A_01.txt, the copied file, through the returned layout name.
    EXPECT_EQ(sheetRows(dir.path(), r.value()).rows, 50);
    EXPECT_EQ(customNumberOrFirst(QStringLiteral(" 07")), QStringLiteral("07"));
}

TEST_F(SheetCopies, FailureLeavesNoCopy)
{
    write(QStringLiteral("check_H.txt"), "50");   // a row-count file but no layout to copy
    // Kind H has no layout in the folder, so the call fails and must not leave a row-count file
    // behind for a copy that does not exist.
    base::Result<QString> r = sheetLayout(dir.path(), QStringLiteral("H"), true, QStringLiteral("01"));
    EXPECT_FALSE(r.ok());
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("check_H_01.layout"))));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("check_H_01.txt"))));
}

TEST(SheetPrintWork, OneRecordPerPageWithinTheFieldLimit)
{
    db::DataSession s;
    // Two stations give two pages and so two records; the second row is a note.
    const QList<SheetPage> pages =
        buildSheetPages({item("01", "1", "a", 2), item("02", "*", "n", 0, "x")}, 84, QStringLiteral("<S02>two</S02>"));
    base::Result<db::Table *> work = buildPrintWork(s, QStringLiteral("V1"), pages, 84);
    ASSERT_TRUE(work.ok()) << work.error().toStdString();
    db::Table &t = *work.value();
    // Three fields for each line and three for the page (co_id, station_no, suggest): 84 * 3 + 3 =
    // 255. One more line per page would need 258.
    EXPECT_EQ(t.structure().userFields().size(), 255);
    ASSERT_TRUE(t.goTop());
    EXPECT_EQ(t.value(QStringLiteral("co_id")).toString().trimmed(), QStringLiteral("V1"));
    EXPECT_EQ(t.value(QStringLiteral("station_no")).toString(), QStringLiteral("01"));
    EXPECT_EQ(t.value(QStringLiteral("item1")).toString(), QStringLiteral("1{|}a"));
    EXPECT_EQ(t.value(QStringLiteral("result1")).toDouble(), 2);
    EXPECT_EQ(t.value(QStringLiteral("level1")).toDouble(), 2);
    EXPECT_EQ(t.value(QStringLiteral("result84")).toDouble(), 4);
    EXPECT_EQ(t.value(QStringLiteral("level84")).toDouble(), 0);
    ASSERT_TRUE(t.skip());
    EXPECT_EQ(t.value(QStringLiteral("suggest")).toString(), QStringLiteral("two"));
    EXPECT_EQ(t.value(QStringLiteral("item1")).toString(), QStringLiteral("*{|}n x"));
    // The row was stored with 0; a note has no grade, so 4 is written.
    EXPECT_EQ(t.value(QStringLiteral("result1")).toDouble(), 4);
    // There is no third record.
    EXPECT_FALSE(t.skip());
}

TEST(SheetVariables, CustomerVisitAndPictures)
{
    db::DataSession s;
    QString err;
    // Cursors with the catalog's structure stand in for the real tables, so the field names are
    // those the program uses.
    db::Table *c = s.createCursor(QStringLiteral("customer"), catalog::Catalog::instance().table(QStringLiteral("customer"))->structure(),
                                  {}, &err);
    db::Table *v = s.createCursor(QStringLiteral("check"), catalog::Catalog::instance().table(QStringLiteral("check"))->structure(),
                                  {}, &err);
    ASSERT_TRUE(c && v) << err.toStdString();
    ASSERT_TRUE(c->appendValues({{QStringLiteral("cust_no"), QStringLiteral("N1")}, {QStringLiteral("c_pwr"), 1.5},
                                 {QStringLiteral("c_hot"), 2.0}, {QStringLiteral("c_ltg"), 3.0}, {QStringLiteral("c_eq_kw"), 0.25}}));
    ASSERT_TRUE(v->appendValues({{QStringLiteral("chk_date"), QDate(2024, 5, 10)}, {QStringLiteral("weather"), QStringLiteral("晴")},
                                 {QStringLiteral("approved"), 3}}));
    // The type goes in as lower-case h and must come out as H. The four pictures go in the order
    // logo, seal, am, mw and are checked below under logo, logo_co_s, logo_am_s and logo_mw_s.
    const QHash<QString, db::Value> vars = sheetVariables(*c, *v, QStringLiteral("h"), QStringLiteral("/t/V1.jpg"),
                                                          QStringLiteral("王一"), {QStringLiteral("logo"), QStringLiteral("seal"),
                                                                                 QStringLiteral("am"), QStringLiteral("mw")},
                                                          QStringLiteral("check_H_01"));
    EXPECT_EQ(vars.value(QStringLiteral("date")).toDate(), QDate(2024, 5, 10));
    EXPECT_EQ(vars.value(QStringLiteral("type")).toString(), QStringLiteral("H"));
    EXPECT_EQ(vars.value(QStringLiteral("caption")).toString(), QStringLiteral("高壓"));
    EXPECT_EQ(vars.value(QStringLiteral("cust_no")).toString(), QStringLiteral("N1"));
    // The sum of the four loads set above: 1.5 + 2.0 + 3.0 + 0.25 = 6.75.
    EXPECT_DOUBLE_EQ(vars.value(QStringLiteral("c_sum")).toDouble(), 6.75);
    EXPECT_EQ(vars.value(QStringLiteral("weather")).toString(), QStringLiteral("晴"));
    EXPECT_EQ(vars.value(QStringLiteral("approved")).toDouble(), 3);
    // The path is handed on as given; no such file is made here.
    EXPECT_EQ(vars.value(QStringLiteral("sign_img")).toString(), QStringLiteral("/t/V1.jpg"));
    EXPECT_EQ(vars.value(QStringLiteral("emps")).toString(), QStringLiteral("王一"));
    EXPECT_EQ(vars.value(QStringLiteral("logo_co_s")).toString(), QStringLiteral("seal"));
    EXPECT_EQ(vars.value(QStringLiteral("logo_am_s")).toString(), QStringLiteral("am"));
    EXPECT_EQ(vars.value(QStringLiteral("logo_mw_s")).toString(), QStringLiteral("mw"));
    EXPECT_EQ(vars.value(QStringLiteral("rptform")).toString(), QStringLiteral("check_H_01"));
    // Pins the whole set, so a variable added to or dropped from sheetVariables needs this number
    // changed too.
    EXPECT_EQ(vars.size(), 31);
}

TEST(SheetItems, ReadInStoredOrderForVisitAndKind)
{
    db::DataSession s;
    QString err;
    db::Table *t = s.createCursor(QStringLiteral("c_test"), catalog::Catalog::instance().table(QStringLiteral("c_test"))->structure(),
                                  {}, &err);
    ASSERT_NE(t, nullptr) << err.toStdString();
    // Returns nothing, which the fatal check inside requires; a failure leaves the lambda, not the
    // test.
    auto add = [&](const char *co, const char *type, const char *no) {
        ASSERT_TRUE(t->appendValues({{QStringLiteral("co_id"), QString::fromLatin1(co)},
                                     {QStringLiteral("type"), QString::fromLatin1(type)},
                                     {QStringLiteral("item"), QString::fromLatin1(no)}}));
    };
    add("V1", "A", "2");
    add("V2", "A", "9");
    add("V1", "H", "8");
    add("V1", "a", "1");
    // Matches the first and fourth rows: the kind is compared without regard to case, and the
    // other visit and kind H are left out.
    const QList<SheetItem> rows = readSheetItems(*t, QStringLiteral("V1"), QStringLiteral("A"));
    ASSERT_EQ(rows.size(), 2);
    // Item 2 comes before item 1 because it was stored first. The rows are not sorted by number,
    // and buildSheetPages relies on the order it is given.
    EXPECT_EQ(rows.at(0).item.trimmed(), QStringLiteral("2"));
    EXPECT_EQ(rows.at(1).item.trimmed(), QStringLiteral("1"));
}

} // namespace
} // namespace fieldwork
