/*
 * Runs the estimate editor through se() with stub collaborators, then checks the settings table
 * and the recalculation budget read from it. The stub host copies the global state during the run,
 * so a test can compare what the editor saw with what is left once se() returns. The settings
 * tests start from an se.sys in a temporary program directory; openSettings must succeed on a
 * session before settingsPassBudget can answer for it. The parameterised cases follow that budget
 * into recalculateEstimate.
 */
#include "estimating/entry.h"
#include "estimating/settings.h"

#include "catalog/catalog.h"
#include "catalog/templatewriter.h"
#include "common/images.h"
#include "db/session.h"
#include "estimating/tests/estimatefixture.h"
#include "frame/globals.h"
#include "report/renderer.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace estimating {
namespace {

class StubQuotation final : public QuotationForm
{
public:
    void se_upd_data(const QString &, const QString &, const Decimal &) override {}
    QString cust_id() const override { return QStringLiteral("C001"); }
};

// Records what the editor would see while it runs.
class StubHost final : public EditorHost
{
public:
    void setLockButtonVisible(bool visible) override { lockShown.push_back(visible); }
    QString runEditor(QuotationForm *q) override
    {
        const frame::Globals &g = frame::globals();
        seen.workbom = g.workbom;
        seen.prjId = g.g_prj_id;
        seen.form = q;
        // The last visibility call made before the editor starts decides this; no call at all
        // counts as hidden.
        seen.lockDuringRun = !lockShown.empty() && lockShown.back();
        seen.values = entryValues();
        seen.captions = g.arr_dis_type;
        seen.layoutPrjId = common::programGlobals().get(QStringLiteral("g_prj_id")).value_or(db::Value()).toString();
        // Leaves a different work area selected, so that a missing restore in se() would show.
        if (session)
            session->select(QStringLiteral("other")); // the editor works elsewhere
        return QStringLiteral("1000");
    }
    struct Seen
    {
        QString workbom, prjId, layoutPrjId;
        QuotationForm *form = nullptr;
        bool lockDuringRun = false;
        EntryValues values;
        QStringList captions;
    } seen;
    std::vector<bool> lockShown;
    db::DataSession *session = nullptr;
};

class Entry : public ::testing::Test
{
protected:
    void SetUp() override { frame::resetGlobals(); }
    // Hosts are locals of the test bodies, so the registration must not outlive the test.
    void TearDown() override { setEditorHost(nullptr); }
};

TEST_F(Entry, RunsTheEditorWithTheValuesAndRestoresTheWorkArea)
{
    StubHost host;
    setEditorHost(&host);
    db::DataSession area;
    ASSERT_NE(area.createCursor(QStringLiteral("mine"), db::Structure({db::FieldDef{QStringLiteral("A"), 'C', 4, 0}})), nullptr);
    ASSERT_NE(area.createCursor(QStringLiteral("other"), db::Structure({db::FieldDef{QStringLiteral("A"), 'C', 4, 0}})), nullptr);
    area.select(QStringLiteral("mine"));
    host.session = &area;
    StubQuotation quotation;
    // The expected project id is the file's base name in upper case: q20240101.bom gives
    // Q20240101.
    const QString bom = QStringLiteral("/data/Boms/q20240101.bom");
    ASSERT_TRUE(se(bom, QStringLiteral("/data/products.dbf"), &quotation, QStringLiteral("/pdf/q.pdf"), &area).ok());

    EXPECT_EQ(host.seen.workbom, bom);
    EXPECT_EQ(host.seen.prjId, QStringLiteral("Q20240101"));
    EXPECT_EQ(host.seen.layoutPrjId, QStringLiteral("Q20240101"));
    EXPECT_EQ(host.seen.form, &quotation);
    EXPECT_EQ(host.seen.values.reffile, QStringLiteral("/data/products.dbf"));
    EXPECT_EQ(host.seen.values.pdfile, QStringLiteral("/pdf/q.pdf"));
    EXPECT_EQ(host.seen.captions.size(), 2);
    EXPECT_TRUE(host.seen.lockDuringRun);
    EXPECT_EQ(host.lockShown, (std::vector<bool>{true, false})); // shown for the run only
    // The project id must be gone from both the frame and the layout globals after the run, while
    // the captions checked below remain.
    EXPECT_TRUE(frame::globals().g_prj_id.isEmpty());
    EXPECT_FALSE(common::programGlobals().contains(QStringLiteral("g_prj_id")));
    EXPECT_EQ(area.current()->alias(), QStringLiteral("mine"));
    EXPECT_EQ(entryValues().qmainform, nullptr);
    EXPECT_EQ(common::programGlobals().element(QStringLiteral("arr_dis_type"), 2, 0).value_or(db::Value()).toString(),
              QStringLiteral("依項目平均分攤"));
}

// Without a registered host se() must fail and leave no project id behind.
TEST_F(Entry, WithoutAHostNothingRuns)
{
    EXPECT_FALSE(se(QStringLiteral("/x/q.bom"), QString(), nullptr, QString()).ok());
    EXPECT_TRUE(frame::globals().g_prj_id.isEmpty());
}

class Settings : public ::testing::Test
{
protected:
    void SetUp() override
    {
        frame::resetGlobals();
        QString err;
        ASSERT_TRUE(catalog::writeTable(*catalog::Catalog::instance().table(QStringLiteral("se")), program.path(), &err));
        // openSettings works with se.sys while writeTable produces se.dbf, hence the rename.
        ASSERT_TRUE(QFile::rename(program.filePath(QStringLiteral("se.dbf")), program.filePath(QStringLiteral("se.sys"))));
    }
    QTemporaryDir program, user;
};

TEST_F(Settings, TheShippedRowIsCopiedWhenTheUserHasNone)
{
    db::DataSession s;
    // This directory does not exist yet, so opening has to create it before the row can be copied.
    const QString userDir = user.filePath(QStringLiteral("cfg"));
    base::Result<db::Table *> se = openSettings(s, userDir, program.path());
    ASSERT_TRUE(se.ok()) << se.error().toStdString();
    EXPECT_TRUE(QFile::exists(QDir(userDir).filePath(QStringLiteral("se.sys"))));
    EXPECT_EQ(se.value()->alias(), QStringLiteral("se"));
    EXPECT_EQ(se.value()->value(QStringLiteral("reportform")).toString().trimmed(), QStringLiteral("報價單"));
    EXPECT_EQ(se.value()->value(QStringLiteral("b_amount")).toString().trimmed(), QStringLiteral("複價"));
    EXPECT_EQ(se.value()->value(QStringLiteral("decs")).toDouble(), -1);
    EXPECT_EQ(settingsPassBudget(s).value(), 99);
    // The user's own row is kept from then on.
    ASSERT_TRUE(se.value()->setValue(QStringLiteral("sum_type"), db::Value(2)));
    s.closeAll();
    db::DataSession again;
    ASSERT_TRUE(openSettings(again, userDir, program.path()).ok());
    // sum_type 2 gives a budget of 1; copying the shipped row again would bring back 99.
    EXPECT_EQ(settingsPassBudget(again).value(), 1);
}

// Neither directory holds an se.sys here, and with no settings open the budget is an error, not a
// default.
TEST_F(Settings, AMissingShippedRowIsTold)
{
    db::DataSession s;
    QTemporaryDir empty;
    EXPECT_FALSE(openSettings(s, user.path(), empty.path()).ok());
    EXPECT_FALSE(settingsPassBudget(s).ok());
}

struct SettingPasses
{
    const char *name;
    int sumType, sumCount, passes;
};

// Settings already derives from ::testing::Test, so the parameter comes from WithParamInterface;
// TestWithParam would bring in a second Test base.
class RecalculationPasses : public Settings, public ::testing::WithParamInterface<SettingPasses> {};

// A locked total that the passes never reach exactly: a folder of quantity 3 and a formula
// row, unit prices rounded to tens, so the difference keeps changing and only the budget ends
// the run.
TEST_P(RecalculationPasses, FollowTheSettingsRow)
{
    testing::EstimateFixture fx;
    // At the given prices the folder comes to (7*130 + 3*270)*3 = 5160 and row c to 11*45 = 495,
    // together 5655. The formula adds 5% of rows 1 to 2, 282.75 before rounding, which is far from
    // the locked 10000.
    ASSERT_TRUE(fx.build(QStringLiteral(R"(
header amount=10000 lock=2 dis_type=1 dec1=0 dec10=0 dec100=-1 dec1000=-1 decs=-1
F "f" qty=3
  I "a" qty=7 price=130 oprice=130
  I "b" qty=3 price=270 oprice=270
I "c" qty=11 price=45 oprice=45
I "<[1~2]*0.05>"
)")).ok());
    // recalculateEstimate is given no settings path, so the table must be open in the session
    // passed to it.
    base::Result<db::Table *> se = openSettings(fx.session, user.path(), program.path());
    ASSERT_TRUE(se.ok());
    ASSERT_TRUE(se.value()->setValues({{QStringLiteral("sum_type"), db::Value(GetParam().sumType)},
                                       {QStringLiteral("sum_count"), db::Value(GetParam().sumCount)}}));
    const base::Result<RecalcResult> r = recalculateEstimate(fx.session);
    ASSERT_TRUE(r.ok()) << r.error().toStdString();
    EXPECT_EQ(r.value().passes, GetParam().passes);
}

// Type 2 makes one pass, type 1 runs up to 99, and type 3 takes sum_count, where 0 still means one
// pass. The names become part of the test names, so they must be unique and free of blanks.
INSTANTIATE_TEST_SUITE_P(Cases, RecalculationPasses,
                         ::testing::Values(SettingPasses{"one_pass", 2, 0, 1}, SettingPasses{"count_zero", 3, 0, 1}, SettingPasses{"best", 1, 0, 99},
                                           SettingPasses{"five", 3, 5, 5}, SettingPasses{"two", 3, 2, 2}),
                         [](const ::testing::TestParamInfo<SettingPasses> &i) { return std::string(i.param.name); });

} // namespace
} // namespace estimating
