/*
 * Works the sheet pages of the test-data screen inside an open editor and checks their cells,
 * buttons and printed pages. A test calls open() with an item type, which builds the editor, the
 * item and the screen in that order; it then finds the page's block, types through the grid's
 * model and reads the shown cells back. Screens the code asks for are answered from a queue of
 * replies and their names are recorded, so nothing waits for a user. The preview tests compare the
 * printed page numbers with those repage stored, and the last suite checks the layout files
 * without an editor.
 */
#include "sheets/screens/lowvoltagesheets.h"

#include "editorcase.h"
#include "hubfixtures.h"

#include "common/commonfunctions.h"
#include "common/prompt.h"
#include "common/reportchoice.h"
#include "common/recordid.h"
#include "common/tablehelpers.h"
#include "db/table.h"
#include "editor/screens/edit.h"
#include "editor/screens/testdata.h"
#include "editor/testpages.h"
#include "expr/expression.h"
#include "report/layout.h"
#include "report/renderer.h"
#include "frame/globals.h"
#include "setup/updsystem.h"
#include "ui/boundcontrols.h"
#include "ui/mirelgrid.h"
#include "ui/mireltextbox.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using editor::SheetPage;
using hubTest::DataFolder;

// A case open in its editor with one item of a type on its first panel, and the test-data
// screen shown on it with the sheet blocks registered.
class SheetFixture : public ::testing::Test
{
protected:
    // Leaves the editor and the screen to open(), since each test picks its own item type. The
    // sheet blocks are registered here because the pages must find them when the screen is built.
    void SetUp() override
    {
        frame::resetProperties();
        dbz = editorTest::prepareEditorCase(folder).dbz;
        frame::properties().TablesDir = folder.path();
        frame::properties().ReportsDir = reports.path();
        sheets::registerLowVoltageSheets();
    }
    // The screen goes before the editor, because its mainform points there. Both are null when a
    // test never reached open(). The block registry and the globals belong to the process and are
    // cleared for the next test.
    void TearDown() override
    {
        delete screen;
        delete e;
        editor::clearSheetBlocks();
        frame::resetGlobals();
        frame::resetProperties();
    }
    db::Table &table(const QString &name) { return *e->session().table(name); }
    // The editor open, an item of type on its first panel (order 1), the screen on it.
    // beforeScreen runs with the item written, before the list and the screen are shown.
    void open(int type, int mode = 1, const std::function<void()> &beforeScreen = {})
    {
        e = new editor::edit(folder.path());
        e->setProperty("dbzfile", dbz);
        // Records each screen asked for and answers with the next queued reply. With the queue
        // empty it gives an empty string, which the callers take as a cancelled screen.
        e->screenOpener = [this](const QString &name, const QVariantMap &) -> std::optional<QString> {
            asked << name;
            return replies.isEmpty() ? QString() : replies.takeFirst();
        };
        e->show();
        ASSERT_TRUE(e->isOpened());
        // Mode 1 writes nothing and leaves the value the prepared case holds; another mode must be
        // stored before the screen is shown.
        if (mode != 1) {
            ASSERT_TRUE(table(QStringLiteral("projects")).setValue(QStringLiteral("i_rpt_type"), mode));
        }
        id = common::newId();
        ASSERT_TRUE(table(QStringLiteral("T_MAIN")).appendValues({{QStringLiteral("id"), e->currentid}, {QStringLiteral("eq_id"), id},
                                                                  {QStringLiteral("ckt_no"), 1}, {QStringLiteral("t_type"), type},
                                                                  {QStringLiteral("eq_no"), QStringLiteral("盤A")}}));
        // Just these two detail tables get a row here. The grids of the other types start empty,
        // so the tests can add their rows with the page's own buttons.
        for (const QString &detail : common::detailTablesOf(type))
            if (detail == QLatin1String("T_LC") || detail == QLatin1String("T_OTHER")) {
                ASSERT_TRUE(table(detail).appendValues({{QStringLiteral("eq_id"), id}}));
            }
        if (beforeScreen)
            beforeScreen();
        e->fillItemList();
        QTreeWidgetItem *r = e->lv_eq->row(id);
        ASSERT_NE(r, nullptr);
        // Selecting the row and calling ItemClick does what a user's click would, so the editor
        // stands on the new item before the screen is made.
        e->lv_eq->setCurrentItem(r);
        r->setSelected(true);
        e->ItemClick(r);
        screen = new editor::edit_data();
        // The screen gets its editor, its item and its opener before show(), so they are in place
        // when it first appears.
        screen->mainform = e;
        screen->setProperty("eq_id", id);
        screen->screenOpener = e->screenOpener;
        screen->show();
        // Lets queued events run, so that a test sees the screen settled.
        QApplication::processEvents();
    }
    // The first rows block on the page, or null when the page has none, as with the injection
    // page.
    sheets::RowsBlock *block(SheetPage p) { return screen->page(p)->findChild<sheets::RowsBlock *>(); }
    // The shown cells of a column, top to bottom.
    QStringList column(sheets::RowsBlock *b, const QString &field)
    {
        // Takes the display text, so a zero shown as blank comes back as an empty string. There is
        // one entry for each row, so comparing the list checks the row count as well.
        QStringList out;
        const int c = b->grid->columnNamed(field);
        for (int r = 0; r < b->grid->model()->rowCount(); ++r)
            out << b->grid->model()->index(r, c).data().toString().trimmed();
        return out;
    }
    // Makes the cell current; the copy, add and delete buttons work on the row that is current.
    void standOn(sheets::RowsBlock *b, int row, const QString &field)
    {
        b->grid->setCurrentIndex(b->grid->model()->index(row, b->grid->columnNamed(field)));
    }
    // Enters a value through the model, as a cell editor would on leaving the cell. The result
    // tells whether the model accepted it; events run afterwards because an entry can also change
    // other cells or move rows.
    bool type(sheets::RowsBlock *b, int row, const QString &field, const QString &text)
    {
        const bool ok = b->grid->model()->setData(b->grid->model()->index(row, b->grid->columnNamed(field)), text, Qt::EditRole);
        QApplication::processEvents();
        return ok;
    }

    DataFolder folder;
    QTemporaryDir reports;
    QString dbz;
    QString id;
    editor::edit *e = nullptr;
    editor::edit_data *screen = nullptr;
    // Answers for the screens to come, used up from the front.
    QStringList replies;
    // Names of the screens asked for, in order, the cancelled ones included.
    QStringList asked;
};

TEST_F(SheetFixture, LowVoltageRowsAddCopyDeleteMoveRenumber)
{
    common::ScriptedPrompter sink;
    open(14);
    sheets::RowsBlock *b = block(SheetPage::Rx);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->grid->model()->columnCount(), 24);
    EXPECT_EQ(b->grid->wp_file, QStringLiteral("rx_grid.set"));
    EXPECT_FALSE(b->deleteButton->isEnabled());
    b->copyButton->click();   // on an empty item: a blank row 1
    EXPECT_EQ(column(b, QStringLiteral("ckt_no")), QStringList({QStringLiteral("1")}));
    EXPECT_EQ(column(b, QStringLiteral("result")), QStringList({QString()}));
    // Add starts a row with G in both result columns, whereas the copy on an empty item left them
    // blank.
    b->addButton->click();
    EXPECT_EQ(column(b, QStringLiteral("result")), QStringList({QString(), QStringLiteral("G")}));
    EXPECT_EQ(column(b, QStringLiteral("w_result")), QStringList({QString(), QStringLiteral("G")}));
    EXPECT_TRUE(b->deleteButton->isEnabled());
    ASSERT_TRUE(type(b, 1, QStringLiteral("no"), QStringLiteral("L2")));
    ASSERT_TRUE(type(b, 1, QStringLiteral("r_r"), QStringLiteral("50")));
    // Copy takes the current row, so the second row is made current first and L2 appears twice.
    standOn(b, 1, QStringLiteral("no"));
    b->copyButton->click();
    EXPECT_EQ(column(b, QStringLiteral("no")), QStringList({QString(), QStringLiteral("L2"), QStringLiteral("L2")}));
    EXPECT_EQ(column(b, QStringLiteral("r_r")), QStringList({QString(), QStringLiteral("50"), QStringLiteral("50")}));
    EXPECT_EQ(column(b, QStringLiteral("bk_p")), QStringList({QString(), QString(), QString()}));   // blank for zero
    // Naming the first row L1 makes the coming moves visible. From L1, L2, L2 the third row goes
    // to the front, which gives L2, L1, L2, while ckt_no still reads 1, 2, 3.
    ASSERT_TRUE(type(b, 0, QStringLiteral("no"), QStringLiteral("L1")));
    ASSERT_TRUE(type(b, 2, QStringLiteral("ckt_no"), QStringLiteral("1")));   // the third row moves first
    EXPECT_EQ(column(b, QStringLiteral("ckt_no")), QStringList({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")}));
    EXPECT_EQ(column(b, QStringLiteral("no")), QStringList({QStringLiteral("L2"), QStringLiteral("L1"), QStringLiteral("L2")}));
    // With three rows, 9 is past the end: the first row goes last, L2, L1, L2 becomes L1, L2, L2,
    // and the numbers close up again.
    ASSERT_TRUE(type(b, 0, QStringLiteral("ckt_no"), QStringLiteral("9")));   // beyond the count: last
    EXPECT_EQ(column(b, QStringLiteral("no")), QStringList({QStringLiteral("L1"), QStringLiteral("L2"), QStringLiteral("L2")}));
    standOn(b, 1, QStringLiteral("no"));
    b->deleteButton->click();
    EXPECT_EQ(column(b, QStringLiteral("ckt_no")), QStringList({QStringLiteral("1"), QStringLiteral("2")}));
    // Deleting the middle of three rows leaves the cursor at index 1, now on the row that was
    // third.
    EXPECT_EQ(b->grid->currentIndex().row(), 1);
    b->renumberButton->click();
    EXPECT_TRUE(sink.texts().contains(QStringLiteral("順序欄重新編號完成!"))) << sink.texts().join(u'|').toStdString();
    // The row changes must also mark the case as changed.
    EXPECT_TRUE(e->updated());
}

TEST_F(SheetFixture, LowVoltageCellRules)
{
    common::ScriptedPrompter sink;
    open(14);
    sheets::RowsBlock *b = block(SheetPage::Rx);
    b->addButton->click();
    // All seven readings are filled first, so that the cells cleared later can be told from cells
    // that were never set.
    for (const char *f : {"r_r", "r_s", "r_t", "r_rs", "r_rt", "r_st", "r"})
        ASSERT_TRUE(type(b, 0, QLatin1String(f), QStringLiteral("20")));
    // A refused entry has to leave the cell as it was, here blank; 3 is accepted in the same cell
    // right after.
    EXPECT_FALSE(type(b, 0, QStringLiteral("bk_p"), QStringLiteral("4")));
    EXPECT_EQ(column(b, QStringLiteral("bk_p")), QStringList({QString()}));
    EXPECT_TRUE(type(b, 0, QStringLiteral("bk_p"), QStringLiteral("3")));
    // The remark SP counts even with blanks around it. It empties the six readings checked below,
    // while r keeps its 20.
    ASSERT_TRUE(type(b, 0, QStringLiteral("remark"), QStringLiteral(" SP ")));
    for (const char *f : {"r_r", "r_s", "r_t", "r_rs", "r_rt", "r_st"})
        EXPECT_EQ(column(b, QLatin1String(f)), QStringList({QString()})) << f;
    EXPECT_EQ(column(b, QStringLiteral("r")), QStringList({QStringLiteral("20")}));
}

// In adj_lv_val the bit 2 holds r_r still and the bit 4 holds r_rs still, so 6 holds both and 0
// lets both move.
TEST_F(SheetFixture, LowVoltageAdjustmentHonoursTheSkipBits)
{
    common::ScriptedPrompter sink;
    open(14);
    // A fixed seed makes the adjusted values the same on each run, so the checks for a changed
    // value do not depend on chance.
    editor::Scatter seeded(7);
    e->scatter = &seeded;
    sheets::RowsBlock *b = block(SheetPage::Rx);
    b->addButton->click();
    for (const char *f : {"r_r", "r_rs"})
        ASSERT_TRUE(type(b, 0, QLatin1String(f), QStringLiteral("50")));
    struct Case { int bits; bool earthMoves; bool phasesMove; };
    // The cases run on one row, each starting from the values the last one left; what counts is
    // whether a value moved, not where it moved to.
    for (const Case c : {Case{6, false, false}, Case{2, false, true}, Case{4, true, false}, Case{0, true, true}}) {
        ASSERT_TRUE(table(QStringLiteral("system")).setValue(QStringLiteral("adj_lv_val"), c.bits));
        // Holds two entries, r_r first and r_rs second; mid() below takes one of them as a list to
        // compare with the column.
        const QStringList before = column(b, QStringLiteral("r_r")) + column(b, QStringLiteral("r_rs"));
        // One reply is queued for each click and used up by it, so the queue is empty again for
        // the cancelled click at the end.
        replies << QStringLiteral("TF5");
        b->adjustButton->click();
        EXPECT_EQ(column(b, QStringLiteral("r_r")) != before.mid(0, 1), c.earthMoves) << c.bits;
        EXPECT_EQ(column(b, QStringLiteral("r_rs")) != before.mid(1, 1), c.phasesMove) << c.bits;
    }
    // One question for each of the four cases, even for 6, where neither value may move.
    EXPECT_EQ(asked.count(QStringLiteral("setran_rx")), 4);
    const QStringList kept = column(b, QStringLiteral("r_r"));
    b->adjustButton->click();   // cancelled: nothing changes
    EXPECT_EQ(column(b, QStringLiteral("r_r")), kept);
}

// A grid column and whether its cell can be edited in mode two.
struct ModeCase
{
    const char *field;
    bool editable;
};

TEST_F(SheetFixture, LowVoltageModeTwoLeavesTheMarkedCellsAndTheButtons)
{
    common::ScriptedPrompter sink;
    open(14, 2);
    sheets::RowsBlock *b = block(SheetPage::Rx);
    // A row is needed before cell flags can be asked for, and adding it shows that the button
    // works in this mode too.
    b->addButton->click();
    ASSERT_EQ(b->grid->model()->rowCount(), 1);
    const ModeCase cases[] = {{"ckt_no", false}, {"no", true},    {"bk_p", true},  {"bk_af", false}, {"bk_at", true},
                              {"bk_ka", false},  {"line", false}, {"r", true},     {"r_r", true},    {"r_st", true},
                              {"remark", true},  {"result", true}, {"w_result", true}, {"hp", false}, {"light_no", false},
                              {"plug_no", false}, {"r_a", false},  {"t_a", false},  {"pe_ic", false}};
    for (const ModeCase &c : cases) {
        const QModelIndex at = b->grid->model()->index(0, b->grid->columnNamed(QLatin1String(c.field)));
        // Asks the model's flags instead of typing, so a locked cell is told apart from a value
        // the cell would refuse.
        EXPECT_EQ(bool(b->grid->model()->flags(at) & Qt::ItemIsEditable), c.editable) << c.field;
    }
    EXPECT_TRUE(b->copyButton->isEnabled());
    EXPECT_TRUE(b->renumberButton->isEnabled());
    EXPECT_TRUE(b->adjustButton->isEnabled());
    // The copy must also do its work and not merely look enabled.
    b->copyButton->click();
    EXPECT_EQ(b->grid->model()->rowCount(), 2);
}

// The entries are the expected list in its order, which differs between pages in whether the
// case's own place comes first.
struct LocationListCase
{
    const char *name;
    int type;
    SheetPage page;
    QStringList entries;
};

class LocationListTest : public SheetFixture, public ::testing::WithParamInterface<LocationListCase>
{
};

TEST_P(LocationListTest, OffersTheCasePlaceOnlyWhereThePageListsIt)
{
    common::ScriptedPrompter sink;
    const LocationListCase &c = GetParam();
    // Runs while T_MAIN still stands on the item just written, so the first location goes to that
    // item. The second item adds another location to the same case before the lists are filled.
    open(c.type, 1, [this, &c] {
        ASSERT_TRUE(table(QStringLiteral("projects")).setValue(QStringLiteral("t_place"), QStringLiteral("總廠")));
        ASSERT_TRUE(table(QStringLiteral("T_MAIN")).setValue(QStringLiteral("location"), QStringLiteral("B棟")));
        ASSERT_TRUE(table(QStringLiteral("T_MAIN")).appendValues({{QStringLiteral("id"), e->currentid}, {QStringLiteral("eq_id"), common::newId()},
                                                                  {QStringLiteral("ckt_no"), 2}, {QStringLiteral("t_type"), c.type},
                                                                  {QStringLiteral("eq_no"), QStringLiteral("盤B")},
                                                                  {QStringLiteral("location"), QStringLiteral("A棟")}}));
    });
    auto *box = qobject_cast<QComboBox *>(screen->headerControl(c.page, 0, QStringLiteral("location")));
    ASSERT_NE(box, nullptr);
    QStringList entries;
    for (int i = 0; i < box->count(); ++i)
        entries << box->itemText(i);
    // The order is checked too: A棟 comes before B棟 although it was written later, and 總廠, where
    // the page lists it, stands first.
    EXPECT_EQ(entries, c.entries);
    // The box shows the item's own location, not the first entry of the list.
    EXPECT_EQ(box->currentText(), QStringLiteral("B棟"));
}

INSTANTIATE_TEST_SUITE_P(
    Pages, LocationListTest,
    ::testing::Values(LocationListCase{"Oil", 12, SheetPage::Oil, {QStringLiteral("A棟"), QStringLiteral("B棟")}},
                      LocationListCase{"LowVoltage", 14, SheetPage::Rx, {QStringLiteral("總廠"), QStringLiteral("A棟"), QStringLiteral("B棟")}},
                      LocationListCase{"Earth", 18, SheetPage::Gr, {QStringLiteral("總廠"), QStringLiteral("A棟"), QStringLiteral("B棟")}}),
    [](const ::testing::TestParamInfo<LocationListCase> &i) { return std::string(i.param.name); });

TEST_F(SheetFixture, GridsOfOilAndEarthAreReadOnlyInModeTwo)
{
    common::ScriptedPrompter sink;
    open(12, 2);
    sheets::RowsBlock *b = block(SheetPage::Oil);
    // Add still works in mode two; without a row there would be no cells whose flags could be
    // checked.
    b->addButton->click();
    for (int c = 0; c < b->grid->model()->columnCount(); ++c)
        EXPECT_FALSE(b->grid->model()->flags(b->grid->model()->index(0, c)) & Qt::ItemIsEditable) << c;
}

TEST_F(SheetFixture, OilAddCopiesTheCurrentRow)
{
    common::ScriptedPrompter sink;
    open(12);
    sheets::RowsBlock *b = block(SheetPage::Oil);
    // This page has no copy button, because its Add takes over the values of the current row.
    EXPECT_EQ(b->copyButton, nullptr);
    b->addButton->click();
    EXPECT_EQ(column(b, QStringLiteral("result")), QStringList({QStringLiteral("G")}));
    ASSERT_TRUE(type(b, 0, QStringLiteral("eqs"), QStringLiteral("主變壓器")));
    ASSERT_TRUE(type(b, 0, QStringLiteral("oil_kv"), QStringLiteral("45")));
    // The second Add copies from the current row, so the first row is made current; the equipment
    // name and the reading come along and order_no goes on to 2.
    standOn(b, 0, QStringLiteral("no"));
    b->addButton->click();
    EXPECT_EQ(column(b, QStringLiteral("order_no")), QStringList({QStringLiteral("1"), QStringLiteral("2")}));
    EXPECT_EQ(column(b, QStringLiteral("eqs")), QStringList({QStringLiteral("主變壓器"), QStringLiteral("主變壓器")}));
    EXPECT_EQ(column(b, QStringLiteral("oil_kv")), QStringList({QStringLiteral("45"), QStringLiteral("45")}));
    // Deletes the first row; the remaining one is renumbered from 2 to 1.
    standOn(b, 0, QStringLiteral("no"));
    b->deleteButton->click();
    EXPECT_EQ(column(b, QStringLiteral("order_no")), QStringList({QStringLiteral("1")}));
}

// A measured value equal to the standard still passes: 10 against 10 gives G and 10.0001 gives D.
// Typing either number grades the row again, while choosing a class may change the standard but
// leaves the grade.
TEST_F(SheetFixture, EarthRowsGradeOnStandardAndMeasured)
{
    common::ScriptedPrompter sink;
    open(18);
    sheets::RowsBlock *b = block(SheetPage::Gr);
    b->addButton->click();
    // A first row starts with this class and its standard of 10.
    EXPECT_EQ(column(b, QStringLiteral("g_type")), QStringList({QStringLiteral("特種接地")}));
    EXPECT_EQ(column(b, QStringLiteral("std_r")), QStringList({QStringLiteral("10")}));
    // One entry into a cell, then what the standard and the grade must show after it.
    struct Step { const char *field; const char *typed; const char *std; const char *grade; };
    const Step steps[] = {{"test_r", "10", "10", "G"}, {"test_r", "10.0001", "10", "D"},
                          {"g_type", " 第三種接地 ", "100", "D"},   // the class leaves the grade
                          {"std_r", "100", "100", "G"},            {"g_type", "自訂", "100", "G"},
                          {"std_r", "5", "5", "D"}};
    // Each step builds on the one before. With 10.0001 measured, the third class sets the standard
    // to 100 and the D stays until 100 is typed as the standard; the class 自訂 keeps that 100, and
    // a standard of 5 brings back D.
    for (const Step &s : steps) {
        ASSERT_TRUE(type(b, 0, QLatin1String(s.field), QString::fromUtf8(s.typed))) << s.field;
        EXPECT_EQ(column(b, QStringLiteral("std_r")), QStringList({QLatin1String(s.std)})) << s.typed;
        EXPECT_EQ(column(b, QStringLiteral("result")), QStringList({QLatin1String(s.grade)})) << s.typed;
    }
    EXPECT_FALSE(type(b, 0, QStringLiteral("result"), QStringLiteral("X")));
    standOn(b, 0, QStringLiteral("eqs"));
    // With a current row, Add copies it instead of using the starting values, so the class and the
    // D appear twice.
    b->addButton->click();
    EXPECT_EQ(column(b, QStringLiteral("g_type")), QStringList({QStringLiteral("自訂"), QStringLiteral("自訂")}));
    EXPECT_EQ(column(b, QStringLiteral("result")), QStringList({QStringLiteral("D"), QStringLiteral("D")}));
}

TEST_F(SheetFixture, EarthUserCopyTickChoosesTheFirst)
{
    common::ScriptedPrompter sink;
    open(18);
    auto *copy = screen->page(SheetPage::Gr)->findChild<sheets::UserCopyChoice *>();
    ASSERT_NE(copy, nullptr);
    EXPECT_FALSE(copy->number->isEnabled());
    // The list counts from zero, so index 5 is copy 6.
    EXPECT_EQ(copy->number->itemText(5), QStringLiteral("G1-6"));
    // Ticking the box enables the list, picks its first entry and stores 1 in d1rpt_no, so a
    // ticked item has a copy number at once.
    copy->use->click();
    EXPECT_TRUE(copy->number->isEnabled());
    EXPECT_EQ(copy->number->currentText(), QStringLiteral("G1-1"));
    EXPECT_EQ(int(table(QStringLiteral("T_MAIN")).value(QStringLiteral("d1rpt_no")).toDouble()), 1);
    EXPECT_TRUE(e->updated());
}

// Type 22 has no grid; its page shows the T_LC row that open() wrote. In mode two the grade and
// the reading a1 are locked while the name in the header can still be typed.
TEST_F(SheetFixture, InjectionPageShowsItsRowAndKeepsOnlyNameAndRemarkInModeTwo)
{
    common::ScriptedPrompter sink;
    open(22, 2);
    QWidget *page = screen->page(SheetPage::Lc);
    auto *grade = page->findChild<ui::Mireltextbox_gdib *>(QStringLiteral("r_result"));
    ASSERT_NE(grade, nullptr);
    EXPECT_TRUE(grade->isReadOnly());
    EXPECT_TRUE(page->findChild<QLineEdit *>(QStringLiteral("a1"))->isReadOnly());
    EXPECT_FALSE(qobject_cast<QLineEdit *>(screen->headerControl(SheetPage::Lc, 0, QStringLiteral("eq_no")))->isReadOnly());
}

struct OpenCase
{
    const char *name;
    const char *file;      // created in the folder when not empty
    const char *typed;     // "%1" stands for the folder
    bool opens;
    const char *message;   // the start of the message when refused
};

// GoogleTest finds this by the parameter's namespace and prints the case name instead of the raw
// bytes of the struct.
void PrintTo(const OpenCase &c, std::ostream *os) { *os << c.name; }

class OtherOpen : public SheetFixture, public ::testing::WithParamInterface<OpenCase> {};

TEST_P(OtherOpen, OpensOnlyExistingDocuments)
{
    common::ScriptedPrompter sink;
    open(24);
    QTemporaryDir docs;
    // An empty file is enough, since the block's check is tested and not the content.
    if (*GetParam().file) {
        QFile f(docs.filePath(QLatin1String(GetParam().file)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    QStringList started;
    // Replaces the call that would start a program; it records the path and reports success.
    e->documentOpener = [&started](const QString &path) {
        started << path;
        return true;
    };
    auto *block = screen->page(SheetPage::Other)->findChild<sheets::OtherTestsBlock *>();
    ASSERT_NE(block, nullptr);
    const QString typed = QString::fromLatin1(GetParam().typed);
    // The folder is put in just where the text has a marker, because arg() on a string without one
    // prints a warning.
    block->file->setText(typed.contains(QLatin1String("%1")) ? typed.arg(docs.path()) : typed);
    block->openDocument();
    EXPECT_EQ(!started.isEmpty(), GetParam().opens);
    // The path handed over must equal the real file name, so the blanks typed around it have to be
    // gone.
    if (GetParam().opens)
        EXPECT_EQ(started.first(), docs.filePath(QLatin1String(GetParam().file)));
    else
        EXPECT_TRUE(sink.texts().join(u'|').startsWith(QString::fromUtf8(GetParam().message))) << sink.texts().join(u'|').toStdString();
}

// The Program case creates its file and must still be refused, so existing is not enough. The
// Empty case expects the missing-file message with nothing between its brackets.
INSTANTIATE_TEST_SUITE_P(
    Paths, OtherOpen,
    ::testing::Values(OpenCase{"Document", "a.doc", "%1/a.doc", true, ""},
                      OpenCase{"BlanksAround", "b.txt", "  %1/b.txt  ", true, ""},
                      OpenCase{"Missing", "", "%1/none.doc", false, "檔案遺失! [ "},
                      OpenCase{"Empty", "", "", false, "檔案遺失! [  ]"},
                      OpenCase{"Program", "run.sh", "%1/run.sh", false, "無法開啟"}),
    [](const ::testing::TestParamInfo<OpenCase> &i) { return std::string(i.param.name); });

TEST_F(SheetFixture, OtherChosenPathIsStoredWholeAndTypingStopsAtFifty)
{
    common::ScriptedPrompter sink;
    open(24);
    auto *block = screen->page(SheetPage::Other)->findChild<sheets::OtherTestsBlock *>();
    // 99 characters in all: 5 for the folder, 90 times x and 4 for the ending, well past the 50
    // that typing allows.
    const QString longPath = QStringLiteral("/tmp/") + QString(90, u'x') + QStringLiteral(".doc");
    // One answer is queued for the file dialog; the second click on browse finds none and counts
    // as cancelled.
    sink.addChoice({longPath});
    block->browse->click();
    ASSERT_EQ(sink.choices().size(), 1);
    EXPECT_EQ(sink.choices().first().acceptLabel, QStringLiteral("選取"));
    EXPECT_TRUE(sink.choices().first().filter.contains(QStringLiteral("Text File (*.txt)")));
    EXPECT_EQ(table(QStringLiteral("T_OTHER")).value(QStringLiteral("file")).toString().trimmed(), longPath);
    EXPECT_EQ(block->file->text(), longPath);
    EXPECT_TRUE(e->updated());
    block->browse->click();   // cancelled: the path stays
    EXPECT_EQ(block->file->text(), longPath);
    // The field is emptied first, so the 50 characters left from 60 key presses show the typing
    // limit alone.
    block->file->selectAll();
    QTest::keyClick(block->file, Qt::Key_Backspace);
    QTest::keyClicks(block->file, QString(60, u'a'));
    EXPECT_EQ(block->file->text().size(), 50);
}

TEST_F(SheetFixture, OtherPageCountMovesLaterPages)
{
    common::ScriptedPrompter sink;
    open(24);
    // A second item behind the first, with the detail row its type needs, so that there is a page
    // number that can move.
    const QString later = common::newId();
    ASSERT_TRUE(table(QStringLiteral("T_MAIN")).appendValues({{QStringLiteral("id"), e->currentid}, {QStringLiteral("eq_id"), later},
                                                              {QStringLiteral("ckt_no"), 2}, {QStringLiteral("t_type"), 22}}));
    ASSERT_TRUE(table(QStringLiteral("T_LC")).appendValues({{QStringLiteral("eq_id"), later}}));
    // Gives both items their first page numbers; the expected shift is measured from these.
    ASSERT_TRUE(e->repage().ok());
    screen->Refresh();   // T_MAIN back on the shown item
    // Looks an item's page up by walking T_MAIN, and gives -1 when the item is not there. The
    // guard puts the table back on its record, because the screen goes on working with the current
    // one.
    auto pageOf = [this](const QString &item) {
        db::Table &m = table(QStringLiteral("T_MAIN"));
        db::RecordGuard keep(m);
        for (bool on = m.goTop(); on && !m.eof(); on = m.skip())
            if (m.value(QStringLiteral("eq_id")).toString().trimmed() == item)
                return int(m.value(QStringLiteral("page")).toDouble());
        return -1;
    };
    const int before = pageOf(later);
    auto *block = screen->page(SheetPage::Other)->findChild<sheets::OtherTestsBlock *>();
    ui::enterBoundText(block->pages, QStringLiteral("3"));
    QApplication::processEvents();
    // The item moves by the full 3, because open() wrote the first item's row without a page count
    // and it took up no pages until now.
    EXPECT_EQ(pageOf(later), before + 3);
}

TEST_F(SheetFixture, EmptyPageShowsItsText)
{
    common::ScriptedPrompter sink;
    open(13);
    QWidget *page = screen->page(SheetPage::Empty);
    EXPECT_EQ(screen->activePage(), SheetPage::Empty);
    auto *add = page->findChild<QPushButton *>(QStringLiteral("cmd_new_item"));
    ASSERT_NE(add, nullptr);
    EXPECT_EQ(add->toolTip(), QStringLiteral("新增測試項目"));
    add->click();
    QApplication::processEvents();
    // No reply is queued, so the screen is asked for and cancelled; the test needs just its name.
    EXPECT_TRUE(asked.contains(QStringLiteral("select_peq"))) << asked.join(u'|').toStdString();
}

} // namespace

namespace {

// The texts of each rendered page that start with prefix.
QList<QStringList> pageTexts(const report::Document &doc, const QString &prefix)
{
    // A page without a match still gets an empty list, so the size of the result is the number of
    // pages.
    QList<QStringList> out;
    for (const report::Page &p : doc.pages) {
        QStringList texts;
        for (const report::Primitive &item : p.items)
            if (item.kind == report::Primitive::Kind::Text && item.text.startsWith(prefix))
                texts << item.text;
        out << texts;
    }
    return out;
}

// rows is how many rows are added to the grid and pages how many sheets they must fill: 14 rows of
// e1 or 31 of f1 run on to a second page, while 3 of g1 fit on one. The injection sheet has no
// grid and takes 0.
struct PreviewCase
{
    const char *name;
    int type;
    const char *layout;
    int rows;
    int pages;
};

void PrintTo(const PreviewCase &c, std::ostream *os) { *os << c.name; }

class SheetPreview : public SheetFixture, public ::testing::WithParamInterface<PreviewCase> {};

TEST_P(SheetPreview, PrintsThePagesRepageCounted)
{
    common::ScriptedPrompter sink;
    // A static initialiser runs once in the process, so the four cases share one registration.
    static const bool registered = [] {
        common::registerCommonFunctions(expr::Registry::global());
        common::registerReportChoiceFunctions(expr::Registry::global());
        return true;
    }();
    (void)registered;
    const PreviewCase &c = GetParam();
    const QString name = QString::fromLatin1(c.layout);
    ASSERT_TRUE(QFile::copy(QStringLiteral(RE50_SOURCE_DIR "/layouts/reports/") + name + QStringLiteral(".layout"),
                            reports.filePath(name + QStringLiteral(".layout"))));
    open(c.type);
    // The injection page has no rows block, so the pointer is null and the loop is passed over.
    if (sheets::RowsBlock *b = screen->page(editor::pageForType(c.type).page)->findChild<sheets::RowsBlock *>())
        for (int i = 0; i < c.rows; ++i) {
            b->addButton->click();
            // Gives each new row a text of its own. An entry in ckt_no would move the row, so the
            // column no is used where the focus would be on ckt_no.
            ASSERT_TRUE(type(b, i, b->sheet().focusField == QLatin1String("ckt_no") ? QStringLiteral("no") : b->sheet().focusField,
                             QStringLiteral("N%1").arg(i + 1)));
        }
    // Counts the pages again now that the rows are in; Refresh then brings T_MAIN back to the
    // shown item, whose numbers are read next.
    ASSERT_TRUE(e->repage().ok());
    screen->Refresh();
    const int first = int(table(QStringLiteral("T_MAIN")).value(QStringLiteral("page")).toDouble());
    const int total = int(table(QStringLiteral("projects")).value(QStringLiteral("pages")).toDouble());
    EXPECT_EQ(int(table(QStringLiteral("T_MAIN")).value(QStringLiteral("pages")).toDouble()), c.pages);
    QList<QStringList> pages;
    QStringList warnings;
    // Renders in place of the preview window and keeps the warnings and the page number texts of
    // each sheet; preview() runs while these locals are still in scope.
    e->previewRunner = [&](const editor::PreviewRun &run) -> base::Status {
        report::Layout layout;
        QString err;
        if (!report::Layout::load(run.layoutPath, &layout, &err))
            return base::fail(err);
        const report::RenderResult r = report::render(layout, *run.data, run.options);
        if (!r.ok())
            return base::fail(r.message);
        warnings = r.warnings;
        pages = pageTexts(r.document, QStringLiteral("頁次"));
        return base::ok();
    };
    e->preview(false);
    EXPECT_TRUE(sink.texts().isEmpty()) << sink.texts().join(u'|').toStdString();
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join(u'|').toStdString();
    // Stops here on a wrong count, because the loop below reads the list by index.
    ASSERT_EQ(pages.size(), c.pages);
    // Each sheet must carry exactly one page number. With a first page of 1 and a total of 2, the
    // sheets read 1/2 and 2/2, so the printed numbers have to agree with what repage stored.
    for (int p = 0; p < c.pages; ++p)
        EXPECT_EQ(pages.at(p), QStringList{QStringLiteral("頁次：%1/%2").arg(first + p).arg(total)}) << p;
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, SheetPreview,
    ::testing::Values(PreviewCase{"LowVoltageOverTwoPages", 14, "e1", 14, 2},
                      PreviewCase{"OilOverTwoPages", 12, "f1", 31, 2},
                      PreviewCase{"EarthOnOnePage", 18, "g1", 3, 1},
                      PreviewCase{"Injection", 22, "i1", 0, 1}),
    [](const ::testing::TestParamInfo<PreviewCase> &i) { return std::string(i.param.name); });

} // namespace

namespace {

struct LayoutCase
{
    const char *name;
    const char *title;
};

// Needs no case and no editor: the shipped layouts are loaded directly and the copies are saved to
// a temporary folder.
class ItemLayout : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(ItemLayout, SurvivesTheDesignersRoundTripWithOneTitle)
{
    const QString path = QStringLiteral(RE50_SOURCE_DIR "/layouts/reports/") + QLatin1String(GetParam().name) + QStringLiteral(".layout");
    report::Layout layout;
    QString err;
    ASSERT_TRUE(report::Layout::load(path, &layout, &err)) << err.toStdString();
    const report::ReportObject *title = layout.titleObject();
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text, QString::fromUtf8(GetParam().title));
    // titleObject() gives one object even if several were marked, so the marks are counted in the
    // XML itself.
    EXPECT_EQ(layout.toXml().count("title=\"true\""), 1);
    QTemporaryDir dir;
    const QString saved = dir.filePath(QStringLiteral("copy.layout"));
    ASSERT_TRUE(layout.save(saved, &err)) << err.toStdString();
    report::Layout again;
    ASSERT_TRUE(report::Layout::load(saved, &again, &err)) << err.toStdString();
    // Comparing the whole XML text catches a lost or changed attribute in any object, not just in
    // the title.
    EXPECT_EQ(again.toXml(), layout.toXml());
    // A user copy takes the numbered title.
    ASSERT_TRUE(again.retitleForCopy(2));
    EXPECT_EQ(again.titleObject()->text, QString::fromUtf8(GetParam().title).toUpper() + QStringLiteral("－2"));
}

INSTANTIATE_TEST_SUITE_P(Layouts, ItemLayout,
                         ::testing::Values(LayoutCase{"e1", "E1.低壓用電設備檢測"}, LayoutCase{"f1", "F1.絕緣油檢測"},
                                           LayoutCase{"g1", "G1.接地電阻檢測"}, LayoutCase{"i1", "I1.大電流注入試驗記錄"}),
                         [](const ::testing::TestParamInfo<LayoutCase> &i) { return std::string(i.param.name); });

} // namespace
