/*
 * Exercises the customer report dialog end to end over a small throwaway data folder. The fixture
 * fills the tables, fixes today's date and installs a scripted prompter; each test opens the
 * dialog on those rows, sets a kind and its controls, then checks the widgets or the text of the
 * rendered document. Two parameterised suites run one body per report kind, one for enabled
 * controls and one for previewed rows. Further tests cover empty choices, a missing table, PDF
 * output, layout round trips, printer choice and the designer. The data folder path, today source,
 * prompter and tree session are set for the whole program, so the tests that change the last three
 * put them back.
 */
#include "cases/screens/custprint.h"

#include "hubfixtures.h"

#include "common/commonfunctions.h"
#include "common/cycles.h"
#include "common/images.h"
#include "common/lookups.h"
#include "common/pdffolders.h"
#include "designer/designerwindow.h"
#include "reportview/previewwidget.h"
#include "common/prompt.h"
#include "common/treehelpers.h"
#include "report/renderer.h"
#include "expr/expression.h"
#include "frame/globals.h"
#include "platform/ghostscript.h"
#include "report/painter.h"
#include "ui/mireldatex.h"
#include "ui/mireloptiongroup.h"

#include <QApplication>
#include <QComboBox>
#include <QAction>
#include <QMouseEvent>
#include <QTimer>
#include <QLabel>
#include <QDir>
#include <QFile>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QSpinBox>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <memory>

namespace {

using cases::CustomerReport;
using hubTest::DataFolder;
using hubTest::Row;
using hubTest::fields;

// Decodes the literal as UTF-8, which the Chinese names and captions need to compare equal to what
// the dialog shows.
QString u(const char *s) { return QString::fromUtf8(s); }

// The registry is global while SetUp runs before each test, so a function-local static makes the
// registration happen once per process.
void registerLayoutFunctions()
{
    static const bool once = [] {
        common::registerCommonFunctions(expr::Registry::global());
        common::registerLookupFunctions(expr::Registry::global());
        common::registerCycleFunctions(expr::Registry::global());
        return true;
    }();
    (void)once;
}

// Returns one entry per non-empty text item, in page and item order. A contains() on the result
// therefore matches a whole item and not part of one: the expected "案件編號 自 1150301 至 " needs its
// trailing blank.
QStringList documentTexts(const report::Document &doc)
{
    QStringList out;
    for (const report::Page &p : doc.pages)
        for (const report::Primitive &q : p.items)
            if (q.kind == report::Primitive::Kind::Text && !q.text.isEmpty())
                out.append(q.text);
    return out;
}

// A data folder with a company, customers, cases and the records of a service sheet; the
// program's folders point at it and at the source tree's layouts.
class CustPrintTest : public ::testing::Test
{
protected:
    // Globals are reset first and the folders assigned afterwards, so the settings of an earlier
    // test do not carry over. The rows are then chosen so that each report kind has something to
    // include and something to leave out.
    void SetUp() override
    {
        ASSERT_TRUE(folder.ok);
        frame::resetGlobals();
        registerLayoutFunctions();
        frame::properties().TablesDir = folder.path();
        frame::properties().ReportsDir = QStringLiteral(RE50_SOURCE_DIR "/layouts/reports/");
        common::setLookupDataFolder(folder.path());
        // A fixed day keeps the date-dependent defaults and the reminders stable. The tests expect
        // year 115 (2026 - 1911) and month 3 from it.
        common::setTodaySource([] { return QDate(2026, 3, 20); });
        // The former prompter is kept because this one is a fixture member and must be uninstalled
        // before it is destroyed.
        previous = common::setPrompter(&prompter);
        folder.add(QStringLiteral("tb_co"), fields({{"name", u("大同機電技術顧問")}, {"p_no2", u("P-01")}}));
        a = addCustomer("A001", "甲公司", fields({{"unit_tpc", u("北區處")}, {"unit_mgr", u("經濟部")}}));
        b = addCustomer("B002", "乙工廠", fields({{"unit_tpc", u("南區處")}}));
        // A cancelled customer: CustomerListAll expects it to be left out, while its case 1150302
        // still belongs in the case list.
        ended = addCustomer("C003", "丙大樓", fields({{"cancel", 1}}));
        // This case fixes the 115/03 side of the tests. It is expected among the sent submissions
        // and absent from the reminders: six months after 2026-03-02 less 10 days is 2026-08-23,
        // still ahead of today.
        kase(a, "1150301", fields({{"b_date", QDate(2026, 3, 2)}, {"fchk_date", QDate(2026, 3, 2)},
                                   {"fill_date", QDate(2026, 3, 3)}, {"test_type", 1}, {"result", u("G")},
                                   {"t_item", u("定期檢驗")}, {"alarm_days", 10}}));
        // The counterpart that is due for a reminder: six months after 2025-09-01 is 2026-03-01,
        // less 10 alarm days is 2026-02-19, already past on 2026-03-20. It is also the case
        // expected under "not sent".
        kase(b, "1140901", fields({{"b_date", QDate(2025, 9, 1)}, {"fchk_date", QDate(2025, 9, 1)},
                                   {"fill_date", QDate(2025, 9, 2)}, {"alarm_days", 10}}));
        kase(ended, "1150302", fields({{"b_date", QDate(2026, 3, 5)}}));
        // Only the first customer gets a contract. Its term is what the service sheet's date boxes
        // must start with, and the second customer serves as the case without one.
        folder.add(QStringLiteral("contract"), fields({{"contractid", common::newId()}, {"cust_id", a},
                                                       {"date_b", QDate(2026, 1, 1)}, {"date_e", QDate(2026, 12, 31)}}));
        folder.add(QStringLiteral("check"), fields({{"id", common::newId()}, {"cust_id", a},
                                                    {"chk_date", QDate(2026, 2, 1)}, {"contents", u("高壓設備巡視")}}));
        // The service sheet must print these figures formatted: y1/m1 to y2/m2 as "114 年  3 月 ～
        // 115 年  2 月", 250.25 as "250.25 KW" and 48000 as "48,000".
        folder.add(QStringLiteral("e_price_list"),
                   fields({{"id", common::newId()}, {"cust_id", a}, {"make_date", QDate(2026, 2, 2)}, {"calc_type", 4},
                           {"y1", 114}, {"m1", 3}, {"y2", 115}, {"m2", 2}, {"best_c_kw", 250.25}, {"save_amt", 48000}}));
    }
    // Both hooks outlive the fixture, so they are undone here, before the members are destroyed.
    void TearDown() override
    {
        common::setPrompter(previous);
        common::setTodaySource(nullptr);
    }
    // Adds a customer and returns its new cust_id.
    QString addCustomer(const char *no, const char *name, Row extra)
    {
        // cust_id must stay the first field, since the return value is read from the front of the
        // row; extra fields go behind it. The place is the name plus "用電場所", which gives the
        // "甲公司用電場所" looked for in the submissions.
        Row row = fields({{"cust_id", common::newId()}, {"cust_no", u(no)}, {"customer", u(name)},
                          {"place", u(name) + u("用電場所")}, {"p_no2", u("P-01")}});
        row.append(extra);
        folder.add(QStringLiteral("customer"), row);
        return row.first().second.toString();
    }
    // Adds a case under the given customer. The caller supplies the dates and results that decide
    // which reports pick it up.
    void kase(const QString &custId, const char *no, Row extra)
    {
        Row row = fields({{"prj_id", common::newId()}, {"cust_id", custId}, {"prj_no", u(no)}});
        row.append(extra);
        folder.add(QStringLiteral("projects"), row);
    }
    // Opens the dialog the way a caller does: the properties go in first, then openChoices() sets
    // up the controls from them. The selection deliberately holds the cancelled customer too, yet
    // the default customer list must come out as A001 alone with a total of 1.
    std::unique_ptr<cases::cust_print> open(const QString &custId)
    {
        auto d = std::make_unique<cases::cust_print>(folder.path());
        d->setProperty("cust_id", custId);
        d->setProperty("selected_ids", QStringList{a, ended});
        d->setProperty("shown_ids", QStringList{a, b, ended});
        d->openChoices();
        return d;
    }
    // Finds a control by object name and type anywhere below the dialog. A miss is recorded but
    // does not stop the test, so the caller still gets a null pointer; the loops over names assert
    // on it before use.
    template <typename T> T *control(cases::cust_print &d, const char *name)
    {
        T *w = d.findChild<T *>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    // Runs the preview command and returns the texts of the document it made, or an empty list
    // when no commands object exists. Any prompt shown counts as a failure. The prompter keeps its
    // prompts for the whole test, so a test that expects one must call report_x() itself.
    QStringList previewTexts(cases::cust_print &d)
    {
        d.report_x(QString::fromLatin1(common::kPreviewWord));
        for (const common::Prompt &shown : prompter.prompts())
            ADD_FAILURE() << shown.text.toStdString();
        EXPECT_NE(d.lastCommands(), nullptr);
        return d.lastCommands() ? documentTexts(d.lastCommands()->previewed()) : QStringList();
    }

    DataFolder folder;
    common::ScriptedPrompter prompter;
    common::Prompter *previous = nullptr;
    // The cust_id values of the three customers, filled in by SetUp.
    QString a, b, ended;
};

// ---- the controls ---------------------------------------------------------------------------------

struct KindControls
{
    // Becomes the test's name suffix, so it must be unique within the suite and hold only letters,
    // digits and underscores.
    const char *name;
    CustomerReport kind;
    const char *enabled;   // the kind controls enabled, joined by ","
};

class CustPrintKinds : public CustPrintTest, public ::testing::WithParamInterface<KindControls> {};

// Checks both directions: a listed control must be enabled and an unlisted one disabled. The list
// is split at the commas so that names compare whole.
TEST_P(CustPrintKinds, EnableOnlyTheirOwnControls)
{
    std::unique_ptr<cases::cust_print> d = open(a);
    d->setKind(GetParam().kind);
    const QStringList want = QString::fromLatin1(GetParam().enabled).split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (const char *name : {"opt_customers", "lbl_note", "opt_range", "prj_from", "prj_to", "opt_sent", "year",
                             "month", "unit_tpc", "unit_mgr", "lbl_contract", "opt_reminder"}) {
        QWidget *w = control<QWidget>(*d, name);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->isEnabled(), want.contains(QString::fromLatin1(name))) << name;
    }
    // The date boxes get a loop of their own because their state is asked through their own
    // enabled() rather than QWidget's isEnabled().
    for (const char *name : {"date_from", "date_to", "date1", "date2"}) {
        auto *w = control<ui::Mireldatex>(*d, name);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->enabled(), want.contains(QString::fromLatin1(name))) << name;
    }
}

// For the two case kinds only the number boxes are listed, since the range starts out by case
// number; the date boxes take over once the other range is chosen.
INSTANTIATE_TEST_SUITE_P(
    Kinds, CustPrintKinds,
    ::testing::Values(
        KindControls{"CustomerList", CustomerReport::CustomerList, "opt_customers,lbl_note"},
        KindControls{"SiteSheet", CustomerReport::SiteSheet, "opt_customers,lbl_note"},
        KindControls{"CaseList", CustomerReport::CaseList, "opt_range,prj_from,prj_to"},
        KindControls{"CaseStatistics", CustomerReport::CaseStatistics, "opt_range,prj_from,prj_to"},
        KindControls{"Submissions", CustomerReport::Submissions, "opt_sent,year,month,unit_tpc,unit_mgr"},
        KindControls{"ServiceSheet", CustomerReport::ServiceSheet, "date1,date2,lbl_contract"},
        KindControls{"Reminders", CustomerReport::Reminders, "opt_reminder"}),
    [](const ::testing::TestParamInfo<KindControls> &i) { return std::string(i.param.name); });

// Clicks the option button instead of setting the group's value, so the change arrives as a user's
// choice would.
TEST_F(CustPrintTest, TheCaseRangeByDateSwapsTheBoxes)
{
    std::unique_ptr<cases::cust_print> d = open(a);
    d->setKind(CustomerReport::CaseList);
    control<ui::Mireloptiongroup>(*d, "opt_range")->button(1)->click();
    EXPECT_FALSE(control<QComboBox>(*d, "prj_from")->isEnabled());
    EXPECT_TRUE(control<ui::Mireldatex>(*d, "date_from")->enabled());
    EXPECT_TRUE(control<ui::Mireldatex>(*d, "date_to")->enabled());
}

TEST_F(CustPrintTest, OpensWithItsDefaultsAndValueLists)
{
    std::unique_ptr<cases::cust_print> d = open(a);
    EXPECT_EQ(d->kind(), CustomerReport::CustomerList);
    EXPECT_EQ(d->windowTitle(), u("客戶及案件報表 列印"));
    EXPECT_EQ(d->toolbarcontrolstring, QStringLiteral("|PRTS"));
    EXPECT_EQ(control<QSpinBox>(*d, "year")->value(), 115);
    EXPECT_EQ(control<QSpinBox>(*d, "month")->value(), 3);
    EXPECT_EQ(control<QSpinBox>(*d, "year")->minimum(), 53);
    EXPECT_EQ(control<QSpinBox>(*d, "year")->maximum(), 200);
    QComboBox *from = control<QComboBox>(*d, "prj_from");
    QStringList numbers;
    for (int i = 0; i < from->count(); ++i)
        numbers << from->itemText(i);
    // The empty first entry stands for an open end of the range. The numbers follow in ascending
    // order, although SetUp added 1150301 before 1140901.
    EXPECT_EQ(numbers, QStringList({QString(), u("1140901"), u("1150301"), u("1150302")}));
    EXPECT_EQ(from->currentText(), QString());
    QComboBox *tpc = control<QComboBox>(*d, "unit_tpc");
    EXPECT_EQ(tpc->itemText(0), u("(全部)"));
    EXPECT_EQ(tpc->currentIndex(), 0);
    // Index 0 is taken by "(全部)", so a real unit must be found at 1 or later; the order among the
    // units is left open.
    EXPECT_GE(tpc->findText(u("北區處")), 1);
    EXPECT_GE(tpc->findText(u("南區處")), 1);
    // The service sheet's period starts as the customer's contract term.
    EXPECT_EQ(control<ui::Mireldatex>(*d, "date1")->value(), QDate(2026, 1, 1));
    EXPECT_EQ(control<ui::Mireldatex>(*d, "date2")->value(), QDate(2026, 12, 31));
    // The label shows the same term in the local calendar, 2026 becoming 115.
    EXPECT_EQ(control<QLabel>(*d, "lbl_contract")->text(), u("合約日期 自 115/01/01 至 115/12/31"));
    EXPECT_FALSE(d->pdfButton()->isEnabled());   // no converter known
    EXPECT_EQ(d->printButton()->text(), u("列印(&P)"));
    EXPECT_EQ(d->previewButton()->text(), u("預覽(&V)"));
    EXPECT_EQ(d->pdfButton()->text(), u("產生PDF(&D)"));
    EXPECT_EQ(d->abortButton()->text(), u("取消列印(&X)"));
}

// Without a contract row the date boxes hold invalid dates, and the label keeps its wording with
// nothing in the gaps, hence the two blanks before 至.
TEST_F(CustPrintTest, ACustomerWithoutContractStartsWithAnOpenPeriod)
{
    std::unique_ptr<cases::cust_print> d = open(b);
    EXPECT_FALSE(control<ui::Mireldatex>(*d, "date1")->value().isValid());
    EXPECT_FALSE(control<ui::Mireldatex>(*d, "date2")->value().isValid());
    EXPECT_EQ(control<QLabel>(*d, "lbl_contract")->text(), u("合約日期 自  至 "));
}

// Layout expressions get the dialog's state by name through formValue(). Option groups give their
// number (Submissions is kind 5), combo boxes their shown text and date boxes a date. An unknown
// name gives no value at all, which differs from an empty one.
TEST_F(CustPrintTest, LayoutsReadTheControlsThroughFrm)
{
    std::unique_ptr<cases::cust_print> d = open(a);
    d->setKind(CustomerReport::Submissions);
    control<ui::Mireloptiongroup>(*d, "opt_sent")->setValue(2);
    EXPECT_EQ(d->formValue(QStringLiteral("opt_kind"))->toDouble(), 5);
    EXPECT_EQ(d->formValue(QStringLiteral("opt_sent"))->toDouble(), 2);
    EXPECT_EQ(d->formValue(QStringLiteral("year"))->toDouble(), 115);
    EXPECT_EQ(d->formValue(QStringLiteral("unit_tpc"))->toString(), u("(全部)"));
    EXPECT_EQ(d->formValue(QStringLiteral("date1"))->toDate(), QDate(2026, 1, 1));
    EXPECT_EQ(d->formValue(QStringLiteral("cust_id"))->toString(), a);
    EXPECT_FALSE(d->formValue(QStringLiteral("nothing")).has_value());
}

// ---- printing --------------------------------------------------------------------------------------

struct PreviewCase
{
    const char *name;
    CustomerReport kind;
    // Sets the controls after the kind is chosen; null leaves the kind's defaults.
    std::function<void(cases::cust_print &)> choose;
    QStringList present;
    QStringList absent;
};

class CustPrintPreview : public CustPrintTest, public ::testing::WithParamInterface<PreviewCase> {};

// Opens on the first customer, applies the case's choices and compares the previewed texts with
// the two lists.
TEST_P(CustPrintPreview, PrintsTheKindsRowsOnItsLayout)
{
    const PreviewCase &p = GetParam();
    std::unique_ptr<cases::cust_print> d = open(a);
    d->setKind(p.kind);
    // Calling an empty std::function would throw, so cases that keep the defaults are skipped
    // here.
    if (p.choose)
        p.choose(*d);
    const QStringList texts = previewTexts(*d);
    for (const QString &t : p.present)
        EXPECT_TRUE(texts.contains(t)) << t.toStdString() << " not in " << texts.join(u("|")).toStdString();
    for (const QString &t : p.absent)
        EXPECT_FALSE(texts.contains(t)) << t.toStdString();
    EXPECT_TRUE(texts.contains(u("大同機電技術顧問")) || p.kind == CustomerReport::Reminders
                || texts.contains(u("第 1 頁")));
    // After the print: frm released, the cursor forgotten, the period variables gone.
    EXPECT_FALSE(d->printing());
    EXPECT_EQ(d->lastCommands()->job().data, nullptr);
    EXPECT_EQ(d->lastCommands()->job().options.frm, nullptr);
    EXPECT_FALSE(common::programGlobals().contains(QStringLiteral("date1")));
}

// The choices show which rows a control cuts. Starting at 1150301 drops 1140901 and keeps 1150302,
// with the upper end open in the heading. Customer choice 3 takes in B002 but not the cancelled
// C003. Sent value 2 swaps 1150301 for 1140901. The service sheet must not print "電氣事故", as SetUp
// adds no such record.
INSTANTIATE_TEST_SUITE_P(
    Kinds, CustPrintPreview,
    ::testing::Values(
        PreviewCase{"CustomerListSelected", CustomerReport::CustomerList, nullptr,
                    {u("客戶清單"), u("A001"), u("甲公司"), u("大同機電技術顧問"), u("第 1 頁"), u("合計 1 筆")},
                    {u("B002"), u("C003")}},
        PreviewCase{"CustomerListAll", CustomerReport::CustomerList,
                    [](cases::cust_print &d) { d.findChild<ui::Mireloptiongroup *>("opt_customers")->setValue(3); },
                    {u("A001"), u("B002"), u("全部客戶 (不含已解約客戶)")}, {u("C003")}},
        PreviewCase{"SiteSheet", CustomerReport::SiteSheet, nullptr,
                    {u("客戶用電場所資料表"), u("A001"), u("北區處"), u("經濟部")}, {u("C003")}},
        PreviewCase{"CaseList", CustomerReport::CaseList, nullptr,
                    {u("案件清單"), u("1150301"), u("1140901"), u("1150302"), u("丙大樓"), u("115/03/02")}, {}},
        PreviewCase{"CaseStatisticsFrom", CustomerReport::CaseStatistics,
                    [](cases::cust_print &d) { d.findChild<QComboBox *>("prj_from")->setCurrentText(u("1150301")); },
                    {u("案件統計表"), u("1150301"), u("1150302"), u("案件編號 自 1150301 至 ")}, {u("1140901")}},
        PreviewCase{"SubmissionsSent", CustomerReport::Submissions, nullptr,
                    {u("案件檢送統計表"), u("1150301"), u("甲公司用電場所")}, {u("1140901")}},
        PreviewCase{"SubmissionsNotSent", CustomerReport::Submissions,
                    [](cases::cust_print &d) { d.findChild<ui::Mireloptiongroup *>("opt_sent")->setValue(2); },
                    {u("1140901"), u("乙工廠用電場所")}, {u("1150301")}},
        PreviewCase{"ServiceSheet", CustomerReport::ServiceSheet, nullptr,
                    {u("客戶服務表"), u("定期檢驗"), u("115年3月2日"), u("一般檢驗"), u("良好"), u("巡檢記錄"),
                     u("高壓設備巡視"), u("電費分析"), u("三段式電價"), u("114 年  3 月 ～ 115 年  2 月"),
                     u("250.25 KW"), u("48,000"), u("大同機電技術顧問")},
                    {u("電氣事故")}},
        PreviewCase{"RemindersNotMade", CustomerReport::Reminders, nullptr,
                    {u("報表提示表"), u("B002"), u("1140901")}, {u("A001")}}),
    [](const ::testing::TestParamInfo<PreviewCase> &i) { return std::string(i.param.name); });

// Removes the cases and opens without a customer, then previews each kind in turn. A form without
// rows must still come out as one page with its caption and page number.
TEST_F(CustPrintTest, AChoiceWithoutRowsPrintsAnEmptyFormOfEveryKind)
{
    db::Table &t = folder.table(QStringLiteral("projects"));
    for (bool more = t.goTop(); more && !t.eof(); more = t.skip())
        ASSERT_TRUE(t.deleteRecord());
    std::unique_ptr<cases::cust_print> d = open(QString());
    for (int k = 1; k <= cases::kCustomerReportCount; ++k) {
        d->setKind(static_cast<CustomerReport>(k));
        // Kinds 1 and 2 list customers, and those rows are still in the table. Choice 1, with the
        // selection cleared below, is what leaves these two kinds without rows.
        if (k <= 2)
            d->findChild<ui::Mireloptiongroup *>("opt_customers")->setValue(1);
        d->setProperty("selected_ids", QStringList());
        const QStringList texts = previewTexts(*d);
        const cases::CustomerReportForm form = cases::customerReportForm(static_cast<CustomerReport>(k));
        EXPECT_TRUE(texts.contains(form.caption)) << k;
        EXPECT_TRUE(texts.contains(u("第 1 頁"))) << k;
        ASSERT_NE(d->lastCommands(), nullptr);
        EXPECT_EQ(d->lastCommands()->previewed().pages.size(), 1) << k;
    }
}

// The file is removed before the dialog opens and the kind stays at its default. Exactly one
// prompt must name the table, no commands object may exist afterwards, and no period variable may
// be left among the program globals.
TEST_F(CustPrintTest, AMissingTableIsToldAndNothingPrints)
{
    QFile::remove(cases::dataTablePath(folder.path(), QStringLiteral("employee")));
    std::unique_ptr<cases::cust_print> d = open(a);
    d->report_x(QString::fromLatin1(common::kPreviewWord));
    ASSERT_EQ(prompter.prompts().size(), 1);
    EXPECT_TRUE(prompter.prompts().first().text.contains(QStringLiteral("employee"), Qt::CaseInsensitive));
    EXPECT_EQ(d->lastCommands(), nullptr);
    EXPECT_FALSE(common::programGlobals().contains(QStringLiteral("date1")));
}

// Every shipped list layout over its own kind's cursor, written as a PDF and read back.
TEST_F(CustPrintTest, EveryLayoutMakesAReadablePdf)
{
    // The external tool is optional on a build machine, so its absence skips the test instead of
    // failing it.
    const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (pdftotext.isEmpty())
        GTEST_SKIP() << "pdftotext is not installed";
    std::unique_ptr<cases::cust_print> d = open(a);
    // One text from the data per kind, besides the caption. Here the match is a substring search
    // in the extracted text, unlike the whole-item match on previews.
    const struct { CustomerReport kind; const char *text; } expected[] = {
        {CustomerReport::CustomerList, "甲公司"}, {CustomerReport::SiteSheet, "北區處"},
        {CustomerReport::CaseList, "1150302"}, {CustomerReport::CaseStatistics, "定期檢驗"},
        {CustomerReport::Submissions, "1150301"}, {CustomerReport::ServiceSheet, "高壓設備巡視"},
        {CustomerReport::Reminders, "1140901"}};
    for (const auto &e : expected) {
        d->setKind(e.kind);
        previewTexts(*d);
        ASSERT_NE(d->lastCommands(), nullptr);
        // The kind's number goes into the name so that each pass reads back its own file.
        const QString pdf = folder.temp() + QStringLiteral("k%1.pdf").arg(int(e.kind));
        ASSERT_TRUE(report::writePdf(d->lastCommands()->previewed(), pdf).ok());
        QProcess p;
        // The lone dash sends the text to standard output, where it is read as UTF-8; -layout
        // keeps the arrangement of the page.
        p.start(pdftotext, {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
        ASSERT_TRUE(p.waitForFinished(60000));
        const QString text = QString::fromUtf8(p.readAllStandardOutput());
        const cases::CustomerReportForm form = cases::customerReportForm(e.kind);
        EXPECT_TRUE(text.contains(form.caption)) << form.layout.toStdString();
        EXPECT_TRUE(text.contains(u(e.text))) << form.layout.toStdString() << "\n" << text.toStdString();
    }
}

// Each layout opens, saves and opens again unchanged (as the designer does), and renders over
// an empty cursor of its kind's fields without a failed expression.
TEST_F(CustPrintTest, EveryLayoutSurvivesASaveAndAnEmptyCursor)
{
    DataFolder blank;   // the template tables alone
    std::unique_ptr<cases::cust_print> d = open(a);
    for (int k = 1; k <= cases::kCustomerReportCount; ++k) {
        const cases::CustomerReportForm form = cases::customerReportForm(static_cast<CustomerReport>(k));
        const QString path = frame::properties().ReportsDir + form.layout + QStringLiteral(".layout");
        report::Layout layout;
        QString err;
        ASSERT_TRUE(report::Layout::load(path, &layout, &err)) << err.toStdString();
        const QString copy = folder.temp() + QStringLiteral("copy%1.layout").arg(k);
        ASSERT_TRUE(layout.save(copy, &err)) << err.toStdString();
        report::Layout again;
        ASSERT_TRUE(report::Layout::load(copy, &again, &err)) << err.toStdString();
        // Comparing the reloaded layout with the first one catches anything that saving drops or
        // alters.
        EXPECT_EQ(again, layout) << form.layout.toStdString();
        EXPECT_EQ(layout.page.paper, report::Paper::A4);

        // The session lives for one pass only. It opens customer plus the tables of the kind, all
        // from the blank folder, before the cursor is built from them.
        db::DataSession s;
        for (const QString &t : QStringList{QStringLiteral("customer")} + cases::customerReportTables(static_cast<CustomerReport>(k)))
            ASSERT_NE(cases::openDataTable(s, blank.path(), t), nullptr);
        // A customer id that matches nothing and a period in year 1, so that the cursor has its
        // fields but no rows.
        cases::CustomerReportChoice none;
        none.kind = static_cast<CustomerReport>(k);
        none.custId = QStringLiteral("nobody");
        none.rocYear = 1;
        none.month = 1;
        base::Result<std::unique_ptr<report::MemoryDataSource>> empty = cases::customerReportCursor(s, none);
        ASSERT_TRUE(empty.ok());
        ASSERT_EQ((*empty)->count(), 0) << k;
        common::setTreeSession(&s);
        report::RenderOptions o;
        // The dialog supplies the frm values, so expressions that read its controls can be
        // evaluated although the cursor is empty.
        o.frm = d.get();
        const report::RenderResult r = report::render(layout, **empty, o);
        // Cleared before the assertion below, whose early return would otherwise leave the global
        // pointing at a session that has been destroyed.
        common::setTreeSession(nullptr);
        ASSERT_TRUE(r.ok()) << r.message.toStdString();
        EXPECT_EQ(r.document.pages.size(), 1);
        EXPECT_TRUE(r.warnings.isEmpty()) << form.layout.toStdString() << ": " << r.warnings.join(u("|")).toStdString();
    }
}

// First prints through a substituted printer choice, then makes a PDF through the converter when
// there is one.
TEST_F(CustPrintTest, PrintGoesToTheChosenPrinterAndPdfIntoThePdfFolderUnderTheKindsName)
{
    std::unique_ptr<cases::cust_print> d = open(a);
    d->setKind(CustomerReport::Submissions);
    const QString printed = folder.temp() + QStringLiteral("printed.pdf");
    int asked = 0;
    // Stands in for the printer dialog. The second call returns a printer that writes to a file,
    // so no real device is needed and the result can be checked on disk.
    d->setPrinterChoice([&](QWidget *) -> std::unique_ptr<QPrinter> {
        if (++asked == 1)
            return nullptr;   // the choice cancelled: nothing printed, nothing said
        auto p = std::make_unique<QPrinter>();
        p->setOutputFormat(QPrinter::PdfFormat);
        p->setOutputFileName(printed);
        return p;
    });
    d->printButton()->click();
    EXPECT_FALSE(QFile::exists(printed));
    d->printButton()->click();
    ASSERT_TRUE(QFile::exists(printed));
    EXPECT_TRUE(documentTexts(d->lastCommands()->printed()).contains(u("1150301")));
    EXPECT_TRUE(prompter.prompts().isEmpty());

    platform::Ghostscript &gs = platform::Ghostscript::shared();
    // The printing half has been checked by this point; only the PDF half depends on the
    // converter.
    if (!gs.isAvailable())
        GTEST_SKIP() << "no PDF converter";
    frame::properties().GhostScriptExe = gs.libraryPath();
    const QString pdfRoot = folder.dir.path() + QStringLiteral("/pdf/");
    QDir().mkpath(pdfRoot);
    // Remembers the root when it is constructed, so it has to come before setPdfRoot() below. The
    // destructor puts the old root back even when an assertion leaves the test early.
    struct RootGuard
    {
        QString old = common::pdfRoot();
        ~RootGuard() { common::setPdfRoot(old); }
    } rootGuard;
    common::setPdfRoot(pdfRoot);
    // The dialog was opened before the converter path was set; refreshing makes it look again and
    // enable the PDF button.
    d->refresh();
    ASSERT_TRUE(d->pdfButton()->isEnabled());
    d->pdfButton()->click();
    // The file name reads 案件送檢統計表, while the title printed on the form reads 案件檢送統計表; the two are
    // separate texts.
    const QString pdf = pdfRoot + u("案件送檢統計表.PDF");
    EXPECT_TRUE(QFile::exists(pdf));
    // The printing above showed no prompt, so the completion message must be the only one.
    ASSERT_EQ(prompter.prompts().size(), 1);
    EXPECT_EQ(prompter.prompts().last().text, QDir::toNativeSeparators(pdf) + u(" 產生完成!"));
}

TEST_F(CustPrintTest, ARightClickOnPreviewOpensTheKindsLayoutInTheDesigner)
{
    std::unique_ptr<cases::cust_print> d = open(a);
    d->setKind(CustomerReport::Reminders);
    bool designerShown = false, printingMeanwhile = false;
    QStringList designed;
    QString title;
    // Queued before the click because sendEvent() does not return until the designer has closed.
    // The timer fires inside that wait, which also keeps the captured locals alive while it runs.
    QTimer::singleShot(0, [&] {
        printingMeanwhile = d->printing();
        // The dialog does not hand out the designer window, so it is looked up among the visible
        // top-level windows.
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *win = qobject_cast<designer::DesignerWindow *>(w); win && win->isVisible()) {
                designerShown = true;
                title = win->windowTitle();
                // Its preview reads the dialog through frm.
                win->action(QStringLiteral("preview"))->trigger();
                if (win->previewWidget())
                    designed = documentTexts(win->previewWidget()->document());
                // Closing the window lets the waiting click handler return to the test.
                win->close();
            }
    });
    QMouseEvent right(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::RightButton, Qt::RightButton,
                      Qt::NoModifier);
    // Delivers the press directly and synchronously to the button, so the checks below see the
    // state after the designer has gone: printing ended and the job's cursor released.
    QApplication::sendEvent(d->previewButton(), &right);
    EXPECT_TRUE(designerShown);
    EXPECT_TRUE(printingMeanwhile);
    EXPECT_TRUE(title.contains(u("報表提示表"))) << title.toStdString();
    EXPECT_TRUE(designed.contains(u("未製作 (定檢後六個月減提示天數已到)"))) << designed.join(u("|")).toStdString();
    EXPECT_TRUE(designed.contains(u("1140901")));
    EXPECT_FALSE(d->printing());
    ASSERT_NE(d->lastCommands(), nullptr);
    EXPECT_EQ(d->lastCommands()->job().data, nullptr);
}

} // namespace
