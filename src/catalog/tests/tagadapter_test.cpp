#include "catalog/tagadapter.h"

#include "db/memorystore.h"
#include "db/table.h"

#include <gtest/gtest.h>

using catalog::Catalog;

namespace {

// A cursor of the catalogue's table with all its tags.
std::unique_ptr<db::Table> cursorOf(const char *name)
{
    const catalog::TableDef *t = Catalog::instance().table(QString::fromLatin1(name));
    auto table = std::make_unique<db::Table>(std::make_unique<db::MemoryStore>(t->structure(2, 2)),
                                             QString::fromLatin1(name));
    for (const db::IndexTag &tag : catalog::indexTags(*t))
        EXPECT_TRUE(table->addTag(tag)) << tag.name.toStdString();
    if (!t->order().isEmpty()) {
        EXPECT_TRUE(table->setOrder(t->order()));
    }
    return table;
}

QStringList walk(db::Table &t, const QStringList &fields)
{
    QStringList out;
    for (bool ok = t.goTop(); ok && !t.eof(); t.skip()) {
        QStringList parts;
        for (const QString &f : fields)
            parts.append(t.value(f).toString().trimmed());
        out.append(parts.join(QLatin1Char(':')));
    }
    return out;
}

} // namespace

// The several-rows tables keep an item's rows together in numeric order of their numbers.
TEST(TagAdapter, CompoundKeysSortNumerically)
{
    struct Case { const char *table; const char *number; };
    for (const Case c : {Case{"T_RX", "ckt_no"}, Case{"T_OIL", "order_no"}, Case{"T_GND", "order_no"}}) {
        auto t = cursorOf(c.table);
        const QString num = QString::fromLatin1(c.number);
        for (const auto &[id, n] : {std::pair{"_B", 1}, std::pair{"_A", 10}, std::pair{"_A", 2}, std::pair{"_A", 300}})
            ASSERT_TRUE(t->appendValues({{QStringLiteral("eq_id"), db::Value(id)}, {num, db::Value(n)}}));
        EXPECT_EQ(walk(*t, {QStringLiteral("eq_id"), num}),
                  QStringList({QStringLiteral("_A:2"), QStringLiteral("_A:10"), QStringLiteral("_A:300"), QStringLiteral("_B:1")}))
            << c.table;
        // A look-up by the item id alone finds the item's first row.
        ASSERT_TRUE(t->seek(db::keys::textBytes(QStringLiteral("_A"), 10))) << c.table;
        EXPECT_EQ(t->value(num).toDouble(), 2) << c.table;
    }
}

TEST(TagAdapter, DescendingDateAndUpperKeys)
{
    auto main = cursorOf("T_MAIN");
    for (const auto &[id, d] : {std::pair{"_1", QDate(2015, 3, 1)}, std::pair{"_2", QDate(2016, 1, 9)}, std::pair{"_3", QDate(2014, 7, 7)}})
        ASSERT_TRUE(main->appendValues({{QStringLiteral("eq_id"), db::Value(id)}, {QStringLiteral("t_date"), db::Value(d)}}));
    ASSERT_TRUE(main->setOrder(QStringLiteral("t_date")));
    EXPECT_EQ(walk(*main, {QStringLiteral("eq_id")}), QStringList({QStringLiteral("_2"), QStringLiteral("_1"), QStringLiteral("_3")}));

    auto user = cursorOf("user");
    for (const char *n : {"bob", "Alice", "CAROL"})
        ASSERT_TRUE(user->appendValues({{QStringLiteral("loginname"), db::Value(n)}}));
    ASSERT_TRUE(user->setOrder(QStringLiteral("loginname")));
    EXPECT_EQ(walk(*user, {QStringLiteral("loginname")}), QStringList({QStringLiteral("Alice"), QStringLiteral("bob"), QStringLiteral("CAROL")}));
}
