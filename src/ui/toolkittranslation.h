#pragma once

#include <QString>

class QCoreApplication;
class QTranslator;

namespace ui {

// The file of the toolkit's own Traditional Chinese texts (standard buttons, message boxes, file
// and folder dialogs) in the toolkit's translation folder; the file need not exist.
QString toolkitTranslationFile();

// Loads that file and installs it on app, which owns the translator from then on. Null when the
// file is missing or unreadable: the toolkit's texts then stay in English, which is no failure.
QTranslator *installToolkitTranslation(QCoreApplication &app);

} // namespace ui
