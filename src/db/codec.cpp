#include "db/codec.h"

#include "db/big5.h"

#include <QVarLengthArray>
#include <QtEndian>

#include <algorithm>

#include <charconv>
#include <cmath>
#include <cstring>
#include <optional>

namespace db {

namespace {

void setError(QString *err, const QString &text)
{
    if (err)
        *err = text;
}

bool bitAt(const Structure &s, const QByteArray &raw, int bit)
{
    const int nf = s.nullFlagsIndex();
    if (nf < 0 || bit < 0)
        return false;
    const FieldDef &f = s.field(nf);
    const int byte = f.offset + bit / 8;
    return byte < raw.size() && (uchar(raw.at(byte)) >> (bit % 8)) & 1;
}

void setBitAt(const Structure &s, QByteArray &raw, int bit, bool on)
{
    const int nf = s.nullFlagsIndex();
    if (nf < 0 || bit < 0)
        return;
    const int byte = s.field(nf).offset + bit / 8;
    const uchar mask = uchar(1u << (bit % 8));
    raw[byte] = char(on ? (uchar(raw.at(byte)) | mask) : (uchar(raw.at(byte)) & ~mask));
}

bool isTextual(const FieldDef &f)
{
    switch (f.type) {
    case 'C': case 'N': case 'F': case 'D': case 'L': return true;
    case 'M': case 'G': return f.width != 4;  // ten-digit pointers of the older formats
    default: return false;
    }
}

// The bytes of an empty field: blanks for text-stored types, zeros for binary ones.
QByteArray blankBytes(const FieldDef &f)
{
    QByteArray b(f.width, isTextual(f) ? ' ' : '\0');
    if (hasVarLength(f.type) && f.varBit >= 0 && f.width > 0)
        b[f.width - 1] = 0;  // length 0
    return b;
}

quint32 memoPointer(const FieldDef &f, const QByteArray &bytes, bool *ok)
{
    *ok = true;
    if (f.width == 4)
        return qFromLittleEndian<quint32>(bytes.constData());
    const QByteArray t = bytes.trimmed();
    if (t.isEmpty())
        return 0;
    return t.toUInt(ok);
}

QByteArray memoPointerBytes(const FieldDef &f, quint32 block)
{
    if (f.width == 4) {
        QByteArray b(4, '\0');
        qToLittleEndian<quint32>(block, b.data());
        return b;
    }
    if (block == 0)
        return QByteArray(f.width, ' ');
    return QByteArray::number(block).rightJustified(f.width, ' ');
}

bool allOf(const QByteArray &b, char c)
{
    for (char x : b)
        if (x != c)
            return false;
    return true;
}

// The field is wide enough for the bytes its type's codec reads and writes (a stored
// structure is checked when its file opens; this guards structures built elsewhere).
bool widthHoldsType(const FieldDef &f)
{
    if (isMemoLike(f.type))
        return f.width == 4 || f.width == 10;
    if (hasVarLength(f.type))
        return f.width >= 1;
    return f.width >= 0 && (!isFixedWidth(f.type) || f.width == fixedWidth(f.type));
}

QString fieldMsg(const FieldDef &f, const char *what)
{
    return QStringLiteral("欄位 %1: %2").arg(f.name, QString::fromUtf8(what));
}

bool textBytes(const FieldDef &f, const Value &v, QByteArray &out, QString *err)
{
    if (v.isBinary()) {
        out = v.toBinary();
        return true;
    }
    bool ok = true;
    out = toBig5(v.toString(), &ok);
    if (!ok) {
        setError(err, fieldMsg(f, "含有 Big5 無法儲存的字元"));
        return false;
    }
    return true;
}

// d as yyyyMMdd; years outside 1..9999 as the general formatter writes them.
QByteArray dateText(const QDate &d)
{
    int y = 0, m = 0, day = 0;
    d.getDate(&y, &m, &day);
    if (y < 1 || y > 9999)
        return d.toString(QStringLiteral("yyyyMMdd")).toLatin1();
    const char text[8] = {char('0' + y / 1000), char('0' + y / 100 % 10), char('0' + y / 10 % 10),
                          char('0' + y % 10),   char('0' + m / 10),       char('0' + m % 10),
                          char('0' + day / 10), char('0' + day % 10)};
    return QByteArray(text, 8);
}

// Reads the common form of stored numbers, an optional minus, digits and at most one
// point, exactly (correctly rounded, as the general reader does). False for anything else.
bool plainNumber(QByteArrayView t, double &d)
{
    const char *b = t.data();
    const char *e = b + t.size();
    const char *p = b < e && *b == '-' ? b + 1 : b;
    int digits = 0;
    int points = 0;
    for (const char *q = p; q < e; ++q) {
        if (*q >= '0' && *q <= '9')
            ++digits;
        else if (*q == '.' && ++points == 1)
            continue;
        else
            return false;
    }
    if (digits == 0)
        return false;
    if (digits <= 15) {
        // The digits as an integer below 2^53 over a power of ten up to 10^15, both exact: one
        // division rounds the quotient once, as the library's reading does.
        static constexpr double kTens[16] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7,
                                             1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
        qint64 m = 0;
        int fraction = -1;
        for (const char *q = p; q < e; ++q) {
            if (*q == '.')
                fraction = 0;
            else {
                m = m * 10 + (*q - '0');
                if (fraction >= 0)
                    ++fraction;
            }
        }
        d = double(m) / kTens[fraction > 0 ? fraction : 0];
        if (p != b)
            d = -d;
        return true;
    }
    const auto res = std::from_chars(b, e, d, std::chars_format::fixed);
    return res.ec == std::errc() && res.ptr == e;
}

// The date of a D field's bytes: yyyyMMdd, or a null date when blank, zeros or unreadable.
QDate storedDate(QByteArrayView b)
{
    if (b.size() == 8) {
        int v[8];
        bool digits = true;
        for (int k = 0; k < 8 && digits; ++k) {
            v[k] = b[k] - '0';
            digits = v[k] >= 0 && v[k] <= 9;
        }
        if (digits) {
            const int year = v[0] * 1000 + v[1] * 100 + v[2] * 10 + v[3];
            const QDate d(year, v[4] * 10 + v[5], v[6] * 10 + v[7]);
            return year > 0 && d.isValid() ? d : QDate();
        }
    }
    const QByteArray t = b.toByteArray();
    if (t.trimmed().isEmpty() || allOf(t, '0') || allOf(t, '\0'))
        return QDate();
    const QDate d = QDate::fromString(QString::fromLatin1(t), QStringLiteral("yyyyMMdd"));
    return d.isValid() ? d : QDate();
}

bool parseDateText(const QString &t, QDate &d)
{
    const QString s = t.trimmed();
    if (s.isEmpty()) {
        d = QDate();
        return true;
    }
    for (const char *fmt : {"yyyyMMdd", "yyyy/MM/dd", "yyyy-MM-dd"}) {
        d = QDate::fromString(s, QString::fromLatin1(fmt));
        if (d.isValid())
            return true;
    }
    return false;
}

} // namespace

QByteArray formatNumber(double v, int width, int decimals)
{
    if (!std::isfinite(v) || std::fabs(v) >= 1e21 || width <= 0 || decimals < 0)
        return QByteArray(qMax(width, 0), '*');
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
    if (res.ec != std::errc())
        return QByteArray(width, '*');
    const bool negative = buf[0] == '-';
    const char *text = buf + (negative ? 1 : 0);
    const char *end = res.ptr;
    const char *dot = std::find(text, end, '.');
    const char *frac = dot == end ? end : dot + 1;
    const int intLen = int(dot - text);
    const int fracLen = int(end - frac);
    // The digits of the integer part and `decimals` fraction digits, rounded half up on the
    // next digit of the shortest decimal form; one spare place in front for a carry.
    QVarLengthArray<char, 96> digits(1 + intLen + decimals);
    char *d = digits.data() + 1;
    std::memcpy(d, text, size_t(intLen));
    for (int k = 0; k < decimals; ++k)
        d[intLen + k] = k < fracLen ? frac[k] : '0';
    int n = intLen + decimals;
    if (fracLen > decimals && frac[decimals] >= '5') {
        int i = n - 1;
        for (; i >= 0 && d[i] == '9'; --i)
            d[i] = '0';
        if (i >= 0) {
            ++d[i];
        } else {
            --d;
            *d = '1';
            ++n;
        }
    }
    const int whole = n - decimals;
    const bool zero = std::all_of(d, d + n, [](char c) { return c == '0'; });
    const int len = (negative && !zero ? 1 : 0) + whole + (decimals > 0 ? 1 + decimals : 0);
    if (len > width)
        return QByteArray(width, '*');
    QByteArray out(width, ' ');
    char *o = out.data() + (width - len);
    if (negative && !zero)
        *o++ = '-';
    std::memcpy(o, d, size_t(whole));
    o += whole;
    if (decimals > 0) {
        *o++ = '.';
        std::memcpy(o, d + whole, size_t(decimals));
    }
    return out;
}

QByteArray blankRecord(const Structure &s)
{
    QByteArray raw(s.recordLength(), ' ');
    for (const FieldDef &f : s.fields())
        raw.replace(f.offset, f.width, blankBytes(f));
    for (const FieldDef &f : s.fields())
        if (hasVarLength(f.type) && f.varBit >= 0)
            setBitAt(s, raw, f.varBit, true);
    return raw;
}

QByteArray rawField(const Structure &s, int i, const QByteArray &raw)
{
    const FieldDef &f = s.field(i);
    return raw.mid(f.offset, f.width);
}

bool setRawField(const Structure &s, int i, const QByteArray &bytes, QByteArray &raw)
{
    const FieldDef &f = s.field(i);
    if (bytes.size() != f.width || raw.size() != s.recordLength())
        return false;
    raw.replace(f.offset, f.width, bytes);
    return true;
}

bool isNullField(const Structure &s, int i, const QByteArray &raw)
{
    return bitAt(s, raw, s.field(i).nullBit);
}

bool isBlankField(const Structure &s, int i, const QByteArray &raw)
{
    const FieldDef &f = s.field(i);
    const QByteArray b = rawField(s, i, raw);
    if (f.isMemo()) {
        bool ok = false;
        return memoPointer(f, b, &ok) == 0;
    }
    if (hasVarLength(f.type) && bitAt(s, raw, f.varBit))
        return f.width > 0 && b.at(f.width - 1) == 0;
    if (f.type == 'D')
        return b.trimmed().isEmpty() || allOf(b, '0') || allOf(b, '\0');
    return allOf(b, ' ') || allOf(b, '\0');
}

bool decodeField(const Structure &s, int i, const QByteArray &raw, MemoStore *memos,
                 Value &out, QString *err)
{
    if (i < 0 || i >= s.count() || raw.size() < s.recordLength()) {
        setError(err, QStringLiteral("記錄長度與結構不符"));
        return false;
    }
    const FieldDef &f = s.field(i);
    if (!widthHoldsType(f)) {
        setError(err, fieldMsg(f, "寬度不合型態"));
        return false;
    }
    if (bitAt(s, raw, f.nullBit)) {
        out = Value();
        return true;
    }
    // The common types read the record in place; the others take a copy of the field.
    const QByteArrayView view(raw.constData() + f.offset, f.width);
    switch (f.type) {
    case 'C': {
        if (f.binary) {
            out = Value::binary(view.toByteArray());
            return true;
        }
        // Text ends at a NUL byte (writers in C pad with them); the field stays its full width.
        const void *end = std::memchr(view.data(), 0, size_t(view.size()));
        const qsizetype nul = end ? static_cast<const char *>(end) - view.data() : -1;
        if (nul < 0) {
            out = Value(fromBig5(view));
            return true;
        }
        out = Value(fromBig5(view.first(nul).toByteArray() + QByteArray(f.width - nul, ' ')));
        return true;
    }
    case 'N':
    case 'F': {
        const QByteArrayView t = view.trimmed();
        bool ok = false;
        double d = 0.0;
        if (plainNumber(t, d))
            ok = true;
        else if (t.contains(','))
            d = t.toByteArray().replace(',', '.').toDouble(&ok);
        else if (!t.isEmpty())
            d = t.toDouble(&ok);
        out = Value(ok ? d : 0.0);  // blank and overflow marks read as 0
        return true;
    }
    case 'D': {
        out = Value(storedDate(view));
        return true;
    }
    default:
        break;
    }
    const QByteArray b = view.toByteArray();
    const char *p = b.constData();
    switch (f.type) {
    case 'L': {
        const char c = b.isEmpty() ? ' ' : b.at(0);
        out = Value(c == 'T' || c == 't' || c == 'Y' || c == 'y');
        return true;
    }
    case 'M':
    case 'G':
    case 'W': {
        bool ok = false;
        const quint32 block = memoPointer(f, b, &ok);
        if (!ok) {
            setError(err, fieldMsg(f, "備註指標損壞"));
            return false;
        }
        QByteArray data;
        if (block != 0) {
            if (!memos) {
                setError(err, fieldMsg(f, "找不到備註檔"));
                return false;
            }
            if (!memos->readMemo(block, data, err))
                return false;
        }
        if (f.binary || f.type != 'M')
            out = Value::binary(data);
        else
            out = Value(fromBig5(data));
        return true;
    }
    case 'I':
        out = Value(double(qFromLittleEndian<qint32>(p)));
        return true;
    case 'B': {
        const quint64 bits = qFromLittleEndian<quint64>(p);
        double d;
        std::memcpy(&d, &bits, sizeof d);
        out = Value(d);
        return true;
    }
    case 'Y':
        out = Value(double(qFromLittleEndian<qint64>(p)) / 10000.0);
        return true;
    case 'T': {
        const qint32 jdn = qFromLittleEndian<qint32>(p);
        const qint32 ms = qFromLittleEndian<qint32>(p + 4);
        if ((jdn == 0 && ms == 0) || allOf(b, ' ')) {
            out = Value(QDateTime());
            return true;
        }
        out = Value(QDateTime(QDate::fromJulianDay(jdn), QTime::fromMSecsSinceStartOfDay(ms)));
        return true;
    }
    case 'V':
    case 'Q': {
        QByteArray data = b;
        if (bitAt(s, raw, f.varBit))
            data = b.left(qMin(int(uchar(b.at(f.width - 1))), f.width - 1));
        if (isBinaryType(f.type) || f.binary)
            out = Value::binary(data);
        else
            out = Value(fromBig5(data));
        return true;
    }
    default:  // _NullFlags and types this engine does not interpret
        out = Value::binary(b);
        return true;
    }
}

bool encodeField(const Structure &s, int i, const Value &v, QByteArray &raw, MemoStore *memos,
                 QString *err)
{
    if (i < 0 || i >= s.count() || raw.size() != s.recordLength()) {
        setError(err, QStringLiteral("記錄長度與結構不符"));
        return false;
    }
    const FieldDef &f = s.field(i);
    if (!widthHoldsType(f)) {
        setError(err, fieldMsg(f, "寬度不合型態"));
        return false;
    }
    QByteArray bytes;

    if (v.isNull() && f.type != typeChar(FieldType::NullFlags)) {
        // a memo set to null keeps no value; its blocks are left for compaction
        raw.replace(f.offset, f.width, blankBytes(f));
        if (f.nullBit >= 0)
            setBitAt(s, raw, f.nullBit, true);
        else if (hasVarLength(f.type) && f.varBit >= 0)
            setBitAt(s, raw, f.varBit, true);
        return true;
    }
    // raw changes only once the field's bytes are ready, so a refusal leaves it as it was.
    std::optional<bool> varBit;

    switch (f.type) {
    case 'C': {
        if (!textBytes(f, v, bytes, err))
            return false;
        bytes = f.binary ? bytes.left(f.width) : cutBig5Bytes(bytes, f.width);
        bytes = bytes.leftJustified(f.width, ' ');
        break;
    }
    case 'N':
    case 'F': {
        if (v.isDate() || v.isDateTime() || v.isBinary()) {
            setError(err, fieldMsg(f, "資料型態不符"));
            return false;
        }
        if (v.isText() && v.toString().trimmed().isEmpty()) {
            bytes = QByteArray(f.width, ' ');
            break;
        }
        bytes = formatNumber(v.toDouble(), f.width, f.decimals);
        break;
    }
    case 'D': {
        QDate d;
        if (v.isDate() || v.isDateTime()) {
            d = v.toDate();
        } else if (!v.isText() || !parseDateText(v.toString(), d)) {
            setError(err, fieldMsg(f, "資料型態不符"));
            return false;
        }
        bytes = d.isValid() ? dateText(d) : QByteArray(8, ' ');
        if (bytes.size() != 8) {
            setError(err, fieldMsg(f, "日期超出範圍"));
            return false;
        }
        break;
    }
    case 'L':
        bytes = QByteArray(1, v.toBool() ? 'T' : 'F');
        break;
    case 'M':
    case 'G':
    case 'W': {
        QByteArray data;
        int blockType = f.type == 'G' ? 2 : 1;
        if (v.isBinary()) {
            data = v.toBinary();
            if (f.type != 'G')
                blockType = 0;
        } else if (!textBytes(f, v, data, err)) {
            return false;
        }
        bool ok = false;
        const quint32 old = memoPointer(f, raw.mid(f.offset, f.width), &ok);
        quint32 block = 0;
        if (!data.isEmpty()) {
            if (!memos) {
                setError(err, fieldMsg(f, "沒有備註檔可以儲存"));
                return false;
            }
            block = memos->writeMemo(ok ? old : 0, data, blockType, err);
            if (block == 0)
                return false;
        }
        bytes = memoPointerBytes(f, block);
        break;
    }
    case 'I': {
        const double d = std::round(v.toDouble());
        if (!(d >= -2147483648.0 && d <= 2147483647.0)) {
            setError(err, fieldMsg(f, "數值超出範圍"));
            return false;
        }
        bytes = QByteArray(4, '\0');
        qToLittleEndian<qint32>(qint32(d), bytes.data());
        break;
    }
    case 'B': {
        const double d = v.toDouble();
        quint64 bits;
        std::memcpy(&bits, &d, sizeof d);
        bytes = QByteArray(8, '\0');
        qToLittleEndian<quint64>(bits, bytes.data());
        break;
    }
    case 'Y': {
        const double scaled = std::round(v.toDouble() * 10000.0);
        if (!(std::fabs(scaled) < 9.2e18)) {
            setError(err, fieldMsg(f, "數值超出範圍"));
            return false;
        }
        bytes = QByteArray(8, '\0');
        qToLittleEndian<qint64>(qint64(scaled), bytes.data());
        break;
    }
    case 'T': {
        const QDateTime dt = v.toDateTime();
        bytes = QByteArray(8, '\0');
        if (dt.isValid()) {
            qToLittleEndian<qint32>(qint32(dt.date().toJulianDay()), bytes.data());
            qToLittleEndian<qint32>(dt.time().msecsSinceStartOfDay(), bytes.data() + 4);
        }
        break;
    }
    case 'V':
    case 'Q': {
        if (!textBytes(f, v, bytes, err))
            return false;
        const bool binary = isBinaryType(f.type) || f.binary || v.isBinary();
        bytes = binary ? bytes.left(f.width) : cutBig5Bytes(bytes, f.width);
        if (bytes.size() < f.width && f.varBit >= 0) {
            const int len = int(bytes.size()) > f.width - 1 ? f.width - 1 : int(bytes.size());
            bytes = bytes.left(len).leftJustified(f.width, '\0');
            bytes[f.width - 1] = char(len);
            varBit = true;
        } else {
            bytes = bytes.leftJustified(f.width, binary ? '\0' : ' ');
            varBit = false;
        }
        break;
    }
    default: {
        bytes = v.toBinary();
        if (bytes.size() != f.width) {
            setError(err, fieldMsg(f, "資料長度不符"));
            return false;
        }
        break;
    }
    }
    if (f.nullBit >= 0)
        setBitAt(s, raw, f.nullBit, false);
    if (varBit)
        setBitAt(s, raw, f.varBit, *varBit);
    raw.replace(f.offset, f.width, bytes);
    return true;
}

namespace {

// Takes every memo and keeps none: lets a value be encoded to see whether it would be refused.
class DiscardingMemos final : public MemoStore
{
public:
    bool readMemo(quint32, QByteArray &data, QString *) override
    {
        data.clear();
        return true;
    }
    quint32 writeMemo(quint32, const QByteArray &, int, QString *) override { return 1; }
};

} // namespace

base::Status checkField(const Structure &s, int i, const Value &v)
{
    QByteArray scratch = blankRecord(s);
    DiscardingMemos none;
    QString err;
    if (!encodeField(s, i, v, scratch, &none, &err))
        return base::fail(err);
    return base::ok();
}

base::Status encodeFields(const Structure &s, const QList<std::pair<int, Value>> &values, QByteArray &raw,
                          MemoStore *memos)
{
    const auto memoField = [&s](int i) { return i >= 0 && i < s.count() && s.field(i).isMemo(); };
    QByteArray out = raw;
    QString err;
    for (const auto &[i, v] : values)
        if (!memoField(i) && !encodeField(s, i, v, out, nullptr, &err))
            return base::fail(err);
    for (const auto &[i, v] : values)
        if (memoField(i))
            if (base::Status checked = checkField(s, i, v); !checked.ok())
                return checked;
    for (const auto &[i, v] : values)
        if (memoField(i) && !encodeField(s, i, v, out, memos, &err))
            return base::fail(err);
    raw = out;
    return base::ok();
}

} // namespace db
