#include "estimating/screens/seedittbl.h"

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

#include <gtest/gtest.h>

namespace estimating {
namespace {

struct Row
{
    const char *id, *kind, *sub, *code, *desc1;
};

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
    void TearDown() override
    {
        window->releaseAllScreens();
        frame::globals().main = nullptr;
        ui::setScreenWindow(nullptr);
        window.reset();
        frame::resetGlobals();
        common::setHelperFolders(QString(), QString());
    }

    se_edittbl *openScreen()
    {
        toolbar->Refresh();
        toolbar->button(QStringLiteral("Command_products"))->trigger();
        auto *screen = qobject_cast<se_edittbl *>(window->findScreen(QStringLiteral("se_edittbl")));
        if (screen)
            window->mdiArea()->setActiveSubWindow(screen->subWindow());
        return screen;
    }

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

    void click(se_edittbl *s, QTreeWidgetItem *n) { s->tree->setCurrentItem(n); }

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
    EXPECT_EQ(s->sub_kind.size(), 18); // padded to 20 bytes
    click(s, s->tree->topLevelItem(0));
    EXPECT_EQ(s->removeid(), QStringLiteral("_ALL"));
    EXPECT_EQ(listed(s), QStringList());
}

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

TEST_F(SeEdittblTest, NewKindTwiceIsRefusedAndSubKindGoesUnderIt)
{
    se_edittbl *s = openScreen();
    ASSERT_NE(s, nullptr);
    s->btnNewKind->click();
    EXPECT_EQ(s->tree->currentItem()->text(0), QStringLiteral("未命名類別"));
    s->btnNewKind->click();
    ASSERT_FALSE(prompter.texts().isEmpty());
    EXPECT_EQ(prompter.texts().last(), QStringLiteral("[ 未命名類別           ] 類別已經存在!"));
    s->btnNewSub->click();
    EXPECT_EQ(s->tree->currentItem()->text(0), QStringLiteral("未命名次類別"));
    EXPECT_EQ(s->tree->currentItem()->parent()->text(0), QStringLiteral("未命名類別"));
}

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
    s->moveSelectedTo(s->tree->topLevelItem(0));
    EXPECT_EQ(prompter.texts().last(), QStringLiteral("不可將資料移至根節點"));
}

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

} // namespace
} // namespace estimating
