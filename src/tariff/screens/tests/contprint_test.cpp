/*
 * Exercises the cont_print dialog on top of the two screens it depends on, then the charts and
 * formula sheets that go with it. The fixture fills the tables, selects a record in cont_m, types
 * a year of figures into cont_d and opens the dialog with the bill screen as its mainform. From
 * there a test sets a step, runs the search for a better capacity, and saves the result or
 * previews a printout. Printouts are judged by the variables handed to the report and by the text
 * found in the previewed document. The chart and sheet tests need no fixture and call makeChart,
 * formulaLines and calc_rule_sheet directly.
 */
#include "tariff/screens/contprint.h"

#include "datafolder.h"

#include "common/commonfunctions.h"
#include "common/lookups.h"
#include "common/prompt.h"
#include "db/big5.h"
#include "db/session.h"
#include "db/table.h"
#include "frame/globals.h"
#include "report/document.h"
#include "report/renderer.h"
#include "frame/screens/screenregistry.h"
#include "tariff/screens/calcrule.h"
#include "tariff/screens/chartimage.h"
#include "tariff/screens/contd.h"
#include "tariff/screens/contm.h"
#include "tariff/screens/tariffscreens.h"

#include <QAbstractSeries>
#include <QApplication>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QCheckBox>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <vector>

namespace tariff {
namespace {

// The Chinese literals are narrow strings holding UTF-8, so they must be decoded as such before
// they are compared with Qt text.
QString u(const char *s)
{
    return QString::fromUtf8(s);
}

// Collects the non-empty text primitives in page and item order and passes over the other kinds.
// Callers join the list to search the whole printout at once.
QStringList documentTexts(const report::Document &doc)
{
    QStringList out;
    for (const report::Page &p : doc.pages)
        for (const report::Primitive &q : p.items)
            if (q.kind == report::Primitive::Kind::Text && !q.text.isEmpty())
                out.append(q.text);
    return out;
}

// A customer of 100 kW with a saved calculation record of method 3, its company, the
// calculation-records screen with that record selected, the bill screen with a year of
// demands typed, and the print dialog opened on them.
class ContPrintTest : public ::testing::Test
{
protected:
    ContPrintTest() : folder({"customer", "price", "e_price", "e_price_list", "tb_co"}) {}

    // The order matters: globals and folders first, then the rows, then the records screen, the
    // bill screen and the dialog, each built on the one before. A failed ASSERT ends the setup,
    // and GoogleTest then skips the test body, so tests can use the three screens without null
    // checks.
    void SetUp() override
    {
        // SetUp runs for each test, but a function-local static is initialised once per process,
        // so the functions enter the shared registry a single time.
        static const bool once = [] {
            common::registerCommonFunctions(expr::Registry::global());
            common::registerLookupFunctions(expr::Registry::global());
            return true;
        }();
        (void)once;
        // Clears what an earlier test left in the globals. It has to come before the assignments
        // below, which it would otherwise undo.
        frame::resetGlobals();
        frame::properties().TablesDir = folder.dir.path();
        // The layouts are read from the source tree, through a path compiled in as a macro, so the
        // tests print with the real report layouts.
        frame::properties().ReportsDir = QStringLiteral(RE50_SOURCE_DIR "/layouts/reports/");
        // QTemporaryDir::path() has no trailing slash, so one is added to give TempDir the same
        // form as ReportsDir.
        frame::properties().TempDir = temp.path() + QLatin1Char('/');
        common::setLookupDataFolder(folder.dir.path());
        // The earlier prompter is kept so that TearDown can put it back; this one is a member and
        // dies with the fixture.
        previous = common::setPrompter(&prompter);
        folder.append("tb_co", {{QStringLiteral("name"), u("大同機電")}, {QStringLiteral("p_no2"), QStringLiteral("P1")},
                                {QStringLiteral("address"), u("台北市")}});
        // A second company that the customer does not refer to. The printout tests expect a single
        // company row, so a missing filter on p_no2 would show up.
        folder.append("tb_co", {{QStringLiteral("name"), u("其他公司")}, {QStringLiteral("p_no2"), QStringLiteral("P2")}});
        folder.append("customer", {{QStringLiteral("cust_id"), QStringLiteral("C1")}, {QStringLiteral("cust_no"), QStringLiteral("A/01")},
                                   {QStringLiteral("customer"), u("甲公司")}, {QStringLiteral("c_kw"), 100},
                                   {QStringLiteral("e_type"), 2}, {QStringLiteral("p_no2"), QStringLiteral("P1")},
                                   {QStringLiteral("pf_type"), 1}});
        folder.append("e_price", {{QStringLiteral("h_s_a"), 2.0}, {QStringLiteral("h_n_a"), 1.5}, {QStringLiteral("h_s_c"), 0.5},
                                  {QStringLiteral("h_n_c"), 0.4}, {QStringLiteral("h_n2_a"), 2.9}, {QStringLiteral("h_n2_c"), 1.2},
                                  {QStringLiteral("h_n2_d"), 2.0}, {QStringLiteral("h_s2_a"), 3.1}, {QStringLiteral("h_line"), 1500}});
        // The record already carries a result, 120.5 and 3456, which the dialog must show on
        // opening, before a search has been run.
        folder.append("e_price_list", {{QStringLiteral("id"), QStringLiteral("L1")}, {QStringLiteral("cust_id"), QStringLiteral("C1")},
                                       {QStringLiteral("e_type"), 2}, {QStringLiteral("calc_type"), 3},
                                       {QStringLiteral("y1"), 113}, {QStringLiteral("m1"), 1}, {QStringLiteral("y2"), 113},
                                       {QStringLiteral("m2"), 12}, {QStringLiteral("best_c_kw"), 120.5},
                                       {QStringLiteral("save_amt"), 3456}, {QStringLiteral("date_time"), QDateTime(QDate(2024, 1, 5), QTime(8, 0))}});
        records = std::make_unique<cont_m>(folder.dir.path());
        records->setProperty("cust_id", QStringLiteral("C1"));
        ASSERT_TRUE(records->openCustomer(QDate(2024, 5, 20)).ok());
        ASSERT_GT(records->records()->topLevelItemCount(), 0);
        // The dialog's result is saved into the record selected here, as the search test checks in
        // this list.
        records->records()->topLevelItem(0)->setSelected(true);

        bill = std::make_unique<cont_d>(folder.dir.path());
        // The screens are chained by plain pointers: the dialog points to the bill screen and the
        // bill screen to the records screen.
        bill->mainform = records.get();
        bill->setProperty("cust_id", QStringLiteral("C1"));
        bill->setProperty("list_id", QStringLiteral("L1"));
        // The period has the form that cont_m passes on: 113/1 to 113/12, separated by carriage
        // returns.
        bill->setProperty("yms", QStringLiteral("113\r1\r113\r12"));
        bill->setProperty("e_type", 2);
        bill->setProperty("calc_type", 3);
        ASSERT_TRUE(bill->openRecord().ok());
        // One demand per month, January first. They lie on both sides of the 100 kW capacity, from
        // 95 to 128, and July has none at all, so the search meets months over, under and without
        // demand.
        const int demands[] = {95, 100, 104, 110, 125, 128, 0, 118, 101, 99, 97, 105};
        int month = 0;
        // A month can have several rows, told apart by j_type_no, and each gets the month's
        // demand. The loop also stops at once if goTop finds no row.
        for (bool more = bill->list()->goTop(); more && !bill->list()->eof(); more = bill->list()->skip()) {
            const int recno = bill->list()->recno();
            const int component = int(bill->list()->value(QStringLiteral("j_type_no")).toDouble());
            month = int(bill->list()->value(QStringLiteral("mon")).toDouble());
            ASSERT_TRUE(bill->typeDemand(recno, Decimal(demands[month - 1])).ok());
            // The energy depends on the component, 1000 for the first and 2000 for the second, so
            // mixed-up rows would give different amounts.
            ASSERT_TRUE(bill->typeEnergy(recno, Decimal(1000 * component)).ok());
            // The power factor is typed only on the month's first component. March gets 0 and the
            // other months 85, so a month without a power factor is covered too.
            if (component == 1) {
                ASSERT_TRUE(bill->typePowerFactor(recno, Decimal(month == 3 ? 0 : 85)).ok());
            }
            // The typing calls may leave the table on another row. Going back to the remembered
            // record makes skip() continue from the row just filled, so none is missed or
            // repeated.
            bill->list()->goTo(recno);
        }
        dialog = std::make_unique<cont_print>(folder.dir.path());
        dialog->mainform = bill.get();
        // The name becomes part of the window title and of the form_type variable in the reports.
        // It is set before openDialog.
        dialog->setProperty("calc_name", u("二段式電價"));
        dialog->openDialog();
    }
    // Takes the screens down in the reverse of their building order, because each one points to
    // the one built before it. The prompter is changed back last, so it is still in place while
    // they are destroyed.
    void TearDown() override
    {
        dialog.reset();
        bill.reset();
        records.reset();
        common::setPrompter(previous);
    }

    QStringList messages() const { return prompter.texts(); }

    // Declared ahead of the screens, so the data folder and the temporary directory are still
    // there when the screens are destroyed, even if TearDown has not reset them.
    testing::DataFolder folder;
    QTemporaryDir temp;
    common::ScriptedPrompter prompter;
    common::Prompter *previous = nullptr;
    std::unique_ptr<cont_m> records;
    std::unique_ptr<cont_d> bill;
    std::unique_ptr<cont_print> dialog;
};

TEST_F(ContPrintTest, OpensWithTheStepTheStoredResultAndTheAnalysisOff)
{
    EXPECT_EQ(dialog->windowTitle(), u("二段式電價 列印"));
    EXPECT_EQ(dialog->toolbarcontrolstring, QStringLiteral("|PRTS"));
    EXPECT_EQ(dialog->stepBox()->value(), 3);
    EXPECT_EQ(dialog->bestBox()->text(), QStringLiteral("120.50"));
    EXPECT_EQ(dialog->savingBox()->text(), QStringLiteral("3456"));
    EXPECT_EQ(dialog->grid()->rowCount(), 0);
    EXPECT_FALSE(dialog->saveButton()->isEnabled());
    EXPECT_EQ(dialog->printout(), 1);
    // Printouts 1, 2 and 6 can be made from the bills alone. 3, 4 and 5 show the comparison and
    // stay disabled until a search has been run.
    for (int v : {1, 2, 6})
        EXPECT_TRUE(dialog->option(v)->isEnabled()) << v;
    for (int v : {3, 4, 5})
        EXPECT_FALSE(dialog->option(v)->isEnabled()) << v;
    EXPECT_FALSE(dialog->noAdviceTick()->isEnabled());
    // Listed by option value, which is not the digit in the caption: value 4 reads "5", value 5
    // reads "4" and the cover, value 6, reads "0". Code must go by the value.
    const QStringList captions = {u("1 電費表"), u("2 曲線圖"), u("3 契約容量分析總表"), u("5 最佳契約容量分析明細表"),
                                  u("4 曲線圖"), u("0 最佳契約容量試算表建議書(封面)")};
    for (int v = 1; v <= 6; ++v)
        EXPECT_EQ(dialog->option(v)->text().remove(QLatin1Char('&')), captions.at(v - 1));
    EXPECT_EQ(dialog->saveButton()->toolTip(), u("儲存 最佳契約容量 及 節省電費"));
    EXPECT_TRUE(dialog->previewButton()->isDefault());
}

TEST_F(ContPrintTest, StepZeroIsRefusedAndTheStepGoesBackToTheBillScreen)
{
    // Changing the step passes it to the bill screen at once, before a search. The later change to
    // 10 checks the same for a valid step.
    dialog->stepBox()->setValue(0);
    EXPECT_EQ(bill->lastRange(), 0);
    // A refused step is not an error status: search() still returns ok, and the refusal shows only
    // as a message and an empty grid.
    ASSERT_TRUE(dialog->search().ok());
    EXPECT_EQ(messages(), QStringList{u("請先輸入計算區間")});
    EXPECT_EQ(dialog->grid()->rowCount(), 0);
    dialog->stepBox()->setValue(10);
    EXPECT_EQ(bill->lastRange(), 10);
}

TEST_F(ContPrintTest, SearchFillsTheGridTheBoxesAndSavesTheResult)
{
    dialog->stepBox()->setValue(10);
    ASSERT_TRUE(dialog->search().ok());
    QTableWidget *g = dialog->grid();
    // Row 0 holds the present capacity of 100 and row 1 the best one found; the remaining rows are
    // the other capacities compared.
    ASSERT_EQ(g->rowCount(), 11);
    EXPECT_EQ(g->item(0, 4)->text(), u("原訂定"));
    EXPECT_EQ(g->item(1, 4)->text(), u("最佳"));
    EXPECT_EQ(g->item(0, 1)->text(), QStringLiteral("100"));
    // The grid shows the capacity as a whole number and the box shows two decimals, so ".00" is
    // added before comparing.
    EXPECT_EQ(g->item(1, 1)->text() + QStringLiteral(".00"), dialog->bestBox()->text());
    EXPECT_EQ(g->item(0, 0)->checkState(), Qt::Checked);
    EXPECT_TRUE(dialog->saveButton()->isEnabled());
    for (int v : {3, 4, 5})
        EXPECT_TRUE(dialog->option(v)->isEnabled()) << v;
    // Only the tick takes a change; the present row is ticked again at once.
    for (int column = 1; column < g->columnCount(); ++column)
        EXPECT_FALSE(g->item(2, column)->flags() & Qt::ItemIsEditable);
    EXPECT_TRUE(g->item(2, 0)->flags() & Qt::ItemIsUserCheckable);
    // The present capacity cannot be left out of the comparison, so unticking its row has no
    // lasting effect.
    g->item(0, 0)->setCheckState(Qt::Unchecked);
    EXPECT_EQ(g->item(0, 0)->checkState(), Qt::Checked);
    g->item(2, 0)->setCheckState(Qt::Checked);
    db::Table *work2 = dialog->session().table(QLatin1String(kWork2));
    // Grid rows count from 0 and table records from 1, so row 2 of the grid is record 3. A tick
    // must reach that record's y_printer field.
    work2->goTo(3);
    EXPECT_EQ(work2->value(QStringLiteral("y_printer")).toDouble(), 1);
    // Method 3 with the power factor: energy and the adjustment shown; the total with it.
    EXPECT_FALSE(g->isColumnHidden(5));
    EXPECT_FALSE(g->isColumnHidden(7));
    // An amount with thousands separators.
    EXPECT_TRUE(g->item(0, 6)->text().contains(QLatin1Char(',')));

    ASSERT_TRUE(dialog->saveResult().ok());
    EXPECT_TRUE(dialog->saveButton()->isEnabled());
    EXPECT_EQ(records->records()->topLevelItem(0)->text(4), dialog->bestBox()->text());
    // A saving of zero is left blank in the records list although the box shows "0", so the
    // expected text is switched for that case.
    EXPECT_EQ(records->records()->topLevelItem(0)->text(5), dialog->savingBox()->text() == QStringLiteral("0")
                                                                ? QString()
                                                                : dialog->savingBox()->text());
    EXPECT_EQ(folder.first("e_price_list", "best_c_kw"), dialog->bestBox()->text().toDouble());
}

TEST_F(ContPrintTest, ClosingAsksNothingAndDropsTheComparison)
{
    dialog->stepBox()->setValue(10);
    ASSERT_TRUE(dialog->search().ok());
    // Ticks are written to the comparison table but do not count as an unsaved change, so closing
    // must not ask.
    dialog->grid()->item(3, 0)->setCheckState(Qt::Checked);
    EXPECT_FALSE(dialog->updated());
    EXPECT_TRUE(dialog->queryClose());
    EXPECT_TRUE(messages().isEmpty());
    // queryClose() itself drops the three work tables; the dialog object still exists when they
    // are looked up.
    for (const char *alias : {kWork2, kWorkBest, kWorkAll})
        EXPECT_EQ(dialog->session().table(QLatin1String(alias)), nullptr) << alias;
}

TEST_F(ContPrintTest, TheBillScreensFormulaButtonOpensTheSheetOfItsMethod)
{
    // The bill screen opens the sheet without naming its class here, so the tariff screens are
    // registered before the button's action is run.
    registerTariffScreens(frame::ScreenRegistry::instance());
    bill->openFormulas();
    QApplication::processEvents();
    // The sheet is looked up among the bill screen's children, so it must have been opened with
    // that screen as its parent.
    auto *sheet = bill->findChild<calc_rule_sheet *>();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->objectName(), QStringLiteral("calc_rule")); // method 3
    EXPECT_TRUE(sheet->isVisible());
    sheet->leaveButton()->click();
    EXPECT_FALSE(sheet->isVisible());
}

// Each printout previewed: its layout, its report variables and what it printed.
struct PrintoutCase
{
    const char *name;
    // The option value of the printout. The search flag is true for the three printouts that are
    // disabled until a comparison exists.
    int value;
    bool search;
    int rep;            // -1: not set
    const char *printed; // a text the preview must hold
};

// Case names in test output.
void PrintTo(const PrintoutCase &c, std::ostream *os)
{
    *os << c.name;
}

// ContPrintTest already derives from ::testing::Test, so only the parameter interface is added.
// TestWithParam would bring in a second Test base.
class ContPrintOutputs : public ContPrintTest, public ::testing::WithParamInterface<PrintoutCase>
{
};

TEST_P(ContPrintOutputs, PreviewReceivesItsVariablesAndPrints)
{
    const PrintoutCase &c = GetParam();
    if (c.search) {
        dialog->stepBox()->setValue(10);
        ASSERT_TRUE(dialog->search().ok());
        // Ticks the best capacity in addition to the present one, which the search leaves ticked,
        // so the printout has two rows to compare.
        dialog->grid()->item(1, 0)->setCheckState(Qt::Checked);
    }
    dialog->choosePrintout(c.value);
    // Makes sure that the choice was accepted, or the checks below would be made on another
    // printout.
    ASSERT_EQ(dialog->printout(), c.value);
    const base::Status s = dialog->report(QStringLiteral("PREVIEW"));
    ASSERT_TRUE(s.ok()) << s.error().toStdString();
    EXPECT_TRUE(messages().isEmpty()) << messages().join(QLatin1Char('|')).toStdString();
    const report::Globals &g = *dialog->lastGlobals();
    // Printouts that do not use rep must leave it undefined, which is different from setting it to
    // zero.
    if (c.rep < 0) {
        EXPECT_FALSE(g.contains(QStringLiteral("rep")));
    } else {
        EXPECT_EQ(g.get(QStringLiteral("rep"))->toDouble(), c.rep);
    }
    EXPECT_EQ(g.get(QStringLiteral("form_type"))->toString(), u("二段式電價(考慮PF)"));
    // The reports take the period from the yms string and write it as year/month with a full-width
    // tilde between.
    EXPECT_EQ(g.get(QStringLiteral("date"))->toString(), u("113/1～113/12"));
    EXPECT_EQ(g.get(QStringLiteral("e_name"))->toString(), u("高壓"));
    EXPECT_EQ(g.get(QStringLiteral("mf_ct_y1"))->toString(), QStringLiteral("113"));
    EXPECT_EQ(g.get(QStringLiteral("mf_ct_c_kw"))->toDouble(), 100);
    const QStringList texts = documentTexts(dialog->lastCommands()->previewed());
    ASSERT_FALSE(texts.isEmpty());
    EXPECT_TRUE(texts.join(QLatin1Char('|')).contains(u(c.printed))) << texts.join(QLatin1Char('|')).toStdString();
    // The company of the customer only.
    db::Table *qCo = dialog->lastRunSession()->table(QStringLiteral("q_co"));
    ASSERT_NE(qCo, nullptr);
    EXPECT_EQ(qCo->recordCount(), 1);
    EXPECT_EQ(qCo->value(QStringLiteral("name")).toString().trimmed(), u("大同機電"));
}

// Two pairs share a value of rep: none for the bill chart and the cover, 2 for the summary and the
// capacity chart. The printed title is what tells them apart.
INSTANTIATE_TEST_SUITE_P(Printouts, ContPrintOutputs,
                         ::testing::Values(PrintoutCase{"Bills", 1, false, 1, "電費表"},
                                           PrintoutCase{"BillChart", 2, false, -1, "電費曲線圖"},
                                           PrintoutCase{"Summary", 3, true, 2, "契約容量分析總表"},
                                           PrintoutCase{"Detail", 4, true, 4, "最佳契約容量分析明細表"},
                                           PrintoutCase{"CapacityChart", 5, true, 2, "契約容量電費曲線圖"},
                                           PrintoutCase{"Cover", 6, false, -1, "最佳契約容量試算表建議書"}),
                         [](const ::testing::TestParamInfo<PrintoutCase> &i) { return std::string(i.param.name); });

TEST_F(ContPrintTest, SummaryCarriesTheRecommendationUnlessTicked)
{
    dialog->stepBox()->setValue(10);
    ASSERT_TRUE(dialog->search().ok());
    dialog->choosePrintout(3);
    EXPECT_TRUE(dialog->noAdviceTick()->isEnabled());
    ASSERT_TRUE(dialog->report(QStringLiteral("PREVIEW")).ok());
    const QString line1 = dialog->lastGlobals()->get(QStringLiteral("rmk_line1"))->toString();
    // The advice has more than one wording, so either opening is accepted, and the text actually
    // used is then looked for in the printout.
    EXPECT_TRUE(line1.startsWith(u("為使電費支出更合理")) || line1.startsWith(u("經用電分析後"))) << line1.toStdString();
    // Joined without a separator, so a sentence that the report breaks over several text items is
    // still found whole.
    EXPECT_TRUE(documentTexts(dialog->lastCommands()->previewed()).join(QString()).contains(line1));
    dialog->noAdviceTick()->setChecked(true);
    ASSERT_TRUE(dialog->report(QStringLiteral("PREVIEW")).ok());
    // With the tick set the three variables are still defined, only empty, so a layout that refers
    // to them keeps working.
    for (const char *n : {"rmk_line1", "rmk_line2", "rmk_line3"})
        EXPECT_TRUE(dialog->lastGlobals()->get(QLatin1String(n))->toString().isEmpty()) << n;
    dialog->choosePrintout(1);
    EXPECT_FALSE(dialog->noAdviceTick()->isEnabled());
}

TEST_F(ContPrintTest, ChartPicturesAreDrawnAtThePictureSize)
{
    dialog->choosePrintout(2);
    ASSERT_TRUE(dialog->report(QStringLiteral("PREVIEW")).ok());
    QImage image(dialog->lastChartFile());
    ASSERT_FALSE(image.isNull());
    // The picture is 260 by 150 mm at 150 dots per inch, cut down to whole pixels: 260 / 25.4 *
    // 150 = 1535.4 gives 1535, and 150 / 25.4 * 150 = 885.8 gives 885.
    EXPECT_EQ(image.size(), QSize(int(260 / 25.4 * 150), int(150 / 25.4 * 150)));
    db::Table *chart = dialog->lastRunSession()->table(QStringLiteral("price_pic"));
    ASSERT_NE(chart, nullptr);
    // The chart's data is stored as Big5 bytes, so it is decoded before it is compared with
    // Unicode text.
    const QString data = db::fromBig5(chart->value(QStringLiteral("msgraph")).toBinary());
    EXPECT_TRUE(data.startsWith(u(" \t電費\r\n113年1月\t"))) << data.toStdString();
    // One line break for the heading and one for each of the twelve months.
    EXPECT_EQ(data.count(QStringLiteral("\r\n")), 13);
}

TEST(Charts, OnePointOrBarPerDataLine)
{
    // Each data line ends in an ideographic space (U+3000) before the line break, and the parser
    // has to cope with it.
    const QString u3000(QChar(0x3000));
    // A heading line, then one line per month with label and amount separated by a tab. Amounts
    // carry thousands separators, so "1,500" must come out as 1500 and not stop at the comma.
    const QString months = QStringLiteral(" \t") + u("電費") + QStringLiteral("\r\n") + u("113年1月\t1,200") + u3000 + QStringLiteral("\r\n")
                         + u("113年2月\t900") + u3000 + QStringLiteral("\r\n") + u("113年3月\t1,500") + u3000 + QStringLiteral("\r\n");
    std::unique_ptr<QChart> line = makeChart(ChartKind::MonthlyBills, chartPoints(months));
    ASSERT_EQ(line->series().size(), 1);
    auto *points = qobject_cast<QLineSeries *>(line->series().first());
    ASSERT_NE(points, nullptr);
    ASSERT_EQ(points->count(), 3);
    EXPECT_EQ(points->at(2).y(), 1500);
    // The capacity data has a third column with a remark. The bar must take its height from the
    // second column: "110 KW" with "4,800" gives 4800.
    const QString kw = QStringLiteral("\t") + u("金額\t契約容量") + QStringLiteral("\r\n") + u("100 KW\t5,000\t原訂定") + u3000
                     + QStringLiteral("\r\n") + u("110 KW\t4,800\t最佳") + u3000 + QStringLiteral("\r\n");
    std::unique_ptr<QChart> bars = makeChart(ChartKind::TotalsByCapacity, chartPoints(kw));
    auto *series = qobject_cast<QBarSeries *>(bars->series().first());
    ASSERT_NE(series, nullptr);
    ASSERT_EQ(series->barSets().size(), 1);
    ASSERT_EQ(series->barSets().first()->count(), 2);
    EXPECT_EQ(series->barSets().first()->at(1), 4800);
}

// The formula sheets, every text byte for byte.
struct SheetCase
{
    const char *name;
    int method;
    // Each line is a term, a sub-term and a formula, in that order. An empty term means that the
    // line continues the one above, as in the off-peak line of Method2.
    std::vector<std::array<const char *, 3>> lines;
};

// Case names in test output.
void PrintTo(const SheetCase &c, std::ostream *os)
{
    *os << c.name;
}

class FormulaSheet : public ::testing::TestWithParam<SheetCase>
{
};

TEST_P(FormulaSheet, TextsExactlyAndEnterOrEscCloses)
{
    const SheetCase &c = GetParam();
    const QList<FormulaLine> lines = formulaLines(c.method);
    // Fatal on purpose: the loop below indexes the expected lines by the same counter, so the
    // sizes must agree first.
    ASSERT_EQ(lines.size(), int(c.lines.size()));
    for (int i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i].term, u(c.lines[std::size_t(i)][0])) << i;
        EXPECT_EQ(lines[i].sub, u(c.lines[std::size_t(i)][1])) << i;
        EXPECT_EQ(lines[i].formula, u(c.lines[std::size_t(i)][2])) << i;
    }
    // A new sheet for each key, since the first key press closes the one it is sent to.
    for (int key : {Qt::Key_Return, Qt::Key_Escape}) {
        calc_rule_sheet sheet(c.method);
        EXPECT_TRUE(sheet.windowFlags() & Qt::FramelessWindowHint);
        QStringList shown;
        // Reads the labels of the built sheet, so the formulas are checked as displayed and not
        // only as returned by formulaLines.
        for (const QLabel *l : sheet.findChildren<QLabel *>())
            shown.append(l->text());
        EXPECT_TRUE(shown.contains(u("契約容量電價計算公式")));
        for (const FormulaLine &l : lines)
            EXPECT_TRUE(shown.contains(l.formula)) << l.formula.toStdString();
        EXPECT_EQ(sheet.leaveButton()->text(), u("離開(&X)"));
        sheet.show();
        QApplication::processEvents();
        QTest::keyClick(&sheet, Qt::Key(key));
        EXPECT_FALSE(sheet.isVisible()) << key;
    }
}

// Spaces are part of the expected texts, for instance after the first term, and full-width
// punctuation differs from ASCII. Trimming or retyping a string on one side only makes the
// comparison fail.
INSTANTIATE_TEST_SUITE_P(
    Methods, FormulaSheet,
    ::testing::Values(
        SheetCase{"Method1", 1,
                  {{"基本電費 ", "", "： 契約容量 * 每Kw/元"},
                   {"超約附加費 ", "", "： (超約度數在契約容量10%以下 * 2倍 * 每Kw/元) + (超約度數在契約容量10%以上 * 3倍 * 每Kw/元)"},
                   {"超約容量", "", "： 經常需量 - 契約容量"},
                   {"合計電費", "", "： 基本電費 + 超約附加費 "}}},
        SheetCase{"Method2", 2,
                  {{"基本電費 ", "", "： 契約容量 * 每Kw/元"},
                   {"超約附加費 ", "經常", "： (超約度數 < 契約容量10% * 2倍 * 每Kw/元-經常契約值) + (超約度數 > 契約容量10% * 3倍 * 每Kw/元-經常契約值)  "},
                   {"", "離峰", "： (超約度數 < 契約容量10% * 2倍 * 每Kw/元-離峰契約值) + (超約度數 > 契約容量10% * 3倍 * 每Kw/元-離峰契約值)  "},
                   {"超約容量", "經常", "： 經常需量 - 契約容量"},
                   {"", "離峰", "： 離峰需量 - 契約容量"},
                   {"合計電費", "", "： 基本電費 + 經常超約附加費 + 離峰超約附加費 "}}},
        SheetCase{"TimeOfUse", 4,
                  {{"基本電費 ", "", "： 契約容量 * 每Kw/元"},
                   {"超約附加費 ", "", "： (超約度數在契約容量10%以下 * 2倍 * 每Kw/元) + (超約度數在契約容量10%以上 * 3倍 * 每Kw/元)"},
                   {"超約容量", "", "： 經常需量 - 契約容量"},
                   {"流動電費", "", "： 流動度數 * 每度/元"},
                   {"合計電費", "", "： 基本電費 + 超約附加費 + 流動電費"},
                   {"功率附加費", "功率小於80 ", "＋  (基本電費 + 流動電費) * ( 80-功率 ) * 千分之3"},
                   {"", "功率大於80 ", "－  (基本電費 + 流動電費) * ( 功率 - 80 ) * 千分之1.5"},
                   {"每月合計 ", "不考慮功率因數", "： 合計電費"},
                   {"", "考慮功率因數", "： 合計電費 + 功率附加費"}}}),
    [](const ::testing::TestParamInfo<SheetCase> &i) { return std::string(i.param.name); });

} // namespace
} // namespace tariff
