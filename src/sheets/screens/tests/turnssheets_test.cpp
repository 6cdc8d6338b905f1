/*
 * Drives the turns-ratio sheet (item type 19) and the thermal-image sheet (type 23) inside a real
 * editor opened on a temporary case, and checks the result in tables, controls, picture files and
 * rendered pages. The fixtures build on one another: the first opens the case and types into
 * controls, the next adds pictures and their boxes, the last copies the layouts and renders
 * previews. A test calls open() before touching a control, because that call adds the item and
 * creates the screen that the lookups search. The item id and the reply given to the box editor
 * are shared fixture state, read at the moment of use, so tests change them between steps.
 */
#include "sheets/screens/turnssheets.h"

#include "editorcase.h"
#include "hubfixtures.h"

#include "common/clipboard.h"
#include "common/commonfunctions.h"
#include "common/images.h"
#include "common/lookups.h"
#include "common/reportchoice.h"
#include "designer/designdocument.h"
#include "expr/expression.h"
#include "report/layout.h"
#include "report/painter.h"
#include "report/renderer.h"
#include "common/prompt.h"
#include "common/recordid.h"
#include "common/tablehelpers.h"
#include "db/table.h"
#include "editor/screens/edit.h"
#include "editor/screens/testdata.h"
#include "editor/turnsrules.h"
#include "sheets/turnsthermal.h"
#include "frame/globals.h"
#include "setup/updsystem.h"
#include "ui/boundcontrols.h"
#include "ui/mirelcheckbox.h"
#include "ui/mirelcombobox.h"
#include "ui/mireleditbox.h"
#include "ui/mireltextbox.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <vector>

namespace {

using editor::SheetPage;

// A case open in an editor with one item of a type, and the test-data screen on it carrying the
// turns-ratio and thermal blocks.
class TurnsSheetTest : public ::testing::Test
{
protected:
    // The folders and sheet blocks must be in place before a screen is built on the case. A fatal
    // assertion here makes gtest skip the test body but still run TearDown.
    void SetUp() override
    {
        frame::resetProperties();
        const editorTest::EditorCase c = editorTest::prepareEditorCase(folder);
        frame::properties().TablesDir = folder.path();
        frame::properties().ReportsDir = reports.path();
        editor::clearSheetBlocks();
        sheets::registerTurnsSheets();
        e = new editor::edit(folder.path());
        e->setProperty("dbzfile", c.dbz);
        // Requests from the editor to open another screen are answered at once with an empty
        // string, so no test waits on a second window.
        e->screenOpener = [](const QString &, const QVariantMap &) -> std::optional<QString> { return QString(); };
        e->show();
        ASSERT_TRUE(e->isOpened());
    }
    void TearDown() override
    {
        // The screen keeps a pointer to the editor in mainform, so it goes first. Either pointer
        // may still be null when setup stopped early, which delete accepts.
        delete screen;
        delete e;
        editor::clearSheetBlocks();
        frame::resetGlobals();
        frame::resetProperties();
    }
    // Returns the editor's live table, not a copy, so reads through it see what the screen has
    // just written.
    db::Table &table(const QString &name) { return *e->session().table(name); }
    // Adds one item of the given type to the editor's current node and shows it. reportMode goes
    // to projects.i_rpt_type, where 2 locks most boxes; selRepHi goes to system.sel_rep_hi, where
    // 1 gives the short thermal sheet and 2 the detailed one. Both are written before the screen
    // exists, so that it comes up in that state.
    void open(int type, int reportMode = 1, int selRepHi = 1)
    {
        ASSERT_TRUE(table(QStringLiteral("system")).setValue(QStringLiteral("sel_rep_hi"), selRepHi));
        ASSERT_TRUE(table(QStringLiteral("projects")).setValue(QStringLiteral("i_rpt_type"), reportMode));
        id = common::newId();
        ASSERT_TRUE(table(QStringLiteral("T_MAIN")).appendValues({{QStringLiteral("id"), e->currentid}, {QStringLiteral("eq_id"), id},
                                                                  {QStringLiteral("ckt_no"), 1}, {QStringLiteral("t_type"), type},
                                                                  {QStringLiteral("eq_no"), QStringLiteral("TR1")},
                                                                  {QStringLiteral("prj_id"), e->prj_id}}));
        // The detail tables get a row holding just the item id; the other fields start without a
        // value, which is what the tests on blank grades and empty boxes start from.
        for (const QString &d : common::detailTablesOf(type))
            ASSERT_TRUE(table(d).appendValues({{QStringLiteral("eq_id"), id}}));
        showItem();
    }
    // The screen opened on the item id, as the editor's list opens it.
    void showItem()
    {
        // The list is refilled first, since a row for a freshly added or pasted item is not there
        // yet. Selecting a row from code does not emit Qt's click signal, so ItemClick is called
        // by hand.
        e->fillItemList();
        QTreeWidgetItem *r = e->lv_eq->row(id);
        ASSERT_NE(r, nullptr);
        e->lv_eq->setCurrentItem(r);
        r->setSelected(true);
        e->ItemClick(r);
        // Overwrites the pointer without deleting the old screen; a test that shows an item a
        // second time deletes the first screen beforehand. mainform and eq_id are set before
        // show(), which needs to know what to display.
        screen = new editor::edit_data();
        screen->mainform = e;
        screen->setProperty("eq_id", id);
        // Stands in for the picture box editor. It notes the request and returns whatever boxReply
        // holds at that moment, so a test can give a different answer for each click.
        screen->screenOpener = [this](const QString &name, const QVariantMap &args) -> std::optional<QString> {
            asked.append({name, args});
            return boxReply;
        };
        screen->show();
        QApplication::processEvents();
    }
    // Returns the inner page when the active page has a stack of them, as the thermal page does
    // with its short and detailed sheets, and otherwise the page itself. Control names such as
    // time_sec and eqs occur on both thermal sheets, so a search from the whole screen could find
    // the hidden one.
    QWidget *sheet() const
    {
        const SheetPage p = screen->activePage();
        QStackedWidget *inner = screen->innerFrame(p);
        return inner ? inner->currentWidget() : screen->page(p);
    }
    // Looks the control up afresh on the sheet now in front, so the same name may give another
    // widget after a Refresh that switches sheets. W must match the widget's real class or a base
    // of it; a failed lookup is reported with the name.
    template<class W = QLineEdit>
    W *control(const QString &name) const
    {
        W *w = sheet()->findChild<W *>(name);
        EXPECT_NE(w, nullptr) << name.toStdString();
        return w;
    }
    // Types as the user does; a grade box takes the keys themselves, so that its own case rule acts.
    void type(const QString &name, const QString &text)
    {
        QWidget *w = control<QWidget>(name);
        if (auto *grade = qobject_cast<ui::Mireltextbox_gdib *>(w)) {
            // The old value has to be taken before clear(), or it would be blank too. The result
            // of validate() is dropped on purpose, because a refused grade is an expected outcome
            // in one of the tests.
            grade->oldvalue = grade->value();
            grade->clear();
            QTest::keyClicks(grade, text);
            (void)grade->validate();
            return;
        }
        ui::enterBoundText(w, text);
    }
    // These three readers take the stored field, not the text in the box. Trimming keeps padding
    // blanks out of the comparison.
    QString trx(const char *field) { return table(QStringLiteral("T_TRX")).value(QLatin1String(field)).toString().trimmed(); }
    double trxNumber(const char *field) { return table(QStringLiteral("T_TRX")).value(QLatin1String(field)).toDouble(); }
    QString hi(const char *field) { return table(QStringLiteral("T_HI")).value(QLatin1String(field)).toString().trimmed(); }
    // A delta secondary and tap 1 at 22.8 kV over 220 ~ 380 V.
    void fillFirstTap()
    {
        chooseConnection(QStringLiteral("cn_t2"), QStringLiteral("△"));
        type(QStringLiteral("tap1_kv"), QStringLiteral("22.8"));
        type(QStringLiteral("tap1_v"), QStringLiteral("220"));
        type(QStringLiteral("tap1_v2"), QStringLiteral("380"));
    }
    // Setting the index from code does not emit the signal of a user's choice, so validate() is
    // what carries the entry into the table and starts the recalculation. An empty entry leaves
    // the box without a connection.
    void chooseConnection(const QString &name, const QString &entry)
    {
        auto *c = control<ui::Mirelcombobox>(name);
        c->setFocus();
        c->setCurrentIndex(c->findText(entry));
        ASSERT_TRUE(c->validate());
    }

    // Test members are destroyed after TearDown, so the folders outlive the editor and screen that
    // have files open in them.
    hubTest::DataFolder folder;
    QTemporaryDir reports;
    QString id;
    editor::edit *e = nullptr;
    editor::edit_data *screen = nullptr;
    // The default "*" acts as closing the box editor without confirming, which leaves the stored
    // list alone. An empty string is different: it confirms an empty list and so removes the
    // boxes.
    std::optional<QString> boxReply = QStringLiteral("*");
    QList<std::pair<QString, QVariantMap>> asked;
};

// ---- turns ratio ----------------------------------------------------------------------------

TEST_F(TurnsSheetTest, TapEntriesRecomputeThatTapWithTheLargerLowVoltage)
{
    // The prompter is never handed to the screen, yet it receives its messages and answers its
    // file dialogs. It is therefore created before open() and must live until the last check.
    common::ScriptedPrompter sink;
    open(19);
    ASSERT_EQ(screen->activePage(), SheetPage::Trx);
    fillFirstTap();
    // 22.8 kV over the larger low voltage is 22800 / 380 = 60.0, as a delta secondary adds no
    // factor. Taking 220 V instead would give about 103.6.
    EXPECT_DOUBLE_EQ(trxNumber("tap1_rv"), 60.0);
    EXPECT_EQ(control(QStringLiteral("tap1_rv"))->text(), QStringLiteral("60.000"));
    type(QStringLiteral("tap1_t1"), QStringLiteral("60.6"));
    // The deviation is in percent of the computed ratio: (60.6 - 60.0) / 60.0 * 100 = 1.0. That is
    // within the limit, so the blank grade becomes G.
    EXPECT_DOUBLE_EQ(trxNumber("tap1_i1"), 1.0);
    EXPECT_EQ(trx("tap1_s"), QStringLiteral("G"));
    // Other taps stay untouched; their empty boxes show blank, but the second column of taps 3 to 5 shows zeros.
    EXPECT_EQ(control(QStringLiteral("tap2_rv"))->text(), QString());
    EXPECT_EQ(control(QStringLiteral("tap2_t2"))->text(), QString());
    EXPECT_EQ(control(QStringLiteral("tap3_t2"))->text(), QStringLiteral("0.000"));
    EXPECT_EQ(control(QStringLiteral("tap3_i2"))->text(), QStringLiteral("0.000"));
    EXPECT_TRUE(e->updated());
}

TEST_F(TurnsSheetTest, SecondaryConnectionRecomputesEveryTapKeepingSetGrades)
{
    common::ScriptedPrompter sink;
    open(19);
    chooseConnection(QStringLiteral("cn_t2"), QStringLiteral("△"));
    for (const char *tap : {"tap1_", "tap2_"}) {
        // No second low voltage is entered here, so the single 380 V is the divisor: 11400 / 380 =
        // 30 while the secondary is delta.
        type(QLatin1String(tap) + QStringLiteral("kv"), QStringLiteral("11.4"));
        type(QLatin1String(tap) + QStringLiteral("v"), QStringLiteral("380"));
    }
    // A grade set by hand must survive the recalculation that the change of connection below
    // starts for both taps.
    type(QStringLiteral("tap2_s"), QStringLiteral("D"));
    chooseConnection(QStringLiteral("cn_t2"), QStringLiteral("Ｙ"));
    // A star secondary multiplies the voltage ratio by 1.732, so 30 becomes 51.96. The entry
    // chosen above is a full-width letter, and an ordinary Y would not be found in the list.
    const double expected = 11400.0 / 380.0 * 1.732;
    EXPECT_NEAR(trxNumber("tap1_rv"), expected, 0.001);
    EXPECT_NEAR(trxNumber("tap2_rv"), expected, 0.001);
    EXPECT_EQ(trx("tap2_s"), QStringLiteral("D"));
    // Without a connection there is no ratio: the stored number falls to 0, the grade that was
    // filled in automatically is cleared, and the box shows blank instead of a zero.
    chooseConnection(QStringLiteral("cn_t2"), QString());
    EXPECT_DOUBLE_EQ(trxNumber("tap1_rv"), 0.0);
    EXPECT_EQ(trx("tap1_s"), QString());
    EXPECT_EQ(control(QStringLiteral("tap1_rv"))->text(), QString());
}

TEST_F(TurnsSheetTest, GradesOfTheFirstTwoTapsAreCheckedTheOthersTakeAnyCharacter)
{
    common::ScriptedPrompter sink;
    open(19);
    // The lower-case g is turned into G on the first tap. X is refused on the second with a
    // message and the field stays blank, while the third tap stores g exactly as typed.
    type(QStringLiteral("tap1_s"), QStringLiteral("g"));
    EXPECT_EQ(trx("tap1_s"), QStringLiteral("G"));
    type(QStringLiteral("tap2_s"), QStringLiteral("X"));
    EXPECT_EQ(trx("tap2_s"), QString());
    EXPECT_TRUE(sink.texts().contains(ui::Mireltextbox_gdib::gradeMessage()));
    type(QStringLiteral("tap3_s"), QStringLiteral("g"));
    EXPECT_EQ(trx("tap3_s"), QStringLiteral("g"));
    // ClickFocus keeps the grade out of the Tab order but still lets the mouse reach it. The
    // computed ratio takes no focus at all.
    EXPECT_EQ(control(QStringLiteral("tap1_s"))->focusPolicy(), Qt::ClickFocus);
    EXPECT_EQ(control(QStringLiteral("tap1_rv"))->focusPolicy(), Qt::NoFocus);
}

TEST_F(TurnsSheetTest, WindingRowSetsItsGradeOnlyFromBlank)
{
    common::ScriptedPrompter sink;
    open(19);
    // h1_h2 and x1_x2 share the grade h1_h2_s, so a value in either one fills it with G when it is
    // blank. The h2_h3 row has its own grade and must not move.
    type(QStringLiteral("x1_x2"), QStringLiteral("1.5"));
    EXPECT_EQ(trx("h1_h2_s"), QStringLiteral("G"));
    EXPECT_EQ(trx("h2_h3_s"), QString());
    type(QStringLiteral("h1_h2_s"), QStringLiteral("D"));
    type(QStringLiteral("h1_h2"), QStringLiteral("3"));
    EXPECT_EQ(trx("h1_h2_s"), QStringLiteral("D"));
    // With both values of the row emptied the grade goes blank, even though D had been set by
    // hand.
    type(QStringLiteral("h1_h2"), QString());
    type(QStringLiteral("x1_x2"), QString());
    EXPECT_EQ(trx("h1_h2_s"), QString());
}

TEST_F(TurnsSheetTest, CustomLayoutTickSelectsTheFirstCopyAndEnablesTheList)
{
    common::ScriptedPrompter sink;
    open(19);
    auto *tick = control<QCheckBox>(QStringLiteral("use_crpt"));
    auto *list = control<QComboBox>(QStringLiteral("crpt_no"));
    EXPECT_FALSE(list->isEnabled());
    tick->click();
    db::Table &m = table(QStringLiteral("T_MAIN"));
    // crpt_no counts from 1 while the list counts from 0, so the first entry, C2-1, is stored as 1
    // and index 3 further down as 4.
    EXPECT_EQ(int(m.value(QStringLiteral("crpt_no")).toDouble()), 1);
    EXPECT_TRUE(list->isEnabled());
    EXPECT_EQ(list->currentText(), QStringLiteral("C2-1"));
    list->setCurrentIndex(3);
    // setCurrentIndex() alone does not emit activated(), the signal a user's choice sends, so it
    // is sent by hand to get the number stored.
    emit list->activated(3);
    EXPECT_EQ(int(m.value(QStringLiteral("crpt_no")).toDouble()), 4);
    tick->click();
    // Taking the tick off disables the list but leaves the chosen number in the record.
    EXPECT_FALSE(list->isEnabled());
    EXPECT_EQ(int(m.value(QStringLiteral("crpt_no")).toDouble()), 4);
}

TEST_F(TurnsSheetTest, PowerCompanyModeLocksBoxesButNotTheRemarksAndTheTick)
{
    common::ScriptedPrompter sink;
    // The second argument is the report mode; 2 is the one that makes the entry boxes, grade and
    // connection list read-only. The remarks stay open to typing and the tick stays enabled.
    open(19, 2);
    for (const char *name : {"tap1_kv", "tap1_t1", "h1_h2", "tap3_s", "oil_temp", "bt_cn1"})
        EXPECT_TRUE(control(QLatin1String(name))->isReadOnly()) << name;
    EXPECT_TRUE(control<ui::Mireltextbox_gdib>(QStringLiteral("tap1_s"))->isReadOnly());
    EXPECT_TRUE(control<ui::Mirelcombobox>(QStringLiteral("cn_t2"))->isReadOnly());
    EXPECT_FALSE(control<QPlainTextEdit>(QStringLiteral("tap_rmk"))->isReadOnly());
    EXPECT_TRUE(control<QCheckBox>(QStringLiteral("use_crpt"))->isEnabled());
}

// ---- thermal image --------------------------------------------------------------------------

class ThermalSheetTest : public TurnsSheetTest
{
protected:
    // Writes a small one-colour JPEG into the test's own folder and returns its path. The format
    // is named outright, so the suffix in the file name does not decide it.
    QString picture(const QString &name, QColor colour = Qt::white)
    {
        QImage image(64, 48, QImage::Format_RGB32);
        image.fill(colour);
        const QString path = pictures.filePath(name);
        EXPECT_TRUE(image.save(path, "JPG"));
        return path;
    }
    QPushButton *button(const char *name) { return control<QPushButton>(QLatin1String(name)); }
    // The prefix that ties the temporary picture files to one item: project id followed by item
    // id, the same joining the layouts use in their picture expression. It follows the fixture's
    // id, so after a paste it means the new item once id is changed.
    QString key() const { return e->prj_id.trimmed() + id; }
    // A black picture chosen for the thermal or the visible box, with one red box drawn on it;
    // the chosen file's path.
    QString chooseWithBox(common::ScriptedPrompter &sink, bool thermal, const QString &name)
    {
        // The answer to the file dialog is queued before the click, because the dialog is asked
        // for during it. In the box list 255 is red, with the red part in the lowest byte.
        const QString chosen = picture(name, Qt::black);
        sink.addChoice({chosen});
        button(thermal ? "btn_choose_0" : "btn_choose_1")->click();
        boxReply = QStringLiteral("4,4,20,20,255,3");
        button(thermal ? "btn_boxes_0" : "btn_boxes_1")->click();
        return chosen;
    }
    // Visibility is asked relative to the sheet, so the answer depends on the label and its
    // parents up to there and not on whether the outer windows are showing.
    bool shown(const char *label) { return control<QLabel>(QLatin1String(label))->isVisibleTo(sheet()); }
    QTemporaryDir pictures;
};

TEST_F(ThermalSheetTest, PictureChosenKeptInTheItemAndItsCopiesFollowTheChoice)
{
    common::ScriptedPrompter sink;
    open(23);
    EXPECT_TRUE(button("btn_choose_0")->isEnabled());
    EXPECT_TRUE(button("btn_choose_1")->isEnabled());
    // With no picture in the item there is nothing to clear or to draw boxes on, so those buttons
    // stay off while choosing is possible. The ending _0 belongs to the thermal picture and _1 to
    // the visible one.
    EXPECT_FALSE(button("btn_clear_0")->isEnabled());
    EXPECT_FALSE(button("btn_boxes_1")->isEnabled());

    const QString first = picture(QStringLiteral("first.jpg"));
    sink.addChoice({first});
    button("btn_choose_0")->click();
    EXPECT_EQ(hi("img_h_src"), first);
    QFile f(first);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The record holds the file's bytes unchanged, not a re-encoded image. This is what lets the
    // picture come back after its source file is gone.
    EXPECT_EQ(table(QStringLiteral("T_HI")).value(QStringLiteral("img_h")).toBinary(), f.readAll());
    f.close();
    EXPECT_TRUE(sink.choices().at(0).filter.contains(QStringLiteral("*.jpg")));
    // The file names depend on the key, the letter and the source path. A is the thermal set shown
    // on the sheet and AX the copy handed to the box editor; picture is the plain copy and boxed
    // the one with boxes drawn in.
    const common::HiImgFiles a = common::hiImgFiles(key(), QStringLiteral("A"), first);
    EXPECT_TRUE(QFile::exists(a.picture));
    EXPECT_TRUE(shown("picture_h"));
    EXPECT_TRUE(button("btn_clear_0")->isEnabled());
    EXPECT_FALSE(button("btn_clear_1")->isEnabled());

    // Boxes: closing the editor keeps the list, confirming stores it and the boxed copy shows.
    button("btn_boxes_0")->click();
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked.at(0).first, QStringLiteral("edit_pic"));
    EXPECT_EQ(asked.at(0).second.value(QStringLiteral("picfile")).toString(), common::hiImgFiles(key(), QStringLiteral("AX"), first).picture);
    // boxReply is still "*" here, so the request was made but nothing was stored.
    EXPECT_EQ(hi("img_h_box"), QString());
    boxReply = QStringLiteral("2,2,10,10,255,2");
    button("btn_boxes_0")->click();
    EXPECT_EQ(hi("img_h_box"), QStringLiteral("2,2,10,10,255,2"));
    EXPECT_TRUE(QFile::exists(a.boxed));
    EXPECT_EQ(control<QLabel>(QStringLiteral("picture_h"))->property("shownFile").toString(), a.boxed);

    // A new picture drops the old copies and keeps the boxes.
    const QString second = picture(QStringLiteral("second.jpeg"), Qt::black);
    sink.addChoice({second});
    button("btn_choose_0")->click();
    EXPECT_FALSE(QFile::exists(a.picture));
    EXPECT_FALSE(QFile::exists(common::hiImgFiles(key(), QStringLiteral("AX"), first).picture));
    EXPECT_EQ(hi("img_h_box"), QStringLiteral("2,2,10,10,255,2"));
    const common::HiImgFiles a2 = common::hiImgFiles(key(), QStringLiteral("A"), second);
    EXPECT_TRUE(QFile::exists(a2.picture));
    QImage boxed(a2.boxed);
    ASSERT_FALSE(boxed.isNull());
    // Point (2, 6) lies on the left edge of the box that starts at 2,2. The picture is black so
    // that red 255 can come from nothing but the drawn box; on a white one the check would pass
    // without it.
    EXPECT_EQ(QColor(boxed.pixel(2, 6)).red(), 255);   // the box drawn on the new (black) picture
    button("btn_boxes_0")->click();
    EXPECT_EQ(asked.last().second.value(QStringLiteral("picfile")).toString(), common::hiImgFiles(key(), QStringLiteral("AX"), second).picture);

    // An empty confirmed list removes every box.
    boxReply = QString();
    button("btn_boxes_0")->click();
    EXPECT_EQ(hi("img_h_box"), QString());

    // The source deleted, the picture still shows from the stored bytes after the copies are gone.
    ASSERT_TRUE(QFile::remove(second));
    // The second argument chooses the set of copies: true for the thermal picture, false for the
    // visible one.
    ASSERT_TRUE(sheets::removeHiCopies(key(), true, second).ok());
    screen->Refresh();
    EXPECT_TRUE(shown("picture_h"));

    // Clearing removes picture, path, boxes and copies.
    button("btn_clear_0")->click();
    EXPECT_EQ(hi("img_h_src"), QString());
    EXPECT_TRUE(table(QStringLiteral("T_HI")).value(QStringLiteral("img_h")).toBinary().isEmpty());
    EXPECT_FALSE(QFile::exists(a2.picture));
    EXPECT_FALSE(shown("picture_h"));
    EXPECT_FALSE(button("btn_boxes_0")->isEnabled());
    // The whole sequence has to run without a message; any that came up are printed with the
    // failure.
    EXPECT_TRUE(sink.texts().isEmpty()) << sink.texts().join(QLatin1Char('|')).toStdString();
}

TEST_F(ThermalSheetTest, UnreadablePictureIsRefusedAndTheOldOneKept)
{
    common::ScriptedPrompter sink;
    open(23);
    const QString good = picture(QStringLiteral("good.jpg"));
    sink.addChoice({good});
    button("btn_choose_1")->click();
    // The visible picture uses the fields without _h. Boxes and equipment name are written
    // straight to the table: the first to show that a refused file leaves them alone, the second
    // because the message quotes it.
    ASSERT_TRUE(table(QStringLiteral("T_HI")).setValue(QStringLiteral("img_box"), QStringLiteral("1,1,4,4,0,1")));
    ASSERT_TRUE(table(QStringLiteral("T_HI")).setValue(QStringLiteral("eqs"), QStringLiteral("主盤")));
    const QString bad = pictures.filePath(QStringLiteral("bad.jpg"));
    QFile f(bad);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("no picture here");
    f.close();
    sink.addChoice({bad});
    button("btn_choose_1")->click();
    EXPECT_EQ(sink.texts(), QStringList{id + QStringLiteral(" 項目的熱影像圖檔有無法處理!\n主盤\n") + bad});
    EXPECT_EQ(hi("img_src"), good);
    EXPECT_EQ(hi("img_box"), QStringLiteral("1,1,4,4,0,1"));
    // A cancelled dialog changes nothing.
    e->setUpdated(false);
    sink.addChoice({});
    button("btn_choose_1")->click();
    EXPECT_EQ(hi("img_src"), good);
    EXPECT_FALSE(e->updated());
}

TEST_F(ThermalSheetTest, DetailedSheetShowsLoadRatiosSecondsAndTheAnalysisText)
{
    // Setting 2 brings up the detailed sheet as inner page 2.
    common::ScriptedPrompter sink;
    open(23, 1, 2);
    ASSERT_EQ(screen->activeInner(), 2);
    EXPECT_TRUE(control<QPlainTextEdit>(QStringLiteral("desc_img_a"))->isVisibleTo(sheet()));
    type(QStringLiteral("at"), QStringLiteral("150"));
    type(QStringLiteral("lds_a"), QStringLiteral("75"));
    // The ratio is the load as a percentage of the rating, 75 / 150 * 100 = 50.0, padded to five
    // characters, hence the leading blank. ratio_b stays empty because its load was not entered.
    EXPECT_EQ(control(QStringLiteral("ratio_a"))->text(), QStringLiteral(" 50.0"));
    EXPECT_EQ(control(QStringLiteral("ratio_b"))->text(), QString());
    type(QStringLiteral("time_sec"), QStringLiteral("5"));
    // Seconds are padded to two digits when the detailed sheet is filled again, so 5 reads 05. The
    // short sheet shows the same stored value as 5, as checked at the end.
    screen->Refresh();
    EXPECT_EQ(control(QStringLiteral("time_sec"))->text(), QStringLiteral("05"));
    EXPECT_EQ(control(QStringLiteral("ratio_a"))->text(), QStringLiteral(" 50.0"));
    // The ratio is never stored.
    EXPECT_LT(table(QStringLiteral("T_HI")).fieldIndex(QStringLiteral("ratio_a")), 0);

    // Temperatures run the judgement rule.
    type(QStringLiteral("temp_a"), QStringLiteral("95"));
    type(QStringLiteral("temp_b"), QStringLiteral("40"));
    // The expected texts come from calling the rule directly with the same part and temperatures,
    // the two not entered being 0. The assertion on changed makes sure that the rule really
    // produced something to compare.
    const editor::ThermalTexts expected = editor::thermalTexts(hi("test_parta"), 95, 40, 0, 0);
    ASSERT_TRUE(expected.changed);
    {
        EXPECT_EQ(hi("result"), expected.result.trimmed());
        EXPECT_EQ(control<QPlainTextEdit>(QStringLiteral("desc_img_a"))->toPlainText().trimmed(), expected.analysis.trimmed());
    }

    // The setting back to the short sheet hides the analysis text without clearing it.
    const QString analysis = hi("desc_img_a");
    ASSERT_TRUE(table(QStringLiteral("system")).setValue(QStringLiteral("sel_rep_hi"), 1));
    screen->Refresh();
    ASSERT_EQ(screen->activeInner(), 1);
    // sheet() now returns the short page, so this finds that page's own box of the same name,
    // which is hidden there.
    EXPECT_FALSE(control<QPlainTextEdit>(QStringLiteral("desc_img_a"))->isVisibleTo(sheet()));
    EXPECT_EQ(hi("desc_img_a"), analysis);
    EXPECT_EQ(control(QStringLiteral("time_sec"))->text(), QStringLiteral("5"));
}

// One row of the locking matrix for report mode 2. name becomes part of the gtest name, so it may
// hold only letters, digits and underscores.
struct ModeTwoCase
{
    const char *name;
    int selRepHi;
    std::vector<const char *> editable;
    std::vector<const char *> locked;
};

// The fixture chain already derives from ::testing::Test, so only the parameter interface is
// added; TestWithParam would bring in a second Test base.
class ThermalModeTwoTest : public ThermalSheetTest, public ::testing::WithParamInterface<ModeTwoCase>
{
protected:
    // Whether the control takes no typing; nullopt for a control that is no box, list or memo.
    std::optional<bool> readOnly(const QString &name)
    {
        QWidget *w = control<QWidget>(name);
        if (auto *box = qobject_cast<QLineEdit *>(w))
            return box->isReadOnly();
        if (auto *combo = qobject_cast<ui::Mirelcombobox *>(w))
            return combo->isReadOnly();
        if (auto *memo = qobject_cast<QPlainTextEdit *>(w))
            return memo->isReadOnly();
        // nullopt equals neither true nor false, so a name that leads to some other kind of widget
        // fails in both loops of the test.
        return std::nullopt;
    }
};

TEST_P(ThermalModeTwoTest, PowerCompanyModeFollowsTheMatrix)
{
    common::ScriptedPrompter sink;
    open(23, 2, GetParam().selRepHi);
    for (const char *name : GetParam().editable)
        EXPECT_EQ(readOnly(QLatin1String(name)), std::optional<bool>(false)) << name;
    for (const char *name : GetParam().locked)
        EXPECT_EQ(readOnly(QLatin1String(name)), std::optional<bool>(true)) << name;
    // Choosing pictures stays possible in this mode on both sheets, although other entries are
    // locked.
    EXPECT_TRUE(button("btn_choose_0")->isEnabled());
    EXPECT_TRUE(button("btn_choose_1")->isEnabled());
}

INSTANTIATE_TEST_SUITE_P(
    Sheets, ThermalModeTwoTest,
    ::testing::Values(ModeTwoCase{"Short", 1,
                                  {"temp", "eqs", "location_x", "area", "time_min", "time_sec", "temp_x", "remark", "result",
                                   "desc_img", "suggest"},
                                  {"distance", "co_worker", "tester"}},
                      ModeTwoCase{"Detailed", 2,
                                  {"form_no", "form_no_p", "eqs", "time_sec", "voltage", "at", "lds_a", "wire_sizeb", "temp_c",
                                   "obj_fr_n", "result", "detect_io", "suggest", "desc_img"},
                                  {"test_parta", "co_worker", "place", "ratio_a", "desc_img_a"}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(ThermalSheetTest, PicturesOutliveTheirFilesThroughSaveReopeningAndCopy)
{
    common::ScriptedPrompter sink;
    open(23);
    const QString chosen = chooseWithBox(sink, true, QStringLiteral("site.jpg"));
    const QByteArray bytes = table(QStringLiteral("T_HI")).value(QStringLiteral("img_h")).toBinary();
    ASSERT_FALSE(bytes.isEmpty());
    // Source file and temporary copies are both removed, so after the save the stored bytes are
    // the one place the picture can come from.
    ASSERT_TRUE(QFile::remove(chosen));
    ASSERT_TRUE(screen->FileSave());
    ASSERT_TRUE(sheets::removeHiCopies(key(), true, chosen).ok());

    // The case opened again in a new editor.
    const QString dbz = e->property("dbzfile").toString();
    // The screen goes before the editor it points to, and its pointer is nulled so that TearDown
    // does not delete it again if a later assertion stops the test.
    delete screen;
    screen = nullptr;
    delete e;
    e = new editor::edit(folder.path());
    e->setProperty("dbzfile", dbz);
    e->show();
    ASSERT_TRUE(e->isOpened());
    db::Table &m = table(QStringLiteral("T_MAIN"));
    // Leaves T_MAIN on the item's record, because the lines below read the node id from the
    // current record. That node must be made current before the item list is filled for it.
    for (bool on = m.goTop(); on && !m.eof(); on = m.skip())
        if (m.value(QStringLiteral("eq_id")).toString().trimmed() == id)
            break;
    if (QTreeWidgetItem *n = e->oneline->node(m.value(QStringLiteral("id")).toString().trimmed()))
        e->oneline->setCurrentItem(n);
    e->NodeClick(m.value(QStringLiteral("id")).toString().trimmed());
    showItem();
    EXPECT_EQ(table(QStringLiteral("T_HI")).value(QStringLiteral("img_h")).toBinary(), bytes);
    EXPECT_EQ(hi("img_h_box"), QStringLiteral("4,4,20,20,255,3"));
    EXPECT_TRUE(shown("picture_h"));
    EXPECT_TRUE(QFile::exists(common::hiImgFiles(key(), QStringLiteral("A"), chosen).boxed));

    // A copy as new shows the same picture from files of its own.
    screen->cmd_copy_new();
    // The screen has moved on to the new item while the fixture's id still names the old one.
    // key() would therefore give the original's files, so the copy's prefix is put together by
    // hand below.
    const QString copy = screen->eq_id;
    ASSERT_NE(copy, id);
    EXPECT_TRUE(shown("picture_h"));
    const common::HiImgFiles own = common::hiImgFiles(e->prj_id.trimmed() + copy, QStringLiteral("A"), chosen);
    EXPECT_TRUE(QFile::exists(own.picture));
    EXPECT_TRUE(QFile::exists(own.boxed));
    EXPECT_EQ(control<QLabel>(QStringLiteral("picture_h"))->property("shownFile").toString(), own.boxed);
    EXPECT_TRUE(sink.texts().isEmpty()) << sink.texts().join(QLatin1Char('|')).toStdString();
}

TEST_F(ThermalSheetTest, PastedCopyCarriesThePicturesAndShowsThemFromItsOwnFiles)
{
    common::ScriptedPrompter sink;
    open(23);
    const QString chosen = chooseWithBox(sink, false, QStringLiteral("clip.jpg"));
    const QByteArray bytes = table(QStringLiteral("T_HI")).value(QStringLiteral("img")).toBinary();
    ASSERT_TRUE(QFile::remove(chosen));
    ASSERT_TRUE(common::CopyToClipboard(e->session(), common::ClipItems, id).ok());
    // The pasted item goes under the project given here and gets its id from makeId, so it cannot
    // share an id, or picture files, with the original.
    common::PasteTarget who;
    who.prjId = e->prj_id;
    who.makeId = common::newId;
    const base::Result<QString> pasted = common::AppendFromClipboard(e->session(), e->currentid, common::ClipItems, who);
    ASSERT_TRUE(pasted.ok()) << pasted.error().toStdString();
    ASSERT_NE(pasted.value(), id);
    delete screen;
    screen = nullptr;
    // Both showItem() and key() work from id, so it has to be switched before the item is shown.
    // The old screen is deleted above because showItem() replaces the pointer.
    id = pasted.value();
    showItem();
    EXPECT_EQ(table(QStringLiteral("T_HI")).value(QStringLiteral("img")).toBinary(), bytes);
    EXPECT_EQ(hi("img_box"), QStringLiteral("4,4,20,20,255,3"));
    EXPECT_TRUE(shown("picture"));
    EXPECT_TRUE(QFile::exists(common::hiImgFiles(key(), QStringLiteral("B"), chosen).boxed));
    EXPECT_TRUE(sink.texts().isEmpty()) << sink.texts().join(QLatin1Char('|')).toStdString();
}

// ---- layouts --------------------------------------------------------------------------------

// The item previewed from the editor with the shipped layouts, rendered by the report engine.
class SheetLayoutTest : public ThermalSheetTest
{
protected:
    void SetUp() override
    {
        // The base setup comes first: it creates the editor that the preview hook is set on and
        // points ReportsDir at the temporary folder.
        ThermalSheetTest::SetUp();
        // The registry is global to the process while SetUp runs for each test, so a static
        // initialiser registers the report functions once.
        static const bool registered = [] {
            expr::Registry &r = expr::Registry::global();
            common::registerCommonFunctions(r);
            common::registerLookupFunctions(r);
            common::registerImageFunctions(r);
            common::registerReportChoiceFunctions(r);
            return true;
        }();
        (void)registered;
        // The layouts are copied into the temporary folder, so that user copies and files saved by
        // the designer are written there and not among the shipped ones.
        for (const char *name : {"c2", "j1", "j1-1"})
            ASSERT_TRUE(QFile::copy(QStringLiteral(RE50_SOURCE_DIR "/layouts/reports/%1.layout").arg(QLatin1String(name)),
                                    reports.filePath(QLatin1String(name) + QStringLiteral(".layout"))));
        // Replaces the preview window. The path is noted before loading, so paths counts attempts,
        // and the render result is kept for the checks. A load or render error goes back to the
        // editor as a failed status.
        e->previewRunner = [this](const editor::PreviewRun &run) -> base::Status {
            paths << run.layoutPath;
            report::Layout layout;
            QString error;
            if (!report::Layout::load(run.layoutPath, &layout, &error))
                return base::fail(error);
            rendered = report::render(layout, *run.data, run.options);
            return rendered.ok() ? base::ok() : base::fail(rendered.message);
        };
    }
    // Texts are joined with a bar, so a search matches within one printed piece of text and does
    // not run across two neighbours.
    QString pageText() const
    {
        QStringList texts;
        for (const report::Page &p : rendered.document.pages)
            for (const report::Primitive &item : p.items)
                if (item.kind == report::Primitive::Kind::Text)
                    texts << item.text;
        return texts.join(QLatin1Char('|'));
    }
    // Pictures come in page and drawing order, which the thermal test relies on: the thermal
    // picture first, then the visible one. An item without a picture has a negative index and is
    // left out.
    QList<QImage> pageImages() const
    {
        QList<QImage> images;
        for (const report::Page &p : rendered.document.pages)
            for (const report::Primitive &item : p.items)
                if (item.kind == report::Primitive::Kind::Image && item.image >= 0)
                    images << rendered.document.images.at(item.image);
        return images;
    }
    QStringList paths;
    report::RenderResult rendered;
};

TEST_F(SheetLayoutTest, TurnsRatioItemPrintsItsTapsAndWindingsAndItsUserCopy)
{
    common::ScriptedPrompter sink;
    open(19);
    fillFirstTap();
    type(QStringLiteral("tap1_t1"), QStringLiteral("60.6"));
    type(QStringLiteral("x1_x2"), QStringLiteral("1.25"));
    screen->cmd_preview();
    ASSERT_EQ(paths.size(), 1) << sink.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(QFileInfo(paths.at(0)).fileName(), QStringLiteral("c2.layout"));
    ASSERT_EQ(rendered.pageCount, 1);
    EXPECT_TRUE(rendered.warnings.isEmpty()) << rendered.warnings.join(QLatin1Char('|')).toStdString();
    const QString text = pageText();
    for (const char *expected : {"C2", "TAP5", "60", "60.6", "220 ~ 380", "1.25", "mΩ", "△"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected;

    // The user copy is made from the layout and prints in its place.
    control<QCheckBox>(QStringLiteral("use_crpt"))->click();
    auto *list = control<QComboBox>(QStringLiteral("crpt_no"));
    // Index 2 is user copy 3, so the second preview must take c2-3.layout and print that number in
    // its form title, written with a full-width dash.
    list->setCurrentIndex(2);
    emit list->activated(2);
    screen->cmd_preview();
    ASSERT_EQ(paths.size(), 2);
    EXPECT_EQ(QFileInfo(paths.at(1)).fileName(), QStringLiteral("c2-3.layout"));
    EXPECT_TRUE(pageText().contains(QStringLiteral("C2－3")));
}

// One thermal sheet with its layout file name, without suffix, and in onlyHere a text that tells
// its print from the other sheet's.
struct ThermalLayoutCase
{
    const char *name;
    int selRepHi;
    const char *layout;
    const char *onlyHere;
};

class ThermalLayoutTest : public SheetLayoutTest, public ::testing::WithParamInterface<ThermalLayoutCase>
{
};

TEST_P(ThermalLayoutTest, PrintsBothPicturesWithTheirBoxesFromTheStoredBytes)
{
    common::ScriptedPrompter sink;
    open(23, 1, GetParam().selRepHi);
    const QString thermal = picture(QStringLiteral("thermal.jpg"), Qt::black);
    const QString visible = picture(QStringLiteral("visible.jpg"), Qt::black);
    sink.addChoice({thermal});
    button("btn_choose_0")->click();
    sink.addChoice({visible});
    button("btn_choose_1")->click();
    // The boxes differ in colour, 255 being red and 65280 green, so that swapped pictures or box
    // lists would show up in the pixel checks.
    boxReply = QStringLiteral("4,4,20,20,255,3");
    button("btn_boxes_0")->click();
    boxReply = QStringLiteral("4,4,20,20,65280,3");
    button("btn_boxes_1")->click();
    type(QStringLiteral("eqs"), QStringLiteral("主變壓器"));
    if (GetParam().selRepHi == 2) {
        type(QStringLiteral("at"), QStringLiteral("150"));
        // 75 against a rating of 150 prints as " 50.0", the text the detailed case looks for. The
        // short sheet has no such boxes to fill.
        type(QStringLiteral("lds_b"), QStringLiteral("75"));
    }
    // The chosen files and every temporary copy gone: the print makes its own from the item.
    ASSERT_TRUE(QFile::remove(thermal));
    ASSERT_TRUE(QFile::remove(visible));
    ASSERT_TRUE(sheets::removeHiCopies(key(), true, thermal).ok());
    ASSERT_TRUE(sheets::removeHiCopies(key(), false, visible).ok());
    screen->cmd_preview();
    ASSERT_EQ(paths.size(), 1) << sink.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(QFileInfo(paths.at(0)).fileName(), QLatin1String(GetParam().layout) + QStringLiteral(".layout"));
    EXPECT_TRUE(rendered.warnings.isEmpty()) << rendered.warnings.join(QLatin1Char('|')).toStdString();
    const QString text = pageText();
    EXPECT_TRUE(text.contains(QStringLiteral("主變壓器")));
    EXPECT_TRUE(text.contains(QString::fromUtf8(GetParam().onlyHere))) << text.toStdString();
    const QList<QImage> images = pageImages();
    ASSERT_EQ(images.size(), 2);
    // Point (4, 10) is on the left edge of the box starting at 4,4. Both pictures are black, so
    // the colour found there comes from the box.
    EXPECT_EQ(QColor(images.at(0).pixel(4, 10)).red(), 255);    // the thermal box in red
    EXPECT_EQ(QColor(images.at(1).pixel(4, 10)).green(), 255);  // the visible box in green
    // The copies were deleted above, so this file shows that the preview made them again.
    EXPECT_TRUE(QFile::exists(common::hiImgFiles(key(), QStringLiteral("A"), thermal).boxed));
}

INSTANTIATE_TEST_SUITE_P(Sheets, ThermalLayoutTest,
                         ::testing::Values(ThermalLayoutCase{"Short", 1, "j1", "異常位置"},
                                           ThermalLayoutCase{"Detailed", 2, "j1-1", " 50.0"}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(SheetLayoutTest, LayoutsOpenAndSaveInTheDesignerUnchangedAndPrintToPdf)
{
    // Each layout is opened and saved under a second name, and both files are loaded and compared
    // as layouts, so a difference in mere file formatting would not count.
    for (const char *name : {"c2", "j1", "j1-1"}) {
        const QString path = reports.filePath(QLatin1String(name) + QStringLiteral(".layout"));
        designer::DesignDocument doc;
        QString error;
        ASSERT_TRUE(doc.open(path, &error)) << error.toStdString();
        const QString again = reports.filePath(QLatin1String(name) + QStringLiteral("-again.layout"));
        ASSERT_TRUE(doc.saveAs(again, &error)) << error.toStdString();
        report::Layout first;
        report::Layout second;
        ASSERT_TRUE(report::Layout::load(path, &first, &error));
        ASSERT_TRUE(report::Layout::load(again, &second, &error));
        EXPECT_TRUE(first == second) << name;
        // The expression is compared as text, so it must match the layouts exactly. Both thermal
        // layouts hold it once; the turns-ratio layout has no picture and gives 0.
        EXPECT_EQ(first.findByExpression(QStringLiteral("SetHiImg(alltrim(prj_id) + alltrim(eq_id), 'A', T_HI.img_h_src, T_HI.img_h, T_HI.img_h_box)")).size(),
                  QLatin1String(name) == QLatin1String("c2") ? 0 : 1);
        ASSERT_NE(first.titleObject(), nullptr);
    }
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "pdftotext is not installed";
    common::ScriptedPrompter sink;
    open(19);
    type(QStringLiteral("tap2_kv"), QStringLiteral("11.4"));
    screen->cmd_preview();
    ASSERT_EQ(paths.size(), 1);
    const QString pdf = reports.filePath(QStringLiteral("c2.pdf"));
    ASSERT_TRUE(report::writePdf(rendered.document, pdf).ok());
    QProcess p;
    // The last argument, a dash, sends the text to standard output, where it is read below;
    // -layout keeps words placed as on the page.
    p.start(QStandardPaths::findExecutable(QStringLiteral("pdftotext")), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    ASSERT_TRUE(p.waitForFinished(60000));
    const QString text = QString::fromUtf8(p.readAllStandardOutput());
    EXPECT_TRUE(text.contains(QStringLiteral("變壓器匝比,線圈電阻檢測記錄"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("11.4"))) << text.toStdString();
}

} // namespace
