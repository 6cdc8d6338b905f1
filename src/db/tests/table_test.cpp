// Record pointer, field access, orders, seeks, filters and relations of work areas over
// in-memory cursors.
#include "areas_util.h"

#include "db/memorystore.h"
#include "db/order.h"
#include "db/table.h"

#include <gtest/gtest.h>

#include <functional>

using namespace areatest;
using db::Table;
using db::Value;

namespace {

std::unique_ptr<Table> cursor(const db::Structure &s, const db::SessionSettings *settings = nullptr)
{
    return std::make_unique<Table>(std::make_unique<db::MemoryStore>(s), QStringLiteral("T"), settings);
}

// Five rows N = 1..5; rows 2 and 4 marked deleted.
std::unique_ptr<Table> fiveRows(const db::SessionSettings *settings)
{
    auto t = cursor(layout({{"N", 'N', 3}}), settings);
    for (int i = 1; i <= 5; ++i) {
        EXPECT_TRUE(t->appendValues({{QStringLiteral("N"), Value(i)}}));
        if (i == 2 || i == 4) {
            EXPECT_TRUE(t->deleteRecord());
        }
    }
    return t;
}

struct PointerCase
{
    const char *name;
    std::function<void(Table &)> moves;
    int recno;
    bool eof;
    bool bof;
    bool showDeleted = false;
};

// Test lists show the case by its name.
void PrintTo(const PointerCase &c, std::ostream *os)
{
    *os << c.name;
}

class PointerTest : public ::testing::TestWithParam<PointerCase> {};

TEST_P(PointerTest, EndsWhereClassicEnginesEnd)
{
    const PointerCase &c = GetParam();
    db::SessionSettings settings;
    settings.deletedHidden = !c.showDeleted;
    auto t = fiveRows(&settings);
    c.moves(*t);
    EXPECT_EQ(t->recno(), c.recno);
    EXPECT_EQ(t->eof(), c.eof);
    EXPECT_EQ(t->bof(), c.bof);
}

INSTANTIATE_TEST_SUITE_P(
    Moves, PointerTest,
    ::testing::Values(
        PointerCase{"top", [](Table &t) { t.goTop(); }, 1, false, false},
        PointerCase{"bottom", [](Table &t) { t.goBottom(); }, 5, false, false},
        PointerCase{"skipPassesDeleted", [](Table &t) { t.goTop(); t.skip(); }, 3, false, false},
        PointerCase{"skipTwo", [](Table &t) { t.goTop(); t.skip(2); }, 5, false, false},
        PointerCase{"skipPastEnd", [](Table &t) { t.goTop(); t.skip(3); }, 6, true, false},
        PointerCase{"skipAtEofStays", [](Table &t) { t.goBottom(); t.skip(); t.skip(); }, 6, true, false},
        PointerCase{"backFromEof", [](Table &t) { t.goBottom(); t.skip(); t.skip(-1); }, 5, false, false},
        PointerCase{"backPastTop", [](Table &t) { t.goTop(); t.skip(-1); }, 1, false, true},
        PointerCase{"backTwoFromBottom", [](Table &t) { t.goBottom(); t.skip(-2); }, 1, false, false},
        PointerCase{"goZero", [](Table &t) { t.goTo(0); }, 6, true, false},
        PointerCase{"goPastEnd", [](Table &t) { t.goTo(9); }, 6, true, false},
        PointerCase{"goDeletedRow", [](Table &t) { t.goTo(2); }, 2, false, false},
        PointerCase{"skipFromDeletedRow", [](Table &t) { t.goTo(2); t.skip(); }, 3, false, false},
        PointerCase{"backFromDeletedRow", [](Table &t) { t.goTo(4); t.skip(-1); }, 3, false, false},
        PointerCase{"deletedShown", [](Table &t) { t.goTop(); t.skip(); }, 2, false, false, true},
        PointerCase{"deletedShownBottom", [](Table &t) { t.goBottom(); t.skip(-1); }, 4, false, false, true}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(TablePointer, EmptyTableIsEofAndBof)
{
    auto t = cursor(layout({{"N", 'N', 3}}));
    EXPECT_FALSE(t->goTop());
    EXPECT_TRUE(t->eof());
    EXPECT_TRUE(t->bof());
    EXPECT_EQ(t->recno(), 1);
    EXPECT_FALSE(t->setValue(QStringLiteral("N"), Value(1))); // nothing to change at EOF
    EXPECT_EQ(t->value(QStringLiteral("N")).toDouble(), 0);   // EOF reads as blank
}

TEST(TableFields, UnchangedFieldsKeepTheirBytes)
{
    db::MemoryStore *store = nullptr;
    auto s = layout({{"A", 'C', 4}, {"N", 'N', 6, 2}, {"B", 'C', 3}});
    auto owned = std::make_unique<db::MemoryStore>(s);
    store = owned.get();
    const QByteArray odd = QByteArray(" \x01\x02zz  1.50") + QByteArray("x\xff!");
    ASSERT_EQ(odd.size(), s.recordLength());
    EXPECT_GT(store->append(odd, nullptr), 0);
    Table t(std::move(owned), QStringLiteral("T"));
    ASSERT_TRUE(t.goTop());
    ASSERT_TRUE(t.setValue(QStringLiteral("B"), Value("yz")));
    QByteArray now;
    EXPECT_TRUE(store->read(1, now, nullptr));
    EXPECT_EQ(now.left(11), odd.left(11));
    EXPECT_EQ(now.mid(11), QByteArray("yz "));
}

TEST(TableFields, TextBig5CannotHoldIsRefused)
{
    auto t = cursor(layout({{"A", 'C', 6}, {"M", 'M', 4}}));
    ASSERT_TRUE(t->appendValues({{QStringLiteral("A"), Value(QStringLiteral("測試"))}}));
    EXPECT_FALSE(t->setValue(QStringLiteral("A"), Value(QStringLiteral("\U0001F600"))));
    EXPECT_FALSE(t->setValue(QStringLiteral("M"), Value(QStringLiteral("x\U0001F600"))));
    EXPECT_EQ(t->value(QStringLiteral("A")).toString(), QStringLiteral("測試  "));
    ASSERT_TRUE(t->setValue(QStringLiteral("M"), Value(QStringLiteral("備註"))));
    EXPECT_EQ(t->value(QStringLiteral("M")).toString(), QStringLiteral("備註"));
}

TEST(TableFields, RawFieldWritesReachTheStoreInEveryBufferingMode)
{
    for (const db::Buffering mode : {db::Buffering::None, db::Buffering::Row, db::Buffering::Table}) {
        auto t = cursor(layout({{"N", 'N', 6, 2}, {"B", 'C', 3}}));
        ASSERT_TRUE(t->appendValues({{QStringLiteral("N"), Value(1.5)}}));
        ASSERT_TRUE(t->setBuffering(mode));
        ASSERT_TRUE(t->setRawField(0, QByteArray("  0.10")));
        ASSERT_TRUE(t->setValue(QStringLiteral("B"), Value("x")));
        EXPECT_EQ(t->rawField(0), QByteArray("  0.10"));
        ASSERT_TRUE(t->commit());
        QByteArray stored;
        ASSERT_TRUE(t->store().read(1, stored, nullptr));
        EXPECT_EQ(stored.mid(1, 6), QByteArray("  0.10")) << int(mode);
        // A value written afterwards wins over the raw bytes, and the other way round.
        ASSERT_TRUE(t->setValue(0, Value(2.0)));
        ASSERT_TRUE(t->commit());
        EXPECT_EQ(t->rawField(0), QByteArray("  2.00"));
        EXPECT_FALSE(t->setRawField(0, QByteArray("1.0")));  // not the field's width
        EXPECT_FALSE(t->setRawField(5, QByteArray("  1.00")));
    }
}

// ---- orders ----

struct RxRow
{
    const char *eq;
    int ckt;
};

std::unique_ptr<Table> rxRows(std::initializer_list<RxRow> rows)
{
    auto t = cursor(layout({{"EQ_ID", 'C', 10}, {"CKT_NO", 'N', 4}}));
    for (const RxRow &r : rows)
        EXPECT_TRUE(t->appendValues({{QStringLiteral("EQ_ID"), Value(r.eq)}, {QStringLiteral("CKT_NO"), Value(r.ckt)}}));
    const auto key = db::keys::concat({db::keys::field(QStringLiteral("EQ_ID")),
                                       db::keys::integer(QStringLiteral("CKT_NO"), 4)});
    EXPECT_TRUE(t->addTag({QStringLiteral("EQCKT"), key, false, {}}));
    EXPECT_TRUE(t->addTag({QStringLiteral("EQCKT_D"), key, true, {}}));
    return t;
}

QStringList walkRx(Table &t)
{
    QStringList out;
    for (bool more = t.goTop(); more; more = t.skip())
        out.append(t.value(QStringLiteral("EQ_ID")).toString().trimmed() + QLatin1Char('/')
                   + t.value(QStringLiteral("CKT_NO")).toString());
    return out;
}

TEST(TableOrder, CompoundKeyWithBinaryIntegerSortsNumerically)
{
    auto t = rxRows({{"B", 2}, {"A", 10}, {"A", -1}, {"B", 1}, {"A", 2}});
    ASSERT_TRUE(t->setOrder(QStringLiteral("eqckt")));
    EXPECT_EQ(walkRx(*t), QStringList({"A/-1", "A/2", "A/10", "B/1", "B/2"}));
    ASSERT_TRUE(t->setOrder(QStringLiteral("EQCKT_D")));
    EXPECT_EQ(walkRx(*t), QStringList({"B/2", "B/1", "A/10", "A/2", "A/-1"}));
    ASSERT_TRUE(t->setOrder(QString()));
    EXPECT_EQ(walkRx(*t), QStringList({"B/2", "A/10", "A/-1", "B/1", "A/2"}));
}

TEST(TableOrder, KeptCurrentOnWriteAppendAndDelete)
{
    auto t = rxRows({{"B", 2}, {"A", 10}, {"A", -1}});
    ASSERT_TRUE(t->setOrder(QStringLiteral("EQCKT")));
    ASSERT_TRUE(t->goTo(2));
    ASSERT_TRUE(t->setValue(QStringLiteral("CKT_NO"), Value(0)));        // A/10 → A/0
    ASSERT_TRUE(t->appendValues({{QStringLiteral("EQ_ID"), Value("A")}, {QStringLiteral("CKT_NO"), Value(5)}}));
    ASSERT_TRUE(t->goTo(1));
    ASSERT_TRUE(t->deleteRecord());                                        // B/2 hidden
    EXPECT_EQ(walkRx(*t), QStringList({"A/-1", "A/0", "A/5"}));
    ASSERT_TRUE(t->setOrder(QStringLiteral("EQCKT_D")));
    EXPECT_EQ(walkRx(*t), QStringList({"A/5", "A/0", "A/-1"}));
}

TEST(TableOrder, SeekOnPrefixFindsFirstInDirection)
{
    auto t = rxRows({{"B", 2}, {"A", 10}, {"A", -1}, {"B", 1}});
    const QByteArray a = db::keys::textBytes(QStringLiteral("A"), 10);
    const QByteArray b = db::keys::textBytes(QStringLiteral("B"), 10);
    struct Case
    {
        const char *tag;
        QByteArray key;
        bool soft;
        bool found;
        int recno; // 0: EOF
    } cases[] = {
        {"EQCKT", a, false, true, 3},                                       // A/-1
        {"EQCKT", b, false, true, 4},                                       // B/1
        {"EQCKT_D", a, false, true, 2},                                     // A/10
        {"EQCKT_D", b, false, true, 1},                                     // B/2
        {"EQCKT", a + db::keys::integerBytes(10, 4), false, true, 2},       // whole key
        {"EQCKT", db::keys::textBytes(QStringLiteral("AZ"), 10), false, false, 0},
        {"EQCKT", db::keys::textBytes(QStringLiteral("AZ"), 10), true, false, 4},  // soft: next is B/1
        {"EQCKT_D", db::keys::textBytes(QStringLiteral("AZ"), 10), true, false, 2}, // next down: A/10
        {"EQCKT", db::keys::textBytes(QStringLiteral("C"), 10), true, false, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.tag) + " " + c.key.toHex().toStdString());
        ASSERT_TRUE(t->setOrder(QString::fromLatin1(c.tag)));
        EXPECT_EQ(t->seek(c.key, c.soft), c.found);
        EXPECT_EQ(t->found(), c.found);
        if (c.recno == 0)
            EXPECT_TRUE(t->eof());
        else
            EXPECT_EQ(t->recno(), c.recno);
    }
}

TEST(TableOrder, SeekExactNeedsWholeKeyAndSkipsHiddenRows)
{
    db::SessionSettings settings;
    auto t = cursor(layout({{"NAME", 'C', 6}}), &settings);
    for (const char *n : {"ABC", "AB", "ABD"})
        ASSERT_TRUE(t->appendValues({{QStringLiteral("NAME"), Value(n)}}));
    ASSERT_TRUE(t->addTag({QStringLiteral("NAME"), db::keys::field(QStringLiteral("NAME")), false, {}}));
    ASSERT_TRUE(t->setOrder(QStringLiteral("NAME")));
    ASSERT_TRUE(t->seek("AB"));
    EXPECT_EQ(t->recno(), 2); // "AB    " sorts before "ABC   "
    ASSERT_TRUE(t->deleteRecord());
    ASSERT_TRUE(t->seek("AB"));
    EXPECT_EQ(t->recno(), 1); // deleted row hidden: next match
    settings.exact = true;
    EXPECT_FALSE(t->seek("AB"));
    ASSERT_TRUE(t->seek("ABD"));
    EXPECT_EQ(t->recno(), 3);
}

TEST(TableOrder, ForFilterKeepsRowsOutOfTheTag)
{
    auto t = rxRows({{"A", 1}, {"B", 2}, {"A", 3}});
    ASSERT_TRUE(t->addTag({QStringLiteral("ONLY_A"), db::keys::integer(QStringLiteral("CKT_NO"), 4), true,
                           [](const Table &r) { return r.value(QStringLiteral("EQ_ID")).toString().startsWith(u'A'); }}));
    ASSERT_TRUE(t->setOrder(QStringLiteral("ONLY_A")));
    EXPECT_EQ(walkRx(*t), QStringList({"A/3", "A/1"}));
    ASSERT_TRUE(t->goTo(2));
    ASSERT_TRUE(t->setValue(QStringLiteral("EQ_ID"), Value("AA"))); // enters the tag
    EXPECT_EQ(walkRx(*t), QStringList({"A/3", "AA/2", "A/1"}));
}

TEST(Keys, BytesSortAsNumbers)
{
    const qint64 ints[] = {-2147483648LL, -70000, -1, 0, 1, 255, 256, 2147483647LL};
    for (size_t i = 1; i < std::size(ints); ++i)
        EXPECT_LT(db::keys::integerBytes(ints[i - 1], 4), db::keys::integerBytes(ints[i], 4)) << ints[i];
    EXPECT_EQ(db::keys::integerBytes(1, 4), QByteArray::fromHex("80000001"));
    EXPECT_EQ(db::keys::integerBytes(-1, 4), QByteArray::fromHex("7fffffff"));
    EXPECT_EQ(db::keys::integerBytes(-1, 2), QByteArray::fromHex("7fff"));
    EXPECT_EQ(db::keys::integerBytes(99999, 2), QByteArray::fromHex("ffff")); // clamped
    const double ds[] = {-1e12, -2.5, -1e-9, 0.0, 1e-9, 3, 3.5, 1e12};
    for (size_t i = 1; i < std::size(ds); ++i)
        EXPECT_LT(db::keys::numberBytes(ds[i - 1]), db::keys::numberBytes(ds[i])) << ds[i];
    EXPECT_EQ(db::keys::numberBytes(-0.0), db::keys::numberBytes(0.0));
    EXPECT_LT(db::keys::dateBytes(QDate()), db::keys::dateBytes(QDate(1900, 1, 1)));
}

// ---- filters ----

TEST(TableFilter, BoundValuesAreData)
{
    auto t = cursor(layout({{"NAME", 'C', 20}}));
    const char *names[] = {"O'Brien", "x\" .OR. .T.", "A+B$C", "1=1", "plain"};
    for (const char *n : names)
        ASSERT_TRUE(t->appendValues({{QStringLiteral("NAME"), Value(n)}}));
    struct Case
    {
        QString typed;
        QStringList expect;
    } cases[] = {
        {QStringLiteral("'"), {"O'Brien"}},
        {QStringLiteral("\" .OR. .T."), {"x\" .OR. .T."}},
        {QStringLiteral("+B$"), {"A+B$C"}},
        {QStringLiteral("' OR '1'='1"), {}},
        {QStringLiteral("="), {"1=1"}},
    };
    for (const Case &c : cases) {
        const QString needle = c.typed; // bound into the closure, never into text
        t->setFilter([needle](const Table &r) { return r.value(QStringLiteral("NAME")).toString().contains(needle); });
        EXPECT_EQ(walk(*t, "NAME"), c.expect) << c.typed.toStdString();
    }
    t->setFilter({});
    EXPECT_EQ(walk(*t, "NAME").size(), 5);
}

// ---- relations ----

TEST(TableRelation, ChildScopeFollowsParentRow)
{
    auto parent = cursor(layout({{"EQ_ID", 'C', 10}}));
    for (const char *id : {"E1", "E2", "E3"})
        ASSERT_TRUE(parent->appendValues({{QStringLiteral("EQ_ID"), Value(id)}}));
    auto child = rxRows({{"E2", 1}, {"E1", 2}, {"E2", 3}, {"E1", 1}, {"E10", 1}});
    ASSERT_TRUE(child->setRelation(parent.get(), db::keys::field(QStringLiteral("EQ_ID")), QStringLiteral("EQCKT")));

    ASSERT_TRUE(parent->goTop());
    EXPECT_EQ(child->recno(), 4); // positioned on the first match, E1/1
    EXPECT_EQ(walkRx(*child), QStringList({"E1/1", "E1/2"}));
    ASSERT_TRUE(parent->skip());
    EXPECT_EQ(walkRx(*child), QStringList({"E2/1", "E2/3"}));
    ASSERT_TRUE(parent->skip());
    EXPECT_TRUE(child->eof());
    EXPECT_TRUE(walkRx(*child).isEmpty());
    parent->skip();
    ASSERT_TRUE(parent->eof());
    EXPECT_TRUE(child->eof());
    // a row appended to the child under the current parent key joins the scope
    ASSERT_TRUE(parent->goTo(3));
    ASSERT_TRUE(child->appendValues({{QStringLiteral("EQ_ID"), Value("E3")}, {QStringLiteral("CKT_NO"), Value(7)}}));
    EXPECT_EQ(walkRx(*child), QStringList({"E3/7"}));
    child->clearRelation();
    EXPECT_EQ(walkRx(*child).size(), 6);
}

TEST(TableRelation, ParentDestroyedLeavesChildUsable)
{
    auto child = rxRows({{"E1", 1}});
    {
        auto parent = cursor(layout({{"EQ_ID", 'C', 10}}));
        ASSERT_TRUE(child->setRelation(parent.get(), db::keys::field(QStringLiteral("EQ_ID")), QStringLiteral("EQCKT")));
        EXPECT_FALSE(parent->setRelation(child.get(), db::keys::field(QStringLiteral("EQ_ID")), QStringLiteral("X")));
    }
    EXPECT_EQ(child->relationParent(), nullptr);
    child->clearRelation();
    EXPECT_EQ(walkRx(*child), QStringList({"E1/1"}));
}

} // namespace
