#include "common/screens/pdfmerge.h"

#include "common/prompt.h"
#include "common/tablehelpers.h"
#include "frame/globals.h"
#include "platform/ghostscript.h"

#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

void onePage(const QString &path, const QString &text)
{
    QPdfWriter w(path);
    QPainter p(&w);
    QFont f = p.font();
    f.setPointSize(40);
    p.setFont(f);
    p.drawText(QPointF(500, 1500), text);
}

class PdfMergeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        root = dir.path() + QLatin1Char('/');
        QDir().mkpath(root + QStringLiteral("pdf"));
        QDir().mkpath(root + QStringLiteral("other"));
        frame::properties().PdfDir = root + QStringLiteral("pdf/");
        common::setHelperFolders(root, root);
        for (const char *name : {"a", "b", "c"})
            onePage(root + QStringLiteral("other/") + QLatin1String(name) + QStringLiteral(".pdf"),
                    QStringLiteral("PAGE-") + QLatin1String(name).toString().toUpper());
        screen = std::make_unique<common::PdfMergeScreen>();
        screen->show();
    }
    void TearDown() override
    {
        screen.reset();
        frame::resetProperties();
        common::setHelperFolders(QString(), QString());
    }
    void add(common::ScriptedPrompter &prompts, const QStringList &names, const QString &folder = QStringLiteral("other/"))
    {
        QStringList paths;
        for (const QString &n : names)
            paths << root + folder + n;
        prompts.addChoice(paths);
        QTest::mouseClick(screen->addButton(), Qt::LeftButton);
    }
    void select(int row)
    {
        screen->list()->clearSelection();
        QTreeWidgetItem *item = screen->list()->topLevelItem(row);
        screen->list()->setCurrentItem(item);
        item->setSelected(true);
    }

    QTemporaryDir dir;
    QString root;
    std::unique_ptr<common::PdfMergeScreen> screen;
};

TEST_F(PdfMergeTest, CaptionControlsAndTheirEnabling)
{
    EXPECT_EQ(screen->windowTitle(), QStringLiteral("合併PDF檔"));
    EXPECT_EQ(screen->toolbarcontrolstring, QStringLiteral("|PRTS"));
    EXPECT_FALSE(screen->minMaxButtons());
    EXPECT_EQ(QDir::fromNativeSeparators(screen->folderBox()->text()), root + QStringLiteral("pdf/"));
    EXPECT_TRUE(screen->folderBox()->isReadOnly());
    EXPECT_EQ(screen->upButton()->toolTip(), QStringLiteral("向上移動"));
    EXPECT_EQ(screen->downButton()->toolTip(), QStringLiteral("向下移動"));
    EXPECT_FALSE(screen->removeButton()->isEnabled());
    EXPECT_FALSE(screen->mergeButton()->isEnabled());

    common::ScriptedPrompter prompts;
    add(prompts, {QStringLiteral("a.pdf")});
    ASSERT_EQ(prompts.choices().size(), 1);
    EXPECT_EQ(prompts.choices().first().filter, QStringLiteral("Adobe Acrobat Document (*.pdf)"));
    EXPECT_EQ(prompts.choices().first().mode, common::FileChoice::Mode::OpenFiles);
    EXPECT_TRUE(screen->removeButton()->isEnabled());
    EXPECT_FALSE(screen->mergeButton()->isEnabled());  // one name: nothing to merge
    add(prompts, {QStringLiteral("b.pdf")});
    EXPECT_TRUE(screen->mergeButton()->isEnabled());
    select(0);
    EXPECT_FALSE(screen->upButton()->isEnabled());
    EXPECT_TRUE(screen->downButton()->isEnabled());
    select(1);
    EXPECT_TRUE(screen->upButton()->isEnabled());
    EXPECT_FALSE(screen->downButton()->isEnabled());
}

TEST_F(PdfMergeTest, FilesOfAnotherFolderReplaceTheListAndSameFolderAppends)
{
    common::ScriptedPrompter prompts;
    add(prompts, {QStringLiteral("a.pdf"), QStringLiteral("b.pdf")});
    EXPECT_EQ(QDir::fromNativeSeparators(screen->folderBox()->text()), root + QStringLiteral("other/"));
    add(prompts, {QStringLiteral("c.pdf")});
    EXPECT_EQ(screen->names(), QStringList({"a.pdf", "b.pdf", "c.pdf"}));
    onePage(root + QStringLiteral("other/sub.pdf"), QStringLiteral("SUB"));
    QDir().mkpath(root + QStringLiteral("other/deeper"));
    onePage(root + QStringLiteral("other/deeper/d.pdf"), QStringLiteral("D"));
    add(prompts, {QStringLiteral("d.pdf")}, QStringLiteral("other/deeper/"));
    EXPECT_EQ(screen->names(), QStringList{"d.pdf"});
    prompts.addChoice({});  // cancelled: nothing changes
    QTest::mouseClick(screen->addButton(), Qt::LeftButton);
    EXPECT_EQ(screen->names(), QStringList{"d.pdf"});
}

TEST_F(PdfMergeTest, HeaderSortsOnceEachClickAndMovesKeepTheirPlace)
{
    common::ScriptedPrompter prompts;
    add(prompts, {QStringLiteral("b.pdf"), QStringLiteral("c.pdf"), QStringLiteral("a.pdf")});
    QHeaderView *header = screen->list()->header();
    const auto clickHeader = [&] { emit header->sectionClicked(0); };
    clickHeader();
    EXPECT_EQ(screen->names(), QStringList({"a.pdf", "b.pdf", "c.pdf"}));
    clickHeader();
    EXPECT_EQ(screen->names(), QStringList({"c.pdf", "b.pdf", "a.pdf"}));
    select(2);
    QTest::mouseClick(screen->upButton(), Qt::LeftButton);
    EXPECT_EQ(screen->names(), QStringList({"c.pdf", "a.pdf", "b.pdf"}));  // the order stays
    EXPECT_EQ(screen->list()->selectedItems().size(), 1);
    select(0);
    QTest::mouseClick(screen->removeButton(), Qt::LeftButton);
    EXPECT_EQ(screen->names(), QStringList({"a.pdf", "b.pdf"}));
}

TEST_F(PdfMergeTest, MergesInTheShownOrder)
{
    platform::Ghostscript &gs = platform::Ghostscript::shared();
    const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (!gs.isAvailable() || pdftotext.isEmpty())
        GTEST_SKIP() << "no PDF converter or poppler tools";
    frame::properties().GhostScriptExe = gs.libraryPath();
    common::ScriptedPrompter prompts;
    add(prompts, {QStringLiteral("a.pdf"), QStringLiteral("b.pdf")});
    select(1);
    QTest::mouseClick(screen->upButton(), Qt::LeftButton);
    prompts.addChoice({root + QStringLiteral("pdf/merged")});
    QTest::mouseClick(screen->mergeButton(), Qt::LeftButton);
    EXPECT_EQ(prompts.choices().last().mode, common::FileChoice::Mode::SaveFile);
    EXPECT_TRUE(prompts.texts().isEmpty()) << prompts.texts().join(u'|').toStdString();
    QProcess p;
    p.start(pdftotext, {root + QStringLiteral("pdf/merged.PDF"), QStringLiteral("-")});
    p.waitForFinished(30000);
    const QString text = QString::fromUtf8(p.readAllStandardOutput());
    EXPECT_LT(text.indexOf(QStringLiteral("PAGE-B")), text.indexOf(QStringLiteral("PAGE-A")));
    EXPECT_GE(text.indexOf(QStringLiteral("PAGE-B")), 0);
    EXPECT_TRUE(screen->isVisible());  // the dialog stays open
    QTest::keyClick(screen->list(), Qt::Key_Escape);
    EXPECT_FALSE(screen->isVisible());  // Esc closes it
}

TEST_F(PdfMergeTest, FailedMergeSaysSo)
{
    platform::Ghostscript &gs = platform::Ghostscript::shared();
    if (!gs.isAvailable())
        GTEST_SKIP() << "no PDF converter";
    frame::properties().GhostScriptExe = gs.libraryPath();
    common::ScriptedPrompter prompts;
    add(prompts, {QStringLiteral("a.pdf"), QStringLiteral("b.pdf")});
    QFile::remove(root + QStringLiteral("other/b.pdf"));
    prompts.addChoice({root + QStringLiteral("pdf/merged.PDF")});
    QTest::mouseClick(screen->mergeButton(), Qt::LeftButton);
    EXPECT_EQ(prompts.texts(), QStringList{QStringLiteral("產生PDF失敗!")});
}

} // namespace
