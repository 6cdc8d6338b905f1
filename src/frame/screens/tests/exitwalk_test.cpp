#include "frame/closablescreen.h"
#include "frame/screens/mainwindow.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QSignalSpy>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

enum class Answer { Yes, No, Cancel, SaveFails };

// A data screen whose save question is answered by the test; every question is logged.
class FakeScreen : public frame::ClosableScreen
{
public:
    FakeScreen(QString name, bool changed, Answer answer, QStringList *log)
        : m_name(std::move(name)), m_changed(changed), m_answer(answer), m_log(log) {}

    bool updated() const override { return m_changed; }
    bool queryClose() override
    {
        *m_log << m_name;
        switch (m_answer) {
        case Answer::Yes:
        case Answer::No:
            m_changed = false;
            return true;
        case Answer::Cancel:
            return false;
        case Answer::SaveFails:
            return true;   // claims success but stays changed
        }
        return false;
    }

private:
    QString m_name;
    bool m_changed;
    Answer m_answer;
    QStringList *m_log;
};

struct ScreenSpec
{
    const char *name;
    bool changed;
    Answer answer;
};

struct WalkCase
{
    const char *what;
    std::vector<ScreenSpec> screens;   // in the order they were opened
    bool exits;
    const char *asked;                 // names asked, joined by ','
};

// Test lists show the case by what tells it apart.
void PrintTo(const WalkCase &c, std::ostream *os)
{
    *os << c.what;
}

class ExitWalk : public ::testing::TestWithParam<WalkCase> {};

TEST_P(ExitWalk, AsksChangedScreensFromLastOpenedAndStopsAtOneThatStaysChanged)
{
    const WalkCase &c = GetParam();
    QStringList log;
    std::vector<std::unique_ptr<FakeScreen>> owned;
    QList<frame::ClosableScreen *> screens;
    for (const ScreenSpec &s : c.screens) {
        if (!s.name) {
            screens << nullptr;   // a window that is no data screen
            continue;
        }
        owned.push_back(std::make_unique<FakeScreen>(QString::fromLatin1(s.name), s.changed, s.answer, &log));
        screens << owned.back().get();
    }
    EXPECT_EQ(frame::exitWalk(screens), c.exits);
    EXPECT_EQ(log.join(QLatin1Char(',')), QString::fromLatin1(c.asked));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ExitWalk,
    ::testing::Values(
        WalkCase{"no screens", {}, true, ""},
        WalkCase{"unchanged screens are not asked", {{"a", false, Answer::Cancel}, {"b", false, Answer::Cancel}}, true, ""},
        WalkCase{"both saved, last first", {{"a", true, Answer::Yes}, {"b", true, Answer::No}}, true, "b,a"},
        WalkCase{"cancel on the earlier screen: later one already asked",
                 {{"a", true, Answer::Cancel}, {"b", true, Answer::Yes}}, false, "b,a"},
        WalkCase{"cancel on the last screen: nothing else asked",
                 {{"a", true, Answer::Yes}, {"b", true, Answer::Cancel}}, false, "b"},
        WalkCase{"a failed save stops the exit", {{"a", true, Answer::Yes}, {"b", true, Answer::SaveFails}}, false, "b"},
        WalkCase{"plain windows are skipped", {{nullptr, false, Answer::Yes}, {"a", true, Answer::No}, {nullptr, false, Answer::Yes}},
                 true, "a"}));

// A sub-window screen for the main window's walk.
class FakeWidgetScreen final : public QWidget, public FakeScreen
{
public:
    FakeWidgetScreen(const char *name, bool changed, Answer answer, QStringList *log)
        : FakeScreen(QString::fromLatin1(name), changed, answer, log)
    {
        setObjectName(QString::fromLatin1(name));
    }
};

TEST(MainWindowExit, WalksSubWindowsInReverseOpeningOrderAndReleasesThemWhenDone)
{
    frame::MainWindow w;
    QStringList log;
    auto *first = new FakeWidgetScreen("first", true, Answer::Yes, &log);
    auto *plain = new QWidget;
    auto *last = new FakeWidgetScreen("last", true, Answer::Cancel, &log);
    for (QWidget *s : {static_cast<QWidget *>(first), plain, static_cast<QWidget *>(last)})
        w.mdiArea()->addSubWindow(s)->show();
    QSignalSpy shutdown(&w, &frame::MainWindow::shutdownRequested);

    EXPECT_FALSE(w.exitCommand());
    EXPECT_EQ(log, QStringList{QStringLiteral("last")});
    EXPECT_EQ(w.mdiArea()->subWindowList().size(), 3);
    EXPECT_EQ(shutdown.count(), 0);

    QPointer<QWidget> watch(plain);
    auto *again = new FakeWidgetScreen("again", true, Answer::No, &log);
    delete last->parentWidget();
    w.mdiArea()->addSubWindow(again)->show();
    EXPECT_TRUE(w.exitCommand());
    EXPECT_EQ(log, (QStringList{QStringLiteral("last"), QStringLiteral("again"), QStringLiteral("first")}));
    EXPECT_TRUE(w.mdiArea()->subWindowList().isEmpty());
    EXPECT_TRUE(watch.isNull());
    EXPECT_EQ(shutdown.count(), 1);
}

TEST(MainWindowExit, ClosingTheWindowAsksAndACancelKeepsItOpen)
{
    frame::MainWindow w;
    QStringList log;
    auto *screen = new FakeWidgetScreen("edited", true, Answer::Cancel, &log);
    w.mdiArea()->addSubWindow(screen)->show();
    w.show();
    QSignalSpy shutdown(&w, &frame::MainWindow::shutdownRequested);

    EXPECT_FALSE(w.close());
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(shutdown.count(), 0);
    EXPECT_EQ(log, QStringList{QStringLiteral("edited")});

    delete screen->parentWidget();
    w.mdiArea()->addSubWindow(new FakeWidgetScreen("saved", true, Answer::Yes, &log))->show();
    EXPECT_TRUE(w.close());
    EXPECT_EQ(shutdown.count(), 1);
    EXPECT_TRUE(w.mdiArea()->subWindowList().isEmpty());
}

} // namespace
