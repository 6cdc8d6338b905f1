#pragma once

#include "db/order.h"
#include "db/recordstore.h"
#include "db/value.h"

#include <QHash>
#include <QList>
#include <QString>

#include <map>
#include <memory>
#include <vector>

namespace db {

// Settings of a data session that change how its tables behave.
struct SessionSettings
{
    bool deletedHidden = true; // rows marked deleted are skipped by every movement and seek
    bool exact = false;        // seek needs the whole key (trailing blanks aside), not a prefix
    bool nearSeek = false;     // a failed seek stays on the next row in order instead of EOF
};

// When changes reach the store: at once (write-through), when the row is left or
// committed (row buffering), or only on commit (table buffering).
enum class Buffering { None, Row, Table };

// One open work area over a record store: alias, record pointer, decoded field access,
// orders, filter, relation and buffering. Not copyable; owns its store.
class Table
{
public:
    Table(std::unique_ptr<RecordStore> store, const QString &alias,
          const SessionSettings *settings = nullptr);
    ~Table();
    Table(const Table &) = delete;
    Table &operator=(const Table &) = delete;

    const QString &alias() const { return m_alias; }
    void setAlias(const QString &alias) { m_alias = alias; }
    RecordStore &store() { return *m_store; }
    const Structure &structure() const { return m_store->structure(); }
    bool isCursor() const { return m_store->path().isEmpty(); }
    // Field number of name (case-insensitive), -1 when absent.
    int fieldIndex(const QString &name) const;
    // The last error of any operation that returned false.
    const QString &lastError() const { return m_error; }

    // Record pointer. recno() is count + 1 at EOF. Movements honour the order, the filter,
    // the relation scope and the hidden deleted rows; goTo() does not (classic GO).
    int recordCount();             // rows in the store, deleted ones included
    int recno() const { return m_cur.recno; }
    bool eof() const { return m_eof; }
    bool bof() const { return m_bof; }
    bool goTo(int recno);          // false and EOF when recno is 0 or past the end
    bool goTop();                  // false when no row is visible (then EOF and BOF)
    bool goBottom();
    bool skip(int n = 1);          // false when it ran off either end
    // Re-reads the current row from the store (unless it has buffered changes) and moves it
    // to its place in every order, should another handle have changed its key.
    bool refresh();

    // Fields of the current row (blank at EOF), or of the row a key or filter is asked about.
    Value value(int i) const;
    Value value(const QString &name) const;
    QByteArray rawField(int i) const;       // stored bytes of field i
    const QByteArray &rawRecord() const;    // the whole row, delete flag first
    bool isDeleted() const;

    // Changes of the current row. Unchanged fields keep their stored bytes. Write-through
    // locks the row, re-reads it, applies the change and writes it; a lock held elsewhere
    // fails at once with lastError(). Text that Big5 cannot hold is refused.
    [[nodiscard]] bool setValue(int i, const Value &v);
    [[nodiscard]] bool setValue(const QString &name, const Value &v);
    [[nodiscard]] bool setValues(const QList<std::pair<QString, Value>> &values);
    // Replaces the stored bytes of field i of the current row (not a memo field): bytes must
    // have the field's width. For code that keeps a number's decimal text exact.
    [[nodiscard]] bool setRawField(int i, const QByteArray &bytes);
    // The same for several fields of the row at once (one write); nothing is changed when one
    // of them is refused.
    [[nodiscard]] bool setRawFields(const QList<std::pair<int, QByteArray>> &fields);
    [[nodiscard]] bool deleteRecord();
    [[nodiscard]] bool recall();
    // Appends a blank row and stands on it. Written to the store at once in every mode.
    [[nodiscard]] bool appendBlank();
    // Appends a row of these values (others blank) and stands on it.
    [[nodiscard]] bool appendValues(const QList<std::pair<QString, Value>> &values);
    // Appends a whole record of this layout; memo pointers in raw must belong to this
    // table's store. For copying code.
    [[nodiscard]] bool appendRaw(const QByteArray &raw);
    // Empties the table (cursors, or a file opened exclusively).
    [[nodiscard]] bool zap();

    // Buffering. Changing the mode commits what is pending first.
    Buffering buffering() const { return m_buffering; }
    [[nodiscard]] bool setBuffering(Buffering mode);
    bool hasPendingChanges() const { return !m_pending.empty(); }
    QList<int> pendingRows() const;
    // Writes the pending rows. A row whose stored bytes differ from those read when its
    // change began is not written (unless force) and is listed in *conflicts; such rows stay
    // pending and the result is false.
    [[nodiscard]] bool commit(QList<int> *conflicts = nullptr, bool force = false);
    // Drops pending changes; a row appended under buffering is marked deleted.
    void revert();

    // Orders. Tags are built over every row when added, and kept current on every write.
    [[nodiscard]] bool addTag(const IndexTag &tag);
    [[nodiscard]] bool removeTag(const QString &name);
    QStringList tagNames() const;
    QList<IndexTag> tags() const;
    bool hasTag(const QString &name) const { return findOrder(name) != nullptr; }
    // Makes a tag the order (empty name: record order). Keeps the current row.
    [[nodiscard]] bool setOrder(const QString &name);
    QString order() const;
    // Builds every tag again from the store.
    void reindex();
    // Finds the first visible row of the order whose key begins with key (the whole key
    // with exact comparison on). Not found: EOF, or the next row in order with soft seek
    // or the session's near setting. found() tells the last seek's result.
    bool seek(const QByteArray &key);
    bool seek(const QByteArray &key, bool soft);
    bool found() const { return m_found; }

    // A filter hides the rows it refuses; the pointer stays until the next movement.
    void setFilter(RowPredicate filter);
    bool hasFilter() const { return bool(m_filter); }
    const RowPredicate &filter() const { return m_filter; }

    // Relation: this table follows parent's current row. The order becomes childTag, and the
    // scope is limited to the rows whose key begins with keyOfParent(parent) (SET KEY style);
    // the pointer stands on the first of them, or at EOF when there is none or the parent
    // is at EOF.
    [[nodiscard]] bool setRelation(Table *parent, KeyFunction keyOfParent, const QString &childTag);
    void clearRelation();
    Table *relationParent() const { return m_parent; }
    // Visible rows only while a scope key is set (also usable without a parent).
    void setScope(const std::optional<QByteArray> &key);

private:
    struct Row
    {
        int recno = 0;
        QByteArray raw;  // what the work area sees: stored bytes with buffered changes
        QByteArray base; // stored bytes when read
    };
    struct Pending
    {
        QByteArray base;  // stored bytes when the change began
        QByteArray raw;   // base with the changes applied (memo fields aside)
        QHash<int, Value> values;
        QHash<int, QByteArray> rawFields; // bytes given as stored, applied after values
        std::optional<bool> deleted;
        bool appended = false;
    };
    // A position in the current order (or record order) as an index, with its bounds.
    struct Range
    {
        int first = 0;
        int last = 0;
    };

    struct ViewSwap;
    const SessionSettings &settings() const;
    bool fail(const QString &text) const;
    Order *findOrder(const QString &name) const;

    int count();
    bool syncCount(bool refresh);
    bool loadRow(int recno, Row &row);
    void setEof();
    void standNowhere(); // EOF and BOF: no visible row
    bool goEdge(bool top);
    bool standOn(int recno);
    bool standOn(Row &&row); // a row just loaded: stands on it without reading it again
    void afterMove();

    bool visibleRow(const Row &row);
    std::optional<QByteArray> tagKey(const Order &o, const Row &row);
    void indexRow(const Row &row);
    Range range() const;
    int seqRecno(int pos) const;
    int seqPos(int recno) const;
    int seqInsertPos(int recno) const;
    // Walks the order from pos, step by step, until visibleToPass visible rows have gone by;
    // returns how many did, the last of them in *found.
    int scanFrom(int pos, int step, int visibleToPass, Row *found);

    bool setByIndex(const QList<std::pair<int, Value>> &values);
    bool leaveRow();
    bool change(const std::function<bool(Pending &)> &edit);
    bool writeRow(int recno, const Pending &p, bool checkConflict, bool *conflict);

    void addChild(Table *child);
    void removeChild(Table *child);
    void followParent();

    std::unique_ptr<RecordStore> m_store;
    QString m_alias;
    const SessionSettings *m_settings;
    QHash<QString, int> m_fieldIndex;
    QByteArray m_blank;
    mutable QString m_error;

    int m_count = 0;
    Row m_cur;
    Row m_spare; // buffers of a row left, read into next so that walks allocate nothing
    mutable const Row *m_view = &m_cur; // the row accessors read
    bool m_eof = true;
    bool m_bof = true;
    bool m_found = false;

    Buffering m_buffering = Buffering::None;
    std::map<int, Pending> m_pending;

    std::vector<std::unique_ptr<Order>> m_orders;
    Order *m_order = nullptr;
    RowPredicate m_filter;
    std::optional<QByteArray> m_scope;
    Order *m_scopeOrder = nullptr;
    bool m_scopeNone = false; // the scope admits no row (parent at EOF)

    Table *m_parent = nullptr;
    KeyFunction m_parentKey;
    QList<Table *> m_children;
};

// Puts a table back on the record it stood on (or at its end, when it was at EOF) when it goes
// out of scope. A null table is allowed and left alone.
class RecordGuard
{
public:
    explicit RecordGuard(Table *t) : m_t(t), m_recno(t ? t->recno() : 0), m_eof(t && t->eof()) {}
    explicit RecordGuard(Table &t) : RecordGuard(&t) {}
    ~RecordGuard() { restore(); }
    RecordGuard(const RecordGuard &) = delete;
    RecordGuard &operator=(const RecordGuard &) = delete;

    void restore()
    {
        if (!m_t)
            return;
        if (m_eof)
            m_t->goTo(0);
        else
            m_t->goTo(m_recno);
    }
    // The table stays where it is now.
    void dismiss() { m_t = nullptr; }

private:
    Table *m_t;
    int m_recno;
    bool m_eof;
};

} // namespace db
