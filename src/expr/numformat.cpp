#include "expr/numformat.h"

#include <algorithm>
#include <cmath>
#include <charconv>
#include <string>

namespace expr {

namespace {

// Digits of |v| rounded at `decimals` places: *intPart without leading zeros ("0" when
// none), *frac of exactly decimals digits.
void roundedDigits(double v, int decimals, std::string *intPart, std::string *frac)
{
    char buf[40];
    const auto end = std::to_chars(buf, buf + sizeof buf - 1, std::fabs(v), std::chars_format::scientific, 14).ptr;
    *end = '\0';
    // buf: d.dddddddddddddde±XX
    std::string dig;
    dig.push_back(buf[0]);
    const char *p = buf + 2;
    while (*p && *p != 'e') dig.push_back(*p++);
    int point = std::atoi(p + 1) + 1;   // digits before the point
    const int keep = point + decimals;
    if (keep < 0) {
        dig.assign(1, '0');
        point = 1;
    } else if (keep < int(dig.size())) {
        const bool up = dig[size_t(keep)] >= '5';
        dig.resize(size_t(keep));
        if (up) {
            int i = keep - 1;
            for (; i >= 0 && dig[size_t(i)] == '9'; --i) dig[size_t(i)] = '0';
            if (i >= 0) ++dig[size_t(i)];
            else { dig.insert(dig.begin(), '1'); ++point; }
        }
    }
    auto at = [&](int i) { return i >= 0 && i < int(dig.size()) ? dig[size_t(i)] : '0'; };
    intPart->clear();
    for (int i = 0; i < point; ++i) intPart->push_back(at(i));
    const size_t nz = intPart->find_first_not_of('0');
    *intPart = nz == std::string::npos ? std::string("0") : intPart->substr(nz);
    frac->clear();
    for (int i = 0; i < decimals; ++i) frac->push_back(at(point + i));
}

} // namespace

QString fixedText(double v, int decimals)
{
    if (!std::isfinite(v)) return QStringLiteral("*");
    decimals = std::clamp(decimals, 0, 18);
    std::string ip, fp;
    roundedDigits(v, decimals, &ip, &fp);
    const bool zero = ip == "0" && fp.find_first_not_of('0') == std::string::npos;
    QString s;
    s.reserve(qsizetype(ip.size() + fp.size() + 2));
    if (v < 0 && !zero) s.append(QLatin1Char('-'));
    s.append(QLatin1String(ip.data(), qsizetype(ip.size())));
    if (decimals > 0) s.append(QLatin1Char('.')).append(QLatin1String(fp.data(), qsizetype(fp.size())));
    return s;
}

double roundHalfAway(double v, int decimals)
{
    if (!std::isfinite(v)) return v;
    if (decimals >= 0) return fixedText(v, std::min(decimals, 18)).toDouble();
    const double scale = std::pow(10.0, -decimals);
    return fixedText(v / scale, 0).toDouble() * scale;
}

QString strText(double v, int width, int decimals)
{
    if (width < 1) return QString();
    for (int d = std::clamp(decimals, 0, 18); d >= 0; --d) {
        const QString s = fixedText(v, d);
        if (s.size() <= width) return s.rightJustified(width, QLatin1Char(' '));
    }
    return QString(width, QLatin1Char('*'));
}

QString plainNumber(double v)
{
    if (!std::isfinite(v)) return QStringLiteral("*");
    QString s = QString::number(v, 'f', 10);
    if (s.contains(QLatin1Char('.'))) {
        while (s.endsWith(QLatin1Char('0'))) s.chop(1);
        if (s.endsWith(QLatin1Char('.'))) s.chop(1);
    }
    if (s == QLatin1String("-0")) s = QStringLiteral("0");
    return s;
}

} // namespace expr
