/*
 * Checks the helpers that prepare texts and measures for printed estimates: item numbers, amounts
 * in Chinese numerals, line breaking, masks, prices, and the room that a layout offers. Most are
 * plain calls compared with tables of cases. Cut is run in a loop, since it takes one line at a
 * time off the text it is given. The layout measures need files, so their fixture saves layouts
 * into a temporary directory and reads them back through the functions under test.
 */
#include "estimating/printtexts.h"

#include "db/big5.h"
#include "frame/globals.h"
#include "report/layout.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace estimating {
namespace {

struct ItemCase
{
    const char *name;
    int level, n;
    // Holds one style per level, separated by commas; level 1 takes the first entry.
    const char *list;
    const char *expected;
};

class ItemNumbers : public ::testing::TestWithParam<ItemCase> {};

TEST_P(ItemNumbers, FollowTheStyleOfTheLevel)
{
    const ItemCase &c = GetParam();
    EXPECT_EQ(GetItemSz(c.level, c.n, QString::fromUtf8(c.list)), QString::fromUtf8(c.expected));
}

const char *const kList = "壹,一,1,A,a";

// Letters count on without a zero: 28 is 26 + 2, AB; 702 is the last two-letter number, ZZ, and
// 703 starts AAA. A leading 1 is left out before 拾 in 15 but written in 110, 壹佰壹拾. The ordinary
// numerals reach 999, after which digits are used. An opening bracket in the style is closed after
// the number. A level beyond the list, number 0 or an unknown style leaves only the dot.
INSTANTIATE_TEST_SUITE_P(
    Cases, ItemNumbers,
    ::testing::Values(ItemCase{"financial_3", 1, 3, kList, "參."}, ItemCase{"ordinary_12", 2, 12, kList, "十二."},
                      ItemCase{"digits_7", 3, 7, kList, "7."}, ItemCase{"letters_28", 4, 28, kList, "AB."},
                      ItemCase{"beyond_list", 6, 1, kList, "."}, ItemCase{"zero", 1, 0, kList, "."},
                      ItemCase{"bracket", 1, 5, "(1", "(5)."}, ItemCase{"square", 1, 2, "[A", "[B]."},
                      ItemCase{"curly", 2, 3, "1,{a", "{c}."},
                      ItemCase{"financial_10", 1, 10, kList, "拾."}, ItemCase{"financial_15", 1, 15, kList, "拾伍."},
                      ItemCase{"financial_20", 1, 20, kList, "貳拾."}, ItemCase{"financial_21", 1, 21, kList, "貳拾壹."},
                      ItemCase{"ordinary_99", 2, 99, kList, "九十九."},
                      ItemCase{"letters_26", 4, 26, kList, "Z."}, ItemCase{"letters_27", 4, 27, kList, "AA."},
                      ItemCase{"letters_702", 4, 702, kList, "ZZ."}, ItemCase{"letters_703", 4, 703, kList, "AAA."},
                      ItemCase{"lower_28", 5, 28, kList, "ab."},
                      ItemCase{"financial_100", 1, 100, kList, "壹佰."}, ItemCase{"financial_101", 1, 101, kList, "壹佰零壹."},
                      ItemCase{"financial_110", 1, 110, kList, "壹佰壹拾."},
                      ItemCase{"ordinary_999", 2, 999, kList, "九百九十九."},
                      ItemCase{"ordinary_1000", 2, 1000, kList, "1000."},
                      ItemCase{"unknown_style", 1, 4, "x", "."}),
    [](const ::testing::TestParamInfo<ItemCase> &i) { return std::string(i.param.name); });

struct AmountCase
{
    const char *name;
    const char *amount;
    const char *reading;
};

class AmountInWords : public ::testing::TestWithParam<AmountCase> {};

TEST_P(AmountInWords, ReadsAsWritten)
{
    const base::Result<QString> t = CAmt(Decimal::of(GetParam().amount));
    ASSERT_TRUE(t.ok());
    EXPECT_EQ(t.value(), QString::fromUtf8(GetParam().reading));
}

// A gap inside the number is read as a single 零, however many zeros it has: 100000001 is 壹億零壹.
// Trailing zeros are not read, and 1202.5 is rounded to 1203 first. Zero gives an empty text.
INSTANTIATE_TEST_SUITE_P(Cases, AmountInWords,
                         ::testing::Values(AmountCase{"ten_thousand_one", "10001", "壹萬零壹"},
                                           AmountCase{"hundred_thousand", "100000", "壹拾萬"},
                                           AmountCase{"one_thousand_ten", "1010", "壹仟零壹拾"},
                                           AmountCase{"hundred_million_one", "100000001", "壹億零壹"},
                                           AmountCase{"zero", "0", ""},
                                           AmountCase{"rounded", "1202.5", "壹仟貳佰零參"},
                                           AmountCase{"largest", "999999999999", "玖仟玖佰玖拾玖億玖仟玖佰玖拾玖萬玖仟玖佰玖拾玖"}),
                         [](const ::testing::TestParamInfo<AmountCase> &i) { return std::string(i.param.name); });

TEST(AmountInWords, PositionalFormLinesUpWithTheBoxes)
{
    EXPECT_EQ(CAmtPositional(Decimal(1203), true).value(), QStringLiteral("壹 仟 貳 佰 零 拾 參"));
    // The form has nine positions. 1203 fills four, and each of the five unused ones takes two
    // blanks, which makes the ten in front; with true they are dropped.
    EXPECT_EQ(CAmtPositional(Decimal(1203), false).value(), QString(10, QLatin1Char(' ')) + QStringLiteral("壹 仟 貳 佰 零 拾 參"));
    EXPECT_EQ(CAmtPositional(Decimal(100000000), true).value(),
              QStringLiteral("壹 億 零 仟 零 佰 零 拾 零 萬 零 仟 零 佰 零 拾 零"));
    // Ten digits do not fit the nine positions, so the call fails instead of cutting the amount.
    EXPECT_FALSE(CAmtPositional(Decimal::of("1000000000"), true).ok());
}

TEST(AmountInWords, NegativeAndTooLargeAmountsFail)
{
    EXPECT_FALSE(CAmt(Decimal(-1)).ok());
    EXPECT_FALSE(CAmtPositional(Decimal(-1), true).ok());
    // The first amount with 13 digits; the case "largest" is one less and still succeeds.
    EXPECT_FALSE(CAmt(Decimal::of("1000000000000")).ok());
}

TEST(Digits, OnePositionEach)
{
    EXPECT_EQ(GetCnum(QLatin1Char(' '), QStringLiteral(" 仟 "), true), QString());
    // An unused position becomes two blanks whatever the unit text is; with true it becomes
    // nothing.
    EXPECT_EQ(GetCnum(QLatin1Char(' '), QStringLiteral(" 仟 "), false), QStringLiteral("  "));
    EXPECT_EQ(GetCnum(QLatin1Char('0'), QStringLiteral(" 拾 "), true), QStringLiteral("零 拾 "));
    // Here a zero drops its unit, whereas GetCnum above keeps it.
    EXPECT_EQ(GetCnum2(QLatin1Char('0'), QStringLiteral("仟")), QStringLiteral("零"));
    EXPECT_EQ(GetCnum2(QLatin1Char('7'), QStringLiteral("仟")), QStringLiteral("柒仟"));
    EXPECT_EQ(GetCnum2(QLatin1Char(' '), QStringLiteral("仟")), QString());
}

// Cut counts bytes, so the Chinese cases are given in stored form, with two bytes to a character.
QByteArray big5(const char *utf8)
{
    return db::toStoredBytes(QString::fromUtf8(utf8)).value();
}

struct CutCase
{
    const char *name;
    QByteArray text;
    int width;
    std::vector<QByteArray> lines;
};

class PrintLines : public ::testing::TestWithParam<CutCase> {};

TEST_P(PrintLines, CutTheTextWithoutLooping)
{
    QByteArray text = GetParam().text;
    std::vector<QByteArray> got;
    // The guard turns a Cut that stops making progress into a failed test instead of an endless
    // loop.
    for (int guard = 0; !text.isEmpty() && guard < 100; ++guard) {
        const QByteArray before = text;
        got.push_back(Cut(text, GetParam().width));
        EXPECT_LT(text.size(), before.size()); // always progresses
        // Even with width 1 a line may hold two bytes, such as "A-", so the limit is never below
        // 2.
        EXPECT_LE(got.back().size(), std::max(GetParam().width, 2));
    }
    EXPECT_EQ(got, GetParam().lines);
}

// A run that is too long is cut at width - 1 to make room for the hyphen: 30 letters at width 10
// give three times 9 and a rest of 3. With width 5 only two Chinese characters fit, as the fifth
// byte would split the third. A carriage return ends the line; a lone line feed is dropped without
// a break, so "AB" and "CD" run together. "12.5-3" is not divided at its point or dash.
INSTANTIATE_TEST_SUITE_P(
    Cases, PrintLines,
    ::testing::Values(
        CutCase{"fits", "ABC  ", 5, {"ABC"}},
        CutCase{"hyphenated_run", QByteArray(30, 'x'), 10,
                {QByteArray(9, 'x') + "-", QByteArray(9, 'x') + "-", QByteArray(9, 'x') + "-", "xxx"}},
        CutCase{"word_moves_down", "ABC DEF", 5, {"ABC ", "DEF"}},
        CutCase{"carriage_return", "AB\r\nCD", 10, {"AB", "CD"}},
        CutCase{"line_feed_dropped", "AB\nCD EFGHIJ", 6, {"ABCD ", "EFGHIJ"}},
        CutCase{"double_byte", big5("電纜線材"), 5, {big5("電纜"), big5("線材")}},
        CutCase{"numbers_whole", "a 12.5-3 b", 6, {"a ", "12.5-3", " b"}},
        CutCase{"width_one", "ABC", 1, {"A-", "BC"}}),
    [](const ::testing::TestParamInfo<CutCase> &i) { return std::string(i.param.name); });

TEST(PrintTexts, DescriptionsForPrint)
{
    frame::resetGlobals();
    // The formula in <[ ]> is removed, but the blanks in front of it stay.
    EXPECT_EQ(TrDesc(QStringLiteral("管理費  <[1~3]*0.1>")), QStringLiteral("管理費  "));
    EXPECT_EQ(TrDesc(QStringLiteral("A$B;C")), QStringLiteral("A B C"));
}

struct MaskCase
{
    int width, decimals;
    const char *mask;
};

class InputMasks : public ::testing::TestWithParam<MaskCase> {};

TEST_P(InputMasks, GroupThousands)
{
    EXPECT_EQ(GetInputMask(GetParam().width, GetParam().decimals), QString::fromLatin1(GetParam().mask));
}

INSTANTIATE_TEST_SUITE_P(Cases, InputMasks,
                         ::testing::Values(MaskCase{10, 2, "9,999,999.99"}, MaskCase{8, 0, "99,999,999"},
                                           MaskCase{12, 2, "999,999,999.99"}, MaskCase{3, 0, "999"},
                                           MaskCase{4, 0, "9,999"}, MaskCase{5, 1, "999.9"}),
                         [](const ::testing::TestParamInfo<MaskCase> &i) {
                             // Test names may hold only letters, digits and underscores and must
                             // be unique, so width and decimals are spelled into them.
                             return "w" + std::to_string(i.param.width) + "_d" + std::to_string(i.param.decimals);
                         });

TEST(PrintTexts, ManufacturerListsFitWithoutCuttingANameInHalf)
{
    // Both names with the comma take 4 + 1 + 6 = 11, one too many; in the next line they take
    // exactly 10.
    EXPECT_EQ(GetMf(QStringLiteral("AAAA,BBBBBB,CC"), 10), QStringLiteral("AAAA"));
    EXPECT_EQ(GetMf(QStringLiteral("AAAA,BBBBB,CC"), 10), QStringLiteral("AAAA,BBBBB"));
    EXPECT_EQ(GetMf(QStringLiteral(" AB,CD "), 10), QStringLiteral("AB,CD"));
    // A single name that is too long has no comma to stop at and is cut to the width.
    EXPECT_EQ(GetMf(QStringLiteral("ABCDEFGHIJKL"), 10), QStringLiteral("ABCDEFGHIJ"));
    // The width counts a Chinese character as two: both names need 8 + 1 + 8 = 17, although they
    // are only nine characters long.
    EXPECT_EQ(GetMf(QStringLiteral("士林電機,東元電機"), 10), QStringLiteral("士林電機"));
}

TEST(PrintTexts, PricesForPrint)
{
    EXPECT_EQ(PrintPrice(Decimal::of("1234567.5"), true), QStringLiteral("  1,234,567.50"));
    EXPECT_EQ(PrintPrice(Decimal::of("1234567.5"), false), QStringLiteral("  1,234,568"));
    // Zero prints as blanks of the full width, 14 with decimals and 11 without, so columns after
    // it stay in place.
    EXPECT_EQ(PrintPrice(Decimal(), true), QString(14, QLatin1Char(' ')));
    EXPECT_EQ(PrintPrice(Decimal(), false), QString(11, QLatin1Char(' ')));
    EXPECT_EQ(PrintPrice(Decimal(-1500), false), QStringLiteral("     -1,500"));
}

TEST(PrintTexts, FileTimesAndVersion)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.txt"));
    // The file does not exist yet, and a missing file gives an empty text, not an error.
    EXPECT_EQ(FileUpdateDT(path), QString());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    EXPECT_EQ(FileUpdateDT(path).size(), 19);
    EXPECT_EQ(CHK_SYS_VERSION(), QString());
}

struct PaperCase
{
    const char *name;
    int code, orientation, length;
};

class PaperLengths : public ::testing::TestWithParam<PaperCase> {};

TEST_P(PaperLengths, InTenThousandthsOfAnInch)
{
    EXPECT_EQ(PaperLen(GetParam().code, GetParam().orientation), GetParam().length);
}

INSTANTIATE_TEST_SUITE_P(Cases, PaperLengths,
                         ::testing::Values(PaperCase{"a4_portrait", 9, 0, 116930}, PaperCase{"a4_landscape", 9, 1, 82678},
                                           PaperCase{"letter", 1, 0, 110000}, PaperCase{"a3", 8, 0, 165355},
                                           PaperCase{"c_sheet", 24, 0, 0}, PaperCase{"e_sheet", 26, 1, 0},
                                           PaperCase{"unknown", 42, 0, 0}, PaperCase{"zero", 0, 0, 0},
                                           PaperCase{"current", -1, 0, 116930}),
                         [](const ::testing::TestParamInfo<PaperCase> &i) { return std::string(i.param.name); });

class LayoutMeasures : public ::testing::Test
{
protected:
    QString write(const report::Layout &l)
    {
        const QString path = dir.filePath(l.name + QStringLiteral(".layout"));
        QString err;
        // EXPECT is used because ASSERT cannot leave a function that returns a value.
        EXPECT_TRUE(l.save(path, &err)) << err.toStdString();
        return path;
    }
    // Width and height are in millimetres, the font size in points.
    static report::ReportObject field(const QString &expression, double w, double h, double size)
    {
        report::ReportObject o;
        o.type = report::ObjectType::Field;
        o.expression = expression;
        o.rect = QRectF(0, 0, w, h);
        o.font.size = size;
        return o;
    }
    QTemporaryDir dir;
};

TEST_F(LayoutMeasures, CharsTakeTheLargestBoxOfTheExpression)
{
    report::Layout l;
    l.name = QStringLiteral("est");
    // 10 pt: a character 695 wide, a line 1389 high (1/10000 inch); 12 pt: 834 and 1667.
    // desc: 50.8 x 4 mm = 20000 x 1575 → 28 x 1; 25.4 x 12.7 mm = 10000 x 5000 → 14 x 3.
    l.bands.append(report::Band{report::BandType::Detail, 10,
                                QString(),
                                {field(QStringLiteral("desc"), 50.8, 4, 10), field(QStringLiteral("DESC"), 25.4, 12.7, 10),
                                 field(QStringLiteral("remark"), 25.4, 8, 12), field(QStringLiteral("unit"), 25.4, 3, 12)}});
    const QString path = write(l);
    // The larger box by characters wins, not the wider one: 14 × 3 = 42 against 28 × 1.
    EXPECT_EQ(chars(path, QStringLiteral("desc")), 42);
    EXPECT_EQ(chars(path, QStringLiteral("Desc")), 42);
    // Both quotients are cut to whole numbers before multiplying: 11.99 becomes 11 and 1.89
    // becomes 1.
    EXPECT_EQ(chars(path, QStringLiteral("remark")), 11); // 10000/834 x 3150/1667
    EXPECT_EQ(chars(path, QStringLiteral("unit")), 0);    // lower than one line
    EXPECT_EQ(chars(path, QStringLiteral("qty")), 0);
    EXPECT_EQ(chars(dir.filePath(QStringLiteral("none.layout")), QStringLiteral("desc")), 0);
}

TEST_F(LayoutMeasures, RowsPerPageFromPaperAndBands)
{
    report::Layout l;
    l.name = QStringLiteral("rows");
    l.page.paper = report::Paper::A4;
    l.bands.append(report::Band{report::BandType::PageHeader, 40, QString(), {}});
    l.bands.append(report::Band{report::BandType::Detail, 8, QString(), {}});
    l.bands.append(report::Band{report::BandType::PageFooter, 17, QString(), {}});
    // (116930 - 15749 - 6693) / 3150 = 29.
    EXPECT_EQ(GetFrxRows(write(l)), 29);
    l.page.orientation = report::Orientation::Landscape;
    // (82678 - 15749 - 6693) / 3150 = 19.
    EXPECT_EQ(GetFrxRows(write(l)), 19);
    // Takes out the detail band; with no row height to divide by, the result is 0, the same as for
    // a missing file.
    l.bands.removeAt(1);
    EXPECT_EQ(GetFrxRows(write(l)), 0);
    EXPECT_EQ(GetFrxRows(dir.filePath(QStringLiteral("none.layout"))), 0);
}

} // namespace
} // namespace estimating
