#pragma once

#include "cases/casecursors.h"
#include "common/treehelpers.h"
#include "db/session.h"
#include "db/table.h"

#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

// A small case in working cursors of a session of the test's own: the root, two panels under
// it, a transformer under the first panel, a panel under the transformer, and items of several
// types on the nodes (breakers, a transformer, a low-voltage item, an earthing item).
// Readable texts in test failures.
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace editorTest {

using Values = QList<std::pair<QString, db::Value>>;

inline const QString kRoot = QStringLiteral("_000000000");
inline const QString kP1 = QStringLiteral("P1________");
inline const QString kP2 = QStringLiteral("P2________");
inline const QString kT1 = QStringLiteral("T1________");
inline const QString kP3 = QStringLiteral("P3________");

struct CaseFixture
{
    db::DataSession session;
    bool ok = false;

    CaseFixture()
    {
        session.settings().deletedHidden = true;
        QString err;
        ok = cases::newcursor(session, cases::CursorWidths{2, 2}, &err) && cases::relateDetails(session, &err);
        EXPECT_TRUE(ok) << err.toStdString();
        addNode(kRoot, QString(), 0, 0, QStringLiteral("TPC"), QStringLiteral("3f3w"), 11400);
        addNode(kP1, kRoot, 2, 1, QStringLiteral("MP"), QStringLiteral("3f3w"), 11400, QStringLiteral("一樓"), 100, 75);
        addNode(kP2, kRoot, 2, 2, QStringLiteral("MP2"), QStringLiteral("3f4w"), 11400, QStringLiteral("二樓"));
        addNode(kT1, kP1, 1, 1, QStringLiteral("TR1"), QStringLiteral("3f4w"), 220, QStringLiteral("機房"));
        addNode(kP3, kT1, 2, 1, QStringLiteral("LP"), QStringLiteral("3f4w"), 0, QStringLiteral("機房"));
        addItem(QStringLiteral("I1________"), kP1, 1, 1);
        addItem(QStringLiteral("I2________"), kP1, 2, 1);
        addItem(QStringLiteral("I3________"), kT1, 1, 7);
        addItem(QStringLiteral("I4________"), kP2, 1, 14);
        addItem(QStringLiteral("I5________"), kP2, 2, 18);
        addItem(QStringLiteral("I6________"), kP3, 1, 24);
        table(QStringLiteral("ONELINE")).goTop();
        table(QStringLiteral("T_MAIN")).goTop();
    }

    // Three more items with several detail rows: an oil item of 31 rows (just over one page)
    // and a thermal item with two pictures on P3, a second earth item with 2 rows on T1.
    void addDetailedItems()
    {
        addItem(QStringLiteral("I7________"), kP3, 2, 12);
        for (int i = 1; i < 31; ++i)
            EXPECT_TRUE(table(QStringLiteral("T_OIL")).appendValues({{QStringLiteral("eq_id"), QStringLiteral("I7________")}}));
        addItem(QStringLiteral("I8________"), kP3, 3, 23);
        EXPECT_TRUE(table(QStringLiteral("T_HI")).setValues({{QStringLiteral("desc_img"), db::Value::binary(kPicture)},
                                                             {QStringLiteral("desc_img_a"), db::Value::binary(kPicture + "A")}}))
            << table(QStringLiteral("T_HI")).lastError().toStdString();
        addItem(QStringLiteral("I9________"), kT1, 2, 18);
        EXPECT_TRUE(table(QStringLiteral("T_GND")).appendValues({{QStringLiteral("eq_id"), QStringLiteral("I9________")}}));
        table(QStringLiteral("T_MAIN")).goTop();
    }
    // The stored text of the thermal item's picture.
    inline static const QByteArray kPicture = QByteArray("\x89PNG\r\n\x1a\n\0\x01picture", 17);

    // Detail rows of every detail cursor, relations aside, as "TABLE:eq_id", sorted.
    QStringList detailRows()
    {
        QStringList out;
        for (const QString &name : cases::detailCursorNames()) {
            db::Table &d = table(name);
            db::Table *parent = d.relationParent();
            d.clearRelation();
            for (bool on = d.goTop(); on && !d.eof(); on = d.skip())
                out << name + QLatin1Char(':') + d.value(QStringLiteral("eq_id")).toString().trimmed();
            if (parent) {
                EXPECT_TRUE(cases::relateDetails(session));
            }
        }
        out.sort();
        return out;
    }

    db::Table &table(const QString &name)
    {
        db::Table *t = session.table(name);
        EXPECT_NE(t, nullptr) << name.toStdString();
        return *t;
    }
    void addNode(const QString &id, const QString &parent, int kind, int order, const QString &name,
                 const QString &phWire, double voltage, const QString &place = QString(), double af = 0, double at = 0)
    {
        db::Table &t = table(QStringLiteral("ONELINE"));
        EXPECT_TRUE(t.appendValues({{QStringLiteral("id"), id}, {QStringLiteral("id_priv"), parent},
                                    {QStringLiteral("id_type"), kind}, {QStringLiteral("ckt_no"), order},
                                    {QStringLiteral("name"), name}, {QStringLiteral("ph_wire"), phWire},
                                    {QStringLiteral("voltage"), voltage}, {QStringLiteral("place"), place},
                                    {QStringLiteral("nfb_af"), af}, {QStringLiteral("nfb_at"), at}}))
            << t.lastError().toStdString();
    }
    // An item with its first detail row in each of its type's detail tables.
    void addItem(const QString &eqId, const QString &node, int order, int type)
    {
        db::Table &m = table(QStringLiteral("T_MAIN"));
        EXPECT_TRUE(m.appendValues({{QStringLiteral("id"), node}, {QStringLiteral("eq_id"), eqId},
                                    {QStringLiteral("ckt_no"), order}, {QStringLiteral("t_type"), type},
                                    {QStringLiteral("eq_no"), eqId.left(2)}}))
            << m.lastError().toStdString();
        const QStringList details = common::detailTablesOf(type);
        for (const QString &d : details)
            EXPECT_TRUE(table(d).appendValues({{QStringLiteral("eq_id"), eqId}})) << d.toStdString();
    }

    // "parent/order name" of every node in record order, for comparing whole trees.
    QStringList nodes()
    {
        QStringList out;
        db::Table &t = table(QStringLiteral("ONELINE"));
        db::RecordGuard keep(t);
        for (bool on = t.goTop(); on && !t.eof(); on = t.skip())
            out << QStringLiteral("%1/%2 %3")
                       .arg(nameOf(t.value(QStringLiteral("id_priv")).toString().trimmed()))
                       .arg(int(t.value(QStringLiteral("ckt_no")).toDouble()))
                       .arg(t.value(QStringLiteral("name")).toString().trimmed());
        out.sort();
        return out;
    }
    // "node/order eq_no" of every item, sorted.
    QStringList items()
    {
        QStringList out;
        db::Table &m = table(QStringLiteral("T_MAIN"));
        db::RecordGuard keep(m);
        for (bool on = m.goTop(); on && !m.eof(); on = m.skip())
            out << QStringLiteral("%1/%2 %3")
                       .arg(nameOf(m.value(QStringLiteral("id")).toString().trimmed()))
                       .arg(int(m.value(QStringLiteral("ckt_no")).toDouble()))
                       .arg(m.value(QStringLiteral("eq_no")).toString().trimmed());
        out.sort();
        return out;
    }
    QString nameOf(const QString &id)
    {
        if (id.isEmpty())
            return QStringLiteral("-");
        db::Table &t = table(QStringLiteral("ONELINE"));
        db::RecordGuard keep(t);
        for (bool on = t.goTop(); on && !t.eof(); on = t.skip())
            if (t.value(QStringLiteral("id")).toString().trimmed() == id)
                return t.value(QStringLiteral("name")).toString().trimmed();
        return QStringLiteral("?") + id;
    }
};

} // namespace editorTest
