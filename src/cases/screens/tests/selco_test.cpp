#include "cases/screens/selco.h"

#include "hubfixtures.h"

#include "common/statusline.h"
#include "frame/globals.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

QString S(const char *s)
{
    return QString::fromUtf8(s);
}

struct Company
{
    const char *name;
    const char *pno2;
};

// Which companies are listed and how many are skipped, for tables of companies.
struct ListCase
{
    const char *label;
    std::vector<Company> companies;
    QStringList listed;
    int skipped;
};

class SelCoTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        frame::resetGlobals();
        previous = common::setStatusLine([this](const QString &t) { status << t; });
    }
    void TearDown() override
    {
        common::setStatusLine(previous);
        frame::resetGlobals();
    }
    // The companies of tb_co, in place of the template's one.
    void add(const std::vector<Company> &companies)
    {
        db::Table &t = folder.table(S("tb_co"));
        for (bool more = t.goTop(); more && !t.eof(); more = t.skip())
            ASSERT_TRUE(t.deleteRecord());
        for (const Company &c : companies)
            folder.add(S("tb_co"), {{S("name"), S(c.name)}, {S("p_no2"), S(c.pno2)}});
    }
    QStringList names(const cases::sel_co &d)
    {
        QStringList out;
        for (int i = 0; i < d.lv->topLevelItemCount(); ++i)
            out << d.lv->topLevelItem(i)->text(0).trimmed();
        return out;
    }
    void select(cases::sel_co &d, int row)
    {
        QTreeWidgetItem *item = d.lv->topLevelItem(row);
        d.lv->setCurrentItem(item);
        item->setSelected(true);
        emit d.lv->itemClicked(item, 0);
    }
    hubTest::DataFolder folder;
    QStringList status;
    std::function<void(const QString &)> previous;
};

class SelCoList : public SelCoTest, public ::testing::WithParamInterface<ListCase>
{
};

TEST_P(SelCoList, NamedCompaniesWithUniqueKeysAndTheSkippedCounted)
{
    const ListCase &c = GetParam();
    add(c.companies);
    cases::sel_co d(folder.path());
    EXPECT_EQ(d.fillList(), c.skipped);
    EXPECT_EQ(names(d), c.listed);
    EXPECT_FALSE(d.Command_Ok->isEnabled());
    if (c.skipped)
        EXPECT_EQ(status, QStringList{S("略過 ") + QString::number(c.skipped)
                                      + S(" 筆公司，因為其【團體執照號碼】欄位為空白或重複")});
    else
        EXPECT_TRUE(status.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Tables, SelCoList,
    ::testing::Values(
        ListCase{"AllListed", {{"甲公司", "P1"}, {"乙公司", "P2"}}, {S("甲公司"), S("乙公司")}, 0},
        ListCase{"EmptyNameNeitherListedNorCounted", {{"", "P1"}, {"乙公司", "P1"}}, {S("乙公司")}, 0},
        ListCase{"RepeatedKeySkipsTheSecond", {{"甲公司", "P1"}, {"乙公司", "P1"}, {"丙公司", "P3"}},
                 {S("甲公司"), S("丙公司")}, 1},
        ListCase{"BlankKeySkipped", {{"甲公司", ""}, {"乙公司", "P2"}}, {S("乙公司")}, 1},
        ListCase{"EverySkipped", {{"甲公司", " "}, {"乙公司", ""}}, {}, 2}),
    [](const ::testing::TestParamInfo<ListCase> &info) { return std::string(info.param.label); });

TEST_F(SelCoTest, OkOnlyOnASelectionAndItAnswersTheNameAsStored)
{
    add({{"甲公司", "P1"}, {"乙公司", "P2"}});
    cases::sel_co d(folder.path(), S("選取報價公司"));
    d.fillList();
    EXPECT_EQ(d.windowTitle(), S("選取報價公司"));
    EXPECT_FALSE(d.Command_Ok->isDefault());
    select(d, 1);
    EXPECT_TRUE(d.Command_Ok->isEnabled());
    d.Command_Ok->click();
    EXPECT_EQ(d.Tag(), S("乙公司").leftJustified(60 - 3, QLatin1Char(' ')));
    EXPECT_EQ(d.Tag().size(), 57) << "60 bytes: three two-byte characters and 54 blanks";
}

TEST_F(SelCoTest, EnterChoosesNothingAndDoubleClickChooses)
{
    add({{"甲公司", "P1"}});
    cases::sel_co d(folder.path());
    EXPECT_EQ(d.windowTitle(), S("選取公司"));
    d.fillList();
    select(d, 0);
    for (QWidget *w : {static_cast<QWidget *>(d.lv), static_cast<QWidget *>(d.Command_Ok), static_cast<QWidget *>(&d)}) {
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(w, &enter);
    }
    EXPECT_TRUE(d.Tag().isEmpty());
    EXPECT_FALSE(d.isUnloaded());
    emit d.lv->itemDoubleClicked(d.lv->topLevelItem(0), 0);
    EXPECT_EQ(d.Tag().trimmed(), S("甲公司"));
}

TEST_F(SelCoTest, EscAndCloseAnswerEmpty)
{
    add({{"甲公司", "P1"}});
    for (bool esc : {true, false}) {
        cases::sel_co d(folder.path());
        d.fillList();
        select(d, 0);
        d.show();
        if (esc) {
            QKeyEvent key(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QApplication::sendEvent(d.lv, &key);
        } else {
            d.close();
        }
        EXPECT_TRUE(d.Tag().isEmpty());
        EXPECT_TRUE(d.isUnloaded()) << (esc ? "Esc" : "close box");
    }
}

} // namespace
