#pragma once

#include <QString>
#include <QStringView>

namespace expr {

// Byte-width text helpers of the expression functions. Widths are the stored widths of
// db::big5Width: one byte for ASCII and for a character U+0080–U+00FF that Big5 cannot hold
// (what chr() gives for 128–255), two for any other character.

int byteLen(QStringView s);
// The bytes [start, start + len) of s (start 0-based, len < 0: to the end). A character that
// the range cuts in half becomes one blank, so the result has exactly the bytes asked for
// (fewer only when s ends first).
QString byteMid(QStringView s, int start, int len = -1);
// s cut or padded with fill to exactly width bytes; align: 'l' pads on the left, 'r' on the
// right, 'c' on both sides (the extra byte to the right). A two-byte fill that does not fit
// the last byte leaves a blank there.
QString bytePad(QStringView s, int width, char align, QStringView fill = u" ");
// Orders two texts as their Big5 bytes order (negative, 0, positive).
int compareBig5(QStringView a, QStringView b);
// The first Big5 byte of c; for a character below 256 that Big5 cannot hold (what chr()
// gives for 128–255), its code.
int firstByte(QChar c);

} // namespace expr
