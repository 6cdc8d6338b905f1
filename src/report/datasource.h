#pragma once

#include "db/value.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace report {

// The rows a report walks: a cursor with a record pointer. Record numbers start at 1;
// after the last row eof() is true and recno() is count() + 1.
class DataSource
{
public:
    virtual ~DataSource() = default;
    virtual bool first() = 0;                      // false when there is no row
    virtual bool next() = 0;                       // false when it moved past the last row
    virtual bool eof() const = 0;
    virtual int count() const = 0;
    virtual int recno() const = 0;
    // Moves to the row of that record number (as recno() gave it); false when there is none.
    virtual bool go(int recno) = 0;
    // The field of the current row; alias empty: the driving cursor. nullopt: no such field.
    virtual std::optional<db::Value> value(const QString &alias, const QString &name) const = 0;
    // Stores into a field of the current row; false when the field or the row is missing.
    virtual bool setValue(const QString &alias, const QString &name, const db::Value &v)
    { return false; }
};

// An in-memory cursor: named fields, rows of values. Its own alias and the empty alias
// both name it; field names compare case-insensitively.
class MemoryDataSource final : public DataSource
{
public:
    MemoryDataSource(const QString &alias, const QStringList &fields);
    void append(const QList<db::Value> &row);     // padded or cut to the field count
    QString alias() const { return m_alias; }
    const QList<db::Value> &row(int index) const { return m_rows.at(index); }

    bool first() override;
    bool next() override;
    bool eof() const override { return m_pos >= m_rows.size(); }
    int count() const override { return int(m_rows.size()); }
    int recno() const override { return m_pos + 1; }
    bool go(int recno) override;
    std::optional<db::Value> value(const QString &alias, const QString &name) const override;
    bool setValue(const QString &alias, const QString &name, const db::Value &v) override;

private:
    int column(const QString &alias, const QString &name) const;
    QString m_alias;
    QStringList m_fields;
    QList<QList<db::Value>> m_rows;
    int m_pos = 0;
};

} // namespace report
