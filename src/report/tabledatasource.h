#pragma once

#include "report/datasource.h"

namespace db { class DataSession; class Table; }

namespace report {

// The rows of an open table of a data session as a report sees them: the table's own
// order, filter and scope drive the walk; fields of the session's other open tables are
// reachable by their alias (as T_MAIN's while PrintWork prints). The session and its tables
// outlive the source; the record pointer of the driving table moves with the report.
class TableDataSource final : public DataSource
{
public:
    TableDataSource(db::DataSession &session, const QString &alias);

    bool isValid() const { return m_table != nullptr; }
    db::Table *table() const { return m_table; }

    bool first() override;
    bool next() override;
    bool eof() const override;
    int count() const override;
    int recno() const override;
    bool go(int recno) override;
    std::optional<db::Value> value(const QString &alias, const QString &name) const override;
    bool setValue(const QString &alias, const QString &name, const db::Value &v) override;

private:
    db::Table *tableFor(const QString &alias) const;

    db::DataSession &m_session;
    db::Table *m_table = nullptr;
};

} // namespace report
