#pragma once

#include "base/result.h"

#include <QString>

namespace db {
class DataSession;
}
namespace expr {
class Registry;
}

namespace estimating {

// What a layout's Dprice gives for a row of WorkBom: the full item number (the trimmed
// itemno_c of each ancestor folder, then its own), description, unit and unit price text.
struct DpriceRow
{
    QString itemNumber, desc, unit, oprice;
};
// The row id of the session's WorkBom; the selected table and the cursor's row stay as they
// were. Fails when WorkBom is not open; an id no row carries gives empty texts.
[[nodiscard]] base::Result<DpriceRow> Dprice(db::DataSession &session, const QString &id);

// Registers GetCnum, GetCnum2, CAmt (the reading form), CAmtPositional, PrintPrice and Dprice
// for layouts. Dprice and PrintPrice write their results into by-reference arguments; the
// tables come from the run's data session (common::layoutSession); PrintPrice reads the
// report flag p_dec. CAmt of a negative amount prints "" and fails the call (a warning of the
// run).
void registerEstimatingFunctions(expr::Registry &registry);

} // namespace estimating
