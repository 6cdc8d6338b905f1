/*
 * Checks the product pickers and the product entry dialog against a temporary table of four
 * products. The pickers hand chosen products to an opener, and stub openers turn the calls they
 * receive into text lines, so that a test compares argument order, price form and number of calls
 * in one step. Other tests cover the lists, the layouts, deletion and its purchase check, and the
 * store rules of the dialog. Where a dialog blocks its caller, a zero timer set beforehand
 * operates it from inside.
 */
#include "estimating/screens/seitemsel.h"
#include "estimating/screens/seaddtable.h"
#include "estimating/screens/seedittbl.h"

#include "catalog/catalog.h"
#include "common/prompt.h"
#include "common/tablehelpers.h"
#include "db/big5.h"
#include "db/dbffile.h"
#include "frame/globals.h"
#include "frame/rights.h"
#include "frame/screens/mainwindow.h"
#include "frame/screens/screenregistry.h"
#include "ui/mireltoolbar.h"
#include "ui/screenhost.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

namespace estimating {
namespace {

struct Row
{
    const char *id, *kind, *sub, *code, *desc1, *spec1, *mf;
    double nprice, discount;
};

// The discounts cover the three cases of the quoted price: 0.9 reduces 1234.5 to 1111.05, while 1
// and 0 both leave the list price. _Q03 has no sub-kind, which matters for node lists and
// preselection. The rows are in code order, and the fixture gives them the same unit and a
// MIN_PRICE of 7.25.
const Row kRows[] = {
    {"_Q01", "螺絲", "鐵", "S100", "螺絲", "M3", "東亞,大同,士林", 1234.5, 0.9},
    {"_Q02", "螺絲", "鐵", "S200", "螺帽", "", "", 10, 1},
    {"_Q03", "螺絲", "", "S300", "墊片", "", "", 5, 0},
    {"_Q04", "電線", "室內", "W100", "PVC線", "", "", 20, 0.5},
};

QString text(const Decimal &d) { return d.toString(); }

// Records what the pickers hand over, one line per call.
class StubEditor : public QObject, public EstimateItemOpener
{
public:
    QString folder = QStringLiteral("_F00000001");
    QStringList calls;
    QString selectedFolder() const override { return folder; }
    // Records only the length of the id, because a new item's id is generated and cannot be
    // predicted; replaceitem() records it in full, since there the test supplied it. The other
    // arguments follow in their declared order, so two swapped values change the line.
    void appendin(const QString &id, const QString &parentId, const QString &subKind, const QString &desc,
                  const QString &unit, const Decimal &qty, const Decimal &nprice, const Decimal &discount, int lock,
                  const QString &remark, int disType, int type, const QString &matNo, const QString &bkid,
                  const Decimal &cost, const QString &mfId) override
    {
        calls << QStringList{QStringLiteral("appendin"), QString::number(id.size()), parentId, subKind, desc, unit,
                             text(qty), text(nprice), text(discount), QString::number(lock), remark,
                             QString::number(disType), QString::number(type), matNo, bkid, text(cost), mfId}
                     .join(QLatin1Char('|'));
    }
    void replaceitem(const QString &id, const QString &subKind, const QString &desc, const QString &unit,
                     const Decimal &price, const QString &remark, const QString &matNo, const QString &bkid,
                     const Decimal &cost, const QString &mfId) override
    {
        calls << QStringList{QStringLiteral("replaceitem"), id, subKind, desc, unit, text(price), remark, matNo, bkid,
                             text(cost), mfId}
                     .join(QLatin1Char('|'));
    }
    void itemsAdded() override { calls << QStringLiteral("itemsAdded"); }
};

// The picker receives its opener as a plain QObject pointer, so a stub derives from QObject as
// well as from the interface through which the picker calls it.
class StubAnalysis : public QObject, public AnalysisItemOpener
{
public:
    QStringList calls;
    void appendin(const QString &desc, const QString &unit, const Decimal &qty, const Decimal &price,
                  const QString &remark, int type, const QString &matNo, const QString &bkid) override
    {
        calls << QStringList{QStringLiteral("appendin"), desc, unit, text(qty), text(price), remark, QString::number(type),
                             matNo, bkid}
                     .join(QLatin1Char('|'));
    }
    void replaceitem(const QString &id, const QString &desc, const QString &unit, const Decimal &price,
                     const QString &remark, const QString &matNo, const QString &bkid) override
    {
        calls << QStringList{QStringLiteral("replaceitem"), id, desc, unit, text(price), remark, matNo, bkid}.join(
            QLatin1Char('|'));
    }
};

// The composition picker's opener has no replace call, so adding a part is the one thing to
// record.
class StubParts : public QObject, public PartOpener
{
public:
    QStringList calls;
    void appendin(const QString &partId, const QString &description, const QString &unit, const Decimal &qty,
                  const Decimal &price, const QString &code) override
    {
        calls << QStringList{partId, description, unit, text(qty), text(price), code}.join(QLatin1Char('|'));
    }
};

class PickerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        frame::resetGlobals();
        ASSERT_TRUE(dir.isValid());
        frame::properties().TablesDir = dir.path() + QLatin1Char('/');
        QDir(dir.path()).mkdir(QStringLiteral("add"));
        // A second folder, separate from the products table. DeleteGoesThroughThePurchaseGuard
        // puts its purchase records here; the other tests leave it empty.
        frame::properties().TablesDir2 = dir.filePath(QStringLiteral("add"));
        frame::globals().checkuser = true;
        frame::globals().userflag = frame::rightBit(frame::kRightProductEdit);
        const QString path = dir.filePath(QStringLiteral("products.dbf"));
        QString err;
        ASSERT_TRUE(db::DbfFile::create(
            path, catalog::Catalog::instance().table(QStringLiteral("products"))->structure(), true, &err));
        db::DataSession s;
        db::Table *t = s.open(path, QStringLiteral("p"), &err);
        ASSERT_TRUE(t);
        for (const Row &r : kRows)
            ASSERT_TRUE(t->appendValues({{"ID", r.id}, {"KIND", r.kind}, {"SUB_KIND", r.sub}, {"MAT_NO", r.code},
                                         {"DESC1", r.desc1}, {"SPEC1", r.spec1}, {"MF", r.mf}, {"UNIT", "只"},
                                         {"NPRICE", r.nprice}, {"DISCOUNT", r.discount}, {"MIN_PRICE", 7.25}}));
        common::setHelperFolders(dir.path() + QLatin1Char('/'), dir.path() + QLatin1Char('/'));
        window = std::make_unique<frame::MainWindow>();
        toolbar = ui::installMainToolbar(*window);
        registerProductScreens(frame::ScreenRegistry::instance());
        window->resize(1366, 768);
        window->show();
    }
    // Screens are released before their window, and the global pointers to the window are cleared
    // before it is destroyed.
    void TearDown() override
    {
        window->releaseAllScreens();
        frame::globals().main = nullptr;
        ui::setScreenWindow(nullptr);
        window.reset();
        frame::resetGlobals();
        common::setHelperFolders(QString(), QString());
    }

    // Both names open the same class, registered once for estimates and once for compositions. The
    // screens must be registered and the window installed before this is called.
    se_itemsel *open(bool composition)
    {
        return qobject_cast<se_itemsel *>(ui::openScreen(composition ? QStringLiteral("se_itemsel_d") : QStringLiteral("se_itemsel")));
    }
    QTreeWidgetItem *node(se_itemsel *p, const QString &kind, const QString &sub = {})
    {
        QTreeWidgetItem *root = p->kindtree->topLevelItem(0);
        for (int i = 0; i < root->childCount(); ++i)
            if (root->child(i)->text(0) == kind) {
                if (sub.isEmpty())
                    return root->child(i);
                for (int j = 0; j < root->child(i)->childCount(); ++j)
                    if (root->child(i)->child(j)->text(0) == sub)
                        return root->child(i)->child(j);
            }
        return nullptr;
    }
    QStringList listed(se_itemsel *p)
    {
        QStringList ids;
        for (int i = 0; i < p->itemlist->topLevelItemCount(); ++i)
            ids << p->itemlist->topLevelItem(i)->data(0, Qt::UserRole).toString();
        return ids;
    }
    // The Select flag adds a row to the selection instead of replacing it, so several ids can be
    // picked. The last match becomes the current row, and ids missing from the list are passed
    // over.
    void pick(se_itemsel *p, const QStringList &ids)
    {
        p->itemlist->clearSelection();
        for (int i = 0; i < p->itemlist->topLevelItemCount(); ++i)
            if (ids.contains(p->itemlist->topLevelItem(i)->data(0, Qt::UserRole).toString())) {
                p->itemlist->setCurrentItem(p->itemlist->topLevelItem(i), 0, QItemSelectionModel::Select);
            }
    }

    QTemporaryDir dir;
    std::unique_ptr<frame::MainWindow> window;
    ui::Mireltoolbar *toolbar = nullptr;
    common::ScriptedPrompter prompter;
};

TEST_F(PickerTest, OpeningListsAndNodeClicks)
{
    se_itemsel *est = open(false);
    ASSERT_NE(est, nullptr);
    EXPECT_EQ(est->formName(), QStringLiteral("SE_ITEMSEL"));
    EXPECT_EQ(est->windowTitle(), QStringLiteral("項目資料選取"));
    EXPECT_EQ(listed(est), (QStringList{"_Q01", "_Q02", "_Q03", "_Q04"}));   // every kind before a click
    est->kindtree->setCurrentItem(node(est, QStringLiteral("螺絲")));
    // Unlike the product editor's list, a kind node here includes the products of its sub-kinds,
    // so _Q01 and _Q02 appear beside _Q03.
    EXPECT_EQ(listed(est), (QStringList{"_Q01", "_Q02", "_Q03"}));
    EXPECT_EQ(db::big5Len(est->kind), 20);   // full field width
    est->mat_no->setText(QStringLiteral("S2"));
    est->rebuildList();
    EXPECT_EQ(listed(est), QStringList{"_Q02"});
    est->kindtree->setCurrentItem(est->kindtree->topLevelItem(0));
    EXPECT_FALSE(est->itemlist->isEnabled());
    EXPECT_EQ(listed(est), QStringList());
    const QStringList cols = se_itemsel::columns(est->store()->find(QStringLiteral("_Q01")));
    // List price, discount and quoted price: 1234.5 * 0.9 = 1111.05, with the prices right-aligned
    // in 13 characters. A discount of 1 is shown as a blank.
    EXPECT_EQ(cols.mid(6), (QStringList{"     1,234.50", "0.90000", "     1,111.05"}));
    EXPECT_EQ(se_itemsel::columns(est->store()->find(QStringLiteral("_Q02"))).at(7), QStringLiteral(" "));
    // A discount of 0 means that none applies, so the quoted price stays 5.00 instead of becoming
    // 0.
    EXPECT_EQ(se_itemsel::columns(est->store()->find(QStringLiteral("_Q03"))).at(8), QStringLiteral("         5.00"));

    se_itemsel *comp = open(true);
    ASSERT_NE(comp, nullptr);
    EXPECT_EQ(comp->formName(), QStringLiteral("SE_ITEMSEL_D"));
    EXPECT_EQ(listed(comp), QStringList());
    // The composition picker starts with an empty list, and its filters are unusable until a kind
    // is chosen, whereas the estimate picker lists the whole table at once.
    EXPECT_FALSE(comp->filters[0]->isEnabled());
    comp->kindtree->setCurrentItem(node(comp, QStringLiteral("螺絲")));
    EXPECT_TRUE(comp->filters[0]->isEnabled());
    comp->filters[0]->setEditText(QStringLiteral("螺"));
    comp->rebuildList();
    EXPECT_EQ(listed(comp), (QStringList{"_Q01", "_Q02"}));
    comp->refillFilter(2);
    EXPECT_EQ(comp->filters[2]->count(), 2);   // "" and "M3" among the products beginning with 螺
}

// One hand-over: type selects the opener (1 the editor, 3 the analysis, -1 the composition),
// replace passes the id of an item to overwrite, expected holds the recorded lines in call order,
// and closes tells whether the picker unloads itself afterwards.
struct HandOverCase
{
    const char *name;
    int type;
    bool replace;
    QStringList picked;
    QStringList expected;
    bool closes;
};

class PickerHandOverTest : public PickerTest, public ::testing::WithParamInterface<HandOverCase>
{
};

TEST_P(PickerHandOverTest, ArgumentListsInOrder)
{
    const HandOverCase &c = GetParam();
    StubEditor editor;
    StubAnalysis analysis;
    StubParts parts;
    se_itemsel *p = open(c.type == -1);
    ASSERT_NE(p, nullptr);
    QObject *opener = c.type == 1 ? static_cast<QObject *>(&editor) : c.type == 3 ? static_cast<QObject *>(&analysis) : &parts;
    // The replaced item's id switches the mode: an empty id means that products are added, a
    // filled one that the chosen product replaces that item.
    p->setArguments(opener, c.replace ? QStringLiteral("_R00000001") : QString(), c.type);
    QPointer<se_itemsel> alive(p);
    p->kindtree->setCurrentItem(node(p, QStringLiteral("螺絲"), QStringLiteral("鐵")));
    pick(p, c.picked);
    p->btnChoose->click();
    const QStringList calls = c.type == 1 ? editor.calls : c.type == 3 ? analysis.calls : parts.calls;
    EXPECT_EQ(calls, c.expected);
    EXPECT_EQ(p->isUnloaded(), c.closes);
}

// The price form depends on the call. Adding to an estimate passes list price and discount apart,
// 1234.5 and 0.9, while replacing there and both analysis calls pass the product, 1111.05.
// Estimates and analyses join the filled texts with semicolons, so 螺帽 stands alone; the
// composition joins with blanks and keeps those of empty texts. itemsAdded comes once, after the
// last product. Adding leaves the picker open for more, replacing closes it.
INSTANTIATE_TEST_SUITE_P(
    Cases, PickerHandOverTest,
    ::testing::Values(
        HandOverCase{"EditorAddsWithListPriceAndFactor", 1, false, {"_Q01", "_Q02"},
                     {"appendin|10|_F00000001|鐵|螺絲;M3|只|1|1234.5|0.9|0|東亞,大同,士林|0|1|S100|_Q01|7.25|",
                      "appendin|10|_F00000001|鐵|螺帽|只|1|10|1|0||0|1|S200|_Q02|7.25|", "itemsAdded"},
                     false},
        HandOverCase{"EditorReplacesWithTheUnroundedQuotedPrice", 1, true, {"_Q01"},
                     {"replaceitem|_R00000001|鐵|螺絲;M3|只|1111.05|東亞,大同,士林|S100|_Q01|7.25|"}, true},
        HandOverCase{"AnalysisAddsWithTheQuotedPrice", 3, false, {"_Q01"},
                     {"appendin|螺絲;M3|只|1|1111.05|東亞,大同,士林|3|S100|_Q01"}, false},
        HandOverCase{"AnalysisReplaces", 3, true, {"_Q02"}, {"replaceitem|_R00000001|螺帽|只|10||S200|_Q02"}, true},
        HandOverCase{"ProductEditorTakesTextsJoinedByBlanksAndTheListPrice", -1, false, {"_Q01", "_Q02"},
                     {"_Q01|螺絲  M3 |只|1|1234.5|S100", "_Q02|螺帽   |只|1|10|S200"}, false}),
    [](const ::testing::TestParamInfo<HandOverCase> &i) { return std::string(i.param.name); });

TEST_F(PickerTest, ListLayoutsKeptInTheirSetFiles)
{
    for (bool composition : {false, true}) {
        se_itemsel *p = open(composition);
        ASSERT_NE(p, nullptr);
        p->itemlist->header()->resizeSection(1, 123);
        const QString name = composition ? QStringLiteral("lv_se_itemsel_d") : QStringLiteral("lv_se_itemsel");
        p->close();
        window->releaseAllScreens();
        // A deferred delete waits for the event loop, which this test does not run. Sending the
        // events by hand destroys the old screen before the next one opens, so the width can only
        // come from the file.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_TRUE(QFile::exists(common::listLayoutPath(name))) << name.toStdString();
        se_itemsel *again = open(composition);
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(again->itemlist->header()->sectionSize(1), 123);
    }
}

// Without a selected folder there is no parent for the items, so choose() makes no call at all,
// not even itemsAdded().
TEST_F(PickerTest, EditorWithoutAFolderGetsNothing)
{
    StubEditor editor;
    editor.folder.clear();
    se_itemsel *p = open(false);
    ASSERT_NE(p, nullptr);
    p->setArguments(&editor, QString(), 1);
    pick(p, {"_Q01"});
    p->choose();
    EXPECT_EQ(editor.calls, QStringList());
}

// The fourth argument of setArguments() names the product to show first. A product with a sub-kind
// brings up its node and becomes the current row. One without a sub-kind, or one that is not in
// the table, leaves the kind empty and no row current.
TEST_F(PickerTest, Preselection)
{
    const struct
    {
        const char *what;
        QString product;
        QString current;   // the current row afterwards; empty: none preselected
    } cases[] = {{"product of a sub-kind", QStringLiteral("_Q02"), QStringLiteral("_Q02")},
                 {"product without a sub-kind", QStringLiteral("_Q03"), QString()},
                 {"missing product", QStringLiteral("_Z99"), QString()}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        StubEditor editor;
        se_itemsel *p = open(false);
        ASSERT_NE(p, nullptr);
        p->setArguments(&editor, QStringLiteral("_R00000001"), 1, c.product);
        const QString current = p->itemlist->currentItem() ? p->itemlist->currentItem()->data(0, Qt::UserRole).toString()
                                                           : QString();
        if (c.current.isEmpty()) {
            EXPECT_TRUE(p->kind.isEmpty());
        } else {
            EXPECT_EQ(current, c.current);
            EXPECT_EQ(p->kindtree->currentItem(), node(p, QStringLiteral("螺絲"), QStringLiteral("鐵")));
        }
        p->close();
    }
}

// A product that occurs in the purchase records must stay. _Q01 and _Q02 are deleted together, and
// just _Q02 is in goods_in_d.dbf, so one goes, the other remains and the message says why. The
// inner block ends its data session before the picker works with the file.
TEST_F(PickerTest, DeleteGoesThroughThePurchaseGuard)
{
    {
        const QString file = QDir(frame::properties().TablesDir2).filePath(QStringLiteral("goods_in_d.dbf"));
        db::FieldDef f;
        f.name = QStringLiteral("PROD_ID");
        f.width = 10;
        QString err;
        ASSERT_TRUE(db::DbfFile::create(file, db::Structure({f}), true, &err));
        db::DataSession s;
        db::Table *t = s.open(file, QStringLiteral("g"), &err);
        ASSERT_TRUE(t && t->appendValues({{"PROD_ID", "_Q02"}}));
    }
    se_itemsel *p = open(false);
    ASSERT_NE(p, nullptr);
    StubEditor editor;
    p->setArguments(&editor, QString(), 1);
    pick(p, {"_Q01", "_Q02"});
    prompter.addAnswer(common::Answer::Cancel);
    toolbar->button(QStringLiteral("CommandDel"))->trigger();
    EXPECT_EQ(listed(p).size(), 4);
    prompter.addAnswer(common::Answer::Ok);
    toolbar->button(QStringLiteral("CommandDel"))->trigger();
    EXPECT_EQ(listed(p), (QStringList{"_Q02", "_Q03", "_Q04"}));
    EXPECT_EQ(prompter.texts().last(), ProductStore::purchasedMessage());
    EXPECT_TRUE(p->store()->find(QStringLiteral("_Q01")).id.isEmpty());

    // The right is changed while the picker is open, so this also shows that it is checked when
    // the command runs and not just at opening.
    frame::globals().userflag = frame::rightBit(frame::kRightProductView);
    pick(p, {"_Q03"});
    toolbar->button(QStringLiteral("CommandDel"))->trigger();
    EXPECT_EQ(prompter.texts().last(), frame::noRightMessage());
    EXPECT_FALSE(p->store()->find(QStringLiteral("_Q03")).id.isEmpty());
}

// Twelve copies and the original make 13 rows. All but the first are selected, so one row must
// remain, and a single answer covers the twelve deletions. The copies go straight into the store,
// so the node is clicked afterwards to list them.
TEST_F(PickerTest, ManyDeletedRebuildTheList)
{
    se_itemsel *p = open(false);
    ASSERT_NE(p, nullptr);
    for (int i = 0; i < 12; ++i)
        ASSERT_TRUE(p->store()->newCopy(QStringLiteral("_Q04"), QStringLiteral("電線"), QStringLiteral("室內")).ok());
    p->kindtree->setCurrentItem(node(p, QStringLiteral("電線"), QStringLiteral("室內")));
    ASSERT_EQ(listed(p).size(), 13);
    StubEditor editor;
    p->setArguments(&editor, QString(), 1);
    p->itemlist->selectAll();
    p->itemlist->topLevelItem(0)->setSelected(false);
    prompter.addAnswer(common::Answer::Ok);
    p->DeleteData();
    EXPECT_EQ(listed(p).size(), 1);
}

TEST_F(PickerTest, CompositionPickerFromTheProductEditor)
{
    toolbar->Refresh();
    toolbar->button(QStringLiteral("Command_products"))->trigger();
    auto *editor = qobject_cast<se_edittbl *>(window->findScreen(QStringLiteral("se_edittbl")));
    ASSERT_NE(editor, nullptr);
    QTreeWidgetItem *root = editor->tree->topLevelItem(0);
    for (int i = 0; i < root->childCount(); ++i)
        if (root->child(i)->text(0) == QStringLiteral("電線"))
            editor->tree->setCurrentItem(root->child(i)->child(0));   // 室內
    ASSERT_EQ(editor->selectedIds(), QStringList{"_Q04"});
    // The click below returns only when the picker has closed, so its operation is queued first.
    // Capturing by reference works because the lambda runs during that click, while the locals
    // still exist.
    QTimer::singleShot(0, editor, [&] {
        auto *p = qobject_cast<se_itemsel *>(window->findScreen(QStringLiteral("se_itemsel_d")));
        ASSERT_NE(p, nullptr);
        EXPECT_TRUE(p->subWindow()->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        p->kindtree->setCurrentItem(node(p, QStringLiteral("螺絲"), QStringLiteral("鐵")));
        pick(p, {"_Q01", "_Q02"});
        p->choose();
        p->choose();   // the same parts again are refused
        p->close();
    });
    editor->btnAddPart->click();
    EXPECT_EQ(editor->details->topLevelItemCount(), 2);
    EXPECT_EQ(prompter.texts().last(), QStringLiteral("此項目已經存在!"));
    // Each part enters with quantity 1, and 1234.5 is rounded up to 1235 before it is added. The
    // refused second choice leaves the sum alone.
    EXPECT_DOUBLE_EQ(editor->store()->find(QStringLiteral("_Q04")).nprice, 1245);   // 1235 + 10
}

// --- entry dialog -------------------------------------------------------------------------

TEST(EntryDialog, KindFirstByteTest)
{
    // The first byte decides. An empty text has none and is refused, as are a blank, a digit and
    // @. The byte after @ is A, where the valid range begins; [ follows Z and is valid too, so
    // this is no test for letters. Big5 lead bytes lie above them.
    const std::pair<const char *, bool> cases[] = {{"", false},     {" 螺絲", false}, {"1號", false}, {"@x", false},
                                                   {"A級", true},   {"abc", true},    {"螺絲", true}, {"[x", true}};
    for (const auto &[kind, valid] : cases)
        EXPECT_EQ(se_addtable::validKind(QString::fromUtf8(kind)), valid) << kind;
}

class EntryTest : public PickerTest
{
protected:
    // Record number 0 asks for a new product and a positive number for an existing one. The texts
    // after it are the kind, sub-kind and description with which a new product starts.
    se_addtable *entry(int recno)
    {
        auto *e = qobject_cast<se_addtable *>(ui::openScreen(QStringLiteral("se_addtable")));
        if (e) {
            e->setArguments(recno, QStringLiteral("螺絲"), QStringLiteral("鐵"), QStringLiteral("新品"), QString(),
                            QString(), QString());
        }
        return e;
    }
};

// For a new product a code already in use is a question, not an error. Cancel makes storeEntry()
// return false and the table keeps its four records; Ok stores the product although S100 then
// occurs twice.
TEST_F(EntryTest, NewProductDuplicateCodeAsksAndAppends)
{
    se_addtable *e = entry(0);
    ASSERT_NE(e, nullptr);
    EXPECT_TRUE(e->autoCenter());
    EXPECT_EQ(e->unitBox->currentText(), QStringLiteral("只"));
    EXPECT_EQ(e->desc1->text(), QStringLiteral("新品"));
    e->mat_no->setText(QStringLiteral("S100"));
    prompter.addAnswer(common::Answer::Cancel);
    EXPECT_FALSE(e->storeEntry());
    EXPECT_EQ(prompter.texts().last(), QStringLiteral("此編號已經存在, 是否仍要存檔 ?"));
    EXPECT_EQ(e->store()->table().recordCount(), 4);
    prompter.addAnswer(common::Answer::Ok);
    e->nprice->setText(QStringLiteral("12.5"));
    ASSERT_TRUE(e->storeEntry());
    // The tag returns the record number as text. Four records existed, so the appended one is
    // number 5.
    EXPECT_EQ(e->Tag(), QStringLiteral("5"));
    const ProductRow p = e->store()->atRecno(5);
    EXPECT_EQ(p.code, QStringLiteral("S100"));
    EXPECT_EQ(p.kind, QStringLiteral("螺絲"));
    EXPECT_EQ(p.subKind, QStringLiteral("鐵"));
    EXPECT_DOUBLE_EQ(p.nprice, 12.5);
    EXPECT_DOUBLE_EQ(p.minPrice, 0);
    EXPECT_EQ(p.id.size(), 10);
}

TEST_F(EntryTest, ModifiedProductRules)
{
    // When a product is modified, another product's code is refused outright instead of being
    // asked about. The cases share record 1, and a refused one expects its code to be S100 still,
    // so the blank code, which is stored, has to come last. A blank does not count as a duplicate.
    const struct
    {
        const char *what;
        QString kind, code;
        bool stored;
        QString message;
    } cases[] = {{"another product's code", QStringLiteral("螺絲"), QStringLiteral("S200"), false, QStringLiteral("資料重複 !")},
                 {"a kind beginning with a digit", QStringLiteral("9號"), QStringLiteral("S100"), false,
                  se_addtable::invalidKindMessage()},
                 {"its own code", QStringLiteral("螺絲"), QStringLiteral("S100"), true, QString()},
                 {"a blank code", QStringLiteral("螺絲"), QString(), true, QString()}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        se_addtable *e = entry(1);
        ASSERT_NE(e, nullptr);
        EXPECT_FALSE(e->isnew);
        EXPECT_EQ(e->mf->text(), QStringLiteral("東亞,大同,士林"));
        e->kind->setEditText(c.kind);
        e->mat_no->setText(c.code);
        const qsizetype before = prompter.texts().size();
        EXPECT_EQ(e->storeEntry(), c.stored);
        if (!c.message.isEmpty()) {
            ASSERT_GT(prompter.texts().size(), before);
            EXPECT_EQ(prompter.texts().last(), c.message);
        }
        if (c.stored) {
            EXPECT_EQ(e->Tag(), QStringLiteral("1"));
            EXPECT_DOUBLE_EQ(e->store()->atRecno(1).minPrice, 7.25);   // kept
        }
        EXPECT_EQ(e->store()->atRecno(1).code, c.stored ? c.code : QStringLiteral("S100"));
        e->reject();
    }
}

// exec() returns the number of the stored record as text, or 0 when nothing was stored. It blocks
// until the dialog closes, so the key press and the closing are queued before it is called.
TEST_F(EntryTest, EscapeAndTheCloseBox)
{
    {
        se_addtable *e = entry(0);
        ASSERT_NE(e, nullptr);
        QTimer::singleShot(0, e, [e] {
            QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QApplication::sendEvent(e->mat_no, &esc);
        });
        EXPECT_EQ(e->exec(), QStringLiteral("0"));
    }
    {
        // The close box asks only after a unit change; No stores nothing.
        se_addtable *e = entry(0);
        ASSERT_NE(e, nullptr);
        e->unitBox->setEditText(QStringLiteral("箱"));
        // Setting the text alone does not tell the dialog that the unit changed; validate() does
        // what leaving the box would do.
        e->unitBox->validate();
        EXPECT_TRUE(e->updated());
        prompter.addAnswer(common::Answer::No);
        QTimer::singleShot(0, e, [e] { e->subWindow()->close(); });
        EXPECT_EQ(e->exec(), QStringLiteral("0"));
        EXPECT_EQ(prompter.texts().last(), QStringLiteral("是否存檔"));
    }
    {
        se_addtable *e = entry(0);
        ASSERT_NE(e, nullptr);
        e->unitBox->setEditText(QStringLiteral("箱"));
        e->unitBox->validate();
        prompter.addAnswer(common::Answer::Yes);
        QTimer::singleShot(0, e, [e] { e->subWindow()->close(); });
        // The two dialogs before this one stored nothing, so the table still had four records and
        // the new one becomes number 5.
        EXPECT_EQ(e->exec(), QStringLiteral("5"));
    }
}

// Both buttons block while the entry dialog is open, so its operation is queued before the click.
// The picker then changes its list and tree in place from the stored record: a product within the
// selected node gains a row, and one moved to another sub-kind loses it.
TEST_F(EntryTest, PickerAddsNodesAndRowsAfterAStore)
{
    se_itemsel *p = open(false);
    ASSERT_NE(p, nullptr);
    StubEditor editor;
    p->setArguments(&editor, QString(), 1);
    p->kindtree->setCurrentItem(node(p, QStringLiteral("螺絲"), QStringLiteral("鐵")));
    ASSERT_EQ(listed(p).size(), 2);
    // 新增 within the selected node: a row at the end.
    QTimer::singleShot(0, p, [this] {
        auto *e = qobject_cast<se_addtable *>(window->findScreen(QStringLiteral("se_addtable")));
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->kind->currentText(), QStringLiteral("螺絲"));
        e->accept();
    });
    p->itemlist->setCurrentItem(nullptr);
    p->btnNew->click();
    EXPECT_EQ(listed(p).size(), 3);
    // 修改 into a new sub-kind: the row leaves the list, the node is added at the end.
    p->itemlist->setCurrentItem(p->itemlist->topLevelItem(0));
    QTimer::singleShot(0, p, [this] {
        auto *e = qobject_cast<se_addtable *>(window->findScreen(QStringLiteral("se_addtable")));
        ASSERT_NE(e, nullptr);
        e->sub_kind->setEditText(QStringLiteral("不鏽鋼"));
        e->accept();
    });
    p->btnModify->click();
    EXPECT_EQ(listed(p).size(), 2);
    QTreeWidgetItem *kindNode = node(p, QStringLiteral("螺絲"));
    ASSERT_NE(kindNode, nullptr);
    EXPECT_EQ(kindNode->child(kindNode->childCount() - 1)->text(0), QStringLiteral("不鏽鋼"));
    // Nothing stored: nothing changes.
    p->entryStored(0, true);
    EXPECT_EQ(listed(p).size(), 2);
}

} // namespace
} // namespace estimating
