#include "frame/screens/modal.h"

#include "frame/screens/mainwindow.h"

#include <QApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace frame {

namespace {

QWidget *ownerWindow(QWidget *dialog)
{
    if (QWidget *parent = dialog->parentWidget())
        return parent->window();
    for (QWidget *w : QApplication::topLevelWidgets())
        if (qobject_cast<MainWindow *>(w) && w->isVisible())
            return w;
    return nullptr;
}

} // namespace

void placeOverOwner(QWidget *dialog)
{
    if (!dialog)
        return;
    dialog->adjustSize();
    QWidget *owner = ownerWindow(dialog);
    QScreen *screen = owner ? owner->screen() : dialog->screen();
    const QRect over = owner ? owner->frameGeometry() : screen ? screen->availableGeometry() : QRect();
    const QRect area = screen ? screen->availableGeometry().united(over) : over;
    QRect r = dialog->frameGeometry();
    r.moveCenter(over.center());
    if (!area.isEmpty()) {
        r.moveLeft(std::clamp(r.left(), area.left(), std::max(area.left(), area.right() - r.width() + 1)));
        r.moveTop(std::clamp(r.top(), area.top(), std::max(area.top(), area.bottom() - r.height() + 1)));
    }
    dialog->move(r.topLeft());
}

} // namespace frame
