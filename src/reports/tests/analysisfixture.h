#pragma once

#include "hubfixtures.h"

#include "cases/casecursors.h"
#include "cases/casefile.h"
#include "cases/casefilestore.h"
#include "catalog/catalog.h"
#include "common/recordid.h"
#include "db/copy.h"
#include "db/session.h"
#include "db/table.h"
#include "setup/updsystem.h"

#include <QDate>
#include <QDir>
#include <QMap>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// A customer with an open case and five other cases for the equipment analysis: the case
// files are written member by member, so a case can lack a member or carry an older layout.
namespace analysisTest {

using Row = QList<std::pair<QString, db::Value>>;

// The rows of one case file, table by table.
struct CaseRows
{
    QMap<QString, QList<Row>> rows;   // T_MAIN, T_BK, T_BK2, T_TR, ONELINE
    QSet<QString> missing;            // members left out of the file
    QMap<QString, QStringList> older; // fields an older layout of a member lacks
};

inline QString S(const char *s) { return QString::fromUtf8(s); }

inline const QString kPanel = QStringLiteral("P1________");

// A 40-character manufacturing number ending in last.
inline QString longMkNo(QChar last) { return QStringLiteral("TR-").leftJustified(39, QLatin1Char('7')) + last; }

inline void addItem(CaseRows &c, const QString &eqId, int type, const QString &eqNo, const QString &mkNo, QDate date,
                    const QString &result, int page, int temp = 25, int wet = 60)
{
    c.rows[QStringLiteral("T_MAIN")].append(
        {{QStringLiteral("id"), kPanel}, {QStringLiteral("eq_id"), eqId}, {QStringLiteral("t_type"), type},
         {QStringLiteral("eq_no"), eqNo}, {QStringLiteral("mk_no"), mkNo}, {QStringLiteral("t_date"), date},
         {QStringLiteral("t_result"), result}, {QStringLiteral("page"), page}, {QStringLiteral("temp"), temp},
         {QStringLiteral("wet"), wet}, {QStringLiteral("ckt_no"), c.rows.value(QStringLiteral("T_MAIN")).size() + 1}});
}

// A breaker: its T_BK row and its insulation row of (field, value) pairs.
inline void addBreaker(CaseRows &c, const QString &eqId, const QString &eqNo, const QString &mkNo, QDate date,
                       const QString &result, int page, const QString &bkType, double stV, const Row &insulation)
{
    addItem(c, eqId, 1, eqNo, mkNo, date, result, page);
    c.rows[QStringLiteral("T_BK")].append({{QStringLiteral("eq_id"), eqId}, {QStringLiteral("bk_type"), bkType},
                                          {QStringLiteral("st_v"), stV}});
    Row r{{QStringLiteral("eq_id"), eqId}};
    r.append(insulation);
    c.rows[QStringLiteral("T_BK2")].append(r);
}

// An item of the transformer group (types 7 to 21) with its T_TR row.
inline void addTransformer(CaseRows &c, const QString &eqId, int type, const QString &eqNo, const QString &mkNo,
                           QDate date, const QString &result, int page, const QString &testItem, double stAv,
                           const Row &values)
{
    addItem(c, eqId, type, eqNo, mkNo, date, result, page);
    Row r{{QStringLiteral("eq_id"), eqId}, {QStringLiteral("test_item"), testItem}, {QStringLiteral("st_av"), stAv}};
    r.append(values);
    c.rows[QStringLiteral("T_TR")].append(r);
}

// Writes dbz from the rows: every member of the case-file tables T_MAIN, T_BK, T_BK2, T_TR
// and ONELINE (the root and one panel) not listed as missing.
inline void writeCase(const QString &dbz, const CaseRows &c, const QString &scratch)
{
    const QString members = QDir(scratch).filePath(common::newId() + QStringLiteral("/"));
    ASSERT_TRUE(QDir().mkpath(members));
    db::DataSession s;
    QString err;
    ASSERT_TRUE(cases::newcursor(s, cases::CursorWidths{2, 2}, &err)) << err.toStdString();
    db::Table *oneline = s.table(QStringLiteral("ONELINE"));
    ASSERT_TRUE(oneline->appendValues({{QStringLiteral("id"), QStringLiteral("_000000000")},
                                       {QStringLiteral("name"), QStringLiteral("TPC")}}));
    ASSERT_TRUE(oneline->appendValues({{QStringLiteral("id"), kPanel},
                                       {QStringLiteral("id_priv"), QStringLiteral("_000000000")},
                                       {QStringLiteral("id_type"), 2}, {QStringLiteral("ckt_no"), 1},
                                       {QStringLiteral("name"), QStringLiteral("MP")}}));
    for (auto it = c.rows.cbegin(); it != c.rows.cend(); ++it)
        for (const Row &r : it.value()) {
            db::Table *t = s.table(it.key());
            ASSERT_NE(t, nullptr) << it.key().toStdString();
            ASSERT_TRUE(t->appendValues(r)) << t->lastError().toStdString();
        }
    for (const QString &name : {QStringLiteral("ONELINE"), QStringLiteral("T_MAIN"), QStringLiteral("T_BK"),
                                QStringLiteral("T_BK2"), QStringLiteral("T_TR")}) {
        if (c.missing.contains(name))
            continue;
        db::Table *t = s.table(name);
        QStringList fields;
        const QStringList dropped = c.older.value(name);
        for (const db::FieldDef &f : t->structure().fields())
            if (!f.system && !dropped.contains(f.name, Qt::CaseInsensitive))
                fields << f.name;
        (void)t->setOrder(QString());
        ASSERT_TRUE(db::copyToFile(*t, members + name + QStringLiteral(".DBF"), &err, fields)) << err.toStdString();
    }
    const base::Status written = cases::writeCaseArchive(members, dbz, false);
    ASSERT_TRUE(written.ok()) << written.error().toStdString();
}

// Dates of the cases, the open case newest.
inline const QDate kNow(2025, 6, 1);
inline const QDate kLastYear(2024, 6, 1);
inline const QDate kTwoYears(2023, 6, 1);
inline const QDate kThreeYears(2022, 6, 1);
inline const QDate kFourYears(2021, 6, 1);

inline const QString kBreakerMk = QStringLiteral("BK-SN-0001");
inline const QString kRelayMk = QStringLiteral("RY-77");

// The data folder with the customer 甲 and its cases:
// - the open case 114060001: breakers B1 (kBreakerMk, r_20 0 so r_cal prints; page 3) and B2
//   (no manufacturing number, page 2), a transformer T1 (type 7, longMkNo('1'), r_20 0),
//   a DC withstand item D1 (type 11), a relay R1 (type 2, kRelayMk);
// - 113060001: the same breaker (its own voltage and grade) and transformer, and the relay;
// - 112060001: the same breaker under another equipment number, and a transformer whose
//   manufacturing number differs from T1's only in its last character;
// - 111060001: no case file;
// - 110060001: the same breaker, but the file has no T_TR;
// - 109060001: the same breaker in an older layout (T_MAIN without wet and page, T_BK2 without
//   the a, b and c values, T_BK without st_v);
// and another customer 乙 whose case holds the same breaker.
class AnalysisFolder
{
public:
    AnalysisFolder()
    {
        common::setRecordIdFolder(folder.path());
        QString err;
        EXPECT_TRUE(setup::updsystem(folder.path(), QString(), &err)) << err.toStdString();
        cust = folder.addCustomer(QStringLiteral("A01"), S("甲"));
        other = folder.addCustomer(QStringLiteral("B01"), S("乙"));
        db::Table &c = folder.table(QStringLiteral("customer"));
        for (bool on = c.goTop(); on && !c.eof(); on = c.skip()) {
            if (c.value(QStringLiteral("cust_id")).toString().trimmed() == cust) {
                EXPECT_TRUE(c.setValue(QStringLiteral("place"), S("甲廠")));
            }
        }

        CaseRows open;
        addBreaker(open, QStringLiteral("B1________"), QStringLiteral("QF-1"), kBreakerMk, kNow, QStringLiteral("G"), 3,
                   S("VCB"), 24000,
                   {{QStringLiteral("r_20"), 0}, {QStringLiteral("r_cal"), 55}, {QStringLiteral("s_20"), 120},
                    {QStringLiteral("s_cal"), 110}, {QStringLiteral("t_20"), 130}, {QStringLiteral("u_20"), 140},
                    {QStringLiteral("v_cal"), 150}, {QStringLiteral("w_20"), 160}, {QStringLiteral("a_20"), 170},
                    {QStringLiteral("b_20"), 180}, {QStringLiteral("c_20"), 190}});
        addBreaker(open, QStringLiteral("B2________"), QStringLiteral("QF-2"), QString(), kNow, QStringLiteral("B"), 2,
                   S("ACB"), 480, {{QStringLiteral("r_20"), 11}});
        addTransformer(open, QStringLiteral("T1________"), 7, QStringLiteral("TR-1"), longMkNo(u'1'), kNow,
                       QStringLiteral("G"), 4, S("乾式變壓器"), 11400,
                       {{QStringLiteral("nm_r"), S("一次對地")}, {QStringLiteral("nm_s"), S("二次對地")},
                        {QStringLiteral("nm_t"), S("一次對二次")}, {QStringLiteral("r_20"), 0},
                        {QStringLiteral("r_cal"), 900}, {QStringLiteral("s_20"), 800}, {QStringLiteral("t_20"), 700}});
        addTransformer(open, QStringLiteral("D1________"), 11, QStringLiteral("CABLE-1"), QString(), kNow,
                       QStringLiteral("G"), 5, S("電纜"), 22800,
                       {{QStringLiteral("r_20"), 1000}, {QStringLiteral("s_20"), 2000}, {QStringLiteral("t_20"), 3000}});
        addItem(open, QStringLiteral("R1________"), 2, QStringLiteral("51-1"), kRelayMk, kNow, QStringLiteral("G"), 6);

        CaseRows y1;
        addBreaker(y1, QStringLiteral("H1B_______"), QStringLiteral("QF-1"), kBreakerMk, kLastYear, QStringLiteral("I"), 1,
                   S("VCB"), 11400, {{QStringLiteral("r_20"), 50}, {QStringLiteral("s_20"), 0}, {QStringLiteral("s_cal"), 40}});
        addTransformer(y1, QStringLiteral("H1T_______"), 7, QStringLiteral("TR-1"), longMkNo(u'1'), kLastYear,
                       QStringLiteral("B"), 2, S("乾式變壓器"), 11400, {{QStringLiteral("r_20"), 950}});
        addItem(y1, QStringLiteral("H1R_______"), 2, QStringLiteral("51-1"), kRelayMk, kLastYear, QStringLiteral("B"), 3);

        CaseRows y2;
        addBreaker(y2, QStringLiteral("H2B_______"), QStringLiteral("QF-9"), kBreakerMk, kTwoYears, QStringLiteral("D"), 1,
                   S("VCB"), 24000, {{QStringLiteral("r_20"), 45}});
        addTransformer(y2, QStringLiteral("H2T_______"), 7, QStringLiteral("TR-1"), longMkNo(u'2'), kTwoYears,
                       QStringLiteral("G"), 2, S("乾式變壓器"), 11400, {{QStringLiteral("r_20"), 990}});

        CaseRows y4;
        addBreaker(y4, QStringLiteral("H4B_______"), QStringLiteral("QF-1"), kBreakerMk, kFourYears, QStringLiteral("G"), 1,
                   S("VCB"), 24000, {{QStringLiteral("r_20"), 30}});
        y4.missing.insert(QStringLiteral("T_TR"));

        CaseRows y5;
        addBreaker(y5, QStringLiteral("H5B_______"), QStringLiteral("QF-1"), kBreakerMk, kFourYears.addYears(-1),
                   QStringLiteral("G"), 1, S("OCB"), 6600,
                   {{QStringLiteral("r_20"), 20}, {QStringLiteral("a_20"), 99}});
        y5.older[QStringLiteral("T_MAIN")] = {QStringLiteral("wet"), QStringLiteral("page")};
        y5.older[QStringLiteral("T_BK2")] = {QStringLiteral("a_20"), QStringLiteral("a_cal"), QStringLiteral("b_20"),
                                             QStringLiteral("b_cal"), QStringLiteral("c_20"), QStringLiteral("c_cal")};
        y5.older[QStringLiteral("T_BK")] = {QStringLiteral("st_v")};

        CaseRows stranger;
        addBreaker(stranger, QStringLiteral("XB________"), QStringLiteral("QF-1"), kBreakerMk, kLastYear,
                   QStringLiteral("G"), 1, S("VCB"), 24000, {{QStringLiteral("r_20"), 1}});

        prj = addCase(cust, QStringLiteral("114060001"), open);
        addCase(cust, QStringLiteral("113060001"), y1);
        addCase(cust, QStringLiteral("112060001"), y2);
        folder.addCase(cust, QStringLiteral("111060001"));
        addCase(cust, QStringLiteral("110060001"), y4);
        addCase(cust, QStringLiteral("109060001"), y5);
        addCase(other, QStringLiteral("113070001"), stranger);
        dbz = cases::caseFilePath(folder.path(), cust, prj);
    }

    QString addCase(const QString &custId, const QString &prjNo, const CaseRows &rows)
    {
        const QString id = folder.addCase(custId, prjNo);
        writeCase(cases::caseFilePath(folder.path(), custId, id), rows, folder.temp());
        return id;
    }
    cases::CaseFileFolders folders() const
    {
        cases::CaseFileFolders f;
        f.tablesDir = folder.path();
        f.tempDir = folder.temp();
        return f;
    }

    hubTest::DataFolder folder;
    QString cust, other, prj, dbz;
};

} // namespace analysisTest
