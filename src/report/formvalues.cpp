#include "report/formvalues.h"

namespace report {

std::optional<QString> formPath(const QString &alias, const QString &name)
{
    const QString frm = QStringLiteral("frm");
    QString rest;
    if (alias.compare(frm, Qt::CaseInsensitive) == 0)
        rest = QString();
    else if (alias.size() > 4 && alias.startsWith(frm + QLatin1Char('.'), Qt::CaseInsensitive))
        rest = alias.mid(4);
    else
        return std::nullopt;
    if (name.compare(QLatin1String("value"), Qt::CaseInsensitive) == 0 && !rest.isEmpty())
        return rest;
    return rest.isEmpty() ? name : rest + QLatin1Char('.') + name;
}

} // namespace report
