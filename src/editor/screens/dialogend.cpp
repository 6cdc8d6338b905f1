/*
 * Ends editor dialogs and builds their answer buttons. An answer is stored as the form's tag
 * before closing, so it is in place when the close handlers run. The cancel button and Esc share
 * one callback, and closing goes through closeScreen, at once or from a zero timer.
 */
#include "editor/screens/dialogend.h"

#include "ui/mirelform.h"

#include <QBoxLayout>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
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

void addAnswerButtons(ui::Mirelform &form, QBoxLayout *column, std::function<void()> confirm,
                      std::function<void()> cancel)
{
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *ok = new QPushButton(QStringLiteral("確定(&O)"), form.body());
    ok->setObjectName(QStringLiteral("cmdOk"));
    ok->setDefault(true);
    auto *no = new QPushButton(QStringLiteral("取消(&X)"), form.body());
    no->setObjectName(QStringLiteral("cmdCancel"));
    QObject::connect(ok, &QPushButton::clicked, &form, confirm);
    QObject::connect(no, &QPushButton::clicked, &form, cancel);
    auto *esc = new QShortcut(QKeySequence(Qt::Key_Escape), &form);
    QObject::connect(esc, &QShortcut::activated, &form, cancel);
    buttons->addWidget(ok);
    buttons->addWidget(no);
    column->addLayout(buttons);
}

void closeScreenLater(ui::Mirelform &form)
{
    // The timer is bound to form and the pointer is guarded, so a form destroyed before the timer
    // fires is left alone.
    QPointer<ui::Mirelform> guard(&form);
    QTimer::singleShot(0, &form, [guard] {
        if (guard)
            closeScreen(*guard);
    });
}

} // namespace editor
