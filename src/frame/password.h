#pragma once

#include <QString>

#include <optional>

namespace frame {

// Passwords of the accounts. A password is the entered text without trailing blanks and is
// compared case-sensitively. The stored form is the marker "$re50$" followed by a salted
// Argon2id string (libsodium crypto_pwhash_str, a random salt per call); a stored value without
// the marker is an old clear value (blank-padded), and an empty value means no password.
// The clear text is never kept beyond the call, logged or returned.

// The marker that begins every protected value.
QString passwordMarker();

// How costly each new hash is: the interactive limits for the program, the library's minimum
// limits for fast tests. Verifying reads the cost from the stored value and ignores this.
enum class PasswordCost { Interactive, Minimum };
void setPasswordCost(PasswordCost cost);
PasswordCost passwordCost();

// The protected form of password (trailing blanks dropped): the marker and the hash string;
// an empty text for an empty password. std::nullopt when hashing failed (out of memory).
[[nodiscard]] std::optional<QString> protectPassword(const QString &password);

// True when stored (trailing blanks ignored) is a protected value.
bool isProtectedPassword(const QString &stored);

// True when entry matches the stored value: both without trailing blanks, an empty stored
// value matches only an empty entry, a protected one through its hash, a clear one by text.
bool passwordMatches(const QString &stored, const QString &entry);

} // namespace frame
