#include "ui/mireltoolbar.h"

#include "common/messages.h"
#include "frame/globals.h"
#include "frame/rights.h"
#include "frame/screens/mainwindow.h"
#include "frame/screens/screenregistry.h"
#include "ui/mirelform.h"
#include "ui/screenhost.h"

#include <QAction>
#include <QDate>

namespace ui {

namespace {

// The picture name of a toolbar button.
const char *buttonPicture(const char *objectName)
{
    static const struct { const char *button, *picture; } pictures[] = {
        {"CommandOpen", "open"}, {"Command_Tm", "staffs"}, {"Command_Letter", "mail14"},
        {"Command_Employee", "emp"}, {"Command_products", "products"}, {"Command_Collector", "collector"},
        {"Command_co_check", "p_check"}, {"Command_co_timecode_staff", "worktime"},
        {"Command_co_timecode_qp", "worktime_qp"}, {"CommandDel", "remove"}, {"CommandSave", "save"},
        {"CommandPrint", "print"}, {"CommandLock", "lock"}, {"CommandExit", "exit"},
    };
    for (const auto &p : pictures)
        if (qstrcmp(p.button, objectName) == 0)
            return p.picture;
    return "";
}

} // namespace

QIcon menuPicture(const QString &name)
{
    return QIcon(QStringLiteral(":/menu/") + name + QStringLiteral(".svg"));
}

QStringList menuPictureNames()
{
    return {QStringLiteral("about"), QStringLiteral("cas"), QStringLiteral("collector"), QStringLiteral("copy"),
            QStringLiteral("datahelp"), QStringLiteral("dirtree"), QStringLiteral("disks04"), QStringLiteral("disks05"),
            QStringLiteral("down"), QStringLiteral("emp"), QStringLiteral("equipment"), QStringLiteral("exit"),
            QStringLiteral("get_licence"), QStringLiteral("lock"), QStringLiteral("mail14"), QStringLiteral("new"),
            QStringLiteral("open"), QStringLiteral("p_check"), QStringLiteral("pdf"), QStringLiteral("print"),
            QStringLiteral("prjmgr"), QStringLiteral("products"), QStringLiteral("remove"), QStringLiteral("save"),
            QStringLiteral("staffs"), QStringLiteral("sys_set"), QStringLiteral("tools"), QStringLiteral("up"),
            QStringLiteral("update"), QStringLiteral("worktime"), QStringLiteral("worktime_qp")};
}

Mireltoolbar::Mireltoolbar(QWidget *parent)
    : QToolBar(QStringLiteral("功能圖示"), parent),
      m_windowExists([](const QString &name) { return findScreen(name) != nullptr; }),
      m_rightsTest([](int right) { return frame::hasRight(frame::globals(), right); })
{
    setObjectName(QStringLiteral("MainToolbar"));
    setMovable(false);
    setFloatable(false);
    setToolButtonStyle(Qt::ToolButtonIconOnly);

    addSeparator();
    m_open = addButton("CommandOpen", u'1', QStringLiteral("客戶及案件管理"), QStringLiteral("客戶及案件管理"), {},
                       QStringLiteral("PrjMgr"));
    connect(m_open, &QAction::triggered, this, [this] { launch(QStringLiteral("prjmgr"), 0); });
    QAction *tm = addButton("Command_Tm", u'1', QStringLiteral("電氣技術人員管理"), QStringLiteral("電氣技術人員管理"));
    connect(tm, &QAction::triggered, this, [this] { launch(QStringLiteral("staffs"), 0); });
    QAction *letter = addButton("Command_Letter", u'2', QStringLiteral("送審函、清冊"), QStringLiteral("送審函、清冊"));
    connect(letter, &QAction::triggered, this, [this] { launch(QStringLiteral("letter"), 0); });
    addSeparator();
    QAction *emp = addButton("Command_Employee", u'2', QStringLiteral("員工資料登錄"), QStringLiteral("員工資料登錄"), {8});
    connect(emp, &QAction::triggered, this, [this] { launch(QStringLiteral("employee"), 0); });
    QAction *prod = addButton("Command_products", u'2', QStringLiteral("商品資料登錄"), QStringLiteral("商品資料登錄"), {13, 20});
    connect(prod, &QAction::triggered, this, [this] {
        if (m_rightsTest(13) || m_rightsTest(20)) {
            setEstimatingState(frame::globals());
            launch(QStringLiteral("se_edittbl"), 0);
        }
    });
    addSeparator();
    QAction *coll = addButton("Command_Collector", u'2', QStringLiteral("收集器資料轉入"), QStringLiteral("收集器資料轉入"), {9});
    connect(coll, &QAction::triggered, this, [this] { launch(QStringLiteral("co_tr_in"), 9); });
    QAction *check = addButton("Command_co_check", u'2', QStringLiteral("巡檢單"), QStringLiteral("巡檢單"), {10});
    connect(check, &QAction::triggered, this, [this] { launch(QStringLiteral("co_check"), 10); });
    QAction *staff = addButton("Command_co_timecode_staff", u'2', QStringLiteral("員工工時登錄"),
                               QStringLiteral("員工工時登錄"), {11, 14});
    connect(staff, &QAction::triggered, this, [this] { launch(QStringLiteral("co_timecode_staff"), 0); });
    QAction *qp = addButton("Command_co_timecode_qp", u'2', QStringLiteral("個案工時檢核"), QStringLiteral("個案工時檢核"), {12});
    connect(qp, &QAction::triggered, this, [this] { launch(QStringLiteral("co_timecode_qp"), 12); });
    addSeparator();
    m_del = addButton("CommandDel", u'D', QStringLiteral("刪除"), QStringLiteral("刪除選取項目"));
    connect(m_del, &QAction::triggered, this, &Mireltoolbar::deleteActive);
    addSeparator();
    m_save = addButton("CommandSave", u'S', QStringLiteral("資料存檔"), QStringLiteral("儲存目前編輯中的檔案"));
    connect(m_save, &QAction::triggered, this, &Mireltoolbar::saveActive);
    m_print = addButton("CommandPrint", u'P', QStringLiteral("報表列印"), QStringLiteral("報表列印"));
    connect(m_print, &QAction::triggered, this, &Mireltoolbar::printActive);
    addSeparator();
    m_lock = addButton("CommandLock", QChar(), QStringLiteral("金額鎖定與解除"), QStringLiteral("金額鎖定與解除"));
    connect(m_lock, &QAction::triggered, this, [this] {
        if (m_lockfield)
            QMetaObject::invokeMethod(m_lockfield.data(), "fieldlock");
    });
    addSeparator();
    m_exit = addButton("CommandExit", u'X', QStringLiteral("結束作業"), QStringLiteral("結束作業"));
    connect(m_exit, &QAction::triggered, this, &Mireltoolbar::exitCommand);

    for (QAction *off : {m_del, m_save, m_print, m_lock})
        off->setEnabled(false);
    m_lock->setVisible(false);
    defaultstatus = controlstatus();
}

Mireltoolbar::~Mireltoolbar() = default;

QAction *Mireltoolbar::addButton(const char *objectName, QChar letter, const QString &tip, const QString &status,
                                 QList<int> rights, const QString &relationForm)
{
    QAction *a = addAction(tip);
    a->setObjectName(QString::fromLatin1(objectName));
    a->setIcon(menuPicture(QString::fromLatin1(buttonPicture(objectName))));
    a->setToolTip(tip);
    a->setStatusTip(status);
    m_buttons.append(Button{a, letter, relationForm, std::move(rights)});
    return a;
}

QString Mireltoolbar::controlstatus() const
{
    QString on, off;
    for (const Button &b : m_buttons) {
        if (b.letter.isNull() || !b.action->isVisible())
            continue;
        (b.action->isEnabled() ? on : off) += b.letter;
    }
    return on + QLatin1Char('|') + off;
}

void Mireltoolbar::settoolbar(const QString &letters)
{
    for (const Button &b : m_buttons)
        if (!b.letter.isNull())
            b.action->setVisible(letters == QStringLiteral("*") || letters.contains(b.letter));
}

void Mireltoolbar::applyRights()
{
    for (const Button &b : m_buttons) {
        if (b.rights.isEmpty())
            continue;
        bool granted = false;
        for (int r : b.rights)
            granted = granted || m_rightsTest(r);
        b.action->setVisible(granted);
    }
}

QString Mireltoolbar::Refresh(const QString &letters, bool unload)
{
    applyRights();
    const QString string = letters.isEmpty() ? defaultstatus : letters;
    const QString before = controlstatus();
    const qsizetype bar = string.indexOf(QLatin1Char('|'));
    const QString enabling = bar < 0 ? string : string.left(bar);
    const QString disabling = bar < 0 ? QString() : string.mid(bar + 1);
    for (const Button &b : m_buttons) {
        if (!b.action->isVisible())
            continue;
        const bool enable = !b.letter.isNull() && enabling.contains(b.letter);
        const bool disable = !b.letter.isNull() && disabling.contains(b.letter);
        const bool related = !unload && !b.relationForm.isEmpty() && m_windowExists(b.relationForm);
        if (enable)
            b.action->setEnabled(!related);
        else if (disable || related)
            b.action->setEnabled(false);
    }
    return before;
}

void Mireltoolbar::setLockfield(QObject *field)
{
    m_lockfield = field;
    m_lock->setEnabled(field != nullptr);
}

void Mireltoolbar::setEstimateEditorRunning(bool running)
{
    m_lock->setVisible(running);
}

QAction *Mireltoolbar::button(const QString &objectName) const
{
    for (const Button &b : m_buttons)
        if (b.action->objectName() == objectName)
            return b.action;
    return nullptr;
}

void Mireltoolbar::setWindowExists(std::function<bool(const QString &)> test)
{
    m_windowExists = std::move(test);
}

void Mireltoolbar::setRightsTest(std::function<bool(int)> test)
{
    m_rightsTest = std::move(test);
}

void Mireltoolbar::launch(const QString &screen, int checkedRight)
{
    if (checkedRight > 0 && !m_rightsTest(checkedRight)) {
        (void)common::Alert(frame::noRightMessage());
        return;
    }
    runform(screen);
}

bool Mireltoolbar::saveActive()
{
    Mirelform *screen = activeScreen();
    return screen && screen->FileSave();
}

bool Mireltoolbar::deleteActive()
{
    Mirelform *screen = activeScreen();
    if (screen)
        screen->DeleteData();
    return screen != nullptr;
}

bool Mireltoolbar::printActive()
{
    Mirelform *screen = activeScreen();
    if (screen)
        screen->Report();
    return screen != nullptr;
}

bool Mireltoolbar::exitCommand()
{
    frame::MainWindow *window = screenWindow();
    return window && window->exitCommand();
}

void setEstimatingState(frame::Globals &g)
{
    frame::setEstimatingValues(g);
}

void registerToolbarScreens(frame::ScreenRegistry &registry)
{
    struct Placeholder { const char *name; QString title; };
    const Placeholder placeholders[] = {
        {"letter", QStringLiteral("送審函、清冊")},
        {"co_tr_in", QStringLiteral("收集器資料轉入")},
        {"co_check", QStringLiteral("巡檢單")},
        {"co_timecode_qp", QStringLiteral("個案工時檢核")},
    };
    for (const Placeholder &p : placeholders)
        if (!registry.contains(QLatin1String(p.name)))
            registry.addPlaceholder(QLatin1String(p.name), p.title);
}

Mireltoolbar *mainToolbar()
{
    QWidget *main = qobject_cast<QWidget *>(frame::globals().main.data());
    if (!main)
        return nullptr;
    if (auto *tb = qobject_cast<Mireltoolbar *>(main))
        return tb;
    return main->findChild<Mireltoolbar *>();
}

Mireltoolbar *installMainToolbar(frame::MainWindow &window)
{
    auto *tb = new Mireltoolbar(&window);
    window.addToolBar(Qt::TopToolBarArea, tb);
    setScreenWindow(&window);
    frame::globals().main = tb;
    return tb;
}

} // namespace ui
