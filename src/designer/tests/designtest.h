#pragma once

#include "designer/layoutedit.h"
#include "report/layout.h"

namespace designer::test {

inline report::ReportObject object(report::ObjectType t, QRectF rect, const QString &text = {})
{
    report::ReportObject o;
    o.type = t;
    o.rect = rect;
    if (t == report::ObjectType::Label) o.text = text;
    else o.expression = text;
    return o;
}

// A small layout: a title band with the title object, a page header, one group on `node`
// and a detail band of a label, a field and a line; one sum variable per group.
inline report::Layout sampleLayout()
{
    using report::BandType;
    using report::ObjectType;
    report::Layout l;
    l.name = QStringLiteral("設計測試");
    report::ReportObject title = object(ObjectType::Field, {0, 0, 20, 8}, QStringLiteral("\"T1\""));
    title.title = true;
    title.comment = QStringLiteral("*ReportName*");
    l.bands.append({BandType::Title, 12, {}, {title}});
    l.bands.append({BandType::Detail, 10, {},
                    {object(ObjectType::Label, {10, 2, 30, 5}, QStringLiteral("名稱")),
                     object(ObjectType::Field, {50, 2, 40, 5}, QStringLiteral("desc")),
                     object(ObjectType::Line, {0, 9, 180, 0})}});
    l.bands.append({BandType::PageHeader, 8, {}, {object(ObjectType::Label, {0, 1, 40, 6}, QStringLiteral("頁首"))}});
    report::Group g;
    g.name = QStringLiteral("node");
    g.expression = QStringLiteral("node");
    g.header = {BandType::GroupHeader, 6, {}, {object(ObjectType::Field, {0, 0, 60, 5}, QStringLiteral("node"))}};
    g.footer = {BandType::GroupFooter, 6, {}, {object(ObjectType::Field, {100, 0, 60, 5}, QStringLiteral("total"))}};
    l.groups.append(g);
    l.variables.append({QStringLiteral("total"), QStringLiteral("amount"), report::Calculation::Sum,
                        report::ResetAt::Group, QStringLiteral("node"), {}});
    return l;
}

// Keys of the sample layout's bands.
inline BandKey titleBand() { return BandKey::plain(0); }
inline BandKey detailBand() { return BandKey::plain(1); }
inline BandKey headerBand() { return BandKey::plain(2); }

} // namespace designer::test
