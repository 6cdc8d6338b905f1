#include "common/cycles.h"

#include "common/rocdate.h"
#include "datafixture.h"

#include "db/big5.h"
#include "expr/expression.h"
#include "expr/functions.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace common;
using namespace commonTest;

namespace {

QString u(const char *s) { return QString::fromUtf8(s); }

const QStringList kPayTexts = {u("1 個月一次"), u("2 個月一次"), u("3 個月一次"), u("4 個月一次"),
                               u("6 個月一次"), u("9 個月一次"), u("1 年一次  ")};

} // namespace

TEST(Cycles, NamesAndDescriptionsDifferOnlyForTheYearlyCycle)
{
    struct Case { int code; const char *name; const char *desc; };
    const Case cases[] = {
        {-1, "", ""}, {0, "", ""}, {1, "月巡一次", "月巡一次"}, {2, "月巡二次", "月巡二次"},
        {3, "月巡四次", "月巡四次"}, {4, "兩月一次", "兩月一次"}, {5, "季巡一次", "季巡一次"},
        {6, "四月一次", "四月一次"}, {7, "半年一次", "半年一次"}, {8, "一年一次", "每年一次"}, {9, "", ""},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(GetChkCycleName(c.code), u(c.name)) << c.code;
        EXPECT_EQ(GetCycleDesc(c.code), u(c.desc)) << c.code;
    }
}

TEST(Cycles, NextVisitDates)
{
    struct Case { int code; QDate from; QDate next; };
    const Case cases[] = {
        {1, QDate(2024, 1, 31), QDate(2024, 2, 29)},   // leap year
        {1, QDate(2023, 1, 31), QDate(2023, 2, 28)},
        {1, QDate(2024, 12, 15), QDate(2025, 1, 15)},  // year change
        {1, QDate(2024, 3, 31), QDate(2024, 4, 30)},
        {2, QDate(2024, 12, 20), QDate(2025, 1, 4)},
        {3, QDate(2024, 2, 25), QDate(2024, 3, 3)},
        {4, QDate(2024, 11, 30), QDate(2025, 1, 30)},
        {4, QDate(2024, 12, 31), QDate(2025, 2, 28)},
        {5, QDate(2024, 10, 31), QDate(2025, 1, 31)},
        {5, QDate(2024, 9, 15), QDate(2024, 12, 15)},  // exactly December
        {6, QDate(2024, 10, 31), QDate(2025, 2, 28)},
        {7, QDate(2023, 8, 31), QDate(2024, 2, 29)},
        {7, QDate(2024, 8, 31), QDate(2025, 2, 28)},
        {8, QDate(2024, 2, 29), QDate(2025, 2, 28)},
        {8, QDate(2024, 12, 31), QDate(2025, 12, 31)},
        {0, QDate(2024, 1, 1), QDate()},
        {9, QDate(2024, 1, 1), QDate()},
        {-1, QDate(2024, 1, 1), QDate()},
        {1, QDate(), QDate()},
        {2, QDate(), QDate()},
    };
    for (const Case &c : cases)
        EXPECT_EQ(GetNextDate(c.code, c.from), c.next) << c.code << " " << c.from.toString().toStdString();
}

TEST(Cycles, PayTexts)
{
    struct Case { int code; QString text; };
    const Case cases[] = {{-1, ""}, {0, ""}, {1, kPayTexts[0]}, {5, u("6 個月一次")}, {7, u("1 年一次  ")}, {8, ""}};
    for (const Case &c : cases)
        EXPECT_EQ(GetPayTypeDesc(c.code, kPayTexts), c.text) << c.code;
    EXPECT_EQ(GetPayTypeDesc(1, QStringList()), QString());
}

TEST(WorkMinutes, WithAndWithoutTheLunchBreak)
{
    EXPECT_EQ(GetMinutes("0830"), 510);
    EXPECT_EQ(GetMinutes("2359"), 1439);
    EXPECT_EQ(GetMinutes1("1700", "0800"), -540);

    struct Case { const char *t1, *t2, *b, *e, *kind; int minutes; };
    const Case cases[] = {
        {"0800", "1700", "1200", "1300", "", 480},
        {"1230", "1300", "1200", "1300", "", 30},     // inside the break: counted as it is
        {"1200", "1300", "1200", "1300", "", 60},
        {"1000", "1230", "1200", "1300", "", 120},
        {"1230", "1500", "1200", "1300", "", 120},
        {"1300", "1500", "1200", "1300", "", 120},
        {"0800", "1200", "1200", "1300", "", 240},
        {"0800", "1100", "1200", "1300", "", 180},
        {"1400", "1300", "1200", "1300", "", -60},
        {"0800", "1700", "", "1300", "", 540},
        {"0800", "1700", "1200", "", "", 540},
        {"0800", "1700", "", "", "", 540},
        {"1800", "2030", "1200", "1300", "加班", 150},
        {"1100", "1400", "1200", "1300", "加班", 180},
        {"1100", "1400", "1200", "1300", "正常", 120},
        {"1100", "1400", "1200", "1300", "假日", 120},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.t1) + "-" + c.t2 + " break " + c.b + "-" + c.e + " " + c.kind);
        if (u(c.kind).isEmpty()) {
            EXPECT_EQ(GetMinutes2(c.t1, c.t2, c.b, c.e), c.minutes);
        }
        EXPECT_EQ(GetMinutesX(c.t1, c.t2, u(c.kind), c.b, c.e), c.minutes);
    }
}

namespace {

class Visits : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(cursor(s, "check", "tmp_check", {
            {{"id", "V1"}, {"cust_id", "K1"}, {"chk_date", QDate(2024, 1, 10)}, {"cchk_type", u("巡檢")}, {"temp", 20}},
            {{"id", "V2"}, {"cust_id", "K1"}, {"chk_date", QDate(2024, 3, 5)}, {"cchk_type", u("大檢")}, {"temp", 25}},
            {{"id", "V3"}, {"cust_id", "K1"}, {"chk_date", QDate(2024, 2, 1)}, {"cchk_type", u("巡檢")}, {"temp", 22}},
            {{"id", "V4"}, {"cust_id", "K2"}, {"chk_date", QDate(2024, 5, 5)}, {"cchk_type", u("巡檢")}},
        }));
        ASSERT_TRUE(cursor(s, "contract", "tmp_contract", {
            {{"cust_id", "K1"}, {"date_b", QDate(2023, 1, 1)}, {"date_e", QDate(2023, 12, 31)}, {"amount", 100}, {"pay_type", 1}},
            {{"cust_id", "K2"}, {"date_b", QDate(2024, 6, 1)}, {"date_e", QDate(2025, 5, 31)}, {"amount", 50}, {"pay_type", 2}},
            {{"cust_id", "K1"}, {"date_b", QDate(2024, 1, 1)}, {"date_e", QDate(2024, 12, 31)}, {"amount", 200}, {"pay_type", 3}},
            {{"cust_id", "K4"}, {"date_b", QDate(2024, 1, 1)}, {"amount", 10}},
            {{"cust_id", "K5"}, {"date_e", QDate(2024, 8, 31)}, {"amount", 20}},
        }));
        ASSERT_TRUE(cursor(s, "customer", "work", {{{"cust_id", "W1"}}, {{"cust_id", "W2"}}}));
        s.table("tmp_check")->goTo(3);
        s.table("tmp_contract")->goTo(0);
        s.table("work")->goTo(2);
    }

    db::DataSession s;
};

} // namespace

TEST_F(Visits, PreviousAndLatestVisits)
{
    const QString none(20, QLatin1Char(' '));
    struct LastCase { const char *cust, *visit; QDate before; QString result; };
    const LastCase last[] = {
        {"K1", "V9", QDate(), dtoc9(QDate(2024, 3, 5)) + u(" 大檢")},
        {"K1", "V2", QDate(), dtoc9(QDate(2024, 2, 1)) + u(" 巡檢")},
        {"K1", "V9", QDate(2024, 2, 1), dtoc9(QDate(2024, 1, 10)) + u(" 巡檢")},
        {"K1", "V9", QDate(2024, 1, 10), none},
        {"K2", "V4", QDate(), none},
        {"K3", "", QDate(), none},
    };
    for (const LastCase &c : last) {
        SCOPED_TRACE(std::string(c.cust) + " " + c.visit);
        const SessionState before = stateOf(s);
        EXPECT_EQ(GetLastChkDate(s, c.cust, c.visit, c.before), c.result);
        EXPECT_EQ(stateOf(s), before);
    }

    struct LatestCase { const char *cust, *field; db::Value value; };
    const LatestCase latest[] = {
        {"K1", "chk_date", QDate(2024, 3, 5)},
        {"K1", "temp", 25.0},
        {"K1", "alltrim(cchk_type) + '/' + id", u("大檢/V2        ")},
        {"K1", "tmp_check.id", db::big5PadRight("V2", 10)},
        {"K3", "chk_date", db::Value::emptyDate()},
        {"K3", "temp", 0.0},
        {"K3", "cchk_type", QString()},
    };
    for (const LatestCase &c : latest) {
        SCOPED_TRACE(std::string(c.cust) + " " + c.field);
        const SessionState before = stateOf(s);
        base::Result<db::Value> v = GetChkDate(s, c.cust, c.field);
        ASSERT_TRUE(v.ok()) << v.error().toStdString();
        EXPECT_EQ(v.value(), c.value);
        EXPECT_EQ(stateOf(s), before);
    }
    EXPECT_FALSE(GetChkDate(s, "K1", "chk_date +").ok());
}

TEST_F(Visits, ContractEndMonthsPeriodsAndTerms)
{
    struct MonthCase { const char *cust; QDate date; bool result; };
    const MonthCase months[] = {
        {"K1", QDate(2024, 12, 5), true}, {"K1", QDate(2023, 12, 1), true}, {"K1", QDate(2024, 11, 30), false},
        {"K1", QDate(2025, 12, 31), false}, {"K2", QDate(2025, 5, 1), true}, {"K3", QDate(2024, 12, 5), false},
        {"K1", QDate(), false},
    };
    for (const MonthCase &c : months) {
        const SessionState before = stateOf(s);
        EXPECT_EQ(isContractEndMonth(s, c.cust, c.date), c.result) << c.cust << " " << c.date.toString().toStdString();
        EXPECT_EQ(stateOf(s), before);
    }

    const QString blanks(9, QLatin1Char(' '));
    struct PeriodCase { const char *cust; QDate from, to; QString text; double amount; };
    const PeriodCase periods[] = {
        {"K1", QDate(2023, 6, 1), QDate(2024, 3, 1), u("112/01/01～113/12/31"), 300},
        {"K1", QDate(2024, 2, 1), QDate(2024, 3, 1), u("113/01/01～113/12/31"), 200},
        {"K1", QDate(2023, 12, 31), QDate(2023, 12, 31), u("112/01/01～112/12/31"), 100},
        {"K2", QDate(2025, 1, 1), QDate(2025, 12, 31), u("113/06/01～114/05/31"), 50},   // starts before, ends inside
        {"K1", QDate(2025, 1, 1), QDate(2025, 2, 1), QString(), 0},
        {"K3", QDate(2024, 1, 1), QDate(2024, 12, 31), QString(), 0},
        {"K4", QDate(2024, 1, 1), QDate(2024, 12, 31), u("113/01/01～") + blanks, 10},
        {"K5", QDate(2024, 1, 1), QDate(2024, 12, 31), blanks + u("～113/08/31"), 20},
    };
    for (const PeriodCase &c : periods) {
        SCOPED_TRACE(std::string(c.cust) + " " + c.from.toString().toStdString());
        const SessionState before = stateOf(s);
        double amount = -1;
        EXPECT_EQ(GetContactDate_b_e(s, c.cust, c.from, c.to, amount), c.text);
        EXPECT_EQ(amount, c.amount);
        EXPECT_EQ(stateOf(s), before);
    }

    ContractTerm term;
    const SessionState before = stateOf(s);
    ASSERT_TRUE(GetContractTerm(s, "tmp_contract", "K1", term));
    EXPECT_EQ(term.start, QDate(2024, 1, 1));
    EXPECT_EQ(term.end, QDate(2024, 12, 31));
    EXPECT_EQ(term.payType, 3);
    EXPECT_EQ(term.amount, 200);
    EXPECT_FALSE(GetContractTerm(s, "tmp_contract", "K3", term));
    EXPECT_FALSE(term.start.isValid());
    EXPECT_FALSE(term.end.isValid());
    EXPECT_EQ(term.payType, 0);
    EXPECT_EQ(term.amount, 0);
    EXPECT_FALSE(GetContractTerm(s, "no_such_table", "K1", term));
    EXPECT_EQ(stateOf(s), before);
}

TEST_F(Visits, LayoutsCallThemByNameWithReferences)
{
    DataFolder data;
    ASSERT_TRUE(data.table("system", {{{"quo_no_fmt", "YYMMmmm  "}, {"btime_b", "1200"}, {"btime_e", "1300"}}}));
    expr::Registry reg;
    expr::registerStandardFunctions(reg);
    registerCycleFunctions(reg);
    setPayTypeTexts(kPayTexts);
    SessionContext ctx(s);
    ctx.setRegistry(&reg);
    for (const char *v : {"b", "e", "p", "a", "amt"})
        ctx.variables().insert(v, db::Value());

    struct Case { const char *expr; db::Value result; };
    const Case cases[] = {
        {"GetCycleDesc(8)", u("每年一次")},
        {"GetChkCycleName(8)", u("一年一次")},
        {"GetNextDate(1, {^2024-01-31})", QDate(2024, 2, 29)},
        {"GetPayTypeDesc(7)", u("1 年一次  ")},
        {"GetLastChkDate('K1', 'V2')", dtoc9(QDate(2024, 2, 1)) + u(" 巡檢")},
        {"GetLastChkDate('K1', 'V9', {^2024-02-01})", dtoc9(QDate(2024, 1, 10)) + u(" 巡檢")},
        {"GetChkDate('K1', 'chk_date')", QDate(2024, 3, 5)},
        {"GetCheckDate({^2024-03-05 08:09:10})", "20240305080910"},
        {"GetCheckDate({^2024-03-05})", "20240305000000"},
        {"isContractEndMonth('K1', {^2024-12-01})", true},
        {"GetContractTerm('tmp_contract', 'K1', @b, @e, @p, @a)", true},
        {"b", QDate(2024, 1, 1)}, {"e", QDate(2024, 12, 31)}, {"p", 3.0}, {"a", 200.0},
        {"GetContactDate_b_e('K1', {^2023-06-01}, {^2024-03-01}, @amt)", u("112/01/01～113/12/31")},
        {"amt", 300.0},
        {"GetQuoNoFmt()", "YYMMmmm"},
        {"GetMinutes('0830')", 510.0},
        {"GetMinutes1('0800', '0700')", -60.0},
        {"GetMinutes2('0800', '1700')", 480.0},
        {"GetMinutesX('0800', '1700', '加班')", 540.0},
    };
    for (const Case &c : cases) {
        expr::Error err;
        EXPECT_EQ(expr::evaluate(QString::fromUtf8(c.expr), ctx, &err), c.result) << c.expr << " " << err.message.toStdString();
    }
    setPayTypeTexts({});
}

TEST(Today, ComesFromTheSourceTheTestsSet)
{
    setTodaySource([] { return QDate(2030, 1, 2); });
    EXPECT_EQ(programToday(), QDate(2030, 1, 2));
    setTodaySource({});
    EXPECT_EQ(programToday(), QDate::currentDate());
}

// ---- contract reminders ---------------------------------------------------------------------

namespace {

const QDate kToday(2024, 6, 15);

struct ContractCase
{
    const char *what;
    const char *cust;
    QDate dateB, dateE;
    int alarmDays;
    int kind;
    QDate sent, back;
    const char *nextId;
    bool listed;
};

const ContractCase kContracts[] = {
    {"due within its days", "K1", QDate(2023, 7, 11), QDate(2024, 7, 10), 30, 1, {}, {}, "", true},
    {"due from today", "K2", QDate(2023, 7, 11), QDate(2024, 7, 10), 25, 1, {}, {}, "", true},
    {"not yet due", "K1", QDate(2023, 7, 11), QDate(2024, 7, 10), 24, 1, {}, {}, "", false},
    {"project contract", "K1", QDate(2023, 7, 11), QDate(2024, 7, 1), 30, 2, {}, {}, "", false},
    {"no reminder days", "K1", QDate(2023, 7, 11), QDate(2024, 6, 20), 0, 1, {}, {}, "", false},
    {"renewed", "K1", QDate(2023, 7, 11), QDate(2024, 6, 20), 30, 1, {}, {}, "N1", false},
    {"cancelled customer", "K3", QDate(2023, 7, 11), QDate(2024, 6, 20), 30, 1, {}, {}, "", false},
    {"ended 182 days ago", "K4", QDate(2022, 12, 17), kToday.addDays(-182), 30, 1, {}, {}, "", true},
    {"ended 183 days ago", "K4", QDate(2022, 12, 16), kToday.addDays(-183), 30, 1, {}, {}, "", false},
    {"delivered, not back", "K2", QDate(2024, 6, 2), QDate(2025, 6, 1), 10, 1, QDate(2024, 5, 1), {}, "", true},
    {"delivered and back", "K2", QDate(2024, 6, 2), QDate(2024, 6, 30), 30, 1, QDate(2024, 5, 1), QDate(2024, 5, 9), "", false},
    {"no end date", "K1", QDate(2024, 1, 1), {}, 30, 1, {}, {}, "", false},
    {"unknown customer", "K9", QDate(2023, 7, 11), QDate(2024, 7, 10), 30, 1, {}, {}, "", false},
};

class Reminders : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(data.table("customer", {
            {{"cust_id", "K1"}, {"cust_no", "B001"}, {"customer", u("一號客戶有限公司")}},
            {{"cust_id", "K2"}, {"cust_no", "A002"}, {"customer", u("二號")}},
            {{"cust_id", "K3"}, {"cust_no", "A003"}, {"customer", u("三號")}, {"cancel", 1}},
            {{"cust_id", "K4"}, {"cust_no", "A004"}, {"customer", "Four Ltd"}},
        }));
        QList<Row> rows;
        for (const ContractCase &c : kContracts)
            rows.append(Row{{"cust_id", c.cust}, {"date_b", c.dateB}, {"date_e", c.dateE},
                            {"alarm_days", c.alarmDays}, {"kind", c.kind}, {"date_send", c.sent},
                            {"date_back", c.back}, {"next_id", c.nextId}});
        ASSERT_TRUE(data.table("contract", rows));
    }

    static QString line(const char *custNo, const char *name, const char *from, const char *to, const char *state)
    {
        return u("\r客戶編號:") + db::big5PadRight(custNo, 12) + u(name) + u("  合約期間:") + from + " - " + to + "  "
               + u(state);
    }

    static bool writeOldFile(const QString &path)
    {
        QFile old(path);
        return old.open(QIODevice::WriteOnly) && old.write("old reminders") > 0;
    }

    DataFolder data;
    QTemporaryDir folder;
};

} // namespace

TEST_F(Reminders, ListTheContractsOfEachConditionInEndDateThenNumberOrder)
{
    db::DataSession s;
    base::Result<QStringList> lines = contractReminderLines(s, kToday);
    ASSERT_TRUE(lines.ok()) << lines.error().toStdString();
    const QStringList expected = {
        line("A004", "Four L", "2022/12/17", "2023/12/16", "未製作"),
        line("A002", "二號    ", "2023/07/11", "2024/07/10", "未製作"),
        line("B001", "一號客戶有限", "2023/07/11", "2024/07/10", "未製作"),
        line("A002", "二號    ", "2024/06/02", "2025/06/01", "未收回"),
    };
    EXPECT_EQ(lines.value(), expected);
    int listed = 0;
    for (const ContractCase &c : kContracts)
        listed += c.listed;
    EXPECT_EQ(listed, expected.size());
    EXPECT_TRUE(s.aliases().isEmpty());
}

TEST_F(Reminders, TheFileIsWrittenAnewInBig5)
{
    const QString path = reminderFilePath(folder.path());
    ASSERT_TRUE(writeOldFile(path));
    db::DataSession s;
    base::Result<ReminderRun> run = c_alarm(s, folder.path(), kToday);
    ASSERT_TRUE(run.ok()) << run.error().toStdString();
    EXPECT_TRUE(run.value().writeError.isEmpty());
    ASSERT_TRUE(run.value().message.startsWith(u("請注意下列合約提示()：\r客戶編號:A004")));
    EXPECT_EQ(run.value().message.count(QLatin1Char('\r')), 4);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    EXPECT_EQ(bytes, db::toBig5(run.value().message));
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList{u("警告.TXT")});
}

TEST_F(Reminders, NothingToRemindLeavesNoFile)
{
    const QString path = reminderFilePath(folder.path());
    ASSERT_TRUE(writeOldFile(path));
    db::DataSession s;
    base::Result<ReminderRun> run = c_alarm(s, folder.path(), QDate(2030, 1, 1));   // everything long ended
    ASSERT_TRUE(run.ok());
    EXPECT_TRUE(run.value().message.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(path));
}

TEST_F(Reminders, AFileThatCannotBeWrittenIsSaidAndTheMessageKept)
{
    db::DataSession s;
    base::Result<ReminderRun> run = c_alarm(s, QDir(folder.path()).filePath("missing/sub"), kToday);
    ASSERT_TRUE(run.ok());
    EXPECT_FALSE(run.value().message.isEmpty());
    EXPECT_FALSE(run.value().writeError.isEmpty());
}

TEST_F(Reminders, UnreadableTablesFail)
{
    setLookupDataFolder(QDir(data.path()).filePath("missing"));
    db::DataSession s;
    EXPECT_FALSE(c_alarm(s, folder.path(), kToday).ok());
}
