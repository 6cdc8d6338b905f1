/*
 * Drives the estimate print dialog se_print against a small in-memory estimate and a private
 * temporary folder, without showing a window. A test builds the estimate first, then opens the
 * dialog, sets its widgets or a designer callback, and calls output(), modify() or
 * saveAsDefault(). Results are read back from the header row in the editor's session, the files
 * written, the recorded prompt texts and the needreset flag. The folder settings are process-wide,
 * so the fixture resets them and points them into the temporary folder before the test body runs.
 */
#include "estimating/screens/seprint.h"

#include "../../tests/estimatefixture.h"

#include "catalog/catalog.h"
#include "common/images.h"
#include "common/pdffolders.h"
#include "common/prompt.h"
#include "db/big5.h"
#include "db/copy.h"
#include "db/session.h"
#include "db/table.h"
#include "estimating/printtexts.h"
#include "frame/globals.h"
#include "platform/ghostscript.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QFile>
#include <QLineEdit>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>

namespace estimating {
namespace {

using testing::EstimateFixture;

// The tests work on a copy of this layout, because one of them changes the file's modification
// time and the source tree must stay untouched.
const QString kShipped = QStringLiteral(RE50_SOURCE_DIR "/layouts/se/報價單.layout");

// Stands in for the estimate editor. The dialog reaches the estimate through workArea(), and
// setUpdated() keeps the last value passed so a test can see that opening marked the estimate as
// changed.
class FakeEditor final : public SePrintEditor
{
public:
    db::DataSession &workArea() override { return fx.session; }
    QString caption() const override { return captionText; }
    void setUpdated(bool changed) override { updated = changed; }
    QString customerId() const override { return customer; }

    EstimateFixture fx;
    // Output names come from this caption: the folder and extension are dropped, so /x/Q0001.BOM
    // gives Q0001.TXT, Q0001.XLS, Q0001.DBF or Q0001.PDF.
    QString captionText = QStringLiteral("/x/Q0001.BOM");
    // Empty unless a test sets it; the customer test matches it against cust_id in the customer
    // table.
    QString customer;
    bool updated = false;
};

// /usr/bin/python3 running script with the arguments; its standard output, or nullopt when the
// interpreter or a module is missing.
std::optional<QString> python(const QString &script, const QStringList &args)
{
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), QStringList{QStringLiteral("-c"), script} + args);
    // Waits at most 60 seconds. An exception inside the script also ends with a non-zero exit
    // code, so it gives nullopt just as a missing module does.
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return std::nullopt;
    return QString::fromUtf8(p.readAllStandardOutput());
}

class SePrintTest : public ::testing::Test
{
protected:
    // A fatal assertion in here makes GoogleTest skip the test body, so the tests can rely on the
    // folders, the layout copy and the se row being there.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        frame::resetGlobals();
        frame::resetProperties();
        // These settings end with a slash because file names are appended to them directly.
        // TablesDir is set but not created here; writeTable makes it when a test needs data
        // tables.
        frame::properties().SeDir = dir.path() + QStringLiteral("/SE/");
        frame::properties().XlsDir = dir.path() + QStringLiteral("/xls/");
        frame::properties().TablesDir = dir.path() + QStringLiteral("/data/");
        QDir().mkpath(frame::properties().SeDir);
        QDir().mkpath(frame::properties().XlsDir);
        layout = frame::properties().SeDir + QStringLiteral("報價單.layout");
        ASSERT_TRUE(QFile::copy(kShipped, layout));
        // QFile::copy carries the permissions over, so a read-only source would give a read-only
        // copy; the designer test has to open the copy for writing.
        QFile::setPermissions(layout, QFile::ReadOwner | QFile::WriteOwner);
        const catalog::Catalog &cat = catalog::Catalog::instance();
        // The settings table lives in the editor's session, where the dialog can reach it through
        // workArea(). Its single row supplies the default layout name and later receives what
        // saveAsDefault() stores.
        se = editor.fx.session.createCursor(QStringLiteral("se"), cat.table(QStringLiteral("se"))->structure());
        ASSERT_NE(se, nullptr);
        ASSERT_TRUE(se->appendValues({{QStringLiteral("reportform"), db::Value(QStringLiteral("報價單"))}}));
    }

    void build(const QString &header)
    {
        // The header text must not end in a newline, since the raw string begins with one. The
        // amounts add up: 2 × 50 + 1 × 200 = 300 for the folder, plus 200 for the labour item,
        // makes the 500 the tests put in the header.
        ASSERT_TRUE(editor.fx.build(header + QStringLiteral(R"(
F "配電盤" itemno_c=壹 qty=1 amount=300 cost=0
  I "電纜" itemno_c=1 unit=M qty=2 oprice=50 amount=100 cost=40
  I "開關" itemno_c=2 unit=只 qty=1 oprice=200 amount=200 cost=150 remark=備用
I "工資" itemno_c=貳 unit=式 qty=1 oprice=200 amount=200
)")).ok());
    }

    // Call this after build() and after any direct change to the header row, because opening
    // already corrects header values and fills the widgets. The dialog keeps a pointer to the
    // editor, so it must not outlive the fixture.
    std::unique_ptr<se_print> open()
    {
        auto d = std::make_unique<se_print>(&editor);
        // The callback reads printTo when it is called, not when the dialog opens, so a test can
        // switch from a cancelled choice to a PDF file halfway through. An empty printTo stands
        // for cancelling.
        d->setPrinterChoice([this](QWidget *) -> std::unique_ptr<QPrinter> {
            if (printTo.isEmpty())
                return nullptr;
            auto p = std::make_unique<QPrinter>();
            p->setOutputFormat(QPrinter::PdfFormat);
            p->setOutputFileName(printTo);
            return p;
        });
        return d;
    }

    int head(const char *field)
    {
        // Moves to the first row before reading, since the dialog may have left the table
        // elsewhere. The value is cut to a whole number.
        editor.fx.base->goTop();
        return int(editor.fx.base->value(QLatin1String(field)).toDouble());
    }
    QString headText(const char *field)
    {
        editor.fx.base->goTop();
        // Character fields may come back padded with blanks, hence the trim before comparing.
        return editor.fx.base->value(QLatin1String(field)).toString().trimmed();
    }

    QTemporaryDir dir;
    QString layout;
    FakeEditor editor;
    // Set in SetUp and not deleted here; it points at a table created in the editor's session.
    db::Table *se = nullptr;
    QString printTo;
    // Not handed to the dialog, yet it receives the dialog's messages, so it has to exist before
    // output() or saveAsDefault() runs. Tests look at the last text.
    common::ScriptedPrompter prompts;
};

TEST_F(SePrintTest, OpeningCorrectsTheHeaderAndFillsTheLayout)
{
    // Zeros and a too small p_cols are put in on purpose: opening must turn p_level 0 into 3,
    // p_b_page 0 into 1, p_cols 5 into 40 and both placements 0 into 4.
    build(QStringLiteral("header amount=500 p_level=0 p_sum_loc=0 p_sum_loc2=0 p_b_page=0 p_cols=5 notitle=壹,一,1,A,a"));
    auto d = open();
    EXPECT_EQ(head("p_level"), 3);
    EXPECT_EQ(head("p_b_page"), 1);
    EXPECT_EQ(head("p_cols"), 40);
    EXPECT_EQ(head("p_sum_loc2"), 4);
    EXPECT_EQ(head("p_sum_loc"), 4);
    EXPECT_EQ(d->p_sum_loc2->currentIndex(), -1); // 4 is none of the choices
    // The five notitle labels take entries 1 to 5, after the first entry; entry 6 stays blank. The
    // index is the level less one, so level 3 selects index 2.
    EXPECT_EQ(d->p_level->count(), 7);
    EXPECT_EQ(d->p_level->itemText(1), QStringLiteral("壹"));
    EXPECT_EQ(d->p_level->itemText(6), QString());
    EXPECT_EQ(d->p_level->currentIndex(), 2);
    EXPECT_EQ(d->OutType->currentText(), QStringLiteral("印表機"));
    // The header built above names no layout, and the se row holds just 報價單; the result is the
    // full path in SeDir with the extension added.
    EXPECT_EQ(headText("reportform"), layout);
    EXPECT_EQ(d->ReportForm->text(), layout);
    EXPECT_TRUE(editor.updated);
    EXPECT_EQ(d->realpages->text(), QStringLiteral("0"));
    EXPECT_EQ(d->windowTitle(), QStringLiteral("列印"));
    EXPECT_FALSE(d->minMaxButtons());
}

TEST_F(SePrintTest, EnablingFollowsLayoutOutputAndPlacement)
{
    build(QStringLiteral("header amount=500 p_level=2 p_sum_loc=1 p_sum_loc2=2 p_nosprow=2 p_nosprow2=0"));
    editor.fx.base->goTop();
    // A path to a file that does not exist, set before opening, so the dialog starts with its
    // layout-dependent buttons disabled.
    ASSERT_TRUE(editor.fx.base->setValue(QStringLiteral("reportform"), db::Value(dir.filePath(QStringLiteral("none.layout")))));
    auto d = open();
    EXPECT_FALSE(d->BtnPreview->isEnabled());
    EXPECT_FALSE(d->BtnModify->isEnabled());
    EXPECT_FALSE(d->BtnPrint->isEnabled());
    // Index 3 is the Excel output, which needs no layout, so printing becomes possible although
    // the layout file is still missing.
    d->OutType->setCurrentIndex(3);
    EXPECT_TRUE(d->BtnPrint->isEnabled());
    // 頁尾 forces 換頁 and locks the spacing; 緊跟 frees it and turns 0 into 沒間隔.
    EXPECT_FALSE(d->p_NoSpRow->isEnabled());
    EXPECT_EQ(d->p_NoSpRow->currentText(), QStringLiteral("換頁"));
    // The stored 2 is overwritten with 4, not merely hidden by the locked combo box, so header and
    // screen agree.
    EXPECT_EQ(head("p_nosprow"), 4);
    EXPECT_TRUE(d->p_NoSpRow2->isEnabled());
    EXPECT_EQ(head("p_nosprow2"), 1);
    EXPECT_TRUE(d->p_sum_loc->isVisibleTo(d.get()));
    EXPECT_FALSE(d->p_tot_loc->isVisibleTo(d.get()));
    EXPECT_EQ(head("p_od_type"), 1);
    EXPECT_FALSE(d->p_od_type->isEnabled());
    // One level: the closing total's placement instead.
    d->needreset = false;
    d->p_level->setCurrentIndex(0);
    // Qt emits activated() for a user's choice but not for setCurrentIndex(), so the test sends it
    // to run the dialog's handler.
    emit d->p_level->activated(0);
    EXPECT_EQ(head("p_level"), 1);
    EXPECT_TRUE(d->needreset);
    EXPECT_FALSE(d->p_sum_loc->isVisibleTo(d.get()));
    EXPECT_TRUE(d->p_tot_loc->isVisibleTo(d.get()));
    EXPECT_EQ(head("p_od_type"), 0);
    // Typing an existing layout enables everything.
    d->ReportForm->setText(layout);
    // setText() clears the modified flag, so it is set again before editingFinished() to make the
    // change look typed.
    d->ReportForm->setModified(true);
    emit d->ReportForm->editingFinished();
    d->OutType->setCurrentIndex(0);
    EXPECT_TRUE(d->BtnPreview->isEnabled());
    EXPECT_TRUE(d->BtnPrint->isEnabled());
    EXPECT_EQ(headText("reportform"), layout);
}

TEST_F(SePrintTest, TextWorkbookAndDbaseFilesWithTheirMessages)
{
    build(QStringLiteral("header amount=500 p_level=1 p_sum_loc=2 p_sum_loc2=2 p_nosprow2=1 p_no=Q-7"));
    auto d = open();
    const QString xls = frame::properties().XlsDir;

    d->OutType->setCurrentIndex(1);
    ASSERT_TRUE(d->output().ok());
    // The caption's base name goes into XlsDir; the /x/ folder of the caption plays no part.
    EXPECT_EQ(d->lastOutput(), xls + QStringLiteral("Q0001.TXT"));
    QFile text(d->lastOutput());
    ASSERT_TRUE(text.open(QIODevice::ReadOnly));
    const QByteArray bytes = text.readAll();
    // The text file holds Big5 bytes, so the expected heading is converted before searching the
    // raw data.
    EXPECT_TRUE(bytes.contains(db::toBig5(QStringLiteral("總  計"))));
    EXPECT_TRUE(bytes.contains("\r\n"));
    EXPECT_FALSE(bytes.contains("\f")); // one page
    EXPECT_EQ(prompts.texts().last(), xls + QStringLiteral("Q0001.TXT 文字檔 產生完成 !"));
    EXPECT_EQ(d->realpages->text(), QStringLiteral("1"));
    // Producing output writes the page count back to the header as well as to the realpages label,
    // which showed 0 on opening.
    EXPECT_EQ(head("p_pages"), 1);

    d->OutType->setCurrentIndex(3);
    ASSERT_TRUE(d->output().ok());
    EXPECT_EQ(prompts.texts().last(), xls + QStringLiteral("Q0001.XLS Excel 檔 產生完成 !"));
    // The script joins the cells as strings, so a numeric cell would raise an error and give
    // nullopt; the figures are expected as formatted text. It prints four rows: the titles, the
    // folder and its two items.
    const std::optional<QString> sheet = python(QStringLiteral(R"(
import sys, xlrd
s = xlrd.open_workbook(sys.argv[1]).sheet_by_index(0)
for r in range(4):
    print('|'.join(s.cell_value(r, c) for c in range(9)))
)"),
                                                {d->lastOutput()});
    if (sheet) {
        const QStringList rows = sheet->split(QLatin1Char('\n'));
        EXPECT_EQ(rows.value(0), QStringLiteral("項次|說明|單位|數量|單價|合計|成本|成本合計|備註"));
        // The folder heading (quantity 1 blanked); an item with quantity × cost.
        EXPECT_TRUE(rows.value(1).startsWith(QStringLiteral("壹")));
        // Columns 3 to 7 of the 電纜 row: quantity 2, price 50, amount 2 × 50 = 100, cost 40 and
        // total cost 2 × 40 = 80, padded on the left to their column widths.
        EXPECT_EQ(rows.value(2).split(QLatin1Char('|')).mid(3, 5),
                  QStringList({"    2.00", "       50.00", "         100", "       40.00", "          80"}));
    } else {
        ADD_FAILURE() << "/usr/bin/python3 with xlrd is missing";
    }

    d->OutType->setCurrentIndex(4);
    ASSERT_TRUE(d->output().ok());
    EXPECT_EQ(prompts.texts().last(), xls + QStringLiteral("Q0001.DBF Dbase 檔 產生完成 !"));
    const std::optional<QString> table = python(QStringLiteral(R"(
import sys, dbfread
t = dbfread.DBF(sys.argv[1], encoding='cp950')
print(open(sys.argv[1], 'rb').read(1)[0], len(t), t.field_names[0], t.field_names[-1])
print(list(t)[1]['DESC'].strip())
)"),
                                                {d->lastOutput()});
    if (table) {
        const QStringList lines = table->split(QLatin1Char('\n'));
        // The first byte of the file, then the record count, which must equal the p_rows the
        // dialog counted, then the first and last field names.
        EXPECT_EQ(lines.value(0), QStringLiteral("3 %1 ITEMNO TYPE").arg(d->p_rows));
        // Record 1 counts from zero: record 0 is the folder heading and 電纜 is the first item below
        // it.
        EXPECT_EQ(lines.value(1), QStringLiteral("電纜"));
    } else {
        ADD_FAILURE() << "/usr/bin/python3 with dbfread is missing";
    }
}

TEST_F(SePrintTest, PrinterPdfAndMissingLayout)
{
    build(QStringLiteral("header amount=500 p_level=1 p_sum_loc=2 p_sum_loc2=2"));
    auto d = open();
    // A cancelled printer choice prints nothing and still says it is done.
    d->OutType->setCurrentIndex(0);
    ASSERT_TRUE(d->output().ok());
    EXPECT_EQ(prompts.texts().last(), QStringLiteral("列印完成 !"));
    // The same open dialog picks this up, because the printer callback looks at printTo on each
    // call.
    printTo = dir.filePath(QStringLiteral("printed.pdf"));
    ASSERT_TRUE(d->output().ok());
    EXPECT_TRUE(QFile::exists(printTo));

    // No converter: the message and nothing written.
    d->OutType->setCurrentIndex(2);
    EXPECT_FALSE(d->output().ok());
    EXPECT_EQ(prompts.texts().last(), QStringLiteral("請先安裝 Ghost Script"));

    // Text without the layout: the missing-file message, nothing written.
    d->ReportForm->setText(dir.filePath(QStringLiteral("gone.layout")));
    d->ReportForm->setModified(true);
    emit d->ReportForm->editingFinished();
    d->OutType->setCurrentIndex(1);
    EXPECT_FALSE(d->output().ok());
    EXPECT_EQ(prompts.texts().last(), QStringLiteral("找不到該檔案!"));
    // TXT output uses this fixed name, so its absence shows that the failed run left no file
    // behind. The temporary folder is new for this test, so no earlier run can have made it.
    EXPECT_FALSE(QFile::exists(frame::properties().XlsDir + QStringLiteral("Q0001.TXT")));

    platform::Ghostscript &gs = platform::Ghostscript::shared();
    // The skip comes after the printer, missing-converter and missing-layout checks, so those
    // still count on a machine without Ghostscript.
    if (!gs.isAvailable())
        GTEST_SKIP() << "no PDF converter";
    frame::properties().GhostScriptExe = gs.libraryPath();
    frame::properties().PdfDir = dir.path() + QStringLiteral("/pdf/");
    QDir().mkpath(frame::properties().PdfDir);
    // The PDF root is held apart from the PdfDir property, so both are set to the same folder
    // before output() runs.
    common::setPdfRoot(frame::properties().PdfDir);
    // Puts back the existing layout, since the missing-layout check above left the dialog pointing
    // at gone.layout.
    d->ReportForm->setText(layout);
    d->ReportForm->setModified(true);
    emit d->ReportForm->editingFinished();
    d->OutType->setCurrentIndex(2);
    const base::Status s = d->output();
    ASSERT_TRUE(s.ok()) << s.error().toStdString();
    EXPECT_TRUE(prompts.texts().last().endsWith(QStringLiteral("Q0001.PDF 產生完成!")));
    QProcess p;
    // The dash makes pdftotext write to standard output. Finding 電纜 there shows that the PDF holds
    // real, extractable Chinese text and not just that a file was made.
    p.start(QStringLiteral("pdftotext"), {d->lastOutput(), QStringLiteral("-")});
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_TRUE(QString::fromUtf8(p.readAllStandardOutput()).contains(QStringLiteral("電纜")));
}

TEST_F(SePrintTest, ADesignerThatChangesTheFileRebuilds)
{
    build(QStringLiteral("header amount=500 p_level=1 p_sum_loc=2 p_sum_loc2=2"));
    auto d = open();
    bool touch = false;
    // Replaces the interactive designer. It captures touch by reference, so the same callback
    // first leaves the file alone and later changes it.
    d->setDesigner([&](const QString &path, report::DataSource *data, QMenuBar *, const report::RenderOptions &run)
                       -> base::Result<bool> {
        EXPECT_NE(data, nullptr);
        EXPECT_TRUE(run.globals && run.globals->contains(QStringLiteral("p_date")));
        if (!touch)
            return false;
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::ReadWrite));
        // Five seconds ahead, so the time differs from the earlier one even where the file system
        // stores coarse times.
        EXPECT_TRUE(f.setFileTime(QDateTime::currentDateTime().addSecs(5), QFileDevice::FileModificationTime));
        return true;
    });
    ASSERT_TRUE(d->modify().ok());
    EXPECT_FALSE(d->needreset); // built, the layout unchanged
    touch = true;
    ASSERT_TRUE(d->modify().ok());
    EXPECT_TRUE(d->needreset);
    // The report variables are there for the designer's run and must not stay behind in the
    // program-wide globals afterwards.
    EXPECT_FALSE(common::programGlobals().contains(QStringLiteral("p_date")));
}

// A table of the data folder made from the catalogue's template with one row.
void writeTable(const QString &folder, const char *name, const QList<std::pair<QString, db::Value>> &row)
{
    // A session of its own keeps this temporary table apart from the editor's. A failed assertion
    // leaves just this function, not the calling test.
    db::DataSession s;
    db::Table *t = s.createCursor(QStringLiteral("t"), catalog::Catalog::instance().table(QLatin1String(name))->structure());
    ASSERT_NE(t, nullptr);
    ASSERT_TRUE(t->appendValues(row));
    QString err;
    QDir().mkpath(folder);
    // The folder must end with a slash: data + customer + .dbf gives the path of the customer
    // table.
    ASSERT_TRUE(db::copyToFile(*t, folder + QLatin1String(name) + QStringLiteral(".dbf"), &err)) << err.toStdString();
}

TEST_F(SePrintTest, CustomerAndMakerVariablesReachTheLayout)
{
    build(QStringLiteral("header amount=500 p_level=1 p_sum_loc=2 p_sum_loc2=2 p_maker=王五"));
    const QString data = frame::properties().TablesDir;
    // The contact and the mobile number carry surrounding blanks on purpose; the layout must
    // receive them trimmed.
    writeTable(data, "customer", {{QStringLiteral("cust_id"), db::Value(QStringLiteral("C1"))},
                                  {QStringLiteral("c_contact"), db::Value(QStringLiteral(" 陳先生 "))},
                                  {QStringLiteral("tel_1"), db::Value(QStringLiteral("02-1111"))},
                                  {QStringLiteral("fax"), db::Value(QStringLiteral("02-2222"))},
                                  {QStringLiteral("address"), db::Value(QStringLiteral("台北市"))}});
    writeTable(data, "employee", {{QStringLiteral("emp_name"), db::Value(QStringLiteral("王五"))},
                                  {QStringLiteral("mobile"), db::Value(QStringLiteral(" 0912-345678 "))}});
    // Must equal the cust_id written above, or the contact, telephone, fax and address would not
    // be found.
    editor.customer = QStringLiteral("C1");
    auto d = open();
    QStringList seen;
    d->setDesigner([&](const QString &, report::DataSource *, QMenuBar *, const report::RenderOptions &run)
                       -> base::Result<bool> {
        for (const char *n : {"p_attn", "p_attn_tel", "p_attn_fax", "p_cust_addr", "p_maker_mobile", "fmt_price"})
            seen << run.globals->get(QLatin1String(n)).value_or(db::Value()).toString();
        return false;
    });
    ASSERT_TRUE(d->modify().ok());
    // Six entries in this order, so it also shows that modify() called the designer once.
    EXPECT_EQ(seen, QStringList({"陳先生", "02-1111", "02-2222", "台北市", "0912-345678", "99,999,999,999.99"}));
    for (const char *n : {"p_attn", "p_maker_mobile", "fmt_price"})
        EXPECT_FALSE(common::programGlobals().contains(QLatin1String(n))) << n;
}

TEST_F(SePrintTest, SaveAsDefaultWritesTheSettingsRow)
{
    build(QStringLiteral("header amount=500 p_level=2 p_sum_loc=2 p_sum_loc2=1 p_nosprow=3 p_checker=李四 p_maker=王五"));
    editor.fx.base->goTop();
    // The layout lies in another folder and does not exist; saving the defaults must still work
    // and keep just the base name, 報價單.
    ASSERT_TRUE(editor.fx.base->setValue(QStringLiteral("reportform"), db::Value(dir.filePath(QStringLiteral("別處/報價單.layout")))));
    auto d = open();
    ASSERT_TRUE(d->saveAsDefault().ok());
    EXPECT_EQ(prompts.texts().last(), QStringLiteral("存為預設值完成!"));
    se->goTop();
    EXPECT_EQ(se->value(QStringLiteral("reportform")).toString().trimmed(), QStringLiteral("報價單"));
    EXPECT_EQ(int(se->value(QStringLiteral("p_level")).toDouble()), 2);
    EXPECT_EQ(int(se->value(QStringLiteral("p_sum_loc")).toDouble()), 2);
    EXPECT_EQ(int(se->value(QStringLiteral("p_sum_loc2")).toDouble()), 1);
    // p_sum_loc is 2, 緊跟, which leaves the spacing free, so the chosen 3 is saved as it stands.
    EXPECT_EQ(int(se->value(QStringLiteral("p_nosprow")).toDouble()), 3);
    EXPECT_EQ(int(se->value(QStringLiteral("p_nosprow2")).toDouble()), 4); // forced by 頁尾
    EXPECT_EQ(se->value(QStringLiteral("p_checker")).toString().trimmed(), QStringLiteral("李四"));
    EXPECT_EQ(se->value(QStringLiteral("p_maker")).toString().trimmed(), QStringLiteral("王五"));
}

TEST_F(SePrintTest, StartPageAloneKeepsTheTotalPagesAndNeedsNoRebuild)
{
    build(QStringLiteral("header amount=500 p_level=1 p_sum_loc=2 p_sum_loc2=2 p_b_page=1"));
    auto d = open();
    // The Dbase output builds the report and counts its pages, which clears needreset without
    // needing a printer or converter.
    d->OutType->setCurrentIndex(4);
    ASSERT_TRUE(d->output().ok());
    EXPECT_EQ(head("p_pages"), 1);
    EXPECT_FALSE(d->needreset);
    d->p_b_page->setText(QStringLiteral("5"));
    // setText() does not emit textEdited(), so the signal is sent by hand to imitate typing.
    emit d->p_b_page->textEdited(d->p_b_page->text());
    EXPECT_EQ(head("p_b_page"), 5);
    EXPECT_FALSE(d->needreset);
    ASSERT_TRUE(d->output().ok());
    // Starting at page 5 shifts the numbering but not the count: one page stays a total of 1, not
    // 5.
    EXPECT_EQ(head("p_pages"), 1);
}

} // namespace
} // namespace estimating
