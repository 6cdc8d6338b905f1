#include "report/painter.h"
#include "report/renderer.h"
#include "testlayouts.h"

#include "db/big5.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace report {
namespace {

using namespace report::test;

QString u(const char *s) { return QString::fromUtf8(s); }
QString dataPath(const char *name) { return QStringLiteral(RE50_TEST_DATA_DIR "/") + QLatin1String(name); }

// The Big5 rows of the sample: node, description, amount, tab-separated.
MemoryDataSource big5Rows()
{
    MemoryDataSource src(QStringLiteral("printwork"), {QStringLiteral("node"), QStringLiteral("desc"), QStringLiteral("amount")});
    QFile f(dataPath("rows.big5"));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    for (const QByteArray &line : f.readAll().split('\n')) {
        const QList<QByteArray> cells = line.trimmed().split('\t');
        if (cells.size() == 3)
            src.append({db::fromBig5(cells[0]), db::fromBig5(cells[1]), cells[2].toDouble()});
    }
    return src;
}

struct Sample { Layout layout; RenderResult result; };

Sample renderSample()
{
    Sample s;
    QString error;
    EXPECT_TRUE(Layout::load(dataPath("sample.layout"), &s.layout, &error)) << error.toStdString();
    MemoryDataSource src = big5Rows();
    EXPECT_EQ(src.count(), 45);
    RenderOptions o;
    o.baseDir = QStringLiteral(RE50_TEST_DATA_DIR);
    s.result = render(s.layout, src, o);
    return s;
}

TEST(SampleLayout, GroupsVariablePictureAndPageOfTotal)
{
    const Sample s = renderSample();
    const RenderResult &r = s.result;
    ASSERT_TRUE(r.ok()) << r.message.toStdString();
    EXPECT_TRUE(r.warnings.isEmpty()) << r.warnings.join(u'\n').toStdString();
    ASSERT_EQ(r.document.pages.size(), 2);
    ASSERT_NE(s.layout.titleObject(), nullptr);
    const QStringList p1 = texts(r.document.pages[0]), p2 = texts(r.document.pages[1]);
    EXPECT_EQ(p1.first(), QStringLiteral("eq"));
    EXPECT_TRUE(p1.contains(u("電氣設備檢測清單")));
    EXPECT_FALSE(p2.contains(u("電氣設備檢測清單")));                  // the title prints once
    for (const char *t : {"一號盤", "變壓器", "小計 215.50", "二號盤", "小計 49.25", "第 1 / 2 頁"})
        EXPECT_TRUE(p1.contains(u(t))) << t;
    EXPECT_EQ(p2.value(3), u("三號盤"));                               // header repeated after the column titles
    EXPECT_TRUE(p2.contains(u("小計 820.00")));                        // 1 + … + 40
    EXPECT_TRUE(p2.contains(u("共 45 項")));
    EXPECT_EQ(p2.last(), u("第 2 / 2 頁"));
    EXPECT_EQ(r.document.images.size(), 1);
    const Primitive *amount = findText(r.document.pages[0], QStringLiteral("120.00"));
    ASSERT_NE(amount, nullptr);
    EXPECT_EQ(amount->align, HAlign::Right);
    EXPECT_DOUBLE_EQ(amount->rect.x(), 15 + 130);
}

TEST(SampleLayout, PdfHoldsTheChineseTextAndThePageCount)
{
    const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    const QString pdfinfo = QStandardPaths::findExecutable(QStringLiteral("pdfinfo"));
    if (pdftotext.isEmpty() || pdfinfo.isEmpty()) GTEST_SKIP() << "poppler tools are not installed";
    const Sample s = renderSample();
    QTemporaryDir dir;
    const QString pdf = dir.filePath(u("設備清單.pdf"));
    const base::Status written = writePdf(s.result.document, pdf);
    ASSERT_TRUE(written.ok()) << written.error().toStdString();

    QProcess info;
    info.start(pdfinfo, {pdf});
    ASSERT_TRUE(info.waitForFinished(-1));
    const QString infoText = QString::fromUtf8(info.readAllStandardOutput());
    EXPECT_TRUE(infoText.contains(QRegularExpression(QStringLiteral("Pages:\\s+2\\n")))) << infoText.toStdString();
    EXPECT_TRUE(infoText.contains(QRegularExpression(QStringLiteral("Page size:\\s+595")))) << infoText.toStdString();

    QProcess text;
    text.start(pdftotext, {QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf, QStringLiteral("-")});
    ASSERT_TRUE(text.waitForFinished(-1));
    const QString body = QString::fromUtf8(text.readAllStandardOutput())
                             .remove(QRegularExpression(QStringLiteral("\\s")));
    for (const char *t : {"電氣設備檢測清單", "高壓配電盤", "低壓分路40", "第 1 / 2 頁", "第 2 / 2 頁", "小計 820.00"})
        EXPECT_TRUE(body.contains(u(t).remove(u' '))) << t << "\n" << body.toStdString();

    // Every font of the file is embedded (pdffonts: name, type, encoding, emb, sub, uni, object).
    const QString pdffonts = QStandardPaths::findExecutable(QStringLiteral("pdffonts"));
    if (pdffonts.isEmpty()) GTEST_SKIP() << "pdffonts is not installed";
    QProcess fonts;
    fonts.start(pdffonts, {pdf});
    ASSERT_TRUE(fonts.waitForFinished(-1));
    const QStringList lines = QString::fromUtf8(fonts.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts).mid(2);
    ASSERT_FALSE(lines.isEmpty());
    for (const QString &line : lines) {
        const QStringList cols = line.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
        ASSERT_GE(cols.size(), 7) << line.toStdString();
        EXPECT_EQ(cols.at(cols.size() - 5), QStringLiteral("yes")) << line.toStdString();
    }
}

TEST(SampleLayout, PdfToAnUnwritablePlaceFails)
{
    const Sample s = renderSample();
    const base::Status written = writePdf(s.result.document, QStringLiteral("/nonexistent/dir/x.pdf"));
    ASSERT_FALSE(written.ok());
    EXPECT_TRUE(written.error().contains(QStringLiteral("/nonexistent/dir/x.pdf")));
}

} // namespace
} // namespace report
