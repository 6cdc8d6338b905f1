#pragma once

#include "base/result.h"

#include <QList>
#include <functional>
#include <QString>

// The field settings of the estimate item template `bom`: the widths of its text fields and
// the widths and decimals of its number fields, with their limits, and the template brought
// to them.
namespace sales {

// One field the settings set, in the order of the dialog's boxes.
struct EstimateField
{
    QString name;      // upper case
    bool number;       // N, with decimals; else C
    QString caption;
};
const QList<EstimateField> &estimateFields();

struct FieldSize
{
    int width = 1;
    int decimals = 0;
    bool operator==(const FieldSize &) const = default;
};

// A value brought into its range and the status text naming the range; the text is empty when
// the value was inside it.
struct Clamped
{
    int value;
    QString status;
};
Clamped clampTextWidth(int width);                 // 8 to 254
Clamped clampNumberWidth(int width);               // 1 to 18
int decimalsLimit(int width);                      // the larger of 0 and the smaller of 9 and width - 2
Clamped clampDecimals(int decimals, int width);    // 0 to decimalsLimit(width)

// The sizes of the fields of estimateFields() in the template at path (read shared and
// read-only); a field the template lacks gives width 1, decimals 0.
[[nodiscard]] base::Result<QList<FieldSize>> templateFieldSizes(const QString &path);

// Brings the template at path to sizes (one per field of estimateFields(); OPRICE follows
// PRICE) and then stores applyType with store (unless it is 0). Without a change nothing is
// rewritten. Refused with "檔案有人使用中，無法更新!", nothing changed or stored, when the
// template cannot be had to itself.
[[nodiscard]] base::Status applyFieldSizes(const QString &path, const QList<FieldSize> &sizes, int applyType,
                                           const std::function<base::Status(int applyType)> &store);

} // namespace sales
