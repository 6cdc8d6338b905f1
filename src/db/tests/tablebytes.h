#pragma once

// Table and memo files laid out byte by byte, for tests (and the fuzzing seeds) that need
// files our writer never makes: other generations of the format, damaged headers.
#include <QByteArray>
#include <QFile>
#include <QList>
#include <QtEndian>

namespace dbtest {

struct Desc
{
    const char *name;
    char type;
    int width;
    int decimals = 0;
    quint8 flags = 0;
    quint32 autoNext = 0;
    quint8 autoStep = 0;
};

inline QByteArray le32(quint32 v) { QByteArray b(4, '\0'); qToLittleEndian(v, b.data()); return b; }
inline QByteArray be32(quint32 v) { QByteArray b(4, '\0'); qToBigEndian(v, b.data()); return b; }
inline QByteArray bytes(const char *s, int n) { return QByteArray(s, n); }
inline QByteArray digits10(quint32 block) { return QByteArray::number(block).rightJustified(10, ' '); }

// A table file of that type: header, descriptors (offsets filled with junk, as dBase
// does), the 263-byte backlink for the 0x30 family, the records and, unless told, 0x1A.
// Empty when a record does not have the length the descriptors give.
inline QByteArray table(quint8 type, const QList<Desc> &fields, const QList<QByteArray> &records, bool eofMark = true)
{
    const bool fox = type == 0x30 || type == 0x31 || type == 0x32;
    int recLen = 1;
    for (const Desc &d : fields)
        recLen += d.width;
    const int headerLen = 32 + 32 * int(fields.size()) + 1 + (fox ? 263 : 0);
    QByteArray h(32, '\0');
    h[0] = char(type);
    h[1] = char(124), h[2] = 5, h[3] = 3;
    qToLittleEndian(quint32(records.size()), h.data() + 4);
    qToLittleEndian(quint16(headerLen), h.data() + 8);
    qToLittleEndian(quint16(recLen), h.data() + 10);
    h[29] = char(0x78);
    for (const Desc &d : fields) {
        QByteArray f(32, '\0');
        f.replace(0, qstrlen(d.name), d.name);
        f[11] = d.type;
        f.replace(12, 4, fox ? QByteArray(4, '\0') : QByteArray("\xEF\xBE\xAD\xDE", 4));
        f[16] = char(d.width & 0xFF);
        f[17] = char(d.decimals);
        f[18] = char(d.flags);
        qToLittleEndian(d.autoNext, f.data() + 19);
        f[23] = char(d.autoStep);
        h += f;
    }
    h += '\x0D';
    if (fox)
        h += QByteArray(263, '\0');
    for (const QByteArray &r : records) {
        if (r.size() != recLen)
            return QByteArray();
        h += r;
    }
    if (eofMark)
        h += '\x1A';
    return h;
}

// An .fpt of that block size holding the values in order, text blocks, from the first free block.
inline QByteArray fpt(int blockSize, const QList<QByteArray> &values, QList<quint32> *blocks)
{
    QByteArray m(512, '\0');
    quint32 next = (512 + blockSize - 1) / blockSize;
    m.resize(next * blockSize, '\0');
    for (const QByteArray &v : values) {
        blocks->append(next);
        QByteArray b = be32(1) + be32(quint32(v.size())) + v;
        const int used = (b.size() + blockSize - 1) / blockSize;
        b.resize(used * blockSize, '\0');
        m += b;
        next += used;
    }
    m.replace(0, 4, be32(next));
    qToBigEndian(quint16(blockSize), m.data() + 6);
    return m;
}

// A dBase III .dbt: 512-byte blocks, each value ended by two 0x1A.
inline QByteArray dbt(const QList<QByteArray> &values, QList<quint32> *blocks)
{
    QByteArray m(512, '\0');
    quint32 next = 1;
    for (const QByteArray &v : values) {
        blocks->append(next);
        QByteArray b = v + "\x1A\x1A";
        const int used = (b.size() + 511) / 512;
        b.resize(used * 512, '\0');
        m += b;
        next += used;
    }
    m.replace(0, 4, le32(next));
    return m;
}

// Writes bytes as the whole file at path.
inline bool putFile(const QString &path, const QByteArray &b)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(b) == b.size();
}

inline QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace dbtest
