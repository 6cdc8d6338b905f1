#include "cases/screens/selcust.h"

#include "hubfixtures.h"

#include "common/prompt.h"
#include "common/recordid.h"
#include "frame/globals.h"

#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

QString S(const char *s)
{
    return QString::fromUtf8(s);
}

class SelCustTest : public ::testing::Test
{
protected:
    void SetUp() override { frame::resetGlobals(); }
    void TearDown() override { frame::resetGlobals(); }
    void add(const char *id, const char *no, const char *name, const char *tNo)
    {
        folder.add(S("customer"), {{S("cust_id"), S(id)}, {S("cust_no"), S(no)},
                                   {S("customer"), S(name)}, {S("t_no"), S(tNo)},
                                   {S("p_no"), S(no)}});
    }
    // The source as the case file's CUSTOMER member holds it: fields at their stored width.
    cases::TransferCustomer source(const char *id, const char *name, const char *tNo)
    {
        add("ZZZZZZZZZZ", "ZZ", name, tNo);
        db::Table &t = folder.table(S("customer"));
        EXPECT_TRUE(t.goBottom());
        cases::TransferCustomer s{S(id), t.value(S("customer")).toString(),
                                  t.value(S("address")).toString(), t.value(S("t_no")).toString(),
                                  t.value(S("p_no")).toString()};
        EXPECT_TRUE(t.deleteRecord());
        return s;
    }
    QString current(cases::sel_cust &d)
    {
        return d.lv->currentItem() ? d.lv->currentItem()->text(0) : QString();
    }
    hubTest::DataFolder folder;
};

TEST_F(SelCustTest, PreselectsBySameIdThenElectricityNumber)
{
    add("C000000001", "A1", "甲", "111");
    add("C000000002", "A2", "乙", "222");
    add("C000000003", "A3", "丙", "222");
    const cases::TransferCustomer bySameNo = source("X000000000", "丁", "222");
    const cases::TransferCustomer byId = source("C000000001", "丙", "222");
    cases::sel_cust a(folder.path(), bySameNo);
    EXPECT_EQ(current(a), S("A3"));
    EXPECT_EQ(a.lv->topLevelItemCount(), 3);
    cases::sel_cust b(folder.path(), byId);
    EXPECT_EQ(current(b), S("A1"));
    EXPECT_TRUE(b.Btn_Ok->isEnabled());
    b.chooseExisting();
    EXPECT_EQ(b.Tag(), S("C000000001"));
}

TEST_F(SelCustTest, HeadingClickSortsByThatColumn)
{
    add("C000000001", "B2", "乙", "1");
    add("C000000002", "A9", "丙", "2");
    add("C000000003", "C1", "甲", "3");
    cases::sel_cust d(folder.path(), {S("N"), S("N"), S("N"), S("N"), S("N")});
    const auto column = [&](int c) {
        QStringList out;
        for (int i = 0; i < d.lv->topLevelItemCount(); ++i)
            out << d.lv->topLevelItem(i)->text(c);
        return out;
    };
    EXPECT_EQ(column(0), (QStringList{S("B2"), S("A9"), S("C1")}));
    EXPECT_EQ(current(d), S("B2"));
    emit d.lv->header()->sectionClicked(0);
    EXPECT_EQ(column(0), (QStringList{S("A9"), S("B2"), S("C1")}));
}

TEST_F(SelCustTest, EmptyTableLeavesOkDisabledAndNewGivesANewId)
{
    cases::sel_cust d(folder.path(), {S("C1"), S("甲"), QString(), QString(), QString()});
    EXPECT_EQ(d.lv->topLevelItemCount(), 0);
    EXPECT_FALSE(d.Btn_Ok->isEnabled());
    EXPECT_TRUE(d.Btn_New->isDefault());
    d.chooseNew();
    EXPECT_TRUE(common::isRecordId(d.Tag())) << d.Tag().toStdString();
    d.Btn_Cancel->click();
    EXPECT_TRUE(d.Tag().isEmpty());
}

} // namespace
