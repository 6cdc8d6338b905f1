#include "cases/screens/prjmgr.h"
#include "cases/screens/prjset.h"

#include "hubfixtures.h"

#include "common/tablehelpers.h"
#include "db/table.h"
#include "frame/globals.h"
#include "setup/updsystem.h"

#include <QAbstractButton>
#include <QLabel>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

using hubTest::DataFolder;

class PrjSetTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        frame::resetGlobals();
        custId = folder.addCustomer(QStringLiteral("C1"), QStringLiteral("案件設定"));
        prjId = folder.addCase(custId, QStringLiteral("114010001"));
        ASSERT_TRUE(projects().goBottom());
        ASSERT_TRUE(projects().setValues({{QStringLiteral("temp"), 25}, {QStringLiteral("temp_old"), 25}}));
    }
    void TearDown() override { frame::resetGlobals(); }

    db::Table &projects() { return folder.table(QStringLiteral("projects")); }
    void open()
    {
        dialog = std::make_unique<cases::prj_set>();
        dialog->setTarget(&projects());
        const base::Status s = dialog->openSettings();
        ASSERT_TRUE(s.ok()) << s.error().toStdString();
    }
    // The field of the case row as stored, read through an opening of its own.
    qint64 stored(const QString &field)
    {
        db::DataSession s;
        db::OpenOptions ro;
        ro.readOnly = true;
        db::Table *t = cases::openDataTable(s, folder.path(), QStringLiteral("projects"), QString(), ro);
        for (bool more = t && t->goTop(); more && !t->eof(); more = t->skip())
            if (cases::fieldText(*t, QStringLiteral("prj_id")) == prjId)
                return cases::fieldInt(*t, field);
        ADD_FAILURE() << "no case row";
        return -1;
    }
    QAbstractButton *button(const char *name)
    {
        QAbstractButton *b = dialog->control(QLatin1String(name));
        EXPECT_NE(b, nullptr) << name;
        return b;
    }

    DataFolder folder;
    QString custId, prjId;
    std::unique_ptr<cases::prj_set> dialog;
};

struct ControlCase
{
    const char *control;
    const char *field;
    qint64 expected;   // the field's value after the click, from the start values below
    bool marksTemp;
};

class EveryControl : public PrjSetTest, public ::testing::WithParamInterface<ControlCase>
{
};

// Start: the ten-minute options ticked (their remark boxes enabled), every other setting 0
// or as the opening converts it, pcalc_by_s ticked so that the 20 ℃ group is shown.
TEST_P(EveryControl, WritesItsFieldOrBitAtOnce)
{
    const ControlCase &c = GetParam();
    ASSERT_TRUE(projects().setValues({{QStringLiteral("prt_10m_a"), 1},
                                      {QStringLiteral("prt_10m_bc"), 1},
                                      {QStringLiteral("pcalc_by_s"), 1},
                                      {QStringLiteral("i_rpt_type"), 1}}));
    open();
    const qint64 tempOld = stored(QStringLiteral("temp_old"));
    QAbstractButton *b = button(c.control);
    ASSERT_TRUE(b->isEnabled());
    b->click();
    EXPECT_EQ(stored(QLatin1String(c.field)), c.expected);
    EXPECT_EQ(stored(QStringLiteral("temp_old")), c.marksTemp ? 24 : tempOld);
    EXPECT_FALSE(dialog->updated());
}

const ControlCase kControls[] = {
    {"prt_10m_a", "prt_10m_a", 0, false},
    {"prt_10m_fg_0", "prt_10m_fg", 1, false},
    {"prt_10m_bc", "prt_10m_bc", 0, false},
    {"prt_10m_fg_1", "prt_10m_fg", 2, false},
    {"prt_tr_g3", "prt_tr_g3", 1, false},
    {"prt_master", "prt_master", 1, false},
    {"prt_t_tm", "prt_t_tm", 1, false},
    {"pf_flag_1", "pf_flag", 1 << 1, false},
    {"pf_flag_7", "pf_flag", 1 << 7, false},
    {"pf_flag_8", "pf_flag", 1 << 8, false},
    {"pf_flag_9", "pf_flag", 1 << 9, false},
    {"pf_flag_10", "pf_flag", 1 << 10, false},
    {"pf_flag_11", "pf_flag", 1 << 11, false},
    {"pf_flag_15", "pf_flag", 1 << 15, false},
    {"pf_flag_16", "pf_flag", 1 << 16, false},
    {"pf_flag_21", "pf_flag", 1 << 21, false},
    {"fill_type_1", "fill_type", 1, false},
    {"fill_type_3", "fill_type", 3, false},
    {"fill_type_4", "fill_type", 4, false},
    {"fill_type_5", "fill_type", 5, false},
    {"fill_type_6", "fill_type", 6, false},
    {"i_rpt_type_2", "i_rpt_type", 2, false},
    {"prt_s_x", "prt_s_x", 1, false},
    {"prt_s_x_tp_2", "prt_s_x_tp", 2, false},
    {"prt_s_t", "prt_s_t", 1, false},
    {"prt_s_t_tp_2", "prt_s_t_tp", 2, false},
    {"prt_s_ee", "prt_s_ee", 1, false},
    {"prt_s_ap", "prt_s_ap", 1, false},
    {"prt_s_tech", "prt_s_tech", 1, false},
    {"pcalc_by_s", "pcalc_by_s", 0, true},
    {"cal20_flag_1", "cal20_flag", 1 << 1, true},
    {"cal20_flag_7", "cal20_flag", 1 << 7, true},
    {"cal20_flag_8", "cal20_flag", 1 << 8, true},
    {"cal20_flag_9", "cal20_flag", 1 << 9, true},
    {"cal20_flag_10", "cal20_flag", 1 << 10, true},
    {"cal20_flag_11", "cal20_flag", 1 << 11, true},
    {"cal20_flag_15", "cal20_flag", 1 << 15, true},
    {"cal20_flag_16", "cal20_flag", 1 << 16, true},
    {"cal20_flag_21", "cal20_flag", 1 << 21, true},
    {"calc_by_ot", "calc_by_ot", 1, true},
};

INSTANTIATE_TEST_SUITE_P(Controls, EveryControl, ::testing::ValuesIn(kControls),
                         [](const ::testing::TestParamInfo<ControlCase> &i) { return std::string(i.param.control); });

struct CouplingCase
{
    const char *option;
    const char *remark;
    int bit;
};

class TenMinuteCoupling : public PrjSetTest, public ::testing::WithParamInterface<CouplingCase>
{
};

TEST_P(TenMinuteCoupling, UntickingClearsAndDisablesTheRemarkTickingEnablesIt)
{
    const CouplingCase &c = GetParam();
    ASSERT_TRUE(projects().setValues({{QLatin1String(c.option), 1}, {QStringLiteral("prt_10m_fg"), 3}}));
    open();
    ASSERT_TRUE(button(c.remark)->isChecked());
    button(c.option)->click();
    EXPECT_EQ(stored(QStringLiteral("prt_10m_fg")), 3 & ~(1 << c.bit));
    EXPECT_FALSE(button(c.remark)->isChecked());
    EXPECT_FALSE(button(c.remark)->isEnabled());
    button(c.option)->click();
    EXPECT_EQ(stored(QLatin1String(c.option)), 1);
    EXPECT_FALSE(button(c.remark)->isChecked());
    EXPECT_TRUE(button(c.remark)->isEnabled());
    EXPECT_EQ(stored(QStringLiteral("prt_10m_fg")), 3 & ~(1 << c.bit));
}

INSTANTIATE_TEST_SUITE_P(Options, TenMinuteCoupling,
                         ::testing::Values(CouplingCase{"prt_10m_a", "prt_10m_fg_0", 0},
                                           CouplingCase{"prt_10m_bc", "prt_10m_fg_1", 1}),
                         [](const ::testing::TestParamInfo<CouplingCase> &i) { return std::string(i.param.option); });

TEST_F(PrjSetTest, The20DegreeGroupIsShownOnlyWhileTheCaseDecidesAndItsBitsStay)
{
    ASSERT_TRUE(projects().setValue(QStringLiteral("cal20_flag"), 1 << 7));
    open();
    EXPECT_FALSE(dialog->cal20Heading()->isVisibleTo(dialog.get()));
    EXPECT_FALSE(button("cal20_flag_7")->isVisibleTo(dialog.get()));
    EXPECT_FALSE(button("calc_by_ot")->isVisibleTo(dialog.get()));
    EXPECT_TRUE(button("cal20_flag_7")->isChecked());
    button("pcalc_by_s")->click();
    EXPECT_TRUE(dialog->cal20Heading()->isVisibleTo(dialog.get()));
    EXPECT_TRUE(button("cal20_flag_7")->isVisibleTo(dialog.get()));
    EXPECT_TRUE(button("calc_by_ot")->isVisibleTo(dialog.get()));
    button("pcalc_by_s")->click();
    EXPECT_FALSE(button("cal20_flag_7")->isVisibleTo(dialog.get()));
    EXPECT_EQ(stored(QStringLiteral("cal20_flag")), 1 << 7);
}

TEST_F(PrjSetTest, OpeningStoresTheSealKindsAndTheFillType)
{
    ASSERT_TRUE(projects().setValues(
        {{QStringLiteral("prt_s_x_tp"), 0}, {QStringLiteral("prt_s_t_tp"), 0}, {QStringLiteral("fill_type"), 0}}));
    open();
    EXPECT_EQ(stored(QStringLiteral("prt_s_x_tp")), 1);
    EXPECT_EQ(stored(QStringLiteral("prt_s_t_tp")), 1);
    EXPECT_EQ(stored(QStringLiteral("fill_type")), 2);
    EXPECT_TRUE(button("prt_s_x_tp_1")->isChecked());
    EXPECT_TRUE(button("prt_s_t_tp_1")->isChecked());
    EXPECT_TRUE(button("fill_type_2")->isChecked());
    EXPECT_EQ(stored(QStringLiteral("temp_old")), 25);
}

TEST_F(PrjSetTest, AnotherUsersChangeOfAnotherSettingIsKept)
{
    open();
    // Another user ticks a power-factor bit and a seal after the dialog read the row.
    db::DataSession other;
    db::Table *t = cases::openDataTable(other, folder.path(), QStringLiteral("projects"));
    ASSERT_NE(t, nullptr);
    ASSERT_TRUE(t->goBottom());
    ASSERT_TRUE(t->setValues({{QStringLiteral("pf_flag"), 1 << 9}, {QStringLiteral("prt_s_ee"), 1}}));
    button("pf_flag_7")->click();
    button("prt_master")->click();
    EXPECT_EQ(stored(QStringLiteral("pf_flag")), (1 << 9) | (1 << 7));
    EXPECT_EQ(stored(QStringLiteral("prt_s_ee")), 1);
    EXPECT_EQ(stored(QStringLiteral("prt_master")), 1);
}

TEST_F(PrjSetTest, ManagerOpensItOnTheCurrentCaseWithTheReportModeSet)
{
    QString err;
    ASSERT_TRUE(setup::updsystem(folder.path(), QString(), &err)) << err.toStdString();
    common::setHelperFolders(folder.dir.path() + QStringLiteral("/app"), folder.temp());
    ASSERT_TRUE(projects().setValue(QStringLiteral("i_rpt_type"), 0));
    cases::prjmgr manager(folder.path());
    qint64 modeSeen = -1;
    manager.screenOpener = [&](const QString &name, const QVariantMap &, bool) -> std::optional<QString> {
        EXPECT_EQ(name, QStringLiteral("prj_set"));
        cases::prj_set settings;
        settings.mainform = &manager;
        modeSeen = stored(QStringLiteral("i_rpt_type"));
        EXPECT_EQ(settings.target(), manager.projects());
        (void)settings.openSettings();
        settings.control(QStringLiteral("cal20_flag_1"))->click();
        return QString();
    };
    manager.search();
    manager.ItemClick(manager.lv_cust->topLevelItem(0));
    manager.caseClick(manager.lv->topLevelItem(0));
    manager.caseSettings();
    EXPECT_EQ(modeSeen, 1);
    EXPECT_EQ(stored(QStringLiteral("cal20_flag")), 1 << 1);
    EXPECT_EQ(stored(QStringLiteral("temp_old")), 24);
}

} // namespace
