#include "report/escapewatch.h"

#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>

namespace report {

EscapeWatch::EscapeWatch(QObject *parent) : QObject(parent)
{
    if (QCoreApplication *app = QCoreApplication::instance())
        app->installEventFilter(this);
}

EscapeWatch::~EscapeWatch()
{
    if (QCoreApplication *app = QCoreApplication::instance())
        app->removeEventFilter(this);
}

bool EscapeWatch::poll()
{
    if (!m_pressed && QCoreApplication::instance())
        QCoreApplication::processEvents(QEventLoop::ExcludeSocketNotifiers);
    return m_pressed;
}

std::function<bool()> EscapeWatch::canceller()
{
    return [this] { return poll(); };
}

bool EscapeWatch::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type t = event->type();
    if ((t == QEvent::KeyPress || t == QEvent::ShortcutOverride)
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
        if (t == QEvent::KeyPress)
            m_pressed = true;
        else
            event->accept(); // no shortcut of the screen underneath takes the key
        return true;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace report
