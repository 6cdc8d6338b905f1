#include "cases/casecursors.h"

#include "catalog/catalog.h"
#include "catalog/templatewriter.h"
#include "common/recordid.h"
#include "common/treehelpers.h"

#include "db/copy.h"
#include "db/session.h"
#include "db/table.h"

#include <QDir>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace cases;

namespace {

struct Count { const char *table; int fields; };
const Count kFieldCounts[] = {{"RESULT", 6}, {"ONELINE", 16}, {"T_MAIN", 38}, {"T_TR", 245}, {"T_BK", 140},
                              {"T_BK2", 154}, {"T_RX", 32}, {"T_DCO_RY", 255}, {"T_DF_RY", 220},
                              {"T_TRX", 100}, {"T_MTR_RY", 110}, {"T_LC", 21}, {"T_OIL", 11}, {"T_GND", 8},
                              {"T_HI", 49}, {"T_OTHER", 4}};

bool isLeakage(const QString &table, const QString &field)
{
    return (table == QLatin1String("T_TR") || table == QLatin1String("T_BK2")) && field.startsWith(QLatin1String("UA_"));
}

bool isResistance(const QString &table, const QString &field)
{
    if (table == QLatin1String("T_RX"))
        return field == QLatin1String("PR_R") || field == QLatin1String("PR_S") || field == QLatin1String("PR_T");
    if (table == QLatin1String("T_TR"))
        return QStringList({"R_CAL", "R_20", "S_CAL", "S_20", "T_CAL", "T_20"}).contains(field);
    if (table == QLatin1String("T_BK2"))
        return field.endsWith(QLatin1String("_CAL")) || field.endsWith(QLatin1String("_20"));
    return false;
}

} // namespace

TEST(CaseCursors, EveryCursorWithItsFieldsTagsAndOrder)
{
    db::DataSession s;
    s.settings().deletedHidden = false;
    ASSERT_TRUE(newcursor(s, CursorWidths{2, 2}));
    EXPECT_TRUE(s.settings().deletedHidden);
    EXPECT_EQ(s.aliases().size(), 16);
    for (const Count &c : kFieldCounts) {
        db::Table *t = s.table(c.table);
        ASSERT_TRUE(t) << c.table;
        EXPECT_EQ(t->structure().userFields().size(), c.fields) << c.table;
        EXPECT_EQ(t->recordCount(), 0) << c.table;
        EXPECT_EQ(t->relationParent(), nullptr) << c.table;
        const bool detail = QByteArray(c.table).startsWith("T_") && qstrcmp(c.table, "T_MAIN") != 0;
        if (detail) {
            EXPECT_EQ(t->structure().field(0).name, QStringLiteral("EQ_ID")) << c.table;
            EXPECT_EQ(t->order().toUpper(), QStringLiteral("EQ_ID")) << c.table;
        }
    }
    EXPECT_EQ(s.table("ONELINE")->order().toUpper(), QStringLiteral("CKT_NO"));
    EXPECT_EQ(s.table("T_MAIN")->order().toUpper(), QStringLiteral("EQ_ID"));
    EXPECT_EQ(s.table("RESULT")->order().toUpper(), QStringLiteral("ORDER_NO"));
    EXPECT_EQ(s.table("T_MAIN")->tagNames().size(), 6);
    EXPECT_EQ(s.table("ONELINE")->tagNames().size(), 3);
    EXPECT_EQ(detailCursorNames().size(), 13);
}

TEST(CaseCursors, WidthsFollowTheSettings)
{
    struct Case { int uaDec, rDec; int uaWidth, uaDecimals, rWidth, rDecimals; };
    const Case cases[] = {{0, 0, 6, 0, 8, 0}, {1, 1, 7, 1, 10, 1}, {2, 2, 8, 2, 11, 2}, {3, 0, 9, 3, 8, 0},
                          {4, 2, 10, 4, 11, 2}, {-1, -3, 6, 0, 8, 0},
                          // Outside the settings' range (a damaged row): the nearest end.
                          {5, 3, 10, 4, 11, 2}, {300, 300, 10, 4, 11, 2}};
    for (const Case &c : cases) {
        db::DataSession s;
        ASSERT_TRUE(newcursor(s, CursorWidths{c.uaDec, c.rDec})) << c.uaDec << " " << c.rDec;
        int leakage = 0, resistance = 0;
        for (const QString &name : {QStringLiteral("T_TR"), QStringLiteral("T_BK2"), QStringLiteral("T_RX")}) {
            for (const db::FieldDef &f : s.table(name)->structure().userFields()) {
                if (isLeakage(name, f.name)) {
                    ++leakage;
                    EXPECT_EQ(std::pair(f.width, f.decimals), std::pair(c.uaWidth, c.uaDecimals)) << f.name.toStdString();
                } else if (isResistance(name, f.name)) {
                    ++resistance;
                    EXPECT_EQ(std::pair(f.width, f.decimals), std::pair(c.rWidth, c.rDecimals))
                        << name.toStdString() << "." << f.name.toStdString();
                }
            }
        }
        EXPECT_EQ(leakage, 108 + 90) << c.uaDec;
        EXPECT_EQ(resistance, 6 + 18 + 3) << c.rDec;
        // Fields beside them keep their own widths.
        const db::Structure &tr = s.table("T_TR")->structure();
        EXPECT_EQ(tr.field(tr.indexOf("R_RV")).width, 9);
        EXPECT_EQ(tr.field(tr.indexOf("S_RV")).width, 8);
        EXPECT_EQ(tr.field(tr.indexOf("T1_R_CAL")).width, 10);
    }
}

TEST(CaseCursors, SettingsRowOfTheDataFolder)
{
    QTemporaryDir dir;
    QString err;
    ASSERT_TRUE(catalog::writeTable(*catalog::Catalog::instance().table("system"), dir.path(), &err))
        << err.toStdString();
    {
        db::DataSession s;
        db::Table *t = s.open(QDir(dir.path()).filePath("system.dbf"), "system", &err);
        ASSERT_TRUE(t && t->goTop());
        ASSERT_TRUE(t->setValues({{"ua_dec", 4}, {"r_dec", 0}}));
    }
    const CursorWidths w = readCursorWidths(dir.path(), &err);
    EXPECT_EQ(w.uaDec, 4);
    EXPECT_EQ(w.rDec, 0);

    db::DataSession s;
    ASSERT_TRUE(newcursor(s, dir.path()));
    const db::Structure &rx = s.table("T_RX")->structure();
    EXPECT_EQ(rx.field(rx.indexOf("PR_R")).width, 8);
    const db::Structure &tr = s.table("T_TR")->structure();
    EXPECT_EQ(tr.field(tr.indexOf("UA_10S_R1")).width, 10);

    // No settings table: the shipped values, and a reason.
    QTemporaryDir empty;
    err.clear();
    const CursorWidths none = readCursorWidths(empty.path(), &err);
    EXPECT_EQ(none.uaDec, 2);
    EXPECT_EQ(none.rDec, 2);
    EXPECT_FALSE(err.isEmpty());
}

TEST(CaseCursors, CreatingAgainEmptiesAndClosingClosesAll)
{
    db::DataSession s;
    ASSERT_TRUE(newcursor(s, CursorWidths{}));
    EXPECT_TRUE(s.table("T_MAIN")->appendValues({{"eq_id", "_A"}})) << qPrintable(s.table("T_MAIN")->lastError());
    EXPECT_TRUE(s.table("T_HI")->appendValues({{"eq_id", "_A"}, {"img_h", db::Value::binary("\x89PNG")}})) << qPrintable(s.table("T_HI")->lastError());
    EXPECT_TRUE(s.createCursor("events", db::Structure({db::FieldDef{"EV_ID", 'C', 10}})));
    EXPECT_TRUE(s.createCursor("KEEP", db::Structure({db::FieldDef{"X", 'C', 1}})));
    ASSERT_TRUE(newcursor(s, CursorWidths{}));
    EXPECT_EQ(s.table("T_MAIN")->recordCount(), 0);
    EXPECT_EQ(s.table("T_HI")->recordCount(), 0);

    closecursors(s);
    EXPECT_EQ(s.aliases(), QStringList({"KEEP"}));
    closecursors(s);   // nothing open: nothing happens
    EXPECT_EQ(s.aliases(), QStringList({"KEEP"}));
}

TEST(CaseCursors, DetailCursorsFollowTheCurrentItem)
{
    db::DataSession s;
    ASSERT_TRUE(newcursor(s, CursorWidths{}));
    db::Table *items = s.table("T_MAIN");
    for (const char *id : {"_B", "_A", "_C"})
        EXPECT_TRUE(items->appendValues({{"eq_id", id}})) << qPrintable(items->lastError());
    // Rows of several-rows tables stored out of order, with a deleted one.
    db::Table *rx = s.table("T_RX");
    EXPECT_TRUE(rx->appendValues({{"eq_id", "_A"}, {"ckt_no", 10}})) << qPrintable(rx->lastError());
    EXPECT_TRUE(rx->appendValues({{"eq_id", "_B"}, {"ckt_no", 1}})) << qPrintable(rx->lastError());
    EXPECT_TRUE(rx->appendValues({{"eq_id", "_A"}, {"ckt_no", 2}})) << qPrintable(rx->lastError());
    EXPECT_TRUE(rx->appendValues({{"eq_id", "_A"}, {"ckt_no", 1}})) << qPrintable(rx->lastError());
    EXPECT_TRUE(rx->deleteRecord()) << qPrintable(rx->lastError());
    db::Table *gnd = s.table("T_GND");
    EXPECT_TRUE(gnd->appendValues({{"eq_id", "_A"}, {"order_no", 3}})) << qPrintable(gnd->lastError());
    EXPECT_TRUE(gnd->appendValues({{"eq_id", "_A"}, {"order_no", 2}})) << qPrintable(gnd->lastError());
    EXPECT_TRUE(s.table("T_BK")->appendValues({{"eq_id", "_B"}, {"bk_type", "VCB"}})) << qPrintable(s.table("T_BK")->lastError());
    EXPECT_TRUE(s.table("T_BK2")->appendValues({{"eq_id", "_B"}})) << qPrintable(s.table("T_BK2")->lastError());

    ASSERT_TRUE(relateDetails(s));

    auto rowsOf = [](db::Table *t, const char *field) {
        QList<int> out;
        for (bool ok = !t->eof(); ok; ok = t->skip() && !t->eof())
            out << int(t->value(field).toDouble());
        return out;
    };
    struct Case { const char *item; QList<int> rx; QList<int> gnd; bool bk; };
    const Case cases[] = {{"_A", {2, 10}, {2, 3}, false}, {"_B", {1}, {}, true}, {"_C", {}, {}, false}};
    for (const Case &c : cases) {
        ASSERT_TRUE(items->seek(db::keys::textBytes(c.item, 10))) << c.item;
        EXPECT_EQ(rx->eof(), c.rx.isEmpty()) << c.item;
        if (!c.rx.isEmpty()) {
            EXPECT_EQ(rx->value("ckt_no").toDouble(), c.rx.first()) << "first row of " << c.item;
        }
        EXPECT_EQ(rowsOf(rx, "ckt_no"), c.rx) << c.item;
        EXPECT_EQ(rowsOf(gnd, "order_no"), c.gnd) << c.item;
        db::Table *bk = s.table("T_BK");
        EXPECT_EQ(!bk->eof(), c.bk) << c.item;
        EXPECT_EQ(bk->value("bk_type").toString().trimmed(), c.bk ? QStringLiteral("VCB") : QString()) << c.item;
        EXPECT_EQ(!s.table("T_BK2")->eof(), c.bk) << c.item;
    }
    items->goTo(items->recordCount() + 1);
    for (const QString &name : detailCursorNames())
        EXPECT_TRUE(s.table(name)->eof()) << name.toStdString();

    s.close("T_OTHER");
    QString err;
    EXPECT_FALSE(relateDetails(s, &err));
    EXPECT_FALSE(err.isEmpty());
}

TEST(CaseCursors, SplitPhaseConnectionSurvivesAFileRoundTrip)
{
    db::DataSession s;
    ASSERT_TRUE(newcursor(s, CursorWidths{}));
    db::Table *tree = s.table("ONELINE");
    const QByteArray split("--\xBA", 3);
    ASSERT_TRUE(tree->appendValues({{"id", "_T"}, {"id_type", 1}, {"name", "變壓器"},
                                    {"con_type", db::Value::binary(split)}}));
    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath("ONELINE.dbf");
    QString err;
    ASSERT_TRUE(db::copyToFile(*tree, path, &err)) << err.toStdString();

    db::DataSession back;
    db::Table *t = back.open(path, "ONELINE", &err);
    ASSERT_TRUE(t && t->goTop()) << err.toStdString();
    const int f = t->fieldIndex("con_type");
    EXPECT_EQ(t->rawField(f), split);
    ASSERT_TRUE(t->setValue("name", QStringLiteral("TR2")));   // another field changed
    back.close("ONELINE");
    t = back.open(path, "ONELINE", &err);
    ASSERT_TRUE(t && t->goTop());
    EXPECT_EQ(t->rawField(f), split);
    EXPECT_EQ(common::GetConType(back, "_T"), QStringLiteral("--") + common::kSplitPhaseSign);
}

TEST(CaseCursors, RenewedItemsKeepTheirRowsThroughTheRelation)
{
    db::DataSession s;
    ASSERT_TRUE(newcursor(s, CursorWidths{}));
    ASSERT_TRUE(relateDetails(s));
    db::Table *items = s.table("T_MAIN");
    struct Item { const char *id; int type; int rows; };
    const Item made[] = {{"_A", 1, 1}, {"_B", 14, 3}, {"_C", 18, 2}, {"_D", 13, 0}};
    for (const Item &it : made) {
        EXPECT_TRUE(items->appendValues({{"eq_id", it.id}, {"t_type", it.type}})) << qPrintable(items->lastError());
        for (const QString &name : common::detailTablesOf(it.type))
            for (int r = 1; r <= it.rows; ++r) {
                db::Table *t = s.table(name);
                ASSERT_TRUE(t->appendValues({{"eq_id", it.id}}));
                for (const char *number : {"ckt_no", "order_no"}) {
                    if (t->fieldIndex(number) >= 0) {
                        ASSERT_TRUE(t->setValue(number, r));
                    }
                }
            }
    }
    ASSERT_TRUE(renewItemIds(s));

    QSet<QString> ids;
    for (int r = 1; r <= items->recordCount(); ++r) {
        items->goTo(r);
        const QString id = items->value("eq_id").toString();
        EXPECT_TRUE(common::isRecordId(id)) << id.toStdString();
        ids.insert(id);
        const Item &it = made[r - 1];
        for (const QString &name : common::detailTablesOf(it.type)) {
            db::Table *t = s.table(name);
            int rows = 0;
            for (bool ok = !t->eof(); ok; ok = t->skip() && !t->eof()) {
                EXPECT_EQ(t->value("eq_id").toString(), id);
                ++rows;
            }
            EXPECT_EQ(rows, it.rows) << name.toStdString() << " of " << it.id;
        }
    }
    EXPECT_EQ(ids.size(), 4);
}
