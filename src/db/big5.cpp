#include "db/big5.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>

namespace db {

namespace {

constexpr auto kFlags = QStringConverter::Flag::Stateless;
constexpr const char *kBig5 = "windows-950";

bool isLeadByte(unsigned char c) { return c >= 0x81 && c <= 0xFE; }

// One converter pair per thread: opening a code-page converter costs far more than a
// field's worth of text. Both are stateless, so a call never sees what an earlier one left.
QStringDecoder &decoder()
{
    thread_local QStringDecoder dec(kBig5, kFlags);
    if (!dec.isValid())
        failWithoutBig5();
    return dec;
}

// Encodes s; false when a character cannot be held in Big5. An encoder that has met such
// a character keeps reporting the error, so it is replaced by a fresh one.
bool asciiIsIdentity();

bool encode(QStringView s, QByteArray &out)
{
    // ASCII text is its own encoding.
    if (asciiIsIdentity() && std::all_of(s.begin(), s.end(), [](QChar c) { return c.unicode() < 0x80; })) {
        out = s.toLatin1();
        return true;
    }
    // Made in place, never moved: the converter's error callback points at its own state.
    thread_local std::optional<QStringEncoder> enc;
    if (!enc)
        enc.emplace(kBig5, kFlags);
    if (!enc->isValid())
        failWithoutBig5();
    out = enc->encode(s);
    if (!enc->hasError())
        return true;
    enc.reset();
    return false;
}

// Length of the code point of s starting at i (1 or 2 UTF-16 units).
qsizetype codePointLength(const QString &s, qsizetype i)
{
    return (s.at(i).isHighSurrogate() && i + 1 < s.size() && s.at(i + 1).isLowSurrogate()) ? 2 : 1;
}

// Big5 bytes of one code point, or -1 when Big5 cannot hold it.
int encodedLength(QStringView cp)
{
    if (cp.size() == 1 && cp.at(0).unicode() < 0x80)
        return 1;
    QByteArray b;
    return encode(cp, b) ? int(b.size()) : -1;
}

// Every character of the code page that decodes on its own to one UTF-16 unit, read once
// from the converter: text made only of these is decoded by table lookup. Anything else
// (unassigned codes, a cut pair, bytes above 0x7F that lead nothing) goes to the converter.
struct DecodeTable
{
    static constexpr int kLeadFirst = 0x81, kLeads = 0xFE - 0x81 + 1;
    static constexpr int kTrailFirst = 0x40, kTrails = 0xFE - 0x40 + 1;
    char16_t single[0x80] = {};
    bool singleOk[0x80] = {};
    char16_t pair[kLeads][kTrails] = {}; // 0: not by table
    bool asciiIdentity = true;            // every byte below 0x80 is its own character
    unsigned char width[0x10000] = {};    // stored bytes of each BMP character

    DecodeTable()
    {
        QStringDecoder &dec = decoder();
        for (int c = 0; c < 0x80; ++c) {
            const char b = char(c);
            const QString u = dec.decode(QByteArrayView(&b, 1));
            singleOk[c] = u.size() == 1;
            single[c] = singleOk[c] ? char16_t(u.at(0).unicode()) : 0;
            asciiIdentity = asciiIdentity && singleOk[c] && single[c] == char16_t(c);
        }
        for (int lead = 0; lead < kLeads; ++lead) {
            for (int trail = 0; trail < kTrails; ++trail) {
                const char b[2] = {char(kLeadFirst + lead), char(kTrailFirst + trail)};
                const QString u = dec.decode(QByteArrayView(b, 2));
                if (u.size() == 1 && u.at(0) != QChar::ReplacementCharacter && !u.at(0).isSurrogate()) {
                    pair[lead][trail] = char16_t(u.at(0).unicode());
                    width[pair[lead][trail]] = 2;
                }
            }
        }
        // Characters Big5 does not hold: U+0080–U+00FF stand for their one byte, the rest
        // count as a double-byte character. Single bytes of the code page count one.
        for (int c = 0; c < 0x10000; ++c)
            if (!width[c])
                width[c] = c < 0x100 ? 1 : 2;
        for (int c = 0x80; c < 0x100; ++c) {
            const char b = char(c);
            const QString u = dec.decode(QByteArrayView(&b, 1));
            if (u.size() == 1 && u.at(0) != QChar::ReplacementCharacter)
                width[u.at(0).unicode()] = 1;
        }
        for (int c = 0; c < 0x80; ++c)
            if (singleOk[c])
                width[single[c]] = 1;
    }
};

const DecodeTable &decodeTable()
{
    static const DecodeTable t;
    return t;
}

bool asciiIsIdentity()
{
    return decodeTable().asciiIdentity;
}

QString missingBig5Message()
{
    return QStringLiteral("系統缺少 Big5 (950) 字碼頁，無法執行。");
}

} // namespace

base::Status big5Available(const char *converterName)
{
    QStringDecoder dec(converterName, kFlags);
    QStringEncoder enc(converterName, kFlags);
    if (dec.isValid() && enc.isValid()) {
        const QByteArray sample("A\xB9\x71\xAE\xF0\xC0\xCB\xB4\xFA", 9);  // A電氣檢測
        const QString text = dec.decode(sample);
        const QByteArray back = enc.encode(text);
        if (!dec.hasError() && !enc.hasError() && text == QString::fromUtf8("A電氣檢測") && back == sample)
            return base::ok();
    }
    return base::fail(missingBig5Message());
}

void failWithoutBig5()
{
    qFatal("%s", qPrintable(missingBig5Message()));
    std::abort();
}

QString fromBig5(QByteArrayView bytes)
{
    const DecodeTable &t = decodeTable();
    const auto *p = reinterpret_cast<const uchar *>(bytes.data());
    const qsizetype n = bytes.size();
    QString out(n, Qt::Uninitialized);
    char16_t *o = reinterpret_cast<char16_t *>(out.data());
    for (qsizetype i = 0; i < n;) {
        const uchar c = p[i];
        if (c < 0x80 && t.asciiIdentity) {
            // Runs of plain ASCII (the blanks that pad a field, mostly) eight bytes at a time.
            for (quint64 w; i + 8 <= n && (std::memcpy(&w, p + i, 8), (w & 0x8080808080808080ULL) == 0); i += 8)
                for (int k = 0; k < 8; ++k)
                    *o++ = p[i + k];
            if (i < n && p[i] < 0x80) {
                *o++ = p[i];
                ++i;
            }
            continue;
        }
        if (c < 0x80 && t.singleOk[c]) {
            *o++ = t.single[c];
            ++i;
            continue;
        }
        const int lead = c - DecodeTable::kLeadFirst;
        const int trail = i + 1 < n ? p[i + 1] - DecodeTable::kTrailFirst : -1;
        const char16_t u = (lead >= 0 && lead < DecodeTable::kLeads && trail >= 0 && trail < DecodeTable::kTrails)
                               ? t.pair[lead][trail]
                               : char16_t(0);
        if (u == 0)
            return decoder().decode(bytes);
        *o++ = u;
        i += 2;
    }
    out.truncate(o - reinterpret_cast<char16_t *>(out.data()));
    return out;
}

QByteArray toBig5(const QString &s, bool *ok)
{
    QByteArray out;
    const bool good = encode(s, out);
    if (ok)
        *ok = good;
    return good ? out : QByteArray();
}

int firstNonBig5(const QString &s)
{
    for (qsizetype i = 0; i < s.size();) {
        const qsizetype n = codePointLength(s, i);
        if (encodedLength(QStringView(s).mid(i, n)) < 0)
            return int(i);
        i += n;
    }
    return -1;
}

int big5Width(char32_t cp)
{
    return cp < 0x10000 ? decodeTable().width[cp] : 2;
}

int big5Len(QStringView s)
{
    const DecodeTable &t = decodeTable();
    int len = 0;
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s.at(i);
        if (c.isHighSurrogate() && i + 1 < s.size() && s.at(i + 1).isLowSurrogate()) {
            len += 2;
            ++i;
        } else {
            len += t.width[c.unicode()];
        }
    }
    return len;
}

QString big5Left(const QString &s, int maxBytes)
{
    const DecodeTable &t = decodeTable();
    int len = 0;
    qsizetype i = 0;
    while (i < s.size()) {
        const qsizetype n = codePointLength(s, i);
        const int w = n == 2 ? 2 : t.width[s.at(i).unicode()];
        if (len + w > maxBytes)
            break;
        len += w;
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

base::Result<QByteArray> toStoredBytes(QStringView s)
{
    QByteArray out;
    qsizetype from = 0;
    auto flush = [&](qsizetype to) {
        QByteArray part;
        if (!encode(s.mid(from, to - from), part))
            return false;
        out += part;
        return true;
    };
    for (qsizetype i = 0; i <= s.size(); ++i) {
        const bool single = i < s.size() && s.at(i).unicode() >= 0x80 && s.at(i).unicode() < 0x100
                            && encodedLength(s.mid(i, 1)) < 0;
        if (i < s.size() && !single)
            continue;
        if (!flush(i)) {
            const QString rest = s.mid(from, i - from).toString();
            const int bad = firstNonBig5(rest);
            return base::fail(QStringLiteral("文字中的「%1」無法以 Big5 儲存").arg(rest.mid(bad, codePointLength(rest, bad))));
        }
        if (i < s.size())
            out += char(s.at(i).unicode());
        from = i + 1;
    }
    return out;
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
