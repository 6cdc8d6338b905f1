#pragma once

#include "catalog/catalog.h"
#include "catalog/templatewriter.h"
#include "common/lookups.h"
#include "common/treehelpers.h"
#include "db/session.h"
#include "db/table.h"
#include "expr/mapcontext.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <initializer_list>
#include <map>
#include <ostream>
#include <string>
#include <utility>

namespace commonTest {

using Row = QList<std::pair<QString, db::Value>>;

// A data folder of catalogue tables made in a temporary folder, installed as the lookup data
// folder while it lives.
class DataFolder
{
public:
    DataFolder() { common::setLookupDataFolder(m_dir.path()); }
    ~DataFolder() { common::setLookupDataFolder(QString()); }

    QString path() const { return m_dir.path(); }

    // Writes the catalogue's table with these rows only; success, or why not.
    [[nodiscard]] ::testing::AssertionResult table(const char *name, const QList<Row> &rows)
    {
        QString err;
        const catalog::TableDef *def = catalog::Catalog::instance().table(QLatin1String(name));
        if (!def || !catalog::writeTable(*def, m_dir.path(), &err))
            return ::testing::AssertionFailure() << name << ": " << err.toStdString();
        db::DataSession s;
        db::OpenOptions exclusive;
        exclusive.exclusive = true;
        db::Table *t = s.open(common::dataTableFile(m_dir.path(), QLatin1String(name)), QString(), &err, exclusive);
        if (!t)
            return ::testing::AssertionFailure() << name << ": " << err.toStdString();
        if (!t->zap())
            return ::testing::AssertionFailure() << name << ": " << t->lastError().toStdString();
        for (const Row &r : rows)
            if (!t->appendValues(r))
                return ::testing::AssertionFailure() << name << ": " << t->lastError().toStdString();
        return ::testing::AssertionSuccess();
    }

    // Opens the folder's table in s under alias (the table's name when empty).
    db::Table *open(db::DataSession &s, const char *name, const char *alias = "") const
    {
        QString err;
        return s.open(common::dataTableFile(m_dir.path(), QLatin1String(name)), QLatin1String(alias), &err);
    }

private:
    QTemporaryDir m_dir;
};

// An in-memory cursor with the catalogue layout of table, under alias, holding rows.
inline db::Table *cursor(db::DataSession &s, const char *table, const char *alias, const QList<Row> &rows)
{
    const catalog::TableDef *def = catalog::Catalog::instance().table(QLatin1String(table));
    if (!def)
        return nullptr;
    db::Table *t = s.createCursor(QLatin1String(alias), def->structure());
    for (const Row &r : rows)
        if (!t || !t->appendValues(r))
            return nullptr;
    return t;
}

// The record (0 at the end) of every open table and the current alias of a session.
struct SessionState
{
    QString current;
    std::map<std::string, int> records;
    bool operator==(const SessionState &) const = default;
};

inline SessionState stateOf(const db::DataSession &s)
{
    SessionState st;
    st.current = s.current() ? s.current()->alias() : QString();
    for (const QString &alias : s.aliases()) {
        const db::Table *t = s.table(alias);
        st.records[alias.toLower().toStdString()] = t->eof() ? 0 : t->recno();
    }
    return st;
}

inline std::ostream &operator<<(std::ostream &os, const SessionState &st)
{
    os << "current " << st.current.toStdString() << ":";
    for (const auto &[alias, recno] : st.records)
        os << " " << alias << "@" << recno;
    return os;
}

// A context that hands the layout functions the session.
class SessionContext final : public expr::MapContext, public common::TreeSessionSource
{
public:
    explicit SessionContext(db::DataSession &s) : m_s(s) {}
    db::DataSession *treeSession() override { return &m_s; }

private:
    db::DataSession &m_s;
};

} // namespace commonTest
