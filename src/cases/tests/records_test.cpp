#include "cases/records.h"

#include "recordfixtures.h"

#include <gtest/gtest.h>

using namespace cases;
using casesTest::addRow;
using casesTest::catalogCursor;

TEST(RecordBits, SingleBits)
{
    struct Case { qint64 flags; int bit; bool set; qint64 withOn; qint64 withOff; };
    const Case cases[] = {
        {0, 0, false, 1, 0},
        {0b110, 1, true, 0b110, 0b100},
        {0b110, 3, false, 0b1110, 0b110},
        {qint64(1) << 62, 62, true, qint64(1) << 62, 0},
        {5, -1, false, 5, 5},   // outside: never set, never changed
        {5, 63, false, 5, 5},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(hasBit(c.flags, c.bit), c.set) << c.flags << " bit " << c.bit;
        EXPECT_EQ(withBit(c.flags, c.bit, true), c.withOn) << c.flags << " bit " << c.bit;
        EXPECT_EQ(withBit(c.flags, c.bit, false), c.withOff) << c.flags << " bit " << c.bit;
    }
    EXPECT_EQ(bitsOf({1, 7, 8, -3, 70}), (1 << 1) | (1 << 7) | (1 << 8));
    EXPECT_EQ(bitList(bitsOf({21, 0, 9})), QList<int>({0, 9, 21}));
}

TEST(RecordBits, PlannedMonths)
{
    struct Case { qint64 flags; QList<int> months; };
    const Case cases[] = {
        {0, {}},
        {0b1, {}},                          // bit 0 is no month
        {(1 << 1) | (1 << 12), {1, 12}},
        {(1 << 13) | (1 << 6), {6}},        // bit 13 is no month
        {0x1FFE, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(plannedMonths(c.flags), c.months) << c.flags;
        for (int m = 0; m <= 13; ++m)
            EXPECT_EQ(isMonthPlanned(c.flags, m), c.months.contains(m)) << c.flags << " month " << m;
    }
    EXPECT_EQ(monthFlags({3, 0, 13, 12}), (1 << 3) | (1 << 12));
    EXPECT_EQ(withMonth(0, 0, true), 0);
    EXPECT_EQ(withMonth(0, 13, true), 0);
    EXPECT_EQ(withMonth(1 << 5, 5, false), 0);
}

TEST(RecordBits, FieldBitsWriteOnlyTheirBit)
{
    db::DataSession s;
    db::Table *c = catalogCursor(s, "customer");
    ASSERT_TRUE(c);
    ASSERT_TRUE(addRow(*c, {{QStringLiteral("CHK_FLAG2"), db::Value(0b1000010)}}));
    ASSERT_TRUE(setFieldBit(*c, QStringLiteral("chk_flag2"), 3, true));
    EXPECT_EQ(fieldInt(*c, QStringLiteral("CHK_FLAG2")), 0b1001010);
    ASSERT_TRUE(setFieldBit(*c, QStringLiteral("CHK_FLAG2"), 6, false));
    EXPECT_EQ(fieldInt(*c, QStringLiteral("CHK_FLAG2")), 0b0001010);
    EXPECT_TRUE(fieldBit(*c, QStringLiteral("CHK_FLAG2"), 1));
    EXPECT_FALSE(fieldBit(*c, QStringLiteral("CHK_FLAG2"), 6));
    EXPECT_EQ(fieldInt(*c, QStringLiteral("CHK_FLAG1")), 0);
    EXPECT_FALSE(setFieldBit(*c, QStringLiteral("NO_FIELD"), 1, true));
}

TEST(RecordBits, OfferedTypeBits)
{
    QList<int> types;
    for (const TypeBit &b : offeredTypeBits())
        types.append(b.type);
    EXPECT_EQ(types, QList<int>({1, 7, 8, 9, 10, 11, 15, 16, 21}));
    EXPECT_EQ(offeredTypeBits().at(0).caption, QStringLiteral("斷路器"));
    EXPECT_EQ(offeredTypeBits().at(8).caption, QStringLiteral("交流耐壓"));
}

TEST(RecordCodes, Words)
{
    struct Case { const char *table; const char *field; int code; const char *word; };
    const Case cases[] = {
        {"customer", "chk_cycle", 1, "月巡一次"},
        {"customer", "chk_cycle", 8, "每年一次"},
        {"customer", "FCHK_CYCLE", 4, "兩月一次"},
        {"customer", "chk_cycle", 9, ""},       // the blank ninth choice
        {"customer", "chk_cycle", 0, ""},
        {"customer", "chk_cycle", 10, ""},
        {"customer", "e_type", 3, "低壓(非生產性質)"},
        {"customer", "calc_type", 4, "三段式電價"},
        {"projects", "cut_power", 2, "不停電"},
        {"projects", "fill_type", 6, "10秒同值"},
        {"projects", "i_rpt_type", 1, "檢測報表 "},
        {"projects", "prt_s_t_tp", 2, "公司章"},
        {"projects", "test_type", 2, "竣工檢驗"},
        {"projects", "real_test", 2, "送報表"},
        {"projects", "no_field", 1, ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(codeWord(QLatin1String(c.table), QLatin1String(c.field), c.code), QString::fromUtf8(c.word))
            << c.table << "." << c.field << " " << c.code;
    EXPECT_EQ(codeWords(QStringLiteral("customer"), QStringLiteral("chk_cycle")).size(), 9);
}

TEST(RecordRows, StoredWalkSkipsDeletedRowsAndKeepsPosition)
{
    db::DataSession s;
    db::Table *c = catalogCursor(s, "customer");
    ASSERT_TRUE(c);
    addRow(*c, {{QStringLiteral("CUST_NO"), db::Value("1")}});
    addRow(*c, {{QStringLiteral("CUST_NO"), db::Value("2")}}, true);
    const int third = addRow(*c, {{QStringLiteral("CUST_NO"), db::Value("3")}});
    ASSERT_TRUE(c->goTo(third));
    QStringList seen;
    ASSERT_TRUE(forEachStoredRecord(*c, [&](const QByteArray &raw) {
        seen.append(storedValue(*c, raw, QStringLiteral("cust_no")).toString().trimmed());
        return true;
    }));
    EXPECT_EQ(seen, QStringList({QStringLiteral("1"), QStringLiteral("3")}));
    EXPECT_EQ(c->recno(), third);
    EXPECT_TRUE(storedValue(*c, c->rawRecord(), QStringLiteral("NO_FIELD")).isNull());
}

TEST(RecordRows, ValuesByName)
{
    RowValues v = {{QStringLiteral("TEMP"), db::Value(20)}};
    setValueOf(v, QStringLiteral("temp"), db::Value(21));
    setValueOf(v, QStringLiteral("wet"), db::Value(60));
    EXPECT_EQ(v.size(), 2);
    EXPECT_EQ(valueOf(v, QStringLiteral("Temp")).toDouble(), 21);
    EXPECT_EQ(v.at(1).first, QStringLiteral("WET"));
    EXPECT_TRUE(valueOf(v, QStringLiteral("none")).isNull());
    EXPECT_TRUE(sameValue(db::Value("ab  "), db::Value("ab")));
    EXPECT_FALSE(sameValue(db::Value(" ab"), db::Value("ab")));
    EXPECT_FALSE(sameValue(db::Value(1), db::Value(2)));
}

TEST(RecordCatalogue, FieldsHoldWhatTheRulesWrite)
{
    struct Room { const char *table; const char *field; const char *fromTable; const char *from; int bytes; };
    const Room rooms[] = {
        // copy rules and lookups: the target is never narrower than its source
        {"customer", "PLACE", "customer", "CUSTOMER", 0},
        {"customer", "U_ADDRESS", "customer", "ADDRESS", 0},
        {"customer", "TEL_3", "customer", "TEL_1", 0},
        {"customer", "TEL_4", "customer", "TEL_2", 0},
        {"customer", "FAX2", "customer", "FAX", 0},
        {"customer", "T_TM_ADDR", "staffs", "ADDRESS", 0},
        {"customer", "STAFFS_ID", "staffs", "STAFFS_ID", 0},
        {"customer", "P_NO2", "tb_co", "P_NO2", 0},
        {"projects", "TEMP_OLD", "projects", "TEMP", 1},   // room for the sign of temp - 1
        // defaults and numbers
        {"customer", "CUSTOMER", nullptr, nullptr, 6},     // 未命名
        {"customer", "P_NO", nullptr, nullptr, 22},        // 經能電技中字第000000號
        {"projects", "PRJ_NO", nullptr, nullptr, 10},      // nine characters, ten past serial 9999
    };
    const catalog::Catalog &cat = catalog::Catalog::instance();
    for (const Room &r : rooms) {
        const catalog::FieldSpec *f = cat.table(QLatin1String(r.table))->field(QLatin1String(r.field));
        ASSERT_TRUE(f) << r.field;
        int need = r.bytes;
        if (r.from) {
            const catalog::FieldSpec *src = cat.table(QLatin1String(r.fromTable))->field(QLatin1String(r.from));
            ASSERT_TRUE(src) << r.from;
            need += src->def.width;
        }
        EXPECT_GE(f->def.width, need) << r.table << "." << r.field;
    }
}
