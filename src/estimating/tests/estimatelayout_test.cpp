/*
 * Prints generated estimates through SeReport with the shipped layout and checks page counts and
 * page texts. A substitute previewer takes the place of the real one: it loads the layout SeReport
 * hands over, renders it with the expression functions registered here and keeps the result for
 * the checks. The page count SeReport measured must therefore agree with the one from the actual
 * rendering.
 */
#include "estimating/sereport.h"

#include "estimatefixture.h"

#include "common/commonfunctions.h"
#include "common/prompt.h"
#include "db/big5.h"
#include "db/session.h"
#include "db/table.h"
#include "estimating/estimateprint.h"
#include "estimating/layoutfunctions.h"
#include "expr/expression.h"
#include "report/renderer.h"
#include "report/tabledatasource.h"
#include "report/textoutput.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

namespace estimating {
namespace {

using testing::EstimateFixture;

// RE50_SOURCE_DIR has to be a string literal supplied by the build, since it is joined to the path
// at compile time.
const QString kShipped = QStringLiteral(RE50_SOURCE_DIR "/layouts/se/報價單.layout");

// The shipped estimate layout over estimates of a few sizes: the lines per page it reports in the
// measuring run, the page texts and the total in words, and no expression failing on filler
// lines, masked variables or missing image variables.
struct ShippedCase
{
    const char *name;
    int items;
    bool tax;
    int pages;
};

// GoogleTest finds this by argument-dependent lookup and prints the case name instead of the raw
// bytes of the struct.
void PrintTo(const ShippedCase &c, std::ostream *os) { *os << c.name; }

class ShippedLayout : public ::testing::TestWithParam<ShippedCase>
{
};

TEST_P(ShippedLayout, PrintsTheBuiltRows)
{
    const ShippedCase &c = GetParam();
    ASSERT_TRUE(QFileInfo::exists(kShipped));
    EstimateFixture fx;
    QString tree = QStringLiteral("header amount=%1 add_tax=%2 p_level=1 p_sum_loc=2 p_sum_loc2=2 p_b_page=1 "
                                  "p_no=Q-1 p_maker=王小明 co_name=測試電機 prj_name=配電工程\n")
                       .arg(c.items * 100)
                       .arg(c.tax ? 1 : 0);
    // The amounts agree at every level: an item is 2 * 50 = 100, so 40 items give 4000 in both the
    // folder and the header.
    tree += QStringLiteral("F \"配電盤\" qty=1 amount=%1\n").arg(c.items * 100);
    for (int i = 0; i < c.items; ++i)
        tree += QStringLiteral("  I \"電纜 %1\" unit=M qty=2 oprice=50 amount=100\n").arg(i + 1);
    ASSERT_TRUE(fx.build(tree).ok());
    fx.base->goTop();
    ASSERT_TRUE(fx.base->setValue(QStringLiteral("reportform"), db::Value(kShipped)));

    expr::Registry functions;
    registerEstimatingFunctions(functions);
    common::registerCommonFunctions(functions);
    report::RenderResult shown;
    // The lambda refers to locals of this test, so the old previewer must be back before they go
    // out of scope.
    SeReport::Previewer old = SeReport::setPreviewer(
        [&](const QString &path, db::DataSession &s, const report::RenderOptions &run) -> base::Status {
            report::Layout layout;
            QString err;
            if (!report::Layout::load(path, &layout, &err))
                return base::fail(err);
            // The run options arrive as const, so the function registry is added to a copy.
            report::RenderOptions o = run;
            o.functions = &functions;
            report::TableDataSource data(s, s.current()->alias());
            shown = report::render(layout, data, o);
            return base::ok();
        });
    common::ScriptedPrompter prompts;
    SeReport r(fx.session);
    const base::Status s = r.PrintTo(QStringLiteral("PREVIEW"));
    // Restored ahead of the assertions, because a failing ASSERT returns from the test at once.
    SeReport::setPreviewer(old);
    ASSERT_TRUE(s.ok()) << s.error().toStdString();
    EXPECT_EQ(r.pageRows(), 29);
    EXPECT_EQ(r.realpages, c.pages);
    ASSERT_TRUE(shown.ok()) << shown.message.toStdString();
    EXPECT_TRUE(shown.warnings.isEmpty()) << shown.warnings.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(shown.pageCount, c.pages);
    const QString text = report::documentText(shown.document).isEmpty()
                             ? QString()
                             : db::fromBig5(report::documentText(shown.document));
    // A form feed separates pages, so the number of parts equals the page count.
    const QStringList pages = text.split(QLatin1Char('\f'));
    ASSERT_EQ(pages.size(), c.pages);
    EXPECT_TRUE(pages.first().contains(QStringLiteral("測試電機")));
    EXPECT_TRUE(pages.first().contains(QStringLiteral("第 1 頁 / 共 %1 頁").arg(c.pages)));
    EXPECT_TRUE(pages.last().contains(QStringLiteral("總  計")));
    EXPECT_TRUE(pages.last().contains(QStringLiteral("合計新台幣：")));
    // The total in words belongs to the last page, so the first page shows it exactly when there
    // is one page.
    EXPECT_EQ(pages.first().contains(QStringLiteral("合計新台幣：")), c.pages == 1);
    EXPECT_EQ(pages.last().contains(QStringLiteral("營業稅")), c.tax);
}

// With 29 lines a page, 40 items and their folder already need 41 lines and spill onto a second
// page. The 26-item case guards the boundary: one line too many would give two pages.
const ShippedCase kShippedCases[] = {
    {"OnePage", 5, false, 1},
    {"TwoPagesWithTax", 40, true, 2},
    {"ExactlyFullFirstPage", 26, false, 1}, // folder + 26 items + 小計 + 總計 = 29 lines
};

INSTANTIATE_TEST_SUITE_P(Estimate, ShippedLayout, ::testing::ValuesIn(kShippedCases),
                         [](const ::testing::TestParamInfo<ShippedCase> &i) { return std::string(i.param.name); });

} // namespace
} // namespace estimating
