/*
 * Checks the printing of one accident report, from opening its data to the finished PDF.
 * PrintWorld fills a data folder with companies, customers and reports. AccidentPrint::open turns
 * one report id into a session of open tables, and renderForm lays the events form over such data
 * so that texts can flatten the pages for comparison. The EventListPrint tests go through the list
 * screen instead: openList selects a report, Report() opens the print dialog or a hook in its
 * place, and a word sent to report_x starts the preview, the print, the designer or the PDF. These
 * tests depend on process-wide folders, which the fixture sets first and resets afterwards.
 */
#include "cases/screens/eventlist.h"

#include "hubfixtures.h"

#include "cases/accidents.h"
#include "cases/records.h"
#include "common/commonfunctions.h"
#include "common/pdffolders.h"
#include "common/prompt.h"
#include "common/tablehelpers.h"
#include "db/query.h"
#include "designer/designdocument.h"
#include "designer/designerwindow.h"
#include "reportview/previewwidget.h"
#include "frame/globals.h"
#include "platform/ghostscript.h"
#include "report/layout.h"
#include "report/renderer.h"
#include "report/tabledatasource.h"
#include "setup/updsystem.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

using hubTest::DataFolder;

// The path is joined at compile time from the RE50_SOURCE_DIR macro, so the tests read the form in
// the source tree, which has to be there when they run. Tests that open the form in the designer
// work on a copy.
QString layoutFile()
{
    return QStringLiteral(RE50_SOURCE_DIR "/layouts/reports/events.layout");
}

// Two companies, two customers (one served by the second company, one by a company that is
// not there) and three reports, one of them of a customer that is gone.
struct PrintWorld
{
    DataFolder folder;
    QString logo;
    // Construction goes on after a failed check, because gtest's fatal ASSERT macros cannot be
    // used in a constructor. The expression registry is global, so the common functions are
    // registered again with each PrintWorld in the same process. The rows are added after
    // updsystem has run over the folder.
    PrintWorld()
    {
        common::registerCommonFunctions(expr::Registry::global());
        QString err;
        EXPECT_TRUE(setup::updsystem(folder.path(), QString(), &err)) << err.toStdString();
        logo = folder.temp() + QStringLiteral("logo.png");
        // A real picture file is needed because the form test counts exactly one image in the
        // rendered document. Its path goes into the second company's logo field.
        QImage picture(40, 20, QImage::Format_RGB32);
        picture.fill(Qt::red);
        EXPECT_TRUE(picture.save(logo));
        // This company has neither logo nor address. No customer carries its number P1, so a
        // report reaches it just by the fallback to the first company.
        folder.add(QStringLiteral("tb_co"), {{QStringLiteral("name"), QStringLiteral("第一公司")},
                                             {QStringLiteral("p_no2"), QStringLiteral("P1")}});
        folder.add(QStringLiteral("tb_co"), {{QStringLiteral("name"), QStringLiteral("服務公司")},
                                             {QStringLiteral("p_no2"), QStringLiteral("P2")},
                                             {QStringLiteral("address"), QStringLiteral("台北市中山路1號")},
                                             {QStringLiteral("tel_1"), QStringLiteral("02-1234")},
                                             {QStringLiteral("logo"), logo}});
        // The slash in the number and the colon in the place are deliberate: the form must print
        // them as they are, while the PDF name must carry their full-width forms. P2 leads to the
        // second company.
        customer("C1", "A/1", "甲:廠", "P2");
        // No company has the number P9, so this customer exercises the fallback. It is also the
        // last customer added, which the preview test uses to move the cursor off C1.
        customer("C2", "B2", "乙廠", "P9");
        folder.add(QStringLiteral("events"), full("E1", "C1"));
        // E2 and E3 carry just their id and customer, leaving the other fields blank for the test
        // of blank printing.
        folder.add(QStringLiteral("events"), {{QStringLiteral("id"), QStringLiteral("E2")},
                                              {QStringLiteral("cust_id"), QStringLiteral("C2")}});
        folder.add(QStringLiteral("events"), {{QStringLiteral("id"), QStringLiteral("E3")},
                                              {QStringLiteral("cust_id"), QStringLiteral("GONE")}});
    }
    void customer(const char *id, const char *no, const char *place, const char *pno2)
    {
        folder.add(QStringLiteral("customer"), {{QStringLiteral("cust_id"), QString::fromUtf8(id)},
                                                {QStringLiteral("cust_no"), QString::fromUtf8(no)},
                                                {QStringLiteral("customer"), QStringLiteral("客戶") + QString::fromUtf8(id)},
                                                {QStringLiteral("place"), QString::fromUtf8(place)},
                                                {QStringLiteral("u_address"), QStringLiteral("新竹市光復路2號")},
                                                {QStringLiteral("t_no"), QStringLiteral("07-123")},
                                                {QStringLiteral("master"), QStringLiteral("王大明")},
                                                {QStringLiteral("tel_3"), QStringLiteral("03-5555")},
                                                {QStringLiteral("p_no2"), QString::fromUtf8(pno2)}});
    }
    // Builds a report with the fields the form shows filled in, most with a text of their own so
    // that a swapped field is noticed. The two times differ in form on purpose, "0930" without and
    // "14:05" with a colon, and the remark holds a CR LF pair that has to come out as one line
    // break.
    static hubTest::Row full(const char *id, const char *cust)
    {
        return {{QStringLiteral("id"), QString::fromLatin1(id)},
                {QStringLiteral("cust_id"), QString::fromLatin1(cust)},
                {QStringLiteral("fill_date"), QDate(2025, 3, 4)},
                {QStringLiteral("date"), QDate(2025, 3, 1)},
                {QStringLiteral("time"), QStringLiteral("0930")},
                {QStringLiteral("place"), QStringLiteral("地下變電室")},
                {QStringLiteral("weather"), QStringLiteral("陰雨")},
                {QStringLiteral("equipment"), QStringLiteral("變壓器")},
                {QStringLiteral("status"), QStringLiteral("外殼破裂漏油")},
                {QStringLiteral("resion"), QStringLiteral("絕緣劣化")},
                {QStringLiteral("bf_status"), QStringLiteral("運轉正常")},
                {QStringLiteral("pt_ind"), QStringLiteral("過電流電驛動作")},
                {QStringLiteral("em_repair"), QStringLiteral("切離故障設備")},
                {QStringLiteral("result"), QStringLiteral("停電二小時")},
                {QStringLiteral("rp_date"), QDate(2025, 3, 10)},
                {QStringLiteral("rp_time"), QStringLiteral("14:05")},
                {QStringLiteral("other_type"), QStringLiteral("火災")},
                {QStringLiteral("other_sta"), QStringLiteral("電纜燒損")},
                {QStringLiteral("other_do"), QStringLiteral("滅火")},
                {QStringLiteral("eff_range"), QStringLiteral("全廠")},
                {QStringLiteral("eff_stime"), QStringLiteral("二小時")},
                {QStringLiteral("eff_kw"), 12.5},
                {QStringLiteral("eff_do"), QStringLiteral("啟用發電機")},
                {QStringLiteral("remark"), QStringLiteral("第一行\r\n第二行")}};
    }
};

// Opens the print data and moves it out of the result. A failure is recorded here and yields null,
// so each caller has to stop with its own ASSERT_NE before using the pointer.
std::unique_ptr<cases::AccidentPrint> openPrint(const PrintWorld &w, const QString &id)
{
    base::Result<std::unique_ptr<cases::AccidentPrint>> print = cases::AccidentPrint::open(w.folder.path(), id);
    EXPECT_TRUE(print.ok()) << (print.ok() ? std::string() : print.error().toStdString());
    return print.ok() ? std::move(*print) : nullptr;
}

// Collects the text items page by page in drawing order. Positions and page breaks are lost, so a
// check on this list proves that a text was printed, not where.
QStringList texts(const report::Document &doc)
{
    QStringList out;
    for (const report::Page &p : doc.pages)
        for (const report::Primitive &q : p.items)
            if (q.kind == report::Primitive::Kind::Text)
                out.append(q.text);
    return out;
}

// Loads the form anew for each call and renders it over the given rows. The layout is a local that
// is gone when the caller reads the result. A failed load is reported here without stopping, so
// callers still have to check ok() on what they get back.
report::RenderResult renderForm(report::DataSource &data)
{
    report::Layout layout;
    QString error;
    EXPECT_TRUE(report::Layout::load(layoutFile(), &layout, &error)) << error.toStdString();
    report::RenderOptions o;
    o.baseDir = QFileInfo(layoutFile()).absolutePath();
    return report::render(layout, data, o);
}

// Opening a report must leave one row in the work table, equal to the stored row field by field,
// with the related tables open in the same session under their own names. An id that no report has
// must give an error with its message, not an empty print.
TEST(AccidentPrint, PrintWorkHoldsTheReportRowWithAllItsFields)
{
    PrintWorld w;
    std::unique_ptr<cases::AccidentPrint> print = openPrint(w, QStringLiteral("E1"));
    ASSERT_NE(print, nullptr);
    db::Table *work = print->printWork();
    ASSERT_NE(work, nullptr);
    EXPECT_EQ(db::countRows(*work), 1);
    db::Table &events = w.folder.table(QStringLiteral("events"));
    // E1 was the first report added, so the top row of the folder's own table is the one to
    // compare with.
    ASSERT_TRUE(events.goTop());
    // The loop below reads both rows by the same index, so the counts have to agree first;
    // otherwise an index could run past the shorter structure.
    ASSERT_EQ(work->structure().count(), events.structure().count());
    for (int i = 0; i < events.structure().count(); ++i)
        EXPECT_EQ(work->value(i), events.value(i)) << events.structure().field(i).name.toStdString();
    for (const char *name : {"tb_co", "customer", "system", "events"})
        EXPECT_NE(print->session().table(QString::fromLatin1(name)), nullptr) << name;

    const auto gone = cases::AccidentPrint::open(w.folder.path(), QStringLiteral("NOPE"));
    ASSERT_FALSE(gone.ok());
    EXPECT_EQ(gone.error(), QStringLiteral("找不到此筆電氣事故報告"));
}

// One report with the place where its customer and company cursors must stand. The name becomes
// part of the gtest test name, so it may hold just letters and digits. The other texts are UTF-8.
struct PositionCase
{
    const char *name;
    const char *report;
    const char *custNo;    // "" : customer past its end
    const char *company;   // "" : the first company of the table
    // The expected name is number, place and a fixed ending joined by hyphens. "A/1" and "甲:廠"
    // give "A／1-甲：廠-電氣事故報告.PDF"; with no customer both parts are empty and the two hyphens remain.
    const char *pdf;
};

class AccidentPrintPosition : public testing::TestWithParam<PositionCase> {};

// Both cursors are first moved away, so a pass shows that positionCustomer() finds the rows again
// and does not just rely on where open() left them.
TEST_P(AccidentPrintPosition, StandsOnTheCustomerAndItsCompany)
{
    const PositionCase &c = GetParam();
    PrintWorld w;
    std::unique_ptr<cases::AccidentPrint> print = openPrint(w, QString::fromLatin1(c.report));
    ASSERT_NE(print, nullptr);
    db::Table *customer = print->session().table(QStringLiteral("customer"));
    db::Table *company = print->session().table(QStringLiteral("tb_co"));
    customer->goTop();   // moved elsewhere meanwhile
    company->goBottom();
    print->positionCustomer();
    // The first character is zero exactly when the expected number is empty. The customer cursor
    // must then be past its end, and its fields must read as empty text.
    EXPECT_EQ(customer->eof(), *c.custNo == 0);
    EXPECT_EQ(cases::fieldText(*customer, QStringLiteral("cust_no")), QString::fromUtf8(c.custNo));
    db::Table &companies = w.folder.table(QStringLiteral("tb_co"));
    ASSERT_TRUE(companies.goTop());
    // The fallback name is read from the table instead of being written out, so the case holds
    // whichever company row stands first.
    const QString first = cases::fieldText(companies, QStringLiteral("name"));
    EXPECT_EQ(cases::fieldText(*company, QStringLiteral("name")), *c.company ? QString::fromUtf8(c.company) : first);
    EXPECT_EQ(print->pdfName(), QString::fromUtf8(c.pdf));
}

// E1 goes over C1 and P2 to the second company. E2 reaches C2, whose P9 matches nothing, and E3
// names a customer that does not exist; both must end on the first company.
INSTANTIATE_TEST_SUITE_P(
    Reports, AccidentPrintPosition,
    testing::Values(PositionCase{"ServedByItsCompany", "E1", "A/1", "服務公司", "A／1-甲：廠-電氣事故報告.PDF"},
                    PositionCase{"CompanyMissingTakesTheFirst", "E2", "B2", "", "B2-乙廠-電氣事故報告.PDF"},
                    PositionCase{"CustomerGone", "E3", "", "", "--電氣事故報告.PDF"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(AccidentForm, PrintsEveryFieldUnderItsCaptionWithCustomerAndCompany)
{
    PrintWorld w;
    std::unique_ptr<cases::AccidentPrint> print = openPrint(w, QStringLiteral("E1"));
    ASSERT_NE(print, nullptr);
    // PrintWork supplies the rows, while the session also gives the form access to the customer
    // and company, whose texts are expected further down.
    report::TableDataSource data(print->session(), QStringLiteral("PrintWork"));
    const report::RenderResult r = renderForm(data);
    ASSERT_TRUE(r.ok()) << r.message.toStdString();
    EXPECT_TRUE(r.warnings.isEmpty()) << r.warnings.join(u'\n').toStdString();
    ASSERT_EQ(r.document.pages.size(), 1);
    // The page size is in millimetres: 210 by 297 is A4 upright.
    EXPECT_EQ(r.document.pageSize, QSizeF(210, 297));
    EXPECT_EQ(r.document.images.size(), 1);   // the company's logo
    const QStringList t = texts(r.document);
    // Each entry must equal a whole text item, so the line breaks inside captions count. Dates
    // appear in the Republic of China year: 2025 - 1911 = 114, hence "114/03/04". The time "0930"
    // becomes "09:30" while "14:05" stays, 12.5 gets two decimals, CR LF becomes a single line
    // feed, and the company's address and telephone are joined into one item.
    const char *expected[] = {
        // captions
        "電氣事故報告", "填表日期", "事故發生日期", "時間", "事故發生地點", "氣候", "發生事故之工作物種類",
        "事故情況", "事故原因", "事故發生前各有\n關工作物之情況", "事故發生時各有關保\n護裝置之指示及情況",
        "事故發生工作物\n之應急修理情況", "事故之結果", "預定修復日期", "所引起之其他障礙或災害", "種類",
        "情況", "應急處理", "影響用電情況", "停電範圍", "停電時間", "停電量(KW)", "備註",
        // the report
        "114/03/04", "114/03/01", "09:30", "地下變電室", "陰雨", "變壓器", "外殼破裂漏油", "絕緣劣化",
        "運轉正常", "過電流電驛動作", "切離故障設備", "停電二小時", "114/03/10", "14:05", "火災", "電纜燒損",
        "滅火", "全廠", "二小時", "12.50", "啟用發電機", "第一行\n第二行",
        // the customer's site and the serving company
        "A/1", "甲:廠", "新竹市光復路2號", "07-123", "王大明", "03-5555", "服務公司",
        "台北市中山路1號  電話：02-1234",
        "第 1 頁，共 1 頁"};
    for (const char *e : expected)
        EXPECT_TRUE(t.contains(QString::fromUtf8(e))) << e;
}

// The form over rows it must print without failing or junk: no row at all, and a report whose
// every field is blank and whose customer and company are missing.
TEST(AccidentForm, BlankRowsAndAnEmptyCursorPrintCleanly)
{
    PrintWorld w;
    db::Table &events = w.folder.table(QStringLiteral("events"));
    QStringList fields;
    for (const db::FieldDef &f : events.structure().fields())
        fields.append(f.name);
    {
        // The source has the column names of the real events table but no rows, so the form's
        // fields can be resolved. The title and the page count must still appear on one page.
        report::MemoryDataSource empty(QStringLiteral("PrintWork"), fields);
        const report::RenderResult r = renderForm(empty);
        ASSERT_TRUE(r.ok()) << r.message.toStdString();
        EXPECT_TRUE(r.warnings.isEmpty()) << r.warnings.join(u'\n').toStdString();
        ASSERT_EQ(r.document.pages.size(), 1);
        const QStringList t = texts(r.document);
        EXPECT_TRUE(t.contains(QStringLiteral("電氣事故報告")));
        EXPECT_TRUE(t.contains(QStringLiteral("第 1 頁，共 1 頁")));
    }
    std::unique_ptr<cases::AccidentPrint> print = openPrint(w, QStringLiteral("E3"));
    ASSERT_NE(print, nullptr);
    // E3 already lacks its customer. Closing the company table as well takes away the fallback to
    // the first company, so the form has to cope with a table that is not open.
    print->session().close(QStringLiteral("tb_co"));
    report::TableDataSource data(print->session(), QStringLiteral("PrintWork"));
    const report::RenderResult r = renderForm(data);
    ASSERT_TRUE(r.ok()) << r.message.toStdString();
    EXPECT_TRUE(r.warnings.isEmpty()) << r.warnings.join(u'\n').toStdString();
    // These are the remains that formatting a blank value could leave: the slashes of a date, the
    // lone colon of a time, and 0.00 for a number.
    for (const QString &text : texts(r.document)) {
        EXPECT_FALSE(text.contains(u'/')) << text.toStdString();   // no date of an empty date
        EXPECT_NE(text, QStringLiteral(":")) << "time";
        EXPECT_FALSE(text.contains(QStringLiteral("0.00"))) << text.toStdString();
    }
}

// Opening the form in the designer and saving it unchanged must lose nothing: the saved file has
// to load as a layout equal to the first one. Both files lie in a temporary folder, so the form in
// the source tree is not written to.
TEST(AccidentForm, OpensAndSavesInTheDesigner)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString copy = dir.filePath(QStringLiteral("events.layout"));
    ASSERT_TRUE(QFile::copy(layoutFile(), copy));
    const QString saved = dir.filePath(QStringLiteral("saved.layout"));
    {
        designer::DesignerWindow window;
        designer::DesignerWindow::Prompts prompts;
        QStringList alerts;
        // The prompts are replaced so that no message box or file dialog waits for a user. An
        // alert is collected instead, and the list must be empty at the end.
        prompts.alert = [&](const QString &m) { alerts.append(m); };
        prompts.saveAsPath = [&] { return saved; };
        window.setPrompts(prompts);
        ASSERT_TRUE(window.open(copy, nullptr).ok());
        ASSERT_TRUE(window.saveFileAs());
        EXPECT_TRUE(alerts.isEmpty()) << alerts.join(u'\n').toStdString();
    }
    report::Layout original, again;
    QString error;
    ASSERT_TRUE(report::Layout::load(layoutFile(), &original, &error)) << error.toStdString();
    ASSERT_TRUE(report::Layout::load(saved, &again, &error)) << error.toStdString();
    EXPECT_TRUE(original == again);
    // Equality alone would also hold if both layouts had the wrong paper, so the format is checked
    // on its own.
    EXPECT_EQ(original.page.paper, report::Paper::A4);
    EXPECT_EQ(original.page.orientation, report::Orientation::Portrait);
}

// The list screen's print: its dialog over the selected report, the positioned customer
// reaching the form, everything closed afterwards.
class EventListPrint : public testing::Test
{
protected:
    // The member w is built before SetUp runs, so its folders can be used here. ReportsDir leads
    // the screen to the form in the source tree, while helper files and PDFs go to folders of this
    // test.
    void SetUp() override
    {
        frame::properties().ReportsDir = QFileInfo(layoutFile()).absolutePath();
        common::setHelperFolders(w.folder.temp(), w.folder.temp());
        common::setPdfRoot(w.folder.outside() + QStringLiteral("pdf/"));
    }
    // Undoes the process-wide settings while w still exists, so that no path into this test's
    // folder is left for the next test.
    void TearDown() override
    {
        frame::resetProperties();
        common::setHelperFolders(QString(), QString());
        common::setPdfRoot(QString());
    }
    PrintWorld w;
};

// openList selects a report by itself, so the selection has to be cleared first. Report() must
// then give its one message and not reach the dialog hook.
TEST_F(EventListPrint, WithoutASelectedRowSaysSo)
{
    cases::eventlist screen(w.folder.path());
    screen.openList(QStringLiteral("C1"), QStringLiteral("甲"), QDate(2025, 5, 1));
    screen.list()->clearSelection();
    bool opened = false;
    screen.printDialogOpener = [&](common::PrintOpener &, const QString &) { opened = true; };
    common::ScriptedPrompter prompter;
    screen.Report();
    EXPECT_FALSE(opened);
    EXPECT_EQ(prompter.texts(), QStringList{QStringLiteral("請先選取要列印的填表日期")});
}

TEST_F(EventListPrint, AMissingTableIsSaidAndNothingOpens)
{
    cases::eventlist screen(w.folder.path());
    screen.openList(QStringLiteral("C1"), QStringLiteral("甲"), QDate(2025, 5, 1));
    ASSERT_FALSE(screen.selectedId().isEmpty());
    // The folder's own session holds the tables open, and Windows refuses to delete an open file,
    // so everything is closed before the removal. The selection was checked above, so the message
    // that follows stems from the table and not from a missing row.
    w.folder.session.closeAll();
    ASSERT_TRUE(QFile::remove(cases::dataTablePath(w.folder.path(), QStringLiteral("customer"))));
    bool opened = false;
    screen.printDialogOpener = [&](common::PrintOpener &, const QString &) { opened = true; };
    common::ScriptedPrompter prompter;
    screen.Report();
    EXPECT_FALSE(opened);
    // A failed opening must not leave half-opened print data behind in the screen.
    EXPECT_EQ(screen.printData(), nullptr);
    ASSERT_EQ(prompter.texts().size(), 1);
    EXPECT_TRUE(prompter.texts().at(0).contains(QStringLiteral("customer"))) << prompter.texts().at(0).toStdString();
}

// printData() and printCommands() exist while the dialog hook runs and must be null once Report()
// returns. Anything to be checked later is therefore copied into locals inside the hook.
TEST_F(EventListPrint, PreviewsTheSelectedReportAndClosesEverythingAfterwards)
{
    cases::eventlist screen(w.folder.path());
    screen.openList(QStringLiteral("C1"), QStringLiteral("甲"), QDate(2025, 5, 1));
    ASSERT_EQ(screen.selectedId(), QStringLiteral("E1"));
    QString title;
    QStringList previewed;
    screen.printDialogOpener = [&](common::PrintOpener &opener, const QString &t) {
        title = t;
        // A fatal check inside the lambda leaves just the lambda, so Report() and the checks after
        // it still run.
        ASSERT_NE(screen.printData(), nullptr);
        db::Table *work = screen.printData()->printWork();
        ASSERT_NE(work, nullptr);
        EXPECT_EQ(cases::fieldText(*work, QStringLiteral("id")), QStringLiteral("E1"));
        // The customer moved away since: the word stands it on the report's customer again.
        screen.printData()->session().table(QStringLiteral("customer"))->goBottom();
        // The customer cursor now stands on the last customer, C2. Had report_x not positioned it
        // again, the preview would show "B2" and not the expected "A/1".
        opener.report_x(QString::fromLatin1(common::kPreviewWord));
        EXPECT_TRUE(screen.lastPrintStatus().ok());
        previewed = texts(screen.printCommands()->previewed());
    };
    common::ScriptedPrompter prompter;
    screen.Report();
    EXPECT_EQ(title, QStringLiteral("電氣事故報告表"));
    EXPECT_TRUE(previewed.contains(QStringLiteral("A/1")));
    EXPECT_TRUE(previewed.contains(QStringLiteral("服務公司")));
    EXPECT_TRUE(previewed.contains(QStringLiteral("變壓器")));
    EXPECT_EQ(screen.printData(), nullptr);
    EXPECT_EQ(screen.printCommands(), nullptr);
    EXPECT_TRUE(prompter.prompts().isEmpty()) << prompter.texts().join(u'\n').toStdString();
    screen.report_x(QString::fromLatin1(common::kPreviewWord));   // after the dialog: nothing
}

// Sends the report through the normal printing path, but onto a QPrinter that writes a PDF file,
// so neither a printer nor a printer dialog is needed. The document kept by the commands is
// checked for its texts, the file for not being empty.
TEST_F(EventListPrint, PrintsTheReportOnThePrinterChosen)
{
    cases::eventlist screen(w.folder.path());
    screen.openList(QStringLiteral("C1"), QStringLiteral("甲"), QDate(2025, 5, 1));
    const QString file = w.folder.temp() + QStringLiteral("printed.pdf");
    QStringList printed;
    screen.printDialogOpener = [&](common::PrintOpener &opener, const QString &) {
        // The choice has to be replaced before the print word is sent, since the printer is asked
        // for while that word is handled.
        screen.printCommands()->setPrinterChoice([&](QWidget *) {
            auto printer = std::make_unique<QPrinter>();
            printer->setOutputFormat(QPrinter::PdfFormat);
            printer->setOutputFileName(file);
            return printer;
        });
        opener.report_x(QString::fromLatin1(common::kPrintWord));
        EXPECT_EQ(screen.printCommands()->printed().pages.size(), 1);
        printed = texts(screen.printCommands()->printed());
    };
    common::ScriptedPrompter prompter;
    screen.Report();
    EXPECT_TRUE(screen.lastPrintStatus().ok());
    EXPECT_TRUE(printed.contains(QStringLiteral("外殼破裂漏油")));
    EXPECT_TRUE(printed.contains(QStringLiteral("09:30")));
    EXPECT_TRUE(QFileInfo(file).size() > 0);
}

// The designer must open the form found in ReportsDir and preview it with the data of the selected
// report. A copied form in a temporary folder replaces the setting made by SetUp, and TearDown
// resets it.
TEST_F(EventListPrint, ModifyOpensTheFormInTheDesignerOverTheReport)
{
    QTemporaryDir reports;
    ASSERT_TRUE(reports.isValid());
    ASSERT_TRUE(QFile::copy(layoutFile(), reports.filePath(QStringLiteral("events.layout"))));
    frame::properties().ReportsDir = reports.path();
    cases::eventlist screen(w.folder.path());
    screen.openList(QStringLiteral("C1"), QStringLiteral("甲"), QDate(2025, 5, 1));
    QString opened;
    QStringList previewed;
    screen.printDialogOpener = [&](common::PrintOpener &opener, const QString &) {
        // The timer is queued before the word is sent and fires as soon as an event loop runs. It
        // finds the designer by its type, notes path and preview, and closes the window so that
        // the word can finish. If no visible designer is found, the path stays empty and the
        // comparison below fails.
        QTimer::singleShot(0, [&] {
            for (QWidget *widget : QApplication::topLevelWidgets())
                if (auto *d = qobject_cast<designer::DesignerWindow *>(widget); d && d->isVisible()) {
                    opened = d->document()->path();
                    if (d->preview() && d->previewWidget())
                        previewed = texts(d->previewWidget()->document());
                    d->close();
                }
        });
        opener.report_x(QString::fromLatin1(common::kModifyWord));
    };
    common::ScriptedPrompter prompter;
    screen.Report();
    EXPECT_TRUE(screen.lastPrintStatus().ok());
    // Canonical paths are compared because a temporary folder can be reached through a symbolic
    // link, which would make two names of the same file differ.
    EXPECT_EQ(QFileInfo(opened).canonicalFilePath(),
              QFileInfo(reports.filePath(QStringLiteral("events.layout"))).canonicalFilePath());
    EXPECT_TRUE(previewed.contains(QStringLiteral("變壓器")));
    EXPECT_TRUE(previewed.contains(QStringLiteral("服務公司")));
}

// No hook is set here, so the real dialog opens. The flag starts as true and the caption empty, so
// the checks fail if the timer finds no dialog.
TEST_F(EventListPrint, TheSharedDialogOpensAsAWindowOfItsOwn)
{
    cases::eventlist screen(w.folder.path());
    screen.openList(QStringLiteral("C1"), QStringLiteral("甲"), QDate(2025, 5, 1));
    QString caption;
    bool inside = true;
    QTimer::singleShot(0, [&] {
        for (QWidget *widget : QApplication::allWidgets())
            if (auto *d = qobject_cast<common::PrintScreen *>(widget)) {
                caption = d->windowTitle();
                // isAncestorOf() is false for a widget that is a window of its own, even if the
                // screen is its parent. A dialog embedded in the screen or not visible counts as
                // inside.
                inside = screen.isAncestorOf(d) || !d->isVisible();
                EXPECT_NE(screen.printData(), nullptr);
                if (d->isVisible())
                    QTest::keyClick(d, Qt::Key_Escape);
                else
                    d->close();
                // Closing the dialog may delete widgets that are still in the list being walked,
                // so the loop ends here.
                break;
            }
    });
    screen.Report();
    EXPECT_EQ(caption, QStringLiteral("電氣事故報告表 列印"));
    EXPECT_FALSE(inside);
    EXPECT_EQ(screen.printData(), nullptr);
}

// Needs a Ghostscript library and the pdftotext program, and is skipped where either is absent.
// The PDF must lie in the PDF root under the customer's number and place, be announced by one
// message with its native path, and contain the report as readable text.
TEST_F(EventListPrint, PdfIsNamedByCustomerAndPlaceAndHoldsTheReport)
{
    platform::Ghostscript &gs = platform::Ghostscript::shared();
    if (!gs.isAvailable())
        GTEST_SKIP() << "no PDF converter";
    const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (pdftotext.isEmpty())
        GTEST_SKIP() << "pdftotext is not installed";
    frame::properties().GhostScriptExe = gs.libraryPath();
    cases::eventlist screen(w.folder.path());
    screen.openList(QStringLiteral("C1"), QStringLiteral("甲"), QDate(2025, 5, 1));
    screen.printDialogOpener = [&](common::PrintOpener &opener, const QString &) {
        opener.report_x(QString::fromLatin1(common::kPdfWord));
    };
    common::ScriptedPrompter prompter;
    screen.Report();
    ASSERT_TRUE(screen.lastPrintStatus().ok()) << screen.lastPrintStatus().error().toStdString();
    const QString pdf = common::pdfRoot() + QStringLiteral("A／1-甲：廠-電氣事故報告.PDF");
    ASSERT_TRUE(QFile::exists(pdf)) << QDir(common::pdfRoot()).entryList().join(u' ').toStdString();
    ASSERT_EQ(prompter.texts().size(), 1);
    EXPECT_EQ(prompter.texts().at(0), QDir::toNativeSeparators(pdf) + QStringLiteral(" 產生完成!"));
    QProcess p;
    // The lone hyphen sends the text to standard output, where it is read as UTF-8. The -layout
    // option keeps the arrangement of the page.
    p.start(pdftotext, {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    ASSERT_TRUE(p.waitForFinished());
    const QString text = QString::fromUtf8(p.readAllStandardOutput());
    for (const char *e : {"電氣事故報告", "服務公司", "變壓器", "09:30", "14:05", "114/03/04", "甲:廠"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(e))) << e << "\n" << text.toStdString();
}

} // namespace
