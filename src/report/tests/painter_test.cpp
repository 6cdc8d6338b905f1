#include "report/fonts.h"
#include "report/painter.h"

#include <QPainter>
#include <gtest/gtest.h>

namespace report {
namespace {

constexpr double kPxPerMm = 4;   // 100 dpi-ish canvas

QImage paint(const Document &doc)
{
    QImage img(int(doc.pageSize.width() * kPxPerMm), int(doc.pageSize.height() * kPxPerMm), QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    paintPage(p, doc, 0, kPxPerMm);
    return img;
}

bool dark(const QImage &img, double xMm, double yMm)
{
    return qGray(img.pixel(int(xMm * kPxPerMm), int(yMm * kPxPerMm))) < 128;
}

int darkCount(const QImage &img, QRectF mm)
{
    int n = 0;
    const QRect r(int(mm.x() * kPxPerMm), int(mm.y() * kPxPerMm), int(mm.width() * kPxPerMm), int(mm.height() * kPxPerMm));
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) n += qGray(img.pixel(x, y)) < 128;
    return n;
}

TEST(Painter, DrawsPrimitivesAtTheirMillimetrePositions)
{
    Document doc;
    doc.pageSize = QSizeF(100, 60);
    Page page;
    Primitive box;
    box.kind = Primitive::Kind::Rectangle;
    box.rect = QRectF(10, 10, 20, 10);
    box.filled = true;
    page.items.append(box);
    Primitive text;
    text.text = QStringLiteral("檢驗報告");
    text.font.size = 20;
    text.rect = QRectF(50, 10, 40, 12);
    page.items.append(text);
    Primitive line;
    line.kind = Primitive::Kind::Line;
    line.rect = QRectF(0, 40, 100, 0);
    line.lineWidth = 1;
    page.items.append(line);
    doc.pages.append(page);

    const QImage img = paint(doc);
    EXPECT_TRUE(dark(img, 20, 15));
    EXPECT_FALSE(dark(img, 35, 15));
    EXPECT_TRUE(dark(img, 50, 40));
    EXPECT_FALSE(dark(img, 50, 43));
    EXPECT_GT(darkCount(img, QRectF(50, 10, 40, 12)), 50);   // the CJK glyphs are drawn
    EXPECT_EQ(darkCount(img, QRectF(50, 25, 40, 10)), 0);
}

struct ModeCase { PictureMode mode; bool topLeft, centre, bottomRight; };

// Test lists show the case by what tells it apart.
void PrintTo(const ModeCase &c, std::ostream *os)
{
    *os << "mode" << int(c.mode);
}

class PainterPicture : public testing::TestWithParam<ModeCase> {};

TEST_P(PainterPicture, FitsThePictureToItsBox)
{
    Document doc;
    doc.pageSize = QSizeF(60, 60);
    QImage pic(200, 100, QImage::Format_RGB32);             // 2:1, 200 px = 52.9 mm at 96 dpi
    pic.fill(Qt::black);
    doc.images.append(pic);
    Primitive p;
    p.kind = Primitive::Kind::Image;
    p.image = 0;
    p.mode = GetParam().mode;
    p.rect = QRectF(10, 10, 40, 40);
    doc.pages.append(Page{{p}});
    const QImage img = paint(doc);
    EXPECT_EQ(dark(img, 12, 12), GetParam().topLeft);
    EXPECT_EQ(dark(img, 30, 30), GetParam().centre);
    EXPECT_EQ(dark(img, 48, 48), GetParam().bottomRight);
    EXPECT_FALSE(dark(img, 5, 5));
    EXPECT_FALSE(dark(img, 55, 55));                        // never outside the box
}

INSTANTIATE_TEST_SUITE_P(Cases, PainterPicture, testing::Values(
    ModeCase{PictureMode::Stretch, true, true, true},
    ModeCase{PictureMode::KeepAspect, false, true, false},  // a 40 x 20 band across the middle
    ModeCase{PictureMode::Clip, true, true, false}));       // 52.9 x 26.5 mm cut at the box

struct FamilyCase { const char *layout; const char *installed; };

// Test lists show the case by what tells it apart.
void PrintTo(const FamilyCase &c, std::ostream *os)
{
    *os << c.layout;
}

class FontSubstitution : public testing::TestWithParam<FamilyCase> {};

TEST_P(FontSubstitution, MapsWindowsFacesToInstalledCjkFaces)
{
    EXPECT_EQ(substituteFamily(QString::fromUtf8(GetParam().layout)), QString::fromUtf8(GetParam().installed));
}

INSTANTIATE_TEST_SUITE_P(Cases, FontSubstitution, testing::Values(
    FamilyCase{"細明體", "Noto Serif CJK TC"}, FamilyCase{"新細明體", "Noto Serif CJK TC"},
    FamilyCase{"pmingliu", "Noto Serif CJK TC"}, FamilyCase{"MingLiU", "Noto Serif CJK TC"},
    FamilyCase{"標楷體", "Noto Serif CJK TC"}, FamilyCase{"DFKai-SB", "Noto Serif CJK TC"},
    FamilyCase{"微軟正黑體", "Noto Sans CJK TC"}, FamilyCase{"", "Noto Serif CJK TC"},
    FamilyCase{"Arial", "Arial"}));

TEST(Fonts, SizesInHundredthsOfAMillimetre)
{
    TextFont f;
    f.size = 72;                                            // one inch
    EXPECT_EQ(makeFont(f).pixelSize(), 2540);
    f.size = 10;
    EXPECT_EQ(makeFont(f).pixelSize(), 353);
}

} // namespace
} // namespace report
