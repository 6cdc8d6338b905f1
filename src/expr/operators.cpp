#include "expr/operators.h"

#include "expr/messages.h"
#include "expr/textbytes.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace expr {

using db::Value;
using db::ValueType;

namespace {

qint64 dateKey(const QDate &d) { return d.isValid() ? d.toJulianDay() : std::numeric_limits<qint64>::min(); }
qint64 dateTimeKey(const QDateTime &t)
{
    return t.isValid() ? t.toMSecsSinceEpoch() : std::numeric_limits<qint64>::min();
}

Value number(double v, QString *message)
{
    if (!std::isfinite(v)) { *message = msgOverflow(); return Value(); }
    return Value(v);
}

Value text(QString s, QString *message)
{
    if (s.size() > MaxTextLength) { *message = msgTooLong(); return Value(); }
    return Value(s);
}

QDate addDays(const QDate &d, double n) { return d.isValid() ? d.addDays(qint64(std::trunc(n))) : d; }
QDateTime addSecs(const QDateTime &t, double n) { return t.isValid() ? t.addSecs(qint64(std::llround(n))) : t; }

} // namespace

bool compareValues(const Value &a, const Value &b, bool exact, int *order)
{
    const ValueType ta = a.type(), tb = b.type();
    if (ta == ValueType::Text && tb == ValueType::Text) {
        const QString x = a.toString(), y = b.toString();
        QStringView left = x;
        if (!exact && left.size() > y.size()) left = left.left(y.size());
        *order = compareBig5(left, y);
        return true;
    }
    if (ta == ValueType::Number && tb == ValueType::Number) {
        const double x = a.toDouble(), y = b.toDouble();
        const double tol = 1e-12 * std::max({std::fabs(x), std::fabs(y), 1.0});
        *order = std::fabs(x - y) <= tol ? 0 : (x < y ? -1 : 1);
        return true;
    }
    if (ta == ValueType::Date && tb == ValueType::Date) {
        const qint64 x = dateKey(a.toDate()), y = dateKey(b.toDate());
        *order = x < y ? -1 : (x > y ? 1 : 0);
        return true;
    }
    if ((ta == ValueType::Date || ta == ValueType::DateTime) && (tb == ValueType::Date || tb == ValueType::DateTime)) {
        const qint64 x = dateTimeKey(a.toDateTime()), y = dateTimeKey(b.toDateTime());
        *order = x < y ? -1 : (x > y ? 1 : 0);
        return true;
    }
    if (ta == ValueType::Logical && tb == ValueType::Logical) {
        *order = int(a.toBool()) - int(b.toBool());
        return true;
    }
    return false;
}

Value applyBinary(BinOp op, const Value &a, const Value &b, QString *message)
{
    if (a.isNull() || b.isNull()) return Value();
    const ValueType ta = a.type(), tb = b.type();
    const bool nn = ta == ValueType::Number && tb == ValueType::Number;
    switch (op) {
    case BinOp::Add:
        if (nn) return number(a.toDouble() + b.toDouble(), message);
        if (ta == ValueType::Text && tb == ValueType::Text) return text(a.toString() + b.toString(), message);
        if (ta == ValueType::Date && tb == ValueType::Number) return Value(addDays(a.toDate(), b.toDouble()));
        if (ta == ValueType::Number && tb == ValueType::Date) return Value(addDays(b.toDate(), a.toDouble()));
        if (ta == ValueType::DateTime && tb == ValueType::Number) return Value(addSecs(a.toDateTime(), b.toDouble()));
        if (ta == ValueType::Number && tb == ValueType::DateTime) return Value(addSecs(b.toDateTime(), a.toDouble()));
        break;
    case BinOp::Sub:
        if (nn) return number(a.toDouble() - b.toDouble(), message);
        if (ta == ValueType::Text && tb == ValueType::Text) {
            // The left side's trailing blanks move to the end of the result.
            const QString l = a.toString();
            qsizetype keep = l.size();
            while (keep > 0 && l[keep - 1] == QLatin1Char(' ')) --keep;
            return text(l.left(keep) + b.toString() + QString(l.size() - keep, QLatin1Char(' ')), message);
        }
        if (ta == ValueType::Date && tb == ValueType::Number) return Value(addDays(a.toDate(), -b.toDouble()));
        if (ta == ValueType::DateTime && tb == ValueType::Number) return Value(addSecs(a.toDateTime(), -b.toDouble()));
        if (ta == ValueType::Date && tb == ValueType::Date) {
            const QDate x = a.toDate(), y = b.toDate();
            return Value(x.isValid() && y.isValid() ? double(y.daysTo(x)) : 0.0);
        }
        if (ta == ValueType::DateTime && tb == ValueType::DateTime) {
            const QDateTime x = a.toDateTime(), y = b.toDateTime();
            return Value(x.isValid() && y.isValid() ? double(y.secsTo(x)) : 0.0);
        }
        break;
    case BinOp::Mul:
        if (nn) return number(a.toDouble() * b.toDouble(), message);
        break;
    case BinOp::Div:
    case BinOp::Mod:
        if (nn) {
            const double x = a.toDouble(), y = b.toDouble();
            if (y == 0.0) { *message = msgDivZero(); return Value(); }
            if (op == BinOp::Div) return number(x / y, message);
            double r = std::fmod(x, y);            // the result takes the divisor's sign
            if (r != 0.0 && ((r < 0) != (y < 0))) r += y;
            return number(r, message);
        }
        break;
    case BinOp::Pow:
        if (nn) return number(std::pow(a.toDouble(), b.toDouble()), message);
        break;
    case BinOp::Contains:
        if (ta == ValueType::Text && tb == ValueType::Text) {
            const QString needle = a.toString();
            return Value(!needle.isEmpty() && b.toString().contains(needle));
        }
        break;
    case BinOp::Eq: case BinOp::ExactEq: case BinOp::Ne:
    case BinOp::Lt: case BinOp::Gt: case BinOp::Le: case BinOp::Ge: {
        int c = 0;
        if (!compareValues(a, b, op == BinOp::ExactEq, &c)) break;
        switch (op) {
        case BinOp::Eq: case BinOp::ExactEq: return Value(c == 0);
        case BinOp::Ne: return Value(c != 0);
        case BinOp::Lt: return Value(c < 0);
        case BinOp::Gt: return Value(c > 0);
        case BinOp::Le: return Value(c <= 0);
        default: return Value(c >= 0);
        }
    }
    case BinOp::And:
    case BinOp::Or:
        break;
    }
    *message = msgMismatch();
    return Value();
}

} // namespace expr
