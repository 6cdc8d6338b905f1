#pragma once

#include <QPointer>

#include <utility>

namespace frame {

// Runs dialog, a heap object, modally; once it has closed hands it to afterClose and deletes
// it. When something else deleted the dialog while it waited (its parent closing), afterClose
// is skipped: nothing is deleted twice.
template<typename Dialog, typename AfterClose>
void runModal(Dialog *dialog, AfterClose &&afterClose)
{
    QPointer<Dialog> guard(dialog);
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
