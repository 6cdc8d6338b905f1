#include "db/storedtext.h"

namespace db {

namespace {

bool isBlank(QChar c) { return c == u' '; }

QString trimmedPart(QStringView s, bool left, bool right)
{
    qsizetype b = 0, e = s.size();
    if (left)
        while (b < e && isBlank(s.at(b)))
            ++b;
    if (right)
        while (e > b && isBlank(s.at(e - 1)))
            --e;
    return s.mid(b, e - b).toString();
}

} // namespace

QString rightTrimmed(QStringView s)
{
    return trimmedPart(s, false, true);
}

QString leftTrimmed(QStringView s)
{
    return trimmedPart(s, true, false);
}

QString blankTrimmed(QStringView s)
{
    return trimmedPart(s, true, true);
}

QString withTrailingSeparator(const QString &path)
{
    if (path.isEmpty() || path.endsWith(u'/') || path.endsWith(u'\\'))
        return path;
    const bool backslashes = path.contains(u'\\') && !path.contains(u'/');
    return path + (backslashes ? u'\\' : u'/');
}

} // namespace db
