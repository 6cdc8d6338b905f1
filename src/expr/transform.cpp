#include "expr/functions.h"

#include "expr/numformat.h"
#include "expr/textbytes.h"

#include <QRegularExpression>

#include <algorithm>

namespace expr {

bool parseDateTimeText(const QString &text, Value *out)
{
    static const QRegularExpression re(QStringLiteral(
        "^(\\d{1,4})[-/.](\\d{1,2})[-/.](\\d{1,2})"
        "(?:[ T]+(\\d{1,2}):(\\d{1,2})(?::(\\d{1,2}))?\\s*([AaPp][Mm])?)?$"));
    const QRegularExpressionMatch m = re.match(text.trimmed());
    if (!m.hasMatch()) return false;
    const QDate d(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    if (!d.isValid()) return false;
    if (m.captured(4).isEmpty()) { *out = Value(d); return true; }
    int h = m.captured(4).toInt();
    const QString ampm = m.captured(7).toUpper();
    if (!ampm.isEmpty()) {
        if (h < 1 || h > 12) return false;
        h = (h % 12) + (ampm == QLatin1String("PM") ? 12 : 0);
    }
    const QTime t(h, m.captured(5).toInt(), m.captured(6).toInt());
    if (!t.isValid()) return false;
    *out = Value(QDateTime(d, t));
    return true;
}

namespace {

// Digits of n, zero-padded to width, written at out[at].
void putDigits(QChar *out, int n, int width)
{
    for (int i = width - 1; i >= 0; --i, n /= 10) out[i] = QLatin1Char(char('0' + n % 10));
}

QString ymd(const QDate &d, bool separated)
{
    QString s(separated ? 10 : 8, QLatin1Char('/'));
    QChar *p = s.data();
    putDigits(p, d.year(), 4);
    putDigits(p + (separated ? 5 : 4), d.month(), 2);
    putDigits(p + (separated ? 8 : 6), d.day(), 2);
    return s;
}

} // namespace

QString dateText(const QDate &d)
{
    return d.isValid() && d.year() > 0 && d.year() < 10000 ? ymd(d, true) : QStringLiteral("    /  /  ");
}

QString dateKeyText(const QDate &d)
{
    return d.isValid() && d.year() > 0 && d.year() < 10000 ? ymd(d, false) : QString(8, QLatin1Char(' '));
}

QString dateTimeText(const QDateTime &t)
{
    if (!t.isValid()) return QStringLiteral("    /  /     :  :  ");
    QString s = dateText(t.date()) + QStringLiteral(" 00:00:00");
    const QTime tm = t.time();
    putDigits(s.data() + 11, tm.hour(), 2);
    putDigits(s.data() + 14, tm.minute(), 2);
    putDigits(s.data() + 17, tm.second(), 2);
    return s;
}

QString valueText(const Value &v)
{
    switch (v.type()) {
    case db::ValueType::Text: return v.toString();
    case db::ValueType::Number: return plainNumber(v.toDouble());
    case db::ValueType::Date: return dateText(v.toDate());
    case db::ValueType::DateTime: return dateTimeText(v.toDateTime());
    case db::ValueType::Logical: return v.toBool() ? QStringLiteral(".T.") : QStringLiteral(".F.");
    case db::ValueType::Null: return QStringLiteral(".NULL.");
    case db::ValueType::Binary: break;
    }
    return QString();
}

namespace {

bool isDigitSlot(QChar c) { return c == QLatin1Char('9') || c == QLatin1Char('#'); }
bool isTextSlot(QChar c)
{
    return QStringView(u"X9#AN!x").contains(c);
}

QString numberMask(double v, const QString &mask, bool zeros, bool blankZero)
{
    const qsizetype point = mask.indexOf(QLatin1Char('.'));
    const QStringView intMask = QStringView(mask).left(point < 0 ? mask.size() : point);
    const QStringView fracMask = point < 0 ? QStringView() : QStringView(mask).mid(point + 1);
    const int intSlots = int(std::count_if(intMask.begin(), intMask.end(), isDigitSlot));
    const int fracSlots = int(std::count_if(fracMask.begin(), fracMask.end(), isDigitSlot));
    const QString t = fixedText(v, fracSlots);
    const bool neg = t.startsWith(QLatin1Char('-'));
    if (blankZero && t.toDouble() == 0.0) return QString(mask.size(), QLatin1Char(' '));
    const QStringView body = QStringView(t).mid(neg ? 1 : 0);
    const qsizetype dot = body.indexOf(QLatin1Char('.'));
    QStringView ip = body.left(dot < 0 ? body.size() : dot);
    const QStringView fp = dot < 0 ? QStringView() : body.mid(dot + 1);
    if (intSlots == 0 && ip == u"0") ip = QStringView();
    if (ip.size() + (neg ? 1 : 0) > intSlots) return QString(mask.size(), QLatin1Char('*'));

    QString out = mask;
    qsizetype left = ip.size();   // digits of the integer part not yet placed
    bool signPlaced = !neg;
    for (qsizetype j = intMask.size() - 1; j >= 0; --j) {
        const QChar m = intMask[j];
        if (isDigitSlot(m)) {
            if (left > 0) out[j] = ip[--left];
            else if (!signPlaced) { out[j] = QLatin1Char('-'); signPlaced = true; }
            else out[j] = zeros ? QLatin1Char('0') : QLatin1Char(' ');
        } else if (m == QLatin1Char(',')) {
            out[j] = left > 0 ? QLatin1Char(',') : (zeros ? QLatin1Char(',') : QLatin1Char(' '));
        }
    }
    qsizetype f = 0;
    for (qsizetype j = 0; j < fracMask.size(); ++j)
        if (isDigitSlot(fracMask[j])) out[point + 1 + j] = fp[f++];
    return out;
}

QString textMask(const QString &s, const QString &mask, bool insert, bool upper)
{
    QString out;
    qsizetype i = 0;
    for (qsizetype j = 0; j < mask.size(); ++j) {
        const QChar m = mask[j];
        if (!isTextSlot(m)) {
            out.append(m);
            if (!insert && i < s.size()) ++i;   // the literal stands in for a character
            continue;
        }
        if (i >= s.size()) { out.append(QLatin1Char(' ')); continue; }
        const QChar c = s[i];
        if (byteLen(QStringView(&c, 1)) == 2) {
            // A two-byte character takes two slots.
            if (j + 1 < mask.size() && isTextSlot(mask[j + 1])) { out.append(c); ++j; ++i; }
            else out.append(QLatin1Char(' '));
            continue;
        }
        out.append(upper || m == QLatin1Char('!') ? c.toUpper() : c);
        ++i;
    }
    return out;
}

} // namespace

QString transformValue(const Value &v, const QString &picture)
{
    QString funcs, mask = picture;
    if (picture.startsWith(QLatin1Char('@'))) {
        const qsizetype sp = picture.indexOf(QLatin1Char(' '));
        funcs = picture.mid(1, sp < 0 ? -1 : sp - 1).toUpper();
        mask = sp < 0 ? QString() : picture.mid(sp + 1);
    }
    const bool blankZero = funcs.contains(QLatin1Char('Z'));
    const bool upper = funcs.contains(QLatin1Char('!'));
    QString out;
    switch (v.type()) {
    case db::ValueType::Number: {
        const double x = v.toDouble();
        if (mask.isEmpty()) {
            out = blankZero && x == 0.0 ? QString() : plainNumber(x);
        } else {
            out = numberMask(x, mask, funcs.contains(QLatin1Char('L')), blankZero);
        }
        break;
    }
    case db::ValueType::Text:
        out = mask.isEmpty() ? v.toString() : textMask(v.toString(), mask, funcs.contains(QLatin1Char('R')), upper);
        if (upper) out = out.toUpper();
        break;
    case db::ValueType::Logical:
        out = mask.startsWith(QLatin1Char('Y'), Qt::CaseInsensitive)
                  ? (v.toBool() ? QStringLiteral("Y") : QStringLiteral("N"))
                  : valueText(v);
        break;
    default:
        out = valueText(v);
        break;
    }
    if (funcs.contains(QLatin1Char('B'))) {
        const qsizetype w = out.size();
        out = out.trimmed().leftJustified(w, QLatin1Char(' '));
    }
    return out;
}

} // namespace expr
