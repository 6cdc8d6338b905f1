#include "report/layout.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace report {
namespace {

// A layout that uses every part of the format with non-default values.
Layout richLayout()
{
    Layout l;
    l.name = QStringLiteral("客戶清單");
    l.page.paper = Paper::Custom;
    l.page.customSize = QSizeF(120.5, 80.25);
    l.page.orientation = Orientation::Landscape;
    l.page.margins = QMarginsF(5, 6.5, 7, 8);

    Band header{BandType::PageHeader, 12.5, QStringLiteral("_pageno > 1"), {}};
    ReportObject title;
    title.type = ObjectType::Field;
    title.name = QStringLiteral("code");
    title.title = true;
    title.comment = QStringLiteral("*ReportName*");
    title.expression = QStringLiteral("\"c2\"");
    title.rect = QRectF(1, 2, 30.1, 5);
    title.align = HAlign::Right;
    title.valign = VAlign::Middle;
    title.font = TextFont{QStringLiteral("標楷體"), 14.5, true, true, true};
    title.borders = Borders{true, false, true, true, 0.35};
    header.objects.append(title);
    ReportObject label;
    label.text = QStringLiteral("第一行\n<第二行> & \"引號\"");
    label.rect = QRectF(40, 0, 50, 10);
    label.wordWrap = true;
    label.stretch = true;
    header.objects.append(label);
    l.bands.append(header);

    Band detail{BandType::Detail, 6, {}, {}};
    ReportObject line;
    line.type = ObjectType::Line;
    line.rect = QRectF(0, 6, 190, 0);
    line.lineWidth = 0.5;
    line.stretch = true;
    detail.objects.append(line);
    ReportObject box;
    box.type = ObjectType::Rectangle;
    box.rect = QRectF(0, 0, 20, 6);
    box.radius = 1.5;
    box.filled = true;
    box.printWhen = QStringLiteral("recno() % 2 = 0");
    detail.objects.append(box);
    ReportObject pic;
    pic.type = ObjectType::Picture;
    pic.pictureSource = PictureSource::MemoField;
    pic.expression = QStringLiteral("t_hi.img_h");
    pic.pictureMode = PictureMode::Clip;
    pic.rect = QRectF(100, 0, 40, 30);
    detail.objects.append(pic);
    ReportObject logo = pic;
    logo.pictureSource = PictureSource::File;
    logo.expression.clear();
    logo.file = QStringLiteral("圖/logo.png");
    logo.pictureMode = PictureMode::Stretch;
    detail.objects.append(logo);
    ReportObject amount;
    amount.type = ObjectType::Field;
    amount.expression = QStringLiteral("amount");
    amount.format = QStringLiteral("999,999.99");
    amount.rect = QRectF(150, 0, 30, 6);
    detail.objects.append(amount);
    l.bands.append(detail);

    Group g;
    g.name = QStringLiteral("node");
    g.expression = QStringLiteral("node_id");
    g.newPage = true;
    g.reprintHeader = true;
    g.header.height = 8;
    g.header.objects.append(amount);
    g.footer.height = 4;
    l.groups.append(g);

    l.variables.append(Variable{QStringLiteral("total"), QStringLiteral("amount"), Calculation::Sum,
                                ResetAt::Group, QStringLiteral("node"), QStringLiteral("100")});
    l.variables.append(Variable{QStringLiteral("n"), {}, Calculation::Count, ResetAt::Page, {}, {}});
    return l;
}

TEST(LayoutXml, SaveThenLoadGivesTheSameLayout)
{
    const Layout l = richLayout();
    Layout back;
    QString error;
    ASSERT_TRUE(Layout::fromXml(l.toXml(), &back, &error)) << error.toStdString();
    EXPECT_EQ(back, l);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("客戶清單.layout"));
    ASSERT_TRUE(l.save(path, &error)) << error.toStdString();
    Layout loaded;
    ASSERT_TRUE(Layout::load(path, &loaded, &error)) << error.toStdString();
    EXPECT_EQ(loaded, l);
    EXPECT_EQ(loaded.toXml(), l.toXml());
}

TEST(LayoutXml, LabelSheetSurvivesTheRoundTrip)
{
    Layout l = richLayout();
    l.labels = LabelSheet{2, 7, QSizeF(99.1, 38.1), 2.5, 0};
    Layout back;
    QString error;
    ASSERT_TRUE(Layout::fromXml(l.toXml(), &back, &error)) << error.toStdString();
    EXPECT_EQ(back.labels, l.labels);
    EXPECT_EQ(back, l);
    EXPECT_FALSE(richLayout().toXml().contains("<labels")) << "an ordinary report writes no sheet";
}

TEST(LayoutXml, DefaultsSurviveTheRoundTrip)
{
    Layout l;
    l.bands.append(Band{BandType::Detail, 5, {}, {ReportObject{}}});
    Layout back;
    ASSERT_TRUE(Layout::fromXml(l.toXml(), &back, nullptr));
    EXPECT_EQ(back, l);
}

struct BadXml { const char *name; const char *xml; const char *where; const char *what; };

// Test lists show the case by its name.
void PrintTo(const BadXml &c, std::ostream *os)
{
    *os << c.name;
}

class LayoutBadXml : public testing::TestWithParam<BadXml> {};

TEST_P(LayoutBadXml, NamesSourceLineAndCause)
{
    Layout out;
    out.name = QStringLiteral("untouched");
    QString error;
    EXPECT_FALSE(Layout::fromXml(QByteArray(GetParam().xml), &out, &error, QStringLiteral("x.layout")));
    EXPECT_TRUE(error.startsWith(QString::fromUtf8(GetParam().where))) << error.toStdString();
    EXPECT_TRUE(error.contains(QString::fromUtf8(GetParam().what))) << error.toStdString();
    EXPECT_EQ(out.name, QStringLiteral("untouched"));
}

INSTANTIATE_TEST_SUITE_P(Cases, LayoutBadXml, testing::Values(
    BadXml{"UnclosedBand", "<layout>\n<band type=\"detail\">\n</layout>", "報表格式 x.layout 第 3 行", "不是正確的 XML"},
    BadXml{"OtherRoot", "<report/>", "報表格式 x.layout 第 1 行", "最外層的元素是 <report>"},
    BadXml{"Empty", "", "報表格式 x.layout 第", "layout"},
    BadXml{"UnknownBandType", "<layout>\n<band type=\"middle\"/></layout>", "報表格式 x.layout 第 2 行", "不明的 type「middle」"},
    BadXml{"HeightNotANumber", "<layout><band type=\"detail\" height=\"abc\"/></layout>", "報表格式 x.layout 第 1 行",
           "屬性 height 不是數字"},
    BadXml{"UnknownElement", "<layout><band type=\"detail\"><blob/></band></layout>", "報表格式 x.layout 第 1 行",
           "不應出現的元素 <blob>"},
    BadXml{"GroupBandOutsideGroup", "<layout><band type=\"groupHeader\"/></layout>", "報表格式 x.layout 第 1 行",
           "群組區段"},
    BadXml{"CustomPaperWithoutSize", "<layout><page paper=\"custom\"/></layout>", "報表格式 x.layout 第 1 行", "自訂紙張"},
    BadXml{"LabelsWithoutRows", "<layout><labels columns=\"2\" width=\"90\" height=\"30\"/></layout>",
           "報表格式 x.layout 第 1 行", "標籤需要"},
    BadXml{"LabelsNegativeGap", "<layout><labels columns=\"2\" rows=\"7\" width=\"90\" height=\"30\" down=\"-1\"/></layout>",
           "報表格式 x.layout 第 1 行", "間距不可為負"},
    BadXml{"TwoTitles", "<layout><band type=\"detail\"><label title=\"true\"/>\n<field title=\"true\"/></band></layout>",
           "報表格式 x.layout 第 2 行", "標題物件不只一個"}),
    [](const testing::TestParamInfo<BadXml> &i) { return std::string(i.param.name); });

TEST(LayoutFile, MissingFileIsAnErrorNamingIt)
{
    Layout out;
    QString error;
    EXPECT_FALSE(Layout::load(QStringLiteral("/nonexistent/a1.layout"), &out, &error));
    EXPECT_TRUE(error.startsWith(QStringLiteral("無法讀取報表格式 /nonexistent/a1.layout"))) << error.toStdString();
}

struct Retitle { ObjectType type; const char16_t *before; int number; double width; const char16_t *after; double newWidth; };

// Test lists show the case by what tells it apart.
void PrintTo(const Retitle &c, std::ostream *os)
{
    *os << QString::fromUtf16(c.before).toStdString() << '_' << c.number;
}

class LayoutRetitle : public testing::TestWithParam<Retitle> {};

TEST_P(LayoutRetitle, UpperCasesAddsNumberAndScalesWidthByBytes)
{
    const Retitle &c = GetParam();
    Layout l;
    ReportObject t;
    t.type = c.type;
    t.title = true;
    (c.type == ObjectType::Label ? t.text : t.expression) = QString::fromUtf16(c.before);
    t.rect = QRectF(10, 0, c.width, 5);
    l.bands.append(Band{BandType::Title, 10, {}, {ReportObject{}, t}});
    ASSERT_TRUE(l.retitleForCopy(c.number));
    const ReportObject *r = l.titleObject();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(c.type == ObjectType::Label ? r->text : r->expression, QString::fromUtf16(c.after));
    EXPECT_DOUBLE_EQ(r->rect.width(), c.newWidth);
    EXPECT_DOUBLE_EQ(r->rect.left(), 10);
}

INSTANTIATE_TEST_SUITE_P(Cases, LayoutRetitle, testing::Values(
    Retitle{ObjectType::Field, u"\"c2\"", 3, 10, u"\"C2－3\"", 25},       // 2 bytes -> 5 bytes
    Retitle{ObjectType::Field, u"'g1'", 6, 8, u"\"G1－6\"", 20},
    Retitle{ObjectType::Label, u"d3", 1, 4, u"D3－1", 10},
    Retitle{ObjectType::Field, u"\"檢驗\"", 2, 8, u"\"檢驗－2\"", 14}));   // 4 bytes -> 7 bytes

TEST(LayoutRetitle, WithoutTitleObjectNothingChanges)
{
    Layout l;
    l.bands.append(Band{BandType::Title, 10, {}, {ReportObject{}}});
    const Layout before = l;
    EXPECT_FALSE(l.retitleForCopy(1));
    EXPECT_EQ(l, before);
}

struct PaperCase { Paper paper; Orientation o; double w, h; };

// Test lists show the case by what tells it apart.
void PrintTo(const PaperCase &c, std::ostream *os)
{
    *os << "paper" << int(c.paper) << '_' << int(c.o);
}

class LayoutPaper : public testing::TestWithParam<PaperCase> {};

TEST_P(LayoutPaper, SizeInMillimetres)
{
    PageSetup p;
    p.paper = GetParam().paper;
    p.orientation = GetParam().o;
    p.customSize = QSizeF(100, 150);
    EXPECT_DOUBLE_EQ(p.size().width(), GetParam().w);
    EXPECT_DOUBLE_EQ(p.size().height(), GetParam().h);
}

INSTANTIATE_TEST_SUITE_P(Cases, LayoutPaper, testing::Values(
    PaperCase{Paper::A4, Orientation::Portrait, 210, 297},
    PaperCase{Paper::A4, Orientation::Landscape, 297, 210},
    PaperCase{Paper::A3, Orientation::Portrait, 297, 420},
    PaperCase{Paper::B4, Orientation::Landscape, 364, 257},
    PaperCase{Paper::Letter, Orientation::Portrait, 215.9, 279.4},
    PaperCase{Paper::Custom, Orientation::Landscape, 150, 100}));

TEST(LayoutQueries, FindsFieldsByExpressionAndSeesPageTotal)
{
    Layout l = richLayout();
    EXPECT_FALSE(l.usesPageTotal());
    const auto found = l.findByExpression(QStringLiteral("  AMOUNT "));
    ASSERT_EQ(found.size(), 2);                   // the detail field and the group header copy
    found[1]->rect.setHeight(68.208333);          // the program may change a found field
    EXPECT_DOUBLE_EQ(l.groups[0].header.objects[0].rect.height(), 68.208333);
    ReportObject total;
    total.type = ObjectType::Field;
    total.expression = QStringLiteral("str(_PageTotal)");
    l.groups[0].footer.objects.append(total);
    EXPECT_TRUE(l.usesPageTotal());
}

TEST(Big5Width, CountsTwoBytesPerChineseCharacter)
{
    EXPECT_EQ(big5Width(QStringLiteral("C2")), 2);
    EXPECT_EQ(big5Width(QStringLiteral("C2－3")), 5);
    EXPECT_EQ(big5Width(QStringLiteral("檢驗報告")), 8);
}

} // namespace
} // namespace report
