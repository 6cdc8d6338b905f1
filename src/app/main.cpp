// The program: every part's start-up steps assembled into one run of the application object.

#include "cases/screens/prjmgr.h"
#include "common/clipboard.h"
#include "common/commonfunctions.h"
#include "common/cycles.h"
#include "common/images.h"
#include "common/lookups.h"
#include "common/pdffolders.h"
#include "common/screens/contractreminders.h"
#include "common/screens/pdfmerge.h"
#include "common/screens/printdialog.h"
#include "common/screens/setsmtp.h"
#include "common/statusline.h"
#include "editor/judgement.h"
#include "editor/screens/edit.h"
#include "sheets/screens/turnssheets.h"
#include "sheets/screens/breakerblock.h"
#include "sheets/screens/lowvoltagesheets.h"
#include "common/messages.h"
#include "common/grading.h"
#include "common/recordid.h"
#include "common/tablehelpers.h"
#include "common/treehelpers.h"
#include "db/big5.h"
#include "db/session.h"
#include "estimating/layoutfunctions.h"
#include "estimating/screens/editorhost.h"
#include "estimating/screens/seedittbl.h"
#include "estimating/screens/seedit.h"
#include "estimating/screens/seprint.h"
#include "estimating/sereport.h"
#include "expr/expression.h"
#include "fieldwork/screens/timecodescreens.h"
#include "frame/datafolder.h"
#include "personnel/screens/personnelscreens.h"
#include "reports/screens/print2.h"
#include "reports/screens/printeq.h"
#include "sales/estimatelink.h"
#include "sales/screens/salesscreens.h"
#include "sheets/screens/transformersheet.h"
#include "tariff/screens/tariffscreens.h"
#include "fieldwork/screens/checkscreens.h"
#include "frame/environment.h"
#include "frame/globals.h"
#include "frame/screens/login.h"
#include "frame/screens/mainclass.h"
#include "frame/screens/mainwindow.h"
#include "frame/rights.h"
#include "frame/screens/screenregistry.h"
#include "frame/screens/splash.h"
#include "setup/checkdir.h"
#include "setup/sysset.h"
#include "ui/boundcontrol.h"
#include "ui/dialogprompter.h"
#include "ui/progressdisplay.h"
#include "ui/mainmenu.h"
#include "ui/mirelform.h"
#include "ui/mireltoolbar.h"
#include "ui/screenhost.h"
#include "ui/toolkittranslation.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QStatusBar>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// Whether the last check of the data folder left it current. Only a current folder is used:
// when the check fails (a table held open elsewhere, a missing template archive, a folder that
// cannot be made), its message has been shown and the run ends before the login.
bool dataFolderReady = false;

// The main menu with the commands of the parts above the screens' layer.
void installMainMenu(frame::MainWindow &w)
{
    ui::MainMenuCommands commands;
    commands.sysSet = [] { (void)setup::sys_set(); };
    commands.appUpdate = [] { setup::app_update(); };
    commands.about = [&w] { frame::about(&w); };
    commands.pdfToolPage = [] { return setup::GetRegValue(QStringLiteral("PdfToolPage")); };
    commands.openUrl = [](const QString &address) {
        const QUrl url(address);
        if (!url.isValid() || !QDesktopServices::openUrl(url))
            common::Alert(QStringLiteral("無法開啟網頁: ") + address);
    };
    ui::installMainMenu(w, commands);
}

// The folder of the program's own files that the program writes: the program folder when it
// can be written, else the user's folder that re50.ini falls back to.
QString writableProgramFolder()
{
    const QString app = frame::appdir();
    const QFileInfo info(app);
    return info.isDir() && info.isWritable() ? app : frame::userdir();
}

// The start-up hooks of the parts built so far, on top of the frame's defaults.
frame::StartupHooks programHooks()
{
    frame::StartupHooks h = frame::defaultHooks();
    setup::installHooks(h);
    setup::folderEnvironment().checkDbf = [](const QString &tablesDir, const QDate &version) {
        db::DataSession session;
        base::Status checked = frame::CheckDbf(session, tablesDir, version);
        dataFolderReady = checked.ok();
        return checked;
    };

    // Once the folders are known, the other parts learn where to keep their files.
    auto checkDir = h.checkDir;
    h.checkDir = [checkDir] {
        if (checkDir) checkDir();
        const frame::AppProperties &p = frame::properties();
        common::setHelperFolders(frame::userdir(), p.TempDir);
    };
    h.deleteClipFiles = [] { common::DeleteClipFiles(); };
    h.login = [login = frame::loginHook()] { return dataFolderReady && login(); };
    h.removeLeaveUser = [remove = frame::removeLeaveUserHook()] {
        if (dataFolderReady) remove();
    };
    h.installMenu = [](frame::MainWindow &w) {
        installMainMenu(w);
        ui::setMenuInstaller([&w] { installMainMenu(w); });
    };
    h.openToolbar = [](frame::MainWindow &w) { ui::installMainToolbar(w); };
    h.openCaseManager = [](frame::MainWindow &) { ui::runform(QStringLiteral("prjmgr")); };
    h.contractReminders = [] {
        if (!dataFolderReady)
            return;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *mw = qobject_cast<frame::MainWindow *>(w)) {
                db::DataSession session;
                common::showContractReminders(mw->mdiArea(), session, writableProgramFolder(),
                                              common::programToday(), frame::hasRight(frame::globals(), 7));
                return;
            }
    };
    return h;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Mirel"));
    QApplication::setApplicationName(QStringLiteral("RE50"));
    // The run ends through the application object, not when the last window closes.
    QApplication::setQuitOnLastWindowClosed(false);
    // The toolkit's own buttons and dialogs in Traditional Chinese, when its translation is installed.
    ui::installToolkitTranslation(app);
    // Every message, question and file choice of the run is answered through dialogs.
    ui::DialogPrompter dialogs;
    common::setPrompter(&dialogs);
    ui::DialogProgressDisplay progress;
    common::setProgressDisplay(&progress);

    // Every table's text is Big5: without the code page nothing could be read or written right.
    if (const base::Status big5 = db::big5Available(); !big5.ok()) {
        common::Alert(big5.error());
        return 1;
    }

    // Procedures the report layouts call by name.
    common::registerCommonFunctions(expr::Registry::global());
    common::registerTreeFunctions(expr::Registry::global());
    common::registerGradingFunctions(expr::Registry::global());
    editor::registerJudgementFunctions(expr::Registry::global());
    common::registerLookupFunctions(expr::Registry::global());
    common::registerImageFunctions(expr::Registry::global());
    common::registerCycleFunctions(expr::Registry::global());
    estimating::registerEstimatingFunctions(expr::Registry::global());
    common::setPayTypeTexts(frame::globals().arr_pay_type);
    ui::setContextMenuOpener(ui::openTextContextMenu);

    cases::registerCaseScreens(frame::ScreenRegistry::instance());
    editor::registerEditorScreens(frame::ScreenRegistry::instance());
    sheets::registerTransformerSheet();
    sheets::registerTurnsSheets();
    sheets::registerBreakerSheet();
    sheets::registerLowVoltageSheets();
    reports::registerEquipmentAnalysisScreens(frame::ScreenRegistry::instance());
    reports::registerReportScreens(frame::ScreenRegistry::instance());
    personnel::registerPersonnelScreens(frame::ScreenRegistry::instance());
    sales::registerSalesScreens(frame::ScreenRegistry::instance());
    tariff::registerTariffScreens(frame::ScreenRegistry::instance());
    fieldwork::registerWorktimeScreens(frame::ScreenRegistry::instance());
    fieldwork::registerCheckScreens(frame::ScreenRegistry::instance());
    common::registerPdfScreens();
    common::registerPrintScreens();
    common::registerMailScreens(frame::ScreenRegistry::instance(),
                                {[] {
                                     auto *manager = qobject_cast<cases::prjmgr *>(ui::findScreen(QStringLiteral("prjmgr")));
                                     return manager ? manager->currentCaseFile() : QString();
                                 },
                                 [] { return setup::GetRegValue(QStringLiteral("SupportMail")).trimmed(); }});
    estimating::registerProductScreens(frame::ScreenRegistry::instance());
    estimating::registerEstimatePrintScreens(frame::ScreenRegistry::instance());
    estimating::registerEstimateEditorScreen(frame::ScreenRegistry::instance());
    // The quotation screen's 報價單預覽 shows its estimate through the estimate report object.
    sales::setEstimatePreviewer([](db::DataSession &s, const QString &folder) {
        estimating::SeReport report(s, QString(), QString(), folder);
        return report.PrintTo(QStringLiteral("PREVIEW"));
    });
    ui::registerToolbarScreens(frame::ScreenRegistry::instance());
    estimating::installEditorHost();
    common::setStatusLine([](const QString &text) {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *mw = qobject_cast<frame::MainWindow *>(w)) {
                if (text.isEmpty()) mw->statusBar()->clearMessage();
                else mw->statusBar()->showMessage(text);
            }
    });

    frame::dataFolderOptions().status = [](const QString &text) {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *mw = qobject_cast<frame::MainWindow *>(w)) {
                if (text.isEmpty()) mw->statusBar()->clearMessage();
                else mw->statusBar()->showMessage(text);
                QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            }
    };

    return frame::runProgram(frame::currentOptions(), programHooks());
}
