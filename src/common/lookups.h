#pragma once

#include "base/result.h"
#include "db/session.h"
#include "db/value.h"

#include <QDate>
#include <QString>

#include <functional>

namespace expr { class CallArgs; class Registry; }

// Lookups of names, addresses, lists of names and yes/no answers in the shared tables, for
// screens, filter conditions and layouts. Two ways of reaching a table:
// - "opens": the procedure opens the table of the lookup data folder shared and read-only
//   under a free alias, closes it again and restores the caller's current table and record;
// - "in the caller": the table is open in the session under the stated alias; the procedure
//   moves in it and puts its record and the session's current table back.
// A missing table or row gives the empty result (blank text, 0, false, the empty date).
namespace common {

// The data folder of the tables the lookups open themselves (TablesDir). Empty: none.
void setLookupDataFolder(const QString &folder);
QString lookupDataFolder();

// The file of table name (any case, ".dbf") in folder; empty when absent.
QString dataTableFile(const QString &folder, const QString &name);

// A table of the lookup data folder opened shared and read-only under a free alias for the
// life of this object; the caller's current table and its record are restored afterwards.
class OwnOpening
{
public:
    OwnOpening(db::DataSession &session, const QString &name, bool writable = false);
    ~OwnOpening();
    OwnOpening(const OwnOpening &) = delete;
    OwnOpening &operator=(const OwnOpening &) = delete;
    db::Table *table() const { return m_table; }   // null when the table cannot be opened
    const QString &error() const { return m_error; }

private:
    db::SelectGuard m_restore;   // destroyed last: after the table is closed
    db::DataSession &m_session;
    QString m_alias;
    QString m_error;
    db::Table *m_table = nullptr;
};

// --- companies ------------------------------------------------------------------------------

// `name` (as stored) of the first tb_co row (in the caller) whose p_no2 begins with pno2;
// blanks of the field's width when none.
QString GetCoName(db::DataSession &s, const QString &pno2);
// Leaves tb_co (in the caller) on that company, at its end when none.
void SetCo(db::DataSession &s, const QString &pno2);
// Opens tb_co. "" for an empty pno2; else, of the company with exactly that number, the
// trimmed name, or the value of field as stored; an empty text when none.
db::Value GetCoNameByPno2(db::DataSession &s, const QString &pno2, const QString &field = QString());
// Opens tb_co: the trimmed address of that company; "" when none.
QString GetCoAddrByPno2(db::DataSession &s, const QString &pno2);
// Opens customer, then tb_co: `name` as stored of the customer's company; "" when none.
QString get_co_by_cust_id(db::DataSession &s, const QString &custId);
// Opens customer, then tb_co: the contact line of the customer's company; "" when none.
QString get_co_info_by_cust_id(db::DataSession &s, const QString &custId);
// The contact line of a company from its fields (each trimmed here).
QString coContactLine(const QString &tel1, const QString &tel2, const QString &tel3,
                      const QString &fax, const QString &email, const QString &address);
// Opens customer, then tb_co: the customer's t_tm_addr trimmed, else the trimmed address of
// the company named name (both trimmed); "" when none.
QString GetXTmAddr(db::DataSession &s, const QString &name, const QString &custId);
// Opens staffs: the technician's address as stored; blanks of its width when none.
QString Get_staffs_address(db::DataSession &s, const QString &staffsId);

// --- employees and staff links -------------------------------------------------------------

// Names (trimmed) of the employees linked to owner by a link whose type begins with type
// (empty: every type), in the order of the link rows, joined by "、"; links to employees that
// no longer exist are skipped. quo_emps and employee in the caller. "" for an empty owner.
QString GetStaffNames(db::DataSession &s, const QString &owner, const QString &type);
// The same, opening employee and quo_emps.
QString get_emp_names(db::DataSession &s, const QString &owner, const QString &type);
// Opens employee: the trimmed emp_name; "" for an empty id or none.
QString get_emp_name(db::DataSession &s, const QString &empId);
// True when quo_emps (in the caller) holds a link owner-employee whose type begins with type.
bool ChkQuoEmps(db::DataSession &s, const QString &owner, const QString &empId, const QString &type);
// Opens quo_emps for writing and appends a copy of every link of oldOwner whose type begins
// with type (empty: all), owner replaced by newOwner. Fails when the table cannot be opened
// or a row cannot be written.
base::Status CopyEmps(db::DataSession &s, const QString &oldOwner, const QString &type,
                      const QString &newOwner);
// Names of the visit's staff (staffTable in the caller, empty: tmp_person) read from
// tmp_employee (else employee) in the caller, joined by ", ", padded or cut to 100 bytes.
QString get_checkers(db::DataSession &s, const QString &visitId, const QString &staffTable = QString());
// Opens c_person and employee: the visit's staff names joined by "、".
QString get_checker_names(db::DataSession &s, const QString &visitId);
// Each name of the visit's staff once, in name order, joined by "、"; both tables in the caller.
QString get_checker_names_x(db::DataSession &s, const QString &visitId, const QString &staffTable,
                            const QString &employeeTable);
// True when tmp_person (in the caller) holds that visit and employee.
bool ChkPerson(db::DataSession &s, const QString &visitId, const QString &empId);

// --- quotations, cases and visits -----------------------------------------------------------

// dw_invoice in the caller, over the quotation's rows with an invoice number: the numbers
// trimmed, ascending, joined by one blank, padded or cut to 100 bytes.
QString get_inv_nos(db::DataSession &s, const QString &quoId);
// The sum of their amount; 0 when none.
double get_inv_total(db::DataSession &s, const QString &quoId);
// The latest of their dates; the empty date when none.
QDate get_inv_date(db::DataSession &s, const QString &quoId);
// dw_finish in the caller: trimmed items of the quotation in date_tw order, joined by CR LF.
QString GetFinishItems(db::DataSession &s, const QString &quoId);
// Opens equipment: trimmed names of the first 6 (2 for "F") instruments of that letter (upper
// case) whose id occurs in ids, in table order, joined by CR LF.
QString GetEquipment(db::DataSession &s, const QString &letter, const QString &ids);
// True when events (in the caller) holds a report of the customer.
bool HaveEvent(db::DataSession &s, const QString &custId);
// stations in the caller: s_name as stored of the visit's station; blanks when none.
QString GetStationName(db::DataSession &s, const QString &visitId, const QString &stationNo);
// The code digit, or with wantName the name, of the entry with that letter in the set of the
// patrol sheet kind (0 read as 1); "" when the letter is not in the set.
QString GetCheckTypeNo(int sheetCt, const QString &letter, bool wantName);
// The first text, then CR LF and each later text that is not empty, doubled line breaks made
// single, padded with blanks to 1024 characters.
QString get_proposal(const QString &a, const QString &h, const QString &l, const QString &e);
// The piece of the item number at that level followed by "."; "" for level 0 or below.
QString CutItemNoToLevel(const QString &itemNo, int level);
// A literal of the expression language that evaluates to exactly text.
QString Qs(const QString &text);

// --- helpers of the procedures that read rows ------------------------------------------------

// The text of field on the current row without trailing blanks (the way keys compare).
QString keyText(const db::Table *t, const QString &field);
// True when field, without trailing blanks, equals key without trailing blanks.
bool keyEquals(const db::Table *t, const QString &field, const QString &key);
// Argument i of a call as text ("" for a missing one) and as a whole number.
QString argText(expr::CallArgs &a, int i);
int argWhole(expr::CallArgs &a, int i);
// A registered function that works on the data session of the call (layoutSession); the call
// fails when there is none.
std::function<db::Value(expr::CallArgs &)> onLayoutSession(
    std::function<db::Value(db::DataSession &, expr::CallArgs &)> fn);

// Registers every lookup that returns a value under its name; those that reach tables use the
// session of the context (see layoutSession).
void registerLookupFunctions(expr::Registry &registry);

} // namespace common
