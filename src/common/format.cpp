#include "common/format.h"

#include "db/big5.h"
#include "db/storedtext.h"
#include "expr/numformat.h"

#include <cmath>

namespace common {

double val(const QString &s)
{
    qsizetype i = 0;
    while (i < s.size() && (s.at(i) == u' ' || s.at(i) == u'\t'))
        ++i;
    const qsizetype start = i;
    if (i < s.size() && (s.at(i) == u'-' || s.at(i) == u'+'))
        ++i;
    bool digits = false;
    while (i < s.size() && s.at(i) >= u'0' && s.at(i) <= u'9') {
        ++i;
        digits = true;
    }
    if (i < s.size() && s.at(i) == u'.') {
        ++i;
        while (i < s.size() && s.at(i) >= u'0' && s.at(i) <= u'9') {
            ++i;
            digits = true;
        }
    }
    if (!digits)
        return 0;
    return s.mid(start, i - start).toDouble();
}

QString strN(double v, int width, int d)
{
    width = qMax(width, 1);
    return std::isfinite(v) ? expr::strText(v, width, d) : QString(width, u'*');
}

QString rtos(double v, int d)
{
    return strN(v, 18, d).trimmed();
}

QString rtosX(double v, int d)
{
    QString t = rtos(v, qMax(d, 0));
    if (d > 0 && t.contains(u'.')) {
        while (t.endsWith(u'0'))
            t.chop(1);
        if (t.endsWith(u'.'))
            t.chop(1);
    }
    return t;
}

QString RtosX0(double v, int d)
{
    const QString t = rtosX(v, d);
    return t == u"0" ? QString() : t;
}

QString RtosX1(double v, int d)
{
    const QString t = rtosX(v, d);
    if (t == u"0")
        return QString();
    return v < 0 ? QStringLiteral("0") : t;
}

QString SpD1(double v, int d)
{
    if (v == 0)
        return QString();
    return v < 0 ? QStringLiteral("0") : rtosX(v, d);
}

QString V45(double v, int d)
{
    return v == 0 ? QString() : strN(v, 15, d);
}

QString SpaceZero(const QString &s)
{
    QString t = s;
    if (t.contains(u'.')) {
        qsizetype i = t.size();
        while (i > 0 && t.at(i - 1) == u'0')
            t[--i] = u' ';
        if (i > 0 && t.at(i - 1) == u'.')
            t[i - 1] = u' ';
    }
    return db::blankTrimmed(t) == u"0" ? QString() : t;
}

QString sZ(const QString &s)
{
    return val(s) == 0 ? QString() : s;
}

QString BlankIfZero(const QString &s)
{
    return sZ(s);
}

QString SpRv(const QString &s)
{
    return val(s) < 0 ? QStringLiteral("0") : s;
}

QString SpRv2(double r, int w, int d)
{
    if (r == 0)
        return QString();
    if (r == -1)
        return strN(0, w, d);
    if (r == -2)
        return QStringLiteral("SP");
    return strN(r, w, d);
}

QString numAt(const QString &s, int i, int d, const QString &z)
{
    const double v = val(strAt(s, i));
    if (z == u"Z" && v == 0)
        return QString();
    return strN(v, 12, d).trimmed();
}

QString VAs(double a, double b, const QString &unit)
{
    const auto n = [](double x) { return rtosX(x, 3); };
    const auto k = [](double x) { return rtosX(x / 1000, 3); };
    const bool bigA = a >= 1000, bigB = b >= 1000;
    QString r;
    if (bigA && bigB)
        r = k(a) + u'/' + k(b) + u'K' + unit;
    else if (bigA)
        r = b == 0 ? k(a) + u'K' + unit : k(a) + u'K' + unit + u'/' + n(b) + unit;
    else if (bigB)
        r = a == 0 ? k(b) + u'K' + unit : n(a) + unit + u'/' + k(b) + u'K' + unit;
    else if (a == 0 && b == 0)
        r = QString();
    else if (a == 0)
        r = n(b) + unit;
    else if (b == 0)
        r = n(a) + unit;
    else
        r = n(a) + unit + u'/' + n(b) + unit;
    if (unit.startsWith(u'A'))
        r.replace(u'/', u'-');
    return r;
}

QString GetNum(const QString &s, const QString &key)
{
    const qsizetype at = s.indexOf(key);
    if (at < 0)
        return QString();
    QString head = s.left(at);
    while (head.endsWith(u' '))
        head.chop(1);
    qsizetype b = head.size();
    bool digit = false;
    while (b > 0 && ((head.at(b - 1) >= u'0' && head.at(b - 1) <= u'9') || head.at(b - 1) == u'.')) {
        digit = digit || head.at(b - 1) != u'.';
        --b;
    }
    return digit ? head.mid(b) : QString();
}

QString LtrimZero(const QString &s)
{
    qsizetype i = 0;
    while (i < s.size() && s.at(i) == u'0')
        ++i;
    return s.mid(i);
}

QString cno2eno(const QString &s)
{
    QString t = s;
    for (QChar &c : t) {
        if (c >= u'０' && c <= u'９')
            c = QChar(u'0' + (c.unicode() - u'０'));
    }
    return t;
}

QString pnoi(const QString &s)
{
    QString key = db::big5PadRight(s, 4);

    struct Grade { const char16_t *mark; char digit; };
    static const Grade grades[] = {
        {u"初字", '1'}, {u"中字", '2'}, {u"高字", '3'},
        {u"初技字", '1'}, {u"中技字", '2'}, {u"高技字", '3'},
    };
    char grade = '0';
    for (const Grade &g : grades) {
        if (s.contains(QStringView(g.mark))) {
            grade = g.digit;
            break;
        }
    }
    key += QChar(grade);

    // After the last 第; a number without one is read after its first character.
    const qsizetype at = s.lastIndexOf(u'第');
    const qsizetype firstChar = (!s.isEmpty() && s.at(0).isHighSurrogate()) ? 2 : 1;
    QString rest = s.mid(at >= 0 ? at + 1 : firstChar);
    qsizetype n = 0;
    while (n < rest.size() && rest.at(n).unicode() < 128 && rest.at(n).isLetter())
        ++n;
    key += rest.left(n).left(4).leftJustified(4, u' ');
    rest = cno2eno(rest.mid(n));
    rest.replace(u'-', u'.');
    key += strN(val(rest), 11, 2);
    return key;
}

QString sym_sum6(qint64 flags, int kind, int month)
{
    if (month < 0 || month > 62 || !((flags >> month) & 1))
        return QString();
    return kind == 1 ? QStringLiteral("☆") : QStringLiteral("○");
}

qint64 BitSwitch(qint64 n, int b)
{
    if (b < 0 || b > 62)
        return n;
    return n ^ (qint64(1) << b);
}

QString CutFirst(QString &text, const QString &sep)
{
    const qsizetype at = sep.isEmpty() ? -1 : text.indexOf(sep);
    QString head;
    if (at < 0) {
        head = text;
        text.clear();
    } else {
        head = text.left(at);
        text = text.mid(at + sep.size());
    }
    return head;
}

QString strAt(const QString &s, int i)
{
    if (i < 1)
        return QString();
    return s.split(QString::fromUtf16(kCellSeparator)).value(i - 1);
}

QString Word_Th(const QString &s, int n)
{
    if (!s.contains(u','))
        return db::blankTrimmed(s);
    const QStringList items = s.split(u',');
    const int i = qMax(n, 1) - 1;
    return i < items.size() ? db::blankTrimmed(items.at(i)) : QString();
}

QString trimlast(const QString &s, QChar c)
{
    qsizetype e = s.size();
    while (e > 0 && (s.at(e - 1) == c || s.at(e - 1).unicode() <= 32))
        --e;
    return s.left(e);
}

QString MyTrim(const QString &s)
{
    qsizetype e = s.size();
    while (e > 0 && s.at(e - 1).unicode() <= 32)
        --e;
    return s.left(e);
}

QString TrimCrLf(const QString &s)
{
    QString t = db::blankTrimmed(s);
    while (t.startsWith(u"\r\n"))
        t.remove(0, 2);
    while (t.endsWith(u"\r\n"))
        t.chop(2);
    return t;
}

QString ExtSpace(const QString &s, int w)
{
    return db::big5PadRight(s, qMax(w, 0));
}

QString Join2s(const QString &s1, const QString &sep, const QString &s2)
{
    const QString a = db::blankTrimmed(s1), b = db::blankTrimmed(s2);
    if (!a.isEmpty() && !b.isEmpty())
        return a + sep + b;
    return a.isEmpty() ? b : a;
}

QString CutLine(QString &text, int w)
{
    if (db::big5Len(text) <= w) {
        QString all = text;
        text.clear();
        return all;
    }
    const QString head = db::big5Left(text, qMax(w, 0));
    text = text.mid(head.size());
    return head;
}

QString LineAt(const QString &s, int w, int n)
{
    QString rest = db::blankTrimmed(s);
    for (int i = 1; i <= n && !rest.isEmpty(); ++i) {
        const QString line = CutLine(rest, w);
        if (line.isEmpty())
            return QString();  // too narrow to make progress
        if (i == n)
            return line;
    }
    return QString();
}

bool CutHelfC(const QByteArray &big5)
{
    qsizetype i = 0;
    while (i < big5.size()) {
        if (quint8(big5.at(i)) > 128) {
            if (i == big5.size() - 1)
                return true;
            i += 2;
        } else {
            ++i;
        }
    }
    return false;
}

bool CutHelfC(const QString &s)
{
    const auto stored = db::toStoredBytes(s);
    return stored.ok() && CutHelfC(*stored);
}

PlaceLines Set_T_Place(const QString &place)
{
    PlaceLines p;
    p.line2 = place;
    p.line1 = CutLine(p.line2, 18);
    return p;
}

QString TrN2C(int n)
{
    static const char16_t *const numerals[] = {u"Ο", u"一", u"二", u"三", u"四",
                                               u"五", u"六", u"七", u"八", u"九"};
    if (n < 0 || n > 9)
        return QString();
    return QString::fromUtf16(numerals[n]);
}

QString TrN2CN(int n)
{
    if (n < 0 || n >= 1000)
        return QString();
    if (n < 10)
        return TrN2C(n);
    const QString units = n % 10 == 0 ? QString() : TrN2C(n % 10);
    if (n < 20)
        return QStringLiteral("十") + units;
    if (n < 100)
        return TrN2C(n / 10) + QStringLiteral("十") + units;
    return TrN2C(n / 100) + TrN2C(n / 10 % 10) + TrN2C(n % 10);
}

QString TrH2F(const QString &s)
{
    QString out;
    for (QChar c : s) {
        if (c >= u'0' && c <= u'9')
            out += TrN2C(c.unicode() - u'0');
        else if (c == u'-')
            out += QChar(u'│');
        else
            out += c;
    }
    return out;
}

double dvd(double a, double b)
{
    return b == 0 ? 0 : a / b;
}

double myavg(double a, double b)
{
    return (a != 0 && b != 0) ? (a + b) / 2 : a + b;
}

double avg3(double a, double b, double c)
{
    return avgx({a, b, c});
}

double avgx(const QList<double> &values)
{
    double sum = 0;
    int n = 0;
    for (double v : values) {
        if (v != 0) {
            sum += v;
            ++n;
        }
    }
    return n == 0 ? 0 : sum / n;
}

double fmx(double x)
{
    if (x == 0)
        return 0;
    return std::sqrt(1 + 1 / (x * x));
}

int goRecnoTarget(int n, int recordCount)
{
    return (n <= 0 || n > recordCount) ? recordCount + 1 : n;
}

} // namespace common
