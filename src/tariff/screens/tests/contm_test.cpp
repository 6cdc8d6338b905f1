#include "tariff/screens/contm.h"

#include "datafolder.h"

#include "catalog/catalog.h"
#include "common/prompt.h"
#include "db/dbffile.h"
#include "db/session.h"
#include "db/table.h"

#include <QButtonGroup>
#include <QCheckBox>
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
    RecordsFolder() : DataFolder({"customer", "price", "e_price_list"})
    {
        append("customer", {{QStringLiteral("cust_id"), QStringLiteral("C1")}, {QStringLiteral("c_kw"), 100}});
    }
    void record(const char *id, int eType, int method, int y1, int m1, int y2, int m2, const QDateTime &when)
    {
        append("e_price_list", {{QStringLiteral("id"), QString::fromLatin1(id)}, {QStringLiteral("cust_id"), QStringLiteral("C1")},
                                {QStringLiteral("e_type"), eType}, {QStringLiteral("calc_type"), method},
                                {QStringLiteral("y1"), y1}, {QStringLiteral("m1"), m1}, {QStringLiteral("y2"), y2},
                                {QStringLiteral("m2"), m2}, {QStringLiteral("date_time"), when},
                                {QStringLiteral("make_date"), when.date()}});
        append("price", {{QStringLiteral("list_id"), QString::fromLatin1(id)}, {QStringLiteral("cust_id"), QStringLiteral("C1")}});
    }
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
    EXPECT_EQ(folder.first("customer", "ep_y1"), 113);
    EXPECT_EQ(folder.first("customer", "ep_ms"), 12);
    EXPECT_EQ(screen->voltageClass(), 2);
    EXPECT_TRUE(screen->methodButton(4)->isEnabled());
    EXPECT_FALSE(screen->nonTimeTick()->isVisibleTo(screen.get()));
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
    folder.record("L1", 3, 2, 113, 2, 114, 1, QDateTime(QDate(2024, 1, 5), QTime(8, 0)));
    folder.record("L2", 2, 4, 112, 10, 113, 9, QDateTime(QDate(2024, 3, 7), QTime(8, 0)));
    auto screen = folder.open();
    QTreeWidget *list = screen->records();
    ASSERT_EQ(list->topLevelItemCount(), 2);
    QTreeWidgetItem *newest = list->topLevelItem(0);
    EXPECT_EQ(newest->text(0), QStringLiteral("113/03/07"));
    EXPECT_EQ(newest->text(1), QStringLiteral("112/10"));
    EXPECT_EQ(newest->text(2), QStringLiteral("113/ 9"));
    EXPECT_EQ(newest->text(3), QStringLiteral("三段式電價 "));
    EXPECT_EQ(list->topLevelItem(1)->data(0, Qt::UserRole + 1).toInt(), 3);
    EXPECT_TRUE(newest->text(4).isEmpty());
}

TEST(ContM, DeletesSeveralRecordsWithTheirRows)
{
    RecordsFolder folder;
    folder.record("L1", 2, 1, 113, 1, 113, 12, QDateTime(QDate(2024, 1, 5), QTime(8, 0)));
    folder.record("L2", 2, 1, 113, 1, 113, 12, QDateTime(QDate(2024, 2, 5), QTime(8, 0)));
    folder.record("L3", 2, 1, 113, 1, 113, 12, QDateTime(QDate(2024, 3, 5), QTime(8, 0)));
    auto screen = folder.open();
    {
        common::ScriptedPrompter prompter;
        screen->DeleteData();
        ASSERT_EQ(prompter.prompts().size(), 1);
        EXPECT_EQ(prompter.prompts().at(0).text, QStringLiteral("請先選取要刪除的紀錄!"));
    }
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
    ASSERT_TRUE(screen->save_calc_result(120.5, 3456).ok());
    EXPECT_EQ(folder.first("e_price_list", "best_c_kw"), 120.5);
    EXPECT_EQ(screen->records()->topLevelItem(0)->text(4), QStringLiteral("120.50"));
    EXPECT_EQ(screen->records()->topLevelItem(0)->text(5), QStringLiteral("3456"));
}

} // namespace
} // namespace tariff
