#include "designer/canvasgeometry.h"
#include "designer/layoutedit.h"
#include "designtest.h"

#include <gtest/gtest.h>

namespace designer {
namespace {

using report::ObjectType;
using namespace designer::test;

TEST(LayoutEdit, BandsStackInPrintingOrderWithTheirCaptions)
{
    const report::Layout l = sampleLayout();
    const QList<BandKey> order = bandOrder(l);
    const QList<BandKey> expected{titleBand(), headerBand(), BandKey::groupHeader(0), detailBand(),
                                  BandKey::groupFooter(0)};
    EXPECT_EQ(order, expected);
    const QStringList captions{"標題", "頁首", "群組首：node", "明細", "群組尾：node"};
    for (int i = 0; i < order.size(); ++i) EXPECT_EQ(bandCaption(l, order[i]), captions[i]);
    EXPECT_EQ(allObjects(l).size(), 7);
    EXPECT_EQ(bandAt(l, BandKey::plain(7)), nullptr);
    EXPECT_EQ(objectAt(l, ObjectRef{detailBand(), 3}), nullptr);
}

TEST(LayoutEdit, GridSnapsToTheNearestLine)
{
    struct Case { double step; bool snap; double in, out; } cases[] = {
        {1, true, 10.4, 10}, {1, true, 10.6, 11}, {2.5, true, 6.0, 5.0}, {2.5, true, 6.3, 7.5},
        {1, false, 10.4, 10.4}, {0, true, 3.3, 3.3}, {1, true, -0.6, -1}};
    for (const Case &c : cases) EXPECT_DOUBLE_EQ((Grid{c.step, c.snap}.apply(c.in)), c.out) << c.in;
    EXPECT_DOUBLE_EQ((Grid{1, false}.nudge()), 0.1);
    EXPECT_DOUBLE_EQ((Grid{0.5, true}.nudge()), 0.5);
}

TEST(LayoutEdit, ResizeMovesOnlyTheGrippedEdgesOntoTheGrid)
{
    const report::ReportObject box = object(ObjectType::Rectangle, {10, 10, 20, 10});
    const report::ReportObject line = object(ObjectType::Line, {0, 5, 50, 0});
    const Grid g{1, true};
    struct Case { const report::ReportObject *o; Handle h; QPointF d; QRectF out; } cases[] = {
        {&box, Handle::BottomRight, {4.6, 2.2}, {10, 10, 25, 12}},
        {&box, Handle::TopLeft, {-2.4, -3.6}, {8, 6, 22, 14}},
        {&box, Handle::Right, {3, 100}, {10, 10, 23, 10}},
        {&box, Handle::Top, {100, 2}, {10, 12, 20, 8}},
        {&box, Handle::Left, {40, 0}, {29.5, 10, 0.5, 10}},       // never thinner than the minimum
        {&box, Handle::Bottom, {0, -30}, {10, 10, 20, 0.5}},
        {&box, Handle::TopLeft, {-30, -30}, {0, 0, 30, 20}},       // stops at the band's corner
        {&line, Handle::LineEnd, {0.2, -4.8}, {0, 5, 50, -5}},     // a line may turn upwards
        {&line, Handle::LineStart, {10, 0}, {10, 5, 40, 0}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(resizedRect(*c.o, c.h, c.d, g), c.out) << int(c.h);
}

TEST(LayoutEdit, MoveKeepsTheGroupInsideTheBandsTopLeft)
{
    report::Layout l = sampleLayout();
    const Selection both{{detailBand(), 0}, {detailBand(), 1}};     // x 10 and 50, y 2
    EXPECT_EQ(moveObjects(l, both, {-15, -1}), QPointF(-10, -1));
    EXPECT_EQ(l.bands[1].objects[0].rect.topLeft(), QPointF(0, 1));
    EXPECT_EQ(l.bands[1].objects[1].rect.topLeft(), QPointF(40, 1));
    EXPECT_EQ(l.bands[1].objects[2].rect.topLeft(), QPointF(0, 9));  // not selected: unmoved
    EXPECT_EQ(snappedDelta(l, {detailBand(), 0}, {3.7, 0.2}, Grid{1, true}), QPointF(4, 0));
}

TEST(LayoutEdit, AlignTakesTheOutermostEdgeOrTheFirstSize)
{
    const QRectF first(10, 2, 30, 5);
    struct Case { Align a; QRectF second, firstOut, secondOut; } cases[] = {
        {Align::Left, {50, 3, 40, 4}, first, {10, 3, 40, 4}},
        {Align::Right, {50, 3, 40, 4}, {60, 2, 30, 5}, {50, 3, 40, 4}},
        {Align::Top, {50, 3, 40, 4}, first, {50, 2, 40, 4}},
        {Align::Bottom, {50, 3, 40, 8}, {10, 6, 30, 5}, {50, 3, 40, 8}},
        {Align::SameWidth, {50, 3, 40, 4}, first, {50, 3, 30, 4}},
        {Align::SameHeight, {50, 3, 40, 8}, first, {50, 3, 40, 5}},
    };
    for (const Case &c : cases) {
        report::Layout l = sampleLayout();
        l.bands[1].objects[1].rect = c.second;
        alignObjects(l, {{detailBand(), 0}, {detailBand(), 1}}, c.a);
        EXPECT_EQ(l.bands[1].objects[0].rect, c.firstOut) << int(c.a);
        EXPECT_EQ(l.bands[1].objects[1].rect, c.secondOut) << int(c.a);
    }
}

TEST(LayoutEdit, CopiedObjectsComeBackEqualButNeverAsTheTitle)
{
    const report::Layout l = sampleLayout();
    const QByteArray xml = objectsToXml(l, {{titleBand(), 0}, {detailBand(), 1}});
    QList<report::ReportObject> back;
    QString error;
    ASSERT_TRUE(objectsFromXml(xml, &back, &error)) << error.toStdString();
    ASSERT_EQ(back.size(), 2);
    report::ReportObject title = l.bands[0].objects[0];
    title.title = false;
    EXPECT_EQ(back[0], title);
    EXPECT_EQ(back[1], l.bands[1].objects[1]);
    EXPECT_FALSE(objectsFromXml("<notalayout/>", &back, &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST(LayoutEdit, ExpressionsAreCheckedWithTheLanguage)
{
    const char *good[] = {"", "  ", "desc", "alltrim(str(amount)) + \" 元\"", "iif(a > 1, \"x\", \"y\")"};
    for (const char *t : good) {
        expr::Error e;
        EXPECT_TRUE(checkExpression(QString::fromUtf8(t), &e)) << t;
        EXPECT_FALSE(e.isError());
    }
    const char *bad[] = {"a +", "(desc", "\"open", "a b", "f(1,"};
    for (const char *t : bad) {
        expr::Error e, direct;
        EXPECT_FALSE(checkExpression(QString::fromUtf8(t), &e)) << t;
        expr::Expression::compile(QString::fromUtf8(t), &direct);
        EXPECT_FALSE(e.message.isEmpty()) << t;
        EXPECT_EQ(e.message, direct.message);
        EXPECT_EQ(e.position, direct.position);
        EXPECT_GE(e.position, 0) << t;
    }
}

TEST(LayoutEdit, ObjectChecksCoverEveryExpressionItPrints)
{
    struct Case { ObjectType t; report::PictureSource src; const char *expression, *printWhen; const char *fails; } cases[] = {
        {ObjectType::Field, {}, "a +", "", "運算式"},
        {ObjectType::Field, {}, "a", "b >", "列印條件"},
        {ObjectType::Label, {}, "a +", "", nullptr},       // a label's expression is not used
        {ObjectType::Picture, report::PictureSource::PathExpression, "logo +", "", "運算式"},
        {ObjectType::Picture, report::PictureSource::File, "logo +", "", nullptr},
        {ObjectType::Rectangle, {}, "", ".T.", nullptr},
    };
    for (const Case &c : cases) {
        report::ReportObject o = object(c.t, {0, 0, 10, 5});
        o.pictureSource = c.src;
        o.expression = QString::fromUtf8(c.expression);
        o.printWhen = QString::fromUtf8(c.printWhen);
        Problem p;
        EXPECT_EQ(checkObject(o, &p), c.fails == nullptr) << c.expression;
        if (c.fails) {
            EXPECT_EQ(p.what, QString::fromUtf8(c.fails));
        }
    }
}

TEST(LayoutEdit, VariablesNeedAUniqueNameAndSoundExpressions)
{
    const report::Layout l = sampleLayout();
    using report::ResetAt;
    struct Case { const char *name, *expression; ResetAt reset; const char *group; int except; bool ok; } cases[] = {
        {"count", "1", ResetAt::Report, "", -1, true},
        {"", "1", ResetAt::Report, "", -1, false},
        {"a b", "1", ResetAt::Report, "", -1, false},
        {"TOTAL", "1", ResetAt::Report, "", -1, false},      // names ignore case
        {"TOTAL", "1", ResetAt::Report, "", 0, true},        // replacing itself
        {"n", "amount *", ResetAt::Report, "", -1, false},
        {"n", "1", ResetAt::Group, "nosuch", -1, false},
        {"n", "1", ResetAt::Group, "node", -1, true},
    };
    for (const Case &c : cases) {
        report::Variable v{QString::fromUtf8(c.name), QString::fromUtf8(c.expression),
                           report::Calculation::Sum, c.reset, QString::fromUtf8(c.group), {}};
        Problem p;
        EXPECT_EQ(checkVariable(l, v, c.except, &p), c.ok) << c.name << " " << c.expression;
        if (!c.ok) {
            EXPECT_FALSE(p.message().isEmpty());
        }
    }
}

TEST(LayoutEdit, PageSetupsThatAFileCannotHoldAreRefused)
{
    report::PageSetup ok;
    report::PageSetup custom;
    custom.paper = report::Paper::Custom;
    report::PageSetup wide;
    wide.margins = QMarginsF(110, 10, 110, 10);
    report::PageSetup negative;
    negative.margins = QMarginsF(-1, 10, 10, 10);
    report::PageSetup customOk = custom;
    customOk.customSize = QSizeF(100, 150);
    struct Case { report::PageSetup p; bool ok; } cases[] = {
        {ok, true}, {custom, false}, {wide, false}, {negative, false}, {customOk, true}};
    for (const Case &c : cases) {
        QString error;
        EXPECT_EQ(checkPageSetup(c.p, &error), c.ok);
        EXPECT_EQ(error.isEmpty(), c.ok);
    }
}

TEST(CanvasGeometry, FindsBandsBarsObjectsAndHandles)
{
    const report::Layout l = sampleLayout();
    const CanvasGeometry g(l);
    const double bar = CanvasGeometry::kBarHeight;
    // title 12, page header 8, group header 6, detail 10, group footer 6: each plus its bar.
    const double tops[] = {0, 12 + bar, 20 + 2 * bar, 26 + 3 * bar, 36 + 4 * bar};
    ASSERT_EQ(g.bandSlots().size(), 5);
    for (int i = 0; i < 5; ++i) EXPECT_DOUBLE_EQ(g.bandSlots()[i].top, tops[i]);
    EXPECT_DOUBLE_EQ(g.height(), 42 + 5 * bar);
    EXPECT_DOUBLE_EQ(g.width(), 190);

    const double detail = tops[3];
    EXPECT_EQ(g.barAt({50, detail + 10 + 1}), detailBand());
    EXPECT_FALSE(g.barAt({50, detail + 5}).isValid());
    EXPECT_EQ(g.bandAt({50, detail + 5}), detailBand());
    EXPECT_EQ(g.objectAt({20, detail + 4}, 0.5), (ObjectRef{detailBand(), 0}));
    EXPECT_EQ(g.objectAt({100, detail + 9.3}, 0.5), (ObjectRef{detailBand(), 2}));  // near the line
    EXPECT_FALSE(g.objectAt({100, detail + 8}, 0.5).has_value());
    EXPECT_EQ(g.handleAt({detailBand(), 0}, {40.2, detail + 7.1}, 0.5), Handle::BottomRight);
    EXPECT_EQ(g.handleAt({detailBand(), 2}, {180, detail + 9}, 0.5), Handle::LineEnd);
    EXPECT_EQ(g.handleAt({detailBand(), 0}, {25, detail + 4}, 0.5), Handle::None);
    // A rubber band over the detail band's left part takes the label and the flat line.
    const Selection s = g.objectsIn(QRectF(QPointF(5, detail + 1), QPointF(45, detail + 9.5)));
    EXPECT_EQ(s, (Selection{{detailBand(), 0}, {detailBand(), 2}}));
}

} // namespace
} // namespace designer
