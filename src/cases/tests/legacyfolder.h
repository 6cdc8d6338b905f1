#pragma once

// A version-3 customer folder made with the table engine, for the tests of its import: one
// customer, three cases (the third with an id of the old form), the items of all of them in one
// T_MAIN, one tree of four nodes (one without items), transformer and breaker details, two
// accident reports; every other detail table missing. The tables have older layouts: a field
// missing, one of another type, and one of their own.
#include "catalog/catalog.h"
#include "common/treehelpers.h"
#include "db/dbffile.h"
#include "db/session.h"
#include "db/table.h"

#include <QDir>

#include <gtest/gtest.h>

namespace legacyTest {

using Row = QList<std::pair<QString, db::Value>>;

inline const QString kRoot = QString::fromLatin1(common::kRootId);
inline const QString kLegacyCust = QStringLiteral("_LEGACY001");
inline const QString kCase1 = QStringLiteral("_CASE00001");
inline const QString kCase2 = QStringLiteral("_CASE00002");
inline const QString kCase3 = QStringLiteral("P-3");          // not of the record-id form

inline db::FieldDef field(const char *name, char type, int width, int dec = 0)
{
    db::FieldDef f;
    f.name = QString::fromLatin1(name).toUpper();
    f.type = type;
    f.width = width;
    f.decimals = dec;
    return f;
}

// The present layout of a table of the catalogue as version 3 had it: fields dropped, fields
// replaced by one of another type, and a field of its own added.
inline db::Structure olderLayout(const QString &table, const QStringList &dropped, const QList<db::FieldDef> &changed = {})
{
    QList<db::FieldDef> fields;
    for (db::FieldDef f : catalog::Catalog::instance().table(table)->structure(2, 2).userFields()) {
        if (dropped.contains(f.name, Qt::CaseInsensitive))
            continue;
        for (const db::FieldDef &c : changed)
            if (c.name == f.name)
                f = c;
        fields << f;
    }
    fields << field("QX3_ONLY", 'C', 8);
    return db::Structure(fields);
}

// A row of T_MAIN: item eqId under node of case prjId, of test type.
inline Row item(const char *eqId, const char *node, const QString &prjId, int type)
{
    return {{"eq_id", QString::fromLatin1(eqId)}, {"id", QString::fromLatin1(node)}, {"prj_id", prjId}, {"t_type", type}};
}

// Writes the table file folder + file in layout with rows.
inline void writeTable(const QString &folder, const QString &table, const QString &file, const db::Structure &layout,
                       const QList<Row> &rows)
{
    const QString path = folder + file;
    QString err;
    ASSERT_TRUE(db::DbfFile::create(path, layout, true, &err)) << table.toStdString() << err.toStdString();
    db::DataSession s;
    db::Table *t = s.open(path, table, &err);
    ASSERT_NE(t, nullptr) << err.toStdString();
    for (const Row &r : rows)
        ASSERT_TRUE(t->appendValues(r)) << table.toStdString() << t->lastError().toStdString();
}

// The whole folder (ending in "/"), created when missing.
inline void writeLegacyFolder(const QString &legacy)
{
    QDir().mkpath(legacy);
    const auto write = [&](const QString &table, const QString &file, const db::Structure &layout, const QList<Row> &rows) {
        writeTable(legacy, table, file, layout, rows);
    };
    write(QStringLiteral("customer"), QStringLiteral("customer.dbf"), olderLayout(QStringLiteral("customer"), {"c_alias"}),
          {{{"cust_id", kLegacyCust}, {"cust_no", QStringLiteral("A001")}, {"customer", QStringLiteral("舊版客戶")},
            {"qx3_only", QStringLiteral("x")}}});
    write(QStringLiteral("projects"), QStringLiteral("PROJECTS.DBF"),
          olderLayout(QStringLiteral("projects"), {"t_item"}, {field("temp", 'C', 5)}),
          {{{"prj_id", kCase1}, {"cust_id", kLegacyCust}, {"prj_no", QStringLiteral("1130001")}, {"temp", QStringLiteral("28")}},
           {{"prj_id", kCase2}, {"cust_id", kLegacyCust}, {"prj_no", QStringLiteral("1130002")}},
           {{"prj_id", kCase3}, {"cust_id", kLegacyCust}, {"prj_no", QStringLiteral("1130003")}}});
    write(QStringLiteral("T_MAIN"), QStringLiteral("T_Main.dbf"), olderLayout(QStringLiteral("T_MAIN"), {"order2"}),
          {item("_ITEM00001", "_NODE00001", kCase1, 21), item("_ITEM00002", "_NODE00001", kCase1, 1),
           item("_ITEM00003", "_NODE00002", kCase2, 21), item("_ITEM00004", "_NODE00002", kCase3, 1)});
    write(QStringLiteral("ONELINE"), QStringLiteral("ONELINE.DBF"), olderLayout(QStringLiteral("ONELINE"), {}),
          {{{"id", kRoot}, {"id_type", 0}, {"name", QStringLiteral("TPC")}},
           {{"id", QStringLiteral("_NODE00001")}, {"id_priv", kRoot}, {"id_type", 2}, {"name", QStringLiteral("總盤")}},
           {{"id", QStringLiteral("_NODE00002")}, {"id_priv", kRoot}, {"id_type", 2}, {"name", QStringLiteral("分盤")}},
           {{"id", QStringLiteral("_NODE00003")}, {"id_priv", kRoot}, {"id_type", 2}, {"name", QStringLiteral("空盤")}}});
    write(QStringLiteral("T_TR"), QStringLiteral("T_TR.DBF"), olderLayout(QStringLiteral("T_TR"), {"eqs"}),
          {{{"eq_id", QStringLiteral("_ITEM00001")}, {"tr_type", QStringLiteral("油浸")}},
           {{"eq_id", QStringLiteral("_ITEM00003")}, {"tr_type", QStringLiteral("乾式")}},
           {{"eq_id", QStringLiteral("_ITEM00003")}, {"tr_type", QStringLiteral("模鑄")}}});
    write(QStringLiteral("T_BK"), QStringLiteral("t_bk.DBF"), olderLayout(QStringLiteral("T_BK"), {}),
          {{{"eq_id", QStringLiteral("_ITEM00002")}}, {{"eq_id", QStringLiteral("_ITEM00004")}}});
    write(QStringLiteral("events"), QStringLiteral("EVENTS.DBF"), olderLayout(QStringLiteral("events"), {"eff_kw"}),
          {{{"id", QStringLiteral("_EVENT0001")}, {"cust_id", kLegacyCust}, {"place", QStringLiteral("機房")}},
           {{"id", QStringLiteral("_EVENT0002")}, {"cust_id", kLegacyCust}, {"place", QStringLiteral("屋頂")}}});
}

} // namespace legacyTest
