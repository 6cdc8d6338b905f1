#include "ui/screenhost.h"

#include "frame/screens/mainwindow.h"
#include "frame/screens/screenregistry.h"
#include "ui/mirelform.h"

#include <QLayout>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTimer>

#include <algorithm>

namespace ui {

namespace {

QPointer<frame::MainWindow> &windowSlot()
{
    static QPointer<frame::MainWindow> window;
    return window;
}

QList<QPointer<Mirelform>> &modalStack()
{
    static QList<QPointer<Mirelform>> stack;
    return stack;
}

std::function<void()> &menuInstaller()
{
    static std::function<void()> installer;
    return installer;
}

} // namespace

void setScreenWindow(frame::MainWindow *window)
{
    windowSlot() = window;
}

frame::MainWindow *screenWindow()
{
    return windowSlot().data();
}

QMdiArea *screenArea()
{
    return screenWindow() ? screenWindow()->mdiArea() : nullptr;
}

QWidget *findScreen(const QString &name)
{
    return screenWindow() ? screenWindow()->findScreen(name) : nullptr;
}

QMdiSubWindow *showScreen(QWidget *screen)
{
    QMdiArea *area = screenArea();
    if (!area || !screen)
        return nullptr;
    // The sub-window takes the size the screen was given, not its (often empty) size hint.
    const bool sized = screen->testAttribute(Qt::WA_Resized);
    const QSize design = screen->size();
    Qt::WindowFlags flags;
    if (auto *form = qobject_cast<Mirelform *>(screen); form && !form->minMaxButtons())
        flags = Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                | Qt::WindowCloseButtonHint;
    QMdiSubWindow *sub = area->addSubWindow(screen, flags);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    if (sized) {
        sub->resize(design + sub->size() - sub->contentsRect().size());
    } else {
        // The size hint in the area's font, which the screen has only now.
        screen->ensurePolished();
        sub->adjustSize();
    }
    keepInArea(sub);   // before the screen loads, which fixes the size of a screen that has one
    sub->show();
    keepInArea(sub);
    // Once the main window has laid out its bars, the area may have become smaller.
    QTimer::singleShot(0, sub, [sub] { keepInArea(sub); });
    return sub;
}

void keepInArea(QMdiSubWindow *sub)
{
    QMdiArea *area = sub ? sub->mdiArea() : nullptr;
    if (!area)
        return;
    // Bars added to the main window a moment ago take their room first.
    if (QLayout *frameLayout = area->window()->layout())
        frameLayout->activate();
    const QSize room = area->viewport()->size();
    if (room.isEmpty())
        return;
    const QSize size = sub->size().boundedTo(room).expandedTo(sub->minimumSize());
    if (size != sub->size())
        sub->resize(size);
    const int x = std::clamp(sub->x(), 0, std::max(0, room.width() - sub->width()));
    const int y = std::clamp(sub->y(), 0, std::max(0, room.height() - sub->height()));
    if (QPoint(x, y) != sub->pos())
        sub->move(x, y);
}

QWidget *openScreen(const QString &name)
{
    if (!screenArea())
        return nullptr;
    QWidget *screen = frame::ScreenRegistry::instance().create(name);
    showScreen(screen);
    return screen;
}

QWidget *runform(const QString &name)
{
    if (QWidget *open = findScreen(name)) {
        if (auto *sub = qobject_cast<QMdiSubWindow *>(open->parentWidget())) {
            sub->showNormal();
            screenArea()->setActiveSubWindow(sub);
            sub->raise();
        }
        return open;
    }
    return openScreen(name);
}

QList<Mirelform *> modalScreens()
{
    QList<Mirelform *> out;
    for (const QPointer<Mirelform> &m : modalStack())
        if (m)
            out << m.data();
    return out;
}

void enterModal(Mirelform *screen)
{
    modalStack().append(screen);
}

void leaveModal(Mirelform *screen)
{
    modalStack().removeIf([screen](const QPointer<Mirelform> &m) { return !m || m.data() == screen; });
}

Mirelform *activeScreen()
{
    const QList<Mirelform *> modal = modalScreens();
    if (!modal.isEmpty())
        return modal.last();
    QMdiArea *area = screenArea();
    QMdiSubWindow *sub = area ? area->currentSubWindow() : nullptr;
    if (!sub && area) {
        // A dialog that closed can leave the work area with no current window although a
        // screen still stands on top: the last one activated that is still shown acts.
        const QList<QMdiSubWindow *> history = area->subWindowList(QMdiArea::ActivationHistoryOrder);
        for (auto it = history.crbegin(); it != history.crend() && !sub; ++it)
            if ((*it)->isVisible() && !(*it)->isMinimized())
                sub = *it;
    }
    return sub ? qobject_cast<Mirelform *>(sub->widget()) : nullptr;
}

QString doModal(const QString &name)
{
    auto *form = qobject_cast<Mirelform *>(openScreen(name));
    return form ? form->exec() : QString();
}

void setMenuInstaller(std::function<void()> installer)
{
    menuInstaller() = std::move(installer);
}

void reinstallMenu()
{
    if (menuInstaller())
        menuInstaller()();
}

} // namespace ui
