/*
 * Runs the manager screen over a data folder of its own and checks the lists shown, the stored
 * tables and the files that result. The fixture replaces the screen's date and its way of opening
 * other screens, so a test can record a request and answer for the screen that was asked for; the
 * first-case test opens the real editor instead. A typical test adds rows, searches, presses a
 * button through click() and compares the lists, the texts caught by a ScriptedPrompter and the
 * counts in the tables. User rights come from process-wide globals, which TearDown() resets.
 */
#include "cases/casecommands.h"
#include "cases/casefilestore.h"
#include "cases/customerconditions.h"
#include "cases/screens/prjmgr.h"
#include "editor/screens/edit.h"

#include "screenfolder.h"
#include "hubfixtures.h"
#include "legacyfolder.h"

#include "common/messages.h"
#include "common/tablehelpers.h"
#include "frame/globals.h"
#include "frame/screens/screenregistry.h"
#include "setup/updsystem.h"
#include "ui/mireloptiongroup.h"
#include "ui/mireltextbox.h"

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QFileInfo>
#include <QHeaderView>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QStyle>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

using hubTest::DataFolder;

// A screen over a data folder of its own, with the screens it opens recorded and answered.
class PrjmgrTest : public ::testing::Test
{
protected:
    // The folder is prepared before the screen is built, because the constructor already needs its
    // tables, as the missing-table test shows.
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(hubTest::prepareScreenFolder(folder));
        screen = std::make_unique<cases::prjmgr>(folder.path());
        // A fixed date makes new case numbers predictable: December 2025 is month 12 of year 114
        // in the Taiwanese calendar, so the first new case is 114120001 and the next 114120002.
        screen->today = [] { return QDate(2025, 12, 15); };
        // Each request is recorded, then answered by the handler registered under its name.
        // Without a handler a modal screen gives an empty string, as if it had been cancelled, and
        // a modeless one gives nullopt. The map is looked up on each call, so a test can add or
        // replace handlers at any time.
        screen->screenOpener = [this](const QString &name, const QVariantMap &args, bool modal) -> std::optional<QString> {
            opened << name;
            lastArgs = args;
            if (answers.contains(name))
                return answers.value(name)(args);
            return modal ? std::optional<QString>(QString()) : std::nullopt;
        };
    }
    // The screen goes first, while the globals and the folder it was built on are still in place.
    // The reset keeps rights changed by one test from reaching the next.
    void TearDown() override
    {
        screen.reset();
        frame::resetGlobals();
    }

    // Qt ignores click() on a disabled button, so that case has to fail here and not in some later
    // comparison. The assertions end this helper but not the test that called it.
    void click(const char *button)
    {
        QPushButton *b = screen->button(QLatin1String(button));
        ASSERT_NE(b, nullptr) << button;
        ASSERT_TRUE(b->isEnabled()) << button;
        b->click();
    }
    // Reads the rows from top to bottom, so a comparison with the result checks the order as well.
    QStringList customerNumbers() const
    {
        QStringList out;
        for (int i = 0; i < screen->lv_cust->topLevelItemCount(); ++i)
            out << screen->lv_cust->topLevelItem(i)->text(0);
        return out;
    }
    QStringList caseNumbers() const
    {
        QStringList out;
        for (int i = 0; i < screen->lv->topLevelItemCount(); ++i)
            out << screen->lv->topLevelItem(i)->text(0);
        return out;
    }
    // The customer editor: saving a new customer appends its row and returns its id.
    void editorAddsCustomer(const QString &no, const QString &name)
    {
        // The number and name are copied because the handler runs later, when a button is pressed.
        // An empty cust_id means a new customer; a call with an id adds nothing and returns an
        // empty text.
        answers[QStringLiteral("cust_edit")] = [this, no, name](const QVariantMap &args) {
            return args.value(QStringLiteral("cust_id")).toString().isEmpty() ? folder.addCustomer(no, name) : QString();
        };
    }

    DataFolder folder;
    std::unique_ptr<cases::prjmgr> screen;
    QStringList opened;
    // Holds the arguments of the latest request; those of earlier ones are overwritten.
    QVariantMap lastArgs;
    // Keyed by screen name. A handler receives the arguments of the call and returns what the
    // screen itself would hand back.
    QHash<QString, std::function<QString(const QVariantMap &)>> answers;
};

// Opening runs no search, so no customer is current and no case can be added yet.
TEST_F(PrjmgrTest, OpensEmptyAndSearchesByTheBoxes)
{
    folder.addCustomer(QStringLiteral("A1"), QStringLiteral("台北"));
    folder.addCustomer(QStringLiteral("BA1"), QStringLiteral("台中"));
    folder.addCustomer(QStringLiteral("A10"), QStringLiteral("高雄"), 1);
    EXPECT_EQ(screen->lv_cust->topLevelItemCount(), 0);
    EXPECT_TRUE(screen->countText().isEmpty());
    EXPECT_EQ(screen->toolbarcontrolstring, QStringLiteral("DP3|RST"));
    EXPECT_EQ(screen->c_type->currentText(), QStringLiteral("未解約"));
    EXPECT_FALSE(screen->button(QStringLiteral("BtnAddPrj"))->isEnabled());

    struct Step { const char *no; int state; QStringList expected; };
    // State 0 is the customers not cancelled, 1 the cancelled ones and 2 both. The number matches
    // from its start: A1 finds A1 and the cancelled A10 but not BA1. Z finds nobody, which must
    // bring the count to 0, leave no current customer and disable the button.
    const Step steps[] = {
        {"", 0, {"A1", "BA1"}}, {"A1", 0, {"A1"}}, {"A1", 2, {"A1", "A10"}}, {"A1", 1, {"A10"}}, {"Z", 2, {}}};
    for (const Step &s : steps) {
        screen->cust_no->setText(QString::fromUtf8(s.no));
        // setCurrentIndex() does not emit activated(), which Qt sends when the user chooses, so
        // the signal follows by hand.
        screen->c_type->setCurrentIndex(s.state);
        emit screen->c_type->activated(s.state);   // the user's choice re-runs the search
        EXPECT_EQ(customerNumbers(), s.expected) << s.no << " " << s.state;
        EXPECT_EQ(screen->countText(), QString::number(s.expected.size()));
        EXPECT_EQ(screen->currentCustId().isEmpty(), s.expected.isEmpty());
        EXPECT_EQ(screen->button(QStringLiteral("BtnAddPrj"))->isEnabled(), !s.expected.isEmpty());
    }
}

// Goes from an empty list to the editor without a search: the new customer becomes the current
// one, and the new case the current case, so each button has something to act on.
TEST_F(PrjmgrTest, NewCustomerNewCaseAndTheEditorsPathAndCaption)
{
    editorAddsCustomer(QStringLiteral("N1"), QStringLiteral("新客戶"));
    click("Command_AddCust");
    ASSERT_EQ(customerNumbers(), QStringList{QStringLiteral("N1")});
    EXPECT_TRUE(screen->countText().isEmpty());  // the count is not changed
    const QString cust = screen->currentCustId();
    ASSERT_FALSE(cust.isEmpty());

    QList<common::Answer> none;
    common::ScriptedPrompter sink(none);
    click("BtnAddPrj");
    EXPECT_TRUE(sink.texts().isEmpty());          // no source case: no file, nothing said
    ASSERT_EQ(caseNumbers(), QStringList{QStringLiteral("114120001")});
    EXPECT_FALSE(screen->prj_id.isEmpty());
    // The id held by the screen and the current record of the projects table must name the same
    // case after it is added.
    EXPECT_EQ(cases::fieldText(*screen->projects(), QStringLiteral("prj_id")), screen->prj_id);

    click("BtnEditPrj");
    EXPECT_EQ(opened.last(), QStringLiteral("edit"));
    const QString path = lastArgs.value(QStringLiteral("dbzfile")).toString();
    // The file name is the customer id followed by the case id, in upper case, directly in the
    // data folder.
    EXPECT_EQ(path, folder.path() + (cust + screen->prj_id).toUpper() + QStringLiteral(".DBZ"));
    EXPECT_EQ(lastArgs.value(QStringLiteral("caption")).toString(), QStringLiteral("114120001  ( 新客戶 )"));

    // A second case copies the first (its file is missing: the copy has the identity members).
    click("BtnAddPrj");
    EXPECT_EQ(sink.texts(), QStringList{QStringLiteral("檢測資料 轉入完成.")});
    // The copy takes the next number of the month and does not share the number of its source.
    EXPECT_EQ(caseNumbers(), (QStringList{QStringLiteral("114120001"), QStringLiteral("114120002")}));
    EXPECT_TRUE(QFileInfo::exists(screen->currentCaseFile()));
}

// The customer has a case and an events row. The case blocks the deletion, while the events row
// does not and has to disappear together with the customer.
TEST_F(PrjmgrTest, DeleteCustomerRefusedWhileItHasCasesThenDeletedWithThem)
{
    const QString cust = folder.addCustomer(QStringLiteral("D1"), QStringLiteral("刪除戶"));
    folder.addCase(cust, QStringLiteral("114010001"), QStringLiteral("定檢"));
    folder.add(QStringLiteral("events"), {{QStringLiteral("id"), common::newId()}, {QStringLiteral("cust_id"), cust}});
    click("Command_search");
    ASSERT_EQ(caseNumbers(), QStringList{QStringLiteral("114010001")});

    // The texts are checked by their place: the refusal, the question about the case, the question
    // about the customer and the hint that nothing is selected.
    common::ScriptedPrompter sink({common::Answer::Ok, common::Answer::Ok, common::Answer::Ok});
    screen->DeleteData();
    EXPECT_EQ(sink.texts().value(0), QStringLiteral("此客戶已有檢測案件，請先刪所有檢測案件後，才能刪除此客戶資料。"));
    click("BtnDelPrj");
    EXPECT_EQ(sink.texts().value(1), QStringLiteral("確定要刪除 [114010001  定檢] 案件資料嗎 ?"));
    EXPECT_TRUE(caseNumbers().isEmpty());
    // The last case is gone, so the edit button has nothing to open.
    EXPECT_FALSE(screen->button(QStringLiteral("BtnEditPrj"))->isEnabled());
    screen->DeleteData();
    EXPECT_EQ(sink.texts().value(2), QStringLiteral("確定要刪除 [D1  刪除戶] 客戶及其相關資料嗎 ?"));
    EXPECT_TRUE(customerNumbers().isEmpty());
    EXPECT_EQ(folder.count(QStringLiteral("customer"), QStringLiteral("cust_id"), cust), 0);
    // A row left behind in events would carry the id of a customer that no longer exists.
    EXPECT_EQ(folder.count(QStringLiteral("events"), QStringLiteral("cust_id"), cust), 0);
    // The deleted customer was the last row, so this call finds nothing to delete and ends with a
    // hint.
    screen->DeleteData();
    EXPECT_EQ(sink.texts().value(3), QStringLiteral("請先選取要刪除的項目"));
}

// Deleting a customer concerns several tables, so a refusal has to leave them all as they were:
// the check row must survive along with the customer.
TEST_F(PrjmgrTest, RefusedDeleteOfAHeldCustomerChangesNothing)
{
    const QString cust = folder.addCustomer(QStringLiteral("H1"), QStringLiteral("鎖定戶"));
    folder.add(QStringLiteral("check"), {{QStringLiteral("id"), common::newId()}, {QStringLiteral("cust_id"), cust}});
    db::Table &held = folder.table(QStringLiteral("customer"));
    ASSERT_TRUE(held.goTop());
    // Locks the record through the test's own session, as another open window would. Reading is
    // not blocked, so the search below still lists the customer.
    ASSERT_TRUE(held.store().lockRecord(held.recno()));
    click("Command_search");

    common::ScriptedPrompter sink({common::Answer::Ok});
    screen->DeleteData();
    // The question comes first and the lock shows up after the Ok, so confirming is no promise
    // that the customer goes.
    EXPECT_EQ(sink.texts(), (QStringList{QStringLiteral("確定要刪除 [H1  鎖定戶] 客戶及其相關資料嗎 ?"),
                                         QStringLiteral("請先關閉已開啟其他的視窗.")}));
    EXPECT_EQ(customerNumbers(), QStringList{QStringLiteral("H1")});
    EXPECT_EQ(folder.count(QStringLiteral("customer"), QStringLiteral("cust_id"), cust), 1);
    EXPECT_EQ(folder.count(QStringLiteral("check"), QStringLiteral("cust_id"), cust), 1);
    // The lock was taken through this table, so it is given back through it.
    held.store().unlockRecord(held.recno());
}

// A pasted case gets a number of the current month, 114120001 in place of 114010001, keeps its
// t_item and has its file under the id of the target customer.
TEST_F(PrjmgrTest, CopyAndPasteACaseToAnotherCustomer)
{
    const QString a = folder.addCustomer(QStringLiteral("A"), QStringLiteral("甲"));
    const QString b = folder.addCustomer(QStringLiteral("B"), QStringLiteral("乙"));
    folder.addCase(a, QStringLiteral("114010001"), QStringLiteral("竣工"));
    click("Command_search");
    // Nothing has been copied yet, so there is nothing to paste.
    EXPECT_FALSE(screen->button(QStringLiteral("command_paste_test"))->isEnabled());
    click("command_copy_test");
    // The copied case must outlive the change of the current customer, or it could only be pasted
    // where it came from.
    screen->ItemClick(screen->lv_cust->topLevelItem(1));
    ASSERT_EQ(screen->currentCustId(), b);
    common::ScriptedPrompter sink;
    click("command_paste_test");
    EXPECT_EQ(sink.texts(), QStringList{QStringLiteral("檢測資料 轉入完成.")});
    EXPECT_EQ(caseNumbers(), QStringList{QStringLiteral("114120001")});
    EXPECT_EQ(screen->lv->currentItem()->text(1), QStringLiteral("竣工"));
    EXPECT_TRUE(QFileInfo::exists(cases::caseFilePath(folder.path(), b, screen->prj_id)));
}

// Original and copy share the number C1, so only the id tells them apart. The copied cases keep
// their numbers, whereas a pasted case gets a new one.
TEST_F(PrjmgrTest, CopyCustomerPutsTheCopyOnTopWithItsCases)
{
    const QString a = folder.addCustomer(QStringLiteral("C1"), QStringLiteral("複製戶"));
    folder.addCase(a, QStringLiteral("114010001"));
    folder.addCase(a, QStringLiteral("114010002"));
    click("Command_search");
    click("Command_CopyCust");
    EXPECT_EQ(customerNumbers(), (QStringList{QStringLiteral("C1"), QStringLiteral("C1")}));
    EXPECT_NE(screen->currentCustId(), a);
    // The copy is inserted above the original and becomes the current row, so the case list below
    // is already that of the copy.
    EXPECT_EQ(screen->lv_cust->currentItem(), screen->lv_cust->topLevelItem(0));
    EXPECT_EQ(caseNumbers(), (QStringList{QStringLiteral("114010001"), QStringLiteral("114010002")}));
}

// Approval is the tick in the case list. With checkuser off it can be set freely; with checkuser
// on and no right flag, the tick is put back and the stored value stays.
TEST_F(PrjmgrTest, ApprovalNeedsItsRight)
{
    const QString a = folder.addCustomer(QStringLiteral("S1"), QStringLiteral("簽核"));
    const QString prj = folder.addCase(a, QStringLiteral("114010001"));
    click("Command_search");
    QTreeWidgetItem *row = screen->lv->topLevelItem(0);
    common::ScriptedPrompter sink;
    // setCheckState() emits itemChanged() just as a mouse click does, so the screen's own approval
    // handling runs.
    row->setCheckState(0, Qt::Checked);
    EXPECT_EQ(folder.count(QStringLiteral("projects"), QStringLiteral("approved"), QStringLiteral("1")), 1);

    frame::globals().checkuser = true;
    frame::globals().userflag = 0;
    row->setCheckState(0, Qt::Unchecked);
    EXPECT_EQ(row->checkState(0), Qt::Checked);
    EXPECT_EQ(sink.texts(), QStringList{QStringLiteral("您沒有簽核 或 取消簽核的權限!")});
    EXPECT_EQ(folder.count(QStringLiteral("projects"), QStringLiteral("prj_id"), prj), 1);
    // The right is needed for taking an approval back as well, so the stored approval is still
    // there.
    EXPECT_EQ(folder.count(QStringLiteral("projects"), QStringLiteral("approved"), QStringLiteral("1")), 1);
}

// Covers the buttons that open other screens and two conditions that stop them: no contract
// capacity and no right.
TEST_F(PrjmgrTest, CustomerScreensAndTheirGuards)
{
    const QString a = folder.addCustomer(QStringLiteral("G1"), QStringLiteral("甲"));
    click("Command_search");
    common::ScriptedPrompter sink;
    click("CommandCostCalc");   // contract capacity 0: blank column, refused
    EXPECT_EQ(sink.texts(), QStringList{QStringLiteral("執行此功能前, 請先輸入契約容量.")});
    EXPECT_TRUE(opened.isEmpty());
    // Pairs each button with the name of the screen it asks for. The label screen comes last and
    // gets no arguments, which the check after the loop relies on.
    const std::pair<const char *, const char *> buttons[] = {
        {"CommandEvent", "eventlist"}, {"CommandCheck", "check"},     {"Command_contract", "contract"},
        {"Command_se", "quotation"},   {"Command_Report3", "print3"}, {"Command_cust_xls", "cust_xls"},
        {"Command_PrintLabel", "print_customer_label"}};
    for (const auto &[button, name] : buttons) {
        click(button);
        EXPECT_EQ(opened.value(opened.size() - 1), QLatin1String(name)) << button;
    }
    EXPECT_EQ(lastArgs.isEmpty(), true);
    // The event list belongs to one customer, so it is handed the id and the name.
    click("CommandEvent");
    EXPECT_EQ(lastArgs.value(QStringLiteral("cust_id")).toString(), a);
    EXPECT_EQ(lastArgs.value(QStringLiteral("cust_name")).toString(), QStringLiteral("甲"));

    frame::globals().checkuser = true;
    frame::globals().userflag = 0;
    // Without the right the opener must not be called at all, so the number of requests stays as
    // it was.
    const int before = int(opened.size());
    click("CommandEvent");
    EXPECT_EQ(opened.size(), before);
}

// One case goes out to a folder and comes back twice. Both choosers are replaced, so no file
// dialog waits for a user.
TEST_F(PrjmgrTest, ExportThenImportThroughTheButtons)
{
    const QString a = folder.addCustomer(QStringLiteral("X1"), QStringLiteral("匯出"));
    folder.addCase(a, QStringLiteral("114010001"));
    click("Command_search");
    const QString out = folder.outside();
    screen->folderChooser = [&](const QString &) { return out; };
    common::ScriptedPrompter sink({common::Answer::Ok, common::Answer::Ok});
    click("BtnExportDbz");
    // The path follows from the folder, the customer id and the case id, so a second export of the
    // same case meets the file of the first and has to ask.
    const QString target = cases::exportTarget(out, a, screen->prj_id);
    ASSERT_TRUE(QFileInfo::exists(target));
    EXPECT_EQ(sink.texts().value(0), QStringLiteral("匯出完成."));
    // The chosen folder is remembered in a file as UTF-8 text, and the import further down starts
    // from that folder.
    EXPECT_EQ(hubTest::readFile(cases::prjmgr::backupFolderFile()), out.toUtf8());
    // Exporting again asks before overwriting.
    click("BtnExportDbz");
    EXPECT_EQ(sink.texts().value(1), QDir::toNativeSeparators(target) + QStringLiteral(" 檔案已經存在，是否覆蓋 ?"));

    QString start;
    screen->filesChooser = [&](const QString &from) {
        start = from;
        // The same file is given twice. Each import adds a case with a new number, hence 114120001
        // and 114120002, while the customer is recognised and not added again.
        return QStringList{target, target};
    };
    click("BtnImportDbz");
    EXPECT_EQ(start, out);
    EXPECT_EQ(sink.texts().last(), QStringLiteral("2 個檔案抄回完成!"));
    EXPECT_EQ(customerNumbers(), QStringList{QStringLiteral("X1")});
    EXPECT_EQ(caseNumbers(), (QStringList{QStringLiteral("114010001"), QStringLiteral("114120001"),
                                          QStringLiteral("114120002")}));
}

// The widths are written when the screen closes, so close() has to come before the second screen
// is built.
TEST_F(PrjmgrTest, ListLayoutIsKeptBetweenOpenings)
{
    screen->show();
    screen->lv_cust->header()->resizeSection(1, 217);
    screen->close();
    EXPECT_TRUE(QFileInfo::exists(common::listLayoutPath(QStringLiteral("lv_cust_prjmgr"))));
    auto again = std::make_unique<cases::prjmgr>(folder.path());
    again->show();
    EXPECT_EQ(again->lv_cust->header()->sectionSize(1), 217);
    again->close();
}

// The window place is remembered under the screen's designed name: a record of an earlier run is
// found and rewritten in place, never a second one appended.
TEST_F(PrjmgrTest, WindowPlaceIsTheRecordPRJMGR)
{
    // The name is upper case although the class is prjmgr, and the record is looked up under this
    // spelling.
    EXPECT_EQ(screen->formName(), QStringLiteral("PRJMGR"));
    const QString ini = folder.dir.path() + QStringLiteral("/app/re50.ini");
    QFile f(ini);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Three records divided by carriage returns. The middle one belongs to this screen; prjmgrx
    // begins with the same letters and must not be mistaken for it.
    f.write(":letter:  10  10 300 200\r:PRJMGR:  40  30 900 640\r:prjmgrx:   1   1   1   1\r");
    f.close();
    screen->show();
    screen->close();
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray after = f.readAll();
    EXPECT_EQ(after.count(":PRJMGR:"), 1) << after.constData();
    EXPECT_FALSE(after.contains(":prjmgr:")) << after.constData();
    // The record still follows :letter: and the text of both neighbours is unchanged, which shows
    // that it was rewritten where it stood.
    EXPECT_TRUE(after.startsWith(":letter:  10  10 300 200\r:PRJMGR:")) << after.constData();
    EXPECT_TRUE(after.endsWith(":prjmgrx:   1   1   1   1\r")) << after.constData();
}

TEST_F(PrjmgrTest, CaseListShowsWholeNumbersAndKeepsItsColumnWidth)
{
    const QString a = folder.addCustomer(QStringLiteral("W1"), QStringLiteral("寬"));
    folder.addCase(a, QStringLiteral("114120001"));
    screen->show();
    click("Command_search");
    QTreeWidgetItem *row = screen->lv->topLevelItem(0);
    ASSERT_NE(row, nullptr);
    const QRect text = screen->lv->visualItemRect(row);
    // The first column shows a tick box beside the number, so a width that fits the text alone
    // would cut the number short.
    const int needed = screen->lv->fontMetrics().horizontalAdvance(row->text(0))
        + screen->lv->style()->pixelMetric(QStyle::PM_IndicatorWidth);
    EXPECT_GE(screen->lv->header()->sectionSize(0), needed) << text.width();
    // A width set by the user has to win over the one the screen picks when it opens again.
    screen->lv->header()->resizeSection(0, 163);
    screen->close();
    auto again = std::make_unique<cases::prjmgr>(folder.path());
    again->show();
    EXPECT_EQ(again->lv->header()->sectionSize(0), 163);
    again->close();
}

// A header field changed and confirmed: in the table at once, never held as a change.
struct HeaderEdit
{
    // Serves as the object name of the text box, as the field name in the projects table and as
    // the name of the test, so the three have to agree.
    const char *field;
    const char *text;
    int column;   // the case list's column that shows it, -1 for none
};

// gtest looks for a function of exactly this name when it prints a parameter. Without it the
// struct appears as raw bytes, including pointer values that can differ from run to run.
void PrintTo(const HeaderEdit &e, std::ostream *os)
{
    *os << e.field;
}

class HeaderEditTest : public PrjmgrTest, public ::testing::WithParamInterface<HeaderEdit>
{
};

TEST_P(HeaderEditTest, ConfirmedChangeIsStoredAtOnceAndNothingIsAsked)
{
    const HeaderEdit &edit = GetParam();
    const QString a = folder.addCustomer(QStringLiteral("H1"), QStringLiteral("表頭"));
    const QString prj = folder.addCase(a, QStringLiteral("114010001"), QStringLiteral("定檢"));
    click("Command_search");
    auto *box = screen->findChild<ui::Mireltextbox *>(QLatin1String(edit.field));
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(box->isEnabled());
    common::ScriptedPrompter sink;
    const QString text = QString::fromUtf8(edit.text);
    // setText() fills the box; validate() is the confirming step after which the record must hold
    // the text.
    box->setText(text);
    EXPECT_TRUE(box->validate());
    EXPECT_EQ(folder.count(QStringLiteral("projects"), QLatin1String(edit.field), text), 1);
    // Still one record with this id, so the edit changed the case and did not add another.
    EXPECT_EQ(folder.count(QStringLiteral("projects"), QStringLiteral("prj_id"), prj), 1);
    EXPECT_FALSE(screen->updated());
    // A field that also stands in the case list has to be refreshed there, as the list would
    // otherwise show the old text until the next search.
    if (edit.column >= 0) {
        EXPECT_EQ(screen->lv->topLevelItem(0)->text(edit.column), text);
    }
    // With nothing pending the screen may close without a question, so the prompter stays empty.
    EXPECT_TRUE(screen->queryClose());
    EXPECT_TRUE(sink.texts().isEmpty()) << sink.texts().join(QLatin1Char('\n')).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Fields, HeaderEditTest,
                         ::testing::Values(HeaderEdit{"prj_no", "114010099", 0}, HeaderEdit{"t_item", "竣工", 1},
                                           HeaderEdit{"t_place", "配電室", -1}, HeaderEdit{"tester", "王一", -1}),
                         [](const ::testing::TestParamInfo<HeaderEdit> &info) { return std::string(info.param.field); });

// Without the approval right: a rename leaves the tick as stored and says nothing about approval.
TEST_F(PrjmgrTest, RenamingACaseWithoutTheApprovalRightKeepsTheStoredTick)
{
    const QString a = folder.addCustomer(QStringLiteral("R1"), QStringLiteral("改號"));
    const QString open = folder.addCase(a, QStringLiteral("114010001"));
    // Added directly because this row needs approved set, while the case from addCase() starts
    // without a tick.
    folder.add(QStringLiteral("projects"), {{QStringLiteral("prj_id"), common::newId()}, {QStringLiteral("cust_id"), a},
                                            {QStringLiteral("prj_no"), QStringLiteral("114010002")},
                                            {QStringLiteral("approved"), 1}});
    click("Command_search");
    frame::globals().checkuser = true;
    frame::globals().userflag = 0;
    common::ScriptedPrompter sink;
    // Looks the row up by its number each time. A pointer kept across a rename could dangle if the
    // list rebuilds the row.
    auto row = [this](const QString &number) -> QTreeWidgetItem * {
        for (int i = 0; i < screen->lv->topLevelItemCount(); ++i)
            if (screen->lv->topLevelItem(i)->text(0) == number)
                return screen->lv->topLevelItem(i);
        return nullptr;
    };
    struct Rename { const char *from; const char *to; Qt::CheckState tick; };
    const Rename renames[] = {{"114010001", "114010011", Qt::Unchecked}, {"114010002", "114010012", Qt::Checked}};
    for (const Rename &r : renames) {
        ASSERT_NE(row(QLatin1String(r.from)), nullptr) << r.from;
        EXPECT_EQ(row(QLatin1String(r.from))->checkState(0), r.tick) << r.from;
        screen->lv->setCurrentItem(row(QLatin1String(r.from)));   // the user's click on the row
        auto *no = screen->findChild<ui::Mireltextbox *>(QStringLiteral("prj_no"));
        no->setText(QString::fromLatin1(r.to));
        EXPECT_TRUE(no->validate());
        QTreeWidgetItem *item = row(QLatin1String(r.to));
        ASSERT_NE(item, nullptr) << r.to;
        // Setting a tick from code emits the same signal as a click. The refresh after a rename
        // must therefore not pass for an approval, which this user may not give or take back.
        EXPECT_EQ(item->checkState(0), r.tick) << r.to;
    }
    EXPECT_TRUE(sink.texts().isEmpty()) << sink.texts().join(QLatin1Char('\n')).toStdString();
    // One approved case before the renames and one after them: neither rename changed the stored
    // value.
    EXPECT_EQ(folder.count(QStringLiteral("projects"), QStringLiteral("approved"), QStringLiteral("1")), 1);
    EXPECT_EQ(folder.count(QStringLiteral("projects"), QStringLiteral("prj_id"), open), 1);
}

TEST_F(PrjmgrTest, CountFollowsDeletionsAndTheOptionGroupsAreEmptyWithoutACase)
{
    // K1 has no case and K2 has one, so moving between them shows the option groups without a case
    // and with a case whose fields hold 0.
    folder.addCustomer(QStringLiteral("K1"), QStringLiteral("甲"));
    const QString b = folder.addCustomer(QStringLiteral("K2"), QStringLiteral("乙"));
    folder.addCase(b, QStringLiteral("114010001"));
    click("Command_search");
    EXPECT_EQ(screen->countText(), QStringLiteral("2"));
    // checkedId() is -1 when no button of the group is checked, so three times -1 means that no
    // choice is shown anywhere.
    auto choices = [this] {
        QStringList out;
        for (ui::Mireloptiongroup *o : screen->findChildren<ui::Mireloptiongroup *>())
            out << QString::number(o->button(0)->group()->checkedId());
        return out;
    };
    ASSERT_EQ(screen->currentCustId().isEmpty(), false);
    EXPECT_EQ(choices(), (QStringList{QStringLiteral("-1"), QStringLiteral("-1"), QStringLiteral("-1")}));
    screen->ItemClick(screen->lv_cust->topLevelItem(1));
    ASSERT_FALSE(screen->prj_id.isEmpty());
    // The template case holds 0 in the three fields: still no choice shown.
    EXPECT_EQ(choices(), (QStringList{QStringLiteral("-1"), QStringLiteral("-1"), QStringLiteral("-1")}));
    // K1 has no cases, so its deletion is not refused and one Ok is enough.
    screen->ItemClick(screen->lv_cust->topLevelItem(0));
    common::ScriptedPrompter sink({common::Answer::Ok});
    screen->DeleteData();
    // The count drops from 2 to 1 without a new search.
    EXPECT_EQ(screen->countText(), QStringLiteral("1"));
    EXPECT_EQ(choices(), (QStringList{QStringLiteral("-1"), QStringLiteral("-1"), QStringLiteral("-1")}));
}

// A data folder that lacks one of the tables the manager needs: it says so and stays usable.
class MissingTableTest : public PrjmgrTest, public ::testing::WithParamInterface<const char *>
{
};

// The folder starts complete; the test then removes one table and builds the manager again over
// what is left.
TEST_P(MissingTableTest, OpeningSaysWhichTableIsMissing)
{
    const QString name = QLatin1String(GetParam());
    folder.addCustomer(QStringLiteral("M1"), QStringLiteral("缺表"));
    // The screen and the test's own session have to let go of the files first, because Windows
    // refuses to delete an open file.
    screen.reset();
    folder.session.closeAll();
    const QDir dir(folder.path());
    // The pattern takes the files of that name whatever their extension, so no companion file of
    // the table stays behind.
    for (const QString &f : dir.entryList({name + QStringLiteral(".*")}, QDir::Files))
        ASSERT_TRUE(QFile::remove(dir.filePath(f))) << f.toStdString();
    // Created before the screen, because the message is raised while the screen is being built.
    common::ScriptedPrompter sink;
    // This screen has neither the fixed date nor the opener from SetUp(), so the test presses
    // nothing that depends on them.
    screen = std::make_unique<cases::prjmgr>(folder.path());
    ASSERT_EQ(sink.texts().size(), 1);
    EXPECT_TRUE(sink.texts().first().contains(name, Qt::CaseInsensitive)) << sink.texts().first().toStdString();
    click("Command_search");
    // Adding and importing cases needs the projects table. Without system or tb_dic both buttons
    // stay enabled once a customer is listed.
    const bool cases = name != QLatin1String("projects");
    if (name == QLatin1String("customer")) {
        EXPECT_EQ(sink.texts().size(), 2);   // the search says it again
        EXPECT_TRUE(screen->lv_cust->topLevelItemCount() == 0);
    } else {
        EXPECT_EQ(screen->lv_cust->topLevelItemCount(), 1);
        EXPECT_EQ(screen->button(QStringLiteral("BtnAddPrj"))->isEnabled(), cases);
        EXPECT_EQ(screen->button(QStringLiteral("BtnImportDbz"))->isEnabled(), cases);
    }
    EXPECT_TRUE(screen->queryClose());
}

// The table names double as test names, for which gtest accepts letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Tables, MissingTableTest, ::testing::Values("customer", "projects", "system", "tb_dic"),
                         [](const ::testing::TestParamInfo<const char *> &info) { return std::string(info.param); });

TEST_F(PrjmgrTest, InstrumentChoiceThatCannotBeStoredIsSaid)
{
    const QString a = folder.addCustomer(QStringLiteral("E1"), QStringLiteral("儀器"));
    folder.addCase(a, QStringLiteral("114010001"));
    click("Command_search");
    // Stands for a user who picks EQ1; the selection screen itself is not opened.
    answers[QStringLiteral("prj_eq_sel")] = [](const QVariantMap &) { return QStringLiteral("EQ1"); };
    db::Table &held = folder.table(QStringLiteral("projects"));
    ASSERT_TRUE(held.goTop());
    // The lock makes the write to the case fail, although the choice itself has been made.
    ASSERT_TRUE(held.store().lockRecord(held.recno()));
    common::ScriptedPrompter sink;
    click("BtnEqSel");
    EXPECT_EQ(sink.texts().size(), 1);
    EXPECT_EQ(folder.count(QStringLiteral("projects"), QStringLiteral("equips"), QStringLiteral("EQ1")), 0);
    held.store().unlockRecord(held.recno());
    // With the lock gone the same choice is stored, and the text count stays at one: success is
    // silent.
    click("BtnEqSel");
    EXPECT_EQ(sink.texts().size(), 1);
    EXPECT_EQ(folder.count(QStringLiteral("projects"), QStringLiteral("equips"), QStringLiteral("EQ1")), 1);
}

// As a new user: an empty data folder, a customer, a case, its editor on the default tree,
// nodes added and moved, the first save writing the case file, and the case opened again.
TEST_F(PrjmgrTest, FirstCaseOfANewUser)
{
    // This test opens the real editor, so the real screens have to be registered first; the two
    // checks below make sure that no placeholder is left under their names.
    cases::registerCaseScreens(frame::ScreenRegistry::instance());
    editor::registerEditorScreens(frame::ScreenRegistry::instance());
    EXPECT_FALSE(frame::ScreenRegistry::instance().isPlaceholder(QStringLiteral("prjmgr")));
    EXPECT_FALSE(frame::ScreenRegistry::instance().isPlaceholder(QStringLiteral("edit")));
    // The process-wide folders have to point at this test's data before a real editor opens.
    // TearDown() resets them.
    frame::properties().TablesDir = folder.path();
    frame::properties().TempDir = folder.temp();
    editorAddsCustomer(QStringLiteral("001"), QStringLiteral("第一位客戶"));
    click("Command_AddCust");
    click("BtnAddPrj");
    // A QPointer turns null when the editor is deleted, so the second ASSERT_TRUE(opened) further
    // down shows that a new editor was opened. The name hides the fixture's list of requests.
    QPointer<editor::edit> opened;
    // Replaced only now, because adding the customer relied on the fixture's recorded answers. The
    // editor is looked for among the top-level windows, and one that is already unloaded but not
    // yet deleted is passed over.
    screen->screenOpener = [&](const QString &name, const QVariantMap &args, bool modal) {
        const std::optional<QString> r = cases::openHubScreen(name, args, screen.get(), modal);
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *e = qobject_cast<editor::edit *>(w); e && e->isOpened() && !e->isUnloaded())
                opened = e;
        return r;
    };
    // One answer for each of the three drops below, used in this order.
    common::ScriptedPrompter answers({common::Answer::Yes, common::Answer::No, common::Answer::Cancel});
    click("BtnEditPrj");
    ASSERT_TRUE(opened);
    editor::edit *e = opened;
    const QString dbz = screen->currentCaseFile();
    EXPECT_EQ(e->dbz, dbz);
    EXPECT_EQ(e->windowTitle(), screen->editorCaption());
    EXPECT_FALSE(QFileInfo::exists(dbz));   // the first save writes it
    EXPECT_TRUE(e->updated());
    QTreeWidgetItem *root = e->oneline->topLevelItem(0);
    ASSERT_NE(root, nullptr);
    ASSERT_EQ(root->childCount(), 1);
    EXPECT_EQ(root->child(0)->text(0), QStringLiteral("MP"));

    // Returns the id of the first node with this text in tree order, or an empty string when there
    // is none, so it suits texts that occur once.
    auto idOf = [&](const QString &text) {
        for (QTreeWidgetItemIterator it(e->oneline); *it; ++it)
            if ((*it)->text(0) == text)
                return ui::treex::idOf(*it);
        return QString();
    };
    const QString mp = idOf(QStringLiteral("MP"));
    const QString rootId = ui::treex::idOf(root);
    // A button adds its node below the node clicked before it, so TR? lands under MP and PANEL ?
    // under the root.
    e->NodeClick(mp);
    e->button(QStringLiteral("trs"))->click();
    e->NodeClick(rootId);
    e->button(QStringLiteral("pnl"))->click();
    const QString panel = idOf(QStringLiteral("PANEL ?"));
    ASSERT_TRUE(e->OLEStartDrag(idOf(QStringLiteral("TR?"))));
    e->OLEDragDrop(panel);                                  // Yes: kept as a level
    e->NodeClick(mp);
    e->button(QStringLiteral("trs"))->click();
    // One TR? now stands under the panel and a new one under MP, so the text alone is not enough
    // and the parent is compared too.
    QString second;
    for (QTreeWidgetItemIterator it(e->oneline); *it; ++it)
        if ((*it)->text(0) == QStringLiteral("TR?") && (*it)->parent() && ui::treex::idOf((*it)->parent()) == mp)
            second = ui::treex::idOf(*it);
    ASSERT_FALSE(second.isEmpty());
    ASSERT_TRUE(e->OLEStartDrag(second));
    e->OLEDragDrop(panel);                                  // No: dissolved into the panel
    ASSERT_TRUE(e->OLEStartDrag(panel));
    e->OLEDragDrop(mp);                                     // Cancel: nothing moves
    EXPECT_EQ(answers.prompts().size(), 3);

    // Up to here the case existed only in the editor. The save creates the file, after which
    // close() is expected to succeed with no scripted answer left.
    ASSERT_TRUE(e->FileSave());
    EXPECT_TRUE(QFileInfo::exists(dbz));
    EXPECT_TRUE(e->close());
    delete e;

    click("BtnEditPrj");
    ASSERT_TRUE(opened);
    root = opened->oneline->topLevelItem(0);
    ASSERT_NE(root, nullptr);
    // Writes each node as parent/text, with a dash for the root. The expected list shows the three
    // drops: the first TR? lies below the panel, the second is gone, and the panel itself still
    // hangs below TPC.
    QStringList shape;
    for (QTreeWidgetItemIterator it(opened->oneline); *it; ++it)
        shape << ((*it)->parent() ? (*it)->parent()->text(0) : QStringLiteral("-")) + QLatin1Char('/') + (*it)->text(0);
    EXPECT_EQ(shape, (QStringList{"-/TPC", "TPC/MP", "TPC/PANEL ?", "PANEL ?/TR?"}));
    // A case read back from its file counts as unchanged, unlike the new one above.
    EXPECT_FALSE(opened->updated());
    delete opened.data();

    // entryList() gives names as the folder stores them, so this also checks the letter case,
    // which exists() cannot do on a file system that ignores it.
    EXPECT_TRUE(QDir(folder.path()).entryList({QStringLiteral("*.DBZ")}, QDir::Files).contains(QFileInfo(dbz).fileName()));
    bool ran = false;
    // The case file is a zip archive, so an outside tool can list its members. Without unzip the
    // test is marked as skipped, though everything before this point has been checked.
    const QStringList members = hubTest::unzipListing(dbz, &ran);
    if (!ran)
        GTEST_SKIP() << "unzip is not installed";
    for (const char *m : {"CUSTOMER.DBF", "PROJECTS.DBF", "ONELINE.DBF", "T_MAIN.DBF"})
        EXPECT_TRUE(members.contains(QLatin1String(m))) << m;
}

TEST_F(PrjmgrTest, AdvancedSearchAppliesTheFilterWithTheStateChoice)
{
    const struct { const char *no; const char *kind; int cancel; } customers[] = {
        {"Z0", "化工廠", 0}, {"B1", "大樓", 0}, {"A1", "工廠", 0}, {"C1", "工廠", 1}};
    db::Table &t = folder.table(QStringLiteral("customer"));
    for (const auto &c : customers) {
        folder.addCustomer(QLatin1String(c.no), QStringLiteral("客戶"), c.cancel);
        // Relies on addCustomer() leaving the new row current in this table.
        ASSERT_TRUE(t.setValues({{QStringLiteral("kind"), QString::fromUtf8(c.kind)}}));
    }
    screen->search();
    // The plain search lists customers in the order they were added and leaves out the cancelled
    // C1.
    ASSERT_EQ(customerNumbers(), (QStringList{QStringLiteral("Z0"), QStringLiteral("B1"), QStringLiteral("A1")}));
    screen->ItemClick(screen->lv_cust->topLevelItem(0));
    const QString remembered = screen->currentCustId();

    // The conditions travel as one text with a carriage return between the fields. Only the sixth
    // is filled in, and it is compared with kind.
    QStringList given = cases::clearedConditionsText().split(QChar(13));
    given[5] = QStringLiteral("工廠");
    QStringList openedWith;
    QString answer = given.join(QChar(13));
    // Captures by reference, so the test can change the answer between openings and read which
    // conditions the screen was given.
    answers[QStringLiteral("cust_adv_find")] = [&](const QVariantMap &args) {
        openedWith << args.value(QStringLiteral("conditions")).toString();
        return answer;
    };
    // The text may stand anywhere in kind: 化工廠 contains 工廠, so Z0 is found along with A1, while B1
    // with 大樓 drops out.
    click("Command_adv");
    // Ordered by cust_no; the remembered customer stays current.
    EXPECT_EQ(customerNumbers(), (QStringList{QStringLiteral("A1"), QStringLiteral("Z0")}));
    EXPECT_EQ(screen->countText(), QStringLiteral("2"));
    EXPECT_EQ(screen->currentCustId(), remembered);

    screen->c_type->setCurrentIndex(2);   // "全部", without the quick search
    // The cancelled C1 now joins the result, so the state box is read when the filter is applied.
    click("Command_adv");
    EXPECT_EQ(customerNumbers(), (QStringList{QStringLiteral("A1"), QStringLiteral("C1"), QStringLiteral("Z0")}));

    answer.clear();   // cancelled: nothing changes
    click("Command_adv");
    EXPECT_EQ(customerNumbers(), (QStringList{QStringLiteral("A1"), QStringLiteral("C1"), QStringLiteral("Z0")}));
    // The filter opens cleared every time.
    EXPECT_EQ(openedWith, QStringList(3, cases::clearedConditionsText()));
}

// The print dialog is handed three things: the current customer, the selected ones and those shown
// in the list.
TEST_F(PrjmgrTest, ReportHandsTheListToThePrintDialogWithTheCompaniesOpen)
{
    answers[QStringLiteral("cust_print")] = [](const QVariantMap &) { return QString(); };
    screen->Report();   // no customer yet
    EXPECT_FALSE(opened.contains(QStringLiteral("cust_print")));

    const QString a = folder.addCustomer(QStringLiteral("A1"), QStringLiteral("甲"));
    const QString b = folder.addCustomer(QStringLiteral("B1"), QStringLiteral("乙"));
    const QString c = folder.addCustomer(QStringLiteral("C1"), QStringLiteral("丙"));
    screen->search();
    ASSERT_EQ(customerNumbers(), (QStringList{QStringLiteral("A1"), QStringLiteral("B1"), QStringLiteral("C1")}));
    // Row 1 becomes the current customer, while row 2 only joins the selection, so cust_id names
    // one customer and selected_ids two.
    screen->ItemClick(screen->lv_cust->topLevelItem(1));
    screen->lv_cust->topLevelItem(2)->setSelected(true);
    bool companiesOpen = false;
    // The table is open only while the dialog runs, so the check has to sit inside the dialog's
    // handler.
    answers[QStringLiteral("cust_print")] = [&](const QVariantMap &) {
        companiesOpen = screen->session().table(QStringLiteral("tb_co")) != nullptr;
        return QString();
    };
    screen->Report();
    ASSERT_TRUE(opened.contains(QStringLiteral("cust_print")));
    EXPECT_TRUE(companiesOpen);
    // Closed again as soon as the dialog has returned.
    EXPECT_EQ(screen->session().table(QStringLiteral("tb_co")), nullptr);
    EXPECT_EQ(lastArgs.value(QStringLiteral("cust_id")).toString(), b);
    QStringList selected = lastArgs.value(QStringLiteral("selected_ids")).toStringList();
    // The ids are generated and the order of the selection is not what is tested, so both lists
    // are sorted. The shown ids are compared unsorted, because they must follow the list.
    std::sort(selected.begin(), selected.end());
    QStringList want{b, c};
    std::sort(want.begin(), want.end());
    EXPECT_EQ(selected, want);
    EXPECT_EQ(lastArgs.value(QStringLiteral("shown_ids")).toStringList(), (QStringList{a, b, c}));
}

} // namespace

// --- the import of a version-3 folder ---------------------------------------------------------

class PrjmgrLegacyTest : public PrjmgrTest
{
protected:
    // Lies outside the data folder, so what the manager lists afterwards must have been brought
    // over by the import.
    QString legacyFolder()
    {
        const QString path = folder.outside() + QStringLiteral("qx3/");
        legacyTest::writeLegacyFolder(path);
        return path;
    }
};

TEST_F(PrjmgrLegacyTest, ImportListsAndSelectsTheNewCustomerWithItsCases)
{
    folder.addCustomer(QStringLiteral("B1"), QStringLiteral("已有"));
    click("Command_search");
    ASSERT_EQ(customerNumbers(), QStringList{QStringLiteral("B1")});
    common::ScriptedPrompter prompts;
    // Queued before the click, because the folder is asked for while the button is being handled.
    prompts.addChoice({legacyFolder()});
    click("Command_Qx3");
    EXPECT_EQ(prompts.texts(), QStringList{QStringLiteral("轉入完成. ( 3/3)")});
    // The imported customer goes below the row already listed, even though A001 sorts before B1.
    EXPECT_EQ(customerNumbers(), (QStringList{QStringLiteral("B1"), QStringLiteral("A001")}));
    EXPECT_EQ(screen->currentCustId(), legacyTest::kLegacyCust);
    EXPECT_EQ(screen->lv_cust->currentItem()->text(1), QStringLiteral("舊版客戶"));
    // Imported cases keep their old numbers and are not renumbered from the current date.
    EXPECT_EQ(caseNumbers(), (QStringList{QStringLiteral("1130001"), QStringLiteral("1130002"), QStringLiteral("1130003")}));
    EXPECT_EQ(screen->countText(), QStringLiteral("2"));
}

// The right is checked before the folder is asked for, so the queued choice stays unused and the
// customer table stays empty.
TEST_F(PrjmgrLegacyTest, WithoutTheCustomerRightNothingIsAsked)
{
    frame::globals().checkuser = true;
    frame::globals().userflag = 0;
    common::ScriptedPrompter prompts;
    prompts.addChoice({legacyFolder()});
    click("Command_Qx3");
    EXPECT_TRUE(prompts.choices().isEmpty());
    EXPECT_EQ(prompts.texts(), QStringList{QStringLiteral("沒有權限! 無法使用此功能")});
    EXPECT_EQ(folder.count(QStringLiteral("customer")), 0);
}
