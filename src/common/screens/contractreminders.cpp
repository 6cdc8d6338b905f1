#include "common/screens/contractreminders.h"

#include "common/cycles.h"
#include "common/messages.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>

namespace common {

QMdiSubWindow *openReminderWindow(QMdiArea *area, const QString &message)
{
    if (!area || message.isEmpty())
        return nullptr;
    auto *view = new QPlainTextEdit;
    view->setObjectName(QStringLiteral("contractReminders"));
    view->setReadOnly(true);
    QString shown = message;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    view->setPlainText(shown);
    QMdiSubWindow *window = area->addSubWindow(view);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowTitle(QStringLiteral("警告.TXT"));
    window->resize(640, 360);
    window->show();
    return window;
}

QMdiSubWindow *showContractReminders(QMdiArea *area, db::DataSession &session, const QString &folder,
                                     const QDate &today, bool allowed)
{
    if (!allowed)
        return nullptr;
    base::Result<ReminderRun> run = c_alarm(session, folder, today);
    if (!run.ok()) {
        (void)Alert(run.error());
        return nullptr;
    }
    if (!run.value().writeError.isEmpty())
        (void)Alert(run.value().writeError);
    return openReminderWindow(area, run.value().message);
}

} // namespace common
