/*
 * Checks that opening a saved case recomputes its items' derived values from the stored readings
 * and leaves the readings themselves alone. The setup builds a data folder with one customer and
 * one case, saves a breaker and a transformer into the case file, then changes the temperature in
 * the projects table. The test opens that file in a fresh session, moves T_MAIN to one item at a
 * time and compares the detail rows with fixed expected values. The order counts: the save comes
 * before the temperature change, and T_MAIN is moved before a detail field is read.
 */
#include "editor/casedocument.h"
#include "editor/onelinerules.h"

#include "hubfixtures.h"

#include "common/recordid.h"
#include "db/session.h"
#include "db/table.h"
#include "setup/updsystem.h"

#include <gtest/gtest.h>

namespace {

using hubTest::DataFolder;
using Values = QList<std::pair<QString, db::Value>>;

// Meant for plain ASCII names and values; the Chinese texts use QStringLiteral, because fromLatin1
// would turn each UTF-8 byte into a character of its own.
QString q(const char *s)
{
    return QString::fromLatin1(s);
}

// A case with a breaker and an oil-filled power transformer, saved with readings and no
// computed values; then its temperature changes, as the case settings do.
class OpeningRecompute : public ::testing::Test
{
protected:
    void SetUp() override
    {
        common::setRecordIdFolder(folder.path());
        QString err;
        ASSERT_TRUE(setup::updsystem(folder.path(), QString(), &err)) << err.toStdString();
        db::Table &sys = folder.table(q("system"));
        ASSERT_TRUE(sys.goTop());
        // The flag is 2 + 128 = 130: bits 1 and 7, the same numbers as the item types of the two
        // items added below.
        ASSERT_TRUE(sys.setValues({{q("cal20_flag"), double((1 << 1) | (1 << 7))}, {q("calc_by_ot"), 0},
                                   {q("calc_rc_gp"), 2}, {q("prt_5m"), 1}, {q("prt_10s"), 1}, {q("prt_30s"), 1}}));
        const QString cust = folder.addCustomer(q("C1"), QStringLiteral("客戶一"));
        const QString prj = folder.addCase(cust, q("114120001"));
        folders.tablesDir = folder.path();
        folders.tempDir = folder.temp();
        dbz = folder.path() + (cust + prj).toLower() + q(".dbz");
        {
            // This block ends the document and its session before the projects row changes, so the
            // test must get its values from the file.
            db::DataSession s;
            editor::CaseDocument doc(s, folders);
            ASSERT_TRUE(doc.open(dbz).ok());
            addItem(s, q("BK1"), 1, {}, {{q("po_r_kv"), 10}, {q("po_r_a_r"), 2.5}, {q("po_r_a_x"), 10}, {q("po_r_w_r"), 0.5}, {q("po_r_w_x"), 1}},
                    {{q("t_v2_r"), 10}, {q("ua_10s_r2"), 8}, {q("ua_30s_r2"), 6}, {q("ua_60s_r2"), 4}});
            addItem(s, q("TR1"), 7, {{q("type"), QStringLiteral("油浸式")}},
                    {{q("t_v3_r"), 10}, {q("ua_60s_r3"), 20}, {q("t1_ir"), 10}, {q("t1_it"), 1}, {q("t1_lr"), 0.5}, {q("t1_lt"), 1}},
                    {});
            ASSERT_TRUE(doc.save().ok());
        }
        db::Table &p = folder.table(q("projects"));
        ASSERT_TRUE(p.goTop());
        ASSERT_TRUE(p.setValues({{q("temp"), 28}, {q("temp_old"), 27}, {q("pf_flag"), double(1 << 7)}}));
    }
    static void addItem(db::DataSession &s, const QString &eqId, int type, const Values &item, const Values &first,
                        const Values &second)
    {
        db::Table *ol = s.table(q("ONELINE"));
        // The item goes on the root's first child, so the new case must already have a node there.
        const QString node = editor::childrenOf(editor::nodeRows(*ol), q("_000000000")).value(0).id;
        db::Table *m = s.table(q("T_MAIN"));
        Values v{{q("id"), node}, {q("eq_id"), eqId}, {q("t_type"), type}, {q("ckt_no"), 1}};
        v << item;
        ASSERT_TRUE(m->appendValues(v));
        // Type 1 spreads its values over two tables, first into T_BK and second into T_BK2. The
        // transformer has T_TR alone and second is not read, hence the empty list passed for TR1.
        const QStringList details = type == 1 ? QStringList{q("T_BK"), q("T_BK2")} : QStringList{q("T_TR")};
        for (int i = 0; i < details.size(); ++i) {
            Values d{{q("eq_id"), eqId}};
            d << (i == 0 ? first : second);
            ASSERT_TRUE(s.table(details[i])->appendValues(d)) << details[i].toStdString();
        }
    }
    // Stands T_MAIN of s on eqId.
    static void onItem(db::DataSession &s, const QString &eqId)
    {
        db::Table *m = s.table(q("T_MAIN"));
        for (bool on = m->goTop(); on && !m->eof(); on = m->skip())
            if (m->value(q("eq_id")).toString().trimmed() == eqId)
                return;
        ADD_FAILURE() << eqId.toStdString();
    }
    static double num(db::DataSession &s, const char *table, const char *field)
    {
        // Reads the row the table stands on now, so onItem has to come first.
        return s.table(q(table))->value(q(field)).toDouble();
    }
    static QString text(db::DataSession &s, const char *table, const char *field)
    {
        return s.table(q(table))->value(q(field)).toString().trimmed();
    }

    DataFolder folder;
    QString dbz;
    cases::CaseFileFolders folders;
};

TEST_F(OpeningRecompute, ComputesEveryItemFromItsReadingsWithoutChangingThem)
{
    db::DataSession s;
    s.settings().deletedHidden = true;
    editor::CaseDocument doc(s, folders);
    const base::Result<editor::OpenedCase> opened = doc.open(dbz);
    ASSERT_TRUE(opened.ok()) << opened.error().toStdString();
    EXPECT_TRUE(opened->changed);

    // At 28 ℃ the data folder's correction table gives its 30 ℃ row: 1.98 for insulation.
    onItem(s, q("BK1"));
    EXPECT_DOUBLE_EQ(num(s, "T_BK", "temp_adj"), 1.98);
    // 10 kV over the 60 s reading of 4 μA is 2500 MΩ, and 2500 × 1.98 gives the 4950 below.
    EXPECT_DOUBLE_EQ(num(s, "T_BK2", "r_cal"), 2500);
    EXPECT_DOUBLE_EQ(num(s, "T_BK2", "r_20"), 4950);
    EXPECT_EQ(text(s, "T_BK2", "r_result"), q("G"));
    EXPECT_DOUBLE_EQ(num(s, "T_BK", "po_r_cal"), 2);
    EXPECT_DOUBLE_EQ(num(s, "T_BK", "po_r_adj"), 3.96);
    EXPECT_EQ(text(s, "T_BK", "po_r_s"), q("G"));
    EXPECT_DOUBLE_EQ(num(s, "T_BK2", "ua_60s_r2"), 4);
    EXPECT_DOUBLE_EQ(num(s, "T_BK2", "ua_10m_r2"), 0) << "opening never fills readings";

    onItem(s, q("TR1"));
    EXPECT_DOUBLE_EQ(num(s, "T_TR", "temp_adj1"), 1.98);
    EXPECT_DOUBLE_EQ(num(s, "T_TR", "temp_adj2"), 0.8) << "oil-filled: correction type 2";
    // 10 kV over 20 μA is 500 MΩ, and 500 × 1.98 = 990.
    EXPECT_DOUBLE_EQ(num(s, "T_TR", "r_cal"), 500);
    EXPECT_DOUBLE_EQ(num(s, "T_TR", "r_20"), 990);
    EXPECT_EQ(text(s, "T_TR", "r_result"), q("G")) << "graded on the 20 ℃ value";
    EXPECT_DOUBLE_EQ(num(s, "T_TR", "t1_r_cal"), 5);
    // The winding value takes the second factor: 5 × 0.8 = 4.
    EXPECT_DOUBLE_EQ(num(s, "T_TR", "t1_r_20"), 4);
    EXPECT_EQ(text(s, "T_TR", "t1_result"), q("D"));
    EXPECT_DOUBLE_EQ(num(s, "T_TR", "ua_30s_r3"), 0);
}

} // namespace
