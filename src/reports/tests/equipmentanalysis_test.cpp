/*
 * Checks the equipment analysis that is gathered for one open case. The fixture opens a case
 * document from a prepared folder, gather passes its ids and folders to
 * reports::gatherEquipmentAnalysis, and the results are read from two cursors of the same session:
 * PrintWork for the overview and PrintWork_D for the chosen item with its history. rowsOf turns a
 * cursor into lines of text, so that a whole table is compared at once. Further tests cover what
 * gathering must leave untouched, the field widths, the selection by type and the captions.
 */
#include "reports/equipmentanalysis.h"

#include "reports/tests/analysisfixture.h"

#include "editor/casedocument.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

using analysisTest::S;

// Formatting with three decimals always puts a point in the text, so the pattern removes only
// zeros behind it: 0.480 becomes 0.48, 24.000 becomes 24, and 100.000 keeps its 100.
QString num(double v)
{
    return QString::number(v, 'f', 3).remove(QRegularExpression(QStringLiteral("\\.?0+$")));
}

// "prj_no|eq_no|test_item|st_av|result|page|temp/wet|nm_r,nm_s,nm_t|r u s v t w a b c" per row.
QStringList rowsOf(db::Table *t)
{
    // A missing cursor gives a line of its own, so that it cannot pass for a table without rows.
    QStringList out;
    if (!t)
        return {QStringLiteral("(not open)")};
    db::RecordGuard keep(*t);
    const auto text = [t](const char *f) { return t->value(QLatin1String(f)).toString().trimmed(); };
    const auto number = [t](const char *f) { return num(t->value(QLatin1String(f)).toDouble()); };
    for (bool on = t->goTop(); on && !t->eof(); on = t->skip()) {
        QStringList values;
        // The two sides alternate, R U S V T W, before A B C. A row ending in "900 0 800 0 700 0 0
        // 0 0" has R 900, S 800 and T 700, and nothing on U, V and W.
        for (const char *f : {"r_20", "u_20", "s_20", "v_20", "t_20", "w_20", "a_20", "b_20", "c_20"})
            values << number(f);
        out << QStringList{text("prj_no"), text("eq_no"), text("test_item"), number("st_av"), text("result"),
                           number("page"), number("temp") + u'/' + number("wet"),
                           text("nm_r") + u',' + text("nm_s") + u',' + text("nm_t"), values.join(u' ')}
                   .join(u'|');
    }
    return out;
}

class AnalysisTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        session.settings().deletedHidden = true;
        doc = std::make_unique<editor::CaseDocument>(session, world.folders());
        const base::Result<editor::OpenedCase> opened = doc->open(world.dbz);
        ASSERT_TRUE(opened.ok()) << opened.error().toStdString();
    }
    // Takes the ids from the open document, so it may only be called after SetUp has opened the
    // case. An empty eqId means that no item is chosen.
    base::Result<reports::AnalysisData> gather(const QString &eqId)
    {
        reports::AnalysisCase c;
        c.custId = doc->cust_id;
        c.prjId = doc->prj_id;
        c.prjNo = doc->prj_no;
        c.eqId = eqId;
        c.tablesDir = world.folder.path();
        c.tempDir = world.folder.temp();
        return reports::gatherEquipmentAnalysis(session, c);
    }
    // Members are destroyed in reverse order: the document first, then the session it was given,
    // and the folder with the files last. Keep this order when adding members.
    analysisTest::AnalysisFolder world;
    db::DataSession session;
    std::unique_ptr<editor::CaseDocument> doc;
};

TEST_F(AnalysisTest, OverviewHoldsTheOpenCaseItemsOfTheNineTypesInTheirOrder)
{
    // The relay of the case, R1________, is of type 2, which is not one of the analysis types, so
    // it is missing from the rows and from presentTypes. selectedType is the type of the item
    // passed in.
    const base::Result<reports::AnalysisData> d = gather(QStringLiteral("B1________"));
    ASSERT_TRUE(d.ok()) << d.error().toStdString();
    const QStringList expected{
        S("114060001|QF-2|ACB|0.48|B|2|25/60|,,|11 0 0 0 0 0 0 0 0"),
        S("114060001|QF-1|VCB|24|G|3|25/60|,,|55 140 120 150 130 160 170 180 190"),
        S("114060001|TR-1|乾式變壓器|11.4|G|4|25/60|一次對地,二次對地,一次對二次|900 0 800 0 700 0 0 0 0"),
        S("114060001|CABLE-1|電纜|22.8|G|5|25/60|,,|1000 0 2000 0 3000 0 0 0 0"),
    };
    EXPECT_EQ(rowsOf(session.table(QStringLiteral("PrintWork"))), expected);
    EXPECT_EQ(d->presentTypes, (QSet<int>{1, 7, 11}));
    EXPECT_EQ(d->selectedType, 1);
}

struct DetailCase
{
    const char *name;
    const char *eqId;
    int type;
    // The expected lines of PrintWork_D in order, the chosen item's own row included where its
    // type has one.
    QStringList rows;
    // Not the number of history rows: the transformer has one such row and the relay one, yet both
    // expect 3.
    int historyCases;
};

class AnalysisDetail : public AnalysisTest, public ::testing::WithParamInterface<DetailCase>
{
};

// The detail: the chosen item and its history by manufacturing number, grouped by equipment
// number and test item, the newest first; each history row with its own case's values.
TEST_P(AnalysisDetail, FollowsTheItemThroughTheCustomersCases)
{
    const DetailCase &c = GetParam();
    const base::Result<reports::AnalysisData> d = gather(QString::fromLatin1(c.eqId));
    ASSERT_TRUE(d.ok()) << d.error().toStdString();
    EXPECT_EQ(d->selectedType, c.type);
    EXPECT_EQ(rowsOf(session.table(QStringLiteral("PrintWork_D"))), c.rows);
    EXPECT_EQ(d->historyCases, c.historyCases);
}

// QF-1 comes before QF-9 and OCB before VCB, and only inside such a group does the newest case,
// 114060001, lead. The breaker named QF-9 in an older case still belongs to the item, since the
// manufacturing number decides. Without that number only the item's own row remains. The relay has
// no row of its own, as its type is not analysed, and its history row carries zeros.
INSTANTIATE_TEST_SUITE_P(
    Cases, AnalysisDetail,
    ::testing::Values(
        DetailCase{"BreakerInFourCases", "B1________", 1,
                   {S("109060001|QF-1|OCB|0|G|0|25/0|,,|20 0 0 0 0 0 0 0 0"),
                    S("114060001|QF-1|VCB|24|G|3|25/60|,,|55 140 120 150 130 160 170 180 190"),
                    S("113060001|QF-1|VCB|11.4|I|1|25/60|,,|50 0 40 0 0 0 0 0 0"),
                    S("112060001|QF-9|VCB|24|D|1|25/60|,,|45 0 0 0 0 0 0 0 0")},
                   3},
        DetailCase{"TransformerMatchedOnAllFortyCharacters", "T1________", 7,
                   {S("114060001|TR-1|乾式變壓器|11.4|G|4|25/60|一次對地,二次對地,一次對二次|900 0 800 0 700 0 0 0 0"),
                    S("113060001|TR-1|乾式變壓器|11.4|B|2|25/60|,,|950 0 0 0 0 0 0 0 0")},
                   3},
        DetailCase{"NoManufacturingNumberNoHistory", "B2________", 1,
                   {S("114060001|QF-2|ACB|0.48|B|2|25/60|,,|11 0 0 0 0 0 0 0 0")}, 0},
        DetailCase{"RelayHasOnlyHistoryRowsWithEmptyValues", "R1________", 2,
                   {S("113060001|51-1||0|B|3|25/60|,,|0 0 0 0 0 0 0 0 0")}, 3},
        DetailCase{"NoItemChosen", "", 0, {}, 0}),
    [](const ::testing::TestParamInfo<DetailCase> &info) { return std::string(info.param.name); });

TEST_F(AnalysisTest, CasesWithoutAFileOrAMemberArePassedOverAndOnlyTheWorkFolderIsWritten)
{
    // The work folder is listed before and after, so anything that gathering puts there must be
    // gone again when it returns.
    const QStringList before = QDir(world.folder.temp()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    const QDir data(world.folder.path());
    // Records name, size and SHA-1 of each file directly in the data folder, so that a file
    // rewritten at the same size is noticed too.
    const auto dataFolder = [&data] {
        QStringList out;
        for (const QFileInfo &f : data.entryInfoList(QDir::Files, QDir::Name))
            out << f.fileName() + u' ' + QString::number(f.size()) + u' '
                       + QString::fromLatin1(QCryptographicHash::hash(hubTest::readFile(f.filePath()), QCryptographicHash::Sha1).toHex());
        return out;
    };
    const QStringList dataBefore = dataFolder();
    const base::Result<reports::AnalysisData> d = gather(QStringLiteral("B1________"));
    ASSERT_TRUE(d.ok()) << d.error().toStdString();
    ASSERT_EQ(d->passedOver.size(), 2) << d->passedOver.join(u'\n').toStdString();
    // Skipped cases do not fail the gathering; they are reported newest first, and the entry for
    // the second names the member T_TR.
    EXPECT_TRUE(d->passedOver.at(0).startsWith(S("111060001")));
    EXPECT_TRUE(d->passedOver.at(1).startsWith(S("110060001")));
    EXPECT_TRUE(d->passedOver.at(1).contains(S("T_TR")));
    EXPECT_EQ(QDir(world.folder.temp()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
    EXPECT_EQ(dataFolder(), dataBefore) << "nothing is written into the data folder or a case file";
}

TEST_F(AnalysisTest, GatheringLeavesTheEditorsTablesWhereTheyStood)
{
    db::Table *main = session.table(QStringLiteral("T_MAIN"));
    db::Table *projects = session.table(QStringLiteral("projects"));
    // The main cursor is moved off its first record, so that gathering cannot pass by merely
    // leaving it at the top. The projects table is made current below for the same reason: the
    // selected table must come back as well.
    ASSERT_TRUE(main->goTop() && main->skip());
    const int mainRow = main->recno();
    const int projectRow = projects->recno();
    session.select(projects);
    ASSERT_TRUE(gather(QStringLiteral("T1________")).ok());
    EXPECT_EQ(main->recno(), mainRow);
    EXPECT_EQ(projects->recno(), projectRow);
    EXPECT_EQ(session.current(), projects);
}

struct WidthCase
{
    const char *name;
    int rDec;
    // With decimals the width grows by the point and the digits: 7 for none, 7 + 1 + 2 = 10 for
    // two. A negative setting counts as none.
    int width;
    int decimals;
};

class AnalysisWidths : public AnalysisTest, public ::testing::WithParamInterface<WidthCase>
{
};

TEST_P(AnalysisWidths, ValueFieldsFollowTheResistanceDecimals)
{
    db::Table *sys = session.table(QStringLiteral("system"));
    ASSERT_TRUE(sys->goTop());
    // Must be set before gathering, because the work tables get their field widths when they are
    // created.
    ASSERT_TRUE(sys->setValue(QStringLiteral("r_dec"), GetParam().rDec));
    ASSERT_TRUE(gather(QStringLiteral("B1________")).ok());
    for (const char *alias : {"PrintWork", "PrintWork_D"}) {
        db::Table *t = session.table(QLatin1String(alias));
        ASSERT_NE(t, nullptr);
        // The first and the last of the nine value fields stand for the whole group.
        for (const char *f : {"R_20", "C_20"}) {
            const db::FieldDef &def = t->structure().fields().at(t->fieldIndex(QLatin1String(f)));
            EXPECT_EQ(def.width, GetParam().width) << alias << f;
            EXPECT_EQ(def.decimals, GetParam().decimals) << alias << f;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, AnalysisWidths,
                         ::testing::Values(WidthCase{"NoDecimals", 0, 7, 0}, WidthCase{"TwoDecimals", 2, 10, 2},
                                           WidthCase{"NegativeIsNone", -1, 7, 0}),
                         [](const ::testing::TestParamInfo<WidthCase> &info) { return std::string(info.param.name); });

TEST_F(AnalysisTest, OverviewSelectionTakesTheRowsOfOneType)
{
    ASSERT_TRUE(gather(QStringLiteral("B1________")).ok());
    const base::Result<db::Table *> sum = reports::selectOverview(session, 1);
    ASSERT_TRUE(sum.ok()) << sum.error().toStdString();
    EXPECT_EQ(rowsOf(*sum),
              (QStringList{S("114060001|QF-2|ACB|0.48|B|2|25/60|,,|11 0 0 0 0 0 0 0 0"),
                           S("114060001|QF-1|VCB|24|G|3|25/60|,,|55 140 120 150 130 160 170 180 190")}));
    // A type without rows gives an open, empty cursor and not an error.
    const base::Result<db::Table *> none = reports::selectOverview(session, 21);
    ASSERT_TRUE(none.ok());
    EXPECT_TRUE(rowsOf(*none).isEmpty());
    // Closes the overview, the detail and the selection together. Selecting again then fails,
    // because it takes its rows from the overview, which is gone.
    reports::closeAnalysisCursors(session);
    EXPECT_EQ(session.table(QStringLiteral("PrintWork")), nullptr);
    EXPECT_EQ(session.table(QStringLiteral("PrintWork_D")), nullptr);
    EXPECT_EQ(session.table(QStringLiteral("PrintWork_sum")), nullptr);
    EXPECT_FALSE(reports::selectOverview(session, 1).ok());
}

TEST(AnalysisNames, LayoutsAndCaptions)
{
    using reports::AnalysisKind;
    // The overview takes its name from the second argument and the detail from the third. The
    // other argument is set to a type that would give a different name, so a mix-up shows.
    EXPECT_EQ(reports::analysisLayoutStem(AnalysisKind::Overview, 1, 7), S("設備分析表(總覽)-斷路器"));
    EXPECT_EQ(reports::analysisLayoutStem(AnalysisKind::Overview, 11, 1), S("設備分析表(總覽)-其他"));
    EXPECT_EQ(reports::analysisLayoutStem(AnalysisKind::Detail, 11, 1), S("設備分析表(細目)-斷路器"));
    EXPECT_EQ(reports::analysisLayoutStem(AnalysisKind::Detail, 1, 2), S("設備分析表(細目)-其他"));
    EXPECT_EQ(reports::detailCaption(1), S("斷路器試驗 設備分析表(細目)"));
    EXPECT_EQ(reports::detailCaption(7), S("變壓器試驗 設備分析表(細目)"));
    // A type without a name of its own keeps the blank that separates the name from the caption.
    EXPECT_EQ(reports::detailCaption(2), S(" 設備分析表(細目)"));
    QList<int> types;
    for (const reports::AnalysisType &t : reports::analysisTypes())
        types << t.type;
    // The order is part of the expectation, since the list is compared element by element.
    EXPECT_EQ(types, (QList<int>{11, 21, 1, 7, 8, 9, 10, 15, 16}));
}

} // namespace
