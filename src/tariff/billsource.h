#pragma once

#include "tariff/bill.h"
#include "tariff/period.h"

#include <QString>

namespace db {
class Table;
}

namespace tariff {

// What the bill screen lends its print dialog: the calculation on show and its tables. The
// tables belong to the bill screen and outlive the dialog.
class BillSource
{
public:
    virtual ~BillSource() = default;

    // The month rows `_list`, ordered by year, month and component; null before opening.
    virtual db::Table *list() const = 0;
    // The customer row of the calculation (the table stands on it); null before opening.
    virtual db::Table *customerRow() const = 0;
    virtual const Bill &bill() const = 0;
    // The kW step of the search; the bill screen stores it with the customer when it saves.
    virtual int lastRange() const = 0;
    virtual void setLastRange(int step) = 0;
    virtual Period period() const = 0;
    // The voltage class caption shown with the calculation ("高壓" …).
    virtual QString voltageCaption() const = 0;
    // The column totals of the month rows at the contract capacity.
    [[nodiscard]] virtual base::Result<Totals> presentTotals() const = 0;
};

// The caption of a voltage class 1–4: "特高壓", "高壓", "低壓(非生產性質)", "低壓(生產性質)".
QString voltageClassCaption(int voltageClass);

} // namespace tariff
