#include "ui/mirelform.h"

#include "common/tablehelpers.h"
#include "db/tests/fieldmaker.h"
#include "frame/globals.h"
#include "frame/screens/mainwindow.h"
#include "frame/screens/screenregistry.h"
#include "ui/mireltoolbar.h"
#include "common/prompt.h"
#include "ui/screenhost.h"

#include "printers.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

using ui::Mirelform;


namespace {

// A screen that records the base operations it is asked to run.
class TestScreen : public Mirelform
{
public:
    explicit TestScreen(const QString &name, const QString &letters = QString(), QWidget *parent = nullptr)
        : Mirelform(name, parent)
    {
        if (!letters.isEmpty())
            toolbarcontrolstring = letters;
        resize(320, 200);
    }
    bool FileSave() override
    {
        log << QStringLiteral("save");
        return saveWorks && Mirelform::FileSave();
    }
    void FileRevert() override
    {
        log << QStringLiteral("revert");
        Mirelform::FileRevert();
    }
    void DeleteData() override { log << QStringLiteral("delete"); }
    void Report() override { log << QStringLiteral("print"); }

    QStringList log;
    bool saveWorks = true;
};

void flushDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class ScreenTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        common::setHelperFolders(dir.path(), dir.path());
        frame::resetGlobals();
        window = std::make_unique<frame::MainWindow>();
        window->setWindowTitle(QStringLiteral("roredi RE50"));
        window->resize(1200, 900);
        toolbar = ui::installMainToolbar(*window);
        window->show();
    }
    void TearDown() override
    {
        window->releaseAllScreens();
        window.reset();
        flushDeletes();
        ui::setScreenWindow(nullptr);
        ui::setMenuInstaller({});
        frame::resetGlobals();
        common::setHelperFolders(QString(), QString());
    }

    TestScreen *open(const QString &name, const QString &letters = QString(), bool autoCenter = true,
                     bool sizable = true)
    {
        auto *s = new TestScreen(name, letters);
        s->setAutoCenter(autoCenter);
        s->setSizable(sizable);
        EXPECT_NE(ui::showScreen(s), nullptr);
        EXPECT_TRUE(s->isLoaded());
        return s;
    }

    QString iniPath() const { return dir.filePath(QStringLiteral("re50.ini")); }

    QTemporaryDir dir;
    std::unique_ptr<frame::MainWindow> window;
    ui::Mireltoolbar *toolbar = nullptr;
};

} // namespace

TEST_F(ScreenTest, UpdatedDrivesTheSaveButton)
{
    TestScreen *a = open(QStringLiteral("edit_user"));
    EXPECT_FALSE(toolbar->CommandSave()->isEnabled());
    a->setUpdated(true);
    EXPECT_TRUE(toolbar->CommandSave()->isEnabled());
    // A screen holding no letters, opened from a changed screen, leaves Save enabled.
    TestScreen *calendar = open(QStringLiteral("calendar"));
    EXPECT_TRUE(toolbar->CommandSave()->isEnabled());
    calendar->setUpdated(false);
    EXPECT_FALSE(toolbar->CommandSave()->isEnabled());
}

TEST_F(ScreenTest, SaveQuestionAndItsAnswers)
{
    struct Case
    {
        const char *what;
        bool changed;
        bool saveWorks;
        QList<common::Answer> answers;
        bool closes;
        bool changedAfter;
        QStringList log;
        int questions;
    };
    const Case cases[] = {
        {"unchanged closes without a question", false, true, {}, true, false, {}, 0},
        {"Yes saves and closes", true, true, {common::Answer::Yes}, true, false, {"save"}, 1},
        {"Yes with a failed save stays open and changed", true, false, {common::Answer::Yes}, false, true, {"save"}, 1},
        {"No reverts and closes", true, true, {common::Answer::No}, true, false, {"revert"}, 1},
        {"Cancel keeps screen and flag", true, true, {common::Answer::Cancel}, false, true, {}, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        common::ScriptedPrompter question(c.answers);
        TestScreen *s = open(QStringLiteral("cust_edit"));
        QPointer<TestScreen> alive(s);
        QPointer<QMdiSubWindow> sub(s->subWindow());
        s->saveWorks = c.saveWorks;
        s->setUpdated(c.changed);
        sub->close();   // the user closes the window
        EXPECT_EQ(s->log, c.log);
        EXPECT_EQ(question.texts().size(), c.questions);
        if (c.questions > 0) {
            EXPECT_EQ(question.texts().first(), QStringLiteral("是否存檔"));
            EXPECT_EQ(question.titles().first(), QStringLiteral("roredi RE50"));
        }
        EXPECT_EQ(s->isUnloaded(), c.closes);
        EXPECT_EQ(sub->isVisible(), !c.closes);
        EXPECT_EQ(s->updated(), c.changedAfter);
        flushDeletes();
        EXPECT_EQ(alive.isNull(), c.closes);
        delete sub.data();
    }
}

TEST_F(ScreenTest, ClosingTheScreenItselfClosesItsWindow)
{
    TestScreen *s = open(QStringLiteral("letter"));
    QPointer<QMdiSubWindow> sub(s->subWindow());
    EXPECT_TRUE(s->close());
    EXPECT_FALSE(sub->isVisible());
    flushDeletes();
    EXPECT_TRUE(sub.isNull());
}

TEST_F(ScreenTest, ExitWalkAsksTheChangedScreens)
{
    common::ScriptedPrompter question({common::Answer::No, common::Answer::Cancel});
    TestScreen *first = open(QStringLiteral("prjmgr"));
    TestScreen *second = open(QStringLiteral("cust_edit"));
    first->setUpdated(true);
    second->setUpdated(true);
    EXPECT_FALSE(window->exitCommand());   // the later screen reverts, the first cancels
    EXPECT_EQ(second->log, QStringList{QStringLiteral("revert")});
    EXPECT_TRUE(first->updated());
    EXPECT_EQ(question.texts().size(), 2);
    EXPECT_FALSE(first->isUnloaded());
}

TEST_F(ScreenTest, ControlStringsAppliedAndRestored)
{
    struct Case
    {
        const char *letters;   // null: the base form's string
        const char *loaded;
    };
    const Case cases[] = {
        {"DP3|RST", "112222222DPX|S"}, {"|PRTS", "112222222DX|SP"}, {"D|S", "112222222DPX|S"},
        {"P|DS", "112222222PX|DS"},    {nullptr, "112222222DSPX|"}, {"E", "112222222DSPX|"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.letters ? c.letters : "base");
        toolbar->Refresh(QStringLiteral("112222222DSPX|"), true);   // everything enabled before
        TestScreen *s = open(QStringLiteral("screen"), c.letters ? QString::fromLatin1(c.letters) : QString());
        EXPECT_EQ(s->toolbarcontrolbackup(), QStringLiteral("112222222DSPX|"));
        EXPECT_EQ(toolbar->controlstatus(), QString::fromLatin1(c.loaded));
        s->close();
        EXPECT_EQ(toolbar->controlstatus(), QStringLiteral("112222222DSPX|"));
    }
}

TEST_F(ScreenTest, NestedScreensRestoreInReverseOrder)
{
    TestScreen *mgr = open(QStringLiteral("prjmgr"), QStringLiteral("DP3|RST"));
    EXPECT_EQ(toolbar->controlstatus(), QStringLiteral("12222222DPX|1S"));   // Open: its window exists
    TestScreen *edit = open(QStringLiteral("cust_edit"), QStringLiteral("|DP"));
    EXPECT_EQ(toolbar->controlstatus(), QStringLiteral("12222222X|1DSP"));
    edit->close();
    // The restored status names "1" among the enabled letters, so Open comes back enabled; the
    // case manager's next normal refresh disables it again.
    EXPECT_EQ(toolbar->controlstatus(), QStringLiteral("112222222DPX|S"));
    toolbar->Refresh(mgr->toolbarcontrolstring);
    EXPECT_EQ(toolbar->controlstatus(), QStringLiteral("12222222DPX|1S"));
    mgr->close();
    flushDeletes();
    EXPECT_EQ(toolbar->controlstatus(), QStringLiteral("112222222X|DSP"));
}

TEST_F(ScreenTest, GeometryStoredOnCloseAndRestoredOnLoad)
{
    ASSERT_TRUE(ui::writeGeometryFile(iniPath(), ":PRJMGR:   1   2   3   4\r:co_check:  30  40 300 200\r"));
    TestScreen *s = open(QStringLiteral("co_check"), QString(), false);
    EXPECT_EQ(s->subWindow()->pos(), QPoint(30, 40));
    EXPECT_EQ(s->size(), QSize(300, 200));
    s->subWindow()->move(55, 66);
    s->subWindow()->resize(s->subWindow()->size() + QSize(20, 10));
    s->close();
    EXPECT_EQ(readAll(iniPath()), QByteArray(":PRJMGR:   1   2   3   4\r:co_check:  55  66 320 210\r"));

    // A screen without a record appends one; the name's case is its own.
    TestScreen *t = open(QStringLiteral("Letter"), QString(), false);
    const QPoint p = t->subWindow()->pos();
    const QSize size = t->size();
    t->close();
    EXPECT_EQ(readAll(iniPath()), QByteArray(":PRJMGR:   1   2   3   4\r:co_check:  55  66 320 210\r:Letter:")
                                      + ui::geometryNumber(p.x()) + ui::geometryNumber(p.y())
                                      + ui::geometryNumber(size.width()) + ui::geometryNumber(size.height()) + '\r');
}

TEST_F(ScreenTest, GeometryRulesByKindOfScreen)
{
    struct Case
    {
        const char *what;
        bool autoCenter;
        bool sizable;
        const char *record;
        bool moved;
        bool resized;
        bool stored;
    };
    const Case cases[] = {
        {"sizable: position and size", false, true, ":s:  10  20 260 150\r", true, true, true},
        {"fixed size: position only", false, false, ":s:  10  20 260 150\r", true, false, true},
        {"centred: neither", true, true, ":s:  10  20 260 150\r", false, false, false},
        {"negative edges and asterisks give 0; no size below 1", false, true, ":s: -40****  -5  -9\r", true, false,
         true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QByteArray record(c.record);
        ASSERT_TRUE(ui::writeGeometryFile(iniPath(), record));
        TestScreen *s = open(QStringLiteral("s"), QString(), c.autoCenter, c.sizable);
        const auto g = ui::findGeometry(record, QStringLiteral("s"));
        const QPoint pos = s->subWindow()->pos();
        if (c.moved) {
            EXPECT_EQ(pos, QPoint(std::max(0, g->left), std::max(0, g->top)));
        } else {
            EXPECT_NE(pos, QPoint(10, 20));
        }
        EXPECT_EQ(s->size() == QSize(260, 150), c.resized);
        if (!c.resized) {
            EXPECT_EQ(s->size(), QSize(320, 200));
        }
        s->subWindow()->move(pos + QPoint(5, 5));
        s->close();
        EXPECT_EQ(readAll(iniPath()) != record, c.stored);
        EXPECT_GE(s->currentGeometry().left, 0);
        flushDeletes();
    }
}

TEST_F(ScreenTest, ScreenReleasedByCodeStoresAndRestoresWithoutAQuestion)
{
    common::ScriptedPrompter question;
    toolbar->Refresh(QStringLiteral("112222222X|DSP"), true);
    TestScreen *s = open(QStringLiteral("staffs"), QStringLiteral("PD|AT"), false);
    s->setUpdated(true);
    s->subWindow()->move(70, 80);
    EXPECT_EQ(toolbar->controlstatus(), QStringLiteral("112222222DSPX|"));
    delete s->subWindow();
    EXPECT_TRUE(question.texts().isEmpty());
    EXPECT_EQ(toolbar->controlstatus(), QStringLiteral("112222222X|DSP"));
    const auto g = ui::findGeometry(readAll(iniPath()), QStringLiteral("staffs"));
    ASSERT_TRUE(g.has_value());
    EXPECT_EQ(QPoint(g->left, g->top), QPoint(70, 80));
}

TEST_F(ScreenTest, ScrollingScreenStoresItsVisibleWidth)
{
    auto *s = new TestScreen(QStringLiteral("edit"));
    s->setAutoCenter(false);
    s->setScrollBars(Mirelform::ScrollBars::Vertical);
    s->body()->setMinimumHeight(3000);
    ui::showScreen(s);
    const int bar = s->scrollArea()->verticalScrollBar()->sizeHint().width();
    ASSERT_GT(bar, 0);
    EXPECT_EQ(s->currentGeometry().width, s->width() - bar);
    const int visible = s->width() - bar;
    s->close();
    const auto g = ui::findGeometry(readAll(iniPath()), QStringLiteral("edit"));
    ASSERT_TRUE(g.has_value());
    EXPECT_EQ(g->width, visible);
    // Opened again, the visible area has the stored width: the window does not shrink.
    auto *again = new TestScreen(QStringLiteral("edit"));
    again->setAutoCenter(false);
    again->setScrollBars(Mirelform::ScrollBars::Vertical);
    ui::showScreen(again);
    EXPECT_EQ(again->currentGeometry().width, visible);
}

TEST_F(ScreenTest, PageKeysScrollByThreeQuartersOfTheHeight)
{
    auto *s = new TestScreen(QStringLiteral("edit"));
    s->setScrollBars(Mirelform::ScrollBars::Both);
    s->body()->setMinimumHeight(5000);
    ui::showScreen(s);
    QScrollBar *bar = s->scrollArea()->verticalScrollBar();
    const int step = s->height() * 3 / 4;
    struct Press
    {
        Qt::Key key;
        int expected;
    };
    const Press presses[] = {{Qt::Key_PageUp, 0},       {Qt::Key_PageDown, step}, {Qt::Key_PageDown, 2 * step},
                             {Qt::Key_PageUp, step},    {Qt::Key_PageUp, 0},      {Qt::Key_PageUp, 0},
                             {Qt::Key_A, 0}};
    for (const Press &p : presses) {
        QKeyEvent e(QEvent::KeyPress, p.key, Qt::NoModifier);
        QApplication::sendEvent(s, &e);
        EXPECT_EQ(bar->value(), p.expected) << p.key;
    }

    // With key preview the form sees the key before the focused control, which still gets it.
    auto *edit = new QLineEdit(s->body());
    s->setKeyPreview(true);
    bar->setValue(0);
    QKeyEvent down(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier);
    QApplication::sendEvent(edit, &down);
    EXPECT_EQ(bar->value(), step);
    QKeyEvent letter(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
    QApplication::sendEvent(edit, &letter);
    EXPECT_EQ(edit->text(), QStringLiteral("x"));
    s->setKeyPreview(false);

    // Without key preview a key the control leaves reaches the form once (the scroll area's
    // own page step does not add to it).
    bar->setValue(0);
    QKeyEvent again(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier);
    QApplication::sendEvent(edit, &again);
    EXPECT_EQ(bar->value(), step);
}

TEST_F(ScreenTest, GorecnoPositionsTheCurrentTable)
{
    TestScreen *s = open(QStringLiteral("eq_edit"));
    EXPECT_EQ(s->gorecno(1), 0);   // no table
    db::Table *t = s->session().createCursor(QStringLiteral("c"), db::Structure({dbtest::fd("A", 'C', 1)}));
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(t->appendBlank()) << qPrintable(t->lastError());
    struct Case
    {
        int n, recno;
        bool eof;
    };
    const Case cases[] = {{2, 2, false}, {0, 4, true}, {3, 3, false}, {9, 4, true}, {1, 1, false}};
    for (const Case &c : cases) {
        EXPECT_EQ(s->gorecno(c.n), c.recno) << c.n;
        EXPECT_EQ(t->eof(), c.eof) << c.n;
    }
    EXPECT_TRUE(s->session().settings().deletedHidden);
}

TEST_F(ScreenTest, ModalScreenReturnsItsTag)
{
    struct Case
    {
        const char *tag;
        bool cancel;   // closed without setting Tag
    };
    const Case cases[] = {{"E001\rE002", false}, {"", true}};
    for (const Case &c : cases) {
        auto *picker = new TestScreen(QStringLiteral("sel_emps"), QStringLiteral("D|P"));
        QMetaObject::invokeMethod(
            qApp,
            [&] {
                if (!c.cancel)
                    picker->setTag(QString::fromUtf8(c.tag));
                picker->close();
            },
            Qt::QueuedConnection);
        EXPECT_EQ(picker->exec(), QString::fromUtf8(c.tag));
        flushDeletes();
    }
    EXPECT_TRUE(ui::modalScreens().isEmpty());
}

TEST_F(ScreenTest, ToolbarActsOnTheScreenOnTopAfterAModalScreenClosed)
{
    TestScreen *mgr = open(QStringLiteral("prjmgr"), QStringLiteral("DP3|RST"));
    window->mdiArea()->setActiveSubWindow(mgr->subWindow());
    auto *dialog = new TestScreen(QStringLiteral("event_edit"), QStringLiteral("D|P"));
    QMetaObject::invokeMethod(qApp, [&] { dialog->close(); }, Qt::QueuedConnection);
    (void)dialog->exec();
    flushDeletes();
    EXPECT_EQ(ui::activeScreen(), mgr);
}

TEST_F(ScreenTest, ToolbarActsOnTheModalScreenWhileOthersAreDisabled)
{
    TestScreen *mgr = open(QStringLiteral("prjmgr"), QStringLiteral("DP3|RST"));
    TestScreen *other = open(QStringLiteral("letter"));
    int menus = 0;
    ui::setMenuInstaller([&] {
        ++menus;
    });
    auto *dialog = new TestScreen(QStringLiteral("event_edit"), QStringLiteral("D|P"));
    QPointer<TestScreen> alive(dialog);
    bool checked = false;
    QMetaObject::invokeMethod(
        qApp,
        [&] {
            checked = true;
            EXPECT_EQ(ui::activeScreen(), dialog);
            EXPECT_TRUE(dialog->isModal());
            EXPECT_FALSE(mgr->subWindow()->isEnabled());
            EXPECT_FALSE(other->subWindow()->isEnabled());
            EXPECT_TRUE(dialog->subWindow()->isEnabled());
            EXPECT_TRUE(toolbar->isEnabled());
            dialog->setUpdated(true);
            toolbar->CommandSave()->trigger();
            toolbar->CommandDel()->trigger();
            toolbar->CommandPrint()->trigger();   // disabled by "D|P": nothing happens
            // Trying to activate another screen does not take the toolbar away from the dialog.
            window->mdiArea()->setActiveSubWindow(mgr->subWindow());
            toolbar->CommandDel()->trigger();
            dialog->setTag(QStringLiteral("ok"));
            dialog->close();
        },
        Qt::QueuedConnection);
    EXPECT_EQ(dialog->exec(), QStringLiteral("ok"));
    EXPECT_TRUE(checked);
    ASSERT_FALSE(alive.isNull());
    EXPECT_EQ(alive->log, QStringList({"save", "delete", "delete"}));
    EXPECT_GE(menus, 1);
    EXPECT_TRUE(mgr->subWindow()->isEnabled());
    EXPECT_TRUE(other->subWindow()->isEnabled());
    EXPECT_TRUE(mgr->log.isEmpty());
    EXPECT_TRUE(other->log.isEmpty());
    EXPECT_EQ(toolbar->controlstatus(), QStringLiteral("112222222DPX|S"));
}

TEST_F(ScreenTest, ModalScreenDestroyedByTheExitCommandEndsItsLoop)
{
    TestScreen *mgr = open(QStringLiteral("prjmgr"));
    mgr->setUpdated(true);
    common::ScriptedPrompter question({common::Answer::Yes});
    auto *dialog = new TestScreen(QStringLiteral("cust_edit"));
    dialog->setTag(QStringLiteral("partial"));
    QMetaObject::invokeMethod(qApp, [&] { toolbar->CommandExit()->trigger(); }, Qt::QueuedConnection);
    EXPECT_EQ(dialog->exec(), QStringLiteral("partial"));
    EXPECT_EQ(question.texts().size(), 1);
    EXPECT_TRUE(window->mdiArea()->subWindowList().isEmpty());
}

TEST_F(ScreenTest, ScreensFoundAndOpenedByNameIgnoringCase)
{
    frame::ScreenRegistry::instance().add(QStringLiteral("co_Check"), [](QWidget *parent) {
        return new TestScreen(QStringLiteral("co_check"), QString(), parent);
    });
    EXPECT_EQ(ui::findScreen(QStringLiteral("CO_CHECK")), nullptr);
    QWidget *first = ui::runform(QStringLiteral("CO_check"));
    ASSERT_NE(dynamic_cast<TestScreen *>(first), nullptr);
    auto *sub = qobject_cast<QMdiSubWindow *>(first->parentWidget());
    ASSERT_NE(sub, nullptr);
    sub->showMinimized();
    TestScreen *other = open(QStringLiteral("letter"));
    EXPECT_EQ(window->mdiArea()->currentSubWindow(), other->subWindow());
    EXPECT_EQ(ui::runform(QStringLiteral("co_check")), first);
    EXPECT_FALSE(sub->isMinimized());
    EXPECT_EQ(window->mdiArea()->currentSubWindow(), sub);
    EXPECT_EQ(ui::findScreen(QStringLiteral("Co_Check")), first);
    EXPECT_EQ(window->mdiArea()->subWindowList().size(), 2);

    // The launch buttons open their screens once, the relation window disabling Open.
    toolbar->CommandOpen()->trigger();
    QWidget *mgr = ui::findScreen(QStringLiteral("PrjMgr"));
    ASSERT_NE(mgr, nullptr);
    toolbar->Refresh();
    EXPECT_FALSE(toolbar->CommandOpen()->isEnabled());
}

TEST_F(ScreenTest, ScreenWithoutMinimiseAndMaximiseButtons)
{
    const Qt::WindowFlags minMax = Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint;
    for (const bool buttons : {true, false}) {
        auto *s = new TestScreen(QStringLiteral("dir_set"));
        s->setMinMaxButtons(buttons);
        QMdiSubWindow *sub = ui::showScreen(s);
        ASSERT_NE(sub, nullptr);
        EXPECT_EQ((sub->windowFlags() & minMax) == minMax, buttons);
        EXPECT_TRUE(sub->windowFlags() & Qt::WindowCloseButtonHint);
        EXPECT_TRUE(sub->isVisible());
        delete sub;
    }
}
