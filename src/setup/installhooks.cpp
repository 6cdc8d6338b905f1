#include "setup/checkdir.h"

#include "setup/accountscreen.h"

#include "frame/datafolder.h"
#include "frame/globals.h"
#include "frame/screens/mainclass.h"
#include "frame/screens/screenregistry.h"
#include "setup/companyscreen.h"
#include "setup/dirset.h"
#include "setup/sysset.h"
#include "setup/timeset.h"
#include "setup/updsystem.h"

namespace setup {

void registerScreens(frame::ScreenRegistry &registry)
{
    registry.add(
        QStringLiteral("sys_set"),
        [](QWidget *parent) -> QWidget * { return new SysSet(frame::properties().TablesDir, parent); },
        QStringLiteral("系統設定"));
    registry.add(
        QStringLiteral("time_set"),
        [](QWidget *parent) -> QWidget * { return new TimeSet(frame::properties().TablesDir, parent); },
        QStringLiteral("上班時間設定"));
    registry.add(
        QStringLiteral("dir_set"), [](QWidget *parent) -> QWidget * { return new DirSet(folderEnvironment(), parent); },
        QStringLiteral("檔案存放路徑設定..."));
    registerCompanyScreen(registry);
    registerAccountScreen(registry);
}

void installHooks(frame::StartupHooks &hooks)
{
    hooks.checkDir = [] { CheckDir(); };
    hooks.gsExe = [] { return GetGsExe(); };
    frame::setUpdSystemHook([](const QString &dir) -> base::Status {
        QString err;
        if (!updsystem(dir, resolved(folderEnvironment()).programDir, &err))
            return base::fail(err);
        return base::ok();
    });
    registerScreens(frame::ScreenRegistry::instance());
}

} // namespace setup
