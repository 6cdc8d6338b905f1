#include "reports/authoritycells.h"

#include "common/format.h"
#include "expr/numformat.h"

namespace reports::cells {

QString d(double v, int n)
{
    return common::rtosX(v, n);
}

QString w(double v, int width, int n)
{
    return expr::fixedText(v, n).rightJustified(width);
}

QString l(double v, int n)
{
    return expr::fixedText(v, n);
}

QString z(const QString &text)
{
    return common::sZ(text);
}

QString neg0(const QString &text)
{
    return common::SpRv(text);
}

QString relay(double v, int n)
{
    return common::SpD1(v, n);
}

double avg(const QList<double> &values)
{
    return common::avgx(values);
}

QString rating(double v, const QString &unit)
{
    return common::VAs(v, 0, unit);
}

QString grade(const QString &stored, bool good)
{
    const QString g = common::MyTrim(stored);
    return good && !g.trimmed().isEmpty() ? QStringLiteral("G") : g;
}

QString join(const QList<QString> &cellList)
{
    return cellList.join(QString::fromUtf16(common::kCellSeparator));
}

static QString kiloPart(const QString &part)
{
    if (part.isEmpty())
        return QString();
    if (part.contains(QStringLiteral("KV")))
        return QString(part).remove(QStringLiteral("KV"));
    return d(common::val(part) / 1000.0, 3);
}

QList<QString> ratioFigures(const QString &ratio)
{
    QList<QString> out{QString(), QString(), QString(), QString()};
    const QString text = ratio.trimmed();
    if (text.contains(u'V')) {
        const QStringList parts = text.split(u'/');
        out[0] = kiloPart(parts.value(0).toUpper());
        out[2] = kiloPart(parts.value(1).toUpper());
        return out;
    }
    const qsizetype slash = text.indexOf(u'/');
    if (!text.contains(u'A') || slash < 0)
        return out;
    const QString primary = text.left(slash);
    const double base = common::val(text.mid(slash + 1));
    const qsizetype dash = primary.indexOf(u'-');
    const QString low = dash < 0 ? primary : primary.left(dash);
    const QString high = dash < 0 ? QString() : primary.mid(dash + 1);
    if (!low.isEmpty() && base != 0)
        out[1] = d(common::val(low) / base, 1);
    if (!high.isEmpty() && base != 0)
        out[3] = d(common::val(high) / base, 1);
    else if (!low.isEmpty())
        out[3] = QStringLiteral("1");
    return out;
}

QString relayTimes(const QString &text, bool blank)
{
    const QString chars = blank ? QString(16, u' ') : text.left(16).leftJustified(16);
    QString out;
    for (int group = 0; group < 4; ++group) {
        if (group > 0)
            out += u'-';
        out += chars.mid(group * 4, 4) + QStringLiteral("。");
    }
    return common::MyTrim(out);
}

QString minutesSeconds(double minutes, double seconds)
{
    return QString::number(qint64(minutes)).rightJustified(2) + u':'
           + QString::number(qint64(seconds)).rightJustified(2, u'0');
}

} // namespace reports::cells
