#include "ui/mainmenu.h"

#include "frame/rights.h"
#include "frame/screens/mainwindow.h"
#include "frame/screens/splash.h"
#include "common/messages.h"
#include "ui/mirelform.h"
#include "ui/mireltoolbar.h"
#include "ui/screenhost.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QStyle>

namespace ui {

QList<SymbolBar> menuSymbols()
{
    return {
        {QStringLiteral("㎡  (0xA254)"), QStringLiteral("Ctrl+F5"), QStringLiteral("㎡")},
        {QStringLiteral("Ω  (0xA35B)"), QStringLiteral("Ctrl+F6"), QStringLiteral("Ω")},
        {QStringLiteral("φ (0xA370)"), QStringLiteral("Ctrl+F7"), QStringLiteral("φ")},
        {QStringLiteral("∮ (0xA1ED)"), QStringLiteral("Ctrl+F8"), QStringLiteral("∮")},
        {QStringLiteral("△ (0xA1B5)"), QStringLiteral("Ctrl+F3"), QStringLiteral("△")},
        {QStringLiteral("Ｙ (0xA2E7)"), QStringLiteral("Ctrl+F2"), QStringLiteral("Ｙ")},
        {QStringLiteral("∠ (0xA1E7)"), QStringLiteral("Ctrl+F11"), QStringLiteral("∠")},
        {QStringLiteral("°  (0xA258)"), QStringLiteral("Ctrl+F12"), QStringLiteral("°")},
        {QStringLiteral("℃ (0xA24A)"), QString(), QStringLiteral("℃")},
    };
}

QList<SymbolBar> contextSymbols()
{
    return {
        {QStringLiteral("㎡　(0xA254)"), QString(), QStringLiteral("㎡")},
        {QStringLiteral("Ω　(0xA35B)"), QString(), QStringLiteral("Ω")},
        {QStringLiteral("φ　(0xA370)"), QString(), QStringLiteral("φ")},
        {QStringLiteral("∮　(0xA1ED)"), QString(), QStringLiteral("∮")},
        {QStringLiteral("△　(0xA1B5)"), QString(), QStringLiteral("△")},
        {QStringLiteral("Ｙ　(0xA2E7)"), QString(), QStringLiteral("Ｙ")},
        {QStringLiteral("∠　(0xA1E7)"), QString(), QStringLiteral("∠")},
        {QStringLiteral("°  　(0xA258)"), QString(), QStringLiteral("°")},
        {QStringLiteral("℃　(0xA24A)"), QString(), QStringLiteral("℃")},
        {QStringLiteral("μ　(0xA367)"), QString(), QStringLiteral("μ")},
    };
}

bool typeText(QWidget *target, const QString &text)
{
    if (!target)
        return false;
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(target, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(target, &release);
    }
    return true;
}

namespace {

// The control the editing commands act on: the line of a typing combo box, else the control.
QObject *editTarget(QWidget *focus)
{
    if (auto *combo = qobject_cast<QComboBox *>(focus); combo && combo->lineEdit())
        return combo->lineEdit();
    if (focus && !qobject_cast<QComboBox *>(focus))
        if (auto *combo = qobject_cast<QComboBox *>(focus->parentWidget()); combo && combo->lineEdit() == focus)
            return focus;
    return focus;
}

void editCommand(QWidget *focus, const char *slot)
{
    if (QObject *t = editTarget(focus))
        QMetaObject::invokeMethod(t, slot);
}

bool exists(const MenuSituation &s, const char *name)
{
    return s.windowExists && s.windowExists(QLatin1String(name));
}

bool onTop(const MenuSituation &s, const char *name)
{
    return s.topWindow.compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
}

QString screenName(const QWidget *w)
{
    return w ? w->objectName() : QString();
}

QIcon picture(const char *name)
{
    return menuPicture(QLatin1String(name));
}

// Keeps the availability of the main menu's bars current before any shortcut key is matched.
class AvailabilityWatch final : public QObject
{
public:
    using QObject::QObject;
    QPointer<QMenuBar> bar;

    void update() const
    {
        if (!bar)
            return;
        const MenuSituation s = currentSituation();
        for (QMenu *menu : bar->findChildren<QMenu *>())
            for (QAction *a : menu->actions())
                if (!a->objectName().isEmpty())
                    a->setEnabled(barAvailable(a->objectName(), s));
    }

protected:
    bool eventFilter(QObject *watched, QEvent *e) override
    {
        if (e->type() == QEvent::ShortcutOverride)
            update();
        return QObject::eventFilter(watched, e);
    }
};

AvailabilityWatch *watch()
{
    static QPointer<AvailabilityWatch> w;
    if (!w) {
        w = new AvailabilityWatch(qApp);
        qApp->installEventFilter(w);
    }
    return w;
}

} // namespace

MenuSituation currentSituation()
{
    MenuSituation s;
    if (Mireltoolbar *tb = mainToolbar()) {
        s.toolbar = true;
        s.saveEnabled = tb->CommandSave()->isEnabled();
        s.printEnabled = tb->CommandPrint()->isEnabled();
        s.deleteEnabled = tb->CommandDel()->isEnabled();
        s.exitEnabled = tb->CommandExit()->isEnabled();
    }
    s.windowExists = [](const QString &name) { return findScreen(name) != nullptr; };
    const QList<Mirelform *> modal = modalScreens();
    if (!modal.isEmpty()) {
        s.topWindow = screenName(modal.last());
    } else if (QMdiArea *area = screenArea()) {
        if (QMdiSubWindow *sub = area->activeSubWindow())
            s.topWindow = screenName(sub->widget());
    }
    return s;
}

bool barAvailable(const QString &bar, const MenuSituation &s)
{
    struct Rule
    {
        const char *bar;
        std::function<bool(const MenuSituation &)> available;
    };
    static const Rule rules[] = {
        {"company", [](const MenuSituation &s) { return !exists(s, "company"); }},
        {"equipment", [](const MenuSituation &s) { return !exists(s, "equipment"); }},
        {"dir_set", [](const MenuSituation &s) { return !exists(s, "dir_set") && !exists(s, "prjmgr"); }},
        {"sys_set", [](const MenuSituation &s) { return !exists(s, "sys_set"); }},
        {"edit_user", [](const MenuSituation &s) { return !exists(s, "edit_user"); }},
        {"tdata_mgr", [](const MenuSituation &s) { return !exists(s, "tdata_mgr") && !exists(s, "prjmgr"); }},
        {"qdata_mgr", [](const MenuSituation &s) { return !exists(s, "qdata_mgr") && !exists(s, "prjmgr"); }},
        {"FileSave", [](const MenuSituation &s) { return s.toolbar && s.saveEnabled; }},
        {"Report", [](const MenuSituation &s) { return s.toolbar && s.printEnabled; }},
        {"exit", [](const MenuSituation &s) { return s.toolbar && s.exitEnabled; }},
        {"prjmgr", [](const MenuSituation &s) { return s.toolbar && !exists(s, "prjmgr"); }},
        {"staffs", [](const MenuSituation &s) { return !exists(s, "staffs"); }},
        {"letter", [](const MenuSituation &s) { return s.toolbar && !exists(s, "letter"); }},
        {"DeleteData", [](const MenuSituation &s) { return s.toolbar && s.deleteEnabled; }},
        {"cmd_add", [](const MenuSituation &s) { return onTop(s, "edit_data"); }},
        {"cmd_copy_new", [](const MenuSituation &s) { return onTop(s, "edit_data"); }},
        {"cmd_next", [](const MenuSituation &s) { return onTop(s, "edit_data"); }},
        {"cmd_priv", [](const MenuSituation &s) { return onTop(s, "edit_data"); }},
        {"datahelp", [](const MenuSituation &s) { return s.toolbar && onTop(s, "prjmgr"); }},
    };
    for (const Rule &r : rules)
        if (bar == QLatin1String(r.bar))
            return r.available(s);
    return true;
}

void installMainMenu(QMainWindow &window, const MainMenuCommands &commands)
{
    QMenuBar *bar = window.menuBar();
    bar->clear();
    AvailabilityWatch *w = watch();
    w->bar = bar;

    // A bar whose name is not empty is checked for availability; its action is run only then.
    auto add = [&window](QMenu *menu, const char *name, const QString &prompt, const QString &key,
                         const QString &message, const QIcon &icon, std::function<void()> action) {
        QAction *a = menu->addAction(icon, prompt);
        a->setObjectName(QLatin1String(name));
        if (!key.isEmpty())
            a->setShortcut(QKeySequence(key));
        a->setStatusTip(message);
        QObject::connect(a, &QAction::triggered, &window, [a, action = std::move(action)] {
            if (!a->objectName().isEmpty() && !barAvailable(a->objectName(), currentSituation()))
                return;
            if (action)
                action();
        });
        return a;
    };
    auto open = [](const char *screen) { return [screen] { runform(QLatin1String(screen)); }; };
    auto modal = [](const char *screen) { return [screen] { (void)doModal(QLatin1String(screen)); }; };
    auto focused = [] { return QApplication::focusWidget(); };
    auto call = [](const char *operation) {
        return [operation] {
            if (Mirelform *screen = activeScreen())
                QMetaObject::invokeMethod(screen, operation);
        };
    };
    QStyle *style = window.style();

    QMenu *file = bar->addMenu(QStringLiteral("&F 檔案管理"));
    file->menuAction()->setStatusTip(QStringLiteral("建檔、開檔、存檔、列印等等檔案管理功能"));
    add(file, "company", QStringLiteral("&O 公司資料"), QStringLiteral("F2"), QStringLiteral("設定 公司基本資料"),
        picture("cas"), open("company"));
    add(file, "equipment", QStringLiteral("&E 檢測儀器"), QStringLiteral("F8"), QStringLiteral("檢測儀器種類設定"),
        picture("equipment"), open("equipment"));
    file->addSeparator();
    add(file, "dir_set", QStringLiteral("&D 檔案目錄設定"), QString(), QStringLiteral("設定 檔案存放目錄"),
        picture("dirtree"), open("dir_set"));
    add(file, "sys_set", QStringLiteral("&T 系統設定"), QStringLiteral("F6"), QStringLiteral("設定 系統執行時的參考依據"),
        picture("sys_set"), [sysSet = commands.sysSet] { if (sysSet) sysSet(); });
    add(file, "edit_user", QStringLiteral("&A 權限設定"), QString(), QStringLiteral("管理 使用者並設定其執行權限!"),
        picture("get_licence"), [] { if (frame::UserAvalible(1)) runform(QStringLiteral("edit_user")); });
    file->addSeparator();
    add(file, "tdata_mgr", QStringLiteral("&M 檢測資料檔管理"), QString(), QStringLiteral("執行 測試案件之備份、刪除等工作"),
        picture("disks04"), modal("tdata_mgr"));
    add(file, "qdata_mgr", QStringLiteral("&N 報價資料檔管理"), QString(), QStringLiteral("執行 報價案件之備份、刪除等工作"),
        picture("disks05"), modal("qdata_mgr"));
    file->addSeparator();
    add(file, "FileSave", QStringLiteral("&S 存檔"), QStringLiteral("F3"), QStringLiteral("儲存目前編輯中的檔案"),
        style->standardIcon(QStyle::SP_DialogSaveButton), [] { if (auto *t = mainToolbar()) (void)t->saveActive(); });
    add(file, "Report", QStringLiteral("&P 列印"), QStringLiteral("F7"), QStringLiteral("列印試驗報表"),
        QIcon::fromTheme(QStringLiteral("document-print"), style->standardIcon(QStyle::SP_FileDialogDetailedView)),
        [] { if (auto *t = mainToolbar()) (void)t->printActive(); });
    add(file, "pdf_merge", QStringLiteral("&G 合併PDF檔"), QString(), QString(), picture("pdf"), [] {
        if (auto *form = qobject_cast<Mirelform *>(runform(QStringLiteral("pdf_merge"))))
            (void)form->exec();
    });
    file->addSeparator();
    add(file, "exit", QStringLiteral("&X 結束作業"), QStringLiteral("Alt+F4"), QStringLiteral("結束作業，回到作業系統"),
        picture("exit"), [] { if (auto *t = mainToolbar()) (void)t->exitCommand(); });

    QMenu *sys = bar->addMenu(QStringLiteral("&S 系統功能"));
    add(sys, "prjmgr", QStringLiteral("&N 客戶案件管理"), QString(), QStringLiteral("管理客戶及案件資料"),
        picture("prjmgr"), open("prjmgr"));
    add(sys, "staffs", QStringLiteral("&M 電氣技術人員管理"), QString(), QStringLiteral("管理 電氣技術人員資料"),
        picture("staffs"), open("staffs"));
    add(sys, "letter", QStringLiteral("&T 送審函、清冊"), QString(), QStringLiteral("管理及列印 送審函及清冊"),
        picture("mail14"), open("letter"));

    QMenu *edit = bar->addMenu(QStringLiteral("&O 編輯功能"));
    edit->menuAction()->setStatusTip(QStringLiteral("剪貼文字"));
    add(edit, "", QStringLiteral("&U 還原"), QStringLiteral("Ctrl+Z"), QStringLiteral("還原最後一次的資料修改"), QIcon(),
        [focused] { editCommand(focused(), "undo"); });
    add(edit, "", QStringLiteral("&Z 反還原"), QStringLiteral("Ctrl+R"), QStringLiteral("將資料內容改回『還原前的值』"),
        QIcon(), [focused] { editCommand(focused(), "redo"); });
    edit->addSeparator();
    add(edit, "", QStringLiteral("&T 剪下"), QStringLiteral("Ctrl+X"), QStringLiteral("將選取的字剪下來放入『剪貼簿』"),
        QIcon(), [focused] { editCommand(focused(), "cut"); });
    add(edit, "", QStringLiteral("&C 拷貝"), QStringLiteral("Ctrl+C"), QStringLiteral("將選取的字複製放入『剪貼簿』"),
        QIcon(), [focused] { editCommand(focused(), "copy"); });
    add(edit, "", QStringLiteral("&P 貼上"), QStringLiteral("Ctrl+V"),
        QStringLiteral("將『剪貼簿』中的內容貼入目前游標所在的位置"), QIcon(), [focused] { editCommand(focused(), "paste"); });
    edit->addSeparator();
    add(edit, "", QStringLiteral("&A 全選"), QStringLiteral("Ctrl+A"), QStringLiteral("選取目前視窗中所有的文字或項目"),
        QIcon(), [focused] { editCommand(focused(), "selectAll"); });
    edit->addSeparator();
    add(edit, "DeleteData", QStringLiteral("&D 刪除"), QStringLiteral("F5"), QStringLiteral("刪除目前游標所在的記錄"),
        picture("remove"), [] { if (auto *t = mainToolbar()) (void)t->deleteActive(); });
    QMenu *symbols = edit->addMenu(QStringLiteral("&S 特殊符號"));
    symbols->setObjectName(QStringLiteral("symbols"));
    for (const SymbolBar &s : menuSymbols())
        add(symbols, "", s.prompt, s.key, QString(), QIcon(), [focused, text = s.symbol] { typeText(focused(), text); });
    edit->addSeparator();
    add(edit, "cmd_add", QStringLiteral("&1 新增測試項目"), QStringLiteral("Alt+A"), QString(), picture("new"),
        call("cmd_add"));
    add(edit, "cmd_copy_new", QStringLiteral("&2 複製測試項目"), QStringLiteral("Alt+D"), QString(), picture("copy"),
        call("cmd_copy_new"));
    add(edit, "cmd_next", QStringLiteral("&2 下個測試項目"), QStringLiteral("Alt+N"), QString(), picture("down"),
        call("cmd_next"));
    add(edit, "cmd_priv", QStringLiteral("&3 上個測試項目"), QString(), QString(), picture("up"), call("cmd_priv"));

    QMenu *help = bar->addMenu(QStringLiteral("&H 輔助說明"));
    add(help, "about", QStringLiteral("&A 關於 RE50..."), QString(), QString(), picture("about"),
        [about = commands.about] { if (about) about(); });
    help->addSeparator();
    add(help, "datahelp", QStringLiteral("&H 案件傳送求助"), QString(), QString(), picture("datahelp"),
        open("datahelp"));
    help->addSeparator();
    add(help, "app_update", QStringLiteral("&U 線上更新"), QString(), QString(), picture("update"),
        [update = commands.appUpdate] { if (update) update(); });
    add(help, "pdf_tool", QStringLiteral("&D 下載 PDF 產生工具"), QString(), QString(), picture("tools"),
        [page = commands.pdfToolPage, openUrl = commands.openUrl] {
            const QString address = page ? page().trimmed() : QString();
            if (address.isEmpty()) {
                (void)common::Alert(QStringLiteral("未設定 PDF 產生工具的下載網址"));
                return;
            }
            if (openUrl)
                openUrl(address);
            (void)common::Alert(QStringLiteral("下載完成後請先安裝，可能需要重新開機，安裝完成後才能執行產生PDF檔功能!"));
        });

    for (QMenu *menu : bar->findChildren<QMenu *>())
        QObject::connect(menu, &QMenu::aboutToShow, w, [w] { w->update(); });
    w->update();
    bar->setVisible(true);
}

QMenu *makeContextMenu(QWidget *control)
{
    auto *menu = new QMenu(control);
    menu->setObjectName(QStringLiteral("textContextMenu"));
    QPointer<QWidget> target(control);
    auto add = [menu](const QString &prompt, const QString &key, const QString &message, std::function<void()> action) {
        QAction *a = menu->addAction(prompt);
        if (!key.isEmpty())
            a->setShortcut(QKeySequence(key));
        a->setStatusTip(message);
        QObject::connect(a, &QAction::triggered, menu, std::move(action));
        return a;
    };
    add(QStringLiteral("&T 剪下"), QStringLiteral("Ctrl+X"), QStringLiteral("剪下選取的文字，並放到剪貼簿中"),
        [target] { editCommand(target, "cut"); });
    add(QStringLiteral("&C 複製"), QStringLiteral("Ctrl+C"), QStringLiteral("複製選取的文字到剪貼簿中"),
        [target] { editCommand(target, "copy"); });
    add(QStringLiteral("&P 貼上"), QStringLiteral("Ctrl+V"), QStringLiteral("插入剪貼簿的內容"),
        [target] { editCommand(target, "paste"); });
    menu->addSeparator();
    for (const SymbolBar &s : contextSymbols())
        add(s.prompt, QString(), QString(), [target, text = s.symbol] {
            if (target) {
                target->setFocus(Qt::PopupFocusReason);
                typeText(target, text);
            }
        });
    return menu;
}

void openTextContextMenu(QWidget *control, const QPoint &globalPos)
{
    QMenu *menu = makeContextMenu(control);
    menu->exec(globalPos);
    delete menu;
}

} // namespace ui
