#pragma once

#include "report/document.h"
#include "report/layout.h"

#include <QStringList>

namespace report::test {

// Small builders for layouts made by the tests.
inline ReportObject label(const QString &text, double x, double y, double w = 40, double h = 5)
{
    ReportObject o;
    o.type = ObjectType::Label;
    o.text = text;
    o.rect = QRectF(x, y, w, h);
    return o;
}

inline ReportObject field(const QString &expression, double x, double y, double w = 40, double h = 5)
{
    ReportObject o = label(QString(), x, y, w, h);
    o.type = ObjectType::Field;
    o.expression = expression;
    return o;
}

inline Band band(BandType type, double height, QList<ReportObject> objects = {})
{
    return Band{type, height, QString(), std::move(objects)};
}

// A4 portrait, 10 mm margins.
inline Layout a4(const QString &name = QStringLiteral("t"))
{
    Layout l;
    l.name = name;
    return l;
}

inline QStringList texts(const Page &p)
{
    QStringList out;
    for (const Primitive &q : p.items)
        if (q.kind == Primitive::Kind::Text) out.append(q.text);
    return out;
}

// The first text primitive of page p whose text is t, or nullptr.
inline const Primitive *findText(const Page &p, const QString &t)
{
    for (const Primitive &q : p.items)
        if (q.kind == Primitive::Kind::Text && q.text == t) return &q;
    return nullptr;
}

} // namespace report::test
