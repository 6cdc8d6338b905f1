#pragma once

#include "common/prompt.h"

#include <memory>

class QMessageBox;
class QWidget;

// The program's prompter: modal boxes and file dialogs over the active window. Installed by
// the program at start; tests script common::ScriptedPrompter instead.
namespace ui {

class DialogPrompter final : public common::Prompter
{
public:
    common::Answer ask(const common::Prompt &prompt) override;
    QStringList choose(const common::FileChoice &choice) override;
    std::pair<bool, QString> typeText(const QString &caption, const QString &label,
                                      const QString &preset) override;
};

// The box DialogPrompter shows for prompt (icon, buttons, default and escape button), and the
// answer a closed box gives.
std::unique_ptr<QMessageBox> createMessageBox(const common::Prompt &prompt, QWidget *parent = nullptr);
common::Answer messageBoxAnswer(const QMessageBox &box, common::PromptKind kind);

} // namespace ui
