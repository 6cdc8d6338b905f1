/*
 * Checks cont_price, the screen that edits the unit prices in the one-row e_price table. The
 * class, given as a property or a constructor argument, selects one of four pages, and boxes are
 * looked up by the name of the field they edit. A value reaches the table when its box is left, so
 * the question asked on closing decides whether the screen closes, not whether the price is kept.
 */
#include "tariff/screens/contprice.h"

#include "datafolder.h"

#include "catalog/catalog.h"
#include "common/prompt.h"
#include "db/dbffile.h"
#include "db/session.h"
#include "db/table.h"
#include "ui/boundcontrols.h"

#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace tariff {
namespace {

// A data folder holding the one-row tariff table.
class TariffFolder : public testing::DataFolder
{
public:
    TariffFolder() : DataFolder({"e_price"}) { append("e_price", {{QStringLiteral("g_add"), 262.5}}); }
    // Reads the table and not the box, so a match proves that the edit was stored.
    double stored(const char *field) const { return first("e_price", field); }
};

// The class comes as text and the page index is one less: "1" is page 0 and "4" is page 3.
struct PageCase
{
    const char *arg;
    int page;
    bool semiPeak;     // 半尖峰契約 and the three-section block
    bool monthlySurcharge;
    const char *line;  // the line-subsidy box of the page
};

class ContPricePage : public ::testing::TestWithParam<PageCase>
{
};

TEST_P(ContPricePage, OnlyTheClassPageWithItsBoxes)
{
    const PageCase &c = GetParam();
    TariffFolder folder;
    common::ScriptedPrompter prompter({common::Answer::No});
    auto screen = std::make_unique<cont_price>(folder.dir.path());
    // The class is set before show(), and the page is checked after it.
    screen->setProperty("e_type", QString::fromLatin1(c.arg));
    screen->show();
    EXPECT_EQ(screen->pages()->currentIndex(), c.page);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(screen->pages()->widget(i)->isEnabled(), i == c.page) << i;
    QWidget *page = screen->pages()->currentWidget();
    // Picks the page's field prefix by indexing a string: page 0 gives t, 1 gives h, 2 gives d and
    // 3 gives l. For page 1 the first box looked for is therefore h_s_a.
    const QString l = QString(QLatin1Char("thdl"[c.page]));
    EXPECT_NE(page->findChild<QWidget *>(l + QStringLiteral("_s_a")), nullptr);
    EXPECT_NE(page->findChild<QWidget *>(l + QStringLiteral("_n2_d")), nullptr);
    // Comparing the lookup with the flag checks both ways: the box must exist where the class has
    // it and must be absent where it does not.
    EXPECT_EQ(page->findChild<QWidget *>(l + QStringLiteral("_s_b")) != nullptr, c.semiPeak);
    EXPECT_EQ(page->findChild<QWidget *>(l + QStringLiteral("_n3_c")) != nullptr, c.semiPeak);
    EXPECT_NE(page->findChild<QWidget *>(QLatin1String(c.line)), nullptr);
    // The g_add box is found for each class; only its visibility differs.
    EXPECT_EQ(screen->box(QStringLiteral("g_add"))->isVisibleTo(screen.get()), c.monthlySurcharge);
    EXPECT_FALSE(screen->updated());
}

const PageCase kPages[] = {
    {"1", 0, true, false, "t_l_down"},
    {"2", 1, true, false, "h_line"},
    {"3", 2, false, true, "d_line"},
    {"4", 3, false, true, "l_line"},
};

// The generated names, such as Class1, keep to letters and digits, as GoogleTest requires of
// parameter names.
INSTANTIATE_TEST_SUITE_P(Classes, ContPricePage, ::testing::ValuesIn(kPages),
                         [](const ::testing::TestParamInfo<PageCase> &i) { return std::string("Class") + i.param.arg; });

TEST(ContPrice, BoxStoresWhenLeftAndClosingAsks)
{
    // Each answer gets its own folder and screen, so the second round does not start from prices
    // stored by the first.
    for (common::Answer answer : {common::Answer::Yes, common::Answer::No}) {
        TariffFolder folder;
        auto screen = std::make_unique<cont_price>(folder.dir.path(), QStringLiteral("3"));
        screen->show();
        QWidget *box = screen->box(QStringLiteral("d_s_a"));
        ASSERT_NE(box, nullptr);
        ui::enterBoundText(box, QStringLiteral("2.36"));
        EXPECT_DOUBLE_EQ(folder.stored("d_s_a"), 2.36);
        ui::enterBoundText(screen->box(QStringLiteral("g_add")), QStringLiteral("300"));
        EXPECT_DOUBLE_EQ(folder.stored("g_add"), 300);
        EXPECT_TRUE(screen->updated());

        // Answers are used in order: Cancel goes to the first attempt to close and the varying
        // answer to the second. Two attempts must therefore leave two prompts.
        common::ScriptedPrompter prompter({common::Answer::Cancel, answer});
        EXPECT_FALSE(screen->queryClose()); // Cancel keeps it open
        EXPECT_TRUE(screen->queryClose());
        ASSERT_EQ(prompter.prompts().size(), 2);
        EXPECT_EQ(prompter.prompts().at(0).text, QStringLiteral("是否存檔"));
        EXPECT_DOUBLE_EQ(folder.stored("d_s_a"), 2.36); // kept whatever the answer
    }
}

TEST(ContPrice, HeadingAndCaption)
{
    TariffFolder folder;
    cont_price screen(folder.dir.path(), QStringLiteral("2"));
    EXPECT_EQ(screen.windowTitle(), QStringLiteral("電費單價設定"));
    auto *heading = screen.body()->findChild<QLabel *>(QStringLiteral("Label_heading"));
    ASSERT_NE(heading, nullptr);
    EXPECT_EQ(heading->text(), QStringLiteral("電費單價設定 ( 夏月：7-10月，非夏月：1-6月，11-12月 )"));
}

} // namespace
} // namespace tariff
