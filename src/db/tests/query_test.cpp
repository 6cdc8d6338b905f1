// Query helpers: select into a cursor, distinct values, groups and joins.
#include "areas_util.h"

#include "db/query.h"
#include "db/session.h"

#include <gtest/gtest.h>

using namespace areatest;
using db::Table;
using db::Value;

namespace {

class QueryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        items = s.createCursor(QStringLiteral("ITEMS"),
                               layout({{"EQ_ID", 'C', 4}, {"KIND", 'C', 2}, {"AMT", 'N', 6, 1}, {"T_DATE", 'D', 8}}));
        struct Row
        {
            const char *eq;
            const char *kind;
            double amt;
            int day;
        } rows[] = {{"e1", "B", 1.5, 3}, {"e2", "A", 10, 1}, {"e3", "B", 2, 9}, {"e4", "A", -4, 2}};
        for (const Row &r : rows)
            ASSERT_TRUE(items->appendValues({{QStringLiteral("EQ_ID"), Value(r.eq)},
                                             {QStringLiteral("KIND"), Value(r.kind)},
                                             {QStringLiteral("AMT"), Value(r.amt)},
                                             {QStringLiteral("T_DATE"), Value(QDate(2020, 1, r.day))}}));
        ASSERT_TRUE(items->goTo(3));
    }

    db::DataSession s;
    Table *items = nullptr;
};

TEST_F(QueryTest, SelectIntoOrderedCursor)
{
    db::SelectOptions o;
    o.fields = {QStringLiteral("eq_id"), QStringLiteral("AMT")};
    o.orderBy = db::keys::number(QStringLiteral("AMT"));
    o.descending = true;
    const QString kind = QStringLiteral("A");
    QString err;
    Table *out = db::selectInto(s, QStringLiteral("Q"), *items,
                                [kind](const Table &t) { return t.value(QStringLiteral("KIND")).toString().trimmed() != kind; }, o, &err);
    ASSERT_NE(out, nullptr) << err.toStdString();
    EXPECT_EQ(out->structure().count(), 2);
    EXPECT_EQ(walk(*out, "EQ_ID"), QStringList({"e3", "e1"}));
    EXPECT_EQ(items->recno(), 3);
    EXPECT_EQ(db::countRows(*items), 4);
}

TEST_F(QueryTest, DistinctValuesAscend)
{
    ASSERT_TRUE(items->appendValues({{QStringLiteral("KIND"), Value("A")}, {QStringLiteral("AMT"), Value(1.5)}}));
    const QList<Value> kinds = db::distinctValues(*items, QStringLiteral("KIND"));
    ASSERT_EQ(kinds.size(), 2);
    EXPECT_EQ(kinds[0].toString(), QStringLiteral("A "));
    const QList<Value> amts = db::distinctValues(*items, QStringLiteral("AMT"));
    QList<double> got;
    for (const Value &v : amts)
        got.append(v.toDouble());
    EXPECT_EQ(got, QList<double>({-4, 1.5, 2, 10}));
}

TEST_F(QueryTest, GroupWithCountSumMaxMin)
{
    QString err;
    Table *g = db::groupInto(s, QStringLiteral("G"), *items, {QStringLiteral("KIND")},
                             {{db::Aggregate::Count, {}, {}},
                              {db::Aggregate::Sum, QStringLiteral("AMT"), {}},
                              {db::Aggregate::Max, QStringLiteral("T_DATE"), QStringLiteral("LAST")},
                              {db::Aggregate::Min, QStringLiteral("AMT"), {}}},
                             {}, &err);
    ASSERT_NE(g, nullptr) << err.toStdString();
    EXPECT_EQ(g->fieldIndex(QStringLiteral("SUM_AMT")), 2);
    struct Expect
    {
        const char *kind;
        int count;
        double sum;
        QDate last;
        double min;
    } expect[] = {{"A", 2, 6, QDate(2020, 1, 2), -4}, {"B", 2, 3.5, QDate(2020, 1, 9), 1.5}};
    ASSERT_TRUE(g->goTop());
    for (const Expect &e : expect) {
        EXPECT_EQ(g->value(QStringLiteral("KIND")).toString().trimmed(), QString::fromLatin1(e.kind));
        EXPECT_EQ(g->value(QStringLiteral("CNT")).toDouble(), e.count);
        EXPECT_EQ(g->value(QStringLiteral("SUM_AMT")).toDouble(), e.sum);
        EXPECT_EQ(g->value(QStringLiteral("LAST")).toDate(), e.last);
        EXPECT_EQ(g->value(QStringLiteral("MIN_AMT")).toDouble(), e.min);
        g->skip();
    }
    EXPECT_TRUE(g->eof());
}

TEST_F(QueryTest, JoinByKeyInnerAndLeftOuter)
{
    Table *names = s.createCursor(QStringLiteral("KINDS"), layout({{"KIND", 'C', 2}, {"LABEL", 'C', 8}}));
    ASSERT_TRUE(names->appendValues({{QStringLiteral("KIND"), Value("A")}, {QStringLiteral("LABEL"), Value("alpha")}}));
    ASSERT_TRUE(names->appendValues({{QStringLiteral("KIND"), Value("A")}, {QStringLiteral("LABEL"), Value("again")}}));
    const auto key = db::keys::field(QStringLiteral("KIND"));
    QString err;
    Table *j = db::joinInto(s, QStringLiteral("J"), *items, key, *names, key, {}, &err);
    ASSERT_NE(j, nullptr) << err.toStdString();
    EXPECT_EQ(j->structure().count(), 5); // KIND once
    EXPECT_EQ(walk(*j, "LABEL"), QStringList({"alpha", "again", "alpha", "again"}));
    EXPECT_EQ(walk(*j, "EQ_ID"), QStringList({"e2", "e2", "e4", "e4"}));
    db::JoinOptions outer;
    outer.leftOuter = true;
    outer.rightFields = {QStringLiteral("LABEL")};
    j = db::joinInto(s, QStringLiteral("J"), *items, key, *names, key, outer, &err);
    ASSERT_NE(j, nullptr);
    EXPECT_EQ(walk(*j, "LABEL"), QStringList({"", "alpha", "again", "", "alpha", "again"}));
}

} // namespace
