#include "ui/listlayout.h"

#include "common/tablehelpers.h"

#include <QFile>
#include <QHeaderView>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTreeView>

#include <gtest/gtest.h>

namespace {

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

struct ListFixture
{
    QStandardItemModel model{0, 4};
    QTreeView view;
    ListFixture()
    {
        view.setModel(&model);
        for (int i = 0; i < 4; ++i)
            view.header()->resizeSection(i, 50 + 10 * i);
    }
    QList<int> order() const
    {
        QList<int> out;
        for (int v = 0; v < view.header()->count(); ++v)
            out << view.header()->logicalIndex(v);
        return out;
    }
};

} // namespace

TEST(ListLayout, TextIsByteExact)
{
    ListFixture f;
    f.view.header()->moveSection(2, 0);
    EXPECT_EQ(ui::listLayoutText(*f.view.header()), QByteArray("1,2,50\r\n2,3,60\r\n3,1,70\r\n4,4,80"));
}

TEST(ListLayout, Applied)
{
    struct Case
    {
        const char *text;
        QList<int> order;   // logical columns from left to right
        QList<int> widths;  // by logical column
        int applied;
    };
    const Case cases[] = {
        {"1,2,50\r\n2,3,60\r\n3,1,70\r\n4,4,80", {2, 0, 1, 3}, {50, 60, 70, 80}, 4},
        {"1,4,41\r\n2,3,42\r\n3,2,43\r\n4,1,44", {3, 2, 1, 0}, {41, 42, 43, 44}, 4},
        {"1,2,90\r\n2,3,91\r\n3,1,92\r\n4,5,93\r\n5,4,94", {2, 0, 1, 3}, {90, 91, 92, 80}, 3},  // lost column
        {"x,1,5\r\n2,,7\r\n3,1,-4\r\n0,1,5\r\n2,1,33", {1, 0, 2, 3}, {50, 33, 70, 80}, 1},     // bad lines skipped
        {"", {0, 1, 2, 3}, {50, 60, 70, 80}, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        ListFixture f;
        EXPECT_EQ(ui::applyListLayout(*f.view.header(), QByteArray(c.text)), c.applied);
        EXPECT_EQ(f.order(), c.order);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(f.view.header()->sectionSize(i), c.widths[i]) << i;
    }
}

TEST(ListLayout, FileRoundTrip)
{
    QTemporaryDir dir;
    common::setHelperFolders(dir.path(), QString());
    {
        ListFixture f;
        EXPECT_FALSE(ui::RestoreLvColPosWi(f.view, QStringLiteral("lv_eq_edit")));
        EXPECT_EQ(f.order(), QList<int>({0, 1, 2, 3}));
        f.view.header()->moveSection(3, 1);
        f.view.header()->resizeSection(0, 123);
        EXPECT_TRUE(ui::SaveLvColPosWi(f.view, QStringLiteral("lv_eq_edit")));
    }
    EXPECT_EQ(readAll(dir.path() + QStringLiteral("/lv_eq_edit.set")), QByteArray("1,1,123\r\n2,3,60\r\n3,4,70\r\n4,2,80"));
    ListFixture g;
    EXPECT_TRUE(ui::RestoreLvColPosWi(g.view, QStringLiteral("lv_eq_edit")));
    EXPECT_EQ(g.order(), QList<int>({0, 3, 1, 2}));
    EXPECT_EQ(g.view.header()->sectionSize(0), 123);
    common::setHelperFolders(QString(), QString());
}
