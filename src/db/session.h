#pragma once

#include "db/table.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace db {

struct OpenOptions
{
    bool exclusive = false; // fails at once when another handle holds the file
    bool readOnly = false;
};

// A private set of open tables: alias → table, the current (selected) table and the
// session settings. Owns its tables; a Table pointer lives until its alias is closed.
class DataSession
{
public:
    DataSession() = default;
    ~DataSession();
    DataSession(const DataSession &) = delete;
    DataSession &operator=(const DataSession &) = delete;

    SessionSettings &settings() { return m_settings; }
    const SessionSettings &settings() const { return m_settings; }

    // Opens a DBF under alias (the file's base name when empty), shared unless asked,
    // with the given tags; it becomes current. An alias in use is closed first. The same
    // file may be open under several aliases. nullptr with *err when it cannot be opened.
    [[nodiscard]] Table *open(const QString &path, const QString &alias, QString *err,
                const OpenOptions &options = {}, const QList<IndexTag> &tags = {});
    // Creates an empty in-memory cursor with these fields and tags; it becomes current.
    // An alias in use is closed first (so creating it again empties it).
    [[nodiscard]] Table *createCursor(const QString &alias, const Structure &s, const QList<IndexTag> &tags = {},
                        QString *err = nullptr);
    // An empty cursor with src's fields (and its tags when withTags).
    [[nodiscard]] Table *createCursorLike(const QString &alias, const Table &src, bool withTags = true,
                            QString *err = nullptr);
    // Adopts a table made elsewhere under alias; it becomes current.
    Table *adopt(std::unique_ptr<Table> table, const QString &alias);

    Table *table(const QString &alias) const; // case-insensitive; nullptr when not open
    bool isOpen(const QString &alias) const { return table(alias) != nullptr; }
    QStringList aliases() const;
    // Closes alias; relations to and from it are dropped. False when it is not open.
    bool close(const QString &alias);
    void closeAll();

    Table *current() const { return m_current; }
    bool select(const QString &alias);   // false (current unchanged) when not open
    void select(Table *table);           // nullptr: no table current
    // An alias not in use: prefix followed by a number.
    QString freeAlias(const QString &prefix = QStringLiteral("_A")) const;

private:
    int indexOf(const QString &alias) const;
    void detach(Table *t);

    SessionSettings m_settings;
    std::vector<std::unique_ptr<Table>> m_tables;
    Table *m_current = nullptr;
};

// Restores the session's current table, and that table's record, when it goes out of scope.
class SelectGuard
{
public:
    explicit SelectGuard(DataSession &session);
    ~SelectGuard();
    SelectGuard(const SelectGuard &) = delete;
    SelectGuard &operator=(const SelectGuard &) = delete;

private:
    DataSession &m_session;
    QString m_alias;
    int m_recno = 0;
    bool m_eof = false;
};

// Compaction of one table: opened exclusively under a free alias, memo file compacted,
// its tags built again, closed. False (silently: *err tells why) when it cannot be had
// exclusively. Rows marked deleted stay.
[[nodiscard]] bool packTable(const QString &path, const QList<IndexTag> &tags, QString *err = nullptr);

struct PackResult
{
    QString path;
    bool ok = false;
    QString error;
};
// Compacts every *.dbf of folder in listing order; progress(position, total) is called
// before each table. tagsFor gives the tags of a table (by file name), may be empty.
[[nodiscard]] QList<PackResult> packFolder(const QString &folder,
                             const std::function<QList<IndexTag>(const QString &fileName)> &tagsFor = {},
                             const std::function<void(int position, int total)> &progress = {});

} // namespace db
