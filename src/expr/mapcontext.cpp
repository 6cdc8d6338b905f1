#include "expr/mapcontext.h"

#include <algorithm>

namespace expr {

void MapContext::setRow(const QString &alias, const QHash<QString, Value> &fields)
{
    QHash<QString, Value> row;
    for (auto it = fields.begin(); it != fields.end(); ++it) row.insert(it.key().toLower(), it.value());
    m_rows.insert(alias.toLower(), row);
}

std::optional<Value> MapContext::field(const QString &alias, const QString &name)
{
    auto r = m_rows.constFind(alias.isEmpty() ? m_current : alias.toLower());
    if (r == m_rows.constEnd()) return std::nullopt;
    auto f = r->constFind(name.toLower());
    if (f == r->constEnd()) return std::nullopt;
    return *f;
}

std::optional<Value> MapContext::variable(const QString &name)
{
    auto it = m_vars.constFind(name.toLower());
    if (it == m_vars.constEnd()) return std::nullopt;
    return *it;
}

bool MapContext::setVariable(const QString &name, const Value &v)
{
    m_vars.insert(name.toLower(), v);
    return true;
}

bool MapContext::setField(const QString &alias, const QString &name, const Value &v)
{
    auto r = m_rows.find(alias.isEmpty() ? m_current : alias.toLower());
    if (r == m_rows.end() || !r->contains(name.toLower())) return false;
    r->insert(name.toLower(), v);
    return true;
}

void MapContext::setArray(const QString &name, const QList<Value> &elements, int cols)
{
    m_arrays.insert(name.toLower(), ArrayValues{elements, cols});
}

void MapContext::setTableState(const QString &alias, int recno, int reccount, bool eof)
{
    m_tables.insert(alias.isEmpty() ? m_current : alias.toLower(), TableState{recno, reccount, eof});
}

MapContext::TableState MapContext::state(const QString &alias) const
{
    return m_tables.value(alias.isEmpty() ? m_current : alias.toLower());
}

std::optional<Value> ArrayValues::at(int row, int col) const
{
    if (row < 1) return std::nullopt;
    if ((cols == 0 && col != 0) || (cols > 0 && (col < 1 || col > cols))) return std::nullopt;
    const qsizetype i = qsizetype(row - 1) * std::max(cols, 1) + (cols ? col - 1 : 0);
    if (i >= elements.size()) return std::nullopt;
    return elements[i];
}

std::optional<Value> MapContext::element(const QString &name, int row, int col)
{
    auto it = m_arrays.constFind(name.toLower());
    if (it == m_arrays.constEnd()) return std::nullopt;
    return it->at(row, col);
}

} // namespace expr
