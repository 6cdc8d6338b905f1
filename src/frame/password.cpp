#include "frame/password.h"

#include <sodium.h>

#include <atomic>

namespace frame {

namespace {

std::atomic<PasswordCost> g_cost{PasswordCost::Interactive};

bool sodiumReady()
{
    static const bool ready = sodium_init() >= 0;
    return ready;
}

QString withoutTrailingBlanks(const QString &s)
{
    qsizetype n = s.size();
    while (n > 0 && s.at(n - 1) == QLatin1Char(' '))
        --n;
    return s.left(n);
}

// Overwrites the bytes of a clear password before they are released.
struct WipedBytes
{
    QByteArray bytes;
    explicit WipedBytes(const QString &s) : bytes(s.toUtf8()) {}
    ~WipedBytes() { sodium_memzero(bytes.data(), size_t(bytes.size())); }
};

} // namespace

QString passwordMarker()
{
    return QStringLiteral("$re50$");
}

void setPasswordCost(PasswordCost cost)
{
    g_cost = cost;
}

PasswordCost passwordCost()
{
    return g_cost;
}

std::optional<QString> protectPassword(const QString &password)
{
    const QString clear = withoutTrailingBlanks(password);
    if (clear.isEmpty())
        return QString();
    if (!sodiumReady())
        return std::nullopt;
    const bool minimum = g_cost == PasswordCost::Minimum;
    const unsigned long long ops = minimum ? crypto_pwhash_OPSLIMIT_MIN : crypto_pwhash_OPSLIMIT_INTERACTIVE;
    const size_t mem = minimum ? crypto_pwhash_MEMLIMIT_MIN : crypto_pwhash_MEMLIMIT_INTERACTIVE;
    char out[crypto_pwhash_STRBYTES];
    WipedBytes bytes(clear);
    if (crypto_pwhash_str(out, bytes.bytes.constData(), (unsigned long long)bytes.bytes.size(), ops, mem) != 0)
        return std::nullopt;
    return passwordMarker() + QString::fromLatin1(out);
}

bool isProtectedPassword(const QString &stored)
{
    return withoutTrailingBlanks(stored).startsWith(passwordMarker() + QStringLiteral("$argon2id$"));
}

bool passwordMatches(const QString &stored, const QString &entry)
{
    const QString value = withoutTrailingBlanks(stored);
    const QString clear = withoutTrailingBlanks(entry);
    if (value.isEmpty())
        return clear.isEmpty();
    if (!isProtectedPassword(value))
        return value == clear;
    if (!sodiumReady())
        return false;
    const QByteArray hash = value.mid(passwordMarker().size()).toLatin1();
    WipedBytes bytes(clear);
    return crypto_pwhash_str_verify(hash.constData(), bytes.bytes.constData(),
                                    (unsigned long long)bytes.bytes.size()) == 0;
}

} // namespace frame
