/*
 * Checks the cont_m_date dialog, which turns a start year, a start month and a number of months
 * into a usage period. The tests type into the start boxes and read the end boxes, which follow
 * each change, then press OK or Cancel. Tag() carries the result out and stays empty when the
 * dialog is cancelled or refuses the start. Years are ROC years, so a dialog opened in 2024 starts
 * at 113.
 */
#include "tariff/screens/contmdate.h"

#include "common/prompt.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

#include <gtest/gtest.h>

#include <memory>

namespace tariff {
namespace {

const QDate kToday(2024, 5, 20); // ROC year 113

TEST(ContMDate, OpensWithTheYearFromJanuaryForTwelveMonths)
{
    cont_m_date dialog(kToday);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("用電期間"));
    EXPECT_EQ(dialog.startYear()->text(), QStringLiteral("113"));
    EXPECT_EQ(dialog.startMonth()->text(), QStringLiteral("1"));
    EXPECT_EQ(dialog.months()->value(), 12);
    EXPECT_EQ(dialog.months()->minimum(), 1);
    EXPECT_EQ(dialog.months()->maximum(), 12);
    EXPECT_EQ(dialog.endYear()->text(), QStringLiteral("113"));
    EXPECT_EQ(dialog.endMonth()->text(), QStringLiteral("12"));
    EXPECT_TRUE(dialog.endYear()->isReadOnly());
    EXPECT_EQ(dialog.endMonth()->focusPolicy(), Qt::NoFocus);
}

// One start and length with the end expected for it. Empty end strings mean that both end boxes
// must be blank because the start is not usable.
struct EndCase
{
    const char *year;
    const char *month;
    int months;
    const char *endYear;
    const char *endMonth;
};

TEST(ContMDate, EndFollowsEveryBox)
{
    // The start month counts as the first of the period, so the end is start + months - 1. From
    // 113/2 for 12 months that gives month 13, which is 114/1; from 112/12 it gives month 23,
    // which is 113/11.
    const EndCase cases[] = {
        {"113", "1", 12, "113", "12"}, {"113", "2", 12, "114", "1"}, {"113", "12", 1, "113", "12"},
        {"112", "12", 12, "113", "11"}, {"113", "11", 3, "114", "1"}, {"113", "13", 1, "", ""},
        {"0", "5", 1, "", ""},
    };
    for (const EndCase &c : cases) {
        // A new dialog for each case keeps boxes blanked by one case from affecting the next.
        cont_m_date dialog(kToday);
        dialog.months()->setValue(c.months);
        dialog.startMonth()->setText(QLatin1String(c.month));
        dialog.startYear()->setText(QLatin1String(c.year));
        EXPECT_EQ(dialog.endYear()->text(), QLatin1String(c.endYear)) << c.year << "/" << c.month << "+" << c.months;
        EXPECT_EQ(dialog.endMonth()->text(), QLatin1String(c.endMonth)) << c.year << "/" << c.month << "+" << c.months;
    }
}

TEST(ContMDate, OkGivesThePeriodText)
{
    cont_m_date dialog(kToday);
    dialog.startMonth()->setText(QStringLiteral("2"));
    // Only the start month was changed, so the twelve months now run over the year's end.
    dialog.okButton()->click();
    EXPECT_EQ(dialog.Tag(), QStringLiteral("113\r2\r114\r1"));
}

TEST(ContMDate, CancelGivesNothing)
{
    cont_m_date dialog(kToday);
    dialog.cancelButton()->click();
    EXPECT_TRUE(dialog.Tag().isEmpty());
}

TEST(ContMDate, RefusesAWrongStartAndKeepsTheFocus)
{
    const std::pair<const char *, const char *> cases[] = {{"113", "13"}, {"113", "0"}, {"0", "5"}};
    for (const auto &[year, month] : cases) {
        auto dialog = std::make_unique<cont_m_date>(kToday);
        // The dialog has to be shown, or the isVisible check at the end could not tell a refusal
        // from a closed dialog.
        dialog->show();
        dialog->startYear()->setText(QLatin1String(year));
        dialog->startMonth()->setText(QLatin1String(month));
        common::ScriptedPrompter prompter;
        dialog->okButton()->click();
        ASSERT_EQ(prompter.prompts().size(), 1) << year << "/" << month;
        EXPECT_EQ(prompter.prompts().at(0).text, QStringLiteral("輸入用電期間不正確"));
        EXPECT_TRUE(dialog->Tag().isEmpty());
        // The focus must be on the box that is wrong: the year for 0/5, the month for 113/13 and
        // 113/0.
        EXPECT_EQ(dialog->focusWidget(), QString::fromLatin1(year) == QLatin1String("0") ? dialog->startYear()
                                                                                         : dialog->startMonth());
        EXPECT_TRUE(dialog->isVisible());
    }
}

} // namespace
} // namespace tariff
