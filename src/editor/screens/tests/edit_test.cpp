/*
 * Runs the case editor on a temporary case, from opening and editing the tree through saving,
 * closing, the item list, import and clearing. The tests act through the editor's own methods and
 * widget signals, then compare the widgets with the ONELINE and T_MAIN rows of its session. Where
 * a test has a ScriptedPrompter, it gives the queued answers and records what was said, so it has
 * to exist before the step that asks. The base fixture prepares the case and deletes the editors;
 * the item list fixture adds four breakers under the first panel. A new case starts out marked
 * changed, so tests that look for a change clear the mark or save first.
 */
#include "editor/screens/edit.h"

#include "editorcase.h"

#include "cases/casefile.h"
#include "common/prompt.h"
#include "common/recordid.h"
#include "common/tablehelpers.h"
#include "db/table.h"
#include "editor/onelinerules.h"
#include "frame/closablescreen.h"
#include "frame/globals.h"
#include "setup/updsystem.h"

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QTreeWidget>

#include <QImage>

#include <gtest/gtest.h>

namespace {

using hubTest::DataFolder;

// Id of the tree's root node, ten characters long like the ids the tests make up.
const QString kRoot = QStringLiteral("_000000000");

class EditTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const editorTest::EditorCase c = editorTest::prepareEditorCase(folder);
        cust = c.cust;
        prj = c.prj;
        dbz = c.dbz;
    }
    void TearDown() override
    {
        // Closing an editor leaves the object alive, as tests still read isUnloaded() after
        // close(). Each one is therefore deleted here, before the globals are reset.
        for (editor::edit *e : made)
            delete e;
        frame::resetGlobals();
    }
    // A shown editor of the case; its opening messages go to sink.
    editor::edit *openEditor()
    {
        // The editor is returned whether or not the case opened; callers check isOpened(). The
        // properties are set before show(), which does the opening.
        auto *e = new editor::edit(folder.path());
        made << e;
        e->setProperty("dbzfile", dbz);
        e->setProperty("caption", QStringLiteral("114120001  ( 客戶一 )"));
        e->show();
        return e;
    }
    // "name" of the children of node item, in tree order.
    static QStringList childTexts(QTreeWidgetItem *item)
    {
        QStringList out;
        // A null item gives an empty list, so a missing node fails the caller's comparison instead
        // of crashing.
        for (int i = 0; item && i < item->childCount(); ++i)
            out << item->child(i)->text(0);
        return out;
    }
    static QTreeWidgetItem *rootOf(editor::edit *e) { return e->oneline->topLevelItem(0); }
    static void click(editor::edit *e, const QString &id)
    {
        QTreeWidgetItem *n = e->oneline->node(id);
        ASSERT_NE(n, nullptr);
        // Moving the tree's current item and telling the editor about the node are two separate
        // steps, and both are made here as a user's click would.
        e->oneline->setCurrentItem(n);
        e->NodeClick(id);
    }
    static QString idOfText(editor::edit *e, const QString &text)
    {
        // Gives the first match in tree order, or an empty string. New nodes share their text,
        // such as two nodes called "PANEL ?", so tests with several of them take the id from the
        // item instead.
        for (QTreeWidgetItemIterator it(e->oneline); *it; ++it)
            if ((*it)->text(0) == text)
                return ui::treex::idOf(*it);
        return QString();
    }
    static void type(QLineEdit *box, const QString &text)
    {
        box->setText(text);
        // QLineEdit::setText clears the modified flag and does not emit editingFinished. Both are
        // supplied by hand, the flag after the text, so that the box looks typed into.
        box->setModified(true);
        emit box->editingFinished();
    }
    // A node row's field in the editor's cursors.
    static db::Value nodeValue(editor::edit *e, const QString &id, const QString &field)
    {
        db::Table *t = e->session().table(QStringLiteral("ONELINE"));
        // The row is found by id, not through the tree, so the result shows what is stored even
        // when the tree's text differs. An unknown id gives an empty Value.
        const std::optional<editor::NodeRow> r = editor::findNode(editor::nodeRows(*t), id);
        if (!r)
            return db::Value();
        db::RecordGuard keep(*t);
        return t->goTo(r->recno) ? t->value(field) : db::Value();
    }

    DataFolder folder;
    QString cust, prj, dbz;
    QList<editor::edit *> made;
};

TEST_F(EditTest, NewCaseOpensOnTheDefaultTreeMarkedChanged)
{
    common::ScriptedPrompter sink;
    editor::edit *e = openEditor();
    ASSERT_TRUE(e->isOpened());
    EXPECT_TRUE(sink.texts().isEmpty());
    EXPECT_EQ(e->windowTitle(), QStringLiteral("114120001  ( 客戶一 )"));
    EXPECT_EQ(e->toolbarcontrolstring, QStringLiteral("PRT|3SD"));
    EXPECT_EQ(e->mainform, e);
    EXPECT_EQ(e->formName(), QStringLiteral("EDIT"));
    // The default tree has been made but not saved, so the editor counts as changed from the
    // start.
    EXPECT_TRUE(e->updated());
    QTreeWidgetItem *root = rootOf(e);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->text(0), QStringLiteral("TPC"));
    EXPECT_EQ(childTexts(root), QStringList{QStringLiteral("MP")});
    // The first panel is selected, not the root, and the page, name box and currentid all follow
    // it.
    EXPECT_EQ(e->oneline->currentItem(), root->child(0));
    EXPECT_EQ(e->currentid, ui::treex::idOf(root->child(0)));
    EXPECT_EQ(e->pageframe->currentWidget(), e->Page_loop);
    EXPECT_EQ(e->lineEdit(QStringLiteral("loop_name"))->text(), QStringLiteral("MP"));
    EXPECT_EQ(e->activeobj, e->oneline);
    EXPECT_TRUE(e->addItemButton()->isEnabled());
    for (const char *table : {"system", "tb_co", "tb_dic", "projects", "customer", "ONELINE", "T_MAIN", "T_BK", "T_OTHER"})
        EXPECT_TRUE(e->session().isOpen(QLatin1String(table))) << table;
    EXPECT_EQ(e->session().table(QStringLiteral("T_BK"))->relationParent(), e->session().table(QStringLiteral("T_MAIN")));
}

TEST_F(EditTest, ButtonsAndPagesFollowTheNodeKind)
{
    common::ScriptedPrompter sink;
    editor::edit *e = openEditor();
    const QString mp = e->currentid;
    e->addNode(1);   // a transformer under MP; the selection stays on MP
    EXPECT_EQ(e->currentid, mp);
    const QString tr = idOfText(e, QStringLiteral("TR?"));
    ASSERT_FALSE(tr.isEmpty());
    EXPECT_TRUE(e->oneline->node(mp)->isExpanded());

    struct Case { QString id; bool trs, pnl, copy, add; QWidget *page; };
    // The root takes transformers and panels but cannot be copied, cut or given test items. A
    // transformer takes panels but no further transformer. Cut shares the copy column because the
    // two go together.
    const Case cases[] = {{kRoot, true, true, false, false, e->Page_tpc},
                          {mp, true, true, true, true, e->Page_loop},
                          {tr, false, true, true, true, e->Page_trs}};
    for (const Case &c : cases) {
        click(e, c.id);
        EXPECT_EQ(e->button(QStringLiteral("trs"))->isEnabled(), c.trs) << c.id.toStdString();
        EXPECT_EQ(e->button(QStringLiteral("pnl"))->isEnabled(), c.pnl) << c.id.toStdString();
        EXPECT_EQ(e->button(QStringLiteral("CommandCopy"))->isEnabled(), c.copy) << c.id.toStdString();
        EXPECT_EQ(e->button(QStringLiteral("CommandCut"))->isEnabled(), c.copy) << c.id.toStdString();
        // Nothing has been copied or cut in this test, so paste stays off for every kind of node.
        EXPECT_FALSE(e->button(QStringLiteral("CommandPaste"))->isEnabled());
        EXPECT_TRUE(e->button(QStringLiteral("CommandImport"))->isEnabled());
        EXPECT_EQ(e->addItemButton()->isEnabled(), c.add) << c.id.toStdString();
        EXPECT_EQ(e->pageframe->currentWidget(), c.page) << c.id.toStdString();
    }
    // The transformer's defaults under a 3f3w panel whose parent is the root.
    EXPECT_EQ(nodeValue(e, tr, QStringLiteral("con_type")).toString(), QStringLiteral("D-U"));
    EXPECT_EQ(nodeValue(e, tr, QStringLiteral("voltage")).toDouble(), 220);
    // It is the first child of its panel, so numbering starts at 1.
    EXPECT_EQ(nodeValue(e, tr, QStringLiteral("ckt_no")).toDouble(), 1);
    EXPECT_TRUE(nodeValue(e, tr, QStringLiteral("place")).toString().trimmed().isEmpty());
}

TEST_F(EditTest, RootPageShowsKilovoltsAndStoresVolts)
{
    common::ScriptedPrompter sink;
    editor::edit *e = openEditor();
    e->setUpdated(false);
    click(e, kRoot);
    QLineEdit *kv = e->lineEdit(QStringLiteral("voltage"));
    // The row holds 11400 V and the box shows it divided by 1000 with two decimals. The way back
    // multiplies: 22.8 typed is stored as 22800.
    EXPECT_EQ(kv->text(), QStringLiteral("11.40"));
    QStringList codes;
    for (int i = 0; i < e->phWireBox()->count(); ++i)
        codes << e->phWireBox()->itemText(i);
    EXPECT_EQ(codes, (QStringList{"3f4w", "3f3w", "1f3w", "1f2w"}));
    EXPECT_EQ(e->phWireBox()->currentText(), QStringLiteral("3f3w"));
    type(kv, QStringLiteral("22.8"));
    EXPECT_EQ(nodeValue(e, kRoot, QStringLiteral("voltage")).toDouble(), 22800);
    EXPECT_TRUE(e->updated());
    e->phWireBox()->setCurrentIndex(0);
    // QComboBox emits activated for a user's choice, not for setCurrentIndex, so the signal is
    // sent separately.
    emit e->phWireBox()->activated(0);
    EXPECT_EQ(nodeValue(e, kRoot, QStringLiteral("ph_wire")).toString().trimmed(), QStringLiteral("3f4w"));
}

TEST_F(EditTest, RenamingByTheBoxAndInPlace)
{
    common::ScriptedPrompter sink;
    editor::edit *e = openEditor();
    const QString mp = e->currentid;
    e->setUpdated(false);
    // Renaming through the box must reach both the tree text and the stored row.
    type(e->lineEdit(QStringLiteral("loop_name")), QStringLiteral("總配電盤"));
    EXPECT_EQ(e->oneline->node(mp)->text(0), QStringLiteral("總配電盤"));
    EXPECT_EQ(nodeValue(e, mp, QStringLiteral("name")).toString().trimmed(), QStringLiteral("總配電盤"));
    EXPECT_TRUE(e->updated());

    e->setUpdated(false);
    // Setting the item's text has the effect of an edit in the tree. The limit counts two bytes
    // for each Chinese character, so ten fill the field exactly.
    e->oneline->node(mp)->setText(0, QStringLiteral("一二三四五六七八九十"));   // 20 bytes: fits
    EXPECT_EQ(nodeValue(e, mp, QStringLiteral("name")).toString().trimmed(), QStringLiteral("一二三四五六七八九十"));
    EXPECT_EQ(e->lineEdit(QStringLiteral("loop_name"))->text(), QStringLiteral("一二三四五六七八九十"));
    EXPECT_TRUE(e->updated());
    e->oneline->node(mp)->setText(0, QStringLiteral("一二三四五六七八九十壹"));   // 22 bytes: refused
    EXPECT_EQ(nodeValue(e, mp, QStringLiteral("name")).toString().trimmed(), QStringLiteral("一二三四五六七八九十"));
    // The refused name must also leave the tree, otherwise it would show a text that the row does
    // not hold.
    EXPECT_EQ(e->oneline->node(mp)->text(0), QStringLiteral("一二三四五六七八九十"));
}

TEST_F(EditTest, OrderBoxMovesTheNodeAmongItsSiblings)
{
    common::ScriptedPrompter sink;
    editor::edit *e = openEditor();
    click(e, kRoot);
    e->addNode(2);
    e->addNode(2);
    QTreeWidgetItem *root = rootOf(e);
    ASSERT_EQ(childTexts(root), (QStringList{"MP", "PANEL ?", "PANEL ?"}));
    const QString last = ui::treex::idOf(root->child(2));
    click(e, last);
    ASSERT_EQ(e->pageframe->currentWidget(), e->Page_loop);
    // The new panel stands third. Typing 0 moves it to the front, and the box then shows its real
    // place, 1.
    type(e->lineEdit(QStringLiteral("loop_ckt_no")), QStringLiteral("0"));
    EXPECT_EQ(ui::treex::idOf(rootOf(e)->child(0)), last);
    EXPECT_EQ(e->currentid, last);
    EXPECT_EQ(e->lineEdit(QStringLiteral("loop_ckt_no"))->text(), QStringLiteral("1"));
    EXPECT_EQ(e->oneline->currentItem(), e->oneline->node(last));
    // A number past the end means last place: 99 among three siblings becomes 3.
    type(e->lineEdit(QStringLiteral("loop_ckt_no")), QStringLiteral("99"));
    EXPECT_EQ(ui::treex::idOf(rootOf(e)->child(2)), last);
    EXPECT_EQ(e->lineEdit(QStringLiteral("loop_ckt_no"))->text(), QStringLiteral("3"));
    QList<int> orders;
    // Read from the table, not the tree: after both moves the stored orders still run from 1
    // without gaps or duplicates.
    for (const editor::NodeRow &r : editor::childrenOf(editor::nodeRows(*e->session().table(QStringLiteral("ONELINE"))), kRoot))
        orders << r.order;
    EXPECT_EQ(orders, (QList<int>{1, 2, 3}));
}

// One answer to the question asked on a drop, with the tree expected afterwards.
struct DropAnswerCase
{
    const char *label;
    common::Answer answer;
    QStringList rootChildren;
    QStringList mpChildren;
    // Whether the dragged panel is the current node afterwards; otherwise it is the drop target.
    // It is checked just for answers that change the tree.
    bool selectsDragged;
    bool changed;
};

class EditDropTest : public EditTest, public ::testing::WithParamInterface<DropAnswerCase> {};

TEST_P(EditDropTest, AsksAndMoves)
{
    const DropAnswerCase &c = GetParam();
    common::ScriptedPrompter sink({c.answer});
    editor::edit *e = openEditor();
    const QString mp = e->currentid;
    click(e, kRoot);
    // Builds a panel beside MP with a transformer inside, so that keeping the panel and dissolving
    // it give different trees when it is dropped on MP.
    e->addNode(2);
    const QString panel = idOfText(e, QStringLiteral("PANEL ?"));
    click(e, panel);
    e->addNode(1);
    e->setUpdated(false);
    ASSERT_TRUE(e->OLEStartDrag(panel));
    e->OLEDragDrop(mp);
    // The remembered node is cleared by the drop whatever the answer, Cancel included.
    EXPECT_TRUE(e->draggedNode().isEmpty());
    ASSERT_EQ(sink.prompts().size(), 1);
    EXPECT_EQ(sink.prompts().at(0).text, QStringLiteral("要保留PANEL ? 這層嗎?"));
    EXPECT_EQ(sink.prompts().at(0).title, QStringLiteral("資料移入"));
    EXPECT_EQ(childTexts(rootOf(e)), c.rootChildren);
    EXPECT_EQ(childTexts(e->oneline->node(mp)), c.mpChildren);
    EXPECT_EQ(e->updated(), c.changed);
    if (c.changed) {
        EXPECT_EQ(e->currentid, c.selectsDragged ? panel : mp);
    }
}

// Yes moves the panel with its transformer. No removes the panel and hands its transformer to MP,
// so the panel can no longer be the current node. Cancel leaves tree and mark as they were.
INSTANTIATE_TEST_SUITE_P(
    Answers, EditDropTest,
    ::testing::Values(DropAnswerCase{"Keep", common::Answer::Yes, {"MP"}, {"PANEL ?"}, true, true},
                      DropAnswerCase{"Dissolve", common::Answer::No, {"MP"}, {"TR?"}, false, true},
                      DropAnswerCase{"Cancel", common::Answer::Cancel, {"MP", "PANEL ?"}, {}, false, false}),
    [](const ::testing::TestParamInfo<DropAnswerCase> &info) { return std::string(info.param.label); });

TEST_F(EditTest, DropsThatWouldCutTheTreeAreRefusedWithoutAQuestion)
{
    common::ScriptedPrompter sink;
    editor::edit *e = openEditor();
    const QString mp = e->currentid;
    e->addNode(1);
    const QString tr = idOfText(e, QStringLiteral("TR?"));
    e->setUpdated(false);
    // The root: said, and nothing is remembered.
    EXPECT_FALSE(e->OLEStartDrag(kRoot));
    EXPECT_EQ(sink.texts(), QStringList{QStringLiteral("不能移動 TPC 節點")});
    // With no drag remembered, a drop does nothing.
    e->OLEDragDrop(mp);
    // Onto itself and into its own subtree.
    for (const QString &target : {mp, tr}) {
        // Either drop would make a node its own ancestor and cut the branch off from the root.
        ASSERT_TRUE(e->OLEStartDrag(mp));
        e->OLEDragDrop(target);
    }
    // The one prompt is the earlier message about the root; the two refused drops add none.
    EXPECT_EQ(sink.prompts().size(), 1);
    EXPECT_FALSE(e->updated());
    EXPECT_EQ(childTexts(rootOf(e)), QStringList{QStringLiteral("MP")});
    EXPECT_EQ(childTexts(e->oneline->node(mp)), QStringList{QStringLiteral("TR?")});
}

TEST_F(EditTest, SavedTreeComesBackAndTheSecondEditorOfACaseIsNotOpened)
{
    common::ScriptedPrompter sink;
    editor::edit *e = openEditor();
    e->addNode(1);
    e->addNode(2);
    ASSERT_TRUE(e->FileSave());
    EXPECT_FALSE(e->updated());
    EXPECT_TRUE(QFileInfo::exists(e->dbz));

    // The first editor still holds the case, so this one stays unopened and editorOf keeps naming
    // the first.
    editor::edit *second = openEditor();
    EXPECT_FALSE(second->isOpened());
    EXPECT_EQ(editor::edit::editorOf(dbz), e);
    // The unopened window goes away through the event loop, so pending events have to run before
    // its visibility is checked.
    QApplication::processEvents();
    EXPECT_FALSE(second->isVisible());

    // Closing the first editor frees the case, and the next one can open it from the file.
    EXPECT_TRUE(e->close());
    editor::edit *again = openEditor();
    ASSERT_TRUE(again->isOpened());
    // Unlike a new case, a tree read from its file is not marked changed.
    EXPECT_FALSE(again->updated());
    EXPECT_EQ(childTexts(rootOf(again)), QStringList{QStringLiteral("MP")});
    EXPECT_EQ(childTexts(again->oneline->node(again->currentid)), (QStringList{"TR?", "PANEL ?"}));
    EXPECT_TRUE(sink.texts().isEmpty());
}

TEST_F(EditTest, UnreadableCaseFileIsNamedAndTheEditorDoesNotOpen)
{
    const QString file = folder.path() + (cust + prj).toUpper() + QStringLiteral(".DBZ");
    // The file stands where the editor looks for the case, but its content is not a case file.
    ASSERT_TRUE(hubTest::writeFile(file, "damaged"));
    common::ScriptedPrompter sink;
    editor::edit *e = openEditor();
    EXPECT_FALSE(e->isOpened());
    ASSERT_EQ(sink.texts().size(), 1);
    EXPECT_TRUE(sink.texts().at(0).contains((cust + prj).toUpper()));
    QApplication::processEvents();
    EXPECT_FALSE(e->isVisible());
    // The damaged file must keep its bytes: failing to open may not replace it with a new default
    // case.
    EXPECT_EQ(hubTest::readFile(file), QByteArray("damaged"));
}

// A save that fails keeps the editor, its changes and its mark, from the close box and from the
// program's exit alike.
TEST_F(EditTest, FailedSaveKeepsTheEditorOnBothClosePaths)
{
    common::ScriptedPrompter sink;
    editor::edit *e = openEditor();
    // The first save must succeed, so that the later failure is due to the blocked backup folder
    // and not to the case.
    ASSERT_TRUE(e->FileSave());
    // The backup folder cannot be made: a file stands in its place (root is not stopped by modes).
    QDir(folder.path() + QStringLiteral("BAK")).removeRecursively();
    ASSERT_TRUE(hubTest::writeFile(folder.path() + QStringLiteral("BAK"), "x"));
    e->addNode(1);
    ASSERT_TRUE(e->updated());

    // Yes to the save question leads to the failing save, and close() must then report false and
    // keep the window.
    sink.addAnswer(common::Answer::Yes);
    EXPECT_FALSE(e->close());
    EXPECT_TRUE(e->isVisible());
    EXPECT_FALSE(e->isUnloaded());
    EXPECT_TRUE(e->updated());

    sink.addAnswer(common::Answer::Yes);
    // The program's exit asks the same question, and a failed save stops the whole walk.
    EXPECT_FALSE(frame::exitWalk({e}));
    EXPECT_TRUE(e->updated());
    QStringList asked;
    for (const common::Prompt &p : sink.prompts())
        asked << p.text;
    // Each path gives the save question followed by the failure message.
    EXPECT_EQ(asked, (QStringList{"是否存檔？", "無法存檔, 請檢查您的權限", "是否存檔？", "無法存檔, 請檢查您的權限"}));

    sink.addAnswer(common::Answer::No);   // leaving without saving
    EXPECT_TRUE(e->close());
}

// Older case data: load nodes keep their parent collapsed, and clicking one shows the supply page
// bound to its own row.
TEST_F(EditTest, LoadNodesOfOlderDataAndTheExpandRule)
{
    common::ScriptedPrompter sink;
    editor::edit *e = openEditor();
    const QString mp = e->currentid;
    db::Table *t = e->session().table(QStringLiteral("ONELINE"));
    // The number is padded to six digits, giving ids such as LOAD000001. The voltages differ, 380
    // and 760, so the page shows which row it is bound to.
    for (int i = 1; i <= 2; ++i)
        ASSERT_TRUE(t->appendValues({{QStringLiteral("id"), QStringLiteral("LOAD%1").arg(i, 6, 10, QLatin1Char('0'))},
                                     {QStringLiteral("id_priv"), mp}, {QStringLiteral("id_type"), 3},
                                     {QStringLiteral("ckt_no"), i}, {QStringLiteral("name"), QStringLiteral("L%1").arg(i)},
                                     {QStringLiteral("voltage"), 380 * i}, {QStringLiteral("ph_wire"), QStringLiteral("1f2w")}}));
    // The rows were appended straight to the table, so the tree has to be rebuilt to show them.
    e->buildTree();
    EXPECT_TRUE(rootOf(e)->isExpanded());
    // MP has nothing but load nodes below it, so it stays collapsed. Once a panel is added further
    // down, the rebuilt tree shows it expanded.
    EXPECT_FALSE(e->oneline->node(mp)->isExpanded());
    click(e, QStringLiteral("LOAD000002"));
    EXPECT_EQ(e->pageframe->currentWidget(), e->Page_tpc);
    // 760 V of the second load; 0.38 would mean the page was bound to the first.
    EXPECT_EQ(e->lineEdit(QStringLiteral("voltage"))->text(), QStringLiteral("0.76"));
    EXPECT_EQ(e->phWireBox()->currentText(), QStringLiteral("1f2w"));
    EXPECT_FALSE(e->button(QStringLiteral("trs"))->isEnabled());
    EXPECT_FALSE(e->button(QStringLiteral("pnl"))->isEnabled());
    EXPECT_TRUE(e->button(QStringLiteral("CommandCopy"))->isEnabled());

    click(e, mp);
    e->addNode(2);
    e->buildTree();
    EXPECT_TRUE(e->oneline->node(mp)->isExpanded());
}

TEST_F(EditTest, UnchangedEditorClosesWithoutAQuestion)
{
    common::ScriptedPrompter sink;
    editor::edit *e = openEditor();
    // Saving clears the mark a new case starts with; without it, closing would ask.
    ASSERT_TRUE(e->FileSave());
    EXPECT_TRUE(e->close());
    EXPECT_TRUE(sink.prompts().isEmpty());
    EXPECT_TRUE(e->isUnloaded());
}

// ---- the item list ----------------------------------------------------------------------------

class ItemListTest : public EditTest
{
protected:
    editor::edit *e = nullptr;
    QString mp;

    void SetUp() override
    {
        // The base fixture prepares the case that openEditor() needs, so it runs first.
        EditTest::SetUp();
        e = openEditor();
        ASSERT_TRUE(e->isOpened());
        mp = e->currentid;
        db::Table *m = e->session().table(QStringLiteral("T_MAIN"));
        // The names are given out backwards: IT0 with order 1 is D, IT3 with order 4 is A. Sorting
        // by name and sorting by order therefore give opposite lists, and a mix-up shows.
        const char *names[] = {"A", "B", "C", "D"};
        for (int i = 0; i < 4; ++i)
            ASSERT_TRUE(m->appendValues({{QStringLiteral("id"), mp}, {QStringLiteral("eq_id"), QStringLiteral("IT%1______").arg(i)},
                                         {QStringLiteral("ckt_no"), i + 1}, {QStringLiteral("t_type"), 1},
                                         {QStringLiteral("eq_no"), QString::fromLatin1(names[3 - i])}}));
        // The items were added behind the editor's back; clicking the node again fills the list
        // with them.
        e->NodeClick(mp);
    }
    // "order eq_no" of the rows in display order.
    QStringList shown() const
    {
        QStringList out;
        for (QTreeWidgetItem *r : e->lv_eq->rows())
            out << r->text(editor::ColOrder).trimmed() + u' ' + r->text(editor::ColEqNo);
        return out;
    }
    // Selects the rows by display position and reports the last one as clicked. The list must not
    // be empty, since rows.last() is used.
    void select(const QList<int> &rows)
    {
        e->lv_eq->clearSelection();
        for (int i : rows)
            e->lv_eq->topLevelItem(i)->setSelected(true);
        // NoUpdate moves the current item without touching the selection. A plain setCurrentItem
        // could reduce it to this one row.
        e->lv_eq->setCurrentItem(e->lv_eq->topLevelItem(rows.last()), 0, QItemSelectionModel::NoUpdate);
        e->ItemClick(e->lv_eq->topLevelItem(rows.last()));
    }
    static std::string joined(const QStringList &l) { return l.join(u',').toStdString(); }
};

TEST_F(ItemListTest, ChangedLocationGoesIntoEverySelectedItem)
{
    common::ScriptedPrompter sink;
    EXPECT_EQ(joined(shown()), "1 D,2 C,3 B,4 A");
    // The third row is left out, to show that the location reaches the selected items and not the
    // whole list.
    select({0, 1, 3});
    EXPECT_EQ(e->pageframe->currentWidget(), e->Page_test);
    type(e->pt_location, QStringLiteral("二樓機房"));
    QStringList places;
    for (QTreeWidgetItem *r : e->lv_eq->rows())
        places << r->text(editor::ColLocation);
    EXPECT_EQ(joined(places), "二樓機房,二樓機房,,二樓機房");
    db::Table *m = e->session().table(QStringLiteral("T_MAIN"));
    int written = 0;
    // The table is counted as well as the list: three rows must hold the new text.
    for (bool on = m->goTop(); on && !m->eof(); on = m->skip())
        written += m->value(QStringLiteral("location")).toString().trimmed() == QStringLiteral("二樓機房");
    EXPECT_EQ(written, 3);
    EXPECT_TRUE(e->updated());
}

TEST_F(ItemListTest, EveryRowShowsThePictureOfItsTestType)
{
    const QImage breaker = editor::ItemList::typeIcon(1).pixmap(16, 16).toImage();
    // The two types must have different pictures, or the comparison below would pass with one icon
    // for everything.
    EXPECT_NE(breaker, editor::ItemList::typeIcon(7).pixmap(16, 16).toImage());
    for (QTreeWidgetItem *r : e->lv_eq->rows()) {
        ASSERT_FALSE(r->icon(editor::ColOrder).isNull());
        EXPECT_EQ(r->icon(editor::ColOrder).pixmap(16, 16).toImage(), breaker);
    }
}

// One number typed into the order box: row is the display position from 0, typed the wanted order
// from 1.
struct OrderBoxCase
{
    const char *name;
    int row;
    int typed;
    const char *shown;
};

class ItemOrderBoxTest : public ItemListTest, public ::testing::WithParamInterface<OrderBoxCase>
{
};

TEST_P(ItemOrderBoxTest, KeepsTheNumbersOneToN)
{
    common::ScriptedPrompter sink;
    select({GetParam().row});
    e->eq_order->setText(QString::number(GetParam().typed));
    // setText has just cleared the flag, so it is set again before the box reports the end of
    // editing.
    e->eq_order->setModified(true);
    emit e->eq_order->editingFinished();
    EXPECT_EQ(joined(shown()), GetParam().shown);
}

// In Middle, A stands fourth and is given 2: it goes behind D, and C and B move down to 3 and 4.
// Zero and 99 are brought to the first and last place.
INSTANTIATE_TEST_SUITE_P(Typed, ItemOrderBoxTest,
                         ::testing::Values(OrderBoxCase{"ZeroMakesFirst", 2, 0, "1 B,2 D,3 C,4 A"},
                                           OrderBoxCase{"TooLargeMakesLast", 0, 99, "1 C,2 B,3 A,4 D"},
                                           OrderBoxCase{"Middle", 3, 2, "1 D,2 A,3 C,4 B"}),
                         [](const ::testing::TestParamInfo<OrderBoxCase> &i) { return std::string(i.param.name); });

TEST_F(ItemListTest, PlusOnAListSortedByAnotherColumnSwapsDisplayNeighbours)
{
    common::ScriptedPrompter sink;
    // Stands for a click on the column header; the names then run upwards and the order numbers
    // downwards.
    emit e->lv_eq->header()->sectionClicked(editor::ColEqNo);   // A B C D: numbers 4 3 2 1
    EXPECT_EQ(joined(shown()), "4 A,3 B,2 C,1 D");
    select({1});   // B
    QKeyEvent plus(QEvent::KeyPress, Qt::Key_Plus, Qt::NoModifier, QStringLiteral("+"));
    // B holds 3 and the row displayed below it, C, holds 2. Plus exchanges the two numbers, and
    // since the list is sorted by name both rows stay where they are.
    QApplication::sendEvent(e->lv_eq, &plus);
    EXPECT_EQ(joined(shown()), "4 A,2 B,3 C,1 D");
    // On the first row "-" changes nothing.
    select({0});
    QKeyEvent minus(QEvent::KeyPress, Qt::Key_Minus, Qt::NoModifier, QStringLiteral("-"));
    QApplication::sendEvent(e->lv_eq, &minus);
    EXPECT_EQ(joined(shown()), "4 A,2 B,3 C,1 D");
    // Sorted by order again, the numbers are still 1 to n.
    e->fillItemList();
    EXPECT_EQ(joined(shown()), "1 D,2 B,3 C,4 A");
}

TEST_F(ItemListTest, DeletingSelectedItemsRenumbersTheRest)
{
    common::ScriptedPrompter sink({common::Answer::Ok});
    // Rows 1 and 3 are C and A. D keeps 1, and B moves from 3 to 2 to close the gap.
    select({1, 3});
    e->DeleteData();
    EXPECT_EQ(joined(shown()), "1 D,2 B");
    ASSERT_EQ(sink.prompts().size(), 1);
    EXPECT_EQ(sink.prompts().first().text, QStringLiteral("確定要刪除嗎?"));
}

TEST_F(ItemListTest, ColumnLayoutIsKeptAcrossEditors)
{
    // No refuses to save the case, which shows that the column layout is kept independently of the
    // case file.
    common::ScriptedPrompter sink({common::Answer::No});
    e->lv_eq->header()->resizeSection(editor::ColLocation, 211);
    EXPECT_TRUE(e->close());
    EXPECT_TRUE(QFileInfo::exists(common::listLayoutPath(QStringLiteral("lv_eq_edit"))));
    editor::edit *again = openEditor();
    ASSERT_TRUE(again->isOpened());
    EXPECT_EQ(again->lv_eq->header()->sectionSize(editor::ColLocation), 211);
}

TEST_F(ItemListTest, PutIsOfferedOnlyForTheTableOfTheGet)
{
    common::ScriptedPrompter sink;
    db::Table *m = e->session().table(QStringLiteral("T_MAIN"));
    // An item of another type, fifth in order and so display row 4; the breakers take rows 0 to 3.
    ASSERT_TRUE(m->appendValues({{QStringLiteral("id"), mp}, {QStringLiteral("eq_id"), QStringLiteral("TR0_______")},
                                 {QStringLiteral("ckt_no"), 5}, {QStringLiteral("t_type"), 7}}));
    e->fillItemList();
    select({0});
    EXPECT_FALSE(e->listButton(QStringLiteral("CommandPut"))->isEnabled());
    // Put becomes available once an item's data has been taken, and the breaker it came from can
    // receive it.
    e->getData();
    EXPECT_TRUE(e->listButton(QStringLiteral("CommandPut"))->isEnabled());
    select({4});
    EXPECT_TRUE(e->listButton(QStringLiteral("CommandGet"))->isEnabled());
    // The data taken belongs to a breaker, so it cannot be put into an item whose readings are
    // kept in another table. Taking from that item is still possible.
    EXPECT_FALSE(e->listButton(QStringLiteral("CommandPut"))->isEnabled());
}

// One value of prt_pg_st with the page column expected for the first two rows of the list.
struct PageColumnCase
{
    const char *name;
    int setting;
    const char *first;    // the page column of the empty oil item (first page 1, ordinal 0)
    const char *second;   // of the first breaker
};

class PageColumnTest : public ItemListTest, public ::testing::WithParamInterface<PageColumnCase>
{
};

TEST_P(PageColumnTest, ShowsTheNumbersBySetting)
{
    common::ScriptedPrompter sink;
    db::Table *sys = e->session().table(QStringLiteral("system"));
    ASSERT_TRUE(sys->goTop());
    ASSERT_TRUE(sys->setValue(QStringLiteral("prt_pg_st"), GetParam().setting));
    // RESULT is emptied first, so the numbers below come from this run of repage().
    ASSERT_TRUE(e->session().table(QStringLiteral("RESULT"))->zap());
    db::Table *m = e->session().table(QStringLiteral("T_MAIN"));
    ASSERT_TRUE(m->goTop());
    ASSERT_TRUE(m->setValue(QStringLiteral("t_type"), 12));   // IT0, order 1: an oil item without rows
    ASSERT_TRUE(e->repage().ok());
    // Read without refilling the list: repage() has to update the column itself.
    EXPECT_EQ(e->lv_eq->topLevelItem(0)->text(editor::ColPage).toStdString(), GetParam().first);
    EXPECT_EQ(e->lv_eq->topLevelItem(1)->text(editor::ColPage).toStdString(), GetParam().second);
}

// Setting 1 shows the page and the total, 2 the ordinal and 3 the first page. The oil item without
// rows has ordinal 0, so the first breaker counts as 1 while both are on page 1.
INSTANTIATE_TEST_SUITE_P(Settings, PageColumnTest,
                         ::testing::Values(PageColumnCase{"PageOfTotal", 1, "1/3", "1/3"},
                                           PageColumnCase{"Ordinal", 2, "0", "1"},
                                           PageColumnCase{"FirstPage", 3, "1", "1"}),
                         [](const ::testing::TestParamInfo<PageColumnCase> &i) { return std::string(i.param.name); });

// One answer to the question asked on import. This case has no items of its own, so replacing and
// merging both end with the one imported item; the tree tells them apart.
struct ImportCase
{
    const char *name;
    common::Answer answer;
    const char *rootChildren;   // the root's children afterwards
    int items;                  // items of the case afterwards
};

class ImportTest : public EditTest, public ::testing::WithParamInterface<ImportCase>
{
};

TEST_P(ImportTest, OtherCaseComesInKeyedToThisCase)
{
    common::ScriptedPrompter sink({GetParam().answer, common::Answer::Ok});
    // The other case: its panel with a transformer below and one item, saved.
    const QString prj2 = folder.addCase(cust, QStringLiteral("114120002"));
    QString dbz2 = folder.path() + cust + prj2 + QStringLiteral(".dbz");
    {
        // The other case is saved and closed before the import, which reads its file and not its
        // open tables.
        auto *other = new editor::edit(folder.path());
        made << other;
        other->setProperty("dbzfile", dbz2);
        other->show();
        ASSERT_TRUE(other->isOpened());
        other->addNode(1);
        db::Table *m = other->session().table(QStringLiteral("T_MAIN"));
        ASSERT_TRUE(m->appendValues({{QStringLiteral("id"), other->currentid}, {QStringLiteral("eq_id"), QStringLiteral("OT1_______")},
                                     {QStringLiteral("ckt_no"), 1}, {QStringLiteral("t_type"), 1},
                                     {QStringLiteral("prj_id"), prj2}}));
        ASSERT_TRUE(other->FileSave());
        // From here on dbz2 is the file found on disk after the save, and that path is what the
        // opener returns.
        dbz2 = cases::existingCaseFile(other->dbz);
        ASSERT_FALSE(dbz2.isEmpty());
        EXPECT_TRUE(other->close());
    }
    editor::edit *e = openEditor();
    ASSERT_TRUE(e->isOpened());
    e->screenOpener = [&](const QString &name, const QVariantMap &) -> std::optional<QString> {
        EXPECT_EQ(name, QStringLiteral("sel_prj"));
        return dbz2;
    };
    e->importCase();
    EXPECT_EQ(childTexts(rootOf(e)).join(u',').toStdString(), GetParam().rootChildren);
    db::Table *m = e->session().table(QStringLiteral("T_MAIN"));
    int items = 0;
    for (bool on = m->goTop(); on && !m->eof(); on = m->skip()) {
        ++items;
        // An imported item still keyed to the other project would belong to the wrong case.
        EXPECT_EQ(m->value(QStringLiteral("prj_id")).toString().trimmed(), e->prj_id);
    }
    EXPECT_EQ(items, GetParam().items);
    EXPECT_TRUE(e->updated());
    EXPECT_EQ(e->currentid, kRoot);
    ASSERT_FALSE(sink.texts().isEmpty());
    EXPECT_EQ(sink.texts().last(), QStringLiteral("轉入完成."));
    ASSERT_FALSE(sink.prompts().isEmpty());
    // The captions stand in the order Yes, No, Cancel, so Yes overwrites and No merges.
    EXPECT_EQ(sink.prompts().first().captions.join(u',').toStdString(), "覆蓋,合併,取消");
}

// Replacing leaves the imported MP alone; merging sets it beside the MP already here, under the
// same name.
INSTANTIATE_TEST_SUITE_P(Answers, ImportTest,
                         ::testing::Values(ImportCase{"YesReplaces", common::Answer::Yes, "MP", 1},
                                           ImportCase{"NoMerges", common::Answer::No, "MP,MP", 1}),
                         [](const ::testing::TestParamInfo<ImportCase> &i) { return std::string(i.param.name); });

TEST_F(EditTest, ImportOfAMissingFileSaysSoAndChangesNothing)
{
    common::ScriptedPrompter sink;
    editor::edit *e = openEditor();
    ASSERT_TRUE(e->isOpened());
    // A new case is already marked changed, so the test compares with the earlier state instead of
    // expecting false.
    const bool before = e->updated();
    e->screenOpener = [&](const QString &, const QVariantMap &) -> std::optional<QString> {
        return folder.path() + QStringLiteral("NOSUCH.DBZ");
    };
    e->importCase();
    EXPECT_EQ(sink.texts(), QStringList{QStringLiteral("找不到此檔案!")});
    EXPECT_EQ(e->updated(), before);
}

// One reply of the removedata screen; an empty answer is a cancel.
struct ClearCase
{
    const char *name;
    const char *answer;
    const char *rootChildren;
};

class ClearTest : public EditTest, public ::testing::WithParamInterface<ClearCase>
{
};

TEST_P(ClearTest, RemoveDataClearsByTheAnswer)
{
    common::ScriptedPrompter sink;
    editor::edit *e = openEditor();
    ASSERT_TRUE(e->isOpened());
    db::Table *m = e->session().table(QStringLiteral("T_MAIN"));
    ASSERT_TRUE(m->appendValues({{QStringLiteral("id"), e->currentid}, {QStringLiteral("eq_id"), QStringLiteral("CL1_______")},
                                 {QStringLiteral("ckt_no"), 1}, {QStringLiteral("t_type"), 1}}));
    const QString answer = QLatin1String(GetParam().answer);
    e->screenOpener = [&](const QString &name, const QVariantMap &) -> std::optional<QString> {
        EXPECT_EQ(name, QStringLiteral("removedata"));
        return answer;
    };
    e->removeAllData();
    EXPECT_EQ(childTexts(rootOf(e)).join(u',').toStdString(), GetParam().rootChildren);
    // goTop() is false on an empty table. Clearing the diagram must therefore take the test items
    // along, just as clearing the test data does, and a cancel must leave them.
    EXPECT_EQ(m->goTop(), answer.isEmpty());
    // The root becomes the current node in all three cases, after a cancel too, although MP was
    // current before.
    EXPECT_EQ(e->currentid, kRoot);
}

INSTANTIATE_TEST_SUITE_P(Answers, ClearTest,
                         ::testing::Values(ClearCase{"Diagram", "ONELINE", ""}, ClearCase{"TestData", "TESTDATA", "MP"},
                                           ClearCase{"Cancelled", "", "MP"}),
                         [](const ::testing::TestParamInfo<ClearCase> &i) { return std::string(i.param.name); });

} // namespace

TEST_F(EditTest, AuthorityTablesOpenOnTheSavedCaseWithItsCustomerAlone)
{
    common::ScriptedPrompter sink;
    // With a second customer in the table, the walk below can tell a filtered table from an
    // unfiltered one.
    folder.addCustomer(QStringLiteral("C2"), QStringLiteral("客戶二"));
    editor::edit *e = openEditor();
    ASSERT_TRUE(e->isOpened());
    e->addNode(2);
    ASSERT_TRUE(e->updated());
    db::Table *customer = e->session().table(QStringLiteral("customer"));
    ASSERT_NE(customer, nullptr);
    QStringList seen;
    bool savedFirst = false;
    e->screenOpener = [&](const QString &name, const QVariantMap &) -> std::optional<QString> {
        EXPECT_EQ(name, QStringLiteral("print2"));
        // Both things are looked at while the screen is being opened, since that is when the
        // tables count: the case must be saved already and the customer filter in force.
        savedFirst = !e->updated();
        for (bool on = customer->goTop(); on && !customer->eof(); on = customer->skip())
            seen << customer->value(QStringLiteral("cust_id")).toString().trimmed();
        return QString();
    };
    e->button(QStringLiteral("CommandPrint2"))->click();
    EXPECT_TRUE(savedFirst) << "the changed case is saved before the tables count it";
    EXPECT_EQ(seen, QStringList{cust});
    // The filter holds just while the screen is open. Afterwards the table must also stand on this
    // case's customer again, although the walk above ran it to the end.
    EXPECT_FALSE(customer->hasFilter());
    EXPECT_EQ(customer->value(QStringLiteral("cust_id")).toString().trimmed(), cust);
}
