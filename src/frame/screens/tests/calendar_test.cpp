#include "frame/screens/calendar.h"

#include <QComboBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using frame::Calendar;

struct MonthCase
{
    int rocYear, month;
    int firstButton; // 1-based button of day 1
    int days;
};

// Test lists show the case by what tells it apart.
void PrintTo(const MonthCase &c, std::ostream *os)
{
    *os << c.rocYear << '_' << c.month;
}

class CalendarMonthTest : public ::testing::TestWithParam<MonthCase>
{};

TEST_P(CalendarMonthTest, DaysStartUnderTheirWeekdayAndEndAfterTheMonth)
{
    const MonthCase c = GetParam();
    const QList<frame::CalendarDay> grid = frame::calendarDays(c.rocYear, c.month, QDate());
    ASSERT_EQ(grid.size(), 42);
    for (int i = 0; i < 42; ++i) {
        const int day = i + 2 - c.firstButton;
        const bool inMonth = day >= 1 && day <= c.days;
        EXPECT_EQ(grid[i].enabled, inMonth) << "button " << i + 1;
        EXPECT_EQ(grid[i].caption, inMonth ? QStringLiteral("%1").arg(day, 2) : QString()) << "button " << i + 1;
        EXPECT_FALSE(grid[i].highlighted);
    }
}

INSTANTIATE_TEST_SUITE_P(Months, CalendarMonthTest,
                         ::testing::Values(MonthCase{113, 2, 5, 29},   // 2024-02-01 Thursday, leap year
                                           MonthCase{112, 2, 4, 28},   // 2023-02-01 Wednesday
                                           MonthCase{113, 6, 7, 30},   // 2024-06-01 Saturday
                                           MonthCase{112, 7, 7, 31},   // 2023-07-01 Saturday, 31 days: 7..37
                                           MonthCase{113, 9, 1, 30},   // 2024-09-01 Sunday
                                           MonthCase{50, 1, 1, 31},    // 1961-01-01 Sunday
                                           MonthCase{999, 12, 2, 31})); // 2910-12-01 Monday

TEST(CalendarTest, ResultTextsAndTheDatesCallersReadFromThem)
{
    struct Case
    {
        int roc, month, day;
        const char *text;
        QDate date;
    } const cases[] = {
        {113, 5, 3, "2024 5 3", QDate(2024, 5, 3)},
        {113, 12, 25, "20241225", QDate(2024, 12, 25)},
        {50, 1, 10, "1961 110", QDate(1961, 1, 10)},
        {999, 10, 1, "291010 1", QDate(2910, 10, 1)},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(frame::calendarResult(c.roc, c.month, c.day), QString::fromLatin1(c.text));
        EXPECT_EQ(frame::calendarResultDate(QString::fromLatin1(c.text)), c.date) << c.text;
    }
    EXPECT_FALSE(frame::calendarResultDate(QString()).isValid());
    EXPECT_FALSE(frame::calendarResultDate(QStringLiteral("2023 230")).isValid());
}

TEST(CalendarTest, OpensOnTheDateHighlightedAndPicksADay)
{
    Calendar c(QDate(2024, 5, 3));
    EXPECT_EQ(c.windowTitle(), QStringLiteral("選取日期"));
    EXPECT_EQ(c.yearBox()->value(), 113);
    EXPECT_EQ(c.monthBox()->currentIndex(), 4);
    EXPECT_FALSE(c.monthBox()->isEditable());
    EXPECT_EQ(c.monthBox()->itemText(10), QStringLiteral("十一月"));
    // 2024-05-01 is a Wednesday: day 1 on button 4, day 3 on button 6.
    QPushButton *third = c.dayButton(5);
    EXPECT_EQ(third->text(), QStringLiteral(" 3"));
    EXPECT_TRUE(third->font().bold());
    EXPECT_EQ(third->palette().color(QPalette::ButtonText), QColor(Qt::blue));
    EXPECT_FALSE(c.dayButton(6)->font().bold());
    EXPECT_EQ(c.dayButton(6)->palette().color(QPalette::ButtonText), QColor(Qt::black));
    EXPECT_FALSE(c.dayButton(2)->isEnabled());

    QTest::mouseClick(third, Qt::LeftButton);
    EXPECT_EQ(c.tag(), QStringLiteral("2024 5 3"));
    EXPECT_EQ(c.result(), QDialog::Accepted);
}

TEST(CalendarTest, BrowsingKeepsTheDefaultDateAndRebuildsTheGrid)
{
    Calendar c(QDate(2024, 5, 3));
    c.monthBox()->setCurrentIndex(11); // December 2024 starts on a Sunday
    EXPECT_EQ(c.dayButton(0)->text(), QStringLiteral(" 1"));
    for (int i = 0; i < 42; ++i)
        EXPECT_FALSE(c.dayButton(i)->font().bold()) << i;
    QTest::mouseClick(c.dayButton(24), Qt::LeftButton);
    EXPECT_EQ(c.tag(), QStringLiteral("20241225"));

    Calendar back(QDate(2024, 5, 3));
    back.monthBox()->setCurrentIndex(1);
    back.yearBox()->stepDown(); // ROC 112: February of 2023 has 28 days
    EXPECT_EQ(back.defaultDate(), QDate(2024, 5, 3));
    EXPECT_EQ(back.dayButton(3)->text(), QStringLiteral(" 1"));
    EXPECT_EQ(back.dayButton(30)->text(), QStringLiteral("28"));
    EXPECT_FALSE(back.dayButton(31)->isEnabled());
    back.yearBox()->stepUp();
    back.monthBox()->setCurrentIndex(4);
    EXPECT_TRUE(back.dayButton(5)->font().bold()) << "the default date's month shown again";
}

TEST(CalendarTest, EscAfterBrowsingGivesAnEmptyResult)
{
    Calendar c(QDate(2024, 5, 3));
    c.show();
    c.monthBox()->setCurrentIndex(0);
    QTest::keyClick(&c, Qt::Key_Escape);
    EXPECT_EQ(c.result(), QDialog::Rejected);
    EXPECT_TRUE(c.tag().isEmpty());
}

TEST(CalendarTest, EmptyDateOpensOnTodayAndTheSpinnerHoldsFiftyToNineNineNine)
{
    const QDate today = QDate::currentDate();
    Calendar c{QDate()};
    EXPECT_EQ(c.defaultDate(), today);
    EXPECT_EQ(c.yearBox()->value(), today.year() - 1911);
    EXPECT_EQ(c.monthBox()->currentIndex(), today.month() - 1);
    const QList<frame::CalendarDay> grid = frame::calendarDays(today.year() - 1911, today.month(), today);
    int lit = 0;
    for (int i = 0; i < 42; ++i) {
        EXPECT_EQ(c.dayButton(i)->font().bold(), grid[i].highlighted);
        lit += grid[i].highlighted;
    }
    EXPECT_EQ(lit, 1);

    c.yearBox()->setValue(10);
    EXPECT_EQ(c.yearBox()->value(), 50);
    c.yearBox()->stepDown();
    EXPECT_EQ(c.yearBox()->value(), 50);
    c.yearBox()->setValue(5000);
    EXPECT_EQ(c.yearBox()->value(), 999);
    c.yearBox()->stepUp();
    EXPECT_EQ(c.yearBox()->value(), 999);
}

} // namespace
