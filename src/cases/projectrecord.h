#pragma once

#include "cases/records.h"

#include <QDate>
#include <QString>
#include <QStringList>

namespace db { class Table; }

// The case record (`projects`, one row per case): case numbers, the defaults of a new case,
// the rules that run when a header or settings field changes, the recalculation marks of the
// case editor, the case result and the small derived values the screens and reports use.
// Procedures work on the current row of a table opened by the caller.
namespace cases {

// Bits of `flag`.
inline constexpr int kFlagNotSavedByEditor = 0; // created, test data not yet saved by the editor
inline constexpr int kFlagTestDateChanged = 1;  // `b_date` changed since that save

// Bits of `prt_10m_fg`.
inline constexpr int kTenMinuteBitA = 0;  // tables A1, A2 (with `prt_10m_a`)
inline constexpr int kTenMinuteBitBC = 1; // tables B1, C1 (with `prt_10m_bc`)

// The case-number prefix of a day: the ROC year without leading blanks and the month in two
// digits ("11412" for December 2025).
QString caseNumberPrefix(const QDate &day);
// The serial of a case number under prefix: the leading digits after the prefix read as a
// number (0 when none follow, at most 18 digits read); -1 when prjNo does not begin with prefix.
qint64 caseSerial(const QString &prjNo, const QString &prefix);
// The next case number of day: the prefix followed by the highest serial of that prefix among
// the rows of projects not marked deleted (every customer, rows appended elsewhere included)
// plus 1, in four digits or more. The work area's position is kept.
QString nextCaseNumber(db::Table &projects, const QDate &day);

// `pf_flag` of a case made without a source: bits 1, 7, 8, 9, 10, 15 and 16.
qint64 defaultPfFlag();

// The values of a new case row. source holds the fields of the selected case (null: none,
// then every field not named below stays empty or 0). The row takes every source field, then
// the new prjId, prjNo and custId; `b_date`, `fill_date`, `fchk_date`, `dp_offer` today;
// `flag` with bit 0 only; `date_send`, `date_back` empty; `temp_old` = `temp` - 1; seal types
// 0 become 1; and without a source the defaults of `pf_flag`, `prt_master`, `prt_t_tm`,
// `i_rpt_type`, `fill_type`.
RowValues newCaseValues(const RowValues *source, const QString &custId, const QString &prjId,
                        const QString &prjNo, const QDate &today);
// source with a new identity, every other field unchanged (paste and import of a case).
RowValues renewedCaseValues(RowValues source, const QString &custId, const QString &prjId,
                            const QString &prjNo);

// The rules that follow an edit of field of the current case row from the value before (the
// case header and the case settings run it after writing the field). An unchanged value runs
// nothing. A date entered into `b_date` goes into `fill_date` and `fchk_date` and sets bit 1
// of `flag` (a cleared date moves nothing); a change of a 20 degree setting (`pcalc_by_s`,
// `cal20_flag`, `calc_by_ot`) marks the case for recalculation; a change of `temp` keeps a
// pending recalculation pending; clearing `prt_10m_a` or `prt_10m_bc` clears its bit of
// `prt_10m_fg`. Returns the other fields written.
QStringList applyCaseFieldChange(db::Table &projects, const QString &field, const db::Value &before);

// The number of cases of custId (rows not marked deleted); a customer with cases cannot be
// deleted.
int caseCount(db::Table &projects, const QString &custId);

// --- recalculation marks -------------------------------------------------------------------

// True for the test types whose values rest on the temperature: the breaker and the
// transformer group (1, 7, 8, 9, 10, 11, 15, 16, 21).
bool isTemperatureDependentType(int tType);
// Sets `temp_old` to `temp` - 1, so that the case editor recomputes at its next opening.
bool markForRecalc(db::Table &projects);
// True while the temperature-dependent values are to be recomputed (`temp` differs from
// `temp_old`).
bool needsRecompute(const db::Table &projects);
// True while `b_date` is to be copied into every item (bit 0 or 1 of `flag`).
bool needsTestDateCopy(const db::Table &projects);
// The case editor's save: `temp_old` becomes `temp`, bits 0 and 1 of `flag` are cleared (the
// others kept).
bool clearRecalcMarks(db::Table &projects);

// --- case file save, normalisation, derived values -------------------------------------------

// What a save of the case file writes into the case row: `result` (the worst grade of its
// items, common::GetResult; blank when none is graded) and an empty `b_date2`.
bool recordCaseFileSave(db::Table &projects, const QString &result);

// Before the case editor opens: `i_rpt_type`, `prt_s_x_tp`, `prt_s_t_tp` of 0 become 1.
bool prepareCaseForEditor(db::Table &projects);
// Before the case settings open: `i_rpt_type` and the seal types of 0 become 1, `fill_type`
// of 0 becomes 2.
bool prepareCaseSettings(db::Table &projects);

// The power-cut word of submission lists: "不停電" for `cut_power` 2, "停電" otherwise.
QString cutPowerText(int cutPower);
// Pages of the result and recommendation sheet: rows divided by 18, rounded up.
int resultSheetPages(int rows);
// The day the report reminder starts: alarmDays before six months after fchkDate; the empty
// date for an empty fchkDate.
QDate reportReminderStart(const QDate &fchkDate, int alarmDays);
// The names of a tester field, split at full-width blanks, full-width commas and
// enumeration commas, each trimmed, empty ones left out.
QStringList testerNames(const QString &text);
// The instrument ids of `equips`, ten characters each, in their stored order; a trailing
// part shorter than an id and blank parts are left out.
QStringList equipmentIds(const QString &equips);

} // namespace cases
