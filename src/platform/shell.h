#pragma once

#include <QString>
#include <QStringList>

namespace platform {

// The desktop's program and arguments that open target (a file, or a web or mail address):
// on Linux "xdg-open" with the absolute file path or the address as its one argument.
// Empty program when target is empty.
struct OpenCommand
{
    QString program;
    QStringList arguments;
};
[[nodiscard]] OpenCommand openCommand(const QString &target);

// Opens a document with its associated program, or an address in the web browser, without
// waiting. False when nothing could be started (or target is empty or a missing file).
[[nodiscard]] bool openWithDesktop(const QString &target);

// The operating system's name of the logged-in user.
[[nodiscard]] QString osUserName();

// The user's documents folder (created when missing).
[[nodiscard]] QString documentsFolder();

// folder itself when files can be created in it, else the user's application-data folder of the
// program (created). For files the program keeps beside itself (re50.ini, smtp.ini, ...).
[[nodiscard]] QString writableProgramFolder(const QString &folder);

// True when a file can be created in folder (tried, not guessed from permission bits).
[[nodiscard]] bool isWritableFolder(const QString &folder);

// A new, empty temporary folder of this running copy below the system's temporary folder and
// "RE50/", ending with "/"; two copies of the program never share one. Empty when it cannot be made.
// The caller removes it at shutdown.
[[nodiscard]] QString createRunTempFolder();

// Read-only attribute: on Linux no write permission for anyone.
[[nodiscard]] bool isReadOnly(const QString &path);
[[nodiscard]] bool setReadOnly(const QString &path, bool readOnly);
// Clears the hidden and read-only attributes so the file can be replaced or deleted. Linux has no
// hidden attribute (a leading dot is part of the name), so only the read-only one is cleared there.
[[nodiscard]] bool clearHiddenAndReadOnly(const QString &path);

} // namespace platform
