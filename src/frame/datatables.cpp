#include "frame/datatables.h"

#include "catalog/catalog.h"
#include "catalog/tagadapter.h"
#include "db/session.h"
#include "db/table.h"
#include "frame/datafolder.h"

namespace frame {

FolderTables::FolderTables(db::DataSession &session, const QString &dir) : m_session(session), m_dir(dir)
{
    if (db::Table *t = session.current())
        m_previous = t->alias();
}

FolderTables::~FolderTables()
{
    for (const QString &alias : m_opened)
        m_session.close(alias);
    if (!m_previous.isEmpty())
        m_session.select(m_previous);
}

db::Table *FolderTables::get(const QString &name, bool readOnly)
{
    return open(name, readOnly, true);
}

db::Table *FolderTables::optional(const QString &name, bool readOnly)
{
    return open(name, readOnly, false);
}

bool FolderTables::fail(const QString &text)
{
    if (m_error.isEmpty())
        m_error = text;
    return false;
}

db::Table *FolderTables::open(const QString &name, bool readOnly, bool required)
{
    if (db::Table *t = m_session.table(name))
        return t;
    const QString path = tableFile(m_dir, name);
    if (path.isEmpty()) {
        if (required)
            fail(QStringLiteral("找不到資料表 %1").arg(name));
        return nullptr;
    }
    QList<db::IndexTag> tags;
    if (const catalog::TableDef *def = catalog::Catalog::instance().table(name))
        tags = catalog::indexTags(*def);
    db::OpenOptions options;
    options.readOnly = readOnly;
    QString err;
    db::Table *t = m_session.open(path, name, &err, options, tags);
    if (!t && !tags.isEmpty()) // a table of an older layout may lack a field of a tag
        t = m_session.open(path, name, &err, options);
    if (!t) {
        fail(err);
        return nullptr;
    }
    m_opened.append(name);
    return t;
}

bool forEachRow(db::Table &t, const std::function<bool()> &fn)
{
    for (bool ok = t.goTop(); ok && !t.eof(); ok = t.skip()) {
        if (!fn())
            return false;
    }
    return true;
}

db::Value fieldOf(const db::Table &t, const QString &field)
{
    return t.fieldIndex(field) < 0 ? db::Value() : t.value(field);
}

QString textOf(const db::Table &t, const QString &field)
{
    QString s = fieldOf(t, field).toString();
    qsizetype n = s.size();
    while (n > 0 && s.at(n - 1) == QLatin1Char(' '))
        --n;
    s.truncate(n);
    return s;
}

bool setField(FolderTables &tables, db::Table &t, const QList<std::pair<QString, db::Value>> &values)
{
    if (t.setValues(values))
        return true;
    return tables.fail(QStringLiteral("%1: %2").arg(t.alias(), t.lastError()));
}

} // namespace frame
