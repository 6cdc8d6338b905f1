#include "ui/treex.h"

#include "common/prompt.h"
#include "db/session.h"
#include "db/table.h"
#include "ui/mirelform.h"

#include <QDragMoveEvent>
#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

namespace {

using ui::treex;

// A drag coming over the tree's nodes at at, as the toolkit delivers it.
void dragOver(treex *tree, const QPoint &at, QMimeData *data)
{
    QDragEnterEvent enter(at, Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(tree->viewport(), &enter);
    QDragMoveEvent move(at, Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(tree->viewport(), &move);
}

// A screen with the cursor ONELINE of a small tree and a second cursor T, which is current:
//   root ─ A ─ C
//        │   └ D
//        └ B
class TreeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        form = std::make_unique<ui::Mirelform>(QStringLiteral("treetest"));
        db::Structure s({{QStringLiteral("id"), 'C', 10},
                         {QStringLiteral("id_priv"), 'C', 10},
                         {QStringLiteral("name"), 'C', 8}});
        one = form->session().createCursor(QStringLiteral("ONELINE"), s);
        ASSERT_TRUE(one);
        const char *rows[][3] = {{"root", "", "總表"}, {"A", "root", "甲"}, {"B", "root", "乙"},
                                 {"C", "A", "丙"},     {"D", "A", "丁"}};
        for (const auto &r : rows)
            ASSERT_TRUE(one->appendValues({{QStringLiteral("id"), db::Value(QString::fromUtf8(r[0]))},
                                           {QStringLiteral("id_priv"), db::Value(QString::fromUtf8(r[1]))},
                                           {QStringLiteral("name"), db::Value(QString::fromUtf8(r[2]))}}));
        ASSERT_TRUE(form->session().createCursor(QStringLiteral("T"), db::Structure({{QStringLiteral("X"), 'C', 1}})));
        tree = new treex(form->body());
        (new QVBoxLayout(form->body()))->addWidget(tree);
        tree->fill();
        form->resize(300, 400);
    }

    // The name stored in the row of id.
    QString storedName(const QString &id)
    {
        for (bool on = one->goTop(); on && !one->eof(); on = one->skip())
            if (one->value(QStringLiteral("id")).toString().trimmed() == id)
                return one->value(QStringLiteral("name")).toString().trimmed();
        return QStringLiteral("<none>");
    }

    std::unique_ptr<ui::Mirelform> form;
    db::Table *one = nullptr;
    treex *tree = nullptr;
};

TEST_F(TreeTest, NodesHangBelowTheRowsTheirIdPrivNames)
{
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    EXPECT_EQ(treex::idOf(tree->node(QStringLiteral("C"))->parent()), QStringLiteral("A"));
    EXPECT_EQ(treex::idOf(tree->node(QStringLiteral("B"))->parent()), QStringLiteral("root"));
    EXPECT_EQ(tree->node(QStringLiteral("B"))->text(0), QStringLiteral("乙"));
}

struct RemoveCase
{
    const char *name;
    const char *removed;
    const char *shownNext;
};

class TreeRemove : public TreeTest, public ::testing::WithParamInterface<RemoveCase>
{
};

TEST_P(TreeRemove, ShowsTheEarlierSiblingElseTheParent)
{
    const RemoveCase &c = GetParam();
    QStringList removedIds;
    tree->removeid = [&](const QString &id) {
        removedIds << id;
        form->session().select(one); // the screen's work may select other tables
    };
    QSignalSpy clicked(tree, &treex::nodeClicked);
    form->session().select(QStringLiteral("T"));

    tree->remove(QString::fromUtf8(c.removed));

    EXPECT_EQ(removedIds, QStringList{QString::fromUtf8(c.removed)});
    EXPECT_EQ(form->session().current()->alias(), QStringLiteral("T")) << "the current table is kept";
    EXPECT_EQ(tree->node(QString::fromUtf8(c.removed)), nullptr);
    EXPECT_EQ(treex::idOf(tree->currentItem()), QString::fromUtf8(c.shownNext));
    ASSERT_EQ(clicked.count(), 1);
    EXPECT_EQ(clicked[0][0].toString(), QString::fromUtf8(c.shownNext));
}

INSTANTIATE_TEST_SUITE_P(Nodes, TreeRemove,
                         ::testing::Values(RemoveCase{"SecondChildShowsItsEarlierSibling", "B", "A"},
                                           RemoveCase{"LastLeafShowsItsEarlierSibling", "D", "C"},
                                           RemoveCase{"FirstLeafShowsItsParent", "C", "A"},
                                           RemoveCase{"FirstBranchShowsItsParent", "A", "root"}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(TreeTest, RemovingTheSubtreeOfTheHighlightedDropTargetClearsTheHighlight)
{
    form->show();
    const QPoint at = tree->visualItemRect(tree->node(QStringLiteral("C"))).center();
    QMimeData data;
    dragOver(tree, at, &data);
    ASSERT_EQ(tree->dropHighlight(), tree->node(QStringLiteral("C")));
    tree->remove(QStringLiteral("A"));
    EXPECT_EQ(tree->dropHighlight(), nullptr);
}

TEST_F(TreeTest, LabelEditRenamesTheEditedNodesRowWhateverCurrentidSays)
{
    tree->currentid = QStringLiteral("B");
    tree->node(QStringLiteral("C"))->setText(0, QStringLiteral("新名稱"));
    EXPECT_EQ(storedName(QStringLiteral("C")), QStringLiteral("新名稱"));
    EXPECT_EQ(storedName(QStringLiteral("B")), QStringLiteral("乙"));
}

struct RefusedLabel
{
    const char *name;
    const char *text;
    bool message;
};

class TreeLabelRefused : public TreeTest, public ::testing::WithParamInterface<RefusedLabel>
{
};

TEST_P(TreeLabelRefused, LabelGoesBackAndTheRowKeepsItsName)
{
    common::ScriptedPrompter sink;
    QTreeWidgetItem *c = tree->node(QStringLiteral("C"));
    c->setText(0, QString::fromUtf8(GetParam().text));
    EXPECT_EQ(c->text(0), QStringLiteral("丙"));
    EXPECT_EQ(storedName(QStringLiteral("C")), QStringLiteral("丙"));
    EXPECT_EQ(sink.prompts().size(), GetParam().message ? 1 : 0);
    if (GetParam().message) {
        EXPECT_TRUE(sink.texts().value(0).contains(QString::fromUtf8("\xf0\x9f\x98\x80")));
    }
}

INSTANTIATE_TEST_SUITE_P(Texts, TreeLabelRefused,
                         ::testing::Values(RefusedLabel{"NotBig5", "A\xf0\x9f\x98\x80", true},
                                           RefusedLabel{"WiderThanTheField", "一二三四五", false}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(TreeTest, DragOverHighlightsTheNodeUnderThePointerAndKeepsItOverEmptySpace)
{
    form->show();
    auto over = [&](const QPoint &at) {
        QMimeData data;
        dragOver(tree, at, &data);
    };
    over(tree->visualItemRect(tree->node(QStringLiteral("B"))).center());
    EXPECT_EQ(tree->dropHighlight(), tree->node(QStringLiteral("B")));
    over(tree->visualItemRect(tree->node(QStringLiteral("C"))).center());
    EXPECT_EQ(tree->dropHighlight(), tree->node(QStringLiteral("C")));
    EXPECT_FALSE(tree->node(QStringLiteral("B"))->data(0, Qt::BackgroundRole).isValid());
    over(QPoint(5, tree->viewport()->height() - 3)); // below the last node
    EXPECT_EQ(tree->dropHighlight(), tree->node(QStringLiteral("C")));
}

TEST_F(TreeTest, DropsReachTheHandlerWithTheirDataAndPosition)
{
    form->show();
    QObject *gotSource = reinterpret_cast<QObject *>(1);
    const QMimeData *gotData = nullptr;
    QPointF gotPos;
    tree->dropHandler = [&](QObject *source, const QMimeData *data, const QPointF &pos) {
        gotSource = source;
        gotData = data;
        gotPos = pos;
    };
    QMimeData data;
    data.setText(QStringLiteral("item"));
    dragOver(tree, QPoint(12, 17), &data);
    QDropEvent drop(QPointF(12, 17), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(tree->viewport(), &drop);
    EXPECT_EQ(gotData, &data);
    EXPECT_EQ(gotPos, QPointF(12, 17));
    EXPECT_EQ(gotSource, nullptr) << "a drag from outside the program has no source";
}

TEST_F(TreeTest, FactorsAreMeasuredFromTheScreen)
{
    tree->ntreefactorx = tree->ntreefactory = 0;
    form->show();
    tree->measureFactors();
    const QScreen *s = tree->screen();
    ASSERT_TRUE(s);
    EXPECT_DOUBLE_EQ(tree->ntreefactorx, 1440.0 / s->logicalDotsPerInchX());
    EXPECT_DOUBLE_EQ(tree->ntreefactory, 1440.0 / s->logicalDotsPerInchY());
}

TEST_F(TreeTest, LabelEditorHoldsTextToWhatTheNameFieldStoresAndEnterStoresIt)
{
    form->show();
    QApplication::setActiveWindow(form.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    QTreeWidgetItem *b = tree->node(QStringLiteral("B"));
    tree->setCurrentItem(b);
    tree->editItem(b, 0);
    auto *editor = tree->viewport()->findChild<QLineEdit *>();
    ASSERT_TRUE(editor);
    editor->selectAll();
    for (const QChar c : QStringLiteral("一二三四五")) // two Big5 bytes each; the field holds 8
        QTest::sendKeyEvent(QTest::KeyAction::Click, editor, Qt::Key_unknown, QString(c), Qt::NoModifier);
    EXPECT_EQ(editor->text(), QStringLiteral("一二三四"));
    common::ScriptedPrompter sink;
    QTest::keyClick(editor, Qt::Key_Backspace);
    const QString noBig5 = QString::fromUtf8("\xf0\x9f\x98\x80");
    QTest::sendKeyEvent(QTest::KeyAction::Click, editor, Qt::Key_unknown, noBig5, Qt::NoModifier);
    EXPECT_EQ(editor->text(), QStringLiteral("一二三"));
    ASSERT_EQ(sink.prompts().size(), 1);
    EXPECT_TRUE(sink.texts().value(0).contains(noBig5));
    QTest::sendKeyEvent(QTest::KeyAction::Click, editor, Qt::Key_unknown, QStringLiteral("四"), Qt::NoModifier);
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents(); // the editor hands its text over through the event loop
    EXPECT_EQ(b->text(0), QStringLiteral("一二三四"));
    EXPECT_EQ(storedName(QStringLiteral("B")), QStringLiteral("一二三四"));
}

} // namespace
