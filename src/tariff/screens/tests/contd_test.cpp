/*
 * Exercises the monthly bill screen against small data folders: pricing, totals, editing, saving,
 * reopening, colours and the cursor's path through the grid. BillFolder writes the customer and
 * tariff rows, and open() builds a screen on them as its opener would, through properties and
 * openRecord(). The expected totals follow from those few rows, so changing a price or the 100 kW
 * changes many numbers below. The type methods count rows from 1, grid cells from 0: typeDemand(1)
 * and grid row 0 are the same row.
 */
#include "tariff/screens/contd.h"

#include "datafolder.h"

#include "catalog/catalog.h"
#include "common/prompt.h"
#include "db/dbffile.h"
#include "db/session.h"
#include "db/table.h"
#include "ui/mirelgrid.h"

#include <QApplication>
#include <QCheckBox>
#include <QColor>
#include <QKeyEvent>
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
    // Names the three tables the folder is made with. price gets no rows here, so a test starts
    // without saved months unless it adds them.
    BillFolder() : DataFolder({"customer", "price", "e_price"})
    {
        append("customer", {{QStringLiteral("cust_id"), QStringLiteral("C1")},
                            {QStringLiteral("customer"), QStringLiteral("甲公司")},
                            {QStringLiteral("c_kw"), 100},
                            {QStringLiteral("e_type"), 2}});
        // The tests show the use of several prices: h_n_a (1.5) and h_s_a (2.0) are the base
        // prices of eight and four months, and h_n2_c (1.2) is the off-peak energy price. Simple
        // values keep the totals easy to check by hand.
        append("e_price", {{QStringLiteral("h_s_a"), 2.0}, {QStringLiteral("h_n_a"), 1.5}, {QStringLiteral("h_s_c"), 0.5},
                           {QStringLiteral("h_n_c"), 0.4}, {QStringLiteral("h_n2_a"), 2.9}, {QStringLiteral("h_n2_c"), 1.2},
                           {QStringLiteral("h_n2_d"), 2.0}, {QStringLiteral("g_add"), 262.5}});
    }

    // Sets the properties before openRecord(), which works from them. The yms text holds start
    // year, start month, end year and end month, separated by carriage returns: here the twelve
    // months of 113. Passing the same listId again reopens a saved list.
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

// Counts by walking the table from the top and leaves it at the end, so a test that reads a row
// afterwards must call goTop() first.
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
    // Twelve months with three rows each for method 3.
    EXPECT_EQ(rowsOf(*screen), 36);
    // A newly opened list counts as changed before anything is typed.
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
    // 10 kW at twice the price and 15 kW at three times come to 10 × 3 + 15 × 4.5 = 97.5, shown as
    // 98.
    EXPECT_EQ(screen->totalBox(QStringLiteral("over"))->text(), QStringLiteral("98"));
    ASSERT_TRUE(screen->typeEnergy(2, Decimal(1000)).ok()); // January off-peak at 1.2
    EXPECT_EQ(screen->totalBox(QStringLiteral("energy"))->text(), QStringLiteral("1,200"));
    screen->pfTick()->setChecked(true);
    // In the sum, 150 is January's base charge (100 × 1.5), 1200 the energy typed above (1000 ×
    // 1.2), and 10 the distance from 70 to 80.
    ASSERT_TRUE(screen->typePowerFactor(1, Decimal(70)).ok()); // (150 + 1200) × 10 × 0.3 % = 40.5
    // A factor of 0 lies 80 points below 80: 150 × 80 × 0.3 % = 36 for a month at 1.5 and 200 × 80
    // × 0.3 % = 48 for one at 2.0. Together 41 + 252 + 192 = 485.
    EXPECT_EQ(screen->totalBox(QStringLiteral("pf"))->text(), QStringLiteral("485")); // 41, then 7 × 36 and 4 × 48 for the factors left at 0
    // Row 2 is January's off-peak row, which takes no power factor of its own.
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
    // An edit through the model must reprice just as typeDemand() does, hence the same 98 as in
    // the test above.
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
        // Hidden for every method as long as the power factor box is not ticked.
        EXPECT_TRUE(grid->isColumnHidden(grid->columnNamed(QStringLiteral("pf")))) << method;
        // The screen is not shown in this test, so isVisible() would be false in any case;
        // isVisibleTo() tells whether the box would appear together with the screen.
        EXPECT_EQ(screen->pfTick()->isVisibleTo(screen.get()), energy) << method;
        // Ticking brings the factor column out for methods 3 and 4, while methods 1 and 2 keep it
        // hidden.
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
    // Two rows a month for method 2, so a year makes 24.
    EXPECT_EQ(folder.count("price"), 24);
    ASSERT_TRUE(screen->typeDemand(1, Decimal(130)).ok());
    ASSERT_TRUE(screen->FileSave());
    // The count has not grown to 48: the second save replaced the rows of the first.
    EXPECT_EQ(folder.count("price"), 24);

    // The same list id reads back what was saved. The first row is January's regular one, with 130
    // − 100 = 30 kW over the contract.
    auto again = folder.open(2);
    ASSERT_TRUE(again->list()->goTop());
    EXPECT_EQ(again->list()->value(QStringLiteral("amt")).toDouble(), 130);
    EXPECT_EQ(again->list()->value(QStringLiteral("over_amt")).toDouble(), 30);
}

TEST(ContD, NoDiscardsAndClosingAlwaysAsks)
{
    BillFolder folder;
    auto screen = folder.open(1);
    // The answers are used in order: Cancel keeps the screen open, No lets it close without
    // saving. The prompter has to exist before the first question is asked.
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
        // The inner block destroys the first screen after saving, so the tariff changes while no
        // screen is open.
        auto screen = folder.open(1);
        ASSERT_TRUE(screen->FileSave());
    }
    // Raises the price of the eight regular months from 1.5 to 2.0, equal to the other four. The
    // saved rows were priced at 1.5 and would still give 2,000.
    folder.setFirst("e_price", QStringLiteral("h_n_a"), 2.0);
    auto screen = folder.open(1);
    EXPECT_EQ(screen->totalBox(QStringLiteral("base"))->text(), QStringLiteral("2,400")); // 12 × 100 × 2
}

TEST(ContD, DefaultsFromTheOtherRecord)
{
    BillFolder folder;
    // A month of the same customer under another list id, L0. The screen opens L1, which has no
    // rows, and takes January's demand from here.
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
    // The demand taken over is priced as well: 111 − 100 = 11 kW over.
    EXPECT_EQ(screen->list()->value(QStringLiteral("over_amt")).toDouble(), 11);
}

QModelIndex cell(cont_d &screen, int row, const char *column)
{
    return screen.grid()->model()->index(row, screen.grid()->columnNamed(QLatin1String(column)));
}

// sendEvent returns after the key has been handled; processEvents then lets work queued by it
// finish before the test looks at the cursor.
void press(QWidget *target, Qt::Key key)
{
    QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(target, &down);
    QApplication::processEvents();
}

TEST(ContD, GridColoursAndBlanks)
{
    BillFolder folder;
    auto screen = folder.open(3); // rows of January: regular, off-peak, Saturday
    QAbstractItemModel *m = screen->grid()->model();
    EXPECT_EQ(m->data(cell(*screen, 0, "year"), Qt::ForegroundRole).value<QColor>(), QColor(Qt::blue));
    EXPECT_EQ(m->data(cell(*screen, 0, "ch_price"), Qt::ForegroundRole).value<QColor>(), QColor(Qt::blue));
    EXPECT_FALSE(m->data(cell(*screen, 0, "amt"), Qt::ForegroundRole).isValid());
    // The month's second row repeats the year in a pale colour, checked as a lightness above 200
    // out of 255 and not as an exact shade.
    const QColor faint = m->data(cell(*screen, 1, "year"), Qt::ForegroundRole).value<QColor>();
    EXPECT_GT(faint.lightness(), 200);
    EXPECT_FALSE(m->data(cell(*screen, 1, "ch_price"), Qt::ForegroundRole).isValid());
    EXPECT_EQ(m->data(cell(*screen, 0, "pf"), Qt::BackgroundRole).value<QColor>(), QColor(Qt::white));
    EXPECT_NE(m->data(cell(*screen, 1, "pf"), Qt::BackgroundRole).value<QColor>(), QColor(Qt::white));

    // Zero cells read blank; the Saturday row never shows its surcharge or total.
    EXPECT_EQ(m->data(cell(*screen, 0, "amt")).toString(), QString());
    EXPECT_EQ(m->data(cell(*screen, 0, "over_amt")).toString(), QString());
    EXPECT_FALSE(m->data(cell(*screen, 0, "base_price")).toString().trimmed().isEmpty());
    ASSERT_TRUE(screen->typeDemand(1, Decimal(125)).ok());
    // Gives the Saturday row a demand, so its blank cells below cannot be explained by an empty
    // row.
    ASSERT_TRUE(screen->typeDemand(3, Decimal(90)).ok());
    EXPECT_EQ(m->data(cell(*screen, 0, "amt")).toString().trimmed(), QStringLiteral("125"));
    EXPECT_EQ(m->data(cell(*screen, 0, "over_amt")).toString().trimmed(), QStringLiteral("25"));
    EXPECT_FALSE(m->data(cell(*screen, 1, "tol_price")).toString().trimmed().isEmpty());
    EXPECT_EQ(m->data(cell(*screen, 2, "tol_price")).toString(), QString());
    EXPECT_EQ(m->data(cell(*screen, 2, "over_price")).toString(), QString());
}

// One key press: the starting cell, the key and the cell where the cursor must end. Rows are grid
// rows from 0 and run on across months, so for method 3 row 3 is February's regular row.
struct KeyRoute
{
    const char *name;
    int method;
    bool powerFactor;
    int row;
    const char *from;
    Qt::Key key;
    int toRow;
    const char *to;
};

class ContDRoute : public ::testing::TestWithParam<KeyRoute>
{
};

TEST_P(ContDRoute, KeyMovesTheCursor)
{
    const KeyRoute &c = GetParam();
    BillFolder folder;
    auto screen = folder.open(c.method, c.method == 4 ? "L4" : "L1");
    // Set before the cursor is placed, since a shown factor column becomes a stop on the route.
    screen->pfTick()->setChecked(c.powerFactor);
    ui::Mirelgrid *grid = screen->grid();
    grid->setCurrentIndex(cell(*screen, c.row, c.from));
    // The key goes to the grid itself with no editor open; the last test covers the way through an
    // editor.
    press(grid, c.key);
    EXPECT_EQ(grid->currentIndex(), cell(*screen, c.toRow, c.to))
        << grid->currentIndex().row() << " " << grid->columnName(grid->currentIndex().column()).toStdString();
}

// Rows of a month: method 1 one, method 3 regular/off-peak/Saturday, method 4 regular/half-peak/off-peak/Saturday.
const KeyRoute kRoutes[] = {
    {"M1DemandEnterDown", 1, false, 0, "amt", Qt::Key_Return, 1, "amt"},
    {"M2DemandTabDown", 2, false, 1, "amt", Qt::Key_Tab, 2, "amt"},
    {"M3DemandToEnergy", 3, false, 0, "amt", Qt::Key_Return, 0, "ch_amt"},
    {"M3DemandToFactor", 3, true, 0, "amt", Qt::Key_Tab, 0, "pf"},
    {"M3OffPeakDemandToEnergy", 3, true, 1, "amt", Qt::Key_Return, 1, "ch_amt"},
    {"M3FactorToEnergy", 3, true, 0, "pf", Qt::Key_Return, 0, "ch_amt"},
    {"M3RegularEnergyDownToDemand", 3, false, 0, "ch_amt", Qt::Key_Tab, 1, "amt"},
    {"M3OffPeakEnergyDown", 3, false, 1, "ch_amt", Qt::Key_Return, 2, "ch_amt"},
    {"M3SaturdayEnergyToDemand", 3, false, 2, "ch_amt", Qt::Key_Return, 3, "amt"},
    {"M3SaturdayEnergyToFactor", 3, true, 2, "ch_amt", Qt::Key_Tab, 3, "pf"},
    {"M4HalfPeakEnergyToDemand", 4, false, 1, "ch_amt", Qt::Key_Return, 2, "amt"},
    {"M4OffPeakEnergyDown", 4, false, 2, "ch_amt", Qt::Key_Tab, 3, "ch_amt"},
    {"M4SaturdayEnergyToFactor", 4, true, 3, "ch_amt", Qt::Key_Return, 4, "pf"},
    {"LastRowStays", 1, false, 11, "amt", Qt::Key_Return, 11, "amt"},
    {"TabSkipsPricePerKw", 3, true, 0, "pf_amt", Qt::Key_Tab, 1, "year"},
    {"TabToNextShownColumn", 1, false, 0, "over_amt", Qt::Key_Tab, 0, "j_type"},
    {"TabPastHiddenColumns", 1, false, 0, "base_price", Qt::Key_Tab, 1, "year"},
};

// The name field becomes part of the test name, so it must be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Keys, ContDRoute, ::testing::ValuesIn(kRoutes),
                         [](const ::testing::TestParamInfo<KeyRoute> &i) { return std::string(i.param.name); });

TEST(ContD, EnterInTheEditorStoresAndFollowsTheRoute)
{
    BillFolder folder;
    auto screen = folder.open(3);
    ui::Mirelgrid *grid = screen->grid();
    screen->show();
    grid->setCurrentIndex(cell(*screen, 0, "amt"));
    grid->edit(grid->currentIndex());
    // edit() creates the cell's line edit as a descendant of the grid, which is how it can be
    // found here.
    auto *editor = grid->findChild<QLineEdit *>();
    ASSERT_NE(editor, nullptr);
    editor->setText(QStringLiteral("125"));
    // Sent to the editor, so one key press has to store the 125, reprice the month and move the
    // cursor on to the energy cell.
    press(editor, Qt::Key_Return);
    EXPECT_EQ(screen->totalBox(QStringLiteral("over"))->text(), QStringLiteral("98"));
    EXPECT_EQ(grid->currentIndex(), cell(*screen, 0, "ch_amt"));
    screen->setUpdated(false); // no closing question at the end of the test
}

} // namespace
} // namespace tariff
