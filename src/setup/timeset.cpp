#include "setup/timeset.h"

#include "common/messages.h"
#include "frame/globals.h"
#include "frame/rights.h"
#include "setup/checkdir.h"
#include "setup/fieldbinder.h"
#include "setup/sysset.h"
#include "setup/updsystem.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>

namespace setup {

QString storedClockTime(const QString &shown)
{
    QString digits;
    for (const QChar c : shown) {
        if (c.isDigit())
            digits.append(c);
    }
    return digits;
}

TimeSet::TimeSet(db::Table *system, QWidget *parent) : ui::Mirelform(QStringLiteral("time_set"), parent)
{
    build(system);
}

TimeSet::TimeSet(const QString &tablesDir, QWidget *parent) : ui::Mirelform(QStringLiteral("time_set"), parent)
{
    QString err;
    db::Table *system = session().open(systemTablePath(tablesDir), QStringLiteral("system"), &err);
    if (!system)
        common::Alert(err);
    build(system);
}

TimeSet::~TimeSet()
{
    m_binder->commitAll();
}

void TimeSet::build(db::Table *system)
{
    setWindowTitle(QStringLiteral("上班時間設定"));
    setMinMaxButtons(false);
    m_binder = new FieldBinder(system, this);
    auto *grid = new QGridLayout(body());
    const struct
    {
        const char *caption;
        const char *from;
        const char *to;
    } lines[] = {{"上班時間 :", "ntime_b", "ntime_e"}, {"午休時間 :", "btime_b", "btime_e"}};
    int row = 0;
    for (const auto &line : lines) {
        grid->addWidget(new QLabel(QString::fromUtf8(line.caption), body()), row, 0);
        int column = 1;
        for (const char *field : {line.from, line.to}) {
            if (column == 2)
                grid->addWidget(new QLabel(QStringLiteral("～"), body()), row, column++);
            auto *edit = new QLineEdit(body());
            edit->setObjectName(QString::fromLatin1(field));
            edit->setInputMask(QStringLiteral("99:99"));
            edit->installEventFilter(this);
            grid->addWidget(edit, row, column++);
            m_binder->bindText(edit, edit->objectName(), storedClockTime);
        }
        ++row;
    }
    m_editable = system && frame::UserAvalible(14, true);
    m_binder->load();
    m_binder->setReadOnly(!m_editable);
}

QLineEdit *TimeSet::box(const QString &field) const
{
    return findChild<QLineEdit *>(field);
}

bool TimeSet::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusIn) {
        if (auto *edit = qobject_cast<QLineEdit *>(watched))
            QTimer::singleShot(0, edit, &QLineEdit::selectAll);   // after the click has placed the cursor
    }
    return ui::Mirelform::eventFilter(watched, event);
}

void TimeSet::closeEvent(QCloseEvent *event)
{
    m_binder->commitAll();
    ui::Mirelform::closeEvent(event);
}

void time_set(db::Table &system, QWidget *parent)
{
    runModal(new TimeSet(&system, parent));
}

} // namespace setup
