/*
 * Drives the test-data screen and the editor behind it through a case in a temporary data folder,
 * with no user present. The fixture builds the case, opens the editor, appends items straight into
 * its tables and opens the screen on one of them; the tests then work the controls and read back
 * tables, item list, toolbar and messages. Screen and editor work on the same session, so a cursor
 * moved by one is moved for the other. Dialogs are replaced by callbacks that note the request and
 * return a prepared reply. Items appended by hand reach the list through fillItemList, which
 * therefore comes before a row is picked.
 */
#include "editor/screens/testdata.h"

#include "hubfixtures.h"

#include "common/prompt.h"
#include "common/recordid.h"
#include "common/tablehelpers.h"
#include "common/treehelpers.h"
#include "designer/designerwindow.h"
#include "db/table.h"
#include "editor/newitem.h"
#include "editor/screens/edit.h"
#include "editor/screens/selectpeq.h"
#include "editor/screens/testtoolbar.h"
#include "frame/globals.h"
#include "frame/screens/mainwindow.h"
#include "report/datasource.h"
#include "report/layout.h"
#include "report/renderer.h"
#include "setup/updsystem.h"
#include "ui/boundcontrols.h"
#include "ui/mireldatex.h"
#include "ui/mireltoolbar.h"
#include "ui/screenhost.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

using editor::SheetPage;
using hubTest::DataFolder;

// A case open in a shown editor, items added to its first panel "MP", and the test-data screen
// opened on one of them with its dialogs answered by the test.
class TestDataTest : public ::testing::Test
{
protected:
    // Globals and properties are process-wide, so they are reset before anything reads them. The
    // customer comes before the case because addCase needs its key. If an ASSERT fails here the
    // test body is skipped but TearDown still runs, which works because screen and e start as
    // null.
    void SetUp() override
    {
        frame::resetGlobals();
        frame::resetProperties();
        common::setHelperFolders(folder.dir.path() + QStringLiteral("/app"), folder.temp());
        QDir().mkpath(folder.dir.path() + QStringLiteral("/app"));
        common::setRecordIdFolder(folder.path());
        QString err;
        ASSERT_TRUE(setup::updsystem(folder.path(), QString(), &err)) << err.toStdString();
        const QString cust = folder.addCustomer(QStringLiteral("C1"), QStringLiteral("客戶一"));
        const QString prj = folder.addCase(cust, QStringLiteral("114120001"));
        dbz = folder.path() + cust + prj + QStringLiteral(".dbz");
        frame::properties().TablesDir = folder.path();
        // The reports folder starts empty, so a preview finds just the layouts that a test has put
        // there with writeLayout.
        frame::properties().ReportsDir = reports.path();
    }
    // The screen holds a plain pointer to the editor in mainform, so it is deleted first. The
    // window is taken out of ui before it is destroyed, so that no dangling pointer stays behind
    // for the next test. A test that deletes the screen itself must set the member to null.
    void TearDown() override
    {
        delete screen;
        delete e;
        if (window) {
            ui::setScreenWindow(nullptr);
            window.reset();
        }
        frame::resetGlobals();
        frame::resetProperties();
    }
    // Tests that look at docking, the menu bar or the main toolbar's buttons call this before
    // openEditor. ui gets a raw pointer while the fixture keeps ownership.
    void withMainWindow()
    {
        window = std::make_unique<frame::MainWindow>();
        ui::setScreenWindow(window.get());
        ui::installMainToolbar(*window);
    }
    // The case path is set before show, because show is what opens the case. mp keeps the node
    // that is current right after opening, the first panel. A failing ASSERT leaves this helper
    // but not the calling test, which would go on with an empty mp.
    void openEditor()
    {
        e = new editor::edit(folder.path());
        e->setProperty("dbzfile", dbz);
        e->screenOpener = [this](const QString &name, const QVariantMap &args) -> std::optional<QString> {
            opened << name;
            return answer(name, args);
        };
        e->show();
        ASSERT_TRUE(e->isOpened());
        mp = e->currentid;
    }
    // The openers of editor and screen both end here, so asked holds the requests of both, while
    // opened holds just the editor's. The two dialogs with a reply take the next entry of replies;
    // an empty string, also given when replies has run out, means cancelled.
    std::optional<QString> answer(const QString &name, const QVariantMap &args)
    {
        asked.append({name, args});
        if (name == QLatin1String("select_peq") || name == QLatin1String("input_page"))
            return replies.isEmpty() ? QString() : replies.takeFirst();
        return QString();
    }
    // The name must be a table of the open session, because the pointer is dereferenced as it
    // comes.
    db::Table &table(const QString &name) { return *e->session().table(name); }
    // An item of type on node with its first detail row in each detail table (several for
    // detailRows > 1 in the first table).
    QString addItem(const QString &node, int order, int type, const QString &name, int detailRows = 1)
    {
        // Leaves T_MAIN and the detail tables on the new rows, so a test can call setValue right
        // afterwards to fill further fields. The checks are EXPECT because ASSERT cannot be used
        // in a function that returns a value.
        const QString id = common::newId();
        EXPECT_TRUE(table(QStringLiteral("T_MAIN")).appendValues({{QStringLiteral("id"), node}, {QStringLiteral("eq_id"), id},
                                                                  {QStringLiteral("ckt_no"), order}, {QStringLiteral("t_type"), type},
                                                                  {QStringLiteral("eq_no"), name}}));
        const QStringList details = common::detailTablesOf(type);
        // With detailRows 31 the first detail table gets 31 rows under the same eq_id and each
        // further one gets a single row.
        for (int i = 0; i < details.size(); ++i)
            for (int r = 0; r < (i == 0 ? detailRows : 1); ++r)
                EXPECT_TRUE(table(details.at(i)).appendValues({{QStringLiteral("eq_id"), id}}));
        return id;
    }
    void showNode(const QString &node)
    {
        if (QTreeWidgetItem *n = e->oneline->node(node))
            e->oneline->setCurrentItem(n);
        e->NodeClick(node);
    }
    // Selects the list row of id as a click does.
    void pick(const QString &id)
    {
        // Selecting a row in code sends no click, so ItemClick is called by hand at the end. The
        // old selection is cleared first because the list allows several selected rows and the
        // tests want exactly this one. The row exists only after fillItemList.
        QTreeWidgetItem *r = e->lv_eq->row(id);
        ASSERT_NE(r, nullptr);
        e->lv_eq->clearSelection();
        e->lv_eq->setCurrentItem(r);
        r->setSelected(true);
        e->ItemClick(r);
    }
    // The screen as the editor's Edit button opens it (id empty: Add).
    editor::edit_data *openScreen(const QString &id)
    {
        // mainform, eq_id and the opener must be in place before show, since showing loads the
        // item or, with an empty id, asks for a new one. processEvents lets queued work finish
        // before the test looks at the screen. The fixture deletes the screen in TearDown.
        screen = new editor::edit_data();
        screen->mainform = e;
        screen->setProperty("eq_id", id);
        screen->screenOpener = [this](const QString &name, const QVariantMap &args) { return answer(name, args); };
        screen->show();
        QApplication::processEvents();
        return screen;
    }
    QString shownKey() const { return screen->eq_id; }

    DataFolder folder;
    QTemporaryDir reports;
    QString dbz;
    QString mp;
    editor::edit *e = nullptr;
    editor::edit_data *screen = nullptr;
    std::unique_ptr<frame::MainWindow> window;
    // Used up from the front, one entry for each select_peq or input_page request, so the entries
    // stand in the order in which the dialogs will come.
    QStringList replies;
    QStringList opened;
    // Name and arguments of each request that went through answer(). A test that installs its own
    // screenOpener on the editor bypasses it.
    QList<std::pair<QString, QVariantMap>> asked;
};

// ---- pages --------------------------------------------------------------------------------------

struct ShownCase
{
    // Becomes the end of the test's name, so it must be unique in the list and made of letters and
    // digits.
    const char *name;
    int type;
    SheetPage page;
    // The inner page within the outer one: the cases on Tr and Hi count from 1, those on the other
    // pages have 0.
    int inner;
    const char *caption;
};

// WithParamInterface adds the parameter to a fixture that is itself not parameterized, so the
// plain TEST_F tests can go on using TestDataTest.
class ShownPageTest : public TestDataTest, public ::testing::WithParamInterface<ShownCase>
{
};

// The item's type alone decides outer page, inner page and caption. The last two checks make sure
// that opening an existing item neither asks the editor for another screen nor shows a message.
TEST_P(ShownPageTest, OpensOnThePageOfTheType)
{
    common::ScriptedPrompter sink;
    openEditor();
    const QString id = addItem(mp, 1, GetParam().type, QStringLiteral("盤A"));
    e->fillItemList();
    pick(id);
    openScreen(id);
    EXPECT_EQ(screen->activePage(), GetParam().page);
    EXPECT_EQ(screen->activeInner(), GetParam().inner);
    EXPECT_EQ(screen->windowTitle(), QString::fromUtf8(GetParam().caption));
    EXPECT_EQ(screen->t_type, GetParam().type);
    EXPECT_EQ(screen->pageframe->currentWidget()->objectName(), editor::pageName(GetParam().page));
    // The empty page has no name box to compare.
    if (GetParam().page != SheetPage::Empty) {
        auto *name = qobject_cast<QLineEdit *>(screen->headerControl(GetParam().page, GetParam().inner, QStringLiteral("eq_no")));
        ASSERT_NE(name, nullptr);
        EXPECT_EQ(name->text().trimmed(), QStringLiteral("盤A"));
    }
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_TRUE(sink.texts().isEmpty()) << sink.texts().join(u'|').toStdString();
}

// Types 7 and 21 share the page Tr and differ in the inner page. Type 13 has no sheet, so it lands
// on the empty page and its caption keeps just blanks between the parentheses.
INSTANTIATE_TEST_SUITE_P(
    Types, ShownPageTest,
    ::testing::Values(ShownCase{"Breaker", 1, SheetPage::Bk, 0, "測試資料編輯 ( B1.斷路器檢測記錄 )"},
                      ShownCase{"Relay", 3, SheetPage::Ry, 0, "測試資料編輯 ( D1.保護電驛檢測記錄 )"},
                      ShownCase{"Transformer", 7, SheetPage::Tr, 1, "測試資料編輯 ( C1.【變壓器】檢測記錄 )"},
                      ShownCase{"AlternatingVoltage", 21, SheetPage::Tr, 2, "測試資料編輯 ( A2.交流耐壓、絕緣電阻檢測記錄表 )"},
                      ShownCase{"NoSheet", 13, SheetPage::Empty, 0, "測試資料編輯 (  )"},
                      ShownCase{"Thermal", 23, SheetPage::Hi, 1, "測試資料編輯 ( J1.熱影像試驗記錄 )"},
                      ShownCase{"Other", 24, SheetPage::Other, 0, "測試資料編輯 ( O.其它測試項目 )"}),
    [](const ::testing::TestParamInfo<ShownCase> &i) { return std::string(i.param.name); });

// Blocks are registered before the screen is opened, because the factories run while its pages are
// being built. The text box inside the block is bound to T_MAIN.eq_test and must show the row's
// value without further help from the test.
TEST_F(TestDataTest, RegisteredSheetBlockStandsBelowTheHeaderAndIsReadWithThePage)
{
    common::ScriptedPrompter sink;
    QList<std::pair<SheetPage, int>> made;
    editor::registerSheetBlock(SheetPage::Bk, 0, [&made](editor::edit_data &, SheetPage p, int inner, QWidget *parent) {
        made.append({p, inner});
        auto *block = new QWidget(parent);
        block->setObjectName(QStringLiteral("bk_block"));
        auto *box = ui::makeBoundControl(ui::BoundKind::Text, QStringLiteral("T_MAIN.eq_test"), block);
        box->setObjectName(QStringLiteral("block_eq_test"));
        return block;
    });
    // This page is not the one shown for a breaker. That its factory runs as well shows that
    // blocks are made when the screen is built and not when their page first appears.
    editor::registerSheetBlock(SheetPage::Tr, 2, [&made](editor::edit_data &, SheetPage p, int inner, QWidget *parent) {
        made.append({p, inner});
        return new QWidget(parent);
    });
    openEditor();
    const QString id = addItem(mp, 1, 1, QStringLiteral("盤A"));
    EXPECT_TRUE(table(QStringLiteral("T_MAIN")).setValue(QStringLiteral("eq_test"), db::Value(QStringLiteral("絕緣"))));
    e->fillItemList();
    pick(id);
    openScreen(id);
    // The registry outlives this test and its factories refer to the local list made, so it is
    // emptied before the checks, where an ASSERT could end the test early.
    editor::clearSheetBlocks();
    // Comparing whole lists checks three things at once: both factories ran, each ran once, and Bk
    // came before Tr.
    EXPECT_EQ(made, (QList<std::pair<SheetPage, int>>{{SheetPage::Bk, 0}, {SheetPage::Tr, 2}}));
    QWidget *block = screen->page(SheetPage::Bk)->findChild<QWidget *>(QStringLiteral("bk_block"));
    ASSERT_NE(block, nullptr);
    auto *box = block->findChild<QLineEdit *>(QStringLiteral("block_eq_test"));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text().trimmed(), QStringLiteral("絕緣"));
    EXPECT_EQ(screen->page(SheetPage::Ry)->findChild<QWidget *>(QStringLiteral("bk_block")), nullptr);
}

// ---- the header in both report input modes -------------------------------------------------------

// Whether a header control refuses typing now.
bool locked(QWidget *w)
{
    // Each kind of control keeps its lock in a different property, so the kinds are tried one
    // after another. A control of none of these kinds counts as open.
    if (auto *line = qobject_cast<QLineEdit *>(w))
        return line->isReadOnly();
    // A combo box may stay enabled, so that its list can be used, while its edit part is
    // read-only. One that cannot be edited has no edit part, hence the null check before
    // isReadOnly.
    if (auto *combo = qobject_cast<QComboBox *>(w))
        return !combo->isEnabled() || (combo->lineEdit() && combo->lineEdit()->isReadOnly());
    // The date control has an enabled() of its own beside the widget's isEnabled(); either one can
    // lock it.
    if (auto *date = qobject_cast<ui::Mireldatex *>(w))
        return !date->enabled() || !date->isEnabled();
    if (auto *memo = qobject_cast<QPlainTextEdit *>(w))
        return memo->isReadOnly();
    return false;
}

struct ModeCase
{
    const char *name;
    int type;
    // Written to projects.i_rpt_type before the screen is opened.
    int mode;
    // Must stand in the order in which headerBoxes lists the fields, because the two lists are
    // compared as a whole.
    QStringList open;     // the header fields that take typing
};

class ReportModeTest : public TestDataTest, public ::testing::WithParamInterface<ModeCase>
{
};

// Mode and thermal setting go into the tables before openScreen, which takes the mode over into
// i_rpt_type. The test then asks for a control for each box that headerBoxes names, so a box
// without a control fails the test too.
TEST_P(ReportModeTest, HeaderTakesTypingByTheMode)
{
    common::ScriptedPrompter sink;
    openEditor();
    ASSERT_TRUE(table(QStringLiteral("projects")).setValue(QStringLiteral("i_rpt_type"), GetParam().mode));
    // For type 23 the sheet also depends on sel_rep_hi; the case in the list expects the one for
    // 2.
    if (GetParam().type == 23) {
        ASSERT_TRUE(table(QStringLiteral("system")).setValue(QStringLiteral("sel_rep_hi"), 2));
    }
    const QString id = addItem(mp, 1, GetParam().type, QStringLiteral("盤A"));
    e->fillItemList();
    pick(id);
    openScreen(id);
    EXPECT_EQ(screen->i_rpt_type, GetParam().mode);
    const SheetPage p = screen->activePage();
    const int inner = screen->activeInner();
    QStringList open;
    for (const editor::HeaderBox &b : editor::headerBoxes(p, inner, GetParam().type)) {
        QWidget *w = screen->headerControl(p, inner, b.field);
        ASSERT_NE(w, nullptr) << b.field.toStdString();
        if (!locked(w))
            open << b.field;
    }
    EXPECT_EQ(open, GetParam().open);
}

// For a breaker, mode 1 leaves eight header fields open and mode 2 just eq_no and remark. Which
// fields stay open in mode 2 differs by type: 19 keeps remark alone and 24 keeps none.
INSTANTIATE_TEST_SUITE_P(
    Modes, ReportModeTest,
    ::testing::Values(
        ModeCase{"BreakerMode1", 1, 1, {"eq_no", "t_date", "location", "weather", "temp", "wet", "eq_test", "remark"}},
        ModeCase{"BreakerMode2", 1, 2, {"eq_no", "remark"}},
        ModeCase{"RelayMode2", 3, 2, {"eq_no", "eq_test", "remark"}},
        ModeCase{"EarthMode2", 18, 2, {"eq_no", "eq_test"}},
        ModeCase{"TurnsRatioMode2", 19, 2, {"remark"}},
        ModeCase{"OtherMode1", 24, 1, {"eq_no", "location"}},
        ModeCase{"OtherMode2", 24, 2, {}},
        ModeCase{"DetailedThermalMode2", 23, 2, {"eq_no", "location", "eq_test"}}),
    [](const ::testing::TestParamInfo<ModeCase> &i) { return std::string(i.param.name); });

TEST_F(TestDataTest, NameBoxTakesFiftyBytesAndRedrawsTheListLine)
{
    common::ScriptedPrompter sink;
    openEditor();
    const QString id = addItem(mp, 1, 1, QStringLiteral("盤A"));
    e->fillItemList();
    pick(id);
    openScreen(id);
    auto *name = qobject_cast<QLineEdit *>(screen->headerControl(SheetPage::Bk, 0, QStringLiteral("eq_no")));
    ASSERT_NE(name, nullptr);
    // The limit counts Big5 bytes and not characters, so the line edit's own maxLength would not
    // do.
    const auto *width = dynamic_cast<const ui::Big5Validator *>(name->validator());
    ASSERT_NE(width, nullptr);
    EXPECT_EQ(width->width(), 50);
    // A Chinese character takes two bytes in Big5: 26 of them make 52 and are refused, while 25
    // would fill the 50 exactly.
    QString typed(26, QChar(u'電'));
    int at = 0;
    EXPECT_EQ(width->validate(typed, at), QValidator::Invalid);
    ui::enterBoundText(name, QStringLiteral("新名稱"));
    EXPECT_EQ(e->lv_eq->row(id)->text(editor::ColEqNo), QStringLiteral("新名稱"));
    // An edit in the header belongs to the case, so the editor carries the changed mark and the
    // screen's own flag stays down.
    EXPECT_TRUE(e->updated());
    EXPECT_FALSE(screen->updated());
}

// The case's place comes first, then the items' locations in sorted order. The rows are added as
// B棟, A棟 and 總廠, so the result shows the sorting, and the third one, equal to the case's place,
// must not be listed twice.
TEST_F(TestDataTest, LocationBoxListsTheCasePlaceThenTheLocationsOfTheCase)
{
    common::ScriptedPrompter sink;
    openEditor();
    ASSERT_TRUE(table(QStringLiteral("projects")).setValue(QStringLiteral("t_place"), QStringLiteral("總廠")));
    const QString first = addItem(mp, 1, 1, QStringLiteral("盤A"));
    ASSERT_TRUE(table(QStringLiteral("T_MAIN")).setValue(QStringLiteral("location"), QStringLiteral("B棟")));
    addItem(mp, 2, 1, QStringLiteral("盤B"));
    ASSERT_TRUE(table(QStringLiteral("T_MAIN")).setValue(QStringLiteral("location"), QStringLiteral("A棟")));
    addItem(mp, 3, 1, QStringLiteral("盤C"));
    ASSERT_TRUE(table(QStringLiteral("T_MAIN")).setValue(QStringLiteral("location"), QStringLiteral("總廠")));
    e->fillItemList();
    pick(first);
    openScreen(first);
    auto *box = qobject_cast<QComboBox *>(screen->headerControl(SheetPage::Bk, 0, QStringLiteral("location")));
    ASSERT_NE(box, nullptr);
    QStringList entries;
    for (int i = 0; i < box->count(); ++i)
        entries << box->itemText(i);
    EXPECT_EQ(entries, (QStringList{QStringLiteral("總廠"), QStringLiteral("A棟"), QStringLiteral("B棟")}));
    // Filling the list must not disturb the value of the item shown, which is the B棟 of the first
    // row.
    EXPECT_EQ(box->currentText(), QStringLiteral("B棟"));
}

struct TemperatureCase
{
    const char *name;
    int type;
    SheetPage page;
    int inner;
    // Table and factor name the column that has to change. Both Tr cases use T_TR.temp_adj1,
    // reached from different inner pages.
    const char *table;
    const char *factor;
};

class TemperatureTest : public TestDataTest, public ::testing::WithParamInterface<TemperatureCase>
{
};

// Typing a temperature must store it in T_MAIN and also recompute the correction in the detail
// table of the type. The exact factor is not checked here, only that it was written again.
TEST_P(TemperatureTest, NewTemperatureRecomputesTheCorrection)
{
    common::ScriptedPrompter sink;
    openEditor();
    const TemperatureCase &c = GetParam();
    const QString id = addItem(mp, 1, c.type, QStringLiteral("A"));
    e->fillItemList();
    pick(id);
    openScreen(id);
    db::Table &detail = table(QLatin1String(c.table));
    // 99 is a marker put in after the screen has loaded; if it is still there after the typing,
    // nothing was recomputed.
    ASSERT_TRUE(detail.setValue(QLatin1String(c.factor), 99.0));
    QWidget *temp = screen->headerControl(c.page, c.inner, QStringLiteral("temp"));
    ASSERT_NE(temp, nullptr);
    ui::enterBoundText(temp, QStringLiteral("35"));
    EXPECT_EQ(int(table(QStringLiteral("T_MAIN")).value(QStringLiteral("temp")).toDouble()), 35);
    EXPECT_NE(detail.value(QLatin1String(c.factor)).toDouble(), 99.0);
    EXPECT_TRUE(e->updated());
    EXPECT_TRUE(sink.texts().isEmpty()) << sink.texts().join(u'|').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Pages, TemperatureTest,
                         ::testing::Values(TemperatureCase{"Breaker", 1, SheetPage::Bk, 0, "T_BK", "temp_adj"},
                                           TemperatureCase{"Transformer", 7, SheetPage::Tr, 1, "T_TR", "temp_adj1"},
                                           TemperatureCase{"DirectVoltage", 11, SheetPage::Tr, 2, "T_TR", "temp_adj1"}),
                         [](const ::testing::TestParamInfo<TemperatureCase> &i) { return std::string(i.param.name); });

// ---- moving ---------------------------------------------------------------------------------------

TEST_F(TestDataTest, NextAndPreviousStopAtTheEnds)
{
    common::ScriptedPrompter sink;
    openEditor();
    const QString a = addItem(mp, 1, 1, QStringLiteral("A"));
    const QString b = addItem(mp, 2, 7, QStringLiteral("B"));
    const QString c = addItem(mp, 3, 18, QStringLiteral("C"));
    e->fillItemList();
    pick(a);
    openScreen(a);
    // The screen has its toolbar even when there is no main window to dock it in.
    editor::TestToolbar *tb = screen->toolbar();
    ASSERT_NE(tb, nullptr);
    EXPECT_FALSE(tb->Btn_Priv->isEnabled());
    EXPECT_TRUE(tb->Btn_Next->isEnabled());
    screen->cmd_priv();
    EXPECT_EQ(shownKey(), a);
    screen->cmd_next();
    EXPECT_EQ(shownKey(), b);
    EXPECT_EQ(screen->activePage(), SheetPage::Tr);
    // Moving in the screen moves the selection in the editor's list along with it.
    EXPECT_EQ(editor::ItemList::keyOf(e->lv_eq->selectedItems().value(0)), b);
    EXPECT_TRUE(tb->Btn_Priv->isEnabled());
    // Ctrl+N from a header control.
    QKeyEvent ctrlN(QEvent::KeyPress, Qt::Key_N, Qt::ControlModifier);
    // The key goes to a text box and not to the screen, to show that the shortcut works while the
    // user is typing. sendEvent handles it before returning and takes no ownership, so the event
    // can live on the stack.
    QApplication::sendEvent(screen->headerControl(SheetPage::Tr, 1, QStringLiteral("eq_no")), &ctrlN);
    EXPECT_EQ(shownKey(), c);
    EXPECT_EQ(screen->activePage(), SheetPage::Gr);
    EXPECT_FALSE(tb->Btn_Next->isEnabled());
    EXPECT_EQ(tb->eq_order->text(), QStringLiteral("3"));
    screen->cmd_next();
    EXPECT_EQ(shownKey(), c);
    QKeyEvent ctrlP(QEvent::KeyPress, Qt::Key_P, Qt::ControlModifier);
    QApplication::sendEvent(screen->headerControl(SheetPage::Gr, 0, QStringLiteral("eq_no")), &ctrlP);
    EXPECT_EQ(shownKey(), b);
    EXPECT_TRUE(sink.texts().isEmpty());
}

// A page number counts as found only if an item starts on it. The target may lie in another panel,
// and then the tree and the editor's current node must follow.
TEST_F(TestDataTest, GoToPageFindsTheFirstPageOfAnItemOnlyAndSelectsItsNode)
{
    common::ScriptedPrompter sink;
    openEditor();
    // MP: a breaker (page 1), an oil item of 31 rows (pages 2 and 3), a breaker (page 4);
    // a second panel with one breaker (page 5).
    const QString a = addItem(mp, 1, 1, QStringLiteral("A"));
    // 31 rows are one more than the 30 that go into one record, so this item fills two pages and
    // gives a page number on which no item starts.
    const QString oil = addItem(mp, 2, 12, QStringLiteral("OIL"), 31);
    const QString b = addItem(mp, 3, 1, QStringLiteral("B"));
    e->addNode(2);
    // The id of the new node is read back as the first child of the panel, which had no children
    // before.
    const QString other = editor::childrenOf(editor::nodeRows(table(QStringLiteral("ONELINE"))), mp).value(0).id;
    ASSERT_FALSE(other.isEmpty());
    const QString d = addItem(other, 1, 1, QStringLiteral("D"));
    // Page numbers are stored with the items, so they must be computed before the screen can look
    // one up.
    ASSERT_TRUE(e->repage().ok());
    e->fillItemList();
    pick(a);
    openScreen(a);
    // The first page is the report's own: A starts on 2, the oil item on 3, B on 5, D on 6.
    screen->cmd_goto_page(5);
    EXPECT_EQ(shownKey(), b);
    screen->cmd_goto_page(3);
    EXPECT_EQ(shownKey(), oil);
    EXPECT_EQ(screen->toolbar()->page->text(), QStringLiteral("3"));
    screen->cmd_goto_page(4);   // inside the oil item
    EXPECT_EQ(sink.texts(), QStringList{QStringLiteral("沒有此頁碼之試驗項目.")});
    EXPECT_EQ(shownKey(), oil);
    // A number beyond the end gives a second message and, as the next check shows, leaves the
    // panel unchanged.
    screen->cmd_goto_page(99);
    EXPECT_EQ(sink.texts().size(), 2);
    EXPECT_EQ(e->currentid, mp);
    // Page 6 belongs to the second panel: its node becomes current in both editor and tree before
    // its item is shown.
    screen->cmd_goto_page(6);
    EXPECT_EQ(e->currentid, other);
    EXPECT_EQ(ui::treex::idOf(e->oneline->currentItem()), other);
    EXPECT_EQ(shownKey(), d);
    // The page dialog: cancelled changes nothing; a number goes there.
    replies = QStringList{QString(), QStringLiteral("2")};
    screen->toolbar()->gotoPage();
    EXPECT_EQ(shownKey(), d);
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked.at(0).second.value(QStringLiteral("page")).toString(), QStringLiteral("6"));
    screen->toolbar()->gotoPage();
    EXPECT_EQ(shownKey(), a);
    EXPECT_EQ(e->currentid, mp);
}

// The adjustment runs through the editor's opener, which is why it shows up in opened. Afterwards
// the screen must have T_MAIN back on its own item, or later edits in the header would go to
// another row.
TEST_F(TestDataTest, FineAdjustmentRunsTheEditorsForTheSelectedItemsAndKeepsTheItem)
{
    common::ScriptedPrompter sink;
    openEditor();
    addItem(mp, 1, 1, QStringLiteral("A"));
    const QString b = addItem(mp, 2, 1, QStringLiteral("B"));
    e->fillItemList();
    pick(b);
    openScreen(b);
    db::Table &m = table(QStringLiteral("T_MAIN"));
    ASSERT_TRUE(m.goTop());   // the adjustment may leave the cursor anywhere
    screen->toolbar()->Btn_Adj->click();
    EXPECT_EQ(opened, QStringList{QStringLiteral("setran")});
    EXPECT_EQ(shownKey(), b);
    EXPECT_EQ(m.value(QStringLiteral("eq_id")).toString().trimmed(), b);
    EXPECT_EQ(screen->activePage(), SheetPage::Bk);
}

// ---- deleting -------------------------------------------------------------------------------------

TEST_F(TestDataTest, DeletingShowsTheRowAtThePositionAndClosesOnAnEmptyList)
{
    // One answer for each of the four DeleteData calls below, in that order.
    common::ScriptedPrompter sink({common::Answer::Cancel, common::Answer::Ok, common::Answer::Ok, common::Answer::Ok});
    openEditor();
    const QString a = addItem(mp, 1, 1, QStringLiteral("A"));
    const QString b = addItem(mp, 2, 7, QStringLiteral("B"));
    const QString c = addItem(mp, 3, 24, QStringLiteral("C"));
    e->fillItemList();
    pick(c);
    openScreen(c);
    screen->DeleteData();   // cancelled
    EXPECT_EQ(e->lv_eq->rows().size(), 3);
    EXPECT_EQ(sink.texts().value(0), QStringLiteral("確定要刪除此項試驗記錄嗎?"));
    // C stood at index 2. With two rows left that index is past the end, so the last row, B, is
    // taken.
    screen->DeleteData();   // the last row: the new last row shows
    EXPECT_EQ(e->lv_eq->rows().size(), 2);
    EXPECT_EQ(shownKey(), b);
    EXPECT_TRUE(e->updated());
    screen->cmd_priv();
    EXPECT_EQ(shownKey(), a);
    // A stood at index 0, where B now is. B had order 2 and is renumbered to 1, so the list stays
    // without gaps.
    screen->DeleteData();   // the first row: the row now at that position
    EXPECT_EQ(shownKey(), b);
    EXPECT_EQ(e->lv_eq->row(b)->text(editor::ColOrder).trimmed(), QStringLiteral("1"));
    EXPECT_TRUE(screen->isVisible());
    // With no row left there is nothing to show. Events are processed before the check so that a
    // queued close is carried out.
    screen->DeleteData();   // the only row: the screen closes
    QApplication::processEvents();
    EXPECT_TRUE(e->lv_eq->rows().isEmpty());
    EXPECT_FALSE(screen->isVisible());
}

// ---- the turns-ratio units ---------------------------------------------------------------------------

TEST_F(TestDataTest, TurnsRatioUnitsAreUpgradedOnce)
{
    common::ScriptedPrompter sink;
    openEditor();
    const QString id = addItem(mp, 1, 19, QStringLiteral("TRX"));
    e->fillItemList();
    // With the items saved and the editor unchanged, the mark found after openScreen can only come
    // from the upgrade.
    ASSERT_TRUE(e->FileSave());
    ASSERT_FALSE(e->updated());
    pick(id);
    openScreen(id);
    db::Table &trx = table(QStringLiteral("T_TRX"));
    EXPECT_EQ(trx.value(QStringLiteral("h1_h2_u")).toString().trimmed(), QStringLiteral("mΩ"));
    EXPECT_EQ(trx.value(QStringLiteral("x0_x3_u")).toString().trimmed(), QStringLiteral("mΩ"));
    EXPECT_EQ(int(trx.value(QStringLiteral("v_flag")).toDouble()), 1);
    EXPECT_TRUE(e->updated());
    // A unit changed afterwards stays on the next showings.
    ASSERT_TRUE(trx.setValue(QStringLiteral("h1_h2_u"), QStringLiteral("Ω")));
    e->setUpdated(false);
    // Shows the same item again with v_flag already 1: the Ω stays and the editor is not marked
    // changed.
    screen->Refresh();
    EXPECT_EQ(table(QStringLiteral("T_TRX")).value(QStringLiteral("h1_h2_u")).toString().trimmed(), QStringLiteral("Ω"));
    EXPECT_FALSE(e->updated());
}

// ---- adding and copying -------------------------------------------------------------------------------

TEST_F(TestDataTest, EmptyIdOpensTheAddDialogAndCancelLeavesTheEmptyPage)
{
    common::ScriptedPrompter sink;
    openEditor();
    // The keys are collected before and after, so a row that the cancelled dialog left behind in
    // T_MAIN would be noticed even if the list did not show it.
    const QStringList before = [&] {
        QStringList rows;
        db::Table &m = table(QStringLiteral("T_MAIN"));
        for (bool on = m.goTop(); on && !m.eof(); on = m.skip())
            rows << m.value(QStringLiteral("eq_id")).toString();
        return rows;
    }();
    openScreen(QString());
    QApplication::processEvents();
    // replies is empty, so the one request is answered as cancelled.
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked.at(0).first, QStringLiteral("select_peq"));
    const QVariantMap &args = asked.at(0).second;
    EXPECT_EQ(args.value(QStringLiteral("t_type")).toInt(), 0);
    // The panel has no items yet, so the position offered is 1; the parent is passed by its name
    // and not by its id.
    EXPECT_EQ(args.value(QStringLiteral("order")).toInt(), 1);
    EXPECT_EQ(args.value(QStringLiteral("parent")).toString(), QStringLiteral("MP"));
    EXPECT_TRUE(args.value(QStringLiteral("isnew")).toBool());
    EXPECT_EQ(screen->activePage(), SheetPage::Empty);
    EXPECT_EQ(screen->windowTitle(), QStringLiteral("測試資料編輯 (  )"));
    EXPECT_TRUE(e->lv_eq->rows().isEmpty());
    db::Table &m = table(QStringLiteral("T_MAIN"));
    QStringList after;
    for (bool on = m.goTop(); on && !m.eof(); on = m.skip())
        after << m.value(QStringLiteral("eq_id")).toString();
    EXPECT_EQ(after, before);
}

TEST_F(TestDataTest, AddedItemIsShownSelectedAndNumbered)
{
    common::ScriptedPrompter sink;
    openEditor();
    const QString a = addItem(mp, 1, 1, QStringLiteral("A"));
    const QString b = addItem(mp, 2, 1, QStringLiteral("B"));
    e->fillItemList();
    pick(b);
    // Clears the mark so that the one found after cmd_add comes from the adding.
    e->setUpdated(false);
    openScreen(b);
    // The reply holds type, position, name, parent and location. It is queued before cmd_add,
    // which takes it while it runs. Position 2 lies between A and B, so B has to move to 3.
    replies << editor::joinNewItemReply({7, 2, QStringLiteral("主變壓器"), QStringLiteral("MP"), QStringLiteral("機房")});
    screen->cmd_add();
    ASSERT_EQ(e->lv_eq->rows().size(), 3);
    const QString added = screen->eq_id;
    EXPECT_NE(added, a);
    EXPECT_NE(added, b);
    EXPECT_EQ(screen->activePage(), SheetPage::Tr);
    EXPECT_EQ(e->lv_eq->selectedItems().size(), 1);
    EXPECT_EQ(editor::ItemList::keyOf(e->lv_eq->selectedItems().value(0)), added);
    // The new row is the single one selected, and the list must still allow several rows to be
    // selected afterwards.
    EXPECT_EQ(e->lv_eq->selectionMode(), QAbstractItemView::ExtendedSelection);
    QStringList order;
    for (QTreeWidgetItem *r : e->lv_eq->rows())
        order << r->text(editor::ColOrder).trimmed() + QLatin1Char(' ') + r->text(editor::ColEqNo);
    EXPECT_EQ(order, (QStringList{"1 A", "2 主變壓器", "3 B"}));
    EXPECT_TRUE(e->updated());
    EXPECT_EQ(screen->toolbar()->eq_order->text(), QStringLiteral("2"));
    db::Table &m = table(QStringLiteral("T_MAIN"));
    EXPECT_EQ(m.value(QStringLiteral("location")).toString().trimmed(), QStringLiteral("機房"));
    EXPECT_EQ(int(m.value(QStringLiteral("page")).toDouble()), 3);   // numbered after A's page 2

    // A copy goes to the end of the node.
    screen->cmd_copy_new();
    // The copy does not go next to its original at position 2 but becomes row 4. It keeps the name
    // and is the item the screen now shows.
    ASSERT_EQ(e->lv_eq->rows().size(), 4);
    EXPECT_EQ(e->lv_eq->rows().last()->text(editor::ColEqNo), QStringLiteral("主變壓器"));
    EXPECT_EQ(editor::ItemList::keyOf(e->lv_eq->rows().last()), screen->eq_id);
    EXPECT_TRUE(sink.texts().isEmpty()) << sink.texts().join(u'|').toStdString();
}

// A parent name that the case does not have yet makes a new node below the current one. The editor
// moves to that node, so its list holds just the new item.
TEST_F(TestDataTest, AddUnderANewParentBuildsItsNodeInTheTree)
{
    common::ScriptedPrompter sink;
    openEditor();
    openScreen(QString());
    // Queued after openScreen, because opening with an empty id already asks once; that request
    // finds no reply and is cancelled.
    replies << editor::joinNewItemReply({7, 1, QStringLiteral("TR"), QStringLiteral("新變壓器"), QString()});
    screen->cmd_add();
    QApplication::processEvents();
    const QString node = e->currentid;
    EXPECT_NE(node, mp);
    QTreeWidgetItem *n = e->oneline->node(node);
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->text(0), QStringLiteral("新變壓器"));
    EXPECT_EQ(ui::treex::idOf(n->parent()), mp);
    EXPECT_EQ(e->oneline->currentItem(), n);
    EXPECT_EQ(e->lv_eq->rows().size(), 1);
    EXPECT_EQ(screen->activePage(), SheetPage::Tr);
}

// ---- the toolbar --------------------------------------------------------------------------------------

TEST_F(TestDataTest, ToolbarDocksInTheMainWindowAndFollowsTheScreen)
{
    common::ScriptedPrompter sink;
    withMainWindow();
    openEditor();
    const QString a = addItem(mp, 1, 1, QStringLiteral("A"));
    e->fillItemList();
    pick(a);
    openScreen(a);
    editor::TestToolbar *tb = screen->toolbar();
    ASSERT_NE(tb, nullptr);
    EXPECT_EQ(tb->windowTitle(), QStringLiteral("檢測工具列"));
    EXPECT_EQ(window->toolBarArea(tb), Qt::TopToolBarArea);
    EXPECT_EQ(frame::properties().main_test.data(), tb);
    QStringList tips;
    for (QToolButton *b : {tb->Btn_Add, tb->Btn_Copy, tb->Btn_Next, tb->Btn_Priv, tb->Btn_Preview, tb->Btn_Adj})
        tips << b->toolTip();
    EXPECT_EQ(tips, (QStringList{"新增測試項目", "複製成新的測試項目", "移到下一筆測試項目", "移到上一筆測試項目", "預覽列印", "設定誤差值"}));
    // A button that takes no focus leaves it in the field being edited when it is clicked.
    EXPECT_EQ(tb->Btn_Next->focusPolicy(), Qt::NoFocus);
    EXPECT_TRUE(tb->eq_order->isReadOnly());
    screen->Deactivate();
    // isVisibleTo asks whether the toolbar would show inside the window, so the answer does not
    // depend on the window itself being on screen.
    EXPECT_FALSE(tb->isVisibleTo(window.get()));
    screen->Activate();
    EXPECT_TRUE(tb->isVisibleTo(window.get()));
    delete screen;
    // Set to null because TearDown deletes this pointer as well.
    screen = nullptr;
    EXPECT_TRUE(frame::properties().main_test.isNull());
    EXPECT_TRUE(window->findChildren<editor::TestToolbar *>().isEmpty());
}

// ---- preview --------------------------------------------------------------------------------------------

// A small layout: one detail line with the item name and the first location line.
bool writeLayout(const QString &dir, const QString &name)
{
    // eq_no is a field of the printed cursor and location_l1 a global that the preview supplies,
    // so the layout needs both. The widths 100 and 80 fit into the 190 mm that two margins of 10
    // leave on A4.
    const QByteArray text = R"(<?xml version="1.0" encoding="UTF-8"?>
<layout version="1" units="mm" name="t">
 <page paper="A4" orientation="portrait" left="10" top="10" right="10" bottom="10"/>
 <band type="detail" height="8">
  <field x="0" y="0" width="100" height="6" expression="eq_no"/>
  <field x="100" y="0" width="80" height="6" expression="location_l1"/>
 </band>
</layout>
)";
    return hubTest::writeFile(dir + QLatin1Char('/') + name + QStringLiteral(".layout"), text);
}

struct ToolbarStates
{
    // A copy of the states taken at one moment, so that those during a run can still be compared
    // after it.
    bool del, print, save, exit;
};

ToolbarStates statesNow()
{
    // Needs the main toolbar, so withMainWindow must have been called. The values stand in the
    // order of the struct's members.
    ui::Mireltoolbar *tb = ui::mainToolbar();
    return {tb->CommandDel()->isEnabled(), tb->CommandPrint()->isEnabled(), tb->CommandSave()->isEnabled(),
            tb->CommandExit()->isEnabled()};
}

// Follows one preview from end to end: save, build the work cursor, switch the buttons off, run,
// close the cursor, restore buttons and current table. The runner is replaced by a callback, so no
// preview window opens.
TEST_F(TestDataTest, PreviewSavesFirstFeedsTheTypesCursorAndGivesTheButtonsBack)
{
    common::ScriptedPrompter sink;
    withMainWindow();
    openEditor();
    ASSERT_TRUE(writeLayout(reports.path(), QStringLiteral("f1")));
    const QString oil = addItem(mp, 1, 12, QStringLiteral("OIL"), 45);
    // 16 characters: the first 15 go to location_l1 and the last one to location_l2.
    ASSERT_TRUE(table(QStringLiteral("T_MAIN")).setValue(QStringLiteral("location"), QStringLiteral("一二三四五六七八九十甲乙丙丁戊己")));
    e->fillItemList();
    pick(oil);
    e->setUpdated(true);
    ui::Mireltoolbar *tb = ui::mainToolbar();
    // The buttons start in a mixed state, so switching them all on or all off at the end would not
    // pass as restoring them.
    tb->CommandDel()->setEnabled(true);
    tb->CommandPrint()->setEnabled(false);
    tb->CommandExit()->setEnabled(true);
    struct Seen { QString cursor; int records = 0; QString path; QString line1, line2; ToolbarStates during{}; bool modify = false; };
    QList<Seen> runs;
    // What the checks need is copied here, because the work cursor behind run.data is closed by
    // the time preview returns.
    e->previewRunner = [&](const editor::PreviewRun &run) -> base::Status {
        Seen s;
        s.cursor = run.cursor;
        s.records = run.data->count();
        s.path = run.layoutPath;
        s.line1 = run.options.globals->get(QStringLiteral("location_l1"))->toString();
        s.line2 = run.options.globals->get(QStringLiteral("location_l2"))->toString();
        s.during = statesNow();
        s.modify = run.modify;
        runs << s;
        return base::ok();
    };
    const ToolbarStates before{true, false, false, true};
    e->preview(false);
    EXPECT_FALSE(e->updated());   // saved first
    ASSERT_EQ(runs.size(), 1);
    EXPECT_EQ(runs.at(0).cursor, QStringLiteral("PrintWork12"));
    EXPECT_EQ(runs.at(0).records, 2);   // 45 rows, 30 a record
    EXPECT_EQ(runs.at(0).line1, QStringLiteral("一二三四五六七八九十甲乙丙丁戊"));
    EXPECT_EQ(runs.at(0).line2, QStringLiteral("己"));
    EXPECT_FALSE(runs.at(0).modify);
    const ToolbarStates during = runs.at(0).during;
    EXPECT_FALSE(during.del || during.print || during.save || during.exit);
    const ToolbarStates after = statesNow();
    EXPECT_EQ(after.del, before.del);
    EXPECT_EQ(after.print, before.print);
    EXPECT_EQ(after.save, before.save);
    EXPECT_EQ(after.exit, before.exit);
    EXPECT_FALSE(e->session().isOpen(QStringLiteral("PrintWork12")));
    // The editor goes on with the session's current table, so T_MAIN must be selected again and
    // still stand on the previewed item.
    EXPECT_EQ(e->session().current(), e->session().table(QStringLiteral("T_MAIN")));
    EXPECT_EQ(table(QStringLiteral("T_MAIN")).value(QStringLiteral("eq_id")).toString().trimmed(), oil);

    // A failing design gives the buttons back too.
    e->previewRunner = [&](const editor::PreviewRun &run) -> base::Status {
        runs << Seen{run.cursor, run.data->count(), run.layoutPath, {}, {}, statesNow(), run.modify};
        return base::fail(QStringLiteral("設計失敗"));
    };
    e->preview(true);
    ASSERT_EQ(runs.size(), 2);
    EXPECT_TRUE(runs.at(1).modify);
    EXPECT_EQ(sink.texts(), QStringList{QStringLiteral("設計失敗")});
    EXPECT_EQ(statesNow().del, before.del);
    EXPECT_EQ(statesNow().exit, before.exit);
}

// Sets no previewRunner, so the real designer window opens. It puts its own menus into the main
// window and has to take them out again on closing.
TEST_F(TestDataTest, DesignSwapsTheMenuForTheDesignersAndGivesBothBack)
{
    common::ScriptedPrompter sink;
    withMainWindow();
    QMenu *file = window->menuBar()->addMenu(QStringLiteral("&F 檔案管理"));
    file->addAction(QStringLiteral("&X 結束"));
    const QList<QAction *> menusBefore = window->menuBar()->actions();
    openEditor();
    ASSERT_TRUE(writeLayout(reports.path(), QStringLiteral("b1x")));
    const QString a = addItem(mp, 1, 1, QStringLiteral("A"));
    e->fillItemList();
    pick(a);
    ASSERT_TRUE(e->FileSave());
    ui::mainToolbar()->CommandExit()->setEnabled(true);
    QStringList padsDuring;
    bool exitDuring = true;
    bool designerSeen = false;
    // preview(true) comes back only once the designer is closed, so the look at the menus and the
    // closing are queued beforehand and run while it is open.
    QTimer::singleShot(0, [&] {
        for (QAction *pad : window->menuBar()->actions())
            padsDuring << pad->text();
        exitDuring = ui::mainToolbar()->CommandExit()->isEnabled();
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *d = qobject_cast<designer::DesignerWindow *>(w); d && d->isVisible()) {
                designerSeen = true;
                d->close();
            }
    });
    e->preview(true);
    EXPECT_TRUE(designerSeen);
    EXPECT_FALSE(padsDuring.contains(QStringLiteral("&F 檔案管理")));
    EXPECT_TRUE(padsDuring.contains(QStringLiteral("&F 檔案"))) << padsDuring.join(u'|').toStdString();
    EXPECT_FALSE(exitDuring);
    // Compares the action pointers and their order, so the old menus must come back themselves and
    // not as new ones with the same text.
    EXPECT_EQ(window->menuBar()->actions(), menusBefore);
    EXPECT_TRUE(ui::mainToolbar()->CommandExit()->isEnabled());
    EXPECT_FALSE(e->session().isOpen(QStringLiteral("PrintTmp")));
    EXPECT_TRUE(sink.texts().isEmpty()) << sink.texts().join(u'|').toStdString();
}

// For a breaker the preview prints from the one-record cursor PrintTmp. Here the layout is really
// rendered, which shows that it can be filled from that cursor and the run's options, and there is
// no main window to dress up.
TEST_F(TestDataTest, PreviewOfABreakerReadsACopyOfItsRow)
{
    common::ScriptedPrompter sink;
    openEditor();
    ASSERT_TRUE(writeLayout(reports.path(), QStringLiteral("b1x")));
    const QString a = addItem(mp, 1, 1, QStringLiteral("A"));
    e->fillItemList();
    pick(a);
    report::Document shown;
    e->previewRunner = [&](const editor::PreviewRun &run) -> base::Status {
        EXPECT_EQ(run.cursor, QStringLiteral("PrintTmp"));
        EXPECT_EQ(run.data->count(), 1);
        report::Layout layout;
        QString err;
        EXPECT_TRUE(report::Layout::load(run.layoutPath, &layout, &err)) << err.toStdString();
        run.data->first();
        report::RenderResult r = report::render(layout, *run.data, run.options);
        EXPECT_TRUE(r.ok()) << r.message.toStdString();
        // The document is kept beyond the run, since PrintTmp is closed afterwards.
        shown = r.document;
        return base::ok();
    };
    e->preview(false);
    ASSERT_EQ(shown.pages.size(), 1);
    EXPECT_TRUE(sink.texts().isEmpty()) << sink.texts().join(u'|').toStdString();
    EXPECT_FALSE(e->session().isOpen(QStringLiteral("PrintTmp")));
}

// Two reasons to stop before the runner: no row is selected, and the type's layout is not in the
// reports folder. Each gives its own message, and the second names the file looked for.
TEST_F(TestDataTest, PreviewWithoutSelectionOrLayoutSaysSoAndOpensNothing)
{
    common::ScriptedPrompter sink;
    withMainWindow();
    openEditor();
    const QString a = addItem(mp, 1, 1, QStringLiteral("A"));
    e->fillItemList();
    int runs = 0;
    e->previewRunner = [&](const editor::PreviewRun &) {
        ++runs;
        return base::ok();
    };
    e->preview(false);
    EXPECT_EQ(sink.texts(), QStringList{QStringLiteral("請顯選取要預覽的檢測項目")});
    pick(a);
    ui::mainToolbar()->CommandDel()->setEnabled(true);
    e->preview(false);   // no b1x in the reports folder
    ASSERT_EQ(sink.texts().size(), 2);
    EXPECT_TRUE(sink.texts().at(1).contains(QStringLiteral("b1x.layout"))) << sink.texts().at(1).toStdString();
    EXPECT_EQ(runs, 0);
    // The button must be enabled after a preview that ended before its run, too.
    EXPECT_TRUE(ui::mainToolbar()->CommandDel()->isEnabled());
}

struct DocumentCase
{
    const char *name;
    const char *file;     // created in the folder unless missing
    // Kept apart from opens, because a file can exist and still be refused.
    bool create;
    bool opens;
    const char *message;  // the start of the message, empty for none
};

class OtherDocumentTest : public TestDataTest, public ::testing::WithParamInterface<DocumentCase>
{
};

// An item of type 24 points to a document, so its preview hands over a path and does not look for
// a layout.
TEST_P(OtherDocumentTest, OpensOnlyExistingDocuments)
{
    common::ScriptedPrompter sink;
    openEditor();
    QTemporaryDir docs;
    const QString path = docs.path() + QLatin1Char('/') + QString::fromUtf8(GetParam().file);
    if (GetParam().create) {
        ASSERT_TRUE(hubTest::writeFile(path, "content"));
    }
    const QString id = addItem(mp, 1, 24, QStringLiteral("O"));
    // The blanks around the path must be taken off before the file is looked up, since the path
    // passed on is compared with the bare one.
    ASSERT_TRUE(table(QStringLiteral("T_OTHER")).setValue(QStringLiteral("file"), QStringLiteral("  ") + path + QStringLiteral(" ")))
        << table(QStringLiteral("T_OTHER")).lastError().toStdString();
    e->fillItemList();
    pick(id);
    QStringList started;
    // Notes the path and reports success, so no outside program is started.
    e->documentOpener = [&](const QString &p) {
        started << p;
        return true;
    };
    e->preview(false);
    EXPECT_EQ(started, GetParam().opens ? QStringList{path} : QStringList());
    // An empty text in the case means that no message may appear; otherwise the message must also
    // name the path.
    if (*GetParam().message) {
        ASSERT_EQ(sink.texts().size(), 1);
        EXPECT_TRUE(sink.texts().at(0).startsWith(QString::fromUtf8(GetParam().message))) << sink.texts().at(0).toStdString();
        EXPECT_TRUE(sink.texts().at(0).contains(path));
    } else {
        EXPECT_TRUE(sink.texts().isEmpty());
    }
}

// r.XLSX shows that the ending is compared without regard to case. gone.doc has an accepted ending
// but no file, and the last three exist but have endings that are not opened, so the two messages
// stay distinct.
INSTANTIATE_TEST_SUITE_P(Documents, OtherDocumentTest,
                         ::testing::Values(DocumentCase{"Word", "報告.doc", true, true, ""},
                                           DocumentCase{"NewerSheet", "r.XLSX", true, true, ""},
                                           DocumentCase{"Pdf", "r.pdf", true, true, ""},
                                           DocumentCase{"Missing", "gone.doc", false, false, "檔案不存在 [ "},
                                           DocumentCase{"Program", "setup.exe", true, false, "無法開啟"},
                                           DocumentCase{"Script", "run.sh", true, false, "無法開啟"},
                                           DocumentCase{"Shortcut", "a.lnk", true, false, "無法開啟"}),
                         [](const ::testing::TestParamInfo<DocumentCase> &i) { return std::string(i.param.name); });

TEST_F(TestDataTest, CustomerPrintingFiltersTheCustomerAndPutsTheFilterBack)
{
    common::ScriptedPrompter sink;
    openEditor();
    // A second customer gives the filter something to hide: without it the count of 1 below would
    // prove nothing.
    folder.addCustomer(QStringLiteral("C2"), QStringLiteral("客戶二"));
    db::Table &customer = table(QStringLiteral("customer"));
    ASSERT_FALSE(customer.hasFilter());
    // Stays -1 if the opener is never called, which differs from a filter that hides everything.
    int visible = -1;
    // Counts while the screen is asked for, the one moment when the filter is on. The walk runs
    // the cursor to the end, so the check on cust_id afterwards shows that the case's customer is
    // found again.
    e->screenOpener = [&](const QString &name, const QVariantMap &) -> std::optional<QString> {
        opened << name;
        visible = 0;
        for (bool on = customer.goTop(); on && !customer.eof(); on = customer.skip())
            ++visible;
        return QString();
    };
    e->printAuthorityTables();
    EXPECT_EQ(opened, QStringList{QStringLiteral("print2")});
    EXPECT_EQ(visible, 1);
    EXPECT_FALSE(customer.hasFilter());
    EXPECT_EQ(customer.value(QStringLiteral("cust_id")).toString().trimmed(), e->cust_id.trimmed());
    e->printEquipmentAnalysis();
    e->Report();
    EXPECT_EQ(opened, (QStringList{"print2", "print_eq", "print0"}));
}

// ---- the add dialog ---------------------------------------------------------------------------------------

TEST_F(TestDataTest, AddDialogOffersTheOptionsAndRemembersTheChoice)
{
    common::ScriptedPrompter sink;
    openEditor();
    // def_type holds an option's index, which is one less than the type for the options used here:
    // 6 gives type 7 and 13 gives type 14.
    ASSERT_TRUE(table(QStringLiteral("projects")).setValue(QStringLiteral("def_type"), 6));
    addItem(mp, 1, 1, QStringLiteral("A"));
    ASSERT_TRUE(table(QStringLiteral("T_MAIN")).setValue(QStringLiteral("location"), QStringLiteral("B棟")));
    auto *d = new editor::select_peq();
    d->mainform = e;
    d->setProperty("t_type", 0);
    d->setProperty("order", 4);
    d->setProperty("name", QString());
    d->setProperty("parent", QStringLiteral("MP"));
    d->setProperty("location", QStringLiteral("A棟"));
    d->setProperty("isnew", true);
    d->Init();
    ASSERT_EQ(editor::testOptions().size(), 21);
    EXPECT_TRUE(d->option(6)->isChecked());
    EXPECT_EQ(d->chosenType(), 7);
    EXPECT_EQ(d->parentLabel()->text(), QStringLiteral("所屬變壓器"));
    EXPECT_EQ(d->option(1)->text(), QStringLiteral("&3 B1.斷路器試驗"));
    EXPECT_EQ(d->option(1)->toolTip(), QStringLiteral("斷路器試驗"));
    // No name was passed, so the box proposes the parent's.
    EXPECT_EQ(d->nameBox()->text(), QStringLiteral("MP"));
    EXPECT_EQ(d->orderBox()->text(), QStringLiteral("4"));
    // The passed A棟 and the B棟 already used in the case make the two entries.
    EXPECT_EQ(d->locationBox()->count(), 2);
    EXPECT_EQ(d->locationBox()->currentText(), QStringLiteral("A棟"));
    d->option(13)->click();
    EXPECT_EQ(d->chosenType(), 14);
    EXPECT_EQ(d->parentLabel()->text(), QStringLiteral("所屬配電盤"));
    // The choice is stored at the click, before the dialog is confirmed.
    EXPECT_EQ(int(table(QStringLiteral("projects")).value(QStringLiteral("def_type")).toDouble()), 13);
    d->confirm();
    // Type, position, name, parent and location joined by carriage returns, the same five parts in
    // the same order as in the replies queued by the other tests.
    EXPECT_EQ(d->Tag(), QStringLiteral("14\r4\rMP\rMP\rA棟"));
    delete d;

    // With isnew false the type is fixed to the one passed: neither another option nor the parent
    // can be chosen. Cancelling leaves Tag empty, which is how a caller tells it from a choice.
    auto *locked = new editor::select_peq();
    locked->mainform = e;
    locked->setProperty("t_type", 18);
    locked->setProperty("isnew", false);
    locked->Init();
    EXPECT_EQ(locked->chosenType(), 18);
    EXPECT_FALSE(locked->option(1)->isEnabled());
    EXPECT_FALSE(locked->parentBox()->isEnabled());
    EXPECT_TRUE(locked->nameBox()->text().isEmpty());
    locked->cancel();
    EXPECT_TRUE(locked->Tag().isEmpty());
    delete locked;
}

} // namespace
