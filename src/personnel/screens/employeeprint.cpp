/*
 * Turns the report layout stems into radio buttons and passes button presses on to the form in
 * mainform. A stem serves both as caption and, with ".frx" added, as layout file name. Presses of
 * the print, preview and PDF buttons go through send, which calls the opener's report_x and then
 * refreshes the PDF button. From the keyboard, Enter takes the preview path and Esc closes the
 * dialog.
 */
#include "personnel/screens/employeeprint.h"

#include "common/screens/printdialog.h"
#include "frame/globals.h"
#include "personnel/employees.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace personnel {

employee_print::employee_print(QWidget *parent) : ui::Mirelform(QStringLiteral("EMPLOYEE_PRINT"), parent)
{
    setObjectName(QStringLiteral("employee_print"));
    setWindowTitle(QStringLiteral("列印"));
    toolbarcontrolstring = QStringLiteral("|PRTS");
    setMinMaxButtons(false);
    setSizable(false);
    auto *outer = new QVBoxLayout(body());
    auto *group = new QButtonGroup(this);
    for (const QString &stem : employeeLayoutStems()) {
        auto *o = new QRadioButton(stem, body());
        // The name is built before the append, so the first option is opt_1 while choose() and
        // option() count from 0.
        o->setObjectName(QStringLiteral("opt_") + QString::number(m_options.size() + 1));
        group->addButton(o);
        outer->addWidget(o);
        m_options.append(o);
    }
    // Needs at least one stem, since first() must not be called on an empty list.
    m_options.first()->setChecked(true);
    auto *buttons = new QHBoxLayout;
    const auto make = [this, buttons](const char *name, const QString &caption) {
        auto *b = new QPushButton(caption, body());
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        buttons->addWidget(b);
        return b;
    };
    m_printButton = make("Command_Print", QStringLiteral("列印 &P"));
    m_previewButton = make("Command_Preview", QStringLiteral("預覽 &V"));
    m_pdfButton = make("Command_PDF", QStringLiteral("產生 P&DF"));
    m_cancelButton = make("BtnAbort", QStringLiteral("取消列印 &X"));
    m_previewButton->setDefault(true);
    common::onRightPress(m_previewButton, [this] { send(common::kModifyWord); });
    outer->addLayout(buttons);
    connect(m_printButton, &QPushButton::clicked, this, [this] { send(common::kPrintWord); });
    connect(m_previewButton, &QPushButton::clicked, this, [this] { send(common::kPreviewWord); });
    connect(m_pdfButton, &QPushButton::clicked, this, [this] { send(common::kPdfWord); });
    connect(m_cancelButton, &QPushButton::clicked, this, &employee_print::closeDialog);
    // Has to follow the creation of the buttons, because refresh() dereferences m_pdfButton.
    refresh();
}

QString employee_print::layoutFile() const
{
    for (QRadioButton *o : m_options)
        if (o->isChecked())
            return o->text() + QStringLiteral(".frx");
    return m_options.first()->text() + QStringLiteral(".frx");
}

void employee_print::choose(int list)
{
    // An index outside the list gives null, so choose(3) with three options leaves the choice as
    // it was.
    if (QRadioButton *o = m_options.value(list))
        o->setChecked(true);
}

void employee_print::refresh()
{
    ui::Mirelform::refresh();
    m_pdfButton->setEnabled(!frame::properties().GhostScriptExe.isEmpty());
}

void employee_print::send(const char *word)
{
    // The dialog may be destroyed while report_x runs; the pointer then turns null and refresh()
    // is not called on a dead object.
    const QPointer<employee_print> self(this);
    // A null mainform, or one that is no PrintOpener, makes the cast null and nothing is sent.
    if (auto *opener = dynamic_cast<common::PrintOpener *>(mainform.data()))
        opener->report_x(QString::fromLatin1(word), layoutFile(), this);
    if (self)
        refresh();
}

void employee_print::closeDialog()
{
    if (QMdiSubWindow *w = subWindow())
        w->close();
    else
        close();
}

void employee_print::formKeyPress(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        closeDialog();
        return;
    }
    // Clicks the preview button whichever option is chosen, and does not pass the key on to the
    // base class.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        m_previewButton->click();
        return;
    }
    ui::Mirelform::formKeyPress(event);
}

} // namespace personnel
