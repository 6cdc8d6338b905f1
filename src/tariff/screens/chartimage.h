#pragma once

#include "base/result.h"
#include "tariff/printwork.h"

#include <QList>
#include <QSize>
#include <QString>

#include <memory>

class QChart;

namespace tariff {

// The two charts of the electricity-price printouts, drawn from their chart data.
enum class ChartKind {
    MonthlyBills,     // one point per month on a line
    TotalsByCapacity, // one labelled bar per capacity
};

// The chart of the points: the monthly bills as a line over the months, the totals by
// capacity as bars labelled with their amount and type. Owned by the caller.
std::unique_ptr<QChart> makeChart(ChartKind kind, const QList<ChartPoint> &points);

// Draws the chart of the chart data text into a PNG picture of that size at path (replaced).
[[nodiscard]] base::Status drawChart(ChartKind kind, const QString &chartText, const QSize &pixels, const QString &path);

} // namespace tariff
