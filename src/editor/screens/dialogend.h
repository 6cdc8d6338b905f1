#pragma once

#include <QString>

namespace ui { class Mirelform; }

namespace editor {

// Closes form: its sub-window when it has one, else the form itself.
void closeScreen(ui::Mirelform &form);
// Ends a dialog with its reply: tag becomes the form's Tag, then the form closes.
void answerScreen(ui::Mirelform &form, const QString &tag);
// Closes form once control is back in the event loop (a form closing itself from its own
// handler).
void closeScreenLater(ui::Mirelform &form);

} // namespace editor
