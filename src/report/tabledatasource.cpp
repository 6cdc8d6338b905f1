#include "report/tabledatasource.h"

#include "db/query.h"
#include "db/session.h"

namespace report {

TableDataSource::TableDataSource(db::DataSession &session, const QString &alias)
    : m_session(session), m_table(session.table(alias))
{
}

bool TableDataSource::first()
{
    return m_table && m_table->goTop();
}

bool TableDataSource::next()
{
    if (!m_table || m_table->eof()) return false;
    m_table->skip(1);
    return !m_table->eof();
}

bool TableDataSource::eof() const
{
    return !m_table || m_table->eof();
}

int TableDataSource::count() const
{
    if (!m_table) return 0;
    // Counting walks the table; the caller's row stays where it was.
    const int here = m_table->recno();
    const bool atEnd = m_table->eof();
    const int n = db::countRows(*m_table);
    if (atEnd) {
        m_table->goBottom();
        m_table->skip(1);
    } else {
        m_table->goTo(here);
    }
    return n;
}

int TableDataSource::recno() const
{
    return m_table ? m_table->recno() : 0;
}

bool TableDataSource::go(int recno)
{
    if (!m_table) return false;
    if (recno > m_table->recordCount()) {
        // Past the end: stand at EOF as the walk left it.
        m_table->goBottom();
        m_table->skip(1);
        return false;
    }
    return m_table->goTo(recno);
}

db::Table *TableDataSource::tableFor(const QString &alias) const
{
    if (alias.isEmpty()) return m_table;
    return m_session.table(alias);
}

std::optional<db::Value> TableDataSource::value(const QString &alias, const QString &name) const
{
    db::Table *t = tableFor(alias);
    if (!t) return std::nullopt;
    const int i = t->fieldIndex(name);
    if (i < 0) return std::nullopt;
    return t->value(i);
}

bool TableDataSource::setValue(const QString &alias, const QString &name, const db::Value &v)
{
    db::Table *t = tableFor(alias);
    if (!t || t->eof()) return false;
    const int i = t->fieldIndex(name);
    return i >= 0 && t->setValue(i, v);
}

} // namespace report
