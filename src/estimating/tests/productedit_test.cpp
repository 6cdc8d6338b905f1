/*
 * Checks how ProductStore edits a products table: single fields, compositions, price updates, raw
 * replacement and copying in items from an estimate file. Before each test the fixture creates a
 * fresh table in a temporary folder, fills it directly with a few fixed products and opens the
 * store on it. The tests write through the store and read back with field() and number(), which
 * look at the table records themselves. Expected figures are worked out from the fixed products,
 * so changing a price or rate there changes the results of several tests.
 */
#include "estimating/productstore.h"

#include "catalog/catalog.h"
#include "db/big5.h"
#include "db/dbffile.h"
#include "db/storedtext.h"
#include "frame/globals.h"
#include "frame/rights.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace estimating {
namespace {

// For _A1 and _B1 the cost follows from the price: 10.40 × 0.8 = 8.32 and 5.00 × 0.5 = 2.50. _C2
// holds a cost of 7.00 against a price of 0, so a cost recomputed where it should stay shows up at
// once.
struct Product
{
    const char *id, *code, *desc1;
    double nprice, discountI, minPrice;
    // Composition text in 20-column entries: the id padded to 10 columns, then the quantity
    // right-aligned in 10. The blanks inside the literals count, since one more or less shifts
    // every later entry.
    const char *detail;
};

// _C1 is composed of two _A1 and one _B1; _C2 of _C1 and the missing _X1. _D1 is deleted.
const Product kProducts[] = {
    {"_A1", "A1", "螺絲", 10.40, 0.8, 8.32, ""},
    {"_B1", "B1", "螺帽", 5.00, 0.5, 2.50, ""},
    {"_C1", "C1", "組件", 21.00, 0.0, 0.00, "_A1             2.00_B1             1.00"},
    {"_C2", "C2", "大組件", 0.00, 1.0, 7.00, "_C1             1.00_X1             3.00"},
    {"_D1", "D1", "已刪", 1.00, 1.0, 1.00, ""},
};

// A fatal failure in SetUp keeps the test body from running, so the tests use the optional store
// without checking that it holds a value.
class ProductEditTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The globals outlive a single test, so they are reset both before and after it and no
        // test sees what another one left.
        frame::resetGlobals();
        ASSERT_TRUE(dir.isValid());
        path = dir.filePath(QStringLiteral("products.dbf"));
        QString err;
        ASSERT_TRUE(db::DbfFile::create(
            path, catalog::Catalog::instance().table(QStringLiteral("products"))->structure(), true, &err));
        // The user check is on and the edit right is the only one granted. The store gets the
        // address of this object, so a test can withdraw the right later by changing it in place.
        rights.checkuser = true;
        rights.userflag = frame::rightBit(frame::kRightProductEdit);
        base::Result<ProductStore> s = ProductStore::open(session, path, QStringLiteral("products"), QString());
        ASSERT_TRUE(s.ok()) << s.error().toStdString();
        store.emplace(std::move(s).value());
        store->setRights(&rights);
        db::Table &t = store->table();
        // Rows go straight into the table, past the store's own rules, which is how _C2 can carry
        // a cost that does not match its price. Deleting _D1 relies on the row just appended being
        // the current record.
        for (const Product &p : kProducts) {
            ASSERT_TRUE(t.appendValues({{"ID", p.id}, {"MAT_NO", p.code}, {"DESC1", p.desc1}, {"NPRICE", p.nprice},
                                        {"DISCOUNT_I", p.discountI}, {"MIN_PRICE", p.minPrice},
                                        {"DETAIL", p.detail}}));
            if (QByteArray(p.id) == "_D1") {
                ASSERT_TRUE(t.deleteRecord());
            }
        }
    }
    void TearDown() override { frame::resetGlobals(); }

    // Scans all records for the id and skips deleted ones, so a product that exists only as a
    // deleted record gives an empty value. It moves the table's current record, so callers must
    // not count on the position afterwards.
    db::Value field(const QString &id, const char *name)
    {
        db::Table &t = store->table();
        for (int r = 1; r <= t.recordCount(); ++r) {
            t.goTo(r);
            if (!t.isDeleted() && t.value(QStringLiteral("id")).toString().trimmed() == id)
                return t.value(QString::fromLatin1(name));
        }
        return {};
    }
    double number(const QString &id, const char *name) { return field(id, name).toDouble(); }

    // Members are destroyed in reverse order: the store first, then the rights it points to and
    // the session it was opened in, and the folder with the file last. Keep that order when adding
    // members.
    QTemporaryDir dir;
    QString path;
    db::DataSession session;
    frame::Globals rights;
    std::optional<ProductStore> store;
};

TEST(Composition, TextsAndQuantities)
{
    // The result fills the 10 quantity columns of a composition entry. 10.455 is a tie at the
    // second decimal and goes to 10.46.
    EXPECT_EQ(quantityText(Decimal::of("2")), QStringLiteral("      2.00"));
    EXPECT_EQ(quantityText(Decimal::of("10.455")), QStringLiteral("     10.46"));
    // Leading blanks are passed over and reading stops at the first character that cannot continue
    // the number, so "1.2.3" gives 1.2 at its second point. Text that starts with no number gives
    // 0.
    const std::pair<const char *, const char *> numbers[] = {
        {"3", "3"}, {" 2.5x", "2.5"}, {"abc", "0"}, {"", "0"}, {"-1.25", "-1.25"}, {"1.2.3", "1.2"}};
    for (const auto &[text, value] : numbers)
        EXPECT_EQ(leadingNumber(QString::fromUtf8(text)), Decimal::of(value)) << text;
    const QString blank(10, QLatin1Char(' '));
    // Five entries starting at columns 0, 20, 40, 60 and 80. The one at 20 has a quantity but no
    // id, the one at 60 is blank throughout, and so _C1 at 80 is not reached.
    const QList<CompositionEntry> entries = parseComposition(
        QStringLiteral("_A1             2.00") + blank + QStringLiteral("   9999.00_B1             1.00") + blank + blank
        + QStringLiteral("_C1             1.00"));
    ASSERT_EQ(entries.size(), 2);   // a blank id is skipped, a blank entry ends the list
    EXPECT_EQ(entries[0], (CompositionEntry{QStringLiteral("_A1"), QStringLiteral("      2.00")}));
    EXPECT_EQ(entries[1].id, QStringLiteral("_B1"));
    EXPECT_EQ(compositionText(entries), QStringLiteral("_A1             2.00_B1             1.00"));
}

TEST_F(ProductEditTest, ListPriceOverSeveralProductsGivesEachItsOwnCost)
{
    ASSERT_TRUE(store->setField({"_A1", "_B1", "_C1"}, QStringLiteral("nprice"), db::Value(200.0)).ok());
    // The cost becomes the new price times the product's own discount_i: 200 × 0.8 = 160, 200 ×
    // 0.5 = 100 and 200 × 0 = 0. _C2 is not selected and keeps price 0 and cost 7.
    const struct
    {
        const char *id;
        double price, cost;
    } cases[] = {{"_A1", 200, 160}, {"_B1", 200, 100}, {"_C1", 200, 0}, {"_C2", 0, 7}};
    for (const auto &c : cases) {
        EXPECT_DOUBLE_EQ(number(QString::fromLatin1(c.id), "nprice"), c.price) << c.id;
        EXPECT_DOUBLE_EQ(number(QString::fromLatin1(c.id), "min_price"), c.cost) << c.id;
    }
    // Changing the rate recomputes the cost as well, here from the price set above: 200 × 0.25 =
    // 50 for both products.
    ASSERT_TRUE(store->setField({"_A1", "_B1"}, QStringLiteral("discount_i"), db::Value(0.25)).ok());
    EXPECT_DOUBLE_EQ(number(QStringLiteral("_A1"), "min_price"), 50);
    EXPECT_DOUBLE_EQ(number(QStringLiteral("_B1"), "min_price"), 50);
    // A quote discount or a code changes nothing else.
    ASSERT_TRUE(store->setField({"_A1"}, QStringLiteral("discount"), db::Value(0.9)).ok());
    EXPECT_DOUBLE_EQ(number(QStringLiteral("_A1"), "min_price"), 50);
}

TEST_F(ProductEditTest, WriteToAVanishedProductRecreatesIt)
{
    // No record has this id. The write still succeeds and appends one that carries the id and the
    // written field.
    ASSERT_TRUE(store->setField({"_Z9"}, QStringLiteral("mf"), db::Value(QStringLiteral("東亞"))).ok());
    const ProductRow p = store->find(QStringLiteral("_Z9"));
    EXPECT_EQ(p.id, QStringLiteral("_Z9"));
    EXPECT_EQ(p.brand, QStringLiteral("東亞"));
}

TEST_F(ProductEditTest, TooWideNumberIsRefusedAndNothingChanges)
{
    // The refusal covers the whole selection: neither the first nor the second product may keep a
    // partly applied price.
    const base::Status s = store->setField({"_A1", "_B1"}, QStringLiteral("nprice"), db::Value(1e13));
    EXPECT_FALSE(s.ok());
    EXPECT_DOUBLE_EQ(number(QStringLiteral("_A1"), "nprice"), 10.40);
    EXPECT_DOUBLE_EQ(number(QStringLiteral("_B1"), "nprice"), 5.00);
}

TEST_F(ProductEditTest, CodeTest)
{
    const struct
    {
        // The id in own is the product being edited, whose own code does not count as taken. Blank
        // codes are free for everyone, the whole code must match ("B" does not hit "B1"), and case
        // matters, so "a1" is free although _A1 holds "A1".
        const char *code, *own;
        bool taken;
    } cases[] = {{"", "_A1", false}, {"   ", "_A1", false}, {"A1", "_A1", false}, {"B1", "_A1", true},
                 {"B", "_A1", false}, {"D1", "_A1", false} /* deleted */, {"a1", "_B1", false}};
    for (const auto &c : cases)
        EXPECT_EQ(store->codeTaken(QString::fromLatin1(c.code), QString::fromLatin1(c.own)), c.taken)
            << c.code << " " << c.own;
}

TEST_F(ProductEditTest, CompositionAndItsSumReachEverySelectedProduct)
{
    const QString text = QStringLiteral("_A1             2.00");
    // The sum is stored as passed and not worked out from the text, which would give 2 × 10.40 =
    // 20.80 rather than 21. The cost then follows the new price: 21 × 0.5 = 10.5 for _B1 and 21 ×
    // 1.0 = 21 for _C2.
    ASSERT_TRUE(store->setComposition({"_B1", "_C2"}, text, Decimal(21)).ok());
    for (const char *id : {"_B1", "_C2"}) {
        EXPECT_EQ(field(QString::fromLatin1(id), "detail").toString(), text) << id;
        EXPECT_DOUBLE_EQ(number(QString::fromLatin1(id), "nprice"), 21) << id;
    }
    EXPECT_DOUBLE_EQ(number(QStringLiteral("_B1"), "min_price"), 10.5);
    EXPECT_DOUBLE_EQ(number(QStringLiteral("_C2"), "min_price"), 21);
}

TEST_F(ProductEditTest, PriceUpdateSumsExactlyInIdOrderAndDropsMissingParts)
{
    base::Result<int> n = store->updatePricesFromCompositions();
    ASSERT_TRUE(n.ok()) << n.error().toStdString();
    // Counts the products that were changed. _A1 and _B1 have no composition and are left out, and
    // the second run below returns 0 because prices and texts already agree.
    EXPECT_EQ(n.value(), 2);
    EXPECT_DOUBLE_EQ(number(QStringLiteral("_C1"), "nprice"), 25.80);   // 2 × 10.40 + 5.00
    // _C2 comes after _C1 and takes its corrected price; the missing part is dropped.
    EXPECT_DOUBLE_EQ(number(QStringLiteral("_C2"), "nprice"), 25.80);
    EXPECT_EQ(field(QStringLiteral("_C2"), "detail").toString(), QStringLiteral("_C1             1.00"));
    EXPECT_DOUBLE_EQ(number(QStringLiteral("_C1"), "min_price"), 0);   // costs stay
    EXPECT_DOUBLE_EQ(number(QStringLiteral("_C2"), "min_price"), 7);
    base::Result<int> again = store->updatePricesFromCompositions();
    ASSERT_TRUE(again.ok());
    EXPECT_EQ(again.value(), 0);
}

TEST_F(ProductEditTest, PriceUpdateFailingHalfwayChangesNothing)
{
    int steps = 0;
    // The gate is asked at the steps of the transaction and a failure from it aborts the run. The
    // update has two products to correct, so failing the second step shows that the first one is
    // taken back too.
    store->setStepGate([&](const db::TransactionStep &) {
        return ++steps == 2 ? base::fail(QStringLiteral("磁碟已滿")) : base::ok();
    });
    EXPECT_FALSE(store->updatePricesFromCompositions().ok());
    EXPECT_DOUBLE_EQ(number(QStringLiteral("_C1"), "nprice"), 21.00);
    EXPECT_DOUBLE_EQ(number(QStringLiteral("_C2"), "nprice"), 0.00);
}

// The name becomes part of the test's name, so it must be unique and hold only letters, digits and
// underscores. Whether expected is a number or a text decides how the stored value is compared.
struct ReplaceCase
{
    const char *name;
    const char *field;
    QString text;
    db::Value expected;
};

class ProductReplaceTest : public ProductEditTest, public ::testing::WithParamInterface<ReplaceCase>
{
};

TEST_P(ProductReplaceTest, WritesTheValueUnchangedIntoEverySelectedProduct)
{
    const ReplaceCase &c = GetParam();
    ASSERT_TRUE(store->replaceField({"_A1", "_B1"}, QString::fromLatin1(c.field), c.text).ok());
    for (const char *id : {"_A1", "_B1"}) {
        // Numbers are compared as doubles. Texts are trimmed on the right only, because the field
        // is padded with blanks there, while leading blanks belong to the value and must survive.
        const db::Value v = field(QString::fromLatin1(id), c.field);
        if (c.expected.isNumber())
            EXPECT_DOUBLE_EQ(v.toDouble(), c.expected.toDouble()) << id;
        else
            EXPECT_EQ(db::rightTrimmed(v.toString()), c.expected.toString()) << id;
    }
    // With the price replaced by 12.5 a recomputed cost would be 12.5 × 0.8 = 10, so 8.32 shows
    // that replaceField leaves it alone, unlike setField.
    EXPECT_DOUBLE_EQ(number(QStringLiteral("_A1"), "min_price"), 8.32);   // no cost recomputed
    EXPECT_EQ(field(QStringLiteral("_C1"), "mat_no").toString().trimmed(), QStringLiteral("C1"));
}

// A text going into a numeric field is read by its leading number, so "12.5元" gives 12.5 and "abc"
// or an empty text gives 0. "SameCodeForAll" shows that replacing does not refuse a code shared by
// several products.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProductReplaceTest,
    ::testing::Values(ReplaceCase{"TextKeepsLeadingBlanks", "mf", QStringLiteral("  東亞  "), db::Value(QStringLiteral("  東亞"))},
                      ReplaceCase{"EmptyTextClears", "desc1", QString(), db::Value(QString())},
                      ReplaceCase{"SameCodeForAll", "mat_no", QStringLiteral("X9"), db::Value(QStringLiteral("X9"))},
                      ReplaceCase{"NumberFromText", "nprice", QStringLiteral("12.5元"), db::Value(12.5)},
                      ReplaceCase{"NoNumberIsZero", "nprice", QStringLiteral("abc"), db::Value(0.0)},
                      ReplaceCase{"EmptyNumberIsZero", "discount", QString(), db::Value(0.0)}),
    [](const ::testing::TestParamInfo<ReplaceCase> &i) { return std::string(i.param.name); });

TEST_F(ProductEditTest, EveryWriteNeedsTheEditRight)
{
    rights.userflag = 0;
    const QString message = frame::noRightMessage();
    EXPECT_EQ(store->setField({"_A1"}, QStringLiteral("nprice"), db::Value(1.0)).error(), message);
    EXPECT_EQ(store->setComposition({"_A1"}, QString(), Decimal()).error(), message);
    EXPECT_EQ(store->replaceField({"_A1"}, QStringLiteral("mf"), QString()).error(), message);
    EXPECT_EQ(store->updatePricesFromCompositions().error(), message);
    // The products table is no estimate file and would be refused for that reason too. Getting the
    // rights message shows that the right is checked first.
    EXPECT_EQ(store->copyIn(path).error(), message);
    EXPECT_DOUBLE_EQ(number(QStringLiteral("_A1"), "nprice"), 10.40);
}

// --- copy-in ------------------------------------------------------------------------------

class CopyInTest : public ProductEditTest
{
protected:
    struct Row
    {
        int type;
        QString desc;
        double price;
        const char *unit;
    };
    // Writes an estimate file with the given lines, each with a discount of 0.85. The session is
    // local, so it is gone before copyIn opens the file. EXPECT is used because the ASSERT macros
    // cannot return from a function that has a result.
    QString makeBom(const QList<Row> &rows)
    {
        const QString file = dir.filePath(QStringLiteral("Q1.BOM"));
        QString err;
        EXPECT_TRUE(db::DbfFile::create(file, catalog::Catalog::instance().table(QStringLiteral("bom"))->structure(),
                                        true, &err));
        db::DataSession s;
        db::Table *t = s.open(file, QStringLiteral("b"), &err);
        EXPECT_TRUE(t);
        for (const Row &r : rows)
            EXPECT_TRUE(t->appendValues({{"TYPE", r.type}, {"DESC", r.desc}, {"PRICE", r.price}, {"UNIT", r.unit},
                                         {"DISCOUNT", 0.85}}));
        return file;
    }
};

TEST_F(CopyInTest, AddsNewItemDescriptionsOnce)
{
    const QString longName = QStringLiteral("長") + QString(19, QChar(0x7DDA)) + QStringLiteral("尾");  // 42 bytes
    // Only two of these lines become products. The folder and the remark have types other than 1,
    // the tax line holds a formula, 螺絲 is already the name of _A1, and the second PVC line repeats
    // the first once outer blanks are ignored.
    const QString file = makeBom({{0, QStringLiteral("資料夾"), 0, ""},
                                  {1, QStringLiteral("  PVC線$二芯;2.0mm$100M  "), 12.5, "M"},
                                  {1, QStringLiteral("PVC線$二芯;2.0mm$100M"), 99, "M"},   // same description again
                                  {1, QStringLiteral("稅 <[1~2]*0.05>"), 1, ""},
                                  {2, QStringLiteral("備註"), 0, ""},
                                  {1, QStringLiteral("螺絲"), 3, "只"},   // a product holds it already
                                  {1, longName, 7, "只"}});
    base::Result<int> n = store->copyIn(file);
    ASSERT_TRUE(n.ok()) << n.error().toStdString();
    EXPECT_EQ(n.value(), 2);
    // Copied products are filed under kind 抄入 and sub-kind 未命名, which are the last two members of
    // the filter.
    const std::vector<ProductRow> rows = store->list(ProductFilter{{}, {}, {}, {}, {}, QStringLiteral("抄入"), QStringLiteral("未命名")});
    ASSERT_EQ(rows.size(), 2u);
    // The order of the two rows is not assumed; the PVC product is picked out by its name and the
    // other row must be the cut one.
    const ProductRow *pvc = rows[0].desc1 == QStringLiteral("PVC線") ? &rows[0] : &rows[1];
    const ProductRow *cut = pvc == &rows[0] ? &rows[1] : &rows[0];
    // The semicolon parts description from specification and "$" splits each of them in two, which
    // gives desc1, desc2, spec1 and spec2. The price is 12.5 and not 99 because the first of two
    // equal descriptions wins.
    EXPECT_EQ(pvc->desc2, QStringLiteral("二芯"));
    EXPECT_EQ(pvc->spec1, QStringLiteral("2.0mm"));
    EXPECT_EQ(pvc->spec2, QStringLiteral("100M"));
    EXPECT_DOUBLE_EQ(pvc->nprice, 12.5);
    EXPECT_DOUBLE_EQ(pvc->discount, 0.85);
    EXPECT_EQ(pvc->unit, QStringLiteral("M"));
    EXPECT_TRUE(pvc->code.isEmpty());
    EXPECT_DOUBLE_EQ(pvc->minPrice, 0);
    EXPECT_EQ(db::big5Len(cut->desc1), 40);
    EXPECT_EQ(cut->desc1, longName.left(20));   // cut at the width, no character split
    EXPECT_DOUBLE_EQ(number(pvc->id, "userinput"), 1);

    // A second run must find both products again, including the long name, which is stored in 40
    // bytes while the file still holds 42.
    base::Result<int> again = store->copyIn(file);
    ASSERT_TRUE(again.ok());
    EXPECT_EQ(again.value(), 0);
}

TEST_F(CopyInTest, AFileThatIsNoEstimateIsRefused)
{
    // A readable table with the wrong structure gets its own message. For a file that does not
    // exist, only the failure itself is checked.
    base::Result<int> n = store->copyIn(path);   // the products table itself
    ASSERT_FALSE(n.ok());
    EXPECT_EQ(n.error(), ProductStore::notAnEstimateFileMessage());
    EXPECT_FALSE(store->copyIn(dir.filePath(QStringLiteral("none.BOM"))).ok());
}

} // namespace
} // namespace estimating
