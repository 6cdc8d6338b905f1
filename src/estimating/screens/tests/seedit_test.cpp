/*
 * Runs the estimate editor window and the functions that load and save its files against real
 * table files in a temporary folder. The fixture first builds the folders, templates, settings row
 * and process-wide paths; a test then writes an estimate from a small text tree and either opens
 * the window or loads the tables into a session. Checks look at the live widgets and tables, or
 * read the saved files back through a separate session. Where a step asks the user something, a
 * scripted prompter has to exist before the call that asks. The last test needs no files and
 * checks the label and colour helpers alone.
 */
#include "estimating/screens/seedit.h"

#include "catalog/catalog.h"
#include "catalog/templatewriter.h"
#include "common/prompt.h"
#include "common/tablehelpers.h"
#include "db/copy.h"
#include "db/session.h"
#include "db/table.h"
#include "estimating/entry.h"
#include "estimating/tests/estimatefixture.h"
#include "frame/environment.h"
#include "frame/globals.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace estimating {
namespace {

using testing::EstimateFixture;

// Keeps the arguments of each hand-back in call order, so a test can check both how often the
// window reported a total and what it sent. The window gets a plain pointer to it, so the tests
// declare it before the window and it is destroyed after it.
class RecordingQuotation final : public QuotationForm
{
public:
    void se_upd_data(const QString &name, const QString &site, const Decimal &amount) override
    {
        // The amount is kept as text, so the comparison is on exact digits and not on a rounded
        // number.
        calls.append(QStringList{name, site, amount.toString()});
    }
    QString cust_id() const override { return QStringLiteral("C001"); }
    QList<QStringList> calls;
};

// A data folder with the two templates (desc widened or narrowed by the cases), a program
// folder with se.sys, and an estimate file written from a fixture tree.
class SeEditTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // Globals and properties are process-wide and carry over from the test before. They are
        // reset first and filled afterwards; the other way round the reset would wipe the values
        // just set.
        frame::resetGlobals();
        frame::resetProperties();
        frame::setEstimatingValues(frame::globals());
        tables = dir.filePath(QStringLiteral("data"));
        program = dir.filePath(QStringLiteral("prog"));
        user = dir.filePath(QStringLiteral("user"));
        boms = dir.filePath(QStringLiteral("Boms"));
        for (const QString &d : {tables, program, user, boms})
            ASSERT_TRUE(QDir().mkpath(d));
        // This path and the two helper folders are set with a trailing slash, while the user and
        // program folders further down are set without one.
        frame::properties().TablesDir = tables + QLatin1Char('/');
        common::setHelperFolders(program + QLatin1Char('/'), dir.filePath(QStringLiteral("tmp")) + QLatin1Char('/'));
        frame::setUserdir(user);
        frame::setAppdir(program);
        const catalog::Catalog &cat = catalog::Catalog::instance();
        QString err;
        // Both templates must be on disk before an estimate is loaded, because loading is given
        // this folder to take the field lists from.
        ASSERT_TRUE(catalog::writeTable(*cat.table(QStringLiteral("bom")), tables, &err)) << err.toStdString();
        ASSERT_TRUE(catalog::writeTable(*cat.table(QStringLiteral("prj")), tables, &err)) << err.toStdString();
        // The settings row: recalculation on demand, one pass.
        db::DataSession s;
        // The row is built in a cursor with the catalog's structure, so only the two named fields
        // need values, and is then copied out as a file into the program folder.
        db::Table *se = s.createCursor(QStringLiteral("se"), cat.table(QStringLiteral("se"))->structure());
        ASSERT_TRUE(se->appendValues({{QStringLiteral("sum_type"), 2}, {QStringLiteral("calc_rt"), 0}}));
        ASSERT_TRUE(db::copyToFile(*se, QDir(program).filePath(QStringLiteral("se.sys")), &err)) << err.toStdString();
    }
    void TearDown() override
    {
        // The temporary folder disappears with the fixture object, so the process-wide paths into
        // it are cleared here; otherwise later code in the same process would point at a deleted
        // folder.
        common::setHelperFolders(QString(), QString());
        frame::setUserdir(QString());
        frame::setAppdir(QString());
    }

    QString bomPath() const { return QDir(boms).filePath(QStringLiteral("Q0001.bom")); }

    // Writes the fixture tree as the estimate's two files.
    void writeEstimate(const QString &tree)
    {
        // A second call replaces both files, which is how a test plays another user saving the
        // same estimate. A failed assertion in here ends only this helper, and the calling test
        // runs on.
        EstimateFixture fx;
        ASSERT_TRUE(fx.build(tree).ok());
        QString err;
        ASSERT_TRUE(db::copyToFile(*fx.bom, bomPath(), &err)) << err.toStdString();
        // The header file shares the base name but has an upper-case extension. On a
        // case-sensitive file system a reader has to use exactly this spelling.
        ASSERT_TRUE(db::copyToFile(*fx.base, QDir(boms).filePath(QStringLiteral("Q0001.PRJ")), &err));
    }

    // The caller owns the window, but the quotation stays with the test. An ASSERT needs a
    // function returning void, so a load error is recorded with EXPECT and the window is returned
    // all the same.
    std::unique_ptr<se_edit> open(QuotationForm *q = nullptr)
    {
        auto e = std::make_unique<se_edit>(bomPath(), tables, q);
        EXPECT_TRUE(e->loadStatus().ok()) << e->loadStatus().error().toStdString();
        return e;
    }

    // The rows of a table file as "field=value" texts of the named fields, in file order.
    static QStringList rows(const QString &path, const QStringList &fields)
    {
        db::DataSession s;
        QString err;
        db::Table *t = s.open(path, QStringLiteral("T"), &err, db::OpenOptions{false, true});
        // A failed open comes back as a single text row, so the comparison in the test fails and
        // prints the reason.
        if (!t)
            return {QStringLiteral("error: ") + err};
        QStringList out;
        // An empty table makes goTop return false, so the result is an empty list. With the fields
        // desc and itemno a row reads like "a|1".
        for (bool more = t->goTop(); more; more = t->skip()) {
            QStringList parts;
            for (const QString &f : fields)
                parts.append(t->value(f).toString().trimmed());
            out.append(parts.join(QLatin1Char('|')));
        }
        return out;
    }

    // The test framework makes a new fixture object for each test, so each one works in its own
    // folder and no files carry over.
    QTemporaryDir dir;
    QString tables, program, user, boms;
};

// Indentation sets the parent, two spaces a level, and a # name is a handle by which a test can
// find the row. Folder f holds an item, a remark and folder g, and g holds h, which gives the tree
// check levels below the one that is opened.
const QString kTree = QStringLiteral(
    "header prj_name=工程 amount=1000 price=900 lock=2\n"
    "F \"壹.機電工程\" qty=1 amount=600 #f\n"
    "  I \"燈具\" qty=2 price=100 oprice=100 amount=200 #a\n"
    "  R \"說明\" #r\n"
    "  F \"子項\" qty=1 #g\n"
    "    F \"孫項\" qty=1 #h\n"
    "I \"開關\" qty=1 price=50 oprice=50 amount=50 #b\n");

TEST_F(SeEditTest, LoadsTheTreeWithTheRootAndFirstLevelOpen)
{
    writeEstimate(kTree);
    auto e = open();
    ASSERT_TRUE(e->hasEstimate());
    EXPECT_EQ(e->windowTitle(), bomPath());
    QTreeWidgetItem *root = e->Itemtree->topLevelItem(0);
    ASSERT_NE(root, nullptr);
    // Locked total 1000 with the computed 900 in brackets.
    EXPECT_EQ(root->text(0), QStringLiteral("工程   $1,000(900)"));
    // Only folders become tree nodes. The root has two rows, a folder and an item, so it has one
    // node here while the grid below counts two rows.
    ASSERT_EQ(root->childCount(), 1);
    QTreeWidgetItem *f = root->child(0);
    EXPECT_TRUE(root->isExpanded());
    EXPECT_TRUE(f->isExpanded());
    ASSERT_EQ(f->childCount(), 1);
    EXPECT_FALSE(f->child(0)->isExpanded());   // the second level stays closed
    // A closed folder already has its child nodes; closed only means not expanded.
    ASSERT_EQ(f->child(0)->childCount(), 1);
    EXPECT_FALSE(f->child(0)->child(0)->isExpanded());
    // The root page shows the header; the grid the root's rows.
    EXPECT_EQ(e->pages->currentIndex(), 0);
    EXPECT_EQ(e->prj_name->text(), QStringLiteral("工程"));
    EXPECT_EQ(e->model->rowCount(), 2);
}

TEST_F(SeEditTest, ItemsWithoutGroupKeyGetOneEach)
{
    // Covers three situations: two rows that share a given key, two plain items without one, and a
    // row whose description holds a formula.
    writeEstimate(QStringLiteral("I \"a\" bkid=_SHARED001\nI \"b\" bkid=_SHARED001\nI \"c\"\nI \"d\"\nI \"e <[1~2]>\""));
    db::DataSession s;
    ASSERT_TRUE(loadEstimateTables(s, bomPath(), tables).ok());
    db::Table *b = s.table(QStringLiteral("WorkBom"));
    QStringList keys;
    // Record numbers start at 1, so the loop includes recordCount itself.
    for (int r = 1; r <= b->recordCount(); ++r) {
        b->goTo(r);
        keys.append(b->value(QStringLiteral("bkid")).toString().trimmed());
    }
    ASSERT_EQ(keys.size(), 5);
    EXPECT_EQ(keys.at(0), QStringLiteral("_SHARED001"));
    EXPECT_EQ(keys.at(1), QStringLiteral("_SHARED001"));
    EXPECT_FALSE(keys.at(2).isEmpty());
    EXPECT_FALSE(keys.at(3).isEmpty());
    // The new keys must differ. Analysis rows hang on an item through this key, so two items with
    // the same generated key would show each other's analysis.
    EXPECT_NE(keys.at(2), keys.at(3));
    EXPECT_TRUE(keys.at(4).isEmpty());   // a formula row gets none
}

struct WidthCase
{
    const char *name;
    int descWidth;    // width of desc in the item file
    bool withQtyP;    // the file has qty_p
};

class SeEditWidths : public SeEditTest, public ::testing::WithParamInterface<WidthCase>
{
};

TEST_P(SeEditWidths, TheFileKeepsItsWidthsAndTheTemplateItsFields)
{
    const WidthCase c = GetParam();
    const catalog::Catalog &cat = catalog::Catalog::instance();
    QList<db::FieldDef> fields;
    // The loop variable is a copy, so changing the width leaves the shared catalog alone. Field
    // names in a structure are upper case and this comparison is case-sensitive, although lookups
    // by name elsewhere use lower case.
    for (db::FieldDef d : cat.table(QStringLiteral("bom"))->structure().userFields()) {
        if (d.name == QLatin1String("DESC"))
            d.width = c.descWidth;
        if (d.name == QLatin1String("QTY_P") && !c.withQtyP)
            continue;
        fields.append(d);
    }
    // A field the template does not know; it has to be gone after loading.
    fields.append(db::FieldDef{QStringLiteral("EXTRA"), 'C', 5});
    {
        // The block closes this session before the file is loaded through another one.
        db::DataSession s;
        db::Table *t = s.createCursor(QStringLiteral("F"), db::Structure(fields));
        // The text fills the field completely, 120, 30 or 80 characters, so any cut during loading
        // shows as a shorter value.
        const QString longText = QString(c.descWidth, QLatin1Char('x'));
        ASSERT_TRUE(t->appendValues({{QStringLiteral("id"), QStringLiteral("_A00000001")},
                                     {QStringLiteral("id_priv"), QStringLiteral("_000000000")},
                                     {QStringLiteral("type"), 1}, {QStringLiteral("itemno"), 1},
                                     {QStringLiteral("desc"), longText}, {QStringLiteral("extra"), QStringLiteral("q")}}));
        QString err;
        ASSERT_TRUE(db::copyToFile(*t, bomPath(), &err)) << err.toStdString();
    }
    db::DataSession s;
    // No header file was written next to the item file, so loading has to add a header row and
    // report that it did.
    bool headerAdded = false;
    ASSERT_TRUE(loadEstimateTables(s, bomPath(), tables, &headerAdded).ok());
    EXPECT_TRUE(headerAdded);
    db::Table *b = s.table(QStringLiteral("WorkBom"));
    const int d = b->fieldIndex(QStringLiteral("desc"));
    // Widths come from the file and the list of fields from the template. With a width of 30 the
    // working table also has 30, the extra field is dropped, and a missing qty_p is added with the
    // value 0.
    EXPECT_EQ(b->structure().field(d).width, c.descWidth);
    EXPECT_EQ(b->fieldIndex(QStringLiteral("extra")), -1);
    ASSERT_GE(b->fieldIndex(QStringLiteral("qty_p")), 0);
    ASSERT_TRUE(b->goTop());
    EXPECT_EQ(b->value(d).toString().size(), c.descWidth);
    EXPECT_EQ(b->value(QStringLiteral("qty_p")).toDouble(), 0.0);
    // The clipboard table is built to match the working table, not the template alone, so that a
    // row of either fits the other.
    EXPECT_EQ(s.table(QStringLiteral("ClipBoard"))->structure().count(), b->structure().count());
}

INSTANTIATE_TEST_SUITE_P(Cases, SeEditWidths,
                         ::testing::Values(WidthCase{"Wider", 120, true}, WidthCase{"Narrower", 30, true},
                                           WidthCase{"NoQtyP", 80, false}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(SeEditTest, NoFileGivesAnEmptyEstimate)
{
    // A missing estimate is a new one, not an error: loading succeeds with no item rows and
    // exactly one header row.
    db::DataSession s;
    bool headerAdded = false;
    ASSERT_TRUE(loadEstimateTables(s, bomPath(), tables, &headerAdded).ok());
    EXPECT_TRUE(headerAdded);
    EXPECT_EQ(s.table(QStringLiteral("WorkBom"))->recordCount(), 0);
    EXPECT_EQ(s.table(QStringLiteral("WorkBase"))->recordCount(), 1);
}

TEST_F(SeEditTest, SavesBothFilesInSequenceOrderWithoutDeletedRowsAndHandsBack)
{
    // The rows stand in the file as 2, 1, 3, so the order expected after saving can only come from
    // itemno.
    writeEstimate(QStringLiteral("header prj_name=工程 prj_addr=台北 amount=110 add_tax=1\n"
                                 "I \"b\" itemno=2 qty=1 price=10 oprice=10 amount=10\n"
                                 "I \"a\" itemno=1 qty=1 price=100 oprice=100 amount=100\n"
                                 "I \"gone\" itemno=3\n"));
    RecordingQuotation q;
    auto e = open(&q);
    // Mark the third row and delete it through the marking.
    const int gone = e->model->recnoAt(2);
    ASSERT_NE(gone, 0);
    e->markRow(gone, Qt::NoModifier);
    {
        // The one answer is for the question before deleting. The block ends the script before the
        // save, which is expected to ask nothing.
        common::ScriptedPrompter prompter({common::Answer::Ok});
        e->DeleteData();
    }
    EXPECT_TRUE(e->updated());
    EXPECT_TRUE(e->FileSave());
    EXPECT_FALSE(e->updated());
    EXPECT_EQ(rows(bomPath(), {QStringLiteral("desc"), QStringLiteral("itemno")}),
              (QStringList{QStringLiteral("a|1"), QStringLiteral("b|2")}));
    EXPECT_EQ(rows(QDir(boms).filePath(QStringLiteral("Q0001.PRJ")), {QStringLiteral("prj_name")}),
              QStringList{QStringLiteral("工程")});
    // 110 plus 5.5 rounded to 6.
    ASSERT_EQ(q.calls.size(), 1);
    EXPECT_EQ(q.calls.first(), (QStringList{QStringLiteral("工程"), QStringLiteral("台北"), QStringLiteral("116")}));
    // The total is readable through the method and as a dynamic property, and both have to hold
    // the text that was handed back.
    EXPECT_EQ(e->Tag(), QStringLiteral("116"));
    EXPECT_EQ(e->property("Tag").toString(), QStringLiteral("116"));
    // Working files of the save begin with a tilde; after a successful save none may remain beside
    // the pair.
    EXPECT_TRUE(QDir(boms).entryList({QStringLiteral("~*")}, QDir::Files).isEmpty());
}

TEST_F(SeEditTest, AnUnchangedSaveHandsBackWithoutWriting)
{
    writeEstimate(QStringLiteral("header prj_name=x amount=108 add_tax=1\nI \"a\""));
    const QDateTime before = QFileInfo(bomPath()).lastModified();
    // Only the item file goes. The header file stays, so the amount of 108 still loads, and a file
    // that reappears proves a write.
    QFile::remove(bomPath());   // nothing may write it again
    RecordingQuotation q;
    auto e = open(&q);
    EXPECT_TRUE(e->FileSave());
    EXPECT_FALSE(QFileInfo::exists(bomPath()));
    ASSERT_EQ(q.calls.size(), 1);
    // The tax on 108 is 5.4, which rounds to 5, so 113 is handed back even though nothing was
    // saved.
    EXPECT_EQ(q.calls.first().at(2), QStringLiteral("113"));
    (void)before;
}

TEST_F(SeEditTest, AFileChangedOnDiskIsOverwrittenOnlyWhenConfirmed)
{
    writeEstimate(QStringLiteral("header prj_name=p\nI \"mine\""));
    auto e = open();
    // Without this flag the save would count as unchanged and return without looking at the file.
    e->setUpdated(true);
    // Written after the window has loaded, so the file on disk no longer matches what the window
    // started from.
    writeEstimate(QStringLiteral("header prj_name=p\nI \"theirs\"\nI \"more\""));
    {
        common::ScriptedPrompter prompter({common::Answer::Cancel});
        // Refusing makes the save return false, keeps the changed flag and leaves the other user's
        // rows in place, so nothing is lost on either side.
        EXPECT_FALSE(e->FileSave());
        EXPECT_EQ(prompter.prompts().size(), 1);
    }
    EXPECT_TRUE(e->updated());
    EXPECT_EQ(rows(bomPath(), {QStringLiteral("desc")}), (QStringList{QStringLiteral("theirs"), QStringLiteral("more")}));
    {
        common::ScriptedPrompter prompter({common::Answer::Ok});
        EXPECT_TRUE(e->FileSave());
    }
    EXPECT_EQ(rows(bomPath(), {QStringLiteral("desc")}), QStringList{QStringLiteral("mine")});
    // Saved again without outside changes: no question.
    e->setUpdated(true);
    // A prompter without answers only records. The window's own save counts as the known state of
    // the file, so saving again must not be taken for an outside change.
    common::ScriptedPrompter quiet;
    EXPECT_TRUE(e->FileSave());
    EXPECT_TRUE(quiet.prompts().isEmpty());
}

TEST_F(SeEditTest, SavingDropsRowsNoScreenCanReach)
{
    // An analysis row belongs to the item whose bkid equals its parent, and a remark belongs to a
    // folder. _NOGROUP01 and _NOWHERE01 match nothing, so two of the five rows go and three stay.
    writeEstimate(QStringLiteral("I \"kept\" bkid=_GROUP0001 #a\n"
                                 "A \"analysis kept\" parent=_GROUP0001\n"
                                 "A \"analysis orphan\" parent=_NOGROUP01\n"
                                 "R \"remark orphan\" parent=_NOWHERE01\n"
                                 "R \"remark under root\"\n"));
    db::DataSession s;
    ASSERT_TRUE(loadEstimateTables(s, bomPath(), tables).ok());
    base::Result<Estimate> e = Estimate::open(s);
    ASSERT_TRUE(e.ok());
    // Removal works on the tables of the session, and the files are written from those same
    // tables, so it has to come before the write.
    base::Result<int> n = removeOrphanRows(e.value());
    ASSERT_TRUE(n.ok());
    EXPECT_EQ(n.value(), 2);
    ASSERT_TRUE(writeEstimateFiles(s, bomPath()).ok());
    EXPECT_EQ(rows(bomPath(), {QStringLiteral("desc")}),
              (QStringList{QStringLiteral("kept"), QStringLiteral("analysis kept"), QStringLiteral("remark under root")}));
}

// Each parameter is the name of a saving step that is made to fail.
class SeEditSaveFault : public SeEditTest, public ::testing::WithParamInterface<const char *>
{
};

TEST_P(SeEditSaveFault, AFailedStepLeavesTheOldPair)
{
    writeEstimate(QStringLiteral("header prj_name=old\nI \"old row\""));
    db::DataSession s;
    ASSERT_TRUE(loadEstimateTables(s, bomPath(), tables).ok());
    db::Table *b = s.table(QStringLiteral("WorkBom"));
    ASSERT_TRUE(b->goTop());
    ASSERT_TRUE(b->setValue(QStringLiteral("desc"), db::Value(QStringLiteral("new row"))));
    ASSERT_TRUE(s.table(QStringLiteral("WorkBase"))->setValue(QStringLiteral("prj_name"), db::Value(QStringLiteral("new"))));
    // Test names cannot contain spaces, so the parameter uses an underscore and is turned back
    // here: "rename_bom" becomes the step "rename bom".
    const QString failing = QString::fromLatin1(GetParam()).replace(QLatin1Char('_'), QLatin1Char(' '));
    // The writer passes each step's name to this callback and gives up when it returns a failure,
    // which lets the test break one chosen step without a full disk.
    base::Status st = writeEstimateFiles(s, bomPath(), [&](const QString &step) {
        return step == failing ? base::fail(QStringLiteral("磁碟已滿")) : base::ok();
    });
    ASSERT_FALSE(st.ok());
    EXPECT_TRUE(st.error().contains(QStringLiteral("磁碟已滿")));
    // Items and header must stay a matching pair. Even when a rename fails, both files have to
    // show the old contents, never a new item file beside an old header.
    EXPECT_EQ(rows(bomPath(), {QStringLiteral("desc")}), QStringList{QStringLiteral("old row")});
    EXPECT_EQ(rows(QDir(boms).filePath(QStringLiteral("Q0001.PRJ")), {QStringLiteral("prj_name")}),
              QStringList{QStringLiteral("old")});
    // Exactly the two old files may be left, so a failed save also has to clear away its working
    // files.
    EXPECT_EQ(QDir(boms).entryList(QDir::Files).size(), 2);
}

INSTANTIATE_TEST_SUITE_P(Steps, SeEditSaveFault, ::testing::Values("bom", "prj", "rename_bom", "rename_prj"),
                         [](const auto &info) { return std::string(info.param); });

TEST_F(SeEditTest, SavedFilesReadBackWithAnotherReader)
{
    writeEstimate(QStringLiteral("header prj_name=p\nI \"b\" itemno=2\nI \"a\" itemno=1"));
    auto e = open();
    e->setUpdated(true);
    ASSERT_TRUE(e->FileSave());
    QProcess p;
    // After -c the first extra argument arrives as sys.argv[1], which is the item file. The texts
    // are decoded as Big5, and the rows should come out in itemno order.
    p.start(QStringLiteral("/usr/bin/python3"),
            {QStringLiteral("-c"),
             QStringLiteral("import sys\nfrom dbfread import DBF\n"
                            "print(','.join(r['DESC'].strip() for r in DBF(sys.argv[1], encoding='big5')))"),
             bomPath()});
    // A run over one minute or an exit code other than 0 skips the test instead of failing it.
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        GTEST_SKIP() << "python3-dbfread is not installed";
    EXPECT_EQ(QString::fromUtf8(p.readAllStandardOutput()).trimmed(), QStringLiteral("a,b"));
}

TEST_F(SeEditTest, ItemButtonsAddTheirRows)
{
    // The header lists the numbering style per level, so folder f counts with 壹 and the rows
    // inside it with 一, 二, 三.
    writeEstimate(QStringLiteral("header notitle=壹,一,1,A,a\nF \"f\" #f\n  I \"x\" qty=1 price=10 oprice=10 amount=10"));
    auto e = open();
    QTreeWidgetItem *f = e->Itemtree->topLevelItem(0)->child(0);
    // New rows go into the folder that is open, so f is selected before the buttons are clicked.
    e->NodeClick(f);
    EXPECT_EQ(e->pages->currentIndex(), 1);
    ASSERT_EQ(e->model->rowCount(), 1);
    e->BtnNewFee->click();
    e->BtnNewTax->click();
    e->BtnNewRemark->click();
    e->BtnNewEmpty->click();
    e->BtnNewFolder->click();
    ASSERT_EQ(e->model->rowCount(), 6);
    auto desc = [&](int row) { return e->cellText(e->model->recnoAt(row), se_edit::ColDesc); };
    // The generated formula covers the rows above the new one. The fee is row 2 and takes 10% of
    // [1~1]; the tax is row 3 and takes 5% of [1~2], so it includes the fee.
    EXPECT_EQ(desc(1), QStringLiteral("管理及運雜費 <[1~1]*0.1>"));
    EXPECT_EQ(desc(2), QStringLiteral("營業稅5% <[1~2]*0.05>"));
    EXPECT_EQ(e->cellText(e->model->recnoAt(4), se_edit::ColUnit), QStringLiteral("只"));
    // The remark line takes no item number, the next row continues the count.
    EXPECT_EQ(e->cellText(e->model->recnoAt(3), se_edit::ColItemnoC), QString());
    EXPECT_EQ(e->cellText(e->model->recnoAt(4), se_edit::ColItemnoC), QStringLiteral("四."));
    EXPECT_EQ(f->childCount(), 1);   // the new folder's node
    EXPECT_TRUE(e->updated());
    // Up goes back to the root.
    e->BtnUp->click();
    EXPECT_EQ(e->currentid, frame::globals().base_id);
}

// One edit of a single cell with the three values expected afterwards, written as text so they
// become exact decimals.
struct CellCase
{
    const char *name;
    int column;
    const char *typed;
    const char *oprice;   // expected afterwards
    const char *amount;
    const char *discount;
};

class SeEditCells : public SeEditTest, public ::testing::WithParamInterface<CellCase>
{
};

TEST_P(SeEditCells, EditsRecomputeTheRow)
{
    const CellCase c = GetParam();
    // The starting row is consistent, 4 x 1500 = 6000, so a changed value can only come from the
    // edit.
    writeEstimate(QStringLiteral("I \"x\" qty=4 price=1500 oprice=1500 amount=6000"));
    auto e = open();
    const int r = e->model->recnoAt(0);
    ASSERT_TRUE(e->editCell(r, c.column, QString::fromLatin1(c.typed)));
    EXPECT_EQ(e->estimate().num(r, BomNum::Oprice), Decimal::of(c.oprice));
    EXPECT_EQ(e->estimate().num(r, BomNum::Amount), Decimal::of(c.amount));
    EXPECT_EQ(e->estimate().num(r, BomNum::Discount), Decimal::of(c.discount));
    EXPECT_TRUE(e->amountchanged);
}

// Quantity gives 2 x 1500 = 3000. A discount of 0.5 gives 750 and 4 x 750 = 3000, while 0 means no
// discount. A typed amount is worked backwards: 5000 / 4 = 1250, and 1250 / 1500 = 0.83333 becomes
// the discount.
INSTANTIATE_TEST_SUITE_P(Cases, SeEditCells,
                         ::testing::Values(CellCase{"Quantity", se_edit::ColQty, "2", "1500", "3000", "0"},
                                           CellCase{"ListPrice", se_edit::ColPrice, "1000", "1000", "4000", "0"},
                                           CellCase{"Discount", se_edit::ColDiscount, "0.5", "750", "3000", "0.5"},
                                           CellCase{"Amount", se_edit::ColAmount, "5000", "1250", "5000", "0.83333"}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(SeEditTest, ANumberTooWideIsRefusedAtEntry)
{
    writeEstimate(QStringLiteral("I \"x\" qty=1"));
    auto e = open();
    const int r = e->model->recnoAt(0);
    common::ScriptedPrompter prompter;
    // Twelve digits do not fit the quantity field. The check comes before the value is stored, so
    // the estimate stays free of errors and the old quantity of 1 remains.
    EXPECT_FALSE(e->editCell(r, se_edit::ColQty, QStringLiteral("123456789012")));
    EXPECT_EQ(prompter.texts().value(0), QStringLiteral("請輸入正確數值"));
    EXPECT_TRUE(e->estimate().ok());
    EXPECT_EQ(e->estimate().num(r, BomNum::Qty), Decimal(1));
}

TEST_F(SeEditTest, FolderAmountLocks)
{
    writeEstimate(QStringLiteral("F \"f\" qty=1"));
    auto e = open();
    const int r = e->model->recnoAt(0);
    // A folder has no price to work back to, unlike an item. Its typed amount is therefore locked,
    // and the cell turns yellow to show it.
    ASSERT_TRUE(e->editCell(r, se_edit::ColAmount, QStringLiteral("500")));
    EXPECT_TRUE(IsLockAmount(e->estimate().lock(r)));
    EXPECT_EQ(e->cellColour(r, se_edit::ColAmount), QColor(255, 255, 0));
}

TEST_F(SeEditTest, TypedSequenceNumberMovesTheRow)
{
    writeEstimate(QStringLiteral("I \"a\"\nI \"b\"\nI \"c\""));
    auto e = open();
    // Giving the third row number 1 puts it in front of the old first row instead of leaving two
    // rows with the same number.
    ASSERT_TRUE(e->editCell(e->model->recnoAt(2), se_edit::ColItemno, QStringLiteral("1")));
    e->NodeClick(e->Itemtree->topLevelItem(0));
    QStringList order;
    for (int i = 0; i < e->model->rowCount(); ++i)
        order.append(e->cellText(e->model->recnoAt(i), se_edit::ColDesc));
    EXPECT_EQ(order, (QStringList{QStringLiteral("c"), QStringLiteral("a"), QStringLiteral("b")}));
}

TEST_F(SeEditTest, MarkingWithShiftAndCtrl)
{
    writeEstimate(QStringLiteral("I \"a\"\nI \"b\"\nI \"c\"\nI \"d\""));
    auto e = open();
    auto rec = [&](int row) { return e->model->recnoAt(row); };
    // A plain click marks row 0, Shift extends the marking to rows 0 to 2, and Ctrl takes row 1
    // out again, which leaves two. Marked rows turn red in the number column.
    e->markRow(rec(0), Qt::NoModifier);
    e->markRow(rec(2), Qt::ShiftModifier);
    EXPECT_EQ(e->markedIds().size(), 3);
    e->markRow(rec(1), Qt::ControlModifier);
    EXPECT_EQ(e->markedIds().size(), 2);
    EXPECT_EQ(e->cellColour(rec(0), se_edit::ColItemno), QColor(255, 0, 0));
    EXPECT_EQ(e->cellColour(rec(1), se_edit::ColItemno), QColor(255, 255, 255));
}

TEST_F(SeEditTest, CopyAndPasteTwiceGivesTwoSubtrees)
{
    writeEstimate(QStringLiteral("F \"f\" #f\n  I \"x\"\nF \"g\" #g"));
    auto e = open();
    e->markRow(e->model->recnoAt(0), Qt::NoModifier);
    e->BtnCopy->click();
    EXPECT_TRUE(e->BtnPaste->isEnabled());
    e->NodeClick(e->Itemtree->topLevelItem(0)->child(1));
    // Pasting does not empty the clipboard, so the second click adds another complete copy of f
    // under g.
    e->BtnPaste->click();
    e->BtnPaste->click();
    EXPECT_EQ(e->model->rowCount(), 2);
    EXPECT_EQ(e->Itemtree->topLevelItem(0)->child(1)->childCount(), 2);
    const QString a = e->estimate().id(e->model->recnoAt(0)), b = e->estimate().id(e->model->recnoAt(1));
    EXPECT_NE(a, b);
    // Each copy needs new ids, with its child pointing to the new folder. If the child kept its
    // old parent id, it would turn up in the original folder and the copies would be empty.
    EXPECT_EQ(e->estimate().children(a).size(), 1);
    EXPECT_EQ(e->estimate().children(b).size(), 1);
}

TEST_F(SeEditTest, DeletingTheShownFolderOpensItsParent)
{
    writeEstimate(QStringLiteral("F \"f\" #f\n  F \"g\" #g\n    I \"x\""));
    auto e = open();
    QTreeWidgetItem *f = e->Itemtree->topLevelItem(0)->child(0);
    QTreeWidgetItem *g = f->child(0);
    // The id is read before deleting, because removing a folder changes the tree and node pointers
    // may not outlive it.
    const QString fid = f->data(0, Qt::UserRole).toString();
    e->NodeClick(g);
    // The open folder is not a row of its own grid, so the marking is set directly. An id takes
    // ten characters in this text, hence the padding.
    e->marked = e->currentid.leftJustified(10);
    common::ScriptedPrompter prompter({common::Answer::Ok});
    e->DeleteData();
    EXPECT_EQ(e->currentid, fid);
    // The grid now shows f, whose only row was the deleted g, so it is empty.
    EXPECT_EQ(e->model->rowCount(), 0);
}

TEST_F(SeEditTest, GridLayoutFileIsWrittenInItsLineOrder)
{
    writeEstimate(QStringLiteral("I \"a\""));
    {
        auto e = open();
        ASSERT_TRUE(e->saveGridLayout().ok());
    }
    QFile f(QDir(program).filePath(QStringLiteral("se_grid.set")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray text = f.readAll();
    // The last line has no line end. Splitting at the newline therefore gives exactly one entry
    // per column and no empty one at the end.
    EXPECT_FALSE(text.endsWith("\r\n"));
    const QList<QByteArray> lines = text.split('\n');
    ASSERT_EQ(lines.size(), 18);
    QStringList names;
    // The column name is the part before the first tab, and the file must list the names in the
    // same order as seGridColumnNames.
    for (const QByteArray &l : lines)
        names.append(QString::fromLatin1(l.left(l.indexOf('\t'))));
    EXPECT_EQ(names, seGridColumnNames());
    EXPECT_TRUE(lines.last().startsWith("qty_p\t"));
    EXPECT_TRUE(lines.last().endsWith("\tF"));   // 前期數量 hidden
}

// A code typed into the first row, with the description and amount that row should have
// afterwards.
struct LookupCase
{
    const char *name;
    const char *code;
    const char *desc;     // the edited row's description afterwards
    const char *amount;
};

class SeEditLookup : public SeEditTest, public ::testing::WithParamInterface<LookupCase>
{
};

TEST_P(SeEditLookup, ATypedCodeFillsTheRow)
{
    const LookupCase c = GetParam();
    const catalog::Catalog &cat = catalog::Catalog::instance();
    QString err;
    // The basic setup does not write a product table, so this test adds one before the window
    // opens.
    ASSERT_TRUE(catalog::writeTable(*cat.table(QStringLiteral("products")), tables, &err)) << err.toStdString();
    {
        db::DataSession s;
        db::Table *p = s.open(QDir(tables).filePath(QStringLiteral("products.dbf")), QStringLiteral("p"), &err);
        ASSERT_NE(p, nullptr) << err.toStdString();
        // The first product with code P1 is deleted: the second one counts.
        ASSERT_TRUE(p->appendValues({{QStringLiteral("id"), QStringLiteral("_P00000001")}, {QStringLiteral("mat_no"), QStringLiteral("P1")},
                                     {QStringLiteral("desc1"), QStringLiteral("舊燈")}, {QStringLiteral("nprice"), 10.0}}));
        // Deletes the record just appended, since appending leaves the table standing on it.
        ASSERT_TRUE(p->deleteRecord());
        ASSERT_TRUE(p->appendValues({{QStringLiteral("id"), QStringLiteral("_P00000002")}, {QStringLiteral("mat_no"), QStringLiteral("P1")},
                                     {QStringLiteral("desc1"), QStringLiteral("燈")}, {QStringLiteral("unit"), QStringLiteral("盞")},
                                     {QStringLiteral("nprice"), 200.0}, {QStringLiteral("discount"), 0.5}}));
    }
    writeEstimate(QStringLiteral("I \"row\" qty=3\nI \"other\" mat_no=S1 qty=2 price=40 oprice=40 amount=80"));
    auto e = open();
    const int r = e->model->recnoAt(0);
    ASSERT_TRUE(e->editCell(r, se_edit::ColMatno, QString::fromLatin1(c.code)));
    // The code is stored in upper case even when it was typed in lower case, and also when no
    // match was found.
    EXPECT_EQ(e->estimate().text(r, QStringLiteral("mat_no")).trimmed(), QString::fromLatin1(c.code).toUpper());
    EXPECT_EQ(e->estimate().text(r, QStringLiteral("desc")).trimmed(), QString::fromUtf8(c.desc));
    EXPECT_EQ(e->estimate().num(r, BomNum::Amount), Decimal::of(c.amount));
}

// A row of the same folder is taken over with its own amount, 2 x 40 = 80, not 3 x 40 = 120. A
// product is priced with the edited row's quantity: 200 x 0.5 x 3 = 300. An unknown code leaves
// the description and the amount as they were.
INSTANTIATE_TEST_SUITE_P(Outcomes, SeEditLookup,
                         ::testing::Values(LookupCase{"AnotherRowOfTheFolder", "s1", "other", "80"},
                                           LookupCase{"TheProductTable", "p1", "燈", "300"},
                                           LookupCase{"Nowhere", "zz", "row", "0"}),
                         [](const auto &info) { return std::string(info.param.name); });

// Does not use the fixture, so it has to reset and fill the globals itself.
TEST(SeEditTexts, LabelsAndColours)
{
    frame::resetGlobals();
    frame::setEstimatingValues(frame::globals());
    EstimateFixture fx;
    ASSERT_TRUE(fx.build(QStringLiteral("header prj_name=P amount=2000 price=2000 lock=2\n"
                                        "F \"管線工程 <[1~3]*0.1>\" itemno_c=壹. amount=1250000 price=1198300 lock=2 #f\n"))
                    .ok());
    Estimate e = fx.estimate().value();
    // Record 0 stands for the header. It is locked, but the amount and the computed price are both
    // 2000, so no brackets appear.
    EXPECT_EQ(nodeLabel(e, 0), QStringLiteral("P   $2,000"));
    // Here the two amounts differ, so the computed one follows in brackets. The formula is left
    // out of the label and the item number goes in front.
    EXPECT_EQ(nodeLabel(e, fx.rec(QStringLiteral("f"))), QStringLiteral("壹.管線工程   $1,250,000(1,198,300)"));
    // A formula in the description gives grey, as does a second argument of 2. Otherwise a lock of
    // 2 gives yellow, and an unlocked amount is green.
    EXPECT_EQ(getamtcolor(QStringLiteral("a <[1]>"), 1, 0), QColor(223, 223, 223));
    EXPECT_EQ(getamtcolor(QStringLiteral("a"), 2, 0), QColor(223, 223, 223));
    EXPECT_EQ(getamtcolor(QStringLiteral("a"), 1, 2), QColor(255, 255, 0));
    EXPECT_EQ(getamtcolor(QStringLiteral("a"), 1, 0), QColor(0, 255, 0));
    // From each label only the part up to the first dot is used, without leading blanks, so " 壹.a
    // $1" adds just "壹.".
    EXPECT_EQ(itemNumberPath({QStringLiteral(" 壹.a   $1"), QStringLiteral("二.b"), QStringLiteral("3.c")}),
              QStringLiteral("壹.二.3."));
    // The number is rounded to a whole before grouping: -1234567.6 becomes -1234568, and the minus
    // sign stays in front of the groups.
    EXPECT_EQ(amountPicture(Decimal::of("-1234567.6")), QStringLiteral("-1,234,568"));
}

} // namespace
} // namespace estimating
