#pragma once

#include "db/order.h"
#include "db/value.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace db {

class DataSession;
class Table;

// Query helpers over tables. Every one reads the visible rows of its sources (their order,
// filter, scope, hidden deleted rows), keeps the sources' positions, and makes its result a
// new cursor of the session (an alias in use is replaced). nullptr with *err on failure.

struct SelectOptions
{
    QStringList fields;    // result columns (all when empty)
    KeyFunction orderBy;   // result row order (source order when empty)
    bool descending = false;
};

// The rows of src that pred accepts (every row when pred is empty).
[[nodiscard]] Table *selectInto(DataSession &session, const QString &alias, Table &src, const RowPredicate &pred,
                  const SelectOptions &options = {}, QString *err = nullptr);

// The distinct values of a field, ascending by value (text by its stored bytes).
QList<Value> distinctValues(Table &src, const QString &field, const RowPredicate &pred = {});

enum class Aggregate { Count, Sum, Max, Min };
struct AggregateSpec
{
    Aggregate kind;
    QString field;  // ignored for Count
    QString as;     // result column; default CNT, SUM_x, MAX_x, MIN_x (10 characters at most)
};

// One row per distinct combination of groupFields (ascending), with the group fields as in
// src followed by the aggregates: Count N(10), Sum N(w + 4, d) of the field's width w and
// decimals d (at most 20), Max/Min of the field's own type. Blank numbers count as 0.
[[nodiscard]] Table *groupInto(DataSession &session, const QString &alias, Table &src, const QStringList &groupFields,
                 const QList<AggregateSpec> &aggregates, const RowPredicate &pred = {},
                 QString *err = nullptr);

struct JoinOptions
{
    QStringList leftFields;  // all when empty
    QStringList rightFields; // all when empty; a name the left side already has is dropped
    bool leftOuter = false;  // keep left rows without a match (right fields empty)
};

// Pairs every left row with each right row of the same key (left order, then right order).
[[nodiscard]] Table *joinInto(DataSession &session, const QString &alias, Table &left, const KeyFunction &leftKey,
                Table &right, const KeyFunction &rightKey, const JoinOptions &options = {},
                QString *err = nullptr);

// The number of visible rows of src that pred accepts.
int countRows(Table &src, const RowPredicate &pred = {});

} // namespace db
