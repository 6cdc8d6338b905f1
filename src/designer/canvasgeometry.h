#pragma once

#include "designer/layoutedit.h"

#include <QList>
#include <QPointF>
#include <QRectF>

#include <optional>

namespace designer {

// Where the bands and objects of a layout lie on the design surface, in millimetres:
// the bands stacked in printing order, each followed by its caption bar, which a drag
// moves to change the band's height. x = 0 is the left page margin.
class CanvasGeometry
{
public:
    static constexpr double kBarHeight = 5.0;

    struct BandSlot
    {
        BandKey key;
        double top = 0;                // top of the band's area
        double height = 0;
        QRectF area(double width) const { return QRectF(0, top, width, height); }
        QRectF bar(double width) const { return QRectF(0, top + height, width, kBarHeight); }
    };

    explicit CanvasGeometry(const report::Layout &l);

    const QList<BandSlot> &bandSlots() const { return m_slots; }
    double width() const { return m_width; }
    double height() const;
    // The slot of a band, or nullptr.
    const BandSlot *slotOf(const BandKey &k) const;

    // Surface point of a point given relative to a band, and back.
    QPointF toSurface(const BandKey &k, QPointF p) const;
    QPointF toBand(const BandKey &k, QPointF p) const;
    // The object's rectangle on the surface (a line's unnormalised, from start to end).
    QRectF objectRect(const ObjectRef &r) const;

    // The topmost object under p, within tol of a line.
    std::optional<ObjectRef> objectAt(QPointF p, double tol) const;
    // The handle of the object within tol of p.
    Handle handleAt(const ObjectRef &r, QPointF p, double tol) const;
    // The band whose caption bar holds p (invalid key when none).
    BandKey barAt(QPointF p) const;
    // The band whose area holds p, or else whose bar does (invalid key when none).
    BandKey bandAt(QPointF p) const;
    // The objects that a rubber band r touches.
    Selection objectsIn(const QRectF &r) const;

private:
    const report::Layout &m_layout;
    QList<BandSlot> m_slots;
    double m_width = 0;
};

} // namespace designer
