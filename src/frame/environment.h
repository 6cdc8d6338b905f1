#pragma once

#include <QDateTime>
#include <QString>

#include <functional>

namespace frame {

// The font size of list and tree controls: 1152 / vertical dots per inch (12 at 96, 9.6 at 120).
// A dpi of 0 or less gives the 96-dpi size.
double oleFontSize(double dpiY);

// The vertical dots per inch of the active window's screen (the primary screen when none).
double GetScreenDPI();

// The shared temporary root: systemTemp with a separator added when it lacks one, then "RE50/".
QString tempRoot(const QString &systemTemp);

// This running copy's own temporary folder below the shared root: tempRoot + the process id +
// "/". Removing it at exit never touches the files of another running copy; a folder left by
// a crashed copy with the same id can only be stale, and is reused and removed with ours.
QString runTempDir(const QString &systemTemp, qint64 pid);

// The temporary root of this user, made when missing and ending with "/": tempRoot(systemTemp),
// readable and writable by its owner only (0700, set again when it was looser). When that
// folder exists but belongs to another user of the machine (or is not a plain folder), the
// per-user name "RE50-<user id>/" beside it is used instead, under the same rule, so that no
// user can read, replace or remove another's temporary files. Empty when no such folder can be
// had.
QString ownTempRoot(const QString &systemTemp);

// Creates this copy's temporary folder runDir (readable by its user only) below its root; a root
// made here is readable and writable by its owner only. False when runDir could not be made.
[[nodiscard]] bool makeRunTempDir(const QString &runDir);

// True while a process with this id runs.
bool processRunning(qint64 pid);

// Removes the folders below root that are named by the id of a process that no longer runs
// (left by copies that ended without cleaning up); other entries stay. Returns how many went.
int removeStaleRunFolders(const QString &root, const std::function<bool(qint64)> &isRunning = processRunning);

// The program folder: exeDir when files can be created in it, otherwise fallbackDir (created
// when missing). Both results end with a separator.
QString programFolder(const QString &exeDir, const QString &fallbackDir);

// The folder of this user's own files (the last login name, window places, list layouts, the
// export folder memory): configDir, or ~/.config/RE50 when that is empty; created when missing,
// ending with a separator. Two users of one machine never share it, and the program folder is
// never written.
QString userFolder(const QString &configDir);

// Appends "<date time> GhostScriptExe=<gsExe>" on a new line of appdir/debug.txt, only when
// that file exists. Returns true when a line was written.
bool appendDebugEntry(const QString &appdir, const QDateTime &now, const QString &gsExe);

// Deletes folder with every file and sub-folder, read-only ones included. True when it is gone
// (or never existed).
[[nodiscard]] bool removeTree(const QString &folder);

// Records a failure the program does not show the user (a best-effort step such as removing a
// temporary folder): a line "<date time> <text>" in debug.txt of the program folder when that
// file exists (else in the one of the run's user folder), and always on the standard error.
void recordFailure(const QString &text);

// Removes a temporary folder of our own; a failure is recorded, never shown.
void removeTemporaryTree(const QString &folder);

// Where the run keeps its files.
struct StartupOptions
{
    QString exeDir;          // the executable's folder: the program folder, only read
    QString configDir;       // the user's configuration folder: the user's own files
    QString systemTemp;      // the system temporary folder
    qint64 pid = 0;          // the running copy's process id
};

// Options of this process: executable folder, the user's configuration folder of the program
// (QStandardPaths::AppConfigLocation), temporary folder, pid.
StartupOptions currentOptions();

// The program folder of the run (set by the application object while it lives), or of this
// process (its executable's folder) when none is set. Only read: the template archives, the
// add-on program, debug.txt.
QString appdir();
// Sets the run's program folder; an empty one goes back to this process's.
void setAppdir(const QString &folder);

// The user's own folder of the run (set by the application object while it lives), or
// userFolder() of this process's configuration folder when none is set: re50.ini, the list and
// grid layouts, last_user.ini, bkup_dir.ini.
QString userdir();
// Sets the run's user folder; an empty one goes back to this process's.
void setUserdir(const QString &folder);

} // namespace frame
