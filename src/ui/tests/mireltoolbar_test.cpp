#include "ui/mireltoolbar.h"

#include "printers.h"

#include <QAction>
#include <QSet>

#include <gtest/gtest.h>

namespace {

struct RefreshCase
{
    const char *what;
    const char *before;   // status set first (unload mode)
    const char *letters;
    bool unload;
    bool prjmgrOpen;
    const char *after;
    const char *returned;
};

} // namespace

TEST(Mireltoolbar, DefaultStatusAtCreation)
{
    ui::Mireltoolbar tb;
    EXPECT_EQ(tb.windowTitle(), QStringLiteral("功能圖示"));
    EXPECT_EQ(tb.controlstatus(), QStringLiteral("112222222X|DSP"));
    EXPECT_EQ(tb.defaultstatus, QStringLiteral("112222222X|DSP"));
    EXPECT_EQ(tb.removeid, QStringLiteral(" "));
    EXPECT_FALSE(tb.CommandLock()->isVisible());
    EXPECT_FALSE(tb.CommandLock()->isEnabled());
    for (const char *name : {"CommandOpen", "Command_Tm", "Command_Letter", "Command_Employee", "Command_products",
                             "Command_Collector", "Command_co_check", "Command_co_timecode_staff",
                             "Command_co_timecode_qp", "CommandDel", "CommandSave", "CommandPrint", "CommandLock",
                             "CommandExit"})
        EXPECT_NE(tb.button(QString::fromLatin1(name)), nullptr) << name;
}

TEST(Mireltoolbar, RefreshAppliesControlStrings)
{
    const RefreshCase cases[] = {
        {"case manager letters", "112222222X|DSP", "DP3|RST", false, false, "112222222DPX|S", "112222222X|DSP"},
        {"print screens", "112222222DSPX|", "|PRTS", false, false, "112222222DX|SP", "112222222DSPX|"},
        {"no bar enables only", "112222222X|DSP", "PD", false, false, "112222222DPX|S", "112222222X|DSP"},
        {"order and repetition do not matter", "112222222X|DSP", "SSDD|DP", false, false, "112222222DSX|P",
         "112222222X|DSP"},
        {"unknown letters change nothing", "112222222X|DSP", "E|VRT", false, false, "112222222X|DSP",
         "112222222X|DSP"},
        {"empty string puts the default back", "|112222222DSPX", "", false, false, "112222222X|DSP",
         "|112222222DSPX"},
        {"case manager open: Open disabled", "112222222X|DSP", "", false, true, "12222222X|1DSP", "112222222X|DSP"},
        {"Open disabled even when enabled by letters", "112222222X|DSP", "1|", false, true, "12222222X|1DSP",
         "112222222X|DSP"},
        {"a restore ignores the open window", "|112222222DSPX", "112222222X|DSP", true, true, "112222222X|DSP",
         "|112222222DSPX"},
        {"launch and Exit disabled by a restore", "112222222X|DSP", "DSP|12X", true, false, "DSP|112222222X",
         "112222222X|DSP"},
    };
    for (const RefreshCase &c : cases) {
        SCOPED_TRACE(c.what);
        ui::Mireltoolbar tb;
        bool open = false;
        tb.setWindowExists([&](const QString &name) { return open && name.compare(QStringLiteral("prjmgr"), Qt::CaseInsensitive) == 0; });
        tb.Refresh(QString::fromLatin1(c.before), true);
        ASSERT_EQ(tb.controlstatus(), QString::fromLatin1(c.before));
        open = c.prjmgrOpen;
        EXPECT_EQ(tb.Refresh(QString::fromLatin1(c.letters), c.unload), QString::fromLatin1(c.returned));
        EXPECT_EQ(tb.controlstatus(), QString::fromLatin1(c.after));
    }
}

TEST(Mireltoolbar, RightsHideLaunchButtonsAtRefresh)
{
    struct Case
    {
        QSet<int> granted;
        const char *status;
    };
    const Case cases[] = {
        {{}, "112X|DSP"},
        {{8}, "1122X|DSP"},
        {{20}, "1122X|DSP"},
        {{9, 10, 11, 12, 13}, "11222222X|DSP"},
        {{14}, "1122X|DSP"},
    };
    for (const Case &c : cases) {
        ui::Mireltoolbar tb;
        tb.setWindowExists([](const QString &) { return false; });
        tb.setRightsTest([&](int r) { return c.granted.contains(r); });
        tb.Refresh();
        EXPECT_EQ(tb.controlstatus(), QString::fromLatin1(c.status));
        // Hidden buttons are neither read nor changed.
        EXPECT_EQ(tb.button(QStringLiteral("Command_Employee"))->isVisible(), c.granted.contains(8));
    }
}

TEST(Mireltoolbar, SettoolbarShowsNamedGroups)
{
    ui::Mireltoolbar tb;
    tb.settoolbar(QStringLiteral("2X"));
    EXPECT_EQ(tb.controlstatus(), QStringLiteral("2222222X|"));
    EXPECT_FALSE(tb.CommandLock()->isVisible());   // no letter: keeps its visibility
    tb.settoolbar(QStringLiteral("*"));
    EXPECT_EQ(tb.controlstatus(), QStringLiteral("112222222X|DSP"));
}

TEST(Mireltoolbar, LockfieldSwitchesTheLockButton)
{
    ui::Mireltoolbar tb;
    QObject box;
    tb.CommandLock()->setVisible(true);   // shown while the estimate editor runs
    tb.setLockfield(&box);
    EXPECT_TRUE(tb.CommandLock()->isEnabled());
    EXPECT_EQ(tb.lockfield(), &box);
    tb.setLockfield(nullptr);
    EXPECT_FALSE(tb.CommandLock()->isEnabled());
}
