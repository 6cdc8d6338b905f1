#pragma once

#include "ui/mirelform.h"

#include <QColor>
#include <QList>
#include <QPointer>

#include <functional>
#include <optional>

class QAbstractButton;
class QPushButton;
class QRadioButton;
class QToolButton;

namespace ui { class shapebox; }

namespace editor {

// The picture box editor `edit_pic` ("圖片框繪"): marks places on a picture with rectangular
// boxes. The opener sets the properties `picfile` (the picture, without boxes) and `boxlist`
// (entries "left,top,width,height,colour,line width" joined by ";", in the picture's own
// pixels); the picture file is never written. The Tag is "*" until "確定" makes it the list of
// the boxes left, in the order they were made (the empty text when none is left), every number
// rounded to a whole one. A picture whose size cannot be read is not shown: the boxes stand
// unscaled, nothing can be drawn or deleted, and "確定" gives the incoming list back unchanged.
class edit_pic final : public ui::Mirelform
{
    Q_OBJECT
public:
    enum class Mode { Draw, Pan, Delete };

    explicit edit_pic(QWidget *parent = nullptr);
    ~edit_pic() override;

    // Reads the picture's size, lays out the fitted view and makes a box of every entry; runs
    // once, at the first show unless called earlier.
    void open(const QString &picture, const QString &boxes);

    int image_wi = 0;
    int image_hi = 0;
    double image_scale() const;
    Mode mode() const { return m_mode; }
    void setMode(Mode mode);
    // The fitted view on or off ("全圖顯示").
    void setFitted(bool on);
    bool fitted() const;
    QColor penColour() const { return m_pen; }
    // The line width of boxes drawn from now on, 1 to 6.
    int penWidth() const;
    void setPenWidth(int width);
    // Opens the colour chooser (the platform's colour dialog unless replaced): a chosen colour
    // becomes the pen colour of later boxes.
    void chooseColour();
    std::function<std::optional<QColor>(const QColor &current)> colourChooser;
    // "確定": the box list becomes the Tag and the dialog closes.
    void confirm();
    // The box list as "確定" would give it now.
    QString boxList() const;

    // The boxes in the picture area, in the order they were made.
    QList<ui::shapebox *> boxes() const;
    QWidget *pictureArea() const { return m_area; }
    QWidget *picture() const { return m_image; }
    // The pointer shown over the picture in pan mode.
    static QCursor panCursor();

    // Mouse handling of the picture, at a point of the picture area.
    void pressAt(QPoint areaPoint);
    void moveTo(QPoint areaPoint);
    void releaseAt(QPoint areaPoint);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void build();
    void relayout();
    void refreshPen();
    ui::shapebox *newBox();
    void sizeActive(QPoint areaPoint);

    QWidget *m_area = nullptr;
    QWidget *m_image = nullptr;
    QPushButton *m_colour = nullptr;
    QList<QRadioButton *> m_widths;
    QList<QWidget *> m_samples;
    QToolButton *m_draw = nullptr;
    QToolButton *m_pan = nullptr;
    QToolButton *m_delete = nullptr;
    QPushButton *m_zoom = nullptr;
    QPushButton *m_ok = nullptr;

    QList<QPointer<ui::shapebox>> m_boxes;
    QPointer<ui::shapebox> m_active;
    QPoint m_panOffset;
    bool m_panning = false;
    QPoint m_panPosition;   // the picture's corner in the natural view
    Mode m_mode = Mode::Draw;
    QColor m_pen = QColor(255, 0, 0);
    QString m_incoming;
    bool m_opened = false;
    int m_boxCount = 0;
};

} // namespace editor
