#include "ui/shapebox.h"

#include "common/prompt.h"
#include "ui/mirelform.h"

#include <QApplication>
#include <QCheckBox>
#include <QMouseEvent>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

using ui::shapebox;

// The picture: records the mouse events it gets.
class PictureProbe : public QWidget
{
public:
    using QWidget::QWidget;
    struct Got
    {
        QEvent::Type type;
        Qt::MouseButton button;
        Qt::KeyboardModifiers modifiers;
        QPoint pos;
    };
    QList<Got> got;

protected:
    void record(QMouseEvent *e) { got.append({e->type(), e->button(), e->modifiers(), e->position().toPoint()}); }
    void mousePressEvent(QMouseEvent *e) override { record(e); }
    void mouseMoveEvent(QMouseEvent *e) override { record(e); }
    void mouseReleaseEvent(QMouseEvent *e) override { record(e); }
};

// A screen with the check box zoomall and image_scale, and a container holding the picture
// "image" (800 x 600 at full size) and one box.
class ShapeboxTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        form = std::make_unique<ui::Mirelform>(QStringLiteral("boxtest"));
        zoomall = new QCheckBox(form->body());
        zoomall->setObjectName(QStringLiteral("zoomall"));
        container = new QWidget(form->body());
        container->setGeometry(0, 30, 400, 300);
        image = new PictureProbe(container);
        image->setObjectName(QStringLiteral("image"));
        image->setGeometry(0, 0, 800, 600);
        box = new shapebox(container);
        form->resize(420, 360);
    }
    void view(bool fitted, double scale, QPoint imageAt = {})
    {
        zoomall->setChecked(fitted);
        form->setProperty("image_scale", scale);
        image->move(imageAt);
        box->repaint();
    }

    std::unique_ptr<ui::Mirelform> form;
    QCheckBox *zoomall = nullptr;
    QWidget *container = nullptr;
    PictureProbe *image = nullptr;
    shapebox *box = nullptr;
};

TEST_F(ShapeboxTest, BoxDrawnOnTheFittedPictureIsStoredAtFullSizeAndShownInPlaceInBothViews)
{
    view(true, 0.5);
    box->setViewRect(QRect(50, 30, 20, 10));
    box->set_pen_wi(2);
    EXPECT_EQ(box->get_attrs(), QStringLiteral("100,60,40,20,0,2"));
    EXPECT_EQ(box->geometry(), QRect(50, 30, 20, 10));

    view(false, 0.5, QPoint(-70, -40)); // full size, panned
    EXPECT_EQ(box->geometry(), QRect(30, 20, 40, 20));
    EXPECT_EQ(box->geometry().topLeft() - image->pos(), QPoint(100, 60)) << "the same place on the picture";

    box->setViewRect(QRect(30, 20, 60, 30)); // drawn again at full size
    EXPECT_EQ(box->get_attrs(), QStringLiteral("100,60,60,30,0,2"));
    view(true, 0.5);
    EXPECT_EQ(box->geometry(), QRect(50, 30, 30, 15));
}

struct AttrsCase
{
    const char *name;
    const char *text;
    const char *back;
    QColor colour;
};

class ShapeboxAttrs : public ShapeboxTest, public ::testing::WithParamInterface<AttrsCase>
{
};

TEST_P(ShapeboxAttrs, BoxTextIsReadAndWritten)
{
    view(false, 1);
    box->set_attrs(QString::fromLatin1(GetParam().text));
    EXPECT_EQ(box->get_attrs(), QString::fromLatin1(GetParam().back));
    EXPECT_EQ(box->borderQColor(), GetParam().colour);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, ShapeboxAttrs,
    ::testing::Values(AttrsCase{"Whole", "10,20,30,40,255,2", "10,20,30,40,255,2", QColor(255, 0, 0)},
                      AttrsCase{"Green", "1,2,3,4,65280,1", "1,2,3,4,65280,1", QColor(0, 255, 0)},
                      AttrsCase{"Blue", "1,2,3,4,16711680,1", "1,2,3,4,16711680,1", QColor(0, 0, 255)},
                      AttrsCase{"FractionsRounded", "1.6,2.4,3.5,4,0,1.5", "2,2,4,4,0,2", QColor(0, 0, 0)},
                      AttrsCase{"MissingNumbersReadAsZero", "5,6", "5,6,0,0,0,0", QColor(0, 0, 0)},
                      AttrsCase{"Empty", "", "0,0,0,0,0,0", QColor(0, 0, 0)},
                      AttrsCase{"Unreadable", "a,7,b,8,c,d", "0,7,0,8,0,0", QColor(0, 0, 0)}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(ShapeboxTest, ClickInDeleteModeRemovesTheBoxWithoutAQuestion)
{
    view(false, 1);
    box->set_attrs(QStringLiteral("10,10,50,40,255,1"));
    form->show();
    box->set_in_delete_mode(true);
    EXPECT_EQ(box->cursor().shape(), Qt::BitmapCursor) << "the delete pointer";
    common::ScriptedPrompter sink;
    QPointer<shapebox> watched(box);
    QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_TRUE(image->got.isEmpty()) << "the picture sees no click meant for the box";
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(watched.isNull());
    EXPECT_TRUE(container->findChildren<shapebox *>().isEmpty());
    EXPECT_TRUE(sink.prompts().isEmpty());
}

TEST_F(ShapeboxTest, LeavingDeleteModeGivesTheBoxThePicturesPointer)
{
    image->setCursor(Qt::CrossCursor);
    box->set_in_delete_mode(true);
    box->set_in_delete_mode(false);
    EXPECT_EQ(box->cursor().shape(), Qt::CrossCursor);
}

TEST_F(ShapeboxTest, MouseEventsOutsideDeleteModeReachThePictureAtTheSamePoint)
{
    view(false, 1, QPoint(-20, -10));
    box->set_attrs(QStringLiteral("50,40,100,80,255,1"));
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    const QPoint inBox(7, 9);
    const QPoint onPicture = QPoint(50, 40) + inBox;
    const struct
    {
        QEvent::Type type;
        Qt::MouseButton button;
        Qt::MouseButtons buttons;
        Qt::KeyboardModifiers modifiers;
    } events[] = {{QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, Qt::ShiftModifier},
                  {QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, Qt::ShiftModifier},
                  {QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, Qt::NoModifier},
                  {QEvent::MouseButtonPress, Qt::RightButton, Qt::RightButton, Qt::ControlModifier}};
    for (const auto &ev : events) {
        QMouseEvent e(ev.type, QPointF(inBox), QPointF(box->mapTo(form.get(), inBox)),
                      QPointF(box->mapToGlobal(inBox)), ev.button, ev.buttons, ev.modifiers);
        QApplication::sendEvent(box, &e);
    }
    ASSERT_EQ(image->got.size(), 4);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(image->got[i].type, events[i].type);
        EXPECT_EQ(image->got[i].button, events[i].button);
        EXPECT_EQ(image->got[i].modifiers, events[i].modifiers);
        EXPECT_EQ(image->got[i].pos, onPicture);
    }
}

TEST_F(ShapeboxTest, LineWeightIsKeptAtFullSizeAndScaledInTheFittedView)
{
    box->set_attrs(QStringLiteral("0,0,10,10,0,4"));
    view(true, 0.25);
    EXPECT_DOUBLE_EQ(box->pen_wi(), 4);
    EXPECT_DOUBLE_EQ(box->lineWidth(), 1);
    view(false, 0.25);
    EXPECT_DOUBLE_EQ(box->lineWidth(), 4);
    box->set_pen_wi(3);
    EXPECT_EQ(box->get_attrs(), QStringLiteral("0,0,10,10,0,3"));
}

} // namespace
