#pragma once

#include "base/result.h"

#include <QString>

namespace db { class DataSession; }

// The page builder of the power-company and authority tables of a case: for one table it makes
// the print cursor `PrintWork` of the session, one record per printed page, each record holding
// the table's row slots, each slot the row's cells joined by "{|}". It prints and shows nothing.
//
// The session must hold the settings row `system`, `projects` on the case's row, `customer`
// and the case's working cursors with every detail cursor related to T_MAIN by eq_id, and
// T_MAIN's order1 and order2 numbered (common::SetOrder1). `PrintWork` must not be open.
namespace reports {

// The tables by kind, in the dialog's order of the kinds.
enum AuthorityKind {
    kSummaryTable = 1,   // table 1, the customer's row
    kTableA,             // DC and AC withstand items
    kTableB,             // breakers
    kTableC,             // transformer family
    kTableD,             // protective relays
    kTableE,             // low-voltage rows
    kTableF,             // thermal images
    kCoverTable          // table 0, the cover
};

struct AuthorityTable
{
    int kind = 0;
    QString caption;     // "A:高壓直流耐壓絕緣檢測記錄表" …
    QString layout;      // the layout's name in the reports folder
    QString pdfName;     // the table's PDF file name
    int rowsPerPage = 0; // rows a page; 0 for table 1 and the cover
    QString letter() const { return caption.left(1); }
};

// The table of kind 1 to 8; an empty table (kind 0) for any other number.
const AuthorityTable &authorityTable(int kind);
// The error-list number of a detail table (1 for A to 6 for F); 0 for table 1 and the cover.
int errorListNumber(int kind);

struct AuthorityOptions
{
    int kind = kSummaryTable;
    QString custId;              // the case's customer; table 1 only
    bool resultIsGood = false;   // every non-blank grade of A, C, E and F prints "G"
    int sortType = 1;            // 1: the case's test place; 2: the places of the tree, a page each
    bool showTransformers = false; // table 1 lists the case's transformers in trRemark
};

struct AuthorityBuild
{
    QString layout;
    QString pdfName;
    int pages = 0;            // the records of PrintWork
    int lastCt = 0;           // the last sequence number given
    QString testDateTerm;     // the test date text of the tables
    QString trRemark;         // table 1's transformer list
    // The layout name, a carriage return and the PDF file name.
    QString text() const { return layout + u'\r' + pdfName; }
};

// Builds PrintWork for the table of options.kind and leaves it open, standing on its first
// record. T_MAIN comes back without a filter and in its previous order. Missing detail rows give
// empty cells; a table without rows gives an empty PrintWork. Fails (PrintWork closed) when a
// needed table is not open, PrintWork is already open or a row cannot be written.
[[nodiscard]] base::Result<AuthorityBuild> buildAuthorityTable(db::DataSession &s, const AuthorityOptions &options);

// Numbers the items of the case in tree order (common::SetOrder1: order1 and order2) with the
// detail cursors let go of T_MAIN meanwhile and related again after. Fails when the cursors are
// not open or the relations cannot be made again.
[[nodiscard]] base::Status numberItems(db::DataSession &s);

// The test date text: sort 1 projects.fchk_date, or fill_date when it is empty (yyyy/MM/dd);
// sort 2 the earliest and the latest test date of T_MAIN joined by " ～ " (one date when they are
// equal, empty when no item has one).
QString testDateTerm(db::DataSession &s, int sortType);

// Table 1's transformer list (T_TR stood on each item in turn): the type 7 items with a rating, grouped by rating text (ascending)
// and by their own phase mark ("1ψ " when one of r_cal, s_cal, t_cal is 0, else "3ψ "), each group
// mark + rating + " x " + count, the groups joined by ", ".
QString transformerRemark(db::DataSession &s);

} // namespace reports
