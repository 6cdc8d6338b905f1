#pragma once

#include <QColor>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>

// One marker box over a picture. Its container also holds the picture as a widget named
// "image"; the owning screen has a check box "zoomall" (ticked: the picture is fitted to the
// container at its top-left corner; clear: full size, panned by moving "image") and a numeric
// property "image_scale" (the scale of the fitted picture).
namespace ui {

class shapebox : public QWidget
{
    Q_OBJECT
public:
    explicit shapebox(QWidget *container);

    // Position and size in pixels of the picture at full size.
    double x = 0;
    double y = 0;
    double w = 0;
    double h = 0;
    int bordercolor = 0; // 24-bit colour number: red + green * 256 + blue * 65536

    double pen_wi() const { return m_penWidth; }
    // Stores the line weight (pixels at full size) and draws with it.
    void set_pen_wi(double width);
    bool in_delete_mode() const { return m_deleteMode; }
    // True shows the delete pointer over the box; false the picture's pointer.
    void set_in_delete_mode(bool on);

    // Reads "x,y,w,h,colour,weight" (a missing or unreadable number reads as 0) and repaints.
    void set_attrs(const QString &text);
    // The box text, each value rounded to a whole number.
    QString get_attrs() const;
    // Places the box over the picture in the current view.
    void repaint();
    // Sets x, y, w, h from a rectangle in the container's pixels of the current view.
    void setViewRect(const QRect &r);
    // The part of text before the first sep; text keeps what follows it.
    static QString cutfirst(QString &text, const QString &sep);

    // The picture widget of the container; null when there is none.
    QWidget *image() const;
    // Whether the screen shows the picture fitted, and the scale it uses then (1 without one).
    bool zoomed() const;
    double imageScale() const;
    QColor borderQColor() const;
    // The line width drawn in the current view: pen_wi, times the scale in the fitted view.
    double lineWidth() const;
    // The pointer shown in delete mode.
    static QCursor deleteCursor();

signals:
    // The box is about to leave its container (a click in delete mode).
    void removing(shapebox *box);

protected:
    void paintEvent(QPaintEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void mouseDoubleClickEvent(QMouseEvent *e) override;

private:
    // Passes e to the picture at the same point; false when there is no picture.
    bool passToImage(QMouseEvent *e);

    double m_penWidth = 1;
    bool m_deleteMode = false;
};

} // namespace ui
