#pragma once

#include "base/result.h"
#include "db/value.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace db { class DataSession; class Table; }

// The quotations of the data folder: the list and its conditions, new quotations, copies with
// their estimate files and staff links, deletion with their dispatch and invoice rows, and the
// header fields stored one at a time. The functions work on the tables open in the session
// under their own names (openQuotationTables).
namespace sales {

// Opens quotation, dw_finish, dw_invoice and quo_emps shared for writing, customer (in
// cust_id order), employee, tb_co and tb_dic shared; fails naming the tables missing.
[[nodiscard]] base::Status openQuotationTables(db::DataSession &s, const QString &dataFolder);

// A table of the data folder to open, writable or read-only (shared either way).
struct NamedTable
{
    const char *name;
    bool writable;
};
// Opens the tables (customer in cust_no order when it has that tag); fails with failureTitle
// and the tables that could not be opened, the others staying open.
[[nodiscard]] base::Status openNamedTables(db::DataSession &s, const QString &dataFolder, const QList<NamedTable> &tables,
                                           const QString &failureTitle);

// The conditions of the list; empty values hold no condition.
struct QuotationFilter
{
    QString custId;
    QDate bDate;
    QDate eDate;
    QString sales;      // employee id linked in role "Q"
    QString quoNo;      // the number begins with it
    QString quoDesc;    // the project name contains it
    bool onlyCustomer() const;
};

// yyyy/MM/dd; "" for an empty date.
QString ymd(const QDate &d);
// The window title of the list under f; salesName names f.sales.
QString quotationTitle(const QuotationFilter &f, const QString &salesName);
// The filter dialog's result: the dates as yyyy/MM/dd, the employee id, the number text and
// the name text, joined by carriage returns.
QString filterResult(const QDate &bDate, const QDate &eDate, const QString &sales, const QString &quoNo,
                     const QString &quoDesc);
// Reads a result into f's five values (texts without trailing blanks); false, f untouched, for
// an empty text.
bool readFilterResult(const QString &text, QuotationFilter &f);
// A whole amount with thousands separators; "" for 0.
QString amountText(qint64 amount);

// The invoice kinds in their order: code = position + 1.
QStringList invoiceKinds();

// One entry of the list.
struct QuotationEntry
{
    QString quoId;
    QString custId;
    QDate quoDate;
    QString quoNo;
    QString desc;
    QString custName;
    qint64 amount = 0;
    qint64 amtMeet = 0;
    QDate dateTw;
    bool distributed = false;
    bool approved = false;
    // The columns shown: date, number, name, customer, amount, contracted amount, dispatch date.
    QStringList columns() const;
};

// The setting est_title of the settings row (the lookup data folder); 0 when unknown.
int estTitle(db::DataSession &s);
// The customer's name (estTitle 2) or its site name.
QString customerName(db::DataSession &s, const QString &custId, int estTitle);
// The quotations under f, newest first (date, then number, descending).
[[nodiscard]] base::Result<std::vector<QuotationEntry>> listQuotations(db::DataSession &s, const QuotationFilter &f,
                                                                       int estTitle);
// The entry of one quotation; fails when there is none.
[[nodiscard]] base::Result<QuotationEntry> quotationEntry(db::DataSession &s, const QString &quoId, int estTitle);

// The employees linked to a quotation in role "Q", each once in employee-id order: id, name.
QList<std::pair<QString, QString>> quotationStaff(db::DataSession &s);

// A company of tb_co with its code.
struct Company
{
    QString name;
    QString code;
};
// The companies in row order.
QList<Company> companies(db::DataSession &s);
// The company whose name equals name (trailing blanks aside); nullopt when none.
std::optional<Company> companyNamed(db::DataSession &s, const QString &name);

// The estimate file of a quotation in bomDir (extension "bom" or "prj", any case of the file
// name); "" when absent.
QString estimateFile(const QString &bomDir, const QString &quoId, const QString &ext);

// Makes a quotation of today numbered for the company; the new quo_id.
[[nodiscard]] base::Result<QString> addQuotation(db::DataSession &s, const QString &custId, const Company &company,
                                                 const QDate &today);
// Copies a quotation: customer (custId when given), amount, days, company, name and payment
// terms, a new number of today, its estimate files and all its staff links; everything is
// written or nothing. The new quo_id.
[[nodiscard]] base::Result<QString> copyQuotation(db::DataSession &s, const QString &sourceId,
                                                  const std::optional<QString> &custId, const QDate &today,
                                                  const QString &bomDir);
// Deletes the quotation's dispatch and invoice rows and the row itself, then its estimate
// files; staff links and documents stay. Fails, deleting nothing, when a row cannot be
// written; the value lists the files that could not be removed.
[[nodiscard]] base::Result<QStringList> deleteQuotation(db::DataSession &s, const QString &quoId,
                                                        const QString &bomDir);

// Stores fields of one quotation at once.
[[nodiscard]] base::Status setQuotationValues(db::DataSession &s, const QString &quoId,
                                              const QList<std::pair<QString, db::Value>> &values);
// True when the quoted amount may be typed: it is 0 or was typed before.
bool amountEditable(qint64 amount, int amtInput);
// Stores the contracted amount; 0 is refused while the quotation has a dispatch date.
[[nodiscard]] base::Status setContractAmount(db::DataSession &s, const QString &quoId, qint64 amount);
// Stores the site address, and writes it into the header row of the quotation's estimate
// header file when that exists.
[[nodiscard]] base::Status setSiteAddress(db::DataSession &s, const QString &quoId, const QString &address,
                                          const QString &bomDir);

} // namespace sales
