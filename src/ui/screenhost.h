#pragma once

#include <QList>
#include <QString>

#include <functional>

class QMdiArea;
class QMdiSubWindow;
class QWidget;

namespace frame {
class MainWindow;
}

// Where the screens live: the sub-windows of the main window's MDI area. Opening a screen by
// name goes through frame's screen registry; names compare without regard to case.
namespace ui {

class Mirelform;

// The main window whose MDI area holds the screens (not owned); null when there is none.
void setScreenWindow(frame::MainWindow *window);
frame::MainWindow *screenWindow();
QMdiArea *screenArea();

// The open screen of that name (case ignored), or null.
QWidget *findScreen(const QString &name);
// Puts screen (a new window) into a sub-window of the MDI area that deletes itself when it
// closes, and shows it (without minimise and maximise buttons for a Mirelform that has none).
// Null when there is no MDI area (the screen is then left alone).
QMdiSubWindow *showScreen(QWidget *screen);
// Makes the sub-window no larger than the MDI area's visible part (its screen scrolls what does
// not fit) and moves it so that it lies inside it.
void keepInArea(QMdiSubWindow *sub);
// A new screen of that name from the registry, shown in a sub-window; null without an MDI area.
// A command of the registry is run and gives null.
QWidget *openScreen(const QString &name);
// runform: brings the open screen of that name to the front in its normal state (neither
// minimised nor maximised), or opens it. Returns the screen.
QWidget *runform(const QString &name);

// The screen the toolbar and the menu act on: the innermost running modal screen, otherwise
// the current sub-window's screen when it is a Mirelform; null when there is none.
Mirelform *activeScreen();

// The running modal screens, innermost last. Mirelform::exec enters and leaves it.
QList<Mirelform *> modalScreens();
void enterModal(Mirelform *screen);
void leaveModal(Mirelform *screen);

// Opens the screen name and, when it is a Mirelform, waits for it as a modal screen and
// returns its Tag (empty: cancelled). Any other window is shown and gives an empty text.
QString doModal(const QString &name);

// The installer of the main menu, which a modal screen runs again when it receives the focus.
void setMenuInstaller(std::function<void()> installer);
// Runs the installer; any failure of it is ignored.
void reinstallMenu();

} // namespace ui
