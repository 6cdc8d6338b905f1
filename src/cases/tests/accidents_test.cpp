#include "cases/accidents.h"
#include "cases/datatable.h"
#include "cases/records.h"

#include "hubfixtures.h"
#include "recordfixtures.h"

#include <gtest/gtest.h>

namespace {

using cases::AccidentDate;
using cases::AccidentFilter;
using cases::AccidentRow;

struct FromCase
{
    const char *name;
    QDate today, expected;
};

class AccidentFromDefault : public ::testing::TestWithParam<FromCase> {};

TEST_P(AccidentFromDefault, StartsTheListOnTheRightFirstOfJanuary)
{
    EXPECT_EQ(cases::accidentFromDefault(GetParam().today), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    AroundNewYear, AccidentFromDefault,
    ::testing::Values(FromCase{"January", QDate(2025, 1, 15), QDate(2024, 1, 1)},
                      FromCase{"FebruaryLastDay", QDate(2024, 2, 29), QDate(2023, 1, 1)},
                      FromCase{"MarchFirst", QDate(2025, 3, 1), QDate(2025, 1, 1)},
                      FromCase{"December", QDate(2025, 12, 31), QDate(2025, 1, 1)},
                      FromCase{"NoClock", QDate(), QDate()}),
    [](const auto &info) { return std::string(info.param.name); });

// Three reports: one without a planned repair date, texts chosen so that each searched field
// and one unsearched field hold a distinct word.
QList<AccidentRow> fixtureRows()
{
    AccidentRow a{"A", QDate(2025, 3, 1), QDate(2025, 2, 28), QDate(2025, 3, 10),
                  QStringLiteral("變壓器"), QStringLiteral("跳脫"), QStringLiteral("雷擊"),
                  QStringLiteral("停電")};
    AccidentRow b{"B", QDate(2025, 5, 1), QDate(2025, 4, 30), QDate(),
                  QStringLiteral("電纜"), QStringLiteral("冒煙"), QStringLiteral("老化"),
                  QStringLiteral("更換")};
    AccidentRow c{"C", QDate(2024, 12, 1), QDate(2024, 11, 30), QDate(2025, 6, 1),
                  QStringLiteral("斷路器"), QStringLiteral("燒毀"), QStringLiteral("過載"),
                  QStringLiteral("修復")};
    return {a, b, c};
}

struct FilterCase
{
    const char *name;
    AccidentFilter filter;
    QStringList ids;   // in list order
};

class AccidentFilterTest : public ::testing::TestWithParam<FilterCase> {};

TEST_P(AccidentFilterTest, ListsTheMatchingReportsLatestFirst)
{
    QStringList ids;
    for (const AccidentRow &row : cases::filterAccidents(fixtureRows(), GetParam().filter))
        ids << row.id;
    EXPECT_EQ(ids, GetParam().ids);
}

INSTANTIATE_TEST_SUITE_P(
    EachConditionAlone, AccidentFilterTest,
    ::testing::Values(
        FilterCase{"NoCondition", {}, {"B", "A", "C"}},
        FilterCase{"FilledFrom", {AccidentDate::Filled, QDate(2025, 1, 1), {}, {}}, {"B", "A"}},
        FilterCase{"FilledToInclusive", {AccidentDate::Filled, {}, QDate(2025, 3, 1), {}}, {"A", "C"}},
        FilterCase{"HappenedRange",
                   {AccidentDate::Happened, QDate(2025, 2, 28), QDate(2025, 2, 28), {}}, {"A"}},
        FilterCase{"RepairFromDropsEmptyRepairDate",
                   {AccidentDate::Repair, QDate(2025, 1, 1), {}, {}}, {"A", "C"}},
        FilterCase{"RepairToDropsEmptyRepairDate",
                   {AccidentDate::Repair, {}, QDate(2025, 12, 31), {}}, {"A", "C"}},
        FilterCase{"SearchEquipment", {AccidentDate::Filled, {}, {}, QStringLiteral("電纜")}, {"B"}},
        FilterCase{"SearchStatusInside", {AccidentDate::Filled, {}, {}, QStringLiteral("燒")}, {"C"}},
        FilterCase{"SearchResion", {AccidentDate::Filled, {}, {}, QStringLiteral(" 雷擊 ")}, {"A"}},
        FilterCase{"SearchResult", {AccidentDate::Filled, {}, {}, QStringLiteral("更換")}, {"B"}},
        FilterCase{"SearchIsNotAPattern", {AccidentDate::Filled, {}, {}, QStringLiteral("*")}, {}},
        FilterCase{"SearchIgnoresTheId", {AccidentDate::Filled, {}, {}, QStringLiteral("A")}, {}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(AccidentColumns, ShowRocDatesAndBlankForNoDate)
{
    const QStringList cols = cases::accidentColumns(fixtureRows().at(1));
    EXPECT_EQ(cols, (QStringList{"114/05/01", "114/04/30", QStringLiteral("電纜"), QStringLiteral("冒煙"),
                                 QStringLiteral("老化"), "", QStringLiteral("更換")}));
}

TEST(AccidentSort, HeadingClickSortsAscendingThenReverses)
{
    cases::AccidentSort sort;
    EXPECT_EQ(sort.column, 0);
    EXPECT_FALSE(sort.ascending);
    sort.click(5);
    EXPECT_EQ(sort.column, 5);
    EXPECT_TRUE(sort.ascending);
    QList<AccidentRow> rows = fixtureRows();
    cases::sortAccidents(rows, sort.column, sort.ascending);
    EXPECT_EQ(rows.at(0).id, "B");   // no repair date sorts lowest
    EXPECT_EQ(rows.at(2).id, "C");
    sort.click(5);
    EXPECT_FALSE(sort.ascending);
    cases::sortAccidents(rows, sort.column, sort.ascending);
    EXPECT_EQ(rows.at(0).id, "C");
    sort.click(0);
    EXPECT_TRUE(sort.ascending);
}

TEST(AccidentRange, ALaterFromEmptiesToAndAnEarlierToEmptiesFrom)
{
    cases::AccidentRange r;
    r.setFrom(QDate(2025, 1, 1));
    r.setTo(QDate(2025, 6, 1));
    r.setFrom(QDate(2025, 6, 1));          // equal keeps both
    EXPECT_EQ(r.to, QDate(2025, 6, 1));
    r.setFrom(QDate(2025, 7, 1));
    EXPECT_FALSE(r.to.isValid());
    r.setTo(QDate(2025, 8, 1));
    EXPECT_EQ(r.from, QDate(2025, 7, 1));
    r.setTo(QDate(2025, 6, 30));
    EXPECT_FALSE(r.from.isValid());
    EXPECT_EQ(r.to, QDate(2025, 6, 30));
}

struct TimeCase
{
    const char *name;
    const char *typed, *accident, *repair;
};

class AccidentTimes : public ::testing::TestWithParam<TimeCase> {};

TEST_P(AccidentTimes, TypedTimeStoredInBothForms)
{
    const TimeCase &c = GetParam();
    EXPECT_EQ(cases::accidentTimeStored(QString::fromUtf8(c.typed)), QString::fromUtf8(c.accident));
    EXPECT_EQ(cases::repairTimeStored(QString::fromUtf8(c.typed)), QString::fromUtf8(c.repair));
    if (*c.accident) {
        EXPECT_EQ(cases::timeMaskText(QString::fromUtf8(c.accident)), QString::fromUtf8(c.repair));
        EXPECT_EQ(cases::timeMaskText(QString::fromUtf8(c.repair)), QString::fromUtf8(c.repair));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Masks, AccidentTimes,
    ::testing::Values(TimeCase{"Full", "14:35", "1435", "14:35"},
                      TimeCase{"Midnight", "00:00", "0000", "00:00"},
                      TimeCase{"HourOnly", "09:  ", "0900", "09:00"},
                      TimeCase{"Blank", "  :  ", "", ""},
                      TimeCase{"Empty", "", "", ""}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(AccidentPdfName, DataPartsMadeValidFileNames)
{
    EXPECT_EQ(cases::accidentPdfName(QStringLiteral(" A001 "), QStringLiteral(" 台北/信義:一廠 ")),
              QStringLiteral("A001-台北／信義：一廠-電氣事故報告.PDF"));
    EXPECT_EQ(cases::accidentPdfName(QStringLiteral("B*2"), QString()),
              QStringLiteral("B＊2--電氣事故報告.PDF"));
}

// An events table with two reports of customer C1 (one marked deleted) and one of C2.
struct EventsFolder
{
    hubTest::DataFolder folder;
    EventsFolder()
    {
        db::Table &t = folder.table(QStringLiteral("events"));
        auto add = [&](const char *id, const char *cust, const QDate &fill, bool deleted) {
            EXPECT_GT(casesTest::addRow(t, {{"id", db::Value(QString::fromLatin1(id))},
                                            {"cust_id", db::Value(QString::fromLatin1(cust))},
                                            {"fill_date", db::Value(fill)},
                                            {"equipment", db::Value(QStringLiteral("變壓器"))}},
                                        deleted),
                      0);
        };
        add("E1", "C1", QDate(2025, 3, 1), false);
        add("E2", "C1", QDate(2025, 4, 1), true);
        add("E3", "C2", QDate(2025, 5, 1), false);
        add("E4", "C1", QDate(2025, 6, 1), false);
    }
    QStringList ids(const char *cust)
    {
        QStringList out;
        const auto rows = cases::readAccidents(folder.path(), QString::fromLatin1(cust));
        EXPECT_TRUE(rows.ok()) << rows.error().toStdString();
        if (rows.ok())
            for (const AccidentRow &r : *rows)
                out << r.id;
        return out;
    }
};

TEST(AccidentTable, ReadsTheCustomersLiveReports)
{
    EventsFolder fx;
    EXPECT_EQ(fx.ids("C1"), (QStringList{"E1", "E4"}));
    EXPECT_EQ(fx.ids("C2"), (QStringList{"E3"}));
    const auto rows = cases::readAccidents(fx.folder.path(), QStringLiteral("C1"));
    ASSERT_TRUE(rows.ok());
    EXPECT_EQ(rows->at(0).fillDate, QDate(2025, 3, 1));
    EXPECT_EQ(rows->at(0).equipment, QStringLiteral("變壓器"));
}

TEST(AccidentTable, MissingTableIsAFailure)
{
    QTemporaryDir empty;
    EXPECT_FALSE(cases::readAccidents(empty.path(), QStringLiteral("C1")).ok());
}

TEST(AccidentTable, DeleteMarksOnlyThatReport)
{
    EventsFolder fx;
    EXPECT_TRUE(cases::deleteAccident(fx.folder.path(), QStringLiteral("E1")).ok());
    EXPECT_EQ(fx.ids("C1"), (QStringList{"E4"}));
    EXPECT_EQ(fx.ids("C2"), (QStringList{"E3"}));
}

TEST(AccidentTable, HeldRowIsRefusedAndStays)
{
    EventsFolder fx;
    db::DataSession other;
    db::Table *t = cases::openDataTable(other, fx.folder.path(), QStringLiteral("events"));
    ASSERT_NE(t, nullptr);
    int held = 0;
    for (bool more = t->goTop(); more && !t->eof(); more = t->skip())
        if (cases::fieldText(*t, QStringLiteral("id")) == QStringLiteral("E4"))
            held = t->recno();
    ASSERT_GT(held, 0);
    ASSERT_TRUE(t->store().lockRecord(held));
    const base::Status st = cases::deleteAccident(fx.folder.path(), QStringLiteral("E4"));
    ASSERT_FALSE(st.ok());
    EXPECT_EQ(st.error(), QStringLiteral("無法刪除，請稍後再試!"));
    EXPECT_EQ(fx.ids("C1"), (QStringList{"E1", "E4"}));
    t->store().unlockRecord(held);
    EXPECT_TRUE(cases::deleteAccident(fx.folder.path(), QStringLiteral("E4")).ok());
    EXPECT_EQ(fx.ids("C1"), (QStringList{"E1"}));
}

} // namespace
