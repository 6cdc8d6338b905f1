/*
 * Checks the adjustment dialogs and the editor's setran command that uses their answer. The dialog
 * tests work the controls and read Tag(), a short text that is empty after a cancel. The editor
 * tests run setran on a case with three breakers, take that text from a replaced screenOpener or
 * from the registered dialog, and read the readings back from the tables. The fixture clears the
 * changed mark after building its rows, so a mark seen later comes from the command under test.
 */
#include "editor/screens/edit.h"
#include "editor/screens/setran.h"

#include "editorcase.h"

#include "common/prompt.h"
#include "db/table.h"
#include "editor/adjust.h"
#include "frame/globals.h"
#include "frame/screens/screenregistry.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Carriage return, the separator between the parts of the dialog's answer.
const QChar kCr(13);

// Joins the parts of an expected answer. An empty part keeps its place: {"1", "1.0000", "", "TF3"}
// gives four lines, the third of them empty.
QString lines(std::initializer_list<const char *> parts)
{
    QStringList out;
    for (const char *p : parts)
        out << QString::fromUtf8(p);
    return out.join(kCr);
}

// ---- the dialog setran -----------------------------------------------------------------------

TEST(SetranDialogTest, OpensInFactorModeWithItsStartingValues)
{
    editor::setran d;
    d.show();
    EXPECT_EQ(d.windowTitle(), QStringLiteral("設定微調值"));
    EXPECT_TRUE(d.byFactor->isChecked());
    EXPECT_TRUE(d.factor->isEnabled());
    EXPECT_FALSE(d.lower->isEnabled());
    EXPECT_FALSE(d.upper->isEnabled());
    EXPECT_EQ(d.factor->text(), QStringLiteral("1.0000"));
    EXPECT_EQ(d.lower->text(), QStringLiteral("0.8500"));
    EXPECT_EQ(d.upper->text(), QStringLiteral("1.1500"));
    EXPECT_EQ(d.lowVoltage->range->currentText(), QStringLiteral("3"));
    EXPECT_FALSE(d.lowVoltage->keepAbove100->isChecked());
    EXPECT_FALSE(d.lowVoltage->adjust100->isChecked());
    EXPECT_TRUE(d.lowVoltage->isEnabled());
    // The two modes exclude each other: drawing between bounds opens lower and upper and locks the
    // factor, and going back reverses that.
    d.byDraw->click();
    EXPECT_FALSE(d.factor->isEnabled());
    EXPECT_TRUE(d.lower->isEnabled());
    EXPECT_TRUE(d.upper->isEnabled());
    d.byFactor->click();
    EXPECT_TRUE(d.factor->isEnabled());
    EXPECT_FALSE(d.upper->isEnabled());
}

// One way of leaving the dialog: choose works the controls after show(), then the button with the
// object name in button is clicked. A cancelled case expects an empty tag.
struct DialogCase
{
    const char *name;
    std::function<void(editor::setran &)> choose;
    const char *button;
    QString tag;
};

// GoogleTest finds this overload by argument type and prints the case name in failure messages
// instead of the raw bytes of the struct.
void PrintTo(const DialogCase &c, std::ostream *os)
{
    *os << c.name;
}

class SetranAnswerTest : public ::testing::TestWithParam<DialogCase>
{
};

TEST_P(SetranAnswerTest, GivesTheTextOfTheChoices)
{
    editor::setran d;
    d.show();
    GetParam().choose(d);
    auto *b = d.findChild<QPushButton *>(QLatin1String(GetParam().button));
    ASSERT_NE(b, nullptr);
    b->click();
    EXPECT_EQ(d.Tag(), GetParam().tag);
    EXPECT_TRUE(d.isUnloaded());
}

// The answer has four lines: the mode (1 factor, 2 bounds), the factor or lower bound, the upper
// bound (empty in factor mode), and the low-voltage part. In that last part the first letter is F
// when keepAbove100 is checked, the second is T when adjust100 is checked, and the digit is the
// chosen range.
INSTANTIATE_TEST_SUITE_P(
    Choices, SetranAnswerTest,
    ::testing::Values(
        DialogCase{"AsOpened", [](editor::setran &) {}, "Command1", lines({"1", "1.0000", "", "TF3"})},
        DialogCase{"Factor",
                   [](editor::setran &d) {
                       d.factor->setText(QStringLiteral("1.0500"));
                       // The range list starts at 3, so index 2 is the 5 in "TF5".
                       d.lowVoltage->range->setCurrentIndex(2);
                   },
                   "Command1", lines({"1", "1.0500", "", "TF5"})},
        DialogCase{"Bounds",
                   [](editor::setran &d) {
                       // The lower bound is left alone here, so its starting 0.8500 has to appear
                       // in the answer.
                       d.byDraw->click();
                       d.upper->setText(QStringLiteral("1.2000"));
                       d.lowVoltage->keepAbove100->setChecked(true);
                       d.lowVoltage->adjust100->setChecked(true);
                       d.lowVoltage->range->setCurrentIndex(1);
                   },
                   "Command1", lines({"2", "0.8500", "1.2000", "FT4"})},
        DialogCase{"Cancelled", [](editor::setran &d) { d.factor->setText(QStringLiteral("2.0000")); }, "Command2", QString()}),
    [](const ::testing::TestParamInfo<DialogCase> &i) { return std::string(i.param.name); });

TEST(SetranDialogTest, EscapeAndTheCloseBoxCancel)
{
    {
        editor::setran d;
        d.show();
        d.factor->setText(QStringLiteral("2.0000"));
        auto *esc = d.findChild<QShortcut *>();
        ASSERT_NE(esc, nullptr);
        EXPECT_EQ(esc->key(), QKeySequence(Qt::Key_Escape));
        // The signal is emitted directly, because a real key press would reach the shortcut only
        // in an active window.
        emit esc->activated();
        EXPECT_TRUE(d.isUnloaded());
        EXPECT_EQ(d.Tag(), QString());
    }
    editor::setran d;
    d.show();
    d.close();
    EXPECT_EQ(d.Tag(), QString());
    // An empty answer does not parse as an adjustment, which is how a caller tells a cancel from a
    // choice.
    EXPECT_FALSE(editor::readAdjustmentText(d.Tag()));
}

TEST(SetranRxDialogTest, GivesTheLowVoltagePartAlone)
{
    editor::setran_rx d;
    d.show();
    EXPECT_EQ(d.windowTitle(), QStringLiteral("設定 絕緣電阻微調值"));
    d.lowVoltage->adjust100->setChecked(true);
    d.lowVoltage->range->setCurrentIndex(1);
    d.findChild<QPushButton *>(QStringLiteral("Command1"))->click();
    // Three characters without mode or numbers: the same low-voltage part that ends the answer of
    // the larger dialog, here with keepAbove100 off, adjust100 on and range 4.
    EXPECT_EQ(d.Tag(), QStringLiteral("TT4"));
    editor::setran_rx cancelled;
    cancelled.show();
    cancelled.findChild<QPushButton *>(QStringLiteral("Command2"))->click();
    EXPECT_EQ(cancelled.Tag(), QString());
}

// ---- the editor's setran -------------------------------------------------------------------

class EditSetranTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const editorTest::EditorCase c = editorTest::prepareEditorCase(folder);
        e = std::make_unique<editor::edit>(folder.path());
        e->setProperty("dbzfile", c.dbz);
        e->show();
        ASSERT_TRUE(e->isOpened());
        // Two breakers on the root and one on a panel below it, each with a 60 s reading.
        main = e->session().table(QStringLiteral("T_MAIN"));
        db::Table *oneline = e->session().table(QStringLiteral("ONELINE"));
        ASSERT_TRUE(oneline->appendValues({{QStringLiteral("id"), QStringLiteral("SUB_______")}, {QStringLiteral("id_priv"), root()},
                                           {QStringLiteral("id_type"), 2}, {QStringLiteral("ckt_no"), 9}}));
        addBreaker(QStringLiteral("B1________"), root(), 1);
        addBreaker(QStringLiteral("B2________"), root(), 2);
        addBreaker(QStringLiteral("B3________"), QStringLiteral("SUB_______"), 1);
        // The list shows the items of currentid, so the node is set before the fill. The mark is
        // cleared last because the tests read updated() to see what setran did.
        e->currentid = root();
        e->fillItemList();
        e->setUpdated(false);
    }
    void TearDown() override
    {
        // The editor goes before the globals are reset, and also before the fixture's scatter, to
        // which it may hold a pointer.
        e.reset();
        frame::resetGlobals();
    }
    QString root() const { return frame::globals().base_id; }
    // Writes one breaker as three rows that share eq_id, in T_MAIN, T_BK and T_BK2. A failed
    // ASSERT leaves this helper alone, and the calling SetUp goes on.
    void addBreaker(const QString &eqId, const QString &node, int order)
    {
        ASSERT_TRUE(main->appendValues({{QStringLiteral("id"), node}, {QStringLiteral("eq_id"), eqId},
                                        {QStringLiteral("ckt_no"), order}, {QStringLiteral("t_type"), 1}}));
        ASSERT_TRUE(e->session().table(QStringLiteral("T_BK"))->appendValues({{QStringLiteral("eq_id"), eqId}}));
        ASSERT_TRUE(e->session().table(QStringLiteral("T_BK2"))->appendValues(
            {{QStringLiteral("eq_id"), eqId}, {QStringLiteral("ua_60s_r2"), 10}, {QStringLiteral("t_v2_r"), 1}}));
    }
    // The 60 s reading of each breaker, in id order.
    QString readings()
    {
        db::RecordGuard keep(main);
        QStringList out;
        // T_BK2 is not searched: its current row follows that of T_MAIN, so moving main is enough
        // to read each breaker's own value.
        for (bool on = main->goTop(); on && !main->eof(); on = main->skip())
            out << QString::number(e->session().table(QStringLiteral("T_BK2"))->value(QStringLiteral("ua_60s_r2")).toDouble());
        return out.join(u',');
    }
    void answer(const QString &text)
    {
        // The text is captured by value, since the opener runs after answer() has returned. An
        // empty text acts as a cancelled dialog.
        e->screenOpener = [text](const QString &name, const QVariantMap &) -> std::optional<QString> {
            EXPECT_EQ(name, QStringLiteral("setran"));
            return text;
        };
    }

    hubTest::DataFolder folder;
    std::unique_ptr<editor::edit> e;
    db::Table *main = nullptr;
    editor::Scatter scatter{7};
};

// One scope of setran. Mode "1" takes the current tree node with the panels below it, mode "2" the
// rows selected in the item list.
struct ScopeCase
{
    const char *name;
    const char *mode;
    bool onSubPanel;          // scope 1 from the panel instead of the root
    QStringList selected;     // scope 2
    const char *readings;     // B1, B2, B3 after doubling
};

void PrintTo(const ScopeCase &c, std::ostream *os)
{
    *os << c.name;
}

// WithParamInterface adds the parameter without a second ::testing::Test base, which TestWithParam
// would bring in beside the one of EditSetranTest.
class EditSetranScopeTest : public EditSetranTest, public ::testing::WithParamInterface<ScopeCase>
{
};

TEST_P(EditSetranScopeTest, AdjustsTheItemsOfItsScopeAndKeepsTheItemRow)
{
    const ScopeCase &c = GetParam();
    e->scatter = &scatter;
    if (c.onSubPanel)
        e->currentid = QStringLiteral("SUB_______");
    for (const QString &id : c.selected)
        e->lv_eq->row(id)->setSelected(true);
    // setran has to visit other items' rows, so main is put on row 2 first and must stand there
    // again afterwards.
    ASSERT_TRUE(main->goTo(2));
    // Factor mode with factor 2 turns a reading of 10 into 20.
    answer(editor::adjustmentText(1, 2, 0, QStringLiteral("TF3")));
    e->setran(QLatin1String(c.mode));
    EXPECT_EQ(main->recno(), 2);
    EXPECT_EQ(readings().toStdString(), c.readings);
    // The mark is expected in all four cases, even with nothing selected in the list: answering
    // the dialog sets it, whether or not a reading changed.
    EXPECT_TRUE(e->updated());
    // The insulation follows the new reading: 1 kV over 20 μA.
    db::RecordGuard keep(main);
    ASSERT_TRUE(main->goTo(1));
    // Row 1 is B1, which is adjusted in TreeRoot alone. Elsewhere its r_cal is still the 0 it was
    // appended with, not the 100 that 1 kV over 10 μA would give.
    const double expected = QString::fromLatin1(c.readings).startsWith(u"20") ? 50 : 0;
    EXPECT_DOUBLE_EQ(e->session().table(QStringLiteral("T_BK2"))->value(QStringLiteral("r_cal")).toDouble(), expected);
}

INSTANTIATE_TEST_SUITE_P(Scopes, EditSetranScopeTest,
                         ::testing::Values(ScopeCase{"TreeRoot", "1", false, {}, "20,20,20"},
                                           ScopeCase{"TreePanel", "1", true, {}, "10,10,20"},
                                           ScopeCase{"ListSelection", "2", false, {QStringLiteral("B2________")}, "10,20,10"},
                                           ScopeCase{"ListNothingSelected", "2", false, {}, "10,10,10"}),
                         [](const ::testing::TestParamInfo<ScopeCase> &i) { return std::string(i.param.name); });

TEST_F(EditSetranTest, CancelChangesNothingAndLeavesTheEditorUnmarked)
{
    e->scatter = &scatter;
    answer(QString());
    e->setran(QStringLiteral("1"));
    EXPECT_EQ(readings(), QStringLiteral("10,10,10"));
    EXPECT_FALSE(e->updated());
}

TEST_F(EditSetranTest, TheRegisteredDialogsAnswerDrivesTheAdjustment)
{
    editor::registerAdjustScreens(frame::ScreenRegistry::instance());
    e->scatter = &scatter;
    bool answered = false;
    // Queued before setran is called, because the dialog is modal and the call does not return
    // until it closes. The timer fires inside the dialog's own event loop.
    QTimer::singleShot(0, [&] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *d = qobject_cast<editor::setran *>(w)) {
                d->byDraw->click();
                // Equal bounds leave the draw a single possible value, so the expected readings
                // are exact.
                d->lower->setText(QStringLiteral("1.0000"));
                d->upper->setText(QStringLiteral("1.0000"));
                d->findChild<QPushButton *>(QStringLiteral("Command1"))->click();
                answered = true;
            }
    });
    db::Table *bk2 = e->session().table(QStringLiteral("T_BK2"));
    ASSERT_TRUE(main->goTo(1));
    // Both readings start at 1, a value neither may keep, so the 20 and 10 found below must come
    // from the adjustment.
    ASSERT_TRUE(bk2->setValues({{QStringLiteral("ua_10s_r2"), 1}, {QStringLiteral("ua_30s_r2"), 1}}));
    e->setran(QStringLiteral("1"));
    EXPECT_TRUE(answered);
    EXPECT_TRUE(e->updated());
    ASSERT_TRUE(main->goTo(1));
    // Both bounds 1: the 10 s reading is twice the 60 s one, the 30 s reading equal to it.
    EXPECT_DOUBLE_EQ(bk2->value(QStringLiteral("ua_10s_r2")).toDouble(), 20);
    EXPECT_DOUBLE_EQ(bk2->value(QStringLiteral("ua_30s_r2")).toDouble(), 10);
    EXPECT_DOUBLE_EQ(bk2->value(QStringLiteral("ua_60s_r2")).toDouble(), 10);
}

TEST_F(EditSetranTest, TheTreesAndTheListsButtonsOpenTheDialog)
{
    QStringList opened;
    e->screenOpener = [&](const QString &name, const QVariantMap &) -> std::optional<QString> {
        opened << name;
        return QString();
    };
    // The tree and the item list each have a button of this name, reached through different
    // lookups. Both must ask for the same screen, and the empty reply must leave the editor
    // unmarked.
    e->button(QStringLiteral("CommandRandom"))->click();
    e->listButton(QStringLiteral("CommandRandom"))->click();
    EXPECT_EQ(opened, (QStringList{QStringLiteral("setran"), QStringLiteral("setran")}));
    EXPECT_FALSE(e->updated());
}

} // namespace
