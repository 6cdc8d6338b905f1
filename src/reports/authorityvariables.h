#pragma once

#include <QString>
#include <QStringList>

namespace db { class DataSession; }
namespace expr { class Registry; }
namespace report { class Globals; }

// The report variables that the layouts of the power-company and authority tables read beside
// their PrintWork. One routine sets them all; the callers differ only in the listing, the cut
// widths and the periodic test date they hand in.
namespace reports {

// The listed tables of a page count: per listed table its line, its six error lines and its
// page text ("頁次:2-4  序:12").
struct AuthorityListing
{
    QStringList docs;     // "(一)A表：高壓直流耐壓絕緣檢測記錄表" …, at most six
    QStringList errors;   // six lines per listed table, missing ones empty
    QStringList pgct;     // one per listed table
};

// The byte widths of the first lines of the cut texts.
struct CutWidths
{
    int customer = 22;
    int tPlace = 18;
    int tester = 14;
    int tester2 = 6;
};

struct AuthorityPrint
{
    QString letter;            // the printed table's letter: "1", "A" … "F", "0"
    QString custId;            // the case's customer
    int printSq = 1;           // 1 列印序列數量, 2 只印頁次, 3 都不印
    int sortType = 1;
    bool isShowTr = false;
    bool resultIsGood = false; // the error lines are all empty
    int beginPage = 0;         // pages printed before the table
    QString testDateTerm;
    QString trRemark;
    bool fchkFromBDate = false; // fchk_date is projects.b_date (the dialog under sort 2)
    CutWidths widths;
};

// The listed line of a table: "(" + the numeral of its place (from 1) + ")" + its caption with
// ":" replaced by "表：".
QString listedLine(int position, const QString &caption);
// The page text of a listed table: "頁次:" + first [+ "-" + last] + "  序:" + lastCt; "頁次:0  序:0"
// for a table without pages.
QString pageText(int firstPage, int pages, int lastCt);

// Sets arr_docs, arr_err, arr_pgct, have_error, begin_page, test_date_term, tr_remark,
// is_show_tr, print_sq, sort_type, fill_date, fchk_date, the cut lines customer_l1/2,
// t_place_l1/2, tester_l1/2, tester2_l1/2, remark (the instruments of the table's family), id
// and p_stamp_chk_co from the session's projects row, the customer's row, tb_co and equipment.
// A table that is not open leaves its values empty.
void setAuthorityVariables(report::Globals &globals, db::DataSession &s, const AuthorityListing &listing,
                           const AuthorityPrint &print);
// Removes what setAuthorityVariables set, is_show_tr aside.
void releaseAuthorityVariables(report::Globals &globals);

// The stamp of the tables: empty when projects.prt_s_x is 0; else logo_co_s (prt_s_x_tp 2) or
// logo_chk_s of the tb_co row whose name is the customer's t_tm, trimmed.
QString tableStamp(db::DataSession &s, const QString &custId);

// Registers every procedure the tables' layouts call (cells, page texts, grades, pictures, the
// tree and the judgement library) with registry; the program does this at start.
void registerAuthorityLayoutFunctions(expr::Registry &registry);

} // namespace reports
