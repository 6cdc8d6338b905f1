#include "db/big5.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace db {

namespace {

constexpr auto kFlags = QStringConverter::Flag::Stateless;

bool isLeadByte(unsigned char c) { return c >= 0x81 && c <= 0xFE; }

// Length of the code point of s starting at i (1 or 2 UTF-16 units).
qsizetype codePointLength(const QString &s, qsizetype i)
{
    return (s.at(i).isHighSurrogate() && i + 1 < s.size() && s.at(i + 1).isLowSurrogate()) ? 2 : 1;
}

// Big5 bytes of one code point, or -1 when Big5 cannot hold it.
int encodedLength(QStringEncoder &enc, QStringView cp)
{
    if (cp.size() == 1 && cp.at(0).unicode() < 0x80)
        return 1;
    const QByteArray b = enc.encode(cp);
    if (enc.hasError()) {
        enc.resetState();
        return -1;
    }
    return int(b.size());
}

} // namespace

QString fromBig5(const QByteArray &bytes)
{
    QStringDecoder dec("windows-950", kFlags);
    return dec.decode(bytes);
}

QByteArray toBig5(const QString &s, bool *ok)
{
    QStringEncoder enc("windows-950", kFlags);
    QByteArray out = enc.encode(s);
    const bool good = !enc.hasError();
    if (ok)
        *ok = good;
    return good ? out : QByteArray();
}

int firstNonBig5(const QString &s)
{
    QStringEncoder enc("windows-950", kFlags);
    for (qsizetype i = 0; i < s.size();) {
        const qsizetype n = codePointLength(s, i);
        if (encodedLength(enc, QStringView(s).mid(i, n)) < 0)
            return int(i);
        i += n;
    }
    return -1;
}

int big5Len(const QString &s)
{
    QStringEncoder enc("windows-950", kFlags);
    int len = 0;
    for (qsizetype i = 0; i < s.size();) {
        const qsizetype n = codePointLength(s, i);
        const int w = encodedLength(enc, QStringView(s).mid(i, n));
        len += w < 0 ? 2 : w;  // a character Big5 cannot hold is counted as a double-byte one
        i += n;
    }
    return len;
}

QString big5Left(const QString &s, int maxBytes)
{
    QStringEncoder enc("windows-950", kFlags);
    int len = 0;
    qsizetype i = 0;
    while (i < s.size()) {
        const qsizetype n = codePointLength(s, i);
        const int w = encodedLength(enc, QStringView(s).mid(i, n));
        if (len + (w < 0 ? 2 : w) > maxBytes)
            break;
        len += w < 0 ? 2 : w;
        i += n;
    }
    return s.left(i);
}

QString big5PadRight(const QString &s, int width)
{
    const QString head = big5Left(s, width);
    return head + QString(qMax(0, width - big5Len(head)), QLatin1Char(' '));
}

QString big5PadLeft(const QString &s, int width)
{
    const QString head = big5Left(s, width);
    return QString(qMax(0, width - big5Len(head)), QLatin1Char(' ')) + head;
}

QByteArray cutBig5Bytes(const QByteArray &bytes, int maxBytes)
{
    if (bytes.size() <= maxBytes)
        return bytes;
    int i = 0;
    while (i < maxBytes) {
        const int step = (isLeadByte(uchar(bytes.at(i))) && i + 1 < bytes.size()) ? 2 : 1;
        if (i + step > maxBytes)
            break;
        i += step;
    }
    return bytes.left(qMax(0, i));
}

} // namespace db
