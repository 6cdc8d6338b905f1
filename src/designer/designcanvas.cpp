#include "designer/designcanvas.h"

#include "designer/canvasgeometry.h"
#include "designer/designdocument.h"
#include "report/fonts.h"

#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace designer {

using report::ObjectType;
using report::ReportObject;

namespace {

constexpr double kPad = 12;               // pixels around the surface
constexpr double kHandlePx = 6;
constexpr double kClickPx = 3;            // a press that moves less is a click

int textFlags(const ReportObject &o)
{
    int f = 0;
    switch (o.align) {
    case report::HAlign::Left: f |= Qt::AlignLeft; break;
    case report::HAlign::Center: f |= Qt::AlignHCenter; break;
    case report::HAlign::Right: f |= Qt::AlignRight; break;
    case report::HAlign::Justify: f |= Qt::AlignJustify; break;
    }
    switch (o.valign) {
    case report::VAlign::Top: f |= Qt::AlignTop; break;
    case report::VAlign::Middle: f |= Qt::AlignVCenter; break;
    case report::VAlign::Bottom: f |= Qt::AlignBottom; break;
    }
    return f | (o.wordWrap ? Qt::TextWordWrap : 0);
}

QSizeF defaultSize(ObjectType t)
{
    switch (t) {
    case ObjectType::Label:
    case ObjectType::Field: return {30, 5};
    case ObjectType::Line: return {30, 0};
    case ObjectType::Rectangle: return {30, 15};
    case ObjectType::Picture: return {30, 20};
    }
    return {30, 5};
}

} // namespace

DesignCanvas::DesignCanvas(DesignDocument *doc, QWidget *parent) : QWidget(parent), m_doc(doc)
{
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(false);
    setAttribute(Qt::WA_OpaquePaintEvent);
    connect(doc, &DesignDocument::layoutChanged, this, [this] { m_images.clear(); refreshSize(); update(); });
    connect(doc, &DesignDocument::selectionChanged, this, qOverload<>(&QWidget::update));
    refreshSize();
}

void DesignCanvas::setZoom(double pixelsPerMm)
{
    m_zoom = std::clamp(pixelsPerMm, 0.5, 40.0);
    refreshSize();
    update();
}

void DesignCanvas::setTool(std::optional<ObjectType> t)
{
    m_tool = t;
    setCursor(t ? Qt::CrossCursor : Qt::ArrowCursor);
}

QPointF DesignCanvas::toPixels(QPointF mm) const { return QPointF(kPad, kPad) + mm * m_zoom; }
QPointF DesignCanvas::toSurface(QPointF px) const { return (px - QPointF(kPad, kPad)) / m_zoom; }

QPoint DesignCanvas::pixelOf(const ObjectRef &r, Handle h) const
{
    const CanvasGeometry g(m_doc->layout());
    const ReportObject *o = objectAt(m_doc->layout(), r);
    if (!o) return {};
    QPointF at = g.objectRect(r).center();
    for (const auto &[hh, p] : handlesOf(*o))
        if (hh == h) at = g.toSurface(r.band, p);
    return toPixels(at).toPoint();
}

QPoint DesignCanvas::barPixel(const BandKey &k) const
{
    const CanvasGeometry g(m_doc->layout());
    const CanvasGeometry::BandSlot *s = g.slotOf(k);
    return s ? toPixels(s->bar(g.width()).center()).toPoint() : QPoint();
}

QSize DesignCanvas::sizeHint() const
{
    const CanvasGeometry g(m_preview ? *m_preview : m_doc->layout());
    const QPointF end = toPixels(QPointF(g.width(), g.height()));
    return QSize(int(std::ceil(end.x() + kPad)), int(std::ceil(end.y() + kPad)));
}

void DesignCanvas::refreshSize()
{
    const QSize s = sizeHint();
    setMinimumSize(s);
    if (size().width() < s.width() || size().height() < s.height()) resize(s.expandedTo(size()));
}

QImage DesignCanvas::picture(const QString &file) const
{
    if (file.isEmpty()) return {};
    auto it = m_images.find(file);
    if (it == m_images.end()) {
        QString path = file;
        if (QFileInfo(path).isRelative() && !m_doc->path().isEmpty())
            path = QFileInfo(m_doc->path()).dir().filePath(file);
        it = m_images.insert(file, QImage(path));
    }
    return *it;
}

void DesignCanvas::paintObject(QPainter &p, const ReportObject &o) const
{
    // Painted in 1/100 mm, the unit of the report fonts.
    const double u = report::kUnitsPerMm;
    const QRectF r(o.rect.x() * u, o.rect.y() * u, o.rect.width() * u, o.rect.height() * u);
    const double hair = u / m_zoom;    // one screen pixel: the thinnest line shown
    QPen pen(Qt::black, std::max(hair, o.lineWidth * u));
    switch (o.type) {
    case ObjectType::Line:
        p.setPen(pen);
        p.drawLine(r.topLeft(), r.bottomRight());
        return;
    case ObjectType::Rectangle:
        p.setPen(pen);
        p.setBrush(o.filled ? QBrush(Qt::black) : QBrush(Qt::NoBrush));
        p.drawRoundedRect(r, o.radius * u, o.radius * u);
        p.setBrush(Qt::NoBrush);
        return;
    case ObjectType::Picture: {
        const QImage img = o.pictureSource == report::PictureSource::File ? picture(o.file) : QImage();
        if (!img.isNull()) {
            p.drawImage(r, img);
        } else {
            p.setPen(QPen(Qt::darkGray, 0));
            p.drawRect(r);
            p.drawLine(r.topLeft(), r.bottomRight());
            p.drawLine(r.topRight(), r.bottomLeft());
            p.setFont(report::makeFont(report::TextFont{}));
            p.drawText(r, Qt::AlignCenter,
                       o.pictureSource == report::PictureSource::File ? o.file : o.expression);
        }
        return;
    }
    case ObjectType::Label:
    case ObjectType::Field:
        break;
    }
    if (o.type == ObjectType::Field) p.fillRect(r, QColor(255, 250, 215));
    p.setPen(QPen(QColor(170, 170, 170), 0, Qt::DotLine));
    p.drawRect(r);
    if (o.borders.any()) {
        p.setPen(QPen(Qt::black, std::max(hair, o.borders.width * u)));
        if (o.borders.left) p.drawLine(r.topLeft(), r.bottomLeft());
        if (o.borders.top) p.drawLine(r.topLeft(), r.topRight());
        if (o.borders.right) p.drawLine(r.topRight(), r.bottomRight());
        if (o.borders.bottom) p.drawLine(r.bottomLeft(), r.bottomRight());
    }
    p.setPen(o.type == ObjectType::Field ? QColor(0, 0, 140) : QColor(Qt::black));
    p.setFont(report::makeFont(o.font));
    p.drawText(r, textFlags(o), o.type == ObjectType::Field ? o.expression : o.text);
}

void DesignCanvas::paintEvent(QPaintEvent *)
{
    const report::Layout &l = m_preview ? *m_preview : m_doc->layout();
    const CanvasGeometry g(l);
    QPainter p(this);
    p.fillRect(rect(), QColor(200, 200, 200));
    p.setRenderHint(QPainter::Antialiasing);
    const Grid grid = m_doc->grid();
    for (const CanvasGeometry::BandSlot &s : g.bandSlots()) {
        const QRectF area(toPixels(s.area(g.width()).topLeft()), toPixels(s.area(g.width()).bottomRight()));
        p.fillRect(area, Qt::white);
        if (grid.snap && grid.step * m_zoom >= 5) {
            QList<QPointF> dots;
            for (double y = 0; y <= s.height; y += grid.step)
                for (double x = 0; x <= g.width(); x += grid.step)
                    dots.append(toPixels(QPointF(x, s.top + y)));
            p.setPen(QPen(QColor(190, 190, 220), 1));
            p.drawPoints(dots.constData(), int(dots.size()));
        }
        const report::Band *b = bandAt(l, s.key);
        p.save();
        p.setClipRect(QRectF(QPointF(0, area.top()), QPointF(width(), area.bottom() + 0.5)));
        p.translate(toPixels(QPointF(0, s.top)));
        p.scale(m_zoom / report::kUnitsPerMm, m_zoom / report::kUnitsPerMm);
        for (const ReportObject &o : b->objects) paintObject(p, o);
        p.restore();
        const QRectF bar(toPixels(s.bar(g.width()).topLeft()), toPixels(s.bar(g.width()).bottomRight()));
        const bool current = s.key == m_doc->currentBand() && m_doc->selection().isEmpty();
        p.fillRect(bar, current ? QColor(170, 190, 230) : QColor(225, 225, 225));
        p.setPen(Qt::black);
        p.drawLine(bar.topLeft(), bar.topRight());
        p.drawText(bar.adjusted(4, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft,
                   QStringLiteral("%1 (%2 mm)").arg(bandCaption(l, s.key)).arg(b->height));
    }
    // Handles of the selection.
    p.setPen(QPen(Qt::blue, 1));
    p.setBrush(Qt::white);
    for (const ObjectRef &r : m_doc->selection()) {
        const ReportObject *o = objectAt(l, r);
        if (!o) continue;
        const QRectF box(toPixels(g.objectRect(r).normalized().topLeft()),
                         toPixels(g.objectRect(r).normalized().bottomRight()));
        p.save();
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(Qt::blue, 1, Qt::DashLine));
        p.drawRect(box);
        p.restore();
        for (const auto &[h, at] : handlesOf(*o)) {
            const QPointF c = toPixels(g.toSurface(r.band, at));
            p.drawRect(QRectF(c.x() - kHandlePx / 2, c.y() - kHandlePx / 2, kHandlePx, kHandlePx));
        }
    }
    p.setBrush(Qt::NoBrush);
    if (m_drag == Drag::Rubber) {
        p.setPen(QPen(Qt::blue, 1, Qt::DashLine));
        p.drawRect(QRectF(toPixels(m_start), toPixels(m_now)).normalized());
    } else if (m_drag == Drag::Place && m_tool) {
        const CanvasGeometry::BandSlot *s = g.slotOf(m_band);
        if (s) {
            const QRectF r = placedRect(m_now).translated(0, s->top);
            p.setPen(QPen(Qt::darkGreen, 1, Qt::DashLine));
            if (*m_tool == ObjectType::Line) p.drawLine(toPixels(r.topLeft()), toPixels(r.bottomRight()));
            else p.drawRect(QRectF(toPixels(r.topLeft()), toPixels(r.bottomRight())));
        }
    }
}

QRectF DesignCanvas::placedRect(QPointF at) const
{
    const CanvasGeometry g(m_doc->layout());
    const Grid grid = m_doc->grid();
    auto snap = [&](QPointF p) { p = g.toBand(m_band, p); return QPointF(grid.apply(p.x()), grid.apply(p.y())); };
    const QPointF a = snap(m_start), b = snap(at);
    const double px = kClickPx / m_zoom;
    if (!m_moved || (std::abs(b.x() - a.x()) < px && std::abs(b.y() - a.y()) < px))
        return QRectF(a, defaultSize(*m_tool));
    if (*m_tool == ObjectType::Line) return QRectF(a, b);
    QRectF r = QRectF(a, b).normalized();
    if (r.width() < kMinSize) r.setWidth(kMinSize);
    if (r.height() < kMinSize) r.setHeight(kMinSize);
    return r;
}

void DesignCanvas::mousePressEvent(QMouseEvent *e)
{
    setFocus(Qt::MouseFocusReason);
    if (e->button() != Qt::LeftButton) return;
    const QPointF mm = toSurface(e->position());
    const CanvasGeometry g(m_doc->layout());
    const double tol = kHandlePx / m_zoom;
    m_start = m_now = mm;
    m_moved = false;
    m_preview.reset();
    const bool add = e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier);

    if (m_tool) {
        m_band = g.bandAt(mm);
        if (m_band.isValid()) m_drag = Drag::Place;
        return;
    }
    if (!add)
        for (const ObjectRef &r : m_doc->selection()) {
            const Handle h = g.handleAt(r, mm, tol);
            if (h != Handle::None) {
                m_drag = Drag::Resize;
                m_anchor = r;
                m_handle = h;
                return;
            }
        }
    const BandKey bar = g.barAt(mm);
    if (bar.isValid()) {
        m_doc->setSelection({});
        m_doc->setCurrentBand(bar);
        m_band = bar;
        m_startHeight = bandAt(m_doc->layout(), bar)->height;
        m_drag = Drag::BandHeight;
        return;
    }
    if (const std::optional<ObjectRef> hit = g.objectAt(mm, tol)) {
        Selection s = m_doc->selection();
        if (add) {
            if (s.contains(*hit)) s.removeAll(*hit);
            else s.append(*hit);
        } else if (!s.contains(*hit)) {
            s = {*hit};
        }
        m_doc->setSelection(s);
        if (m_doc->isSelected(*hit)) {
            m_drag = Drag::Move;
            m_anchor = *hit;
        }
        return;
    }
    if (!add) m_doc->setSelection({});
    const BandKey band = g.bandAt(mm);
    if (band.isValid()) m_doc->setCurrentBand(band);
    m_rubberAdd = add;
    m_drag = Drag::Rubber;
}

void DesignCanvas::updatePreview(QPointF at)
{
    const QPointF delta = at - m_start;
    const Grid grid = m_doc->grid();
    report::Layout l = m_doc->layout();
    switch (m_drag) {
    case Drag::Move:
        moveObjects(l, m_doc->selection(), snappedDelta(l, m_anchor, delta, grid));
        break;
    case Drag::Resize:
        if (ReportObject *o = objectAt(l, m_anchor)) o->rect = resizedRect(*o, m_handle, delta, grid);
        break;
    case Drag::BandHeight:
        bandAt(l, m_band)->height = std::max(0.0, grid.apply(m_startHeight + delta.y()));
        break;
    default:
        return;
    }
    m_preview = l;
}

void DesignCanvas::mouseMoveEvent(QMouseEvent *e)
{
    if (m_drag == Drag::None) return;
    m_now = toSurface(e->position());
    if ((toPixels(m_now) - toPixels(m_start)).manhattanLength() >= kClickPx) m_moved = true;
    if (m_moved) updatePreview(m_now);
    refreshSize();
    update();
}

void DesignCanvas::mouseReleaseEvent(QMouseEvent *e)
{
    if (e->button() != Qt::LeftButton || m_drag == Drag::None) return;
    m_now = toSurface(e->position());
    if ((toPixels(m_now) - toPixels(m_start)).manhattanLength() >= kClickPx) m_moved = true;
    const Drag drag = m_drag;
    m_drag = Drag::None;
    m_preview.reset();
    const QPointF delta = m_now - m_start;
    switch (drag) {
    case Drag::Move:
        if (m_moved) m_doc->moveSelection(delta, m_anchor);
        break;
    case Drag::Resize:
        if (m_moved) m_doc->resizeObject(m_anchor, m_handle, delta);
        break;
    case Drag::BandHeight:
        if (m_moved)
            m_doc->setBandHeight(m_band, std::max(0.0, m_doc->grid().apply(m_startHeight + delta.y())));
        break;
    case Drag::Rubber: {
        if (!m_moved) break;
        Selection s = m_rubberAdd ? m_doc->selection() : Selection();
        for (const ObjectRef &r : CanvasGeometry(m_doc->layout()).objectsIn(QRectF(m_start, m_now)))
            if (!s.contains(r)) s.append(r);
        m_doc->setSelection(s);
        break;
    }
    case Drag::Place: {
        const ObjectType t = *m_tool;
        m_doc->addObject(m_band, newObject(t, placedRect(m_now)));
        setTool(std::nullopt);
        emit toolFinished();
        break;
    }
    case Drag::None:
        break;
    }
    refreshSize();
    update();
}

void DesignCanvas::keyPressEvent(QKeyEvent *e)
{
    const bool resize = e->modifiers() & Qt::ShiftModifier;
    switch (e->key()) {
    case Qt::Key_Left: m_doc->nudge(-1, 0, resize); break;
    case Qt::Key_Right: m_doc->nudge(1, 0, resize); break;
    case Qt::Key_Up: m_doc->nudge(0, -1, resize); break;
    case Qt::Key_Down: m_doc->nudge(0, 1, resize); break;
    case Qt::Key_Delete:
    case Qt::Key_Backspace: m_doc->deleteSelection(); break;
    case Qt::Key_Escape:
        if (m_tool) {
            setTool(std::nullopt);
            emit toolFinished();
        } else {
            m_doc->setSelection({});
        }
        break;
    default:
        QWidget::keyPressEvent(e);
        return;
    }
    e->accept();
}

} // namespace designer
