#include "cases/instruments.h"

#include "cases/casecursors.h"
#include "cases/casefile.h"
#include "db/copy.h"
#include "casecontent.h"
#include "hubfixtures.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using namespace cases;

// --- kinds offered by a case file ---------------------------------------------------------------

struct KindCase
{
    const char *name;
    QList<int> itemTypes;   // test types of the items of T_MAIN
    bool lowVoltageRow;     // a row in T_RX
    bool thermalRow;        // a row in T_HI
    bool withFile;
    const char *kinds;
};

class OfferedKinds : public ::testing::TestWithParam<KindCase>
{
};

TEST_P(OfferedKinds, FollowTheTestDataOfTheCaseFile)
{
    const KindCase &c = GetParam();
    hubTest::DataFolder data;
    ASSERT_TRUE(data.ok);
    const QString dbz = data.path() + QStringLiteral("_C00000001_P00000001.dbz");
    if (c.withFile) {
        const base::Status st = casesTest::writeCaseContent(dbz, {c.itemTypes, c.lowVoltageRow, c.thermalRow},
                                                            data.temp() + QStringLiteral("members/"));
        ASSERT_TRUE(st.ok()) << st.error().toStdString();
    }
    CaseFileFolders folders{data.path(), data.temp()};
    const base::Result<QString> kinds = offeredKindsOfCaseFile(dbz, folders);
    ASSERT_TRUE(kinds.ok()) << kinds.error().toStdString();
    EXPECT_EQ(*kinds, QString::fromLatin1(c.kinds));
}

const KindCase kKindCases[] = {
    {"HighVoltageWithstand", {11}, false, false, true, "A"},
    {"WithstandOfOtherKindOffersNothing", {21}, false, false, true, ""},
    {"Breaker", {1}, false, false, true, "B"},
    {"TransformerTypes", {7, 8, 9, 10, 15, 16}, false, false, true, "C"},
    {"Transformer15", {15}, false, false, true, "C"},
    {"Relays", {3, 5, 6}, false, false, true, "D"},
    {"Relay5", {5}, false, false, true, "D"},
    {"LowVoltageRows", {}, true, false, true, "E"},
    {"ThermalRows", {}, false, true, true, "F"},
    {"MixedInOrderAtoF", {6, 21, 11, 2}, true, true, true, "ADEF"},
    {"UnlistedTypes", {2, 4, 12, 13, 22}, false, false, true, ""},
    {"EmptyCase", {}, false, false, true, ""},
    {"CaseWithoutFile", {}, false, false, false, ""},
};

INSTANTIATE_TEST_SUITE_P(Cases, OfferedKinds, ::testing::ValuesIn(kKindCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(OfferedKindsOfFile, AnUnreadableFileFails)
{
    hubTest::DataFolder data;
    ASSERT_TRUE(data.ok);
    const QString dbz = data.path() + QStringLiteral("_C00000001_P00000001.dbz");
    ASSERT_TRUE(hubTest::writeFile(dbz, "not an archive"));
    EXPECT_FALSE(offeredKindsOfCaseFile(dbz, CaseFileFolders{data.path(), data.temp()}).ok());
}

// --- the working choice ---------------------------------------------------------------------------

const QString A1 = QStringLiteral("_A00000001");
const QString A2 = QStringLiteral("_A00000002");
const QString A3 = QStringLiteral("_A00000003");
const QString B1 = QStringLiteral("_B00000001");
const QString B2 = QStringLiteral("_B00000002");
const QString Gone = QStringLiteral("_X00000009");

struct ChoiceStep
{
    enum Op { Tick, Untick, All, None } op;
    QStringList ids;   // the id ticked or unticked, or the rows of the list for All and None
};

struct ChoiceCase
{
    const char *name;
    QString given;
    QList<ChoiceStep> steps;
    QString expected;
};

class WorkingChoice : public ::testing::TestWithParam<ChoiceCase>
{
};

TEST_P(WorkingChoice, KeepsTheIdsAsTheDialogChanges)
{
    const ChoiceCase &c = GetParam();
    InstrumentChoice choice = InstrumentChoice::opening(c.given, {A1, A2, B1});
    for (const ChoiceStep &step : c.steps) {
        switch (step.op) {
        case ChoiceStep::Tick: ASSERT_TRUE(choice.setTicked(step.ids.first(), true).ok()); break;
        case ChoiceStep::Untick: ASSERT_TRUE(choice.setTicked(step.ids.first(), false).ok()); break;
        case ChoiceStep::All: ASSERT_TRUE(choice.tickAll(step.ids).ok()); break;
        case ChoiceStep::None: choice.untickAll(step.ids); break;
        }
    }
    EXPECT_EQ(choice.text(), c.expected);
}

const ChoiceCase kChoiceCases[] = {
    {"TickPutsInFront", "", {{ChoiceStep::Tick, {A1}}, {ChoiceStep::Tick, {A2}}}, A2 + A1},
    {"UntickOfTheFirstLeavesTheSecond", "", {{ChoiceStep::Tick, {A1}}, {ChoiceStep::Tick, {A2}}, {ChoiceStep::Untick, {A1}}}, A2},
    {"TickAgainComesFirst", "",
     {{ChoiceStep::Tick, {A1}}, {ChoiceStep::Tick, {A2}}, {ChoiceStep::Untick, {A1}}, {ChoiceStep::Tick, {A1}}}, A1 + A2},
    {"UntickOfTheLastGivesTheEmptyText", A1, {{ChoiceStep::Untick, {A1}}}, ""},
    {"TickOfAChosenIdMovesIt", A1 + A2, {{ChoiceStep::Tick, {A2}}}, A2 + A1},
    {"TickRemovesEveryOccurrence", A1 + A2 + A1, {{ChoiceStep::Tick, {A1}}}, A1 + A2},
    {"AllInListOrderLastFirst", B1, {{ChoiceStep::All, {A1, A2, A3}}}, A3 + A2 + A1 + B1},
    {"NoneKeepsOtherKinds", A1 + B1 + A2 + B2, {{ChoiceStep::None, {B1, B2}}}, A1 + A2},
    {"StarTakesEveryInstrument", "*", {}, A1 + A2 + B1},
    {"StarThenUntick", "*", {{ChoiceStep::Untick, {A2}}}, A1 + B1},
    {"DeletedIdsStay", Gone + A1, {{ChoiceStep::Untick, {A1}}, {ChoiceStep::None, {A2, A3}}}, Gone},
    {"EmptyStaysEmpty", "", {}, ""},
};

INSTANTIATE_TEST_SUITE_P(Cases, WorkingChoice, ::testing::ValuesIn(kChoiceCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(WorkingChoiceLimit, ATickPastTwentyFiveIdsIsRefusedNeverCut)
{
    QStringList ids;
    for (int i = 1; i <= kMaxChosenInstruments + 1; ++i)
        ids.append(QStringLiteral("_A%1").arg(i, 8, 10, QLatin1Char('0')));
    InstrumentChoice choice;
    ASSERT_TRUE(choice.tickAll(ids.mid(0, kMaxChosenInstruments)).ok());
    const QString full = choice.text();
    const base::Status refused = choice.setTicked(ids.last(), true);
    EXPECT_FALSE(refused.ok());
    EXPECT_EQ(refused.error(), tooManyInstrumentsText());
    EXPECT_EQ(choice.text(), full);
    // Ticking one already chosen only moves it.
    EXPECT_TRUE(choice.setTicked(ids.at(3), true).ok());
    EXPECT_TRUE(choice.text().startsWith(ids.at(3)));
    InstrumentChoice all;
    EXPECT_FALSE(all.tickAll(ids).ok());
    EXPECT_EQ(all.text(), QString());
}

// --- the instrument list ----------------------------------------------------------------------

TEST(InstrumentList, AddRenameDeleteKeepTheirKindAndRows)
{
    hubTest::DataFolder data;
    ASSERT_TRUE(data.ok);
    db::Table &eq = data.table(QStringLiteral("equipment"));
    const auto idOf = [](const base::Result<QString> &r) { return r.ok() ? *r : QString(); };
    const QString b = idOf(addInstrument(eq, QLatin1Char('A'), QStringLiteral("乙 電錶 123")));
    const QString a = idOf(addInstrument(eq, QLatin1Char('A'), QStringLiteral("甲 絕緣測試器")));
    const QString other = idOf(addInstrument(eq, QLatin1Char('B'), QStringLiteral("斷路器測試器")));
    ASSERT_FALSE(a.isEmpty());
    ASSERT_FALSE(b.isEmpty());
    ASSERT_FALSE(other.isEmpty());

    QList<Instrument> kindA = instrumentsOfKind(eq, QLatin1Char('A'));
    ASSERT_EQ(kindA.size(), 2);
    EXPECT_EQ(kindA.at(0).name, QStringLiteral("乙 電錶 123"));   // Big5 order: 乙 before 甲
    EXPECT_EQ(instrumentsOfKind(eq, QLatin1Char('B')).size(), 1);
    EXPECT_TRUE(instrumentsOfKind(eq, QLatin1Char('C')).isEmpty());
    EXPECT_EQ(allInstrumentIds(eq), QStringList({b, a, other}));

    ASSERT_TRUE(renameInstrument(eq, a, QString()).ok());
    ASSERT_TRUE(renameInstrument(eq, b, QStringLiteral("丙"))
                    .ok());
    kindA = instrumentsOfKind(eq, QLatin1Char('A'));
    EXPECT_EQ(kindA.at(0).name, QString());   // an in-place edit may store the empty name
    EXPECT_EQ(kindA.at(1).name, QStringLiteral("丙"));

    ASSERT_TRUE(deleteInstrument(eq, b).ok());
    // A row deleted meanwhile: renaming or deleting it again touches no other row.
    ASSERT_TRUE(renameInstrument(eq, b, QStringLiteral("不該寫入")).ok());
    ASSERT_TRUE(deleteInstrument(eq, b).ok());
    EXPECT_EQ(data.count(QStringLiteral("equipment")), 2);
    EXPECT_EQ(data.count(QStringLiteral("equipment"), QStringLiteral("eq_name"), QStringLiteral("不該寫入")), 0);
    EXPECT_EQ(allInstrumentIds(eq), QStringList({a, other}));
}

TEST(InstrumentList, NamesPastTheFieldAreRefused)
{
    hubTest::DataFolder data;
    ASSERT_TRUE(data.ok);
    db::Table &eq = data.table(QStringLiteral("equipment"));
    EXPECT_TRUE(addInstrument(eq, QLatin1Char('A'), QString(kInstrumentNameChars, QChar(0x6E2C))).ok());
    EXPECT_FALSE(addInstrument(eq, QLatin1Char('A'), QString(kInstrumentNameChars + 1, QLatin1Char('a'))).ok());
    EXPECT_FALSE(addInstrument(eq, QLatin1Char('A'), QStringLiteral("\U0001F600")).ok());
    EXPECT_EQ(data.count(QStringLiteral("equipment")), 1);
}

} // namespace
