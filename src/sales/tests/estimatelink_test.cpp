/*
 * Exercises the link between a stored quotation and its two estimate files, one for items and one
 * for the header, on real tables in temporary folders. The fixture builds the data folder, the
 * program folder and one quotation, and the tests then prepare, edit, preview or save an estimate
 * from it. Lambdas stand in for the editor and the report and record what they were handed.
 * Results are read back by opening the files again or by comparing their raw bytes. The PDF root
 * is shared by the whole process, and one set of report variables runs through the calls of a
 * test, so both have to be left tidy.
 */
#include "sales/estimatelink.h"

#include "sales/tests/salesfixture.h"

#include "catalog/catalog.h"
#include "catalog/templatewriter.h"
#include "common/images.h"
#include "common/pdffolders.h"
#include "common/prompt.h"
#include "db/copy.h"
#include "db/dbffile.h"
#include "report/renderer.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using salesTest::SalesFolder;

// A file that can't be opened gives the same empty array as an empty file, so a comparison of
// bytes means something only where the test has made the file first.
QByteArray bytesOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A data folder with its templates, the settings row beside the program, a PDF folder and two
// companies (the first with a logo and stamps), and one quotation as the screen shows it.
class EstimateLink : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes googletest skip the test body, but TearDown still runs.
        ASSERT_TRUE(data.ok);
        ASSERT_TRUE(program.isValid());
        QString err;
        // The settings table goes into the program folder, because the folders below name se.dbf
        // there and not in the data folder.
        ASSERT_TRUE(catalog::writeTable(*catalog::Catalog::instance().table(QStringLiteral("se")), program.path(), &err))
            << err.toStdString();
        // Filled by position: the data folder, the folder of the estimate files, the settings
        // table, and the SE folder that comes back as the start of reportform.
        folders = {data.folder.path(), data.bomDir(), program.filePath(QStringLiteral("se.dbf")),
                   program.filePath(QStringLiteral("SE"))};
        // The closing slash is needed because the tests append relative paths straight to
        // pdfRoot().
        common::setPdfRoot(program.filePath(QStringLiteral("pdf")) + QLatin1Char('/'));
        // The blanks after the first telephone number check the joining: co_tel is expected as
        // "02-1111 02-2222", with a single space between the two.
        data.folder.add(QStringLiteral("tb_co"), {{"name", "甲電機技師事務所"}, {"address", "台北市"}, {"tel_1", "02-1111  "},
                                                  {"tel_2", "02-2222"}, {"fax", "02-3333"}, {"no", "N1"},
                                                  {"logo", "/logo.png"}, {"logo_co_s", "/seal.png"}, {"logo_ee_s", "/ee.png"}});
        data.folder.add(QStringLiteral("tb_co"), {{"name", "乙公司"}, {"no", "N2"}});
        // Name, site and amount differ from those in q below, so a check can tell which of the two
        // a value came from. amt_input starts at 1 so that a save which clears it to 0 can be
        // seen.
        quoId = data.addQuotation({{"quo_no", "1130101001"}, {"desc", "舊名稱"}, {"amount", 500}, {"amt_input", 1},
                                   {"prj_addr", "舊址"}});
        data.open();
        q.quoId = quoId;
        q.quoNo = QStringLiteral("1130101001");
        q.quoDate = QDate(2024, 1, 1);
        q.projectName = QStringLiteral("變電站工程");
        q.siteAddress = QStringLiteral("新竹市");
        q.contact = QStringLiteral("王先生");
        q.validDays = 30;
        q.payType = QStringLiteral("月結");
        // Only the start of the stored name 甲電機技師事務所. The tests expect it to find that company, so
        // the match must not ask for the full name.
        q.companyName = QStringLiteral("甲電機");
        q.staffNames = QStringLiteral("張三、李四");
        q.custNo = QStringLiteral("C001");
        q.custName = QStringLiteral("甲公司");
        q.custTaxNo = QStringLiteral("12345678");
        q.custAddress = QStringLiteral("台中市");
        q.custTel = QStringLiteral("04-1");
        q.custFax = QStringLiteral("04-2");
        q.contractAmount = 90000;
    }
    // The root points into this test's temporary folder, which goes away with the fixture, so it
    // is reset before another test can pick it up.
    void TearDown() override { common::setPdfRoot(QString()); }

    // Reads the first row of the header file through a read-only session of its own, so the value
    // comes from the file as stored. The result is null when the file can't be opened or has no
    // row, which a check for an empty text can't tell from an empty field.
    db::Value headerValue(const QString &field)
    {
        db::DataSession s;
        db::OpenOptions ro;
        ro.readOnly = true;
        QString err;
        db::Table *t = s.open(sales::estimateFiles(data.bomDir(), quoId).header, QStringLiteral("h"), &err, ro);
        return t && t->goTop() ? t->value(field) : db::Value();
    }
    // An item file as an older template made it: desc only 20 wide, one row.
    void oldItemFile()
    {
        QList<db::FieldDef> fields;
        db::FieldDef id{QStringLiteral("ID"), 'C', 10};
        db::FieldDef desc{QStringLiteral("DESC"), 'C', 20};
        fields << id << desc;
        QString err;
        const QString path = sales::estimateFiles(data.bomDir(), quoId).items;
        // This must also work over an existing file, since the failed rebuild test calls the
        // helper again after an estimate has been prepared. An ASSERT in a helper ends only the
        // helper; the calling test goes on.
        ASSERT_TRUE(db::DbfFile::create(path, db::Structure(fields), true, &err)) << err.toStdString();
        db::DataSession s;
        db::Table *t = s.open(path, QStringLiteral("b"), &err);
        ASSERT_NE(t, nullptr);
        ASSERT_TRUE(t->appendValues({{QStringLiteral("id"), db::Value("R1")}, {QStringLiteral("desc"), db::Value("配電盤")}}));
    }
    // Looks at the structure alone and gives -1 both for a file that can't be opened and for a
    // field that isn't there, so neither can pass for a real width.
    int itemWidth(const QString &field)
    {
        QString err;
        const auto f = db::DbfFile::open(sales::estimateFiles(data.bomDir(), quoId).items, db::OpenMode::Shared, true, &err);
        if (!f)
            return -1;
        const int i = f->structure().indexOf(field);
        return i < 0 ? -1 : f->structure().field(i).width;
    }

    SalesFolder data;
    QTemporaryDir program;
    sales::EstimateFolders folders;
    sales::EstimateQuotation q;
    QString quoId;
    // Kept in the fixture so that a test can see, after a call has returned, which variables
    // stayed and which were withdrawn.
    report::Globals globals;
};

TEST_F(EstimateLink, FirstEditMakesBothFilesWithTheDefaultsAndRunsTheEditorThatSavesBack)
{
    QStringList ran;
    // Stands in for the estimating editor. It runs inside editEstimate and saves through the same
    // session before it returns, so the quotation row can be checked as soon as editEstimate is
    // done.
    const auto editor = [&](const QString &items, const QString &products, const QString &pdf) -> base::Status {
        ran << items << products << pdf;
        // The editor's save: name, site and the total with tax, as it hands them back.
        const auto saved = sales::storeEstimateSave(data.session, quoId, QStringLiteral(" 新名稱 "), QStringLiteral("新址"),
                                                    estimating::Decimal::of("126000"));
        // A failed save is handed on as the editor's own status, so its cause isn't lost.
        return saved.ok() ? base::ok() : base::Status(saved.failure());
    };
    // The day passed here is 3 March while the quotation is dated 1 January, which lets the p_date
    // check below show which of the two was taken.
    const base::Status edited = sales::editEstimate(data.session, folders, q, QDate(2024, 3, 3), editor, globals);
    ASSERT_TRUE(edited.ok()) << edited.error().toStdString();
    const sales::EstimateFiles files = sales::estimateFiles(data.bomDir(), quoId);
    // Three strings mean that the editor ran exactly once. It is an ASSERT because at() below
    // needs all three entries.
    ASSERT_EQ(ran.size(), 3);
    EXPECT_EQ(ran.at(0), files.items);
    EXPECT_EQ(ran.at(1), data.folder.path() + QStringLiteral("products.dbf"));
    // The folder joins customer number and name, C001 and 甲公司, with a dot. The file name carries
    // the project name from q, not the 新名稱 that the editor saves, as the path is settled before
    // the editor runs.
    EXPECT_EQ(ran.at(2), common::pdfRoot() + QStringLiteral("客戶/C001.甲公司/報價單.1130101001.變電站工程.PDF"));
    EXPECT_TRUE(QFile::exists(files.items));
    // The values from here to refdbf appear nowhere in q; they are what a newly made header row
    // starts with.
    EXPECT_EQ(headerValue(QStringLiteral("p_rows")).toDouble(), 25);
    EXPECT_EQ(headerValue(QStringLiteral("p_cols")).toDouble(), 40);
    EXPECT_EQ(headerValue(QStringLiteral("p_b_page")).toDouble(), 1);
    EXPECT_EQ(headerValue(QStringLiteral("notitle")).toString().trimmed(), QStringLiteral("壹,一,1,A,a"));
    EXPECT_EQ(headerValue(QStringLiteral("dec1")).toDouble(), 2);
    EXPECT_EQ(headerValue(QStringLiteral("refdbf")).toString().trimmed(), QStringLiteral("DEFAULT.PRC"));
    EXPECT_EQ(headerValue(QStringLiteral("reportform")).toString().trimmed(),
              program.filePath(QStringLiteral("SE")) + QStringLiteral("/報價單.layout"));
    EXPECT_EQ(headerValue(QStringLiteral("p_date")).toDate(), QDate(2024, 1, 1)) << "the quotation's date";
    EXPECT_EQ(headerValue(QStringLiteral("co_name")).toString().trimmed(), QStringLiteral("甲電機技師事務所"));
    EXPECT_EQ(headerValue(QStringLiteral("co_tel")).toString().trimmed(), QStringLiteral("02-1111 02-2222"));
    EXPECT_EQ(headerValue(QStringLiteral("co_no")).toString().trimmed(), QStringLiteral("N1"));
    EXPECT_EQ(headerValue(QStringLiteral("co_logo")).toString().trimmed(), QStringLiteral("/logo.png"));
    EXPECT_EQ(headerValue(QStringLiteral("prj_name")).toString().trimmed(), QStringLiteral("變電站工程"));
    EXPECT_EQ(headerValue(QStringLiteral("prj_no")).toString().trimmed(), QStringLiteral("1130101001"));
    EXPECT_EQ(headerValue(QStringLiteral("prj_cust")).toString().trimmed(), QStringLiteral("甲公司"));
    EXPECT_EQ(headerValue(QStringLiteral("prj_addr")).toString().trimmed(), QStringLiteral("新竹市"));
    EXPECT_EQ(headerValue(QStringLiteral("p_maker")).toString().trimmed(), QStringLiteral("張三、李四"));
    EXPECT_EQ(headerValue(QStringLiteral("av_days")).toDouble(), 30);
    EXPECT_EQ(headerValue(QStringLiteral("cust_ctk")).toString().trimmed(), QStringLiteral("王先生"));
    EXPECT_EQ(headerValue(QStringLiteral("cust_addr")).toString().trimmed(), QStringLiteral("台中市"));
    // The contract amount and the tax number stay in the globals after the edit, unlike the images
    // checked below.
    EXPECT_EQ(globals.get(QStringLiteral("amt_meet"))->toDouble(), 90000);
    EXPECT_EQ(globals.get(QStringLiteral("cust_idno"))->toString(), QStringLiteral("12345678"));
    EXPECT_FALSE(globals.contains(QStringLiteral("logo"))) << "images withdrawn after the editor";
    EXPECT_EQ(data.stored(quoId, QStringLiteral("desc")).toString().trimmed(), QStringLiteral("新名稱"));
    EXPECT_EQ(data.stored(quoId, QStringLiteral("prj_addr")).toString().trimmed(), QStringLiteral("新址"));
    // The editor's total replaces the stored 500, and the 90000 of the contract amount plays no
    // part in it. amt_input drops from 1 to 0 along with it.
    EXPECT_EQ(data.stored(quoId, QStringLiteral("amount")).toDouble(), 126000);
    EXPECT_EQ(data.stored(quoId, QStringLiteral("amt_input")).toDouble(), 0);
}

TEST_F(EstimateLink, ASecondEditKeepsTheHeaderRowAndRewritesTheQuotationFields)
{
    sales::EstimatePrepareOptions o;
    o.today = QDate(2024, 3, 3);
    ASSERT_TRUE(sales::prepareEstimate(data.session, folders, q, o).ok());
    {
        // The inner scope ends this session before the estimate is prepared again. The 30 is a
        // marker: a header row made anew would start at 25 once more.
        db::DataSession s;
        QString err;
        db::Table *t = s.open(sales::estimateFiles(data.bomDir(), quoId).header, QStringLiteral("h"), &err);
        ASSERT_TRUE(t && t->goTop());
        ASSERT_TRUE(t->setValue(QStringLiteral("p_rows"), db::Value(30)));
    }
    q.projectName = QStringLiteral("改名");
    q.companyName.clear();   // no company shown: the first row
    ASSERT_TRUE(sales::prepareEstimate(data.session, folders, q, o).ok());
    EXPECT_EQ(headerValue(QStringLiteral("p_rows")).toDouble(), 30) << "no new header row";
    EXPECT_EQ(headerValue(QStringLiteral("prj_name")).toString().trimmed(), QStringLiteral("改名"));
    // An empty company name takes the first row of tb_co, which is neither of the two companies
    // that SetUp added.
    EXPECT_EQ(headerValue(QStringLiteral("co_name")).toString().trimmed(), QStringLiteral("未命名"));
    // This name matches no company. The header still holds 未命名 from the run before, so the empty
    // fields below show that an unmatched name clears the old company details instead of keeping
    // them.
    q.companyName = QStringLiteral("丙");
    ASSERT_TRUE(sales::prepareEstimate(data.session, folders, q, o).ok());
    EXPECT_EQ(headerValue(QStringLiteral("co_name")).toString().trimmed(), QString()) << "no match: empty";
    EXPECT_EQ(headerValue(QStringLiteral("co_tel")).toString().trimmed(), QString());
}

// One way of applying the template and the width that DESC should have afterwards. Type 1 leaves
// an existing item file as it is and type 2 rebuilds it on the template. The name becomes part of
// the test's name, so it must be unique and hold only letters, digits and underscores.
struct ApplyCase
{
    const char *name;
    int applyType;
    int descWidth;
};

// WithParamInterface adds the parameter to a fixture that is already a Test; TestWithParam would
// bring in a second Test base.
class EstimateApply : public EstimateLink, public ::testing::WithParamInterface<ApplyCase>
{
};

TEST_P(EstimateApply, AnOldItemFileFollowsTheTemplateOnlyForAllQuotations)
{
    oldItemFile();
    const QByteArray before = bytesOf(sales::estimateFiles(data.bomDir(), quoId).items);
    sales::EstimatePrepareOptions o;
    o.applyType = GetParam().applyType;
    o.today = QDate(2024, 3, 3);
    const auto made = sales::prepareEstimate(data.session, folders, q, o);
    ASSERT_TRUE(made.ok()) << made.error().toStdString();
    // The old file has DESC at 20. Type 1 keeps 20, while type 2 widens it to the template's 80
    // and has to carry the row over.
    EXPECT_EQ(itemWidth(QStringLiteral("desc")), GetParam().descWidth);
    // Only type 1 can be held to the same bytes, since a wider DESC changes the file.
    if (GetParam().applyType == 1) {
        EXPECT_EQ(bytesOf(made.value().items), before) << "left untouched";
    }
    db::DataSession s;
    QString err;
    db::Table *t = s.open(made.value().items, QStringLiteral("b"), &err);
    ASSERT_TRUE(t && t->goTop());
    EXPECT_EQ(t->value(QStringLiteral("desc")).toString().trimmed(), QStringLiteral("配電盤")) << "rows carried";
    // The two files are the items and the header; a staged or saved copy left behind would raise
    // the count.
    EXPECT_EQ(QDir(data.bomDir()).entryList(QDir::Files).size(), 2) << "nothing left beside the files";
}

INSTANTIATE_TEST_SUITE_P(Sales, EstimateApply,
                         ::testing::Values(ApplyCase{"new_quotations_only", 1, 20}, ApplyCase{"all_quotations", 2, 80}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(EstimateLink, CustomerFieldsOnlyWhenTheHeaderTemplateHasThem)
{
    // A header template without cust_ctk and the customer fields.
    const QString tpl = common::dataTableFile(data.folder.path(), QStringLiteral("prj"));
    QList<db::FieldDef> fields;
    {
        QString err;
        const auto f = db::DbfFile::open(tpl, db::OpenMode::Shared, true, &err);
        ASSERT_TRUE(f) << err.toStdString();
        for (const db::FieldDef &d : f->structure().userFields())
            if (!d.name.startsWith(QLatin1String("CUST_C")) && d.name != QLatin1String("CUST_ADDR"))
                fields << d;
    }
    QString err;
    ASSERT_TRUE(db::rebuildTable(tpl, db::Structure(fields), &err)) << err.toStdString();
    sales::EstimatePrepareOptions o;
    o.today = QDate(2024, 3, 3);
    const auto made = sales::prepareEstimate(data.session, folders, q, o);
    ASSERT_TRUE(made.ok()) << made.error().toStdString();
    // headerValue also gives null when the file can't be opened; the prj_cust check below rules
    // that out.
    EXPECT_TRUE(headerValue(QStringLiteral("cust_ctk")).isNull());
    EXPECT_EQ(headerValue(QStringLiteral("cust_tel")).toString().trimmed(), QString())
        << "the telephone is written only with cust_ctk";
    EXPECT_EQ(headerValue(QStringLiteral("prj_cust")).toString().trimmed(), QStringLiteral("甲公司"));
}

TEST_F(EstimateLink, AFailedRebuildLeavesBothOldFilesByteForByte)
{
    oldItemFile();
    sales::EstimatePrepareOptions o;
    o.today = QDate(2024, 3, 3);
    ASSERT_TRUE(sales::prepareEstimate(data.session, folders, q, o).ok());
    // Puts the narrow layout back, so that the second run has something to rebuild whatever the
    // first one did to the item file.
    oldItemFile();
    const sales::EstimateFiles files = sales::estimateFiles(data.bomDir(), quoId);
    const QByteArray items = bytesOf(files.items);
    const QByteArray header = bytesOf(files.header);
    o.applyType = 2;
    // Lets the staged item file pass and fails only the header. This is the case where replacing
    // the files one at a time could leave a new item file beside an old header, so neither may be
    // replaced until both are accepted.
    o.checkStaged = [](const QString &staged) -> base::Status {
        if (staged.endsWith(QLatin1String(".prj")))
            return base::fail(QStringLiteral("磁碟已滿"));
        return base::ok();
    };
    bool ran = false;
    const auto made = sales::prepareEstimate(data.session, folders, q, o);
    ASSERT_FALSE(made.ok());
    // The message must name the header's real path, in the platform's own separators, and not just
    // the staged copy.
    EXPECT_TRUE(made.error().contains(QDir::toNativeSeparators(files.header))) << made.error().toStdString();
    EXPECT_EQ(bytesOf(files.items), items);
    EXPECT_EQ(bytesOf(files.header), header);
    EXPECT_EQ(QDir(data.bomDir()).entryList(QDir::Files).size(), 2);
    EXPECT_FALSE(ran);
}

TEST_F(EstimateLink, AMissingTemplateLeavesTheEditorUnstarted)
{
    // No estimate files exist yet at this point, so the item file can only come from the template
    // that is removed here.
    ASSERT_TRUE(QFile::remove(common::dataTableFile(data.folder.path(), QStringLiteral("bom"))));
    bool ran = false;
    const base::Status edited = sales::editEstimate(
        data.session, folders, q, QDate(2024, 3, 3),
        [&](const QString &, const QString &, const QString &) {
            ran = true;
            return base::ok();
        },
        globals);
    EXPECT_FALSE(edited.ok());
    EXPECT_FALSE(ran);
    // Whether the images were not yet published or were withdrawn again, none may remain after a
    // failure.
    EXPECT_FALSE(globals.contains(QStringLiteral("logo")));
}

// The editor's total as decimal text, the whole amount that should be stored, and whether the
// amount box may then be typed in.
struct SaveCase
{
    const char *name;
    const char *amount;
    qint64 stored;
    bool editable;
};

class EstimateSave : public EstimateLink, public ::testing::WithParamInterface<SaveCase>
{
};

TEST_P(EstimateSave, TheAmountBoxIsReadOnlyUnlessTheTotalIsZero)
{
    // The stored name is 舊名稱 without blanks, so only a comparison that trims both sides reports no
    // change.
    const auto saved = sales::storeEstimateSave(data.session, quoId, QStringLiteral("舊名稱  "), QStringLiteral(" 舊址"),
                                                estimating::Decimal::of(GetParam().amount));
    ASSERT_TRUE(saved.ok()) << saved.error().toStdString();
    EXPECT_FALSE(saved.value().nameChanged) << "same name once trimmed";
    EXPECT_EQ(saved.value().amount, GetParam().stored);
    EXPECT_EQ(saved.value().amountEditable, GetParam().editable);
    EXPECT_EQ(data.stored(quoId, QStringLiteral("amount")).toDouble(), double(GetParam().stored));
    // The row starts with amt_input at 1, so each case shows it being cleared, even where the
    // total equals the stored 500.
    EXPECT_EQ(data.stored(quoId, QStringLiteral("amt_input")).toDouble(), 0);
}

// The last case fixes the rounding: 1234.5 becomes 1235, where rounding halves to the even number
// would give 1234. Only the total of 0 leaves the amount box open.
INSTANTIATE_TEST_SUITE_P(Sales, EstimateSave,
                         ::testing::Values(SaveCase{"taxed_total", "126000", 126000, false},
                                           SaveCase{"zero_total", "0", 0, true},
                                           SaveCase{"unchanged_total", "500", 500, false},
                                           SaveCase{"rounded_to_whole", "1234.5", 1235, false}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(EstimateLink, StampsOnlyForApprovedQuotations)
{
    sales::publishCompanyImages(data.session, QStringLiteral("甲電機"), false, globals);
    EXPECT_EQ(globals.get(QStringLiteral("logo"))->toString(), QStringLiteral("/logo.png"));
    // Starts at 1 because entry 0 is the logo, which is published with or without approval. The
    // stamps must be present as empty texts, since the loop reads each value without testing that
    // it exists.
    for (int i = 1; i < common::logoVariableNames().size(); ++i)
        EXPECT_EQ(globals.get(common::logoVariableNames().at(i))->toString(), QString()) << i;
    // Withdraws the first set, so that what is read below comes from the second call.
    common::release_pub_logo_imgs(globals);
    sales::publishCompanyImages(data.session, QStringLiteral("甲電機"), true, globals);
    EXPECT_EQ(globals.get(QStringLiteral("logo_co_s"))->toString(), QStringLiteral("/seal.png"));
    EXPECT_EQ(globals.get(QStringLiteral("logo_ee_s"))->toString(), QStringLiteral("/ee.png"));
}

TEST_F(EstimateLink, PdfPathWithEmptyParts)
{
    // Each empty part becomes an underscore, so the customer folder is "_._" and the number Q1
    // still stands in its usual place.
    EXPECT_EQ(sales::estimatePdfPath(QString(), QString(), QStringLiteral("Q1"), QString()),
              common::pdfRoot() + QStringLiteral("客戶/_._/報價單.Q1._.PDF"));
    // A slash or question mark in a part turns into its full-width form. "C/1" thus stays one
    // folder name instead of opening a folder C with another inside it.
    EXPECT_EQ(sales::estimatePdfPath(QStringLiteral("C/1"), QStringLiteral("甲"), QStringLiteral("Q1"), QStringLiteral("a?b")),
              common::pdfRoot() + QStringLiteral("客戶/C／1.甲/報價單.Q1.a？b.PDF"));
    // Asking for the path has already made the customer folder.
    EXPECT_TRUE(QDir(common::pdfRoot() + QStringLiteral("客戶/_._")).exists());
}

TEST_F(EstimateLink, PdfFolderThatCannotBeMadeStillRunsTheEditor)
{
    // A plain file takes the place of the root folder, so no folder can be made beneath it.
    QFile blocker(program.filePath(QStringLiteral("blocked")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    common::setPdfRoot(program.filePath(QStringLiteral("blocked")) + QLatin1Char('/'));
    // It is handed to no call, yet it receives the message, so it has to exist before editEstimate
    // runs.
    common::ScriptedPrompter prompter;
    // Starts as a text that is not empty, so the empty path checked below must have come from the
    // editor call.
    QString pdf = QStringLiteral("unset");
    const base::Status edited = sales::editEstimate(
        data.session, folders, q, QDate(2024, 3, 3),
        [&](const QString &, const QString &, const QString &p) {
            pdf = p;
            return base::ok();
        },
        globals);
    EXPECT_TRUE(edited.ok()) << edited.error().toStdString();
    EXPECT_EQ(pdf, QString());
    ASSERT_EQ(prompter.texts().size(), 1);
    EXPECT_TRUE(prompter.texts().first().startsWith(QStringLiteral("無法建立PDF存放路徑")));
}

TEST_F(EstimateLink, PreviewNeedsBothFilesAndChangesNothing)
{
    int shows = 0;
    // Runs inside previewEstimate, the only time when both work tables are open and the images are
    // published. The checks after the call look for the same things to be gone.
    const auto show = [&](db::DataSession &s) -> base::Status {
        ++shows;
        EXPECT_NE(s.table(QStringLiteral("WorkBase")), nullptr);
        EXPECT_NE(s.table(QStringLiteral("WorkBom")), nullptr);
        EXPECT_EQ(globals.get(QStringLiteral("logo"))->toString(), QStringLiteral("/logo.png"));
        EXPECT_EQ(globals.get(QStringLiteral("logo_co_s"))->toString(), QString()) << "not approved";
        return base::ok();
    };
    // SetUp adds only the quotation row, so neither estimate file exists yet.
    base::Status shown = sales::previewEstimate(data.session, data.bomDir(), q, show, globals);
    ASSERT_FALSE(shown.ok());
    EXPECT_EQ(shown.error(), QStringLiteral("報價檔遺失."));
    sales::EstimatePrepareOptions o;
    o.today = QDate(2024, 3, 3);
    ASSERT_TRUE(sales::prepareEstimate(data.session, folders, q, o).ok());
    const sales::EstimateFiles files = sales::estimateFiles(data.bomDir(), quoId);
    ASSERT_TRUE(QFile::remove(files.items));
    shown = sales::previewEstimate(data.session, data.bomDir(), q, show, globals);
    EXPECT_EQ(shown.error(), QStringLiteral("報價檔遺失.")) << "one file missing is enough";
    EXPECT_EQ(shows, 0);
    // Makes the removed item file again; the bytes are taken after this, so they show what the
    // preview alone does.
    ASSERT_TRUE(sales::prepareEstimate(data.session, folders, q, o).ok());
    const QByteArray items = bytesOf(files.items), header = bytesOf(files.header);
    shown = sales::previewEstimate(data.session, data.bomDir(), q, show, globals);
    EXPECT_TRUE(shown.ok()) << shown.error().toStdString();
    EXPECT_EQ(shows, 1);
    // The session outlives the preview, so the two work tables must be closed in it and their
    // names free for the next one.
    EXPECT_EQ(data.session.table(QStringLiteral("WorkBase")), nullptr);
    EXPECT_EQ(data.session.table(QStringLiteral("WorkBom")), nullptr);
    EXPECT_FALSE(globals.contains(QStringLiteral("logo")));
    EXPECT_EQ(bytesOf(files.items), items);
    EXPECT_EQ(bytesOf(files.header), header);
}

} // namespace
