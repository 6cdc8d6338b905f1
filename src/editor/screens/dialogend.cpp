#include "editor/screens/dialogend.h"

#include "ui/mirelform.h"

#include <QMdiSubWindow>
#include <QPointer>
#include <QTimer>

namespace editor {

void closeScreen(ui::Mirelform &form)
{
    if (QMdiSubWindow *sub = form.subWindow())
        sub->close();
    else
        form.close();
}

void answerScreen(ui::Mirelform &form, const QString &tag)
{
    form.setTag(tag);
    closeScreen(form);
}

void closeScreenLater(ui::Mirelform &form)
{
    QPointer<ui::Mirelform> guard(&form);
    QTimer::singleShot(0, &form, [guard] {
        if (guard)
            closeScreen(*guard);
    });
}

} // namespace editor
