#include "common/rocdate.h"

#include "common/format.h"

#include <algorithm>

namespace common {

namespace {

constexpr int kRocOffset = 1911;

// The Big5 bytes of s with every two-byte character written as two 0xFF bytes: enough for
// reading the numbers at byte positions, since no such byte is part of a number.
QByteArray numberBytes(const QString &s)
{
    QByteArray b;
    for (QChar c : s) {
        if (c.unicode() < 128)
            b.append(char(c.unicode()));
        else if (!c.isLowSurrogate())
            b.append("\xFF\xFF", 2);
    }
    return b;
}

int partAt(const QByteArray &b, int from, int len)
{
    return int(val(QString::fromLatin1(b.mid(from, len))));
}

QDate rocDate(const QString &s, int monthAt, int dayAt)
{
    if (s.trimmed().isEmpty())
        return QDate();
    const QByteArray b = numberBytes(s);
    const QDate d(partAt(b, 0, 3) + kRocOffset, partAt(b, monthAt, 2), partAt(b, dayAt, 2));
    return d.isValid() ? d : QDate();
}

QString num(int n) { return QString::number(n); }

} // namespace

QString dtoc9(const QDate &d)
{
    if (!d.isValid())
        return QString();
    const int roc = d.year() - kRocOffset;
    if (roc < 1 || roc > 999)
        return QString();
    return QStringLiteral("%1/%2/%3")
        .arg(roc, 3, 10, QChar(u'0'))
        .arg(d.month(), 2, 10, QChar(u'0'))
        .arg(d.day(), 2, 10, QChar(u'0'));
}

QDate ctod9(const QString &s)
{
    return rocDate(s, 4, 7);
}

QDate ctod7(const QString &s)
{
    return rocDate(s, 3, 5);
}

QString cdate(const QDate &d, bool fixed)
{
    if (!d.isValid())
        return fixed ? QStringLiteral("   年  月  日") : QString();
    const int roc = d.year() - kRocOffset;
    if (!fixed)
        return num(roc) + u'年' + num(d.month()) + u'月' + num(d.day()) + u'日';
    return num(roc).rightJustified(4, u' ') + u'年' + num(d.month()).rightJustified(2, u' ')
           + u'月' + num(d.day()).rightJustified(2, u' ') + u'日';
}

QString edate(const QDate &d)
{
    if (!d.isValid())
        return QString();
    return num(d.year()) + u'.' + num(d.month()) + u'.' + num(d.day());
}

QString TrDateRange(int year1, int month1, int year2, int month2)
{
    return num(year1) + u'/' + num(month1) + u'～' + num(year2) + u'/' + num(month2);
}

QDate AddMonth(const QDate &d, int n)
{
    if (!d.isValid())
        return d;
    const qint64 t = qint64(d.year()) * 12 + d.month() + n - 1;
    const qint64 year = t >= 0 ? t / 12 : -((-t + 11) / 12);
    const int month = int(t - year * 12) + 1;
    if (year == 0 || year < -4700 || year > 999999)
        return QDate();  // outside the calendar QDate holds
    const int last = QDate(int(year), month, 1).daysInMonth();
    return QDate(int(year), month, qMin(d.day(), last));
}

int Mons(const QDate &d)
{
    return d.isValid() ? d.year() * 12 + d.month() : 0;
}

QString GetDateTw(QList<QDate> dispatchDates)
{
    // A null QDate orders before every valid date.
    std::sort(dispatchDates.begin(), dispatchDates.end(),
              [](const QDate &a, const QDate &b) { return !a.isValid() ? b.isValid() : (b.isValid() && a < b); });
    QStringList lines;
    for (const QDate &d : dispatchDates)
        lines.append(dtoc9(d));
    return lines.join(QStringLiteral("\r\n"));
}

QDate GetDateTw1(const QList<QDate> &dispatchDates, const QDate &from, const QDate &to)
{
    bool found = false;
    QDate best;
    for (const QDate &d : dispatchDates) {
        if (!d.isValid()) {
            if (from.isValid())
                continue;  // lower than every bound
            return QDate();  // the lowest possible
        }
        if ((from.isValid() && d < from) || (to.isValid() && d > to))
            continue;
        if (!found || d < best) {
            best = d;
            found = true;
        }
    }
    return best;
}

} // namespace common
