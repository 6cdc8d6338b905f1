#include "ui/progressdisplay.h"

#include <QApplication>
#include <QCloseEvent>
#include <QProgressDialog>

namespace ui {

namespace {

// Esc and the close button stop only a job that can stop; the box never closes by itself.
class JobBox final : public QProgressDialog
{
public:
    JobBox(const QString &caption, bool cancellable, QWidget *parent)
        : QProgressDialog(caption, QString(), 0, 0, parent), m_cancellable(cancellable)
    {
        if (cancellable)
            setCancelButtonText(QStringLiteral("取消"));
        else
            setCancelButton(nullptr);
    }
    void reject() override
    {
        if (m_cancellable)
            emit canceled();
    }

protected:
    void closeEvent(QCloseEvent *e) override
    {
        e->ignore();
        reject();
    }

private:
    bool m_cancellable;
};

} // namespace

DialogProgressDisplay::~DialogProgressDisplay()
{
    delete m_dialog.data();
}

void DialogProgressDisplay::begin(const QString &caption, bool cancellable, common::CancelFlag &flag)
{
    end();
    auto *d = new JobBox(caption, cancellable, QApplication::activeWindow());
    d->setWindowModality(Qt::ApplicationModal);
    d->setWindowFlags(d->windowFlags() & ~(Qt::WindowContextHelpButtonHint | Qt::WindowCloseButtonHint));
    d->setMinimumDuration(0);
    d->setAutoClose(false);
    d->setAutoReset(false);
    // The box stays up until the job has really stopped.
    QObject::disconnect(d, &QProgressDialog::canceled, d, &QProgressDialog::cancel);
    QObject::connect(d, &QProgressDialog::canceled, d, [&flag, d] {
        if (flag.requested())
            return;
        flag.request();
        d->setLabelText(d->labelText() + QStringLiteral("\n停止中…"));
    });
    m_dialog = d;
    d->show();
}

void DialogProgressDisplay::update(const QString &text)
{
    if (m_dialog)
        m_dialog->setLabelText(text);
}

void DialogProgressDisplay::end()
{
    if (m_dialog) {
        m_dialog->hide();
        m_dialog->deleteLater();
        m_dialog = nullptr;
    }
}

} // namespace ui
