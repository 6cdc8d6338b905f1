/*
 * Offers three report choices and four buttons, and passes the pressed button's print word to the
 * opener along with the layout name of the checked choice. No printing happens here: send() calls
 * the opener's report_x and then brings the buttons up to date. Escape and the cancel button share
 * one way of closing.
 */
#include "fieldwork/screens/timecodeprint.h"

#include "common/screens/printdialog.h"
#include "fieldwork/worktimeprint.h"
#include "frame/globals.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace fieldwork {

co_timecode_print_s::co_timecode_print_s(QWidget *opener, QWidget *parent)
    : ui::Mirelform(QStringLiteral("co_timecode_print_s"), parent)
{
    mainform = opener;
    setWindowTitle(QStringLiteral("工時報表 列印"));
    toolbarcontrolstring = QStringLiteral("|PRTS");
    setMinMaxButtons(false);
    setSizable(false);
    auto *outer = new QVBoxLayout(body());
    auto *group = new QButtonGroup(this);
    // This order fixes the index that choose() takes: 0 Employee, 1 ByEmployee, 2 ByCase.
    for (const DailyReport r : {DailyReport::Employee, DailyReport::ByEmployee, DailyReport::ByCase}) {
        auto *o = new QRadioButton(dailyLayoutName(r), body());
        group->addButton(o);
        outer->addWidget(o);
        m_options.append(o);
    }
    m_options.first()->setChecked(true);
    auto *buttons = new QHBoxLayout;
    const auto make = [this, buttons](const QString &caption) {
        auto *b = new QPushButton(caption, body());
        b->setAutoDefault(false);
        buttons->addWidget(b);
        return b;
    };
    m_preview = make(QStringLiteral("預覽 &V"));
    m_print = make(QStringLiteral("列印 &P"));
    m_pdf = make(QStringLiteral("產生 P&DF"));
    m_cancel = make(QStringLiteral("取消列印 &X"));
    m_preview->setDefault(true);
    common::onRightPress(m_preview, [this] { send(common::kModifyWord); });
    outer->addLayout(buttons);
    connect(m_print, &QPushButton::clicked, this, [this] { send(common::kPrintWord); });
    connect(m_preview, &QPushButton::clicked, this, [this] { send(common::kPreviewWord); });
    connect(m_pdf, &QPushButton::clicked, this, [this] { send(common::kPdfWord); });
    connect(m_cancel, &QPushButton::clicked, this, &co_timecode_print_s::closeDialog);
    refresh();
}

QString co_timecode_print_s::layoutFile() const
{
    // The caption doubles as the file name, so it must stay equal to dailyLayoutName for report_x
    // to recognise the report.
    for (QRadioButton *o : m_options)
        if (o->isChecked())
            return o->text() + QStringLiteral(".layout");
    return m_options.first()->text() + QStringLiteral(".layout");
}

void co_timecode_print_s::choose(int i)
{
    // value() gives null for an index outside the list, which leaves the choice as it was.
    if (QRadioButton *o = m_options.value(i))
        o->setChecked(true);
}

void co_timecode_print_s::refresh()
{
    ui::Mirelform::refresh();
    // PDF output depends on the GhostScriptExe setting, read again on each refresh.
    m_pdf->setEnabled(!frame::properties().GhostScriptExe.isEmpty());
}

void co_timecode_print_s::send(const char *word)
{
    // The form may be destroyed during report_x; the guarded pointer then turns null and refresh()
    // is skipped.
    const QPointer<co_timecode_print_s> self(this);
    if (auto *opener = dynamic_cast<common::PrintOpener *>(mainform.data()))
        opener->report_x(QString::fromLatin1(word), layoutFile(), this);
    if (self)
        refresh();
}

void co_timecode_print_s::closeDialog()
{
    // Inside an MDI area the surrounding subwindow has to close, not just its content.
    if (QMdiSubWindow *w = subWindow())
        w->close();
    else
        close();
}

void co_timecode_print_s::formKeyPress(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        closeDialog();
        return;
    }
    ui::Mirelform::formKeyPress(event);
}

} // namespace fieldwork
