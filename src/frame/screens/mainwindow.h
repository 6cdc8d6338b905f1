#pragma once

#include "frame/closablescreen.h"

#include <QIcon>
#include <QMainWindow>

class QMdiArea;
class QMdiSubWindow;

namespace frame {

// "roredi " + productNo: the caption before the login.
QString mainCaption(const QString &productNo);
// The caption after a successful login: mainCaption + " [" + trimmed user name + "]".
QString mainCaption(const QString &productNo, const QString &username);

// The program's icon (our own drawing).
QIcon programIcon();

// The main window: menu bar, toolbars and the area of the screens' sub-windows.
class MainWindow final : public QMainWindow
{
    Q_OBJECT
public:
    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

    QMdiArea *mdiArea() const { return m_mdi; }

    // Opens the screen name in a sub-window, or brings the open one to the front in its normal
    // state, neither minimised nor maximised (runform). A command of the registry is run and
    // gives null.
    QWidget *runform(const QString &name);
    // The open screen of that name (case ignored), or null.
    QWidget *findScreen(const QString &name) const;
    // The screens in the order they were opened; null for windows that are not data screens.
    QList<ClosableScreen *> screensInOpenOrder() const;

    // The exit command: asks the changed screens from the last opened to the first; when none
    // stays changed, releases every screen and asks for the shutdown. False when cancelled.
    bool exitCommand();
    // Deletes every sub-window, the last opened first, without asking anything.
    void releaseAllScreens();

signals:
    // The exit command or the window's close went through: the run must end (main_exit).
    void shutdownRequested();

protected:
    // Closing the main window is the exit command: a screen that stays changed keeps it open.
    void closeEvent(QCloseEvent *event) override;

private:
    QList<QMdiSubWindow *> subWindowsInOpenOrder() const;

    QMdiArea *m_mdi = nullptr;
};

} // namespace frame
