#include "expr/textbytes.h"

#include "db/big5.h"

#include <QStringEncoder>

#include <algorithm>
#include <cstring>
#include <limits>

namespace expr {

namespace {

// Width of the character starting at s[i] and how many UTF-16 units it takes.
inline int unitWidth(QStringView s, qsizetype i, int *units)
{
    const char16_t c = s[i].unicode();
    if (c < 0x80) { *units = 1; return 1; }
    *units = (QChar::isHighSurrogate(c) && i + 1 < s.size() && s[i + 1].isLowSurrogate()) ? 2 : 1;
    return *units == 2 ? 2 : db::big5Width(c);
}

bool isAscii(QStringView s)
{
    for (QChar c : s)
        if (c.unicode() >= 0x80) return false;
    return true;
}

QByteArray big5(QStringView s)
{
    thread_local QStringEncoder enc("windows-950");
    if (!enc.isValid()) db::failWithoutBig5();
    enc.resetState();
    return enc(s);
}

} // namespace

int byteLen(QStringView s)
{
    return db::big5Len(s);
}

QString byteMid(QStringView s, int start, int len)
{
    QString out;
    if (start < 0) start = 0;
    if (len == 0) return out;
    const qint64 end = len < 0 ? std::numeric_limits<qint64>::max() : qint64(start) + len;
    qint64 b = 0;
    for (qsizetype i = 0; i < s.size() && b < end;) {
        int u;
        const int w = unitWidth(s, i, &u);
        if (b >= start && b + w <= end) out.append(s.mid(i, u));
        else if (b + w > start) out.append(QLatin1Char(' '));   // cut in half
        b += w;
        i += u;
    }
    return out;
}

QString bytePad(QStringView s, int width, char align, QStringView fill)
{
    if (width <= 0) return QString();
    const int have = byteLen(s);
    if (have >= width) return byteMid(s, 0, width);
    if (fill.isEmpty()) fill = u" ";
    int u;
    unitWidth(fill, 0, &u);
    const QStringView f = fill.left(u);
    const int fw = byteLen(f);
    auto run = [&](int bytes) {
        QString r;
        r.reserve(bytes);
        for (; bytes >= fw; bytes -= fw) r.append(f);
        if (bytes > 0) r.append(QString(bytes, QLatin1Char(' ')));
        return r;
    };
    const int gap = width - have;
    switch (align) {
    case 'l': return run(gap).append(s);
    case 'c': return run(gap / 2).append(s).append(run(gap - gap / 2));
    default: return s.toString().append(run(gap));
    }
}

int compareBig5(QStringView a, QStringView b)
{
    if (isAscii(a) && isAscii(b)) return a.compare(b, Qt::CaseSensitive);
    const QByteArray x = big5(a), y = big5(b);
    const int n = std::min(x.size(), y.size());
    const int c = n ? std::memcmp(x.constData(), y.constData(), size_t(n)) : 0;
    if (c) return c;
    return x.size() < y.size() ? -1 : (x.size() > y.size() ? 1 : 0);
}

int firstByte(QChar c)
{
    if (c.unicode() < 0x80) return c.unicode();
    const QByteArray b = big5(QStringView(&c, 1));
    if (b.size() == 2) return int(uchar(b[0]));
    return c.unicode() < 0x100 ? c.unicode() : 0;   // not in Big5: a character made by chr()
}

} // namespace expr
