/*
 * Drives the picture box editor with mouse events, button clicks and direct calls, then checks the
 * text list of boxes it gives back. Each entry of that list is left, top, width, height, colour
 * and line width, in pixels of the picture file and not of the screen. The fixture makes a
 * picture, opens the editor on it and forces the picture area to a known size, so that the scale
 * and every expected number can be worked out by hand. Drags are given in coordinates of that
 * area, and the final result is read from Tag once the window has closed.
 */
#include "editor/screens/editpic.h"

#include "ui/shapebox.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>

namespace {

using editor::edit_pic;

// Sends a left-button event to w at the point of area p (the pointer's place on screen).
void mouse(QWidget *w, QWidget *area, QEvent::Type type, QPoint p)
{
    // Going through screen coordinates lets one area point serve any receiving widget. With the
    // picture panned to (-30, 0), area point (0, 10) reaches the picture as (30, 10).
    const QPointF global = area->mapToGlobal(QPointF(p));
    const QPointF local = w->mapFromGlobal(global);
    // Qt's convention: a move names no button as its cause but lists those held, while a release
    // names its button and no longer lists it as held.
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent e(type, local, global, button, held, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

class EditPicTest : public ::testing::Test
{
protected:
    // A picture of w by h pixels in the test's folder.
    QString picture(int w, int h)
    {
        const QString path = dir.path() + QStringLiteral("/p%1x%2.png").arg(w).arg(h);
        QImage img(w, h, QImage::Format_RGB32);
        img.fill(Qt::darkGreen);
        // ASSERT_TRUE can't be used here, because it needs a function that returns void.
        EXPECT_TRUE(img.save(path));
        return path;
    }
    // The editor on picture with boxes, its picture area areaW by areaH.
    edit_pic *open(const QString &pic, const QString &boxes, int areaW = 640, int areaH = 480)
    {
        d = std::make_unique<edit_pic>();
        // Picture and boxes are set before show(), so the editor already has both when it first
        // appears. The fixture keeps ownership of the returned pointer.
        d->setProperty("picfile", pic);
        d->setProperty("boxlist", boxes);
        d->show();
        resizeArea(areaW, areaH);
        return d.get();
    }
    void resizeArea(int w, int h)
    {
        // The layout must settle before measuring: frame is what the window needs around the
        // picture area, and it is added to the wanted size.
        QApplication::processEvents();
        const QSize frame = d->size() - d->pictureArea()->size();
        d->resize(QSize(w, h) + frame);
        QApplication::processEvents();
        // A failure here leaves only this function; open() still returns the editor and the test
        // runs on.
        ASSERT_EQ(d->pictureArea()->size(), QSize(w, h));
    }
    // A drag of the left button over the picture from one point of the area to another.
    void drag(QPoint from, QPoint to, QWidget *pressed = nullptr)
    {
        QWidget *area = d->pictureArea();
        // pressed lets the press land on a box lying over the picture; the moves and the release
        // go to the picture in either case. sendEvent does no hit test, so the receiver has to be
        // chosen here.
        QWidget *target = pressed ? pressed : d->picture();
        mouse(target, area, QEvent::MouseButtonPress, from);
        mouse(d->picture(), area, QEvent::MouseMove, (from + to) / 2);
        mouse(d->picture(), area, QEvent::MouseMove, to);
        mouse(d->picture(), area, QEvent::MouseButtonRelease, to);
    }
    QToolButton *tool(const char *name) { return d->findChild<QToolButton *>(QLatin1String(name)); }

    // Declared before d, so the editor is destroyed first and the folder with its picture is
    // removed afterwards.
    QTemporaryDir dir;
    std::unique_ptr<edit_pic> d;
};

TEST_F(EditPicTest, OpensFittedInDrawModeAsABaseForm)
{
    open(picture(1280, 960), QString());
    EXPECT_EQ(d->windowTitle(), QStringLiteral("圖片框繪"));
    EXPECT_EQ(d->toolbarcontrolstring, QStringLiteral("D|"));
    EXPECT_FALSE(d->autoCenter());
    EXPECT_EQ(d->image_wi, 1280);
    EXPECT_EQ(d->image_hi, 960);
    // 640/1280 and 480/960 both give 0.5.
    EXPECT_DOUBLE_EQ(d->image_scale(), 0.5);
    EXPECT_TRUE(d->fitted());
    EXPECT_EQ(d->picture()->geometry(), QRect(0, 0, 640, 480));
    EXPECT_EQ(d->mode(), edit_pic::Mode::Draw);
    EXPECT_EQ(d->penWidth(), 4);
    EXPECT_FALSE(tool("cmdMove")->isEnabled());
    EXPECT_EQ(d->picture()->cursor().shape(), Qt::CrossCursor);
    EXPECT_EQ(tool("cmdBox")->toolTip(), QStringLiteral("繪製方框"));
    EXPECT_EQ(tool("cmdMove")->toolTip(), QStringLiteral("圖片平移"));
    EXPECT_EQ(tool("cmdDelete")->toolTip(), QStringLiteral("刪除方框"));
    EXPECT_EQ(d->Tag(), QStringLiteral("*"));
    // Before a size is remembered the window opens with room for a picture of 640 by 480.
    EXPECT_GE(d->sizeHint().width(), 640 + 116);
    EXPECT_GE(d->sizeHint().height(), 480);
}

TEST_F(EditPicTest, ABoxDrawnOnTheFittedPictureIsInPicturePixels)
{
    open(picture(1280, 960), QString());
    drag({100, 50}, {200, 100});
    ASSERT_EQ(d->boxes().size(), 1);
    EXPECT_EQ(d->boxes().first()->geometry(), QRect(100, 50, 100, 50));
    // At scale 0.5 the area's 100,50 and size 100 by 50 double to 200,100 and 200 by 100. The pen
    // width 4 is not converted, as it already counts picture pixels.
    EXPECT_EQ(d->boxList(), QStringLiteral("200,100,200,100,255,4"));
}

TEST_F(EditPicTest, ABoxGrowsOnlyToTheRightAndDownwards)
{
    open(picture(1280, 960), QString());
    // Dragging up and left leaves the box at its press point with no size, and it is still listed.
    // The next drag shows that a press without movement adds a box too.
    drag({100, 100}, {60, 40});
    drag({300, 300}, {300, 300});
    EXPECT_EQ(d->boxList(), QStringLiteral("200,200,0,0,255,4;600,600,0,0,255,4"));
}

TEST_F(EditPicTest, PanningInTheNaturalViewMovesThePictureUnderNewBoxes)
{
    open(picture(1280, 960), QString());
    d->findChild<QPushButton *>(QStringLiteral("zoomall"))->click();
    EXPECT_FALSE(d->fitted());
    EXPECT_EQ(d->picture()->size(), QSize(1280, 960));
    ASSERT_TRUE(tool("cmdMove")->isEnabled());
    tool("cmdMove")->click();
    EXPECT_EQ(d->mode(), edit_pic::Mode::Pan);
    drag({100, 100}, {70, 100});
    EXPECT_EQ(d->picture()->pos(), QPoint(-30, 0));
    tool("cmdBox")->click();
    drag({0, 10}, {20, 40});
    // The picture lies at -30,0, so area point 0,10 is picture point 30,10; in the natural view
    // sizes carry over one to one.
    EXPECT_EQ(d->boxList(), QStringLiteral("30,10,20,30,255,4"));
    // Boxes stay on their place of the picture when it moves again.
    tool("cmdMove")->click();
    drag({100, 100}, {110, 105});
    // The pan adds 10,5 to -30,0, which puts the picture at -20,5 and the box at 30-20=10 and
    // 10+5=15.
    EXPECT_EQ(d->boxes().first()->geometry().topLeft(), QPoint(10, 15));
    EXPECT_EQ(d->boxList(), QStringLiteral("30,10,20,30,255,4"));
}

TEST_F(EditPicTest, TurningTheFittedViewOnLeavesPanMode)
{
    open(picture(1280, 960), QString());
    d->setFitted(false);
    tool("cmdMove")->click();
    ASSERT_EQ(d->mode(), edit_pic::Mode::Pan);
    // Qt reports this shape for a cursor built from a custom image.
    EXPECT_EQ(d->picture()->cursor().shape(), Qt::BitmapCursor);
    d->setFitted(true);
    EXPECT_EQ(d->mode(), edit_pic::Mode::Draw);
    EXPECT_FALSE(tool("cmdMove")->isEnabled());
    EXPECT_TRUE(tool("cmdBox")->isChecked());
}

TEST_F(EditPicTest, ResizingKeepsTheBoxesOnTheirPlaceOfThePicture)
{
    open(picture(1280, 960), QStringLiteral("100,100,200,100,255,2"));
    EXPECT_EQ(d->boxes().first()->geometry(), QRect(50, 50, 100, 50));
    EXPECT_DOUBLE_EQ(d->boxes().first()->lineWidth(), 1);
    resizeArea(320, 300);
    // The smaller ratio wins: 320/1280 is 0.25 and 300/960 is 0.3125, so the picture takes 320 by
    // 240 and leaves the rest of the height empty.
    EXPECT_DOUBLE_EQ(d->image_scale(), 0.25);
    EXPECT_EQ(d->picture()->geometry(), QRect(0, 0, 320, 240));
    EXPECT_EQ(d->boxes().first()->geometry(), QRect(25, 25, 50, 25));
    EXPECT_EQ(d->boxList(), QStringLiteral("100,100,200,100,255,2"));
}

TEST_F(EditPicTest, DeleteModeRemovesTheClickedBoxOnly)
{
    open(picture(1280, 960), QStringLiteral("0,0,100,100,255,1;400,400,100,100,65280,1"));
    // The pointers are fetched before the third box is drawn, so index 1 remains the box that is
    // deleted below.
    QList<ui::shapebox *> boxes = d->boxes();
    ASSERT_EQ(boxes.size(), 2);
    // Outside delete mode a press on a box draws, as on the picture beneath it.
    drag({10, 10}, {30, 30}, boxes.first());
    ASSERT_EQ(d->boxes().size(), 3);
    tool("cmdDelete")->click();
    EXPECT_TRUE(boxes.first()->in_delete_mode());
    EXPECT_EQ(d->picture()->cursor().shape(), Qt::ArrowCursor);
    // The picture ignores the mouse: nothing is drawn.
    drag({500, 400}, {520, 420});
    EXPECT_EQ(d->boxes().size(), 3);
    QWidget *second = boxes.at(1);
    const QPoint inside = second->geometry().center();
    mouse(second, d->pictureArea(), QEvent::MouseButtonPress, inside);
    mouse(second, d->pictureArea(), QEvent::MouseButtonRelease, inside);
    QApplication::processEvents();
    // The last entry is the box drawn from 10,10 to 30,30, doubled by the scale. The others keep
    // their order.
    EXPECT_EQ(d->boxList(), QStringLiteral("0,0,100,100,255,1;20,20,40,40,255,4"));
}

TEST_F(EditPicTest, ConfirmingAfterDeletingEveryBoxGivesTheEmptyText)
{
    open(picture(1280, 960), QStringLiteral("0,0,100,100,255,1"));
    d->setMode(edit_pic::Mode::Delete);
    QWidget *box = d->boxes().first();
    const QPoint inside = box->geometry().center();
    mouse(box, d->pictureArea(), QEvent::MouseButtonPress, inside);
    mouse(box, d->pictureArea(), QEvent::MouseButtonRelease, inside);
    d->findChild<QPushButton *>(QStringLiteral("cmdOk"))->click();
    // Empty text means confirmed with no boxes left, which callers can tell from the star of a
    // cancelled window.
    EXPECT_EQ(d->Tag(), QString());
    EXPECT_TRUE(d->isUnloaded());
}

TEST_F(EditPicTest, ClosingAnyOtherWayGivesAStar)
{
    open(picture(1280, 960), QStringLiteral("0,0,100,100,255,1"));
    drag({100, 50}, {200, 100});
    // The box just drawn is dropped: Tag still holds the star it had on opening.
    d->close();
    EXPECT_TRUE(d->isUnloaded());
    EXPECT_EQ(d->Tag(), QStringLiteral("*"));
}

TEST_F(EditPicTest, ColourAndWidthTakeEffectForLaterBoxes)
{
    open(picture(640, 480), QStringLiteral("0,0,10,10,255,1"));
    EXPECT_DOUBLE_EQ(d->image_scale(), 1);
    std::optional<QColor> chosen = QColor(0, 0, 0);
    // Captures chosen by reference, so assigning it later changes the next answer. The editor
    // outlives this local, so the chooser must not run after the test body ends.
    d->colourChooser = [&](const QColor &) { return chosen; };
    d->findChild<QPushButton *>(QStringLiteral("cmdColor"))->click();
    EXPECT_EQ(d->penColour(), QColor(0, 0, 0));
    d->findChild<QWidget *>(QStringLiteral("optWidth6"))->setProperty("checked", true);
    EXPECT_EQ(d->penWidth(), 6);
    drag({20, 20}, {30, 30});
    chosen = QColor(1, 2, 3);
    d->chooseColour();
    d->setPenWidth(1);
    drag({40, 40}, {50, 50});
    chosen.reset();   // cancelled
    d->chooseColour();
    drag({60, 60}, {70, 70});
    // Colours are red + 256 * green + 65536 * blue: 1 + 512 + 196608 = 197121. An empty answer
    // from the chooser keeps the previous colour, so the last two boxes match, and the loaded box
    // is untouched by any change.
    EXPECT_EQ(d->boxList(), QStringLiteral("0,0,10,10,255,1;20,20,10,10,0,6;40,40,10,10,197121,1;60,60,10,10,197121,1"));
}

TEST_F(EditPicTest, IncomingNumbersComeBackRounded)
{
    open(picture(640, 480), QStringLiteral("10.4,20.6,30.5,40.49,65280,3;;1,2,3,4,16711680,6"));
    ASSERT_EQ(d->boxes().size(), 2);
    // The empty entry between the two semicolons is skipped. Halves round up: 30.5 becomes 31,
    // while 40.49 becomes 40.
    EXPECT_EQ(d->boxList(), QStringLiteral("10,21,31,40,65280,3;1,2,3,4,16711680,6"));
}

// One way for a picture to have no size: no file at the path, or a file that doesn't decode as an
// image. name becomes part of the test's name, so it may hold only letters, digits and
// underscores.
struct MissingPicture
{
    const char *name;
    bool fileExists;
};

// Adds just the parameter interface, since EditPicTest already brings in ::testing::Test.
class EditPicNoSizeTest : public EditPicTest, public ::testing::WithParamInterface<MissingPicture>
{
};

TEST_P(EditPicNoSizeTest, ShowsNoPictureAndGivesTheBoxesBackUnchanged)
{
    QString path = dir.path() + QStringLiteral("/missing.png");
    if (GetParam().fileExists) {
        // f closes at the end of this block, so the text is written out before the editor opens
        // the path.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a picture");
    }
    const QString boxes = QStringLiteral("1.5,2,30,40,255,1;50,60,10,10,0,2");
    open(path, boxes);
    EXPECT_EQ(d->image_wi, 0);
    EXPECT_EQ(d->image_hi, 0);
    EXPECT_FALSE(d->picture()->isVisible());
    // With no picture size to divide by, the scale is 1 and boxes appear at their listed
    // coordinates.
    EXPECT_DOUBLE_EQ(d->image_scale(), 1);
    ASSERT_EQ(d->boxes().size(), 2);
    EXPECT_EQ(d->boxes().at(1)->geometry(), QRect(50, 60, 10, 10));
    mouse(d->pictureArea(), d->pictureArea(), QEvent::MouseButtonPress, {5, 5});
    // Calls the handlers directly as well, so the refusal to draw doesn't depend on which widget
    // gets the mouse event.
    d->pressAt({5, 5});
    d->releaseAt({25, 25});
    EXPECT_EQ(d->boxes().size(), 2);
    d->findChild<QPushButton *>(QStringLiteral("cmdOk"))->click();
    // Here 1.5 survives, unlike with a loaded picture, where the numbers come back rounded.
    EXPECT_EQ(d->Tag(), boxes);
}

INSTANTIATE_TEST_SUITE_P(Files, EditPicNoSizeTest,
                         ::testing::Values(MissingPicture{"NoFile", false}, MissingPicture{"NotAPicture", true}),
                         [](const ::testing::TestParamInfo<MissingPicture> &i) { return std::string(i.param.name); });

} // namespace
