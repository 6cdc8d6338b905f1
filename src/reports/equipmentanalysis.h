#pragma once

#include "base/result.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

namespace db {
class DataSession;
class Table;
}

// The equipment analysis: the 20 ℃ insulation values of a case's items of one test type (the
// overview cursor PrintWork), and one item followed through the customer's other case files by
// its manufacturing number (the detail cursor PrintWork_D). No widgets.
namespace reports {

// One option of the overview's test type, in the dialog's order.
struct AnalysisType
{
    int type;
    const char *caption;
};
// The nine insulation test types, the DC withstand test first.
const QList<AnalysisType> &analysisTypes();
bool isAnalysisType(int tType);

// What the gathering reads of the open case.
struct AnalysisCase
{
    QString custId;
    QString prjId;
    QString prjNo;       // printed as the open case's number
    QString eqId;        // the item chosen for the detail; empty: none
    QString tablesDir;   // the data folder with the customer's case files
    QString tempDir;     // the run's temporary folder; the work folder is made below it
};

// What the gathering found besides the two cursors.
struct AnalysisData
{
    int selectedType = 0;        // of the chosen item; 0 when it is not in T_MAIN
    QString selectedMkNo;        // its manufacturing number, trimmed
    QSet<int> presentTypes;      // the test types of the PrintWork rows
    int historyCases = 0;        // other case files read
    QStringList passedOver;      // other cases not read, each with the reason
};

// The caption of the detail option: TestName of the chosen item's type, a blank and
// "設備分析表(細目)" (a leading blank when the type has no name).
QString detailCaption(int tType);

// Builds PrintWork (every item of the open case of the nine types, ordered by type, page, test
// item, equipment number, manufacturing number) and PrintWork_D (the chosen item's own row when
// its type is one of the nine, and the items of the customer's other cases with its type and
// its non-empty manufacturing number, ordered by equipment number, test item and test date, the
// newest first) in session. The session is the case editor's: T_MAIN with its detail cursors
// related by eq_id, `system` and `projects` open. The other cases are the `projects` rows of
// the customer with another prj_id; each case file is unpacked alone into an emptied work
// folder below tempDir and read by field name (a missing field reads blank or zero); a case
// whose file is missing, cannot be unpacked, or lacks t_main, t_bk, t_bk2 or t_tr is passed
// over. Nothing is written outside the work folder, which is removed afterwards. The tables
// of the session are left on their rows and the current table as it was. Fails when a cursor
// cannot be made or the work folder cannot be made.
[[nodiscard]] base::Result<AnalysisData> gatherEquipmentAnalysis(db::DataSession &session, const AnalysisCase &c);

// The decimals of the value fields: r_dec of the first row of `system` (0 when negative or when
// there is none).
int analysisDecimals(db::DataSession &session);

// PrintWork_sum: the PrintWork rows of tType in PrintWork's order, standing on the first. Fails
// when PrintWork is not open or the cursor cannot be made.
[[nodiscard]] base::Result<db::Table *> selectOverview(db::DataSession &session, int tType);

enum class AnalysisKind { Overview, Detail };
// The layout stem: the overview by its test type, the detail by the chosen item's (breaker for
// type 1, else the other types' layout).
QString analysisLayoutStem(AnalysisKind kind, int overviewType, int selectedType);

// Closes PrintWork_sum, PrintWork and PrintWork_D.
void closeAnalysisCursors(db::DataSession &session);

} // namespace reports
