#pragma once

#include "base/result.h"
#include "frame/globals.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>
#include <memory>

namespace platform {
class Ghostscript;
class SettingsStore;
}

namespace frame {
struct StartupHooks;
class ScreenRegistry;
}

namespace setup {

// Where the folder values live: the program key of the settings store, or a stand-in.
class FolderStore
{
public:
    virtual ~FolderStore() = default;
    // The stored text of name; empty when it is missing.
    virtual QString value(const QString &name) const = 0;
    // Stores text under name; false when it could not be stored (reason in lastError()).
    virtual bool setValue(const QString &name, const QString &text) = 0;
    virtual QString lastError() const = 0;
};

// A FolderStore over a platform settings store (not owned unless made by the path constructor).
class SettingsFolderStore final : public FolderStore
{
public:
    explicit SettingsFolderStore(platform::SettingsStore &store);
    // The INI file at iniPath (tests, portable installations).
    explicit SettingsFolderStore(const QString &iniPath);
    ~SettingsFolderStore() override;

    QString value(const QString &name) const override;
    bool setValue(const QString &name, const QString &text) override;
    QString lastError() const override;

private:
    std::unique_ptr<platform::SettingsStore> m_owned;
    platform::SettingsStore *m_store;
};

// One configured folder: its value name (also the application property's name), the folder
// name below the default root (empty: no default), and whether a missing folder is created.
struct FolderValue
{
    QString name;
    QString defaultLeaf;
    bool create = true;
    QString frame::AppProperties::*property = nullptr;
};

// The nine folder values in the order CheckDir sets them up.
const QList<FolderValue> &folderValues();
// The entry of name (case-insensitive), null when it is not a folder value.
const FolderValue *folderValue(const QString &name);

// The default of a folder: "C:\RE50\<leaf>\" on Windows, "~/RE50/<leaf>/" elsewhere.
QString defaultFolder(const QString &leaf);

// A template archive shipped beside the program and the folder it is unpacked into.
struct ShippedArchive
{
    QString archive;        // "Reports.zip"
    QString versionFile;    // "REPORTS.VER", in the target folder and beside the archive
    QString version;        // the version text used when no version file ships beside the archive
    QString folderValue;    // "ReportsDir"
};
const QList<ShippedArchive> &shippedArchives();

// The check and upgrade of the data folder; called with the data folder and the data version.
// A failure has been shown by the check itself; CheckDir only counts it.
using DataFolderCheck = std::function<base::Status(const QString &tablesDir, const QDate &version)>;

// What CheckDir works with. Empty members take the program's own: the settings store of the
// program key, the executable's folder, frame::properties(), frame::CheckDbf.
struct FolderEnvironment
{
    FolderStore *store = nullptr;
    QString programDir;                         // holds the archives, version files and qx.ini
    frame::AppProperties *properties = nullptr;
    DataFolderCheck checkDbf;
    std::function<void()> checkDir2;            // the add-on program's folder procedure, if any
};

// The program-wide environment (all members empty until replaced); the parts that are empty
// are filled in by resolved().
FolderEnvironment &folderEnvironment();
FolderEnvironment resolved(const FolderEnvironment &env);

// The program key of the running program.
FolderStore &programFolderStore();

// GetRegValue / PutRegValue / SysReg on the program key (or the environment's store).
QString GetRegValue(const QString &name);
bool PutRegValue(const QString &name, const QString &text);
QString SysReg(const QString &name);
bool SysReg(const QString &name, const QString &value);

// The version text of a shipped archive: the first line of its version file beside the program,
// else the built-in text.
QString shippedVersion(const ShippedArchive &a, const QString &programDir);

// What the archive rule did to a folder.
struct ArchiveRefresh
{
    bool extracted = false;  // the archive's members were written into the folder
    QString backup;          // the folder the present files were copied to first; empty: none
};

// The archive rule: when the version file in folder is missing or does not begin with the
// shipped version, the files present in folder are first copied into a new dated folder beside
// it ("<folder>-backup-yyyyMMdd-HHmmss"), then every member of the archive beside the program is
// extracted into folder and the version file is written. The version file is written only after
// a complete extraction, so a failed one is tried again at the next start; nothing is extracted
// unless the copy is whole. A failure tells why; an absent archive is not one: nothing is
// extracted and the version file is not written.
[[nodiscard]] base::Result<ArchiveRefresh> refreshFromArchive(const ShippedArchive &a, const QString &programDir,
                                                              const QString &folder);

// The dated backup folder beside folder, not made yet (a "-n" suffix when the name is taken).
QString backupFolderBeside(const QString &folder, const QDateTime &now);

// Sets up every folder: reads each value (trimmed), writes the default back when it is empty
// (the data folder first from qx.ini beside the program), creates missing folders, runs the
// data-folder check right after the data folder, unpacks the archives, and fills the application
// properties (each ending with a separator). Values that could not be stored, folders that
// could not be made and archives that could not be unpacked are told through one Alert (the
// data-folder check tells its own failure). True when nothing failed.
bool CheckDir(const FolderEnvironment &env);
bool CheckDir();

// The full path of the PDF converter (the Ghostscript library, or the gs program when only that
// is found); empty when there is none.
QString GetGsExe(platform::Ghostscript &gs);
QString GetGsExe();

// The address of the update page: base + "?PD=" + product + "&VER=" + version.
QString updatePageAddress(const QString &base, const QString &product, const QString &version);
// The update page's base address: the value "UpdatePage" of the program key.
QString updatePageBase();
// Opens the update page in the default browser; without a configured address says so.
void app_update();

// Registers the screens of this folder (sys_set, time_set, dir_set) in registry.
void registerScreens(frame::ScreenRegistry &registry);
// Fills the start-up's folder and converter steps (CheckDir, GetGsExe), installs updsystem as
// the data-folder check's refresh of the settings table, and registers the screens in the
// program's registry.
void installHooks(frame::StartupHooks &hooks);

} // namespace setup
