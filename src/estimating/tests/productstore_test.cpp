/*
 * Checks the browsing side of ProductStore and its bulk changes: filtered lists, the values
 * offered for kinds and filter boxes, renaming, moving, copying and deleting products. Each test
 * gets a new products table with eight fixed records, one of them deleted, and an empty folder
 * where a purchase table may be placed. Lists are compared by id and in order, while changes are
 * judged by a snapshot of all undeleted records taken from the table. Refused or failed writes
 * must leave that snapshot as it was. Many cases share one parameterized test body, so a new case
 * is usually just one more row of values.
 */
#include "estimating/productstore.h"

#include "catalog/catalog.h"
#include "db/dbffile.h"
#include "frame/globals.h"
#include "frame/rights.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>

namespace estimating {
namespace {

using Values = QList<std::pair<QString, db::Value>>;

// _P01 and _P07 share the code AB100, so their order in a list depends on the name alone: "A電線"
// comes before "PVC電線". _P04 has no kind at all and stands for products that belong to no node.
struct Product
{
    const char *id, *kind, *sub, *code, *desc1, *spec1;
};

// _P05 is deleted. _P06's name holds "一乙", whose bytes A4 40 A4 41 contain the bytes of
// "@乙" one byte in, across a character boundary.
const Product kProducts[] = {
    {"_P01", "電線", "", "AB100", "PVC電線", "2.0mm"},
    {"_P02", "電線", "室內", "AB200", "XLPE電纜", "22mm"},
    {"_P03", "開關", "", "XAB1", "無熔絲開關", "3P"},
    {"_P04", "", "", "AB050", "雜項", ""},
    {"_P05", "電線", "", "AB000", "已刪電線", ""},
    {"_P06", "雜貨", "", "C1", "一乙", ""},
    {"_P07", "電線", "", "AB100", "A電線", ""},
    {"_P08", "電線", "室外", "AB300", "戶外電線", ""},
};

// The tests use store without checking it, since a fatal failure in SetUp keeps the test body from
// running. Every product gets the same price, discount and composition text, so the tests tell
// products apart by node, code and name.
class ProductStoreTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        path = dir.filePath(QStringLiteral("products.dbf"));
        QString err;
        ASSERT_TRUE(db::DbfFile::create(
            path, catalog::Catalog::instance().table(QStringLiteral("products"))->structure(), true, &err))
            << err.toStdString();
        // The folder exists but holds no purchase table until a test calls purchase(), so by
        // default nothing is purchased.
        QDir(dir.path()).mkdir(QStringLiteral("add"));
        purchases = dir.filePath(QStringLiteral("add"));
        rights.checkuser = true;
        rights.userflag = frame::rightBit(frame::kRightProductEdit);
        base::Result<ProductStore> s = ProductStore::open(session, path, QStringLiteral("products"), purchases);
        ASSERT_TRUE(s.ok()) << s.error().toStdString();
        store.emplace(std::move(s).value());
        store->setRights(&rights);
        db::Table &t = store->table();
        for (const Product &p : kProducts) {
            ASSERT_TRUE(t.appendValues({{"ID", p.id}, {"KIND", p.kind}, {"SUB_KIND", p.sub}, {"MAT_NO", p.code},
                                        {"DESC1", p.desc1}, {"SPEC1", p.spec1}, {"DETAIL", "_P01          2.50"},
                                        {"NPRICE", 100.0}, {"DISCOUNT", 0.9}}))
                << t.lastError().toStdString();
            // The deleted record has the lowest code of its kind, AB000, so it would lead the 電線
            // lists if deleted records were not left out.
            if (QByteArray(p.id) == "_P05") {
                ASSERT_TRUE(t.deleteRecord());
            }
        }
    }

    // Purchase lines naming these products.
    void purchase(const QStringList &ids)
    {
        const QString file = QDir(purchases).filePath(QStringLiteral("goods_in_d.dbf"));
        db::FieldDef f;
        f.name = QStringLiteral("PROD_ID");
        f.width = 10;
        QString err;
        ASSERT_TRUE(db::DbfFile::create(file, db::Structure({f}), true, &err)) << err.toStdString();
        db::DataSession s;
        db::Table *t = s.open(file, QStringLiteral("g"), &err);
        ASSERT_TRUE(t) << err.toStdString();
        for (const QString &id : ids)
            ASSERT_TRUE(t->appendValues({{"PROD_ID", id}}));
    }

    // Undeleted products as "id kind/sub", in record order.
    QStringList contents()
    {
        QStringList out;
        db::Table &t = store->table();
        for (int r = 1; r <= t.recordCount(); ++r) {
            t.goTo(r);
            if (!t.isDeleted())
                out.append(t.value(QStringLiteral("id")).toString().trimmed() + QLatin1Char(' ')
                           + t.value(QStringLiteral("kind")).toString().trimmed() + QLatin1Char('/')
                           + t.value(QStringLiteral("sub_kind")).toString().trimmed());
        }
        return out;
    }

    QStringList ids(const std::vector<ProductRow> &rows)
    {
        QStringList out;
        for (const ProductRow &r : rows)
            out.append(r.id);
        return out;
    }

    // The store is declared last and so destroyed first, before the rights it points to, the
    // session it uses and the folder that holds its file.
    QTemporaryDir dir;
    QString path, purchases;
    db::DataSession session;
    frame::Globals rights;
    std::optional<ProductStore> store;
};

// The name ends up in the test's name and must be unique and made of letters, digits and
// underscores. The expected ids are compared in order, so each case checks the sorting as well.
struct FilterCase
{
    const char *name;
    ProductFilter filter;
    QStringList expected;
};

class ProductFilterTest : public ProductStoreTest, public ::testing::WithParamInterface<FilterCase>
{
};

TEST_P(ProductFilterTest, ListsMatchingProductsInOrder)
{
    EXPECT_EQ(ids(store->list(GetParam().filter)), GetParam().expected);
}

// Filter members are given by position: desc1 first, spec1 third, code fifth, then kind and
// sub-kind. The mode stays at its default, which is the browsing mode and not one of the pickers.
ProductFilter node(const char *kind, const char *sub) { return {{}, {}, {}, {}, {}, kind, sub}; }
ProductFilter text(const char *desc1, const char *code, const char *kind = "", const char *sub = "")
{
    return {desc1, {}, {}, {}, code, kind, sub};
}

// In this mode a node lists only products with exactly its kind and sub-kind, so 電線 with a blank
// sub-kind leaves out _P02 and _P08. Once a text or code is given the node no longer counts. A
// name matches anywhere but a code only from its start: "AB" does not find XAB1. Text that Big5
// cannot hold must give an empty list and not act like an empty box.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProductFilterTest,
    ::testing::Values(
        FilterCase{"KindNodeListsOnlyItsBlankSubKind", node("電線", ""), {"_P07", "_P01"}},
        FilterCase{"PaddedKindNode", node("電線                ", "                    "), {"_P07", "_P01"}},
        FilterCase{"SubKindNode", node("電線", "室內"), {"_P02"}},
        FilterCase{"TextSearchesEveryKind", text("電", "", "電線", "室內"), {"_P07", "_P01", "_P02", "_P08"}},
        FilterCase{"TrailingBlanksOfTextIgnored", text("電線  ", ""), {"_P07", "_P01", "_P08"}},
        FilterCase{"CodeIsPrefixNotContainment", text("", "AB"), {"_P04", "_P07", "_P01", "_P02", "_P08"}},
        FilterCase{"CodeIsCaseSensitive", text("", "ab"), {}},
        FilterCase{"CodeAndText", text("電", "AB1"), {"_P07", "_P01"}},
        FilterCase{"BlankKindFoundOnlyByText", text("雜", ""), {"_P04"}},
        FilterCase{"SpecBox", ProductFilter{{}, {}, "3P", {}, {}, {}, {}}, {"_P03"}},
        FilterCase{"Big5MatchOnCharacterBoundary", text("乙", ""), {"_P06"}},
        FilterCase{"Big5BytesAcrossBoundaryDoNotMatch", text("@乙", ""), {}},
        FilterCase{"TextBig5CannotHoldMatchesNothing", text("😀", ""), {}}),
    [](const ::testing::TestParamInfo<FilterCase> &i) { return std::string(i.param.name); });

// Builds a filter for one of the two pickers. The default limit of 2000 is far above the fixed
// products, so only the cases that pass a smaller limit are cut.
ProductFilter picker(ProductFilter::Mode mode, const char *kind, const char *sub, const char *desc1 = "",
                     const char *code = "", int limit = 2000)
{
    ProductFilter f{desc1, {}, {}, {}, code, kind, sub};
    f.mode = mode;
    f.limit = limit;
    return f;
}

constexpr ProductFilter::Mode kEstimate = ProductFilter::Mode::EstimatePicker;
constexpr ProductFilter::Mode kComposition = ProductFilter::Mode::CompositionPicker;

// The estimate picker ignores the node once a text or code is given: "電" under 開關 still finds the
// 電線 products. The composition picker stays inside the node and matches names from the start, so
// "XLPE" finds _P02 under 電線 but nothing under 電線/室外. In both, a kind node includes its sub-kinds,
// and the limit is applied to the sorted list.
INSTANTIATE_TEST_SUITE_P(
    Pickers, ProductFilterTest,
    ::testing::Values(
        FilterCase{"EstimateKindNodeListsEverySubKind", picker(kEstimate, "電線", ""), {"_P07", "_P01", "_P02", "_P08"}},
        FilterCase{"EstimateWithoutNodeListsEveryKind", picker(kEstimate, "", ""),
                   {"_P04", "_P07", "_P01", "_P02", "_P08", "_P06", "_P03"}},
        FilterCase{"EstimateSubKindNode", picker(kEstimate, "電線", "室內"), {"_P02"}},
        FilterCase{"EstimateTextSearchesEveryKind", picker(kEstimate, "開關", "", "電"), {"_P07", "_P01", "_P02", "_P08"}},
        FilterCase{"EstimateCodeIsPrefix", picker(kEstimate, "開關", "", "", "AB1"), {"_P07", "_P01"}},
        FilterCase{"EstimateLimit", picker(kEstimate, "", "", "", "", 3), {"_P04", "_P07", "_P01"}},
        FilterCase{"CompositionTextIsPrefixNotContainment", picker(kComposition, "電線", "", "電"), {}},
        FilterCase{"CompositionTextFromTheFirstByte", picker(kComposition, "電線", "", "PVC"), {"_P01"}},
        FilterCase{"CompositionTextStaysInTheNode", picker(kComposition, "電線", "室外", "XLPE"), {}},
        FilterCase{"CompositionKindNodeHoldsItsSubKinds", picker(kComposition, "電線", "", "XLPE"), {"_P02"}},
        FilterCase{"CompositionLimit", picker(kComposition, "電線", "", "", "", 2), {"_P07", "_P01"}}),
    [](const ::testing::TestParamInfo<FilterCase> &i) { return std::string(i.param.name); });

TEST_F(ProductStoreTest, ListStopsAtTheLimitInCodeAndNameOrder)
{
    db::Table &t = store->table();
    // Product n gets code n / 2 and name n % 2, so sorting by code and then name gives back the
    // order of n: 4 and 5 share G00002 and differ by n0 and n1. Records are appended in shuffled
    // order, so a list cut before sorting would hold the wrong ids. The seed is fixed to keep runs
    // alike.
    std::vector<int> numbers(2500);
    std::iota(numbers.begin(), numbers.end(), 0);
    std::shuffle(numbers.begin(), numbers.end(), std::mt19937(7));
    for (int n : numbers)
        ASSERT_TRUE(t.appendValues({{"ID", QStringLiteral("_G%1").arg(n, 8, 10, QLatin1Char('0'))},
                                    {"KIND", "大量"},
                                    {"MAT_NO", QStringLiteral("G%1").arg(n / 2, 5, 10, QLatin1Char('0'))},
                                    {"DESC1", QStringLiteral("n%1").arg(n % 2)}}));
    const std::vector<ProductRow> rows = store->list(node("大量", ""));
    ASSERT_EQ(rows.size(), size_t(ProductStore::kListLimit));
    for (size_t i = 0; i < rows.size(); ++i)
        ASSERT_EQ(rows[i].id, QStringLiteral("_G%1").arg(int(i), 8, 10, QLatin1Char('0'))) << i;
}

TEST_F(ProductStoreTest, ColumnsOfARow)
{
    db::Table &t = store->table();
    ASSERT_TRUE(t.appendValues({{"ID", "_C1"}, {"KIND", "k"}, {"MAT_NO", "X "}, {"DESC1", "a"}, {"SPEC2", "d"},
                                {"UNIT", "只"}, {"NPRICE", 1234.5}, {"DISCOUNT_I", 0.5}, {"MIN_PRICE", 617.25},
                                {"MF", "甲,乙"}}));
    ASSERT_TRUE(t.appendValues({{"ID", "_C2"}, {"KIND", "k"}, {"MAT_NO", "Y"}, {"NPRICE", 10.0}, {"DISCOUNT", 0.8}}));
    const std::vector<ProductRow> rows = store->list(node("k", ""));
    ASSERT_EQ(rows.size(), 2u);
    // The four name and spec parts are joined by single blanks even when empty, which puts three
    // blanks between "a" and "d". A zero discount shows as a blank and leaves the price as it is,
    // while the next row gives 10.00 × 0.8 = 8.00.
    EXPECT_EQ(rows[0].columns(), QStringList({"X", "a   d", "只", "1234.50", "0.50000", "617.25", " ", "1234.50", "甲,乙"}));
    EXPECT_EQ(rows[1].columns(), QStringList({"Y", "   ", "", "10.00", " ", "0.00", "0.80000", "8.00", ""}));
}

TEST_F(ProductStoreTest, KindsAndPairsAreDistinctNonBlankAndAscending)
{
    // Big5 order: 開 B6 7D, 電 B9 71, 雜 C2 F8.
    EXPECT_EQ(store->kinds(), QStringList({"開關", "電線", "雜貨"}));
    using P = std::pair<QString, QString>;
    // Only products with a sub-kind make a pair, so 開關 and 雜貨 do not appear here although kinds()
    // lists them.
    EXPECT_EQ(store->kindPairs(), (QList<P>{P("電線", "室內"), P("電線", "室外")}));
}

TEST_F(ProductStoreTest, FilterValuesKeepTheNodeAndTheOtherBoxes)
{
    // Here a kind node takes in its sub-kinds, so the names of _P02 and _P08 are offered although
    // list() with the same filter would leave them out.
    EXPECT_EQ(store->filterValues(QStringLiteral("desc1"), node("電線", "")),
              QStringList({"A電線", "PVC電線", "XLPE電纜", "戶外電線"}));
    EXPECT_EQ(store->filterValues(QStringLiteral("desc1"), node("電線", "室外")), QStringList({"戶外電線"}));
    // The box's own text is no condition on its list; another box's is.
    ProductFilter f = node("", "");
    f.desc1 = QStringLiteral("無熔絲");
    // With no node and its own box ignored, the list holds the names of all seven undeleted
    // products. For spec1 the desc1 text does count and leaves only _P03.
    EXPECT_EQ(store->filterValues(QStringLiteral("desc1"), f).size(), 7);
    EXPECT_EQ(store->filterValues(QStringLiteral("spec1"), f), QStringList({"3P"}));
}

// An empty kind selects renameKind and a given one renameSubKind inside that kind. An empty error
// means success, and only then is after compared.
struct RenameCase
{
    const char *name;
    const char *kind; // empty: rename the kind from itself
    const char *from, *to;
    const char *error; // empty: succeeds
    QStringList after;
};

class ProductRenameTest : public ProductStoreTest, public ::testing::WithParamInterface<RenameCase>
{
};

TEST_P(ProductRenameTest, RenamesOrRefusesLeavingEverythingAsItWas)
{
    const RenameCase &c = GetParam();
    const QStringList before = contents();
    // The Root case also takes the first branch, with an empty from, and expects renameKind to
    // refuse it.
    const base::Status s = QByteArray(c.kind).isEmpty() ? store->renameKind(c.from, c.to)
                                                        : store->renameSubKind(c.kind, c.from, c.to);
    if (QByteArray(c.error).isEmpty()) {
        ASSERT_TRUE(s.ok()) << s.error().toStdString();
        EXPECT_EQ(contents(), c.after);
    } else {
        EXPECT_EQ(s.error(), QString::fromUtf8(c.error));
        EXPECT_EQ(contents(), before);
    }
}

// The snapshot of the untouched fixture, without the deleted _P05. The later tests on failed
// writes compare with it as well, so it must follow any change to kProducts.
const QStringList kBefore = {"_P01 電線/", "_P02 電線/室內", "_P03 開關/", "_P04 /", "_P06 雜貨/", "_P07 電線/", "_P08 電線/室外"};

// The width is counted in Big5 bytes: ten Chinese characters fill the 20 bytes exactly and pass,
// while eleven need 22 and are refused. The duplicate check ignores trailing blanks, so "電線 "
// collides with 電線. Renaming a kind also changes the products in its sub-kinds, which keep their
// sub-kind.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProductRenameTest,
    ::testing::Values(
        RenameCase{"KindTakesItsSubKindsAlong", "", "電線", "導線", "",
                   {"_P01 導線/", "_P02 導線/室內", "_P03 開關/", "_P04 /", "_P06 雜貨/", "_P07 導線/", "_P08 導線/室外"}},
        RenameCase{"KindAtFullWidth", "", "開關", "一二三四五六七八九十", "",
                   {"_P01 電線/", "_P02 電線/室內", "_P03 一二三四五六七八九十/", "_P04 /", "_P06 雜貨/", "_P07 電線/",
                    "_P08 電線/室外"}},
        RenameCase{"Root", "", "", "新", "請勿修改此根節點項目的內容", {}},
        RenameCase{"KindTooWide", "", "開關", "一二三四五六七八九十壹", "類別名稱字數不可超過其個中文字(20 Bytes)", {}},
        RenameCase{"KindDuplicate", "", "開關", "電線 ", "此類別已經存在!\n請改用其他名稱 或 將本類別的項目搬到該類別中!", {}},
        RenameCase{"KindNotBig5", "", "開關", "開😀", "「😀」無法存入資料，請改用其他字元", {}},
        RenameCase{"SubKind", "電線", "室內", "地下", "",
                   {"_P01 電線/", "_P02 電線/地下", "_P03 開關/", "_P04 /", "_P06 雜貨/", "_P07 電線/", "_P08 電線/室外"}},
        RenameCase{"SubKindTooWide", "電線", "室內", "一二三四五六七八九十壹", "次類別名稱字數不可超過其個中文字(20 Bytes)", {}},
        RenameCase{"SubKindDuplicate", "電線", "室內", "室外",
                   "此次類別已經存在於此類別之中!\n請改用其他名稱 或 將本次類別的項目搬到該次類別中!", {}}),
    [](const ::testing::TestParamInfo<RenameCase> &i) { return std::string(i.param.name); });

TEST_F(ProductStoreTest, MoveGivesTheNodeAndRefusesTheRoot)
{
    // An empty sub-kind is written too: _P02 loses 室內 and ends up directly under 開關. Only a target
    // with neither kind nor sub-kind is the root and refused.
    ASSERT_TRUE(store->move({"_P01", "_P02"}, QStringLiteral("開關"), QString()).ok());
    ASSERT_TRUE(store->move({"_P03"}, QStringLiteral("電線"), QStringLiteral("室外")).ok());
    EXPECT_EQ(contents(), QStringList({"_P01 開關/", "_P02 開關/", "_P03 電線/室外", "_P04 /", "_P06 雜貨/", "_P07 電線/",
                                       "_P08 電線/室外"}));
    EXPECT_EQ(store->move({"_P04"}, QString(), QString()).error(), QStringLiteral("不可將資料移至根節點"));
    EXPECT_TRUE(contents().contains(QStringLiteral("_P04 /")));
}

TEST_F(ProductStoreTest, NewCopyTakesEveryFieldAndTheNode)
{
    // The target node replaces that of the source, so the copy of _P02 lies under 開關 with no
    // sub-kind. Copying the same product twice must give two different ids.
    base::Result<QString> a = store->newCopy(QStringLiteral("_P02"), QStringLiteral("開關"), QString());
    base::Result<QString> b = store->newCopy(QStringLiteral("_P02"), QStringLiteral("開關"), QString());
    ASSERT_TRUE(a.ok() && b.ok());
    EXPECT_NE(a.value(), b.value());
    const ProductRow row = store->find(a.value());
    EXPECT_EQ(row.code, QStringLiteral("AB200"));
    EXPECT_EQ(row.desc1, QStringLiteral("XLPE電纜"));
    EXPECT_EQ(row.kind, QStringLiteral("開關"));
    EXPECT_EQ(row.subKind, QString());
    db::Table &t = store->table();
    // The record number found by the store is used to read the fields straight from the table,
    // since detail and userinput are checked there and not in the row.
    t.goTo(row.recno);
    EXPECT_EQ(t.value(QStringLiteral("detail")).toString(), QStringLiteral("_P01          2.50"));
    EXPECT_EQ(t.value(QStringLiteral("userinput")).toDouble(), 1.0);

    // An empty source id creates a blank product that has only its new id and the given node.
    base::Result<QString> blank = store->newCopy(QString(), QStringLiteral("新類"), QStringLiteral("新次"));
    ASSERT_TRUE(blank.ok());
    const ProductRow empty = store->find(blank.value());
    EXPECT_EQ(empty.code, QString());
    EXPECT_EQ(empty.kind + QLatin1Char('/') + empty.subKind, QStringLiteral("新類/新次"));
}

// The ids in bought are written to the purchase table before the deletion. When refused is set,
// remaining must name every product, because a refused deletion removes nothing.
struct DeleteCase
{
    const char *name;
    DeleteScope scope;
    const char *kind, *sub;
    QStringList bought;
    bool refused;
    QStringList remaining; // ids
};

class ProductDeleteTest : public ProductStoreTest, public ::testing::WithParamInterface<DeleteCase>
{
};

TEST_P(ProductDeleteTest, DeletesTheScopeUnlessAnyIsPurchased)
{
    const DeleteCase &c = GetParam();
    purchase(c.bought);
    const base::Status s = store->deleteScope(c.scope, c.kind, c.sub);
    if (c.refused)
        EXPECT_EQ(s.error(), ProductStore::purchasedMessage());
    else
        EXPECT_TRUE(s.ok()) << s.error().toStdString();
    QStringList left;
    // Each line starts with the id, so the part before the first blank is enough.
    for (const QString &line : contents())
        left.append(line.section(QLatin1Char(' '), 0, 0));
    EXPECT_EQ(left, c.remaining);
}

const QStringList kAll = {"_P01", "_P02", "_P03", "_P04", "_P06", "_P07", "_P08"};

// One purchased product blocks the deletion of its whole scope, even if it lies in a sub-kind of
// the kind being deleted. Purchases outside the scope do not matter: _P03 does not protect 電線, and
// _P01, directly under 電線, does not protect 電線/室內.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProductDeleteTest,
    ::testing::Values(DeleteCase{"All", DeleteScope::All, "", "", {}, false, {}},
                      DeleteCase{"AllOnePurchased", DeleteScope::All, "", "", {"_P04"}, true, kAll},
                      DeleteCase{"KindWithItsSubKinds", DeleteScope::Kind, "電線", "", {"_P03"}, false,
                                 {"_P03", "_P04", "_P06"}},
                      DeleteCase{"KindOnePurchasedInASubKind", DeleteScope::Kind, "電線", "", {"_P08"}, true, kAll},
                      DeleteCase{"SubKind", DeleteScope::SubKind, "電線", "室內", {"_P01"}, false,
                                 {"_P01", "_P03", "_P04", "_P06", "_P07", "_P08"}},
                      DeleteCase{"SubKindPurchased", DeleteScope::SubKind, "電線", "室內", {"_P02"}, true, kAll}),
    [](const ::testing::TestParamInfo<DeleteCase> &i) { return std::string(i.param.name); });

TEST_F(ProductStoreTest, SelectedProductsPurchasedOnesStay)
{
    purchase({"_P02"});
    // Unlike deleteScope, a purchased product does not stop the others from being deleted. It is
    // kept and its id is returned, so the caller can tell which ones stayed.
    base::Result<QStringList> kept = store->deleteProducts({"_P01", "_P02", "_P03"});
    ASSERT_TRUE(kept.ok()) << kept.error().toStdString();
    EXPECT_EQ(kept.value(), QStringList({"_P02"}));
    EXPECT_EQ(contents(), QStringList({"_P02 電線/室內", "_P04 /", "_P06 雜貨/", "_P07 電線/", "_P08 電線/室外"}));
}

// A missing purchase table and an unset folder both mean that nothing was purchased. They are not
// errors, so deletion still works where no purchases are kept.
TEST_F(ProductStoreTest, PurchaseGuardWithoutItsTable)
{
    // No goods_in_d: nothing counts as purchased.
    base::Result<QStringList> none = store->purchased({"_P01"});
    ASSERT_TRUE(none.ok());
    EXPECT_TRUE(none.value().isEmpty());
    // No add-on folder either.
    ProductStore unset(session, store->table(), QString());
    ASSERT_TRUE(unset.purchased({"_P01"}).ok());
}

TEST_F(ProductStoreTest, UnreadablePurchaseTableRefusesTheDeletionNamingIt)
{
    // A purchase table that is there but cannot be read differs from a missing one: it is unknown
    // what was purchased, so the deletion is refused. The message must name the file.
    QFile f(QDir(purchases).filePath(QStringLiteral("goods_in_d.dbf")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a table");
    f.close();
    const base::Status s = store->deleteScope(DeleteScope::Kind, QStringLiteral("開關"));
    ASSERT_FALSE(s.ok());
    EXPECT_TRUE(s.error().contains(QStringLiteral("goods_in_d.dbf"))) << s.error().toStdString();
    EXPECT_EQ(contents(), kBefore);
}

TEST_F(ProductStoreTest, WritesNeedTheEditRight)
{
    // The view right replaces the edit right, so a user who may look at products still cannot
    // change them. The store sees the change because it holds the address of rights.
    rights.userflag = frame::rightBit(frame::kRightProductView);
    // newCopy and deleteProducts return a result with a value, so failure() is taken from them to
    // give all the writes one return type.
    const std::function<base::Status()> writes[] = {
        [&] { return store->renameKind(QStringLiteral("電線"), QStringLiteral("x")); },
        [&] { return store->renameSubKind(QStringLiteral("電線"), QStringLiteral("室內"), QStringLiteral("x")); },
        [&] { return store->move({"_P01"}, QStringLiteral("開關"), QString()); },
        [&] { return store->newCopy(QStringLiteral("_P01"), QString(), QString()).failure(); },
        [&] { return store->deleteScope(DeleteScope::All); },
        [&] { return store->deleteProducts({"_P01"}).failure(); },
    };
    for (const auto &w : writes)
        EXPECT_EQ(w().error(), frame::noRightMessage());
    // One comparison after all six calls is enough, since a write that slipped through would still
    // show in the snapshot.
    EXPECT_EQ(contents(), kBefore);
}

TEST_F(ProductStoreTest, FailedStepLeavesEveryProductAsItWas)
{
    // Each write must touch at least three records, or the gate would not reach its third step.
    // The rename and the deletion cover the four 電線 products and the move exactly three.
    const std::function<base::Status()> writes[] = {
        [&] { return store->renameKind(QStringLiteral("電線"), QStringLiteral("導線")); },
        [&] { return store->move({"_P01", "_P02", "_P03"}, QStringLiteral("雜貨"), QString()); },
        [&] { return store->deleteScope(DeleteScope::Kind, QStringLiteral("電線")); },
    };
    // All three writes run on the same table, so each one also relies on the one before having
    // been undone completely.
    for (const auto &w : writes) {
        // The third row written fails.
        store->setStepGate([](const db::TransactionStep &step) {
            return step.number == 3 ? base::fail(QStringLiteral("gate")) : base::ok();
        });
        EXPECT_EQ(w().error(), QStringLiteral("gate"));
        EXPECT_EQ(contents(), kBefore);
    }
}

} // namespace
} // namespace estimating
