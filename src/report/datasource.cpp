#include "report/datasource.h"

namespace report {

MemoryDataSource::MemoryDataSource(const QString &alias, const QStringList &fields)
    : m_alias(alias), m_fields(fields)
{
}

void MemoryDataSource::append(const QList<db::Value> &row)
{
    QList<db::Value> r = row.mid(0, m_fields.size());
    r.resize(m_fields.size());
    m_rows.append(r);
}

bool MemoryDataSource::first()
{
    m_pos = 0;
    return !m_rows.isEmpty();
}

bool MemoryDataSource::next()
{
    if (m_pos < m_rows.size()) ++m_pos;
    return m_pos < m_rows.size();
}

bool MemoryDataSource::go(int recno)
{
    if (recno < 1 || recno > m_rows.size() + 1) return false;
    m_pos = recno - 1;
    return !eof();
}

int MemoryDataSource::column(const QString &alias, const QString &name) const
{
    if (!alias.isEmpty() && alias.compare(m_alias, Qt::CaseInsensitive) != 0) return -1;
    for (int i = 0; i < m_fields.size(); ++i)
        if (m_fields[i].compare(name, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

std::optional<db::Value> MemoryDataSource::value(const QString &alias, const QString &name) const
{
    const int c = column(alias, name);
    if (c < 0) return std::nullopt;
    if (eof()) return db::Value();                 // past the end every field reads empty
    return m_rows.at(m_pos).at(c);
}

bool MemoryDataSource::setValue(const QString &alias, const QString &name, const db::Value &v)
{
    const int c = column(alias, name);
    if (c < 0 || eof()) return false;
    m_rows[m_pos][c] = v;
    return true;
}

} // namespace report
