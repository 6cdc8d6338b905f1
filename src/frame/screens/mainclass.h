#pragma once

#include "frame/compaction.h"
#include "frame/environment.h"

#include <QEventLoop>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

namespace frame {

class MainWindow;

// The steps of start-up, run and shutdown that other parts of the program provide. An empty
// hook is skipped; the defaults of defaultHooks() stand in until those parts exist.
struct StartupHooks
{
    std::function<void()> checkDir;                  // folders, archives, data-folder check
    std::function<void()> removeLeaveUser;           // accounts of employees who have left
    std::function<void(MainWindow &)> showSplash;
    std::function<QString()> gsExe;                  // path of the PDF converter's library
    std::function<void()> deleteClipFiles;           // empties the test-item clipboard
    std::function<bool()> login;                     // false: the login was cancelled
    std::function<void(MainWindow &)> installMenu;
    std::function<void(MainWindow &)> openToolbar;
    std::function<void(MainWindow &)> openCaseManager;
    std::function<void(const QString &program)> runAddOn;  // the add-on program found in appdir
    std::function<void()> contractReminders;
    std::function<void()> closeAllTables;            // every open table of every session
    std::function<std::unique_ptr<TableMaintenance>()> tableMaintenance;
};

// The hooks of the parts built so far: the splash window, the PDF converter's path, the system
// user logged in without rights, the case manager through the screen registry, the engine's
// compaction.
StartupHooks defaultHooks();

// The login while no login screen exists: rights not enforced, the system user name.
bool loginWithoutRights();

// The application object: Init sets up folders and screens, Run shows the main screens and
// runs the event loop, Destroy (once, at the latest when the object is released) releases the
// screens, compacts the data folder weekly and deletes the temporary folder.
class MainClass final : public QObject
{
    Q_OBJECT
public:
    MainClass(MainWindow &window, const StartupOptions &options, StartupHooks hooks);
    ~MainClass() override;

    void Init();
    bool Login();
    // Returns when the event loop has ended (exit command or main_exit).
    void Run();
    void Destroy();

    // Ends the run: releases every screen, ends the event loop, removes the shutdown handler.
    // It never stops for a changed screen. Installed by Init for the main window's close, the
    // session manager's end of session and, on Unix, SIGTERM and SIGHUP.
    void main_exit();

    // The program folder (ending in a separator): the executable's folder, which holds the
    // template archives, the add-on program and debug.txt; the program never writes into it
    // except debug.txt, and only when the user has made that file.
    QString appdir() const { return m_appdir; }
    // The user's own folder (ending in a separator, see frame::userFolder): re50.ini, the .set
    // and grid layouts, last_user.ini, bkup_dir.ini; debug.txt there when the program folder
    // has none.
    QString userdir() const { return m_userdir; }
    // The application object of the run; null before it is made and after it is released.
    static MainClass *instance();
    bool destroyed() const { return m_destroyed; }
    const CompactionResult &lastCompaction() const { return m_compaction; }

private:
    void installShutdownHandler();
    void removeShutdownHandler();

    MainWindow &m_window;
    StartupOptions m_options;
    StartupHooks m_hooks;
    QString m_appdir;
    QString m_userdir;
    QString m_startFolder;
    QEventLoop m_loop;
    bool m_exitRequested = false;
    bool m_destroyed = false;
    CompactionResult m_compaction;
    QList<QMetaObject::Connection> m_shutdownHandler;
    struct SignalHandler;
    std::unique_ptr<SignalHandler> m_signals;
};

// The entry point: declares the program-wide state and properties, creates TempDir, builds
// the main window and the application object, logs in, runs, and releases the object (so
// Destroy runs also after a cancelled login). Returns the program's exit code.
int runProgram(const StartupOptions &options, StartupHooks hooks);

} // namespace frame
