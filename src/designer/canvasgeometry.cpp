#include "designer/canvasgeometry.h"

#include <QLineF>

#include <algorithm>
#include <cmath>

namespace designer {

namespace {

double distanceToSegment(QPointF p, QPointF a, QPointF b)
{
    const QPointF d = b - a;
    const double len2 = QPointF::dotProduct(d, d);
    const double t = len2 > 0 ? std::clamp(QPointF::dotProduct(p - a, d) / len2, 0.0, 1.0) : 0.0;
    return QLineF(p, a + t * d).length();
}

} // namespace

CanvasGeometry::CanvasGeometry(const report::Layout &l) : m_layout(l)
{
    m_width = std::max(10.0, l.page.printableWidth());
    double y = 0;
    for (const BandKey &k : bandOrder(l)) {
        const double h = std::max(0.0, designer::bandAt(l, k)->height);
        m_slots.append(BandSlot{k, y, h});
        y += h + kBarHeight;
    }
}

double CanvasGeometry::height() const
{
    return m_slots.isEmpty() ? 0 : m_slots.last().top + m_slots.last().height + kBarHeight;
}

const CanvasGeometry::BandSlot *CanvasGeometry::slotOf(const BandKey &k) const
{
    for (const BandSlot &s : m_slots)
        if (s.key == k) return &s;
    return nullptr;
}

QPointF CanvasGeometry::toSurface(const BandKey &k, QPointF p) const
{
    const BandSlot *s = slotOf(k);
    return s ? p + QPointF(0, s->top) : p;
}

QPointF CanvasGeometry::toBand(const BandKey &k, QPointF p) const
{
    const BandSlot *s = slotOf(k);
    return s ? p - QPointF(0, s->top) : p;
}

QRectF CanvasGeometry::objectRect(const ObjectRef &r) const
{
    const report::ReportObject *o = designer::objectAt(m_layout, r);
    const BandSlot *s = slotOf(r.band);
    if (!o || !s) return {};
    return o->rect.translated(0, s->top);
}

std::optional<ObjectRef> CanvasGeometry::objectAt(QPointF p, double tol) const
{
    // The last object painted lies on top: search backwards.
    for (int si = int(m_slots.size()) - 1; si >= 0; --si) {
        const BandSlot &s = m_slots[si];
        const report::Band *b = designer::bandAt(m_layout, s.key);
        for (int i = int(b->objects.size()) - 1; i >= 0; --i) {
            const report::ReportObject &o = b->objects[i];
            const QRectF r = o.rect.translated(0, s.top);
            const bool hit = o.type == report::ObjectType::Line
                ? distanceToSegment(p, r.topLeft(), r.bottomRight()) <= tol
                : r.normalized().adjusted(-tol / 2, -tol / 2, tol / 2, tol / 2).contains(p);
            if (hit) return ObjectRef{s.key, i};
        }
    }
    return std::nullopt;
}

Handle CanvasGeometry::handleAt(const ObjectRef &r, QPointF p, double tol) const
{
    const report::ReportObject *o = designer::objectAt(m_layout, r);
    const BandSlot *s = slotOf(r.band);
    if (!o || !s) return Handle::None;
    for (const auto &[h, at] : handlesOf(*o)) {
        const QPointF d = at + QPointF(0, s->top) - p;
        if (std::abs(d.x()) <= tol && std::abs(d.y()) <= tol) return h;
    }
    return Handle::None;
}

BandKey CanvasGeometry::barAt(QPointF p) const
{
    for (const BandSlot &s : m_slots) {
        const QRectF bar = s.bar(m_width);
        if (p.y() >= bar.top() && p.y() < bar.bottom()) return s.key;
    }
    return {};
}

BandKey CanvasGeometry::bandAt(QPointF p) const
{
    for (const BandSlot &s : m_slots)
        if (p.y() >= s.top && p.y() < s.top + s.height) return s.key;
    return barAt(p);
}

Selection CanvasGeometry::objectsIn(const QRectF &rect) const
{
    const QRectF r = rect.normalized();
    Selection out;
    for (const BandSlot &s : m_slots) {
        const report::Band *b = designer::bandAt(m_layout, s.key);
        for (int i = 0; i < b->objects.size(); ++i) {
            QRectF o = boundsOf(b->objects[i]).translated(0, s.top);
            // A horizontal or vertical line has no area; give it a hair to intersect with.
            if (o.width() == 0) o.setWidth(1e-6);
            if (o.height() == 0) o.setHeight(1e-6);
            if (r.intersects(o)) out.append(ObjectRef{s.key, i});
        }
    }
    return out;
}

} // namespace designer
