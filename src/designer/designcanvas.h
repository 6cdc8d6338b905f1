#pragma once

#include "designer/layoutedit.h"
#include "report/layout.h"

#include <QHash>
#include <QImage>
#include <QWidget>

#include <optional>

namespace designer {

class DesignDocument;

// The design surface: the bands with their heights and the objects where they print.
// Click, Shift/Ctrl+click and a rubber band select; a drag moves the selection, a handle
// resizes, a band's caption bar changes the band's height; arrow keys move one grid step
// and Shift+arrow resizes; Delete removes. With a palette tool set, a click or drag in a
// band places a new object there. Every change goes through the document.
class DesignCanvas final : public QWidget
{
    Q_OBJECT
public:
    explicit DesignCanvas(DesignDocument *doc, QWidget *parent = nullptr);

    double zoom() const { return m_zoom; }              // pixels per millimetre
    void setZoom(double pixelsPerMm);
    std::optional<report::ObjectType> tool() const { return m_tool; }
    void setTool(std::optional<report::ObjectType> t);

    // Widget pixels of a surface point (mm) and back.
    QPointF toPixels(QPointF mm) const;
    QPointF toSurface(QPointF px) const;
    // The pixel of an object's centre, or of one of its handles.
    QPoint pixelOf(const ObjectRef &r, Handle h = Handle::None) const;
    // The pixel in the middle of a band's caption bar.
    QPoint barPixel(const BandKey &k) const;

    QSize sizeHint() const override;

signals:
    // The palette tool placed its object; the surface is back to selecting.
    void toolFinished();

protected:
    void paintEvent(QPaintEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;

private:
    enum class Drag { None, Move, Resize, BandHeight, Rubber, Place };
    void refreshSize();
    void updatePreview(QPointF at);
    QRectF placedRect(QPointF at) const;   // relative to m_band
    void paintObject(QPainter &p, const report::ReportObject &o) const;
    QImage picture(const QString &file) const;

    DesignDocument *m_doc;
    double m_zoom = 4.0;
    std::optional<report::ObjectType> m_tool;

    Drag m_drag = Drag::None;
    QPointF m_start;                       // surface mm where the drag began
    QPointF m_now;
    bool m_moved = false;                  // the drag went past the click threshold
    ObjectRef m_anchor;
    Handle m_handle = Handle::None;
    BandKey m_band;
    double m_startHeight = 0;
    bool m_rubberAdd = false;
    std::optional<report::Layout> m_preview; // the layout as the drag would leave it
    mutable QHash<QString, QImage> m_images;
};

} // namespace designer
