/*
 * Checks how the widths and decimals of the item template's fields are limited, read and applied.
 * One group runs the clamping functions over a table of cases. The other works on a real template
 * in a temporary folder: it reads the sizes as a list, changes entries by position and applies the
 * list together with an option number. The option goes to a callback that records it, so a test
 * can see both what was written to the template and whether the option was stored.
 */
#include "sales/fieldsettings.h"

#include "sales/tests/salesfixture.h"

#include "common/lookups.h"
#include "db/copy.h"
#include "db/dbffile.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

using sales::Clamped;

// The kind picks the clamping function, and width counts only for decimals, so the other cases
// leave it at 0. An empty status means that the value was within its range.
struct ClampCase
{
    const char *name;
    char kind;        // 'T' text width, 'N' number width, 'D' decimals
    int value;
    int width;        // for decimals
    int expected;
    const char16_t *status;
};

// googletest finds this through the type's namespace and prints the case name on a failure instead
// of the raw bytes of the struct.
void PrintTo(const ClampCase &c, std::ostream *os) { *os << c.name; }

class FieldClamps : public ::testing::TestWithParam<ClampCase>
{
};

TEST_P(FieldClamps, OutOfRangeTakesTheNearestLimitAndSaysTheRange)
{
    const ClampCase &c = GetParam();
    const Clamped r = c.kind == 'T'   ? sales::clampTextWidth(c.value)
                      : c.kind == 'N' ? sales::clampNumberWidth(c.value)
                                      : sales::clampDecimals(c.value, c.width);
    EXPECT_EQ(r.value, c.expected);
    EXPECT_EQ(r.status, QString::fromUtf16(c.status));
}

// The decimals cases fit an upper limit of the width less 2, kept between 0 and 9: width 5 allows
// 3, width 2 allows 0, and width 18 stops at 9.
INSTANTIATE_TEST_SUITE_P(
    Sales, FieldClamps,
    ::testing::Values(ClampCase{"text_300", 'T', 300, 0, 254, u"字數需介於 8 ~ 254 之間"},
                      ClampCase{"text_5", 'T', 5, 0, 8, u"字數需介於 8 ~ 254 之間"},
                      ClampCase{"text_80", 'T', 80, 0, 80, u""},
                      ClampCase{"number_0", 'N', 0, 0, 1, u"字數需介於 1 ~ 18 之間"},
                      ClampCase{"number_19", 'N', 19, 0, 18, u"字數需介於 1 ~ 18 之間"},
                      ClampCase{"number_18", 'N', 18, 0, 18, u""},
                      ClampCase{"decimals_width_2", 'D', 1, 2, 0, u"字數需介於 0 ~ 0 之間"},
                      ClampCase{"decimals_width_1", 'D', 1, 1, 0, u"字數需介於 0 ~ 0 之間"},
                      ClampCase{"decimals_width_5", 'D', 4, 5, 3, u"字數需介於 0 ~ 3 之間"},
                      ClampCase{"decimals_width_12", 'D', 9, 12, 9, u""},
                      ClampCase{"decimals_width_18", 'D', 10, 18, 9, u"字數需介於 0 ~ 9 之間"},
                      ClampCase{"decimals_below", 'D', -1, 12, 0, u"字數需介於 0 ~ 9 之間"}),
    [](const auto &info) { return std::string(info.param.name); });

class FieldSizes : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(data.ok);
        path = common::dataTableFile(data.folder.path(), QStringLiteral("bom"));
        ASSERT_FALSE(path.isEmpty());
    }
    // Uses EXPECT because an ASSERT can't be used in a function that returns a value. A failed
    // read gives an empty list, so check the size before indexing where that matters.
    QList<sales::FieldSize> read()
    {
        const auto sizes = sales::templateFieldSizes(path);
        EXPECT_TRUE(sizes.ok()) << (sizes.ok() ? std::string() : sizes.error().toStdString());
        return sizes.ok() ? sizes.value() : QList<sales::FieldSize>();
    }
    // Gives {0, 0} for a field that isn't in the file, which differs from the {1, 0} that
    // templateFieldSizes shows for a missing one.
    sales::FieldSize field(const QString &name)
    {
        QString err;
        const auto f = db::DbfFile::open(path, db::OpenMode::Shared, true, &err);
        const int i = f ? f->structure().indexOf(name) : -1;
        return i < 0 ? sales::FieldSize{0, 0} : sales::FieldSize{f->structure().field(i).width, f->structure().field(i).decimals};
    }
    QByteArray bytes()
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // The callback holds a pointer to the fixture and must not outlive it.
    std::function<base::Status(int)> recorder()
    {
        return [this](int t) {
            stored << t;
            return base::ok();
        };
    }

    salesTest::SalesFolder data;
    QString path;
    QList<int> stored;
};

TEST_F(FieldSizes, TheTemplateGivesTheBoxes)
{
    const QList<sales::FieldSize> sizes = read();
    // The order is fixed and the tests rely on it: they change entries 0 and 5 by position.
    ASSERT_EQ(sizes.size(), 8);
    EXPECT_EQ(sizes.at(0), (sales::FieldSize{80, 0}));    // DESC
    EXPECT_EQ(sizes.at(4), (sales::FieldSize{12, 4}));    // QTY
    EXPECT_EQ(sizes.at(5), (sales::FieldSize{14, 2}));    // PRICE
    EXPECT_EQ(sizes.at(7), (sales::FieldSize{8, 5}));     // DISCOUNT
}

TEST_F(FieldSizes, WithoutAChangeNothingIsRewrittenAndTheOptionStored)
{
    const QByteArray before = bytes();
    // The time of the last change is compared as well, as a rewrite with the same content would
    // leave the bytes equal.
    const QDateTime time = QFileInfo(path).lastModified();
    const base::Status s = sales::applyFieldSizes(path, read(), 2, recorder());
    ASSERT_TRUE(s.ok()) << s.error().toStdString();
    EXPECT_EQ(bytes(), before);
    EXPECT_EQ(QFileInfo(path).lastModified(), time);
    EXPECT_EQ(stored, QList<int>{2});
}

TEST_F(FieldSizes, OldPriceFollowsPriceAndOtherFieldsStay)
{
    QList<sales::FieldSize> sizes = read();
    // Only PRICE is set to {16, 3}; OPRICE must take the same size without being set, while COST
    // keeps {14, 2}.
    sizes[5] = {16, 3};
    sizes[0] = {120, 0};
    ASSERT_TRUE(sales::applyFieldSizes(path, sizes, 1, recorder()).ok());
    EXPECT_EQ(field(QStringLiteral("PRICE")), (sales::FieldSize{16, 3}));
    EXPECT_EQ(field(QStringLiteral("OPRICE")), (sales::FieldSize{16, 3}));
    EXPECT_EQ(field(QStringLiteral("DESC")), (sales::FieldSize{120, 0}));
    EXPECT_EQ(field(QStringLiteral("UNIT")), (sales::FieldSize{4, 0}));
    EXPECT_EQ(field(QStringLiteral("COST")), (sales::FieldSize{14, 2}));
    EXPECT_EQ(stored, QList<int>{1});
}

TEST_F(FieldSizes, ATemplateInUseIsRefusedAndNothingStored)
{
    // Holds the template open for the whole test, as another user would.
    db::DataSession other;
    QString err;
    ASSERT_NE(other.open(path, QStringLiteral("held"), &err), nullptr) << err.toStdString();
    const QByteArray before = bytes();
    QList<sales::FieldSize> sizes = read();
    // A real change is needed here: without one nothing would be rewritten and the option would be
    // stored.
    sizes[0] = {100, 0};
    const base::Status s = sales::applyFieldSizes(path, sizes, 2, recorder());
    ASSERT_FALSE(s.ok());
    EXPECT_EQ(s.error(), QStringLiteral("檔案有人使用中，無法更新!"));
    EXPECT_TRUE(stored.isEmpty());
    EXPECT_EQ(bytes(), before);
}

TEST_F(FieldSizes, AMissingFieldIsAddedWithTheWidthShown)
{
    QList<db::FieldDef> fields;
    {
        QString err;
        const auto f = db::DbfFile::open(path, db::OpenMode::Shared, true, &err);
        ASSERT_TRUE(f);
        for (const db::FieldDef &d : f->structure().userFields())
            if (d.name != QLatin1String("REMARK"))
                fields << d;
    }
    QString err;
    ASSERT_TRUE(db::rebuildTable(path, db::Structure(fields), &err)) << err.toStdString();
    const QList<sales::FieldSize> sizes = read();
    EXPECT_EQ(sizes.at(1), (sales::FieldSize{1, 0})) << "a missing field shows width 1";
    // Option 0 must not reach the callback, whereas the tests above expect 1 and 2 to be recorded.
    ASSERT_TRUE(sales::applyFieldSizes(path, sizes, 0, recorder()).ok());
    EXPECT_EQ(field(QStringLiteral("REMARK")), (sales::FieldSize{1, 0}));
    EXPECT_TRUE(stored.isEmpty()) << "no option chosen: nothing stored";
}

} // namespace
