#pragma once

#include "base/result.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <boost/multiprecision/cpp_int.hpp>

namespace estimating {

// An exact decimal number: an unbounded integer mantissa and a count of decimal places.
// Sums, differences and products are exact; quotients carry quotientPlaces decimals, the
// last one rounded half away from zero. Equal values compare equal whatever their scale.
class Decimal
{
public:
    static constexpr int quotientPlaces = 24;

    Decimal() = default;
    Decimal(int v) : m_mantissa(v) {}           // NOLINT: whole numbers convert freely
    Decimal(qint64 v) : m_mantissa(v) {}        // NOLINT

    // Parses "-12.50", " 3", ".5"; leading and trailing blanks allowed, blank text is 0.
    // Anything else (asterisks of an overflowed field, letters) fails.
    [[nodiscard]] static base::Result<Decimal> parse(QByteArrayView text);
    [[nodiscard]] static base::Result<Decimal> parse(const QByteArray &text) { return parse(QByteArrayView(text)); }
    [[nodiscard]] static base::Result<Decimal> parse(const QString &text);
    // The value of a text known to be a number (literals of code and tests); 0 otherwise.
    static Decimal of(const char *text);

    Decimal operator+(const Decimal &o) const;
    Decimal operator-(const Decimal &o) const;
    Decimal operator-() const;
    Decimal operator*(const Decimal &o) const;
    // o = 0 gives 0 (the dvd rule).
    Decimal operator/(const Decimal &o) const;
    // The quotient rounded to places decimals, halves away from zero (0 when o is 0).
    Decimal quotient(const Decimal &o, int places) const;
    Decimal &operator+=(const Decimal &o) { return *this = *this + o; }
    Decimal &operator-=(const Decimal &o) { return *this = *this - o; }
    Decimal &operator*=(const Decimal &o) { return *this = *this * o; }

    bool operator==(const Decimal &o) const { return compare(o) == 0; }
    bool operator!=(const Decimal &o) const { return compare(o) != 0; }
    bool operator<(const Decimal &o) const { return compare(o) < 0; }
    bool operator<=(const Decimal &o) const { return compare(o) <= 0; }
    bool operator>(const Decimal &o) const { return compare(o) > 0; }
    bool operator>=(const Decimal &o) const { return compare(o) >= 0; }
    int compare(const Decimal &o) const;

    bool isZero() const { return m_mantissa == 0; }
    int sign() const { return m_mantissa.sign(); }
    Decimal abs() const;
    // Rounded to places decimals, halves away from zero; negative places round to tens (-1),
    // hundreds (-2) and so on.
    Decimal rounded(int places) const;
    // The whole part, towards zero.
    Decimal truncated() const;
    // The value as a whole number when it is one and fits; nullopt otherwise.
    std::optional<qint64> toInt() const;
    // Decimals of the shortest exact form (0 for whole numbers).
    int scale() const { return m_scale; }

    // Shortest exact text: "-12.5", "0", "1000".
    QString toString() const;
    // Text with exactly places decimals (rounded half away from zero), no grouping.
    QString toString(int places) const;
    // The bytes of an N field of this width and decimals: right-aligned, rounded to the
    // decimals. Fails when the value does not fit (no asterisks are ever produced).
    [[nodiscard]] base::Result<QByteArray> fieldText(int width, int decimals) const;

private:
    using Int = boost::multiprecision::cpp_int;
    Decimal(Int mantissa, int scale) : m_mantissa(std::move(mantissa)), m_scale(scale) { normalize(); }
    void normalize();
    static Int pow10(int n);
    Int scaledTo(int scale) const; // mantissa at a scale >= m_scale

    Int m_mantissa = 0;
    int m_scale = 0;
};

} // namespace estimating
