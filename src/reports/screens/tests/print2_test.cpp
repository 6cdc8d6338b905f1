/*
 * Drives the print2 dialog from outside, by its buttons and accessors, over a case built in
 * memory, and checks page counts, listing texts, file names, prints and PDFs. A test fills the
 * case and its settings first, then calls open(), which hands the session to a new dialog and
 * counts the pages; later changes to settings need refresh(). Scripted prompts and file printers
 * stand in for the user and the printer. Probe layouts print the report variables as text, so a
 * test can read back what a layout was given, while other tests render the real layouts. The
 * fixture restores the process-wide settings after each test.
 */
#include "authorityfixture.h"

#include "common/commonfunctions.h"
#include "common/grading.h"
#include "common/images.h"
#include "common/lookups.h"
#include "common/pdffolders.h"
#include "common/prompt.h"
#include "common/reportchoice.h"
#include "common/tablehelpers.h"
#include "common/rocdate.h"
#include "common/treehelpers.h"
#include "editor/judgement.h"
#include "expr/expression.h"
#include "frame/globals.h"
#include "platform/ghostscript.h"
#include "report/layout.h"
#include "report/tabledatasource.h"
#include "reports/screens/print2.h"
#include "ui/mireloptiongroup.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using namespace authorityTest;

// The expression registry is shared by the whole process, so the static initializer registers the
// functions at the first call and later fixtures find them already there.
void registerLayoutFunctions()
{
    static const bool once = [] {
        reports::registerAuthorityLayoutFunctions(expr::Registry::global());
        return true;
    }();
    (void)once;
}

// Walks the pages in order and keeps the text primitives that are not empty, so the result follows
// print order and leaves out the other kinds of primitive.
QStringList documentTexts(const report::Document &doc)
{
    QStringList out;
    for (const report::Page &p : doc.pages)
        for (const report::Primitive &q : p.items)
            if (q.kind == report::Primitive::Kind::Text && !q.text.isEmpty())
                out.append(q.text);
    return out;
}

// Gives an empty string when the program is not on the PATH; callers test for that before they
// rely on a page count.
QString tool(const char *name)
{
    return QStandardPaths::findExecutable(QString::fromLatin1(name));
}

// Reads the count from the "Pages:" line of pdfinfo: the six characters of the label are cut off
// and the rest trimmed, so "Pages:   7" gives 7. Without such a line, as when the program did not
// start, the result is -1, which matches no expected count.
int pdfPages(const QString &pdf)
{
    QProcess p;
    p.start(tool("pdfinfo"), {pdf});
    p.waitForFinished(60000);
    for (const QString &line : QString::fromUtf8(p.readAllStandardOutput()).split(u'\n'))
        if (line.startsWith(QStringLiteral("Pages:")))
            return line.mid(6).trimmed().toInt();
    return -1;
}

// A layout of one field a page that prints the report variables the tables read.
void writeProbeLayout(const QString &path)
{
    // Each value stands behind its own label, so a test can look for one variable by its label.
    // Numbers pass through str and alltrim to lose their padding, and the three arrays show their
    // first element alone.
    const QString expr = QStringLiteral(
        "'BP=' + alltrim(str(begin_page)) + ' PG=' + arr_pgct[1] + ' ERR=' + arr_err[1] + ' DOC=' + arr_docs[1]"
        " + ' TD=' + test_date_term + ' REM=' + remark + ' ST=' + p_stamp_chk_co + ' C1=' + customer_l1"
        " + ' C2=' + customer_l2 + ' T1=' + tester_l1 + ' T2=' + tester_l2 + ' SQ=' + alltrim(str(print_sq))"
        " + ' HE=' + iif(have_error, 'Y', 'N') + ' FC=' + dtoc9(fchk_date)");
    QFile f(path);
    // A failing ASSERT leaves just this helper, not the test that called it; the test goes on and
    // fails later for want of the layout.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // A4 landscape is 210 mm high, so the 10 mm margins leave 190 mm. A detail band of 185 mm
    // fills that once, and the next record has to start a new page. The expression is escaped
    // because it sits inside an XML attribute.
    f.write(QStringLiteral(
                "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<layout version=\"1\" units=\"mm\" name=\"probe\">\n"
                " <page paper=\"A4\" orientation=\"landscape\" left=\"10\" top=\"10\" right=\"10\" bottom=\"10\"/>\n"
                " <band type=\"detail\" height=\"185\">\n"
                "  <field x=\"0\" y=\"0\" width=\"270\" height=\"10\" expression=\"%1\"><font family=\"新細明體\" size=\"6\"/></field>\n"
                " </band>\n</layout>\n")
                .arg(expr.toHtmlEscaped())
                .toUtf8());
}

// The probe's text of each printed page.
QStringList probeTexts(const report::Document &doc)
{
    // Relies on the probe expression starting with "BP="; a layout that puts another label first
    // would yield an empty list here.
    QStringList out;
    for (const QString &t : documentTexts(doc))
        if (t.startsWith(QStringLiteral("BP=")))
            out << t;
    return out;
}

// Holds the case, the prompter and the dialog of one test. Items and system settings belong before
// open(), because the page count is taken there.
class Print2Test : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        frame::resetGlobals();
        registerLayoutFunctions();
        frame::properties().ReportsDir = QStringLiteral(RE50_SOURCE_DIR "/layouts/reports/");
        // With no converter set, the PDF buttons start disabled; tests that need them fill the
        // property themselves.
        frame::properties().GhostScriptExe.clear();
        // The root ends in a slash because file names are appended to it directly.
        common::setPdfRoot(dir.filePath(S("pdf")) + u'/');
        QDir().mkpath(dir.filePath(S("pdf")));
        previous = common::setPrompter(&prompter);
        // The first and third nodes share the text 一樓 while P1 and P3 differ. The sort test
        // expects them on separate pages once the order changes, so equal texts alone must not
        // join them.
        c.addNode(S("N1________"), c.root(), S("P1"), S("一樓"));
        c.addNode(S("N2________"), c.root(), S("P2"), S("二樓"));
        c.addNode(S("N3________"), c.root(), S("P3"), S("一樓"));
    }
    void TearDown() override
    {
        // The dialog goes first, while the session, the prompter and the globals it was opened
        // with still exist. The prompter is a member of the fixture, so the former one must be put
        // back before the fixture ends.
        d.reset();
        common::setPrompter(previous);
        common::setPdfRoot(QString());
        frame::resetGlobals();
    }
    // 13 withstand items (3 pages) and 7 closed breakers (2 pages) on the first node.
    void addThreeAndTwoPages()
    {
        // A page of this table takes six items, as the error line test shows with its seventh item
        // on the next page, so 13 items fill 6 + 6 + 1.
        for (int i = 0; i < 13; ++i)
            c.addItem(S("N1________"), 11);
        for (int i = 0; i < 7; ++i)
            c.addItem(S("N1________"), 1, {}, {{S("t_v1_a"), 10.0}});
    }
    // Replaces any dialog opened before. The status is checked with EXPECT because ASSERT can't be
    // used in a function that returns a value; a failed opening is reported and the test runs on.
    reports::print2 &open()
    {
        d = std::make_unique<reports::print2>();
        d->setCase(&c.session, S("CUST000001"));
        const base::Status st = d->openCase();
        EXPECT_TRUE(st.ok()) << st.error().toStdString();
        return *d;
    }
    // Texts of the prompts so far, oldest first. An empty list means that the user was told
    // nothing, which several tests check as a result in its own right.
    QStringList shown() const
    {
        QStringList out;
        for (const common::Prompt &p : prompter.prompts())
            out << p.text;
        return out;
    }
    // Reads the count back from the projects table, so the tests see what was written to the case
    // and not just what the dialog holds.
    double stored(const char *field) { return c.table("projects").value(S(field)).toDouble(); }
    // A reports folder of probe layouts under every table's layout name but those left out.
    void useProbes(const QStringList &leftOut = {})
    {
        // Leaving a name out makes that table's layout impossible to load, which is how a test
        // brings about the failure of one table in a longer run.
        const QString reports = dir.filePath(S("reports"));
        QDir().mkpath(reports);
        for (int kind = 1; kind <= 8; ++kind) {
            const QString name = reports::authorityTable(kind).layout;
            if (!leftOut.contains(name))
                writeProbeLayout(reports + u'/' + name + QStringLiteral(".layout"));
        }
        frame::properties().ReportsDir = reports + u'/';
    }
    // Writes a PDF into the temporary folder, so printing needs no installed printer. The caller
    // takes ownership.
    std::unique_ptr<QPrinter> filePrinter(const QString &name)
    {
        auto p = std::make_unique<QPrinter>();
        p->setOutputFormat(QPrinter::PdfFormat);
        p->setOutputFileName(dir.filePath(name));
        return p;
    }

    QTemporaryDir dir;
    AuthorityCase c;
    common::ScriptedPrompter prompter;
    common::Prompter *previous = nullptr;
    // Declared last, so it is also destroyed first should TearDown not have released it.
    std::unique_ptr<reports::print2> d;
};

// ---- the page count --------------------------------------------------------------------------

struct PageTextCase
{
    const char *name;
    int cover;      // system.prt_rt_cvp
    int listAll;    // system.prt_x_cvp
    const char *pgct;   // joined by "|"
    const char *docs;
};

class PageTexts : public Print2Test, public ::testing::WithParamInterface<PageTextCase>
{
};

TEST_P(PageTexts, FollowTheCoverAndTheListing)
{
    const PageTextCase &p = GetParam();
    c.setSystem("prt_rt_cvp", p.cover);
    c.setSystem("prt_x_cvp", p.listAll);
    addThreeAndTwoPages();
    reports::print2 &dlg = open();
    EXPECT_EQ(dlg.listing().pgct.join(u'|'), S(p.pgct));
    EXPECT_EQ(dlg.listing().docs.join(u'|'), S(p.docs));
    // Every listed table owns a block of six error lines, blank ones included, so table n counted
    // from 0 starts at index 6n.
    EXPECT_EQ(dlg.listing().errors.size(), 6 * dlg.listing().docs.size());
    // The stored counts are the same in all three cases: the cover and the listing option change
    // the texts, not the pages of a table.
    EXPECT_EQ(stored("pages_a"), 3);
    EXPECT_EQ(stored("pages_b"), 2);
    EXPECT_EQ(stored("pages_c"), 0);
}

// The cover setting shifts the numbering by one: A has 3 pages and runs 2-4 instead of 1-3, and B
// with 2 pages follows at 5-6 instead of 4-5. With listAll at 2 the tables without pages are
// listed too, as page 0 with 0 items.
const PageTextCase kPageTexts[] = {
    {"with_cover", 1, 1, "頁次:2-4  序:13|頁次:5-6  序:7", "(一)A表：高壓直流耐壓絕緣檢測記錄表|(二)B表：高壓斷路器檢測記錄表"},
    {"without_cover", 0, 1, "頁次:1-3  序:13|頁次:4-5  序:7", "(一)A表：高壓直流耐壓絕緣檢測記錄表|(二)B表：高壓斷路器檢測記錄表"},
    {"all_listed", 0, 2, "頁次:1-3  序:13|頁次:4-5  序:7|頁次:0  序:0|頁次:0  序:0|頁次:0  序:0|頁次:0  序:0",
     "(一)A表：高壓直流耐壓絕緣檢測記錄表|(二)B表：高壓斷路器檢測記錄表|"
     "(三)C表：高壓變壓器、比壓器、比流器、避雷器、電容器檢測記錄表|(四)D表：高壓保護電驛檢測記錄表|"
     "(五)E表：低壓設備檢測記錄表|(六)F表：高低壓設備熱顯影檢測記錄表"},
};

INSTANTIATE_TEST_SUITE_P(Count, PageTexts, ::testing::ValuesIn(kPageTexts),
                         [](const ::testing::TestParamInfo<PageTextCase> &info) { return std::string(info.param.name); });

// A single page is written as "1", not as the range "1-1".
TEST_F(Print2Test, OneTablePageShowsItsSinglePage)
{
    c.addItem(S("N1________"), 7);
    reports::print2 &dlg = open();
    EXPECT_EQ(dlg.listing().pgct, QStringList{S("頁次:1  序:1")});
}

TEST_F(Print2Test, OptionsFollowThePagesAndTheCoverSetting)
{
    addThreeAndTwoPages();
    reports::print2 &dlg = open();
    // Button i belongs to option i + 1. The summary, A and B are on; C to F have no pages, and the
    // cover, the last button, waits for its system setting.
    const QList<bool> expected{true, true, true, false, false, false, false, false};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(dlg.rptType()->button(i)->isEnabled(), expected.at(i)) << i;
    EXPECT_EQ(dlg.rptType()->value(), 1);
    EXPECT_FALSE(dlg.singlePdfButton()->isEnabled()) << "no converter";
    EXPECT_FALSE(dlg.mergedPdfButton()->isEnabled());
    c.setSystem("prt_rt_cvp", 1);
    // The path is made up, yet the buttons are expected to come on: their state depends on the
    // setting being filled, not on loading the library.
    frame::properties().GhostScriptExe = S("/somewhere/libgs.so");
    // Both settings changed after the opening, so the dialog has to read them again.
    dlg.refresh();
    EXPECT_TRUE(dlg.rptType()->button(7)->isEnabled());
    EXPECT_TRUE(dlg.singlePdfButton()->isEnabled());
    EXPECT_TRUE(dlg.mergedPdfButton()->isEnabled());
}

TEST_F(Print2Test, ErrorLinesNameGradePageAndSequence)
{
    c.setSystem("prt_rt_cvp", 1);
    c.addItem(S("N1________"), 11);
    // Two results of one item are bad, but the item gets one line, and that line carries the B of
    // r_result rather than the D of s_result.
    c.addItem(S("N1________"), 11, {}, {{S("r_result"), S("B")}, {S("s_result"), S("D")}});   // one line only
    // These take sequences 3 to 10. With the B line of item 2 the block of six is full after
    // sequence 7, so 8 to 10 are not listed.
    for (int i = 0; i < 8; ++i)
        c.addItem(S("N1________"), 11, {}, {{S("t_result"), S("I")}});
    // a breaker tested open whose lower section is bad
    c.addItem(S("N1________"), 1, {}, {{S("t_v2_r"), 12.0}, {S("w_result"), S("B")}});
    reports::print2 &dlg = open();
    const QStringList a = dlg.listing().errors.mid(0, 6);
    EXPECT_EQ(a, (QStringList{S("B頁:2,序:2"), S("I頁:2,序:3"), S("I頁:2,序:4"), S("I頁:2,序:5"), S("I頁:2,序:6"),
                              S("I頁:3,序:7")}))
        << "the first six lines only";
    // Index 6 opens the second table's block. The ten items of A fill pages 2 and 3 behind the
    // cover, so the breaker stands on page 4.
    EXPECT_EQ(dlg.listing().errors.at(6), S("B頁:4,序:1")) << "the lower section reports under its breaker";
    EXPECT_EQ(dlg.listing().errors.at(7), QString());
}

TEST_F(Print2Test, SortChangeCountsAgain)
{
    c.addItem(S("N1________"), 11);
    c.addItem(S("N2________"), 11);
    c.addItem(S("N3________"), 11);
    reports::print2 &dlg = open();
    // Three items on three nodes share one page at first; the other sort order gives each its own
    // page, which moves the listing to 1-3.
    EXPECT_EQ(dlg.pages(reports::kTableA), 1);
    dlg.sortType()->button(1)->click();
    EXPECT_EQ(dlg.pages(reports::kTableA), 3);
    EXPECT_EQ(stored("pages_a"), 3);
    EXPECT_EQ(dlg.listing().pgct, QStringList{S("頁次:1-3  序:3")});
    dlg.resultIsGood()->click();
    EXPECT_EQ(dlg.pages(reports::kTableA), 3) << "the good-results option does not count again";
}

// ---- begin_page ------------------------------------------------------------------------------

struct BeginCase
{
    const char *name;
    int kind;
    int cover;
    int expected;
};

class BeginPage : public Print2Test, public ::testing::WithParamInterface<BeginCase>
{
};

TEST_P(BeginPage, OfASingleTable)
{
    c.setSystem("prt_rt_cvp", GetParam().cover);
    addThreeAndTwoPages();
    // Gives C a page of its own, so that the later tables have a third count to add up.
    c.addItem(S("N1________"), 7);
    reports::print2 &dlg = open();
    EXPECT_EQ(dlg.beginPageFor(GetParam().kind), GetParam().expected);
}

// begin_page counts the pages ahead of a table. With the cover setting on, A starts from 1, B from
// 1 + 3 = 4, C from 4 + 2 = 6 and F from 6 + 1 = 7. The cover printed alone also gets 7, the sum
// over all tables, while the summary gets 1. Without the setting B starts from 3.
const BeginCase kBegins[] = {
    {"summary", reports::kSummaryTable, 1, 1},
    {"a_with_cover", reports::kTableA, 1, 1},
    {"b_with_cover", reports::kTableB, 1, 4},
    {"c_with_cover", reports::kTableC, 1, 6},
    {"f_with_cover", reports::kTableF, 1, 7},
    {"cover_alone", reports::kCoverTable, 1, 7},
    {"b_without_cover", reports::kTableB, 0, 3},
};

INSTANTIATE_TEST_SUITE_P(Tables, BeginPage, ::testing::ValuesIn(kBegins),
                         [](const ::testing::TestParamInfo<BeginCase> &info) { return std::string(info.param.name); });

// ---- the actions ---------------------------------------------------------------------------

TEST_F(Print2Test, PrintHandsTheLayoutItsVariables)
{
    c.setSystem("prt_rt_cvp", 1);
    // The name has nine characters, and the layout gets it in two lines: the first seven in
    // tester_l1 and the remaining two in tester_l2.
    EXPECT_TRUE(c.table("projects").setValues({{S("prt_s_x"), 1}, {S("tester"), S("王小明王小明王小明")}}));
    addThreeAndTwoPages();
    useProbes();
    reports::print2 &dlg = open();
    dlg.setPrinterChoice([&](QWidget *) { return filePrinter(S("b.pdf")); });
    dlg.rptType()->setValue(reports::kTableB);
    dlg.printButton()->click();
    ASSERT_NE(dlg.lastCommands(), nullptr);
    const QStringList pages = probeTexts(dlg.lastCommands()->printed());
    ASSERT_EQ(pages.size(), 2);
    const QString t = pages.first();
    // BP is the start of table B, but PG shows the range of table A, because the arrays describe
    // the whole listing and the probe prints their first element.
    EXPECT_TRUE(t.startsWith(S("BP=4 PG=頁次:2-4  序:13 ERR= DOC=(一)A表：高壓直流耐壓絕緣檢測記錄表 TD=2025/03/04 REM= ST=/stamps/chk.png C1=")))
        << t.toStdString();
    // FC is the date in the ROC calendar: 2025 - 1911 = 114.
    EXPECT_TRUE(t.contains(S(" T1=王小明王小明王 T2=小明 SQ=1 HE=N FC=114/03/04"))) << t.toStdString();
    EXPECT_FALSE(common::programGlobals().contains(S("begin_page"))) << "released after the action";
    EXPECT_EQ(c.session.table(S("PrintWork")), nullptr) << "closed after the action";
    EXPECT_TRUE(shown().isEmpty()) << shown().join(u'\n').toStdString();
}

TEST_F(Print2Test, GoodResultsEmptyTheErrorLinesHandedToTheLayouts)
{
    c.addItem(S("N1________"), 11, {}, {{S("r_result"), S("B")}});
    useProbes();
    reports::print2 &dlg = open();
    dlg.setPrinterChoice([&](QWidget *) { return filePrinter(S("x.pdf")); });
    dlg.printButton()->click();
    EXPECT_TRUE(probeTexts(dlg.lastCommands()->printed()).value(0).contains(S("ERR=B頁:1,序:1 ")));
    EXPECT_TRUE(probeTexts(dlg.lastCommands()->printed()).value(0).contains(S("HE=Y")));
    dlg.resultIsGood()->click();
    dlg.printButton()->click();
    // The space after "ERR=" belongs to the next label, so finding it directly there proves that
    // the value is empty.
    EXPECT_TRUE(probeTexts(dlg.lastCommands()->printed()).value(0).contains(S("ERR= ")));
    EXPECT_TRUE(probeTexts(dlg.lastCommands()->printed()).value(0).contains(S("HE=N")));
}

TEST_F(Print2Test, PrintAllGoesThroughTheEnabledTablesInOrder)
{
    c.setSystem("prt_rt_cvp", 1);
    addThreeAndTwoPages();
    useProbes();
    reports::print2 &dlg = open();
    dlg.rptType()->setValue(reports::kTableB);   // the choice does not matter
    int asked = 0;
    // Returning null plays a user who cancels the printer choice; the second run gets a file. A
    // cancelled run must leave no printed tables and show no message.
    dlg.setPrinterChoice([&](QWidget *) -> std::unique_ptr<QPrinter> {
        if (++asked == 1)
            return nullptr;
        return filePrinter(S("all.pdf"));
    });
    dlg.printAllButton()->click();
    EXPECT_TRUE(dlg.printedTables().isEmpty());
    EXPECT_TRUE(shown().isEmpty()) << "no printer: nothing said";
    dlg.printAllButton()->click();
    QList<int> kinds, begins;
    for (const auto &p : dlg.printedTables()) {
        kinds << p.kind;
        begins << p.beginPage;
    }
    // C to F have no pages and are passed over. The cover comes first here and starts from 1,
    // unlike the cover printed alone, which starts from the total.
    EXPECT_EQ(kinds, (QList<int>{reports::kCoverTable, reports::kSummaryTable, reports::kTableA, reports::kTableB}));
    EXPECT_EQ(begins, (QList<int>{1, 1, 1, 4}));
    ASSERT_EQ(dlg.printedTables().size(), 4);
    EXPECT_TRUE(probeTexts(dlg.printedTables().at(3).document).value(0).startsWith(S("BP=4 ")));
    EXPECT_EQ(shown(), QStringList{S("列印完成!")});
    ASSERT_TRUE(QFile::exists(dir.filePath(S("all.pdf"))));
    if (!tool("pdfinfo").isEmpty()) {
        EXPECT_EQ(pdfPages(dir.filePath(S("all.pdf"))), 1 + 1 + 3 + 2) << "one job: the cover, table 1, A and B";
    }
}

TEST_F(Print2Test, EscStopsPrintAllBeforeTheNextTable)
{
    addThreeAndTwoPages();
    useProbes();
    reports::print2 &dlg = open();
    dlg.setPrinterChoice([&](QWidget *) {
        // The key is posted, not sent, so it waits in the queue until the run handles events,
        // after the printer is chosen and before the first table. Qt deletes the posted event.
        QCoreApplication::postEvent(&dlg, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
        return filePrinter(S("esc.pdf"));
    });
    dlg.printAllButton()->click();
    EXPECT_TRUE(dlg.printedTables().isEmpty());
    EXPECT_EQ(shown(), QStringList{S("使用者中斷列印!")});
}

// ---- PDF names -------------------------------------------------------------------------------

struct NameCase
{
    const char *name;
    const char *custNo;
    const char *place;
    const char *unitTpc;
    const char *unitMgr;
    const char *folder;
    const char *single;
    const char *letter;
    const char *merged;
};

class PdfNames : public Print2Test, public ::testing::WithParamInterface<NameCase>
{
};

TEST_P(PdfNames, FromTheCustomerAndTheCase)
{
    const NameCase &n = GetParam();
    EXPECT_TRUE(c.table("customer").setValues({{S("cust_no"), S(n.custNo)}, {S("place"), S(n.place)},
                                               {S("unit_tpc"), S(n.unitTpc)}, {S("unit_mgr"), S(n.unitMgr)}}));
    reports::print2 &dlg = open();
    EXPECT_EQ(dlg.singlePdfFolder(), S(n.folder));
    EXPECT_EQ(dlg.singlePdfName(reports::kTableC), S(n.single));
    EXPECT_EQ(dlg.letterFolder(), S(n.letter));
    EXPECT_EQ(dlg.mergedBaseName(), S(n.merged));
}

// The folder date is the ROC year with month and day, 2025/03/04 as 1140304. Blank parts stay
// blank in the folder of single PDFs but become "_" in the file names and the letter folder.
// Characters a path can't hold turn into their full-width forms, as "A/1" into "A／1"; dots are
// kept.
const NameCase kNames[] = {
    {"usual", "A001", "台北大樓", "台北區處", "經濟部", "台北區處.經濟部.1140304/",
     "114001.A001.台北大樓-台電及建設廳試驗表(C).pdf", "台北區處.經濟部.1140304", "114001.A001.台北大樓-台電及建設廳試驗表"},
    {"blank_parts", "", "", "", "", "..1140304/", "114001._._-台電及建設廳試驗表(C).pdf", "_._.1140304",
     "114001._._-台電及建設廳試驗表"},
    {"odd_characters", "A/1", "B:2", "x\\..", "..", "x＼......1140304/",
     "114001.A／1.B：2-台電及建設廳試驗表(C).pdf", "x＼......1140304", "114001.A／1.B：2-台電及建設廳試驗表"},
};

INSTANTIATE_TEST_SUITE_P(Names, PdfNames, ::testing::ValuesIn(kNames),
                         [](const ::testing::TestParamInfo<NameCase> &info) { return std::string(info.param.name); });

// ---- PDF files ---------------------------------------------------------------------------------

class Print2Pdf : public Print2Test
{
protected:
    void SetUp() override
    {
        // The base set-up comes first because it clears the converter property filled below. A
        // skip leaves SetUp and the test body does not run, but TearDown still does.
        Print2Test::SetUp();
        platform::Ghostscript &gs = platform::Ghostscript::shared();
        if (!gs.isAvailable())
            GTEST_SKIP() << "no PDF converter on this machine";
        if (tool("pdfinfo").isEmpty())
            GTEST_SKIP() << "poppler tools are not installed";
        frame::properties().GhostScriptExe = gs.libraryPath();
        common::setHelperFolders(dir.path() + u'/', dir.path() + u'/');
    }
    void TearDown() override
    {
        common::setHelperFolders(QString(), QString());
        Print2Test::TearDown();
    }
    // Takes a path relative to the PDF root that the base fixture set.
    QString pdf(const QString &rel) const { return dir.filePath(S("pdf/") + rel); }
};

TEST_F(Print2Pdf, MergedRunWithAFailedTableMakesNoMergedFile)
{
    c.setSystem("prt_rt_cvp", 1);
    addThreeAndTwoPages();
    // Table B has no layout, so its PDF fails in the middle of the run. The tables around it must
    // still be made and stay in the work folder, but no merged file may appear.
    useProbes({S("xb")});
    reports::print2 &dlg = open();
    dlg.mergedPdfButton()->click();
    const QString work = pdf(S("台北區處.經濟部.1140304/114001.A001.台北市中山區某某大樓-台電及建設廳試驗表/"));
    ASSERT_EQ(shown().size(), 1);
    EXPECT_TRUE(shown().first().startsWith(S("下列檔案無法產生：\n"))) << shown().first().toStdString();
    EXPECT_TRUE(shown().first().contains(QDir::toNativeSeparators(work + S("B表.PDF")))) << shown().first().toStdString();
    EXPECT_TRUE(QFile::exists(work + S("A表.PDF")));
    EXPECT_TRUE(QFile::exists(work + S("0 定期檢驗記錄表封面.PDF")));
    EXPECT_FALSE(QFile::exists(pdf(S("台北區處.經濟部.1140304/114001.A001.台北市中山區某某大樓-台電及建設廳試驗表.pdf"))));
}

TEST_F(Print2Pdf, MergedRunJoinsEveryTableAndKeepsOtherFiles)
{
    c.setSystem("prt_rt_cvp", 1);
    addThreeAndTwoPages();
    reports::print2 &dlg = open();
    const QString work = pdf(S("台北區處.經濟部.1140304/114001.A001.台北市中山區某某大樓-台電及建設廳試驗表/"));
    // The work folder exists beforehand with a foreign file in it. After the merge the run may
    // remove the table PDFs it made, but neither that file nor the folder.
    QDir().mkpath(work);
    QFile mine(work + S("mine.txt"));
    ASSERT_TRUE(mine.open(QIODevice::WriteOnly));
    mine.write("kept");
    mine.close();
    dlg.mergedPdfButton()->click();
    const QString merged = pdf(S("台北區處.經濟部.1140304/114001.A001.台北市中山區某某大樓-台電及建設廳試驗表.pdf"));
    ASSERT_EQ(shown(), QStringList{QDir::toNativeSeparators(merged) + S(" 檔案產生完成")});
    // Table A gives 3 pages, B gives 2, and table 1 and the cover one each, 7 in all.
    EXPECT_EQ(pdfPages(merged), 3 + 2 + 1 + 1) << "the stored counts, table 1 and the cover";
    EXPECT_TRUE(QFile::exists(pdf(S("客戶/A001.台北市中山區某某大樓/114001.A001.台北市中山區某某大樓-台電及建設廳試驗表.pdf"))));
    EXPECT_TRUE(QFile::exists(work + S("mine.txt"))) << "a folder of the user's keeps its own files";
    EXPECT_FALSE(QFile::exists(work + S("A表.PDF")));
}

TEST_F(Print2Pdf, SinglePdfGoesIntoTheUnitFolderAndTheCustomerCopy)
{
    addThreeAndTwoPages();
    reports::print2 &dlg = open();
    dlg.rptType()->setValue(reports::kTableA);
    dlg.singlePdfButton()->click();
    // The name ends in the letter of the chosen table, here (A), and a copy under the same name
    // goes to the customer's folder.
    const QString made = pdf(S("台北區處.經濟部.1140304/114001.A001.台北市中山區某某大樓-台電及建設廳試驗表(A).pdf"));
    ASSERT_EQ(shown(), QStringList{QDir::toNativeSeparators(made) + S(" 檔案產生完成")});
    EXPECT_EQ(pdfPages(made), 3);
    EXPECT_TRUE(QFile::exists(pdf(S("客戶/A001.台北市中山區某某大樓/114001.A001.台北市中山區某某大樓-台電及建設廳試驗表(A).pdf"))));
}

// ---- the layouts ----------------------------------------------------------------------------

struct LayoutCase
{
    const char *name;
    int kind;
};

class AuthorityLayouts : public Print2Test, public ::testing::WithParamInterface<LayoutCase>
{
};

TEST_P(AuthorityLayouts, PrintEmptySlotsAndMissingVariablesWithoutFailures)
{
    c.addItem(S("N1________"), 11);
    c.addItem(S("N1________"), 1, {}, {{S("t_v2_r"), 12.0}});
    c.addItem(S("N1________"), 7);
    c.addItem(S("N1________"), 6);
    c.addItem(S("N1________"), 14);
    c.addItem(S("N1________"), 23);
    // The table is built without the dialog here, so the items have to be numbered by hand first.
    c.numberItems();
    reports::AuthorityOptions o;
    o.kind = GetParam().kind;
    o.custId = S("CUST000001");
    auto built = reports::buildAuthorityTable(c.session, o);
    ASSERT_TRUE(built.ok()) << built.error().toStdString();
    report::Layout layout;
    QString error;
    ASSERT_TRUE(report::Layout::load(frame::properties().ReportsDir + built.value().layout + S(".layout"), &layout, &error))
        << error.toStdString();
    int titles = 0;
    for (const report::Band &b : layout.bands)
        for (const report::ReportObject &obj : b.objects) {
            titles += obj.title ? 1 : 0;
            // Sizes are in millimetres; the 0.01 absorbs rounding in the sums.
            EXPECT_LE(obj.rect.right(), layout.page.printableWidth() + 0.01) << obj.expression.toStdString();
        }
    EXPECT_EQ(titles, 1);
    common::setTreeSession(&c.session);
    report::TableDataSource data(c.session, S("PrintWork"));
    data.first();
    // An empty set of globals leaves every report variable undefined. The layouts must cope
    // without a warning.
    report::Globals none;
    report::RenderOptions options;
    options.globals = &none;
    const report::RenderResult r = report::render(layout, data, options);
    // Cleared before the assertions: a failing ASSERT returns at once and would leave the global
    // pointer on a session that ends with this test.
    common::setTreeSession(nullptr);
    ASSERT_TRUE(r.ok()) << r.message.toStdString();
    EXPECT_TRUE(r.warnings.isEmpty()) << r.warnings.join(u'\n').toStdString();
    // A table without pages still renders one empty page, hence at least 1.
    EXPECT_EQ(r.pageCount, std::max(1, built.value().pages));
}

const LayoutCase kLayouts[] = {
    {"x", reports::kSummaryTable}, {"xa", reports::kTableA}, {"xb", reports::kTableB}, {"xc", reports::kTableC},
    {"xd", reports::kTableD},      {"xe", reports::kTableE}, {"xf", reports::kTableF}, {"r_cv0", reports::kCoverTable},
};

INSTANTIATE_TEST_SUITE_P(Shipped, AuthorityLayouts, ::testing::ValuesIn(kLayouts),
                         [](const ::testing::TestParamInfo<LayoutCase> &info) { return std::string(info.param.name); });

} // namespace

namespace {

TEST_F(Print2Test, TheDetailCursorsFollowTheItemsAgainAfterwards)
{
    addThreeAndTwoPages();
    const QString transformer = c.addItem(S("N1________"), 7, {}, {{S("tr_kva"), S("500KVA")}});
    useProbes();
    reports::print2 &dlg = open();
    dlg.setPrinterChoice([&](QWidget *) { return filePrinter(S("after.pdf")); });
    dlg.rptType()->setValue(reports::kTableC);
    dlg.printButton()->click();
    db::Table &m = c.table("T_MAIN");
    // Printing works through the detail cursors, so afterwards each must again have T_MAIN as its
    // relation parent, or the editor would show details of the wrong item.
    for (const QString &name : cases::detailCursorNames())
        EXPECT_EQ(c.table(name.toLatin1().constData()).relationParent(), &m) << name.toStdString();
    // Moves the master by hand to the transformer. If nothing matches, the loop ends at the end of
    // the table and the ASSERT below stops the test before the detail is read.
    for (bool on = m.goTop(); on && !m.eof(); on = m.skip())
        if (m.value(S("eq_id")).toString().trimmed() == transformer)
            break;
    ASSERT_FALSE(m.eof());
    // No seek is made in T_TR: reading 500KVA here shows that moving the master alone has
    // positioned the detail.
    db::Table &tr = c.table("T_TR");
    ASSERT_FALSE(tr.eof());
    EXPECT_EQ(tr.value(S("tr_kva")).toString().trimmed(), S("500KVA"));
}

} // namespace
