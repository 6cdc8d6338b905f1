/*
 * Drives the editor's test-data screen for transformer-family items end to end and checks what
 * ends up in the widgets, the tables and the rendered reports. Each fixture test gets a fresh data
 * folder with one open case, writes the system and case settings it needs, then calls open() to
 * add an item and show it. Order matters: settings go in before open(), and later changes need a
 * Refresh(). Parameterised suites derive from the same fixture and feed it rows of settings and
 * expectations. The report tests replace the editor's preview runner, so a preview is rendered in
 * memory and its texts, warnings or PDF can be examined.
 */
#include "sheets/screens/transformersheet.h"

#include "hubfixtures.h"

#include "common/commonfunctions.h"
#include "common/grading.h"
#include "common/images.h"
#include "common/lookups.h"
#include "common/prompt.h"
#include "common/treehelpers.h"
#include "common/recordid.h"
#include "common/tablehelpers.h"
#include "common/treehelpers.h"
#include "db/table.h"
#include "editor/screens/edit.h"
#include "editor/judgement.h"
#include "editor/screens/testdata.h"
#include "expr/expression.h"
#include "report/datasource.h"
#include "report/layout.h"
#include "report/painter.h"
#include "report/renderer.h"
#include "frame/globals.h"
#include "setup/updsystem.h"
#include "ui/boundcontrols.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

using editor::SheetPage;
using Values = QList<std::pair<QString, db::Value>>;

// A case open in the editor with one transformer-family item shown on the test-data screen.
class TransformerSheetTest : public ::testing::Test
{
protected:
    // Runs once per test suite, so each parameterised fixture goes through it again. The
    // expression registry and the sheet blocks are global, so leftover blocks are cleared before
    // this sheet is registered.
    static void SetUpTestSuite()
    {
        common::registerCommonFunctions(expr::Registry::global());
        common::registerTreeFunctions(expr::Registry::global());
        common::registerGradingFunctions(expr::Registry::global());
        editor::registerJudgementFunctions(expr::Registry::global());
        common::registerLookupFunctions(expr::Registry::global());
        common::registerImageFunctions(expr::Registry::global());
        editor::clearSheetBlocks();
        sheets::registerTransformerSheet();
    }
    // Drops the registered sheet so that the next suite in the same process starts without it.
    static void TearDownTestSuite() { editor::clearSheetBlocks(); }
    // Builds the world in dependency order: globals reset, folders set, the system data prepared,
    // a customer and a case added, and only then the editor created on that folder.
    void SetUp() override
    {
        // Resetting comes first because the directories assigned to the properties further down
        // would otherwise be lost again.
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
        frame::properties().ReportsDir = reports.path();
        e = new editor::edit(folder.path());
        // The case file has to be known before show(), since isOpened() is checked immediately
        // afterwards.
        e->setProperty("dbzfile", dbz);
        // Answers a request for another screen at once with an empty string, so no test waits for
        // a second window.
        e->screenOpener = [](const QString &, const QVariantMap &) -> std::optional<QString> { return QString(); };
        e->show();
        ASSERT_TRUE(e->isOpened());
    }
    // The screen holds a pointer to the editor in mainform, so it is deleted first. Either pointer
    // may still be null when a test stopped early, which delete accepts.
    void TearDown() override
    {
        delete screen;
        delete e;
        frame::resetGlobals();
        frame::resetProperties();
    }
    // Dereferences the lookup without a check, so the name has to be a table of the open session.
    db::Table &table(const QString &name) { return *e->session().table(name); }
    // Writes to the system row, whose values hold for more than one case. The ASSERT here only
    // leaves this helper; the calling test carries on after a failure.
    void settings(const Values &v) { ASSERT_TRUE(table(QStringLiteral("system")).setValues(v)); }
    // Same as settings(), but for the row of the open case in projects, where options such as
    // fill_type and pf_flag live.
    void caseSettings(const Values &v) { ASSERT_TRUE(table(QStringLiteral("projects")).setValues(v)); }
    // Adds an item of type with its T_TR row and shows it on the screen.
    void open(int type, const Values &tr = {}, const Values &main = {})
    {
        // The new id ties the T_MAIN and T_TR rows together and stays in the fixture, so a second
        // open() overwrites it.
        id = common::newId();
        Values m{{QStringLiteral("id"), e->currentid}, {QStringLiteral("eq_id"), id}, {QStringLiteral("ckt_no"), 1},
                 {QStringLiteral("t_type"), type}, {QStringLiteral("eq_no"), QStringLiteral("TR-1")}, {QStringLiteral("ac"), 1}};
        // Caller values are appended behind the defaults, so a field may occur twice. The variant
        // test passes ac 2 after the default 1 and expects 2 to win.
        m += main;
        ASSERT_TRUE(table(QStringLiteral("T_MAIN")).appendValues(m));
        Values t{{QStringLiteral("eq_id"), id}};
        t += tr;
        ASSERT_TRUE(table(QStringLiteral("T_TR")).appendValues(t));
        // The list is filled from the tables, so it must be rebuilt after both rows are in;
        // otherwise row(id) would not find the new item.
        e->fillItemList();
        QTreeWidgetItem *r = e->lv_eq->row(id);
        ASSERT_NE(r, nullptr);
        // Code has to do by hand what a mouse click does in one go: make the row current, select
        // it and call the click handler.
        e->lv_eq->setCurrentItem(r);
        r->setSelected(true);
        e->ItemClick(r);
        screen = new editor::edit_data();
        screen->mainform = e;
        // The screen is given its editor and its item before show(), so that it comes up on the
        // new item.
        screen->setProperty("eq_id", id);
        screen->screenOpener = [](const QString &, const QVariantMap &) { return std::optional<QString>(QString()); };
        screen->show();
        // Lets events queued by show() run before a test reads the widgets.
        QApplication::processEvents();
    }
    // The Tr page has more than one inner sheet and this is the one on top. Both sheets use names
    // such as st_av and mk_no, so searching only here finds the right widget.
    QWidget *sheet() const { return screen->innerFrame(SheetPage::Tr)->currentWidget(); }
    // Looks a widget up by object name and by type. A wrong name or a wrong W records a failure
    // with the name and returns null, without ending the test.
    template <typename W = QWidget>
    W *box(const QString &name) const
    {
        W *w = sheet()->findChild<W *>(name);
        EXPECT_NE(w, nullptr) << name.toStdString();
        return w;
    }
    // isVisibleTo asks whether the widget would show if the sheet did, so the answer depends on
    // the hiding done inside the sheet and not on the window being on screen.
    bool shownIn(const QString &name) const
    {
        QWidget *w = box(name);
        return w && w->isVisibleTo(sheet());
    }
    // Enters text through the bound-control helper instead of setText, so that the value reaches
    // the table and the sheet's handlers react.
    void type(const QString &name, const QString &text) { ui::enterBoundText(box(name), text); }
    // Reads the stored value, not the widget, from the current T_TR row, which is the row of the
    // item opened last.
    double tr(const QString &field) { return table(QStringLiteral("T_TR")).value(field).toDouble(); }
    // Trimmed, so comparisons do not depend on padding in the stored text.
    QString trText(const QString &field) { return table(QStringLiteral("T_TR")).value(field).toString().trimmed(); }

    // Members are destroyed after TearDown has deleted the editor, so the folder outlives the case
    // opened in it.
    hubTest::DataFolder folder;
    QTemporaryDir reports;
    QString dbz;
    QString id;
    editor::edit *e = nullptr;
    // open() overwrites this pointer without deleting it. A test that opens a second item must
    // delete the screen and set it to null first; the null keeps TearDown from deleting it twice
    // if open() stops before creating a new one.
    editor::edit_data *screen = nullptr;
};

// ---- the variant by type --------------------------------------------------------------------

struct VariantCase
{
    const char *name;
    int type;
    // Counted from 1 as stored in T_MAIN; the combo box index is one less, so 2 is expected at
    // index 1.
    int ac;
    // Number of the inner sheet: 1 for types 7, 8, 10 and 16 here, 2 for types 11 and 21.
    int inner;
    // Compared after removing the ampersands, which mark shortcut keys in label texts.
    const char *caption;
    const char *firstAc;
    const char *dcLabel;
    // Visibility of the oil field, checked for inner sheet 1 alone because sheet 2 has no such
    // widget.
    bool oil;
    // Chooses between two alternatives: true expects oil_mg shown and r_t_r hidden, false the
    // reverse.
    bool oilValues;
    const char *firstTable;
};

// Joins the shared fixture with gtest's parameter interface, so each row runs as its own test with
// its own folder and editor.
class TrSheetVariantTest : public TransformerSheetTest, public ::testing::WithParamInterface<VariantCase>
{
};

// pf_flag is 0 throughout, which is why the captions are expected to start with 0 and
// Container_ipf1 to be hidden.
TEST_P(TrSheetVariantTest, ShowsTheTypesVariant)
{
    // Created before the sheet opens, so that messages raised during opening are collected too;
    // the last check wants none.
    common::ScriptedPrompter sink;
    const VariantCase &c = GetParam();
    caseSettings({{QStringLiteral("pf_flag"), 0}});
    open(c.type, {}, {{QStringLiteral("ac"), c.ac}});
    EXPECT_EQ(screen->activePage(), SheetPage::Tr);
    EXPECT_EQ(screen->activeInner(), c.inner);
    EXPECT_EQ(box<QLabel>(QStringLiteral("lbl_section1"))->text().remove(u'&'), QString::fromUtf8(c.caption));
    EXPECT_EQ(box<QComboBox>(QStringLiteral("ac"))->itemText(0), QLatin1String(c.firstAc));
    EXPECT_EQ(box<QComboBox>(QStringLiteral("ac"))->currentIndex(), c.ac - 1);
    EXPECT_EQ(box<QLabel>(QStringLiteral("head1_12"))->text(), QLatin1String(c.dcLabel));
    // On sheet 2 the field must not exist at all. The lookup bypasses box(), which would report
    // the expected null as a failure.
    if (c.inner == 1)
        EXPECT_EQ(shownIn(QStringLiteral("oil")), c.oil);
    else
        EXPECT_EQ(sheet()->findChild<QWidget *>(QStringLiteral("oil")), nullptr);
    EXPECT_EQ(shownIn(QStringLiteral("oil_mg")), c.oilValues);
    EXPECT_EQ(shownIn(QStringLiteral("r_t_r")), !c.oilValues);
    EXPECT_EQ(box<QComboBox>(QStringLiteral("crpt_no"))->itemText(0), QLatin1String(c.firstTable));
    // No custom table is ticked for a new item, so the list shows its first entry but cannot be
    // used.
    EXPECT_FALSE(box<QComboBox>(QStringLiteral("crpt_no"))->isEnabled());
    EXPECT_FALSE(shownIn(QStringLiteral("Container_ipf1")));
    EXPECT_TRUE(sink.texts().isEmpty()) << sink.texts().join(u'|').toStdString();
}

// On inner sheet 1 the caption follows ac, as types 7 and 8 show. On sheet 2 it follows the type:
// 11 stays DC although ac is 2, and 21 stays AC although ac is 1. The sheet 2 captions also have a
// space after the number, so the strings are not interchangeable.
INSTANTIATE_TEST_SUITE_P(
    Types, TrSheetVariantTest,
    ::testing::Values(VariantCase{"TransformerDc", 7, 1, 1, "0.介質吸收特性檢測 [直流加壓]", "DC", "DC", true, true, "C1-1"},
                      VariantCase{"VoltageTransformerAc", 8, 2, 1, "0.介質吸收特性檢測 [交流加壓]", "DC", "AC", true, true, "C1-1"},
                      VariantCase{"Arrester", 10, 1, 1, "0.介質吸收特性檢測 [直流加壓]", "DC", "DC", false, true, "C1-1"},
                      VariantCase{"Reactor", 16, 1, 1, "0.介質吸收特性檢測 [直流加壓]", "DC", "DC", false, true, "C1-1"},
                      VariantCase{"DcWithstand", 11, 2, 2, "0. 介質吸收特性檢測 [直流加壓]", "DC", "DC", false, false, "A1-1"},
                      VariantCase{"AcWithstand", 21, 1, 2, "0. 介質吸收特性檢測 [交流加壓]", "AC", "AC", false, false, "A2-1"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(TransformerSheetTest, AcChoiceOnTheFirstPageChangesTheCaption)
{
    common::ScriptedPrompter sink;
    // pf_flag holds one bit per item type. Bit 7, value 128, switches the second section on for
    // type 7, and the caption number goes from 0 to 1.
    caseSettings({{QStringLiteral("pf_flag"), double(1 << 7)}});
    open(7);
    EXPECT_EQ(box<QLabel>(QStringLiteral("lbl_section1"))->text().remove(u'&'), QStringLiteral("1.介質吸收特性檢測 [直流加壓]"));
    EXPECT_TRUE(shownIn(QStringLiteral("Container_ipf1")));
    auto *ac = box<QComboBox>(QStringLiteral("ac"));
    ac->setCurrentIndex(1);
    // Qt sends activated only for a choice made by the user, not for setCurrentIndex, so the test
    // emits it to reach the handler.
    emit ac->activated(1);
    // Index 1 is stored as 2, and the caption and the column head follow at once without a
    // Refresh().
    EXPECT_EQ(table(QStringLiteral("T_MAIN")).value(QStringLiteral("ac")).toDouble(), 2);
    EXPECT_EQ(box<QLabel>(QStringLiteral("lbl_section1"))->text().remove(u'&'), QStringLiteral("1.介質吸收特性檢測 [交流加壓]"));
    EXPECT_EQ(box<QLabel>(QStringLiteral("head1_12"))->text(), QStringLiteral("AC"));
    EXPECT_TRUE(e->updated());
}

// ---- the rated voltage ----------------------------------------------------------------------

struct RatedCase
{
    const char *name;
    int type;
    bool autoTestv;
    int testType;
    // Typed in thousands of the stored unit: 11.4 is stored in st_av as 11400.
    const char *typed;
    double g1, g2, g3;   // expected voltages of every phase (the old 5/5/5 when left alone)
};

class TrSheetRatedTest : public TransformerSheetTest, public ::testing::WithParamInterface<RatedCase>
{
};

// Each voltage is seeded with 5, so a row that expects 5, 5, 5 proves the values were left alone
// and not merely empty.
TEST_P(TrSheetRatedTest, FillsTheTestVoltages)
{
    common::ScriptedPrompter sink;
    const RatedCase &c = GetParam();
    settings({{QStringLiteral("auto_testv"), c.autoTestv ? 1 : 0}, {QStringLiteral("i_cdv_type"), 1}});
    caseSettings({{QStringLiteral("test_type"), c.testType}});
    Values old;
    // Builds the nine names t_v1_r to t_v3_t, three voltage groups for each of three phases.
    for (const char *p : {"r", "s", "t"})
        for (int g = 1; g <= 3; ++g)
            old.append({QStringLiteral("t_v%1_%2").arg(g).arg(QLatin1String(p)), 5.0});
    old.append({QStringLiteral("r_cal"), 3000.0});
    // A mark that can be told from a fresh judgement. It must be gone in every row, even where the
    // voltages stay as they were.
    old.append({QStringLiteral("r_result"), QStringLiteral("X")});
    open(c.type, old);
    type(QStringLiteral("st_av"), QLatin1String(c.typed));
    EXPECT_DOUBLE_EQ(tr(QStringLiteral("st_av")), std::round(QString::fromLatin1(c.typed).toDouble() * 1000));
    for (const char *p : {"r", "s", "t"}) {
        EXPECT_DOUBLE_EQ(tr(QStringLiteral("t_v1_%1").arg(QLatin1String(p))), c.g1) << p;
        EXPECT_DOUBLE_EQ(tr(QStringLiteral("t_v2_%1").arg(QLatin1String(p))), c.g2) << p;
        EXPECT_DOUBLE_EQ(tr(QStringLiteral("t_v3_%1").arg(QLatin1String(p))), c.g3) << p;
    }
    EXPECT_NE(trText(QStringLiteral("r_result")), QStringLiteral("X"));   // judged again
    // Phase S was never typed into, so this shows that the widgets are refreshed along with the
    // table.
    EXPECT_EQ(box<QLineEdit>(QStringLiteral("t_v3_s"))->text().toDouble(), c.g3);
    EXPECT_TRUE(e->updated());
    EXPECT_TRUE(sink.texts().isEmpty()) << sink.texts().join(u'|').toStdString();
}

// The expected groups are 0.5, 1 and 1.5 times a base voltage, or 0.5, 1 and 3 times with test
// type 2. For 11.4 on type 7 the base is 12, giving 6, 12, 18; type 10 has base 8, giving 4, 8,
// 12. Type 11 takes the typed 3.3 as it is. The last two rows keep the seeded 5s, one with the
// switch off and one for a typed 400.
INSTANTIATE_TEST_SUITE_P(
    Rated, TrSheetRatedTest,
    ::testing::Values(RatedCase{"RaisedGeneral", 7, true, 1, "11.4", 6, 12, 18},
                      RatedCase{"RaisedCompletion", 7, true, 2, "22.8", 12, 24, 72},
                      RatedCase{"Arrester", 10, true, 1, "11.4", 4, 8, 12},
                      RatedCase{"ArresterRuleNotOnWithstand", 11, true, 1, "3.3", 1.65, 3.3, 4.95},
                      RatedCase{"SwitchOff", 7, false, 1, "11.4", 5, 5, 5},
                      RatedCase{"Overflow", 21, true, 2, "400", 5, 5, 5}),
    [](const auto &info) { return std::string(info.param.name); });

// The two sheets lock different fields in this mode: st_av, eqs and the combo on the first, mk_no
// on the second. Checking the same names on both catches a rule applied to the wrong sheet.
TEST_F(TransformerSheetTest, ModeTwoLocksTheRatedVoltageOnlyOnTheFirstPage)
{
    common::ScriptedPrompter sink;
    caseSettings({{QStringLiteral("i_rpt_type"), 2}});
    open(7);
    EXPECT_TRUE(box<QLineEdit>(QStringLiteral("st_av"))->isReadOnly());
    EXPECT_FALSE(box<QLineEdit>(QStringLiteral("mk_no"))->isReadOnly());
    EXPECT_FALSE(box<QLineEdit>(QStringLiteral("va1"))->isReadOnly());
    EXPECT_TRUE(box<QLineEdit>(QStringLiteral("oil"))->isReadOnly());
    EXPECT_TRUE(box<QLineEdit>(QStringLiteral("eqs"))->isReadOnly());
    // A combo box has no read-only state in Qt, so locking it means disabling it.
    EXPECT_FALSE(box<QComboBox>(QStringLiteral("ac"))->isEnabled());
    EXPECT_TRUE(box<QLineEdit>(QStringLiteral("vp_r"))->isReadOnly());
    EXPECT_FALSE(box<QLineEdit>(QStringLiteral("nm_r"))->isReadOnly());
    EXPECT_TRUE(box<QLineEdit>(QStringLiteral("t1_kv"))->isReadOnly());
    // Needed before the second open(), which would otherwise lose the first screen.
    delete screen;
    screen = nullptr;
    open(11);
    EXPECT_FALSE(box<QLineEdit>(QStringLiteral("st_av"))->isReadOnly());
    EXPECT_TRUE(box<QLineEdit>(QStringLiteral("mk_no"))->isReadOnly());
    EXPECT_FALSE(box<QLineEdit>(QStringLiteral("eqs"))->isReadOnly());
    EXPECT_FALSE(box<QLineEdit>(QStringLiteral("st_a"))->isReadOnly());
}

// ---- editability and visibility -------------------------------------------------------------

struct MatrixCase
{
    const char *name;
    int type;
    // 1 to 6 match the buttons CheckBy_1 to CheckBy_6. 0 stands for a case where no option is set,
    // and then no button may be checked.
    int fillType;
    // Non-zero hides the voltage and readings of group 1; g1Shown is its opposite in each row.
    int g3only;
    bool tenMinutes;
    bool pf;
    // Written as a bit per type like pf, but into the system row instead of the case row.
    bool calc20;
    // expectations
    bool g1Shown;
    bool r10sEditable;   // group-3 10 s of phase R
    // Checked on phase T, while the 10 s fields are checked on phase R.
    bool r60sEditable;
    // Can be true while the group is hidden: the last row expects the field enabled although
    // g1Shown is false.
    bool g1r10sEditable;
    bool m10Shown;
    // The computed insulation value can be typed over with fill type 3 only.
    bool calEditable;
    // The reverse of calEditable except where neither applies to a choice of source: the button is
    // off for fill type 3 and on in the other rows, including 0.
    bool refill;
    bool pfShown;
    // Needs both pf and calc20; the Manual row has calc20 alone and expects false.
    bool pf20Shown;
};

class TrSheetMatrixTest : public TransformerSheetTest, public ::testing::WithParamInterface<MatrixCase>
{
};

TEST_P(TrSheetMatrixTest, EditableAndShown)
{
    common::ScriptedPrompter sink;
    const MatrixCase &c = GetParam();
    // Types 11 and 21 read their ten-minute switch from prt_10m_a, the other types from
    // prt_10m_bc, so the test has to set the one that counts.
    const QString tenField = c.type == 11 || c.type == 21 ? QStringLiteral("prt_10m_a") : QStringLiteral("prt_10m_bc");
    caseSettings({{QStringLiteral("fill_type"), c.fillType}, {QStringLiteral("prt_tr_g3"), c.g3only},
                  {tenField, c.tenMinutes ? 1 : 0}, {QStringLiteral("pf_flag"), c.pf ? double(1 << c.type) : 0.0},
                  {QStringLiteral("pcalc_by_s"), 0}, {QStringLiteral("temp"), 30}});
    settings({{QStringLiteral("cal20_flag"), c.calc20 ? double(1 << c.type) : 0.0}, {QStringLiteral("calc_by_ot"), 0}});
    open(c.type, {}, {{QStringLiteral("temp"), 30}});
    EXPECT_EQ(shownIn(QStringLiteral("t_v1_r")), c.g1Shown);
    EXPECT_EQ(shownIn(QStringLiteral("ua_10s_s1")), c.g1Shown);
    EXPECT_EQ(box(QStringLiteral("ua_10s_r3"))->isEnabled(), c.r10sEditable);
    EXPECT_EQ(box(QStringLiteral("ua_60s_t3"))->isEnabled(), c.r60sEditable);
    EXPECT_EQ(box(QStringLiteral("ua_10s_r1"))->isEnabled(), c.g1r10sEditable);
    // States that the 30 s field is locked for every fill type but 3. For 3 the condition holds
    // either way, so nothing is checked there.
    EXPECT_FALSE(box(QStringLiteral("ua_30s_r3"))->isEnabled() && c.fillType != 3);
    EXPECT_EQ(shownIn(QStringLiteral("ua_10m_r3")), c.m10Shown);
    EXPECT_EQ(shownIn(QStringLiteral("pi_r")), c.m10Shown);
    // Shown in all rows, unlike pi_r, which comes and goes with the ten-minute column.
    EXPECT_TRUE(shownIn(QStringLiteral("ar_r")));
    EXPECT_EQ(box(QStringLiteral("r_cal"))->isEnabled(), c.calEditable);
    EXPECT_EQ(box<QToolButton>(QStringLiteral("Btn_refill"))->isEnabled(), c.refill);
    EXPECT_EQ(shownIn(QStringLiteral("Container_ipf1")), c.pfShown);
    EXPECT_EQ(shownIn(QStringLiteral("lbl_section2")), c.pfShown);
    // Asked relative to the container, so a hidden container does not hide the answer. The Manual
    // row therefore checks that these fields are hidden themselves.
    EXPECT_EQ(box(QStringLiteral("t1_r_20"))->isVisibleTo(box(QStringLiteral("Container_ipf1"))), c.pf20Shown);
    EXPECT_EQ(box(QStringLiteral("temp_adj2"))->isVisibleTo(box(QStringLiteral("Container_ipf1"))), c.pf20Shown);
    EXPECT_EQ(shownIn(QStringLiteral("r_20")), c.calc20);
    EXPECT_EQ(shownIn(QStringLiteral("temp_adj1")), c.calc20);
    // Yellow marks the column that the other readings are filled from: 10 s for fill types 1 and
    // 6, 60 s for 2. With fill type 4 the 10 s field is editable but not yellow.
    const QColor yellow(255, 255, 0);
    EXPECT_EQ(box(QStringLiteral("ua_10s_r3"))->palette().color(QPalette::Base) == yellow, c.fillType == 1 || c.fillType == 6);
    EXPECT_EQ(box(QStringLiteral("ua_60s_r3"))->palette().color(QPalette::Base) == yellow, c.fillType == 2);
    for (int n = 1; n <= 6; ++n)
        EXPECT_EQ(box<QRadioButton>(QStringLiteral("CheckBy_%1").arg(n))->isChecked(), n == c.fillType) << n;
    // Of the types in the table, only 7 has the wiring label enabled.
    EXPECT_EQ(box(QStringLiteral("lbl_wiring"))->isEnabled(), c.type == 7);
}

// Seven rows cover fill types 0 to 6 with a different mix of switches, so a rule tied to the wrong
// setting shows up as a mismatch in some row. The two flag fields are set for the row's own type;
// a bit for another type would have no effect on the expectations here.
INSTANTIATE_TEST_SUITE_P(
    Settings, TrSheetMatrixTest,
    ::testing::Values(
        //          name              type ft g3 10m  pf    20   | g1   r10   r60   g1r10 m10   cal   refill pf   pf20
        MatrixCase{"NeverSet", 7, 0, 0, false, false, false, true, false, false, false, false, false, true, false, false},
        MatrixCase{"TenSeconds", 7, 1, 0, true, true, true, true, true, false, false, true, false, true, true, true},
        MatrixCase{"SixtyGroupThree", 8, 2, 1, false, true, false, false, false, true, false, false, false, true, true, false},
        MatrixCase{"Manual", 9, 3, 0, true, false, true, true, true, true, true, true, false, false, false, false},
        MatrixCase{"Computed", 10, 4, 0, false, true, true, true, false, false, false, false, true, true, true, true},
        MatrixCase{"TenMinutesWithstand", 11, 5, 0, true, false, false, true, false, false, false, true, false, true, false, false},
        MatrixCase{"SameAsTenSeconds", 21, 6, 1, false, true, false, false, true, false, true, false, false, true, true, false}),
    [](const auto &info) { return std::string(info.param.name); });

// The column must be decided again for each item, not once per screen.
TEST_F(TransformerSheetTest, TenMinuteColumnFollowsEachItemsType)
{
    common::ScriptedPrompter sink;
    caseSettings({{QStringLiteral("prt_10m_a"), 1}, {QStringLiteral("prt_10m_bc"), 0}});
    open(11);
    EXPECT_TRUE(shownIn(QStringLiteral("ua_10m_r3")));
    // Keeps the first id, because the next open() replaces it.
    const QString withstand = id;
    delete screen;
    screen = nullptr;
    open(7);
    EXPECT_FALSE(shownIn(QStringLiteral("ua_10m_r3")));
    // Moves the same screen from a type 7 item to the type 11 item. Refresh() has to pick up the
    // other switch and show the column again.
    screen->eq_id = withstand;
    screen->Refresh();
    EXPECT_TRUE(shownIn(QStringLiteral("ua_10m_r3")));
}

// ---- handlers -------------------------------------------------------------------------------

TEST_F(TransformerSheetTest, ZeroVoltageOfRZeroesAllPhasesOfSOnlyS)
{
    common::ScriptedPrompter sink;
    caseSettings({{QStringLiteral("fill_type"), 3}});
    Values v;
    for (const char *p : {"r", "s", "t"})
        for (const char *t : {"10s", "30s", "60s", "10m"}) {
            // The two-argument arg() fills the time and phase and leaves the last marker for the
            // group, giving names such as ua_10s_r2.
            v.append({QStringLiteral("ua_%1_%2%3").arg(QLatin1String(t), QLatin1String(p)).arg(2), 1.5});
            v.append({QStringLiteral("ua_%1_%2%3").arg(QLatin1String(t), QLatin1String(p)).arg(1), 1.5});
        }
    for (const char *p : {"r", "s", "t"}) {
        v.append({QStringLiteral("t_v1_%1").arg(QLatin1String(p)), 5.0});
        v.append({QStringLiteral("t_v2_%1").arg(QLatin1String(p)), 5.0});
    }
    open(7, v);
    // A zero on phase S clears the readings of that phase in group 2; R and T keep 1.5 and R keeps
    // its voltage.
    type(QStringLiteral("t_v2_s"), QStringLiteral("0"));
    EXPECT_DOUBLE_EQ(tr(QStringLiteral("ua_60s_s2")), 0);
    EXPECT_DOUBLE_EQ(tr(QStringLiteral("ua_10m_s2")), 0);
    EXPECT_DOUBLE_EQ(tr(QStringLiteral("ua_60s_r2")), 1.5);
    EXPECT_DOUBLE_EQ(tr(QStringLiteral("ua_60s_t2")), 1.5);
    EXPECT_DOUBLE_EQ(tr(QStringLiteral("t_v2_r")), 5);
    // Phase R leads: its voltage is copied to S and T of the same group, zero included.
    type(QStringLiteral("t_v1_r"), QStringLiteral("0"));
    for (const char *p : {"r", "s", "t"}) {
        EXPECT_DOUBLE_EQ(tr(QStringLiteral("t_v1_%1").arg(QLatin1String(p))), 0) << p;
        EXPECT_DOUBLE_EQ(tr(QStringLiteral("ua_10s_%11").arg(QLatin1String(p))), 0) << p;
        EXPECT_DOUBLE_EQ(tr(QStringLiteral("ua_30s_%11").arg(QLatin1String(p))), 0) << p;
    }
    // Group 2 must not notice a change to the voltage of group 1.
    EXPECT_DOUBLE_EQ(tr(QStringLiteral("ua_60s_r2")), 1.5);
    // A non-zero value is copied to the other phases in the same way.
    type(QStringLiteral("t_v1_r"), QStringLiteral("7.5"));
    EXPECT_DOUBLE_EQ(tr(QStringLiteral("t_v1_s")), 7.5);
    EXPECT_DOUBLE_EQ(tr(QStringLiteral("t_v1_t")), 7.5);
}

TEST_F(TransformerSheetTest, TerminalsCopyAndClear)
{
    common::ScriptedPrompter sink;
    open(7, {{QStringLiteral("nm_s"), QStringLiteral("S")}});
    // The entry of phase R is copied down to S and T, in the table and in the widgets.
    type(QStringLiteral("vp_r"), QStringLiteral("H1"));
    EXPECT_EQ(trText(QStringLiteral("vp_s")), QStringLiteral("H1"));
    EXPECT_EQ(trText(QStringLiteral("vp_t")), QStringLiteral("H1"));
    EXPECT_EQ(box<QLineEdit>(QStringLiteral("vp_t"))->text().trimmed(), QStringLiteral("H1"));
    type(QStringLiteral("gd_r"), QStringLiteral("E"));
    // Emptying nm_s blanks the other terminals of phase S and leaves those of T alone.
    type(QStringLiteral("nm_s"), QString());
    EXPECT_EQ(trText(QStringLiteral("vp_s")), QString());
    EXPECT_EQ(trText(QStringLiteral("gd_s")), QString());
    EXPECT_EQ(trText(QStringLiteral("vp_t")), QStringLiteral("H1"));
}

TEST_F(TransformerSheetTest, MakerBlanksTheType)
{
    common::ScriptedPrompter sink;
    open(7, {}, {{QStringLiteral("mf"), QStringLiteral("甲廠")}, {QStringLiteral("type"), QStringLiteral("油浸")}});
    // A changed mf empties type in the same row, so the old 油浸 does not stay behind under the new
    // value.
    type(QStringLiteral("mf"), QStringLiteral("乙廠"));
    EXPECT_EQ(table(QStringLiteral("T_MAIN")).value(QStringLiteral("mf")).toString().trimmed(), QStringLiteral("乙廠"));
    EXPECT_EQ(table(QStringLiteral("T_MAIN")).value(QStringLiteral("type")).toString().trimmed(), QString());
}

TEST_F(TransformerSheetTest, FillOptionWritesTheCaseAndSameValueFills)
{
    common::ScriptedPrompter sink;
    caseSettings({{QStringLiteral("fill_type"), 1}});
    open(7);
    // Starts from fill type 1, where the matrix expects the group 1 field for 10 s to be locked.
    // The click must save 6 in the case and unlock that field without reopening the screen.
    box<QRadioButton>(QStringLiteral("CheckBy_6"))->click();
    EXPECT_EQ(table(QStringLiteral("projects")).value(QStringLiteral("fill_type")).toDouble(), 6);
    EXPECT_TRUE(box(QStringLiteral("ua_10s_r1"))->isEnabled());
    EXPECT_FALSE(box(QStringLiteral("ua_30s_r1"))->isEnabled());
    // With fill type 6 one typed value spreads along its own phase and group: 2.5 at 10 s becomes
    // 2.5 at 30 s, 60 s and 10 minutes.
    type(QStringLiteral("ua_10s_r1"), QStringLiteral("2.5"));
    EXPECT_DOUBLE_EQ(tr(QStringLiteral("ua_30s_r1")), 2.5);
    EXPECT_DOUBLE_EQ(tr(QStringLiteral("ua_60s_r1")), 2.5);
    EXPECT_DOUBLE_EQ(tr(QStringLiteral("ua_10m_r1")), 2.5);
}

TEST_F(TransformerSheetTest, RefillFillsFromTheSourceColumnAndRecomputes)
{
    common::ScriptedPrompter sink;
    caseSettings({{QStringLiteral("fill_type"), 2}});
    // Fill type 2 takes the 60 s reading as the source. Phases R and S get a voltage and a
    // reading, phase T gets neither.
    open(7, {{QStringLiteral("t_v3_r"), 18.0}, {QStringLiteral("t_v3_s"), 18.0}, {QStringLiteral("ua_60s_r3"), 1.5}, {QStringLiteral("ua_60s_s3"), 3.0}});
    box<QToolButton>(QStringLiteral("Btn_refill"))->click();
    // Only the direction is checked, with the earlier reading above the 60 s one, so the test does
    // not depend on the exact filled value.
    EXPECT_GT(tr(QStringLiteral("ua_10s_r3")), tr(QStringLiteral("ua_60s_r3")));
    EXPECT_GT(tr(QStringLiteral("ua_10s_s3")), 0);
    EXPECT_DOUBLE_EQ(tr(QStringLiteral("ua_10s_t3")), 0);   // no test voltage, nothing to fill
    EXPECT_DOUBLE_EQ(tr(QStringLiteral("r_cal")), 12000);    // 18 kV / 1.5 μA
    // Phase S works out as 18 kV over 3 μA, which is 6000, half the value of phase R.
    EXPECT_GT(tr(QStringLiteral("r_cal")), tr(QStringLiteral("s_cal")));
    EXPECT_FALSE(trText(QStringLiteral("r_result")).isEmpty());
    EXPECT_TRUE(e->updated());
}

TEST_F(TransformerSheetTest, TemperatureRecomputesTheInsulation)
{
    common::ScriptedPrompter sink;
    open(7, {{QStringLiteral("t_v3_r"), 18.0}, {QStringLiteral("ua_60s_r3"), 1.5}});
    // Opening the sheet computes nothing by itself; the value appears only after an entry triggers
    // it.
    EXPECT_DOUBLE_EQ(tr(QStringLiteral("r_cal")), 0);
    // The temperature box belongs to the page header and not to the inner sheet, so it is fetched
    // from the screen instead of through box().
    ui::enterBoundText(screen->headerControl(SheetPage::Tr, 1, QStringLiteral("temp")), QStringLiteral("25"));
    EXPECT_DOUBLE_EQ(tr(QStringLiteral("r_cal")), 12000);
    EXPECT_EQ(box<QLineEdit>(QStringLiteral("r_cal"))->text().trimmed().toDouble(), 12000);
    type(QStringLiteral("oil_temp"), QStringLiteral("40"));
    EXPECT_DOUBLE_EQ(tr(QStringLiteral("oil_temp")), 40);
    EXPECT_TRUE(sink.texts().isEmpty()) << sink.texts().join(u'|').toStdString();
}

TEST_F(TransformerSheetTest, RatiosShownOnlyUnderTheSwitch)
{
    common::ScriptedPrompter sink;
    settings({{QStringLiteral("calc_rate"), 1}});
    caseSettings({{QStringLiteral("prt_10m_bc"), 1}});
    open(7, {{QStringLiteral("ua_30s_r3"), 1.5}, {QStringLiteral("ua_60s_r3"), 1.0}, {QStringLiteral("ua_10m_r3"), 0.8},
             {QStringLiteral("ua_30s_s3"), 1.5}});
    // 30 s over 60 s is 1.5 / 1.0 = 1.50, and 60 s over 10 minutes is 1.0 / 0.8 = 1.25. The texts
    // are padded to eight characters, so the spaces are part of the comparison.
    EXPECT_EQ(box<QLabel>(QStringLiteral("ar_r"))->text(), QStringLiteral("    1.50"));
    EXPECT_EQ(box<QLabel>(QStringLiteral("pi_r"))->text(), QStringLiteral("    1.25"));
    // Phase S has a 30 s reading but none at 60 s, so its ratio stays blank instead of dividing by
    // nothing.
    EXPECT_EQ(box<QLabel>(QStringLiteral("ar_s"))->text(), QString());
    // The switch is read again by Refresh(), which must also remove the ratios already on display.
    settings({{QStringLiteral("calc_rate"), 0}});
    screen->Refresh();
    EXPECT_EQ(box<QLabel>(QStringLiteral("ar_r"))->text(), QString());
    EXPECT_EQ(box<QLabel>(QStringLiteral("pi_r"))->text(), QString());
}

TEST_F(TransformerSheetTest, PairRowsAndGradeFromTypedReadings)
{
    common::ScriptedPrompter sink;
    caseSettings({{QStringLiteral("pf_flag"), double(1 << 7)}});
    open(7, {{QStringLiteral("t1_it"), 1.0}, {QStringLiteral("t2_it"), 1.0}});
    type(QStringLiteral("t1_ir"), QStringLiteral("10"));
    EXPECT_EQ(box<QLineEdit>(QStringLiteral("chl1_1"))->text(), QString());   // test 2 empty
    EXPECT_EQ(box<QLineEdit>(QStringLiteral("chl1_2"))->text().trimmed(), QStringLiteral("1.000"));
    // With both tests present the row holds their difference, 10 - 4 = 6, shown with three
    // decimals.
    type(QStringLiteral("t2_ir"), QStringLiteral("4"));
    EXPECT_EQ(box<QLineEdit>(QStringLiteral("chl1_1"))->text().trimmed(), QStringLiteral("6.000"));
    EXPECT_EQ(box<QLineEdit>(QStringLiteral("chl1_3"))->text().trimmed(), QStringLiteral("6.000"));
    // The text is padded to a fixed width of 15, which is why the comparisons around it trim
    // first.
    EXPECT_EQ(box<QLineEdit>(QStringLiteral("chl1_1"))->text().size(), 15);
    EXPECT_EQ(trText(QStringLiteral("t12_result")), QString());   // losses still empty
    EXPECT_DOUBLE_EQ(tr(QStringLiteral("t1_imva")), 10.0);
}

TEST_F(TransformerSheetTest, CustomTableTickChoosesTheFirst)
{
    common::ScriptedPrompter sink;
    // 0 means that no custom table has been chosen. Ticking the box must replace it with 1, enable
    // the list and show its first entry.
    open(21, {}, {{QStringLiteral("crpt_no"), 0}});
    box<QCheckBox>(QStringLiteral("use_crpt"))->click();
    EXPECT_EQ(table(QStringLiteral("T_MAIN")).value(QStringLiteral("use_crpt")).toDouble(), 1);
    EXPECT_EQ(table(QStringLiteral("T_MAIN")).value(QStringLiteral("crpt_no")).toDouble(), 1);
    EXPECT_TRUE(box<QComboBox>(QStringLiteral("crpt_no"))->isEnabled());
    EXPECT_EQ(box<QComboBox>(QStringLiteral("crpt_no"))->currentText(), QStringLiteral("A2-1"));
}

// ---- the layouts ----------------------------------------------------------------------------

// Copies the shipped item layouts into the test's reports folder.
void shipLayouts(const QString &reportsDir)
{
    for (const char *n : {"c1", "c1x", "a1", "a1x", "a2", "a2x"}) {
        // RE50_SOURCE_DIR has to be a string literal, since it is joined to the path at compile
        // time.
        const QString from = QStringLiteral(RE50_SOURCE_DIR "/layouts/reports/") + QLatin1String(n) + QStringLiteral(".layout");
        const QString to = reportsDir + QLatin1Char('/') + QLatin1String(n) + QStringLiteral(".layout");
        // QFile::copy does not overwrite, so an existing target would make the copy fail.
        QFile::remove(to);
        ASSERT_TRUE(QFile::copy(from, to)) << n;
    }
}

// Renders a preview run of the editor as the preview does; the failure of loading or rendering.
base::Result<report::RenderResult> renderRun(db::DataSession &session, const editor::PreviewRun &run)
{
    report::Layout layout;
    QString err;
    if (!report::Layout::load(run.layoutPath, &layout, &err))
        return base::fail(err);
    // The session is set globally just for the rendering, and cleared before the result is
    // examined so that a failed run does not leave it behind.
    common::setTreeSession(&session);
    report::RenderResult r = report::render(layout, *run.data, run.options);
    common::setTreeSession(nullptr);
    if (!r.ok())
        return base::fail(r.message);
    return r;
}

struct LayoutCase
{
    const char *name;
    int type;
    bool pf;
    int crpt;           // 0: no custom table
    // File name without the folder. An x marks the variant used when the type's bit in pf_flag is
    // off.
    const char *layout; // the file previewed
    const char *shown;  // a text of the rendered page
};

class TrLayoutPreviewTest : public TransformerSheetTest, public ::testing::WithParamInterface<LayoutCase>
{
};

TEST_P(TrLayoutPreviewTest, PreviewFromTheEditorRendersTheVariant)
{
    common::ScriptedPrompter sink;
    const LayoutCase &c = GetParam();
    shipLayouts(reports.path());
    caseSettings({{QStringLiteral("pf_flag"), c.pf ? double(1 << c.type) : 0.0}});
    // Values chosen to be found again on the page: 10 - 4 gives 6.000 in the pair row, and TR-1
    // and the remark are searched for as well.
    open(c.type, {{QStringLiteral("t_v3_r"), 12.0}, {QStringLiteral("ua_60s_r3"), 1.25}, {QStringLiteral("t1_ir"), 10.0}, {QStringLiteral("t2_ir"), 4.0},
                  {QStringLiteral("t1_it"), 1.0}, {QStringLiteral("t2_it"), 1.0}},
         {{QStringLiteral("use_crpt"), c.crpt ? 1 : 0}, {QStringLiteral("crpt_no"), c.crpt}, {QStringLiteral("remark"), QStringLiteral("備註一")}});
    QString path;
    QStringList texts;
    QStringList warnings;
    // Captures the locals by reference and is expected to run inside cmd_preview(). If it never
    // ran, path would stay empty and the file name check would fail.
    e->previewRunner = [&](const editor::PreviewRun &run) -> base::Status {
        path = run.layoutPath;
        const base::Result<report::RenderResult> rendered = renderRun(e->session(), run);
        if (!rendered.ok())
            return rendered.failure();
        const report::RenderResult &r = *rendered;
        warnings = r.warnings;
        for (const report::Page &p : r.document.pages)
            for (const report::Primitive &item : p.items)
                texts << item.text;
        EXPECT_EQ(r.document.pages.size(), 1);
        return base::ok();
    };
    screen->cmd_preview();
    EXPECT_TRUE(QFileInfo(path).fileName() == QLatin1String(c.layout)) << path.toStdString();
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join(u'|').toStdString();
    const QString all = texts.join(u'|');
    EXPECT_TRUE(all.contains(QString::fromUtf8(c.shown))) << all.toStdString();
    EXPECT_TRUE(all.contains(QStringLiteral("TR-1")));
    EXPECT_TRUE(all.contains(QStringLiteral("備註一")));
    // The pair heading and its 6.000 must appear with pf and be absent without it, although the
    // readings are stored in both cases.
    EXPECT_EQ(all.contains(QStringLiteral("CHL(1減2)")), c.pf);
    EXPECT_EQ(all.contains(QStringLiteral("6.000")), c.pf);
    EXPECT_TRUE(sink.texts().isEmpty()) << sink.texts().join(u'|').toStdString();
}

// Types 7 and 10 share the c1 layouts, 11 uses a1 and 21 uses a2. In the last row custom table 3
// leads to c1x-3.layout, which shipLayouts() does not copy, so it has to exist by the time the
// preview loads it.
INSTANTIATE_TEST_SUITE_P(
    Variants, TrLayoutPreviewTest,
    ::testing::Values(LayoutCase{"Transformer", 7, true, 0, "c1.layout", "C1.【變壓器】檢測記錄"},
                      LayoutCase{"ArresterWithoutPf", 10, false, 0, "c1x.layout", "C1.【避雷器】檢測記錄"},
                      LayoutCase{"DcWithstand", 11, true, 0, "a1.layout", "1. 介質吸收特性檢測 [直流加壓]"},
                      LayoutCase{"DcWithstandWithoutPf", 11, false, 0, "a1x.layout", "0. 介質吸收特性檢測 [直流加壓]"},
                      LayoutCase{"AcWithstand", 21, true, 0, "a2.layout", "A2.交流耐壓、絕緣電阻檢測記錄表"},
                      LayoutCase{"AcWithstandWithoutPf", 21, false, 0, "a2x.layout", "接觸電阻值μΩ"},
                      LayoutCase{"UserCopy", 7, false, 3, "c1x-3.layout", "C1－3"}),
    [](const auto &info) { return std::string(info.param.name); });

// Each layout opens, saves and opens again unchanged (as the designer does) with one title
// object, and renders blank-safe over an empty item.
TEST(TrLayouts, SurviveASaveAndAnEmptyItem)
{
    // A plain TEST does not run the fixture's setup, so it registers the expression functions it
    // needs itself.
    common::registerCommonFunctions(expr::Registry::global());
    common::registerGradingFunctions(expr::Registry::global());
    common::registerImageFunctions(expr::Registry::global());
    QTemporaryDir dir;
    for (const char *n : {"c1", "c1x", "a1", "a1x", "a2", "a2x"}) {
        const QString path = QStringLiteral(RE50_SOURCE_DIR "/layouts/reports/") + QLatin1String(n) + QStringLiteral(".layout");
        report::Layout layout;
        QString err;
        ASSERT_TRUE(report::Layout::load(path, &layout, &err)) << n << err.toStdString();
        ASSERT_NE(layout.titleObject(), nullptr) << n;
        EXPECT_EQ(layout.page.paper, report::Paper::A4);
        // Saved to a temporary folder, so the layouts in the source tree are only read. The same
        // copy is overwritten on each round.
        const QString copy = dir.path() + QStringLiteral("/copy.layout");
        ASSERT_TRUE(layout.save(copy, &err)) << err.toStdString();
        report::Layout again;
        ASSERT_TRUE(report::Layout::load(copy, &again, &err)) << err.toStdString();
        // Compares the whole layout, so a property lost or altered by saving shows up here.
        EXPECT_EQ(again, layout) << n;
    }
}

TEST_F(TransformerSheetTest, EmptyItemsRenderBlankSafe)
{
    common::ScriptedPrompter sink;
    shipLayouts(reports.path());
    // One type for each layout family, with its pf bit set so that the full layouts are used.
    for (const int type : {7, 11, 21}) {
        caseSettings({{QStringLiteral("pf_flag"), double(1 << type)}});
        // On the first round this deletes a null pointer; later it removes the screen of the
        // previous type before open() makes another.
        delete screen;
        screen = nullptr;
        open(type, {}, {{QStringLiteral("eq_no"), QString()}});
        // Starts with an entry so that a runner that was never called, or that failed to render,
        // does not pass as a run without warnings.
        QStringList warnings{QStringLiteral("not run")};
        e->previewRunner = [&](const editor::PreviewRun &run) -> base::Status {
            const base::Result<report::RenderResult> rendered = renderRun(e->session(), run);
            if (!rendered.ok())
                return rendered.failure();
            warnings = rendered->warnings;
            return base::ok();
        };
        screen->cmd_preview();
        EXPECT_TRUE(warnings.isEmpty()) << type << ": " << warnings.join(u'|').toStdString();
    }
    EXPECT_TRUE(sink.texts().isEmpty()) << sink.texts().join(u'|').toStdString();
}

TEST_F(TransformerSheetTest, PdfOfTheTransformerSheetReadsBack)
{
    const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    // The check relies on an external tool, so the test is skipped rather than failed where the
    // tool cannot be found.
    if (pdftotext.isEmpty())
        GTEST_SKIP() << "pdftotext is not installed";
    common::ScriptedPrompter sink;
    shipLayouts(reports.path());
    caseSettings({{QStringLiteral("pf_flag"), double(1 << 7)}});
    open(7, {{QStringLiteral("t_v3_r"), 12.0}, {QStringLiteral("test_item"), QStringLiteral("定期檢驗")}});
    const QString pdf = folder.temp() + QStringLiteral("c1.pdf");
    // Starts as a failure for the same reason as the warnings above: only an actual write can turn
    // it into success.
    base::Status written = base::fail(QStringLiteral("not run"));
    e->previewRunner = [&](const editor::PreviewRun &run) -> base::Status {
        const base::Result<report::RenderResult> rendered = renderRun(e->session(), run);
        if (!rendered.ok())
            return rendered.failure();
        // The outcome is kept in the outer variable and asserted after the preview, so the runner
        // itself can report success.
        written = report::writePdf(rendered->document, pdf);
        return base::ok();
    };
    screen->cmd_preview();
    ASSERT_TRUE(written.ok()) << written.error().toStdString();
    QProcess p;
    // The dash as output name sends the text to standard output, and -layout keeps the arrangement
    // of the page.
    p.start(pdftotext, {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    // Waits for at most 60000 ms, so a hanging tool fails the test instead of blocking the run.
    ASSERT_TRUE(p.waitForFinished(60000));
    const QString text = QString::fromUtf8(p.readAllStandardOutput());
    // Finding Chinese words in the extracted text shows that the PDF carries real characters that
    // can be read back, and not only drawn shapes.
    EXPECT_TRUE(text.contains(QStringLiteral("變壓器"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("定期檢驗"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("介質電力因數檢測"))) << text.toStdString();
}

} // namespace
