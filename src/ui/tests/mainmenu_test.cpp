#include "ui/mainmenu.h"

#include "controlform.h"
#include "db/big5.h"
#include "common/prompt.h"
#include "frame/globals.h"
#include "frame/rights.h"
#include "frame/screens/mainwindow.h"
#include "ui/boundcontrol.h"
#include "ui/mirelcombobox.h"
#include "ui/mireltextbox.h"
#include "ui/mireltoolbar.h"
#include "ui/screenhost.h"

#include <QAction>
#include <QComboBox>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QSet>

namespace {

// Which windows exist and which is on top, and the toolbar's buttons.
struct Situation
{
    const char *name;
    bool toolbar;
    const char *enabled;      // letters of the enabled buttons among D, S, P, X
    const char *windows;      // comma-separated open windows
    const char *top;          // the active window
};

ui::MenuSituation make(const Situation &s)
{
    ui::MenuSituation m;
    m.toolbar = s.toolbar;
    const QString on = QString::fromLatin1(s.enabled);
    m.deleteEnabled = on.contains(u'D');
    m.saveEnabled = on.contains(u'S');
    m.printEnabled = on.contains(u'P');
    m.exitEnabled = on.contains(u'X');
    const QStringList open = QString::fromLatin1(s.windows).split(u',', Qt::SkipEmptyParts);
    m.windowExists = [open](const QString &name) { return open.contains(name, Qt::CaseInsensitive); };
    m.topWindow = QString::fromLatin1(s.top);
    return m;
}

const Situation situations[] = {
    {"nothing_open", true, "X", "", ""},
    {"no_toolbar", false, "", "", ""},
    {"save_on", true, "SX", "", ""},
    {"print_on", true, "PX", "", ""},
    {"delete_on", true, "DX", "", ""},
    {"exit_off", true, "", "", ""},
    {"all_on_without_toolbar", false, "DSPX", "", ""},
    {"company_open", true, "X", "company", ""},
    {"company_open_other_case", true, "X", "COMPANY", "sys_set"},
    {"equipment_open", true, "X", "equipment", "equipment"},
    {"prjmgr_open_behind", true, "X", "prjmgr,company", "company"},
    {"prjmgr_on_top", true, "X", "prjmgr", "PrjMgr"},
    {"prjmgr_on_top_no_toolbar", false, "", "prjmgr", "prjmgr"},
    {"dir_set_open", true, "X", "dir_set", ""},
    {"settings_open", true, "X", "sys_set,edit_user", ""},
    {"managers_open", true, "X", "tdata_mgr,qdata_mgr", ""},
    {"staffs_letter_open", true, "X", "staffs,letter", "letter"},
    {"edit_data_on_top", true, "X", "edit_data", "edit_data"},
    {"edit_data_behind", true, "X", "edit_data,company", "company"},
};

// Per bar: the situations (by name) in which it is unavailable; every other one is available.
struct BarRule
{
    const char *bar;
    const char *unavailableIn;
};

const BarRule bars[] = {
    {"company", "company_open,company_open_other_case,prjmgr_open_behind,edit_data_behind"},
    {"equipment", "equipment_open"},
    {"dir_set", "prjmgr_open_behind,prjmgr_on_top,prjmgr_on_top_no_toolbar,dir_set_open"},
    {"sys_set", "settings_open"},
    {"edit_user", "settings_open"},
    {"tdata_mgr", "prjmgr_open_behind,prjmgr_on_top,prjmgr_on_top_no_toolbar,managers_open"},
    {"qdata_mgr", "prjmgr_open_behind,prjmgr_on_top,prjmgr_on_top_no_toolbar,managers_open"},
    {"FileSave", "!save_on"},
    {"Report", "!print_on"},
    {"DeleteData", "!delete_on"},
    {"exit", "no_toolbar,exit_off,all_on_without_toolbar,prjmgr_on_top_no_toolbar"},
    {"pdf_merge", ""},
    {"prjmgr", "no_toolbar,all_on_without_toolbar,prjmgr_open_behind,prjmgr_on_top,prjmgr_on_top_no_toolbar"},
    {"staffs", "staffs_letter_open"},
    {"letter", "no_toolbar,all_on_without_toolbar,prjmgr_on_top_no_toolbar,staffs_letter_open"},
    {"cmd_add", "!edit_data_on_top"},
    {"cmd_copy_new", "!edit_data_on_top"},
    {"cmd_next", "!edit_data_on_top"},
    {"cmd_priv", "!edit_data_on_top"},
    {"about", ""},
    {"datahelp", "!prjmgr_on_top"},
    {"app_update", ""},
    {"pdf_tool", ""},
};

// "!a,b": available only in a and b; "a,b": unavailable only in a and b.
bool expectedAvailable(const BarRule &rule, const char *situation)
{
    QString list = QString::fromLatin1(rule.unavailableIn);
    const bool only = list.startsWith(u'!');
    if (only)
        list.remove(0, 1);
    const bool listed = list.split(u',', Qt::SkipEmptyParts).contains(QLatin1String(situation));
    return only ? listed : !listed;
}

} // namespace

TEST(MainMenu, AvailabilityOfEveryBarInEverySituation)
{
    for (const BarRule &rule : bars)
        for (const Situation &s : situations)
            EXPECT_EQ(ui::barAvailable(QLatin1String(rule.bar), make(s)), expectedAvailable(rule, s.name))
                << rule.bar << " in " << s.name;
}

TEST(MainMenu, SymbolPromptsCarryTheBig5CodeOfTheirSymbol)
{
    const QRegularExpression code(QStringLiteral("\\(0x([0-9A-F]{4})\\)$"));
    QList<ui::SymbolBar> all = ui::menuSymbols();
    all += ui::contextSymbols();
    ASSERT_EQ(all.size(), 19);
    for (const ui::SymbolBar &s : all) {
        const QRegularExpressionMatch m = code.match(s.prompt);
        ASSERT_TRUE(m.hasMatch()) << s.prompt.toStdString();
        EXPECT_TRUE(s.prompt.startsWith(s.symbol)) << s.prompt.toStdString();
        bool ok = false;
        const QByteArray bytes = db::toBig5(s.symbol, &ok);
        ASSERT_TRUE(ok) << s.prompt.toStdString();
        EXPECT_EQ(QString::fromLatin1(bytes.toHex().toUpper()), m.captured(1)) << s.prompt.toStdString();
    }
    // The right-click menu separates symbol and code by an ideographic space and offers μ.
    for (const ui::SymbolBar &s : ui::contextSymbols()) {
        EXPECT_TRUE(s.prompt.contains(QChar(0x3000))) << s.prompt.toStdString();
        EXPECT_TRUE(s.key.isEmpty());
    }
    EXPECT_EQ(ui::contextSymbols().last().symbol, QStringLiteral("μ"));
    for (const ui::SymbolBar &s : ui::menuSymbols())
        EXPECT_NE(s.symbol, QStringLiteral("μ"));
}

namespace {

class SymbolTypingTest : public ControlForm
{};

} // namespace

TEST_F(SymbolTypingTest, SymbolGoesInAtTheCaretOrIsRefusedWhenTheFieldIsFull)
{
    struct Case
    {
        const char *what;
        const char *start;   // NAME is 10 Big5 bytes wide
        int caret;
        const char *shown;
        bool combo;
    };
    const Case cases[] = {
        {"text box, middle", "abcd", 2, "abＹcd", false},
        {"text box, end", "ab", 2, "abＹ", false},
        {"text box, one byte left", "abcdefghi", 9, "abcdefghi", false},
        {"text box, full", "abcdefghij", 3, "abcdefghij", false},
        {"typing combo, start", "xyz", 0, "Ｙxyz", true},
        {"typing combo, full", "abcdefghij", 5, "abcdefghij", true},
    };
    auto *box = add<ui::Mireltextbox>("box");
    box->setControlSource(QStringLiteral("T.NAME"));
    auto *combo = add<ui::Mirelcombobox>("combo");
    combo->setEditable(true);
    combo->setControlSource(QStringLiteral("T.NAME"));
    show();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(t->setValue(QStringLiteral("NAME"), db::Value(QString::fromUtf8(c.start))));
        ui::refreshControls(form.get());
        QLineEdit *line = c.combo ? combo->lineEdit() : box;
        QWidget *control = c.combo ? static_cast<QWidget *>(combo) : box;
        focus(control);
        line->setCursorPosition(c.caret);
        ASSERT_TRUE(ui::typeText(QApplication::focusWidget(), QStringLiteral("Ｙ")));
        EXPECT_EQ(line->text(), QString::fromUtf8(c.shown));
        focus(first);
    }
}

TEST_F(SymbolTypingTest, ContextMenuOffersEditingAndSymbolsAndInsertsMu)
{
    auto *box = add<ui::Mireltextbox>("box");
    box->setControlSource(QStringLiteral("T.NAME"));
    show();
    ui::refreshControls(form.get());
    focus(box);
    box->setCursorPosition(1);
    std::unique_ptr<QMenu> menu(ui::makeContextMenu(box));
    QStringList prompts;
    for (QAction *a : menu->actions())
        prompts << (a->isSeparator() ? QStringLiteral("-") : a->text());
    const QStringList expected = {QStringLiteral("&T 剪下"), QStringLiteral("&C 複製"), QStringLiteral("&P 貼上"),
                                  QStringLiteral("-"), QStringLiteral("㎡　(0xA254)"), QStringLiteral("Ω　(0xA35B)"),
                                  QStringLiteral("φ　(0xA370)"), QStringLiteral("∮　(0xA1ED)"),
                                  QStringLiteral("△　(0xA1B5)"), QStringLiteral("Ｙ　(0xA2E7)"),
                                  QStringLiteral("∠　(0xA1E7)"), QStringLiteral("°  　(0xA258)"),
                                  QStringLiteral("℃　(0xA24A)"), QStringLiteral("μ　(0xA367)")};
    EXPECT_EQ(prompts, expected);
    menu->actions().last()->trigger();
    EXPECT_EQ(box->text(), QStringLiteral("aμbc"));
}

TEST_F(SymbolTypingTest, RightClickOpensTheInstalledMenu)
{
    auto *box = add<ui::Mireltextbox>("box");
    show();
    QWidget *seen = nullptr;
    ui::setContextMenuOpener([&](QWidget *control, const QPoint &) { seen = control; });
    QContextMenuEvent e(QContextMenuEvent::Mouse, QPoint(2, 2), box->mapToGlobal(QPoint(2, 2)));
    QApplication::sendEvent(box, &e);
    ui::setContextMenuOpener({});
    EXPECT_EQ(seen, box);
}

namespace {

// A screen that counts what the menu and the toolbar ask of it.
class CountingScreen : public ui::Mirelform
{
    Q_OBJECT
public:
    using ui::Mirelform::Mirelform;
    bool FileSave() override { ++saves; return true; }
    void Report() override { ++reports; }
    void DeleteData() override { ++deletes; }
    Q_INVOKABLE void cmd_add() { ++adds; }
    int saves = 0, reports = 0, deletes = 0, adds = 0;
};

// The main window with the toolbar and the main menu, and the screens opened in it.
class MainMenuWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        frame::resetGlobals();
        window = std::make_unique<frame::MainWindow>();
        toolbar = ui::installMainToolbar(*window);
        ui::installMainMenu(*window, {});
        window->resize(900, 600);
        window->show();
        QApplication::setActiveWindow(window.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }
    void TearDown() override
    {
        for (ui::Mirelform *m : ui::modalScreens())
            ui::leaveModal(m);
        window->releaseAllScreens();
        frame::globals().main = nullptr;
        ui::setScreenWindow(nullptr);
        window.reset();
        frame::resetGlobals();
    }
    CountingScreen *open(const char *name)
    {
        auto *s = new CountingScreen(QString::fromLatin1(name));
        auto *box = new QLineEdit(s);
        box->setObjectName(QStringLiteral("box"));
        ui::showScreen(s);
        window->mdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow *>(s->parentWidget()));
        box->setFocus();
        return s;
    }
    static void press(QKeySequence key)
    {
        QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : QApplication::activeWindow();
        QTest::keySequence(target, key);
    }
    QAction *bar(const char *name) const { return window->menuBar()->findChild<QAction *>(QLatin1String(name)); }

    std::unique_ptr<frame::MainWindow> window;
    ui::Mireltoolbar *toolbar = nullptr;
};

} // namespace

TEST_F(MainMenuWindowTest, PadsAndBarsInOrderWithTheirSeparators)
{
    QStringList pads;
    for (QAction *a : window->menuBar()->actions())
        pads << a->text();
    EXPECT_EQ(pads, (QStringList{QStringLiteral("&F 檔案管理"), QStringLiteral("&S 系統功能"),
                                 QStringLiteral("&O 編輯功能"), QStringLiteral("&H 輔助說明")}));
    auto layout = [&](int pad) {
        QStringList out;
        for (QAction *a : window->menuBar()->actions().at(pad)->menu()->actions())
            out << (a->isSeparator() ? QStringLiteral("-") : a->text().mid(1, 1));
        return out.join(QString());
    };
    EXPECT_EQ(layout(0), QStringLiteral("OE-DTA-MN-SPG-X"));
    EXPECT_EQ(layout(1), QStringLiteral("NMT"));
    EXPECT_EQ(layout(2), QStringLiteral("UZ-TCP-A-DS-1223"));
    EXPECT_EQ(layout(3), QStringLiteral("A-H-UD"));
    // Every bar with a picture of ours shows one.
    for (QMenu *menu : window->menuBar()->findChildren<QMenu *>())
        for (QAction *a : menu->actions())
            if (!a->objectName().isEmpty() && !a->menu()) {
                EXPECT_FALSE(a->icon().isNull()) << a->objectName().toStdString();
            }
}

TEST_F(MainMenuWindowTest, ShortcutsActExactlyWhenTheirBarIsAvailable)
{
    struct Case
    {
        const char *what;
        const char *key;
        const char *button;   // toolbar button switched, or empty
        bool enabled;
        bool modal;           // the second screen runs as a modal screen
        int CountingScreen::*count;
        int expected;
    };
    const Case cases[] = {
        {"F3 with Save enabled", "F3", "CommandSave", true, false, &CountingScreen::saves, 1},
        {"F3 with Save disabled", "F3", "CommandSave", false, false, &CountingScreen::saves, 0},
        {"F7 with Print enabled", "F7", "CommandPrint", true, false, &CountingScreen::reports, 1},
        {"F7 with Print disabled", "F7", "CommandPrint", false, false, &CountingScreen::reports, 0},
        {"F5 with Delete enabled", "F5", "CommandDel", true, false, &CountingScreen::deletes, 1},
        {"F5 with Delete disabled", "F5", "CommandDel", false, false, &CountingScreen::deletes, 0},
        {"F3 on a modal screen", "F3", "CommandSave", true, true, &CountingScreen::saves, 1},
        {"F5 disabled on a modal screen", "F5", "CommandDel", false, true, &CountingScreen::deletes, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        CountingScreen *first = open("first");
        CountingScreen *second = open("second");
        if (c.modal)
            ui::enterModal(second);
        toolbar->button(QLatin1String(c.button))->setEnabled(c.enabled);
        press(QKeySequence(QLatin1String(c.key)));
        EXPECT_EQ(second->*c.count, c.expected);
        EXPECT_EQ(first->*c.count, 0);
        if (c.modal)
            ui::leaveModal(second);
        window->releaseAllScreens();
    }
}

TEST_F(MainMenuWindowTest, ReinstallingRenewsTheMenuWithoutDoublingItsKeys)
{
    CountingScreen *s = open("screen");
    toolbar->CommandSave()->setEnabled(true);
    ui::installMainMenu(*window, {});
    ui::installMainMenu(*window, {});
    EXPECT_EQ(window->menuBar()->actions().size(), 4);
    press(QKeySequence(QStringLiteral("F3")));
    EXPECT_EQ(s->saves, 1);
}

TEST_F(MainMenuWindowTest, EditBarsActOnTheFocusedControl)
{
    struct Case
    {
        const char *prompt;
        bool combo;
        const char *text;   // what the line holds afterwards
        const char *selected;
    };
    const Case cases[] = {
        {"&A 全選", false, "abcd", "abcd"},
        {"&T 剪下", false, "", ""},
        {"&A 全選", true, "abcd", "abcd"},
        {"&T 剪下", true, "", ""},
    };
    CountingScreen *s = open("editing");
    auto *line = s->findChild<QLineEdit *>(QStringLiteral("box"));
    auto *combo = new QComboBox(s);
    combo->setEditable(true);
    combo->show();
    QAction *selectAll = nullptr;
    QMenu *edit = window->menuBar()->actions().at(2)->menu();
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.prompt) + (c.combo ? " combo" : " box"));
        QLineEdit *target = c.combo ? combo->lineEdit() : line;
        target->setText(QStringLiteral("abcd"));
        if (c.combo)
            combo->setFocus();
        else
            line->setFocus();
        for (QAction *a : edit->actions())
            if (a->text() == QString::fromUtf8("&A 全選"))
                selectAll = a;
        ASSERT_NE(selectAll, nullptr);
        if (QByteArray(c.prompt) != QByteArray("&A 全選"))
            selectAll->trigger();
        for (QAction *a : edit->actions())
            if (a->text() == QString::fromUtf8(c.prompt))
                a->trigger();
        EXPECT_EQ(target->text(), QString::fromUtf8(c.text));
        EXPECT_EQ(target->selectedText(), QString::fromUtf8(c.selected));
    }
}

TEST_F(MainMenuWindowTest, TestItemKeysActOnlyWhileTheTestDataScreenIsOnTop)
{
    CountingScreen *data = open("edit_data");
    press(QKeySequence(QStringLiteral("Alt+A")));
    EXPECT_EQ(data->adds, 1);
    CountingScreen *other = open("other");
    press(QKeySequence(QStringLiteral("Alt+A")));
    EXPECT_EQ(data->adds, 1);
    EXPECT_EQ(other->adds, 0);
}

TEST_F(MainMenuWindowTest, F2OpensTheCompanyScreenOnce)
{
    press(QKeySequence(QStringLiteral("F2")));
    QWidget *company = window->findScreen(QStringLiteral("company"));
    ASSERT_NE(company, nullptr);
    EXPECT_FALSE(ui::barAvailable(QStringLiteral("company"), ui::currentSituation()));
    const int before = window->mdiArea()->subWindowList().size();
    press(QKeySequence(QStringLiteral("F2")));
    EXPECT_EQ(window->mdiArea()->subWindowList().size(), before);
}

TEST_F(MainMenuWindowTest, MenuSymbolGoesIntoTheFocusedControl)
{
    CountingScreen *s = open("typing");
    auto *box = s->findChild<QLineEdit *>(QStringLiteral("box"));
    box->setText(QStringLiteral("ab"));
    box->setCursorPosition(1);
    press(QKeySequence(QStringLiteral("Ctrl+F2")));
    EXPECT_EQ(box->text(), QStringLiteral("aＹb"));
}

TEST_F(MainMenuWindowTest, ExitFromEveryRouteStopsAtTheCancelledScreen)
{
    const char *routes[] = {"toolbar", "file bar", "Alt+F4"};
    for (const char *route : routes) {
        SCOPED_TRACE(route);
        common::ScriptedPrompter answers({common::Answer::No, common::Answer::Cancel});
        CountingScreen *first = open("first");
        CountingScreen *second = open("second");
        first->setUpdated(true);
        second->setUpdated(true);
        bool ended = false;
        QObject::connect(window.get(), &frame::MainWindow::shutdownRequested, window.get(), [&] { ended = true; });
        if (QLatin1String(route) == QLatin1String("toolbar"))
            toolbar->CommandExit()->trigger();
        else if (QLatin1String(route) == QLatin1String("file bar"))
            bar("exit")->trigger();
        else
            press(QKeySequence(QStringLiteral("Alt+F4")));
        EXPECT_FALSE(ended);
        EXPECT_EQ(answers.texts().size(), 2);
        EXPECT_FALSE(second->updated()) << "the later screen was reverted";
        EXPECT_TRUE(first->updated()) << "Cancel keeps the earlier one changed";
        EXPECT_EQ(window->mdiArea()->subWindowList().size(), 2);
        QObject::disconnect(window.get(), &frame::MainWindow::shutdownRequested, nullptr, nullptr);
        first->setUpdated(false);
        second->setUpdated(false);
        window->releaseAllScreens();
    }
}

TEST_F(MainMenuWindowTest, RightsDecideTheLaunchButtonsAtEveryRefresh)
{
    struct Case
    {
        const char *what;
        bool enforced;
        QList<int> rights;
        const char *shown;   // launch buttons shown among E(mployee) P(roducts) C(ollector) K (check) S(taff hours) Q
    };
    const Case cases[] = {
        {"not enforced", false, {}, "EPCKSQ"},
        {"no rights", true, {}, ""},
        {"right 8", true, {8}, "E"},
        {"right 13", true, {13}, "P"},
        {"right 20", true, {20}, "P"},
        {"right 9", true, {9}, "C"},
        {"right 10", true, {10}, "K"},
        {"right 11", true, {11}, "S"},
        {"right 14", true, {14}, "S"},
        {"right 12", true, {12}, "Q"},
    };
    const std::pair<char, const char *> buttons[] = {
        {'E', "Command_Employee"}, {'P', "Command_products"},          {'C', "Command_Collector"},
        {'K', "Command_co_check"}, {'S', "Command_co_timecode_staff"}, {'Q', "Command_co_timecode_qp"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        frame::globals().checkuser = c.enforced;
        frame::globals().userflag = 0;
        for (int r : c.rights)
            frame::globals().userflag = frame::withRight(frame::globals().userflag, r, true);
        toolbar->Refresh();
        for (const auto &[letter, name] : buttons)
            EXPECT_EQ(toolbar->button(QLatin1String(name))->isVisible(), QByteArray(c.shown).contains(letter)) << name;
        for (const char *always : {"CommandOpen", "Command_Tm", "Command_Letter", "CommandExit"})
            EXPECT_TRUE(toolbar->button(QLatin1String(always))->isVisible()) << always;
    }
}

TEST_F(MainMenuWindowTest, ProductsWithTheViewingRightSetTheEstimatingValuesAndOpenTheEditor)
{
    frame::globals().checkuser = true;
    frame::globals().userflag = frame::withRight(0, 20, true);
    toolbar->Refresh();
    ASSERT_TRUE(toolbar->button(QStringLiteral("Command_products"))->isVisible());
    frame::globals().fm_left.clear();
    frame::globals().sym_split.clear();
    toolbar->button(QStringLiteral("Command_products"))->trigger();
    ASSERT_NE(window->findScreen(QStringLiteral("se_edittbl")), nullptr);
    const frame::Globals &g = frame::globals();
    EXPECT_EQ(g.version_date, QDate(2004, 11, 5));
    EXPECT_EQ(g.base_id, QStringLiteral("_000000000"));
    EXPECT_EQ(g.fm_left + g.fm_right + g.sym_split + g.sym_middle, QStringLiteral("<>$;"));
    EXPECT_EQ(g.arr_dis_type, (QStringList{QStringLiteral("依報表單價平均分攤"), QStringLiteral("依項目平均分攤")}));

    // Without either product right the button opens nothing.
    window->releaseAllScreens();
    frame::globals().userflag = frame::withRight(0, 8, true);
    toolbar->button(QStringLiteral("Command_products"))->trigger();
    EXPECT_EQ(window->findScreen(QStringLiteral("se_edittbl")), nullptr);
}

TEST_F(MainMenuWindowTest, CheckedLaunchButtonsTellAMissingRightAndOpenNothing)
{
    struct Case
    {
        const char *button;
        const char *screen;
        int right;
    };
    const Case cases[] = {
        {"Command_Collector", "co_tr_in", 9},
        {"Command_co_check", "co_check", 10},
        {"Command_co_timecode_qp", "co_timecode_qp", 12},
    };
    frame::globals().checkuser = true;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.button);
        {
            common::ScriptedPrompter answers;
            frame::globals().userflag = frame::withRight(0, 8, true);
            toolbar->button(QLatin1String(c.button))->trigger();
            EXPECT_EQ(window->findScreen(QLatin1String(c.screen)), nullptr);
            EXPECT_EQ(answers.texts(), QStringList{frame::noRightMessage()});
        }
        common::ScriptedPrompter answers;
        frame::globals().userflag = frame::withRight(0, c.right, true);
        toolbar->button(QLatin1String(c.button))->trigger();
        EXPECT_NE(window->findScreen(QLatin1String(c.screen)), nullptr);
        EXPECT_TRUE(answers.texts().isEmpty());
    }
}

TEST_F(MainMenuWindowTest, LockShowsOnlyWhileTheEstimateEditorRuns)
{
    EXPECT_FALSE(toolbar->CommandLock()->isVisible());
    toolbar->setEstimateEditorRunning(true);
    EXPECT_TRUE(toolbar->CommandLock()->isVisible());
    toolbar->setEstimateEditorRunning(false);
    EXPECT_FALSE(toolbar->CommandLock()->isVisible());
}

TEST(MenuPictures, EveryPictureLoadsAndDrawsSomething)
{
    const QStringList names = ui::menuPictureNames();
    EXPECT_EQ(names.size(), 31);
    for (const QString &name : names) {
        const QImage image = ui::menuPicture(name).pixmap(32, 32).toImage();
        ASSERT_FALSE(image.isNull()) << name.toStdString();
        int drawn = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                drawn += qAlpha(image.pixel(x, y)) > 0;
        EXPECT_GT(drawn, 40) << name.toStdString();
    }
}

#include "mainmenu_test.moc"
