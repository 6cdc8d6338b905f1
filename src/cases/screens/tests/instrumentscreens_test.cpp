/*
 * Checks the screen that maintains test instruments, its name dialog, and the dialog that ticks
 * the instruments used by a case. The widgets are driven as a user would, and the results are read
 * from the lists, from Tag() and from the equipment table of a temporary data folder.
 * InstrumentScreens supplies that folder; ChoiceDialog adds known instruments and a case file that
 * decides which kinds are offered. A choice travels as one text of joined instrument ids:
 * openChoice takes it in, and Tag() gives it back once the dialog is confirmed.
 */
#include "cases/screens/instrumentscreens.h"

#include "casecontent.h"
#include "hubfixtures.h"

#include "common/prompt.h"
#include "frame/globals.h"

#include <QComboBox>
#include <QHeaderView>
#include <QValidator>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

using namespace cases;

// Reads the first column in the order shown, so comparing the result checks the sorting as well as
// the content.
QStringList names(const QTreeWidget *list)
{
    QStringList out;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        out << list->topLevelItem(i)->text(0);
    return out;
}

// Gives the first row with this name, or null if there is none. The tests use the result directly,
// so they have to ask for a name that is listed.
QTreeWidgetItem *row(const QTreeWidget *list, const QString &name)
{
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        if (list->topLevelItem(i)->text(0) == name)
            return list->topLevelItem(i);
    return nullptr;
}

class InstrumentScreens : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(data.ok);
        frame::properties().TempDir = data.temp();
    }
    // Writes the row straight to the table and returns its generated id, which the choice tests
    // need to compose the texts they expect.
    QString add(const char *kind, const QString &name)
    {
        const QString id = common::newId();
        data.add(QStringLiteral("equipment"), {{"eq_id", db::Value(id)}, {"eq_type", db::Value(QString::fromLatin1(kind))},
                                               {"eq_name", db::Value(name)}});
        return id;
    }
    hubTest::DataFolder data;
};

// The list shows one kind at a time, and the row added, renamed and edited here must stay in the
// kind chosen when it was made. Counting rows in the table after each step shows that the change
// was stored and not just displayed.
TEST_F(InstrumentScreens, EquipmentAddsEditsRenamesAndDeletesInTheChosenKind)
{
    add("A", QStringLiteral("乙 電錶"));
    add("B", QStringLiteral("斷路器測試器"));
    equipment screen(data.path());
    // One answer is used up by each name dialog: the new name, then an empty text that must change
    // nothing, then the replacement. The names passed in are recorded too: empty for a new
    // instrument, the current name for an edit.
    QStringList answers = {QStringLiteral("甲 絕緣測試器"), QString(), QStringLiteral("丁")};
    QStringList asked;
    screen.nameEditor = [&](const QString &name) {
        asked << name;
        return answers.isEmpty() ? QString() : answers.takeFirst();
    };
    EXPECT_EQ(screen.kindList()->currentIndex(), 0);
    EXPECT_EQ(screen.kindList()->count(), 6);
    EXPECT_EQ(names(screen.list()), QStringList({QStringLiteral("乙 電錶")}));
    EXPECT_FALSE(screen.editButton()->isEnabled());

    // A new instrument takes the kind chosen at that moment.
    screen.kindList()->setCurrentIndex(2);
    EXPECT_TRUE(names(screen.list()).isEmpty());
    QTest::mouseClick(screen.addButton(), Qt::LeftButton);
    EXPECT_EQ(names(screen.list()), QStringList({QStringLiteral("甲 絕緣測試器")}));
    EXPECT_TRUE(screen.list()->topLevelItem(0)->isSelected());
    EXPECT_TRUE(screen.editButton()->isEnabled());
    // The third kind in the list, index 2, is stored as the letter C.
    EXPECT_EQ(data.count("equipment", "eq_type", "C"), 1);

    // An empty result of the name dialog keeps the name; a text replaces it.
    QTest::mouseClick(screen.editButton(), Qt::LeftButton);
    EXPECT_EQ(names(screen.list()), QStringList({QStringLiteral("甲 絕緣測試器")}));
    QTest::mouseClick(screen.editButton(), Qt::LeftButton);
    EXPECT_EQ(names(screen.list()), QStringList({QStringLiteral("丁")}));
    EXPECT_EQ(asked, QStringList({QString(), QStringLiteral("甲 絕緣測試器"), QStringLiteral("甲 絕緣測試器")}));
    EXPECT_EQ(data.count("equipment", "eq_name", QStringLiteral("丁")), 1);

    // An edit in place writes at once, the empty name too.
    screen.list()->topLevelItem(0)->setText(0, QString());
    // Still one row of this kind: the edit changed the record in place and neither added nor
    // removed one.
    EXPECT_EQ(data.count("equipment", "eq_type", "C"), 1);
    EXPECT_EQ(data.count("equipment", "eq_name", QString()), 1);

    screen.kindList()->setCurrentIndex(0);
    EXPECT_EQ(names(screen.list()), QStringList({QStringLiteral("乙 電錶")}));
}

// With rows in the list the question is asked even if none is selected, and Ok then deletes
// nothing. Cancel keeps the selected rows, and Ok removes exactly those, in the list and in the
// table. An empty list gets a notice instead of the question.
TEST_F(InstrumentScreens, EquipmentDeletesTheSelectedRowsAfterItsQuestion)
{
    add("A", QStringLiteral("一號"));
    add("A", QStringLiteral("二號"));
    add("A", QStringLiteral("三號"));
    equipment screen(data.path());
    screen.list()->clearSelection();
    {
        common::ScriptedPrompter prompts({common::Answer::Ok});
        screen.DeleteData();   // rows, none selected: the question, nothing deleted
        EXPECT_EQ(prompts.texts(), QStringList({QStringLiteral("確定要刪除已選取的檢驗儀器嗎？")}));
        EXPECT_EQ(screen.list()->topLevelItemCount(), 3);
    }
    row(screen.list(), QStringLiteral("一號"))->setSelected(true);
    row(screen.list(), QStringLiteral("三號"))->setSelected(true);
    {
        common::ScriptedPrompter prompts({common::Answer::Cancel});
        screen.DeleteData();
        EXPECT_EQ(screen.list()->topLevelItemCount(), 3);
    }
    {
        common::ScriptedPrompter prompts({common::Answer::Ok});
        screen.DeleteData();
    }
    EXPECT_EQ(names(screen.list()), QStringList({QStringLiteral("二號")}));
    EXPECT_EQ(data.count("equipment"), 1);
    // The last of the six kinds has no instruments here, so its list is empty.
    screen.kindList()->setCurrentIndex(5);
    common::ScriptedPrompter prompts;
    screen.DeleteData();
    EXPECT_EQ(prompts.texts(), QStringList({QStringLiteral("請先選取要刪除的檢驗儀器")}));
}

// The old name is handed over as a property before the dialog is shown. Confirming returns the
// text of the box, while Esc returns an empty text although the box still holds the old name; the
// equipment screen takes that empty text as no change.
TEST_F(InstrumentScreens, NameDialogReturnsItsTextOrNothing)
{
    eq_edit dialog;
    dialog.setProperty("name", QStringLiteral("舊名"));
    dialog.show();
    EXPECT_EQ(dialog.nameBox()->text(), QStringLiteral("舊名"));
    EXPECT_EQ(dialog.nameBox()->maxLength(), kInstrumentNameChars);
    dialog.nameBox()->setText(QStringLiteral("新名"));
    dialog.confirm();
    EXPECT_EQ(dialog.Tag(), QStringLiteral("新名"));
    eq_edit other;
    other.setProperty("name", QStringLiteral("舊名"));
    other.show();
    QTest::keyClick(other.nameBox(), Qt::Key_Escape);
    EXPECT_EQ(other.Tag(), QString());
}

// Instruments of the kinds A, B and D together with a case file that offers just A and B. D makes
// the difference visible between all instruments and those the dialog can show.
class ChoiceDialog : public InstrumentScreens
{
protected:
    void SetUp() override
    {
        InstrumentScreens::SetUp();
        a1 = add("A", QStringLiteral("A 一"));
        a2 = add("A", QStringLiteral("A 二"));
        b1 = add("B", QStringLiteral("B 一"));
        d1 = add("D", QStringLiteral("D 一"));
        dbz = data.path() + QStringLiteral("_C00000001_P00000001.dbz");
        const base::Status st = casesTest::writeCaseContent(dbz, {{11, 1, 21}}, data.temp() + QStringLiteral("m/"));
        ASSERT_TRUE(st.ok()) << st.error().toStdString();
    }
    QPushButton *button(prj_eq_sel &d, const char *name) { return d.button(QLatin1String(name)); }
    QString a1, a2, b1, d1, dbz;
};

// Ticks are kept per instrument while the kind changes. Command_all and Command_none act on the
// kind shown: with B shown they add and remove b1, while a2 from kind A stays chosen.
TEST_F(ChoiceDialog, OffersTheCaseKindsAndKeepsTheTicks)
{
    prj_eq_sel dialog(data.path());
    dialog.openChoice(QString(), dbz);
    ASSERT_EQ(dialog.kindList()->count(), 2);
    EXPECT_TRUE(dialog.kindList()->itemText(0).startsWith('A'));
    EXPECT_TRUE(dialog.kindList()->itemText(1).startsWith('B'));
    EXPECT_EQ(names(dialog.list()), QStringList({QStringLiteral("A 一"), QStringLiteral("A 二")}));
    EXPECT_EQ(dialog.list()->topLevelItem(0)->checkState(0), Qt::Unchecked);

    row(dialog.list(), QStringLiteral("A 一"))->setCheckState(0, Qt::Checked);
    row(dialog.list(), QStringLiteral("A 二"))->setCheckState(0, Qt::Checked);
    row(dialog.list(), QStringLiteral("A 一"))->setCheckState(0, Qt::Unchecked);
    EXPECT_EQ(dialog.choice().text(), a2);
    dialog.kindList()->setCurrentIndex(1);
    QTest::mouseClick(button(dialog, "Command_all"), Qt::LeftButton);
    // b1 comes before a2 although it was ticked later, so the text does not follow the order of
    // ticking.
    EXPECT_EQ(dialog.choice().text(), b1 + a2);
    QTest::mouseClick(button(dialog, "Command_none"), Qt::LeftButton);
    EXPECT_EQ(dialog.choice().text(), a2);
    dialog.kindList()->setCurrentIndex(0);
    EXPECT_EQ(row(dialog.list(), QStringLiteral("A 二"))->checkState(0), Qt::Checked);
    // A default button would be pressed by Enter, so none of them may be one.
    for (const char *b : {"Command_all", "Command_none", "Command_ok", "Command_useall", "Command_cancel"})
        EXPECT_FALSE(button(dialog, b)->isDefault()) << b;
    QTest::mouseClick(button(dialog, "Command_ok"), Qt::LeftButton);
    EXPECT_EQ(dialog.Tag(), a2);
}

// An empty text stands for all instruments, so unticking the last one needs a confirmation. Cancel
// leaves the dialog open with Tag() still "CANCEL"; Ok returns the empty text.
TEST_F(ChoiceDialog, AnEmptiedChoiceAsksTheUseAllQuestion)
{
    prj_eq_sel dialog(data.path());
    dialog.openChoice(a1, dbz);
    EXPECT_EQ(row(dialog.list(), QStringLiteral("A 一"))->checkState(0), Qt::Checked);
    row(dialog.list(), QStringLiteral("A 一"))->setCheckState(0, Qt::Unchecked);
    {
        common::ScriptedPrompter prompts({common::Answer::Cancel});
        dialog.confirm();
        EXPECT_EQ(prompts.texts(), QStringList({useAllInstrumentsQuestion()}));
        EXPECT_EQ(dialog.Tag(), QStringLiteral("CANCEL"));   // still open
    }
    common::ScriptedPrompter prompts({common::Answer::Ok});
    dialog.confirm();
    EXPECT_EQ(dialog.Tag(), QString());
}

struct OpeningCase
{
    const char *name;
    const char *given;      // "<a1>" and the like stand for the ids
    // False passes the path of another case file, for which the dialog offers no kinds.
    bool withFile;
    const char *action;     // ok, cancel, useall
    const char *result;
};

class ChoiceOpenings : public ChoiceDialog, public ::testing::WithParamInterface<OpeningCase>
{
protected:
    // The ids are generated in SetUp, after the parameter table has been built, so the table holds
    // placeholders that are filled in here. "<a1><b1>" becomes the two ids joined; other text such
    // as "_X00000009" stays as it is.
    QString ids(QString s) const
    {
        return s.replace("<a1>", a1).replace("<a2>", a2).replace("<b1>", b1).replace("<d1>", d1);
    }
};

TEST_P(ChoiceOpenings, ReturnWhatTheCaseRowGetsBack)
{
    const OpeningCase &c = GetParam();
    prj_eq_sel dialog(data.path());
    dialog.openChoice(ids(QString::fromLatin1(c.given)), c.withFile ? dbz : data.path() + "_C00000009_P00000009.dbz");
    EXPECT_EQ(dialog.kindList()->count(), c.withFile ? 2 : 0);
    // Ok is ready for every case, so that a question asked on confirming an empty choice does not
    // stop the test.
    common::ScriptedPrompter prompts({common::Answer::Ok});
    const QString action = QString::fromLatin1(c.action);
    // Any word other than ok and useall ends in pressing Esc.
    if (action == "ok")
        dialog.confirm();
    else if (action == "useall")
        dialog.useAll();
    else
        QTest::keyClick(dialog.list(), Qt::Key_Escape);
    EXPECT_EQ(dialog.Tag(), ids(QString::fromLatin1(c.result)));
}

// The star is replaced by the ids of all four instruments, D included, whether or not kinds are
// offered. Without kinds any other text comes back untouched, even with an id that is not in the
// table.
const OpeningCase kOpenings[] = {
    {"StarTicksEveryInstrument", "*", true, "ok", "<a1><a2><b1><d1>"},
    {"StarWithoutKindsStillExpands", "*", false, "ok", "<a1><a2><b1><d1>"},
    {"EmptyStaysEmpty", "", true, "ok", ""},
    {"NoKindsReturnsTheTextUnchanged", "<d1>_X00000009", false, "ok", "<d1>_X00000009"},
    {"UseAllGivesTheEmptyText", "<a1><b1>", true, "useall", ""},
    {"EscCancels", "<a1>", true, "esc", "CANCEL"},
};

INSTANTIATE_TEST_SUITE_P(Cases, ChoiceOpenings, ::testing::ValuesIn(kOpenings),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace

namespace {

// The rows are added out of order and must appear sorted; each click on the header turns the order
// round. The screen has to be shown first so that the header has a size to click on.
TEST_F(InstrumentScreens, HeaderTurnsTheOrderAndTheEditorTakesTheFieldWidth)
{
    add("A", QStringLiteral("乙"));
    add("A", QStringLiteral("甲"));
    add("A", QStringLiteral("A1"));
    equipment screen(data.path());
    screen.show();
    EXPECT_EQ(names(screen.list()), QStringList({"A1", QStringLiteral("乙"), QStringLiteral("甲")}));
    // The header receives its mouse events through its viewport. The point lies near the left
    // edge, within the first column.
    QTest::mouseClick(screen.list()->header()->viewport(), Qt::LeftButton, {}, QPoint(10, 5));
    EXPECT_EQ(names(screen.list()), QStringList({QStringLiteral("甲"), QStringLiteral("乙"), "A1"}));
    QTest::mouseClick(screen.list()->header()->viewport(), Qt::LeftButton, {}, QPoint(10, 5));
    EXPECT_EQ(names(screen.list()), QStringList({"A1", QStringLiteral("乙"), QStringLiteral("甲")}));

    // The in-place editor refuses what eq_name cannot hold.
    screen.list()->editItem(screen.list()->topLevelItem(0), 0);
    auto *box = screen.list()->findChild<QLineEdit *>();
    ASSERT_NE(box, nullptr);
    // As many Chinese characters as the limit allows must be accepted, and a single letter more
    // must be Invalid. With Invalid the line edit refuses the keystroke at once, where
    // Intermediate would let it in.
    QString wide(kInstrumentNameChars, QChar(0x6E2C));
    int pos = 0;
    ASSERT_NE(box->validator(), nullptr);
    EXPECT_EQ(box->validator()->validate(wide, pos), QValidator::Acceptable);
    QString wider = wide + QLatin1Char('a');
    EXPECT_EQ(box->validator()->validate(wider, pos), QValidator::Invalid);
}

} // namespace
