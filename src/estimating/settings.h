#pragma once

#include "base/result.h"
#include "estimating/apportion.h"

#include <QString>

namespace db {
class DataSession;
class Table;
}

namespace estimating {

// The settings row of the estimating module: se.sys in the user's folder, opened shared under
// the alias "se". The program folder ships an installed copy, which is copied to the user's
// folder (whole, under a temporary name first) when the user has none.
QString settingsFileName();
[[nodiscard]] base::Result<db::Table *> openSettings(db::DataSession &session, const QString &userDir,
                                                     const QString &programDir);

// The pass budget that the open settings row "se" of the session gives (sum_type, sum_count).
[[nodiscard]] base::Result<int> settingsPassBudget(db::DataSession &session);

// The whole-estimate recalculation of the session's WorkBom and WorkBase with the pass budget
// of its settings row "se": the one calculation behind the editor's totals. The item cursor
// stays on its row.
[[nodiscard]] base::Result<RecalcResult> recalculateEstimate(db::DataSession &session);

} // namespace estimating
