/*
 * Exact decimal arithmetic on an integer mantissa and a count of decimals. Sums, differences and
 * comparisons bring both operands to the larger scale first; products add the scales; quotient()
 * and rounded() share roundDiv() for their rounding. Results are built through the private
 * constructor, which calls normalize(), so trailing zeros behind the point disappear and zero has
 * scale 0; toInt() and truncated() rely on that form. Text enters through parse() and leaves
 * through toString() or, for fixed-width table fields, fieldText().
 */
#include "estimating/decimal.h"

#include <QStringList>

#include <array>

namespace estimating {

namespace {

// Mantissa divided by 10^n, halves away from zero.
boost::multiprecision::cpp_int roundDiv(const boost::multiprecision::cpp_int &v,
                                        const boost::multiprecision::cpp_int &d)
{
    using boost::multiprecision::cpp_int;
    // cpp_int division cuts towards zero and the remainder takes the sign of v. For v = -25, d =
    // 10 that gives q = -2 and r = -5; twice the magnitude is 10, which reaches d, so q moves one
    // step away from zero to -3.
    cpp_int q = v / d;
    const cpp_int r = v % d;
    if (r != 0) {
        const cpp_int twice = (r < 0 ? cpp_int(-r) : r) * 2;
        if (twice >= d)
            q += v.sign() < 0 ? -1 : 1;
    }
    return q;
}

} // namespace

boost::multiprecision::cpp_int Decimal::pow10(int n)
{
    // Holds 10^0 to 10^39, built once on the first call. n is used as an index here, so it must
    // not be negative; callers negate a negative exponent before passing it.
    static const std::array<Int, 40> small = [] {
        std::array<Int, 40> t;
        Int v = 1;
        for (Int &e : t) {
            e = v;
            v *= 10;
        }
        return t;
    }();
    if (n < int(small.size()))
        return small[std::size_t(n)];
    Int v = small.back();
    // Continues from the last table entry, 10^39, so n = 41 multiplies twice.
    for (int i = int(small.size()) - 1; i < n; ++i)
        v *= 10;
    return v;
}

void Decimal::normalize()
{
    // A zero such as 0.00 gives up its scale, otherwise toInt() would refuse it as a fraction.
    if (m_mantissa == 0) {
        m_scale = 0;
        return;
    }
    // A limb holds the magnitude alone, with the sign kept apart, hence the sign is put back after
    // the mantissa is replaced.
    if (m_scale > 0 && m_mantissa.backend().size() == 1) {
        // One limb: the zeros are taken off in machine arithmetic.
        quint64 v = *m_mantissa.backend().limbs();
        int drop = 0;
        // Stops at scale 0, so zeros before the point stay: mantissa 1250 with scale 3 becomes 125
        // with scale 2, while 1000 with scale 0 is unchanged.
        while (drop < m_scale && v % 10 == 0) {
            v /= 10;
            ++drop;
        }
        if (drop > 0) {
            const bool negative = m_mantissa.sign() < 0;
            m_mantissa = v;
            if (negative)
                m_mantissa = -m_mantissa;
            m_scale -= drop;
        }
        return;
    }
    while (m_scale > 0 && m_mantissa % 10 == 0) {
        m_mantissa /= 10;
        --m_scale;
    }
}

Decimal::Int Decimal::scaledTo(int scale) const
{
    return scale == m_scale ? m_mantissa : m_mantissa * pow10(scale - m_scale);
}

base::Result<Decimal> Decimal::parse(QByteArrayView text)
{
    int i = 0;
    const int n = int(text.size());
    while (i < n && text.at(i) == ' ')
        ++i;
    int end = n;
    while (end > i && (text.at(end - 1) == ' ' || text.at(end - 1) == '\0'))
        --end;
    // Blank text leaves here as 0. A lone sign or point gets further and fails at the check for
    // digits.
    if (i == end)
        return Decimal();
    bool negative = false;
    if (text.at(i) == '-' || text.at(i) == '+') {
        negative = text.at(i) == '-';
        ++i;
    }
    Int m = 0;
    quint64 small = 0; // digits gathered since the last move into m
    int smallDigits = 0;
    int scale = 0;
    bool point = false;
    bool digits = false;
    for (; i < end; ++i) {
        const char c = text.at(i);
        if (c >= '0' && c <= '9') {
            // Digits are gathered in machine arithmetic and moved into m in groups of 18, which a
            // quint64 holds without overflow; this spares a big-integer multiplication per digit.
            small = small * 10 + quint64(c - '0');
            if (++smallDigits == 18) {
                m = m * pow10(18) + small;
                small = 0;
                smallDigits = 0;
            }
            digits = true;
            if (point)
                ++scale;
        } else if (c == '.' && !point) {
            point = true;
        } else {
            return base::fail(QStringLiteral("「%1」不是數值").arg(QString::fromLatin1(text.trimmed().toByteArray())));
        }
    }
    // With m still 0 there is nothing to shift, whether the text was short or began with zeros.
    // Otherwise the last, incomplete group is appended by its own digit count.
    if (m == 0)
        m = small;
    else if (smallDigits > 0)
        m = m * pow10(smallDigits) + small;
    if (!digits)
        return base::fail(QStringLiteral("「%1」不是數值").arg(QString::fromLatin1(text.trimmed().toByteArray())));
    // "-12.50" arrives as mantissa 1250 with scale 2 and is stored as -125 with scale 1.
    return Decimal(negative ? Int(-m) : m, scale);
}

base::Result<Decimal> Decimal::parse(const QString &text)
{
    return parse(text.toLatin1());
}

Decimal Decimal::of(const char *text)
{
    base::Result<Decimal> r = parse(QByteArray(text));
    return r.ok() ? r.value() : Decimal();
}

Decimal Decimal::operator+(const Decimal &o) const
{
    const int s = std::max(m_scale, o.m_scale);
    return Decimal(scaledTo(s) + o.scaledTo(s), s);
}

Decimal Decimal::operator-(const Decimal &o) const
{
    const int s = std::max(m_scale, o.m_scale);
    return Decimal(scaledTo(s) - o.scaledTo(s), s);
}

Decimal Decimal::operator-() const
{
    return Decimal(Int(-m_mantissa), m_scale);
}

Decimal Decimal::operator*(const Decimal &o) const
{
    return Decimal(m_mantissa * o.m_mantissa, m_scale + o.m_scale);
}

Decimal Decimal::operator/(const Decimal &o) const
{
    return quotient(o, quotientPlaces);
}

Decimal Decimal::quotient(const Decimal &o, int places) const
{
    if (o.isZero())
        return Decimal();
    places = std::max(places, 0);
    // The power of ten that makes the integer division yield exactly the wanted decimals. 1 / 0.04
    // to 2 places: shift = 2 + 2 - 0 = 4, 10000 / 4 = 2500, read with scale 2 as 25. A negative
    // shift enlarges the divisor instead, so no digits are lost before rounding.
    const int shift = places + o.m_scale - m_scale;
    Int num = m_mantissa;
    Int den = o.m_mantissa;
    if (shift >= 0)
        num *= pow10(shift);
    else
        den *= pow10(-shift);
    return Decimal(roundDiv(num, den), places);
}

int Decimal::compare(const Decimal &o) const
{
    const int s = std::max(m_scale, o.m_scale);
    const Int a = scaledTo(s);
    const Int b = o.scaledTo(s);
    return a < b ? -1 : (a > b ? 1 : 0);
}

Decimal Decimal::abs() const
{
    return sign() < 0 ? -*this : *this;
}

Decimal Decimal::rounded(int places) const
{
    if (places >= m_scale)
        return *this;
    // Negative places drop whole digits too: 1250 to -2 places drops 2 digits, 12.5 rounds to 13,
    // and the multiplication below restores the size as 1300.
    const int drop = m_scale - places;
    const Int q = roundDiv(m_mantissa, pow10(drop));
    if (places >= 0)
        return Decimal(q, places);
    return Decimal(Int(q * pow10(-places)), 0);
}

Decimal Decimal::truncated() const
{
    if (m_scale == 0)
        return *this;
    return Decimal(Int(m_mantissa / pow10(m_scale)), 0);
}

std::optional<qint64> Decimal::toInt() const
{
    // Normalizing has removed trailing zeros, so a scale above 0 means a real fraction.
    if (m_scale != 0)
        return std::nullopt;
    if (m_mantissa > Int(std::numeric_limits<qint64>::max()) || m_mantissa < Int(std::numeric_limits<qint64>::min()))
        return std::nullopt;
    return m_mantissa.convert_to<qint64>();
}

QString Decimal::toString() const
{
    return toString(m_scale);
}

QString Decimal::toString(int places) const
{
    places = std::max(places, 0);
    const Decimal r = rounded(places);
    // rounded() may return fewer decimals than asked for; scaling up again brings the zeros back,
    // so 12.5 with 2 places yields the digits 1250.
    const Int m = r.scaledTo(std::max(places, r.m_scale));
    const bool negative = m < 0;
    std::string digits = m.backend().size() == 1 ? std::to_string(*m.backend().limbs())
                                                  : (negative ? Int(-m) : m).str();
    if (places > 0) {
        // Ensures a digit before the point: 0.05 with 2 places has the digits "5", padded to "005"
        // and then split as "0.05".
        if (int(digits.size()) <= places)
            digits.insert(0, std::size_t(places + 1 - int(digits.size())), '0');
        digits.insert(digits.size() - std::size_t(places), 1, '.');
    }
    QString out = QString::fromLatin1(digits.c_str());
    if (negative)
        out.prepend(QLatin1Char('-'));
    return out;
}

base::Result<QByteArray> Decimal::fieldText(int width, int decimals) const
{
    decimals = std::max(decimals, 0);
    const Decimal r = rounded(decimals);
    const Int m = r.scaledTo(std::max(decimals, r.m_scale));
    const bool negative = m < 0;
    QByteArray digits = m.backend().size() == 1 ? QByteArray::number(qulonglong(*m.backend().limbs()))
                                                 : QByteArray::fromStdString((negative ? Int(-m) : m).str());
    if (decimals > 0) {
        if (digits.size() <= decimals)
            digits.prepend(QByteArray(decimals + 1 - int(digits.size()), '0'));
        digits.insert(digits.size() - decimals, '.');
    }
    if (negative)
        digits.prepend('-');
    // The width counts the sign and the point as well. 0.75 with 2 decimals fits a width of 3 as
    // ".75", but 1234.5 with 1 decimal needs 6 bytes and fails at width 5.
    if (digits.size() > width) {
        // dBase drops a leading zero of a fraction when that makes it fit.
        if (digits.startsWith("0.") && digits.size() - 1 <= width)
            digits.remove(0, 1);
        else if (digits.startsWith("-0.") && digits.size() - 1 <= width)
            digits.remove(1, 1);
        else
            return base::fail(QStringLiteral("數值 %1 超過欄位寬度 %2").arg(toString(), QString::number(width)));
    }
    return QByteArray(width - digits.size(), ' ') + digits;
}

} // namespace estimating
