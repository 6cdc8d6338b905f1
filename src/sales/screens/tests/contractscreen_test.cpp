/*
 * Tests the contract screen against a temporary data folder, and its two billing dialogs on their
 * own. Each screen test opens the screen through the fixture with a fixed date, acts on widgets
 * found by object name or on the screen's methods, and checks the widgets and often the stored
 * records. Sub-dialogs do not appear: the fixture's opener returns prepared answers and notes what
 * was asked for. Message boxes are answered by a ScriptedPrompter, which has to exist before the
 * call that raises them.
 */
#include "sales/screens/contract.h"
#include "sales/screens/contractdialogs.h"

#include "screenfolder.h"

#include "common/lookups.h"
#include "common/prompt.h"
#include "common/screens/documentpanel.h"
#include "db/table.h"
#include "sales/contracts.h"
#include "ui/mireldatex.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QHeaderView>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

using hubTest::DataFolder;

// A data folder readied as at start-up with two customers, a chain of two contracts of the
// first (the older "工程" with kind 0 shown as fixed) and one of the second; the dialogs the
// screen opens are answered from `answers` by name and recorded.
class ContractScreen : public ::testing::Test
{
protected:
    // The folder is prepared before any record is added, and the customers come before the
    // contracts because each contract needs an owner's id.
    void SetUp() override
    {
        ASSERT_TRUE(folder.ok);
        hubTest::prepareScreenFolder(folder);
        // This setting is global to the program, so TearDown clears it again to keep one test's
        // folder out of the next.
        common::setLookupDataFolder(folder.path());
        cust1 = folder.addCustomer(QStringLiteral("C001"), QStringLiteral("甲公司"));
        cust2 = folder.addCustomer(QStringLiteral("D002"), QStringLiteral("乙工廠"));
        // The later contract is added first, because c1 needs its id as next_id. The chain is c1
        // to c2, and c2 has no successor.
        c2 = addContract(cust1, QDate(2024, 1, 1), QDate(2024, 12, 31), QString(), 0);
        c1 = addContract(cust1, QDate(2023, 1, 1), QDate(2023, 12, 31), c2, 2);
        c3 = addContract(cust2, QDate(2022, 5, 1), QDate(2023, 4, 30), QString(), 1);
    }
    void TearDown() override { common::setLookupDataFolder(QString()); }
    // Returns the new id. Each contract gets an amount of 100,000 and pay_type 3, which the
    // expected values in the tests build on.
    QString addContract(const QString &owner, const QDate &b, const QDate &e, const QString &next, int kind)
    {
        const QString id = common::newId();
        folder.add(QStringLiteral("contract"),
                   {{QStringLiteral("contractid"), id}, {QStringLiteral("cust_id"), owner}, {QStringLiteral("date_b"), b},
                    {QStringLiteral("date_e"), e}, {QStringLiteral("next_id"), next}, {QStringLiteral("kind"), kind},
                    {QStringLiteral("amount"), 100000}, {QStringLiteral("pay_type"), 3}});
        return id;
    }
    std::unique_ptr<sales::contract> open(const QString &custId)
    {
        auto screen = std::make_unique<sales::contract>(folder.path());
        // A fixed leap day makes the expected dates independent of when the tests run and
        // exercises the end-of-February cases.
        screen->today = [] { return QDate(2024, 2, 29); };
        // Captures the fixture, so the screen must not outlive it. An entry in answers is returned
        // even if its text is empty, which is how a test plays a cancelled dialog; a name without
        // an entry gives nullopt.
        screen->screenOpener = [this](const QString &name, const QVariantMap &args) -> std::optional<QString> {
            opened << name;
            lastArgs = args;
            if (answers.contains(name))
                return answers.value(name);
            return std::nullopt;
        };
        screen->open(custId);
        return screen;
    }
    template <class T>
    static T *child(const sales::contract &s, const char *name)
    {
        return s.body()->findChild<T *>(QLatin1String(name));
    }
    static QStringList column(const QTreeWidget *list, int c)
    {
        QStringList out;
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            out << list->topLevelItem(i)->text(c);
        return out;
    }
    // Reads through a session of its own, so a match shows that the screen wrote the value to the
    // table and does not just hold it in memory. A missing table or record gives an empty Value.
    db::Value stored(const QString &table, const QString &keyField, const QString &key, const QString &field)
    {
        db::DataSession s;
        db::Table *t = cases::openDataTable(s, folder.path(), table);
        const int recno = t ? cases::findStoredRecord(*t, keyField, db::Value(key)) : 0;
        return recno > 0 && t->goTo(recno) ? t->value(field) : db::Value();
    }
    // Trimmed so that padding in the stored field does not upset the comparison with a plain id.
    QString nextOf(const QString &id)
    {
        return stored(QStringLiteral("contract"), QStringLiteral("contractid"), id, QStringLiteral("next_id"))
            .toString()
            .trimmed();
    }

    DataFolder folder;
    QString cust1, cust2, c1, c2, c3;
    QStringList opened;
    // Arguments of the most recent dialog only; each opening overwrites them.
    QVariantMap lastArgs;
    QHash<QString, QString> answers;
};

TEST_F(ContractScreen, OpensOnTheCustomerLatestFirst)
{
    auto screen = open(cust1);
    EXPECT_EQ(screen->windowTitle(), QStringLiteral("合約書"));
    EXPECT_EQ(screen->minimumSize(), QSize(900, 524));
    EXPECT_TRUE(screen->writesThrough());
    auto *lv = child<QTreeWidget>(*screen, "lv");
    // c2 starts in 2024 and c1 in 2023, so the newer one is on top and is also the one selected.
    EXPECT_EQ(column(lv, 0), (QStringList{"2024/01/01", "2023/01/01"}));
    EXPECT_EQ(column(lv, 2), (QStringList{"100,000", "100,000"}));
    EXPECT_EQ(column(lv, 3), (QStringList{"甲公司", "甲公司"}));
    EXPECT_EQ(screen->currentId(), c2);
    EXPECT_EQ(child<QLabel>(*screen, "cust_no")->text(), QStringLiteral("C001"));
    EXPECT_TRUE(child<QRadioButton>(*screen, "kind1")->isChecked());
    // c2 was added with kind 0, so the 1 read here can only come from the screen showing it.
    EXPECT_EQ(stored(QStringLiteral("contract"), QStringLiteral("contractid"), c2, QStringLiteral("kind")).toDouble(), 1)
        << "kind 0 is stored as fixed when shown";
    EXPECT_EQ(child<QComboBox>(*screen, "pay_type")->currentText(), QStringLiteral("3 個月一次"));
}

TEST_F(ContractScreen, CustomerFieldsCycleAndSalesStaff)
{
    db::Table &customers = folder.table(QStringLiteral("customer"));
    // The first record is taken to be cust1, the customer added first in SetUp.
    ASSERT_TRUE(customers.goTop());
    ASSERT_TRUE(customers.setValues({{QStringLiteral("chk_cycle"), 5}, {QStringLiteral("cancel"), 1}}));
    folder.add(QStringLiteral("employee"), {{QStringLiteral("emp_id"), "E1"}, {QStringLiteral("emp_name"), "王大明"}});
    folder.add(QStringLiteral("employee"), {{QStringLiteral("emp_id"), "E2"}, {QStringLiteral("emp_name"), "李小華"}});
    folder.add(QStringLiteral("quo_emps"), {{QStringLiteral("quo_id"), cust1}, {QStringLiteral("emp_id"), "E1"},
                                            {QStringLiteral("type"), "C"}});
    folder.add(QStringLiteral("quo_emps"), {{QStringLiteral("quo_id"), cust1}, {QStringLiteral("emp_id"), "E2"},
                                            {QStringLiteral("type"), "C"}});
    // E2 is linked a second time under another type. The label must still show two names, so this
    // link may not add a third.
    folder.add(QStringLiteral("quo_emps"), {{QStringLiteral("quo_id"), cust1}, {QStringLiteral("emp_id"), "E2"},
                                            {QStringLiteral("type"), "K"}});
    auto screen = open(cust1);
    EXPECT_EQ(child<QLabel>(*screen, "chk_cycle")->text(), QStringLiteral("季巡一次"));
    EXPECT_EQ(child<QLabel>(*screen, "sales")->text(), QStringLiteral("王大明、李小華"));
    EXPECT_TRUE(child<QCheckBox>(*screen, "cancel")->isChecked());
}

TEST_F(ContractScreen, FilterBoxesRebuildTheCustomers)
{
    auto screen = open(cust1);
    auto *combo = child<QComboBox>(*screen, "cust_id");
    // Two customers and the leading entry for all of them.
    EXPECT_EQ(combo->count(), 3);
    child<QLineEdit>(*screen, "f_cust_no")->setText(QStringLiteral("D"));
    screen->rebuildCustomers();
    // The chosen customer no longer passes the filter, so the box falls back to the entry for all,
    // and the list shows the contracts of the remaining customer.
    EXPECT_EQ(combo->currentIndex(), 0);
    ASSERT_EQ(combo->count(), 2);
    EXPECT_EQ(combo->itemText(1), QStringLiteral("D002 乙工廠"));
    EXPECT_EQ(column(child<QTreeWidget>(*screen, "lv"), 0), QStringList{"2022/05/01"});
}

TEST_F(ContractScreen, NewContractNeedsACustomerUnderAll)
{
    auto screen = open(QString());
    // No customer number begins with this text, so both the customer box and the contract list end
    // up without anything to act on.
    child<QLineEdit>(*screen, "f_cust_no")->setText(QStringLiteral("ZZ"));
    screen->rebuildCustomers();
    EXPECT_TRUE(screen->currentId().isEmpty());
    EXPECT_FALSE(child<QPushButton>(*screen, "Command_renew")->isEnabled());
    EXPECT_FALSE(child<QPushButton>(*screen, "Command_pay_set")->isEnabled());
    common::ScriptedPrompter prompter;
    screen->addContract();
    screen->DeleteData();
    screen->Report();
    // One message for each of the three calls above, in the same order. Each call has to stop at
    // its message.
    EXPECT_EQ(prompter.texts(), (QStringList{QStringLiteral("請先選取過濾條件之客戶, 再按新增合約按鈕."),
                                             QStringLiteral("請先選取要刪除的合約"),
                                             QStringLiteral("請先過濾出要列印的項目")}));
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(ContractScreen, NewContractOfTheChosenCustomer)
{
    auto screen = open(cust2);
    screen->addContract();
    auto *lv = child<QTreeWidget>(*screen, "lv");
    EXPECT_EQ(column(lv, 0), (QStringList{"2024/02/29", "2022/05/01"}));
    // The start is 2024/02/29. One year later is 2025/02/28, as that year has no 29th, and the day
    // before is 2025/02/27.
    EXPECT_EQ(column(lv, 1).first(), QStringLiteral("2025/02/27"));
    const QString id = screen->currentId();
    EXPECT_EQ(stored(QStringLiteral("contract"), QStringLiteral("contractid"), id, QStringLiteral("cust_id"))
                  .toString()
                  .trimmed(),
              cust2);
    EXPECT_EQ(stored(QStringLiteral("contract"), QStringLiteral("contractid"), id, QStringLiteral("chk_type")).toDouble(), 2);
}

TEST_F(ContractScreen, ChangedStartResetsTheEnd)
{
    auto screen = open(cust1);
    auto *start = child<ui::Mireldatex>(*screen, "date_b");
    start->setValue(QDate(2024, 3, 10));
    // Stands for the user finishing the entry; setValue alone is not what the screen is expected
    // to react to here.
    start->uservalid();
    // One year from 2024/03/10 less a day. The same end date is then checked in the list and in
    // the stored record.
    EXPECT_EQ(child<ui::Mireldatex>(*screen, "date_e")->value(), QDate(2025, 3, 9));
    EXPECT_EQ(child<QTreeWidget>(*screen, "lv")->topLevelItem(0)->text(1), QStringLiteral("2025/03/09"));
    EXPECT_EQ(stored(QStringLiteral("contract"), QStringLiteral("contractid"), c2, QStringLiteral("date_e")).toDate(),
              QDate(2025, 3, 9));
}

TEST_F(ContractScreen, RenewTwiceThenDeleteTheMiddle)
{
    auto screen = open(cust1);
    screen->renew();
    const QString r1 = screen->currentId();
    screen->renew();
    const QString r2 = screen->currentId();
    // c2 ends on 2024/12/31, so the first renewal starts on 2025/01/01 and the second a year
    // later.
    EXPECT_EQ(column(child<QTreeWidget>(*screen, "lv"), 0).first(), QStringLiteral("2026/01/01"));
    EXPECT_EQ(nextOf(c2), r1);
    EXPECT_EQ(nextOf(r1), r2);
    auto *lv = child<QTreeWidget>(*screen, "lv");
    // Rows carry the contract id as user data in column 0. The row is found by id, so the test
    // does not depend on its position.
    for (int i = 0; i < lv->topLevelItemCount(); ++i)
        if (lv->topLevelItem(i)->data(0, Qt::UserRole).toString() == r1)
            lv->setCurrentItem(lv->topLevelItem(i));
    ASSERT_EQ(screen->currentId(), r1);
    // The first deletion is refused and the second confirmed, so the same selection is tested both
    // ways.
    common::ScriptedPrompter prompter({common::Answer::Cancel, common::Answer::Ok});
    screen->DeleteData();
    EXPECT_EQ(nextOf(c2), r1) << "cancel keeps everything";
    screen->DeleteData();
    // With r1 gone the chain has to close over the gap, so c2 now points to r2. Of four contracts
    // c1, c2 and r2 remain.
    EXPECT_EQ(nextOf(c2), r2);
    EXPECT_EQ(lv->topLevelItemCount(), 3);
}

TEST_F(ContractScreen, ScheduleAsksBeforeBilledItemsAndNegativeLast)
{
    // An invoice number makes the item count as billed, which is what triggers the question before
    // the schedule is replaced.
    folder.add(QStringLiteral("contract_pay"), {{QStringLiteral("id"), common::newId()}, {QStringLiteral("contractid"), c2},
                                                 {QStringLiteral("pay_date"), QDate(2024, 1, 5)},
                                                 {QStringLiteral("pay_amt"), 5}, {QStringLiteral("inv_no"), "AA01"}});
    auto screen = open(cust1);
    auto *pay = child<QTreeWidget>(*screen, "lv_pay");
    ASSERT_EQ(pay->topLevelItemCount(), 1);
    // The answer holds the first date, cadence, number of instalments and amount of each,
    // separated by carriage returns. Three times 60,000 overshoots the contract's 100,000: after
    // two, the last would be 100,000 - 120,000 = -20,000.
    answers.insert(QStringLiteral("contract_pay_set"), QStringLiteral("2024/02/01\r6 個月一次\r3\r60000"));
    {
        common::ScriptedPrompter prompter({common::Answer::Cancel});
        screen->setSchedule();
        EXPECT_EQ(prompter.prompts().size(), 1);
        EXPECT_EQ(pay->topLevelItemCount(), 1) << "billed items stay when not confirmed";
    }
    EXPECT_EQ(lastArgs.value(QStringLiteral("date_b")).toString(), QStringLiteral("2024/01/01"));
    {
        // The first answer lets the billed item go, the second refuses the negative instalment.
        // The old item has to survive, so nothing may be deleted before both answers are in.
        common::ScriptedPrompter prompter({common::Answer::Ok, common::Answer::Cancel});
        screen->setSchedule();
        EXPECT_EQ(prompter.prompts().size(), 2);
        EXPECT_TRUE(prompter.texts().last().contains(QStringLiteral("-20,000")));
        EXPECT_EQ(pay->topLevelItemCount(), 1) << "a negative last instalment is not written unconfirmed";
    }
    answers.insert(QStringLiteral("contract_pay_set"), QStringLiteral("2024/02/01\r6 個月一次\r2\r50000"));
    {
        // Two times 50,000 meets the amount exactly, so the question about the billed item is the
        // only one to answer.
        common::ScriptedPrompter prompter({common::Answer::Ok});
        screen->setSchedule();
    }
    EXPECT_EQ(column(pay, 0), (QStringList{"2024/02/01", "2024/08/01"}));
    EXPECT_EQ(column(pay, 1), (QStringList{"50,000", "50,000"}));
    // The cadence chosen in the dialog is written back to the contract. The stored value counts
    // from 1 and the combo index from 0, hence 5 here and 4 below.
    EXPECT_EQ(stored(QStringLiteral("contract"), QStringLiteral("contractid"), c2, QStringLiteral("pay_type")).toDouble(), 5);
    EXPECT_EQ(child<QComboBox>(*screen, "pay_type")->currentIndex(), 4);
}

TEST_F(ContractScreen, ScheduleRefusedOutsideTheRange)
{
    // Runs for ten years and a month. It starts later than c3, so it is the contract selected on
    // opening.
    const QString longOne = addContract(cust2, QDate(2024, 1, 1), QDate(2034, 2, 1), QString(), 1);
    auto screen = open(cust2);
    ASSERT_EQ(screen->currentId(), longOne);
    common::ScriptedPrompter prompter;
    screen->setSchedule();
    EXPECT_EQ(prompter.texts(), QStringList{QStringLiteral("合約期間超出範圍, 無法計算每期請款金額")});
    // The refusal has to come before the schedule dialog is asked for.
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(ContractScreen, ItemsAddedEditedRemovedAndSorted)
{
    auto screen = open(cust1);
    auto *pay = child<QTreeWidget>(*screen, "lv_pay");
    answers.insert(QStringLiteral("contract_pay_edit"), QString());
    screen->addPayItem();
    EXPECT_EQ(pay->topLevelItemCount(), 0) << "cancel adds nothing";
    EXPECT_EQ(lastArgs.value(QStringLiteral("pay_date")).toString(), QStringLiteral("2024/02/29"));
    // With no items yet, the proposed amount is the whole contract amount, and the proposed date
    // is the fixed today.
    EXPECT_EQ(lastArgs.value(QStringLiteral("pay_amt")).toLongLong(), 100000);
    EXPECT_EQ(lastArgs.value(QStringLiteral("inv_no")).toString(), QString(10, QLatin1Char(' ')));
    // This dialog answers with date, amount and invoice number; the last part may be empty.
    answers.insert(QStringLiteral("contract_pay_edit"), QStringLiteral("2024/03/01\r1000\r"));
    screen->addPayItem();
    answers.insert(QStringLiteral("contract_pay_edit"), QStringLiteral("2024/05/01\r2000\rX1"));
    screen->addPayItem();
    EXPECT_EQ(column(pay, 0), (QStringList{"2024/03/01", "2024/05/01"}));
    EXPECT_TRUE(child<QPushButton>(*screen, "Command_pay_edit")->isEnabled());
    pay->setCurrentItem(pay->topLevelItem(0));
    answers.insert(QStringLiteral("contract_pay_edit"), QStringLiteral("2024/04/01\r1500\rINV"));
    screen->editPayItem();
    // The dialog was given the old amount of the selected item, not the 1500 it answered with.
    EXPECT_EQ(lastArgs.value(QStringLiteral("pay_amt")).toLongLong(), 1000);
    EXPECT_EQ(column(pay, 2), (QStringList{"INV", "X1"}));
    // Stands for a click on the amount header. The item of 2,000 now comes before the one of
    // 1,500, so the larger amount is on top.
    emit pay->header()->sectionClicked(1);
    EXPECT_EQ(column(pay, 0), (QStringList{"2024/05/01", "2024/04/01"}));
    // After sorting, the top row is the item of 2024/05/01, so this also checks that removal
    // follows the displayed row and not the order of entry.
    pay->setCurrentItem(pay->topLevelItem(0));
    screen->removePayItem();
    EXPECT_EQ(column(pay, 0), QStringList{"2024/04/01"});
    // Asks the data layer as well, so an item that only vanished from the list would be noticed.
    const auto items = sales::payItems(screen->session(), c2);
    ASSERT_TRUE(items.ok());
    ASSERT_EQ(items->size(), 1);
    EXPECT_EQ(items->at(0).amount, 1500);
}

TEST_F(ContractScreen, DocumentsFollowTheSelection)
{
    // The file name is appended directly below, so the returned path has to end with a separator.
    const QString folderOf = sales::contract::contractFolder(folder.path(), c1);
    ASSERT_TRUE(QDir().mkpath(folderOf));
    QFile f(folderOf + QStringLiteral("signed.pdf"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    auto screen = open(cust1);
    // The screen opens on c2, which has no documents. The file belongs to c1, in the second row,
    // and may appear only once that row is selected.
    EXPECT_EQ(screen->documents()->list()->topLevelItemCount(), 0);
    auto *lv = child<QTreeWidget>(*screen, "lv");
    lv->setCurrentItem(lv->topLevelItem(1));
    ASSERT_EQ(screen->currentId(), c1);
    ASSERT_EQ(screen->documents()->list()->topLevelItemCount(), 1);
    EXPECT_EQ(screen->documents()->list()->topLevelItem(0)->text(0), QStringLiteral("signed.pdf"));
}

TEST(ContractDialogs, PaySetPresetsProposesAndAnswers)
{
    sales::contract_pay_set d;
    // One month after 31 January would be 31 February, so 2024/02/29 is proposed as the first
    // date.
    d.start(QDate(2024, 1, 31), QDate(2024, 12, 31), 100000, 0);
    auto *first = d.body()->findChild<ui::Mireldatex *>(QStringLiteral("pay_date"));
    auto *cadence = d.body()->findChild<QComboBox *>(QStringLiteral("pay_type"));
    auto *count = d.body()->findChild<QLineEdit *>(QStringLiteral("pay_count"));
    auto *each = d.body()->findChild<QLineEdit *>(QStringLiteral("pay_amt"));
    EXPECT_EQ(first->value(), QDate(2024, 2, 29)) << "a shorter month takes its last day";
    EXPECT_EQ(cadence->currentText(), QStringLiteral("1 年一次  "));
    EXPECT_EQ(count->text(), QStringLiteral("1"));
    cadence->setCurrentIndex(0);
    d.propose();
    // With the monthly cadence 12 instalments share 100,000, which gives 8,333.33 and is shown as
    // 8,333.
    EXPECT_EQ(count->text(), QStringLiteral("12"));
    EXPECT_EQ(each->text(), QStringLiteral("8,333"));
    count->setText(QStringLiteral("4"));
    // Only the amount is worked out again from the typed count: 100,000 over 4 is 25,000.
    d.shareAmount();
    EXPECT_EQ(each->text(), QStringLiteral("25,000"));
    d.accept();
    // The answer carries the amount without the thousands separator shown in the box, in the form
    // the contract screen expects.
    EXPECT_EQ(d.Tag(), QStringLiteral("2024/02/29\r1 個月一次\r4\r25000"));
    d.cancel();
    // Cancelling after an accept clears the earlier answer, so the caller cannot take it for a new
    // one.
    EXPECT_TRUE(d.Tag().isEmpty());
    EXPECT_EQ(d.toolbarcontrolstring, QStringLiteral("|PVD"));
}

TEST(ContractDialogs, PayEditAnswersAndCancels)
{
    sales::contract_pay_edit d;
    d.start(QDate(2024, 2, 29), 1234567, QStringLiteral("AB"));
    EXPECT_EQ(d.body()->findChild<QLineEdit *>(QStringLiteral("pay_amt"))->text(), QStringLiteral("1,234,567"));
    d.accept();
    // The grouping in the box is for display; the answer returns the bare digits and the invoice
    // number unchanged.
    EXPECT_EQ(d.Tag(), QStringLiteral("2024/02/29\r1234567\rAB"));
    d.cancel();
    EXPECT_TRUE(d.Tag().isEmpty());
    EXPECT_EQ(d.toolbarcontrolstring, QStringLiteral("|PVD"));
}

} // namespace
