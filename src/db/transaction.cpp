#include "db/transaction.h"

#include "db/codec.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QtGlobal>

namespace db {

struct Transaction::Touched
{
    Table *table = nullptr;
    QString alias;
    QString path;
};

namespace {

QString nativePath(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

QString tableName(const Table &t)
{
    return t.isCursor() ? t.alias() : nativePath(const_cast<Table &>(t).store().path());
}

} // namespace

Transaction::Transaction(DataSession &session, FailureSink sink) : m_session(session), m_sink(std::move(sink)) {}

Transaction::~Transaction()
{
    if (m_state != State::Open)
        return;
    const base::Status undone = rollback();
    if (undone.ok())
        return;
    if (m_sink)
        m_sink(undone.error());
    else
        qCritical("%s", qPrintable(undone.error()));
}

base::Status Transaction::gate(TransactionStep::Kind kind, const QString &path, int recno)
{
    if (m_state != State::Open)
        return base::fail(QStringLiteral("交易已結束, 無法再寫入"));
    TransactionStep step;
    step.number = ++m_stepCount;
    step.kind = kind;
    step.path = path;
    step.recno = recno;
    return m_gate ? m_gate(step) : base::ok();
}

base::Result<int> Transaction::touch(Table &t)
{
    for (int i = 0; i < int(m_tables.size()); ++i)
        if (m_tables[i]->table == &t)
            return i;
    if (m_session.table(t.alias()) != &t)
        return base::fail(QStringLiteral("資料表 %1 不在此交易的工作階段中").arg(tableName(t)));
    auto entry = std::make_unique<Touched>();
    entry->table = &t;
    entry->alias = t.alias();
    entry->path = t.store().path();
    m_tables.push_back(std::move(entry));
    return int(m_tables.size()) - 1;
}

Transaction::RowUndo *Transaction::undoOf(int table, int recno)
{
    for (RowUndo &u : m_rows)
        if (u.table == table && u.recno == recno)
            return &u;
    return nullptr;
}

base::Status Transaction::foreignChanges(Table &t, int table)
{
    for (int r : t.pendingRows())
        if (!undoOf(table, r))
            return base::fail(QStringLiteral("資料表 %1 有尚未寫入的變更, 無法納入交易").arg(tableName(t)));
    return base::ok();
}

base::Status Transaction::failed(const base::Status &s)
{
    if (!s.ok())
        m_failedStep = true;
    return s;
}

base::Status Transaction::change(Table &t, int recno, TransactionStep::Kind kind,
                                 const QList<std::pair<QString, Value>> &values)
{
    const base::Result<int> index = touch(t);
    if (!index.ok())
        return failed(index.failure());
    if (base::Status s = gate(kind, m_tables[*index]->path, recno); !s.ok())
        return failed(s);
    if (base::Status s = foreignChanges(t, *index); !s.ok())
        return failed(s);
    if (!t.goTo(recno))
        return failed(base::fail(t.lastError().isEmpty()
                                     ? QStringLiteral("資料表 %1 沒有第 %2 筆記錄").arg(tableName(t)).arg(recno)
                                     : t.lastError()));
    RowUndo *u = undoOf(*index, recno);
    if (!u) {
        RowUndo fresh;
        fresh.table = *index;
        fresh.recno = recno;
        QString e;
        if (!t.store().read(recno, fresh.before, &e))
            return failed(base::fail(e));
        m_rows.push_back(std::move(fresh));
        u = &m_rows.back();
    }
    if (!u->appended) {
        const Structure &s = t.structure();
        for (const auto &[name, v] : values) {
            const int i = t.fieldIndex(name);
            if (i < 0 || !s.field(i).isMemo() || u->memos.contains(i))
                continue;
            Value old;
            QString e;
            if (!decodeField(s, i, u->before, &t.store(), old, &e))
                return failed(base::fail(e));
            u->memos.insert(i, old);
        }
    }
    bool done = false;
    switch (kind) {
    case TransactionStep::Kind::Delete:
        done = t.deleteRecord();
        break;
    case TransactionStep::Kind::Recall:
        done = t.recall();
        break;
    default:
        done = t.setValues(values);
        break;
    }
    if (!done)
        return failed(base::fail(t.lastError()));
    // Written through at once: the stored row is what the work area shows now.
    u->after = t.hasPendingChanges() ? QByteArray() : t.rawRecord();
    return base::ok();
}

base::Status Transaction::setValues(Table &t, int recno, const QList<std::pair<QString, Value>> &values)
{
    return change(t, recno, TransactionStep::Kind::Change, values);
}

base::Status Transaction::deleteRecord(Table &t, int recno)
{
    return change(t, recno, TransactionStep::Kind::Delete, {});
}

base::Status Transaction::recall(Table &t, int recno)
{
    return change(t, recno, TransactionStep::Kind::Recall, {});
}

base::Result<int> Transaction::appendValues(Table &t, const QList<std::pair<QString, Value>> &values)
{
    const base::Result<int> index = touch(t);
    if (!index.ok())
        return failed(index.failure()).failure();
    if (base::Status s = gate(TransactionStep::Kind::Append, m_tables[*index]->path, 0); !s.ok())
        return failed(s).failure();
    if (base::Status s = foreignChanges(t, *index); !s.ok())
        return failed(s).failure();
    if (!t.appendValues(values))
        return failed(base::fail(t.lastError())).failure();
    RowUndo u;
    u.table = *index;
    u.recno = t.recno();
    u.appended = true;
    m_rows.push_back(std::move(u));
    return t.recno();
}

base::Status Transaction::addFile(const QString &path, const std::function<base::Status()> &write)
{
    if (base::Status s = gate(TransactionStep::Kind::AddFile, path, 0); !s.ok())
        return s;
    if (QFileInfo::exists(path))
        return base::fail(QStringLiteral("檔案 %1 已經存在").arg(nativePath(path)));
    const base::Status written = write();
    if (!written.ok()) {
        if (QFileInfo::exists(path) && !QFile::remove(path))
            return base::fail(written.error() + QLatin1Char('\n') + QStringLiteral("無法刪除 %1").arg(nativePath(path)));
        return written;
    }
    m_addedFiles << path;
    return base::ok();
}

void Transaction::removeFileOnCommit(const QString &path)
{
    m_onCommit.append({path, QString()});
}

void Transaction::renameFileOnCommit(const QString &from, const QString &to)
{
    m_onCommit.append({from, to});
}

base::Result<QStringList> Transaction::commit()
{
    if (m_state != State::Open)
        return base::fail(QStringLiteral("交易已結束, 無法再寫入"));
    QString why;
    if (m_failedStep)
        why = QStringLiteral("交易中有寫入失敗, 已全部復原");
    else if (base::Status s = gate(TransactionStep::Kind::Commit, QString(), 0); !s.ok())
        why = s.error();
    for (std::size_t i = 0; why.isEmpty() && i < m_tables.size(); ++i) {
        Table *t = m_tables[i]->table;
        if (m_session.table(m_tables[i]->alias) != t)
            why = QStringLiteral("資料表 %1 在交易中被關閉").arg(nativePath(m_tables[i]->path));
        else if (t->hasPendingChanges() && !t->commit())
            why = t->lastError();
    }
    if (!why.isEmpty()) {
        const base::Status undone = rollback();
        return base::fail(undone.ok() ? why : why + QLatin1Char('\n') + undone.error());
    }
    m_state = State::Committed;
    m_rows.clear();
    m_addedFiles.clear();
    QStringList failures;
    for (const FileAction &a : std::as_const(m_onCommit)) {
        if (a.to.isEmpty()) {
            if (QFileInfo::exists(a.from) && !QFile::remove(a.from))
                failures << QStringLiteral("無法刪除 %1").arg(nativePath(a.from));
            continue;
        }
        if (QFileInfo::exists(a.to) && !QFile::remove(a.to))
            failures << QStringLiteral("無法取代 %1").arg(nativePath(a.to));
        else if (!QFile::rename(a.from, a.to))
            failures << QStringLiteral("無法將 %1 改名為 %2").arg(nativePath(a.from), nativePath(a.to));
    }
    m_onCommit.clear();
    return failures;
}

Table *Transaction::liveTable(int table, QStringList *reopened, QStringList *errors)
{
    const Touched &entry = *m_tables[table];
    if (m_session.table(entry.alias) == entry.table)
        return entry.table;
    if (entry.path.isEmpty()) {
        *errors << QStringLiteral("資料表 %1 已關閉, 無法復原").arg(entry.alias);
        return nullptr;
    }
    const QString alias = m_session.freeAlias(QStringLiteral("_TX"));
    QString e;
    Table *t = m_session.open(entry.path, alias, &e);
    if (!t) {
        *errors << e;
        return nullptr;
    }
    *reopened << alias;
    return t;
}

bool Transaction::isUndone(Table &t, const RowUndo &u, const QByteArray &now)
{
    if (u.appended)
        return isDeletedRecord(now);
    if (now != u.before)
        return false;
    for (auto it = u.memos.constBegin(); it != u.memos.constEnd(); ++it) {
        Value stored;
        QString e;
        if (!decodeField(t.structure(), it.key(), now, &t.store(), stored, &e) || !(stored == it.value()))
            return false;
    }
    return true;
}

base::Result<bool> Transaction::undoRow(Table &t, const RowUndo &u)
{
    RecordStore &store = t.store();
    QString e;
    QByteArray now;
    // A row the step never reached (its write failed) needs no lock and no write.
    if (!store.read(u.recno, now, &e))
        return base::fail(e);
    if (isUndone(t, u, now))
        return false;
    if (!store.lockRecord(u.recno))
        return base::fail(QStringLiteral("資料表 %1 的第 %2 筆記錄正由其他使用者鎖定, 無法復原")
                              .arg(tableName(t))
                              .arg(u.recno));
    const auto unlock = qScopeGuard([&] { store.unlockRecord(u.recno); });
    if (!store.read(u.recno, now, &e))
        return base::fail(e);
    if (!u.appended && !u.after.isEmpty() && now != u.after)
        return base::fail(QStringLiteral("資料表 %1 的第 %2 筆記錄已被其他使用者修改, 無法復原")
                              .arg(tableName(t))
                              .arg(u.recno));
    QByteArray want = u.appended ? now : u.before;
    if (u.appended) {
        setDeletedRecord(want, true);
    } else {
        const Structure &s = t.structure();
        for (auto it = u.memos.constBegin(); it != u.memos.constEnd(); ++it)
            if (!encodeField(s, it.key(), it.value(), want, &store, &e))
                return base::fail(e);
    }
    if (want == now)
        return false;
    if (!store.write(u.recno, want, &e))
        return base::fail(e);
    return true;
}

base::Status Transaction::rollbackWith(const base::Status &why)
{
    const base::Status undone = rollback();
    if (undone.ok())
        return why;
    return base::fail(why.error() + QLatin1Char('\n') + undone.error());
}

base::Status Transaction::rollback()
{
    if (m_state == State::RolledBack)
        return m_rollbackError.isEmpty() ? base::ok() : base::Status(base::fail(m_rollbackError));
    if (m_state == State::Committed)
        return base::fail(QStringLiteral("交易已寫入, 無法復原"));
    m_state = State::RolledBack;

    SelectGuard keepCurrent(m_session);
    QStringList errors;
    QStringList reopened;
    std::vector<Table *> live(m_tables.size(), nullptr);
    std::vector<bool> written(m_tables.size(), false);
    for (std::size_t i = 0; i < m_tables.size(); ++i) {
        live[i] = liveTable(int(i), &reopened, &errors);
        if (live[i] && live[i]->hasPendingChanges()) {
            live[i]->revert();
            written[i] = true;
        }
    }
    for (auto it = m_rows.rbegin(); it != m_rows.rend(); ++it) {
        Table *t = live[it->table];
        if (!t)
            continue;
        const base::Result<bool> undone = undoRow(*t, *it);
        if (!undone.ok())
            errors << undone.error();
        else if (*undone)
            written[it->table] = true;
    }
    // Rows written behind the work area's back: its orders and its current row are read again.
    for (std::size_t i = 0; i < live.size(); ++i) {
        if (!live[i] || !written[i])
            continue;
        live[i]->reindex();
        if (!live[i]->eof() && !live[i]->refresh())
            errors << live[i]->lastError();
    }
    for (const QString &alias : std::as_const(reopened))
        if (!m_session.close(alias))
            errors << QStringLiteral("無法關閉 %1").arg(alias);
    for (auto it = m_addedFiles.crbegin(); it != m_addedFiles.crend(); ++it)
        if (QFileInfo::exists(*it) && !QFile::remove(*it))
            errors << QStringLiteral("無法刪除 %1").arg(nativePath(*it));

    m_rows.clear();
    m_addedFiles.clear();
    m_onCommit.clear();
    if (errors.isEmpty())
        return base::ok();
    m_rollbackError = QStringLiteral("無法完全復原:\n") + errors.join(QLatin1Char('\n'));
    return base::fail(m_rollbackError);
}

} // namespace db
