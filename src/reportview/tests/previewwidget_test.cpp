#include "reportview/previewwidget.h"

#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace reportview {
namespace {

// Three A5-sized pages, each with a black box at a different height.
report::Document threePages()
{
    report::Document doc;
    doc.pageSize = QSizeF(148, 210);
    for (int i = 0; i < 3; ++i) {
        report::Primitive box;
        box.kind = report::Primitive::Kind::Rectangle;
        box.filled = true;
        box.rect = QRectF(10, 10 + 60 * i, 50, 20);
        report::Primitive text;
        text.text = QStringLiteral("第 %1 頁").arg(i + 1);
        text.rect = QRectF(80, 10, 40, 8);
        doc.pages.append(report::Page{{box, text}});
    }
    return doc;
}

bool darkAt(const QImage &img, double xMm, double yMm, double pxPerMm)
{
    return qGray(img.pixel(int(xMm * pxPerMm), int(yMm * pxPerMm))) < 128;
}

TEST(PreviewWidget, NavigatesPagesWithinBounds)
{
    PreviewWidget w;
    w.setDocument(threePages());
    struct Step { void (PreviewWidget::*action)(); int page; const char *label; } steps[] = {
        {&PreviewWidget::previousPage, 0, "第 1 / 3 頁"}, {&PreviewWidget::nextPage, 1, "第 2 / 3 頁"},
        {&PreviewWidget::lastPage, 2, "第 3 / 3 頁"}, {&PreviewWidget::nextPage, 2, "第 3 / 3 頁"},
        {&PreviewWidget::firstPage, 0, "第 1 / 3 頁"}};
    for (const Step &s : steps) {
        (w.*s.action)();
        EXPECT_EQ(w.currentPage(), s.page);
        EXPECT_EQ(w.pageText(), QString::fromUtf8(s.label));
    }
    QTest::keyClick(&w, Qt::Key_PageDown);
    EXPECT_EQ(w.currentPage(), 1);
    QTest::keyClick(&w, Qt::Key_End);
    EXPECT_EQ(w.currentPage(), 2);
}

TEST(PreviewWidget, ZoomScalesThePageAndItPaintsTheCurrentPage)
{
    PreviewWidget w;
    w.resize(800, 600);
    w.setDocument(threePages());
    const QSize base = w.pageView()->size();
    EXPECT_NEAR(base.width(), 148 * 96 / 25.4, 1);
    w.zoomIn();
    EXPECT_DOUBLE_EQ(w.zoom(), 1.25);
    EXPECT_NEAR(w.pageView()->width(), base.width() * 1.25, 1.5);
    w.setZoom(100);
    EXPECT_DOUBLE_EQ(w.zoom(), 8.0);
    w.setZoom(1.0);

    const double px = 96 / 25.4;
    w.setPage(1);
    const QImage img = w.pageView()->grab().toImage();
    EXPECT_FALSE(darkAt(img, 30, 20, px));   // page 1's box is not shown
    EXPECT_TRUE(darkAt(img, 30, 80, px));    // page 2's box is
}

TEST(PreviewWidget, PrintsEveryPageOnAChosenPrinter)
{
    const QString pdfinfo = QStandardPaths::findExecutable(QStringLiteral("pdfinfo"));
    if (pdfinfo.isEmpty()) GTEST_SKIP() << "pdfinfo is not installed";
    QTemporaryDir dir;
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath(QStringLiteral("preview.pdf")));
    const base::Status printed = printDocument(threePages(), printer);
    ASSERT_TRUE(printed.ok()) << printed.error().toStdString();
    QProcess info;
    info.start(pdfinfo, {printer.outputFileName()});
    ASSERT_TRUE(info.waitForFinished(-1));
    const QString out = QString::fromUtf8(info.readAllStandardOutput());
    EXPECT_TRUE(out.contains(QRegularExpression(QStringLiteral("Pages:\\s+3\\n")))) << out.toStdString();
    EXPECT_TRUE(out.contains(QRegularExpression(QStringLiteral("Page size:\\s+(419.5|420) x 595")))) << out.toStdString();
}

} // namespace
} // namespace reportview
