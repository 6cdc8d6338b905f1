/*
 * Turns chart data text into a PNG picture by way of a QChart that no window shows. drawChart
 * parses the text into points, has makeChart build the chart, sets fonts to suit the picture
 * height, then renders the chart through a temporary scene into an image and saves it. makeChart
 * knows nothing of the picture size, so sizes and fonts are set after it returns.
 */
#include "tariff/screens/chartimage.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QCategoryAxis>
#include <QChart>
#include <QFile>
#include <QGraphicsScene>
#include <QImage>
#include <QLineSeries>
#include <QPainter>
#include <QSaveFile>
#include <QValueAxis>

namespace tariff {

namespace {

// The top of the value axis: room above the highest bar or point; 10 when all are 0.
double ceilingOf(const QList<ChartPoint> &points)
{
    // Starting from 0 keeps the axis valid for an empty list or negative values, which also end at
    // 10. A highest value of 200 gives 230.
    double top = 0;
    for (const ChartPoint &p : points)
        top = std::max(top, p.value);
    return top <= 0 ? 10 : top * 1.15;
}

} // namespace

std::unique_ptr<QChart> makeChart(ChartKind kind, const QList<ChartPoint> &points)
{
    auto chart = std::make_unique<QChart>();
    chart->legend()->hide();
    chart->setBackgroundRoundness(0);
    QStringList labels;
    // Labels must differ: QBarCategoryAxis drops a repeated category, while bars and points are
    // placed by index and would then stand over the wrong label.
    for (const ChartPoint &p : points)
        labels.append(kind == ChartKind::TotalsByCapacity && !p.note.isEmpty() ? p.label + QLatin1Char('\n') + p.note : p.label);
    auto *axisX = new QBarCategoryAxis;
    axisX->append(labels);
    auto *axisY = new QValueAxis;
    axisY->setRange(0, ceilingOf(points));
    // Widens the range to round tick values, so the final top can lie above the one set here.
    axisY->applyNiceNumbers();
    axisY->setLabelFormat(QStringLiteral("%.0f"));
    // Both axes must belong to the chart before a series can attach to them.
    chart->addAxis(axisX, Qt::AlignBottom);
    chart->addAxis(axisY, Qt::AlignLeft);
    if (kind == ChartKind::MonthlyBills) {
        chart->setTitle(QStringLiteral("電費"));
        auto *line = new QLineSeries;
        for (int i = 0; i < points.size(); ++i)
            line->append(i, points.at(i).value);
        line->setPointsVisible(true);
        line->setPointLabelsVisible(true);
        line->setPointLabelsFormat(QStringLiteral("@yPoint"));
        chart->addSeries(line);
        // The category axis places category i at x = i.
        line->attachAxis(axisX);
        line->attachAxis(axisY);
    } else {
        chart->setTitle(QStringLiteral("金額"));
        auto *set = new QBarSet(QStringLiteral("金額"));
        for (const ChartPoint &p : points)
            set->append(p.value);
        auto *bars = new QBarSeries;
        bars->append(set);
        bars->setLabelsVisible(true);
        bars->setLabelsFormat(QStringLiteral("@value"));
        bars->setLabelsPosition(QAbstractBarSeries::LabelsOutsideEnd);
        chart->addSeries(bars);
        bars->attachAxis(axisX);
        bars->attachAxis(axisY);
    }
    return chart;
}

base::Status drawChart(ChartKind kind, const QString &chartText, const QSize &pixels, const QString &path)
{
    // A width or height of 0 or less would give a null image that can't be painted.
    if (pixels.isEmpty())
        return base::fail(QStringLiteral("圖表大小不正確"));
    QGraphicsScene scene;
    QChart *chart = makeChart(kind, chartPoints(chartText)).release();
    scene.addItem(chart); // the scene owns it now
    // Texts in proportion to the picture, which prints at its object's size.
    QFont font = chart->titleFont();
    // A height of 640 gives 20 pixels for the title and 14 for labels; the minimums 10 and 8 keep
    // small pictures readable.
    font.setPixelSize(std::max(10, pixels.height() / 32));
    chart->setTitleFont(font);
    font.setPixelSize(std::max(8, pixels.height() / 45));
    for (QAbstractAxis *axis : chart->axes())
        axis->setLabelsFont(font);
    for (QAbstractSeries *s : chart->series()) {
        if (auto *line = qobject_cast<QLineSeries *>(s))
            line->setPointLabelsFont(font);
        if (auto *bars = qobject_cast<QBarSeries *>(s))
            for (QBarSet *set : bars->barSets())
                set->setLabelFont(font);
    }
    chart->setGeometry(0, 0, pixels.width(), pixels.height());
    scene.setSceneRect(0, 0, pixels.width(), pixels.height());
    QImage image(pixels, QImage::Format_ARGB32);
    image.fill(Qt::white);
    {
        // The block ends the painter before the image is read for saving.
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        scene.render(&painter);
    }
    // QSaveFile writes to a temporary file and replaces path only on commit, so a failed save
    // leaves an earlier picture intact.
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly) || !image.save(&out, "PNG") || !out.commit())
        return base::fail(QStringLiteral("無法寫入圖表檔 %1").arg(path));
    return base::ok();
}

} // namespace tariff
