#pragma once

#include <QPointer>

#include <utility>

class QWidget;

namespace frame {

// Sizes dialog to its contents and centres it over its owner's window: its parent's window,
// else the program's main window, else the screen; it stays within the screen and the owner.
void placeOverOwner(QWidget *dialog);

// Runs dialog, a heap object, modally, centred over its owner (placeOverOwner); once it has closed hands it to afterClose and deletes
// it. When something else deleted the dialog while it waited (its parent closing), afterClose
// is skipped: nothing is deleted twice.
template<typename Dialog, typename AfterClose>
void runModal(Dialog *dialog, AfterClose &&afterClose)
{
    QPointer<Dialog> guard(dialog);
    placeOverOwner(dialog);
    dialog->exec();
    if (!guard)
        return;
    std::forward<AfterClose>(afterClose)(*guard);
    delete guard.data();
}

template<typename Dialog>
void runModal(Dialog *dialog)
{
    runModal(dialog, [](Dialog &) {});
}

} // namespace frame
