/*
 * Lets the user draw, delete and reload coloured boxes over a picture, and pan it at full size.
 * Mouse events on the picture widget are turned into points of the surrounding area and reach
 * pressAt, moveTo and releaseAt, which act by the current mode. The first show calls open, which
 * reads the picture and box list once, and confirm stores the resulting list in the form's tag.
 * Boxes and picture are siblings inside the area, and relayout keeps the picture's geometry and
 * the image_scale property in step with the area's size.
 */
#include "editor/screens/editpic.h"

#include "ui/shapebox.h"

#include <QButtonGroup>
#include <QColorDialog>
#include <QEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace editor {

namespace {

constexpr int kControlColumn = 116;
constexpr int kMargin = 20;

// Red goes in the lowest byte and blue in the highest, the reverse of QRgb. Colour (10, 20, 30)
// gives 10 + 5120 + 1966080 = 1971210.
int colourNumber(const QColor &c)
{
    return c.red() + 256 * c.green() + 65536 * c.blue();
}

// The picture, drawn to fill the widget; the mouse goes to the editor at points of the area.
class PictureImage final : public QWidget
{
public:
    PictureImage(edit_pic *editor, QWidget *area) : QWidget(area), m_editor(editor), m_area(area)
    {
        setObjectName(QStringLiteral("image"));
        // Qt does not clear the background for this widget, so paintEvent has to fill the whole
        // rectangle even when there is no pixmap.
        setAttribute(Qt::WA_OpaquePaintEvent);
    }
    QPixmap pixmap;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter g(this);
        g.setRenderHint(QPainter::SmoothPixmapTransform);
        if (pixmap.isNull())
            g.fillRect(rect(), palette().window());
        else
            g.drawPixmap(rect(), pixmap);
    }
    void mousePressEvent(QMouseEvent *e) override
    {
        if (accepts(e))
            m_editor->pressAt(at(e));
    }
    void mouseMoveEvent(QMouseEvent *e) override
    {
        // A move event reports no button of its own, so the held buttons are tested here, while
        // press and release go through accepts().
        if (m_editor->mode() != edit_pic::Mode::Delete && (e->buttons() & Qt::LeftButton))
            m_editor->moveTo(at(e));
    }
    void mouseReleaseEvent(QMouseEvent *e) override
    {
        if (accepts(e))
            m_editor->releaseAt(at(e));
    }

private:
    bool accepts(const QMouseEvent *e) const
    {
        return m_editor->mode() != edit_pic::Mode::Delete && e->button() == Qt::LeftButton;
    }
    // Area coordinates stay fixed while the picture is panned. Points local to this widget would
    // shift with it and upset the drag.
    QPoint at(const QMouseEvent *e) const { return m_area->mapFromGlobal(e->globalPosition()).toPoint(); }
    edit_pic *m_editor;
    QWidget *m_area;
};

// The area the picture lies in; it asks for room for a picture of 640 by 480.
class PictureArea final : public QWidget
{
public:
    using QWidget::QWidget;
    QSize sizeHint() const override { return {640, 480}; }
};

QIcon modeIcon(edit_pic::Mode mode)
{
    QPixmap pm(24, 24);
    pm.fill(Qt::transparent);
    QPainter g(&pm);
    g.setRenderHint(QPainter::Antialiasing);
    switch (mode) {
    case edit_pic::Mode::Draw:
        g.setPen(QPen(QColor(200, 0, 0), 2));
        g.drawRect(QRectF(4, 5, 16, 13));
        break;
    case edit_pic::Mode::Pan:
        g.drawPixmap(0, 0, edit_pic::panCursor().pixmap().scaled(24, 24, Qt::KeepAspectRatio, Qt::SmoothTransformation));
        break;
    case edit_pic::Mode::Delete:
        g.setPen(QPen(QColor(90, 90, 90), 1.5));
        g.drawRect(QRectF(3, 4, 14, 11));
        g.setPen(QPen(QColor(200, 0, 0), 2.5, Qt::SolidLine, Qt::RoundCap));
        g.drawLine(12, 12, 21, 21);
        g.drawLine(21, 12, 12, 21);
        break;
    }
    // Painting must end before the pixmap is handed to the icon.
    g.end();
    return QIcon(pm);
}

} // namespace

// One upward arrow is turned by quarter turns around (16, 16): its tip lies at (16, 2) first, then
// at (30, 16) after 90 degrees. The hot spot is that same centre.
QCursor edit_pic::panCursor()
{
    // Four arrows from the centre, black on a white edge.
    QPixmap p(32, 32);
    p.fill(Qt::transparent);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    const QPointF c(16, 16);
    QPainterPath path;
    for (int quarter = 0; quarter < 4; ++quarter) {
        QTransform t;
        t.translate(c.x(), c.y());
        t.rotate(90.0 * quarter);
        QPolygonF head{{0, -14}, {-5, -8}, {-1.5, -8}, {-1.5, 0}, {1.5, 0}, {1.5, -8}, {5, -8}};
        path.addPolygon(t.map(head));
        path.closeSubpath();
    }
    path.setFillRule(Qt::WindingFill);
    // simplified() merges the overlapping shafts, so the white pen follows only the outer outline.
    // The black fill comes second and covers the inner half of the stroke, leaving a thin white
    // edge.
    g.setPen(QPen(Qt::white, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    g.drawPath(path.simplified());
    g.fillPath(path.simplified(), Qt::black);
    g.end();
    return QCursor(p, 16, 16);
}

edit_pic::edit_pic(QWidget *parent) : ui::Mirelform(QStringLiteral("EDIT_PIC"), parent)
{
    setObjectName(QStringLiteral("edit_pic"));
    setWindowTitle(QStringLiteral("圖片框繪"));
    toolbarcontrolstring = QStringLiteral("D|");
    setAutoCenter(false);
    setSizable(true);
    // The tag holds a star until confirm() puts the box list there.
    setTag(QStringLiteral("*"));
    setProperty("image_scale", 1.0);
    // The chooser is a replaceable callable. An empty result means the dialog was cancelled, and
    // chooseColour() then keeps the old pen.
    colourChooser = [this](const QColor &current) -> std::optional<QColor> {
        const QColor c = QColorDialog::getColor(current, this, QStringLiteral("選顏色"));
        if (!c.isValid())
            return std::nullopt;
        return c;
    };
    build();
}

edit_pic::~edit_pic() = default;

void edit_pic::build()
{
    body()->setMinimumSize(100, 200);
    auto *row = new QHBoxLayout(body());
    row->setContentsMargins(kMargin / 2, kMargin / 2, kMargin / 2, kMargin / 2);
    row->setSpacing(0);
    m_area = new PictureArea(body());
    m_area->setObjectName(QStringLiteral("picarea"));
    m_area->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // The picture is placed by hand, not by a layout, so eventFilter() has to watch for the area's
    // resizes.
    m_area->installEventFilter(this);
    m_image = new PictureImage(this, m_area);
    row->addWidget(m_area, 1);

    auto *column = new QWidget(body());
    column->setObjectName(QStringLiteral("controls"));
    column->setFixedWidth(kControlColumn);
    auto *v = new QVBoxLayout(column);
    v->setContentsMargins(6, 0, 0, 0);
    row->addWidget(column);

    m_colour = new QPushButton(QStringLiteral("選顏色(&C)"), column);
    m_colour->setObjectName(QStringLiteral("cmdColor"));
    connect(m_colour, &QPushButton::clicked, this, [this] { chooseColour(); });
    v->addWidget(m_colour);

    auto *widths = new QGridLayout;
    widths->setHorizontalSpacing(4);
    auto *widthGroup = new QButtonGroup(this);
    // Grid row 0 is left for the label, which is made after the loop because its buddy is the
    // first radio button. Width n sits at index n - 1 in m_widths and m_samples.
    for (int n = 1; n <= 6; ++n) {
        auto *option = new QRadioButton(column);
        option->setObjectName(QStringLiteral("optWidth%1").arg(n));
        option->setAccessibleName(QStringLiteral("%1").arg(n));
        widthGroup->addButton(option, n);
        auto *sample = new QLabel(column);
        sample->setObjectName(QStringLiteral("sample%1").arg(n));
        widths->addWidget(option, n, 0);
        widths->addWidget(sample, n, 1);
        m_widths << option;
        m_samples << sample;
    }
    auto *widthLabel = new QLabel(QStringLiteral("選筆寬(&W)"), column);
    widthLabel->setBuddy(m_widths.first());
    widths->addWidget(widthLabel, 0, 0, 1, 2);
    v->addLayout(widths);
    setPenWidth(4);

    auto *modes = new QHBoxLayout;
    modes->setSpacing(2);
    auto *modeGroup = new QButtonGroup(this);
    struct Def { QToolButton **button; const char *name; const char *tip; Mode mode; };
    const Def defs[] = {{&m_draw, "cmdBox", "繪製方框", Mode::Draw},
                        {&m_pan, "cmdMove", "圖片平移", Mode::Pan},
                        {&m_delete, "cmdDelete", "刪除方框", Mode::Delete}};
    for (const Def &d : defs) {
        auto *b = new QToolButton(column);
        b->setObjectName(QLatin1String(d.name));
        b->setToolTip(QString::fromUtf8(d.tip));
        b->setCheckable(true);
        b->setIcon(modeIcon(d.mode));
        b->setIconSize(QSize(24, 24));
        modeGroup->addButton(b);
        // The lambda outlives defs, so it captures a copy of the mode. It listens to clicked,
        // which setChecked() does not emit, so setMode() can check a button without calling itself
        // again.
        const Mode mode = d.mode;
        connect(b, &QToolButton::clicked, this, [this, mode] { setMode(mode); });
        modes->addWidget(b);
        *d.button = b;
    }
    v->addLayout(modes);

    m_zoom = new QPushButton(QStringLiteral("全圖顯示"), column);
    m_zoom->setObjectName(QStringLiteral("zoomall"));
    m_zoom->setCheckable(true);
    // Checked before the connection is made, so setFitted() does not run while the form is still
    // being built.
    m_zoom->setChecked(true);
    connect(m_zoom, &QPushButton::toggled, this, [this](bool on) { setFitted(on); });
    v->addWidget(m_zoom);
    v->addStretch();

    m_ok = new QPushButton(QStringLiteral("確定(&O)"), column);
    m_ok->setObjectName(QStringLiteral("cmdOk"));
    connect(m_ok, &QPushButton::clicked, this, [this] { confirm(); });
    v->addWidget(m_ok);

    // The view starts fitted, and panning is only offered at full size.
    m_pan->setEnabled(false);
    refreshPen();
    setMode(Mode::Draw);
}

// A form can be shown many times, but the properties are read on the first show only, and not at
// all if open() was called before.
void edit_pic::showEvent(QShowEvent *event)
{
    ui::Mirelform::showEvent(event);
    if (!m_opened)
        open(property("picfile").toString(), property("boxlist").toString());
}

// Works once; later calls return at the flag. A missing file or one without a readable size sets
// both dimensions to 0, which the other methods take as "no picture".
void edit_pic::open(const QString &picture, const QString &boxes)
{
    if (m_opened)
        return;
    m_opened = true;
    // Kept so that boxList() can return the list unchanged when there is no picture.
    m_incoming = boxes;
    QSize size;
    if (QFileInfo(picture).isFile())
        size = QImageReader(picture).size();
    image_wi = size.isValid() ? std::max(0, size.width()) : 0;
    image_hi = size.isValid() ? std::max(0, size.height()) : 0;
    auto *image = static_cast<PictureImage *>(m_image);
    if (image_wi > 0 && image_hi > 0) {
        image->pixmap = QPixmap(picture);
    } else {
        image_wi = image_hi = 0;
        m_image->hide();
        for (QWidget *w : {static_cast<QWidget *>(m_draw), static_cast<QWidget *>(m_pan),
                           static_cast<QWidget *>(m_delete), static_cast<QWidget *>(m_zoom)})
            w->setEnabled(false);
    }
    // Sets image_scale for the new picture before the boxes are given their attributes.
    relayout();
    // Empty and blank entries make no box: "A;; ;B" yields two.
    for (const QString &entry : boxes.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        if (entry.trimmed().isEmpty())
            continue;
        ui::shapebox *b = newBox();
        b->set_attrs(entry);
    }
    setMode(Mode::Draw);
}

// A property that is absent, not a number, zero or negative counts as 1.0, so callers get a
// positive factor.
double edit_pic::image_scale() const
{
    bool ok = false;
    const double s = property("image_scale").toDouble(&ok);
    return ok && s > 0 ? s : 1.0;
}

bool edit_pic::fitted() const
{
    return m_zoom->isChecked();
}

// The button's checked state is the only record of the view. A call that changes it returns at
// once, and the toggled signal runs this method again to do the work, so clicks and calls take the
// same path.
void edit_pic::setFitted(bool on)
{
    if (m_zoom->isChecked() != on) {
        m_zoom->setChecked(on);   // comes back here through toggled
        return;
    }
    // Disabled before the mode changes, so setMode() cannot go back to panning in the fitted view.
    m_pan->setEnabled(!on && image_wi > 0);
    if (on && m_mode == Mode::Pan)
        setMode(Mode::Draw);
    relayout();
}

int edit_pic::penWidth() const
{
    for (int i = 0; i < m_widths.size(); ++i)
        if (m_widths.at(i)->isChecked())
            return i + 1;
    return 1;
}

// Out-of-range widths are clamped, so 9 becomes 6 and 0 becomes 1. The radio buttons must already
// exist, and their group unchecks the previous one.
void edit_pic::setPenWidth(int width)
{
    const int n = std::clamp(width, 1, int(m_widths.size()));
    m_widths.at(n - 1)->setChecked(true);
}

void edit_pic::refreshPen()
{
    QPixmap face(16, 16);
    face.fill(m_pen);
    m_colour->setIcon(QIcon(face));
    for (int i = 0; i < m_samples.size(); ++i) {
        QPixmap line(40, 14);
        line.fill(Qt::transparent);
        QPainter g(&line);
        // The bar is as thick as the pen and centred on the row: for width 4 it starts at y = 5
        // and is 4 pixels high.
        g.fillRect(QRect(2, 7 - (i + 1) / 2, 36, i + 1), m_pen);
        g.end();
        static_cast<QLabel *>(m_samples.at(i))->setPixmap(line);
    }
}

void edit_pic::chooseColour()
{
    if (!colourChooser)
        return;
    const std::optional<QColor> c = colourChooser(m_pen);
    if (!c || !c->isValid())
        return;
    // Only boxes drawn from now on use this colour, as pressAt() copies it into each new box.
    m_pen = c->toRgb();
    refreshPen();
}

// Asking for Pan while its button is disabled gives Draw. Any drag under way is dropped, so later
// moves and releases do nothing until the next press, and each box is told whether it is in delete
// mode.
void edit_pic::setMode(Mode mode)
{
    if (mode == Mode::Pan && !m_pan->isEnabled())
        mode = Mode::Draw;
    m_mode = mode;
    m_active = nullptr;
    m_panning = false;
    QToolButton *checked = mode == Mode::Draw ? m_draw : mode == Mode::Pan ? m_pan : m_delete;
    checked->setChecked(true);
    switch (mode) {
    case Mode::Draw: m_image->setCursor(Qt::CrossCursor); break;
    case Mode::Pan: m_image->setCursor(panCursor()); break;
    case Mode::Delete: m_image->setCursor(Qt::ArrowCursor); break;
    }
    for (ui::shapebox *b : boxes())
        b->set_in_delete_mode(mode == Mode::Delete);
}

// Skips boxes that were destroyed or moved to another parent. The result is a separate list in
// creation order, so a box removed during a loop over it does not disturb the loop.
QList<ui::shapebox *> edit_pic::boxes() const
{
    QList<ui::shapebox *> out;
    for (const QPointer<ui::shapebox> &b : m_boxes)
        if (b && b->parentWidget() == m_area)
            out << b.data();
    return out;
}

ui::shapebox *edit_pic::newBox()
{
    auto *b = new ui::shapebox(m_area);
    // The counter does not go down on removal, so a name is not given out twice.
    b->setObjectName(QStringLiteral("box%1").arg(++m_boxCount));
    connect(b, &ui::shapebox::removing, this, [this](ui::shapebox *gone) { m_boxes.removeAll(QPointer<ui::shapebox>(gone)); });
    m_boxes << b;
    b->set_in_delete_mode(m_mode == Mode::Delete);
    b->show();
    return b;
}

// The scale is the largest at which the whole picture fits: a 1280 by 720 picture in a 640 by 480
// area gives min(0.5, 0.667) = 0.5, so 640 by 360. It is stored in the full-size view too, where
// the picture keeps its own size at the panned position.
void edit_pic::relayout()
{
    if (image_wi > 0 && image_hi > 0) {
        const QSize room = m_area->size();
        // An empty area would give a scale of 0, so the last value is kept.
        if (!room.isEmpty())
            setProperty("image_scale", std::min(double(room.width()) / image_wi, double(room.height()) / image_hi));
        const double s = image_scale();
        if (fitted())
            m_image->setGeometry(0, 0, qRound(image_wi * s), qRound(image_hi * s));
        else
            m_image->setGeometry(QRect(m_panPosition, QSize(image_wi, image_hi)));
    }
    for (ui::shapebox *b : boxes())
        b->repaint();
}

// Needs an active box. The top left corner stays where the press was, and dragging above or left
// of it gives size 0: from (50, 40) to (80, 30) the box is 30 by 0.
void edit_pic::sizeActive(QPoint p)
{
    const QPoint corner = m_active->geometry().topLeft();
    m_active->setGeometry(QRect(corner, QSize(std::max(0, p.x() - corner.x()), std::max(0, p.y() - corner.y()))));
}

void edit_pic::pressAt(QPoint p)
{
    if (image_wi <= 0 || image_hi <= 0)
        return;
    if (m_mode == Mode::Draw) {
        ui::shapebox *b = newBox();
        b->bordercolor = colourNumber(m_pen);
        b->set_pen_wi(penWidth());
        b->setGeometry(QRect(p, QSize(0, 0)));
        b->raise();
        m_active = b;
    } else if (m_mode == Mode::Pan) {
        // The offset from the picture's corner to the grab point keeps that point under the mouse.
        // Grabbing at (100, 80) with the picture at (-20, 10) gives (120, 70), so a move to (110,
        // 90) puts the picture at (-10, 20).
        m_panOffset = p - m_image->pos();
        m_panning = true;
    }
}

void edit_pic::moveTo(QPoint p)
{
    if (m_mode == Mode::Draw && m_active) {
        sizeActive(p);
    } else if (m_mode == Mode::Pan && m_panning) {
        // Remembered so that relayout() restores the same position after a resize or a spell in
        // the fitted view.
        m_panPosition = p - m_panOffset;
        m_image->move(m_panPosition);
        for (ui::shapebox *b : boxes())
            b->repaint();
    }
}

void edit_pic::releaseAt(QPoint p)
{
    if (m_mode == Mode::Draw && m_active) {
        sizeActive(p);
        // The view rectangle is handed over once, when the final size is known, and not during the
        // drag.
        m_active->setViewRect(m_active->geometry());
        m_active = nullptr;
    } else if (m_mode == Mode::Pan && m_panning) {
        moveTo(p);
        m_panning = false;
    }
}

QString edit_pic::boxList() const
{
    if (image_wi <= 0 || image_hi <= 0)
        return m_incoming;
    QStringList entries;
    for (ui::shapebox *b : boxes())
        entries << b->get_attrs();
    return entries.join(QLatin1Char(';'));
}

void edit_pic::confirm()
{
    // The tag is set before closing, so it already holds the list when close handling runs.
    setTag(boxList());
    // Inside an MDI area the wrapping subwindow is closed, as closing just the form would not
    // address its frame.
    if (QMdiSubWindow *sub = subWindow())
        sub->close();
    else
        close();
}

bool edit_pic::eventFilter(QObject *watched, QEvent *event)
{
    // relayout() changes the picture and not the area, so it does not set off another resize. The
    // event is still passed on.
    if (watched == m_area && event->type() == QEvent::Resize)
        relayout();
    return ui::Mirelform::eventFilter(watched, event);
}

} // namespace editor
