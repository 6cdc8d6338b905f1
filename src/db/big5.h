#pragma once

#include "base/result.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include "base/result.h"

namespace db {

// Big5 (code page 950) text helpers. Every width and cut length in the system counts Big5
// bytes: one for ASCII, two for a Chinese character. User-defined characters (0xFA40…) map
// to the private-use area as Windows does. A character U+0080–U+00FF that Big5 cannot hold
// stands for the one stored byte of that code (chr(186) in connection codes) and counts one
// byte; any other character Big5 cannot hold counts two.

// Whether the platform has a converter of that name that holds Big5 as code page 950 does
// (checked on a sample of text both ways). The program checks it once at start and stops when
// it fails; every helper below relies on it and stops the program (failWithoutBig5) rather
// than count or convert with another code page.
[[nodiscard]] base::Status big5Available(const char *converterName = "windows-950");
// Stops the program with the message of a missing Big5 code page.
[[noreturn]] void failWithoutBig5();

QString fromBig5(QByteArrayView bytes);
// Encodes s; *ok is false (and the result empty) when a character cannot be held in Big5.
[[nodiscard]] QByteArray toBig5(const QString &s, bool *ok = nullptr);
// The first character of s that Big5 cannot hold, or -1.
int firstNonBig5(const QString &s);

// The stored width in bytes of the code point cp (rules above).
int big5Width(char32_t cp);
int big5Len(QStringView s);
// The longest head of s that fits in maxBytes without splitting a character.
QString big5Left(const QString &s, int maxBytes);
// Cuts s to width bytes (never splitting a character) and pads it with blanks to exactly
// width bytes.
QString big5PadRight(const QString &s, int width);
QString big5PadLeft(const QString &s, int width);
// The bytes s is stored as: Big5, each character U+0080–U+00FF that Big5 cannot hold as
// its one byte. Fails (naming the character) when another character cannot be held.
base::Result<QByteArray> toStoredBytes(QStringView s);
// Byte-level variants on encoded text.
QByteArray cutBig5Bytes(const QByteArray &bytes, int maxBytes);

} // namespace db
