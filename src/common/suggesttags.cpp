#include "common/suggesttags.h"

#include "expr/expression.h"

namespace common {

namespace {

struct Tags
{
    QString begin;
    QString end;
};

Tags stationTags(const QString &station)
{
    const QString s = station.trimmed();
    return {QLatin1String("<S") + s + QLatin1Char('>'), QLatin1String("</S") + s + QLatin1Char('>')};
}

} // namespace

QString SuggestAdd(const QString &text, const QString &station, const QString &suggestion)
{
    if (station.trimmed().isEmpty())
        return suggestion;
    const Tags t = stationTags(station);
    const qsizetype b = text.indexOf(t.begin, 0, Qt::CaseInsensitive);
    if (b < 0)
        return text + t.begin + suggestion + t.end;
    const qsizetype bodyAt = b + t.begin.size();
    const qsizetype e = text.indexOf(t.end, bodyAt, Qt::CaseInsensitive);
    return text.left(bodyAt) + suggestion + (e < 0 ? t.end : text.mid(e));
}

QString SuggestGet(const QString &text, const QString &station)
{
    if (station.trimmed().isEmpty())
        return text;
    const Tags t = stationTags(station);
    const qsizetype b = text.indexOf(t.begin, 0, Qt::CaseInsensitive);
    if (b < 0)
        return QString();
    const qsizetype bodyAt = b + t.begin.size();
    const qsizetype e = text.indexOf(t.end, bodyAt, Qt::CaseInsensitive);
    return e < 0 ? text.mid(bodyAt) : text.mid(bodyAt, e - bodyAt);
}

QString CutFirstSuggest(QString &text)
{
    const qsizetype close = text.indexOf(QLatin1Char('>'));
    const QString begin = text.left(close + 1);
    const QString end = QLatin1String("</S") + begin.mid(2);
    const qsizetype e = begin.isEmpty() ? -1 : text.indexOf(end, begin.size(), Qt::CaseSensitive);
    if (e < 0) {
        const QString whole = QLatin1Char('\r') + text;
        text.clear();
        return whole;
    }
    const QString station = begin.mid(2, begin.size() - 3);
    const QString body = text.mid(begin.size(), e - begin.size());
    text = text.mid(e + end.size());
    return station + QLatin1Char('\r') + body;
}

void registerSuggestFunctions(expr::Registry &r)
{
    using expr::CallArgs;
    using expr::Value;
    r.add("SuggestGet", [](CallArgs &a) { return Value(SuggestGet(a.at(0).toString(), a.at(1).toString())); }, 2, 2);
    r.add("SuggestAdd", [](CallArgs &a) {
        return Value(SuggestAdd(a.at(0).toString(), a.at(1).toString(), a.at(2).toString()));
    }, 3, 3);
    r.add("CutFirstSuggest", [](CallArgs &a) {
        QString rest = a.at(0).toString();
        const QString head = CutFirstSuggest(rest);
        a.setRef(0, rest);
        return Value(head);
    }, 1, 1);
}

} // namespace common
