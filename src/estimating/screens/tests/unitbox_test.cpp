/*
 * Feeds the unit box one value after another and compares both the text shown and the complete
 * entry list. A case names only the entries expected ahead of the standard units, so a lost,
 * doubled or reordered standard unit fails as well. The list itself is pinned separately by its
 * length and three of its entries.
 */
#include "estimating/screens/unitbox.h"

#include <gtest/gtest.h>

namespace estimating {
namespace {

struct UnitCase
{
    const char *name;
    QStringList values;   // given to setitems in turn
    QString shown;
    QStringList first;    // entries before the standard units
};

class UnitBoxTest : public ::testing::TestWithParam<UnitCase>
{
};

TEST_P(UnitBoxTest, ShowsTheValueWithAForeignUnitFirst)
{
    unit box;
    for (const QString &v : GetParam().values)
        box.setitems(v);
    EXPECT_EQ(box.currentText(), GetParam().shown);
    EXPECT_EQ(box.items(), GetParam().first + standardUnits());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UnitBoxTest,
    ::testing::Values(UnitCase{"StandardUnit", {"組"}, "組", {}},
                      UnitCase{"BlanksAroundAStandardUnit", {" kg  "}, "kg", {}},
                      UnitCase{"ForeignUnitFirst", {"捲"}, "捲", {"捲"}},
                      UnitCase{"SameForeignUnitOnce", {"捲", "捲 "}, "捲", {"捲"}},
                      UnitCase{"CaseCounts", {"KG"}, "KG", {"KG"}},
                      UnitCase{"TwoForeignUnitsLatestFirst", {"捲", "箱"}, "箱", {"箱", "捲"}}),
    [](const ::testing::TestParamInfo<UnitCase> &i) { return std::string(i.param.name); });

TEST(UnitList, HoldsTheTwentyTwoUnitsInOrder)
{
    // Stops here on a wrong size, so at(13) below cannot run past a short list; the index counts
    // from 0, so it is the fourteenth unit.
    ASSERT_EQ(standardUnits().size(), 22);
    EXPECT_EQ(standardUnits().first(), QStringLiteral("只"));
    EXPECT_EQ(standardUnits().at(13), QStringLiteral("升"));
    EXPECT_EQ(standardUnits().last(), QStringLiteral("PC"));
}

} // namespace
} // namespace estimating
