#pragma once

#include "cases/casecursors.h"
#include "common/treehelpers.h"
#include "cursorfixtures.h"
#include "db/session.h"
#include "db/table.h"
#include "frame/globals.h"

#include <QDate>
#include <QString>

#include <gtest/gtest.h>

inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace authorityTest {

using Values = QList<std::pair<QString, db::Value>>;

inline QString S(const char *s) { return QString::fromUtf8(s); }

// A case in working cursors of the test's own session: the settings row, the case row, one
// customer with a company, and a tree whose nodes the test adds with their places.
struct AuthorityCase
{
    db::DataSession session;

    AuthorityCase()
    {
        session.settings().deletedHidden = true;
        QString err;
        EXPECT_TRUE(cases::newcursor(session, cases::CursorWidths{2, 2}, &err) && cases::relateDetails(session, &err))
            << err.toStdString();
        commontest::row(session, "system",
                        {{S("r_dec"), 2}, {S("ua_dec"), 2}, {S("calc_rc_gp"), 2}, {S("prt_bk_st"), 1},
                         {S("prt_lv_sp"), 0}, {S("sel_rep_hi"), 0}, {S("prt_rmk"), 0}, {S("prt_rt_cvp"), 0},
                         {S("prt_x_cvp"), 1}, {S("prt_10m_a"), 0}, {S("prt_10m_bc"), 0}});
        commontest::row(session, "projects",
                        {{S("prj_id"), S("PRJ0000001")}, {S("cust_id"), S("CUST000001")}, {S("prj_no"), S("114001")},
                         {S("t_place"), S("總廠")}, {S("tester"), S("王小明")}, {S("tester2"), S("李")},
                         {S("equips"), S("")}, {S("prt_s_x"), 0}, {S("prt_s_x_tp"), 0},
                         {S("fill_date"), db::Value(QDate(2025, 3, 4))}, {S("fchk_date"), db::Value(QDate())},
                         {S("b_date"), db::Value(QDate(2025, 3, 1))}, {S("pages_a"), 0}, {S("pages_b"), 0},
                         {S("pages_c"), 0}, {S("pages_d"), 0}, {S("pages_e"), 0}, {S("pages_f"), 0}},
                        {commontest::fd("fill_date", 'D'), commontest::fd("fchk_date", 'D'), commontest::fd("b_date", 'D')});
        commontest::row(session, "customer",
                        {{S("cust_id"), S("CUST000001")}, {S("cust_no"), S("A001")}, {S("place"), S("台北市中山區某某大樓")},
                         {S("unit_tpc"), S("台北區處")}, {S("unit_mgr"), S("經濟部")}, {S("t_tm"), S("測試公司")},
                         {S("u_address"), S("台北市中山路1號")}, {S("t_no"), S("01-2345-67")}});
        commontest::row(session, "tb_co",
                        {{S("name"), S("測試公司")}, {S("logo_chk_s"), S("/stamps/chk.png ")}, {S("logo_co_s"), S("/stamps/co.png")}});
        addNode(root(), QString(), S("TPC"), QString());
    }

    static QString root() { return QStringLiteral("_000000000"); }

    db::Table &table(const char *name)
    {
        db::Table *t = session.table(S(name));
        EXPECT_NE(t, nullptr) << name;
        return *t;
    }

    // A node under parent (the root when empty) with place.
    void addNode(const QString &id, const QString &parent, const QString &name, const QString &place)
    {
        db::Table &t = table("ONELINE");
        EXPECT_TRUE(t.appendValues({{S("id"), id}, {S("id_priv"), parent}, {S("id_type"), 2}, {S("ckt_no"), ++m_nodes},
                                    {S("name"), name}, {S("place"), place}}))
            << t.lastError().toStdString();
    }

    // An item of type on node with its main values, and its first detail row in each detail table
    // of its type with the detail values (given to every detail table that has the field).
    QString addItem(const QString &node, int type, const Values &main = {}, const Values &detail = {})
    {
        const QString eqId = QStringLiteral("I%1").arg(++m_items, 9, 10, QLatin1Char('0'));
        db::Table &m = table("T_MAIN");
        Values values{{S("id"), node}, {S("eq_id"), eqId}, {S("ckt_no"), m_items}, {S("t_type"), type},
                      {S("eq_no"), QStringLiteral("EQ%1").arg(m_items)}};
        values.append(main);
        EXPECT_TRUE(m.appendValues(values)) << m.lastError().toStdString();
        for (const QString &d : common::detailTablesOf(type)) {
            db::Table &t = *session.table(d);
            Values mine{{S("eq_id"), eqId}};
            for (const auto &v : detail)
                if (t.fieldIndex(v.first) >= 0)
                    mine.append(v);
            EXPECT_TRUE(t.appendValues(mine)) << d.toStdString() << t.lastError().toStdString();
        }
        return eqId;
    }
    // One more row of a multi-row detail table (T_RX, T_HI) for the item.
    void addDetail(const char *tableName, const QString &eqId, Values values)
    {
        db::Table &t = table(tableName);
        values.prepend({S("eq_id"), eqId});
        EXPECT_TRUE(t.appendValues(values)) << t.lastError().toStdString();
    }
    // The first detail row of the item in tableName, rewritten with values.
    void setDetail(const char *tableName, const QString &eqId, const Values &values)
    {
        db::Table &t = table(tableName);
        db::Table *parent = t.relationParent();
        t.clearRelation();
        bool done = false;
        for (bool on = t.goTop(); on && !t.eof() && !done; on = t.skip())
            if (t.value(S("eq_id")).toString().trimmed() == eqId) {
                EXPECT_TRUE(t.setValues(values)) << t.lastError().toStdString();
                done = true;
            }
        EXPECT_TRUE(done);
        if (parent) {
            EXPECT_TRUE(cases::relateDetails(session));
        }
    }
    void setSystem(const char *name, const db::Value &v) { EXPECT_TRUE(table("system").setValue(S(name), v)); }
    void numberItems() { EXPECT_TRUE(common::SetOrder1(session)); }

private:
    int m_nodes = 0;
    int m_items = 0;
};

} // namespace authorityTest
