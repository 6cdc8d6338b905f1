#include "editor/testpages.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace {

using editor::HeaderKind;
using editor::SheetPage;

struct TypeCase
{
    int type;
    SheetPage page;
    int inner;
    const char *title;
};

class PageForTypeTest : public ::testing::TestWithParam<TypeCase>
{
};

TEST_P(PageForTypeTest, ChoosesPageInnerPageAndTitle)
{
    const TypeCase &c = GetParam();
    const editor::PageChoice choice = editor::pageForType(c.type);
    EXPECT_EQ(choice.page, c.page);
    EXPECT_EQ(choice.inner, c.inner);
    EXPECT_EQ(choice.title, QString::fromUtf8(c.title));
    EXPECT_EQ(editor::testDataCaption(choice.title), QStringLiteral("測試資料編輯 ( ") + QString::fromUtf8(c.title) + QStringLiteral(" )"));
}

INSTANTIATE_TEST_SUITE_P(
    Types, PageForTypeTest,
    ::testing::Values(TypeCase{1, SheetPage::Bk, 0, "B1.斷路器檢測記錄"}, TypeCase{2, SheetPage::Ry, 0, "D1.保護電驛檢測記錄"},
                      TypeCase{3, SheetPage::Ry, 0, "D1.保護電驛檢測記錄"}, TypeCase{4, SheetPage::Ry, 0, "D1.保護電驛檢測記錄"},
                      TypeCase{5, SheetPage::DcoRy, 0, "D2.方向性過電流電驛"}, TypeCase{6, SheetPage::DfRy, 0, "D3.差動電驛檢測記錄"},
                      TypeCase{7, SheetPage::Tr, 1, "C1.【變壓器】檢測記錄"}, TypeCase{8, SheetPage::Tr, 1, "C1.【比壓器】檢測記錄"},
                      TypeCase{9, SheetPage::Tr, 1, "C1.【比流器】檢測記錄"}, TypeCase{10, SheetPage::Tr, 1, "C1.【避雷器】檢測記錄"},
                      TypeCase{11, SheetPage::Tr, 2, "A1.直流耐壓、絕緣電阻檢測記錄表"}, TypeCase{12, SheetPage::Oil, 0, "F1.絕緣油檢測"},
                      TypeCase{13, SheetPage::Empty, 0, ""}, TypeCase{14, SheetPage::Rx, 0, "E1.低壓用電設備檢測"},
                      TypeCase{15, SheetPage::Tr, 1, "C1.【電容器】檢測記錄"}, TypeCase{16, SheetPage::Tr, 1, "C1.【電感器】檢測記錄"},
                      TypeCase{17, SheetPage::MtrRy, 0, "H1.馬達保護電驛檢測"}, TypeCase{18, SheetPage::Gr, 0, "G1.接地電阻檢測"},
                      TypeCase{19, SheetPage::Trx, 0, "C2.變壓器匝比,線圈電阻檢測記錄"}, TypeCase{20, SheetPage::HzRy, 0, "F2.頻率電驛"},
                      TypeCase{21, SheetPage::Tr, 2, "A2.交流耐壓、絕緣電阻檢測記錄表"}, TypeCase{22, SheetPage::Lc, 0, "I1.大電流注入試驗記錄"},
                      TypeCase{23, SheetPage::Hi, 1, "J1.熱影像試驗記錄"}, TypeCase{24, SheetPage::Other, 0, "O.其它測試項目"},
                      TypeCase{0, SheetPage::Empty, 0, ""}, TypeCase{25, SheetPage::Empty, 0, ""},
                      TypeCase{-1, SheetPage::Empty, 0, ""}),
    [](const ::testing::TestParamInfo<TypeCase> &i) {
        return i.param.type < 0 ? std::string("Minus") + std::to_string(-i.param.type) : "Type" + std::to_string(i.param.type);
    });

TEST(PageForTypeTest, DetailedThermalSheetIsInnerPageTwo)
{
    EXPECT_EQ(editor::pageForType(23, 2).inner, 2);
    EXPECT_EQ(editor::pageForType(23, 1).inner, 1);
    EXPECT_EQ(editor::testDataCaption(QString()), QStringLiteral("測試資料編輯 (  )"));
}

TEST(PageNamesTest, FrameCaptionsAndNamesInFrameOrder)
{
    QStringList captions;
    QStringList names;
    for (int n = 1; n <= editor::kSheetPageCount; ++n) {
        captions << editor::pageCaption(SheetPage(n));
        names << editor::pageName(SheetPage(n));
    }
    EXPECT_EQ(captions, (QStringList{"BK", "RY", "TR", "RX", "DCO_RY", "DF_RY", "MTR_RY", "TRX", "LC", "OIL", "HZ_RY", "GR", "",
                                     "HI", "OTHER"}));
    EXPECT_EQ(names, (QStringList{"Page_bk", "Page_Ry", "Page_Tr", "Page_rx", "Page_dco_ry", "Page_df_ry", "Page_MTR_RY",
                                  "Page_TRX", "Page_LC", "Page_oil", "Page_hz_ry", "Page_Gr", "Page_Empty", "Page_HI",
                                  "Page_other"}));
}

// The header of a page as one text per box: field, then "*" when editable in report input mode
// 2, then the kind letter (T text, D date, L location list, W word list, N number, M memo) and,
// for a word list other than the weather, "=list" and the prefix in brackets.
QStringList headerOf(SheetPage page, int inner, int type)
{
    QStringList out;
    for (const editor::HeaderBox &b : editor::headerBoxes(page, inner, type)) {
        static const char kinds[] = {'T', 'D', 'L', 'W', 'N', 'M'};
        QString s = b.field + (b.editableInMode2 ? QStringLiteral("*") : QString()) + QLatin1Char(kinds[int(b.kind)]);
        if (b.kind == HeaderKind::Word && b.field == QLatin1String("eq_test"))
            s += QLatin1Char('=') + b.wordList + QLatin1Char('[') + b.prefix + QLatin1Char(']');
        out << s;
    }
    return out;
}

struct HeaderCase
{
    const char *name;
    SheetPage page;
    int inner;
    int type;
    QStringList boxes;
};

class HeaderMatrixTest : public ::testing::TestWithParam<HeaderCase>
{
};

TEST_P(HeaderMatrixTest, PageCarriesItsBoxes)
{
    const HeaderCase &c = GetParam();
    EXPECT_EQ(headerOf(c.page, c.inner, c.type), c.boxes);
}

INSTANTIATE_TEST_SUITE_P(
    Pages, HeaderMatrixTest,
    ::testing::Values(
        HeaderCase{"Breaker", SheetPage::Bk, 0, 1,
                   {"eq_no*T", "t_dateD", "locationL", "weatherW", "tempN", "wetN", "eq_testW=bk_eq_test[]", "remark*M"}},
        HeaderCase{"Relay", SheetPage::Ry, 0, 3,
                   {"eq_no*T", "t_dateD", "locationL", "weatherW", "tempN", "wetN", "eq_test*W=pr_eq_test[3]", "remark*M"}},
        HeaderCase{"TransformerInner1", SheetPage::Tr, 1, 8,
                   {"eq_no*T", "t_dateD", "locationL", "weatherW", "tempN", "wetN", "eq_testW=tr_eq_test[8]", "remark*M"}},
        HeaderCase{"TransformerInner2", SheetPage::Tr, 2, 21,
                   {"eq_no*T", "t_dateD", "locationL", "weatherW", "tempN", "wetN", "eq_testW=tr_eq_test[;]", "remark*M"}},
        HeaderCase{"LowVoltage", SheetPage::Rx, 0, 14, {"eq_no*T", "t_dateD", "locationL", "weatherW", "tempN", "wetN"}},
        HeaderCase{"Directional", SheetPage::DcoRy, 0, 5,
                   {"eq_no*T", "t_dateD", "locationL", "weatherW", "tempN", "wetN", "eq_testW=dc_eq_test[5]", "remark*M"}},
        HeaderCase{"Differential", SheetPage::DfRy, 0, 6,
                   {"eq_no*T", "t_dateD", "locationL", "weatherW", "tempN", "wetN", "eq_testW=df_eq_test[6]", "remark*M"}},
        HeaderCase{"Motor", SheetPage::MtrRy, 0, 17,
                   {"eq_no*T", "t_dateD", "locationL", "weatherW", "tempN", "wetN", "eq_testW=mt_eq_test[A]", "remark*M"}},
        HeaderCase{"TurnsRatio", SheetPage::Trx, 0, 19,
                   {"eq_noT", "t_dateD", "locationL", "weatherW", "tempN", "wetN", "eq_testW=tx_eq_test[C]", "remark*M"}},
        HeaderCase{"Injection", SheetPage::Lc, 0, 22, {"eq_no*T", "t_dateD", "locationL", "remark*M"}},
        HeaderCase{"Oil", SheetPage::Oil, 0, 12, {"eq_no*T", "t_dateD", "locationL", "weatherW", "tempN", "wetN", "eq_testT"}},
        HeaderCase{"Frequency", SheetPage::HzRy, 0, 20,
                   {"eq_no*T", "t_dateD", "locationL", "weatherW", "tempN", "wetN", "eq_testW=hz_eq_test[D]", "remark*M"}},
        HeaderCase{"Earth", SheetPage::Gr, 0, 18,
                   {"eq_no*T", "t_dateD", "locationL", "weatherW", "tempN", "wetN", "eq_test*W=gr_eq_test[B]"}},
        HeaderCase{"Empty", SheetPage::Empty, 0, 13, {}},
        HeaderCase{"ThermalInner1", SheetPage::Hi, 1, 23, {"eq_no*T", "t_dateD", "locationL", "weatherW"}},
        HeaderCase{"ThermalDetailed", SheetPage::Hi, 2, 23, {"eq_no*T", "t_dateD", "location*T", "weatherW", "tempN", "wetN", "eq_test*T"}},
        HeaderCase{"Other", SheetPage::Other, 0, 24, {"eq_noT", "locationL"}}),
    [](const ::testing::TestParamInfo<HeaderCase> &i) { return std::string(i.param.name); });

TEST(HeaderMatrixTest, WidthsAreTheFieldsBig5Bytes)
{
    for (const editor::HeaderBox &b : editor::headerBoxes(SheetPage::Bk, 0, 1)) {
        const int expected = b.field == QLatin1String("eq_no")      ? 50
                             : b.field == QLatin1String("location") ? 60
                             : b.field == QLatin1String("weather")  ? 8
                             : b.field == QLatin1String("eq_test")  ? 200
                                                                    : 0;
        EXPECT_EQ(b.bytes, expected) << b.field.toStdString();
        EXPECT_EQ(b.refreshesLine, b.field == QLatin1String("eq_no") || b.field == QLatin1String("t_date")
                                       || b.field == QLatin1String("location"))
            << b.field.toStdString();
    }
}

} // namespace
