/*
 * Drives the cont_m records screen over small sets of table rows and checks both what it shows and
 * what it writes back. A test fills a data folder, opens the screen for customer C1 on the fixed
 * date 2024-05-20, then works its buttons, list and methods. The expectations read the tables as
 * well as the widgets, because a click or a call is expected to reach the stored rows without a
 * separate save. Where the screen would open another one, a screenOpener callback takes the call
 * and records its arguments.
 */
#include "tariff/screens/contm.h"

#include "datafolder.h"

#include "catalog/catalog.h"
#include "common/prompt.h"
#include "db/dbffile.h"
#include "db/session.h"
#include "db/table.h"
#include "frame/globals.h"

#include <QButtonGroup>
#include <QApplication>
#include <QCheckBox>
#include <QFont>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <memory>

namespace tariff {
namespace {

class RecordsFolder : public testing::DataFolder
{
public:
    // The customer row gives only the id and the capacity. Class and period are left out, so
    // OpeningDefaultsAndClassOption can read them back after opening.
    RecordsFolder() : DataFolder({"customer", "price", "e_price_list"})
    {
        append("customer", {{QStringLiteral("cust_id"), QStringLiteral("C1")}, {QStringLiteral("c_kw"), 100}});
    }
    // The period is in ROC years (Gregorian year minus 1911), while the timestamp is Gregorian:
    // 2024 goes with 113. A price row with the same list id is added too, so that a deletion can
    // be checked in both tables.
    void record(const char *id, int eType, int method, int y1, int m1, int y2, int m2, const QDateTime &when)
    {
        append("e_price_list", {{QStringLiteral("id"), QString::fromLatin1(id)}, {QStringLiteral("cust_id"), QStringLiteral("C1")},
                                {QStringLiteral("e_type"), eType}, {QStringLiteral("calc_type"), method},
                                {QStringLiteral("y1"), y1}, {QStringLiteral("m1"), m1}, {QStringLiteral("y2"), y2},
                                {QStringLiteral("m2"), m2}, {QStringLiteral("date_time"), when},
                                {QStringLiteral("make_date"), when.date()}});
        append("price", {{QStringLiteral("list_id"), QString::fromLatin1(id)}, {QStringLiteral("cust_id"), QStringLiteral("C1")}});
    }
    // The cust_id property has to be set before openCustomer, which takes only the date. The check
    // is an EXPECT because a fatal ASSERT cannot be used in a function that returns a value.
    // Callers declare the folder first, so it outlives the screen.
    std::unique_ptr<cont_m> open()
    {
        auto screen = std::make_unique<cont_m>(dir.path());
        screen->setProperty("cust_id", QStringLiteral("C1"));
        const base::Status s = screen->openCustomer(QDate(2024, 5, 20));
        EXPECT_TRUE(s.ok()) << s.error().toStdString();
        return screen;
    }
};

TEST(ContM, OpeningDefaultsAndClassOption)
{
    RecordsFolder folder;
    auto screen = folder.open();
    EXPECT_EQ(folder.first("customer", "e_type"), 2);
    // The default year follows from the opening date: 2024 - 1911 = 113.
    EXPECT_EQ(folder.first("customer", "ep_y1"), 113);
    EXPECT_EQ(folder.first("customer", "ep_ms"), 12);
    EXPECT_EQ(screen->voltageClass(), 2);
    EXPECT_TRUE(screen->methodButton(4)->isEnabled());
    // isVisibleTo asks whether the box would appear if the screen were shown. The screen is not
    // shown here, so isVisible would be false in either state.
    EXPECT_FALSE(screen->nonTimeTick()->isVisibleTo(screen.get()));
    // click() goes through the same signal as a user's click. One click must store the class,
    // disable method 4 and bring up the tick.
    screen->classOption()->button(3)->click();
    EXPECT_EQ(folder.first("customer", "e_type"), 3);
    EXPECT_FALSE(screen->methodButton(4)->isEnabled());
    EXPECT_TRUE(screen->nonTimeTick()->isVisibleTo(screen.get()));
    screen->nonTimeTick()->click();
    EXPECT_EQ(folder.first("customer", "need_g_add"), 1);
}

TEST(ContM, ListFormsNewestFirstKeepingTheRecordsClass)
{
    RecordsFolder folder;
    // The older record is appended first, so finding L2 at the top shows that the list is ordered
    // by date and not by insertion.
    folder.record("L1", 3, 2, 113, 2, 114, 1, QDateTime(QDate(2024, 1, 5), QTime(8, 0)));
    folder.record("L2", 2, 4, 112, 10, 113, 9, QDateTime(QDate(2024, 3, 7), QTime(8, 0)));
    auto screen = folder.open();
    QTreeWidget *list = screen->records();
    ASSERT_EQ(list->topLevelItemCount(), 2);
    QTreeWidgetItem *newest = list->topLevelItem(0);
    EXPECT_EQ(newest->text(0), QStringLiteral("113/03/07"));
    EXPECT_EQ(newest->text(1), QStringLiteral("112/10"));
    // A one-digit month is padded with a space, not a zero, in the period columns, unlike the date
    // column with its 03.
    EXPECT_EQ(newest->text(2), QStringLiteral("113/ 9"));
    EXPECT_EQ(newest->text(3), QStringLiteral("三段式電價 "));
    // The item keeps the record's own class, 3, in UserRole + 1, although the customer is in class
    // 2.
    EXPECT_EQ(list->topLevelItem(1)->data(0, Qt::UserRole + 1).toInt(), 3);
    EXPECT_TRUE(newest->text(4).isEmpty());
}

TEST(ContM, DeletesSeveralRecordsWithTheirRows)
{
    RecordsFolder folder;
    folder.record("L1", 2, 1, 113, 1, 113, 12, QDateTime(QDate(2024, 1, 5), QTime(8, 0)));
    folder.record("L2", 2, 1, 113, 1, 113, 12, QDateTime(QDate(2024, 2, 5), QTime(8, 0)));
    folder.record("L3", 2, 1, 113, 1, 113, 12, QDateTime(QDate(2024, 3, 5), QTime(8, 0)));
    // The first DeleteData runs with nothing selected and must only show a message. The block ends
    // that prompter before the one holding an Ok is made.
    auto screen = folder.open();
    {
        common::ScriptedPrompter prompter;
        screen->DeleteData();
        ASSERT_EQ(prompter.prompts().size(), 1);
        EXPECT_EQ(prompter.prompts().at(0).text, QStringLiteral("請先選取要刪除的紀錄!"));
    }
    // With the newest on top, row 0 is L3 and row 2 is L1, so L2 in the middle must survive.
    // Picking rows that are not adjacent shows that removing one does not shift the other choice.
    screen->records()->topLevelItem(0)->setSelected(true);
    screen->records()->topLevelItem(2)->setSelected(true);
    common::ScriptedPrompter prompter({common::Answer::Ok});
    screen->DeleteData();
    EXPECT_EQ(folder.count("e_price_list"), 1);
    EXPECT_EQ(folder.count("price"), 1);
    ASSERT_EQ(screen->records()->topLevelItemCount(), 1);
    EXPECT_EQ(screen->records()->topLevelItem(0)->data(0, Qt::UserRole).toString(), QStringLiteral("L2"));
}

TEST(ContM, StoresTheSearchResultInTheSelectedRecord)
{
    RecordsFolder folder;
    folder.record("L1", 2, 1, 113, 1, 113, 12, QDateTime(QDate(2024, 1, 5), QTime(8, 0)));
    auto screen = folder.open();
    screen->records()->topLevelItem(0)->setSelected(true);
    // The result goes to the selected record, so the selection has to be made first. The list
    // shows the capacity with two decimals and the amount as a whole number.
    ASSERT_TRUE(screen->save_calc_result(120.5, 3456).ok());
    EXPECT_EQ(folder.first("e_price_list", "best_c_kw"), 120.5);
    EXPECT_EQ(screen->records()->topLevelItem(0)->text(4), QStringLiteral("120.50"));
    EXPECT_EQ(screen->records()->topLevelItem(0)->text(5), QStringLiteral("3456"));
}

// A data folder that also holds employees and their links to customers.
class ContactsFolder : public testing::DataFolder
{
public:
    // E3 exists as an employee but starts without a link, which leaves it free for the picker
    // callback to add.
    ContactsFolder() : DataFolder({"customer", "price", "e_price_list", "quo_emps", "employee"})
    {
        append("customer", {{QStringLiteral("cust_id"), QStringLiteral("C1")}, {QStringLiteral("c_kw"), 100}});
        employee("E1", "王小明");
        employee("E2", "陳大同");
        employee("E3", "李四");
        link("E1", "A");
        link("E2", "B"); // another kind of link: not an area contact
    }
    void employee(const char *id, const char *name)
    {
        append("employee", {{QStringLiteral("emp_id"), QString::fromLatin1(id)}, {QStringLiteral("emp_name"), QString::fromUtf8(name)}});
    }
    // The quo_id column holds the customer's id here, which ties the employee to C1.
    void link(const char *emp, const char *type)
    {
        append("quo_emps", {{QStringLiteral("quo_id"), QStringLiteral("C1")}, {QStringLiteral("emp_id"), QString::fromLatin1(emp)},
                            {QStringLiteral("type"), QString::fromLatin1(type)}});
    }
};

TEST(ContM, AreaContactsShownAndChosenThroughThePicker)
{
    ContactsFolder folder;
    auto screen = std::make_unique<cont_m>(folder.dir.path());
    screen->setProperty("cust_id", QStringLiteral("C1"));
    QString opened;
    QVariantMap args;
    // The callback captures local variables by reference, so it must not be called after the test
    // has ended. It adds the link before returning, as a modal picker would, so the screen has to
    // read the contacts again after the call. The empty QString it returns is still a value, not
    // an absent optional.
    screen->screenOpener = [&](const QString &name, const QVariantMap &a, bool modal) -> std::optional<QString> {
        opened = name;
        args = a;
        EXPECT_TRUE(modal);
        folder.link("E3", "A"); // what the picker adds
        return QString();
    };
    ASSERT_TRUE(screen->openCustomer(QDate(2024, 5, 20)).ok());
    EXPECT_EQ(screen->contactNames(), QStringLiteral("王小明"));

    auto *caption = screen->findChild<QLabel *>(QStringLiteral("Label_contacts"));
    ASSERT_NE(caption, nullptr);
    EXPECT_EQ(caption->text(), QStringLiteral("區域連絡人"));
    EXPECT_EQ(caption->cursor().shape(), Qt::PointingHandCursor);
    QMouseEvent click(QEvent::MouseButtonRelease, QPointF(2, 2), caption->mapToGlobal(QPointF(2, 2)), Qt::LeftButton,
                      Qt::NoButton, Qt::NoModifier);
    // sendEvent delivers the release before it returns, so the callback's results can be checked
    // on the next line.
    QApplication::sendEvent(caption, &click);
    EXPECT_EQ(opened, QStringLiteral("sel_emps"));
    EXPECT_EQ(args.value(QStringLiteral("caption")).toString(), QStringLiteral("選取 區域聯絡人"));
    EXPECT_EQ(args.value(QStringLiteral("owner_id")).toString(), QStringLiteral("C1"));
    EXPECT_EQ(args.value(QStringLiteral("type")).toString(), QStringLiteral("A"));
    EXPECT_EQ(args.value(QStringLiteral("date")).toDate(), QDate(2024, 5, 20));
    // E2 stays out because its link is of type B. The names are joined with the ideographic comma.
    EXPECT_EQ(screen->contactNames(), QStringLiteral("王小明、李四"));
}

TEST(ContM, OpeningARecordMarksTheCustomerInTheOpenersList)
{
    RecordsFolder folder;
    folder.record("L1", 3, 2, 113, 1, 113, 12, QDateTime(QDate(2024, 1, 5), QTime(8, 0)));
    // A plain widget takes the place of the opening screen. It is declared before the screen under
    // test and so is destroyed after it, which keeps mainform valid. C0 is there to show that the
    // other customer's row is left alone.
    QWidget opener;
    auto *customers = new QTreeWidget(&opener);
    customers->setObjectName(QStringLiteral("lv_cust"));
    for (const char *id : {"C0", "C1"}) {
        auto *row = new QTreeWidgetItem(customers, {QString::fromLatin1(id)});
        row->setData(0, Qt::UserRole, QString::fromLatin1(id));
        row->setData(0, Qt::UserRole + 1, QStringLiteral("n"));
    }
    auto screen = folder.open();
    screen->mainform = &opener;
    QVariantMap args;
    screen->screenOpener = [&](const QString &name, const QVariantMap &a, bool) -> std::optional<QString> {
        EXPECT_EQ(name, QStringLiteral("cont_d"));
        args = a;
        return QString();
    };
    screen->classOption()->button(1)->click(); // the record keeps its own class
    screen->records()->topLevelItem(0)->setSelected(true);
    screen->openRecord();
    EXPECT_EQ(customers->topLevelItem(1)->data(0, Qt::UserRole + 1).toString(), QStringLiteral("y"));
    EXPECT_FALSE(customers->topLevelItem(1)->icon(0).isNull());
    EXPECT_EQ(customers->topLevelItem(0)->data(0, Qt::UserRole + 1).toString(), QStringLiteral("n"));
    EXPECT_EQ(args.value(QStringLiteral("e_type")).toInt(), 3);
    EXPECT_EQ(args.value(QStringLiteral("calc_type")).toInt(), 2);
    // The period travels as one string of start year, start month, end year and end month,
    // separated by carriage returns.
    EXPECT_EQ(args.value(QStringLiteral("yms")).toString(), QStringLiteral("113\r1\r113\r12"));
}

TEST(ContM, ListInTheApplicationsListFontSize)
{
    const double keep = frame::properties().OleFontSize;
    frame::properties().OleFontSize = 15;
    RecordsFolder folder;
    auto screen = folder.open();
    // The shared setting is put back before the check, so a failure cannot carry size 15 into
    // other tests. It also means that the list must have taken the size by the time it was opened.
    frame::properties().OleFontSize = keep;
    EXPECT_EQ(screen->records()->font().pointSizeF(), 15);
}

} // namespace
} // namespace tariff
