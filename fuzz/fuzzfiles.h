#pragma once

// One fuzzing input holds a table and its memo file:
//   byte 0      flags (kDbtMemo: the memo file is a .dbt, else an .fpt; kWrite: also write)
//   bytes 1-4   length of the .dbf bytes, little-endian (cut to what follows)
//   then        the .dbf bytes, then the memo bytes (none: no memo file)
#include <QByteArray>
#include <QtEndian>

namespace fuzz {

constexpr quint8 kDbtMemo = 0x01;
constexpr quint8 kWrite = 0x02;

struct Files
{
    quint8 flags = 0;
    QByteArray dbf;
    QByteArray memo;
};

inline QByteArray pack(const Files &f)
{
    QByteArray out(5, '\0');
    out[0] = char(f.flags);
    qToLittleEndian<quint32>(quint32(f.dbf.size()), out.data() + 1);
    return out + f.dbf + f.memo;
}

inline Files unpack(const uchar *data, size_t size)
{
    Files f;
    if (size < 5)
        return f;
    f.flags = data[0];
    const size_t dbfLen = qMin<size_t>(qFromLittleEndian<quint32>(data + 1), size - 5);
    f.dbf = QByteArray(reinterpret_cast<const char *>(data + 5), qsizetype(dbfLen));
    f.memo = QByteArray(reinterpret_cast<const char *>(data + 5 + dbfLen), qsizetype(size - 5 - dbfLen));
    return f;
}

} // namespace fuzz
