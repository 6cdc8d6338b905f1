#pragma once

#include "expr/expression.h"

#include <QHash>

namespace expr {

// The elements of an array of rows × cols in row order (cols 0: one-dimensional).
struct ArrayValues
{
    QList<Value> elements;
    int cols = 0;
    // Element (row, col), 1-based, col 0 for a one-dimensional array; nullopt outside it.
    std::optional<Value> at(int row, int col) const;
};

// A context over plain hashes: variables by name and one current row of fields per alias
// (alias "" is the current table). Names compare case-insensitively.
class MapContext : public Context
{
public:
    void setCurrentAlias(const QString &alias) { m_current = alias.toLower(); }
    void setRow(const QString &alias, const QHash<QString, Value> &fields);

    // An array of rows × cols elements in row order (cols 0: one-dimensional).
    void setArray(const QString &name, const QList<Value> &elements, int cols = 0);
    // What recno(), reccount() and eof() report for alias ("" the current table).
    void setTableState(const QString &alias, int recno, int reccount, bool eof);
    // Functions to use instead of the global registry (nullptr: the global one).
    void setRegistry(Registry *r) { m_registry = r; }

    std::optional<Value> field(const QString &alias, const QString &name) override;
    std::optional<Value> variable(const QString &name) override;
    bool setVariable(const QString &name, const Value &v) override;
    bool setField(const QString &alias, const QString &name, const Value &v) override;
    int recno(const QString &alias) override { return state(alias).recno; }
    int reccount(const QString &alias) override { return state(alias).reccount; }
    bool eof(const QString &alias) override { return state(alias).eof; }
    Registry &functions() override { return m_registry ? *m_registry : Registry::global(); }
    std::optional<Value> element(const QString &name, int row, int col) override;

    QHash<QString, Value> &variables() { return m_vars; }

private:
    struct TableState { int recno = 0; int reccount = 0; bool eof = true; };
    TableState state(const QString &alias) const;

    QString m_current;
    Registry *m_registry = nullptr;
    QHash<QString, TableState> m_tables;                // lower-case alias
    QHash<QString, ArrayValues> m_arrays;                     // lower-case name
    QHash<QString, Value> m_vars;                       // lower-case names
    QHash<QString, QHash<QString, Value>> m_rows;       // lower-case alias → lower-case field
};

} // namespace expr
