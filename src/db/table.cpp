#include "db/table.h"

#include "db/codec.h"
#include "db/dbffile.h"
#include "db/keptorders.h"
#include "db/memorystore.h"

#include <algorithm>

namespace db {

namespace {
const SessionSettings &defaultSettings()
{
    static const SessionSettings s;
    return s;
}

QByteArray rightTrimmed(const QByteArray &b)
{
    int n = int(b.size());
    while (n > 0 && b.at(n - 1) == ' ')
        --n;
    return b.left(n);
}
} // namespace

// Points the accessors at another row for the length of a key or filter evaluation.
struct Table::ViewSwap
{
    const Table *t;
    const Row *old;
    ViewSwap(const Table *table, const Row &row) : t(table), old(table->m_view) { t->m_view = &row; }
    ~ViewSwap() { t->m_view = old; }
};

Table::Table(std::unique_ptr<RecordStore> store, const QString &alias, const SessionSettings *settings)
    : m_store(std::move(store)), m_alias(alias), m_settings(settings)
{
    const Structure &s = m_store->structure();
    for (int i = 0; i < s.count(); ++i)
        if (!s.field(i).system)
            m_fieldIndex.insert(s.field(i).name.toUpper(), i);
    m_blank = blankRecord(s);
    m_count = m_store->recordCount(false);
    if (m_count > 0)
        standOn(1);
    else
        setEof();
}

Table::~Table()
{
    clearRelation();
    for (Table *child : std::as_const(m_children))
        child->m_parent = nullptr;
}

const SessionSettings &Table::settings() const
{
    return m_settings ? *m_settings : defaultSettings();
}

bool Table::fail(const QString &text) const
{
    m_error = text;
    return false;
}

int Table::fieldIndex(const QString &name) const
{
    // Names are mostly asked in the stored (upper) case: look that up before converting.
    const auto it = m_fieldIndex.constFind(name);
    return it != m_fieldIndex.cend() ? *it : m_fieldIndex.value(name.toUpper(), -1);
}

Order *Table::findOrder(const QString &name) const
{
    for (const auto &o : m_orders)
        if (o->name().compare(name, Qt::CaseInsensitive) == 0)
            return o.get();
    return nullptr;
}

// ---- rows and counts ----

int Table::count()
{
    return m_count;
}

int Table::recordCount()
{
    syncCount(m_store->isShared());
    return m_count;
}

bool Table::syncCount(bool refresh)
{
    const int n = m_store->recordCount(refresh);
    if (n == m_count)
        return true;
    if (n < m_count) {
        m_count = n;
        reindex();
        return true;
    }
    const int from = m_count + 1;
    m_count = n;
    for (int r = from; r <= n; ++r) {
        Row row;
        if (!loadRow(r, row))
            return false;
        indexRow(row);
    }
    return true;
}

bool Table::loadRow(int recno, Row &row)
{
    row.recno = recno;
    auto it = m_pending.find(recno);
    if (it != m_pending.end()) {
        row.base = it->second.base;
        row.raw = it->second.raw;
        return true;
    }
    row.base = QByteArray(); // raw's buffer unshared, so that the read fills it in place
    QString e;
    if (!m_store->read(recno, row.raw, &e)) {
        row.raw = m_blank;
        row.base = m_blank;
        return fail(e);
    }
    row.base = row.raw;
    return true;
}

void Table::setEof()
{
    m_cur.recno = m_count + 1;
    m_cur.raw = m_blank;
    m_cur.base = m_blank;
    m_eof = true;
}

bool Table::standOn(Row &&row)
{
    std::swap(m_cur, row);
    m_spare = std::move(row); // the buffers of the row left, for the next read
    m_eof = false;
    m_bof = false;
    afterMove();
    return true;
}

bool Table::standOn(int recno)
{
    if (!loadRow(recno, m_cur)) {
        setEof();
        afterMove();
        return false;
    }
    m_eof = false;
    m_bof = false;
    afterMove();
    return true;
}

void Table::afterMove()
{
    const QList<Table *> children = m_children;
    for (Table *c : children)
        c->followParent();
}

bool Table::refresh()
{
    if (m_eof)
        return false;
    if (auto *file = dynamic_cast<DbfFile *>(m_store.get()))
        file->dropReadAhead(); // asked for what the file holds now
    if (!loadRow(m_cur.recno, m_cur))
        return false;
    if (m_pending.find(m_cur.recno) == m_pending.end())
        indexRow(m_cur);  // its key may have been changed through another handle
    return true;
}

// ---- visibility and sequences ----

bool Table::visibleRow(const Row &row)
{
    if (settings().deletedHidden && isDeletedRecord(row.raw))
        return false;
    if (m_scopeNone)
        return false;
    if (m_scope && m_scopeOrder) {
        const std::optional<QByteArray> k = m_scopeOrder->keyOf(row.recno);
        if (!k || !k->startsWith(*m_scope))
            return false;
    }
    if (m_filter) {
        ViewSwap v(this, row);
        if (!m_filter(*this))
            return false;
    }
    return true;
}

std::optional<QByteArray> Table::tagKey(const Order &o, const Row &row)
{
    ViewSwap v(this, row);
    if (o.tag().forFilter && !o.tag().forFilter(*this))
        return std::nullopt;
    return o.tag().key ? o.tag().key(*this) : QByteArray();
}

void Table::indexRow(const Row &row)
{
    for (const auto &o : m_orders)
        o->set(row.recno, tagKey(*o, row));
}

Table::Range Table::range() const
{
    if (!m_order)
        return {0, m_count};
    if (m_scope && m_scopeOrder == m_order) {
        const auto [a, b] = m_order->prefixRange(*m_scope);
        return {a, b};
    }
    return {0, m_order->size()};
}

int Table::seqRecno(int pos) const
{
    return m_order ? m_order->recnoAt(pos) : pos + 1;
}

int Table::seqPos(int recno) const
{
    if (!m_order)
        return (recno >= 1 && recno <= m_count) ? recno - 1 : -1;
    return m_order->positionOf(recno);
}

// Where a row that has no entry in the order would stand: before the first entry whose
// key is not below the row's key.
int Table::seqInsertPos(int recno) const
{
    if (!m_order)
        return std::clamp(recno - 1, 0, m_count);
    Table *self = const_cast<Table *>(this);
    QByteArray key;
    {
        ViewSwap v(this, m_cur);
        key = m_order->tag().key ? m_order->tag().key(*self) : QByteArray();
    }
    return m_order->prefixRange(key).first;
}

int Table::scanFrom(int pos, int step, int visibleToPass, Row *found)
{
    const Range r = range();
    int passed = 0;
    for (; pos >= r.first && pos < r.last && passed < visibleToPass; pos += step) {
        if (!loadRow(seqRecno(pos), m_spare))
            break;
        if (!visibleRow(m_spare))
            continue;
        std::swap(*found, m_spare);
        ++passed;
    }
    return passed;
}

// ---- movement ----

bool Table::leaveRow()
{
    if (m_buffering != Buffering::Row || m_pending.empty())
        return true;
    return commit();
}

bool Table::goTo(int recno)
{
    if (!leaveRow())
        return false;
    if (recno > m_count && m_store->isShared())
        syncCount(true);
    if (recno < 1 || recno > m_count) {
        setEof();
        m_bof = false;
        afterMove();
        return false;
    }
    return standOn(recno);
}

bool Table::goTop()
{
    return goEdge(true);
}

bool Table::goBottom()
{
    return goEdge(false);
}

bool Table::goEdge(bool top)
{
    if (!leaveRow())
        return false;
    if (m_store->isShared())
        syncCount(true);
    const Range r = range();
    Row row;
    if (top ? scanFrom(r.first, 1, 1, &row) : scanFrom(r.last - 1, -1, 1, &row))
        return standOn(std::move(row));
    standNowhere();
    return false;
}

void Table::standNowhere()
{
    setEof();
    m_bof = true;
    afterMove();
}

bool Table::skip(int n)
{
    if (!leaveRow())
        return false;
    if (n == 0)
        return refresh();
    const Range r = range();
    if (n > 0) {
        if (m_eof)
            return false;
        int p = seqPos(m_cur.recno);
        p = p >= 0 ? p + 1 : seqInsertPos(m_cur.recno);
        p = std::max(p, r.first);
        Row row;
        int passed = scanFrom(p, 1, n, &row);
        // Rows appended elsewhere may follow: read the count again and go on.
        if (passed < n && m_store->isShared() && !m_order) {
            const int old = m_count;
            syncCount(true);
            if (m_count > old)
                passed += scanFrom(std::max(p, old), 1, n - passed, &row);
        }
        if (passed == n)
            return standOn(std::move(row));
        setEof();
        m_bof = false;
        afterMove();
        return false;
    }
    int p = m_eof ? r.last : seqPos(m_cur.recno);
    if (!m_eof && p < 0)
        p = seqInsertPos(m_cur.recno);
    p = std::min(p, r.last);
    Row row;
    if (scanFrom(p - 1, -1, -n, &row) == -n)
        return standOn(std::move(row));
    // Ran off the top: stand on the first visible row with BOF set.
    if (scanFrom(r.first, 1, 1, &row)) {
        standOn(std::move(row));
        m_bof = true;
        return false;
    }
    standNowhere();
    return false;
}

bool Table::seek(const QByteArray &key)
{
    return seek(key, settings().nearSeek);
}

bool Table::seek(const QByteArray &key, bool soft)
{
    m_found = false;
    if (!leaveRow())
        return false;
    if (!m_order)
        return fail(QStringLiteral("未設定索引順序"));
    if (m_store->isShared())
        syncCount(true);
    const Range r = range();
    const auto [a, b] = m_order->prefixRange(key);
    const QByteArray trimmed = settings().exact ? rightTrimmed(key) : QByteArray();
    const int from = std::max(a, r.first);
    for (int pos = from; pos < std::min(b, r.last); ++pos) {
        if (settings().exact && rightTrimmed(m_order->keyAt(pos)) != trimmed)
            continue;
        Row row;
        if (!loadRow(m_order->recnoAt(pos), row))
            return false;
        if (visibleRow(row)) {
            m_found = true;
            return standOn(std::move(row));
        }
    }
    Row next;
    if (soft && scanFrom(from, 1, 1, &next)) {
        standOn(std::move(next));
        return false;
    }
    setEof();
    m_bof = false;
    afterMove();
    return false;
}

// ---- field access ----

Value Table::value(int i) const
{
    const Structure &s = structure();
    if (i < 0 || i >= s.count()) {
        m_error = QStringLiteral("欄位不存在: %1").arg(i);
        return Value();
    }
    const Row &row = *m_view;
    if (s.field(i).isMemo()) {
        auto it = m_pending.find(row.recno);
        if (it != m_pending.end()) {
            auto v = it->second.values.constFind(i);
            if (v != it->second.values.constEnd())
                return *v;
        }
    }
    Value out;
    QString e;
    if (!decodeField(s, i, row.raw, m_store.get(), out, &e)) {
        m_error = e;
        return Value();
    }
    return out;
}

Value Table::value(const QString &name) const
{
    const int i = fieldIndex(name);
    if (i < 0) {
        m_error = QStringLiteral("欄位不存在: %1").arg(name);
        return Value();
    }
    return value(i);
}

QByteArray Table::rawField(int i) const
{
    const Structure &s = structure();
    if (i < 0 || i >= s.count())
        return QByteArray();
    const FieldDef &f = s.field(i);
    return m_view->raw.mid(f.offset, f.width);
}

const QByteArray &Table::rawRecord() const
{
    return m_view->raw;
}

bool Table::isDeleted() const
{
    return isDeletedRecord(m_view->raw);
}

// ---- changes ----

bool Table::change(const std::function<bool(Pending &)> &edit)
{
    if (m_eof || m_cur.recno < 1 || m_cur.recno > m_count)
        return fail(QStringLiteral("已到資料結尾, 無法修改"));
    if (m_store->isReadOnly())
        return fail(QStringLiteral("資料檔為唯讀"));
    const int rec = m_cur.recno;
    auto it = m_pending.find(rec);
    Pending p;
    if (it != m_pending.end()) {
        p = it->second;
    } else {
        p.base = m_cur.base;
        p.raw = m_cur.base;
    }
    if (!edit(p))
        return false;
    if (m_buffering == Buffering::None) {
        bool conflict = false;
        return writeRow(rec, p, false, &conflict);
    }
    m_pending[rec] = p;
    m_cur.raw = p.raw;
    return true;
}

bool Table::writeRow(int recno, const Pending &p, bool checkConflict, bool *conflict)
{
    *conflict = false;
    if (!m_store->lockRecord(recno))
        return fail(QStringLiteral("記錄 %1 已被其他使用者鎖定").arg(recno));
    QString e;
    QByteArray out;
    if (!m_store->read(recno, out, &e)) {
        m_store->unlockRecord(recno);
        return fail(e);
    }
    if (checkConflict && out != p.base) {
        m_store->unlockRecord(recno);
        *conflict = true;
        return fail(QStringLiteral("記錄 %1 已被其他使用者修改").arg(recno));
    }
    QList<std::pair<int, Value>> values;
    for (auto it = p.values.constBegin(); it != p.values.constEnd(); ++it)
        values.append({it.key(), it.value()});
    if (const base::Status encoded = encodeFields(structure(), values, out, m_store.get()); !encoded.ok()) {
        m_store->unlockRecord(recno);
        return fail(encoded.error());
    }
    for (auto it = p.rawFields.constBegin(); it != p.rawFields.constEnd(); ++it)
        (void)db::setRawField(structure(), it.key(), it.value(), out);
    if (p.deleted)
        setDeletedRecord(out, *p.deleted);
    const bool ok = m_store->write(recno, out, &e);
    m_store->unlockRecord(recno);
    if (!ok)
        return fail(e);
    indexRow(Row{recno, out, out});
    if (m_cur.recno == recno && !m_eof) {
        m_cur.raw = out;
        m_cur.base = out;
    }
    return true;
}

bool Table::setValue(int i, const Value &v)
{
    if (i < 0 || i >= structure().count() || structure().field(i).system)
        return fail(QStringLiteral("欄位不存在: %1").arg(i));
    return setByIndex({{i, v}});
}

bool Table::setValue(const QString &name, const Value &v)
{
    return setValues({{name, v}});
}

bool Table::setValues(const QList<std::pair<QString, Value>> &values)
{
    QList<std::pair<int, Value>> byIndex;
    for (const auto &[name, v] : values) {
        const int i = fieldIndex(name);
        if (i < 0)
            return fail(QStringLiteral("欄位不存在: %1").arg(name));
        byIndex.append({i, v});
    }
    return setByIndex(byIndex);
}

bool Table::setByIndex(const QList<std::pair<int, Value>> &byIndex)
{
    const Structure &s = structure();
    return change([&](Pending &p) {
        // Memo values are stored when the row is written; here every value is only checked.
        QByteArray r = p.raw;
        for (const auto &[i, v] : byIndex) {
            if (s.field(i).isMemo()) {
                if (const base::Status checked = checkField(s, i, v); !checked.ok())
                    return fail(checked.error());
            } else if (QString e; !encodeField(s, i, v, r, nullptr, &e)) {
                return fail(e);
            }
        }
        p.raw = r;
        for (const auto &[i, v] : byIndex) {
            p.values.insert(i, v);
            p.rawFields.remove(i);
        }
        return true;
    });
}

bool Table::setRawField(int i, const QByteArray &bytes)
{
    return setRawFields({{i, bytes}});
}

bool Table::setRawFields(const QList<std::pair<int, QByteArray>> &fields)
{
    const Structure &s = structure();
    for (const auto &[i, bytes] : fields) {
        if (i < 0 || i >= s.count() || s.field(i).system || s.field(i).isMemo())
            return fail(QStringLiteral("欄位不存在: %1").arg(i));
        if (bytes.size() != s.field(i).width)
            return fail(QStringLiteral("欄位 %1 的內容長度不符").arg(s.field(i).name));
    }
    return change([&](Pending &p) {
        QByteArray r = p.raw;
        for (const auto &[i, bytes] : fields)
            if (!db::setRawField(s, i, bytes, r))
                return fail(QStringLiteral("記錄長度與結構不符"));
        p.raw = r;
        for (const auto &[i, bytes] : fields) {
            p.values.remove(i);
            p.rawFields.insert(i, bytes);
        }
        return true;
    });
}

bool Table::deleteRecord()
{
    return change([](Pending &p) {
        p.deleted = true;
        setDeletedRecord(p.raw, true);
        return true;
    });
}

bool Table::recall()
{
    return change([](Pending &p) {
        p.deleted = false;
        setDeletedRecord(p.raw, false);
        return true;
    });
}

bool Table::appendBlank()
{
    return appendValues({});
}

bool Table::appendValues(const QList<std::pair<QString, Value>> &values)
{
    if (m_store->isReadOnly())
        return fail(QStringLiteral("資料檔為唯讀"));
    QList<std::pair<int, Value>> byIndex;
    for (const auto &[name, v] : values) {
        const int i = fieldIndex(name);
        if (i < 0)
            return fail(QStringLiteral("欄位不存在: %1").arg(name));
        byIndex.append({i, v});
    }
    QByteArray raw = m_blank;
    if (const base::Status encoded = encodeFields(structure(), byIndex, raw, m_store.get()); !encoded.ok())
        return fail(encoded.error());
    return appendRaw(raw);
}

bool Table::appendRaw(const QByteArray &given)
{
    QByteArray raw = given;
    if (!leaveRow())
        return false;
    if (m_store->isReadOnly())
        return fail(QStringLiteral("資料檔為唯讀"));
    if (raw.size() != structure().recordLength())
        return fail(QStringLiteral("記錄長度與結構不符"));
    QString e;
    const int rec = m_store->append(raw, &e);
    if (rec <= 0)
        return fail(e);
    m_store->unlockRecord(rec);
    // A store that fills autoincrement fields wrote other bytes than these: take its own.
    const QList<FieldDef> &fields = structure().fields();
    if (std::any_of(fields.begin(), fields.end(), [](const FieldDef &f) { return f.autoIncrement; })
        && !m_store->read(rec, raw, &e))
        return fail(e);
    // When the count moved by one, the only new row is this one and it holds the bytes just
    // written: no need to read it back.
    const bool onlyThis = rec == m_count + 1 && m_store->recordCount(false) == rec;
    if (onlyThis) {
        m_count = rec;
        indexRow(Row{rec, raw, raw});
    } else {
        syncCount(false);
        if (m_count < rec) // a store that does not count its own appends yet
            syncCount(true);
    }
    if (m_buffering != Buffering::None) {
        Pending p;
        p.base = raw;
        p.raw = raw;
        p.appended = true;
        m_pending[rec] = p;
    }
    return onlyThis ? standOn(Row{rec, raw, raw}) : standOn(rec);
}

bool Table::zap()
{
    if (auto *mem = dynamic_cast<MemoryStore *>(m_store.get())) {
        mem->zap();
    } else if (auto *file = dynamic_cast<DbfFile *>(m_store.get())) {
        QString e;
        if (!file->zap(&e))
            return fail(e);
    } else {
        return fail(QStringLiteral("無法清空資料表"));
    }
    m_pending.clear();
    m_count = 0;
    reindex();
    standNowhere();
    return true;
}

// ---- buffering ----

bool Table::setBuffering(Buffering mode)
{
    if (!commit())
        return false;
    m_buffering = mode;
    return true;
}

QList<int> Table::pendingRows() const
{
    QList<int> out;
    for (const auto &[rec, p] : m_pending)
        out.append(rec);
    return out;
}

bool Table::commit(QList<int> *conflicts, bool force)
{
    QList<int> bad;
    bool ok = true;
    QString firstError;
    for (auto it = m_pending.begin(); it != m_pending.end();) {
        bool conflict = false;
        if (writeRow(it->first, it->second, !force, &conflict)) {
            it = m_pending.erase(it);
            continue;
        }
        if (firstError.isEmpty())
            firstError = m_error;
        ok = false;
        if (conflict)
            bad.append(it->first);
        ++it;
    }
    if (conflicts)
        *conflicts = bad;
    if (!ok)
        m_error = firstError;
    return ok;
}

void Table::revert()
{
    std::map<int, Pending> pending;
    pending.swap(m_pending);
    for (const auto &[rec, p] : pending) {
        if (!p.appended)
            continue;
        Pending del;
        del.deleted = true;
        bool conflict = false;
        writeRow(rec, del, false, &conflict);
    }
    if (!m_eof)
        loadRow(m_cur.recno, m_cur);
}

// ---- orders ----

bool Table::addTag(const IndexTag &tag)
{
    if (tag.name.isEmpty() || !tag.key)
        return fail(QStringLiteral("索引標籤需要名稱與鍵值"));
    auto order = std::make_unique<Order>(tag);
    auto *file = dynamic_cast<DbfFile *>(m_store.get());
    if (file && m_pending.empty() && KeptOrders::keepable(tag, structure())) {
        // Built once for the file and kept; the rows of the file as it is now.
        const base::Result<KeptOrders::Use> filled =
            KeptOrders::instance().fill(*file, *order, [&](int recno, const QByteArray &raw) {
                return tagKey(*order, Row{recno, raw, raw});
            });
        if (!filled.ok())
            return fail(filled.error());
        if (!syncCount(false)) // rows appended elsewhere, for the other orders too
            return false;
    } else {
        std::vector<std::pair<int, std::optional<QByteArray>>> rows;
        rows.reserve(m_count);
        for (int r = 1; r <= m_count; ++r) {
            Row row;
            if (!loadRow(r, row))
                return false;
            rows.emplace_back(r, tagKey(*order, row));
        }
        order->build(std::move(rows));
    }
    Order *old = findOrder(tag.name);
    if (old) {
        for (auto &o : m_orders) {
            if (o.get() == old) {
                const bool wasOrder = m_order == old;
                const bool wasScope = m_scopeOrder == old;
                o = std::move(order);
                if (wasOrder)
                    m_order = o.get();
                if (wasScope)
                    m_scopeOrder = o.get();
                break;
            }
        }
    } else {
        m_orders.push_back(std::move(order));
    }
    return true;
}

bool Table::removeTag(const QString &name)
{
    Order *o = findOrder(name);
    if (!o)
        return fail(QStringLiteral("索引標籤不存在: %1").arg(name));
    if (m_order == o)
        m_order = nullptr;
    if (m_scopeOrder == o) {
        m_scopeOrder = nullptr;
        m_scope.reset();
    }
    m_orders.erase(std::find_if(m_orders.begin(), m_orders.end(),
                                [o](const auto &p) { return p.get() == o; }));
    return true;
}

QStringList Table::tagNames() const
{
    QStringList out;
    for (const auto &o : m_orders)
        out.append(o->name());
    return out;
}

QList<IndexTag> Table::tags() const
{
    QList<IndexTag> out;
    for (const auto &o : m_orders)
        out.append(o->tag());
    return out;
}

bool Table::setOrder(const QString &name)
{
    if (name.isEmpty()) {
        m_order = nullptr;
        return true;
    }
    Order *o = findOrder(name);
    if (!o)
        return fail(QStringLiteral("索引標籤不存在: %1").arg(name));
    m_order = o;
    return true;
}

QString Table::order() const
{
    return m_order ? m_order->name() : QString();
}

void Table::reindex()
{
    for (auto &o : m_orders) {
        std::vector<std::pair<int, std::optional<QByteArray>>> rows;
        rows.reserve(m_count);
        for (int r = 1; r <= m_count; ++r) {
            Row row;
            loadRow(r, row);
            rows.emplace_back(r, tagKey(*o, row));
        }
        o->build(std::move(rows));
    }
}

// ---- filter, scope and relations ----

void Table::setFilter(RowPredicate filter)
{
    m_filter = std::move(filter);
}

void Table::setScope(const std::optional<QByteArray> &key)
{
    m_scopeNone = false;
    m_scope = m_order ? key : std::nullopt;
    m_scopeOrder = m_scope ? m_order : nullptr;
}

bool Table::setRelation(Table *parent, KeyFunction keyOfParent, const QString &childTag)
{
    if (!parent || !keyOfParent)
        return fail(QStringLiteral("關聯需要上層資料表與鍵值"));
    for (Table *t = parent; t; t = t->m_parent)
        if (t == this)
            return fail(QStringLiteral("關聯不可形成循環"));
    Order *o = findOrder(childTag);
    if (!o)
        return fail(QStringLiteral("索引標籤不存在: %1").arg(childTag));
    clearRelation();
    m_parent = parent;
    m_parentKey = std::move(keyOfParent);
    parent->addChild(this);
    m_order = o;
    m_scopeOrder = o;
    followParent();
    return true;
}

void Table::clearRelation()
{
    if (m_parent)
        m_parent->removeChild(this);
    m_parent = nullptr;
    m_parentKey = nullptr;
    m_scope.reset();
    m_scopeOrder = nullptr;
    m_scopeNone = false;
}

void Table::addChild(Table *child)
{
    if (!m_children.contains(child))
        m_children.append(child);
}

void Table::removeChild(Table *child)
{
    m_children.removeAll(child);
}

void Table::followParent()
{
    if (!m_parent)
        return;
    if (m_parent->eof()) {
        m_scope.reset();
        m_scopeNone = true;
    } else {
        m_scopeNone = false;
        m_scope = m_parentKey(*m_parent);
    }
    goTop();
}

} // namespace db
