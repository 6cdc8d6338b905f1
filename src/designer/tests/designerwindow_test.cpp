/*
 * Drives the report designer as a user would, with synthetic mouse and key events, menu actions
 * and edits in its panels, then checks the layout held by the document, the undo stack and the
 * files on disk. The window tests share a fixture that saves a sample layout to a temporary
 * folder, opens it and answers the window's questions from its own members. Points are given in
 * millimetres and turned into pixels only for the events. Widgets and actions are found by object
 * name and objects by index, so a renamed widget or a reordered sample layout shows up here as
 * failures. The last tests queue a timer before a call that blocks.
 */
#include "designer/canvasgeometry.h"
#include "designer/designcanvas.h"
#include "designer/designdocument.h"
#include "designer/designerwindow.h"
#include "designer/expressionedit.h"
#include "designer/pagesetupdialog.h"
#include "designer/propertypanel.h"
#include "designer/variablespanel.h"
#include "designtest.h"
#include "report/datasource.h"
#include "reportview/previewwidget.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QSpinBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUndoStack>
#include <gtest/gtest.h>

namespace designer {
namespace {

using report::ObjectType;
using namespace designer::test;

// Both refs are positions in the detail band's object list, so they hold only while nothing before
// them is removed. The field at index 1 prints the expression "desc".
const ObjectRef kLabel{detailBand(), 0};   // 10, 2, 30 x 5
const ObjectRef kField{detailBand(), 1};   // 50, 2, 40 x 5

// Builds one left-button event and delivers it synchronously, so its effect can be checked as soon
// as this returns.
void send(QWidget *w, QEvent::Type type, QPoint at, Qt::KeyboardModifiers mods = {})
{
    // Qt reports the buttons still down after the event: a release of the only pressed button
    // therefore carries none, while a press or a move carries the left one.
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent e(type, QPointF(at), w->mapToGlobal(QPointF(at)), Qt::LeftButton, held, mods);
    QApplication::sendEvent(w, &e);
}

void click(QWidget *w, QPoint at, Qt::KeyboardModifiers mods = {})
{
    send(w, QEvent::MouseButtonPress, at, mods);
    send(w, QEvent::MouseButtonRelease, at, mods);
}

// Sends two moves, so a widget that follows the mouse updates twice within one drag; the undo test
// still expects a single step for it. With from equal to to, this is a click with two moves on the
// spot.
void drag(QWidget *w, QPoint from, QPoint to, Qt::KeyboardModifiers mods = {})
{
    send(w, QEvent::MouseButtonPress, from, mods);
    send(w, QEvent::MouseMove, (from + to) / 2, mods);
    send(w, QEvent::MouseMove, to, mods);
    send(w, QEvent::MouseButtonRelease, to, mods);
}

// Holds an open designer window together with everything it depends on. Members are destroyed in
// reverse order, so the window goes before the data source it was given a pointer to and before
// the strings its prompt callbacks read; keep it declared after them.
class WindowTest : public ::testing::Test
{
protected:
    // An ASSERT that fails here keeps the test body from running, so tests may use canvas and doc
    // without checking them for null.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        path = dir.filePath(QStringLiteral("a1.layout"));
        QString error;
        ASSERT_TRUE(sampleLayout().save(path, &error));
        // One record only, in the order of the source's columns: node, desc, amount.
        data.append({db::Value(QStringLiteral("P1")), db::Value(QStringLiteral("斷路器")), db::Value(3.0)});
        const base::Status opened = window.open(path, &data);
        ASSERT_TRUE(opened.ok()) << opened.error().toStdString();
        // The callbacks read the fixture's members when they are called, not now, so a test can
        // change saveAsPath or answer between two actions. No real dialog opens to block the run,
        // and messages pile up in alerts.
        window.setPrompts({[this] { return saveAsPath; }, [this] { return answer; },
                           [this](const QString &m) { alerts << m; }});
        window.show();
        canvas = window.canvas();
        doc = window.document();
    }
    // Pixels of a point given in mm relative to a band.
    QPoint px(const BandKey &k, QPointF mm) const
    {
        // The geometry is rebuilt from the current layout on each call, so a point stays right
        // after a band height has changed. Don't keep the result across such an edit.
        return canvas->toPixels(CanvasGeometry(doc->layout()).toSurface(k, mm)).toPoint();
    }
    // Rounds to whole pixels, so a drag covers only about the distance asked for. The tests pick
    // distances well away from the midpoint between two grid lines, so that snapping absorbs the
    // difference.
    QPoint mmDelta(double dx, double dy) const { return QPointF(dx * canvas->zoom(), dy * canvas->zoom()).toPoint(); }
    // The object must exist, since the pointer is dereferenced at once. The result refers into the
    // document's layout; copy it before changing anything, as the alignment test does.
    const report::ReportObject &obj(const ObjectRef &r) const { return *objectAt(doc->layout(), r); }

    QTemporaryDir dir;
    QString path, saveAsPath;
    // Discard lets unsaved changes be dropped unless a test sets another answer.
    int answer = QMessageBox::Discard;
    QStringList alerts;
    report::MemoryDataSource data{QStringLiteral("PrintWork"), {"node", "desc", "amount"}};
    DesignerWindow window;
    DesignCanvas *canvas = nullptr;
    DesignDocument *doc = nullptr;
};

TEST_F(WindowTest, MouseSelectsMovesAndResizesOntoTheGridAndUndoTakesEachBack)
{
    // Selecting is not an edit: the undo count further down includes the drags but not this click.
    click(canvas, canvas->pixelOf(kLabel));
    EXPECT_EQ(doc->selection(), Selection{kLabel});
    EXPECT_EQ(window.properties()->showing(), PropertyPanel::Showing::Object);

    // 5.3 mm right and 2.2 mm down: the label's corner lands on the 1 mm grid.
    drag(canvas, canvas->pixelOf(kLabel), canvas->pixelOf(kLabel) + mmDelta(5.3, 2.2));
    EXPECT_EQ(obj(kLabel).rect, QRectF(15, 4, 30, 5));
    // The dragged corner snaps, not the size: the right edge goes 45 + 4.8 = 49.8 to 50 and the
    // bottom 9 + 1.1 = 10.1 to 10, which leaves 35 x 6.
    drag(canvas, canvas->pixelOf(kLabel, Handle::BottomRight),
         canvas->pixelOf(kLabel, Handle::BottomRight) + mmDelta(4.8, 1.1));
    EXPECT_EQ(obj(kLabel).rect, QRectF(15, 4, 35, 6));

    // A 2.5 mm grid.
    window.findChild<QDoubleSpinBox *>(QStringLiteral("gridStep"))->setValue(2.5);
    // The left edge goes 15 - 2.9 = 12.1 to 12.5, the nearest multiple of 2.5. The right edge
    // stays at 50, so the width becomes 37.5, and the top stays at 4 although that is off the new
    // grid, because only the dragged edge snaps.
    drag(canvas, canvas->pixelOf(kLabel, Handle::Left), canvas->pixelOf(kLabel, Handle::Left) + mmDelta(-2.9, 0));
    EXPECT_EQ(obj(kLabel).rect, QRectF(12.5, 4, 37.5, 6));

    QUndoStack *stack = doc->undoStack();
    // One step for each of the three drags; changing the grid adds none.
    EXPECT_EQ(stack->count(), 3);
    window.action(QStringLiteral("undo"))->trigger();
    EXPECT_EQ(obj(kLabel).rect, QRectF(15, 4, 35, 6));
    window.action(QStringLiteral("undo"))->trigger();
    window.action(QStringLiteral("undo"))->trigger();
    EXPECT_EQ(obj(kLabel).rect, QRectF(10, 2, 30, 5));
    EXPECT_FALSE(window.action(QStringLiteral("undo"))->isEnabled());
    // Redo brings back the first drag alone: the move, without the two resizes.
    window.action(QStringLiteral("redo"))->trigger();
    EXPECT_EQ(obj(kLabel).rect, QRectF(15, 4, 30, 5));
}

TEST_F(WindowTest, ShiftClickRubberBandAndAlignment)
{
    click(canvas, canvas->pixelOf(kLabel));
    click(canvas, canvas->pixelOf(kField), Qt::ShiftModifier);
    EXPECT_EQ(doc->selection(), (Selection{kLabel, kField}));
    // With two objects selected the panel shows neither one's properties.
    EXPECT_EQ(window.properties()->showing(), PropertyPanel::Showing::Nothing);
    click(canvas, canvas->pixelOf(kField), Qt::ControlModifier);   // takes it out again
    EXPECT_EQ(doc->selection(), Selection{kLabel});

    // A rubber band from empty paper over both text objects (not the line at y 9).
    drag(canvas, px(detailBand(), {5, 0.5}), px(detailBand(), {100, 8}));
    EXPECT_EQ(doc->selection(), (Selection{kLabel, kField}));

    // Works on a copy and hands it back through setObject(), the document's way to change an
    // object. moveTop() keeps the height, so the field now ends at 4 + 5 = 9 while the label still
    // ends at 7.
    report::ReportObject moved = obj(kField);
    moved.rect.moveTop(4);
    ASSERT_TRUE(doc->setObject(kField, moved));
    ASSERT_TRUE(window.action(QStringLiteral("alignBottom"))->isEnabled());
    window.action(QStringLiteral("alignBottom"))->trigger();
    EXPECT_EQ(obj(kLabel).rect.bottom(), 9);
    // The field takes the label's width of 30, not the label the field's 40: the first object in
    // the selection sets the size here.
    window.action(QStringLiteral("sameWidth"))->trigger();
    EXPECT_EQ(obj(kField).rect.width(), 30);
    click(canvas, px(detailBand(), {150, 5}));                     // empty paper clears
    EXPECT_TRUE(doc->selection().isEmpty());
    EXPECT_FALSE(window.action(QStringLiteral("alignLeft"))->isEnabled());
}

TEST_F(WindowTest, ArrowKeysMoveAndShiftArrowsResizeByOneGridStep)
{
    click(canvas, canvas->pixelOf(kField));
    // Each row starts from the result of the row before it, so the rows can't be reordered. Plain
    // arrows move the object; with Shift its top left corner stays and the right or bottom edge
    // moves by 1 mm.
    struct Key { Qt::Key key; Qt::KeyboardModifiers mods; QRectF after; } keys[] = {
        {Qt::Key_Right, {}, {51, 2, 40, 5}},     {Qt::Key_Down, {}, {51, 3, 40, 5}},
        {Qt::Key_Left, {}, {50, 3, 40, 5}},      {Qt::Key_Up, {}, {50, 2, 40, 5}},
        {Qt::Key_Up, {}, {50, 1, 40, 5}},        {Qt::Key_Right, Qt::ShiftModifier, {50, 1, 41, 5}},
        {Qt::Key_Down, Qt::ShiftModifier, {50, 1, 41, 6}}, {Qt::Key_Left, Qt::ShiftModifier, {50, 1, 40, 6}},
    };
    for (const Key &k : keys) {
        QTest::keyClick(canvas, k.key, k.mods);
        EXPECT_EQ(obj(kField).rect, k.after) << k.key;
    }
    window.findChild<QCheckBox *>(QStringLiteral("snap"))->setChecked(false);
    QTest::keyClick(canvas, Qt::Key_Right);
    // Without snapping an arrow key moves by 0.1 mm instead of a grid step. 50.1 has no exact
    // binary form, hence the comparison with a tolerance.
    EXPECT_DOUBLE_EQ(obj(kField).rect.x(), 50.1);
    QTest::keyClick(canvas, Qt::Key_Delete);
    EXPECT_EQ(doc->layout().bands[1].objects.size(), 2);
    window.action(QStringLiteral("undo"))->trigger();
    EXPECT_EQ(doc->layout().bands[1].objects.size(), 3);
    // Undoing the delete puts the object back at its old index too, or kField would name another
    // one, and it keeps the position it had just before.
    EXPECT_DOUBLE_EQ(obj(kField).rect.x(), 50.1);
}

TEST_F(WindowTest, BandBarDragChangesTheHeightAndShowsTheBandProperties)
{
    click(canvas, canvas->barPixel(detailBand()));
    EXPECT_EQ(doc->currentBand(), detailBand());
    EXPECT_EQ(window.properties()->showing(), PropertyPanel::Showing::Band);
    // The height snaps to the grid as object edges do: a drag of 4.2 mm ends on the whole
    // millimetre 14.
    drag(canvas, canvas->barPixel(detailBand()), canvas->barPixel(detailBand()) + mmDelta(0, 4.2));
    EXPECT_EQ(doc->layout().bands[1].height, 14);
    // 14 - 40 would give -26. The height stops at zero, and the undo that follows returns to 14 in
    // one step.
    drag(canvas, canvas->barPixel(detailBand()), canvas->barPixel(detailBand()) + mmDelta(0, -40));
    EXPECT_EQ(doc->layout().bands[1].height, 0);                    // never below zero
    window.action(QStringLiteral("undo"))->trigger();
    EXPECT_EQ(doc->layout().bands[1].height, 14);
    auto *height = window.properties()->findChild<QDoubleSpinBox *>(QStringLiteral("bandHeight"));
    // The panel follows an undo as well as its own edits. In the other direction, setValue() is
    // stored at once, with no Return key needed.
    EXPECT_EQ(height->value(), 14);
    height->setValue(20);
    EXPECT_EQ(doc->layout().bands[1].height, 20);
}

TEST_F(WindowTest, PaletteAddsEachKindOfObjectWhereItIsClickedOrDrawn)
{
    // Where from equals to, the object gets a default size, 30 x 5 for the label and 30 x 15 for
    // the rectangle. Otherwise both corners snap: the field's end at 100.2, 6.8 becomes 100, 7 and
    // its size 40 x 5. A line may have a height of zero.
    struct Case { const char *tool; ObjectType type; QPointF from, to; QRectF rect; } cases[] = {
        {"toolLabel", ObjectType::Label, {20.2, 1.1}, {20.2, 1.1}, {20, 1, 30, 5}},
        {"toolField", ObjectType::Field, {60, 2}, {100.2, 6.8}, {60, 2, 40, 5}},
        {"toolLine", ObjectType::Line, {0, 7}, {120, 7}, {0, 7, 120, 0}},
        {"toolRectangle", ObjectType::Rectangle, {130, 0}, {130, 0}, {130, 0, 30, 15}},
        {"toolPicture", ObjectType::Picture, {150, 1}, {170, 7}, {150, 1, 20, 6}},
    };
    // The sample's page header, bands[2], starts with one object. New ones are appended, so after
    // each case the newest has index count - 1.
    int count = 1;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.tool);
        window.action(QString::fromLatin1(c.tool))->trigger();
        ASSERT_TRUE(canvas->tool().has_value());
        drag(canvas, px(headerBand(), c.from), px(headerBand(), c.to));
        ASSERT_EQ(doc->layout().bands[2].objects.size(), ++count);
        const report::ReportObject &o = doc->layout().bands[2].objects.last();
        EXPECT_EQ(o.type, c.type);
        EXPECT_EQ(o.rect, c.rect);
        EXPECT_EQ(doc->selection(), (Selection{{headerBand(), count - 1}}));
        // A tool serves for one object and then falls back to selecting, so each case has to pick
        // its tool again.
        EXPECT_FALSE(canvas->tool().has_value());
        EXPECT_TRUE(window.action(QStringLiteral("toolSelect"))->isChecked());
    }
}

TEST_F(WindowTest, CopyCutAndPasteThroughTheEditMenu)
{
    click(canvas, canvas->pixelOf(kField));
    window.action(QStringLiteral("copy"))->trigger();
    window.action(QStringLiteral("paste"))->trigger();
    ASSERT_EQ(doc->layout().bands[1].objects.size(), 4);
    EXPECT_EQ(doc->layout().bands[1].objects[3].expression, QStringLiteral("desc"));
    // The pasted copy goes to the end of the band and becomes the selection, so the cut that
    // follows removes the copy and leaves the original field alone.
    EXPECT_EQ(doc->selection(), (Selection{{detailBand(), 3}}));
    window.action(QStringLiteral("cut"))->trigger();
    EXPECT_EQ(doc->layout().bands[1].objects.size(), 3);
    // A click on a band's bar makes that band current, which is where the next paste goes. The
    // clipboard still holds the object that was cut.
    click(canvas, canvas->barPixel(headerBand()));
    window.action(QStringLiteral("paste"))->trigger();
    EXPECT_EQ(doc->layout().bands[2].objects.last().expression, QStringLiteral("desc"));
    window.action(QStringLiteral("selectAll"))->trigger();
    // Covers all bands, not just the current one: 3 objects in the detail band, 2 in the page
    // header after the paste, and 3 elsewhere in the sample.
    EXPECT_EQ(doc->selection().size(), 8);
}

TEST_F(WindowTest, PropertyEditsAreStoredAndAnInvalidExpressionIsRefusedWithItsPosition)
{
    click(canvas, canvas->pixelOf(kField));
    PropertyPanel *panel = window.properties();
    auto *exprEdit = panel->findChild<ExpressionEdit *>(QStringLiteral("expression"));
    ASSERT_TRUE(exprEdit);
    // Later counts are compared with this one, so that refused input can be shown to leave no undo
    // step.
    const int steps = doc->undoStack()->count();

    exprEdit->lineEdit()->clear();
    QTest::keyClicks(exprEdit->lineEdit(), QStringLiteral("alltrim(desc +"));
    // Message and position are taken from the compiler itself, so rewording an error doesn't break
    // this test.
    expr::Error expected;
    expr::Expression::compile(QStringLiteral("alltrim(desc +"), &expected);
    EXPECT_EQ(exprEdit->errorText(), expected.message);             // shown while typing
    QTest::keyClick(exprEdit->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(exprEdit->errorText(), expected.message);
    EXPECT_EQ(exprEdit->lineEdit()->cursorPosition(), expected.position);
    EXPECT_EQ(obj(kField).expression, QStringLiteral("desc"));      // not stored
    EXPECT_EQ(doc->undoStack()->count(), steps);

    // The keys go in where the refused Return left the cursor. The finished text below comes out
    // right only because the error position is 14, the end of "alltrim(desc +".
    QTest::keyClicks(exprEdit->lineEdit(), QStringLiteral(" \"x\")"));
    EXPECT_TRUE(exprEdit->errorText().isEmpty());
    QTest::keyClick(exprEdit->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(obj(kField).expression, QStringLiteral("alltrim(desc + \"x\")"));

    auto *format = panel->findChild<QLineEdit *>(QStringLiteral("format"));
    format->setText(QStringLiteral("@!"));
    // Return commits the text; setText() by itself does not count as typing.
    QTest::keyClick(format, Qt::Key_Return);
    EXPECT_EQ(obj(kField).format, QStringLiteral("@!"));
    panel->findChild<QCheckBox *>(QStringLiteral("bold"))->click();
    EXPECT_TRUE(obj(kField).font.bold);
    panel->findChild<QCheckBox *>(QStringLiteral("stretch"))->click();
    EXPECT_TRUE(obj(kField).stretch);
    panel->findChild<QDoubleSpinBox *>(QStringLiteral("fontSize"))->setValue(14);
    EXPECT_EQ(obj(kField).font.size, 14);
    auto *align = panel->findChild<QComboBox *>(QStringLiteral("align"));
    // A key press acts as a user's choice and emits activated(), which setCurrentIndex() would
    // not.
    QTest::keyClick(align, Qt::Key_Down);
    EXPECT_EQ(obj(kField).align, report::HAlign::Center);
    auto *printWhen = panel->findChild<ExpressionEdit *>(QStringLiteral("printWhen"));
    QTest::keyClicks(printWhen->lineEdit(), QStringLiteral("amount >"));
    QTest::keyClick(printWhen->lineEdit(), Qt::Key_Return);
    EXPECT_FALSE(printWhen->errorText().isEmpty());
    EXPECT_TRUE(obj(kField).printWhen.isEmpty());
    // The six steps are expression, format, bold, stretch, font size and alignment. The refused
    // print condition adds none.
    EXPECT_EQ(doc->undoStack()->count(), steps + 6);
    for (int i = 0; i < 6; ++i) doc->undoStack()->undo();
    // Compares the whole object with a fresh sample, so a property that undo left behind would
    // show even if it isn't tested by name.
    EXPECT_EQ(obj(kField), sampleLayout().bands[1].objects[1]);
    EXPECT_EQ(panel->findChild<QLineEdit *>(QStringLiteral("format"))->text(), QString());
}

TEST_F(WindowTest, GroupBandPropertiesAndTheirExpressionCheck)
{
    click(canvas, canvas->barPixel(BandKey::groupHeader(0)));
    PropertyPanel *panel = window.properties();
    ASSERT_EQ(panel->showing(), PropertyPanel::Showing::Band);
    auto *groupExpr = panel->findChild<ExpressionEdit *>(QStringLiteral("groupExpression"));
    // The missing bracket makes the expression invalid, so Return reports an error and the group
    // keeps "node".
    groupExpr->lineEdit()->setText(QStringLiteral("left(node"));
    QTest::keyClick(groupExpr->lineEdit(), Qt::Key_Return);
    EXPECT_FALSE(groupExpr->errorText().isEmpty());
    EXPECT_EQ(doc->layout().groups[0].expression, QStringLiteral("node"));
    groupExpr->lineEdit()->setText(QStringLiteral("left(node, 1)"));
    QTest::keyClick(groupExpr->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(doc->layout().groups[0].expression, QStringLiteral("left(node, 1)"));
    panel->findChild<QCheckBox *>(QStringLiteral("newPage"))->click();
    panel->findChild<QCheckBox *>(QStringLiteral("reprintHeader"))->click();
    EXPECT_TRUE(doc->layout().groups[0].newPage);
    EXPECT_TRUE(doc->layout().groups[0].reprintHeader);
}

TEST_F(WindowTest, ReportVariablesAreAddedEditedAndRemoved)
{
    VariablesPanel *panel = window.variables();
    ASSERT_EQ(panel->table()->rowCount(), 1);
    auto *name = panel->findChild<QLineEdit *>(QStringLiteral("variableName"));
    auto *expression = panel->findChild<ExpressionEdit *>(QStringLiteral("variableExpression"));
    // Finds a button by its visible caption, which must match exactly, since the result is used
    // without a null check. The captions aren't ASCII, hence fromUtf8().
    auto button = [panel](const char *caption) {
        for (QPushButton *b : panel->findChildren<QPushButton *>())
            if (b->text() == QString::fromUtf8(caption)) return b;
        return static_cast<QPushButton *>(nullptr);
    };
    name->setText(QStringLiteral("rows"));
    expression->lineEdit()->setText(QStringLiteral("1 +"));
    // The list's entries stand in the order of the Calculation enum, so the enum value serves as
    // the index.
    panel->findChild<QComboBox *>(QStringLiteral("calculation"))->setCurrentIndex(int(report::Calculation::Count));
    button("新增")->click();
    EXPECT_EQ(doc->layout().variables.size(), 1);
    // The message starts with the name of the faulty input, and that input shows the error as
    // well.
    EXPECT_TRUE(panel->message().startsWith(QStringLiteral("運算式：")));
    EXPECT_FALSE(expression->errorText().isEmpty());

    // Count needs no expression: an empty one is accepted where a broken one was refused.
    expression->lineEdit()->setText(QString());
    button("新增")->click();
    ASSERT_EQ(doc->layout().variables.size(), 2);
    EXPECT_EQ(doc->layout().variables[1].calculation, report::Calculation::Count);
    EXPECT_EQ(panel->table()->rowCount(), 2);
    EXPECT_TRUE(panel->message().isEmpty());

    button("新增")->click();                                       // the same name again
    EXPECT_EQ(doc->layout().variables.size(), 2);
    EXPECT_FALSE(panel->message().isEmpty());

    // Selecting a row loads its variable into the inputs, and the change button writes all of them
    // back. The reset group checked below survives an edit of the expression only because it was
    // loaded here.
    panel->table()->selectRow(0);
    EXPECT_EQ(name->text(), QStringLiteral("total"));
    expression->lineEdit()->setText(QStringLiteral("amount * 2"));
    button("修改")->click();
    EXPECT_EQ(doc->layout().variables[0].expression, QStringLiteral("amount * 2"));
    EXPECT_EQ(doc->layout().variables[0].resetGroup, QStringLiteral("node"));
    panel->table()->selectRow(1);
    button("刪除")->click();
    EXPECT_EQ(doc->layout().variables.size(), 1);
    doc->undoStack()->undo();
    EXPECT_EQ(panel->table()->rowCount(), 2);
}

TEST_F(WindowTest, TheSurfacePaintsObjectsWhereTheyPrint)
{
    const QImage img = canvas->grab().toImage();
    auto dark = [&](QPoint p) { return qGray(img.pixel(p)) < 128; };
    const QPoint onLine = px(detailBand(), {100, 9});               // the detail band's line
    const QPoint blank = px(detailBand(), {150.5, 5.5});
    // Converting from millimetres rounds to a whole pixel, so the line may be painted one row
    // above or below the computed one.
    EXPECT_TRUE(dark(onLine) || dark(onLine + QPoint(0, -1)) || dark(onLine + QPoint(0, 1)));
    EXPECT_FALSE(dark(blank));
    EXPECT_EQ(qGray(img.pixel(blank)), 255);                      // paper is white
}

TEST_F(WindowTest, TheCurrentBandIsRemovedFromTheReportMenu)
{
    click(canvas, canvas->barPixel(headerBand()));
    window.action(QStringLiteral("removeBand"))->trigger();
    EXPECT_EQ(doc->layout().bands.size(), 2);
    EXPECT_FALSE(doc->layout().band(report::BandType::PageHeader));
    // This group is the one the variable "total" resets on, so its removal is refused with a
    // message. The page header went without one, which is why there is a single alert.
    click(canvas, canvas->barPixel(BandKey::groupFooter(0)));
    window.action(QStringLiteral("removeBand"))->trigger();
    EXPECT_EQ(doc->layout().groups.size(), 1);                      // a variable resets on it
    EXPECT_EQ(alerts.size(), 1);
}

TEST(PageSetupDialog, TakesOnlyAPageSetupThatAFileCanHold)
{
    PageSetupDialog dlg(report::PageSetup{});
    auto *paper = dlg.findChild<QComboBox *>(QStringLiteral("paper"));
    paper->setCurrentIndex(int(report::Paper::Custom));
    // Custom paper needs a size: until one is entered, accept() leaves the dialog open and sets a
    // message.
    dlg.accept();
    EXPECT_NE(dlg.result(), QDialog::Accepted);
    EXPECT_FALSE(dlg.message().isEmpty());
    dlg.findChild<QDoubleSpinBox *>(QStringLiteral("paperWidth"))->setValue(100);
    dlg.findChild<QDoubleSpinBox *>(QStringLiteral("paperHeight"))->setValue(150);
    dlg.findChild<QComboBox *>(QStringLiteral("orientation"))->setCurrentIndex(1);
    dlg.findChild<QDoubleSpinBox *>(QStringLiteral("left"))->setValue(15);
    dlg.accept();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    const report::PageSetup p = dlg.pageSetup();
    EXPECT_EQ(p.paper, report::Paper::Custom);
    EXPECT_EQ(p.customSize, QSizeF(100, 150));
    EXPECT_EQ(p.orientation, report::Orientation::Landscape);
    // Only the left margin was changed; the other three keep the default of 10.
    EXPECT_EQ(p.margins, QMarginsF(15, 10, 10, 10));
    // The custom size is kept as entered, 100 x 150, and size() swaps the sides for landscape.
    EXPECT_EQ(p.size(), QSizeF(150, 100));
}

struct LabelSheetCase
{
    // Becomes part of the test's name, so it must be unique and free of spaces.
    const char *name;
    int columns, rows;
    // Size of one label, then the gap between neighbouring columns and the gap between
    // neighbouring rows, all in mm.
    double width, height, across, down;
    bool accepted;
};

class PageSetupLabels : public testing::TestWithParam<LabelSheetCase> {};

// A4 with margins of 10 leaves 190 x 277 mm for the grid.
TEST_P(PageSetupLabels, TakesOnlyAGridThatFitsBetweenTheMargins)
{
    const LabelSheetCase &c = GetParam();
    // Passing an enabled sheet makes the dialog start with the labels box ticked. All its values
    // are then overwritten by the case.
    PageSetupDialog dlg(report::PageSetup{}, report::LabelSheet{1, 1, QSizeF(10, 10), 0, 0});
    EXPECT_TRUE(dlg.findChild<QCheckBox *>(QStringLiteral("labels"))->isChecked());
    dlg.findChild<QSpinBox *>(QStringLiteral("labelColumns"))->setValue(c.columns);
    dlg.findChild<QSpinBox *>(QStringLiteral("labelRows"))->setValue(c.rows);
    dlg.findChild<QDoubleSpinBox *>(QStringLiteral("labelWidth"))->setValue(c.width);
    dlg.findChild<QDoubleSpinBox *>(QStringLiteral("labelHeight"))->setValue(c.height);
    dlg.findChild<QDoubleSpinBox *>(QStringLiteral("labelAcross"))->setValue(c.across);
    dlg.findChild<QDoubleSpinBox *>(QStringLiteral("labelDown"))->setValue(c.down);
    dlg.accept();
    EXPECT_EQ(dlg.result() == QDialog::Accepted, c.accepted) << dlg.message().toStdString();
    // Holds for refused cases too: the inputs keep what was entered, even a height of 0, and leave
    // the judgement to accept().
    EXPECT_EQ(dlg.labelSheet(), (report::LabelSheet{c.columns, c.rows, QSizeF(c.width, c.height), c.across, c.down}));
}

// Gaps count only between labels. 2 x 95 = 190 and 7 x 39.5 = 276.5 just fit; a gap of 0.5 makes
// the width 190.5, over 190; 7 x 40 + 6 x 0.5 = 283 is over 277. The zero height would fit but is
// refused anyway.
INSTANTIATE_TEST_SUITE_P(Cases, PageSetupLabels, testing::Values(
    LabelSheetCase{"TwoBySevenFits", 2, 7, 95, 39.5, 0, 0, true},
    LabelSheetCase{"GapsCountAcross", 2, 7, 95, 39, 0.5, 0, false},
    LabelSheetCase{"TooTall", 2, 7, 90, 40, 5, 0.5, false},
    LabelSheetCase{"ZeroHeight", 2, 7, 90, 0, 0, 0, false}),
    [](const testing::TestParamInfo<LabelSheetCase> &i) { return std::string(i.param.name); });

TEST(PageSetupLabels, UntickedGivesNoSheet)
{
    PageSetupDialog dlg(report::PageSetup{});
    auto *labels = dlg.findChild<QCheckBox *>(QStringLiteral("labels"));
    EXPECT_FALSE(labels->isChecked());
    EXPECT_FALSE(dlg.findChild<QSpinBox *>(QStringLiteral("labelRows"))->isEnabled());
    EXPECT_FALSE(dlg.labelSheet().enabled());
    labels->setChecked(true);
    EXPECT_TRUE(dlg.findChild<QSpinBox *>(QStringLiteral("labelRows"))->isEnabled());
    // Ticking the box is enough, because the dialog's default values already make a valid sheet.
    EXPECT_TRUE(dlg.labelSheet().enabled());
}

TEST_F(WindowTest, SaveSaveAsRevertAndTheCloseQuestion)
{
    EXPECT_FALSE(window.isWindowModified());
    EXPECT_TRUE(window.windowTitle().startsWith(QStringLiteral("報表設計 - a1.layout")));
    doc->setBandHeight(detailBand(), 25);
    EXPECT_TRUE(window.isWindowModified());
    window.action(QStringLiteral("save"))->trigger();
    EXPECT_FALSE(window.isWindowModified());
    report::Layout back;
    QString error;
    ASSERT_TRUE(report::Layout::load(path, &back, &error));
    EXPECT_EQ(back, doc->layout());

    doc->setBandHeight(detailBand(), 30);
    // No file ending on purpose: saving adds ".layout". From then on the document belongs to the
    // new file.
    saveAsPath = dir.filePath(QStringLiteral("a1-1"));
    window.action(QStringLiteral("saveAs"))->trigger();
    EXPECT_EQ(doc->path(), dir.filePath(QStringLiteral("a1-1.layout")));
    ASSERT_TRUE(report::Layout::load(doc->path(), &back, &error));
    EXPECT_EQ(back.bands[1].height, 30);
    ASSERT_TRUE(report::Layout::load(path, &back, &error));
    EXPECT_EQ(back.bands[1].height, 25);                            // the first file is left alone

    doc->setBandHeight(detailBand(), 40);
    window.action(QStringLiteral("revert"))->trigger();
    // 30 is what was last saved under the new name; 25 would mean that revert had read the first
    // file.
    EXPECT_EQ(doc->layout().bands[1].height, 30);

    // The folder doesn't exist, so the file can't be written. The document keeps its earlier path,
    // as the save on closing shows below.
    saveAsPath = dir.filePath(QStringLiteral("missing/x.layout"));
    window.action(QStringLiteral("saveAs"))->trigger();
    ASSERT_EQ(alerts.size(), 1);                                    // a failure is told, not hidden

    doc->setBandHeight(detailBand(), 50);
    // Cancel makes close() return false and keeps the window open, with the change to 50 still
    // unsaved.
    answer = QMessageBox::Cancel;
    EXPECT_FALSE(window.close());
    EXPECT_TRUE(window.isVisible());
    answer = QMessageBox::Save;
    EXPECT_TRUE(window.close());
    ASSERT_TRUE(report::Layout::load(dir.filePath(QStringLiteral("a1-1.layout")), &back, &error));
    EXPECT_EQ(back.bands[1].height, 50);
}

TEST_F(WindowTest, PreviewRendersTheLayoutOverTheOpenersDataAndLeavesItsCursor)
{
    // Puts the cursor on the first record, so the check at the end can tell whether the preview
    // put it back after reading the data.
    ASSERT_TRUE(data.first());
    window.action(QStringLiteral("preview"))->trigger();
    reportview::PreviewWidget *preview = window.previewWidget();
    ASSERT_TRUE(preview);
    ASSERT_EQ(preview->pageCount(), 1);
    QStringList texts;
    for (const report::Primitive &p : preview->document().pages[0].items) texts << p.text;
    // The first text comes from the data record, the second from the layout, so both must have
    // reached the page.
    EXPECT_TRUE(texts.contains(QStringLiteral("斷路器")));
    EXPECT_TRUE(texts.contains(QStringLiteral("名稱")));
    EXPECT_EQ(data.recno(), 1);
    EXPECT_TRUE(alerts.isEmpty());
}

// The sample layout saved in dir; "" when it cannot be written.
QString sampleFile(const QTemporaryDir &dir)
{
    const QString path = dir.filePath(QStringLiteral("t.layout"));
    QString error;
    return sampleLayout().save(path, &error) ? path : QString();
}

TEST(OpenDesigner, WaitsUntilTheDesignerClosesAndTellsWhetherItSaved)
{
    QTemporaryDir dir;
    const QString path = sampleFile(dir);
    ASSERT_FALSE(path.isEmpty());
    bool seen = false;
    // openDesigner() doesn't return until the window closes. The timer is queued first and fires
    // inside that wait, which is the only chance to act on the window.
    QTimer::singleShot(0, [&] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *d = qobject_cast<DesignerWindow *>(w); d && d->isVisible()) {
                seen = d->isModal() || d->windowModality() == Qt::ApplicationModal;
                d->document()->setBandHeight(detailBand(), 33);
                // Saving before closing leaves no unsaved change to ask about; no prompts were
                // replaced here, so a question would halt the test.
                d->saveFile();
                d->close();
            }
    });
    EXPECT_TRUE(openDesigner(path, nullptr, nullptr));
    EXPECT_TRUE(seen);
    report::Layout back;
    QString error;
    ASSERT_TRUE(report::Layout::load(path, &back, &error));
    EXPECT_EQ(back.bands[1].height, 33);
}

// The parent of the designer (a screen, the main window) can go while the designer waits:
// each window goes once, and the caller gets "not saved" back.
TEST(OpenDesigner, AParentDeletedWhileTheDesignerRunsEndsItOnce)
{
    QTemporaryDir dir;
    const QString path = sampleFile(dir);
    ASSERT_FALSE(path.isEmpty());
    QPointer<QWidget> parent = new QWidget;
    QPointer<DesignerWindow> seen;
    // Runs while openDesigner() is still waiting. The designer is a child of parent, so deleting
    // parent destroys it in the middle of that call, and the QPointers turn null.
    QTimer::singleShot(0, [&] {
        seen = parent->findChild<DesignerWindow *>();
        delete parent.data();
    });
    EXPECT_FALSE(openDesigner(path, nullptr, parent));
    EXPECT_TRUE(parent.isNull());
    EXPECT_TRUE(seen.isNull());
}

TEST(DesignerWindowDialogs, ThePageSetupDialogGoesWithItsWindow)
{
    QTemporaryDir dir;
    const QString path = sampleFile(dir);
    ASSERT_FALSE(path.isEmpty());
    // On the heap, because the timer deletes it while one of its own methods is running.
    QPointer<DesignerWindow> window = new DesignerWindow;
    ASSERT_TRUE(window->open(path, nullptr).ok());
    QPointer<PageSetupDialog> dialog;
    QTimer::singleShot(0, [&] {
        dialog = window->findChild<PageSetupDialog *>();
        delete window.data();
    });
    // By the time its dialog ends, the window itself is gone, so whatever editPageSetup() does
    // after that must not touch its members.
    window->editPageSetup();
    EXPECT_TRUE(window.isNull());
    EXPECT_TRUE(dialog.isNull());
}

} // namespace
} // namespace designer
