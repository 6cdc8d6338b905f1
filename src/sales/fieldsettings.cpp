/*
 * Lists the estimate columns whose size can be changed, limits the sizes entered, and reads and
 * changes the sizes in a template table. Size lists run parallel to estimateFields(), so
 * templateFieldSizes returns them and applyFieldSizes expects them in that order. OPRICE is
 * outside the list and follows PRICE.
 */
#include "sales/fieldsettings.h"

#include "common/tablehelpers.h"
#include "db/dbffile.h"

#include <QStringList>

#include <algorithm>

namespace sales {

// The order is part of the contract: applyFieldSizes takes PRICE by its position, so inserting a
// field before it means changing that index as well.
const QList<EstimateField> &estimateFields()
{
    static const QList<EstimateField> fields = {
        {QStringLiteral("DESC"), false, QStringLiteral("說明欄字數:")},
        {QStringLiteral("REMARK"), false, QStringLiteral("備註欄字數:")},
        {QStringLiteral("SUB_KIND"), false, QStringLiteral("類別欄字數:")},
        {QStringLiteral("LOCATION"), false, QStringLiteral("位置欄字數:")},
        {QStringLiteral("QTY"), true, QStringLiteral("數量欄位數:")},
        {QStringLiteral("PRICE"), true, QStringLiteral("單價欄位數:")},
        {QStringLiteral("AMOUNT"), true, QStringLiteral("複價欄位數:")},
        {QStringLiteral("DISCOUNT"), true, QStringLiteral("折扣欄位數:")},
    };
    return fields;
}

namespace {

// The message is empty when the value was in range. A text width of 300 gives 254 with "字數需介於 8 ~
// 254 之間". low must not exceed high, as std::clamp requires.
Clamped clampTo(int value, int low, int high)
{
    if (value >= low && value <= high)
        return {value, QString()};
    return {std::clamp(value, low, high), QStringLiteral("字數需介於 %1 ~ %2 之間").arg(low).arg(high)};
}

struct Layout
{
    QList<FieldSize> sizes;
    FieldSize oprice;
    bool hasAll = true;
};

base::Result<Layout> readLayout(const QString &path)
{
    QString err;
    const auto file = db::DbfFile::open(path, db::OpenMode::Shared, true, &err);
    if (!file)
        return base::fail(QStringLiteral("無法讀取報價單範本 [ ") + path + QStringLiteral(" ]: ") + err);
    const db::Structure &s = file->structure();
    const auto sizeOf = [&](const QString &name, bool *present) {
        const int i = s.indexOf(name);
        *present = i >= 0;
        // A missing field yields a default FieldSize; decimals count only for numeric fields.
        return i < 0 ? FieldSize{} : FieldSize{s.field(i).width, s.field(i).type == 'N' ? s.field(i).decimals : 0};
    };
    Layout layout;
    for (const EstimateField &f : estimateFields()) {
        bool present = false;
        layout.sizes << sizeOf(f.name, &present);
        // A field of the wrong type counts like a missing one, which makes applyFieldSizes run
        // even when the sizes agree.
        if (!present || s.field(s.indexOf(f.name)).type != (f.number ? 'N' : 'C'))
            layout.hasAll = false;
    }
    bool present = false;
    layout.oprice = sizeOf(QStringLiteral("OPRICE"), &present);
    layout.hasAll = layout.hasAll && present;
    return layout;
}

} // namespace

Clamped clampTextWidth(int width)
{
    return clampTo(width, 8, 254);
}

Clamped clampNumberWidth(int width)
{
    return clampTo(width, 1, 18);
}

int decimalsLimit(int width)
{
    // Leaves room for the point and one digit before it: width 8 allows 6 decimals, 18 is held at
    // 9, and 1 gives 0 instead of -1.
    return std::max(0, std::min(9, width - 2));
}

Clamped clampDecimals(int decimals, int width)
{
    return clampTo(decimals, 0, decimalsLimit(width));
}

base::Result<QList<FieldSize>> templateFieldSizes(const QString &path)
{
    const base::Result<Layout> layout = readLayout(path);
    if (!layout.ok())
        return layout.failure();
    return layout.value().sizes;
}

base::Status applyFieldSizes(const QString &path, const QList<FieldSize> &sizes, int applyType,
                             const std::function<base::Status(int)> &store)
{
    const QString inUse = QStringLiteral("檔案有人使用中，無法更新!");
    {
        QString err;
        // Only a test for other users: the file is closed again at once, so that readLayout and
        // ChkFields can open it.
        if (!db::DbfFile::open(path, db::OpenMode::Exclusive, false, &err))
            return base::fail(inUse);
    }
    const base::Result<Layout> now = readLayout(path);
    if (!now.ok())
        return now.failure();
    const QList<EstimateField> &fields = estimateFields();
    const int priceAt = 5;
    const FieldSize price = sizes.value(priceAt);
    // Also true when only OPRICE differs from PRICE.
    const bool changed = !now.value().hasAll || now.value().sizes != sizes || now.value().oprice != price;
    if (changed) {
        QStringList entries;
        for (int i = 0; i < fields.size(); ++i) {
            const FieldSize sz = sizes.value(i);
            entries << QStringLiteral("%1,%2,%3,%4").arg(fields.at(i).name, fields.at(i).number ? QStringLiteral("N") : QStringLiteral("C"))
                           .arg(sz.width).arg(fields.at(i).number ? sz.decimals : 0);
        }
        // PRICE at width 10 with 2 decimals adds "OPRICE,N,10,2" to the list.
        entries << QStringLiteral("OPRICE,N,%1,%2").arg(price.width).arg(price.decimals);
        // ChkFields says false without a change only when it could not have the file to itself.
        if (!common::ChkFields(path, entries.join(QLatin1Char(';'))))
            return base::fail(inUse);
    }
    // Reached only when the table has the wanted sizes or ChkFields succeeded; applyType 0 stores
    // nothing.
    if (applyType != 0 && store)
        return store(applyType);
    return base::ok();
}

} // namespace sales
