// The program: every part's start-up steps assembled into one run of the application object.

#include "cases/screens/prjmgr.h"
#include "common/commonfunctions.h"
#include "common/cycles.h"
#include "common/images.h"
#include "common/lookups.h"
#include "common/pdffolders.h"
#include "common/screens/contractreminders.h"
#include "common/screens/pdfmerge.h"
#include "common/screens/printdialog.h"
#include "common/statusline.h"
#include "common/messages.h"
#include "common/grading.h"
#include "common/recordid.h"
#include "common/tablehelpers.h"
#include "common/treehelpers.h"
#include "db/big5.h"
#include "db/session.h"
#include "expr/expression.h"
#include "frame/datafolder.h"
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
#include "ui/dialogprompter.h"
#include "ui/progressdisplay.h"
#include "ui/mirelform.h"
#include "ui/mireltoolbar.h"
#include "ui/screenhost.h"
#include "ui/toolkittranslation.h"

#include <QApplication>
#include <QFileInfo>
#include <QMenuBar>
#include <QStatusBar>
#include <QVBoxLayout>

namespace {

// Whether the last check of the data folder left it current. Only a current folder is used:
// when the check fails (a table held open elsewhere, a missing template archive, a folder that
// cannot be made), its message has been shown and the run ends before the login.
bool dataFolderReady = false;

// The menu bar with the commands whose screens exist so far; the full main menu replaces it.
void installMainMenu(frame::MainWindow &w)
{
    QMenuBar *bar = w.menuBar();
    bar->clear();
    auto add = [&w](QMenu *menu, const QString &prompt, const QKeySequence &key, const QString &message,
                    std::function<void()> action) {
        QAction *a = menu->addAction(prompt);
        if (!key.isEmpty()) a->setShortcut(key);
        a->setStatusTip(message);
        QObject::connect(a, &QAction::triggered, &w, std::move(action));
        return a;
    };
    auto toolbar = [] { return ui::mainToolbar(); };

    QMenu *file = bar->addMenu(QStringLiteral("&F 檔案管理"));
    file->setStatusTip(QStringLiteral("建檔、開檔、存檔、列印等等檔案管理功能"));
    add(file, QStringLiteral("&O 公司資料"), Qt::Key_F2, QStringLiteral("設定 公司基本資料"),
        [] { ui::runform(QStringLiteral("company")); });
    file->addSeparator();
    add(file, QStringLiteral("&D 檔案目錄設定"), {}, QStringLiteral("設定 檔案存放目錄"), [] {
        if (!ui::findScreen(QStringLiteral("prjmgr"))) ui::runform(QStringLiteral("dir_set"));
    });
    add(file, QStringLiteral("&T 系統設定"), Qt::Key_F6, QStringLiteral("設定 系統執行時的參考依據"),
        [] { setup::sys_set(); });
    add(file, QStringLiteral("&A 權限設定"), {}, QStringLiteral("管理 使用者並設定其執行權限!"), [] {
        if (frame::UserAvalible(1)) ui::runform(QStringLiteral("edit_user"));
    });
    file->addSeparator();
    add(file, QStringLiteral("&S 存檔"), Qt::Key_F3, QStringLiteral("儲存目前編輯中的檔案"),
        [toolbar] { if (auto *t = toolbar()) t->saveActive(); });
    add(file, QStringLiteral("&P 列印"), Qt::Key_F7, QStringLiteral("列印試驗報表"),
        [toolbar] { if (auto *t = toolbar()) t->printActive(); });
    add(file, QStringLiteral("&G 合併PDF檔"), {}, QString(), [] {
        if (auto *form = qobject_cast<ui::Mirelform *>(ui::runform(QStringLiteral("pdf_merge"))))
            form->exec();
    });
    file->addSeparator();
    add(file, QStringLiteral("&X 結束作業"), QKeySequence(Qt::ALT | Qt::Key_F4), QStringLiteral("結束作業，回到作業系統"),
        [&w] { w.exitCommand(); });

    QMenu *sys = bar->addMenu(QStringLiteral("&S 系統功能"));
    add(sys, QStringLiteral("&N 客戶案件管理"), {}, QStringLiteral("管理客戶及案件資料"),
        [] { ui::runform(QStringLiteral("prjmgr")); });

    QMenu *help = bar->addMenu(QStringLiteral("&H 輔助說明"));
    add(help, QStringLiteral("關於 roredi"), {}, QString(), [&w] { frame::about(&w); });
    bar->setVisible(true);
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
        common::setGradingDataFolder(p.TablesDir);
        common::setHelperFolders(frame::userdir(), p.TempDir);
        common::setPdfRoot(p.PdfDir);
        common::setLookupDataFolder(p.TablesDir);
    };
    h.login = [login = frame::loginHook()] { return dataFolderReady && login(); };
    h.removeLeaveUser = [remove = frame::removeLeaveUserHook()] {
        if (dataFolderReady) remove();
    };
    h.installMenu = [](frame::MainWindow &w) { installMainMenu(w); };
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
    common::registerLookupFunctions(expr::Registry::global());
    common::registerImageFunctions(expr::Registry::global());
    common::registerCycleFunctions(expr::Registry::global());
    common::setPayTypeTexts(frame::globals().arr_pay_type);

    cases::registerCaseScreens(frame::ScreenRegistry::instance());
    common::registerPdfScreens();
    common::registerPrintScreens();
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
