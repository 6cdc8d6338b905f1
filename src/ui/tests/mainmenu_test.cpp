#include "ui/mainmenu.h"

#include "controlform.h"
#include "db/big5.h"
#include "frame/globals.h"
#include "frame/screens/mainwindow.h"
#include "ui/boundcontrol.h"
#include "ui/mirelcombobox.h"
#include "ui/mireltextbox.h"
#include "ui/mireltoolbar.h"
#include "ui/screenhost.h"

#include <QAction>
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
