#pragma once

#include "base/result.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <utility>

namespace db { class DataSession; }

// The rows of the quotation statistics and dispatch printouts: the choice of the quotations
// for each of the eight kinds, the print cursor PrintWork with each kind's fields in each
// kind's order, and the company totals q_sum of kinds 7 and 8.
namespace sales {

// The caption and layout name of a kind (1 to 8).
QString quotationPrintCaption(int kind);
QString quotationPrintLayout(int kind);

// The criteria captions of a kind (2 to 8): the sort options shown, the captions of data
// options 2 and 3, the period's label, and the sort option chosen by the kind itself (0: none).
struct QuotationPrintCriteria
{
    QStringList sorts;
    QString data2;
    QString data3;
    QString periodLabel;
    int forcedSort = 0;
};
QuotationPrintCriteria quotationPrintCriteria(int kind);

// What the dialog and the quotation screen hold when a list is made.
struct QuotationPrintChoice
{
    int kind = 1;
    int sort = 1;               // 1 to 3; one that the kind hides counts as 1
    int data = 1;               // 1 全部, 2 and 3 by kind
    QString salesEmpId;         // empty: every salesperson
    bool onlyCustomer = false;
    QString selectedCustId;
    QDate from;                 // empty: no bound
    QDate to;
    // Kind 1: the quotation screen's list in its order, each id with its selection.
    QList<std::pair<QString, bool>> listed;
};

// Builds PrintWork (and q_sum for kinds 7 and 8, PrintWork related to it by co_name) in s from
// the session's open quotation, customer, dw_finish, dw_invoice and quo_emps; sumByCompany is
// the setting q_sum_by_c. The number of rows of PrintWork. The caller's current table is
// current again afterwards.
[[nodiscard]] base::Result<int> buildQuotationPrint(db::DataSession &s, const QuotationPrintChoice &choice,
                                                    bool sumByCompany);
// Closes PrintWork and q_sum.
void closeQuotationPrint(db::DataSession &s);

} // namespace sales

namespace sales {

// What the printouts read of the quotation screen.
class QuotationPrintSource
{
public:
    virtual ~QuotationPrintSource() = default;
    // The list's quotations in list order, each with its selection.
    virtual QList<std::pair<QString, bool>> listedQuotations() const = 0;
    // The customer of the quotation last clicked in the list.
    virtual QString selected_cust_id() const = 0;
    // The list's filter period.
    virtual QDate b_date() const = 0;
    virtual QDate e_date() const = 0;
    // The screen's open tables.
    virtual db::DataSession &quotationSession() = 0;
};

} // namespace sales
