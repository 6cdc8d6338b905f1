#include "ui/mirelgrid.h"

#include "common/tablehelpers.h"
#include "db/big5.h"
#include "db/session.h"
#include "db/table.h"
#include "ui/mirelform.h"

#include <QFile>
#include <QHeaderView>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

namespace {

using ui::GridColumnLayout;
using ui::Mirelgrid;

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeAll(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A screen over the cursor T (three rows) with the program folder in a temporary folder.
class GridTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        common::setHelperFolders(dir.path(), dir.path());
        form = std::make_unique<ui::Mirelform>(QStringLiteral("gridtest"));
        db::Structure s({{QStringLiteral("NAME"), 'C', 10}, {QStringLiteral("QTY"), 'N', 3}});
        t = form->session().createCursor(QStringLiteral("T"), s);
        ASSERT_TRUE(t);
        for (int i = 1; i <= 3; ++i)
            ASSERT_TRUE(t->appendValues({{QStringLiteral("NAME"), db::Value(QStringLiteral("row%1").arg(i))},
                                         {QStringLiteral("QTY"), db::Value(i * 10)}}));
        ASSERT_TRUE(t->goTo(2));
    }
    void TearDown() override { common::setHelperFolders(QString(), QString()); }

    // A grid with columns Column1 … Columnn, captioned "欄n", 60 + n pixels wide.
    std::unique_ptr<Mirelgrid> makeGrid(int n, const QString &file = QStringLiteral("grTest.set"))
    {
        auto g = std::make_unique<Mirelgrid>(form->body());
        g->wp_file = file;
        for (int i = 1; i <= n; ++i)
            g->addColumn(QStringLiteral("Column%1").arg(i), QStringLiteral("欄%1").arg(i),
                         i % 2 ? QStringLiteral("T.NAME") : QStringLiteral("T.QTY"), 60 + i);
        g->setRecordSource(QStringLiteral("T"));
        return g;
    }
    static QList<int> visualOrder(const Mirelgrid &g)
    {
        QList<int> out;
        for (int v = 0; v < g.horizontalHeader()->count(); ++v)
            out << g.horizontalHeader()->logicalIndex(v);
        return out;
    }
    QString path() const { return ui::gridLayoutPath(QStringLiteral("grTest.set")); }

    QTemporaryDir dir;
    std::unique_ptr<ui::Mirelform> form;
    db::Table *t = nullptr;
};

TEST_F(GridTest, RowsAndHeaderAreFixedAtTwentyTwoPixelsWithoutARecordMark)
{
    auto g = makeGrid(2);
    EXPECT_EQ(g->horizontalHeader()->height(), 22);
    EXPECT_EQ(g->verticalHeader()->defaultSectionSize(), 22);
    EXPECT_EQ(g->verticalHeader()->sectionResizeMode(0), QHeaderView::Fixed);
    EXPECT_TRUE(g->verticalHeader()->isHidden());
}

TEST_F(GridTest, CellsShowTheCursorsRowsAndLeaveItsCurrentRow)
{
    auto g = makeGrid(2);
    ASSERT_EQ(g->model()->rowCount(), 3);
    EXPECT_EQ(g->model()->index(0, 0).data().toString().trimmed(), QStringLiteral("row1"));
    EXPECT_EQ(g->model()->index(2, 1).data().toInt(), 30);
    EXPECT_EQ(g->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("欄2"));
    EXPECT_EQ(t->recno(), 2);
}

TEST_F(GridTest, MovedColumnComesBackFirstWithItsWidthAndTheFileIsCrLfBig5)
{
    {
        auto g = makeGrid(3);
        g->horizontalHeader()->moveSection(2, 0); // Column3 to the first place
        g->horizontalHeader()->resizeSection(1, 123);
    } // written at destruction
    const QByteArray file = readAll(path());
    EXPECT_FALSE(file.endsWith("\r\n"));
    EXPECT_EQ(file.count("\r\n"), 2);
    EXPECT_TRUE(file.startsWith("Column1\t" + db::toBig5(QStringLiteral("欄1")) + "\t61\t2\tT\r\n")) << file.constData();
    EXPECT_TRUE(file.contains("Column3\t" + db::toBig5(QStringLiteral("欄3")) + "\t63\t1\tT"));

    auto g = makeGrid(3);
    EXPECT_EQ(g->restoreLayout(), 3);
    EXPECT_EQ(visualOrder(*g), (QList<int>{2, 0, 1}));
    EXPECT_EQ(g->columnWidth(1), 123);
}

TEST_F(GridTest, ColumnAddedAfterTheFileKeepsItsDesignedWidthAndPlace)
{
    {
        auto g = makeGrid(3);
        g->horizontalHeader()->moveSection(0, 2); // Column1 to the last place
    }
    auto g = makeGrid(4);
    EXPECT_EQ(g->restoreLayout(), 3);
    EXPECT_EQ(visualOrder(*g), (QList<int>{1, 2, 0, 3}));
    EXPECT_EQ(g->columnWidth(3), 64);
}

TEST_F(GridTest, CaptionAndVisibilityOfTheFileAreNotApplied)
{
    writeAll(path(), "Column2\tother\t90\t1\tF");
    auto g = makeGrid(2);
    EXPECT_EQ(g->restoreLayout(), 1);
    EXPECT_EQ(visualOrder(*g), (QList<int>{1, 0}));
    EXPECT_EQ(g->columnWidth(1), 90);
    EXPECT_FALSE(g->isColumnHidden(1));
    EXPECT_EQ(g->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("欄2"));
}

TEST_F(GridTest, BadLinesAreSkippedAndTheRestApplies)
{
    writeAll(path(), "Column1\ta\twide\t3\tT\r\n"  // unreadable width
                     "Nobody\tb\t50\t1\tT\r\n"     // no such column
                     "Column2\tc\t77\t3\tT\r\n"
                     "Column3\td\t88");             // too few fields
    auto g = makeGrid(3);
    EXPECT_EQ(g->restoreLayout(), 1);
    EXPECT_EQ(visualOrder(*g), (QList<int>{0, 2, 1}));
    EXPECT_EQ(g->columnWidth(1), 77);
    EXPECT_EQ(g->columnWidth(0), 61);
    EXPECT_EQ(g->columnWidth(2), 63);
}

TEST_F(GridTest, ForeignFileOpensTheGridWithItsDesignedLayout)
{
    writeAll(path(), QByteArray("\x00\xff\xfe\t\t\r\n\x01garbage", 16));
    auto g = makeGrid(2);
    EXPECT_EQ(g->restoreLayout(), 0);
    EXPECT_EQ(visualOrder(*g), (QList<int>{0, 1}));
    EXPECT_EQ(g->columnWidth(0), 61);
}

TEST_F(GridTest, LayoutIsRestoredAtTheFirstShowAndNothingIsWrittenWithoutAFileName)
{
    writeAll(path(), "Column2\tx\t70\t1\tT");
    auto g = makeGrid(2);
    form->show();
    EXPECT_EQ(visualOrder(*g), (QList<int>{1, 0}));
    form->hide();

    QFile::remove(path());
    { auto none = makeGrid(2, QString()); }
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
}

TEST_F(GridTest, BindingBackupRoundTrip)
{
    auto g = makeGrid(3);
    g->save_controlsource();
    EXPECT_EQ(g->controlsource_backup, QStringLiteral("T\tT.NAME\tT.QTY\tT.NAME\t"));
    g->setRecordSource(QStringLiteral("X"));
    g->setColumnSource(1, QStringLiteral("X.OTHER"));
    g->restore_controlsource();
    EXPECT_EQ(g->recordSource(), QStringLiteral("T"));
    EXPECT_EQ(g->columnSource(1), QStringLiteral("T.QTY"));
    EXPECT_EQ(g->model()->rowCount(), 3);
}

// --- the file's lines --------------------------------------------------------------------

struct WidthCase
{
    const char *name;
    int width;
    QByteArray written;
    int restored;
};

class GridWidthOverflow : public ::testing::TestWithParam<WidthCase>
{
};

TEST_P(GridWidthOverflow, WidthIsWrittenAndRestored)
{
    const WidthCase &c = GetParam();
    const QByteArray text = ui::gridLayoutText({{QStringLiteral("Column1"), QStringLiteral("名稱"), c.width, 1, true}});
    EXPECT_EQ(text, "Column1\t" + db::toBig5(QStringLiteral("名稱")) + '\t' + c.written + "\t1\tT");
    const QList<GridColumnLayout> back = ui::parseGridLayout(text);
    ASSERT_EQ(back.size(), 1);
    EXPECT_EQ(back[0].width, c.restored);
    EXPECT_EQ(back[0].caption, QStringLiteral("名稱"));
}

INSTANTIATE_TEST_SUITE_P(Widths, GridWidthOverflow,
                         ::testing::Values(WidthCase{"Zero", 0, "0", 0}, WidthCase{"Ordinary", 75, "75", 75},
                                           WidthCase{"Widest", 9999, "9999", 9999},
                                           WidthCase{"TooWide", 10000, "****", 0},
                                           WidthCase{"FarTooWide", 123456, "****", 0}),
                         [](const auto &info) { return std::string(info.param.name); });

struct LineCase
{
    const char *name;
    QByteArray line;
    bool read;
};

class GridLayoutLine : public ::testing::TestWithParam<LineCase>
{
};

TEST_P(GridLayoutLine, IsReadOrLeftOut)
{
    EXPECT_EQ(ui::parseGridLayout(GetParam().line).size(), GetParam().read ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, GridLayoutLine,
    ::testing::Values(LineCase{"Whole", "Column1\tc\t50\t2\tT", true},
                      LineCase{"Hidden", "Column1\tc\t50\t2\tF", true},
                      LineCase{"Stars", "Column1\tc\t****\t2\tT", true},
                      LineCase{"EmptyCaption", "Column1\t\t50\t2\tT", true},
                      LineCase{"FourFields", "Column1\tc\t50\t2", false},
                      LineCase{"LetterWidth", "Column1\tc\t5x\t2\tT", false},
                      LineCase{"BlankInWidth", "Column1\tc\t 50\t2\tT", false},
                      LineCase{"FiveDigitWidth", "Column1\tc\t10000\t2\tT", false},
                      LineCase{"NegativePosition", "Column1\tc\t50\t-1\tT", false},
                      LineCase{"EmptyPosition", "Column1\tc\t50\t\tT", false},
                      LineCase{"BlankName", " \tc\t50\t2\tT", false}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
