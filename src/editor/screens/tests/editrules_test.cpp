/*
 * Sets up one customer and one case in a fresh data folder, opens the case in the editor, adds a
 * breaker record by hand and lets a value rule compute on it. The rule is given no item, so it
 * works on the rows the session's tables stand on after the appends.
 */
#include "editor/screens/edit.h"

#include "hubfixtures.h"

#include "common/prompt.h"
#include "common/recordid.h"
#include "common/tablehelpers.h"
#include "db/table.h"
#include "editor/onelinerules.h"
#include "frame/globals.h"
#include "setup/updsystem.h"

#include <gtest/gtest.h>

namespace {

using hubTest::DataFolder;

QString q(const char *s)
{
    return QString::fromLatin1(s);
}

// The editor's value-rule operations on its current item: the values land in the item's rows
// and the editor is marked changed.
TEST(EditValueRules, ComputeTheCurrentItemAndMarkTheEditorChanged)
{
    frame::resetGlobals();
    DataFolder folder;
    common::setHelperFolders(folder.dir.path() + q("/app"), folder.temp());
    QDir().mkpath(folder.dir.path() + q("/app"));
    common::setRecordIdFolder(folder.path());
    QString err;
    ASSERT_TRUE(setup::updsystem(folder.path(), QString(), &err)) << err.toStdString();
    const QString cust = folder.addCustomer(q("C1"), QStringLiteral("客戶一"));
    const QString prj = folder.addCase(cust, q("114120001"));
    common::ScriptedPrompter sink;
    auto e = std::make_unique<editor::edit>(folder.path());
    e->setProperty("dbzfile", folder.path() + cust + prj + q(".dbz"));
    e->show();
    ASSERT_TRUE(e->isOpened());
    // Saving gives a known unchanged state before the rows are added and the rule runs.
    ASSERT_TRUE(e->FileSave());
    ASSERT_FALSE(e->updated());

    db::DataSession &s = e->session();
    const QString node = editor::childrenOf(editor::nodeRows(*s.table(q("ONELINE"))), q("_000000000")).value(0).id;
    ASSERT_TRUE(s.table(q("T_MAIN"))->appendValues({{q("id"), node}, {q("eq_id"), q("BK1")}, {q("t_type"), 1}}));
    ASSERT_TRUE(s.table(q("T_BK"))->appendValues({{q("eq_id"), q("BK1")}, {q("st_v"), 11400}}));
    // The shared eq_id ties the three rows together. The expected 500 equals 10 / 20 * 1000, from
    // t_v2_r and ua_60s_r2.
    ASSERT_TRUE(s.table(q("T_BK2"))->appendValues({{q("eq_id"), q("BK1")}, {q("t_v2_r"), 10}, {q("ua_60s_r2"), 20}}));
    EXPECT_DOUBLE_EQ(e->get_bk_ua(u'r'), 20);
    ASSERT_TRUE(e->calc_bk_n(q("r")).ok());
    EXPECT_DOUBLE_EQ(s.table(q("T_BK2"))->value(q("r_cal")).toDouble(), 500);
    EXPECT_EQ(s.table(q("T_BK2"))->value(q("r_result")).toString(), q("D"));
    EXPECT_TRUE(e->updated());
    e->setUpdated(false);
    // The editor goes before the globals are reset and before the folder with its files is
    // removed.
    e.reset();
    frame::resetGlobals();
}

} // namespace
