// The program: every part's start-up steps assembled into one run of the application object.

#include "cases/prjmgr.h"
#include "common/commonfunctions.h"
#include "common/grading.h"
#include "common/recordid.h"
#include "common/tablehelpers.h"
#include "common/treehelpers.h"
#include "db/session.h"
#include "expr/expression.h"
#include "frame/accounteditor.h"
#include "frame/datafolder.h"
#include "frame/globals.h"
#include "frame/login.h"
#include "frame/mainclass.h"
#include "frame/mainwindow.h"
#include "frame/screenregistry.h"
#include "setup/checkdir.h"
#include "ui/mirelform.h"
#include "ui/mireltoolbar.h"
#include "ui/screenhost.h"

#include <QApplication>
#include <QStatusBar>
#include <QVBoxLayout>

namespace {

// The account editor on the base form, so that the main toolbar's Save and Delete, its control
// string "D|P", the save question and the remembered window position reach it.
class AccountEditorScreen final : public ui::Mirelform
{
public:
    explicit AccountEditorScreen(QWidget *parent)
        : ui::Mirelform(QStringLiteral("edit_user"), parent)
        , m_editor(new frame::AccountEditorWidget(frame::properties().TablesDir, frame::globals().emp_user != 0, body()))
    {
        setWindowTitle(m_editor->windowTitle());
        setAutoCenter(false);
        toolbarcontrolstring = frame::AccountEditorWidget::toolbarControl();
        auto *layout = new QVBoxLayout(body());
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(m_editor);
        resize(m_editor->sizeHint());
        connect(m_editor, &frame::AccountEditorWidget::changedStateChanged, this, &Mirelform::setUpdated);
    }
    bool FileSave() override { return m_editor->FileSave(); }
    void FileRevert() override { m_editor->revert(); }
    void DeleteData() override { m_editor->FileDelete(); }

private:
    frame::AccountEditorWidget *m_editor;
};

// Whether the last check of the data folder left it current. Only a current folder is used:
// when the check fails (a table held open elsewhere, a missing template archive, a folder that
// cannot be made), its message has been shown and the run ends before the login.
bool dataFolderReady = false;

// The start-up hooks of the parts built so far, on top of the frame's defaults.
frame::StartupHooks programHooks()
{
    frame::StartupHooks h = frame::defaultHooks();
    setup::installHooks(h);
    setup::folderEnvironment().checkDbf = [](const QString &tablesDir, const QDate &version) {
        db::DataSession session;
        dataFolderReady = frame::CheckDbf(session, tablesDir, version);
    };

    // Once the folders are known, the other parts learn where to keep their files.
    auto checkDir = h.checkDir;
    h.checkDir = [checkDir] {
        if (checkDir) checkDir();
        const frame::AppProperties &p = frame::properties();
        common::setRecordIdFolder(p.TablesDir);
        common::setGradingDataFolder(p.TablesDir);
        common::setHelperFolders(frame::appdir(), p.TempDir);
    };
    h.login = [login = frame::loginHook()] { return dataFolderReady && login(); };
    h.removeLeaveUser = [remove = frame::removeLeaveUserHook()] {
        if (dataFolderReady) remove();
    };
    h.openToolbar = [](frame::MainWindow &w) { ui::installMainToolbar(w); };
    h.openCaseManager = [](frame::MainWindow &) { ui::runform(QStringLiteral("prjmgr")); };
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

    // Procedures the report layouts call by name.
    common::registerCommonFunctions(expr::Registry::global());
    common::registerTreeFunctions(expr::Registry::global());
    common::registerGradingFunctions(expr::Registry::global());

    frame::ScreenRegistry::instance().add(
        QStringLiteral("edit_user"), [](QWidget *parent) -> QWidget * { return new AccountEditorScreen(parent); },
        QStringLiteral("使用者權限設定"));
    cases::registerCaseScreens(frame::ScreenRegistry::instance());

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
