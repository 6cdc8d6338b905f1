#pragma once

#include "expr/expression.h"

#include <QHash>

namespace expr {

// A context over plain hashes: variables by name and one current row of fields per alias
// (alias "" is the current table). Names compare case-insensitively.
class MapContext : public Context
{
public:
    void setCurrentAlias(const QString &alias) { m_current = alias.toLower(); }
    void setRow(const QString &alias, const QHash<QString, Value> &fields);

    std::optional<Value> field(const QString &alias, const QString &name) override;
    std::optional<Value> variable(const QString &name) override;
    bool setVariable(const QString &name, const Value &v) override;
    bool setField(const QString &alias, const QString &name, const Value &v) override;

    QHash<QString, Value> &variables() { return m_vars; }

private:
    QString m_current;
    QHash<QString, Value> m_vars;                       // lower-case names
    QHash<QString, QHash<QString, Value>> m_rows;       // lower-case alias → lower-case field
};

} // namespace expr
