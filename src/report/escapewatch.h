#pragma once

#include <QObject>

#include <functional>

namespace report {

// Watches the whole application for the Esc key while a long report run goes on, so that
// the user can stop it between pages. The key press is taken (it does not reach the
// screen underneath). Lives on the GUI thread; one run at a time.
class EscapeWatch final : public QObject
{
public:
    explicit EscapeWatch(QObject *parent = nullptr);
    ~EscapeWatch() override;
    EscapeWatch(const EscapeWatch &) = delete;
    EscapeWatch &operator=(const EscapeWatch &) = delete;

    // True once Esc was pressed since construction or reset().
    bool pressed() const { return m_pressed; }
    void reset() { m_pressed = false; }
    // Lets the key presses waiting in the queue through, then tells whether Esc was pressed.
    bool poll();
    // poll() as a cancel test for report::RenderOptions::cancel; valid while this lives.
    std::function<bool()> canceller();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool m_pressed = false;
};

} // namespace report
