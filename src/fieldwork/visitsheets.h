#pragma once

#include "base/result.h"
#include "db/value.h"
#include "fieldwork/visitrecords.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

namespace db {
class DataSession;
class Table;
}

// The inspection sheets of a visit: the layout of a kind with its custom copy, the rows-per-
// page file, the page record `PrintWork` and the values the sheet layouts read. No widgets.
namespace fieldwork {

// --- layouts -------------------------------------------------------------------------------

// The standard layout of a kind: check_A, check_H, check_L, check_E.
QString sheetLayoutName(const QString &letter);
// The name of custom copy number: check_A_01.
QString customLayoutName(const QString &letter, const QString &number);
// The number stored for a kind ticked to print with a copy: the stored one, "01" when none is
// stored.
QString customNumberOrFirst(const QString &stored);

// The layout a kind prints with. useCustom with number: its copy, made from the standard
// layout (and its row-count file when there is one) when missing; an existing copy is never
// touched. A failure leaves no copy behind and is returned with why; the caller shows its
// own message and prints on the standard layout.
[[nodiscard]] base::Result<QString> sheetLayout(const QString &reportsDir, const QString &letter, bool useCustom,
                                               const QString &number);

// --- rows per page ---------------------------------------------------------------------------

constexpr int kDefaultSheetRows = 66;
constexpr int kMaxSheetRows = 84;

struct SheetRows
{
    int rows = kDefaultSheetRows;
    QString message;   // what the user is told; "" when the file is missing or fine
};
// The row-count file of a layout (<reportsDir>/<layout>.txt): missing gives 66 without a
// message; its whole part when positive, 84 at most (with a message above); 66 with a
// message for anything else.
SheetRows sheetRows(const QString &reportsDir, const QString &layout);
// The same for the text of such a file.
SheetRows sheetRowsOf(const QByteArray &text);

// --- page record -------------------------------------------------------------------------------

// One c_test row of a kind, as the sheets read it.
struct SheetItem
{
    QString station;
    QString item;
    QString desc;
    QString notes;
    int result = 0;
};

struct SheetLine
{
    QString text;
    int result = kNoGrade;
    int level = 0;
};

struct SheetPage
{
    QString station;
    QString suggest;
    QList<SheetLine> lines;   // always rowsPerPage lines
};

// The pages of these rows (stored order): a new page at the first row, at each change of
// station and after each full page; its suggestion is the station's section of memo. The line
// text is the trimmed item, "{|}" and the trimmed description, for a note line followed by a
// blank and its trimmed notes; a note line has result 4, any other its grade; written lines
// have level 2, the lines left over an empty text, result 4 and level 0. rowsPerPage is kept
// within 1 to 84.
QList<SheetPage> buildSheetPages(const QList<SheetItem> &rows, int rowsPerPage, const QString &memo);

// The c_test rows (table open in the caller) of a visit and kind, in stored order.
QList<SheetItem> readSheetItems(db::Table &cTest, const QString &visitId, const QString &letter);

// The cursor PrintWork (made again in session): co_id, station_no, suggest, then item<n>
// (memo), result<n> (N1) and level<n> (N4) for each line n of a page, one record per page.
[[nodiscard]] base::Result<db::Table *> buildPrintWork(db::DataSession &session, const QString &visitId,
                                                       const QList<SheetPage> &pages, int rowsPerPage);

// --- variables -----------------------------------------------------------------------------------

// The company pictures of a sheet (paths; empty for none).
struct SheetPictures
{
    QString logo, seal, reviewStamp, managerStamp;
};

// What a sheet layout reads besides the page record: date, type, caption, the customer's
// fields (current row of customer), c_sum, the visit's fields (current row of visit),
// sign_img, emps, logo, logo_co_s, logo_am_s, logo_mw_s and rptform.
QHash<QString, db::Value> sheetVariables(const db::Table &customer, const db::Table &visit, const QString &letter,
                                         const QString &signaturePath, const QString &staffNames,
                                         const SheetPictures &pictures, const QString &layout);

} // namespace fieldwork
