#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace db { class Table; }

// The customer list of the customer and case manager: the quick filter and the rows it lists.
// Typed filter values are compared with the fields as data; no character of them means more.
namespace cases {

// The state choice of the list, numbered as the drop-down list's indexes.
enum class CustomerState { Active = 1, Cancelled = 2, All = 3 };

// The captions of the state choice, index 0 naming state 1: "未解約", "已解約", "全部".
QStringList customerStateCaptions();

struct CustomerFilter
{
    QString custNo;                              // customer number prefix (trimmed before use)
    QString name;                                // contained in the name or the short name
    CustomerState state = CustomerState::Active;
};

// One customer as its row of the list shows it (trailing blanks removed).
struct CustomerListRow
{
    QString key;            // cust_id
    QString text;           // cust_no
    QStringList columns;    // columns 2 to 9: name, site, site telephone, electricity number,
                            // site address, licence number, technician, contract capacity
    QString icon;           // "y" when an electricity-price calculation exists, else "n"
};

// Contract capacity as its column shows it: the whole number (at most ten digits); " " for 0.
QString capacityText(double kw);

// True when the customer meets every condition of filter: cust_no begins with the trimmed
// number text, the trimmed name text occurs in customer or c_alias (case counts), and the
// state matches cancel (0 not cancelled, 1 cancelled). Empty texts set no condition.
bool matchesCustomerFilter(const CustomerFilter &filter, const QString &custNo, const QString &name,
                           const QString &alias, int cancel);
// The same for the current row of a customer table.
bool matchesCustomerFilter(const CustomerFilter &filter, const db::Table &customer);

// The list row of the current row of a customer table.
CustomerListRow customerListRow(const db::Table &customer);

// The customers of dataFolder meeting filter, read shared and read-only in stored order, rows
// marked deleted left out, a repeated cust_id listed once. Empty with *err when the customer
// table cannot be read.
QList<CustomerListRow> searchCustomers(const QString &dataFolder, const CustomerFilter &filter,
                                       QString *err = nullptr);

// The list row of customer custId of dataFolder; nullopt when it is not found.
std::optional<CustomerListRow> readCustomer(const QString &dataFolder, const QString &custId);

} // namespace cases
