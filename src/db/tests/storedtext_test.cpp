#include "db/storedtext.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

struct TrimCase
{
    const char *name;
    const char16_t *text;
    const char16_t *right, *left, *both;
};

void PrintTo(const TrimCase &c, std::ostream *os)
{
    *os << c.name;
}

// Only U+0020 is padding; the full-width space, tabs and line ends are data.
const TrimCase kTrims[] = {
    {"Empty", u"", u"", u"", u""},
    {"OnlyBlanks", u"   ", u"", u"", u""},
    {"PaddedField", u"  ab  ", u"  ab", u"ab  ", u"ab"},
    {"FullWidthSpaceIsData", u"\u3000中\u3000  ", u"\u3000中\u3000", u"\u3000中\u3000  ", u"\u3000中\u3000"},
    {"TabAndLineEndAreData", u"a\t\r\n ", u"a\t\r\n", u"a\t\r\n ", u"a\t\r\n"},
    {"InnerBlanksStay", u" a b ", u" a b", u"a b ", u"a b"},
};

class BlankTrim : public ::testing::TestWithParam<TrimCase>
{
};

TEST_P(BlankTrim, RemovesOnlyBlanksAtTheEndsAsked)
{
    const TrimCase &c = GetParam();
    const QString text = QString::fromUtf16(c.text);
    EXPECT_EQ(db::rightTrimmed(text), QString::fromUtf16(c.right));
    EXPECT_EQ(db::leftTrimmed(text), QString::fromUtf16(c.left));
    EXPECT_EQ(db::blankTrimmed(text), QString::fromUtf16(c.both));
}

INSTANTIATE_TEST_SUITE_P(Texts, BlankTrim, ::testing::ValuesIn(kTrims),
                         [](const ::testing::TestParamInfo<TrimCase> &i) { return std::string(i.param.name); });

TEST(StoredText, ASeparatorIsAddedOnceAndAnEmptyPathStaysEmpty)
{
    struct Case { const char *path, *expected; } const cases[] = {
        {"", ""},
        {"/data/re50", "/data/re50/"},
        {"/data/re50/", "/data/re50/"},
        {"C:\\RE50\\Data", "C:\\RE50\\Data\\"},
        {"C:\\RE50\\Data\\", "C:\\RE50\\Data\\"},
        {"C:/RE50\\Data", "C:/RE50\\Data/"},
        {"relative", "relative/"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(db::withTrailingSeparator(QString::fromLatin1(c.path)), QString::fromLatin1(c.expected)) << c.path;
}

} // namespace
