/*
 * Checks the daily worktime report from stored hours to printed text. The fixture fills the folder
 * with rows in a deliberately wrong order, buildDailyPrintWork() gathers one report's rows into
 * the session's PrintWork table, and the tests read that table directly or render it through the
 * real layout file. PrintWork has to be built before it is read or rendered. Two plain tests cover
 * the PDF name and the meal totals, which need no folder.
 */
#include "fieldwork/worktimeprint.h"

#include "worktimefolder.h"

#include "common/commonfunctions.h"
#include "db/big5.h"
#include "expr/expression.h"
#include "report/layout.h"
#include "report/renderer.h"
#include "report/tabledatasource.h"
#include "report/textoutput.h"

#include <gtest/gtest.h>

namespace {

using namespace fieldwork;
using worktimeTest::kDay;

class DailyPrint : public testing::Test, public worktimeTest::WorkData
{
protected:
    void SetUp() override
    {
        setUpFolder();
        // The numbers run against the order of adding: a is E02 and b is E01, and below q1 is Q2
        // and q2 is Q1. Rows left in stored order would therefore fail the order checks.
        a = addEmployee(QStringLiteral("E02"), QStringLiteral("乙"));
        b = addEmployee(QStringLiteral("E01"), QStringLiteral("甲"));
        const QString cust = folder.addCustomer(QStringLiteral("C01"), QStringLiteral("客戶"));
        const QString q1 = addQuotation(cust, QStringLiteral("Q2"), 1, 0);
        const QString q2 = addQuotation(cust, QStringLiteral("Q1"), 1, 0);
        addHours(a, kDay, QStringLiteral("1300"), QStringLiteral("1730"), 0, q2);
        addHours(a, kDay, QStringLiteral("0800"), QStringLiteral("1300"), 0, q1);
        addHours(b, kDay, QStringLiteral("0800"), QStringLiteral("1200"), 0, q1);
        // No employee has this id and the row names no case, so both numbers come out empty in the
        // report.
        addHours(QStringLiteral("gone"), kDay, QStringLiteral("0900"), QStringLiteral("1000"));
        // A row of the next day, which must stay out of every report for kDay.
        addHours(a, kDay.addDays(1), QStringLiteral("0800"), QStringLiteral("1200"));
        open();
    }
    // "emp_no quo_no b_time hours_n" of every PrintWork row in order.
    QStringList lines(DailyReport report, const QString &empId)
    {
        base::Result<int> n = buildDailyPrintWork(session, folder.path(), report, empId, kDay);
        EXPECT_TRUE(n.ok()) << (n.ok() ? std::string() : n.error().toStdString());
        QStringList out;
        db::Table *t = session.table(QStringLiteral("PrintWork"));
        // A missing PrintWork table leaves more false, so the loop is skipped and the list comes
        // back empty.
        for (bool more = t && t->goTop(); more && !t->eof(); more = t->skip())
            out << QStringList{cases::fieldText(*t, QStringLiteral("emp_no")), cases::fieldText(*t, QStringLiteral("quo_no")),
                               cases::fieldText(*t, QStringLiteral("b_time")),
                               QString::number(t->value(QStringLiteral("hours_n")).toDouble())}
                       .join(QLatin1Char(' '));
        return out;
    }

    QString a, b;
};

TEST_F(DailyPrint, RowsAndOrdersOfTheThreeReports)
{
    // Employee takes one person's rows by start time; ByEmployee and ByCase also take the rows of
    // b, although a is passed, and leave out the row of "gone". ByCase puts Q1 before Q2 and,
    // inside Q2, E01 before E02. The hours have lunch taken out: 0800 to 1300 is 4, not 5, while
    // 1300 to 1730 is 4.5.
    const struct { const char *name; DailyReport report; bool ofA; QStringList rows; } cases[] = {
        {"Employee", DailyReport::Employee, true, {"E02 Q2 0800 4", "E02 Q1 1300 4.5"}},
        {"GoneEmployeeOwnDay", DailyReport::Employee, false, {" Q 0900 1"}},
        {"ByEmployee", DailyReport::ByEmployee, true, {"E01 Q2 0800 4", "E02 Q2 0800 4", "E02 Q1 1300 4.5"}},
        {"ByCase", DailyReport::ByCase, true, {"E02 Q1 1300 4.5", "E01 Q2 0800 4", "E02 Q2 0800 4"}},
    };
    for (const auto &c : cases) {
        const QStringList got = lines(c.report, c.ofA ? a : QStringLiteral("gone"));
        QStringList want = c.rows;
        // A lone Q marks an empty case number in the table above: " Q 0900 1" becomes two blanks
        // and "0900 1", just as lines() joins two empty fields. "Q1" and "Q2" have no blank after
        // the Q and are not touched.
        for (QString &w : want)
            w.replace(QStringLiteral(" Q "), QStringLiteral("  "));
        EXPECT_EQ(got, want) << c.name;
    }
}

TEST_F(DailyPrint, DayLayoutPrintsTheRowsAndStaysUnchanged)
{
    const QString path = QStringLiteral(RE50_SOURCE_DIR "/layouts/reports/") + dailyLayoutName(DailyReport::Employee)
        + QStringLiteral(".layout");
    // Kept for the last check, which proves that loading and rendering did not write to the layout
    // file.
    const QByteArray before = hubTest::readFile(path);
    ASSERT_FALSE(before.isEmpty());
    report::Layout layout;
    QString err;
    ASSERT_TRUE(report::Layout::load(path, &layout, &err)) << err.toStdString();
    base::Result<int> n = buildDailyPrintWork(session, folder.path(), DailyReport::Employee, a, kDay);
    ASSERT_TRUE(n.ok());
    // The result counts the rows built: a has two on kDay.
    ASSERT_EQ(*n, 2);
    expr::Registry functions;
    common::registerCommonFunctions(functions);
    report::RenderOptions options;
    // options holds only a pointer, so functions must live until render() has returned.
    options.functions = &functions;
    report::TableDataSource data(session, QStringLiteral("PrintWork"));
    const report::RenderResult r = report::render(layout, data, options);
    ASSERT_TRUE(r.ok()) << r.message.toStdString();
    EXPECT_TRUE(r.warnings.isEmpty()) << r.warnings.join(QLatin1Char('\n')).toStdString();
    // The document text is Big5 and has to be decoded before it can be compared with the UTF-8
    // literals below.
    const QString text = db::fromBig5(report::documentText(r.document));
    for (const char *want : {"工時日報表", "E02", "08:00", "13:00", "17:30", "Q1", "Q2", "4.5", "客戶"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(want))) << want << "\n" << text.toStdString();
    EXPECT_EQ(hubTest::readFile(path), before);
}

TEST(DailyPdf, NamesCarryTheDateAndEmployee)
{
    // The date is written with the year counted from 1911: 2026 - 1911 = 115, then 1225. The
    // employee number is trimmed, a blank one becomes "Unknown", and "/" becomes the full-width
    // "／" because a plain slash would split the file name into a path.
    const struct { const char *empNo; QString name; } cases[] = {
        {"E01", QStringLiteral("工時日報表1151225-E01.PDF")},
        {"  ", QStringLiteral("工時日報表1151225-Unknown.PDF")},
        {" A/B ", QStringLiteral("工時日報表1151225-A／B.PDF")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(dailyPdfName(dailyLayoutName(DailyReport::Employee), kDay, QLatin1String(c.empNo)), c.name);
}

TEST(DailyMealsTotal, CountsFlagsAndSumsExtras)
{
    // Flags are added up per meal over the rows: {1,1,0,0} and {0,1,0,1} give {1,2,0,1}. The
    // extras add up on their own, 30 + 45 = 75, even for the last row, whose flags are not set
    // here.
    QList<WorkRow> rows(3);
    rows[0].dl = {1, 1, 0, 0};
    rows[1].dl = {0, 1, 0, 1};
    rows[1].dlFee = 30;
    rows[2].dlFee = 45;
    const DailyMeals m = dailyMeals(rows);
    EXPECT_EQ(m.flags, (std::array<int, 4>{1, 2, 0, 1}));
    EXPECT_EQ(m.fee, 75);
}

} // namespace
