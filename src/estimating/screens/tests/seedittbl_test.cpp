/*
 * Drives the product table screen through its own widgets and checks both what they show and what
 * the store holds. The base fixture writes a temporary products table, sets folders and rights,
 * and creates the main window; the tests then open the screen with the toolbar command. Questions
 * go to a scripted prompter, so an answer must be queued before the action that asks. A derived
 * fixture adds prices and purchase discounts, and helpers imitate typing by setting a text and
 * sending a loss of focus.
 */
#include "estimating/screens/seedittbl.h"
#include "estimating/screens/sereplace.h"

#include "catalog/catalog.h"
#include "common/prompt.h"
#include "common/tablehelpers.h"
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
#include <QFile>
#include <QLineEdit>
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
    const char *id, *kind, *sub, *code, *desc1;
};

// _P04 is stored last but has the lowest code, so a list sorted by code differs from table order.
// _P02 is the one row with a sub-kind and shows whether a node covers its sub-kinds; _P03 is the
// one row of another kind and shows whether a search leaves the current node.
const Row kRows[] = {
    {"_P01", "電線", "", "AB100", "PVC電線"},   {"_P02", "電線", "室內", "AB200", "XLPE電纜"},
    {"_P03", "開關", "", "XAB1", "無熔絲開關"}, {"_P04", "電線", "", "AB050", "PVC細線"},
};

class SeEdittblTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        frame::resetGlobals();
        ASSERT_TRUE(dir.isValid());
        frame::properties().TablesDir = dir.path() + QLatin1Char('/');
        frame::globals().checkuser = true;
        frame::globals().userflag = frame::rightBit(frame::kRightProductEdit);
        const QString path = dir.filePath(QStringLiteral("products.dbf"));
        QString err;
        ASSERT_TRUE(db::DbfFile::create(
            path, catalog::Catalog::instance().table(QStringLiteral("products"))->structure(), true, &err));
        db::DataSession s;
        db::Table *t = s.open(path, QStringLiteral("p"), &err);
        ASSERT_TRUE(t) << err.toStdString();
        for (const Row &r : kRows)
            ASSERT_TRUE(t->appendValues({{"ID", r.id}, {"KIND", r.kind}, {"SUB_KIND", r.sub}, {"MAT_NO", r.code},
                                         {"DESC1", r.desc1}}));
        common::setHelperFolders(dir.path() + QLatin1Char('/'), dir.path() + QLatin1Char('/'));
        window = std::make_unique<frame::MainWindow>();
        toolbar = ui::installMainToolbar(*window);
        registerProductScreens(frame::ScreenRegistry::instance());
        window->resize(1366, 768);
        window->show();
    }
    // The screens are released while their window still exists. The main pointer and the screen
    // window are cleared before window.reset(), so neither refers to a destroyed window, and the
    // helper folders are emptied because the temporary folder is about to vanish.
    void TearDown() override
    {
        window->releaseAllScreens();
        frame::globals().main = nullptr;
        ui::setScreenWindow(nullptr);
        window.reset();
        frame::resetGlobals();
        common::setHelperFolders(QString(), QString());
    }

    // Opens the screen by the toolbar command and looks it up by its registered name. Returns null
    // if it is not there, which the tests check first. A test with other rights must set userflag
    // before this call.
    se_edittbl *openScreen()
    {
        toolbar->Refresh();
        toolbar->button(QStringLiteral("Command_products"))->trigger();
        auto *screen = qobject_cast<se_edittbl *>(window->findScreen(QStringLiteral("se_edittbl")));
        if (screen)
            window->mdiArea()->setActiveSubWindow(screen->subWindow());
        return screen;
    }

    // Matches nodes by their shown text. An empty sub asks for the kind node itself; null means no
    // such node, which is the expected result after a sub-kind has been deleted.
    QTreeWidgetItem *node(se_edittbl *s, const QString &kind, const QString &sub = {})
    {
        QTreeWidgetItem *root = s->tree->topLevelItem(0);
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

    // The screen reacts to the change of the tree's current item, not to a mouse event, so
    // clicking the node that is already current brings no reaction.
    void click(se_edittbl *s, QTreeWidgetItem *n) { s->tree->setCurrentItem(n); }

    // Returns the ids from top to bottom, so a comparison checks the order of the rows as well as
    // which rows are there.
    QStringList listed(se_edittbl *s)
    {
        QStringList ids;
        for (int i = 0; i < s->lv->topLevelItemCount(); ++i)
            ids.append(s->lv->topLevelItem(i)->data(0, Qt::UserRole).toString());
        return ids;
    }

    QTemporaryDir dir;
    std::unique_ptr<frame::MainWindow> window;
    ui::Mireltoolbar *toolbar = nullptr;
    // Collects the screens' messages in texts() and hands out what addAnswer() and addChoice()
    // queued. Tests read texts().last() right after an action, before another message can follow.
    common::ScriptedPrompter prompter;
};

TEST_F(SeEdittblTest, TreeHoldsKindsAndSubKindsUnderTheRoot)
{
    se_edittbl *s = openScreen();
    ASSERT_NE(s, nullptr);
    QTreeWidgetItem *root = s->tree->topLevelItem(0);
    EXPECT_EQ(root->text(0), QStringLiteral("資料庫"));
    ASSERT_EQ(root->childCount(), 2);
    EXPECT_EQ(root->child(0)->text(0), QStringLiteral("開關")); // Big5 order
    EXPECT_EQ(root->child(1)->text(0), QStringLiteral("電線"));
    EXPECT_NE(node(s, QStringLiteral("電線"), QStringLiteral("室內")), nullptr);
    EXPECT_FALSE(s->lv->isEnabled());
    EXPECT_EQ(s->removeid(), QString());
    EXPECT_GE(s->minimumWidth(), 942);
}

// The node sets both the scope of a delete and the rows listed. A kind node lists the products
// directly under it, sorted by code, so _P02 is missing from 電線 and appears under 室內. The first
// row is selected at once, which is why mat_no already shows AB050.
TEST_F(SeEdittblTest, NodeClicksSetTheScopeAndTheList)
{
    se_edittbl *s = openScreen();
    ASSERT_NE(s, nullptr);
    click(s, node(s, QStringLiteral("電線")));
    EXPECT_EQ(s->removeid(), QStringLiteral("_KIND"));
    EXPECT_EQ(toolbar->removeid, QStringLiteral("_KIND"));
    EXPECT_EQ(listed(s), QStringList({"_P04", "_P01"}));
    EXPECT_EQ(s->selectedIds(), QStringList({"_P04"}));
    EXPECT_EQ(s->mat_no->text(), QStringLiteral("AB050"));
    click(s, node(s, QStringLiteral("電線"), QStringLiteral("室內")));
    EXPECT_EQ(s->removeid(), QStringLiteral("_SUB_KIND"));
    EXPECT_EQ(listed(s), QStringList({"_P02"}));
    EXPECT_EQ(s->sub_kind.trimmed(), QStringLiteral("室內"));
    // 室內 is two characters but four bytes in Big5, so 16 blanks fill the field and the string has
    // 2 + 16 = 18 characters.
    EXPECT_EQ(s->sub_kind.size(), 18); // padded to 20 bytes
    click(s, s->tree->topLevelItem(0));
    EXPECT_EQ(s->removeid(), QStringLiteral("_ALL"));
    EXPECT_EQ(listed(s), QStringList());
}

// refillFilter() offers values from the selected kind, sub-kinds included, while rebuildList()
// with a filter set searches the whole table: code X finds _P03 although 電線 is still the current
// node. The selection follows the product, not the row position.
TEST_F(SeEdittblTest, FilterBoxesRefillAndSearchTheWholeTableKeepingTheSelection)
{
    se_edittbl *s = openScreen();
    ASSERT_NE(s, nullptr);
    click(s, node(s, QStringLiteral("電線")));
    s->lv->clearSelection();
    s->lv->setCurrentItem(s->lv->topLevelItem(1)); // _P01
    s->refillFilter(0);
    QStringList offered;
    for (int i = 0; i < s->filters[0]->count(); ++i)
        offered.append(s->filters[0]->itemText(i));
    EXPECT_EQ(offered, QStringList({"PVC細線", "PVC電線", "XLPE電纜"}));
    s->filters[0]->setEditText(QStringLiteral("線"));
    s->rebuildList();
    EXPECT_EQ(listed(s), QStringList({"_P04", "_P01"}));
    EXPECT_EQ(s->selectedIds(), QStringList({"_P01"}));
    s->filters[0]->setEditText(QString());
    s->codeFilter->setText(QStringLiteral("X"));
    s->rebuildList();
    EXPECT_EQ(listed(s), QStringList({"_P03"}));
}

TEST_F(SeEdittblTest, NewCopiesTheProductIntoTheNodeAndFocusesTheCode)
{
    se_edittbl *s = openScreen();
    ASSERT_NE(s, nullptr);
    // QApplication::focusWidget() is null while the application has no active window, so the focus
    // check below depends on this call.
    QApplication::setActiveWindow(window.get());
    click(s, node(s, QStringLiteral("電線"), QStringLiteral("室內")));
    s->btnNew->click();
    ASSERT_EQ(s->lv->topLevelItemCount(), 2);
    EXPECT_EQ(s->selectedIds().size(), 1);
    const QString id = s->selectedIds().first();
    EXPECT_NE(id, QStringLiteral("_P02"));
    EXPECT_EQ(s->mat_no->text(), QStringLiteral("AB200"));
    EXPECT_EQ(QApplication::focusWidget(), s->mat_no);
    const ProductRow row = s->store()->find(id);
    EXPECT_EQ(row.kind + QLatin1Char('/') + row.subKind, QStringLiteral("電線/室內"));
}

// A new kind gets a fixed default name, so the second click meets the node made by the first. The
// refusal leaves that node current, and the new sub-kind therefore lands under it.
TEST_F(SeEdittblTest, NewKindTwiceIsRefusedAndSubKindGoesUnderIt)
{
    se_edittbl *s = openScreen();
    ASSERT_NE(s, nullptr);
    s->btnNewKind->click();
    EXPECT_EQ(s->tree->currentItem()->text(0), QStringLiteral("未命名類別"));
    s->btnNewKind->click();
    ASSERT_FALSE(prompter.texts().isEmpty());
    // The name appears at field width: five characters are ten bytes in Big5, so ten blanks pad it
    // to 20 before the closing blank and bracket.
    EXPECT_EQ(prompter.texts().last(), QStringLiteral("[ 未命名類別           ] 類別已經存在!"));
    s->btnNewSub->click();
    EXPECT_EQ(s->tree->currentItem()->text(0), QStringLiteral("未命名次類別"));
    EXPECT_EQ(s->tree->currentItem()->parent()->text(0), QStringLiteral("未命名類別"));
}

// Setting an item's text raises the same change signal as editing it in place, so setText() runs
// the rename. The new name also reaches _P02, which sits under a sub-kind.
TEST_F(SeEdittblTest, RenameAndDragChangeTheTable)
{
    se_edittbl *s = openScreen();
    ASSERT_NE(s, nullptr);
    QTreeWidgetItem *wires = node(s, QStringLiteral("電線"));
    click(s, wires);
    wires->setText(0, QStringLiteral("導線"));
    EXPECT_EQ(s->kind.trimmed(), QStringLiteral("導線"));
    EXPECT_EQ(s->store()->find(QStringLiteral("_P02")).kind, QStringLiteral("導線"));
    // The root keeps its name.
    s->tree->topLevelItem(0)->setText(0, QStringLiteral("x"));
    EXPECT_EQ(s->tree->topLevelItem(0)->text(0), QStringLiteral("資料庫"));
    EXPECT_EQ(prompter.texts().last(), QStringLiteral("請勿修改此根節點項目的內容"));

    s->lv->selectAll();
    s->moveSelectedTo(node(s, QStringLiteral("開關")));
    EXPECT_EQ(listed(s), QStringList());
    EXPECT_EQ(s->store()->find(QStringLiteral("_P01")).kind, QStringLiteral("開關"));
    // The list is empty by now and nothing is selected, yet the message still comes: the root is
    // refused as a target whatever the selection is.
    s->moveSelectedTo(s->tree->topLevelItem(0));
    EXPECT_EQ(prompter.texts().last(), QStringLiteral("不可將資料移至根節點"));
}

// The scope narrows and widens with removeid(): first a sub-kind node, then the rows selected in
// the list, then the whole table from the root. find() reports a missing product by a row with an
// empty id, which is how the deletions are checked.
TEST_F(SeEdittblTest, DeleteScopesThroughTheToolbar)
{
    se_edittbl *s = openScreen();
    ASSERT_NE(s, nullptr);
    QAction *del = toolbar->button(QStringLiteral("CommandDel"));
    click(s, node(s, QStringLiteral("電線"), QStringLiteral("室內")));
    prompter.addAnswer(common::Answer::Cancel);
    del->trigger();
    EXPECT_FALSE(s->store()->find(QStringLiteral("_P02")).id.isEmpty());
    prompter.addAnswer(common::Answer::Ok);
    del->trigger();
    EXPECT_TRUE(s->store()->find(QStringLiteral("_P02")).id.isEmpty());
    EXPECT_EQ(node(s, QStringLiteral("電線"), QStringLiteral("室內")), nullptr);
    EXPECT_EQ(s->tree->currentItem(), node(s, QStringLiteral("電線")));

    s->setRemoveid(QStringLiteral("_LV")); // as the list's focus sets it
    s->lv->selectAll();
    prompter.addAnswer(common::Answer::Ok);
    del->trigger();
    EXPECT_EQ(listed(s), QStringList());
    EXPECT_TRUE(s->store()->find(QStringLiteral("_P01")).id.isEmpty());

    click(s, s->tree->topLevelItem(0));
    prompter.addAnswer(common::Answer::Ok);
    del->trigger();
    EXPECT_EQ(s->tree->topLevelItem(0)->childCount(), 0);
    EXPECT_TRUE(s->store()->find(QStringLiteral("_P03")).id.isEmpty());
}

// Disabled buttons are only part of the protection. moveSelectedTo() is called directly and still
// changes nothing, and the delete command reports the missing right without asking first, so no
// answer is queued.
TEST_F(SeEdittblTest, ViewingRightOnlyBrowses)
{
    frame::globals().userflag = frame::rightBit(frame::kRightProductView);
    se_edittbl *s = openScreen();
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(s->isreadonly);
    for (QPushButton *b : {s->btnNew, s->btnNewKind, s->btnNewSub})
        EXPECT_FALSE(b->isEnabled());
    EXPECT_FALSE(s->tree->topLevelItem(0)->child(0)->flags().testFlag(Qt::ItemIsEditable));
    click(s, node(s, QStringLiteral("電線")));
    EXPECT_EQ(listed(s).size(), 2);
    EXPECT_TRUE(s->mat_no->isReadOnly());
    s->lv->selectAll();
    s->moveSelectedTo(node(s, QStringLiteral("開關")));
    EXPECT_EQ(s->store()->find(QStringLiteral("_P01")).kind, QStringLiteral("電線"));
    toolbar->button(QStringLiteral("CommandDel"))->trigger();
    EXPECT_EQ(prompter.texts().last(), frame::noRightMessage());
    EXPECT_FALSE(s->store()->find(QStringLiteral("_P01")).id.isEmpty());
}

// Releasing the screens must have written the position by the time the file is read. The file lies
// in the helper folder set by the fixture, and only the position is compared after reopening, not
// the size.
TEST_F(SeEdittblTest, PositionIsKeptInTheEstimatingGeometryFile)
{
    se_edittbl *s = openScreen();
    ASSERT_NE(s, nullptr);
    s->subWindow()->setGeometry(30, 20, 1000, 500);
    window->releaseAllScreens();
    QFile ini(dir.filePath(QStringLiteral("qx_se.ini")));
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    EXPECT_TRUE(ini.readAll().contains(":se_edittbl:"));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("re50.ini"))));
    se_edittbl *again = openScreen();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->subWindow()->pos(), QPoint(30, 20));
}

// --- editing ------------------------------------------------------------------------------

void leave(QWidget *box)
{
    // sendEvent() delivers at once, so the box has handled the loss of focus when this returns. It
    // does not take ownership, so the event can live on the stack.
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(box, &out);
}

// The text must be set before the box is left, because leaving is what makes the screen take the
// value over. setText() without leave() changes only what is shown, which CodeTest uses to put a
// refused box back.
void type(Mireltextbox *box, const QString &text)
{
    box->setText(text);
    leave(box);
}

QColor base(const QWidget *w) { return w->palette().color(QPalette::Base); }

class SeEdittblEditTest : public SeEdittblTest
{
protected:
    se_edittbl *openOn(const QString &kind)
    {
        se_edittbl *s = openScreen();
        if (!s)
            return nullptr;
        // Purchase discounts 0.8 and 0.5; _P03 composed of two _P01.
        EXPECT_TRUE(s->store()->setField({"_P01"}, QStringLiteral("discount_i"), db::Value(0.8)).ok());
        EXPECT_TRUE(s->store()->setField({"_P04"}, QStringLiteral("discount_i"), db::Value(0.5)).ok());
        // With the discount of 0.8 already set, this price gives _P01 a min_price of 10.4 * 0.8 =
        // 8.32, the value ReplaceThroughTheDialog expects to find unchanged.
        EXPECT_TRUE(s->store()->setField({"_P01"}, QStringLiteral("nprice"), db::Value(10.4)).ok());
        click(s, node(s, kind));
        return s;
    }
    // Reads the saved value from the store, not from a widget. A field name other than nprice or
    // min_price gives the purchase discount, so a misspelt name returns a number instead of
    // failing.
    double number(se_edittbl *s, const char *id, const char *field)
    {
        const ProductRow p = s->store()->find(QString::fromLatin1(id));
        const QString f = QString::fromLatin1(field);
        return f == QLatin1String("nprice") ? p.nprice : f == QLatin1String("min_price") ? p.minPrice : p.discountI;
    }
};

// One price is written to both products, but the cost follows each one's own purchase discount:
// 200 * 0.8 = 160 for _P01 and 200 * 0.5 = 100 for _P04. The code box is read-only meanwhile,
// since one entry would reach both products.
TEST_F(SeEdittblEditTest, ListPriceTypedForSeveralRowsGivesEachItsOwnCost)
{
    se_edittbl *s = openOn(QStringLiteral("電線"));
    ASSERT_NE(s, nullptr);
    s->lv->selectAll();
    ASSERT_EQ(s->selectedIds().size(), 2);
    EXPECT_TRUE(s->mat_no->isReadOnly());
    type(s->panel[se_edittbl::NPrice], QStringLiteral("200"));
    EXPECT_DOUBLE_EQ(number(s, "_P01", "nprice"), 200);
    EXPECT_DOUBLE_EQ(number(s, "_P01", "min_price"), 160);
    EXPECT_DOUBLE_EQ(number(s, "_P04", "nprice"), 200);
    EXPECT_DOUBLE_EQ(number(s, "_P04", "min_price"), 100);
    for (int i = 0; i < s->lv->topLevelItemCount(); ++i)
        EXPECT_EQ(s->lv->topLevelItem(i)->text(3), QStringLiteral("200.00"));
    EXPECT_EQ(base(s->panel[se_edittbl::NPrice]), QColor(Qt::white));
    // A purchase discount of 0 gives cost 0 and shows as 0.00000.
    type(s->panel[se_edittbl::DiscountI], QStringLiteral("0"));
    EXPECT_DOUBLE_EQ(number(s, "_P01", "min_price"), 0);
    EXPECT_EQ(s->lv->topLevelItem(0)->text(4), QStringLiteral("0.00000"));
    // A number wider than its field is refused with the entry message; nothing changes.
    type(s->panel[se_edittbl::NPrice], QStringLiteral("12345678901234"));
    EXPECT_EQ(prompter.texts().last(), QStringLiteral("請輸入正確數值"));
    EXPECT_DOUBLE_EQ(number(s, "_P01", "nprice"), 200);
}

// A box is yellow while the selected products differ in its field. Spec2 and Brand are blank in
// both rows, which counts as agreement. Typing a description writes it to both products, so their
// difference and the colour disappear together.
TEST_F(SeEdittblEditTest, BoxesOfDifferingFieldsAreYellowUntilTheSelectionAgrees)
{
    se_edittbl *s = openOn(QStringLiteral("電線"));
    ASSERT_NE(s, nullptr);
    s->lv->selectAll();
    const QColor yellow = se_edittbl::differs();
    EXPECT_EQ(base(s->panel[se_edittbl::Desc1]), yellow);
    EXPECT_EQ(base(s->panel[se_edittbl::DiscountI]), yellow);
    EXPECT_EQ(base(s->panel[se_edittbl::Spec2]), QColor(Qt::white));
    EXPECT_EQ(base(s->panel[se_edittbl::Brand]), QColor(Qt::white));
    type(s->panel[se_edittbl::Desc1], QStringLiteral("同名"));
    EXPECT_EQ(base(s->panel[se_edittbl::Desc1]), QColor(Qt::white));
    EXPECT_EQ(s->store()->find(QStringLiteral("_P04")).desc1, QStringLiteral("同名"));
    s->lv->clearSelection();
    s->lv->topLevelItem(0)->setSelected(true);
    EXPECT_EQ(base(s->panel[se_edittbl::DiscountI]), QColor(Qt::white));
    EXPECT_FALSE(s->mat_no->isReadOnly());
}

TEST_F(SeEdittblEditTest, CodeTest)
{
    se_edittbl *s = openOn(QStringLiteral("電線"));
    ASSERT_NE(s, nullptr);
    const QString id = s->selectedIds().value(0);
    const QString own = s->store()->find(id).code;
    // The cases run in order on one product, _P04. The first two rely on its code still being
    // AB050; the later ones overwrite it, so a case that needs the original code must come before
    // them.
    const struct
    {
        const char *what;
        QString typed;
        bool refused;
        QString stored;
    } cases[] = {{"another product's code", QStringLiteral("XAB1"), true, own},
                 {"its own code", own, false, own},
                 {"a new code", QStringLiteral("NEW1"), false, QStringLiteral("NEW1")},
                 {"blank", QString(), false, QString()}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const qsizetype before = prompter.texts().size();
        type(s->mat_no, c.typed);
        EXPECT_EQ(prompter.texts().size() > before, c.refused);
        if (c.refused) {
            EXPECT_EQ(prompter.texts().last(), QStringLiteral("此代號已經存在!"));
        }
        EXPECT_EQ(s->store()->find(id).code, c.stored);
        // Puts the stored code back so that the next case starts from the product's real state. No
        // focus event is sent, so this does not run the check again.
        if (c.refused)
            s->mat_no->setText(c.stored);
    }
}

// A composed product gets its list price from its parts. Each amount is rounded to a whole number
// for display and the price is the sum of the shown amounts: 2 * 10.40 = 20.80 shows as 21, and
// 3.50 shows as 4, giving 25. The price box is disabled once there are parts.
TEST_F(SeEdittblEditTest, CompositionAddQuantityAndDelete)
{
    se_edittbl *s = openOn(QStringLiteral("開關"));
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->selectedIds(), QStringList{"_P03"});
    EXPECT_TRUE(s->panel[se_edittbl::NPrice]->isEnabled());
    s->appendin(QStringLiteral("_P01"), QStringLiteral("PVC電線"), QStringLiteral("M  "), Decimal(2), Decimal::of("10.40"),
                QStringLiteral("AB100 "));
    ASSERT_EQ(s->details->topLevelItemCount(), 1);
    QTreeWidgetItem *row = s->details->topLevelItem(0);
    EXPECT_EQ(row->text(0), QStringLiteral("AB100"));
    EXPECT_EQ(row->text(3), QStringLiteral("      2.00"));
    EXPECT_EQ(row->text(5), QStringLiteral("21"));   // 20.80 shown whole
    EXPECT_DOUBLE_EQ(number(s, "_P03", "nprice"), 21);
    // One stored entry takes 20 characters: the part id padded to 10, then the quantity
    // right-aligned in 10 with two decimals.
    EXPECT_EQ(s->store()->detail(QStringLiteral("_P03")), QStringLiteral("_P01      ") + QStringLiteral("      2.00"));
    EXPECT_FALSE(s->panel[se_edittbl::NPrice]->isEnabled());

    s->appendin(QStringLiteral("_P01"), QString(), QString(), Decimal(1), Decimal(1), QString());
    EXPECT_EQ(prompter.texts().last(), QStringLiteral("此項目已經存在!"));
    EXPECT_EQ(s->details->topLevelItemCount(), 1);

    s->appendin(QStringLiteral("_P04"), QStringLiteral("PVC細線"), QString(), Decimal(1), Decimal::of("3.50"), QString());
    EXPECT_DOUBLE_EQ(number(s, "_P03", "nprice"), 25);   // 21 + 4 as shown
    s->details->topLevelItem(0)->setText(3, QStringLiteral("12345678901"));   // wider than the entry
    EXPECT_EQ(prompter.texts().last(), QStringLiteral("請輸入正確數值"));
    EXPECT_EQ(s->details->topLevelItem(0)->text(3), QStringLiteral("      2.00"));
    EXPECT_DOUBLE_EQ(number(s, "_P03", "nprice"), 25);
    // Text that is no number is accepted as 0, unlike the number too wide for its field, which was
    // refused and put back. The first amount becomes 0 and only the 4 of the second row remains.
    s->details->topLevelItem(0)->setText(3, QStringLiteral("三個"));   // edited in place: no number
    EXPECT_EQ(s->details->topLevelItem(0)->text(3), QStringLiteral("      0.00"));
    EXPECT_DOUBLE_EQ(number(s, "_P03", "nprice"), 4);

    // The delete command with the focus in the composition list removes the selected row.
    s->setRemoveid(QStringLiteral("_DETAIL"));
    s->details->setCurrentItem(s->details->topLevelItem(1));
    prompter.addAnswer(common::Answer::Ok);
    toolbar->button(QStringLiteral("CommandDel"))->trigger();
    EXPECT_EQ(s->details->topLevelItemCount(), 1);
    EXPECT_EQ(s->store()->detail(QStringLiteral("_P03")), QStringLiteral("_P01      ") + QStringLiteral("      0.00"));
    EXPECT_DOUBLE_EQ(number(s, "_P03", "nprice"), 0);
    EXPECT_FALSE(s->store()->find(QStringLiteral("_P04")).id.isEmpty());   // the part itself stays
}

// The update recomputes from unrounded amounts, so the 21 left by appendin() becomes 2 * 10.40 =
// 20.80. The next run finds nothing to correct. The question is asked before the search, so even
// that run needs an answer.
TEST_F(SeEdittblEditTest, PriceUpdateCorrectsTheWholeNumberSum)
{
    se_edittbl *s = openOn(QStringLiteral("開關"));
    ASSERT_NE(s, nullptr);
    s->appendin(QStringLiteral("_P01"), QString(), QString(), Decimal(2), Decimal::of("10.40"), QString());
    ASSERT_DOUBLE_EQ(number(s, "_P03", "nprice"), 21);
    prompter.addAnswer(common::Answer::Cancel);
    s->btnUpdatePrices->click();
    EXPECT_DOUBLE_EQ(number(s, "_P03", "nprice"), 21);
    EXPECT_EQ(prompter.texts().last(), QStringLiteral("僅更正有單價分析內容之項目\n確定更正上述項目牌價嗎?"));
    prompter.addAnswer(common::Answer::Ok);
    s->btnUpdatePrices->click();
    EXPECT_DOUBLE_EQ(number(s, "_P03", "nprice"), 20.80);
    EXPECT_EQ(prompter.texts().last(), QStringLiteral("有 1筆資料更正完成!"));
    EXPECT_EQ(s->panel[se_edittbl::NPrice]->text(), QStringLiteral("20.80"));
    prompter.addAnswer(common::Answer::Ok);
    s->btnUpdatePrices->click();
    EXPECT_EQ(prompter.texts().last(), QStringLiteral("沒有發現不符資料!"));
}

TEST_F(SeEdittblEditTest, ReplaceThroughTheDialog)
{
    se_edittbl *s = openOn(QStringLiteral("電線"));
    ASSERT_NE(s, nullptr);
    s->lv->selectAll();
    auto answer = [&](int choice, const QString &text, bool ok) {
        // replaceCommand() returns only after the dialog is closed, so the timer is set beforehand
        // and fires while the dialog waits. The inner lambda copies its values because answer()
        // has already returned when it runs.
        QTimer::singleShot(0, s, [=, this] {
            auto *dialog = qobject_cast<se_replace *>(window->findScreen(QStringLiteral("se_replace")));
            ASSERT_NE(dialog, nullptr);
            EXPECT_EQ(dialog->field->count(), 10);
            dialog->field->setCurrentIndex(choice);
            dialog->text->setText(text);
            dialog->field->validate();   // as leaving the boxes does
            dialog->text->validate();
            (ok ? dialog->ok : dialog->cancel)->click();
        });
    };
    answer(9, QStringLiteral("東亞"), true);   // 廠牌
    s->replaceCommand();
    EXPECT_EQ(s->store()->find(QStringLiteral("_P01")).brand, QStringLiteral("東亞"));
    EXPECT_EQ(s->store()->find(QStringLiteral("_P04")).brand, QStringLiteral("東亞"));
    EXPECT_EQ(s->selectedIds().size(), 1);   // only the current row stays selected
    EXPECT_FALSE(prompter.texts().contains(QStringLiteral("是否存檔")));

    s->lv->selectAll();
    // Text without a number stores a price of 0. The cost keeps its 8.32 here, whereas a list
    // price typed in the panel recomputes it.
    answer(7, QStringLiteral("abc"), true);   // 牌價 without a number
    s->replaceCommand();
    EXPECT_DOUBLE_EQ(number(s, "_P01", "nprice"), 0);
    EXPECT_DOUBLE_EQ(number(s, "_P01", "min_price"), 8.32);   // no cost recomputed

    s->lv->selectAll();
    answer(9, QStringLiteral("取消"), false);
    s->replaceCommand();
    EXPECT_EQ(s->store()->find(QStringLiteral("_P01")).brand, QStringLiteral("東亞"));

    // One code for several products asks first.
    s->lv->selectAll();
    // replaceWith() takes field and value in one text, split by a colon. Cancel leaves both codes
    // as they were; Ok lets both products share Z1.
    prompter.addAnswer(common::Answer::Cancel);
    s->replaceWith(QStringLiteral("mat_no:Z1"));
    EXPECT_EQ(prompter.texts().last(), QStringLiteral("此編號已經存在, 是否仍要存檔 ?"));
    EXPECT_EQ(s->store()->find(QStringLiteral("_P01")).code, QStringLiteral("AB100"));
    s->lv->selectAll();
    prompter.addAnswer(common::Answer::Ok);
    s->replaceWith(QStringLiteral("mat_no:Z1"));
    EXPECT_EQ(s->store()->find(QStringLiteral("_P01")).code, QStringLiteral("Z1"));
    EXPECT_EQ(s->store()->find(QStringLiteral("_P04")).code, QStringLiteral("Z1"));
}

// The two estimate records differ only in their description. 新線材 is new and is copied, PVC電線
// already exists as _P01 and is skipped, so the count is 1. Copying the same file again finds both
// descriptions present.
TEST_F(SeEdittblEditTest, CopyInAnEstimateFile)
{
    se_edittbl *s = openOn(QStringLiteral("電線"));
    ASSERT_NE(s, nullptr);
    const QString file = dir.filePath(QStringLiteral("Q1.BOM"));
    QString err;
    ASSERT_TRUE(db::DbfFile::create(file, catalog::Catalog::instance().table(QStringLiteral("bom"))->structure(), true, &err));
    {
        db::DataSession bs;
        db::Table *t = bs.open(file, QStringLiteral("b"), &err);
        ASSERT_TRUE(t);
        ASSERT_TRUE(t->appendValues({{"TYPE", 1}, {"DESC", "新線材"}, {"PRICE", 5.0}}));
        ASSERT_TRUE(t->appendValues({{"TYPE", 1}, {"DESC", "PVC電線"}, {"PRICE", 5.0}}));
    }
    prompter.addChoice({});
    s->btnCopyIn->click();
    EXPECT_EQ(prompter.choices().last().caption, QStringLiteral("選取要抄入的報價檔"));
    prompter.addChoice({file});
    s->btnCopyIn->click();
    EXPECT_EQ(prompter.texts().last(), QStringLiteral("1筆 項目已經抄入於【抄入/未命名】類別中!"));
    EXPECT_NE(node(s, QStringLiteral("抄入"), QStringLiteral("未命名")), nullptr);
    prompter.addChoice({file});
    s->btnCopyIn->click();
    EXPECT_EQ(prompter.texts().last(), QStringLiteral("沒有可抄入的資料"));
    // By quotation number: the estimate file of the number in the estimate folder.
    frame::globals().bomdir = dir.path() + QStringLiteral("/none/");
    // Registers an entry form that answers by itself: its tag holds the number Q1 and the timer
    // closes it once it is open. The number leads to Q1.BOM in bomdir, which is missing at first
    // and found after bomdir changes.
    frame::ScreenRegistry::instance().add(QStringLiteral("input_quo_no"), [](QWidget *parent) -> QWidget * {
        auto *f = new ui::Mirelform(QStringLiteral("input_quo_no"), parent);
        f->setTag(QStringLiteral("Q1"));
        QTimer::singleShot(0, f, [f] { f->close(); });
        return f;
    });
    s->btnCopyQuote->click();
    EXPECT_EQ(prompter.texts().last(), QStringLiteral("此工程編號沒有報價資料檔。"));
    frame::globals().bomdir = dir.path() + QLatin1Char('/');
    s->btnCopyQuote->click();
    EXPECT_EQ(prompter.texts().last(), QStringLiteral("沒有可抄入的資料"));
    // The registry is a shared instance that outlives this test, so the self-closing form must not
    // stay registered for the tests that follow.
    frame::ScreenRegistry::instance().addPlaceholder(QStringLiteral("input_quo_no"), QStringLiteral("輸入工程編號"));
}

// A product is loaded before the checks, so the boxes are read-only because of the right and not
// because nothing is selected.
TEST_F(SeEdittblEditTest, ViewingRightKeepsThePanelReadOnly)
{
    frame::globals().userflag = frame::rightBit(frame::kRightProductView);
    se_edittbl *s = openScreen();
    ASSERT_NE(s, nullptr);
    click(s, node(s, QStringLiteral("電線")));
    for (Mireltextbox *box : s->panel)
        EXPECT_TRUE(box->isReadOnly());
    EXPECT_FALSE(s->unitBox->isEnabled());
    for (QPushButton *b : {s->btnAddPart, s->btnUpdatePrices, s->btnCopyIn, s->btnCopyQuote, s->btnReplace})
        EXPECT_FALSE(b->isEnabled());
    EXPECT_FALSE(s->details->topLevelItemCount() > 0
                 && s->details->topLevelItem(0)->flags().testFlag(Qt::ItemIsEditable));
}

} // namespace
} // namespace estimating
