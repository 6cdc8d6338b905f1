#pragma once

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace db {

class Table;

// A key of the current row of a table; keys compare as plain bytes.
using KeyFunction = std::function<QByteArray(const Table &)>;
// A test of the current row of a table (filters, FOR clauses).
using RowPredicate = std::function<bool(const Table &)>;

// One index tag of a table or cursor, declared with its layout.
struct IndexTag
{
    QString name;
    KeyFunction key;
    bool descending = false;
    RowPredicate forFilter; // empty: every row is in the tag
};

// Key makers. Every key sorts as bytes in the order of its values.
namespace keys {

// The field's stored bytes (Big5 text padded to the width), as the classic engines key C fields.
KeyFunction field(const QString &name);
// Upper-cased ASCII letters of the field's stored bytes; Chinese bytes unchanged.
KeyFunction upperField(const QString &name);
// A number field as 8 bytes that sort numerically.
KeyFunction number(const QString &name);
// A number field as a signed integer of `bytes` bytes (1 to 8), big-endian with the sign
// bit flipped, so that byte order is numeric order; values out of range are clamped.
KeyFunction integer(const QString &name, int bytes);
// A date field as "yyyyMMdd"; an empty date gives 8 blanks (sorting first).
KeyFunction date(const QString &name);
// A key by the field's type: text as stored bytes (memo text as Big5), numbers, dates and
// datetimes in value order, logicals as stored.
KeyFunction byType(const QString &name);
// The parts joined in order.
KeyFunction concat(const QList<KeyFunction> &parts);

// What a key made by the makers above is made of, e.g. "UPPER(NAME)+DATE(TESTDATE)": two keys
// with one signature give the same bytes for every row. Empty for any other key function.
QString signature(const KeyFunction &key);
// The fields (upper case) a key made by the makers reads; empty for any other key function.
QStringList fieldsOf(const KeyFunction &key);

// The encodings behind the makers, for building seek keys.
QByteArray numberBytes(double v);
QByteArray integerBytes(qint64 v, int bytes);
QByteArray dateBytes(const QDate &d);
// Text as Big5 bytes cut and padded to width (width < 0: not padded).
QByteArray textBytes(const QString &s, int width = -1);

} // namespace keys

// An order: the rows of one tag sorted by (key, record number). Rows the tag's FOR
// excludes hold no entry. Positions count in the tag's direction (descending reversed).
class Order
{
public:
    explicit Order(IndexTag tag) : m_tag(std::move(tag)) {}
    // An order of tag holding the entries of entries, an order whose keys are tag's keys.
    Order(IndexTag tag, const Order &entries);

    const IndexTag &tag() const { return m_tag; }
    const QString &name() const { return m_tag.name; }
    bool descending() const { return m_tag.descending; }

    void clear();
    // Builds from (recno, key) pairs at once; faster than set() row by row.
    void build(std::vector<std::pair<int, std::optional<QByteArray>>> rows);
    // Enters, moves or removes (no key) the entry of recno.
    void set(int recno, const std::optional<QByteArray> &key);
    std::optional<QByteArray> keyOf(int recno) const;

    int size() const { return m_starts.empty() ? 0 : m_starts.back(); }
    int recnoAt(int pos) const;
    const QByteArray &keyAt(int pos) const;
    int positionOf(int recno) const; // -1 when recno has no entry
    // Positions [first, last) of the keys that begin with prefix, in this order's direction;
    // when none does, first == last == the position the prefix would take.
    std::pair<int, int> prefixRange(const QByteArray &prefix) const;

private:
    // The first 16 bytes of a key as two big-endian numbers, zero-padded: when two heads
    // differ they order their keys as a byte comparison would, and keys of at most 16 bytes
    // are told apart by head and length alone.
    struct Head
    {
        quint64 hi = 0;
        quint64 lo = 0;
        static Head of(const QByteArray &key);
        int compare(const Head &o) const { return hi != o.hi ? (hi < o.hi ? -1 : 1) : lo != o.lo ? (lo < o.lo ? -1 : 1) : 0; }
    };
    static int compareKeys(const QByteArray &a, const Head &ha, const QByteArray &b, const Head &hb);
    static Head maskOf(qsizetype n); // the bits of a head that hold its first n key bytes
    struct Entry
    {
        Entry(const QByteArray &k, int r) : key(k), head(Head::of(k)), recno(r) {}
        QByteArray key;
        Head head; // kept beside the handle, so that searches seldom reach the key bytes
        int recno;
    };
    // The entries ascending by (key, recno), cut into blocks so that an entry is entered
    // or removed by moving the rest of its block only.
    using Block = std::vector<Entry>;
    struct Place
    {
        int block;
        int index; // within the block
    };
    int storageIndex(int pos) const { return m_tag.descending ? size() - 1 - pos : pos; }
    const Entry &entryAt(int index) const; // by index in ascending storage
    // The first entry that `less` does not accept (less must hold for a head of the entries
    // only, and agree with comparing head to the entries' heads where those differ);
    // {blocks, 0} when there is none.
    template <typename Less>
    Place firstNotBelow(Less less, const Head &head) const;
    Place placeOf(const QByteArray &key, int recno) const;
    int indexOf(Place p) const { return p.block < int(m_blocks.size()) ? m_starts[p.block] + p.index : size(); }
    void recount(int fromBlock);

    IndexTag m_tag;
    std::vector<Block> m_blocks;                   // none empty
    std::vector<int> m_starts;                     // index of each block's first entry, then the total
    std::vector<Head> m_lastHeads;                 // head of each block's last entry
    std::vector<std::optional<QByteArray>> m_keys; // by recno
};

} // namespace db
