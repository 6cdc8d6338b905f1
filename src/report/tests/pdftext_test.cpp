#include "report/painter.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace report {
namespace {

struct TextCase {
    const char *name;
    const char *family;
    const char *text;       // drawn on its own page, UTF-8
};

// Text the file's text layer must give back exactly: ideographs whose glyphs the CJK faces
// share with the Kangxi radicals, digits after Latin letters, a space between CJK and Latin.
constexpr TextCase kTextCases[] = {
    {"SerifIdeographsSharedWithRadicals", "新細明體", "一大生"},
    {"SansIdeographsSharedWithRadicals", "微軟正黑體", "一大生"},
    {"SerifDigitsAfterALetter", "新細明體", "A001"},
    {"SansDigitsAfterALetter", "微軟正黑體", "A001"},
    {"SerifAmount", "新細明體", "250.25"},
    {"SerifNumberAfterCjkAndSpace", "新細明體", "客戶編號 K/01"},
    {"SansNumberAfterCjkAndSpace", "微軟正黑體", "客戶編號 K/01"},
    {"SerifMixedLine", "細明體", "生產日 2024/01/02 大樓 B12 一樓"},
};

void PrintTo(const TextCase &c, std::ostream *os) { *os << c.name; }

class PdfTextLayer : public testing::TestWithParam<TextCase>
{
};

TEST_P(PdfTextLayer, ReadsBackAsDrawn)
{
    const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (pdftotext.isEmpty()) GTEST_SKIP() << "pdftotext is not installed";
    const TextCase &c = GetParam();
    Document doc;
    doc.pageSize = QSizeF(120, 30);
    Page page;
    Primitive text;
    text.text = QString::fromUtf8(c.text);
    text.font.family = QString::fromUtf8(c.family);
    text.font.size = 14;
    text.rect = QRectF(5, 5, 110, 10);
    page.items.append(text);
    doc.pages.append(page);

    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("text.pdf"));
    const base::Status written = writePdf(doc, pdf);
    ASSERT_TRUE(written.ok()) << written.error().toStdString();
    QProcess p;
    p.start(pdftotext, {QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf, QStringLiteral("-")});
    ASSERT_TRUE(p.waitForFinished(-1));
    EXPECT_EQ(QString::fromUtf8(p.readAllStandardOutput()).trimmed().toStdString(), std::string(c.text));
}

INSTANTIATE_TEST_SUITE_P(Cases, PdfTextLayer, testing::ValuesIn(kTextCases),
                         [](const testing::TestParamInfo<TextCase> &info) { return std::string(info.param.name); });

} // namespace
} // namespace report
