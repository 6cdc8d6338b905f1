#include "report/renderer.h"
#include "testlayouts.h"

#include "expr/functions.h"

#include <QBuffer>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace report {
namespace {

using namespace report::test;
using db::Value;

QString u(const char *s) { return QString::fromUtf8(s); }

// Rows of (node, name, amount); `page` is left for the counting run to fill.
MemoryDataSource rows(const QList<std::tuple<const char *, const char *, double>> &data)
{
    MemoryDataSource src(QStringLiteral("printwork"), {QStringLiteral("node"), QStringLiteral("name"),
                                                       QStringLiteral("amount"), QStringLiteral("page")});
    for (const auto &[node, name, amount] : data) src.append({u(node), u(name), amount, 0});
    return src;
}

MemoryDataSource numbered(int n, const char *node = "A")
{
    MemoryDataSource src = rows({});
    for (int i = 1; i <= n; ++i) src.append({u(node), QStringLiteral("r%1").arg(i), double(i), 0});
    return src;
}

// A4, margins 10: a page header of 10 and a page footer of 10 leave 257 mm, so 25 detail
// bands of 10 mm fit on a page.
Layout listLayout()
{
    Layout l = a4();
    l.bands.append(band(BandType::PageHeader, 10, {label(u("客戶清單"), 0, 0)}));
    l.bands.append(band(BandType::Detail, 10, {field(QStringLiteral("name"), 5, 2)}));
    l.bands.append(band(BandType::PageFooter, 10,
        {field(u("\"第 \" + alltrim(str(_pageno)) + \" / \" + alltrim(str(_pagetotal)) + \" 頁\""), 80, 0)}));
    return l;
}

TEST(Renderer, PlacesBandsAndObjectsInMillimetresFromTheMargins)
{
    MemoryDataSource src = rows({{"A", "甲", 1}, {"A", "乙", 2}});
    const RenderResult r = render(listLayout(), src);
    ASSERT_TRUE(r.ok()) << r.message.toStdString();
    ASSERT_EQ(r.document.pages.size(), 1);
    const Page &p = r.document.pages[0];
    EXPECT_EQ(texts(p), QStringList({u("客戶清單"), u("甲"), u("乙"), u("第 1 / 1 頁")}));
    struct { const char *text; double x, y; } expected[] = {
        {"客戶清單", 10, 10}, {"甲", 15, 22}, {"乙", 15, 32}, {"第 1 / 1 頁", 90, 277}};
    for (const auto &e : expected) {
        const Primitive *t = findText(p, u(e.text));
        ASSERT_NE(t, nullptr) << e.text;
        EXPECT_DOUBLE_EQ(t->rect.x(), e.x) << e.text;
        EXPECT_DOUBLE_EQ(t->rect.y(), e.y) << e.text;
        EXPECT_DOUBLE_EQ(t->rect.width(), 40) << e.text;
    }
    EXPECT_TRUE(r.warnings.isEmpty()) << r.warnings.join(u'\n').toStdString();
}

// A sheet of 2 x 3 labels of 90 x 40 mm, 5 mm apart side by side and 2 mm one above the other.
Layout labelLayout()
{
    Layout l = a4();
    l.labels = LabelSheet{2, 3, QSizeF(90, 40), 5, 2};
    l.bands.append(band(BandType::Detail, 40, {field(QStringLiteral("name"), 3, 4)}));
    return l;
}

struct LabelPosition { int row; double x, y; int page; };

class RendererLabels : public testing::TestWithParam<LabelPosition> {};

// Rows r1..r8 with r3 empty: positions fill in order, the empty row keeps its position, and
// the seventh row starts the second sheet.
TEST_P(RendererLabels, EachRowTakesTheNextPositionOfTheGrid)
{
    MemoryDataSource src = rows({});
    for (int i = 1; i <= 8; ++i) src.append({u("A"), i == 3 ? QString() : QStringLiteral("r%1").arg(i), double(i), 0});
    const RenderResult r = render(labelLayout(), src);
    ASSERT_TRUE(r.ok()) << r.message.toStdString();
    ASSERT_EQ(r.document.pages.size(), 2);
    const LabelPosition &c = GetParam();
    const Page &page = r.document.pages[c.page];
    if (c.row == 3) {
        for (const Primitive &q : page.items) {
            if (q.rect.contains(QPointF(c.x + 1, c.y + 1))) {
                EXPECT_TRUE(q.text.isEmpty()) << q.text.toStdString();
            }
        }
        return;
    }
    const Primitive *t = findText(page, QStringLiteral("r%1").arg(c.row));
    ASSERT_NE(t, nullptr);
    EXPECT_DOUBLE_EQ(t->rect.x(), c.x);
    EXPECT_DOUBLE_EQ(t->rect.y(), c.y);
}

// Margins 10: columns at 10 and 105, rows at 10, 52 and 94; the field sits 3 right and 4 down.
INSTANTIATE_TEST_SUITE_P(Grid, RendererLabels, testing::Values(
    LabelPosition{1, 13, 14, 0}, LabelPosition{2, 108, 14, 0}, LabelPosition{3, 13, 56, 0},
    LabelPosition{4, 108, 56, 0}, LabelPosition{6, 108, 98, 0}, LabelPosition{7, 13, 14, 1},
    LabelPosition{8, 108, 14, 1}),
    [](const testing::TestParamInfo<LabelPosition> &i) { return "Row" + std::to_string(i.param.row); });

TEST(RendererLabels, AnEmptySourcePrintsOneEmptySheetAndAFullSheetNoSecond)
{
    MemoryDataSource none = rows({});
    RenderResult r = render(labelLayout(), none);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.document.pages.size(), 1);
    EXPECT_TRUE(texts(r.document.pages[0]).isEmpty());
    MemoryDataSource six = numbered(6);
    r = render(labelLayout(), six);
    ASSERT_EQ(r.document.pages.size(), 1);
    EXPECT_EQ(texts(r.document.pages[0]).size(), 6);
}

struct BreakCase { int rows; int pages; int lastPageRows; };

// Test lists show the case by what tells it apart.
void PrintTo(const BreakCase &c, std::ostream *os)
{
    *os << c.rows << "rows";
}

class RendererPageBreak : public testing::TestWithParam<BreakCase> {};

TEST_P(RendererPageBreak, FillsPagesAndNumbersThemOfTheTotal)
{
    MemoryDataSource src = numbered(GetParam().rows);
    const RenderResult r = render(listLayout(), src);
    ASSERT_TRUE(r.ok());
    ASSERT_EQ(r.pageCount, GetParam().pages);
    ASSERT_EQ(r.document.pages.size(), GetParam().pages);
    const int n = GetParam().pages;
    for (int i = 0; i < n; ++i) {
        const QStringList t = texts(r.document.pages[i]);
        EXPECT_EQ(t.first(), u("客戶清單"));
        EXPECT_EQ(t.last(), u("第 %1 / %2 頁").arg(i + 1).arg(n));
        EXPECT_EQ(t.size() - 2, i + 1 < n ? 25 : GetParam().lastPageRows) << "page " << i + 1;
    }
    // Every row printed once, in order.
    QStringList all;
    for (const Page &p : r.document.pages) all += texts(p).mid(1, texts(p).size() - 2);
    ASSERT_EQ(all.size(), GetParam().rows);
    for (int i = 0; i < all.size(); ++i) EXPECT_EQ(all[i], QStringLiteral("r%1").arg(i + 1));
}

INSTANTIATE_TEST_SUITE_P(Cases, RendererPageBreak, testing::Values(
    BreakCase{0, 1, 0}, BreakCase{1, 1, 1}, BreakCase{25, 1, 25}, BreakCase{26, 2, 1},
    BreakCase{60, 3, 10}));

// Groups on `node`: header "節點 X", footer with the group's sum and count.
Layout groupLayout(bool newPage, bool reprint)
{
    Layout l = a4();
    l.bands.append(band(BandType::PageHeader, 10, {label(QStringLiteral("H"), 0, 0)}));
    l.bands.append(band(BandType::Detail, 10, {field(QStringLiteral("name"), 0, 0)}));
    l.bands.append(band(BandType::PageFooter, 10, {field(QStringLiteral("\"P\" + alltrim(str(pagesum))"), 0, 0)}));
    l.bands.append(band(BandType::Summary, 10, {field(QStringLiteral("\"T\" + alltrim(str(grand))"), 0, 0)}));
    Group g;
    g.name = QStringLiteral("node");
    g.expression = QStringLiteral("node");
    g.newPage = newPage;
    g.reprintHeader = reprint;
    g.header = band(BandType::GroupHeader, 10, {field(u("\"節點 \" + node"), 0, 0)});
    g.footer = band(BandType::GroupFooter, 10,
        {field(QStringLiteral("\"S\" + node + alltrim(str(nodesum)) + \"/\" + alltrim(str(nodecount))"), 0, 0)});
    l.groups.append(g);
    l.variables = {
        Variable{QStringLiteral("nodesum"), QStringLiteral("amount"), Calculation::Sum, ResetAt::Group, QStringLiteral("node"), {}},
        Variable{QStringLiteral("nodecount"), {}, Calculation::Count, ResetAt::Group, QStringLiteral("node"), {}},
        Variable{QStringLiteral("pagesum"), QStringLiteral("amount"), Calculation::Sum, ResetAt::Page, {}, {}},
        Variable{QStringLiteral("grand"), QStringLiteral("amount"), Calculation::Sum, ResetAt::Report, {}, {}},
    };
    return l;
}

QList<QStringList> pageTexts(const RenderResult &r)
{
    QList<QStringList> out;
    for (const Page &p : r.document.pages) out.append(texts(p));
    return out;
}

TEST(RendererGroups, HeaderFooterAndSumsResetPerGroup)
{
    MemoryDataSource src = rows({{"A", "a1", 1}, {"A", "a2", 2}, {"B", "b1", 10}});
    const RenderResult r = render(groupLayout(false, false), src);
    ASSERT_TRUE(r.ok()) << r.message.toStdString();
    EXPECT_EQ(pageTexts(r), QList<QStringList>({{QStringLiteral("H"), u("節點 A"), QStringLiteral("a1"),
        QStringLiteral("a2"), QStringLiteral("SA3/2"), u("節點 B"), QStringLiteral("b1"), QStringLiteral("SB10/1"),
        QStringLiteral("T13"), QStringLiteral("P13")}}));
    EXPECT_EQ(r.variables.value(QStringLiteral("grand")), Value(13.0));
}

TEST(RendererGroups, NewPagePerGroupResetsPageSums)
{
    MemoryDataSource src = rows({{"A", "a1", 1}, {"A", "a2", 2}, {"B", "b1", 10}});
    const RenderResult r = render(groupLayout(true, false), src);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(pageTexts(r), QList<QStringList>({
        {QStringLiteral("H"), u("節點 A"), QStringLiteral("a1"), QStringLiteral("a2"), QStringLiteral("SA3/2"), QStringLiteral("P3")},
        {QStringLiteral("H"), u("節點 B"), QStringLiteral("b1"), QStringLiteral("SB10/1"), QStringLiteral("T13"), QStringLiteral("P10")}}));
}

TEST(RendererGroups, HeaderRepeatsOnEachPageAndPageSumCountsOnlyItsRows)
{
    // 30 rows of one group: page 1 holds the header and 24 rows (250 mm), page 2 the
    // repeated header and the other 6.
    MemoryDataSource src = numbered(30);
    for (bool reprint : {true, false}) {
        const RenderResult r = render(groupLayout(false, reprint), src);
        ASSERT_TRUE(r.ok());
        ASSERT_EQ(r.document.pages.size(), 2);
        const QStringList p1 = texts(r.document.pages[0]), p2 = texts(r.document.pages[1]);
        EXPECT_EQ(p1.size(), 1 + 1 + 24 + 1);
        EXPECT_EQ(p1.last(), QStringLiteral("P300"));   // 1 + … + 24
        EXPECT_EQ(p2.value(1), reprint ? u("節點 A") : QStringLiteral("r25"));
        EXPECT_EQ(p2.last(), QStringLiteral("P165"));   // 25 + … + 30
        EXPECT_TRUE(p2.contains(QStringLiteral("SA465/30")));
    }
}

struct CalcCase { const char *expression; Calculation calculation; Value report; const char *groupB; };

// Test lists show the case by what tells it apart.
void PrintTo(const CalcCase &c, std::ostream *os)
{
    *os << c.expression << '_' << int(c.calculation);
}

class RendererVariables : public testing::TestWithParam<CalcCase> {};

// Rows A: a1 4, a2 -2; B: b2 10, b1 1 (amount; dates 2024-05-01 + amount).
TEST_P(RendererVariables, CalculateOverTheReportAndResetPerGroup)
{
    const CalcCase &c = GetParam();
    Layout l = a4();
    Group g;
    g.name = QStringLiteral("node");
    g.expression = QStringLiteral("node");
    g.footer = band(BandType::GroupFooter, 10, {field(QStringLiteral("transform(gv)"), 0, 0)});
    l.groups.append(g);
    l.bands.append(band(BandType::Detail, 10, {field(QStringLiteral("name"), 0, 0)}));
    l.variables = {Variable{QStringLiteral("rv"), QString::fromLatin1(c.expression), c.calculation, ResetAt::Report, {}, {}},
                   Variable{QStringLiteral("gv"), QString::fromLatin1(c.expression), c.calculation, ResetAt::Group,
                            QStringLiteral("node"), {}}};
    MemoryDataSource src = rows({{"A", "a1", 4}, {"A", "a2", -2}, {"B", "b2", 10}, {"B", "b1", 1}});
    const RenderResult r = render(l, src);
    ASSERT_TRUE(r.ok()) << r.message.toStdString();
    EXPECT_TRUE(r.warnings.isEmpty()) << r.warnings.join(u'\n').toStdString();
    EXPECT_EQ(r.variables.value(QStringLiteral("rv")), c.report) << r.variables.value(QStringLiteral("rv")).toString().toStdString();
    ASSERT_EQ(r.document.pages.size(), 1);
    EXPECT_EQ(texts(r.document.pages[0]).last(), QString::fromLatin1(c.groupB));
}

INSTANTIATE_TEST_SUITE_P(Cases, RendererVariables, testing::Values(
    CalcCase{"amount", Calculation::Sum, Value(13.0), "11"},
    CalcCase{"amount", Calculation::Average, Value(3.25), "5.5"},
    CalcCase{"amount", Calculation::Min, Value(-2.0), "1"},
    CalcCase{"amount", Calculation::Max, Value(10.0), "10"},
    CalcCase{"{^2024-05-01} + amount", Calculation::Min, Value(QDate(2024, 4, 29)), "2024/05/02"},
    CalcCase{"{^2024-05-01} + amount", Calculation::Max, Value(QDate(2024, 5, 11)), "2024/05/11"},
    CalcCase{"name", Calculation::Min, Value("a1"), "b1"},
    CalcCase{"name", Calculation::Max, Value("b2"), "b2"},
    CalcCase{"name", Calculation::Value, Value("b1"), "b1"},
    CalcCase{"name", Calculation::Count, Value(4), "2"}));

TEST(RendererColumns, HeaderAndFooterFrameTheRowsOfEveryPage)
{
    // 257 mm between page header and footer, less 10 + 10 for the column bands: 23 rows a page.
    Layout l = listLayout();
    l.bands.append(band(BandType::ColumnHeader, 10, {label(QStringLiteral("C"), 0, 0)}));
    l.bands.append(band(BandType::ColumnFooter, 10, {label(QStringLiteral("F"), 0, 0)}));
    MemoryDataSource src = numbered(30);
    const RenderResult r = render(l, src);
    ASSERT_TRUE(r.ok()) << r.message.toStdString();
    ASSERT_EQ(r.document.pages.size(), 2);
    for (int i = 0; i < 2; ++i) {
        const Page &p = r.document.pages[i];
        const QStringList t = texts(p);
        ASSERT_EQ(t.size(), 1 + 1 + (i == 0 ? 23 : 7) + 1 + 1) << "page " << i + 1;
        EXPECT_EQ(t[1], QStringLiteral("C"));
        EXPECT_EQ(t[2], QStringLiteral("r%1").arg(i == 0 ? 1 : 24));
        EXPECT_EQ(t[t.size() - 2], QStringLiteral("F"));
        EXPECT_DOUBLE_EQ(findText(p, QStringLiteral("C"))->rect.y(), 20);
        EXPECT_DOUBLE_EQ(findText(p, QStringLiteral("F"))->rect.y(), 267);  // just above the page footer
    }
}

TEST(RendererStretch, WrappedTextGrowsTheBandAndPushesLaterObjects)
{
    Layout l = a4();
    ReportObject memo = field(QStringLiteral("name"), 0, 0, 30, 6);   // one line fits
    memo.stretch = memo.wordWrap = true;
    ReportObject below = field(QStringLiteral("\"below\""), 0, 7, 30, 3);
    ReportObject side = field(QStringLiteral("\"side\""), 40, 0, 30, 5);
    ReportObject grid = memo;
    grid.type = ObjectType::Line;
    grid.rect = QRectF(35, 0, 0, 10);
    l.bands.append(band(BandType::Detail, 10, {memo, below, side, grid}));
    const QString longText = QString(u("電氣設備檢測報告")).repeated(12);
    MemoryDataSource src = rows({{"A", "短", 0}, {"A", longText.toUtf8().constData(), 0}, {"A", "末", 0}});
    const RenderResult r = render(l, src);
    ASSERT_TRUE(r.ok());
    const Page &p = r.document.pages[0];
    const Primitive *big = findText(p, longText);
    ASSERT_NE(big, nullptr);
    const double grow = big->rect.height() - 6;
    EXPECT_GT(grow, 10);                                 // many lines in 30 mm
    QList<double> belowY, lineH;
    for (const Primitive &q : p.items) {
        if (q.kind == Primitive::Kind::Text && q.text == QStringLiteral("below")) belowY.append(q.rect.y());
        if (q.kind == Primitive::Kind::Line) lineH.append(q.rect.height());
    }
    ASSERT_EQ(belowY.size(), 3);
    EXPECT_DOUBLE_EQ(belowY[0], 17);
    EXPECT_NEAR(belowY[1], 27 + grow, 1e-9);           // pushed by the growth
    EXPECT_NEAR(findText(p, u("末"))->rect.y(), 30 + grow, 1e-9);
    EXPECT_DOUBLE_EQ(p.items[2].rect.y(), 10);           // "side" of row 1 stays beside
    EXPECT_EQ(lineH, QList<double>({10, 10 + grow, 10})); // the grid line stretches with the band
}

TEST(RendererStretch, TextTallerThanAPageContinuesOnTheNextPages)
{
    Layout l = listLayout();
    ReportObject memo = field(QStringLiteral("name"), 0, 0, 150, 5);
    memo.stretch = memo.wordWrap = true;
    l.band(BandType::Detail)->objects = {memo};
    QStringList lines;
    for (int i = 1; i <= 120; ++i) lines.append(u("第%1行").arg(i));
    MemoryDataSource src = rows({});
    src.append({QStringLiteral("A"), lines.join(u'\n'), 0, 0});
    const RenderResult r = render(l, src);
    ASSERT_TRUE(r.ok());
    ASSERT_GE(r.document.pages.size(), 2);
    QStringList printed;
    for (const Page &p : r.document.pages) {
        for (const Primitive &q : p.items) {
            if (q.kind != Primitive::Kind::Text || !q.text.startsWith(u("第"))) continue;
            if (q.text.endsWith(u("頁"))) continue;
            printed += q.text.split(u'\n');
            EXPECT_GE(q.rect.top(), 20 - 1e-9);            // below the page header
            EXPECT_LE(q.rect.bottom(), 277 + 1e-9);        // above the page footer
        }
    }
    EXPECT_EQ(printed, lines);
}

// A function as the shared library registers it: stores the page number into a field of
// the current row during a counting run and always lets the object print.
expr::Registry countingFunctions()
{
    expr::Registry reg;
    expr::registerStandardFunctions(reg);
    reg.add(QStringLiteral("save_page_info"), [](expr::CallArgs &a) -> Value {
        if (a.at(0).toBool())
            a.context().setField(QString(), a.at(2).toString(), a.at(1));
        return Value(true);
    }, 3, 3);
    reg.add(QStringLiteral("frm_name"), [](expr::CallArgs &a) -> Value {
        auto *ctx = dynamic_cast<ReportContext *>(&a.context());
        return ctx && ctx->form() ? Value(ctx->form()->objectName()) : Value(QString());
    }, 0, 0);
    reg.add(QStringLiteral("tell"), [](expr::CallArgs &a) -> Value {
        a.context().setVariable(QStringLiteral("pagecount"), a.at(0));
        return Value(true);
    }, 1, 1);
    return reg;
}

TEST(RendererCounting, FunctionsRecordPagesWithoutOutput)
{
    Layout l = listLayout();
    l.band(BandType::Detail)->objects[0].printWhen = QStringLiteral("save_page_info(calc_page, _pageno, \"page\")");
    l.band(BandType::PageFooter)->printWhen = QStringLiteral("tell(_pageno)");
    l.band(BandType::PageHeader)->objects.append(field(QStringLiteral("frm_name()"), 100, 0));
    MemoryDataSource src = numbered(60);
    expr::Registry reg = countingFunctions();
    Globals globals;
    globals.set(QStringLiteral("calc_page"), Value(true));
    QObject form;
    form.setObjectName(QStringLiteral("print0"));
    RenderOptions o;
    o.countingRun = true;
    o.functions = &reg;
    o.globals = &globals;
    o.frm = &form;
    int ready = 0;
    o.pageReady = [&ready](const Document &, int) { ++ready; };
    const RenderResult r = render(l, src, o);
    ASSERT_TRUE(r.ok()) << r.message.toStdString();
    EXPECT_EQ(r.pageCount, 3);
    EXPECT_EQ(ready, 0);
    for (const Page &p : r.document.pages) EXPECT_TRUE(p.items.isEmpty());
    for (int i = 0; i < 60; ++i) EXPECT_EQ(src.row(i).at(3), Value(double(i / 25 + 1))) << i;
    EXPECT_EQ(r.variables.value(QStringLiteral("pagecount")), Value(3.0));

    // The real run prints the same pages, and the form reaches the functions.
    globals.set(QStringLiteral("calc_page"), Value(false));
    o.countingRun = false;
    const RenderResult printed = render(l, src, o);
    EXPECT_EQ(printed.pageCount, 3);
    EXPECT_EQ(ready, 3);
    EXPECT_EQ(texts(printed.document.pages[1]).value(1), QStringLiteral("print0"));
}

TEST(RendererCancel, StopsBetweenPagesWithTheInterruptMessage)
{
    MemoryDataSource src = numbered(200);
    RenderOptions o;
    int asked = 0;
    o.cancel = [&asked] { return ++asked == 2; };
    Layout l = listLayout();
    l.band(BandType::PageFooter)->objects = {field(QStringLiteral("_pageno"), 0, 0)};
    const RenderResult r = render(l, src, o);
    EXPECT_EQ(r.status, RenderResult::Status::Interrupted);
    EXPECT_EQ(r.message, u("使用者中斷列印!"));
    EXPECT_EQ(r.document.pages.size(), 2);
}

TEST(RendererErrors, BadExpressionFailsNamingTheObject)
{
    Layout l = listLayout();
    l.name = QStringLiteral("a1");
    l.band(BandType::Detail)->objects[0].name = QStringLiteral("amountBox");
    l.band(BandType::Detail)->objects[0].expression = QStringLiteral("amount +* 2");
    MemoryDataSource src = numbered(1);
    const RenderResult r = render(l, src);
    EXPECT_EQ(r.status, RenderResult::Status::Failed);
    EXPECT_TRUE(r.message.contains(QStringLiteral("a1:amountBox"))) << r.message.toStdString();
}

TEST(RendererErrors, MissingVariablesPrintEmptyAndAreReported)
{
    Layout l = a4();
    ReportObject pic;
    pic.type = ObjectType::Picture;
    pic.pictureSource = PictureSource::PathExpression;
    pic.expression = QStringLiteral("logo_co_s");
    pic.rect = QRectF(0, 0, 20, 20);
    l.bands.append(band(BandType::Detail, 10, {field(QStringLiteral("no_such_var"), 0, 0), pic}));
    MemoryDataSource src = numbered(2);
    const RenderResult r = render(l, src);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(texts(r.document.pages[0]), QStringList({QString(), QString()}));
    EXPECT_FALSE(r.warnings.isEmpty());
}

QByteArray pngBytes(QColor c)
{
    QImage img(8, 4, QImage::Format_RGB32);
    img.fill(c);
    QByteArray b;
    QBuffer buf(&b);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    return b;
}

TEST(RendererPictures, MemoBytesAndPathsDecodeOncePerDocument)
{
    Layout l = a4();
    ReportObject memo;
    memo.type = ObjectType::Picture;
    memo.pictureSource = PictureSource::MemoField;
    memo.expression = QStringLiteral("img");
    memo.rect = QRectF(0, 0, 20, 10);
    ReportObject logo = memo;
    logo.pictureSource = PictureSource::PathExpression;
    logo.expression = QStringLiteral("logo");
    logo.rect = QRectF(30, 0, 20, 10);
    l.bands.append(band(BandType::Detail, 12, {memo, logo}));
    l.page.margins = QMarginsF(0, 0, 0, 0);

    MemoryDataSource src(QStringLiteral("t_hi"), {QStringLiteral("img")});
    const QByteArray red = pngBytes(Qt::red), blue = pngBytes(Qt::blue);
    for (const QByteArray &b : {red, red, blue, QByteArray(), red}) src.append({Value::binary(b)});
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("公司標誌.png"));
    QImage(16, 16, QImage::Format_RGB32).save(path);
    Globals g;
    g.set(QStringLiteral("LOGO"), Value(path));
    RenderOptions o;
    o.globals = &g;
    const RenderResult r = render(l, src, o);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.document.images.size(), 3);            // red, logo, blue
    QList<int> seen;
    for (const Primitive &q : r.document.pages[0].items) seen.append(q.image);
    EXPECT_EQ(seen, QList<int>({0, 1, 0, 1, 2, 1, 1, 0, 1}));   // the empty memo prints nothing
    EXPECT_EQ(r.document.images[2].pixelColor(0, 0), QColor(Qt::blue));

    g.set(QStringLiteral("logo"), Value(QString()));    // an emptied path prints nothing
    const RenderResult none = render(l, src, o);
    EXPECT_EQ(none.document.pages[0].items.size(), 4);
}

struct FormatCase { Value v; const char *format; const char *text; };

// Test lists show the case by what tells it apart.
void PrintTo(const FormatCase &c, std::ostream *os)
{
    *os << c.v.toString().toStdString() << '_' << c.format;
}

class FormatValue : public testing::TestWithParam<FormatCase> {};

TEST_P(FormatValue, Formats)
{
    EXPECT_EQ(formatValue(GetParam().v, QString::fromUtf8(GetParam().format)), QString::fromUtf8(GetParam().text));
}

INSTANTIATE_TEST_SUITE_P(Cases, FormatValue, testing::Values(
    FormatCase{Value(1234567.891), "9,999,999.99", "1,234,567.89"},
    FormatCase{Value(2.675), "99.99", "2.68"},
    FormatCase{Value(-2.5), "999", "-3"},
    FormatCase{Value(0.0), "@Z 999.99", ""},
    FormatCase{Value(0.0), "999.99", "0.00"},
    FormatCase{Value(12.5), "", "12.5"},
    FormatCase{Value(QStringLiteral("abc")), "@!", "ABC"},
    FormatCase{Value(QDate(2024, 3, 5)), "", "2024/03/05"}));

} // namespace
} // namespace report
