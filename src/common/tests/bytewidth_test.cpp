// Every helper that counts or cuts stored bytes gives the same answer for the same text: the
// table engine, the expression functions, the shared procedures and the report widths.
#include "common/format.h"
#include "db/big5.h"
#include "expr/expression.h"
#include "expr/mapcontext.h"
#include "expr/textbytes.h"
#include "report/layout.h"

#include <gtest/gtest.h>

namespace {

struct WidthCase
{
    const char *name;
    const char16_t *text;
    int bytes;          // stored width
    bool endsInHalf;    // the stored bytes end in a first byte standing alone
    bool storable = true;
};

// Test lists show the case by its name.
void PrintTo(const WidthCase &c, std::ostream *os)
{
    *os << c.name;
}

const WidthCase kWidths[] = {
    {"Empty", u"", 0, false},
    {"Ascii", u"abc", 3, false},
    {"Chinese", u"中文", 4, false},
    {"SplitPhaseSignAlone", u"\u00BA", 1, true},
    {"SplitPhaseSignAfterAscii", u"ab\u00BA", 3, true},
    {"SplitPhaseConnection", u"--\u00BA", 3, true},
    {"SplitPhaseSignInside", u"\u00BAa", 2, false},
    {"LatinByteBeforeChinese", u"\u00E9中", 3, true},  // read back E9 A4 pairs up, A4 is left
    {"LatinBytesSide", u"\u00C0\u00FF", 2, false},
    {"LowLatinByte", u"\u0080x", 2, false},
    {"DegreeSignIsBig5", u"\u00B0C", 3, false},
    {"MultiplySignIsBig5", u"3\u00D74", 4, false},
    {"FullWidthSpace", u"a\u3000", 3, false},
    {"Cyrillic", u"\u0410", 2, false, false},
    {"OutsideBmp", u"\U0001F600", 2, false, false},
};

class StoredWidth : public ::testing::TestWithParam<WidthCase>
{
};

TEST_P(StoredWidth, EveryHelperCountsTheSameBytes)
{
    const WidthCase &c = GetParam();
    const QString text = QString::fromUtf16(c.text);

    EXPECT_EQ(db::big5Len(text), c.bytes);
    EXPECT_EQ(expr::byteLen(text), c.bytes);
    EXPECT_EQ(report::big5Width(text), c.bytes);

    expr::MapContext ctx;
    ctx.variables().insert(QStringLiteral("t"), db::Value(text));
    expr::Error err;
    EXPECT_EQ(expr::evaluate(QStringLiteral("len(t)"), ctx, &err).toDouble(), c.bytes) << err.message.toStdString();

    // Cutting and padding to the full width keeps the text; one byte more pads one blank.
    EXPECT_EQ(db::big5Left(text, c.bytes), text);
    EXPECT_EQ(expr::byteMid(text, 0, c.bytes), text);
    EXPECT_EQ(db::big5PadRight(text, c.bytes + 1), text + QLatin1Char(' '));
    EXPECT_EQ(expr::bytePad(text, c.bytes + 1, 'r'), text + QLatin1Char(' '));
    EXPECT_EQ(common::ExtSpace(text, c.bytes + 1), text + QLatin1Char(' '));
    QString rest = text;
    EXPECT_EQ(common::CutLine(rest, c.bytes), text);
    EXPECT_TRUE(rest.isEmpty());

    const auto stored = db::toStoredBytes(text);
    ASSERT_EQ(stored.ok(), c.storable) << stored.error().toStdString();
    if (stored.ok()) {
        EXPECT_EQ(stored->size(), c.bytes);
        EXPECT_EQ(common::CutHelfC(*stored), c.endsInHalf);
    }
    EXPECT_EQ(common::CutHelfC(text), c.endsInHalf);
}

INSTANTIATE_TEST_SUITE_P(Texts, StoredWidth, ::testing::ValuesIn(kWidths),
                         [](const ::testing::TestParamInfo<WidthCase> &i) { return std::string(i.param.name); });

TEST(StoredBytes, ALatinCharacterBig5CannotHoldIsItsOwnByte)
{
    const auto stored = db::toStoredBytes(QString::fromUtf16(u"D-\u00BA中"));
    ASSERT_TRUE(stored.ok());
    EXPECT_EQ(*stored, QByteArray("D-\xBA\xA4\xA4"));
    const auto bad = db::toStoredBytes(QString::fromUtf16(u"a\u0410"));
    ASSERT_FALSE(bad.ok());
    EXPECT_TRUE(bad.error().contains(QChar(0x0410)));
}

} // namespace
