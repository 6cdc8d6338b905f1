#include "report/textoutput.h"

#include "db/big5.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

namespace report {
namespace {

Primitive text(double x, double y, double w, const QString &s, HAlign align = HAlign::Left)
{
    Primitive p;
    p.kind = Primitive::Kind::Text;
    p.rect = QRectF(x, y, w, 4);
    p.text = s;
    p.align = align;
    return p;
}

Primitive line()
{
    Primitive p;
    p.kind = Primitive::Kind::Line;
    p.rect = QRectF(0, 0, 50, 0);
    return p;
}

struct TextCase
{
    const char *name;
    QList<QList<Primitive>> pages;
    QByteArray expected;
};

void PrintTo(const TextCase &c, std::ostream *os) { *os << c.name; }

class TextOutput : public ::testing::TestWithParam<TextCase>
{
};

TEST_P(TextOutput, LaidOutByPosition)
{
    Document doc;
    for (const QList<Primitive> &items : GetParam().pages)
        doc.pages.append(Page{items});
    EXPECT_EQ(documentText(doc), GetParam().expected);
}

const QByteArray kItem = db::toBig5(QStringLiteral("項次"));

const TextCase kCases[] = {
    {"ColumnsFromTheLeftEdge", {{text(0, 0, 10, QStringLiteral("項次")), text(18, 0, 10, QStringLiteral("ABC"))}},
     kItem + "      ABC\r\n"},
    {"RightAlignedAndCentred",
     {{text(0, 0, 18, QStringLiteral("12"), HAlign::Right), text(0, 4.2, 18, QStringLiteral("ab"), HAlign::Center)}},
     "        12\r\n    ab\r\n"},
    {"GapsGiveBlankLinesAndSameTopsShareALine",
     {{text(0, 10, 5, QStringLiteral("a")), text(9, 10.2, 5, QStringLiteral("b")), text(0, 18.4, 5, QStringLiteral("c"))}},
     "a    b\r\n\r\nc\r\n"},
    {"FormFeedBetweenPages", {{text(0, 0, 5, QStringLiteral("p1"))}, {text(0, 30, 5, QStringLiteral("p2"))}},
     "p1\r\n\fp2\r\n"},
    {"LinesAndEmptyTextsLeftOut", {{line(), text(0, 0, 5, QStringLiteral("  "))}}, ""},
    {"MissingCharacterBecomesQuestionMark", {{text(0, 0, 5, QStringLiteral("a\U0001F600b"))}}, "a??b\r\n"},
};

INSTANTIATE_TEST_SUITE_P(Text, TextOutput, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<TextCase> &i) { return std::string(i.param.name); });

TEST(TextOutputFile, WrittenWholeOrNotAtAll)
{
    QTemporaryDir dir;
    Document doc;
    doc.pages.append(Page{{text(0, 0, 5, QStringLiteral("x"))}});
    const QString path = dir.filePath(QStringLiteral("a.TXT"));
    ASSERT_TRUE(writeDocumentText(doc, path).ok());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("x\r\n"));
    EXPECT_FALSE(writeDocumentText(doc, dir.filePath(QStringLiteral("no/b.TXT"))).ok());
}

} // namespace
} // namespace report
