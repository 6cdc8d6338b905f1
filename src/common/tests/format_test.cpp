#include "common/format.h"

#include "db/big5.h"

#include <QHash>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace common;

namespace {

QString u(const char *utf8) { return QString::fromUtf8(utf8); }

struct NumCase
{
    const char *name;
    std::function<QString(double, int)> fn;
    double v;
    int d;
    const char *want;
};

} // namespace

TEST(Format, NumberTexts)
{
    const NumCase cases[] = {
        {"rtos", rtos, 1.5, 0, "2"},
        {"rtos", rtos, 1.5, 2, "1.50"},
        {"rtos", rtos, 2.675, 2, "2.68"},      // decimal value, not the binary 2.67499…
        {"rtos", rtos, 1.005, 2, "1.01"},
        {"rtos", rtos, 0.285 * 10, 1, "2.9"},  // 2.8499999999999996 as computed
        {"rtos", rtos, -0.05, 1, "-0.1"},      // away from zero
        {"rtos", rtos, -2.5, 0, "-3"},
        {"rtos", rtos, -0.04, 1, "0.0"},       // no "-0.0"
        {"rtos", rtos, 0.999, 2, "1.00"},
        {"rtos", rtos, 99.95, 1, "100.0"},
        {"rtos", rtos, 123, -1, "123"},
        {"rtosX", rtosX, 1.50, 2, "1.5"},
        {"rtosX", rtosX, 2.00, 2, "2"},
        {"rtosX", rtosX, 0, 2, "0"},
        {"rtosX", rtosX, 100, 2, "100"},
        {"rtosX", rtosX, 100, 0, "100"},       // nothing removed without decimals
        {"rtosX", rtosX, 10.20, 3, "10.2"},
        {"rtosX", rtosX, 1.5, 0, "2"},
        {"rtosX", rtosX, -0.5, 1, "-0.5"},
        {"rtosX", rtosX, 0.0004, 3, "0"},
        {"RtosX0", RtosX0, 0, 2, ""},
        {"RtosX0", RtosX0, 0.001, 2, ""},
        {"RtosX0", RtosX0, 1.25, 2, "1.25"},
        {"RtosX1", RtosX1, -1, 2, "0"},
        {"RtosX1", RtosX1, -0.001, 2, ""},
        {"RtosX1", RtosX1, 0, 2, ""},
        {"RtosX1", RtosX1, 3.10, 2, "3.1"},
        {"SpD1", SpD1, -3, 2, "0"},
        {"SpD1", SpD1, 0, 2, ""},
        {"SpD1", SpD1, 0.001, 2, "0"},         // rounds to zero yet is not empty
        {"SpD1", SpD1, 7.125, 2, "7.13"},
        {"V45", V45, 0, 2, ""},
        {"V45", V45, 1.5, 2, "           1.50"},
        {"V45", V45, -12.345, 1, "          -12.3"},
    };
    for (const NumCase &c : cases)
        EXPECT_EQ(c.fn(c.v, c.d), u(c.want)) << c.name << "(" << c.v << ", " << c.d << ")";
}

TEST(Format, StrNWidthAndOverflow)
{
    struct { double v; int w; int d; const char *want; } cases[] = {
        {1.5, 6, 2, "  1.50"},
        {1234.567, 6, 2, "1234.6"},           // fewer decimals when they do not fit
        {1234.567, 4, 2, "1235"},
        {12345, 4, 0, "****"},
        {std::nan(""), 3, 0, "***"},
        {INFINITY, 2, 0, "**"},
        {5, 0, 0, "5"},                       // width of at least one
        {1e17, 18, 0, "100000000000000000"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(strN(c.v, c.w, c.d), u(c.want)) << c.v << " " << c.w << " " << c.d;
    EXPECT_EQ(rtos(1e18, 0), QString(18, u'*'));
}

TEST(Format, TextNumberRules)
{
    struct { const char *fn; const char *in; const char *want; } cases[] = {
        {"SpaceZero", "  1.50", "  1.5 "},
        {"SpaceZero", "  2.00", "  2   "},
        {"SpaceZero", "12.50", "12.5 "},
        {"SpaceZero", " 0.00", ""},
        {"SpaceZero", "    0", ""},
        {"SpaceZero", "  100", "  100"},      // no point: unchanged
        {"SpaceZero", "1.50 ", "1.50 "},      // zeros not at the very end
        {"sZ", "0.00", ""},
        {"sZ", "SP", ""},
        {"sZ", "", ""},
        {"sZ", "-2", "-2"},
        {"sZ", "  0.5x", "  0.5x"},
        {"BlankIfZero", " 0", ""},
        {"BlankIfZero", "7", "7"},
        {"SpRv", "-2", "0"},
        {"SpRv", " -0.1", "0"},
        {"SpRv", "SP", "SP"},
        {"SpRv", "3", "3"},
        {"LtrimZero", "0012", "12"},
        {"LtrimZero", "000", ""},
        {"LtrimZero", "0.5", ".5"},
        {"LtrimZero", " 05", " 05"},
        {"cno2eno", "１２3", "123"},
        {"cno2eno", "Ａ０９", "Ａ09"},
        {"TrH2F", "12-3", "一二│三"},
        {"TrH2F", "A0", "AΟ"},
        {"MyTrim", "", ""},
        {"MyTrim", "   ", ""},
        {"MyTrim", " a\t\r\n ", " a"},
        {"TrimCrLf", " \r\n\r\nab\r\n ", "ab"},
        {"TrimCrLf", "\r\n x \r\n", " x "},   // uncovered blanks stay
    };
    const QHash<QString, std::function<QString(const QString &)>> fns = {
        {"SpaceZero", SpaceZero}, {"sZ", sZ}, {"BlankIfZero", BlankIfZero}, {"SpRv", SpRv},
        {"LtrimZero", LtrimZero}, {"cno2eno", cno2eno}, {"TrH2F", TrH2F}, {"MyTrim", MyTrim},
        {"TrimCrLf", TrimCrLf},
    };
    for (const auto &c : cases)
        EXPECT_EQ(fns.value(c.fn)(u(c.in)), u(c.want)) << c.fn << "(\"" << c.in << "\")";
}

TEST(Format, ChainTurnsMarkerIntoZero)
{
    EXPECT_EQ(SpRv(sZ(rtosX(-2, 2))), u("0"));
    EXPECT_EQ(SpRv(sZ(rtosX(0, 2))), u(""));
}

TEST(Format, Val)
{
    struct { const char *in; double want; } cases[] = {
        {"", 0}, {"SP", 0}, {"  12.5abc", 12.5}, {"-3", -3}, {"+4", 4}, {".5", 0.5},
        {"-", 0}, {"1,000", 1}, {"\t7", 7}, {"12.3.4", 12.3},
    };
    for (const auto &c : cases)
        EXPECT_DOUBLE_EQ(val(u(c.in)), c.want) << c.in;
}

TEST(Format, SpRv2Markers)
{
    struct { double r; int w; int d; const char *want; } cases[] = {
        {0, 6, 2, ""}, {-1, 6, 2, "  0.00"}, {-2, 6, 2, "SP"}, {12.345, 7, 2, "  12.35"},
        {-3, 5, 1, " -3.0"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(SpRv2(c.r, c.w, c.d), u(c.want)) << c.r;
}

TEST(Format, Cells)
{
    EXPECT_EQ(strAt(u("a{|}b{|}c"), 2), u("b"));
    EXPECT_EQ(strAt(u("a{|}b"), 3), u(""));
    EXPECT_EQ(strAt(u("a{|}b"), 0), u(""));
    EXPECT_EQ(strAt(u("a{|}b"), 1), u("a"));
    EXPECT_EQ(numAt(u("x{|} 1.5{|}0"), 2, 2), u("1.50"));
    EXPECT_EQ(numAt(u("x{|} 1.5{|}0"), 3, 1), u("0.0"));
    EXPECT_EQ(numAt(u("x{|} 1.5{|}0"), 3, 1, u("Z")), u(""));
    EXPECT_EQ(numAt(u("x{|} 1.5{|}0"), 3, 1, u("z")), u("0.0"));
    EXPECT_EQ(numAt(u("1e15"), 1, 0), u("1"));
    EXPECT_EQ(numAt(u("123456789012345"), 1, 0), QString(12, u'*'));
}

TEST(Format, CutFirst)
{
    struct { const char *text; const char *sep; const char *head; const char *rest; } cases[] = {
        {"a{|}b", "{|}", "a", "b"},
        {"abc", ",", "abc", ""},
        {"a,b,c", ",", "a", "b,c"},
        {"a,b", "", "a,b", ""},
        {",b", ",", "", "b"},
        {"l1\rl2", "\r", "l1", "l2"},
    };
    for (const auto &c : cases) {
        QString text = u(c.text);
        EXPECT_EQ(CutFirst(text, u(c.sep)), u(c.head)) << c.text;
        EXPECT_EQ(text, u(c.rest)) << c.text;
    }
}

TEST(Format, ListsAndJoins)
{
    EXPECT_EQ(Word_Th(u("fill_date,date,rp_date"), 2), u("date"));
    EXPECT_EQ(Word_Th(u("abc"), 3), u("abc"));
    EXPECT_EQ(Word_Th(u(" a , b "), 0), u("a"));
    EXPECT_EQ(Word_Th(u(" a , b "), 2), u("b"));
    EXPECT_EQ(Word_Th(u("a,b"), 3), u(""));
    EXPECT_EQ(trimlast(u("a, b, ,"), u','), u("a, b"));
    EXPECT_EQ(trimlast(u("x;;\t;"), u';'), u("x"));
    EXPECT_EQ(Join2s(u("A "), u("-"), u("")), u("A"));
    EXPECT_EQ(Join2s(u(" A "), u("-"), u(" B")), u("A-B"));
    EXPECT_EQ(Join2s(u(""), u("-"), u(" B ")), u("B"));
    EXPECT_EQ(Join2s(u("A"), u("-"), u("   ")), u("A"));
    EXPECT_EQ(GetNum(u("3P 100AF 75AT"), u("AF")), u("100"));
    EXPECT_EQ(GetNum(u("3P 100 AF"), u("AF")), u("100"));
    EXPECT_EQ(GetNum(u("3P 1.5KV"), u("KV")), u("1.5"));
    EXPECT_EQ(GetNum(u("3P AF"), u("AF")), u(""));
    EXPECT_EQ(GetNum(u("3P .AF"), u("AF")), u(""));
    EXPECT_EQ(GetNum(u("3P 100AT"), u("AF")), u(""));
}

TEST(Format, Big5Widths)
{
    const QString ten = u("一二三四五六七八九十");  // 20 bytes
    QString text = ten;
    EXPECT_EQ(CutLine(text, 15), ten.left(7));
    EXPECT_EQ(text, ten.right(3));

    text = u("ab一c");
    EXPECT_EQ(CutLine(text, 3), u("ab"));     // the Chinese character does not split
    EXPECT_EQ(text, u("一c"));
    text = u("一c");
    EXPECT_EQ(CutLine(text, 1), u(""));       // too narrow: nothing taken
    EXPECT_EQ(text, u("一c"));
    text = u("short");
    EXPECT_EQ(CutLine(text, 40), u("short"));
    EXPECT_EQ(text, u(""));

    const QString s25 = u("abcdefghijklmnopqrstuvwxy");
    EXPECT_EQ(LineAt(s25, 10, 1), u("abcdefghij"));
    EXPECT_EQ(LineAt(s25, 10, 3), u("uvwxy"));
    EXPECT_EQ(LineAt(s25, 10, 4), u(""));
    EXPECT_EQ(LineAt(u("  ab  "), 10, 1), u("ab"));
    EXPECT_EQ(LineAt(u(""), 10, 1), u(""));
    EXPECT_EQ(LineAt(u("一二"), 1, 2), u(""));  // no endless loop on a narrow width

    EXPECT_EQ(ExtSpace(u("ab"), 4), u("ab  "));
    EXPECT_EQ(ExtSpace(u("ab一"), 3), u("ab "));  // half a character becomes a blank
    EXPECT_EQ(db::big5Len(ExtSpace(u("一二三"), 5)), 5);
    EXPECT_EQ(ExtSpace(u("abc"), 0), u(""));

    const PlaceLines p = Set_T_Place(u("台北市信義區松高路一段"));  // 22 bytes
    EXPECT_EQ(p.line1, u("台北市信義區松高路"));
    EXPECT_EQ(p.line2, u("一段"));
}

TEST(Format, CutHelfC)
{
    struct { QByteArray bytes; bool want; } cases[] = {
        {QByteArray(), false},
        {QByteArray("ab"), false},
        {QByteArray("a\xA4\x40"), false},     // ends on a whole character
        {QByteArray("a\xA4"), true},
        {QByteArray("\xA4\x40\xA4"), true},
        {QByteArray("\x80"), false},          // 128 is a single byte
    };
    for (const auto &c : cases)
        EXPECT_EQ(CutHelfC(c.bytes), c.want) << c.bytes.toHex().constData();
    EXPECT_FALSE(CutHelfC(u("ab一")));
}

TEST(Format, VAs)
{
    struct { double a; double b; const char *unit; const char *want; } cases[] = {
        {1500, 2000, "VA", "1.5/2KVA"},
        {11400, 0, "V", "11.4KV"},
        {11400, 220, "V", "11.4KV/220V"},
        {0, 22800, "V", "22.8KV"},
        {380, 22800, "V", "380V/22.8KV"},
        {400, 630, "A", "400A-630A"},
        {1200, 600, "A", "1.2KA-600A"},
        {0, 0, "V", ""},
        {0, 110, "V", "110V"},
        {220, 0, "V", "220V"},
        {220.5, 110, "V", "220.5V/110V"},
        {1234.5678, 0, "V", "1.235KV"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(VAs(c.a, c.b, u(c.unit)), u(c.want)) << c.a << " " << c.b;
}

TEST(Format, Pnoi)
{
    struct { const char *in; const char *head; char grade; const char *letters; const char *number; } cases[] = {
        {"北市中字第A123號", "北市", '2', "A", "123.00"},
        {"北市高技字第ab12-5", "北市", '3', "ab", "12.50"},
        {"高市初字第１２３", "高市", '1', "", "123.00"},
        {"台電第ABCDE7", "台電", '0', "ABCD", "7.00"},
        {"北市", "北市", '0', "", "0.00"},
        {"X12", "X12 ", '0', "", "12.00"},  // without 第: read after the first character
    };
    for (const auto &c : cases) {
        const QString key = pnoi(u(c.in));
        EXPECT_EQ(key, u(c.head) + QChar(c.grade) + u(c.letters).leftJustified(4, u' ')
                           + u(c.number).rightJustified(11, u' ')) << c.in;
        EXPECT_EQ(db::big5Len(key), 20) << c.in;
    }
}

TEST(Format, NumeralsAndBits)
{
    const char *digits[] = {"Ο", "一", "二", "三", "四", "五", "六", "七", "八", "九"};
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(TrN2C(i), u(digits[i]));
    EXPECT_EQ(TrN2C(0).at(0).unicode(), 0x039F);
    EXPECT_EQ(TrN2C(10), u(""));
    EXPECT_EQ(TrN2C(-1), u(""));

    struct { int n; const char *want; } cases[] = {
        {0, "Ο"}, {7, "七"}, {10, "十"}, {15, "十五"}, {20, "二十"}, {21, "二十一"},
        {99, "九十九"}, {100, "一ΟΟ"}, {105, "一Ο五"}, {250, "二五Ο"}, {999, "九九九"},
        {1000, ""}, {-5, ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TrN2CN(c.n), u(c.want)) << c.n;

    EXPECT_EQ(BitSwitch(5, 0), 4);
    EXPECT_EQ(BitSwitch(4, 0), 5);
    EXPECT_EQ(BitSwitch(0, 40), qint64(1) << 40);
    EXPECT_EQ(BitSwitch(9, 63), 9);
    EXPECT_EQ(BitSwitch(9, -1), 9);

    EXPECT_EQ(sym_sum6(0b100, 1, 2), u("☆"));
    EXPECT_EQ(sym_sum6(0b100, 2, 2), u("○"));
    EXPECT_EQ(sym_sum6(0b100, 1, 1), u(""));
    EXPECT_EQ(sym_sum6(-1, 1, 70), u(""));
}

TEST(Format, Arithmetic)
{
    EXPECT_DOUBLE_EQ(dvd(6, 3), 2);
    EXPECT_DOUBLE_EQ(dvd(6, 0), 0);
    EXPECT_DOUBLE_EQ(myavg(0, 5), 5);
    EXPECT_DOUBLE_EQ(myavg(4, 5), 4.5);
    EXPECT_DOUBLE_EQ(myavg(0, 0), 0);
    EXPECT_DOUBLE_EQ(avg3(0, 0, 0), 0);
    EXPECT_DOUBLE_EQ(avg3(3, 0, 6), 4.5);
    EXPECT_DOUBLE_EQ(avg3(-2, 2, 3), 1);
    EXPECT_DOUBLE_EQ(avgx({0, 4, 8}), 6);
    EXPECT_DOUBLE_EQ(avgx({}), 0);
    EXPECT_DOUBLE_EQ(fmx(1), std::sqrt(2.0));
    EXPECT_DOUBLE_EQ(fmx(-2), std::sqrt(1.25));
    EXPECT_DOUBLE_EQ(fmx(0), 0);
    EXPECT_EQ(goRecnoTarget(0, 10), 11);
    EXPECT_EQ(goRecnoTarget(11, 10), 11);
    EXPECT_EQ(goRecnoTarget(-3, 10), 11);
    EXPECT_EQ(goRecnoTarget(10, 10), 10);
    EXPECT_EQ(goRecnoTarget(1, 0), 1);  // empty table: end of table
}
