#pragma once

#include "db/value.h"

#include <QDate>
#include <QString>
#include <QStringList>

namespace db { class Table; }

// The customer record (`customer`, one row per electricity site): its defaults, the copy
// rules between its fields, the technician link, its bit sets and derived values. Every
// procedure works on the current row of a table opened by the caller, which may buffer it.
namespace cases {

// Texts a new customer starts with.
QString defaultCustomerName(); // "未命名"
QString defaultEqs();          // the two protective-equipment lines joined by CR LF
QString defaultLicenceNo();    // "經能電技中字第000000號"

// Staff link types of a customer's `quo_emps` rows (`quo_id` holds the `cust_id`).
inline constexpr char16_t kStaffSales[] = u"C";  // sales staff, edited in the customer editor
inline constexpr char16_t kStaffArea[] = u"A";   // area contact, edited in the price calculation
inline constexpr char16_t kStaffPatrol[] = u"K"; // patrol staff, edited in the patrol screen

// The company of a new customer: selectedPNo2 (the company of the customer selected in the
// manager) unless blank, else the `p_no2` of the first company of tbco (record order, deleted
// rows left out), else "" (also for a null tbco). tbco's position is kept.
QString defaultCompany(const QString &selectedPNo2, db::Table *tbco);

// Appends a customer row with id (a new record id when empty), `customer` "未命名", the
// default `eqs` and `p_no`, and `p_no2` = pNo2, and stands on it. Returns the id; empty
// with the table's error when the row cannot be added.
QString appendNewCustomer(db::Table &customer, const QString &id, const QString &pNo2);
// The row the customer editor opens: stands on the customer row of id (deleted rows left out);
// when there is none (id empty for a new customer, or a row deleted meanwhile) appends one
// with id (a new record id when empty) and the new-customer defaults, its company chosen by
// defaultCompany(selectedPNo2, tbco). Returns the id with *created telling whether the row was
// added; empty with the table's error on failure.
QString openCustomerRow(db::Table &customer, const QString &id, const QString &selectedPNo2,
                        db::Table *tbco, bool *created = nullptr);
// Appends the row a collector visit of an unknown site makes: only a new id and `t_no`.
// Returns the id; empty on failure.
QString appendSiteStub(db::Table &customer, const QString &tNo);

// The copy rules of the customer editor, run after field of the current row was edited from
// the value before: a changed `customer` goes into `place` and a changed `address` into
// `u_address` while the target is blank; a changed `tel_1`, `tel_2` or `fax` always replaces
// `tel_3`, `tel_4` or `fax2`. An unchanged value copies nothing. Returns the fields written.
QStringList applyCustomerCopyRules(db::Table &customer, const QString &field, const db::Value &before);

enum class TechnicianLink {
    NoName,   // t_tm is blank: nothing linked, staffs_id and t_tm_addr kept
    Linked,   // a technician matched: its id and address copied
    NotFound, // no technician matched: staffs_id and t_tm_addr kept
    Failed    // the row could not be written: customer.lastError() tells why
};
// The technician lookup: `t_tm` of the current customer row, trailing blanks removed and cut
// to the width of `staffs.name` without splitting a character, is looked for as the beginning
// of a name among all rows of staffs (every company, deleted rows left out, record order);
// the first match gives `staffs_id` and `t_tm_addr`. staffs' position is kept.
TechnicianLink lookupTechnician(db::Table &customer, db::Table &staffs);

// The licence class read from a licence number text (`p_no`), the words tested in the order
// 初字, 中字, 高字, 初技字, 中技字, 高技字.
enum class LicenceClass { None, Junior, Intermediate, Senior };
LicenceClass licenceClass(const QString &pNo);

// "裝置容量": c_pwr + c_hot + c_ltg + c_eq_kw of the current row; never stored.
double installedLoad(const db::Table &customer);

// True for a patrol cycle code that has a cycle (1 to 8); 0, 9 and others have none.
bool hasCycle(int code);

// The tariff class a calculation works with: `e_type`, 0 taken as 2.
int tariffClass(int eType);

// The calculation period of the price calculation: first ROC year and month, months.
struct PricePeriod
{
    int year = 0;
    int month = 0;
    int months = 0;
};
// The stored period of the current row; when `ep_ms` is 0, today's ROC year and month and 12.
PricePeriod pricePeriod(const db::Table &customer, const QDate &today);

// The case editor's first opening of a case of this customer: when bit 0 of `prt_flag0` is
// clear, sets bits 0 and 1 and returns true (the caller then does its first-time work);
// otherwise changes nothing and returns false. A failed write returns false.
bool markFirstCaseOpening(db::Table &customer);

} // namespace cases
