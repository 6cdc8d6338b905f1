#pragma once

#include "common/recordid.h"
#include "common/tablehelpers.h"
#include "db/table.h"
#include "editor/screens/edit.h"

#include <QTreeWidget>

#include <gtest/gtest.h>

namespace breakerTest {

// Adds a breaker named name with its detail rows to the editor's selected node and selects it
// in the item list as a click does; its id (empty after a failed step).
inline QString addSelectedBreaker(editor::edit &e, const QString &name)
{
    db::DataSession &s = e.session();
    const QString id = common::newId();
    EXPECT_TRUE(s.table(QStringLiteral("T_MAIN"))->appendValues({{QStringLiteral("id"), e.currentid}, {QStringLiteral("eq_id"), id},
                                                                 {QStringLiteral("ckt_no"), 1}, {QStringLiteral("t_type"), 1},
                                                                 {QStringLiteral("eq_no"), name}}));
    for (const QString &d : common::detailTablesOf(1))
        EXPECT_TRUE(s.table(d)->appendValues({{QStringLiteral("eq_id"), id}}));
    e.fillItemList();
    QTreeWidgetItem *r = e.lv_eq->row(id);
    if (!r) {
        ADD_FAILURE() << "the breaker is not listed";
        return QString();
    }
    r->setSelected(true);
    e.ItemClick(r);
    return id;
}

} // namespace breakerTest
