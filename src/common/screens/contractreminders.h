#pragma once

#include <QDate>
#include <QString>

class QMdiArea;
class QMdiSubWindow;

namespace db { class DataSession; }

namespace common {

// The contract reminders of the start: runs c_alarm over the data session (customer and
// contract of the lookup data folder) with the reminder file in folder and, when there is
// something to remind, shows the message in a read-only text window of area that the user
// closes (nothing waits for it). Without allowed (the user lacks the right) nothing happens.
// A failure to read the tables or to write the file is reported once through the prompter;
// the window still shows the reminders. The window, or null when none is shown.
QMdiSubWindow *showContractReminders(QMdiArea *area, db::DataSession &session, const QString &folder,
                                     const QDate &today, bool allowed);

// The window of a reminder message: each carriage return shown as a line break.
QMdiSubWindow *openReminderWindow(QMdiArea *area, const QString &message);

} // namespace common
