/*
 * Pins the numbering rules for quotations on three levels: a format applied to a given list of
 * stored numbers, the code a company puts into its numbers, and the next number worked out from a
 * quotation table in a data folder. The first two are tables of values run through one test body
 * each, so a new rule is a new row. The StoredNumbers tests set the format in the system table,
 * add numbers and then ask for the next one. The last of them lets two helper processes draw
 * numbers from one folder and compares what both printed.
 */
#include "sales/quonumber.h"

#include "cases/tests/hubfixtures.h"
#include "common/lookups.h"
#include "db/table.h"

#include <QProcess>
#include <QSet>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// One numbering situation: a format built from format, day and code is shown the stored numbers
// and must then come up with expected.
struct FormatCase
{
    const char *what;
    // An empty format has to act as YYYMMDDmmm; the first two cases check both spellings on the
    // same day.
    const char16_t *format;
    const char16_t *code;
    std::vector<const char16_t *> stored;
    QDate day;
    const char16_t *expected;   // empty: the serial is used up
};

// GoogleTest prints a parameter through this operator; without it a failing case would show up as
// a dump of bytes.
std::ostream &operator<<(std::ostream &os, const FormatCase &c) { return os << c.what; }

class NumberFormats : public ::testing::TestWithParam<FormatCase>
{
};

TEST_P(NumberFormats, MakeTheNumberOfTheDay)
{
    const FormatCase &c = GetParam();
    sales::QuoNoFormat format(QString::fromUtf16(c.format), c.day, QString::fromUtf16(c.code));
    // Stored numbers have to be offered before number() is asked. Numbers of another length,
    // company or period are among them on purpose, since the format itself must leave them out.
    for (const char16_t *s : c.stored)
        format.consider(QStringView(s));
    const base::Result<QString> number = format.number();
    const QString expected = QString::fromUtf16(c.expected);
    if (expected.isEmpty()) {
        // The streamed text is evaluated only when the assertion fails, which here means a number
        // was made, so value() has something to show.
        ASSERT_FALSE(number.ok()) << number.value().toStdString();
        EXPECT_TRUE(number.error().contains(QStringLiteral("流水號已用完"))) << number.error().toStdString();
    } else {
        // ASSERT rather than EXPECT, because the next line reads value(), which needs a successful
        // result.
        ASSERT_TRUE(number.ok()) << number.error().toStdString();
        EXPECT_EQ(number.value(), expected);
    }
}

// Two days of one month: a month serial runs on between them while the day in the number changes.
// With 0940212-001 stored, the 20th gives 0940220-002. The year is 2005 - 1911 = 94, written 094.
const QDate kFeb12(2005, 2, 12);
const QDate kFeb20(2005, 2, 20);

// Capitals are date parts or the company code, small letters the serial, and the small letter sets
// the period counted. A serial whose period the number does not show stays as letters, as in
// 0212mmm. Serials count separately: with 094010305 and 094020102 stored, YYYMMyymm gives
// 094020403, as yy goes on from January's 03 and mm from February's 02. The largest is found in
// text order, where a blank sorts before digits, so 09402100 beats "09402 99". A one-digit serial
// at 9 has no successor and is refused.
INSTANTIATE_TEST_SUITE_P(
    Numbering, NumberFormats,
    ::testing::Values(
        FormatCase{"default_format_first_of_the_month", u"", u"", {}, kFeb12, u"0940212001"},
        FormatCase{"default_format_written_out", u"YYYMMDDmmm", u"", {u"0940111007"}, kFeb12, u"0940212001"},
        FormatCase{"dash_first_of_the_month", u"YYYMMDD-mmm", u"", {}, kFeb12, u"0940212-001"},
        FormatCase{"dash_month_serial_counts_other_days", u"YYYMMDD-mmm", u"", {u"0940212-001"}, kFeb20, u"0940220-002"},
        FormatCase{"day_serial_after_four", u"YYYMMDDddd", u"",
                   {u"0940212001", u"0940212002", u"0940212003", u"0940212004"}, kFeb12, u"0940212005"},
        FormatCase{"day_serial_restarts_next_day", u"YYYMMDDddd", u"",
                   {u"0940212001", u"0940212002", u"0940212003", u"0940212004"}, QDate(2005, 2, 13), u"0940213001"},
        FormatCase{"day_serial_without_day_stays_letters", u"YYYMMddd", u"", {u"09402001"}, kFeb12, u"09402ddd"},
        FormatCase{"month_serial_without_month_stays_letters", u"BBBBmmmm", u"", {}, kFeb12, u"2005mmmm"},
        FormatCase{"no_year_no_serial", u"MMDDmmm", u"", {u"0212001"}, kFeb12, u"0212mmm"},
        FormatCase{"company_a_own_series", u"CYYYMMmmm", u"A", {u"A09402003", u"BK09402007"}, kFeb12, u"A09402004"},
        FormatCase{"company_bk_own_series", u"CYYYMMmmm", u"BK", {u"A09402003", u"BK09402007"}, kFeb12, u"BK09402008"},
        FormatCase{"company_code_letters_are_text", u"CYYYyyy", u"MD", {u"MD094003", u"XD094009"}, kFeb12, u"MD094004"},
        FormatCase{"two_digit_roc_year_of_113", u"YYMMDDmmm", u"", {}, QDate(2024, 3, 5), u"130305001"},
        FormatCase{"four_digit_roc_year_zero_filled", u"YYYYMMmmm", u"", {u"009402004"}, kFeb12, u"009402005"},
        FormatCase{"year_serial_counts_every_month", u"YYYMMyyy", u"", {u"09401005", u"09312009"}, kFeb12, u"09402006"},
        FormatCase{"year_serial_fixes_only_common_era_year", u"BBBBYYYyyy", u"", {u"2005093007"}, kFeb12, u"2005094008"},
        FormatCase{"year_and_month_serials_each_their_own", u"YYYMMyymm", u"", {u"094010305", u"094020102"}, kFeb12,
                   u"094020403"},
        FormatCase{"other_length_not_counted", u"YYYMMDDmmm", u"", {u"09402120015", u"094021"}, kFeb12, u"0940212001"},
        FormatCase{"trailing_blanks_of_stored_ignored", u"YYYMMDD-mmm", u"", {u"0940212-005  "}, kFeb12, u"0940212-006"},
        FormatCase{"leading_blank_differs", u"YYYMMDD-mmm", u"", {u" 940212-005"}, kFeb12, u"0940212-001"},
        FormatCase{"underscore_matches_itself", u"YYY_yyy", u"", {u"094_005", u"094X009"}, kFeb12, u"094_006"},
        FormatCase{"percent_matches_itself", u"YYY%yyy", u"", {u"094A009", u"094%002"}, kFeb12, u"094%003"},
        FormatCase{"letters_apart_form_one_run", u"YY-MM-Ymmm", u"", {u"09-02-4003", u"09-01-4008"}, kFeb12,
                   u"09-02-4004"},
        FormatCase{"serial_apart_form_one_run", u"YYYMMm-mm", u"", {u"094020-12"}, kFeb12, u"094020-13"},
        FormatCase{"largest_in_text_order", u"YYYMMmmm", u"", {u"09402099", u"09402100", u"09402 99"}, kFeb12,
                   u"09402101"},
        FormatCase{"serial_used_up", u"YYYMMDDd", u"", {u"09402129"}, kFeb12, u""},
        FormatCase{"serial_at_last_free_value", u"YYYMMDDd", u"", {u"09402128"}, kFeb12, u"09402129"}),
    [](const ::testing::TestParamInfo<FormatCase> &info) { return std::string(info.param.what); });

// An alias and a row number with the company code they must lead to; the row counts only when the
// alias is empty after trimming.
struct CodeCase
{
    const char *what;
    const char16_t *alias;
    int row;
    const char16_t *expected;
};

class CompanyCodes : public ::testing::TestWithParam<CodeCase>
{
};

TEST_P(CompanyCodes, AliasElseRowNumber)
{
    const CodeCase &c = GetParam();
    EXPECT_EQ(sales::companyCode(QString::fromUtf16(c.alias), c.row), QString::fromUtf16(c.expected));
}

// Two blanks are no alias, so row 99 gives 99. Row numbers are filled to two digits, 1 becoming
// 01, but never cut: 123 stays 123.
INSTANTIATE_TEST_SUITE_P(
    Numbering, CompanyCodes,
    ::testing::Values(CodeCase{"alias", u"TP", 3, u"TP"}, CodeCase{"alias_without_blanks", u" A ", 3, u"A"},
                      CodeCase{"first_row", u"", 1, u"01"}, CodeCase{"row_99", u"  ", 99, u"99"},
                      CodeCase{"row_beyond_99_keeps_its_digits", u"", 123, u"123"}),
    [](const ::testing::TestParamInfo<CodeCase> &info) { return std::string(info.param.what); });

// A data folder whose quotation table the tests fill, with the settings row's format set.
class StoredNumbers : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.ok);
        QString err;
        // The system table has to exist in the folder before setFormat can store a format in it.
        ASSERT_TRUE(catalog::writeTable(*catalog::Catalog::instance().table(QStringLiteral("system")), folder.path(), &err))
            << err.toStdString();
        common::setLookupDataFolder(folder.path());
    }
    // The lookup folder is set through a free function and not held by the fixture, so it is
    // cleared here to keep this test's folder from reaching later tests.
    void TearDown() override { common::setLookupDataFolder(QString()); }
    // Writes the format into the first row of the system table, so that row must exist. A failed
    // ASSERT here leaves only this helper, not the test that called it.
    void setFormat(const QString &fmt)
    {
        db::Table &system = folder.table(QStringLiteral("system"));
        ASSERT_TRUE(system.goTop());
        ASSERT_TRUE(system.setValue(QStringLiteral("quo_no_fmt"), db::Value(fmt)));
    }
    // Adds a quotation with a fresh id and returns its record number, which the delete test passes
    // to goTo.
    int addNumber(const QString &no)
    {
        return folder.add(QStringLiteral("quotation"), {{QStringLiteral("quo_id"), common::newId()},
                                                        {QStringLiteral("quo_no"), no}});
    }
    hubTest::DataFolder folder;
};

TEST_F(StoredNumbers, DeletedRowsDoNotCountAndTheNumberComesAgain)
{
    setFormat(QStringLiteral("YYYMMDD-mmm"));
    addNumber(QStringLiteral("0940212-001"));
    const int last = addNumber(QStringLiteral("0940212-002"));
    db::Table &t = folder.table(QStringLiteral("quotation"));
    // Both stored numbers are of the 12th, yet they count on the 20th because mmm is a month
    // serial: 002 is followed by 003.
    auto next = sales::get_next_quo_no(folder.session, kFeb20);
    ASSERT_TRUE(next.ok()) << next.error().toStdString();
    EXPECT_EQ(next.value(), QStringLiteral("0940220-003"));
    // With 002 deleted the highest remaining number is 001, so 002 is given out again.
    ASSERT_TRUE(t.goTo(last));
    ASSERT_TRUE(t.deleteRecord());
    next = sales::get_next_quo_no(folder.session, kFeb20);
    ASSERT_TRUE(next.ok()) << next.error().toStdString();
    EXPECT_EQ(next.value(), QStringLiteral("0940220-002"));
}

TEST_F(StoredNumbers, EmptySettingIsTheDefaultFormat)
{
    // The empty setting must behave as YYYMMDDmmm: 0940201004 from the 1st is followed by
    // 0940212005 on the 12th.
    setFormat(QString());
    addNumber(QStringLiteral("0940201004"));
    folder.table(QStringLiteral("quotation"));
    const auto next = sales::get_next_quo_no(folder.session, kFeb12);
    ASSERT_TRUE(next.ok()) << next.error().toStdString();
    EXPECT_EQ(next.value(), QStringLiteral("0940212005"));
}

TEST_F(StoredNumbers, CompanyCodeInPlaceAndCallersTableKept)
{
    // The company code stands between month and serial, so 0940201009 reads as 09402, 01, 009.
    // Each code has its own series: TP goes from 007 to 008, 01 from 009 to 010.
    setFormat(QStringLiteral("YYYMMCmmm"));
    addNumber(QStringLiteral("09402TP007"));
    addNumber(QStringLiteral("0940201009"));
    db::Table &customer = folder.table(QStringLiteral("customer"));
    folder.add(QStringLiteral("customer"), {{QStringLiteral("cust_id"), common::newId()}});
    const int at = folder.add(QStringLiteral("customer"), {{QStringLiteral("cust_id"), common::newId()}});
    // Makes customer the current table, standing on its second row, so that the last two checks
    // can show that taking a number moves neither the selection nor the row.
    folder.session.select(&customer);
    const auto tp = sales::get_next_quo_no(folder.session, kFeb12, QStringLiteral("TP"));
    const auto row1 = sales::get_next_quo_no(folder.session, kFeb12, QStringLiteral("01"));
    ASSERT_TRUE(tp.ok() && row1.ok());
    EXPECT_EQ(tp.value(), QStringLiteral("09402TP008"));
    EXPECT_EQ(row1.value(), QStringLiteral("0940201010"));
    EXPECT_EQ(folder.session.current(), &customer);
    EXPECT_EQ(customer.recno(), at);
}

TEST_F(StoredNumbers, WithoutTheTableOpenItFails)
{
    // This session has opened nothing, so the quotation table is missing from it although the
    // fixture's folder exists. The call has to report that as a failed result.
    db::DataSession other;
    EXPECT_FALSE(sales::get_next_quo_no(other, kFeb12).ok());
}

// Two stations taking numbers of one day at the same time each get numbers of their own.
TEST_F(StoredNumbers, TwoProcessesTakeDistinctNumbers)
{
    // Four serial digits leave room for the 120 numbers that both helpers take together.
    setFormat(QStringLiteral("YYYMMDDmmmm"));
    const int count = 60;
    std::vector<std::unique_ptr<QProcess>> helpers;
    for (int i = 0; i < 2; ++i) {
        auto p = std::make_unique<QProcess>();
        p->start(QStringLiteral(RE50_SALES_HELPER),
                 {QStringLiteral("number"), folder.path(), QString::number(count), QStringLiteral("2005-02-12")});
        helpers.push_back(std::move(p));
    }
    // Both helpers must have reported ready, each within 30 seconds, before either is told to go.
    // Otherwise the first could be finished while the second is still starting.
    for (auto &p : helpers)
        ASSERT_TRUE(p->waitForReadyRead(30000) && p->readLine().trimmed() == "ready");
    for (auto &p : helpers)
        p->write("go\n");
    QStringList lines;
    for (auto &p : helpers) {
        ASSERT_TRUE(p->waitForFinished(120000));
        EXPECT_EQ(p->exitCode(), 0);
        // Output is gathered from both helpers before it is judged, since a duplicate shows only
        // when the two lists are put together.
        lines += QString::fromUtf8(p->readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    }
    QSet<QString> numbers;
    QStringList refused;
    for (const QString &line : lines) {
        if (line.startsWith(u"number "))
            numbers.insert(line.mid(7));
        else
            refused << line;
    }
    EXPECT_TRUE(refused.isEmpty()) << refused.join(u'\n').toStdString();
    // The set drops duplicates, so 2 * 60 = 120 entries mean that no number was given twice.
    // Finding 0120 among them shows that both helpers drew from one series.
    EXPECT_EQ(numbers.size(), 2 * count);
    EXPECT_TRUE(numbers.contains(QStringLiteral("09402120120")));
}

} // namespace
