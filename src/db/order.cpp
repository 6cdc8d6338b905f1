#include "db/order.h"

#include "db/big5.h"
#include "db/table.h"

#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace db {
namespace keys {

QByteArray numberBytes(double v)
{
    if (v == 0)
        v = 0; // -0 and +0 give one key
    quint64 bits;
    std::memcpy(&bits, &v, sizeof bits);
    bits = (bits & 0x8000000000000000ULL) ? ~bits : (bits | 0x8000000000000000ULL);
    QByteArray out(8, '\0');
    for (int i = 7; i >= 0; --i) {
        out[i] = char(bits & 0xFF);
        bits >>= 8;
    }
    return out;
}

QByteArray integerBytes(qint64 v, int bytes)
{
    bytes = std::clamp(bytes, 1, 8);
    if (bytes < 8) {
        const qint64 max = (qint64(1) << (bytes * 8 - 1)) - 1;
        v = std::clamp(v, -max - 1, max);
    }
    quint64 u = quint64(v) ^ (quint64(1) << (bytes * 8 - 1));
    QByteArray out(bytes, '\0');
    for (int i = bytes - 1; i >= 0; --i) {
        out[i] = char(u & 0xFF);
        u >>= 8;
    }
    return out;
}

QByteArray dateBytes(const QDate &d)
{
    if (!d.isValid())
        return QByteArray(8, ' ');
    return d.toString(QStringLiteral("yyyyMMdd")).toLatin1();
}

QByteArray textBytes(const QString &s, int width)
{
    QByteArray b = toBig5(s);
    if (width >= 0) {
        b = cutBig5Bytes(b, width);
        if (b.size() < width)
            b.append(QByteArray(width - b.size(), ' '));
    }
    return b;
}

namespace {
// A key of the makers: the function with what it is made of.
struct DescribedKey
{
    QString text;
    QStringList fields;
    std::function<QByteArray(const Table &)> make;
    QByteArray operator()(const Table &t) const { return make(t); }
};

// Resolves the field once per table layout seen; a missing field keys as empty.
template <typename F>
KeyFunction byField(const QString &maker, const QString &name, F f)
{
    const QString upper = name.toUpper();
    return DescribedKey{QStringLiteral("%1(%2)").arg(maker, upper), {upper},
                        [name, f](const Table &t) -> QByteArray {
                            const int i = t.fieldIndex(name);
                            if (i < 0)
                                return QByteArray();
                            return f(t, i);
                        }};
}
} // namespace

QString signature(const KeyFunction &key)
{
    const DescribedKey *d = key.target<DescribedKey>();
    return d ? d->text : QString();
}

QStringList fieldsOf(const KeyFunction &key)
{
    const DescribedKey *d = key.target<DescribedKey>();
    return d ? d->fields : QStringList();
}

KeyFunction field(const QString &name)
{
    return byField(QStringLiteral("FIELD"), name, [](const Table &t, int i) { return t.rawField(i); });
}

KeyFunction upperField(const QString &name)
{
    return byField(QStringLiteral("UPPER"), name, [](const Table &t, int i) {
        QByteArray b = t.rawField(i);
        for (int k = 0; k < b.size(); ++k) {
            const uchar c = uchar(b[k]);
            if (c >= 0x81) { // lead byte of a double-byte character: keep the pair
                ++k;
                continue;
            }
            if (c >= 'a' && c <= 'z')
                b[k] = char(c - 32);
        }
        return b;
    });
}

KeyFunction number(const QString &name)
{
    return byField(QStringLiteral("NUMBER"), name, [](const Table &t, int i) { return numberBytes(t.value(i).toDouble()); });
}

KeyFunction integer(const QString &name, int bytes)
{
    return byField(QStringLiteral("INT%1").arg(std::clamp(bytes, 1, 8)), name, [bytes](const Table &t, int i) {
        const double d = t.value(i).toDouble();
        const double r = std::isfinite(d) ? std::round(d) : 0.0;
        const qint64 v = r >= 9.2e18 ? std::numeric_limits<qint64>::max()
                       : r <= -9.2e18 ? std::numeric_limits<qint64>::min()
                                      : qint64(r);
        return integerBytes(v, bytes);
    });
}

KeyFunction date(const QString &name)
{
    return byField(QStringLiteral("DATE"), name, [](const Table &t, int i) { return dateBytes(t.value(i).toDate()); });
}

KeyFunction byType(const QString &name)
{
    return byField(QStringLiteral("TYPE"), name, [](const Table &t, int i) -> QByteArray {
        const char type = t.structure().field(i).type;
        if (isNumeric(type))
            return numberBytes(t.value(i).toDouble());
        switch (type) {
        case 'D':
            return dateBytes(t.value(i).toDate());
        case 'T': {
            const QDateTime dt = t.value(i).toDateTime();
            return dt.isValid() ? numberBytes(double(dt.date().toJulianDay()) * 86400000.0
                                              + dt.time().msecsSinceStartOfDay())
                                : QByteArray(8, '\0');
        }
        case 'M':
            return textBytes(t.value(i).toString());
        default:
            return t.rawField(i);
        }
    });
}

KeyFunction concat(const QList<KeyFunction> &parts)
{
    auto joined = [parts](const Table &t) {
        QByteArray out;
        for (const KeyFunction &p : parts)
            out += p(t);
        return out;
    };
    QStringList texts;
    QStringList fields;
    for (const KeyFunction &p : parts) {
        const QString text = signature(p);
        if (text.isEmpty())
            return joined; // a part of unknown make: the whole is of unknown make
        texts << text;
        fields << fieldsOf(p);
    }
    return DescribedKey{QStringLiteral("CONCAT(%1)").arg(texts.join(QLatin1Char(','))), fields, joined};
}

} // namespace keys

namespace {
constexpr qsizetype kHeadBytes = 16;

} // namespace

// Byte order of two keys from their heads, reading the key bytes only past the heads.
int Order::compareKeys(const QByteArray &a, const Head &ha, const QByteArray &b, const Head &hb)
{
    if (const int c = ha.compare(hb))
        return c;
    if (a.size() <= kHeadBytes && b.size() <= kHeadBytes) // equal heads: the shorter is a prefix
        return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
    return a.compare(b);
}

Order::Head Order::maskOf(qsizetype n)
{
    auto bits = [](qsizetype k) { return k <= 0 ? quint64(0) : k >= 8 ? ~quint64(0) : ~quint64(0) << (8 * (8 - k)); };
    return {bits(n), bits(n - 8)};
}

Order::Head Order::Head::of(const QByteArray &key)
{
    uchar b[kHeadBytes] = {};
    std::memcpy(b, key.constData(), size_t(std::min(key.size(), kHeadBytes)));
    return {qFromBigEndian<quint64>(b), qFromBigEndian<quint64>(b + 8)};
}

namespace {
constexpr int kBlockEntries = 512; // entries a block is cut to; it is split at twice that
} // namespace

Order::Order(IndexTag tag, const Order &entries) : Order(entries)
{
    m_tag = std::move(tag);
}

void Order::clear()
{
    m_blocks.clear();
    m_starts.clear();
    m_lastHeads.clear();
    m_keys.clear();
}

void Order::recount(int fromBlock)
{
    m_starts.resize(m_blocks.size() + 1);
    if (fromBlock <= 0) {
        m_starts[0] = 0;
        fromBlock = 0;
    }
    for (int b = fromBlock; b < int(m_blocks.size()); ++b)
        m_starts[b + 1] = m_starts[b] + int(m_blocks[b].size());
}

void Order::build(std::vector<std::pair<int, std::optional<QByteArray>>> rows)
{
    clear();
    std::vector<Entry> all;
    all.reserve(rows.size());
    for (auto &[recno, key] : rows) {
        if (recno >= int(m_keys.size()))
            m_keys.resize(recno + 1);
        m_keys[recno] = key;
        if (key)
            all.emplace_back(*key, recno);
    }
    std::sort(all.begin(), all.end(), [](const Entry &a, const Entry &b) {
        const int c = compareKeys(a.key, a.head, b.key, b.head);
        return c != 0 ? c < 0 : a.recno < b.recno;
    });
    for (size_t i = 0; i < all.size(); i += kBlockEntries) {
        const auto from = all.begin() + qsizetype(i);
        const auto to = all.size() - i > size_t(kBlockEntries) ? from + kBlockEntries : all.end();
        m_blocks.emplace_back(std::make_move_iterator(from), std::make_move_iterator(to));
        m_lastHeads.push_back(m_blocks.back().back().head);
    }
    recount(0);
}

const Order::Entry &Order::entryAt(int index) const
{
    const int b = int(std::upper_bound(m_starts.begin(), m_starts.end() - 1, index) - m_starts.begin()) - 1;
    return m_blocks[b][index - m_starts[b]];
}

template <typename Less>
Order::Place Order::firstNotBelow(Less less, const Head &head) const
{
    // Blocks are told apart by the heads of their last entries; only a tie reads the entry.
    const int n = int(m_blocks.size());
    int block = 0;
    for (int count = n; count > 0;) {
        const int half = count / 2;
        const int c = m_lastHeads[block + half].compare(head);
        if (c < 0 || (c == 0 && less(m_blocks[block + half].back()))) {
            block += half + 1;
            count -= half + 1;
        } else {
            count = half;
        }
    }
    if (block == n)
        return {n, 0};
    const Block &b = m_blocks[block];
    return {block, int(std::partition_point(b.begin(), b.end(), less) - b.begin())};
}

Order::Place Order::placeOf(const QByteArray &key, int recno) const
{
    const Head head = Head::of(key);
    return firstNotBelow(
        [&](const Entry &e) {
            const int c = compareKeys(e.key, e.head, key, head);
            return c != 0 ? c < 0 : e.recno < recno;
        },
        head);
}

void Order::set(int recno, const std::optional<QByteArray> &key)
{
    if (recno <= 0)
        return;
    if (recno >= int(m_keys.size()))
        m_keys.resize(recno + 1);
    std::optional<QByteArray> &old = m_keys[recno];
    if (old == key)
        return;
    if (old) {
        const Place p = placeOf(*old, recno);
        if (p.block < int(m_blocks.size()) && m_blocks[p.block][p.index].recno == recno) {
            Block &b = m_blocks[p.block];
            b.erase(b.begin() + p.index);
            if (b.empty()) {
                m_blocks.erase(m_blocks.begin() + p.block);
                m_lastHeads.erase(m_lastHeads.begin() + p.block);
            } else {
                m_lastHeads[p.block] = b.back().head;
            }
            recount(p.block);
        }
    }
    if (key) {
        Place p = placeOf(*key, recno);
        if (m_blocks.empty()) {
            m_blocks.emplace_back();
            m_lastHeads.emplace_back();
            p = {0, 0};
        } else if (p.block == int(m_blocks.size())) {
            p = {p.block - 1, int(m_blocks.back().size())};
        }
        Block &b = m_blocks[p.block];
        b.insert(b.begin() + p.index, Entry(*key, recno));
        m_lastHeads[p.block] = b.back().head;
        if (int(b.size()) >= 2 * kBlockEntries) {
            Block tail(std::make_move_iterator(b.begin() + kBlockEntries), std::make_move_iterator(b.end()));
            b.erase(b.begin() + kBlockEntries, b.end());
            m_lastHeads[p.block] = b.back().head;
            m_lastHeads.insert(m_lastHeads.begin() + p.block + 1, tail.back().head);
            m_blocks.insert(m_blocks.begin() + p.block + 1, std::move(tail));
        }
        recount(p.block);
    }
    old = key;
}

std::optional<QByteArray> Order::keyOf(int recno) const
{
    if (recno <= 0 || recno >= int(m_keys.size()))
        return std::nullopt;
    return m_keys[recno];
}

int Order::recnoAt(int pos) const
{
    return entryAt(storageIndex(pos)).recno;
}

const QByteArray &Order::keyAt(int pos) const
{
    return entryAt(storageIndex(pos)).key;
}

int Order::positionOf(int recno) const
{
    const std::optional<QByteArray> k = keyOf(recno);
    if (!k)
        return -1;
    const Place p = placeOf(*k, recno);
    if (p.block >= int(m_blocks.size()) || m_blocks[p.block][p.index].recno != recno)
        return -1;
    return storageIndex(indexOf(p));
}

std::pair<int, int> Order::prefixRange(const QByteArray &prefix) const
{
    const Head head = Head::of(prefix);
    const int lo =
        indexOf(firstNotBelow([&](const Entry &e) { return compareKeys(e.key, e.head, prefix, head) < 0; }, head));
    // The keys that begin with prefix follow lo, usually few: gallop over them, then search
    // the last stretch.
    const Head mask = maskOf(prefix.size());
    const auto begins = [&](int index) {
        const Entry &e = entryAt(index);
        if ((e.head.hi & mask.hi) != (head.hi & mask.hi) || (e.head.lo & mask.lo) != (head.lo & mask.lo))
            return false;
        return prefix.size() <= kHeadBytes ? e.key.size() >= prefix.size() : e.key.startsWith(prefix);
    };
    const int end = size();
    int from = lo;
    int probe = lo;
    for (int step = 1; probe != end && begins(probe); step = step < (1 << 29) ? step * 2 : step) {
        from = probe;
        probe = end - probe > step ? probe + step : end;
    }
    // begins holds on [lo, from] and fails at probe (or probe is the end)
    int hi = from;
    for (int count = probe - from; count > 0;) {
        const int half = count / 2;
        if (begins(hi + half)) {
            hi += half + 1;
            count -= half + 1;
        } else {
            count = half;
        }
    }
    if (!m_tag.descending)
        return {lo, hi};
    return {size() - hi, size() - lo};
}

} // namespace db
