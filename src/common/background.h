#pragma once

#include <QString>

#include <atomic>
#include <functional>
#include <optional>

// Waits that can last (a PDF conversion, a mail sent, a long table job) run on a worker thread
// while the windows keep painting. After a moment the run's progress display shows the
// caption; where the job allows it, Esc or its Cancel button asks the job to stop. GUI thread
// only; the job itself must not touch widgets or ask the user anything.
namespace common {

// Set by the display when the user asks to stop; the job looks at it between its steps.
class CancelFlag
{
public:
    bool requested() const { return m_requested.load(); }
    void request() { m_requested.store(true); }

private:
    std::atomic<bool> m_requested{false};
};

class ProgressDisplay
{
public:
    virtual ~ProgressDisplay() = default;
    // Shows caption until end(); when cancellable, a request to stop sets flag.
    virtual void begin(const QString &caption, bool cancellable, CancelFlag &flag) = 0;
    // A new line of progress text (from the GUI thread).
    virtual void update(const QString &text) = 0;
    virtual void end() = 0;
};

// The display in use; never null (until one is installed, one that shows nothing).
ProgressDisplay &progressDisplay();
// Installs d (not owned; nullptr restores the silent one) and returns the previous one.
ProgressDisplay *setProgressDisplay(ProgressDisplay *d);

struct BackgroundOptions
{
    QString caption;
    bool cancellable = false;
    int showAfterMs = 400;   // a job that ends sooner shows nothing
    // Called on the GUI thread with each progress text, beside the display.
    std::function<void(const QString &)> onProgress;
};

// Runs job on a worker thread and returns when it has ended. Meanwhile paint events are
// processed (user input only once the display is shown, which is modal). progress, called by
// the job from its thread, reaches the display on the GUI thread.
void runInBackground(const BackgroundOptions &options,
                     const std::function<void(const CancelFlag &, const std::function<void(const QString &)> &progress)> &job);

// The same for a job with a result.
template<typename T>
T runInBackground(const BackgroundOptions &options, const std::function<T(const CancelFlag &)> &job)
{
    std::optional<T> out;
    runInBackground(options, [&](const CancelFlag &flag, const std::function<void(const QString &)> &) {
        out.emplace(job(flag));
    });
    return std::move(*out);
}

} // namespace common
