#include "datafolderutil.h"

#include "common/messages.h"
#include "db/dbffile.h"

using namespace dftest;

namespace {

const catalog::Catalog &cat() { return catalog::Catalog::instance(); }

QString name(const char *n) { return QString::fromLatin1(n); }

TEST_F(DataFolderTest, EmptyFolderIsBuiltFromTheTemplatesStampedAndMigratedOnce)
{
    common::ScriptedPrompter sink;
    ASSERT_TRUE(check());
    EXPECT_TRUE(sink.prompts().isEmpty()) << sink.texts().join(u'|').toStdString();

    const QStringList tables = cat().templateTableNames();
    ASSERT_EQ(tables.size(), 34);
    for (const QString &t : tables) {
        const QString path = frame::tableFile(dir, t);
        ASSERT_FALSE(path.isEmpty()) << t.toStdString();
        // the template's own rows, none added twice by the migrations
        EXPECT_EQ(readRows(path).size(), cat().table(t)->rows().size()) << t.toStdString();
    }
    EXPECT_TRUE(frame::staleTables(dir).isEmpty());
    EXPECT_EQ(stamped(), QDate(2016, 5, 27));

    // system built, then the migrations ran on it (their values differ from the defaults)
    const auto system = rowsOf(dir, name("system"));
    ASSERT_EQ(system.size(), 1);
    EXPECT_EQ(system[0].value(name("prt3_m_id")).toDouble(), 1);
    EXPECT_EQ(system[0].value(name("q_sum_by_c")).toDouble(), 1);
    EXPECT_EQ(rowsOf(dir, name("e_price")).value(0).value(name("g_add")).toDouble(), 262.5);
    for (const auto &u : rowsOf(dir, name("user")))
        EXPECT_EQ(qint64(u.value(name("flag")).toDouble()) & (0xF << 15), 0xF << 15);

    // extraction folder and staging gone; nothing was replaced, so no backup
    EXPECT_FALSE(QFileInfo::exists(options.tempDir + name("qx")));
    EXPECT_TRUE(subFolders(dir, name("~")).isEmpty());
    EXPECT_TRUE(subFolders(dir, name("backup")).isEmpty());
    EXPECT_EQ(statusTexts.value(statusTexts.size() - 1), QString());
}

TEST_F(DataFolderTest, CurrentFolderIsOnlyRead)
{
    ASSERT_TRUE(check());
    // a rate that the always-running correction would clear if the migrations ran
    addRows(dir, name("dw_invoice"), {{{name("quo_id"), name("_Q1")}, {name("rate"), 2000000}}});
    const auto before = snapshot(root.path());
    common::ScriptedPrompter sink;
    ASSERT_TRUE(check());
    EXPECT_EQ(snapshot(root.path()), before);
    EXPECT_TRUE(sink.prompts().isEmpty());
    EXPECT_EQ(rowsOf(dir, name("dw_invoice")).value(0).value(name("rate")).toDouble(), 2000000);
}

TEST_F(DataFolderTest, FolderOf20061213RunsBlock3AndBlocks20To25Only)
{
    makeFolder(QDate(2006, 12, 13));
    setAll(dir, name("system"), {{name("prt_10m"), 1}, {name("prt_10m_a"), 0}, {name("auto_testv"), 0},
                                 {name("prt3_m_id"), 0}, {name("prt_10s"), 0}, {name("q_sum_by_c"), 0},
                                 {name("ntime_b"), name("0900")}, {name("o_xls_flag"), name("ABCDEFGHIJKLMNOP")},
                                 {name("affidavit"), S("舊")}});
    addRows(dir, name("user"), {{{name("u_id"), name("_U1")}, {name("flag"), 0}}});
    addRows(dir, name("quotation"), {{{name("quo_id"), name("_Q1")}, {name("date_tw"), QDate(2006, 1, 2)},
                                      {name("inv_type"), 0}, {name("sales"), S("王一")}}});
    addRows(dir, name("dw_finish"), {{{name("quo_id"), name("_Q2")}, {name("progress"), 50}}});
    addRows(dir, name("dw_invoice"), {{{name("quo_id"), name("_Q1")}, {name("rate"), 2000000}, {name("amount"), 9}}});
    addRows(dir, name("check"), {{{name("id"), name("_K1")}, {name("chk_type"), 1}, {name("checker"), S("張三")}}});
    addRows(dir, name("price"), {{{name("j_type_no"), 4}, {name("ch_type"), S("尖峰")}}});
    addRows(dir, name("projects"), {{{name("prj_id"), name("_P1")}, {name("b_date"), QDate(2010, 1, 2)}}});
    setAll(dir, name("e_price"), {{name("g_add"), 100}});
    const auto before = snapshot(dir);

    ASSERT_TRUE(check());
    EXPECT_EQ(stamped(), QDate(2016, 5, 27));

    const auto sys = rowsOf(dir, name("system")).value(0);
    struct Expect { const char *field; db::Value value; };
    const Expect expected[] = {
        {"prt_10m_a", 0},          // block 2 did not run
        {"auto_testv", 0},         // 14
        {"prt3_m_id", 0},          // 15
        {"prt_10s", 0},            // 16
        {"q_sum_by_c", 0},         // 19
        {"ntime_b", "0800"},       // 21 ran
        {"o_xls_flag", "A BCDEF  GHIJ KLMNOP"}, // 22 ran
        {"affidavit", "，如有違造事實，願受吊銷電氣技術顧問團體登記執照之處分，絕無異議"}, // 23 ran
    };
    for (const Expect &e : expected)
        EXPECT_EQ(trimmed(sys.value(name(e.field))), e.value.toString()) << e.field;

    EXPECT_EQ(qint64(rowsOf(dir, name("user")).value(0).value(name("flag")).toDouble()), qint64(1) << 18);
    const auto q = rowsOf(dir, name("quotation")).value(0);
    EXPECT_EQ(q.value(name("inv_type")).toDouble(), 0);     // 12 did not run
    EXPECT_EQ(rowsOf(dir, name("dw_finish")).size(), 1);     // 5 added nothing
    EXPECT_TRUE(rowsOf(dir, name("quo_emps")).isEmpty());   // 9 linked nothing
    EXPECT_TRUE(rowsOf(dir, name("c_person")).isEmpty());
    EXPECT_EQ(rowsOf(dir, name("dw_invoice")).value(0).value(name("rate")).toDouble(), 0); // 3 ran
    EXPECT_EQ(trimmed(rowsOf(dir, name("check")).value(0).value(name("cchk_type"))), QString()); // 6 not
    EXPECT_EQ(trimmed(rowsOf(dir, name("price")).value(0).value(name("j_type"))), QString());     // 7 not
    const auto p = rowsOf(dir, name("projects")).value(0);
    EXPECT_EQ(p.value(name("pf_flag")).toDouble(), 0);                          // 8 not
    EXPECT_EQ(p.value(name("fchk_date")).toDate(), QDate(2010, 1, 2));          // 24 ran
    EXPECT_EQ(rowsOf(dir, name("e_price")).value(0).value(name("g_add")).toDouble(), 262.5); // 25 ran

    // the replaced files are kept as they were
    const QStringList backups = subFolders(dir, name("backup-"));
    ASSERT_EQ(backups.size(), 1);
    const auto kept = snapshot(dir + backups[0]);
    for (const char *f : {"quotation.dbf", "system.dbf", "dw_invoice.dbf", "customer.fpt"}) {
        ASSERT_TRUE(kept.contains(name(f))) << f;
        EXPECT_EQ(kept.value(name(f)).first, before.value(name(f)).first) << f;
    }
    EXPECT_FALSE(kept.contains(name("qx.dbf")));
}

TEST_F(DataFolderTest, OldTablesAreRebuiltByFieldNameWithoutDeletedRows)
{
    // a folder of an old version: no version table, a customer table of an older layout
    ASSERT_TRUE(QDir().mkpath(dir));
    makeTable(dir + name("CUSTOMER.DBF"),
              {field("cust_id", 'C', 10), field("customer", 'C', 20), field("old_fld", 'C', 10), field("tr_qty", 'C', 5)},
              {{{name("cust_id"), name("_C1")}, {name("customer"), S("甲公司")}, {name("old_fld"), name("x")}, {name("tr_qty"), name("12")}},
               {{name("cust_id"), name("_C2")}, {name("customer"), S("已刪除")}},
               {{name("cust_id"), name("_C3")}, {name("customer"), S("丙")}}},
              {1});
    {
        QFile cdx(dir + name("CUSTOMER.CDX")); // a structural index of the older program
        ASSERT_TRUE(cdx.open(QIODevice::WriteOnly));
        cdx.write("index");
    }
    common::ScriptedPrompter sink;
    ASSERT_TRUE(check());
    EXPECT_FALSE(QFileInfo::exists(dir + name("CUSTOMER.CDX")));
    EXPECT_TRUE(sink.prompts().isEmpty()) << sink.texts().join(u'|').toStdString();

    const QString path = frame::tableFile(dir, name("customer"));
    EXPECT_EQ(QFileInfo(path).fileName(), name("customer.dbf"));
    EXPECT_FALSE(fieldNames(path).contains(name("old_fld")));
    EXPECT_TRUE(frame::staleTables(dir).isEmpty());
    const auto rows = readRows(path);
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(trimmed(rows[0].value(name("cust_id"))), name("_C1"));
    EXPECT_EQ(trimmed(rows[0].value(name("customer"))), S("甲公司"));
    EXPECT_EQ(rows[0].value(name("tr_qty")).toDouble(), 12);           // converted to the present type
    EXPECT_EQ(trimmed(rows[1].value(name("cust_id"))), name("_C3"));
    for (const auto &r : rows)
        EXPECT_EQ(trimmed(r.value(name("place"))), QString());          // a field the old table lacked
    EXPECT_EQ(stamped(), QDate(2016, 5, 27));
    EXPECT_TRUE(statusTexts.contains(dir + name("customer")));
    const QStringList backups = subFolders(dir, name("backup-"));
    ASSERT_EQ(backups.size(), 1);
    EXPECT_TRUE(fieldNames(dir + backups[0] + name("/CUSTOMER.DBF")).contains(name("old_fld")));
    EXPECT_TRUE(QFileInfo::exists(dir + backups[0] + name("/CUSTOMER.CDX")));
}

TEST_F(DataFolderTest, CurrentFolderWithAnOtherLayoutIsRebuiltWithoutMigrations)
{
    ASSERT_TRUE(check());
    addRows(dir, name("dw_invoice"), {{{name("quo_id"), name("_Q1")}, {name("rate"), 2000000}}});
    makeTable(dir + name("employee.dbf"), {field("emp_id", 'C', 10), field("emp_name", 'C', 8), field("extra", 'N', 3)},
              {{{name("emp_id"), name("_E1")}, {name("emp_name"), S("王一")}, {name("extra"), 5}}});
    QFile::remove(dir + name("employee.fpt"));
    const auto before = snapshot(dir);

    ASSERT_TRUE(check());
    EXPECT_TRUE(frame::staleTables(dir).isEmpty());
    const auto emp = rowsOf(dir, name("employee"));
    ASSERT_EQ(emp.size(), 1);
    EXPECT_EQ(trimmed(emp[0].value(name("emp_name"))), S("王一"));
    EXPECT_FALSE(emp[0].contains(name("extra")));
    EXPECT_EQ(rowsOf(dir, name("dw_invoice")).value(0).value(name("rate")).toDouble(), 2000000);
    const auto after = snapshot(dir);
    for (const char *f : {"dw_invoice.dbf", "quotation.dbf", "system.dbf", "qx.dbf"})
        EXPECT_EQ(after.value(name(f)), before.value(name(f))) << f;
    const QStringList backups = subFolders(dir, name("backup-"));
    ASSERT_EQ(backups.size(), 1);
    EXPECT_EQ(QDir(dir + backups[0]).entryList(QDir::Files), QStringList{name("employee.dbf")});
}

// A table held open elsewhere: nothing changes and the message names it.
struct HeldCase
{
    const char *label;
    QDate version;       // the folder's stamp; null: the folder has no version table
    const char *held;    // the table open elsewhere
    const char *stale;   // a table given another layout first, or null
};

// Test lists show the case by its name.
void PrintTo(const HeldCase &c, std::ostream *os)
{
    *os << c.label;
}

class HeldTableTest : public DataFolderTest, public ::testing::WithParamInterface<HeldCase>
{
};

TEST_P(HeldTableTest, ChangesNothingAndNamesTheTable)
{
    const HeldCase c = GetParam();
    makeFolder(c.version.isValid() ? c.version : QDate(2006, 1, 1));
    addRows(dir, name("projects"), {{{name("prj_id"), name("_P1")}, {name("b_date"), QDate(2010, 1, 2)}}});
    if (c.stale)
        makeTable(dir + name(c.stale) + name(".dbf"), {field("emp_id", 'C', 10)}, {{{name("emp_id"), name("_E1")}}});
    if (!c.version.isValid())
        QFile::remove(dir + name("qx.dbf"));
    const auto before = snapshot(dir);

    db::DataSession elsewhere;
    QString err;
    ASSERT_TRUE(elsewhere.open(frame::tableFile(dir, name(c.held)), name("held"), &err)) << err.toStdString();
    common::ScriptedPrompter sink;
    EXPECT_FALSE(check());
    ASSERT_EQ(sink.texts().size(), 1);
    EXPECT_TRUE(sink.texts()[0].contains(name(c.held) + name(".dbf"))) << sink.texts()[0].toStdString();
    EXPECT_EQ(snapshot(dir), before);
    EXPECT_FALSE(QFileInfo::exists(options.tempDir + name("qx")));

    // once it is closed, the next check goes through
    elsewhere.closeAll();
    EXPECT_TRUE(check());
    EXPECT_EQ(stamped(), QDate(2016, 5, 27));
    EXPECT_EQ(rowsOf(dir, name("projects")).size(), 1);
}

const HeldCase kHeldCases[] = {
    {"OutOfDateProjects", QDate(2006, 12, 13), "projects", nullptr},
    {"OutOfDateSystem", QDate(2006, 12, 13), "system", nullptr},
    {"NoVersionTable", QDate(), "stations", nullptr},
    {"CurrentButStale", QDate(2016, 5, 27), "employee", "employee"},
};
INSTANTIATE_TEST_SUITE_P(Cases, HeldTableTest, ::testing::ValuesIn(kHeldCases),
                         [](const auto &info) { return std::string(info.param.label); });

TEST_F(DataFolderTest, MissingTemplateArchiveIsToldAndNoVersionIsWritten)
{
    options.templateArchive = root.path() + name("/none/qx.tbz");
    common::ScriptedPrompter sink;
    EXPECT_FALSE(check());
    ASSERT_EQ(sink.texts().size(), 1);
    EXPECT_TRUE(sink.texts()[0].contains(name("qx.tbz")));
    EXPECT_TRUE(frame::tableFile(dir, name("qx")).isEmpty());
    EXPECT_TRUE(frame::tableFile(dir, name("customer")).isEmpty());
}

TEST_F(DataFolderTest, VersionTableWithoutItsDateFieldIsUpgradedOnceAndStamped)
{
    ASSERT_TRUE(check());
    makeTable(dir + name("qx.dbf"), {field("other", 'C', 4)}, {{{name("other"), name("x")}}});
    addRows(dir, name("dw_invoice"), {{{name("quo_id"), name("_Q1")}, {name("rate"), 2000000}}});
    common::ScriptedPrompter sink;
    ASSERT_TRUE(check());
    EXPECT_TRUE(sink.prompts().isEmpty()) << sink.texts().join(u'|').toStdString();
    EXPECT_EQ(stamped(), QDate(2016, 5, 27));
    EXPECT_EQ(rowsOf(dir, name("dw_invoice")).value(0).value(name("rate")).toDouble(), 0);
    const auto before = snapshot(dir);
    ASSERT_TRUE(check());
    EXPECT_EQ(snapshot(dir), before);
}

// The settings table is part of the upgrade: when it cannot be refreshed, no migration runs and
// the version stays as it was, so that the next start does the whole upgrade again.
TEST_F(DataFolderTest, AFailedSettingsRefreshStopsBeforeTheMigrationsAndTheStamp)
{
    struct Case
    {
        const char *label;
        QDate folderVersion; // null: an empty folder
    } const cases[] = {{"empty folder", QDate()}, {"old folder", QDate(2006, 12, 13)}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        QDir(dir).removeRecursively();
        if (c.folderVersion.isValid()) {
            makeFolder(c.folderVersion);
            addRows(dir, name("dw_invoice"), {{{name("quo_id"), name("_Q1")}, {name("rate"), 2000000}}});
        }
        const frame::UpdSystemHook previous = frame::setUpdSystemHook([](const QString &) -> base::Status {
            return base::fail(QStringLiteral("refused"));
        });
        common::ScriptedPrompter sink;
        EXPECT_FALSE(check());
        frame::setUpdSystemHook(previous);
        ASSERT_EQ(sink.texts().size(), 1);
        EXPECT_TRUE(sink.texts()[0].contains(name("system"))) << sink.texts()[0].toStdString();
        if (c.folderVersion.isValid()) {
            EXPECT_EQ(stamped(), c.folderVersion);
            EXPECT_EQ(rowsOf(dir, name("dw_invoice")).value(0).value(name("rate")).toDouble(), 2000000);
        } else {
            EXPECT_TRUE(frame::tableFile(dir, name("qx")).isEmpty());
        }
    }
}

TEST(UpdSystemHook, ReplacesTheRefreshAndRestoresTheDefault)
{
    QStringList calls;
    const frame::UpdSystemHook previous = frame::setUpdSystemHook([&](const QString &d) {
        calls.append(d);
        return base::ok();
    });
    EXPECT_TRUE(frame::updsystem(name("/x/")).ok());
    frame::setUpdSystemHook(previous);
    EXPECT_EQ(calls, QStringList{name("/x/")});

    QTemporaryDir tmp;
    const QString d = tmp.path() + u'/';
    EXPECT_TRUE(frame::updsystem(d).ok()); // the default builds the table with its one row
    EXPECT_EQ(readRows(d + name("system.dbf")).size(), 1);
}

} // namespace
