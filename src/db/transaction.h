#pragma once

#include "base/result.h"
#include "db/session.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

namespace db {

// One step of a transaction, as the step gate sees it before the step runs.
struct TransactionStep
{
    enum class Kind { Change, Delete, Recall, Append, AddFile, Commit };
    int number = 0;     // counted from 1 over the transaction
    Kind kind = Kind::Change;
    QString path;       // the table's .dbf (empty for a cursor), or the file added
    int recno = 0;      // the row written (0 for an append, a file or the commit)
};

// Asked before every step; a failure makes that step fail before it touches anything. Lets a
// test fail any chosen step, or take a lock another handle then holds.
using StepGate = std::function<base::Status(const TransactionStep &step)>;

// Writes over several tables of a data session (and files beside them) that all take effect or
// are all undone.
//
// Rows: deletes, recalls, field writes and appends made through the transaction are undone
// unless commit() succeeds: rollback() puts every changed row back to the bytes it had before
// the transaction's first change of it (memo values written back too), recalls deleted rows,
// and marks appended rows deleted (they stay in the file, hidden where deleted rows are). The
// destructor rolls back a transaction that was neither committed nor rolled back, so that an
// exception or an early return undoes it too. Tables may be opened shared and may buffer:
// buffered changes are written by commit(), and dropped by rollback(). Rows are not held
// locked between a step and the commit; a row that another user holds when the rollback
// writes it, or has changed since the transaction wrote it, is not put back, and the rollback
// says so.
//
// Files: a file is added before the rows that name it (addFile) and removed again by the
// rollback; files to remove or rename into place are listed and run only after the rows are
// committed, so a failure there leaves committed rows and is reported, never undone.
//
// A rollback that fails is recorded: it is returned by rollback(), kept in rollbackFailure(),
// and, when it happens in the destructor, handed to the failure sink (qCritical when none).
// The session must outlive the transaction; a table of it closed before the rollback is
// opened again by its path for the undoing.
class Transaction
{
public:
    using FailureSink = std::function<void(const QString &message)>;

    explicit Transaction(DataSession &session, FailureSink sink = {});
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

    void setStepGate(StepGate gate) { m_gate = std::move(gate); }

    // Row steps on a table open in the session. Each leaves t standing on the row written;
    // a table with buffered changes made outside the transaction is refused. After a row
    // step failed, commit() refuses and rolls back.
    [[nodiscard]] base::Status setValues(Table &t, int recno, const QList<std::pair<QString, Value>> &values);
    [[nodiscard]] base::Status deleteRecord(Table &t, int recno);
    [[nodiscard]] base::Status recall(Table &t, int recno);
    // Appends a row of these values; the record number of the new row.
    [[nodiscard]] base::Result<int> appendValues(Table &t, const QList<std::pair<QString, Value>> &values);

    // Writes the new file path through write (which must leave no file when it fails); the
    // rollback removes it. A path that exists already is refused, so the rollback never
    // removes a file that was there before. A file that could not be added leaves nothing to
    // undo: the transaction may go on without it.
    [[nodiscard]] base::Status addFile(const QString &path, const std::function<base::Status()> &write);
    // File actions run in this order once the rows are committed.
    void removeFileOnCommit(const QString &path);
    void renameFileOnCommit(const QString &from, const QString &to);

    // Writes the buffered changes of every table touched; when one cannot be written the whole
    // transaction is rolled back and the failure returned (with the rollback's when that failed
    // too). Success means the rows are committed; its value lists the messages of the file
    // actions that failed afterwards (empty when all were done).
    [[nodiscard]] base::Result<QStringList> commit();
    // Undoes every step (see above). Running it again returns the first result.
    [[nodiscard]] base::Status rollback();
    // Rolls back and returns why, followed by the rollback's own failure when it failed: for a
    // command that gives up at a failed step.
    [[nodiscard]] base::Status rollbackWith(const base::Status &why);

    bool isOpen() const { return m_state == State::Open; }
    bool isCommitted() const { return m_state == State::Committed; }
    int steps() const { return m_stepCount; }
    // The failure of the rollback that ran; empty when none ran or it succeeded.
    const QString &rollbackFailure() const { return m_rollbackError; }

private:
    enum class State { Open, Committed, RolledBack };
    struct Touched;   // a table written by the transaction
    struct RowUndo
    {
        int table = 0;        // index into m_tables
        int recno = 0;
        bool appended = false;
        QByteArray before;    // stored bytes before the first change
        QByteArray after;     // stored bytes after the last write-through change; empty when unknown
        QHash<int, Value> memos; // memo fields changed, with their values before
    };
    struct FileAction
    {
        QString from;
        QString to;           // empty: remove from
    };

    base::Status gate(TransactionStep::Kind kind, const QString &path, int recno);
    base::Result<int> touch(Table &t);
    base::Status foreignChanges(Table &t, int table);
    base::Status failed(const base::Status &s); // notes a failed step
    base::Status change(Table &t, int recno, TransactionStep::Kind kind,
                        const QList<std::pair<QString, Value>> &values);
    RowUndo *undoOf(int table, int recno);
    // True when the stored row now already holds what the rollback would write.
    static bool isUndone(Table &t, const RowUndo &u, const QByteArray &now);
    // Puts one row back; true when it wrote the row.
    base::Result<bool> undoRow(Table &t, const RowUndo &u);
    // The table as open in the session now: opened again by its path when it was closed.
    Table *liveTable(int table, QStringList *reopened, QStringList *errors);

    DataSession &m_session;
    FailureSink m_sink;
    StepGate m_gate;
    State m_state = State::Open;
    int m_stepCount = 0;
    bool m_failedStep = false;
    std::vector<std::unique_ptr<Touched>> m_tables;
    std::vector<RowUndo> m_rows;
    QStringList m_addedFiles;
    QList<FileAction> m_onCommit;
    QString m_rollbackError;
};

} // namespace db
