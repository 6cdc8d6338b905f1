#pragma once

#include "db/value.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace db {
class DataSession;
class Table;
}

namespace frame {

// The tables of one data folder as the check and its migrations use them: a table already
// open in the session under its name is used as it is; otherwise name.dbf of the folder is
// opened shared under that name with the catalogue's tags, and closed again when this object
// goes. The session's current table is restored then too.
class FolderTables
{
public:
    FolderTables(db::DataSession &session, const QString &dir);
    ~FolderTables();
    FolderTables(const FolderTables &) = delete;
    FolderTables &operator=(const FolderTables &) = delete;

    // The table, or null with the failure recorded (missing file, open failure).
    db::Table *get(const QString &name, bool readOnly = false);
    // Like get, but a table the folder does not hold gives null and records nothing.
    db::Table *optional(const QString &name, bool readOnly = false);

    db::DataSession &session() { return m_session; }
    const QString &dir() const { return m_dir; }
    // Records a failure (the first one is kept for error()); always false.
    bool fail(const QString &text);
    bool failed() const { return !m_error.isEmpty(); }
    const QString &error() const { return m_error; }

private:
    db::Table *open(const QString &name, bool readOnly, bool required);

    db::DataSession &m_session;
    QString m_dir;
    QStringList m_opened;
    QString m_previous;
    QString m_error;
};

// Calls fn on every visible row of t in its present order, record order when it has none;
// stops at the first false. The table's order is kept. False when fn stopped it.
bool forEachRow(db::Table &t, const std::function<bool()> &fn);

// The field's value of the current row; a field the table lacks gives Null.
db::Value fieldOf(const db::Table &t, const QString &field);
// The text of a field with trailing blanks removed; empty when the table lacks it.
QString textOf(const db::Table &t, const QString &field);
// Sets a field of the current row, or records the table's error in tables.
bool setField(FolderTables &tables, db::Table &t, const QList<std::pair<QString, db::Value>> &values);

} // namespace frame
