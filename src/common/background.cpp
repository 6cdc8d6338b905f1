#include "common/background.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <algorithm>

namespace common {

namespace {

class SilentDisplay final : public ProgressDisplay
{
public:
    void begin(const QString &, bool, CancelFlag &) override {}
    void update(const QString &) override {}
    void end() override {}
};

ProgressDisplay *g_display = nullptr;

} // namespace

ProgressDisplay &progressDisplay()
{
    static SilentDisplay silent;
    return g_display ? *g_display : silent;
}

ProgressDisplay *setProgressDisplay(ProgressDisplay *d)
{
    ProgressDisplay *previous = g_display;
    g_display = d;
    return previous;
}

void runInBackground(const BackgroundOptions &options,
                     const std::function<void(const CancelFlag &, const std::function<void(const QString &)> &)> &job)
{
    CancelFlag flag;
    QEventLoop loop;
    QObject receiver;  // lives on this thread: progress texts are delivered to it
    const auto progress = [&receiver, &options](const QString &text) {
        QMetaObject::invokeMethod(&receiver, [text, &options] {
            progressDisplay().update(text);
            if (options.onProgress)
                options.onProgress(text);
        }, Qt::QueuedConnection);
    };
    std::atomic<bool> done{false};
    QThread *worker = QThread::create([&] {
        job(flag, progress);
        done.store(true);
        QMetaObject::invokeMethod(&loop, "quit", Qt::QueuedConnection);
    });
    worker->start();

    // First a short wait without user input: most jobs end here and nothing is shown.
    QTimer patience;
    patience.setSingleShot(true);
    QObject::connect(&patience, &QTimer::timeout, &loop, &QEventLoop::quit);
    patience.start(std::max(0, options.showAfterMs));
    if (!done.load())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    patience.stop();

    if (!done.load()) {
        progressDisplay().begin(options.caption, options.cancellable, flag);
        while (!done.load())
            loop.exec();
        progressDisplay().end();
    }
    worker->wait();
    delete worker;
    // Texts posted after the last look go with the receiver.
    QCoreApplication::removePostedEvents(&receiver);
    QCoreApplication::removePostedEvents(&loop);
}

} // namespace common
