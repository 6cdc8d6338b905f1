#include "expr/functions.h"

#include "db/storedtext.h"
#include "expr/messages.h"
#include "expr/numformat.h"
#include "expr/operators.h"
#include "expr/textbytes.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace expr {

namespace {

// Typed access to the arguments of a standard function; a wrong type marks the call bad.
struct Args
{
    CallArgs &c;
    bool bad = false;
    bool tooLong = false;

    int count() const { return c.count(); }
    bool has(int i) const { return i < c.count(); }
    const Value &at(int i) const { return c.at(i); }

    QString text(int i)
    {
        const Value &v = c.at(i);
        if (!v.isText()) { bad = true; return QString(); }
        return v.toString();
    }
    QString text(int i, const QString &def) { return has(i) ? text(i) : def; }
    double num(int i)
    {
        const Value &v = c.at(i);
        if (!v.isNumber()) { bad = true; return 0.0; }
        return v.toDouble();
    }
    int integer(int i, int def = 0)
    {
        if (!has(i)) return def;
        const double d = num(i);
        if (!std::isfinite(d)) { bad = true; return def; }
        return int(std::clamp(std::trunc(d), -2147483647.0, 2147483647.0));
    }
    QDate date(int i)
    {
        const Value &v = c.at(i);
        if (!v.isDate() && !v.isDateTime()) { bad = true; return QDate(); }
        return v.toDate();
    }
    QDateTime dateTime(int i)
    {
        const Value &v = c.at(i);
        if (!v.isDate() && !v.isDateTime()) { bad = true; return QDateTime(); }
        return v.toDateTime();
    }
    QString alias(int i) { return has(i) ? text(i) : QString(); }
    // Checks the length of a text about to be built.
    bool fits(qint64 units)
    {
        if (units > MaxTextLength) tooLong = true;
        return !tooLong;
    }
};

using Impl = Value (*)(Args &);

struct Def
{
    const char *name;
    int minArgs, maxArgs;
    bool nullGivesNull;   // any .NULL. argument gives .NULL. without calling fn
    Impl fn;
};

QString mapCase(const QString &s, bool upper)
{
    QString r = s;
    for (QChar &c : r) c = upper ? c.toUpper() : c.toLower();
    return r;
}

// 1-based byte position of the n-th (overlapping) occurrence, searching from the left or
// from the right; 0 when there is none.
int findBytes(const QString &needle, const QString &hay, int n, bool fromRight, Qt::CaseSensitivity cs)
{
    if (needle.isEmpty() || n < 1) return 0;
    qsizetype idx = fromRight ? hay.size() : -1;
    for (int k = 0; k < n; ++k) {
        idx = fromRight ? (idx - 1 < 0 ? -1 : hay.lastIndexOf(needle, idx - 1, cs)) : hay.indexOf(needle, idx + 1, cs);
        if (idx < 0) return 0;
    }
    return byteLen(QStringView(hay).left(idx)) + 1;
}

QString substrBytes(const QString &s, int start, int len)
{
    if (start < 1) start = 1;
    return byteMid(s, start - 1, len < 0 ? -1 : len);
}

Value pad(Args &a, char align)
{
    const int w = a.integer(1);
    const QString fill = a.text(2, QStringLiteral(" "));
    if (a.bad || !a.fits(w)) return Value();
    return Value(bytePad(valueText(a.at(0)), w, align, fill));
}

Value extreme(Args &a, bool wantMax)
{
    Value best = a.at(0);
    for (int i = 1; i < a.count(); ++i) {
        int c = 0;
        if (!compareValues(a.at(i), best, false, &c)) { a.bad = true; return Value(); }
        if (wantMax ? c > 0 : c < 0) best = a.at(i);
    }
    return best;
}

// VAL(): the leading number of s after blanks; 0 when there is none.
double leadingNumber(const QString &s)
{
    qsizetype i = 0;
    while (i < s.size() && s[i].isSpace()) ++i;
    const qsizetype b = i;
    if (i < s.size() && (s[i] == QLatin1Char('+') || s[i] == QLatin1Char('-'))) ++i;
    const qsizetype digits0 = i;
    while (i < s.size() && s[i].unicode() >= '0' && s[i].unicode() <= '9') ++i;
    if (i < s.size() && s[i] == QLatin1Char('.')) {
        ++i;
        while (i < s.size() && s[i].unicode() >= '0' && s[i].unicode() <= '9') ++i;
    }
    if (i == digits0 || (i == digits0 + 1 && s[digits0] == QLatin1Char('.'))) return 0.0;
    if (i < s.size() && (s[i] == QLatin1Char('e') || s[i] == QLatin1Char('E'))) {
        qsizetype k = i + 1;
        if (k < s.size() && (s[k] == QLatin1Char('+') || s[k] == QLatin1Char('-'))) ++k;
        if (k < s.size() && s[k].isDigit()) {
            while (k < s.size() && s[k].isDigit()) ++k;
            i = k;
        }
    }
    const double v = QStringView(s).mid(b, i - b).toDouble();
    return std::isfinite(v) ? v : 0.0;
}

QString typeLetter(const Value &v)
{
    switch (v.type()) {
    case db::ValueType::Text: return QStringLiteral("C");
    case db::ValueType::Number: return QStringLiteral("N");
    case db::ValueType::Date: return QStringLiteral("D");
    case db::ValueType::DateTime: return QStringLiteral("T");
    case db::ValueType::Logical: return QStringLiteral("L");
    case db::ValueType::Binary: return QStringLiteral("G");
    case db::ValueType::Null: break;
    }
    return QStringLiteral("X");
}

int dow(const QDate &d) { return d.isValid() ? d.dayOfWeek() % 7 + 1 : 0; }   // Sunday = 1

const Def standard[] = {
    // ---- text
    {"alltrim", 1, 1, true, [](Args &a) { return Value(db::blankTrimmed(a.text(0))); }},
    {"trim", 1, 1, true, [](Args &a) { return Value(db::rightTrimmed(a.text(0))); }},
    {"rtrim", 1, 1, true, [](Args &a) { return Value(db::rightTrimmed(a.text(0))); }},
    {"ltrim", 1, 1, true, [](Args &a) { return Value(db::leftTrimmed(a.text(0))); }},
    {"left", 2, 2, true, [](Args &a) {
         const QString s = a.text(0);
         return Value(byteMid(s, 0, std::max(0, a.integer(1))));
     }},
    {"right", 2, 2, true, [](Args &a) {
         const QString s = a.text(0);
         const int n = a.integer(1), len = byteLen(s);
         return Value(n <= 0 ? QString() : (n >= len ? s : byteMid(s, len - n)));
     }},
    {"substr", 2, 3, true, [](Args &a) {
         const QString s = a.text(0);
         const int start = a.integer(1), len = a.integer(2, -1);
         if (a.has(2) && len < 0) return Value(QString());
         return Value(substrBytes(s, start, len));
     }},
    {"len", 1, 1, true, [](Args &a) {
         if (a.at(0).isBinary()) return Value(int(a.at(0).toBinary().size()));
         return Value(byteLen(a.text(0)));
     }},
    {"upper", 1, 1, true, [](Args &a) { return Value(mapCase(a.text(0), true)); }},
    {"lower", 1, 1, true, [](Args &a) { return Value(mapCase(a.text(0), false)); }},
    {"space", 1, 1, true, [](Args &a) {
         const int n = std::max(0, a.integer(0));
         if (!a.fits(n)) return Value();
         return Value(QString(n, QLatin1Char(' ')));
     }},
    {"replicate", 2, 2, true, [](Args &a) {
         const QString s = a.text(0);
         const int n = std::max(0, a.integer(1));
         if (!a.fits(qint64(s.size()) * n)) return Value();
         return Value(s.repeated(n));
     }},
    {"padl", 2, 3, true, [](Args &a) { return pad(a, 'l'); }},
    {"padr", 2, 3, true, [](Args &a) { return pad(a, 'r'); }},
    {"padc", 2, 3, true, [](Args &a) { return pad(a, 'c'); }},
    {"at", 2, 3, true, [](Args &a) {
         return Value(findBytes(a.text(0), a.text(1), a.integer(2, 1), false, Qt::CaseSensitive));
     }},
    {"atc", 2, 3, true, [](Args &a) {
         return Value(findBytes(a.text(0), a.text(1), a.integer(2, 1), false, Qt::CaseInsensitive));
     }},
    {"rat", 2, 3, true, [](Args &a) {
         return Value(findBytes(a.text(0), a.text(1), a.integer(2, 1), true, Qt::CaseSensitive));
     }},
    {"occurs", 2, 2, true, [](Args &a) {   // overlapping, as at() counts its n-th occurrence
         const QString needle = a.text(0), hay = a.text(1);
         int n = 0;
         if (!needle.isEmpty())
             for (qsizetype i = hay.indexOf(needle); i >= 0; i = hay.indexOf(needle, i + 1)) ++n;
         return Value(n);
     }},
    {"strtran", 2, 5, true, [](Args &a) {
         const QString s = a.text(0), find = a.text(1), repl = a.text(2, QString());
         const int first = a.integer(3, 1), count = a.integer(4, -1);
         if (a.bad || find.isEmpty()) return Value(s);
         QString out;
         qsizetype pos = 0;
         int seen = 0, done = 0;
         for (qsizetype i = s.indexOf(find); i >= 0; i = s.indexOf(find, pos)) {
             ++seen;
             out.append(QStringView(s).mid(pos, i - pos));
             const bool swap = seen >= first && (count < 0 || done < count);
             if (swap) { out.append(repl); ++done; }
             else out.append(find);
             pos = i + find.size();
             if (!a.fits(out.size())) return Value();
         }
         out.append(QStringView(s).mid(pos));
         return Value(out);
     }},
    {"stuff", 4, 4, true, [](Args &a) {
         const QString s = a.text(0), repl = a.text(3);
         const int start = std::max(1, a.integer(1)), n = std::max(0, a.integer(2));
         return Value(byteMid(s, 0, start - 1) + repl + byteMid(s, start - 1 + n));
     }},
    {"chrtran", 3, 3, true, [](Args &a) {
         const QString s = a.text(0), from = a.text(1), to = a.text(2);
         QString out;
         out.reserve(s.size());
         for (QChar c : s) {
             const qsizetype k = from.indexOf(c);
             if (k < 0) out.append(c);
             else if (k < to.size()) out.append(to[k]);
         }
         return Value(out);
     }},
    {"isdigit", 1, 1, true, [](Args &a) {
         const QString s = a.text(0);
         return Value(!s.isEmpty() && s[0].unicode() >= '0' && s[0].unicode() <= '9');
     }},
    {"isalpha", 1, 1, true, [](Args &a) {
         const QString s = a.text(0);
         return Value(!s.isEmpty() && s[0].unicode() < 0x80 && s[0].isLetter());
     }},
    {"isblank", 1, 1, false, [](Args &a) {
         const Value &v = a.at(0);
         return Value(v.isText() ? v.toString().trimmed().isEmpty() : v.isEmptyValue());
     }},
    {"chr", 1, 1, true, [](Args &a) {   // 128–255: the Latin-1 character of that code
         const int n = a.integer(0);
         if (n < 0 || n > 255) { a.bad = true; return Value(); }
         return Value(QString(QChar(char16_t(n))));
     }},
    {"asc", 1, 1, true, [](Args &a) {
         const QString s = a.text(0);
         return Value(s.isEmpty() ? 0 : firstByte(s[0]));
     }},
    // ---- numbers
    {"str", 1, 3, true, [](Args &a) {
         const double v = a.num(0);
         const int w = a.integer(1, 10), d = a.integer(2, 0);
         if (w > 1024) { a.bad = true; return Value(); }
         return Value(strText(v, w, d));
     }},
    {"val", 1, 1, true, [](Args &a) { return Value(leadingNumber(a.text(0))); }},
    {"transform", 1, 2, true, [](Args &a) {
         const QString pic = a.text(1, QString());
         return Value(transformValue(a.at(0), pic));
     }},
    {"round", 2, 2, true, [](Args &a) { return Value(roundHalfAway(a.num(0), std::clamp(a.integer(1), -18, 18))); }},
    {"int", 1, 1, true, [](Args &a) { return Value(std::trunc(a.num(0))); }},
    {"abs", 1, 1, true, [](Args &a) { return Value(std::fabs(a.num(0))); }},
    {"ceiling", 1, 1, true, [](Args &a) { return Value(std::ceil(a.num(0))); }},
    {"floor", 1, 1, true, [](Args &a) { return Value(std::floor(a.num(0))); }},
    {"sign", 1, 1, true, [](Args &a) {
         const double v = a.num(0);
         return Value(v > 0 ? 1 : (v < 0 ? -1 : 0));
     }},
    {"sqrt", 1, 1, true, [](Args &a) {
         const double v = a.num(0);
         if (v < 0) { a.bad = true; return Value(); }
         return Value(std::sqrt(v));
     }},
    {"mod", 2, 2, true, [](Args &a) {
         QString msg;
         const Value r = applyBinary(BinOp::Mod, Value(a.num(0)), Value(a.num(1)), &msg);
         if (!a.bad && !msg.isEmpty()) a.c.fail(msg);
         return r;
     }},
    {"max", 2, -1, true, [](Args &a) { return extreme(a, true); }},
    {"min", 2, -1, true, [](Args &a) { return extreme(a, false); }},
    // ---- logic and values
    {"iif", 3, 3, false, [](Args &a) { return a.at(0).toBool() ? a.at(1) : a.at(2); }},
    {"empty", 1, 1, false, [](Args &a) { return Value(a.at(0).isEmptyValue()); }},
    {"isnull", 1, 1, false, [](Args &a) { return Value(a.at(0).isNull()); }},
    {"nvl", 2, 2, false, [](Args &a) { return a.at(0).isNull() ? a.at(1) : a.at(0); }},
    {"between", 3, 3, true, [](Args &a) {
         int lo = 0, hi = 0;
         if (!compareValues(a.at(0), a.at(1), false, &lo) || !compareValues(a.at(0), a.at(2), false, &hi)) {
             a.bad = true;
             return Value();
         }
         return Value(lo >= 0 && hi <= 0);
     }},
    {"inlist", 2, -1, false, [](Args &a) {
         if (a.at(0).isNull()) return Value();
         bool sawNull = false;
         for (int i = 1; i < a.count(); ++i) {
             if (a.at(i).isNull()) { sawNull = true; continue; }
             int c = 0;
             if (!compareValues(a.at(0), a.at(i), false, &c)) { a.bad = true; return Value(); }
             if (c == 0) return Value(true);
         }
         return sawNull ? Value() : Value(false);
     }},
    {"vartype", 1, 2, false, [](Args &a) { return Value(typeLetter(a.at(0))); }},
    {"type", 1, 1, true, [](Args &a) {
         const QString text = a.text(0);
         if (a.bad) return Value();
         Error err;
         const Value v = expr::evaluate(text, a.c.context(), &err);
         return Value(err.isError() ? QStringLiteral("U") : typeLetter(v));
     }},
    {"evaluate", 1, 1, true, [](Args &a) {
         const QString text = a.text(0);
         if (a.bad) return Value();
         Error err;
         const Value v = expr::evaluate(text, a.c.context(), &err);
         if (err.isError()) a.c.fail(err.message);
         return v;
     }},
    // ---- dates and times
    {"date", 0, 3, true, [](Args &a) {
         if (a.count() == 0) return Value(QDate::currentDate());
         if (a.count() != 3) { a.bad = true; return Value(); }
         return Value(QDate(a.integer(0), a.integer(1), a.integer(2)));
     }},
    {"datetime", 0, 6, true, [](Args &a) {
         if (a.count() == 0) {
             const QDateTime now = QDateTime::currentDateTime();
             return Value(QDateTime(now.date(), QTime(now.time().hour(), now.time().minute(), now.time().second())));
         }
         if (a.count() < 3) { a.bad = true; return Value(); }
         const QDate d(a.integer(0), a.integer(1), a.integer(2));
         const QTime t(a.integer(3), a.integer(4), a.integer(5));
         return Value(d.isValid() && t.isValid() ? QDateTime(d, t) : QDateTime());
     }},
    {"time", 0, 1, false, [](Args &) {
         return Value(QTime::currentTime().toString(QStringLiteral("HH:mm:ss")));
     }},
    {"dtoc", 1, 2, true, [](Args &a) {
         const QDate d = a.date(0);
         return Value(a.integer(1) == 1 ? dateKeyText(d) : dateText(d));
     }},
    {"dtos", 1, 1, true, [](Args &a) { return Value(dateKeyText(a.date(0))); }},
    {"ctod", 1, 1, true, [](Args &a) {
         Value v;
         if (parseDateTimeText(a.text(0), &v) && v.isDate()) return v;
         return Value::emptyDate();
     }},
    {"ttoc", 1, 2, true, [](Args &a) {
         const QDateTime t = a.dateTime(0);
         switch (a.integer(1)) {
         case 1: return Value(t.isValid() ? t.toString(QStringLiteral("yyyyMMddHHmmss")) : QString(14, QLatin1Char(' ')));
         case 2: return Value(t.isValid() ? t.toString(QStringLiteral("HH:mm:ss")) : QStringLiteral("  :  :  "));
         default: return Value(dateTimeText(t));
         }
     }},
    {"ctot", 1, 1, true, [](Args &a) {
         Value v;
         if (!parseDateTimeText(a.text(0), &v)) return Value(QDateTime());
         return Value(v.toDateTime());
     }},
    {"ttod", 1, 1, true, [](Args &a) { return Value(a.date(0)); }},
    {"dtot", 1, 1, true, [](Args &a) { return Value(a.dateTime(0)); }},
    {"year", 1, 1, true, [](Args &a) { const QDate d = a.date(0); return Value(d.isValid() ? d.year() : 0); }},
    {"month", 1, 1, true, [](Args &a) { const QDate d = a.date(0); return Value(d.isValid() ? d.month() : 0); }},
    {"day", 1, 1, true, [](Args &a) { const QDate d = a.date(0); return Value(d.isValid() ? d.day() : 0); }},
    {"hour", 1, 1, true, [](Args &a) { const QDateTime t = a.dateTime(0); return Value(t.isValid() ? t.time().hour() : 0); }},
    {"minute", 1, 1, true, [](Args &a) { const QDateTime t = a.dateTime(0); return Value(t.isValid() ? t.time().minute() : 0); }},
    {"sec", 1, 1, true, [](Args &a) { const QDateTime t = a.dateTime(0); return Value(t.isValid() ? t.time().second() : 0); }},
    {"dow", 1, 2, true, [](Args &a) {
         const QDate d = a.date(0);
         const int first = a.integer(1, 1);
         if (first < 1 || first > 7) { a.bad = true; return Value(); }
         return Value(d.isValid() ? (dow(d) - first + 7) % 7 + 1 : 0);
     }},
    {"cdow", 1, 1, true, [](Args &a) {
         static const char *names[] = {"星期日", "星期一", "星期二", "星期三", "星期四", "星期五", "星期六"};
         const QDate d = a.date(0);
         return Value(d.isValid() ? QString::fromUtf8(names[dow(d) - 1]) : QString());
     }},
    {"cmonth", 1, 1, true, [](Args &a) {
         static const char *names[] = {"一月", "二月", "三月", "四月", "五月", "六月",
                                       "七月", "八月", "九月", "十月", "十一月", "十二月"};
         const QDate d = a.date(0);
         return Value(d.isValid() ? QString::fromUtf8(names[d.month() - 1]) : QString());
     }},
    {"gomonth", 2, 2, true, [](Args &a) {
         const QDate d = a.date(0);
         const int n = a.integer(1);
         return Value(d.isValid() ? d.addMonths(n) : d);
     }},
    // ---- tables
    {"recno", 0, 1, true, [](Args &a) { const QString al = a.alias(0); return a.bad ? Value() : Value(a.c.context().recno(al)); }},
    {"reccount", 0, 1, true, [](Args &a) { const QString al = a.alias(0); return a.bad ? Value() : Value(a.c.context().reccount(al)); }},
    {"eof", 0, 1, true, [](Args &a) { const QString al = a.alias(0); return a.bad ? Value() : Value(a.c.context().eof(al)); }},
};

} // namespace

void registerStandardFunctions(Registry &r)
{
    for (const Def &d : standard) {
        r.add(QString::fromLatin1(d.name), [&d](CallArgs &c) -> Value {
            if (d.nullGivesNull)
                for (int i = 0; i < c.count(); ++i)
                    if (c.at(i).isNull()) return Value();
            Args a{c};
            Value v = d.fn(a);
            if (a.tooLong) { c.fail(msgTooLong()); return Value(); }
            if (a.bad) { c.fail(msgBadArg()); return Value(); }
            return v;
        }, d.minArgs, d.maxArgs);
    }
}

} // namespace expr
