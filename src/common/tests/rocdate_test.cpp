#include "common/rocdate.h"

#include "db/big5.h"

#include <gtest/gtest.h>

using namespace common;

namespace {
QString u(const char *utf8) { return QString::fromUtf8(utf8); }
const QDate kNone;
} // namespace

TEST(RocDate, WrittenForms)
{
    struct { QDate d; const char *slash; const char *words; const char *fixed; const char *west; } cases[] = {
        {QDate(2019, 2, 15), "108/02/15", "108年2月15日", " 108年 2月15日", "2019.2.15"},
        {QDate(2010, 11, 23), "099/11/23", "99年11月23日", "  99年11月23日", "2010.11.23"},
        {QDate(1912, 1, 1), "001/01/01", "1年1月1日", "   1年 1月 1日", "1912.1.1"},
        {QDate(2021, 3, 5), "110/03/05", "110年3月5日", " 110年 3月 5日", "2021.3.5"},
        {QDate(2910, 12, 31), "999/12/31", "999年12月31日", " 999年12月31日", "2910.12.31"},
        {kNone, "", "", "   年  月  日", ""},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(dtoc9(c.d), u(c.slash)) << c.slash;
        EXPECT_EQ(cdate(c.d), u(c.words)) << c.slash;
        EXPECT_EQ(cdate(c.d, true), u(c.fixed)) << c.slash;
        EXPECT_EQ(edate(c.d), u(c.west)) << c.slash;
    }
    EXPECT_EQ(db::big5Len(cdate(QDate(2019, 2, 15), true)), 14);
    EXPECT_EQ(db::big5Len(cdate(kNone, true)), 13);
    // No slash form outside ROC years 1 to 999.
    EXPECT_EQ(dtoc9(QDate(1911, 12, 31)), u(""));
    EXPECT_EQ(dtoc9(QDate(2911, 1, 1)), u(""));
}

TEST(RocDate, ReadForms)
{
    struct { const char *in; bool compact; QDate want; } cases[] = {
        {"108/02/15", false, QDate(2019, 2, 15)},
        {"099/11/23", false, QDate(2010, 11, 23)},
        {"108-2-15 ", false, QDate(2019, 2, 5)},      // parts read where they stand
        {" 99/ 1/ 5", false, QDate(2010, 1, 5)},
        {"108/13/01", false, kNone},                  // no such day
        {"108/02/30", false, kNone},
        {"         ", false, kNone},
        {"", false, kNone},
        {"108年02月15", false, kNone},                // the byte positions hold no month
        {"1080215", true, QDate(2019, 2, 15)},
        {"0991123", true, QDate(2010, 11, 23)},
        {"1090229", true, QDate(2020, 2, 29)},
        {"1080229", true, kNone},
        {"       ", true, kNone},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.compact ? ctod7(u(c.in)) : ctod9(u(c.in)), c.want) << c.in;
    for (QDate d = QDate(2019, 12, 25); d < QDate(2020, 3, 5); d = d.addDays(1))
        EXPECT_EQ(ctod9(dtoc9(d)), d);
}

TEST(RocDate, AddMonth)
{
    struct { QDate d; int n; QDate want; } cases[] = {
        {QDate(2019, 1, 31), 1, QDate(2019, 2, 28)},
        {QDate(2020, 1, 31), 1, QDate(2020, 2, 29)},
        {QDate(2019, 3, 31), -1, QDate(2019, 2, 28)},
        {QDate(2019, 8, 31), 6, QDate(2020, 2, 29)},
        {QDate(2019, 1, 15), -1, QDate(2018, 12, 15)},
        {QDate(2019, 12, 15), 1, QDate(2020, 1, 15)},
        {QDate(2019, 5, 31), 0, QDate(2019, 5, 31)},
        {QDate(2019, 5, 31), -12, QDate(2018, 5, 31)},
        {QDate(2019, 5, 31), -17, QDate(2017, 12, 31)},
        {QDate(2000, 2, 29), 12, QDate(2001, 2, 28)},
        {QDate(2000, 2, 29), 48, QDate(2004, 2, 29)},
        {QDate(1900, 1, 29), 1, QDate(1900, 2, 28)},   // 1900 is no leap year
        {QDate(2019, 10, 31), 1, QDate(2019, 11, 30)},
        {kNone, 3, kNone},
    };
    for (const auto &c : cases)
        EXPECT_EQ(AddMonth(c.d, c.n), c.want) << c.d.toString(Qt::ISODate).toStdString() << " " << c.n;
    // Period ends as callers form them.
    EXPECT_EQ(AddMonth(QDate(2019, 2, 1), 1).addDays(-1), QDate(2019, 2, 28));
    EXPECT_EQ(AddMonth(QDate(2019, 3, 1), 12).addDays(-1), QDate(2020, 2, 29));
}

TEST(RocDate, MonsAndRange)
{
    EXPECT_EQ(Mons(QDate(2019, 2, 15)), 24230);
    EXPECT_EQ(Mons(kNone), 0);
    EXPECT_EQ(Mons(QDate(2019, 12, 31)) + 1, Mons(QDate(2020, 1, 1)));
    EXPECT_EQ(TrDateRange(108, 1, 108, 12), u("108/1～108/12"));
    EXPECT_EQ(TrDateRange(2019, 10, 2020, 3), u("2019/10～2020/3"));
}

TEST(RocDate, DispatchDates)
{
    const QList<QDate> rows = {QDate(2019, 3, 20), QDate(2019, 2, 25), QDate(2019, 3, 10)};
    EXPECT_EQ(GetDateTw(rows), u("108/02/25\r\n108/03/10\r\n108/03/20"));
    EXPECT_EQ(GetDateTw({QDate(2019, 3, 1), kNone}), u("\r\n108/03/01"));
    EXPECT_EQ(GetDateTw({}), u(""));

    struct { QList<QDate> rows; QDate from; QDate to; QDate want; } cases[] = {
        {rows, QDate(2019, 3, 1), QDate(2019, 3, 31), QDate(2019, 3, 10)},
        {rows, QDate(2019, 3, 10), QDate(2019, 3, 10), QDate(2019, 3, 10)},  // bounds included
        {rows, QDate(2019, 3, 11), kNone, QDate(2019, 3, 20)},
        {rows, kNone, QDate(2019, 3, 1), QDate(2019, 2, 25)},
        {rows, kNone, kNone, QDate(2019, 2, 25)},
        {rows, QDate(2019, 4, 1), kNone, kNone},
        {{kNone}, kNone, kNone, kNone},
        {{QDate(2019, 3, 5), kNone}, QDate(2019, 3, 1), kNone, QDate(2019, 3, 5)},
        {{QDate(2019, 3, 5), kNone}, kNone, QDate(2019, 3, 31), kNone},
        {{}, kNone, kNone, kNone},
    };
    for (const auto &c : cases)
        EXPECT_EQ(GetDateTw1(c.rows, c.from, c.to), c.want)
            << c.from.toString(Qt::ISODate).toStdString() << ".." << c.to.toString(Qt::ISODate).toStdString();
}
