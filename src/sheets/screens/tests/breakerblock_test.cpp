/*
 * Drives the breaker block of the test-data screen inside a real editor and checks the screen
 * against the working tables. A test writes its settings and readings into those tables, calls
 * open() to build and draw the screen, types through enter(), and then reads back both boxes and
 * fields. What drawing depends on must be written before open() or followed by a redraw, while the
 * rules that run on an entry pick up table values changed after the draw. The fill tests also
 * share one seeded generator with the editor, so the scattered values can be reproduced.
 */
#include "sheets/screens/breakerblock.h"

#include "breakercase.h"
#include "editorcase.h"
#include "hubfixtures.h"

#include "common/prompt.h"
#include "common/recordid.h"
#include "common/tablehelpers.h"
#include "db/table.h"
#include "editor/screens/edit.h"
#include "editor/screens/testdata.h"
#include "editor/judgement.h"
#include "editor/valuerules.h"
#include "frame/globals.h"
#include "ui/boundcontrols.h"
#include "ui/mireloptiongroup.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QRegularExpression>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

using hubTest::DataFolder;

// A case open in a shown editor with one breaker on its first panel, and the test-data screen
// on it with the breaker block.
class BreakerBlockTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The registered blocks outlive a single test, so the list is emptied before the breaker
        // sheet is added and again in TearDown.
        editor::clearSheetBlocks();
        sheets::registerBreakerSheet();
        const editorTest::EditorCase c = editorTest::prepareEditorCase(folder);
        frame::resetProperties();
        frame::properties().TablesDir = folder.path();
        frame::properties().ReportsDir = reports.path();
        e = new editor::edit(folder.path());
        e->setProperty("dbzfile", c.dbz);
        // The replacement opener returns a present but empty string and opens nothing, so no
        // second screen can hold up the test.
        e->screenOpener = [](const QString &, const QVariantMap &) -> std::optional<QString> { return QString(); };
        e->show();
        ASSERT_TRUE(e->isOpened());
        // The editor keeps a pointer to the fixture's generator. Assigning a new Scatter to the
        // member therefore reseeds the editor's fills too, and the member must outlive the editor.
        e->scatter = &scatter;
        id = breakerTest::addSelectedBreaker(*e, QStringLiteral("CB1"));
        ASSERT_FALSE(id.isEmpty());
    }
    void TearDown() override
    {
        // The screen holds the editor as its mainform, so it goes first. After a fatal failure in
        // SetUp this still runs with null pointers, which delete accepts.
        delete screen;
        delete e;
        editor::clearSheetBlocks();
        frame::resetGlobals();
        frame::resetProperties();
    }
    // Builds the screen on the breaker added in SetUp. The report mode goes into the case first
    // and mainform and eq_id are set before show(), because the block is drawn from them. Call it
    // once per test, as TearDown deletes just the last screen.
    void open(int reportMode = 1)
    {
        ASSERT_TRUE(table("projects").setValue(QStringLiteral("i_rpt_type"), reportMode));
        screen = new editor::edit_data();
        screen->mainform = e;
        screen->setProperty("eq_id", id);
        screen->resize(1300, 740);
        screen->show();
        // Pending show and layout events are handled here, so that visibility and positions can be
        // checked straight after open().
        QApplication::processEvents();
        block = screen->page(editor::SheetPage::Bk)->findChild<sheets::BreakerBlock *>(QStringLiteral("bk_block"));
        ASSERT_NE(block, nullptr);
    }
    db::Table &table(const char *name) { return table(QLatin1String(name)); }
    // The pointer is dereferenced unchecked, so the name must be that of a table the session has.
    db::Table &table(const QString &name) { return *e->session().table(name); }
    void set(const char *t, const char *field, const db::Value &v) { ASSERT_TRUE(table(t).setValue(QLatin1String(field), v)); }
    double num(const char *t, const char *field) { return table(t).value(QLatin1String(field)).toDouble(); }
    QString text(const char *t, const char *field) { return table(t).value(QLatin1String(field)).toString().trimmed(); }
    // Boxes carry the name of the field they show, so one string serves for both the box and the
    // table value. The result is null when the block has no line edit of that name.
    QLineEdit *box(const QString &name) { return block->findChild<QLineEdit *>(name); }
    void enter(const QString &name, const QString &value)
    {
        QLineEdit *b = box(name);
        ASSERT_NE(b, nullptr) << name.toStdString();
        ui::enterBoundText(b, value);
    }
    // Every reading and result field of T_BK2 as text, for comparing whole sheets.
    QStringList readings()
    {
        // Cells are listed by row, then group, then time column, so the same position in two lists
        // is the same cell and whole lists can be compared.
        QStringList out;
        db::Table &bk2 = table("T_BK2");
        for (QChar row : sheets::bkSheetRows())
            for (int g = 1; g <= 2; ++g)
                for (int c = 0; c < 5; ++c)
                    out << QString::number(bk2.value(sheets::bkReadingField(sheets::kBkColumns[c], row, g)).toDouble());
        return out;
    }

    // Members are destroyed after TearDown has deleted the screen and the editor, so the folders
    // and the generator are still there while those two close.
    DataFolder folder;
    QTemporaryDir reports;
    editor::Scatter scatter{7};
    editor::edit *e = nullptr;
    editor::edit_data *screen = nullptr;
    sheets::BreakerBlock *block = nullptr;
    QString id;
};

// ---- what is shown and what takes entries --------------------------------------------------

struct ShowCase
{
    const char *name;
    // 3 opens all readings for typing and 4 opens the insulation values instead. For the others
    // bkSourceColumn names the one time column that takes entries.
    int fillType;
    bool s10, s30, m5, m10;   // the print switches
    bool pf;                  // the power-factor bit
    // May hold blanks and lower case, as " ocb " does, to check that the oil temperature follows
    // the kind however it was typed.
    const char *kind;
    bool calc20;
};

class BreakerShowTest : public BreakerBlockTest, public ::testing::WithParamInterface<ShowCase>
{
};

// Checks visibility and editability separately: a print switch hides a time column, the fill basis
// locks it, and neither is expected to change the other. Hidden boxes are therefore checked for
// their lock as well.
TEST_P(BreakerShowTest, BoxesFollowTheSettings)
{
    // Collects the messages the code would show. It is created before open() so that a message
    // raised while drawing is caught too, and the empty list at the end proves there was none.
    common::ScriptedPrompter sink;
    const ShowCase &c = GetParam();
    set("projects", "fill_type", c.fillType);
    set("system", "prt_10s", c.s10 ? 1 : 0);
    set("system", "prt_30s", c.s30 ? 1 : 0);
    set("system", "prt_5m", c.m5 ? 1 : 0);
    set("projects", "prt_10m_bc", c.m10 ? 1 : 0);
    set("projects", "pf_flag", c.pf ? 2 : 1);
    set("projects", "pcalc_by_s", 1);
    set("projects", "cal20_flag", c.calc20 ? 3 : 0);
    set("T_MAIN", "temp", 30);
    set("T_BK", "bk_type", QString::fromUtf8(c.kind));
    open();
    const sheets::BkSettings &in = block->settings();
    // Stops the case if the table values did not switch the 20 ℃ calculation as intended, since
    // the later checks on the 20 ℃ boxes would then compare against the wrong expectation.
    ASSERT_EQ(in.calc20, c.calc20) << "the fixture's 20 ℃ switch";
    // Must stay in the order of kBkColumns: 10 s, 30 s, 60 s, 5 min, 10 min. The 60 s column has
    // no print switch and is shown in each case.
    const bool shownBy[5] = {c.s10, c.s30, true, c.m5, c.m10};
    for (int i = 0; i < 5; ++i) {
        const sheets::BkColumn column = sheets::kBkColumns[i];
        const bool editable = c.fillType == 3 || sheets::bkSourceColumn(c.fillType) == column;
        for (QChar row : sheets::bkSheetRows())
            for (int g = 1; g <= 2; ++g) {
                QLineEdit *b = box(sheets::bkReadingField(column, row, g));
                ASSERT_NE(b, nullptr);
                EXPECT_EQ(b->isVisible(), shownBy[i]) << b->objectName().toStdString();
                EXPECT_EQ(b->isReadOnly(), !editable) << b->objectName().toStdString();
                EXPECT_EQ(b->focusPolicy() == Qt::NoFocus, !editable) << b->objectName().toStdString();
                // Yellow marks the column the others are filled from, so manual entry, where all
                // are open, has none. Indexes 1 and 3, the 30 s and 5 min columns, are left out of
                // the colour check.
                if (i != 1 && i != 3) {
                    EXPECT_EQ(b->palette().color(QPalette::Base) == QColor(255, 255, 0), editable && c.fillType != 3)
                        << b->objectName().toStdString();
                }
            }
    }
    for (QChar row : sheets::bkSheetRows()) {
        QLineEdit *r = box(QStringLiteral("%1_cal").arg(row));
        EXPECT_EQ(r->isReadOnly(), c.fillType != 4);
        EXPECT_EQ(box(QStringLiteral("%1_20").arg(row))->isVisible(), c.calc20);
        EXPECT_FALSE(box(QStringLiteral("%1_20").arg(row))->isEnabled());
        // The grade can be reached with the mouse but is skipped by Tab.
        EXPECT_EQ(box(QStringLiteral("%1_result").arg(row))->focusPolicy(), Qt::ClickFocus);
    }
    // With manual entry there is no source column to fill from, so the button is off.
    EXPECT_EQ(block->findChild<QToolButton *>(QStringLiteral("cmd_refill"))->isEnabled(), c.fillType != 3);
    EXPECT_EQ(box(QStringLiteral("temp_oil"))->isVisible(), sheets::bkShowsOilTemperature(QString::fromUtf8(c.kind)));
    EXPECT_EQ(box(QStringLiteral("temp_adj"))->isVisible(), c.calc20);
    EXPECT_EQ(block->powerFactor()->isVisible(), c.pf);
    // isVisibleTo leaves out whether the group itself is on screen. The box must thus be hidden in
    // its own right when either the power factor or the 20 ℃ calculation is off.
    EXPECT_EQ(box(QStringLiteral("po_v_adj"))->isVisibleTo(block->powerFactor()), c.pf && c.calc20);
    EXPECT_FALSE(box(QStringLiteral("po_v_cal"))->isEnabled());
    EXPECT_FALSE(box(QStringLiteral("po_v_a_mva"))->isEnabled());
    // The blocks stack without gaps.
    const QGroupBox *above = c.pf ? block->powerFactor() : block->insulation();
    // A block lying higher up would give a negative gap and pass this check, so the next line also
    // requires the contacts to start below the block above.
    EXPECT_LT(block->contacts()->y() - (above->y() + above->height()), 12);
    EXPECT_GT(block->contacts()->y(), above->y());
    EXPECT_TRUE(sink.texts().isEmpty()) << sink.texts().join(u'|').toStdString();
}

// Between them the cases take each fill type from 0 to 6 once and each switch both on and off. The
// name becomes part of the test name, so it must be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Settings, BreakerShowTest,
    ::testing::Values(ShowCase{"NeverSetAllSwitches", 0, true, true, true, true, true, "VCB", true},
                      ShowCase{"From10sOnly60Shown", 1, false, false, false, false, false, "OCB", false},
                      ShowCase{"From60sOcbBlank", 2, true, true, false, false, true, " ocb ", true},
                      ShowCase{"ManualNoPowerFactor", 3, true, false, true, false, false, "GCB", true},
                      ShowCase{"FromResistance", 4, false, true, false, true, true, "VCB", false},
                      ShowCase{"From10min", 5, true, true, true, true, false, "VCB", true},
                      ShowCase{"Copied10s", 6, true, false, false, false, true, "OCB", false}),
    [](const ::testing::TestParamInfo<ShowCase> &i) { return std::string(i.param.name); });

// ---- entries ---------------------------------------------------------------------------------

TEST_F(BreakerBlockTest, VoltageOfRowRGoesToTheBushingsWithoutRecomputingThem)
{
    common::ScriptedPrompter sink;
    set("projects", "fill_type", 3);
    set("T_BK2", "u_cal", 77.0);
    set("T_BK2", "ua_60s_r2", 2.0);
    set("T_BK2", "ua_60s_r1", 2.0);
    open();
    // Group 2 is typed first, so the last entry is the group 1 voltage and row r then has both
    // voltages and both 60 s readings for its calculation.
    enter(QStringLiteral("t_v2_r"), QStringLiteral("5"));
    enter(QStringLiteral("t_v1_r"), QStringLiteral("5"));
    for (const char *f : {"t_v1_u", "t_v1_s", "t_v1_v", "t_v1_t", "t_v1_w"})
        EXPECT_DOUBLE_EQ(num("T_BK2", f), 5.0) << f;
    for (const char *f : {"t_v1_a", "t_v1_b", "t_v1_c"})
        EXPECT_DOUBLE_EQ(num("T_BK2", f), 0.0) << f;
    // 77 was planted as a marker. It survives although the voltage of row u has just changed,
    // which shows that the voltage was copied without a calculation.
    EXPECT_DOUBLE_EQ(num("T_BK2", "u_cal"), 77.0);
    EXPECT_GT(num("T_BK2", "r_cal"), 0.0);
    // Row a passes its voltage on to b and c in the same group. The bushings, which took 5 from
    // row r, must not follow it.
    enter(QStringLiteral("t_v2_a"), QStringLiteral("7"));
    EXPECT_DOUBLE_EQ(num("T_BK2", "t_v2_b"), 7.0);
    EXPECT_DOUBLE_EQ(num("T_BK2", "t_v2_c"), 7.0);
    EXPECT_DOUBLE_EQ(num("T_BK2", "t_v2_u"), 5.0);
    EXPECT_TRUE(e->updated());
    EXPECT_TRUE(sink.texts().isEmpty()) << sink.texts().join(u'|').toStdString();
}

struct EntryCase
{
    const char *name;
    const char *box;
    bool recomputes;   // the row's insulation is computed again
    bool fills;        // the other time columns of the row are filled
};

class BreakerEntryTest : public BreakerBlockTest, public ::testing::WithParamInterface<EntryCase>
{
};

// Plants 123 as the insulation value and leaves the 10 s and 10 min cells empty, so a calculation
// shows as any other value and a fill as a nonzero cell.
TEST_P(BreakerEntryTest, EntryRunsItsRule)
{
    common::ScriptedPrompter sink;
    const EntryCase &c = GetParam();
    set("projects", "fill_type", 3);
    set("T_BK2", "t_v1_s", 5.0);
    set("T_BK2", "t_v2_s", 5.0);
    set("T_BK2", "s_cal", 123.0);
    open();
    set("projects", "fill_type", 2);   // fill from 60 s, the boxes still open from the manual draw
    enter(QString::fromLatin1(c.box), QStringLiteral("3"));
    EXPECT_EQ(num("T_BK2", "s_cal") != 123.0, c.recomputes) << num("T_BK2", "s_cal");
    EXPECT_EQ(num("T_BK2", "ua_10m_s2") != 0 || num("T_BK2", "ua_10s_s2") != 0, c.fills);
    EXPECT_TRUE(e->updated());
}

INSTANTIATE_TEST_SUITE_P(Boxes, BreakerEntryTest,
                         ::testing::Values(EntryCase{"Reading60s", "ua_60s_s2", true, true},
                                           EntryCase{"Reading30sStoresOnly", "ua_30s_s2", false, false},
                                           EntryCase{"Reading5mStoresOnly", "ua_5m_s2", false, false},
                                           EntryCase{"SecondKvStoresOnly", "s_2k", false, false},
                                           EntryCase{"NoteStoresOnly", "io_s_rmk", false, false}),
                         [](const ::testing::TestParamInfo<EntryCase> &i) { return std::string(i.param.name); });

TEST_F(BreakerBlockTest, RefillFillsGroupOneBeforeGroupTwoRowByRow)
{
    common::ScriptedPrompter sink;
    set("projects", "fill_type", 2);
    for (QChar row : sheets::bkSheetRows())
        for (int g = 1; g <= 2; ++g) {
            // The 60 s readings become 2.0 in group 1 and 3.0 in group 2, so results from the two
            // groups cannot be mistaken for each other.
            ASSERT_TRUE(table("T_BK2").setValue(QStringLiteral("t_v%1_%2").arg(g).arg(row), 5.0));
            ASSERT_TRUE(table("T_BK2").setValue(sheets::bkReadingField(sheets::BkColumn::S60, row, g), 1.0 + g));
        }
    open();
    const QStringList before = readings();
    block->findChild<QToolButton *>(QStringLiteral("cmd_refill"))->click();
    const QStringList refilled = readings();
    EXPECT_NE(refilled, before);

    // The same readings filled by hand in the documented order with the same seed.
    const auto replay = [&](const QStringList &cells) {
        // Puts the cells back to the start, 60 s readings at 2.0 and 3.0 and the rest at 0, so
        // that each replay is independent of the one before.
        db::Table &bk2 = table("T_BK2");
        for (QChar row : sheets::bkSheetRows())
            for (int g = 1; g <= 2; ++g)
                for (int c = 0; c < 5; ++c)
                    EXPECT_TRUE(bk2.setValue(sheets::bkReadingField(sheets::kBkColumns[c], row, g),
                                             sheets::kBkColumns[c] == sheets::BkColumn::S60 ? 1.0 + g : 0.0));
        // A fresh generator with the fixture's seed gives the same series of draws. The order of
        // the cells decides which draw each one gets, and that is how the order becomes visible.
        editor::Scatter seeded{7};
        editor::ValueRules rules = e->rules();
        for (const QString &cell : cells)
            EXPECT_TRUE(rules.fill_ua_bk_1(cell, seeded).ok());
        return readings();
    };
    scatter.seed(7);
    set("projects", "fill_type", 2);
    const QStringList inOrder = sheets::bkRefillCells(2);
    scatter = editor::Scatter{7};
    // Both sides reset the cells and start from seed 7 themselves, so it does not matter which of
    // them is evaluated first.
    EXPECT_EQ(replay(inOrder), [&] {
        // The button again from the same start and seed.
        (void)replay({});
        scatter = editor::Scatter{7};
        block->refill();
        return readings();
    }());
    // Swaps each neighbouring pair: r1, r2, s1, s2 becomes r2, r1, s2, s1. This relies on the list
    // alternating between group 1 and group 2.
    QStringList groupTwoFirst;
    for (int i = 0; i < inOrder.size(); i += 2)
        groupTwoFirst << inOrder.at(i + 1) << inOrder.at(i);
    // Proves that the order changes the result. Without it the comparison above could pass for a
    // refill in any order.
    EXPECT_NE(replay(groupTwoFirst), replay(inOrder));
    EXPECT_TRUE(sink.texts().isEmpty()) << sink.texts().join(u'|').toStdString();
}

TEST_F(BreakerBlockTest, FillBasisIsWrittenToTheCaseAtOnce)
{
    common::ScriptedPrompter sink;
    set("projects", "fill_type", 1);
    open();
    auto *basis = block->findChild<ui::Mireloptiongroup *>(QStringLiteral("CheckBy"));
    ASSERT_NE(basis, nullptr);
    // Buttons count from 0 and fill types from 1, so button 2 stores 3 and button 3 stores 4. No
    // redraw() is called: the click itself must open and lock the boxes.
    basis->button(2)->click();
    EXPECT_EQ(int(num("projects", "fill_type")), 3);
    EXPECT_FALSE(box(QStringLiteral("ua_60s_r1"))->isReadOnly());
    EXPECT_FALSE(block->findChild<QToolButton *>(QStringLiteral("cmd_refill"))->isEnabled());
    basis->button(3)->click();
    EXPECT_EQ(int(num("projects", "fill_type")), 4);
    EXPECT_FALSE(box(QStringLiteral("r_cal"))->isReadOnly());
    EXPECT_TRUE(box(QStringLiteral("ua_60s_r1"))->isReadOnly());
}

TEST_F(BreakerBlockTest, RatedVoltageIsShownInKvAndStoredInVolts)
{
    common::ScriptedPrompter sink;
    set("system", "auto_testv", 0);
    set("T_BK", "st_v", 22800.0);
    set("T_BK2", "r_result", QStringLiteral("B"));
    set("T_BK2", "r_cal", 50000.0);
    open();
    // 22800 V divided by 1000 shows as 22.80, and the 11.4 typed next is stored as 11400.
    EXPECT_EQ(box(QStringLiteral("st_v"))->text(), QStringLiteral("22.80"));
    enter(QStringLiteral("st_v"), QStringLiteral("11.4"));
    EXPECT_DOUBLE_EQ(num("T_BK", "st_v"), 11400.0);
    EXPECT_EQ(text("T_BK2", "r_result"), QStringLiteral("B"));   // auto_testv off: grades stay
    set("system", "auto_testv", 1);
    set("system", "i_cdv_type", 1);
    enter(QStringLiteral("st_v"), QStringLiteral("22.8"));
    // The grade is expected from the voltage in kV, 22.8, and not from the stored 22800.
    EXPECT_EQ(text("T_BK2", "r_result"), editor::chk_1(22.8, 50000.0));
    // Without a rated voltage the group voltages grade the row, group 2 last; a row with
    // neither keeps its grade.
    set("T_BK2", "t_v1_r", 25.0);
    set("T_BK2", "t_v2_r", 0.5);
    set("T_BK2", "r_cal", 300.0);
    set("T_BK2", "s_result", QStringLiteral("I"));
    // The two voltages must give different grades for 300, or the check below could not tell that
    // group 2 was judged last.
    ASSERT_NE(editor::chk_1(25.0, 300.0), editor::chk_1(0.5, 300.0));
    enter(QStringLiteral("st_v"), QStringLiteral("0"));
    EXPECT_DOUBLE_EQ(num("T_BK", "st_v"), 0.0);
    EXPECT_EQ(text("T_BK2", "r_result"), editor::chk_1(0.5, 300.0));
    EXPECT_EQ(text("T_BK2", "s_result"), QStringLiteral("I"));
    // The judging voltage is the test voltage: the entry is only stored.
    set("system", "i_cdv_type", 2);
    set("T_BK2", "r_result", QStringLiteral("B"));
    enter(QStringLiteral("st_v"), QStringLiteral("11.4"));
    EXPECT_EQ(text("T_BK2", "r_result"), QStringLiteral("B"));
    EXPECT_TRUE(sink.texts().isEmpty()) << sink.texts().join(u'|').toStdString();
}

TEST_F(BreakerBlockTest, PowerFactorEntryRecomputesItsOwnRowOnly)
{
    common::ScriptedPrompter sink;
    set("projects", "pf_flag", 2);
    for (const char *p : {"po_v", "po_w", "pc_1"}) {
        set("T_BK", (QByteArray(p) + "_a_r").constData(), 2.0);
        set("T_BK", (QByteArray(p) + "_a_x").constData(), 1.0);
        set("T_BK", (QByteArray(p) + "_w_r").constData(), 1.0);
        set("T_BK", (QByteArray(p) + "_w_x").constData(), 1.0);
    }
    open();
    // Rows v, w and pc_1 all have their readings already, so a voltage is all each still needs.
    // Typing the one of row v must leave w at 0.
    enter(QStringLiteral("po_v_kv"), QStringLiteral("10"));
    EXPECT_GT(num("T_BK", "po_v_cal"), 0.0);
    EXPECT_DOUBLE_EQ(num("T_BK", "po_w_cal"), 0.0);
    // The common voltage goes to rows r to w and calculates them, which is why po_w_cal now
    // appears. The pc rows keep their own voltage and stay at 0.
    enter(QStringLiteral("po_ac_kv"), QStringLiteral("12"));
    for (const char *f : {"po_r_kv", "po_s_kv", "po_t_kv", "po_u_kv", "po_v_kv", "po_w_kv"})
        EXPECT_DOUBLE_EQ(num("T_BK", f), 12.0) << f;
    EXPECT_DOUBLE_EQ(num("T_BK", "pc_1_kv"), 0.0);
    EXPECT_GT(num("T_BK", "po_w_cal"), 0.0);
    EXPECT_DOUBLE_EQ(num("T_BK", "pc_1_cal"), 0.0);
    // A common voltage the rows cannot hold is refused.
    enter(QStringLiteral("po_ac_kv"), QStringLiteral("150"));
    EXPECT_DOUBLE_EQ(num("T_BK", "po_r_kv"), 12.0);
    EXPECT_DOUBLE_EQ(num("T_BK", "po_ac_kv"), 12.0);
    // One message for the whole test: the refused 150 gave it and the entries before were silent.
    EXPECT_EQ(sink.texts().size(), 1);
}

TEST_F(BreakerBlockTest, AveragesAndTheCustomLayoutTick)
{
    common::ScriptedPrompter sink;
    open();
    // Blank readings do not count: 12.5 alone averages 12.50, and with 7.5 added (12.5 + 7.5) / 2
    // gives 10.00. An average without readings stays blank instead of showing zero.
    enter(QStringLiteral("r_1_o1"), QStringLiteral("12.5"));
    EXPECT_EQ(box(QStringLiteral("avg_o_1"))->text(), QStringLiteral("12.50"));
    EXPECT_TRUE(box(QStringLiteral("avg_c_1"))->text().isEmpty());
    enter(QStringLiteral("r_1_o2"), QStringLiteral("7.5"));
    EXPECT_EQ(box(QStringLiteral("avg_o_1"))->text(), QStringLiteral("10.00"));
    EXPECT_TRUE(box(QStringLiteral("avg_o_2"))->text().isEmpty());

    auto *tick = block->findChild<QCheckBox *>(QStringLiteral("use_d1rpt"));
    auto *number = block->findChild<QComboBox *>(QStringLiteral("d1rpt_no"));
    set("T_MAIN", "d1rpt_no", 0);
    // The number was changed directly in the table, so the block has to be drawn again to take it
    // up.
    block->redraw();
    EXPECT_FALSE(number->isEnabled());
    // Ticking with number 0 selects the first layout. A number already chosen is kept, as the
    // untick and second tick below show with 3.
    tick->click();
    EXPECT_EQ(int(num("T_MAIN", "use_d1rpt")), 1);
    EXPECT_EQ(int(num("T_MAIN", "d1rpt_no")), 1);
    EXPECT_EQ(number->currentText(), QStringLiteral("B1-1"));
    number->setCurrentIndex(2);
    // Setting the index from code does not emit activated, which Qt sends for a user's choice, so
    // it is sent by hand. Index 2 stands for number 3.
    emit number->activated(2);
    EXPECT_EQ(int(num("T_MAIN", "d1rpt_no")), 3);
    tick->click();
    EXPECT_EQ(int(num("T_MAIN", "use_d1rpt")), 0);
    EXPECT_EQ(int(num("T_MAIN", "d1rpt_no")), 3);
    EXPECT_FALSE(number->isEnabled());
    tick->click();
    EXPECT_EQ(int(num("T_MAIN", "d1rpt_no")), 3);
    EXPECT_TRUE(sink.texts().isEmpty()) << sink.texts().join(u'|').toStdString();
}

// ---- report input mode 2 -----------------------------------------------------------------------

struct GreenCase
{
    const char *box;
    bool takes;
};

TEST_F(BreakerBlockTest, ReportInputModeLeavesOnlyTheGreenBoxes)
{
    common::ScriptedPrompter sink;
    set("projects", "fill_type", 3);
    set("projects", "pf_flag", 2);
    set("T_BK", "bk_type", QStringLiteral("OCB"));
    // Manual entry and the power factor are switched on beforehand, so a box found locked here is
    // locked by report mode 2 and not by the fill basis or a hidden group.
    open(2);
    const GreenCase cases[] = {
        {"t_v1_r", true},     {"ua_10s_r1", true},  {"ua_30s_u2", true},  {"ua_60s_c1", true},   {"ua_5m_r1", false},
        {"ua_10m_a2", false}, {"r_cal", false},     {"r_2k", false},      {"io_r_rmk", false},   {"ab_kv", false},
        {"st_v", true},       {"st_a", true},       {"ic", true},         {"mk_no", true},       {"mk_ym", true},
        {"temp_oil", false},  {"po_r_kv", false},   {"po_ac_kv", false},  {"pc_2_w_r", false},   {"r_1_r", true},
        {"r_2_o1", true},     {"r_3_c2", true},     {"r_1_rmk", false},   {"r_sys", false},      {"r_gnd", false},
    };
    for (const GreenCase &c : cases) {
        QLineEdit *b = box(QLatin1String(c.box));
        ASSERT_NE(b, nullptr) << c.box;
        EXPECT_EQ(!b->isReadOnly(), c.takes) << c.box;
    }
    // The ending does not tell which boxes are open: r_1_s takes entries, while r_1_r_s and po_r_s
    // do not.
    for (const GreenCase &c : {GreenCase{"r_result", false}, GreenCase{"r_1_r_s", false}, GreenCase{"r_1_s", true},
                               GreenCase{"po_r_s", false}})
        EXPECT_EQ(!box(QLatin1String(c.box))->isReadOnly(), c.takes) << c.box;
    // The insulation values take entries in this mode where the fill basis lets them.
    set("projects", "fill_type", 4);
    block->redraw();
    EXPECT_FALSE(box(QStringLiteral("r_cal"))->isReadOnly());
    // This box took entries a moment ago under manual entry. In mode 2 the fill basis can still
    // lock a box that the mode leaves open.
    EXPECT_TRUE(box(QStringLiteral("ua_10s_r1"))->isReadOnly());
    EXPECT_FALSE(block->findChild<QComboBox *>(QStringLiteral("ac"))->isEnabled());
    EXPECT_TRUE(block->findChild<QCheckBox *>(QStringLiteral("use_d1rpt"))->isEnabled());
    EXPECT_EQ(block->findChild<QComboBox *>(QStringLiteral("d1rpt_no"))->focusPolicy(), Qt::NoFocus);
}

} // namespace

namespace {

TEST_F(BreakerBlockTest, TemperatureRedrawsTheInsulationButNotThePowerFactor)
{
    common::ScriptedPrompter sink;
    set("projects", "fill_type", 3);
    set("projects", "pf_flag", 2);
    set("projects", "pcalc_by_s", 1);
    set("projects", "cal20_flag", 2);
    set("T_MAIN", "temp", 20);
    set("T_BK2", "t_v2_r", 5.0);
    set("T_BK2", "t_v1_r", 5.0);
    set("T_BK2", "ua_60s_r1", 2.0);
    set("T_BK2", "ua_60s_r2", 2.0);
    set("T_BK", "po_v_adj", 1.5);
    open();
    // An entry is needed first so that row r has a calculated 20 ℃ value, which the temperature
    // change can then alter.
    enter(QStringLiteral("ua_60s_r2"), QStringLiteral("4"));
    const QString shownBefore = box(QStringLiteral("r_20"))->text();
    // The temperature box belongs to the screen's header and not to the block, so this also checks
    // that a change there reaches the block.
    ui::enterBoundText(screen->headerControl(editor::SheetPage::Bk, 0, QStringLiteral("temp")), QStringLiteral("35"));
    EXPECT_NE(num("T_BK", "temp_adj"), 0.0);
    // The box shows two decimals and leaves zero blank. The pattern is anchored at both ends, so
    // 10.00 is not emptied along with 0.00.
    EXPECT_EQ(box(QStringLiteral("r_20"))->text(), QString::number(num("T_BK2", "r_20"), 'f', 2).replace(QRegularExpression(QStringLiteral("^0\\.00$")), QString()))
        << "the 20 ℃ box shows the recomputed value";
    EXPECT_NE(box(QStringLiteral("r_20"))->text(), shownBefore);
    // The planted 1.5 would be replaced if the temperature change also recalculated the
    // power-factor rows.
    EXPECT_DOUBLE_EQ(num("T_BK", "po_v_adj"), 1.5);
    EXPECT_TRUE(sink.texts().isEmpty()) << sink.texts().join(u'|').toStdString();
}

} // namespace
