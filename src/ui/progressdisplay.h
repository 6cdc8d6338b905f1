#pragma once

#include "common/background.h"

#include <QPointer>
#include <QProgressDialog>

// The program's progress display: a modal box over the active window with the job's caption,
// a moving bar and, when the job can stop, a "取消" button (Esc too).
namespace ui {

class DialogProgressDisplay final : public common::ProgressDisplay
{
public:
    ~DialogProgressDisplay() override;
    void begin(const QString &caption, bool cancellable, common::CancelFlag &flag) override;
    void update(const QString &text) override;
    void end() override;

    // The box while a job runs; null otherwise.
    QProgressDialog *dialog() const { return m_dialog.data(); }

private:
    QPointer<QProgressDialog> m_dialog;
};

} // namespace ui
