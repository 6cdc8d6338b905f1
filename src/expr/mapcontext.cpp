#include "expr/mapcontext.h"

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

} // namespace expr
