#pragma once

#include "base/result.h"

#include <QString>

namespace db { class DataSession; class Table; }
namespace expr { class Registry; }

// Which layout prints a test item, the titles and codes lists show for it, the page texts
// and bad-result lists the test reports print, and the print cursors of the test types whose
// rows run over several pages. The functions read the working cursors of a data session by
// name (T_MAIN, the detail cursors, ONELINE) and the open `projects` and `system` rows, and give
// the caller back its selected table and the positions they moved.
namespace common {

// The settings that decide a layout and its page texts: the case's pf_flag and the system
// row's choices. Values outside a setting's choices behave as its default.
struct ReportSettings
{
    qint64 pfFlag = 0;      // bit t_type set: the sheet includes the dielectric power factor
    int selRepDz = 1;       // 2: differential relays print with user copy 1 of d3
    int selRepHi = 1;       // 2: thermal imaging prints with "j1-1"
    int rptTList = 1;       // digit of the contents layout report_index<n>
    int prtRsSg = 1;        // 2: result sheet m1, else m2
    int prtPgSt = 1;        // page numbering: 1 "n/N", 2 "item-page", 3 "n"
    int prtLvSp = 0;        // 1: low-voltage rows marked SP still print their judgement
};

// The settings of the session: pf_flag of the current row of `projects`, the rest from the
// first row of `system`; defaults for what is not open.
ReportSettings readReportSettings(db::DataSession &session);

// The layout an item prints with. name is empty when the type has none; copy > 0 names a user
// copy (name) of the layout base that must exist before printing.
struct ReportForm
{
    QString name;
    QString base;
    int copy = 0;
};
// The choice alone, without touching any file. Copy numbers outside 1 to 9 count as 1.
ReportForm chooseReportForm(int tType, bool useCrpt, int crptNo, bool useD1rpt, int d1rptNo,
                            const ReportSettings &settings);

// The layout name (no extension) an item prints with, or an empty text for a type without a
// layout. A user copy is made first when missing (CheckRptFile); when it cannot be made, the
// base layout's name comes back after the message, so that the item still prints.
QString GetReportForm(db::DataSession &session, const QString &reportsDir, int tType, bool useCrpt,
                      int crptNo, bool useD1rpt, int d1rptNo);

// Makes the user copy copyName of the layout baseName in reportsDir when the copy's file is
// missing; an existing copy is never touched. The copy is written complete, retitled
// (Layout::retitleForCopy), under a temporary name, read back and renamed into place, so that
// no half copy ever stands. A failure shows "無法建立自訂表格，請檢查是否具有<folder>目錄之讀寫
// 權限", leaves no copy and is returned.
base::Status CheckRptFile(const QString &reportsDir, const QString &baseName, const QString &copyName,
                          int number);
// The copy alone, without a message: made as above when missing, an existing one untouched;
// a failure leaves no copy and says why.
[[nodiscard]] base::Status copyLayout(const QString &reportsDir, const QString &baseName, const QString &copyName,
                                      int number);
// The file of a layout name in reportsDir ("<dir>/<name>.layout").
QString layoutFilePath(const QString &reportsDir, const QString &name);

// The upper-case report code of a test type ("A1" …, "O" for 24, two blanks for others).
QString GetReportCode(int tType);
// The heading name of the test ("斷路器試驗" …), or an empty text.
QString TestName(int tType);
// The device name printed in the transformer group's headings, or an empty text.
QString TrReportname(int tType);
// The title a list shows for the item: the detail row's bk_type, test_item or ry_type for
// breakers, the transformer group and relays, the item's location otherwise; trimmed. T_MAIN is
// put back where it stood; an item that is not found gives an empty text.
QString GetReportName(db::DataSession &session, int tType, const QString &itemId);

// The page text "頁次：…" of a test report page; currentPage is the engine's page number (from 1)
// within the running layout.
QString GetPageSz(int page, int pages, int pageCt, int pagesType, int currentPage, int prtPgSt);
// The page text of the item lists, the page part right-aligned in 10 characters.
QString ShowPageNo(int pageCt, int page, int pages, int prtPgSt);
// The part of an authority table's "頁次:… 序:…" text to print: 1 whole, 2 the part before the
// first "序" trimmed, any other value empty.
QString GetPgCt(const QString &text, int printSq);

// The bad results of the current record onwards of table, an authority report's print cursor
// of kind 1 to 6: one line "<grade>頁:<page>,序:<seq>" per (page, sequence) pair, joined by CR.
// pagesBefore is the page number before the first record. Moves the record pointer to the end;
// an unknown kind gives an empty text.
QString GetErrs(db::Table &table, int kind, int pagesBefore);

// Fills the print cursors PrintWork12 (oil, T_OIL), PrintWork14 (low voltage, T_RX) and
// PrintWork18 (earth resistance, T_GND) with the rows of the item, made anew each call and left
// open; the caller's selected table comes back.
base::Status SetPrint12(db::DataSession &session, const QString &itemId);
base::Status SetPrint14(db::DataSession &session, const QString &itemId, int prtLvSp);
base::Status SetPrint18(db::DataSession &session, const QString &itemId);

// Adds the subtree below node id of ONELINE to the open cursor `master`, depth first: x grows
// by 0.3 per level, y falls by 1 per node. Each node is visited once, so a loop in the tree
// ends the walk. The position in ONELINE is restored.
base::Status SetRpt6(db::DataSession &session, const QString &id, double &x, double &y);

// Registers the procedures the layouts call: GetReportCode, GetReportName, TestName,
// TrReportname, GetPageSz (page numbering from the session's `system` row, the default one
// without a session), ShowPageNo,
// GetPgCt, save_page_info, GetErrs, SetPrint12, SetPrint14, SetPrint18 and SetRpt6 (x and y
// by reference). save_page_info stores a page number into a field of the current row of the
// report's cursor when its first argument is true; it returns true in every case, also when
// the cursor lacks the field.
void registerReportChoiceFunctions(expr::Registry &registry);

} // namespace common
