#include "ui/shapebox.h"

#include "common/format.h"
#include "ui/boundcontrol.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>

#include <cmath>

namespace ui {

namespace {

QWidget *screenOf(const QWidget *w)
{
    if (QWidget *form = ownerFormWidget(w))
        return form;
    return w->window();
}

} // namespace

shapebox::shapebox(QWidget *container) : QWidget(container)
{
    setAttribute(Qt::WA_NoSystemBackground);
    setMouseTracking(true);
    set_in_delete_mode(false);
}

QWidget *shapebox::image() const
{
    QWidget *c = parentWidget();
    return c ? c->findChild<QWidget *>(QStringLiteral("image"), Qt::FindDirectChildrenOnly) : nullptr;
}

bool shapebox::zoomed() const
{
    QWidget *s = screenOf(this);
    auto *box = s ? s->findChild<QAbstractButton *>(QStringLiteral("zoomall")) : nullptr;
    return box && box->isChecked();
}

double shapebox::imageScale() const
{
    QWidget *s = screenOf(this);
    bool ok = false;
    const double scale = s ? s->property("image_scale").toDouble(&ok) : 0;
    return ok && scale > 0 ? scale : 1.0;
}

QColor shapebox::borderQColor() const
{
    return QColor(bordercolor & 0xFF, (bordercolor >> 8) & 0xFF, (bordercolor >> 16) & 0xFF);
}

QCursor shapebox::deleteCursor()
{
    // A red cross in a white-edged circle: the box under it goes when clicked.
    QPixmap p(32, 32);
    p.fill(Qt::transparent);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    g.setPen(QPen(Qt::white, 4));
    g.drawEllipse(QRectF(3, 3, 26, 26));
    g.setPen(QPen(QColor(200, 0, 0), 2));
    g.drawEllipse(QRectF(3, 3, 26, 26));
    g.setPen(QPen(Qt::white, 6, Qt::SolidLine, Qt::RoundCap));
    g.drawLine(10, 10, 22, 22);
    g.drawLine(22, 10, 10, 22);
    g.setPen(QPen(QColor(200, 0, 0), 3, Qt::SolidLine, Qt::RoundCap));
    g.drawLine(10, 10, 22, 22);
    g.drawLine(22, 10, 10, 22);
    g.end();
    return QCursor(p, 16, 16);
}

void shapebox::set_in_delete_mode(bool on)
{
    m_deleteMode = on;
    if (on)
        setCursor(deleteCursor());
    else if (QWidget *img = image())
        setCursor(img->cursor());
    else
        unsetCursor();
}

double shapebox::lineWidth() const
{
    return zoomed() ? m_penWidth * imageScale() : m_penWidth;
}

void shapebox::set_pen_wi(double width)
{
    m_penWidth = width;
    update();
}

QString shapebox::cutfirst(QString &text, const QString &sep)
{
    return common::CutFirst(text, sep);
}

void shapebox::set_attrs(const QString &text)
{
    QString rest = text;
    auto next = [&] { return cutfirst(rest, QStringLiteral(",")).trimmed().toDouble(); };
    x = next();
    y = next();
    w = next();
    h = next();
    bordercolor = int(next());
    m_penWidth = next();
    repaint();
}

QString shapebox::get_attrs() const
{
    const auto n = [](double v) { return QString::number(qint64(std::llround(v))); };
    return QStringList{n(x), n(y), n(w), n(h), QString::number(bordercolor), n(m_penWidth)}.join(QLatin1Char(','));
}

void shapebox::repaint()
{
    QRectF r;
    if (zoomed()) {
        const double s = imageScale();
        r = QRectF(x * s, y * s, w * s, h * s);
    } else {
        const QPoint origin = image() ? image()->pos() : QPoint();
        r = QRectF(origin.x() + x, origin.y() + y, w, h);
    }
    setGeometry(r.toRect());
    raise();
    update();
}

void shapebox::setViewRect(const QRect &r)
{
    if (zoomed()) {
        const double s = imageScale();
        x = r.x() / s;
        y = r.y() / s;
        w = r.width() / s;
        h = r.height() / s;
    } else {
        const QPoint origin = image() ? image()->pos() : QPoint();
        x = r.x() - origin.x();
        y = r.y() - origin.y();
        w = r.width();
        h = r.height();
    }
    repaint();
}

void shapebox::paintEvent(QPaintEvent *)
{
    QPainter g(this);
    const double lw = std::max(1.0, lineWidth());
    g.setPen(QPen(borderQColor(), lw, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    g.setBrush(Qt::NoBrush);
    const double half = lw / 2;
    g.drawRect(QRectF(half, half, width() - lw, height() - lw));
}

bool shapebox::passToImage(QMouseEvent *e)
{
    QWidget *img = image();
    if (!img)
        return false;
    const QPointF at = img->mapFromGlobal(e->globalPosition());
    QMouseEvent fwd(e->type(), at, e->scenePosition(), e->globalPosition(), e->button(), e->buttons(),
                    e->modifiers(), e->pointingDevice());
    QApplication::sendEvent(img, &fwd);
    return true;
}

void shapebox::mousePressEvent(QMouseEvent *e)
{
    if (m_deleteMode) {
        e->accept();
        return;
    }
    if (!passToImage(e))
        QWidget::mousePressEvent(e);
}

void shapebox::mouseMoveEvent(QMouseEvent *e)
{
    if (m_deleteMode || !passToImage(e))
        QWidget::mouseMoveEvent(e);
}

void shapebox::mouseReleaseEvent(QMouseEvent *e)
{
    if (m_deleteMode) {
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) {
            emit removing(this);
            hide();
            setParent(nullptr);
            deleteLater();
        }
        e->accept();
        return;
    }
    if (!passToImage(e))
        QWidget::mouseReleaseEvent(e);
}

void shapebox::mouseDoubleClickEvent(QMouseEvent *e)
{
    if (m_deleteMode || !passToImage(e))
        QWidget::mouseDoubleClickEvent(e);
}

} // namespace ui
