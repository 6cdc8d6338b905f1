/*
 * Drives the quotation screen and the dialogs around it against a temporary data folder, then
 * checks the widgets, the recorded calls and the stored tables together. A common fixture seeds
 * customers and quotations, fixes today's date and scripts the screen's opener, so opening a
 * dialog becomes a recorded name, a set of arguments and a chosen answer. Later fixtures build on
 * it for the estimate editor, the linked documents and the printouts, each adding its own folders
 * and hooks. Rights, folders and the status line are process-wide, so what a fixture or test
 * changes there is put back before the next one runs. Tests act through widget signals, mouse
 * clicks or the public methods, and read results back through a separate data session.
 */
#include "sales/screens/quotation.h"
#include "sales/screens/quotationdialogs.h"
#include "sales/screens/inputquono.h"
#include "sales/screens/quotationlinkfile.h"
#include "sales/screens/quotationprintdialog.h"
#include "sales/screens/quotationset.h"

#include "common/screens/documentpanel.h"
#include "common/screens/printdialog.h"
#include "common/images.h"
#include "report/painter.h"

#include "screenfolder.h"

#include "catalog/catalog.h"
#include "catalog/templatewriter.h"
#include "common/lookups.h"
#include "common/pdffolders.h"
#include "common/prompt.h"
#include "common/statusline.h"
#include "db/table.h"
#include "frame/globals.h"
#include "frame/rights.h"
#include "ui/mireldatex.h"
#include "ui/mirelgrid.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTreeWidget>
#include <QCheckBox>
#include <QGroupBox>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace {

using hubTest::DataFolder;

// A data folder readied as at start-up, with two customers, three quotations and the
// screen's openers scripted: each call is recorded and answered from `answers` by name.
class QuotationScreen : public ::testing::Test
{
protected:
    // The data is shaped so that the rows differ in what the tests need. One customer has two
    // February quotations, another has one in January and the third has none. A failed ASSERT in
    // SetUp keeps the test body from running on a half-made folder.
    void SetUp() override
    {
        ASSERT_TRUE(folder.ok);
        hubTest::prepareScreenFolder(folder);
        common::setLookupDataFolder(folder.path());
        QDir().mkpath(folder.path() + QStringLiteral("Boms"));
        cust1 = folder.addCustomer(QStringLiteral("C001"), QStringLiteral("甲公司"));
        cust2 = folder.addCustomer(QStringLiteral("C002"), QStringLiteral("乙公司"));
        empty = folder.addCustomer(QStringLiteral("C003"), QStringLiteral("丙公司"));
        setSetting("est_title", db::Value(2));
        // With today fixed at 2005-02-20 this format gives 0940220-003: 2005 - 1911 = 94 is the
        // ROC year on three digits, then month and day, then the serial after the month's 001 and
        // 002.
        setSetting("quo_no_fmt", db::Value("YYYMMDD-mmm"));
        // An amount of 5000 with amt_input 0 counts as coming from the estimate, so its box is
        // read-only. It has no contracted amount, which is why adding a dispatch row to it is
        // refused.
        q1 = addQuotation({{"cust_id", cust1}, {"quo_date", QDate(2005, 2, 12)}, {"quo_no", "0940212-001"},
                           {"desc", "台北變電站"}, {"amount", 5000}, {"amt_input", 0}});
        // Already dispatched, approved and contracted at 800. These values make deletion refused,
        // show the tick in the list and forbid setting the contracted amount to 0. It is the later
        // of the first customer's two, so it is the entry selected after opening.
        q2 = addQuotation({{"cust_id", cust1}, {"quo_date", QDate(2005, 2, 15)}, {"quo_no", "0940215-002"},
                           {"desc", "高雄工程"}, {"distribute", 1}, {"date_tw", QDate(2005, 2, 16)},
                           {"amt_meet", 800}, {"approved", 1}});
        // Belongs to the other customer and to another month, so it shows up just where a list,
        // filter or picker reaches past the first customer.
        q3 = addQuotation({{"cust_id", cust2}, {"quo_date", QDate(2005, 1, 3)}, {"quo_no", "0940103-001"},
                           {"desc", "台中大樓"}});
    }
    void TearDown() override
    {
        // The rights are global state. Without this reset a test that called grant would leave the
        // tests after it with a restricted user.
        frame::globals().checkuser = false;
        frame::globals().userflag = 0;
        common::setLookupDataFolder(QString());
    }
    // The settings are read from and written to the first row of the table. ASSERT leaves just
    // this function when it fails, so a calling test records the failure and carries on.
    void setSetting(const char *field, const db::Value &v)
    {
        db::Table &system = folder.table(QStringLiteral("system"));
        ASSERT_TRUE(system.goTop());
        ASSERT_TRUE(system.setValue(QLatin1String(field), v));
    }
    // Makes the id here and returns it, because the tests look rows up by quo_id and not by
    // number. The row is copied first since the caller's list is const.
    QString addQuotation(const hubTest::Row &values)
    {
        const QString id = common::newId();
        hubTest::Row row = values;
        row.prepend({QStringLiteral("quo_id"), id});
        folder.add(QStringLiteral("quotation"), row);
        return id;
    }
    // The rights of the user: enforced, these rights only.
    void grant(std::initializer_list<int> rights)
    {
        // Checking must be switched on for the flag to count. The flag starts from 0, so a right
        // that isn't listed is missing, whatever an earlier call granted.
        frame::globals().checkuser = true;
        qint64 flag = 0;
        for (const int r : rights)
            flag = frame::withRight(flag, r, true);
        frame::globals().userflag = flag;
    }
    // Date and opener are set before open, so that the first fill already runs with them. The
    // scripted answers are looked up at the time of the call, so a test may insert or replace them
    // after the screen is open.
    std::unique_ptr<sales::quotation> open(const QString &custId)
    {
        auto screen = std::make_unique<sales::quotation>(folder.path());
        screen->today = [] { return QDate(2005, 2, 20); };
        screen->screenOpener = [this](const QString &name, const QVariantMap &args) -> std::optional<QString> {
            opened << name;
            lastArgs = args;
            // An inserted empty string is an answer too, and the tests use it for a cancelled
            // dialog. A name with no entry gives nullopt instead.
            if (answers.contains(name))
                return answers.value(name);
            return std::nullopt;
        };
        screen->open(custId);
        return screen;
    }
    // Reads the rows from top to bottom, so a comparison checks order as well as content. Column
    // 1, the default, holds the quotation number.
    static QStringList listed(const sales::quotation &screen, int column = 1)
    {
        QStringList texts;
        for (int i = 0; i < screen.list()->topLevelItemCount(); ++i)
            texts << screen.list()->topLevelItem(i)->text(column);
        return texts;
    }
    // Reads through a session of its own and not through the screen, so it shows what reached the
    // table and not what a widget or the screen's record holds. A table that doesn't open or an id
    // that isn't found gives an empty value. Callers trim text before comparing it.
    db::Value stored(const QString &quoId, const QString &field)
    {
        db::DataSession s;
        db::Table *t = cases::openDataTable(s, folder.path(), QStringLiteral("quotation"));
        const int recno = t ? cases::findStoredRecord(*t, QStringLiteral("quo_id"), db::Value(quoId)) : 0;
        return recno > 0 && t->goTo(recno) ? t->value(field) : db::Value();
    }

    DataFolder folder;
    // Ids of the seeded rows; `empty` is the customer without quotations.
    QString cust1, cust2, empty, q1, q2, q3;
    // Names in the order of the calls, collected over all screens a test opens. The arguments
    // beside it are those of the last call alone.
    QStringList opened;
    QVariantMap lastArgs;
    QHash<QString, QString> answers;
};

// 15 February comes before 12 February, so q2 is on top and becomes the current quotation, and the
// header shows its values. Column 0 carries the approval tick and column 5 the contracted amount.
TEST_F(QuotationScreen, OpensOnTheCustomerNewestFirst)
{
    auto screen = open(cust1);
    EXPECT_EQ(screen->windowTitle(), QStringLiteral("報價"));
    EXPECT_EQ(screen->toolbarcontrolstring, QStringLiteral("D"));
    EXPECT_EQ(screen->minimumSize(), QSize(920, 500));
    EXPECT_TRUE(screen->writesThrough());
    EXPECT_EQ(screen->customerChoice()->currentData().toString(), cust1);
    // The entry for all customers is at index 0 and the customers follow it, so a customer's index
    // is shifted by one.
    EXPECT_EQ(screen->customerChoice()->itemText(0), QStringLiteral("(全部)"));
    EXPECT_EQ(screen->customerChoice()->itemText(1), QStringLiteral("C001 甲公司"));
    EXPECT_EQ(listed(*screen), (QStringList{"0940215-002", "0940212-001"}));
    EXPECT_EQ(screen->currentQuoId(), q2);
    EXPECT_EQ(screen->numberBox()->text(), QStringLiteral("0940215-002"));
    EXPECT_EQ(screen->customerField(0)->text(), QStringLiteral("甲公司"));
    EXPECT_EQ(screen->customerField(1)->text(), QStringLiteral("C001"));
    EXPECT_EQ(screen->list()->topLevelItem(0)->checkState(0), Qt::Checked);
    EXPECT_EQ(screen->list()->topLevelItem(1)->checkState(0), Qt::Unchecked);
    EXPECT_EQ(screen->list()->topLevelItem(0)->text(5), QStringLiteral("800"));
}

// The chosen customer must survive an empty list, because addNew takes the customer of the new
// quotation from that choice. If it fell back to all, the new row would get no customer.
TEST_F(QuotationScreen, CustomerWithoutQuotationsStaysChosenAndGetsTheNewOne)
{
    auto screen = open(empty);
    EXPECT_EQ(screen->list()->topLevelItemCount(), 0);
    EXPECT_TRUE(screen->currentQuoId().isEmpty());
    EXPECT_TRUE(screen->numberBox()->text().isEmpty());
    screen->addNew();
    ASSERT_EQ(screen->list()->topLevelItemCount(), 1);
    EXPECT_EQ(listed(*screen), QStringList{"0940220-003"}) << "the month's serial goes on";
    EXPECT_EQ(stored(screen->currentQuoId(), "cust_id").toString().trimmed(), empty);
    // Without a company code in the number format there is no question to ask, and the new row
    // gets this default company name.
    EXPECT_EQ(stored(screen->currentQuoId(), "co_name").toString().trimmed(), QStringLiteral("未命名"));
    EXPECT_TRUE(opened.isEmpty()) << "no company picker without C in the format";
}

// An empty customer id means all customers. A quotation made there has an empty cust_id, and being
// dated 20 February it is listed above the three others.
TEST_F(QuotationScreen, NewUnderAllHasNoCustomer)
{
    auto screen = open(QString());
    EXPECT_EQ(screen->list()->topLevelItemCount(), 3);
    screen->addNew();
    EXPECT_EQ(stored(screen->currentQuoId(), "cust_id").toString().trimmed(), QString());
    EXPECT_EQ(screen->customerField(0)->text(), QString());
    EXPECT_EQ(screen->list()->topLevelItemCount(), 4);
    EXPECT_EQ(screen->list()->topLevelItem(0)->text(1), QStringLiteral("0940220-003"));
}

// One answer of the company picker and the number it must lead to. The texts are UTF-16 literals,
// so they go through QString::fromUtf16 before they are compared.
struct PickerCase
{
    const char *what;
    const char16_t *answer;     // empty: cancelled
    const char16_t *number;     // empty: nothing made
};

class NewWithCompany : public QuotationScreen, public ::testing::WithParamInterface<PickerCase>
{
};

// The C in the format asks for a company code, so the picker opens before a number can be made.
// For the alias TP the parts are TP, 094, 02 and 001. The serial starts at 001 here although
// February already has two quotations, numbered without a company code.
TEST_P(NewWithCompany, CompanyFromThePicker)
{
    setSetting("quo_no_fmt", db::Value("CYYYMMmmm"));
    folder.add(QStringLiteral("tb_co"), {{"name", "第二公司"}, {"co_alias", "TP"}});
    auto screen = open(cust1);
    // Inserted after opening, which works because the opener reads the answers when it is called.
    answers.insert(QStringLiteral("sel_co"), QString::fromUtf16(GetParam().answer));
    screen->addNew();
    ASSERT_EQ(opened, QStringList{"sel_co"});
    EXPECT_EQ(lastArgs.value(QStringLiteral("caption")).toString(), QStringLiteral("選取報價公司"));
    const QString number = QString::fromUtf16(GetParam().number);
    // Cancelling must leave no row behind: the first customer still lists 2 and the table still
    // holds the 3 seeded quotations.
    if (number.isEmpty()) {
        EXPECT_EQ(screen->list()->topLevelItemCount(), 2);
        EXPECT_EQ(folder.count(QStringLiteral("quotation")), 3);
    } else {
        EXPECT_EQ(screen->numberBox()->text(), number);
        EXPECT_EQ(screen->companyChoice()->currentText(), QString::fromUtf16(GetParam().answer));
    }
}

// The company without an alias gets 01 in place of letters, so its number is 01, 094, 02 and 001
// joined. The names given by the lambda become part of the test names, so they must be unique and
// made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Screen, NewWithCompany,
                         ::testing::Values(PickerCase{"alias_code", u"第二公司", u"TP09402001"},
                                           PickerCase{"row_number_code", u"未命名", u"0109402001"},
                                           PickerCase{"cancelled_makes_nothing", u"", u""}),
                         [](const auto &info) { return std::string(info.param.what); });

// A copy consists of the row and the files named after its id. Copying another quotation goes
// through the number picker but keeps the customer shown on the screen.
TEST_F(QuotationScreen, CopyAndCopyOther)
{
    // The file is named after the quo_id, not the quotation number, so a copy needs a file under
    // its new id. It must be closed before the copy so that the bytes are on disk.
    QFile bom(folder.path() + QStringLiteral("Boms/") + q1 + QStringLiteral(".bom"));
    ASSERT_TRUE(bom.open(QIODevice::WriteOnly) && bom.write("items") == 5);
    bom.close();
    auto screen = open(cust1);
    screen->selectQuotation(q1);
    screen->copySelected();
    const QString copy = screen->currentQuoId();
    ASSERT_NE(copy, q1);
    EXPECT_EQ(screen->list()->topLevelItem(0)->data(0, Qt::UserRole).toString(), copy);
    EXPECT_EQ(screen->descBox()->text(), QStringLiteral("台北變電站"));
    EXPECT_TRUE(QFile::exists(folder.path() + QStringLiteral("Boms/") + copy + QStringLiteral(".bom")));
    // The source has no .prj file, and copying must not make one up.
    EXPECT_FALSE(QFile::exists(folder.path() + QStringLiteral("Boms/") + copy + QStringLiteral(".prj")));

    // q3 is a quotation of the second customer. The copy takes its description but is filed under
    // the first customer, whose list is open.
    answers.insert(QStringLiteral("input_quo_no"), q3);
    screen->copyOther();
    EXPECT_EQ(opened.last(), QStringLiteral("input_quo_no"));
    EXPECT_EQ(screen->descBox()->text(), QStringLiteral("台中大樓"));
    EXPECT_EQ(stored(screen->currentQuoId(), "cust_id").toString().trimmed(), cust1) << "the current customer";
    answers.insert(QStringLiteral("input_quo_no"), QString());
    const int before = folder.count(QStringLiteral("quotation"));
    screen->copyOther();
    EXPECT_EQ(folder.count(QStringLiteral("quotation")), before) << "cancelled picker copies nothing";
}

// The filter leaves the chosen customer: the choice goes to all, and matches of both customers are
// listed, newest first.
TEST_F(QuotationScreen, OtherFilterSpansAllCustomers)
{
    auto screen = open(cust1);
    // Five parts split by carriage returns: from date, to date, employee, number and name. The
    // first three are empty here, so number 0940 and name 台 decide. All three numbers match, but
    // q2's name 高雄工程 lacks the character, which leaves q1 and q3.
    answers.insert(QStringLiteral("quotation_filter"), QStringLiteral("\r\r\r0940\r台"));
    screen->otherFilter();
    EXPECT_EQ(lastArgs.value(QStringLiteral("quo_no")).toString(), QString());
    EXPECT_EQ(screen->customerChoice()->currentIndex(), 0);
    EXPECT_EQ(listed(*screen), (QStringList{"0940212-001", "0940103-001"}));
    EXPECT_EQ(screen->windowTitle(), QStringLiteral("報價 ( 過濾條件  報價單號:0940  工程名稱:台 )"));
    EXPECT_EQ(screen->currentQuoId(), q1);
    // The empty answer is a cancel and not a filter with five empty parts, so the earlier filter
    // stays in force.
    answers.insert(QStringLiteral("quotation_filter"), QString());
    screen->otherFilter();
    EXPECT_EQ(listed(*screen).size(), 2) << "a cancelled filter changes nothing";
}

// The first sort by a column is ascending and a second one on the same column reverses it. After
// the second, rows 0 and 2 are q2 and q3, and the selected ids come back in list order.
TEST_F(QuotationScreen, SortToggleAndSeveralSelected)
{
    auto screen = open(QString());
    screen->sortBy(1);
    EXPECT_EQ(listed(*screen), (QStringList{"0940103-001", "0940212-001", "0940215-002"}));
    screen->sortBy(1);
    EXPECT_EQ(listed(*screen), (QStringList{"0940215-002", "0940212-001", "0940103-001"}));
    screen->list()->topLevelItem(0)->setSelected(true);
    screen->list()->topLevelItem(2)->setSelected(true);
    EXPECT_EQ(screen->selectedIds(), (QStringList{q2, q3}));
}

// One attempt at deleting, with the user's answers in the order of the questions. The message is
// the first prompt expected, whether a refusal or the question itself.
struct DeleteCase
{
    const char *what;
    bool readOnly;
    const char *select;          // "", "q1" or "q2"
    std::vector<common::Answer> answers;
    const char16_t *message;
    bool deleted;
};

class QuotationDelete : public QuotationScreen, public ::testing::WithParamInterface<DeleteCase>
{
};

// The checks run in a fixed order: read-only first, then a missing selection, then a dispatched
// quotation, and the question last. Each refusal ends the attempt, so those cases need no answers.
TEST_P(QuotationDelete, MessagesInOrder)
{
    const DeleteCase &c = GetParam();
    // Right 16 without right 6, the edit right, makes the screen read-only.
    if (c.readOnly)
        grant({16});
    // An invoice row tied to q1, there to show that deleting the quotation takes its dependent
    // rows along.
    folder.add(QStringLiteral("dw_invoice"), {{"dwi_id", common::newId()}, {"quo_id", q1}});
    auto screen = open(cust1);
    const QString id = std::string(c.select) == "q1" ? q1 : std::string(c.select) == "q2" ? q2 : QString();
    screen->selectQuotation(id);
    common::ScriptedPrompter prompter(QList<common::Answer>(c.answers.begin(), c.answers.end()));
    screen->DeleteData();
    ASSERT_FALSE(prompter.prompts().isEmpty());
    EXPECT_EQ(prompter.prompts().first().text, QString::fromUtf16(c.message));
    // The empty id of the case with nothing selected is ruled out by name, so that a count of 0
    // for it can't pass as a deletion.
    EXPECT_EQ(folder.count(QStringLiteral("quotation"), QStringLiteral("quo_id"), id) == 0 && !id.isEmpty(), c.deleted);
    if (c.deleted) {
        EXPECT_EQ(folder.count(QStringLiteral("dw_invoice"), QStringLiteral("quo_id"), id), 0);
        EXPECT_EQ(listed(*screen), QStringList{"0940215-002"});
        EXPECT_EQ(screen->currentQuoId(), q2) << "the header follows the entry selected afterwards";
    }
}

// The dispatched case uses q2, seeded with distribute 1; the cancelled and deleted cases use q1
// and differ just in the answer to the same question.
INSTANTIATE_TEST_SUITE_P(
    Screen, QuotationDelete,
    ::testing::Values(DeleteCase{"read_only", true, "q1", {}, u"唯讀狀態，不能執行刪除.", false},
                      DeleteCase{"nothing_selected", false, "", {}, u"請先選取要刪除的報價單", false},
                      DeleteCase{"dispatched", false, "q2", {}, u"已轉派工 , 不能刪除此報價!", false},
                      DeleteCase{"cancelled", false, "q1", {common::Answer::Cancel}, u"確定要刪除此報價單資料嗎 ?", false},
                      DeleteCase{"deleted", false, "q1", {common::Answer::Ok}, u"確定要刪除此報價單資料嗎 ?", true}),
    [](const auto &info) { return std::string(info.param.what); });

// Neither 16 nor 23 is the edit right, so what makes or changes quotations is disabled while
// filtering stays open. The contracted amount hangs on its own right and remains editable on the
// read-only screen.
TEST_F(QuotationScreen, ReadOnlyWithoutEditRight)
{
    grant({16, 23});
    auto screen = open(cust1);
    EXPECT_TRUE(screen->readOnly());
    for (const char *b : {"Command_add", "Command_copy", "Command_copy_other", "Command_prj_set", "Command_link_file",
                          "Command_quo_set"})
        EXPECT_FALSE(screen->button(QLatin1String(b))->isEnabled()) << b;
    EXPECT_TRUE(screen->button(QStringLiteral("Command_filter"))->isEnabled());
    EXPECT_TRUE(screen->descBox()->isReadOnly());
    EXPECT_FALSE(screen->contractBox()->isReadOnly()) << "right 16 keeps the contracted amount";
    QTest::mouseClick(screen->staffLabel(), Qt::LeftButton);
    EXPECT_TRUE(opened.isEmpty()) << "the staff label does not react";
}

// Ticking needs right 23 even for a user who may edit. A refused tick is taken back, and setting
// it back must not raise the message a second time, hence the comparison with a single text.
TEST_F(QuotationScreen, ApprovalTickNeedsItsRight)
{
    grant({6});
    auto screen = open(cust1);
    common::ScriptedPrompter prompter;
    QTreeWidgetItem *item = screen->list()->topLevelItem(1);   // q1, not approved
    item->setCheckState(0, Qt::Checked);
    EXPECT_EQ(item->checkState(0), Qt::Unchecked);
    ASSERT_EQ(prompter.texts(), QStringList{"您沒有簽核 或 取消簽核的權限!"});
    EXPECT_EQ(stored(q1, "approved").toDouble(), 0);
    // The rights change while the screen is open and the next tick is accepted, so the right is
    // looked up at each tick and not remembered from opening.
    grant({6, 23});
    // q2 is still the current quotation here, so the value must go to the row that was ticked and
    // not to the one in the header.
    item->setCheckState(0, Qt::Checked);
    EXPECT_EQ(stored(q1, "approved").toDouble(), 1);
    screen->list()->topLevelItem(0)->setCheckState(0, Qt::Unchecked);
    EXPECT_EQ(stored(q2, "approved").toDouble(), 0);
}

// Each field is written as soon as editing ends, and the list follows without a reload. A value
// that breaks a rule is refused with a message and the box returns to the stored one.
TEST_F(QuotationScreen, HeaderEditsAreStoredAtOnce)
{
    auto screen = open(cust1);
    screen->selectQuotation(q1);
    EXPECT_TRUE(screen->amountBox()->isReadOnly()) << "the amount came from the estimate";
    screen->descBox()->setText(QStringLiteral("新名稱"));
    // setText clears the modified flag of a line edit, so it is set by hand to look like typing,
    // and editingFinished is emitted because no focus change takes place.
    screen->descBox()->setModified(true);
    emit screen->descBox()->editingFinished();
    EXPECT_EQ(stored(q1, "desc").toString().trimmed(), QStringLiteral("新名稱"));
    EXPECT_EQ(screen->list()->topLevelItem(1)->text(2), QStringLiteral("新名稱"));
    // The stored type is the index plus one, so index 2 is stored as 3. Setting the index in code
    // doesn't emit activated, so the signal is sent by hand.
    screen->invoiceChoice()->setCurrentIndex(2);
    emit screen->invoiceChoice()->activated(2);
    EXPECT_EQ(stored(q1, "inv_type").toDouble(), 3);

    screen->selectQuotation(q2);
    EXPECT_FALSE(screen->amountBox()->isReadOnly()) << "an amount of 0 may be typed";
    screen->amountBox()->setText(QStringLiteral("1234567"));
    screen->amountBox()->setModified(true);
    emit screen->amountBox()->editingFinished();
    EXPECT_EQ(stored(q2, "amount").toDouble(), 1234567);
    // Typing an amount also sets amt_input, the mark that tells a typed amount from one that came
    // from the estimate.
    EXPECT_EQ(stored(q2, "amt_input").toDouble(), 1);
    EXPECT_EQ(screen->list()->topLevelItem(0)->text(4), QStringLiteral("1,234,567"));

    common::ScriptedPrompter prompter;
    // q2 is dispatched, so its contracted amount may change but may not become 0.
    screen->contractBox()->setText(QStringLiteral("0"));
    screen->contractBox()->setModified(true);
    emit screen->contractBox()->editingFinished();
    EXPECT_EQ(prompter.texts(), QStringList{"已有派工資料，承包金額不可為0。"});
    EXPECT_EQ(screen->contractBox()->text(), QStringLiteral("800"));
    EXPECT_EQ(stored(q2, "amt_meet").toDouble(), 800);
}

// The date handed to the picker is the quotation's own, 12 February, and not today's.
TEST_F(QuotationScreen, StaffLabelOpensThePeoplePicker)
{
    folder.add(QStringLiteral("employee"), {{"emp_id", "E1"}, {"emp_name", "王小明"}});
    auto screen = open(cust1);
    screen->selectQuotation(q1);
    // Added after the quotation was selected, as the picker would have stored it. The names shown
    // at the end therefore prove that the label reads the table again once the picker returns.
    folder.add(QStringLiteral("quo_emps"), {{"quo_id", q1}, {"emp_id", "E1"}, {"type", "Q"}});
    QTest::mouseClick(screen->staffLabel(), Qt::LeftButton);
    ASSERT_EQ(opened, QStringList{"sel_emps"});
    EXPECT_EQ(lastArgs.value(QStringLiteral("caption")).toString(), QStringLiteral("選取 報價人員:"));
    EXPECT_EQ(lastArgs.value(QStringLiteral("owner_id")).toString(), q1);
    EXPECT_EQ(lastArgs.value(QStringLiteral("type")).toString(), QStringLiteral("Q"));
    EXPECT_EQ(lastArgs.value(QStringLiteral("date")).toDate(), QDate(2005, 2, 12));
    EXPECT_EQ(screen->staffNames()->text(), QStringLiteral("王小明"));
}

// The customer without quotations has nothing to print, so the dialog isn't opened at all. On the
// second screen the entry selected at opening is enough. Both screens record into the same list.
TEST_F(QuotationScreen, PrintNeedsASelection)
{
    auto screen = open(empty);
    common::ScriptedPrompter prompter;
    screen->Report();
    EXPECT_EQ(prompter.texts(), QStringList{"請先過濾出要列印的項目"});
    EXPECT_TRUE(opened.isEmpty());
    auto other = open(cust1);
    other->Report();
    EXPECT_EQ(opened, QStringList{"quotation_print"});
}

// The result is one string of five parts in a fixed order, and an unset date leaves its part
// empty. Cancelling gives an empty string, which is how the screen tells it from a filter.
TEST_F(QuotationScreen, FilterDialogGivesItsFiveValues)
{
    folder.add(QStringLiteral("employee"), {{"emp_id", "E1"}, {"emp_name", "王小明"}});
    folder.add(QStringLiteral("employee"), {{"emp_id", "E2"}, {"emp_name", "李四"}});
    folder.add(QStringLiteral("quo_emps"), {{"quo_id", q1}, {"emp_id", "E1"}, {"type", "Q"}});
    folder.add(QStringLiteral("quo_emps"), {{"quo_id", q2}, {"emp_id", "E1"}, {"type", "Q"}});
    // E2 is linked with type W and must not be offered, since the choice takes type Q alone. E1 is
    // linked twice as Q but appears once.
    folder.add(QStringLiteral("quo_emps"), {{"quo_id", q2}, {"emp_id", "E2"}, {"type", "W"}});
    sales::quotation_filter dialog(folder.path());
    dialog.start(QDate(2005, 1, 1), QDate(), QStringLiteral("E1"), QStringLiteral("09"), QString());
    ASSERT_EQ(dialog.salesChoice()->count(), 2) << "(全部) and the one quoting employee";
    EXPECT_EQ(dialog.salesChoice()->currentText(), QStringLiteral("王小明"));
    dialog.nameBox()->setText(QStringLiteral("台北"));
    dialog.accept();
    EXPECT_EQ(dialog.Tag(), QStringLiteral("2005/01/01\r\rE1\r09\r台北"));
    sales::quotation_filter cancelled(folder.path());
    cancelled.start({}, {}, QString(), QString(), QString());
    EXPECT_EQ(cancelled.salesChoice()->currentIndex(), 0);
    cancelled.cancel();
    EXPECT_TRUE(cancelled.Tag().isEmpty());
}

// The dialog works on a quotation id without a screen behind it and stores each field when editing
// ends. Its opener is scripted here because the fixture's belongs to the screen.
TEST_F(QuotationScreen, ProjectSettingsStoreAndPickStaff)
{
    sales::quotation_prj_set dialog(folder.path());
    QStringList calls;
    QVariantMap args;
    dialog.screenOpener = [&](const QString &name, const QVariantMap &a) -> std::optional<QString> {
        calls << name;
        args = a;
        return std::nullopt;
    };
    dialog.start(q1, QDate(2005, 2, 12), folder.path() + QStringLiteral("Boms/"));
    dialog.contactBox()->setText(QStringLiteral("陳先生"));
    dialog.contactBox()->setModified(true);
    emit dialog.contactBox()->editingFinished();
    dialog.addressBox()->setText(QStringLiteral("台北市"));
    dialog.addressBox()->setModified(true);
    emit dialog.addressBox()->editingFinished();
    EXPECT_EQ(stored(q1, "contact").toString().trimmed(), QStringLiteral("陳先生"));
    EXPECT_EQ(stored(q1, "prj_addr").toString().trimmed(), QStringLiteral("台北市"));
    // The three labels share one picker and differ in the type passed. The arguments are
    // overwritten by each call, so the caption checked after the loop is that of M.
    for (const char *type : {"W", "S", "M"}) {
        QTest::mouseClick(dialog.staffLabel(QLatin1String(type)), Qt::LeftButton);
        EXPECT_EQ(args.value(QStringLiteral("type")).toString(), QLatin1String(type));
    }
    EXPECT_EQ(calls, (QStringList{"sel_emps", "sel_emps", "sel_emps"}));
    EXPECT_EQ(args.value(QStringLiteral("caption")).toString(), QStringLiteral("選取 專案負責人:"));
    EXPECT_EQ(args.value(QStringLiteral("owner_id")).toString(), q1);
}

} // namespace

namespace {

// DeleteData acts on the list the user last clicked. In the invoice list it refuses, and it must
// not fall through to deleting the quotation that is selected behind it.
TEST_F(QuotationScreen, DeleteInTheInvoiceListIsRefused)
{
    folder.add(QStringLiteral("dw_invoice"), {{"dwi_id", common::newId()}, {"quo_id", q1}, {"inv_no", "AB123"}});
    auto screen = open(cust1);
    screen->selectQuotation(q1);
    // Shown so that the list is laid out and visualItemRect gives a place that can be clicked.
    screen->show();
    ASSERT_EQ(screen->invoiceList()->topLevelItemCount(), 1);
    QTreeWidget *invoices = screen->invoiceList();
    QTest::mouseClick(invoices->viewport(), Qt::LeftButton, {},
                      invoices->visualItemRect(invoices->topLevelItem(0)).center());
    common::ScriptedPrompter prompter;
    screen->DeleteData();
    EXPECT_EQ(prompter.texts(), QStringList{"此處不可編輯發票，請用開發票收款功能來編輯"});
    EXPECT_EQ(folder.count(QStringLiteral("dw_invoice")), 1);
    EXPECT_EQ(folder.count(QStringLiteral("quotation"), QStringLiteral("quo_id"), q1), 1);
}

// After a click in the dispatch list a delete concerns that row alone. Cancelling keeps the row,
// and confirming removes it from grid and table and rolls the completion rate up again, from a 40
// percent row to 0% with no row left.
TEST_F(QuotationScreen, DeleteInTheDispatchListDeletesTheRowNeverTheQuotation)
{
    folder.add(QStringLiteral("dw_finish"), {{"dwf_id", common::newId()}, {"quo_id", q1}, {"item", "配線"}, {"progress", 40}});
    auto screen = open(cust1);
    screen->selectQuotation(q1);
    screen->show();
    ui::Mirelgrid *dispatch = screen->dispatchList();
    ASSERT_EQ(dispatch->model()->rowCount(), 1);
    QTest::mouseClick(dispatch->viewport(), Qt::LeftButton, {}, dispatch->visualRect(dispatch->model()->index(0, 5)).center());
    {
        // A prompter in a block of its own begins with an empty record, so the later check counts
        // just the second attempt's question.
        common::ScriptedPrompter prompter({common::Answer::Cancel});
        screen->DeleteData();
        EXPECT_EQ(prompter.texts(), QStringList{QStringLiteral("確定要刪除此派工項目嗎?")});
        EXPECT_EQ(dispatch->model()->rowCount(), 1);
    }
    // Even a user who answers Yes to every question keeps the quotation.
    common::ScriptedPrompter prompter({common::Answer::Ok, common::Answer::Yes, common::Answer::Yes});
    screen->DeleteData();
    // One question, although three answers are waiting: the two left over show that nothing
    // further was asked.
    EXPECT_EQ(prompter.texts(), QStringList{QStringLiteral("確定要刪除此派工項目嗎?")});
    EXPECT_EQ(dispatch->model()->rowCount(), 0);
    EXPECT_EQ(folder.count(QStringLiteral("dw_finish")), 0);
    EXPECT_EQ(folder.count(QStringLiteral("quotation"), QStringLiteral("quo_id"), q1), 1);
    EXPECT_EQ(screen->finishRateBox()->text(), QStringLiteral("0%"));
}

// A payment term is free text, but a new one is added to the dictionary under PAY_TYPE so that it
// can be chosen next time. The final count is 2, the seeded word and the new one, since choosing a
// known word again adds nothing.
TEST_F(QuotationScreen, NewPaymentTermJoinsTheWordList)
{
    folder.add(QStringLiteral("tb_dic"), {{"key", "PAY_TYPE"}, {"contents", "月結30天"}});
    auto screen = open(cust1);
    screen->selectQuotation(q1);
    ASSERT_EQ(screen->payTypeBox()->findText(QStringLiteral("月結30天")), 0);
    screen->payTypeBox()->setEditText(QStringLiteral("現金"));
    emit screen->payTypeBox()->lineEdit()->editingFinished();
    EXPECT_EQ(stored(q1, "pay_type").toString().trimmed(), QStringLiteral("現金"));
    EXPECT_EQ(folder.count(QStringLiteral("tb_dic"), QStringLiteral("contents"), QStringLiteral("現金")), 1);
    screen->payTypeBox()->setEditText(QStringLiteral("月結30天"));
    emit screen->payTypeBox()->lineEdit()->editingFinished();
    EXPECT_EQ(stored(q1, "pay_type").toString().trimmed(), QStringLiteral("月結30天"));
    EXPECT_EQ(folder.count(QStringLiteral("tb_dic"), QStringLiteral("key"), QStringLiteral("PAY_TYPE")), 2)
        << "a known word is not added again";
}

} // namespace

namespace {

// Opening the field settings first looks at the estimate's settings table and afterwards that
// table has the numeric field ApplyType, one digit wide. The dialog itself is just recorded by the
// opener.
TEST_F(QuotationScreen, FieldSettingsAfterTheEstimateSettingsCheck)
{
    QString err;
    const QString program = folder.dir.path() + QStringLiteral("/program/");
    ASSERT_TRUE(QDir().mkpath(program));
    ASSERT_TRUE(catalog::writeTable(*catalog::Catalog::instance().table(QStringLiteral("prj")), program, &err));
    // The catalogue writes a table under its own name, so it is renamed to the name the screen is
    // pointed at. QFile::rename fails if the target already exists, which a fresh folder rules
    // out.
    ASSERT_TRUE(QFile::rename(program + QStringLiteral("prj.dbf"), program + QStringLiteral("se.sys")));
    auto screen = open(cust1);
    screen->seSysPath = program + QStringLiteral("se.sys");
    screen->openFieldSettings();
    EXPECT_EQ(opened, QStringList{"quotation_set"});
    db::DataSession s;
    db::Table *t = s.open(screen->seSysPath, QStringLiteral("se"), &err);
    ASSERT_NE(t, nullptr) << err.toStdString();
    const int at = t->fieldIndex(QStringLiteral("ApplyType"));
    ASSERT_GE(at, 0);
    EXPECT_EQ(t->structure().field(at).type, 'N');
    EXPECT_EQ(t->structure().field(at).width, 1);
}

} // namespace

namespace {

// Takes a fresh index on each call, since an index kept across an added or removed row would no
// longer be valid.
QModelIndex cell(ui::Mirelgrid *grid, int row, int column)
{
    return grid->model()->index(row, column);
}

// A real click at the middle of the cell, so the screen must have been shown and the row must be
// in view.
void clickCell(ui::Mirelgrid *grid, int row, int column)
{
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(cell(grid, row, column)).center());
}

// Follows a row from the add button through both date pickers, the progress and the text, checking
// after each step that header, list and table agree. No step needs a save or a reload.
TEST_F(QuotationScreen, ANewDispatchRowWithBothDatesPickedRollsUpAtOnce)
{
    grant({16});   // a dispatcher without the edit right: read-only screen, editable dispatch list
    auto screen = open(cust1);
    screen->selectQuotation(q2);
    screen->show();
    QList<QDate> pickerShown;
    // The pickers take these dates in turn, the dispatch date first; once they are used up a null
    // date is returned, as from a cancelled picker.
    QList<QDate> picks = {QDate(2005, 2, 21), QDate(2005, 3, 1)};
    screen->datePicker = [&](const QDate &shown) {
        pickerShown << shown;
        return picks.isEmpty() ? QDate() : picks.takeFirst();
    };
    ui::Mirelgrid *grid = screen->dispatchList();
    QPushButton *add = screen->findChild<QPushButton *>(QStringLiteral("Command_add_finish"));
    ASSERT_TRUE(add && add->isEnabled());
    QTest::mouseClick(add, Qt::LeftButton);
    ASSERT_EQ(grid->model()->rowCount(), 1);
    EXPECT_EQ(cell(grid, 0, 0).data().toString(), QStringLiteral("2005/02/20")) << "today";
    EXPECT_EQ(grid->currentIndex(), cell(grid, 0, 0)) << "focus on its dispatch date";
    EXPECT_EQ(stored(q2, QStringLiteral("distribute")).toDouble(), 1);
    EXPECT_EQ(screen->finishRateBox()->text(), QStringLiteral("0%"));
    // The list shows ROC years, so 2005/02/20 reads 094/02/20. The date of the new row replaces
    // the quotation's seeded 16 February.
    EXPECT_EQ(screen->list()->topLevelItem(0)->text(6), QStringLiteral("094/02/20"));

    // Column 1 is the button of the date in column 0, and column 3 that of column 2. The picker
    // starts on the date already in the row.
    clickCell(grid, 0, 1);   // the dispatch date's "..."
    EXPECT_EQ(pickerShown.value(0), QDate(2005, 2, 20));
    EXPECT_EQ(cell(grid, 0, 0).data().toString(), QStringLiteral("2005/02/21"));
    EXPECT_EQ(grid->currentIndex().column(), 2) << "focus moves on";
    EXPECT_EQ(screen->list()->topLevelItem(0)->text(6), QStringLiteral("094/02/21"));
    clickCell(grid, 0, 3);   // the completion date's "..."
    // The new row has no completion date yet, so this picker is opened with a null date.
    EXPECT_EQ(pickerShown.value(1), QDate());
    EXPECT_EQ(screen->finishDateBox()->text(), QStringLiteral("2005/03/01"));
    EXPECT_EQ(stored(q2, QStringLiteral("date_end")).toDate(), QDate(2005, 3, 1));

    // Written through the model with the edit role, the way a cell editor commits, so the model's
    // own checks and the roll-up run.
    ASSERT_TRUE(grid->model()->setData(cell(grid, 0, 4), QStringLiteral("60"), Qt::EditRole));
    EXPECT_EQ(screen->finishRateBox()->text(), QStringLiteral("60%"));
    ASSERT_TRUE(grid->model()->setData(cell(grid, 0, 5), QStringLiteral("配電盤更換"), Qt::EditRole));
    EXPECT_EQ(folder.count(QStringLiteral("dw_finish"), QStringLiteral("item"), QStringLiteral("配電盤更換")), 1);
    EXPECT_EQ(grid->currentIndex().row(), 0) << "the list keeps its row";
    {
        common::ScriptedPrompter prompter;
        // There is no month 13, so the model refuses the text, returns false and reports it once.
        // The row keeps its former date.
        EXPECT_TRUE(grid->model()->setData(cell(grid, 0, 2), QStringLiteral("2005/13/40"), Qt::EditRole) == false);
        EXPECT_EQ(prompter.texts(), QStringList{QStringLiteral("日期格式錯誤: 2005/13/40")});
    }
    // A two-digit year is read as an ROC year: 94 + 1911 = 2005.
    ASSERT_TRUE(grid->model()->setData(cell(grid, 0, 2), QStringLiteral("94/03/05"), Qt::EditRole));
    EXPECT_EQ(screen->finishDateBox()->text(), QStringLiteral("2005/03/05")) << "a typed ROC date";
}

// A set of rights and what it allows in the dispatch list: right 16 adds rows, and either 16 or 6
// edits them.
struct DispatchRightsCase
{
    const char *name;
    std::vector<int> rights;
    const char *quotation;   // "q1" without a contracted amount, "q2" with one
    bool addEnabled;
    bool editable;
    const char16_t *message; // after a click on the add button; null when none
    // Rows after the attempt, counting the one that was there before: 2 when the add succeeds and
    // 1 when it is refused.
    int rows;
};

class DispatchRights : public QuotationScreen, public ::testing::WithParamInterface<DispatchRightsCase>
{
};

// Adding and editing are separate questions here, so both are checked for each set of rights, on
// the button and on the cell flags.
TEST_P(DispatchRights, AddAndEditFollowTheRights)
{
    const DispatchRightsCase &c = GetParam();
    const bool withContract = std::string(c.quotation) == "q2";
    // A row must exist beforehand, or the cell flags could not be checked in the cases where
    // adding is refused.
    folder.add(QStringLiteral("dw_finish"), {{"dwf_id", "OLD"}, {"quo_id", withContract ? q2 : q1}, {"date_tw", QDate(2005, 2, 16)}});
    // Sets the flag by hand because grant takes an initializer list and the rights of a case are a
    // vector.
    frame::globals().checkuser = true;
    qint64 flag = 0;
    for (const int r : c.rights)
        flag = frame::withRight(flag, r, true);
    frame::globals().userflag = flag;
    auto screen = open(cust1);
    screen->selectQuotation(withContract ? q2 : q1);
    QPushButton *add = screen->findChild<QPushButton *>(QStringLiteral("Command_add_finish"));
    EXPECT_EQ(add->isEnabled(), c.addEnabled);
    common::ScriptedPrompter prompter;
    // Called directly and not by a click, so a case with a disabled button still proves that the
    // method itself refuses, and does so without a message.
    screen->addDispatch();
    EXPECT_EQ(prompter.texts(), c.message ? QStringList{QString::fromUtf16(c.message)} : QStringList());
    EXPECT_EQ(screen->dispatchList()->model()->rowCount(), c.rows);
    const Qt::ItemFlags f = screen->dispatchList()->model()->flags(cell(screen->dispatchList(), 0, 4));
    EXPECT_EQ(bool(f & Qt::ItemIsEditable), c.editable);
    // The column of the date button is not open for typing under any of these rights.
    EXPECT_FALSE(screen->dispatchList()->model()->flags(cell(screen->dispatchList(), 0, 1)) & Qt::ItemIsEditable);
    if (!withContract) {
        EXPECT_EQ(stored(q1, QStringLiteral("distribute")).toDouble(), 0) << "the refused add leaves it";
    }
}

// The last case has both rights but uses q1, which has no contracted amount. The button is
// therefore enabled and the refusal comes as a message.
INSTANTIATE_TEST_SUITE_P(
    Sales, DispatchRights,
    ::testing::Values(
        DispatchRightsCase{"dispatcher_adds", {16}, "q2", true, true, nullptr, 2},
        DispatchRightsCase{"editor_only_edits", {6}, "q2", false, true, nullptr, 1},
        DispatchRightsCase{"neither_reads", {23}, "q2", false, false, nullptr, 1},
        DispatchRightsCase{"no_contracted_amount", {6, 16}, "q1", true, true, u"請先輸入承包金額(不可為0)", 1}),
    [](const auto &info) { return std::string(info.param.name); });

// Two roll-ups with different timing. The dispatch dates are taken over from the rows at opening,
// for the quotation that isn't selected too, while the invoice totals wait for a click on the
// label.
TEST_F(QuotationScreen, OpeningSyncsTheDispatchDatesAndTheInvoiceLabelRollsUp)
{
    folder.add(QStringLiteral("dw_finish"), {{"dwf_id", "F1"}, {"quo_id", q1}, {"date_tw", QDate(2005, 3, 3)}});
    folder.add(QStringLiteral("dw_finish"), {{"dwf_id", "F2"}, {"quo_id", q2}, {"date_tw", QDate(2005, 3, 4)}});
    folder.add(QStringLiteral("dw_invoice"), {{"dwi_id", "I1"}, {"quo_id", q1}, {"date", QDate(2005, 4, 1)}, {"rate", 50},
                                              {"amount", 500}, {"flag", 1}, {"inv_no", "AB1"}});
    folder.add(QStringLiteral("dw_invoice"), {{"dwi_id", "I2"}, {"quo_id", q1}, {"date", QDate(2005, 5, 1)}, {"rate", 50},
                                              {"amount", 1500}, {"flag", 0}, {"inv_no", "AB2"}});
    auto screen = open(cust1);
    screen->selectQuotation(q1);
    EXPECT_EQ(stored(q1, QStringLiteral("date_tw")).toDate(), QDate(2005, 3, 3));
    EXPECT_EQ(stored(q2, QStringLiteral("date_tw")).toDate(), QDate(2005, 3, 4));
    EXPECT_EQ(screen->list()->topLevelItem(0)->text(6), QStringLiteral("094/03/04"));
    ASSERT_EQ(screen->invoiceList()->topLevelItemCount(), 2);
    EXPECT_EQ(screen->invoiceList()->topLevelItem(1)->text(2), QStringLiteral("1,500"));
    EXPECT_EQ(screen->invoiceRateBox()->text(), QStringLiteral("0%")) << "not rolled up yet";
    EXPECT_EQ(screen->invoiceRateLabel()->toolTip(), QStringLiteral("更新發票比例及發票金額"));
    EXPECT_EQ(screen->invoiceRateLabel()->cursor().shape(), Qt::PointingHandCursor);
    // The click adds up both invoices: 50 + 50 gives 100%, and 500 + 1500 gives 2,000. The date is
    // the later of the two, taken from the row whose flag is 0.
    QTest::mouseClick(screen->invoiceRateLabel(), Qt::LeftButton);
    EXPECT_EQ(screen->invoiceRateBox()->text(), QStringLiteral("100%"));
    EXPECT_EQ(screen->invoiceAmountBox()->text(), QStringLiteral("2,000"));
    EXPECT_EQ(stored(q1, QStringLiteral("date_inv")).toDate(), QDate(2005, 5, 1)) << "approved or not";
}

// The estimate: the templates of the data folder, the settings row beside the program.
class QuotationEstimate : public QuotationScreen
{
protected:
    // The base goes first because the paths are built from its folder. The PDF root is global and
    // is pointed into the temporary folder, so that paths made from it stay there.
    void SetUp() override
    {
        QuotationScreen::SetUp();
        QString err;
        ASSERT_TRUE(catalog::writeTable(*catalog::Catalog::instance().table(QStringLiteral("se")), folder.temp(), &err));
        seSys = folder.temp() + QStringLiteral("se.dbf");
        common::setPdfRoot(folder.temp() + QStringLiteral("pdf/"));
    }
    void TearDown() override
    {
        common::setPdfRoot(QString());
        QuotationScreen::TearDown();
    }
    // The runner plays the editor: it notes the items file and the PDF path, then calls back into
    // the screen as saves would. It holds a plain pointer because the unique_ptr is moved out on
    // return, while the screen it points to stays where it is.
    std::unique_ptr<sales::quotation> openEstimating()
    {
        auto screen = open(cust1);
        screen->seSysPath = seSys;
        screen->estimateRunner = [this, s = screen.get()](const QString &items, const QString &, const QString &pdf) {
            runs << items << pdf;
            // The editor saves twice: the second save's values count.
            s->se_upd_data(QStringLiteral("改過的名稱"), QStringLiteral("台南市"), estimating::Decimal::of("120000"));
            s->se_upd_data(QStringLiteral("改過的名稱"), QStringLiteral("台南市"), estimating::Decimal::of("126000"));
            // Noted while the editor is still running, because after the run the header is shown
            // again and could hide a box that was open in between.
            amountReadOnly = s->amountBox()->isReadOnly();
            return base::ok();
        };
        return screen;
    }
    QString seSys;
    QStringList runs;
    bool amountReadOnly = false;
};

// Each run records two entries, so a size of 2 means one run. The second save, 126000, must win in
// header, list and table alike.
TEST_F(QuotationEstimate, EditingRunsTheEditorAndTakesItsSavesBack)
{
    auto screen = openEstimating();
    screen->selectQuotation(q1);
    QPushButton *estimate = screen->button(QStringLiteral("Command_estimate"));
    EXPECT_EQ(estimate->text(), QStringLiteral("報價內容編輯(&E)"));
    QTest::mouseClick(estimate, Qt::LeftButton);
    ASSERT_EQ(runs.size(), 2);
    EXPECT_EQ(runs.at(0), screen->bomDir + q1 + QStringLiteral(".bom"));
    // Starting the editor makes the project file beside the items file if it isn't there, whereas
    // a preview must not.
    EXPECT_TRUE(QFile::exists(screen->bomDir + q1 + QStringLiteral(".prj")));
    // The path is built from the customer's number and name, then the quotation number and its
    // description before the edit, since it is handed over when the run starts.
    EXPECT_EQ(runs.at(1), common::pdfRoot() + QStringLiteral("客戶/C001.甲公司/報價單.0940212-001.台北變電站.PDF"));
    EXPECT_TRUE(amountReadOnly);
    EXPECT_EQ(screen->descBox()->text(), QStringLiteral("改過的名稱"));
    EXPECT_EQ(screen->amountBox()->text(), QStringLiteral("126,000"));
    EXPECT_TRUE(screen->amountBox()->isReadOnly()) << "still after the header is shown again";
    EXPECT_EQ(stored(q1, QStringLiteral("amount")).toDouble(), 126000);
    EXPECT_EQ(stored(q1, QStringLiteral("prj_addr")).toString().trimmed(), QStringLiteral("台南市"));
    const int row = screen->list()->indexOfTopLevelItem(screen->list()->currentItem());
    EXPECT_EQ(screen->list()->topLevelItem(row)->text(2), QStringLiteral("改過的名稱"));

    runs.clear();
    emit screen->list()->itemDoubleClicked(screen->list()->currentItem(), 2);
    EXPECT_EQ(runs.size(), 2) << "a double click edits too";
}

// Without the edit right the same button turns into a preview and carries another text. No items
// file exists in this folder, so the preview ends in the message about the missing file, which
// shows here which of the two paths was taken.
TEST_F(QuotationEstimate, AReadOnlyScreenAndTheRightClickPreview)
{
    grant({16});
    auto screen = openEstimating();
    screen->selectQuotation(q1);
    QPushButton *estimate = screen->button(QStringLiteral("Command_estimate"));
    EXPECT_EQ(estimate->text(), QStringLiteral("報價單預覽(&V)"));
    EXPECT_TRUE(estimate->isEnabled());
    {
        common::ScriptedPrompter prompter;
        QTest::mouseClick(estimate, Qt::LeftButton);
        EXPECT_EQ(prompter.texts(), QStringList{QStringLiteral("報價檔遺失.")});
    }
    EXPECT_TRUE(runs.isEmpty()) << "no editing on a read-only screen";
    EXPECT_FALSE(QFile::exists(screen->bomDir + q1 + QStringLiteral(".prj"))) << "the preview makes no file";
    {
        common::ScriptedPrompter prompter;
        QTest::mouseClick(estimate, Qt::RightButton);
        EXPECT_EQ(prompter.texts(), QStringList{QStringLiteral("報價檔遺失.")}) << "the right click previews";
    }
}

// The mouse button decides and not just the rights: a user who may edit still gets the preview on
// a right click, and the editor isn't started.
TEST_F(QuotationEstimate, TheRightClickPreviewsForAWriterToo)
{
    auto screen = openEstimating();
    screen->selectQuotation(q1);
    common::ScriptedPrompter prompter;
    QTest::mouseClick(screen->button(QStringLiteral("Command_estimate")), Qt::RightButton);
    EXPECT_EQ(prompter.texts(), QStringList{QStringLiteral("報價檔遺失.")});
    EXPECT_TRUE(runs.isEmpty());
}

} // namespace

namespace {

// The documents dialog opened from the screen on q1, with a template folder of two files and
// the desktop's open recorded.
class QuotationDocuments : public QuotationScreen
{
protected:
    // The template folder is a global property, so it is cleared again in TearDown. The content of
    // the files doesn't matter; the tests look at names and places.
    void SetUp() override
    {
        QuotationScreen::SetUp();
        templates = folder.dir.path() + QStringLiteral("/templates/");
        QDir().mkpath(templates);
        for (const char *name : {"報價函.doc", "明細.xls"}) {
            QFile f(templates + QString::fromUtf8(name));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("bytes");
        }
        frame::properties().TemplateDir = templates;
    }
    void TearDown() override
    {
        frame::properties().TemplateDir.clear();
        QuotationScreen::TearDown();
    }
    // Screen, quotation id, links and the recorded open are all set before show, so the panel can
    // fill itself from them. The dialog keeps a pointer to the screen, so the tests create the
    // screen first and it outlives the dialog.
    std::unique_ptr<sales::quotation_link_file> openDialog(sales::quotation &screen, const QString &docs = QString())
    {
        auto dialog = std::make_unique<sales::quotation_link_file>(folder.path());
        dialog->mainform = &screen;
        dialog->setProperty("quo_id", q1);
        dialog->setProperty("docs", docs);
        dialog->panel()->desktopOpen = [this](const QString &path) {
            desktop << path;
            return true;
        };
        dialog->show();
        return dialog;
    }
    QString templates;
    QStringList desktop;
};

// In this mode a document is a copy of a template in a folder of the quotation's own. A second
// copy of the same template gets 1 before the extension, and each copy is opened right after it is
// made.
TEST_F(QuotationDocuments, CopiesOfATemplateAreNumberedAndOpenedAtOnce)
{
    auto screen = open(cust1);
    screen->selectQuotation(q1);
    auto dialog = openDialog(*screen);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("連結其它報價檔"));
    EXPECT_EQ(dialog->toolbarcontrolstring, QStringLiteral("D"));
    EXPECT_EQ(dialog->minimumSize(), QSize(279, 177));
    common::DocumentPanel *panel = dialog->panel();
    EXPECT_TRUE(panel->addButton()->isEnabled());
    EXPECT_FALSE(panel->openButton()->isEnabled());
    common::ScriptedPrompter prompter;
    prompter.addChoice({templates + QStringLiteral("報價函.doc")});
    prompter.addChoice({templates + QStringLiteral("報價函.doc")});
    // An empty choice is a cancelled file dialog: it adds no entry and opens nothing.
    prompter.addChoice({});
    for (int i = 0; i < 3; ++i)
        QTest::mouseClick(panel->addButton(), Qt::LeftButton);
    ASSERT_EQ(prompter.choices().size(), 3);
    EXPECT_EQ(prompter.choices().first().caption, QStringLiteral("選取文件範本"));
    EXPECT_EQ(prompter.choices().first().start, templates);
    const QString own = folder.path() + QStringLiteral("Quotations/") + q1 + QLatin1Char('/');
    EXPECT_EQ(desktop, (QStringList{own + QStringLiteral("報價函.doc"), own + QStringLiteral("報價函1.doc")}));
    EXPECT_EQ(panel->list()->topLevelItemCount(), 2) << "a cancelled dialog adds nothing";
    EXPECT_EQ(panel->list()->selectedItems().value(0)->text(0), QStringLiteral("報價函1.doc"));
    EXPECT_TRUE(panel->openButton()->isEnabled());
    EXPECT_TRUE(prompter.texts().isEmpty());

    // A copy gone behind the dialog's back: "編輯" names it, the toolbar's delete drops it.
    ASSERT_TRUE(QFile::remove(own + QStringLiteral("報價函1.doc")));
    QTest::mouseClick(panel->openButton(), Qt::LeftButton);
    EXPECT_EQ(prompter.texts(), QStringList{QStringLiteral("檔案遺失! [ ") + QDir::toNativeSeparators(own + QStringLiteral("報價函1.doc"))
                                            + QStringLiteral(" ]")});
    dialog->DeleteData();
    EXPECT_EQ(panel->list()->topLevelItemCount(), 1);

    // Renamed in place; a refused name keeps the old one.
    QTreeWidgetItem *item = panel->list()->topLevelItem(0);
    ASSERT_TRUE(item->flags() & Qt::ItemIsEditable);
    // Changing the text is the rename: the file on disk follows the entry.
    item->setText(0, QStringLiteral("給甲公司.doc"));
    EXPECT_TRUE(QFile::exists(own + QStringLiteral("給甲公司.doc")));
    // The vertical bar isn't accepted in a file name, so the entry goes back to its former text.
    item->setText(0, QStringLiteral("a|b.doc"));
    EXPECT_EQ(item->text(0), QStringLiteral("給甲公司.doc"));
    // The lost file and the refused name make two messages; deleting the lost entry and the good
    // rename said nothing.
    EXPECT_EQ(prompter.texts().size(), 2);
    EXPECT_EQ(stored(q1, QStringLiteral("docs")).toString(), QString()) << "copies are not recorded";
}

// Setting ct_doc_at to 2 makes documents links to files where they are, and the paths are kept in
// the quotation's docs field. Such entries can't be renamed, as that would rename a file outside
// the quotation's folder.
TEST_F(QuotationDocuments, LinksAreStoredInTheQuotation)
{
    setSetting("ct_doc_at", db::Value(2));
    auto screen = open(cust1);
    screen->selectQuotation(q1);
    auto dialog = openDialog(*screen);
    common::DocumentPanel *panel = dialog->panel();
    common::ScriptedPrompter prompter;
    prompter.addChoice({templates + QStringLiteral("明細.xls")});
    prompter.addChoice({templates + QStringLiteral("明細.xls")});
    QTest::mouseClick(panel->addButton(), Qt::LeftButton);
    QTest::mouseClick(panel->addButton(), Qt::LeftButton);
    EXPECT_EQ(prompter.choices().first().caption, QStringLiteral("選取合約文件"));
    EXPECT_EQ(prompter.choices().first().start, QString()) << "no doc_dir.ini yet";
    // The second dialog starts in the folder of the first choice, which was remembered in
    // doc_dir.ini in the meantime.
    EXPECT_EQ(prompter.choices().last().start, QDir::toNativeSeparators(folder.dir.path() + QStringLiteral("/templates")));
    const QString path = QDir::toNativeSeparators(templates + QStringLiteral("明細.xls"));
    // Each path ends with a carriage return, the last one included, and the same file may be
    // linked twice.
    EXPECT_EQ(stored(q1, QStringLiteral("docs")).toString(), path + QLatin1Char('\r') + path + QLatin1Char('\r'));
    EXPECT_TRUE(desktop.isEmpty()) << "a link is not opened at once";
    EXPECT_TRUE(QFile::exists(common::helperAppDir() + QStringLiteral("doc_dir.ini")));
    EXPECT_FALSE(panel->list()->topLevelItem(0)->flags() & Qt::ItemIsEditable);
    // Removes one of the two equal entries and not both, and leaves the linked file itself alone.
    QTest::mouseClick(panel->removeButton(), Qt::LeftButton);
    EXPECT_EQ(stored(q1, QStringLiteral("docs")).toString(), path + QLatin1Char('\r'));
    EXPECT_TRUE(QFile::exists(templates + QStringLiteral("明細.xls")));
    EXPECT_FALSE(QDir(folder.path() + QStringLiteral("Quotations")).exists());
}

// Reading rights still allow listing and opening documents. Adding, removing and renaming are
// closed, and DeleteData refuses by itself although the toolbar reaches it without the panel's
// disabled button.
TEST_F(QuotationDocuments, AReadOnlyDialogOnlyOpens)
{
    grant({16});
    auto screen = open(cust1);
    screen->selectQuotation(q1);
    const QString own = folder.path() + QStringLiteral("Quotations/") + q1 + QLatin1Char('/');
    QDir().mkpath(own);
    // Placed there by hand since the dialog can't add it; the list is filled from what the
    // quotation's folder holds.
    QFile::copy(templates + QStringLiteral("報價函.doc"), own + QStringLiteral("報價函.doc"));
    auto dialog = openDialog(*screen);
    common::DocumentPanel *panel = dialog->panel();
    EXPECT_FALSE(panel->addButton()->isEnabled());
    ASSERT_EQ(panel->list()->topLevelItemCount(), 1);
    panel->list()->topLevelItem(0)->setSelected(true);
    EXPECT_TRUE(panel->openButton()->isEnabled());
    EXPECT_FALSE(panel->removeButton()->isEnabled());
    EXPECT_FALSE(panel->list()->topLevelItem(0)->flags() & Qt::ItemIsEditable);
    common::ScriptedPrompter prompter;
    dialog->DeleteData();
    EXPECT_EQ(prompter.texts(), QStringList{QStringLiteral("唯讀狀態，不能執行刪除.")});
    EXPECT_TRUE(QFile::exists(own + QStringLiteral("報價函.doc")));
    QTest::mouseClick(panel->openButton(), Qt::LeftButton);
    EXPECT_EQ(desktop, QStringList{own + QStringLiteral("報價函.doc")});
}

} // namespace

namespace {

// Values are corrected as each box is checked, and accept then rebuilds the field widths of the
// bom table and stores the chosen option.
TEST_F(QuotationScreen, FieldSettingsClampAndStore)
{
    setSetting("se_apply_t", db::Value(0));
    QStringList status;
    // The status line is global and the new handler refers to a local list, so the previous one
    // must be put back before the test ends.
    const auto previous = common::setStatusLine([&](const QString &t) { status << t; });
    sales::quotation_set dialog(folder.path());
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("報價單欄位設定"));
    EXPECT_EQ(dialog.toolbarcontrolstring, QStringLiteral("E"));
    EXPECT_EQ(dialog.widthBox(0)->text(), QStringLiteral("80"));
    EXPECT_EQ(dialog.decimalsBox(5)->text(), QStringLiteral("2"));
    // Column 0 is the text field DESC, which has no decimals and so no box for them.
    EXPECT_EQ(dialog.decimalsBox(0), nullptr);
    EXPECT_FALSE(dialog.option(1)->isChecked());
    EXPECT_FALSE(dialog.option(2)->isChecked()) << "0 shows neither option";
    EXPECT_FALSE(dialog.okButton()->isDefault());
    EXPECT_FALSE(dialog.cancelButton()->isDefault());
    EXPECT_EQ(dialog.note()->text(), QStringLiteral("更動價格及折扣欄位之精\n確位數會影響計算金額。"));

    // 300 lies above the range 8 to 254 and is cut to 254. This is the one correction that is
    // reported on the status line.
    dialog.widthBox(0)->setText(QStringLiteral("300"));
    dialog.checkWidth(0);
    EXPECT_EQ(dialog.widthBox(0)->text(), QStringLiteral("254"));
    dialog.widthBox(5)->setText(QStringLiteral("2"));
    dialog.checkWidth(5);
    EXPECT_EQ(dialog.decimalsBox(5)->text(), QStringLiteral("0")) << "width 2 leaves no decimals";
    // With a width of 16 there is room again, so 3 decimals are accepted as typed.
    dialog.widthBox(5)->setText(QStringLiteral("16"));
    dialog.checkWidth(5);
    dialog.decimalsBox(5)->setText(QStringLiteral("3"));
    dialog.checkDecimals(5);
    EXPECT_EQ(status, (QStringList{"字數需介於 8 ~ 254 之間"}));
    dialog.option(2)->setChecked(true);
    dialog.accept();
    common::setStatusLine(previous);
    EXPECT_FALSE(dialog.isVisible());
    db::DataSession s;
    QString err;
    db::Table *bom = cases::openDataTable(s, folder.path(), QStringLiteral("bom"), QString(), {}, &err);
    ASSERT_NE(bom, nullptr);
    const db::Structure &st = bom->structure();
    EXPECT_EQ(st.field(st.indexOf(QStringLiteral("DESC"))).width, 254);
    EXPECT_EQ(st.field(st.indexOf(QStringLiteral("OPRICE"))).width, 16);
    EXPECT_EQ(st.field(st.indexOf(QStringLiteral("OPRICE"))).decimals, 3);
    db::Table &system = folder.table(QStringLiteral("system"));
    // The fixture's table was open before the dialog wrote, so the record is read again before its
    // value is checked.
    ASSERT_TRUE(system.goTop() && system.refresh());
    EXPECT_EQ(system.value(QStringLiteral("se_apply_t")).toDouble(), 2);
}

// Compares the whole table file byte by byte before and after, so any change to structure or
// records would show. Escape takes the same way out as the cancel button.
TEST_F(QuotationScreen, FieldSettingsCancelChangesNothing)
{
    const QString bom = common::dataTableFile(folder.path(), QStringLiteral("bom"));
    QFile f(bom);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray before = f.readAll();
    f.close();
    sales::quotation_set dialog(folder.path());
    dialog.show();
    dialog.widthBox(0)->setText(QStringLiteral("100"));
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_FALSE(dialog.isVisible());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before);
}

// The picker over the screen's own open quotation table.
TEST_F(QuotationScreen, PickerSearchesSortsAndReturns)
{
    // The picker is given the screen to work with, so the screen is created first and outlives it.
    // Return in a box starts the search.
    auto screen = open(cust1);
    sales::input_quo_no picker(folder.path());
    picker.mainform = screen.get();
    picker.show();
    EXPECT_EQ(picker.windowTitle(), QStringLiteral("選擇專案"));
    EXPECT_EQ(picker.list()->topLevelItemCount(), 0) << "empty boxes find nothing";
    EXPECT_FALSE(picker.okButton()->isEnabled());
    picker.customerNumberBox()->setText(QStringLiteral("C001"));
    QTest::keyClick(picker.customerNumberBox(), Qt::Key_Return);
    ASSERT_EQ(picker.list()->topLevelItemCount(), 2);
    EXPECT_EQ(picker.list()->topLevelItem(0)->text(3), QStringLiteral("C001 甲公司"));
    picker.sortBy(1);
    EXPECT_EQ(picker.list()->topLevelItem(0)->text(1), QStringLiteral("0940212-001"));
    picker.sortBy(1);
    EXPECT_EQ(picker.list()->topLevelItem(0)->text(1), QStringLiteral("0940215-002")) << "a second click reverses";
    picker.customerNumberBox()->clear();
    picker.search();
    EXPECT_EQ(picker.list()->topLevelItemCount(), 2) << "cleared boxes keep the list";
    picker.list()->topLevelItem(0)->setSelected(true);
    EXPECT_TRUE(picker.okButton()->isEnabled());
    // After two sorts the top row is 0940215-002, so a double click returns q2 and closes the
    // picker without the button.
    emit picker.list()->itemDoubleClicked(picker.list()->topLevelItem(0), 0);
    EXPECT_EQ(picker.Tag(), q2);
    EXPECT_FALSE(picker.isVisible());
}

// Run once with the button and once with the window's close box, each time with a row selected,
// since a selection alone must not become the result. No screen is set here, so the picker opens
// the table itself.
TEST_F(QuotationScreen, PickerCancelAndCloseBoxGiveNothing)
{
    for (const bool closeBox : {false, true}) {
        sales::input_quo_no picker(folder.path());
        picker.show();
        picker.numberBox()->setText(QStringLiteral("0940103-001"));
        picker.search();
        ASSERT_EQ(picker.list()->topLevelItemCount(), 1) << "its own read-only table";
        picker.list()->topLevelItem(0)->setSelected(true);
        if (closeBox)
            picker.close();
        else
            QTest::mouseClick(picker.cancelButton(), Qt::LeftButton);
        EXPECT_EQ(picker.Tag(), QString()) << closeBox;
    }
}

} // namespace

namespace {

// Turns a report into text so that its content can be searched. The dash sends pdftotext's output
// to the standard output, and -layout keeps the words of a line together. A document that can't be
// written gives an empty text, so the searches on it fail.
QString pdfText(const report::Document &doc, const QString &path)
{
    if (!report::writePdf(doc, path).ok())
        return QString();
    QProcess p;
    p.start(QStandardPaths::findExecutable(QStringLiteral("pdftotext")), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The printouts over the screen's tables, with the shipped layouts.
class QuotationPrintouts : public QuotationScreen
{
protected:
    // q2 gets a finished dispatch row and a full invoice, so that each kind of printout has
    // something to show for it. Every quotation gets the same company, since the printouts are
    // grouped and totalled under its name.
    void SetUp() override
    {
        QuotationScreen::SetUp();
        frame::properties().ReportsDir = QStringLiteral(RE50_SOURCE_DIR "/layouts/reports/");
        folder.add(QStringLiteral("tb_co"), {{"name", "甲電機"}});
        folder.add(QStringLiteral("dw_finish"), {{"dwf_id", "F1"}, {"quo_id", q2}, {"date_tw", QDate(2005, 2, 16)},
                                                 {"date", QDate(2005, 2, 18)}, {"progress", 100}, {"item", "配電盤更換"}});
        folder.add(QStringLiteral("dw_invoice"), {{"dwi_id", "I1"}, {"quo_id", q2}, {"date", QDate(2005, 3, 1)}, {"rate", 100},
                                                  {"amount", 800}, {"inv_no", "AB12345678"}, {"flag", 1}});
        db::Table &q = folder.table(QStringLiteral("quotation"));
        for (bool on = q.goTop(); on && !q.eof(); on = q.skip())
            ASSERT_TRUE(q.setValue(QStringLiteral("co_name"), db::Value("甲電機")));
    }
    void TearDown() override
    {
        frame::properties().ReportsDir.clear();
        QuotationScreen::TearDown();
    }
};

// The grant lacks the right for statistics, so kinds 2 to 8 are disabled and just the first can be
// chosen. This must happen without a message, as the user has asked for nothing yet.
TEST_F(QuotationPrintouts, KindsNeedTheStatisticsRightQuietly)
{
    grant({6});
    auto screen = open(cust1);
    common::ScriptedPrompter prompter;
    sales::quotation_print dialog(folder.path());
    dialog.mainform = screen.get();
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("報價單統計表 及 派工表 列印"));
    EXPECT_EQ(dialog.toolbarcontrolstring, QStringLiteral("|PRTS"));
    EXPECT_TRUE(dialog.kindOption(1)->isEnabled());
    for (int k = 2; k <= 8; ++k)
        EXPECT_FALSE(dialog.kindOption(k)->isEnabled()) << k;
    EXPECT_TRUE(prompter.texts().isEmpty());
    EXPECT_TRUE(dialog.amountTick()->isChecked());
    EXPECT_TRUE(dialog.criteria()->isHidden());
}

// One set of controls serves all kinds, so labels and visible options change with setKind. Opening
// the dialog also rolls the quotations up, which the stored invoice rate of 100 shows before
// anything is printed.
TEST_F(QuotationPrintouts, CriteriaFollowTheKindAndRollUpsAreFreshAtOpening)
{
    auto screen = open(cust1);
    sales::quotation_print dialog(folder.path());
    dialog.mainform = screen.get();
    dialog.show();
    EXPECT_EQ(stored(q2, QStringLiteral("r_invoice")).toDouble(), 100) << "fix_quotation ran";
    dialog.setKind(6);
    EXPECT_FALSE(dialog.criteria()->isHidden());
    EXPECT_FALSE(dialog.amountTick()->isEnabled());
    EXPECT_EQ(dialog.periodLabel()->text(), QStringLiteral("發票日期"));
    EXPECT_FALSE(dialog.sortOption(3)->isHidden());
    dialog.sortOption(3)->setChecked(true);
    // The third sort order doesn't exist for kind 8. It was checked a moment ago, so the choice
    // must move to a visible one or a hidden order would stay in effect.
    dialog.setKind(8);
    EXPECT_TRUE(dialog.sortOption(3)->isHidden());
    EXPECT_TRUE(dialog.sortOption(1)->isChecked()) << "a hidden choice falls back to the first";
    EXPECT_EQ(dialog.dataOption(2)->text(), QStringLiteral("已完工"));
    dialog.setKind(3);
    EXPECT_EQ(dialog.dataOption(2)->text(), QStringLiteral("已派工"));
    // The full-width slash is deliberate in a file name, as a plain one would be read as a folder
    // separator.
    EXPECT_EQ(sales::quotation_print::pdfName(1), QStringLiteral("派工 ／ 完工 ／ 通知開發票.PDF"));
    EXPECT_EQ(sales::quotation_print::pdfName(7), QStringLiteral("完工明細表.PDF"));
}

// Prints each kind in turn from the same dialog, so anything one kind leaves open would be met by
// the next. The text is taken from the finished PDF and not from the report's data.
TEST_F(QuotationPrintouts, EveryKindPreviewsItsRowsAndRestoresTheTables)
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "pdftotext is not installed";
    setSetting("q_sum_by_c", db::Value(1));
    auto screen = open(cust1);
    screen->list()->topLevelItem(0)->setSelected(true);   // q2
    screen->list()->topLevelItem(1)->setSelected(true);   // q1
    // Chosen on purpose as the current table, to prove after each kind that the printout puts the
    // selection back.
    ASSERT_TRUE(screen->session().select(QStringLiteral("dw_finish")));
    sales::quotation_print dialog(folder.path());
    dialog.mainform = screen.get();
    dialog.show();
    common::ScriptedPrompter prompter;
    for (int k = 1; k <= 8; ++k) {
        dialog.setKind(k);
        dialog.report_x(QString::fromLatin1(common::kPreviewWord));
        ASSERT_NE(dialog.lastCommands(), nullptr);
        const report::Document &doc = dialog.lastCommands()->previewed();
        ASSERT_FALSE(doc.pages.isEmpty()) << k;
        const QString text = pdfText(doc, folder.temp() + QStringLiteral("k%1.pdf").arg(k));
        EXPECT_TRUE(text.contains(sales::quotationPrintCaption(k))) << k << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("0940215-002"))) << k << text.toStdString();
        if (k >= 2) {
            EXPECT_TRUE(text.contains(QStringLiteral("報價公司: 甲電機"))) << k;
        }
        if (k >= 7) {
            EXPECT_TRUE(text.contains(QStringLiteral("甲電機 合計"))) << k << text.toStdString();
        }
        EXPECT_EQ(screen->session().current(), screen->session().table(QStringLiteral("dw_finish"))) << k;
        // The work tables must be closed after every run, or they would still be open in the
        // screen's session at the next one.
        EXPECT_EQ(screen->session().table(QStringLiteral("PrintWork")), nullptr) << k;
        EXPECT_EQ(screen->session().table(QStringLiteral("q_sum")), nullptr) << k;
    }
    EXPECT_TRUE(prompter.texts().isEmpty()) << prompter.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_FALSE(common::programGlobals().contains(QStringLiteral("caption")));

    // An empty list still prints its frame.
    dialog.setKind(2);
    // No quotation is dated 2030 or later, so the result is empty; it still has to give one page
    // and no message.
    dialog.fromBox()->setValue(QDate(2030, 1, 1));
    dialog.report_x(QString::fromLatin1(common::kPreviewWord));
    EXPECT_EQ(dialog.lastCommands()->previewed().pages.size(), 1);
    EXPECT_TRUE(prompter.texts().isEmpty()) << prompter.texts().join(QLatin1Char('|')).toStdString();
}

} // namespace
