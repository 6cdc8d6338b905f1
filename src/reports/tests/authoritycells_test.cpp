/*
 * Checks, table by table, the text that the report cell helpers make from numbers, grades, times
 * and ratio strings. One table pairs a call with its expected text; the other gives a ratio string
 * and the four figures expected from it. Each row becomes a test named after it.
 */
#include "reports/authoritycells.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace reports;

struct CellCase
{
    const char *name;
    // A callable rather than a finished text, so the helper runs inside the test and not while the
    // static table is being built.
    std::function<QString()> make;
    const char *expected;
};

// GoogleTest finds this by argument lookup, so it must stay in the namespace of CellCase. Without
// it a failure would show the raw bytes of the struct.
void PrintTo(const CellCase &c, std::ostream *os) { *os << c.name; }

class CellFormat : public ::testing::TestWithParam<CellCase>
{
};

TEST_P(CellFormat, Text)
{
    EXPECT_EQ(GetParam().make().toStdString(), std::string(GetParam().expected));
}

// d() rounds and drops trailing zeros (-2.125 gives -2.13), while w() keeps them, pads to the
// width and never cuts a number that is too wide. z() empties zero and words but keeps padding;
// neg0() then turns a negative into 0 and leaves empty as empty. avg() leaves zeros out: {2, 0, 4}
// is 6 / 2 = 3. rating() goes over to kilo for 11400 but not for 630.
const CellCase kCells[] = {
    {"d_drops_zeros", [] { return cells::d(1.50, 2); }, "1.5"},
    {"d_drops_point", [] { return cells::d(100.00, 2); }, "100"},
    {"d_zero", [] { return cells::d(0, 3); }, "0"},
    {"d_negative", [] { return cells::d(-2.125, 2); }, "-2.13"},
    {"w_zero_kept", [] { return cells::w(0, 10, 2); }, "      0.00"},
    {"w_negative", [] { return cells::w(-1.5, 10, 2); }, "     -1.50"},
    {"w_too_wide_in_full", [] { return cells::w(123456789.5, 10, 2); }, "123456789.50"},
    {"l_no_blanks", [] { return cells::l(3.14159, 2); }, "3.14"},
    {"l_too_wide_in_full", [] { return cells::l(1234567890123.0, 2); }, "1234567890123.00"},
    {"z_of_zero_width", [] { return cells::z(cells::w(0, 10, 2)); }, ""},
    {"z_of_blank", [] { return cells::z(QString()); }, ""},
    {"z_of_word", [] { return cells::z(QStringLiteral("SP")); }, ""},
    {"z_keeps_blanks", [] { return cells::z(cells::w(2, 8, 2)); }, "    2.00"},
    {"z_negative_kept", [] { return cells::z(QStringLiteral("-0.5")); }, "-0.5"},
    {"neg0_negative", [] { return cells::neg0(cells::z(cells::d(-3.2, 2))); }, "0"},
    {"neg0_zero_empty", [] { return cells::neg0(cells::z(cells::d(0, 2))); }, ""},
    {"neg0_positive", [] { return cells::neg0(QStringLiteral("12.5")); }, "12.5"},
    {"relay_zero", [] { return cells::relay(0, 3); }, ""},
    {"relay_negative", [] { return cells::relay(-1, 3); }, "0"},
    {"relay_value", [] { return cells::relay(1.23456, 3); }, "1.235"},
    {"rating_kilo", [] { return cells::rating(11400, QStringLiteral("V")); }, "11.4KV"},
    {"rating_small", [] { return cells::rating(630, QStringLiteral("A")); }, "630A"},
    {"rating_zero", [] { return cells::rating(0, QStringLiteral("V")); }, ""},
    {"grade_stored", [] { return cells::grade(QStringLiteral("B"), false); }, "B"},
    {"grade_good", [] { return cells::grade(QStringLiteral("B"), true); }, "G"},
    {"grade_blank_stays", [] { return cells::grade(QStringLiteral(" "), true); }, ""},
    {"avg_skips_zero", [] { return cells::d(cells::avg({2, 0, 4}), 2); }, "3"},
    {"avg_all_zero", [] { return cells::d(cells::avg({0, 0}), 2); }, "0"},
    {"times_mask", [] { return cells::relayTimes(QStringLiteral("12345678"), false); }, "1234。-5678。-    。-    。"},
    {"times_blank", [] { return cells::relayTimes(QStringLiteral("1234"), true); }, "    。-    。-    。-    。"},
    {"minutes_seconds", [] { return cells::minutesSeconds(9, 5); }, " 9:05"},
    {"minutes_wide", [] { return cells::minutesSeconds(125, 30); }, "125:30"},
};

// Row names become test names, so they must be unique and use just letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Cells, CellFormat, ::testing::ValuesIn(kCells),
                         [](const ::testing::TestParamInfo<CellCase> &info) { return std::string(info.param.name); });

struct RatioCase
{
    const char *name;
    const char *text;
    // Expected figures in the order of the returned list, c19 at index 0 to c22 at index 3.
    const char *c19, *c20, *c21, *c22;
};

class RatioFigures : public ::testing::TestWithParam<RatioCase>
{
};

TEST_P(RatioFigures, FourCells)
{
    const RatioCase &c = GetParam();
    const QList<QString> got = cells::ratioFigures(QString::fromUtf8(c.text));
    // Stops here on a wrong size, since at() must not be called with an index out of range.
    ASSERT_EQ(got.size(), 4);
    EXPECT_EQ(got.at(0).toStdString(), c.c19);
    EXPECT_EQ(got.at(1).toStdString(), c.c20);
    EXPECT_EQ(got.at(2).toStdString(), c.c21);
    EXPECT_EQ(got.at(3).toStdString(), c.c22);
}

// Voltages fill c19 and c21 in kilovolts: 11400 becomes 11.4, 110 becomes 0.11, and 22.8KV stays
// 22.8. Currents fill c20 and c22: 200/5A gives 40 and 1, while the range 100-200/5A gives 100 / 5
// = 20 and 200 / 5 = 40. A zero base leaves c20 empty instead of dividing.
const RatioCase kRatios[] = {
    {"volts", "11400/110V", "11.4", "", "0.11", ""},
    {"kilovolts", "22.8KV/110V", "22.8", "", "0.11", ""},
    {"lower_case_kv", "22.8kv/110V", "22.8", "", "0.11", ""},
    {"amperes", "200/5A", "", "40", "", "1"},
    {"amperes_range", "100-200/5A", "", "20", "", "40"},
    {"no_base", "200/0A", "", "", "", "1"},
    {"amperes_without_slash", "200A", "", "", "", ""},
    {"blank", "", "", "", "", ""},
};

INSTANTIATE_TEST_SUITE_P(Ratios, RatioFigures, ::testing::ValuesIn(kRatios),
                         [](const ::testing::TestParamInfo<RatioCase> &info) { return std::string(info.param.name); });

} // namespace
