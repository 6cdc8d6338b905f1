#include "tariff/screens/contd.h"

#include "datafolder.h"

#include "catalog/catalog.h"
#include "common/prompt.h"
#include "db/dbffile.h"
#include "db/session.h"
#include "db/table.h"
#include "ui/mirelgrid.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace tariff {
namespace {

// A data folder with a customer of 100 kW, the tariff row and the month rows.
class BillFolder : public testing::DataFolder
{
public:
    BillFolder() : DataFolder({"customer", "price", "e_price"})
    {
        append("customer", {{QStringLiteral("cust_id"), QStringLiteral("C1")},
                            {QStringLiteral("customer"), QStringLiteral("甲公司")},
                            {QStringLiteral("c_kw"), 100},
                            {QStringLiteral("e_type"), 2}});
        append("e_price", {{QStringLiteral("h_s_a"), 2.0}, {QStringLiteral("h_n_a"), 1.5}, {QStringLiteral("h_s_c"), 0.5},
                           {QStringLiteral("h_n_c"), 0.4}, {QStringLiteral("h_n2_a"), 2.9}, {QStringLiteral("h_n2_c"), 1.2},
                           {QStringLiteral("h_n2_d"), 2.0}, {QStringLiteral("g_add"), 262.5}});
    }

    std::unique_ptr<cont_d> open(int method, const char *listId = "L1", const char *yms = "113\r1\r113\r12")
    {
        auto screen = std::make_unique<cont_d>(dir.path());
        screen->setProperty("cust_id", QStringLiteral("C1"));
        screen->setProperty("list_id", QString::fromLatin1(listId));
        screen->setProperty("yms", QString::fromLatin1(yms));
        screen->setProperty("e_type", 2);
        screen->setProperty("calc_type", method);
        const base::Status s = screen->openRecord();
        EXPECT_TRUE(s.ok()) << s.error().toStdString();
        return screen;
    }

};

int rowsOf(cont_d &screen)
{
    int n = 0;
    for (bool more = screen.list()->goTop(); more && !screen.list()->eof(); more = screen.list()->skip())
        ++n;
    return n;
}

TEST(ContD, OpensEveryMonthPricedAndChanged)
{
    BillFolder folder;
    auto screen = folder.open(3);
    EXPECT_EQ(rowsOf(*screen), 36);
    EXPECT_TRUE(screen->updated());
    EXPECT_EQ(screen->windowTitle(), QStringLiteral("電價計算紀錄 二段式電價"));
    EXPECT_EQ(screen->totalBox(QStringLiteral("base"))->text(), QStringLiteral("2,000")); // 8 × 100 × 1.5 + 4 × 100 × 2
    EXPECT_TRUE(screen->minimumSize() == QSize(600, 384));
}

TEST(ContD, TypingRepricesTheMonthAndTotals)
{
    BillFolder folder;
    auto screen = folder.open(3);
    ASSERT_TRUE(screen->typeDemand(1, Decimal(125)).ok()); // January, regular: 25 kW over at 1.5
    EXPECT_EQ(screen->totalBox(QStringLiteral("over"))->text(), QStringLiteral("98"));
    ASSERT_TRUE(screen->typeEnergy(2, Decimal(1000)).ok()); // January off-peak at 1.2
    EXPECT_EQ(screen->totalBox(QStringLiteral("energy"))->text(), QStringLiteral("1,200"));
    screen->pfTick()->setChecked(true);
    ASSERT_TRUE(screen->typePowerFactor(1, Decimal(70)).ok()); // (150 + 1200) × 10 × 0.3 % = 40.5
    EXPECT_EQ(screen->totalBox(QStringLiteral("pf"))->text(), QStringLiteral("485")); // 41, then 7 × 36 and 4 × 48 for the factors left at 0
    EXPECT_FALSE(screen->typePowerFactor(2, Decimal(70)).ok());
}

TEST(ContD, GridCellsEditableAsDesigned)
{
    BillFolder folder;
    auto screen = folder.open(3);
    QAbstractItemModel *m = screen->grid()->model();
    const int amt = screen->grid()->columnNamed(QStringLiteral("amt"));
    const int pf = screen->grid()->columnNamed(QStringLiteral("pf"));
    const int price = screen->grid()->columnNamed(QStringLiteral("kw_price"));
    EXPECT_TRUE(m->flags(m->index(1, amt)) & Qt::ItemIsEditable);
    EXPECT_TRUE(m->flags(m->index(0, pf)) & Qt::ItemIsEditable);
    EXPECT_FALSE(m->flags(m->index(1, pf)) & Qt::ItemIsEditable); // off-peak row
    EXPECT_FALSE(m->flags(m->index(0, price)) & Qt::ItemIsEditable);
    ASSERT_TRUE(m->setData(m->index(0, amt), QStringLiteral("125"), Qt::EditRole));
    EXPECT_EQ(screen->totalBox(QStringLiteral("over"))->text(), QStringLiteral("98"));
}

TEST(ContD, ColumnsByMethodAndTick)
{
    BillFolder folder;
    for (int method : {1, 2, 3, 4}) {
        auto screen = folder.open(method, method == 4 ? "L4" : "L1");
        ui::Mirelgrid *grid = screen->grid();
        const bool energy = method >= 3;
        EXPECT_EQ(!grid->isColumnHidden(grid->columnNamed(QStringLiteral("ch_amt"))), energy) << method;
        EXPECT_TRUE(grid->isColumnHidden(grid->columnNamed(QStringLiteral("pf")))) << method;
        EXPECT_EQ(screen->pfTick()->isVisibleTo(screen.get()), energy) << method;
        screen->pfTick()->setChecked(true);
        EXPECT_EQ(!grid->isColumnHidden(grid->columnNamed(QStringLiteral("pf"))), energy) << method;
        EXPECT_EQ(screen->totalBox(QStringLiteral("withPf"))->isVisibleTo(screen.get()), energy) << method;
        EXPECT_TRUE(screen->updated());
    }
}

TEST(ContD, SaveThenSaveAgainOverwrites)
{
    BillFolder folder;
    auto screen = folder.open(2);
    ASSERT_TRUE(screen->typeDemand(1, Decimal(120)).ok());
    ASSERT_TRUE(screen->FileSave());
    EXPECT_FALSE(screen->updated());
    EXPECT_EQ(folder.count("price"), 24);
    ASSERT_TRUE(screen->typeDemand(1, Decimal(130)).ok());
    ASSERT_TRUE(screen->FileSave());
    EXPECT_EQ(folder.count("price"), 24);

    auto again = folder.open(2);
    ASSERT_TRUE(again->list()->goTop());
    EXPECT_EQ(again->list()->value(QStringLiteral("amt")).toDouble(), 130);
    EXPECT_EQ(again->list()->value(QStringLiteral("over_amt")).toDouble(), 30);
}

TEST(ContD, NoDiscardsAndClosingAlwaysAsks)
{
    BillFolder folder;
    auto screen = folder.open(1);
    common::ScriptedPrompter prompter({common::Answer::Cancel, common::Answer::No});
    EXPECT_FALSE(screen->queryClose());
    EXPECT_TRUE(screen->queryClose());
    ASSERT_EQ(prompter.prompts().size(), 2);
    EXPECT_EQ(prompter.prompts().at(0).text, QStringLiteral("是否存檔"));
    EXPECT_EQ(folder.count("price"), 0);
}

TEST(ContD, ChangedTariffRepricesAtReopening)
{
    BillFolder folder;
    {
        auto screen = folder.open(1);
        ASSERT_TRUE(screen->FileSave());
    }
    folder.setFirst("e_price", QStringLiteral("h_n_a"), 2.0);
    auto screen = folder.open(1);
    EXPECT_EQ(screen->totalBox(QStringLiteral("base"))->text(), QStringLiteral("2,400")); // 12 × 100 × 2
}

TEST(ContD, DefaultsFromTheOtherRecord)
{
    BillFolder folder;
    folder.append("price", {{QStringLiteral("id"), QStringLiteral("X1")},
                            {QStringLiteral("list_id"), QStringLiteral("L0")},
                            {QStringLiteral("cust_id"), QStringLiteral("C1")},
                            {QStringLiteral("year"), 113},
                            {QStringLiteral("mon"), 1},
                            {QStringLiteral("j_type_no"), 1},
                            {QStringLiteral("amt"), 111}});
    auto screen = folder.open(1);
    ASSERT_TRUE(screen->list()->goTop());
    EXPECT_EQ(screen->list()->value(QStringLiteral("amt")).toDouble(), 111);
    EXPECT_EQ(screen->list()->value(QStringLiteral("over_amt")).toDouble(), 11);
}

} // namespace
} // namespace tariff
