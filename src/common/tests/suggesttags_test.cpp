#include "common/suggesttags.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace {

struct AddCase
{
    const char *name;
    const char *text;
    const char *station;
    const char *suggestion;
    const char *result;
};

const AddCase kAdds[] = {
    {"EmptyTextGetsASection", "", "01", "清潔", "<S01>清潔</S01>"},
    {"ReplacesOnlyThatSection", "<S01>清潔</S01><S02>檢查</S02>", "01", "更換", "<S01>更換</S01><S02>檢查</S02>"},
    {"AnotherStationIsAppended", "<S01>清潔</S01>", "02", "檢查", "<S01>清潔</S01><S02>檢查</S02>"},
    {"StationIsTrimmed", "<S01>清潔</S01>", " 01 ", "更換", "<S01>更換</S01>"},
    {"TagsFoundWithoutRegardToCase", "<s01>清潔</s01>", "01", "更換", "<s01>更換</s01>"},
    {"EmptyStationReplacesTheWholeText", "<S01>清潔</S01>", "", "全部", "全部"},
    {"BlankStationReplacesTheWholeText", "舊的", "  ", "新的", "新的"},
    {"SectionWithoutEndTagIsClosed", "<S01>清潔<S02>檢查", "01", "更換", "<S01>更換</S01>"},
    {"PlainTextGetsASectionAfterIt", "舊的", "01", "新的", "舊的<S01>新的</S01>"},
    {"EmptySuggestionKeepsTheSection", "<S01>清潔</S01>", "01", "", "<S01></S01>"},
};

class SuggestAddCases : public ::testing::TestWithParam<AddCase>
{
};

TEST_P(SuggestAddCases, SetsTheSection)
{
    const AddCase &c = GetParam();
    EXPECT_EQ(common::SuggestAdd(QString::fromUtf8(c.text), QString::fromUtf8(c.station), QString::fromUtf8(c.suggestion)),
              QString::fromUtf8(c.result));
}

INSTANTIATE_TEST_SUITE_P(Tags, SuggestAddCases, ::testing::ValuesIn(kAdds),
                         [](const ::testing::TestParamInfo<AddCase> &i) { return std::string(i.param.name); });

struct GetCase
{
    const char *name;
    const char *text;
    const char *station;
    const char *result;
};

const GetCase kGets[] = {
    {"OtherStationOnlyGivesNothing", "<S01>清潔</S01>", "02", ""},
    {"EmptyStationGivesTheWholeText", "<S01>清潔</S01>", "", "<S01>清潔</S01>"},
    {"SecondSection", "<S01>清潔</S01><S02>檢查\r\n更換</S02>", "02", "檢查\r\n更換"},
    {"StationIsTrimmed", "<S01>清潔</S01>", "01 ", "清潔"},
    {"TagsFoundWithoutRegardToCase", "<s01>清潔</S01>", "01", "清潔"},
    {"SectionWithoutEndTagOwnsTheRest", "<S01>清潔</S01><S02>檢查", "02", "檢查"},
    {"PlainTextHasNoSection", "清潔", "01", ""},
};

class SuggestGetCases : public ::testing::TestWithParam<GetCase>
{
};

TEST_P(SuggestGetCases, GivesTheSection)
{
    const GetCase &c = GetParam();
    EXPECT_EQ(common::SuggestGet(QString::fromUtf8(c.text), QString::fromUtf8(c.station)), QString::fromUtf8(c.result));
}

INSTANTIATE_TEST_SUITE_P(Tags, SuggestGetCases, ::testing::ValuesIn(kGets),
                         [](const ::testing::TestParamInfo<GetCase> &i) { return std::string(i.param.name); });

// What a station's add then get gives back, for several stations in turn.
TEST(SuggestTags, AddThenGetGivesEachStationItsOwn)
{
    QString text;
    text = common::SuggestAdd(text, QStringLiteral("01"), QStringLiteral("甲"));
    text = common::SuggestAdd(text, QStringLiteral("02"), QStringLiteral("乙"));
    text = common::SuggestAdd(text, QStringLiteral("01"), QStringLiteral("丙"));
    EXPECT_EQ(text, QStringLiteral("<S01>丙</S01><S02>乙</S02>"));
    EXPECT_EQ(common::SuggestGet(text, QStringLiteral("01")), QStringLiteral("丙"));
    EXPECT_EQ(common::SuggestGet(text, QStringLiteral("02")), QStringLiteral("乙"));
}

struct CutCase
{
    const char *name;
    const char *text;
    std::vector<const char *> heads; // what repeated calls give, until the text is empty
};

const CutCase kCuts[] = {
    {"TwoSections", "<S01>清潔</S01><S02>檢查</S02>", {"01\r清潔", "02\r檢查"}},
    {"PlainText", "清潔", {"\r清潔"}},
    {"EndTagFoundExactly", "<S01>清潔</s01>", {"\r<S01>清潔</s01>"}},
    {"MissingEndTagGivesTheRest", "<S01>清潔</S01><S02>檢查", {"01\r清潔", "\r<S02>檢查"}},
    {"EmptySection", "<S01></S01><S02>乙</S02>", {"01\r", "02\r乙"}},
};

class CutFirstSuggestCases : public ::testing::TestWithParam<CutCase>
{
};

TEST_P(CutFirstSuggestCases, CutsSectionBySection)
{
    QString text = QString::fromUtf8(GetParam().text);
    QStringList heads;
    for (int guard = 0; !text.isEmpty() && guard < 10; ++guard)
        heads << common::CutFirstSuggest(text);
    QStringList expected;
    for (const char *h : GetParam().heads)
        expected << QString::fromUtf8(h);
    EXPECT_EQ(heads, expected);
    EXPECT_TRUE(text.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Tags, CutFirstSuggestCases, ::testing::ValuesIn(kCuts),
                         [](const ::testing::TestParamInfo<CutCase> &i) { return std::string(i.param.name); });

} // namespace
