#pragma once

#include <QString>
#include <QStringView>

// Small helpers for text as tables and files hold it.
namespace db {

// s without its trailing blanks (U+0020), the padding of a character field. Only blanks go:
// the full-width space U+3000, tabs and line ends are data.
QString rightTrimmed(QStringView s);
// s without its leading blanks (U+0020).
QString leftTrimmed(QStringView s);
// s without blanks (U+0020) at either end.
QString blankTrimmed(QStringView s);

// path with a separator appended when it lacks one: "/" unless path uses only "\" (then "\");
// a path ending in "/" or "\" stays as it is, and an empty path stays empty.
QString withTrailingSeparator(const QString &path);

} // namespace db
