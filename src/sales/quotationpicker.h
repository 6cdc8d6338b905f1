#pragma once

#include "base/result.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

namespace db { class Table; }

// The search of the quotation picker: quotations joined with their customers.
namespace sales {

// The typed search texts; an empty one holds no condition.
struct QuotationSearch
{
    QString quoNo;     // equals quo_no, trailing blanks aside
    QString custNo;    // equals cust_no, trailing blanks aside
    QString name;      // trimmed, contained in the customer's name or short name
    bool isEmpty() const;
};

struct PickedQuotation
{
    QString quoId;
    QDate quoDate;
    QString quoNo;
    QString desc;
    QString custId;
    QString custNo;
    QString customer;
    // The list's columns: yyyy/MM/dd, number, name, customer number and name joined by a blank.
    QStringList columns() const;
};

// The visible quotations (in record order) whose customer exists in customers and that meet
// every condition of search. Both tables keep their positions.
QList<PickedQuotation> findQuotations(db::Table &quotations, db::Table &customers, const QuotationSearch &search);

} // namespace sales
