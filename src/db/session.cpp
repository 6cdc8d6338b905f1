#include "db/session.h"

#include "db/dbffile.h"
#include "db/memorystore.h"

#include <QDir>
#include <QFileInfo>

namespace db {

namespace {
void setError(QString *err, const QString &text)
{
    if (err)
        *err = text;
}
} // namespace

DataSession::~DataSession()
{
    closeAll();
}

int DataSession::indexOf(const QString &alias) const
{
    for (int i = 0; i < int(m_tables.size()); ++i)
        if (m_tables[i]->alias().compare(alias, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

Table *DataSession::table(const QString &alias) const
{
    const int i = indexOf(alias);
    return i < 0 ? nullptr : m_tables[i].get();
}

QStringList DataSession::aliases() const
{
    QStringList out;
    for (const auto &t : m_tables)
        out.append(t->alias());
    return out;
}

Table *DataSession::adopt(std::unique_ptr<Table> table, const QString &alias)
{
    close(alias);
    table->setAlias(alias);
    m_tables.push_back(std::move(table));
    m_current = m_tables.back().get();
    return m_current;
}

Table *DataSession::open(const QString &path, const QString &alias, QString *err,
                         const OpenOptions &options, const QList<IndexTag> &tags)
{
    const QString name = alias.isEmpty() ? QFileInfo(path).completeBaseName() : alias;
    if (name.isEmpty()) {
        setError(err, QStringLiteral("沒有資料表別名"));
        return nullptr;
    }
    std::unique_ptr<DbfFile> file = DbfFile::open(
        path, options.exclusive ? OpenMode::Exclusive : OpenMode::Shared, options.readOnly, err);
    if (!file)
        return nullptr;
    auto t = std::make_unique<Table>(std::move(file), name, &m_settings);
    for (const IndexTag &tag : tags) {
        if (!t->addTag(tag)) {
            setError(err, t->lastError());
            return nullptr;
        }
    }
    t->goTop();
    return adopt(std::move(t), name);
}

Table *DataSession::createCursor(const QString &alias, const Structure &s,
                                 const QList<IndexTag> &tags, QString *err)
{
    if (alias.isEmpty() || s.isEmpty()) {
        setError(err, QStringLiteral("暫存資料表需要名稱與欄位"));
        return nullptr;
    }
    auto t = std::make_unique<Table>(std::make_unique<MemoryStore>(s), alias, &m_settings);
    for (const IndexTag &tag : tags) {
        if (!t->addTag(tag)) {
            setError(err, t->lastError());
            return nullptr;
        }
    }
    return adopt(std::move(t), alias);
}

Table *DataSession::createCursorLike(const QString &alias, const Table &src, bool withTags,
                                     QString *err)
{
    return createCursor(alias, Structure(src.structure().userFields()),
                        withTags ? src.tags() : QList<IndexTag>(), err);
}

void DataSession::detach(Table *t)
{
    t->clearRelation();
    for (const auto &other : m_tables)
        if (other->relationParent() == t)
            other->clearRelation();
}

bool DataSession::close(const QString &alias)
{
    const int i = indexOf(alias);
    if (i < 0)
        return false;
    Table *t = m_tables[i].get();
    detach(t);
    if (m_current == t)
        m_current = nullptr;
    m_tables.erase(m_tables.begin() + i);
    return true;
}

void DataSession::closeAll()
{
    for (const auto &t : m_tables)
        t->clearRelation();
    m_current = nullptr;
    m_tables.clear();
}

bool DataSession::select(const QString &alias)
{
    Table *t = table(alias);
    if (!t)
        return false;
    m_current = t;
    return true;
}

void DataSession::select(Table *table)
{
    m_current = table;
}

QString DataSession::freeAlias(const QString &prefix) const
{
    for (int n = 1;; ++n) {
        const QString a = prefix + QString::number(n);
        if (indexOf(a) < 0)
            return a;
    }
}

SelectGuard::SelectGuard(DataSession &session) : m_session(session)
{
    if (Table *t = session.current()) {
        m_alias = t->alias();
        m_recno = t->recno();
        m_eof = t->eof();
    }
}

SelectGuard::~SelectGuard()
{
    Table *t = m_alias.isEmpty() ? nullptr : m_session.table(m_alias);
    m_session.select(t);
    if (!t)
        return;
    if (m_eof)
        t->goTo(0);
    else if (t->recno() != m_recno)
        t->goTo(m_recno);
}

bool packTable(const QString &path, const QList<IndexTag> &tags, QString *err)
{
    std::unique_ptr<DbfFile> file = DbfFile::open(path, OpenMode::Exclusive, false, err);
    if (!file)
        return false;
    if (!file->packMemo(err))
        return false;
    Table t(std::move(file), QStringLiteral("_PACK"));
    for (const IndexTag &tag : tags) {
        if (!t.addTag(tag)) {
            setError(err, t.lastError());
            return false;
        }
    }
    return true;
}

QList<PackResult> packFolder(const QString &folder,
                             const std::function<QList<IndexTag>(const QString &)> &tagsFor,
                             const std::function<void(int, int)> &progress)
{
    const QStringList files = QDir(folder).entryList({QStringLiteral("*.dbf")},
                                                    QDir::Files | QDir::Hidden, QDir::NoSort);
    QList<PackResult> out;
    for (int i = 0; i < files.size(); ++i) {
        if (progress)
            progress(i + 1, int(files.size()));
        PackResult r;
        r.path = QDir(folder).filePath(files.at(i));
        r.ok = packTable(r.path, tagsFor ? tagsFor(files.at(i)) : QList<IndexTag>(), &r.error);
        out.append(r);
    }
    return out;
}

} // namespace db
