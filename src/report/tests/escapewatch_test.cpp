#include "report/escapewatch.h"

#include "report/layout.h"
#include "report/renderer.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QWidget>
#include <gtest/gtest.h>

namespace report {
namespace {

void postKey(QObject *to, int key)
{
    QCoreApplication::postEvent(to, new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier));
}

// Takes the key presses of the screen underneath while it watches.
class KeyCounter final : public QWidget
{
public:
    int presses = 0;
protected:
    void keyPressEvent(QKeyEvent *) override { ++presses; }
};

TEST(EscapeWatch, SeesEscOnlyAndTakesIt)
{
    KeyCounter screen;
    {
        EscapeWatch watch;
        postKey(&screen, Qt::Key_A);
        EXPECT_FALSE(watch.poll());
        EXPECT_EQ(screen.presses, 1);
        postKey(&screen, Qt::Key_Escape);
        EXPECT_TRUE(watch.poll());
        EXPECT_EQ(screen.presses, 1);  // Esc went no further
        watch.reset();
        EXPECT_FALSE(watch.pressed());
    }
    postKey(&screen, Qt::Key_Escape);  // no watch any more: the screen has it
    QCoreApplication::processEvents();
    EXPECT_EQ(screen.presses, 2);
}

TEST(EscapeWatch, EscBetweenPagesInterruptsTheRun)
{
    report::Layout layout;
    report::Band detail{report::BandType::Detail, 10, {}, {}};
    report::ReportObject f;
    f.type = report::ObjectType::Field;
    f.expression = QStringLiteral("n");
    f.rect = QRectF(0, 0, 20, 5);
    detail.objects = {f};
    layout.bands = {detail};
    report::MemoryDataSource rows(QStringLiteral("printwork"), {QStringLiteral("n")});
    for (int i = 0; i < 200; ++i)
        rows.append({i});

    KeyCounter screen;
    EscapeWatch watch;
    report::RenderOptions o;
    o.cancel = watch.canceller();
    int ready = 0;
    o.pageReady = [&](const report::Document &, int) {
        if (++ready == 2)
            postKey(&screen, Qt::Key_Escape);  // pressed while the second page was made
    };
    const report::RenderResult r = report::render(layout, rows, o);
    EXPECT_EQ(r.status, report::RenderResult::Status::Interrupted);
    EXPECT_EQ(r.message, report::kInterruptedMessage);
    EXPECT_EQ(r.document.pages.size(), 2);
    EXPECT_EQ(screen.presses, 0);
}

} // namespace
} // namespace report
