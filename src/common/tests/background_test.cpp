#include "common/background.h"

#include <QCoreApplication>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>

namespace {

// Records what the job showed; asks to stop as soon as it is shown when told to.
class RecordingDisplay final : public common::ProgressDisplay
{
public:
    explicit RecordingDisplay(bool stopAtOnce) : m_stop(stopAtOnce) { m_previous = common::setProgressDisplay(this); }
    ~RecordingDisplay() override { common::setProgressDisplay(m_previous); }
    void begin(const QString &caption, bool cancellable, common::CancelFlag &flag) override
    {
        events << QStringLiteral("begin ") + caption;
        if (m_stop && cancellable)
            flag.request();
    }
    void update(const QString &text) override { events << QStringLiteral("update ") + text; }
    void end() override { events << QStringLiteral("end"); }

    QStringList events;

private:
    bool m_stop;
    common::ProgressDisplay *m_previous;
};

common::BackgroundOptions options(const QString &caption, bool cancellable, int showAfterMs)
{
    common::BackgroundOptions o;
    o.caption = caption;
    o.cancellable = cancellable;
    o.showAfterMs = showAfterMs;
    return o;
}

} // namespace

TEST(Background, ShortJobShowsNothingAndReturnsItsResult)
{
    RecordingDisplay display(false);
    const int n = common::runInBackground<int>(options(QStringLiteral("計算中"), false, 60000),
                                               [](const common::CancelFlag &) { return 42; });
    EXPECT_EQ(n, 42);
    EXPECT_TRUE(display.events.isEmpty());
}

TEST(Background, LongJobIsShownWithItsProgressUntilItEnds)
{
    RecordingDisplay display(false);
    common::runInBackground(options(QStringLiteral("轉檔中"), false, 0),
                            [&](const common::CancelFlag &, const std::function<void(const QString &)> &progress) {
                                // Runs on another thread than the caller's.
                                EXPECT_NE(QThread::currentThread(), QCoreApplication::instance()->thread());
                                QThread::msleep(100);
                                progress(QStringLiteral("1 / 2"));
                                QThread::msleep(50);
                            });
    ASSERT_FALSE(display.events.isEmpty());
    EXPECT_EQ(display.events.first(), QStringLiteral("begin 轉檔中"));
    EXPECT_TRUE(display.events.contains(QStringLiteral("update 1 / 2")));
    EXPECT_EQ(display.events.last(), QStringLiteral("end"));
}

TEST(Background, CancellableJobStopsWhenAsked)
{
    RecordingDisplay display(true);
    const int steps = common::runInBackground<int>(options(QStringLiteral("寄送中"), true, 0), [](const common::CancelFlag &flag) {
        int i = 0;
        for (; i < 10000 && !flag.requested(); ++i)
            QThread::msleep(1);
        return i;
    });
    EXPECT_LT(steps, 10000);
    EXPECT_EQ(display.events.value(0), QStringLiteral("begin 寄送中"));
}
