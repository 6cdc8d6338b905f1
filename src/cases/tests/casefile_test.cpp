#include "cases/casefile.h"

#include "cases/casecursors.h"
#include "catalog/catalog.h"
#include "catalog/templatewriter.h"
#include "common/recordid.h"
#include "common/tablehelpers.h"

#include "db/copy.h"
#include "db/dbffile.h"
#include "db/memorystore.h"
#include "db/session.h"
#include "db/table.h"

#include "platform/ziparchive.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace cases;

namespace {

const QString kCust = QStringLiteral("_CUST00001");
const QString kPrj = QStringLiteral("_PRJ000001");
const QString kRoot = QString::fromLatin1(common::kRootId);

using Values = QList<std::pair<QString, db::Value>>;
using Rows = QList<QList<db::Value>>;

// The rows of t not marked deleted, in record order, every field decoded.
Rows rowsOf(db::Table &t)
{
    Rows out;
    for (int r = 1; r <= t.recordCount(); ++r) {
        if (!t.goTo(r) || t.isDeleted())
            continue;
        QList<db::Value> row;
        for (int f = 0; f < t.structure().userFields().size(); ++f)
            row.append(t.value(f));
        out.append(row);
    }
    return out;
}

// The outcome of status; its message goes to *err.
bool passed(const base::Status &status, QString *err)
{
    *err = status.error();
    return status.ok();
}

QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Runs program to its end; its standard output in *out. False when it cannot run or fails.
bool run(const QString &program, const QStringList &args, QString *out)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return false;
    *out = QString::fromUtf8(p.readAllStandardOutput());
    return true;
}

QByteArray picture()
{
    QByteArray b;
    for (int i = 0; i < 700; ++i)
        b.append(char(i * 37 % 256));
    return b;
}

class CaseFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        folders.tablesDir = QDir(tmp.path()).filePath("data");
        folders.tempDir = QDir(tmp.path()).filePath("temp") + QLatin1Char('/');
        QString err;
        ASSERT_FALSE(catalog::writeTemplateTables(catalog::Catalog::instance(), folders.tablesDir, &err).isEmpty())
            << err.toStdString();
        ASSERT_TRUE(QDir().mkpath(folders.tempDir));
        ASSERT_TRUE(newcursor(s, CursorWidths{2, 2}, &err)) << err.toStdString();
        customer = s.open(QDir(folders.tablesDir).filePath("customer.dbf"), "customer", &err);
        projects = s.open(QDir(folders.tablesDir).filePath("projects.dbf"), "projects", &err);
        ASSERT_TRUE(customer && projects) << err.toStdString();
        ASSERT_TRUE(customer->appendValues({{"cust_id", kCust}, {"customer", "測試客戶"}}));
        ASSERT_TRUE(projects->appendValues({{"prj_id", kPrj}, {"cust_id", kCust}, {"temp", 25}}));
    }

    QString dbz() const { return QDir(folders.tablesDir).filePath(kCust + kPrj + ".DBZ"); }
    QString bak() const { return QDir(folders.tablesDir).filePath("BAK/" + kCust + kPrj + ".BAK"); }
    db::Table *t(const char *name) { return s.table(QString::fromLatin1(name)); }

    QString addItem(int type, const QString &node, const Values &more = {})
    {
        const QString id = common::newId();
        Values v{{"id", node}, {"eq_id", id}, {"prj_id", kPrj}, {"t_type", type},
                 {"remark", QStringLiteral("備註 %1").arg(type)}};
        v += more;
        EXPECT_TRUE(t("T_MAIN")->appendValues(v));
        return id;
    }

    void addRow(const char *table, const QString &eqId, const Values &more = {})
    {
        Values v{{"eq_id", eqId}};
        v += more;
        EXPECT_TRUE(t(table)->appendValues(v)) << table << " " << t(table)->lastError().toStdString();
    }

    // A case with a tree, an item of every detail table, memos, a picture and deleted rows.
    void fillCase()
    {
        db::Table *ol = t("ONELINE");
        ASSERT_TRUE(addDefaultTree(*ol, kRoot).ok());
        const QString tr = common::newId();
        const QString panel = common::newId();
        ASSERT_TRUE(ol->appendValues({{"id", tr}, {"id_priv", kRoot}, {"id_type", 1}, {"ckt_no", 2}, {"name", "變壓器"},
                                      {"con_type", "D-Y"}, {"voltage", 11400}}));
        ASSERT_TRUE(ol->appendValues({{"id", panel}, {"id_priv", tr}, {"id_type", 2}, {"ckt_no", 1}, {"name", "P1"}}));
        ASSERT_TRUE(ol->appendValues({{"id", common::newId()}, {"id_priv", kRoot}, {"name", "gone"}}));
        ASSERT_TRUE(ol->deleteRecord());

        addRow("T_BK", addItem(1, panel), {{"po_r_s", "G"}, {"temp_oil", 31.5}});
        EXPECT_TRUE(t("T_BK2")->appendValues({{"eq_id", t("T_BK")->value("eq_id")}, {"c_result", "D"}, {"t_v1_r", 12.5}})) << qPrintable(t("T_BK2")->lastError());
        addRow("T_DCO_RY", addItem(2, panel), {{"t_ry_s_r", "G"}, {"it_v_s", "10"}});
        addRow("T_DF_RY", addItem(6, panel), {{"t2_s_r", "G"}});
        addRow("T_TR", addItem(7, tr, {{"type", "油浸式"}}), {{"result", "G"}, {"t3_result", "B"}, {"ua_60s_r3", 1.25}});
        const QString oil = addItem(12, panel);
        addRow("T_OIL", oil, {{"order_no", 1}, {"result", "G"}});
        addRow("T_OIL", oil, {{"order_no", 2}, {"result", "D"}});
        addRow("T_RX", addItem(14, panel), {{"ckt_no", 1}, {"w_result", "G"}});
        addRow("T_MTR_RY", addItem(17, panel), {{"t2_result", "G"}});
        const QString gnd = addItem(18, kRoot);
        addRow("T_GND", gnd, {{"order_no", 1}, {"result", "G"}, {"test_r", 3.1416}});
        addRow("T_GND", gnd, {{"order_no", 2}, {"result", "B"}});
        addRow("T_GND", gnd, {{"order_no", 3}, {"result", "D"}});
        ASSERT_TRUE(t("T_GND")->deleteRecord());  // the D no longer counts
        addRow("T_TRX", addItem(19, panel), {{"tap1_s", "G"}});
        addRow("T_LC", addItem(22, panel), {{"r_result", "I"}});
        addRow("T_HI", addItem(23, panel), {{"result", "G"}, {"img_h", db::Value::binary(picture())},
                                             {"suggest", "建議更換\r\n第二行"}});
        addRow("T_OTHER", addItem(24, panel, {{"t_result", "G"}}));
        addItem(13, panel, {{"t_result", "D"}});
        addItem(7, panel);
        ASSERT_TRUE(t("T_MAIN")->deleteRecord());
        ASSERT_TRUE(t("RESULT")->appendValues({{"order_no", 1}, {"item_no", "一"}, {"remark", "良好"}}));
        ASSERT_TRUE(t("RESULT")->appendValues({{"order_no", 2}, {"remark", "刪除"}}));
        ASSERT_TRUE(t("RESULT")->deleteRecord());
    }

    // A member folder written by the test: tables of its own layouts.
    bool writeMember(const QString &folder, const QString &file, const QList<db::FieldDef> &fields,
                     const QList<Values> &rows)
    {
        db::DataSession own;
        db::Table *c = own.createCursor("m", db::Structure(fields));
        for (const Values &v : rows)
            if (!c || !c->appendValues(v))
                return false;
        QString err;
        return static_cast<db::MemoryStore &>(c->store()).writeTo(QDir(folder).filePath(file), true, true, &err);
    }

    QTemporaryDir tmp;
    CaseFileFolders folders;
    db::DataSession s;
    db::Table *customer = nullptr;
    db::Table *projects = nullptr;
};

db::FieldDef fd(const char *name, char type, int width = 0, int dec = 0)
{
    db::FieldDef f;
    f.name = QString::fromLatin1(name).toUpper();
    f.type = type;
    f.width = type == 'M' ? 4 : width;
    f.decimals = dec;
    return f;
}

} // namespace

TEST_F(CaseFileTest, RoundTripKeepsEveryTableMemosAndPicturesWithoutDeletedRows)
{
    fillCase();
    QString err;
    ASSERT_TRUE(passed(savetodbz(s, dbz(), folders), &err)) << err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(QDir(folders.tablesDir).filePath(kCust + kPrj + ".DBN")));

    db::DataSession back;
    ASSERT_TRUE(newcursor(back, CursorWidths{2, 2}));
    ASSERT_TRUE(passed(appenddbz(back, dbz(), false, folders), &err)) << err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(caseStagingFolder(folders.tempDir, dbz())));
    for (const QString &name : catalog::Catalog::instance().cursorNames()) {
        const Rows want = rowsOf(*s.table(name));
        EXPECT_FALSE(want.isEmpty()) << name.toStdString();
        EXPECT_EQ(rowsOf(*back.table(name)), want) << name.toStdString();
    }
    EXPECT_EQ(back.table("T_GND")->recordCount(), 2);
    EXPECT_EQ(back.table("ONELINE")->recordCount(), 4);
    EXPECT_EQ(back.table("T_MAIN")->recordCount(), 13);
    EXPECT_EQ(back.table("RESULT")->recordCount(), 1);
    db::Table *hi = back.table("T_HI");
    ASSERT_TRUE(hi->goTop());
    EXPECT_EQ(hi->value("img_h").toBinary(), picture());
    EXPECT_EQ(hi->value("suggest").toString(), QStringLiteral("建議更換\r\n第二行"));
}

TEST_F(CaseFileTest, IndependentToolsReadTheArchive)
{
    fillCase();
    QString err;
    ASSERT_TRUE(passed(savetodbz(s, dbz(), folders), &err)) << err.toStdString();
    QString listing;
    if (!run("unzip", {"-l", dbz()}, &listing))
        GTEST_SKIP() << "unzip not installed";
    QStringList members{"TB_CO", "CUSTOMER", "PROJECTS", "ONELINE", "RESULT"};
    members += catalog::Catalog::instance().testTableNames();
    for (const QString &m : members)
        EXPECT_TRUE(listing.contains(QRegularExpression("\\s" + m + "\\.DBF\\n"))) << m.toStdString();
    for (const char *memo : {"T_MAIN", "T_TR", "T_TRX", "T_HI"})
        EXPECT_TRUE(listing.contains(QStringLiteral(" %1.FPT\n").arg(QLatin1String(memo)))) << memo;
    QString names;
    ASSERT_TRUE(run("unzip", {"-Z1", dbz()}, &names));
    EXPECT_FALSE(names.contains(QLatin1Char('/'))) << "members at the top level";

    const QString python = QStringLiteral("/usr/bin/python3");
    if (!QFileInfo::exists(python) || QProcess::execute(python, {"-c", "import dbfread"}) != 0)
        GTEST_SKIP() << "python3-dbfread not installed";
    const QString out = QDir(tmp.path()).filePath("unzipped");
    ASSERT_EQ(QProcess::execute("unzip", {"-q", "-o", dbz(), "-d", out}), 0);
    QProcess py;
    py.start(python, {"-c",
                      "import dbfread, sys, os\n"
                      "m = list(dbfread.DBF(os.path.join(sys.argv[1], 'T_MAIN.DBF'), encoding='cp950'))\n"
                      "g = list(dbfread.DBF(os.path.join(sys.argv[1], 'T_GND.DBF'), encoding='cp950'))\n"
                      "print(len(m), m[0]['REMARK'], sorted(r['RESULT'] for r in g), g[0]['TEST_R'])\n",
                      out});
    ASSERT_TRUE(py.waitForFinished(60000));
    ASSERT_EQ(py.exitCode(), 0) << py.readAllStandardError().toStdString();
    EXPECT_EQ(QString::fromUtf8(py.readAllStandardOutput()), QStringLiteral("13 備註 1 ['B', 'G'] 3.1416\n"));
}

TEST_F(CaseFileTest, ItemGradesFollowTheirDetailRows)
{
    struct Case
    {
        const char *name;
        int type;
        const char *table;               // nullptr: no detail row
        QList<Values> rows;
        qint64 pfFlag;
        const char *before;
        const char *grade;
    };
    const QList<Case> cases = {
        {"earthing B and G", 18, "T_GND", {{{"result", "B"}}, {{"result", "G"}}}, 0, "", "G"},
        {"earthing B and I only", 18, "T_GND", {{{"result", "B"}}, {{"result", "I"}}}, 0, "G", " "},
        {"earthing with a D", 18, "T_GND", {{{"result", "G"}}, {{"result", "D"}}}, 0, "", "D"},
        {"transformer power factor counted", 7, "T_TR", {{{"result", "G"}, {"t3_result", "B"}}}, 1 << 7, "", "B"},
        {"transformer power factor not in the case", 7, "T_TR", {{{"result", "G"}, {"t3_result", "B"}}}, 1 << 8, "", "G"},
        {"resistance rows", 14, "T_RX", {{{"w_result", "D"}, {"result", "G"}}, {{"result", "I"}}}, 0, "", "I"},
        {"oil rows", 12, "T_OIL", {{{"result", "G"}}, {{"result", "D"}}}, 0, "", "D"},
        {"motor relay wide field", 17, "T_MTR_RY", {{{"t2_result", "G"}, {"t7_s_n2", "       B"}}}, 0, "", "B"},
        {"directional relay", 3, "T_DCO_RY", {{{"t_ry_s_r", "G"}, {"n_t_status", "I"}}}, 0, "", "I"},
        {"differential relay", 6, "T_DF_RY", {{{"t3_s_t", "D"}}}, 0, "", "D"},
        {"turns ratio", 19, "T_TRX", {{{"h3_h1_s", "B"}, {"tap1_s", "G"}}}, 0, "", "B"},
        {"low voltage", 22, "T_LC", {{{"s_result", "D"}}}, 0, "", "D"},
        {"thermal taken as it is", 23, "T_HI", {{{"result", "I"}}}, 0, "", "I"},
        {"thermal without a row", 23, nullptr, {}, 0, "G", " "},
        {"other tests always blank", 24, "T_OTHER", {{}}, 0, "G", " "},
        {"result sheet keeps its grade", 13, nullptr, {}, 0, "D", "D"},
        {"breaker from its second row", 1, "T_BK", {{{"po_r_s", "G"}}}, 0, "", "B"},
    };
    for (const Case &c : cases) {
        ASSERT_TRUE(newcursor(s, CursorWidths{2, 2}));
        ASSERT_TRUE(projects->setValue("pf_flag", double(c.pfFlag)));
        const QString id = addItem(c.type, kRoot, {{"t_result", c.before}});
        for (const Values &r : c.rows)
            addRow(c.table, id, r);
        if (c.type == 1)
            addRow("T_BK2", id, {{"a_result", "G"}, {"c_result", "B"}});
        addRow("T_GND", "_OTHER0001", {{"result", "D"}});  // another item's row takes no part
        QString err;
        ASSERT_TRUE(passed(SetResult(s), &err)) << err.toStdString();
        ASSERT_TRUE(t("T_MAIN")->goTop());
        EXPECT_EQ(t("T_MAIN")->value("t_result").toString(), QString::fromLatin1(c.grade)) << c.name;
        EXPECT_EQ(projects->value("result").toString(), QString::fromLatin1(c.grade)) << c.name;
    }
}

TEST_F(CaseFileTest, CaseGradeIsTheWorstItemGrade)
{
    struct Case { QList<const char *> grades; const char *caseGrade; };
    const Case cases[] = {{{"I", "D"}, "I"}, {{"G", "B", "D"}, "B"}, {{"G"}, "G"}, {{" ", " "}, " "}, {{}, " "}};
    for (const Case &c : cases) {
        ASSERT_TRUE(newcursor(s, CursorWidths{2, 2}));
        ASSERT_TRUE(projects->setValues({{"result", "B"}, {"b_date2", QDate(2024, 5, 1)}}));
        for (const char *g : c.grades)
            addItem(13, kRoot, {{"t_result", g}});
        addItem(13, kRoot, {{"t_result", "B"}});
        ASSERT_TRUE(t("T_MAIN")->deleteRecord());
        QString err;
        ASSERT_TRUE(passed(SetResult(s), &err)) << err.toStdString();
        EXPECT_EQ(projects->value("result").toString(), QString::fromLatin1(c.caseGrade)) << c.grades.size();
        EXPECT_TRUE(projects->value("b_date2").toDate().isNull());
    }
}

TEST_F(CaseFileTest, EachSaveKeepsOneBackupGeneration)
{
    fillCase();
    QString err;
    ASSERT_TRUE(passed(savetodbz(s, dbz(), folders), &err)) << err.toStdString();
    EXPECT_TRUE(QFileInfo(QDir(folders.tablesDir).filePath("BAK")).isDir());
    EXPECT_FALSE(QFileInfo::exists(bak()));
    const QByteArray first = fileBytes(dbz());
    ASSERT_TRUE(t("T_MAIN")->goTop() && t("T_MAIN")->setValue("remark", "改過"));
    ASSERT_TRUE(passed(savetodbz(s, dbz(), folders), &err)) << err.toStdString();
    EXPECT_EQ(fileBytes(bak()), first);
    EXPECT_NE(fileBytes(dbz()), first);
    // The projects row of the data folder holds the case grade, and so does the member.
    EXPECT_EQ(projects->value("result").toString(), QStringLiteral("I"));
}

TEST_F(CaseFileTest, UnreadableCaseFileIsReportedAndNeverWrittenOver)
{
    fillCase();
    const QByteArray damaged("PK\x03\x04 this is no archive");
    ASSERT_TRUE(writeBytes(dbz(), damaged));
    db::DataSession other;
    ASSERT_TRUE(newcursor(other, CursorWidths{2, 2}));
    ASSERT_TRUE(other.table("RESULT")->appendValues({{"order_no", 7}}));
    QString err;
    EXPECT_FALSE(passed(appenddbz(other, dbz(), false, folders), &err));
    EXPECT_TRUE(err.contains(kCust + kPrj)) << err.toStdString();
    EXPECT_EQ(other.table("RESULT")->recordCount(), 1) << "the cursors are left as they were";
    EXPECT_EQ(other.table("ONELINE")->recordCount(), 0);

    err.clear();
    EXPECT_FALSE(passed(savetodbz(s, dbz(), folders), &err));
    EXPECT_TRUE(err.contains(kCust + kPrj)) << err.toStdString();
    EXPECT_EQ(fileBytes(dbz()), damaged);
    EXPECT_FALSE(QFileInfo::exists(bak()));
    EXPECT_FALSE(passed(updatedbzcp(dbz(), folders), &err));
    EXPECT_EQ(fileBytes(dbz()), damaged);
}

TEST_F(CaseFileTest, FailedPlacementLosesNothing)
{
    fillCase();
    QString err;
    ASSERT_TRUE(passed(savetodbz(s, dbz(), folders), &err)) << err.toStdString();
    const QByteArray good = fileBytes(dbz());
    // The backup folder cannot be made: a file stands in its place.
    ASSERT_TRUE(common::RemoveFiles(QDir(folders.tablesDir).filePath("BAK"), folders.tablesDir));
    ASSERT_TRUE(writeBytes(QDir(folders.tablesDir).filePath("BAK"), "x"));
    ASSERT_TRUE(t("T_MAIN")->goTop() && t("T_MAIN")->setValue("remark", "新的"));
    EXPECT_FALSE(passed(savetodbz(s, dbz(), folders), &err));
    EXPECT_TRUE(err.contains(kCust + kPrj)) << err.toStdString();
    EXPECT_EQ(fileBytes(dbz()), good);

    // The final rename fails: a folder holds the case file's name. The new archive goes again.
    ASSERT_TRUE(QFile::remove(QDir(folders.tablesDir).filePath("BAK")));
    const QString other = QDir(folders.tablesDir).filePath("_CUST00002" + kPrj + ".DBZ");
    ASSERT_TRUE(QDir().mkpath(other + "/inside"));
    EXPECT_FALSE(passed(savetodbz(s, other, folders), &err));
    EXPECT_TRUE(QFileInfo(other + "/inside").isDir());
    EXPECT_TRUE(QDir(folders.tablesDir).entryList({"*.DBN*"}, QDir::Files).isEmpty());
}

TEST_F(CaseFileTest, MergingTwiceGivesIndependentIds)
{
    fillCase();
    QString err;
    ASSERT_TRUE(passed(savetodbz(s, dbz(), folders), &err)) << err.toStdString();
    db::DataSession open;
    ASSERT_TRUE(newcursor(open, CursorWidths{2, 2}));
    ASSERT_TRUE(passed(appenddbz(open, QDir(folders.tablesDir).filePath("none.dbz"), false, folders), &err));
    ASSERT_TRUE(passed(appenddbz(open, dbz(), true, folders), &err)) << err.toStdString();
    ASSERT_TRUE(passed(appenddbz(open, dbz(), true, folders), &err)) << err.toStdString();

    db::Table *ol = open.table("ONELINE");
    QSet<QString> nodes;
    int roots = 0;
    for (int r = 1; r <= ol->recordCount(); ++r) {
        ASSERT_TRUE(ol->goTo(r));
        const QString id = ol->value("id").toString().trimmed();
        EXPECT_FALSE(nodes.contains(id)) << id.toStdString();
        nodes.insert(id);
        roots += id == kRoot;
    }
    EXPECT_EQ(roots, 1);
    EXPECT_EQ(ol->recordCount(), 2 + 2 * 3);  // default tree + twice the file's three nodes below its root
    for (int r = 1; r <= ol->recordCount(); ++r) {
        ASSERT_TRUE(ol->goTo(r));
        const QString parent = ol->value("id_priv").toString().trimmed();
        EXPECT_TRUE(parent.isEmpty() || nodes.contains(parent));
    }

    db::Table *items = open.table("T_MAIN");
    QSet<QString> eqIds;
    for (int r = 1; r <= items->recordCount(); ++r) {
        ASSERT_TRUE(items->goTo(r));
        const QString id = items->value("eq_id").toString().trimmed();
        EXPECT_FALSE(eqIds.contains(id));
        eqIds.insert(id);
        EXPECT_TRUE(nodes.contains(items->value("id").toString().trimmed()));
    }
    EXPECT_EQ(items->recordCount(), 2 * 13);
    QSet<QString> original;
    for (const auto &row : rowsOf(*t("T_MAIN")))
        original.insert(row.at(1).toString().trimmed());
    EXPECT_TRUE((eqIds & original).isEmpty());
    for (const QString &name : detailCursorNames()) {
        db::Table *d = open.table(name);
        EXPECT_EQ(d->recordCount(), 2 * rowsOf(*s.table(name)).size()) << name.toStdString();
        for (int r = 1; r <= d->recordCount(); ++r) {
            ASSERT_TRUE(d->goTo(r));
            EXPECT_TRUE(eqIds.contains(d->value("eq_id").toString().trimmed())) << name.toStdString();
        }
    }
}

TEST_F(CaseFileTest, OldMembersLoadByNameWithTheirCleanUps)
{
    const QString folder = QDir(tmp.path()).filePath("old");
    ASSERT_TRUE(QDir().mkpath(folder));
    // No root in the tree, no ph_wire field; members named in lower case.
    ASSERT_TRUE(writeMember(folder, "oneline.dbf", {fd("id", 'C', 10), fd("id_priv", 'C', 10), fd("ckt_no", 'N', 4),
                                                   fd("voltage", 'N', 6), fd("name", 'C', 20)},
                            {{{"id", "_N00000002"}, {"ckt_no", 5}, {"voltage", 0}, {"name", "B"}},
                             {{"id", "_N00000001"}, {"ckt_no", 2}, {"voltage", 22800}, {"name", "A"}}}));
    ASSERT_TRUE(writeMember(folder, "T_Main.dbf", {fd("id", 'C', 10), fd("eq_id", 'C', 10), fd("t_type", 'N', 2),
                                                  fd("r_sys", 'N', 8, 2), fd("r_la", 'N', 8, 3), fd("r_gnd", 'N', 8, 3)},
                            {{{"eq_id", "_E00000001"}, {"t_type", 1}, {"r_sys", 0}, {"r_la", 0}, {"r_gnd", 2.5}},
                             {{"eq_id", "_E00000002"}, {"t_type", 2}, {"r_sys", 1.5}}}));
    ASSERT_TRUE(writeMember(folder, "T_BK.DBF", {fd("eq_id", 'C', 10), fd("po_r_s", 'C', 1)},
                            {{{"eq_id", "_E00000001"}, {"po_r_s", "G"}}}));
    ASSERT_TRUE(writeMember(folder, "T_DCO_RY.DBF", {fd("eq_id", 'C', 10), fd("it_v_s", 'C', 16), fd("it_v_t", 'C', 16),
                                                    fd("it_i_r", 'C', 16)},
                            {{{"eq_id", "_E00000002"}, {"it_v_s", " 0"}, {"it_v_t", "0.0"}, {"it_i_r", "10"}}}));
    // 130 Big5 bytes; the first cut at 60 would split 測.
    const QString longRemark = QString(59, QLatin1Char('a')) + QStringLiteral("測試") + QString(67, QLatin1Char('b'));
    ASSERT_TRUE(writeMember(folder, "RESULT.DBF", {fd("order_no", 'N', 4), fd("item_no", 'C', 6), fd("remark", 'M')},
                            {{{"order_no", 9}, {"item_no", "一"}, {"remark", longRemark}}}));
    ASSERT_TRUE(writeMember(folder, "EVENTS.DBF", {fd("cust_id", 'C', 10)}, {{{"cust_id", kCust}}}));
    const QString path = QDir(folders.tablesDir).filePath("old_case.dbz");
    QString err;
    ASSERT_TRUE(passed(writeCaseArchive(folder, path, false), &err)) << err.toStdString();

    ASSERT_TRUE(QFileInfo::exists(QDir(folders.tablesDir).filePath("OLD_CASE.DBZ")));
    ASSERT_TRUE(passed(appenddbz(s, path, false, folders), &err)) << err.toStdString();
    db::Table *ol = t("ONELINE");
    ASSERT_EQ(ol->recordCount(), 4);
    ASSERT_TRUE(ol->goTo(3));
    EXPECT_EQ(ol->value("id").toString().trimmed(), kRoot);
    EXPECT_EQ(ol->value("name").toString().trimmed(), QStringLiteral("TPC"));
    EXPECT_EQ(ol->value("ph_wire").toString().trimmed(), QStringLiteral("3f3w"));
    EXPECT_EQ(ol->value("voltage").toDouble(), 22800);
    ASSERT_TRUE(ol->goTo(4));
    EXPECT_EQ(ol->value("name").toString().trimmed(), QStringLiteral("MP"));
    EXPECT_EQ(ol->value("id_type").toDouble(), 2);
    EXPECT_EQ(ol->value("ckt_no").toDouble(), 1);
    EXPECT_EQ(ol->value("id_priv").toString().trimmed(), kRoot);

    db::Table *items = t("T_MAIN");
    ASSERT_TRUE(items->goTo(1));
    EXPECT_EQ(items->value("r_sys").toString().trimmed(), QString());
    EXPECT_EQ(items->value("r_la").toString().trimmed(), QString());
    EXPECT_EQ(items->value("r_gnd").toString().trimmed(), QStringLiteral("2.500"));
    ASSERT_TRUE(items->goTo(2));
    EXPECT_EQ(items->value("r_sys").toString().trimmed(), QStringLiteral("1.50"));

    db::Table *dco = t("T_DCO_RY");
    ASSERT_TRUE(dco->goTo(1));
    EXPECT_EQ(dco->value("it_v_s").toString().trimmed(), QString());
    EXPECT_EQ(dco->value("it_v_t").toString().trimmed(), QStringLiteral("0.0"));
    EXPECT_EQ(dco->value("it_i_r").toString().trimmed(), QStringLiteral("10"));

    db::Table *bk2 = t("T_BK2");
    ASSERT_EQ(bk2->recordCount(), 1);
    ASSERT_TRUE(bk2->goTo(1));
    EXPECT_EQ(bk2->value("eq_id").toString().trimmed(), QStringLiteral("_E00000001"));

    const Rows result = rowsOf(*t("RESULT"));
    ASSERT_EQ(result.size(), 3);
    const int remark = t("RESULT")->fieldIndex("remark");
    const int order = t("RESULT")->fieldIndex("order_no");
    const int item = t("RESULT")->fieldIndex("item_no");
    EXPECT_EQ(result[0][remark].toString().trimmed(), QString(59, QLatin1Char('a')));
    EXPECT_EQ(result[1][remark].toString().trimmed(), QStringLiteral("測試") + QString(56, QLatin1Char('b')));
    EXPECT_EQ(result[2][remark].toString().trimmed(), QString(11, QLatin1Char('b')));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(result[i][order].toDouble(), i + 1);
    EXPECT_EQ(result[0][item].toString().trimmed(), QStringLiteral("一"));
    EXPECT_EQ(result[1][item].toString().trimmed(), QString());
}

TEST_F(CaseFileTest, CaseWithoutFileStartsWithTheDefaultTree)
{
    QString err;
    ASSERT_TRUE(passed(appenddbz(s, dbz(), false, folders), &err)) << err.toStdString();
    const Rows tree = rowsOf(*t("ONELINE"));
    ASSERT_EQ(tree.size(), 2);
    db::Table *ol = t("ONELINE");
    ASSERT_TRUE(ol->goTo(1));
    EXPECT_EQ(ol->value("name").toString().trimmed(), QStringLiteral("TPC"));
    EXPECT_EQ(ol->value("voltage").toDouble(), 11400);
    EXPECT_EQ(ol->value("ph_wire").toString().trimmed(), QStringLiteral("3f3w"));
    EXPECT_EQ(rowsOf(*t("RESULT")).size(), 1);
}

TEST_F(CaseFileTest, RefreshRenewsTheIdentityMembersOnly)
{
    fillCase();
    QString err;
    ASSERT_TRUE(passed(savetodbz(s, dbz(), folders), &err)) << err.toStdString();
    ASSERT_TRUE(customer->setValue("customer", "新名稱"));
    ASSERT_TRUE(passed(updatedbzcp(dbz(), folders), &err)) << err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(caseStagingFolder(folders.tempDir, dbz())));

    const QString out = QDir(tmp.path()).filePath("refreshed");
    ASSERT_TRUE(platform::ZipArchive::extract(dbz(), out).ok());
    db::DataSession check;
    db::Table *c = check.open(QDir(out).filePath("CUSTOMER.DBF"), "c", &err);
    ASSERT_TRUE(c && c->goTop()) << err.toStdString();
    EXPECT_EQ(c->value("customer").toString().trimmed(), QStringLiteral("新名稱"));
    db::DataSession back;
    ASSERT_TRUE(newcursor(back, CursorWidths{2, 2}));
    ASSERT_TRUE(passed(appenddbz(back, dbz(), false, folders), &err));
    EXPECT_EQ(rowsOf(*back.table("T_MAIN")), rowsOf(*t("T_MAIN")));

    // A case without a file gets one of the two identity members.
    const QString fresh = QDir(folders.tablesDir).filePath(kCust + "_PRJ000009.DBZ");
    ASSERT_TRUE(passed(updatedbzcp(fresh, folders), &err)) << err.toStdString();
    QStringList names;
    for (const platform::ZipMember &m : platform::ZipArchive::members(fresh).valueOr({}))
        names.append(QFileInfo(m.name).completeBaseName());
    names.removeDuplicates();
    names.sort();
    EXPECT_EQ(names, QStringList({"CUSTOMER", "PROJECTS"}));
}

TEST_F(CaseFileTest, MergeOfAFileWithoutTreeHangsItsItemsOnTheRoot)
{
    const QString folder = QDir(tmp.path()).filePath("notree");
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(writeMember(folder, "T_MAIN.DBF", {fd("id", 'C', 10), fd("eq_id", 'C', 10), fd("t_type", 'N', 2)},
                            {{{"id", "_N00000001"}, {"eq_id", "_E00000001"}, {"t_type", 22}}}));
    ASSERT_TRUE(writeMember(folder, "T_LC.DBF", {fd("eq_id", 'C', 10), fd("r_result", 'C', 1)},
                            {{{"eq_id", "_E00000001"}, {"r_result", "G"}}, {{"eq_id", "_E00000009"}}}));
    const QString path = QDir(folders.tablesDir).filePath("NOTREE.DBZ");
    QString err;
    ASSERT_TRUE(passed(writeCaseArchive(folder, path, false), &err)) << err.toStdString();
    ASSERT_TRUE(passed(appenddbz(s, dbz(), false, folders), &err));
    ASSERT_TRUE(t("T_MAIN")->appendValues({{"id", kRoot}, {"eq_id", "_E00000001"}}));
    ASSERT_TRUE(passed(appenddbz(s, path, true, folders), &err)) << err.toStdString();

    EXPECT_EQ(t("ONELINE")->recordCount(), 2);
    db::Table *items = t("T_MAIN");
    ASSERT_EQ(items->recordCount(), 2);
    ASSERT_TRUE(items->goTo(2));
    EXPECT_EQ(items->value("id").toString().trimmed(), kRoot);
    const QString merged = items->value("eq_id").toString().trimmed();
    EXPECT_NE(merged, QStringLiteral("_E00000001"));
    db::Table *lc = t("T_LC");
    ASSERT_EQ(lc->recordCount(), 2);
    ASSERT_TRUE(lc->goTo(1));
    EXPECT_EQ(lc->value("eq_id").toString().trimmed(), merged);
    ASSERT_TRUE(lc->goTo(2));
    EXPECT_NE(lc->value("eq_id").toString().trimmed(), QStringLiteral("_E00000009")) << "no stray row keeps a file id";
}

TEST_F(CaseFileTest, SplitPhaseConnectionByteSurvivesSaveLoadAndMerge)
{
    const QByteArray split("--\xBA", 3);
    db::Table *ol = t("ONELINE");
    ASSERT_TRUE(addDefaultTree(*ol, kRoot).ok());
    ASSERT_TRUE(ol->appendValues({{"id", "_T00000001"}, {"id_priv", kRoot}, {"id_type", 1}, {"ckt_no", 2},
                                  {"name", "變壓器"}, {"con_type", db::Value::binary(split)}}));
    QString err;
    ASSERT_TRUE(passed(savetodbz(s, dbz(), folders), &err)) << err.toStdString();

    // The transformer row of the tree after a load, its bytes as stored.
    auto transformerBytes = [](db::Table *tree) {
        QList<QByteArray> out;
        const int f = tree->fieldIndex("con_type");
        for (int r = 1; r <= tree->recordCount(); ++r)
            if (tree->goTo(r) && tree->value("id_type").toDouble() == 1)
                out.append(tree->rawField(f));
        return out;
    };
    for (const bool merge : {false, true}) {
        db::DataSession back;
        ASSERT_TRUE(newcursor(back, CursorWidths{2, 2}));
        if (merge) {
            ASSERT_TRUE(passed(appenddbz(back, QDir(folders.tablesDir).filePath("none.dbz"), false, folders), &err));
        }
        ASSERT_TRUE(passed(appenddbz(back, dbz(), merge, folders), &err)) << err.toStdString();
        EXPECT_EQ(transformerBytes(back.table("ONELINE")), QList<QByteArray>({split})) << "merge " << merge;
        if (!merge) {
            // Saved again from the loaded cursors, the byte is still the code.
            db::Table *c = back.open(QDir(folders.tablesDir).filePath("customer.dbf"), "customer", &err);
            db::Table *p = back.open(QDir(folders.tablesDir).filePath("projects.dbf"), "projects", &err);
            ASSERT_TRUE(c && p && c->goTop() && p->goTop()) << err.toStdString();
            ASSERT_TRUE(passed(savetodbz(back, dbz(), folders), &err)) << err.toStdString();
            db::DataSession again;
            ASSERT_TRUE(newcursor(again, CursorWidths{2, 2}));
            ASSERT_TRUE(passed(appenddbz(again, dbz(), false, folders), &err)) << err.toStdString();
            EXPECT_EQ(transformerBytes(again.table("ONELINE")), QList<QByteArray>({split}));
            EXPECT_EQ(common::GetConType(again, "_T00000001"), QStringLiteral("--") + common::kSplitPhaseSign);
        }
    }
}

TEST_F(CaseFileTest, RelatedCursorsOfTheEditorGradeSaveAndMergeLikeFreeOnes)
{
    // The case editor keeps T_MAIN related to every detail cursor while it saves and merges.
    fillCase();
    QString err;
    ASSERT_TRUE(passed(savetodbz(s, dbz(), folders), &err)) << err.toStdString();
    const Rows gradedFree = rowsOf(*t("T_MAIN"));

    db::DataSession ed;
    ASSERT_TRUE(newcursor(ed, CursorWidths{2, 2}));
    ASSERT_TRUE(passed(appenddbz(ed, dbz(), false, folders), &err)) << err.toStdString();
    ASSERT_TRUE(relateDetails(ed, &err)) << err.toStdString();
    db::Table *items = ed.table("T_MAIN");
    // Clear every grade, stand on some item, and save through the relations.
    for (int r = 1; r <= items->recordCount(); ++r)
        ASSERT_TRUE(items->goTo(r) && (items->value("t_type").toDouble() == 13 || items->setValue("t_result", " ")));
    ASSERT_TRUE(items->goTo(3));
    const QString current = items->value("eq_id").toString();
    ASSERT_TRUE(ed.open(QDir(folders.tablesDir).filePath("customer.dbf"), "customer", &err) &&
                ed.table("customer")->goTop());
    ASSERT_TRUE(ed.open(QDir(folders.tablesDir).filePath("projects.dbf"), "projects", &err) &&
                ed.table("projects")->goTop());
    ASSERT_TRUE(passed(savetodbz(ed, dbz(), folders), &err)) << err.toStdString();
    EXPECT_EQ(items->value("eq_id").toString(), current) << "the current item is kept";
    EXPECT_EQ(rowsOf(*items), gradedFree);
    EXPECT_EQ(ed.table("projects")->value("result").toString(), QStringLiteral("I"));

    // Merging the file into the related cursors adds a complete second copy.
    const int before = items->recordCount();
    QMap<QString, int> detailRows;
    for (const QString &name : detailCursorNames())
        detailRows[name] = ed.table(name)->recordCount();
    ASSERT_TRUE(passed(appenddbz(ed, dbz(), true, folders), &err)) << err.toStdString();
    EXPECT_EQ(items->recordCount(), 2 * before);
    for (const QString &name : detailCursorNames())
        EXPECT_EQ(ed.table(name)->recordCount(), 2 * detailRows[name]) << name.toStdString();
    QSet<QString> ids;
    for (int r = 1; r <= items->recordCount(); ++r) {
        ASSERT_TRUE(items->goTo(r));
        ids.insert(items->value("eq_id").toString());
    }
    EXPECT_EQ(ids.size(), 2 * before);
    // Through the relation, each merged breaker shows its own first and second rows.
    for (int r = before + 1; r <= items->recordCount(); ++r) {
        ASSERT_TRUE(items->goTo(r));
        if (items->value("t_type").toDouble() != 1)
            continue;
        EXPECT_FALSE(ed.table("T_BK")->eof());
        EXPECT_FALSE(ed.table("T_BK2")->eof());
        EXPECT_EQ(ed.table("T_BK2")->value("eq_id").toString(), items->value("eq_id").toString());
    }
}
