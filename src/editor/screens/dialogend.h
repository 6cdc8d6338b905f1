#pragma once

#include <QString>

#include <functional>

class QBoxLayout;
namespace ui { class Mirelform; }

namespace editor {

// Closes form: its sub-window when it has one, else the form itself.
void closeScreen(ui::Mirelform &form);
// Ends a dialog with its reply: tag becomes the form's Tag, then the form closes.
void answerScreen(ui::Mirelform &form, const QString &tag);
// Adds the row of "確定(&O)" (the default button, object name cmdOk) and "取消(&X)" (cmdCancel),
// right-aligned, to column; Esc on form cancels too.
void addAnswerButtons(ui::Mirelform &form, QBoxLayout *column, std::function<void()> confirm,
                      std::function<void()> cancel);
// Closes form once control is back in the event loop (a form closing itself from its own
// handler).
void closeScreenLater(ui::Mirelform &form);

} // namespace editor
