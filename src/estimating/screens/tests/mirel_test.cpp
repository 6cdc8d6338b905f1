/*
 * Tests the estimating form and its controls inside a real main window with toolbar and
 * sub-windows, while the position file lives in a temporary folder. The fixtures set up and clear
 * the process-wide state around each test, and a probe screen logs saves, reverts and drops. The
 * lock tests add a four-row estimate in the screen's own session, which the text box finds by
 * name. Modal runs block, so their tests queue the closing step on a zero timer first.
 */
#include "estimating/screens/mirel.h"
#include "estimating/screens/unitbox.h"

#include "catalog/catalog.h"
#include "common/prompt.h"
#include "common/tablehelpers.h"
#include "db/session.h"
#include "db/table.h"
#include "frame/globals.h"
#include "frame/screens/mainwindow.h"
#include "ui/mireltoolbar.h"
#include "ui/screenhost.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QHeaderView>
#include <QScrollArea>
#include <QScrollBar>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMimeData>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

namespace estimating {
namespace {

// A screen that records what it is asked to do and the drops its controls hand it.
class ProbeScreen : public Mirelform
{
public:
    explicit ProbeScreen(const QString &name) : Mirelform(name)
    {
        resize(400, 300);
        setAcceptDrops(true);
    }
    bool FileSave() override
    {
        log << QStringLiteral("save");
        // With saveWorks false the base class is not reached, which plays a failing save; the call
        // is logged either way.
        return saveWorks && Mirelform::FileSave();
    }
    void FileRevert() override
    {
        log << QStringLiteral("revert");
        Mirelform::FileRevert();
    }
    QStringList log;
    bool saveWorks = true;
    QStringList dropped;

protected:
    void dragEnterEvent(QDragEnterEvent *e) override { e->acceptProposedAction(); }
    void dropEvent(QDropEvent *e) override
    {
        dropped << e->mimeData()->text();
        e->accept();
    }
};

void flushDeletes()
{
    // deleteLater only posts an event, and the tests run no event loop that would handle it, so
    // the waiting deletions are carried out here.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

QByteArray readAll(const QString &path)
{
    QFile f(path);
    // A missing file and an empty one both read as empty bytes.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeAll(const QString &path, const QByteArray &content)
{
    QFile f(path);
    // ASSERT leaves only this helper; the calling test goes on after a failure.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(content);
}

class MirelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // Must come before a screen opens, since opening reads the position record; it keeps
        // qx_se.ini inside the temporary folder.
        common::setHelperFolders(dir.path() + QLatin1Char('/'), dir.path() + QLatin1Char('/'));
        frame::resetGlobals();
        window = std::make_unique<frame::MainWindow>();
        // CloseQuestionAnswers expects this text as the title of the save question.
        window->setWindowTitle(QStringLiteral("roredi RE50"));
        window->resize(1200, 900);
        toolbar = ui::installMainToolbar(*window);
        window->show();
    }
    void TearDown() override
    {
        // The screens go before the window that holds them, then the deletions they posted are
        // carried out. The screen window and the menu installer are process-wide and would
        // otherwise carry over into the next test.
        window->releaseAllScreens();
        window.reset();
        flushDeletes();
        ui::setScreenWindow(nullptr);
        ui::setMenuInstaller({});
        frame::resetGlobals();
        common::setHelperFolders(QString(), QString());
    }

    ProbeScreen *open(const QString &name)
    {
        auto *s = new ProbeScreen(name);
        // EXPECT instead of ASSERT, because ASSERT cannot be used in a function that returns a
        // value.
        EXPECT_NE(ui::showScreen(s), nullptr);
        return s;
    }
    QString iniPath() const { return dir.filePath(QStringLiteral("qx_se.ini")); }

    QTemporaryDir dir;
    std::unique_ptr<frame::MainWindow> window;
    ui::Mireltoolbar *toolbar = nullptr;
};

TEST_F(MirelTest, ScreenSettingsDifferFromTheApplicationsOwn)
{
    ProbeScreen *s = open(QStringLiteral("se_probe"));
    EXPECT_EQ(s->ini_file, QStringLiteral("qx_se.ini"));
    EXPECT_FALSE(s->autoCenter());
    EXPECT_TRUE(s->keyPreview());
    EXPECT_FALSE(s->windowIcon().isNull());
    EXPECT_FALSE(s->policy().pageKeys);
    EXPECT_FALSE(s->policy().tagAlways);
    const double dpiX = s->screen()->logicalDotsPerInchX();
    // At 96 dots per inch the expected factor is 1440 / 96 = 15. Each axis is checked against its
    // own resolution, as the two may differ.
    EXPECT_DOUBLE_EQ(s->ntreefactorx, 1440.0 / dpiX);
    EXPECT_DOUBLE_EQ(s->ntreefactory, 1440.0 / s->screen()->logicalDotsPerInchY());
}

// One open and close round trip. A record is the screen name between colons, then x, y, width and
// height padded to four characters each, then a carriage return: 30 is written as two blanks and
// "30".
struct IniCase
{
    const char *name;
    QByteArray before;          // the file before the screen opens; null: no file
    QPoint openedAt;            // the sub-window's place after loading
    QSize openedSize;           // its client size (empty: not checked)
    QByteArray after;           // the file after closing at (30, 40), 400 × 300
};

class MirelIniTest : public MirelTest, public ::testing::WithParamInterface<IniCase>
{
};

TEST_P(MirelIniTest, PositionRecords)
{
    const IniCase &c = GetParam();
    // Null, not empty, stands for no file: an empty but non-null array would create an empty one.
    if (!c.before.isNull())
        writeAll(iniPath(), c.before);
    ProbeScreen *s = open(QStringLiteral("se_probe"));
    QMdiSubWindow *sub = s->subWindow();
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(sub->pos(), c.openedAt);
    if (!c.openedSize.isEmpty()) {
        EXPECT_EQ(s->size(), c.openedSize);
    }
    sub->move(30, 40);
    s->resize(400, 300);
    // The size to be recorded is the client's, so the frame is added on top. If the outer size is
    // 408 × 330 around contents of 400 × 300, the frame takes 8 × 30 and the sub-window is set to
    // 408 × 330.
    sub->resize(QSize(400, 300) + sub->size() - sub->contentsRect().size());
    // Closing writes the record, so the file is read only after this.
    sub->close();
    EXPECT_EQ(readAll(iniPath()), c.after);
}

// The replaced record keeps the bytes on both sides of it, "x" and "tail". A place of -30, -20
// opens at 0, 0 but keeps its size. Four asterisks fill the x column and read as 0, while the y of
// 50 beside them still counts.
INSTANTIATE_TEST_SUITE_P(
    Cases, MirelIniTest,
    ::testing::Values(
        IniCase{"NewFileGetsTheRecord", QByteArray(), QPoint(0, 0), QSize(), ":se_probe:  30  40 400 300\r"},
        IniCase{"RecordAppendedAfterOthers", ":other:   1   2   3   4\r", QPoint(0, 0), QSize(),
                ":other:   1   2   3   4\r:se_probe:  30  40 400 300\r"},
        IniCase{"RecordReplacedInPlace", "x:se_probe:  10  20 500 350\rtail", QPoint(10, 20), QSize(500, 350),
                "x:se_probe:  30  40 400 300\rtail"},
        IniCase{"OffScreenPlaceOpensAtZero", ":se_probe: -30 -20 450 320\r", QPoint(0, 0), QSize(450, 320),
                ":se_probe:  30  40 400 300\r"},
        IniCase{"NumberTooWideReadsAsZero", ":se_probe:****  50 450 320\r", QPoint(0, 50), QSize(450, 320),
                ":se_probe:  30  40 400 300\r"}),
    [](const ::testing::TestParamInfo<IniCase> &i) { return std::string(i.param.name); });

TEST_F(MirelTest, CloseQuestionAnswers)
{
    struct Case
    {
        const char *what;
        bool saveWorks;
        common::Answer answer;
        bool closes;
        QStringList log;
    };
    const Case cases[] = {
        {"Yes saves and closes", true, common::Answer::Yes, true, {"save"}},
        {"Yes with a failing save stays open", false, common::Answer::Yes, false, {"save"}},
        {"No reverts and closes", true, common::Answer::No, true, {"revert"}},
        {"Cancel stays open with the changes", true, common::Answer::Cancel, false, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // One scripted answer for each case; the count of texts below proves that closing asked
        // exactly once.
        common::ScriptedPrompter question({c.answer});
        ProbeScreen *s = open(QStringLiteral("se_probe"));
        // Closing may delete the sub-window, and the guarded pointer then turns null instead of
        // dangling.
        QPointer<QMdiSubWindow> sub(s->subWindow());
        s->saveWorks = c.saveWorks;
        s->setUpdated(true);
        sub->close();
        EXPECT_EQ(s->log, c.log);
        ASSERT_EQ(question.texts().size(), 1);
        EXPECT_EQ(question.texts().first(), QStringLiteral("是否存檔"));
        EXPECT_EQ(question.titles().first(), QStringLiteral("roredi RE50"));
        EXPECT_EQ(s->isUnloaded(), c.closes);
        EXPECT_EQ(s->updated(), !c.closes);
        // The checks above still read the screen, so the posted deletions are carried out only
        // now.
        flushDeletes();
        // A refused close leaves the window standing, and it must go before the next case opens a
        // screen of the same name. If it is already gone the pointer is null and the delete does
        // nothing.
        delete sub.data();
    }
}

TEST_F(MirelTest, TagHandedOverOnlyByAModalScreen)
{
    ProbeScreen *modeless = open(QStringLiteral("se_probe"));
    // A start value other than the expected empty tag, so the check also fails if the signal never
    // comes.
    QString seen = QStringLiteral("none");
    QObject::connect(modeless, &ui::Mirelform::unloaded, [&](const QString &tag) { seen = tag; });
    modeless->setTag(QStringLiteral("T1"));
    modeless->subWindow()->close();
    EXPECT_EQ(seen, QString());

    auto *modal = new ProbeScreen(QStringLiteral("se_modal"));
    ui::showScreen(modal);
    modal->setTag(QStringLiteral("T2"));
    // Queued before exec, which blocks until the sub-window closes.
    QTimer::singleShot(0, modal, [modal] { modal->subWindow()->close(); });
    EXPECT_EQ(modal->exec(), QStringLiteral("T2"));
}

TEST_F(MirelTest, ToolbarBackupOnlyWhileTheToolbarIsShown)
{
    toolbar->Refresh(QStringLiteral("S|DP"));
    // Taken before the screen opens: the screen's backup must equal it, and closing must bring it
    // back.
    const QString before = toolbar->controlstatus();
    ProbeScreen *s = open(QStringLiteral("se_probe"));
    s->toolbarcontrolstring = QStringLiteral("D|");
    EXPECT_EQ(s->toolbarcontrolbackup(), before);
    s->subWindow()->close();
    EXPECT_EQ(toolbar->controlstatus(), before);

    // With the toolbar hidden its status is not copied, and the backup is the bare separator.
    toolbar->hide();
    auto *hidden = new ProbeScreen(QStringLiteral("se_other"));
    hidden->toolbarcontrolstring = QStringLiteral("P|S");
    ui::showScreen(hidden);
    EXPECT_EQ(hidden->toolbarcontrolbackup(), QStringLiteral("|"));
}

TEST_F(MirelTest, PageKeysDoNotScroll)
{
    ProbeScreen *s = open(QStringLiteral("se_probe"));
    s->setScrollBars(ui::Mirelform::ScrollBars::Vertical);
    // Far taller than the screen's 300 pixels, so there is something to scroll and a value of 0
    // means the key was ignored.
    s->body()->setMinimumHeight(3000);
    QKeyEvent down(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier);
    QApplication::sendEvent(s, &down);
    EXPECT_EQ(s->scrollArea()->verticalScrollBar()->value(), 0);
}

TEST_F(MirelTest, ModalScreenReinstallsTheMenuOnFocus)
{
    int installs = 0;
    ui::setMenuInstaller([&] { ++installs; });
    auto *modal = new ProbeScreen(QStringLiteral("se_modal"));
    ui::showScreen(modal);
    QTimer::singleShot(0, modal, [&] {
        // The start of the modal run has already installed the menu, so the focus event is
        // measured from this count and must add exactly one.
        const int atStart = installs;
        QFocusEvent in(QEvent::FocusIn, Qt::ActiveWindowFocusReason);
        QApplication::sendEvent(modal, &in);
        EXPECT_EQ(installs, atStart + 1);
        modal->subWindow()->close();
    });
    modal->exec();
    EXPECT_GE(installs, 2);   // at the start of the modal run and on the focus
}

// --- amount lock ---------------------------------------------------------------------------

// An estimate in the screen's session: header mode 1; A locked (mode 2) holding B locked
// (mode 3) holding C unlocked (mode 0) and the item I.
class LockTest : public MirelTest
{
protected:
    void SetUp() override
    {
        MirelTest::SetUp();
        screen = open(QStringLiteral("se_lock"));
        const catalog::Catalog &cat = catalog::Catalog::instance();
        // The box looks its row and the header up in the screen's session, so the cursors need
        // these names.
        bom = screen->session().createCursor(QStringLiteral("WorkBom"), cat.table(QStringLiteral("bom"))->structure());
        base = screen->session().createCursor(QStringLiteral("WorkBase"), cat.table(QStringLiteral("prj"))->structure());
        ASSERT_TRUE(bom && base);
        // The header's mode 1 is what folders fall back to once no locked ancestor is left.
        ASSERT_TRUE(base->appendValues({{QStringLiteral("dis_type"), 1}}));
        // Appended from the top down, so records 1 to 4 are A, B, C and I; the tests pass these
        // numbers to field(). Type 0 is a folder and type 1 an item.
        const struct
        {
            const char *id, *parent;
            int type, lock, mode;
        } rows[] = {{"_A00000001", "_000000000", 0, 2, 2},
                    {"_B00000001", "_A00000001", 0, 2, 3},
                    {"_C00000001", "_B00000001", 0, 0, 0},
                    {"_I00000001", "_C00000001", 1, 0, 0}};
        int no = 0;
        for (const auto &r : rows)
            ASSERT_TRUE(bom->appendValues({{QStringLiteral("id"), r.id}, {QStringLiteral("id_priv"), r.parent},
                                           {QStringLiteral("type"), r.type}, {QStringLiteral("itemno"), ++no},
                                           {QStringLiteral("lock"), r.lock}, {QStringLiteral("dis_type"), r.mode}}));
        box = new Mireltextbox(screen->body());
        // With this lockfield the tests see the row's lock value switch between 0 and 2, so the
        // box works on the bit of value 2.
        box->lockfield = 1;
    }

    int field(int recno, const char *name)
    {
        // Puts the current row back on return, so that reading a field does not disturb the row
        // position the tests check.
        db::RecordGuard keep(*bom);
        bom->goTo(recno);
        return int(bom->value(QString::fromLatin1(name)).toDouble());
    }

    ProbeScreen *screen = nullptr;
    db::Table *bom = nullptr;
    db::Table *base = nullptr;
    Mireltextbox *box = nullptr;
};

TEST_F(LockTest, ColourFollowsTheRowsLockBit)
{
    const struct
    {
        const char *id;
        QColor colour;
    } cases[] = {{"_A00000001", Mireltextbox::lockedColour()}, {"_C00000001", Mireltextbox::unlockedColour()}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.id);
        box->id = QString::fromLatin1(c.id);
        box->refresh();
        EXPECT_EQ(box->palette().color(QPalette::Base), c.colour);
    }
    // Without id the current row of WorkBom is read.
    box->id.clear();
    // Record 3 is C, unlocked; record 1 below is A, locked. The colour has to follow the move
    // after a refresh.
    bom->goTo(3);
    box->refresh();
    EXPECT_EQ(box->palette().color(QPalette::Base), Mireltextbox::unlockedColour());
    bom->goTo(1);
    box->refresh();
    EXPECT_EQ(box->palette().color(QPalette::Base), Mireltextbox::lockedColour());
}

TEST_F(LockTest, SetClearAndToggle)
{
    box->id = QStringLiteral("_C00000001");
    // The current row is the item while the box names C in record 3, which shows that the lock
    // goes by id and that the row position is restored.
    bom->goTo(4);
    ASSERT_TRUE(box->setLock(true).ok());
    EXPECT_EQ(field(3, "lock"), 2);
    // Setting a bit that is already set changes nothing: 2 stays 2, neither switched back to 0 nor
    // raised to 4.
    ASSERT_TRUE(box->setLock(true).ok());
    EXPECT_EQ(field(3, "lock"), 2);
    // An empty option toggles: 2 becomes 0 here, and the next call turns 0 into 2 again.
    ASSERT_TRUE(box->setLock(std::nullopt).ok());
    EXPECT_EQ(field(3, "lock"), 0);
    ASSERT_TRUE(box->setLock(std::nullopt).ok());
    EXPECT_EQ(field(3, "lock"), 2);
    ASSERT_TRUE(box->setLock(false).ok());
    EXPECT_EQ(field(3, "lock"), 0);
    EXPECT_EQ(bom->recno(), 4);   // the current row stays
    EXPECT_TRUE(screen->updated());
    EXPECT_EQ(box->palette().color(QPalette::Base), Mireltextbox::unlockedColour());
}

TEST_F(LockTest, UnlockingAFolderHandsDownTheInheritedMode)
{
    // B is locked with mode 3 of its own. Unlocking gives that up, so B and the unlocked C below
    // it both take mode 2 from A.
    box->id = QStringLiteral("_B00000001");
    ASSERT_TRUE(box->setLock(std::nullopt).ok());
    EXPECT_EQ(field(2, "lock"), 0);
    EXPECT_EQ(field(2, "dis_type"), 2);   // from A, the nearest locked ancestor
    EXPECT_EQ(field(3, "dis_type"), 2);   // handed down to the unlocked folder below
    EXPECT_EQ(field(1, "dis_type"), 2);

    // Unlocking A too: the header's mode comes down over the whole tree.
    box->id = QStringLiteral("_A00000001");
    // B was unlocked above, so no lock is left on the way down and the header's mode 1 reaches A,
    // B and C.
    ASSERT_TRUE(box->setLock(false).ok());
    EXPECT_EQ(field(1, "dis_type"), 1);
    EXPECT_EQ(field(2, "dis_type"), 1);
    EXPECT_EQ(field(3, "dis_type"), 1);
}

TEST_F(LockTest, MissingRowFails)
{
    // An id that matches no row is a failure; only an empty id makes the box use the current row.
    box->id = QStringLiteral("_X00000001");
    EXPECT_FALSE(box->setLock(true).ok());
}

TEST_F(LockTest, FocusMakesTheBoxTheToolbarsLockField)
{
    box->id = QStringLiteral("_C00000001");
    auto *other = new QLineEdit(screen->body());
    // No editor host runs in this test to show the lock button.
    toolbar->CommandLock()->setVisible(true);
    box->show();
    other->show();
    QApplication::setActiveWindow(window.get());
    // Sent straight to the box, so the lock field does not depend on the platform granting real
    // focus.
    QFocusEvent in(QEvent::FocusIn, Qt::TabFocusReason);
    QApplication::sendEvent(box, &in);
    EXPECT_EQ(toolbar->lockfield(), box);
    EXPECT_TRUE(toolbar->CommandLock()->isEnabled());
    // The button acts on the focused box's row: C goes from 0 to 2.
    toolbar->CommandLock()->trigger();
    EXPECT_EQ(field(3, "lock"), 2);
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(box, &out);
    EXPECT_EQ(toolbar->lockfield(), nullptr);
}

// --- controls ------------------------------------------------------------------------------

TEST_F(MirelTest, TextBoxAlwaysAcceptsAndRemovesFormFeeds)
{
    ProbeScreen *s = open(QStringLiteral("se_probe"));
    auto *box = new Mireltextbox(s->body());
    int hooks = 0;
    box->onUservalid = [&] { ++hooks; };
    box->oldvalue = db::Value(QStringLiteral("ab"));
    box->setText(QStringLiteral("ab  "));
    EXPECT_TRUE(box->validate());
    EXPECT_EQ(hooks, 0);   // trailing blanks are no change
    EXPECT_FALSE(s->updated());
    // Both form feeds are dropped, and the remaining "abc" differs from "ab". The hook therefore
    // runs once, the screen counts as changed, and oldvalue moves on to the cleaned text.
    box->setText(QStringLiteral("a\fb\fc"));
    EXPECT_TRUE(box->validate());
    EXPECT_EQ(box->text(), QStringLiteral("abc"));
    EXPECT_EQ(hooks, 1);
    EXPECT_TRUE(s->updated());
    EXPECT_EQ(box->oldvalue.toString(), QStringLiteral("abc"));
}

TEST_F(MirelTest, ComboBoxChangeSteps)
{
    ProbeScreen *s = open(QStringLiteral("se_probe"));
    auto *box = new Mirelcombobox(s->body());
    box->setEditable(true);
    int hooks = 0;
    box->onUservalid = [&] { ++hooks; };
    // The cases build on each other through oldvalue. The first strips the line break and the form
    // feed but keeps the outer blanks, giving " ab "; the second repeats exactly that text, so it
    // is no change; the third shows that an empty text still counts as one.
    const struct
    {
        const char *what;
        QString typed, kept;
        bool change;
    } cases[] = {{"first text", QStringLiteral(" a\r\nb\f "), QStringLiteral(" ab "), true},
                 {"same text again", QStringLiteral(" ab "), QStringLiteral(" ab "), false},
                 {"cleared text is a change", QString(), QString(), true}};
    box->oldvalue = QStringLiteral("x");
    int expectHooks = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Cleared for each case, so the flag checked below comes from this validation alone.
        s->setUpdated(false);
        box->setEditText(c.typed);
        // The result tells whether the text changed, unlike the text box, which accepts with true
        // even when nothing did.
        EXPECT_EQ(box->validate(), c.change);
        EXPECT_EQ(box->currentText(), c.kept);
        EXPECT_EQ(box->oldvalue, c.kept);
        // A change adds 1 and an unchanged text 0, so the running total shows whether the hook ran
        // in this very case.
        expectHooks += c.change;
        EXPECT_EQ(hooks, expectHooks);
        EXPECT_EQ(s->updated(), c.change);
    }
}

TEST_F(MirelTest, UnitBoxShowsAForeignUnitFirstOnFocusAndValidation)
{
    ProbeScreen *s = open(QStringLiteral("se_probe"));
    auto *box = new unit(s->body());
    box->setEditText(QStringLiteral("捲"));
    QFocusEvent in(QEvent::FocusIn, Qt::TabFocusReason);
    QApplication::sendEvent(box, &in);
    // The unit in the box goes in front of the whole standard list, so focusing does not lose a
    // text the list lacks.
    EXPECT_EQ(box->items(), QStringList{QStringLiteral("捲")} + standardUnits());
    EXPECT_EQ(box->oldvalue, QStringLiteral("捲"));
    // The outer blanks are trimmed here, unlike in the plain combo box, and the trimmed unit is
    // the one that heads the list.
    box->setEditText(QStringLiteral(" 箱 "));
    EXPECT_TRUE(box->validate());
    EXPECT_EQ(box->currentText(), QStringLiteral("箱"));
    EXPECT_EQ(box->items().first(), QStringLiteral("箱"));
    EXPECT_TRUE(s->updated());
}

TEST_F(MirelTest, ItemTreeLevels)
{
    itemtree tree;
    auto *root = new QTreeWidgetItem(&tree, {QStringLiteral("報價")});
    root->setData(0, Qt::UserRole, tree.base_id);
    auto *a = new QTreeWidgetItem(root, {QStringLiteral("A")});
    a->setData(0, Qt::UserRole, QStringLiteral("_A"));
    auto *b = new QTreeWidgetItem(a, {QStringLiteral("B")});
    b->setData(0, Qt::UserRole, QStringLiteral("_B"));
    // A second top-level item, outside the tree that hangs from base_id.
    auto *loose = new QTreeWidgetItem(&tree, {QStringLiteral("X")});
    loose->setData(0, Qt::UserRole, QStringLiteral("_X"));
    // The level counts the steps down from the base item: 0 for itself, 1 for A, 2 for B. X is in
    // the widget but not below the base item, so it gives -1 just like an unknown id.
    const std::pair<const char *, int> cases[] = {{"_000000000", 0}, {"_A", 1}, {"_B", 2}, {"_X", -1}, {"_none", -1}};
    for (const auto &[id, level] : cases)
        EXPECT_EQ(tree.idlevel(QString::fromLatin1(id)), level) << id;
}

TEST_F(MirelTest, GridRowHeightAndColumnHeaders)
{
    Mirelgrid grid;
    EXPECT_EQ(grid.verticalHeader()->defaultSectionSize(), 19);
    grid.addColumn(QStringLiteral("c0"), QStringLiteral("代號"), QString());
    grid.addColumn(QStringLiteral("c1"), QStringLiteral("名稱"), QString());
    // The cases share one grid, so each starts from what the last one left. Hiding touches neither
    // caption nor width: 品名 and 120 survive two hidden cases, even the one that passes a new
    // caption. The last case shows the column again with the new caption, and its width of -5
    // becomes 0.
    const struct
    {
        const char *what;
        QString caption;
        bool hide;
        std::optional<int> width;
        bool hidden;
        QString shown;
        int widthAfter;
    } cases[] = {{"caption and width", QStringLiteral("品名"), false, 120, false, QStringLiteral("品名"), 120},
                 {"empty caption hides", QString(), false, std::nullopt, true, QStringLiteral("品名"), 120},
                 {"hide hides", QStringLiteral("說明"), true, std::nullopt, true, QStringLiteral("品名"), 120},
                 {"shown again, negative width is 0", QStringLiteral("說明"), false, -5, false, QStringLiteral("說明"), 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        grid.setcolumnheader(1, c.caption, c.hide, c.width);
        EXPECT_EQ(grid.isColumnHidden(1), c.hidden);
        EXPECT_EQ(grid.model()->headerData(1, Qt::Horizontal).toString(), c.shown);
        // Qt reports a width of 0 for a hidden column, so the width is compared only while the
        // column is shown.
        if (!c.hidden) {
            EXPECT_EQ(grid.columnWidth(1), c.widthAfter);
        }
    }
    // The calls named column 1, and its neighbour must stay as it was.
    EXPECT_FALSE(grid.isColumnHidden(0));
}

TEST_F(MirelTest, SmallControlsAndDropsHandedToTheScreen)
{
    ProbeScreen *s = open(QStringLiteral("se_probe"));
    auto *prices = new dpricelist(s->body());
    EXPECT_EQ(prices->columnCount(), 7);
    // Of the seven columns only the first is visible.
    for (int c = 1; c < 7; ++c)
        EXPECT_TRUE(prices->isColumnHidden(c));
    EXPECT_FALSE(prices->isColumnHidden(0));
    auto *button = new editbtn(s->body());
    auto *label = new editlabel(s->body());
    EXPECT_EQ(button->text(), QStringLiteral("..."));
    EXPECT_EQ(label->text(), QStringLiteral("專案名稱"));
    auto *box = new Mireltextbox(s->body());
    auto *combo = new Mirelcombobox(s->body());
    for (QWidget *w : std::initializer_list<QWidget *>{button, label, box, combo}) {
        QMimeData data;
        // The class name travels as the dragged text, so the screen's list shows which control
        // passed its drop on, and in what order.
        data.setText(w->metaObject()->className());
        QDragEnterEvent enter(QPoint(2, 2), Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(w, &enter);
        EXPECT_TRUE(enter.isAccepted());
        QDropEvent drop(QPointF(2, 2), Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        // Sent to the control, yet expected in the screen's own dropEvent, which records the text.
        QApplication::sendEvent(w, &drop);
    }
    EXPECT_EQ(s->dropped, (QStringList{QStringLiteral("estimating::editbtn"), QStringLiteral("estimating::editlabel"),
                                       QStringLiteral("estimating::Mireltextbox"),
                                       QStringLiteral("estimating::Mirelcombobox")}));
}

} // namespace
} // namespace estimating
