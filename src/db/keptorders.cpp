#include "db/keptorders.h"

#include <QHashFunctions>
#include <QMutexLocker>

#include <algorithm>
#include <chrono>

namespace db {

namespace {

constexpr int kMaxOrders = 64;            // orders kept at most
constexpr qint64 kMaxRows = 1'000'000;    // rows of all kept orders together at most
constexpr int kChunkBytes = 1 << 20;      // rows are read again in reads of about this size

qint64 monotonicMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

quint64 rowHash(const char *p, int n)
{
    return quint64(qHashBits(p, size_t(n), size_t(0x9E3779B97F4A7C15ULL)));
}

// Orders of one file with one key share their entries, whatever the tags' names and directions.
QString cacheKey(const FileStamp &s, const IndexTag &tag)
{
    return QStringLiteral("%1:%2:%3").arg(s.device).arg(s.inode).arg(keys::signature(tag.key));
}

} // namespace

KeptOrders &KeptOrders::instance()
{
    static KeptOrders kept;
    return kept;
}

bool KeptOrders::keepable(const IndexTag &tag, const Structure &structure)
{
    if (!tag.key || tag.forFilter || keys::signature(tag.key).isEmpty())
        return false;
    const QStringList fields = keys::fieldsOf(tag.key);
    return std::none_of(fields.begin(), fields.end(), [&](const QString &name) {
        const int i = structure.indexOf(name);
        return i >= 0 && structure.field(i).isMemo(); // a memo changes without its row
    });
}

base::Result<KeptOrders::Use> KeptOrders::fill(DbfFile &file, Order &order, const KeyOfRow &keyOf)
{
    // The stamp is taken before the rows are read: a write after it moves the stamp or is read.
    const base::Result<FileStamp> stamped = file.stamp();
    if (!stamped.ok())
        return stamped.failure();
    const FileStamp now = *stamped;
    const qint64 nowMs = monotonicMs();
    const QString key = cacheKey(now, order.tag());
    const std::shared_ptr<const Entry> kept = find(key);
    const bool sameStamp = kept && kept->stamp == now;
    if (sameStamp && kept->settled) {
        order = Order(order.tag(), *kept->order);
        return used(Use::Kept);
    }
    const bool extend = kept && kept->stamp.headerLength == now.headerLength
                        && kept->stamp.recordLength == now.recordLength && kept->stamp.count <= now.count;
    auto fresh = std::make_shared<Entry>();
    fresh->stamp = now;
    fresh->firstSeenMs = sameStamp ? kept->firstSeenMs : nowMs;
    fresh->settled = nowMs - fresh->firstSeenMs >= settleTime();
    fresh->rowHashes.resize(now.count);
    if (extend)
        order = Order(order.tag(), *kept->order);
    std::vector<std::pair<int, std::optional<QByteArray>>> rows; // for a build
    if (!extend)
        rows.reserve(now.count);
    bool changed = false;
    const int recLen = now.recordLength;
    const int perRead = std::max(1, kChunkBytes / recLen);
    QByteArray chunk;
    for (qint64 first = 1; first <= qint64(now.count); first += perRead) {
        const int n = int(std::min<qint64>(perRead, qint64(now.count) - first + 1));
        const base::Status read = file.readRecords(int(first), n, chunk);
        if (!read.ok())
            return read.failure();
        for (int k = 0; k < n; ++k) {
            const int recno = int(first) + k;
            const char *p = chunk.constData() + qint64(k) * recLen;
            const quint64 h = rowHash(p, recLen);
            fresh->rowHashes[recno - 1] = h;
            if (extend && quint32(recno) <= kept->stamp.count && kept->rowHashes[recno - 1] == h)
                continue;
            std::optional<QByteArray> rowKey = keyOf(recno, QByteArray(p, recLen));
            if (extend) {
                order.set(recno, rowKey);
                changed = true;
            } else {
                rows.emplace_back(recno, std::move(rowKey));
            }
        }
    }
    if (!extend)
        order.build(std::move(rows));
    fresh->order = extend && !changed ? kept->order : std::make_shared<const Order>(order);
    keep(key, std::move(fresh));
    return used(!extend ? Use::Built : changed ? Use::Updated : Use::Kept);
}

std::shared_ptr<const KeptOrders::Entry> KeptOrders::find(const QString &key)
{
    QMutexLocker lock(&m_mutex);
    const auto it = m_slots.find(key);
    if (it == m_slots.end())
        return nullptr;
    it->lastUse = ++m_uses;
    return it->entry;
}

void KeptOrders::keep(const QString &key, std::shared_ptr<const Entry> entry)
{
    QMutexLocker lock(&m_mutex);
    m_slots.insert(key, Slot{std::move(entry), ++m_uses});
    // The orders used longest ago go first, until the rest fit.
    for (;;) {
        qint64 rows = 0;
        auto oldest = m_slots.end();
        for (auto it = m_slots.begin(); it != m_slots.end(); ++it) {
            rows += it->entry->stamp.count;
            if (it.key() != key && (oldest == m_slots.end() || it->lastUse < oldest->lastUse))
                oldest = it;
        }
        if ((m_slots.size() <= kMaxOrders && rows <= kMaxRows) || oldest == m_slots.end())
            break;
        m_slots.erase(oldest);
    }
}

void KeptOrders::setSettleTime(int ms)
{
    QMutexLocker lock(&m_mutex);
    m_settleMs = std::max(0, ms);
}

int KeptOrders::settleTime() const
{
    QMutexLocker lock(&m_mutex);
    return m_settleMs;
}

void KeptOrders::clear()
{
    QMutexLocker lock(&m_mutex);
    m_slots.clear();
}

KeptOrders::Use KeptOrders::used(Use use)
{
    QMutexLocker lock(&m_mutex);
    m_lastUse = use;
    return use;
}

KeptOrders::Use KeptOrders::lastUse() const
{
    QMutexLocker lock(&m_mutex);
    return m_lastUse;
}

int KeptOrders::size() const
{
    QMutexLocker lock(&m_mutex);
    return int(m_slots.size());
}

} // namespace db
