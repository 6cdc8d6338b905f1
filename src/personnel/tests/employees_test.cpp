/*
 * Checks the employee register from its date rules through its lists, its editing book with linked
 * user accounts, its print cursors and its exported workbook. The database cases seed rows
 * straight into the data folder, run the personnel function under test, and then compare its
 * result or read the tables again through another session, which tells a stored value from one the
 * book still holds as pending. Rules that depend on today are given a fixed day. The parameterised
 * suites take their cases from tables of inputs and expected results, so a changed rule usually
 * means changing a table row.
 */
#include "personnel/employees.h"

#include "cases/tests/hubfixtures.h"
#include "frame/password.h"
#include "frame/users.h"
#include "platform/tests/tools.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace {

using hubTest::Row;

// A fixed day keeps the date cases independent of the clock. It must stay defined above kStatus,
// whose dates are computed from it during static initialisation, in order of definition.
const QDate kToday(2026, 5, 20);

// ---- the two status rules ------------------------------------------------------------------------

struct StatusCase
{
    // Becomes the last part of the test's name, so it must be unique within the table and hold no
    // blanks or punctuation.
    const char *name;
    // A null date means that none is recorded. Only the picker's rule is given the arrival.
    QDate arrival;
    QDate leave;
    // May be null as well; the last two cases fix what both rules answer then.
    QDate day;
    bool registerEmployed;   // the register's rule with day as today
    bool pickerEmployed;     // the picker's rule on day
};

class EmploymentRules : public ::testing::TestWithParam<StatusCase>
{
};

TEST_P(EmploymentRules, DecideByTheLeaveDateAndForThePickerAlsoByArrival)
{
    const StatusCase &c = GetParam();
    // The register's rule takes no arrival date, so somebody who starts tomorrow already counts as
    // employed there.
    EXPECT_EQ(personnel::employedToday(c.leave, c.day), c.registerEmployed);
    EXPECT_EQ(personnel::employedOn(c.arrival, c.leave, c.day), c.pickerEmployed);
}

// The leave date is the first day no longer employed: with 20 May as the day, leaving on the 20th
// gives false and leaving on the 21st gives true. For the picker the arrival must lie before the
// day, so arriving on the 20th is still false and arriving on the 19th is true. Without a day, a
// leave date no longer excludes anybody, but a recorded arrival makes the picker refuse.
const StatusCase kStatus[] = {
    {"NoDates", {}, {}, kToday, true, true},
    {"LeavesToday", {}, kToday, kToday, false, false},
    {"LeavesTomorrow", {}, kToday.addDays(1), kToday, true, true},
    {"LeftYesterday", {}, kToday.addDays(-1), kToday, false, false},
    {"ArrivesToday", kToday, {}, kToday, true, false},
    {"ArrivedYesterday", kToday.addDays(-1), {}, kToday, true, true},
    {"ArrivesTomorrow", kToday.addDays(1), {}, kToday, true, false},
    {"EmptyDayNoArrival", {}, kToday, {}, true, true},
    {"EmptyDayWithArrival", kToday.addDays(-100), {}, {}, true, false},
};

INSTANTIATE_TEST_SUITE_P(Dates, EmploymentRules, ::testing::ValuesIn(kStatus),
                         [](const auto &info) { return std::string(info.param.name); });

// ---- the register's rows --------------------------------------------------------------------------

class Register : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Adding an employee with linked accounts also creates a protected password, and the
        // lowest cost keeps that step short in these tests.
        frame::setPasswordCost(frame::PasswordCost::Minimum);
        // A fatal failure in SetUp keeps the test body from running, so no test works on a folder
        // that could not be prepared.
        ASSERT_TRUE(data.ok);
    }
    // Puts the row straight into the table, past EmployeeBook, so no linked account arises and
    // nothing is pending. The returned id is the key for select() and stored().
    QString addEmployee(const QString &no, const QString &name, const QDate &leave = {}, const QDate &arrival = {})
    {
        const QString id = common::newId();
        data.add(QStringLiteral("employee"), {{QStringLiteral("emp_id"), id}, {QStringLiteral("emp_no"), no},
                                              {QStringLiteral("emp_name"), name}, {QStringLiteral("leave_date"), leave},
                                              {QStringLiteral("arriv_date"), arrival}});
        return id;
    }
    // The stored text of field of employee id, read afresh; null when there is no such row.
    QString stored(const QString &table, const QString &keyField, const QString &id, const QString &field)
    {
        // The book under test keeps its unsaved edits in its own session; a separate read-only one
        // shows what has reached the table.
        db::DataSession s;
        db::OpenOptions ro;
        ro.readOnly = true;
        db::Table *t = cases::openDataTable(s, data.path(), table, QString(), ro);
        // A table that did not open leaves more false, so the loop is skipped and the null text is
        // returned, just as for a missing row. A null QString compares equal to an empty one, so a
        // check against QString() passes for a blank field and for an absent row alike.
        for (bool more = t && t->goTop(); more && !t->eof(); more = t->skip())
            if (cases::fieldText(*t, keyField) == id)
                return cases::fieldText(*t, field);
        return QString();
    }
    // An account carries its employee's emp_id as u_id, so this yields 1 for a linked employee and
    // 0 for one without an account.
    int accounts(const QString &empId) { return data.count(QStringLiteral("user"), QStringLiteral("u_id"), empId); }

    // GoogleTest builds a new fixture object for each test, so rows added by one test are not seen
    // by the next.
    hubTest::DataFolder data;
};

TEST_F(Register, ListsEmployedAndLeftByTheLeaveDate)
{
    // The blank after the name is deliberate: the list is expected to return it trimmed.
    const QString a = addEmployee(QStringLiteral("E1"), QString::fromUtf8("甲 "));
    const QString b = addEmployee(QStringLiteral("E2"), QString::fromUtf8("乙"), kToday);
    // Leaves tomorrow and arrives only in five days, yet belongs to the employed list, because the
    // register decides by the leave date alone.
    const QString c = addEmployee(QStringLiteral("E3"), QString::fromUtf8("丙"), kToday.addDays(1), kToday.addDays(5));
    const base::Result<QList<personnel::EmployeeLine>> in = personnel::registerLines(data.path(), true, kToday);
    const base::Result<QList<personnel::EmployeeLine>> out = personnel::registerLines(data.path(), false, kToday);
    ASSERT_TRUE(in.ok() && out.ok());
    const QList<personnel::EmployeeLine> employed = {{a, QStringLiteral("E1"), QString::fromUtf8("甲")},
                                                     {c, QStringLiteral("E3"), QString::fromUtf8("丙")}};
    EXPECT_EQ(*in, employed);
    // Only the employee leaving on kToday itself is on the other list; together the two lists hold
    // each of the three rows once.
    ASSERT_EQ(out->size(), 1);
    EXPECT_EQ(out->at(0).id, b);
}

TEST_F(Register, OffersTheCurrentWordFirstThenTheOthers)
{
    // This row has no department and must not add an empty word: four rows with one blank and one
    // repeated department give two words.
    addEmployee(QStringLiteral("E1"), QStringLiteral("a"));
    data.add(QStringLiteral("employee"), {{QStringLiteral("emp_id"), common::newId()}, {QStringLiteral("department"), QString::fromUtf8("工務")}});
    data.add(QStringLiteral("employee"), {{QStringLiteral("emp_id"), common::newId()}, {QStringLiteral("department"), QString::fromUtf8("業務")}});
    data.add(QStringLiteral("employee"), {{QStringLiteral("emp_id"), common::newId()}, {QStringLiteral("department"), QString::fromUtf8("工務")}});
    const base::Result<QStringList> words = personnel::distinctValues(data.path(), QStringLiteral("department"));
    ASSERT_TRUE(words.ok());
    EXPECT_EQ(words->size(), 2);
    EXPECT_EQ(personnel::choicesWithCurrent(*words, QString::fromUtf8("業務")),
              (QStringList{QString::fromUtf8("業務"), QString::fromUtf8("工務")}));
    // A current word that no row holds yet is still offered, in first place and without its
    // trailing blanks.
    EXPECT_EQ(personnel::choicesWithCurrent(*words, QString::fromUtf8("新部門  ")).first(), QString::fromUtf8("新部門"));
}

TEST_F(Register, AnAddedRowIsStoredWhenAnotherIsSelectedAndRevertDropsIt)
{
    const QString old = addEmployee(QStringLiteral("E1"), QStringLiteral("a"));
    db::DataSession s;
    personnel::EmployeeBook book(s, data.path(), false);
    ASSERT_TRUE(book.open().ok());
    const base::Result<QString> added = book.add();
    ASSERT_TRUE(added.ok()) << added.error().toStdString();
    // The new row is pending from the moment it is added, before anything is typed into it.
    EXPECT_TRUE(book.hasPending());
    EXPECT_EQ(book.currentId(), *added);
    // Moving to another employee saves the pending row on the way, so no explicit save is needed
    // here.
    ASSERT_TRUE(book.select(old).ok());
    EXPECT_FALSE(book.hasPending());
    // Sex and marital state start at 1 in a new row, although the test never sets them.
    EXPECT_EQ(stored(QStringLiteral("employee"), QStringLiteral("emp_id"), *added, QStringLiteral("sex")), QStringLiteral("1"));
    EXPECT_EQ(stored(QStringLiteral("employee"), QStringLiteral("emp_id"), *added, QStringLiteral("marry")), QStringLiteral("1"));

    // A second one, typed into and dropped.
    const base::Result<QString> dropped = book.add();
    ASSERT_TRUE(dropped.ok());
    ASSERT_TRUE(book.set(QStringLiteral("emp_no"), QStringLiteral("E9")).ok());
    // For a row that was only just added, revert removes the whole row and not merely the typed
    // code.
    ASSERT_TRUE(book.revert().ok());
    EXPECT_EQ(data.count(QStringLiteral("employee"), QStringLiteral("emp_id"), *dropped), 0);
    // The two rows left are the seeded one and the first added one, which had been stored by the
    // change of selection.
    EXPECT_EQ(data.count(QStringLiteral("employee")), 2);
}

TEST_F(Register, ASaveOverAnotherUsersChangeAsksFirst)
{
    const QString id = addEmployee(QStringLiteral("E1"), QStringLiteral("a"));
    db::DataSession s;
    personnel::EmployeeBook book(s, data.path(), false);
    ASSERT_TRUE(book.open().ok());
    ASSERT_TRUE(book.select(id).ok());
    ASSERT_TRUE(book.set(QStringLiteral("emp_name"), QStringLiteral("mine")).ok());

    // The fixture's own table handle plays the other user. It changes tel, a different field from
    // the one being edited, and that alone is enough to make the save ask.
    db::Table &other = data.table(QStringLiteral("employee"));
    ASSERT_TRUE(other.goTop());
    ASSERT_TRUE(other.setValue(QStringLiteral("tel"), QStringLiteral("0800")));

    int asked = 0;
    // The callback is the question whether to overwrite. Answering false leaves the table
    // untouched and keeps the edit pending, so the save can be tried again.
    EXPECT_EQ(book.save([&] { ++asked; return false; }), personnel::EmployeeBook::Saved::Declined);
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(book.hasPending());
    EXPECT_EQ(stored(QStringLiteral("employee"), QStringLiteral("emp_id"), id, QStringLiteral("emp_name")), QStringLiteral("a"));
    // The conflict is still there, so the question comes a second time; answering true writes the
    // pending name.
    EXPECT_EQ(book.save([&] { ++asked; return true; }), personnel::EmployeeBook::Saved::Written);
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(stored(QStringLiteral("employee"), QStringLiteral("emp_id"), id, QStringLiteral("emp_name")), QStringLiteral("mine"));
    EXPECT_EQ(book.save([&] { ++asked; return true; }), personnel::EmployeeBook::Saved::Written);
    EXPECT_EQ(asked, 2) << "nothing pending asks nothing";
}

struct AccountCase
{
    const char *name;
    // Passed to EmployeeBook as its third argument, which decides whether user accounts follow the
    // employees.
    bool on;
};

// Register is already a GoogleTest fixture, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class RegisterAccounts : public Register, public ::testing::WithParamInterface<AccountCase>
{
};

TEST_P(RegisterAccounts, FollowTheEmployeesOnlyWhileLinked)
{
    const bool on = GetParam().on;
    db::DataSession s;
    personnel::EmployeeBook book(s, data.path(), on);
    ASSERT_TRUE(book.open().ok());
    const base::Result<QString> id = book.add();
    ASSERT_TRUE(id.ok()) << id.error().toStdString();
    // The account is created together with the added row and does not wait for the first save.
    ASSERT_EQ(accounts(*id), on ? 1 : 0);
    if (on) {
        EXPECT_EQ(stored(QStringLiteral("user"), QStringLiteral("u_id"), *id, QStringLiteral("flag")), QStringLiteral("64"));
        EXPECT_EQ(stored(QStringLiteral("user"), QStringLiteral("u_id"), *id, QStringLiteral("loginname")), QString());
        EXPECT_TRUE(frame::isProtectedPassword(stored(QStringLiteral("user"), QStringLiteral("u_id"), *id, QStringLiteral("password"))));
    }
    ASSERT_TRUE(book.set(QStringLiteral("emp_no"), QStringLiteral("E01")).ok());
    ASSERT_TRUE(book.set(QStringLiteral("emp_name"), QString::fromUtf8("王大明")).ok());
    // In the run without accounts there is no row to find, and the null text returned then passes
    // this check too.
    EXPECT_EQ(stored(QStringLiteral("user"), QStringLiteral("u_id"), *id, QStringLiteral("loginname")), QString())
        << "the names follow when the row is stored";
    // Nobody else has touched the row, so no question is expected and an empty callback is enough.
    ASSERT_EQ(book.save({}), personnel::EmployeeBook::Saved::Written);
    if (on) {
        EXPECT_EQ(stored(QStringLiteral("user"), QStringLiteral("u_id"), *id, QStringLiteral("loginname")), QStringLiteral("E01"));
        EXPECT_EQ(stored(QStringLiteral("user"), QStringLiteral("u_id"), *id, QStringLiteral("username")), QString::fromUtf8("王大明"));
        // Nobody knows the password: neither an empty one nor the code logs in.
        EXPECT_EQ(frame::matchLogin(data.path(), QStringLiteral("E01"), QString()).outcome, frame::LoginOutcome::Invalid);
        EXPECT_EQ(frame::matchLogin(data.path(), QStringLiteral("E01"), QStringLiteral("E01")).outcome, frame::LoginOutcome::Invalid);
    }

    // A changed code reverted leaves the account as stored.
    ASSERT_TRUE(book.set(QStringLiteral("emp_no"), QStringLiteral("E02")).ok());
    // This row has been saved before, so revert only discards the typed E02: employee and account
    // both stay, and the login name remains E01.
    ASSERT_TRUE(book.revert().ok());
    EXPECT_EQ(accounts(*id), on ? 1 : 0);
    if (on) {
        EXPECT_EQ(stored(QStringLiteral("user"), QStringLiteral("u_id"), *id, QStringLiteral("loginname")), QStringLiteral("E01"));
    }

    // An added employee dropped takes its account with it.
    const base::Result<QString> second = book.add();
    ASSERT_TRUE(second.ok());
    EXPECT_EQ(accounts(*second), on ? 1 : 0);
    // Here the row was never saved, so revert drops it; its account, already written by add(), has
    // to go as well.
    ASSERT_TRUE(book.revert().ok());
    EXPECT_EQ(accounts(*second), 0);

    // The dropped row was the current one, so the first employee must be selected again before
    // remove(), which acts on the current row.
    ASSERT_TRUE(book.select(*id).ok());
    ASSERT_TRUE(book.remove().ok());
    EXPECT_EQ(accounts(*id), 0);
    EXPECT_EQ(data.count(QStringLiteral("employee"), QStringLiteral("emp_id"), *id), 0);
    // After a removal no other employee is selected automatically.
    EXPECT_TRUE(book.currentId().isEmpty());
    if (!on) {
        // The unlinked run has added, saved, reverted and removed employees without leaving a
        // single account behind.
        EXPECT_EQ(data.count(QStringLiteral("user")), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Link, RegisterAccounts, ::testing::Values(AccountCase{"On", true}, AccountCase{"Off", false}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(Register, ALoginNameHeldByAnotherAccountIsRefused)
{
    // Stored as "boss" while the employee gets the code "BOSS": login names that differ only in
    // case count as the same.
    data.add(QStringLiteral("user"), {{QStringLiteral("u_id"), common::newId()}, {QStringLiteral("loginname"), QStringLiteral("boss")}});
    db::DataSession s;
    personnel::EmployeeBook book(s, data.path(), true);
    ASSERT_TRUE(book.open().ok());
    const base::Result<QString> id = book.add();
    ASSERT_TRUE(id.ok());
    ASSERT_TRUE(book.set(QStringLiteral("emp_no"), QStringLiteral("BOSS")).ok());
    // The code becomes the login name on saving, so the clash stops the save as a whole: the
    // employee row is not written with the new code either.
    EXPECT_EQ(book.save({}), personnel::EmployeeBook::Saved::Failed);
    EXPECT_EQ(book.lastError(), frame::loginNameInUseMessage());
    EXPECT_TRUE(book.hasPending()) << "nothing is written";
    EXPECT_EQ(stored(QStringLiteral("employee"), QStringLiteral("emp_id"), *id, QStringLiteral("emp_no")), QString());
    // The edit survives the refusal, so correcting the code in place and saving again is enough.
    ASSERT_TRUE(book.set(QStringLiteral("emp_no"), QStringLiteral("E7")).ok());
    EXPECT_EQ(book.save({}), personnel::EmployeeBook::Saved::Written);
    EXPECT_EQ(stored(QStringLiteral("user"), QStringLiteral("u_id"), *id, QStringLiteral("loginname")), QStringLiteral("E7"));
}

TEST_F(Register, DeletingWithoutSelectionIsRefused)
{
    db::DataSession s;
    personnel::EmployeeBook book(s, data.path(), false);
    ASSERT_TRUE(book.open().ok());
    // The register is empty, so open() has no employee to make current, and remove() must report
    // this as an error.
    const base::Status st = book.remove();
    ASSERT_FALSE(st.ok());
    EXPECT_EQ(st.error(), QString::fromUtf8("請先選取要刪除的員工"));
}

// ---- print cursors -------------------------------------------------------------------------------------

struct PrintCase
{
    const char *name;
    // UTF-8 text of the layout stem, which selects the fields and the order of the cursor.
    const char *stem;
    // Has no effect on the department list, which holds the employed in either case.
    bool employedShown;
    // An empty list stands for the full data sheet, of which only the number of fields is checked.
    QStringList fields;
    QStringList codes;   // emp_no of the rows, in order
};

class PrintWork : public Register, public ::testing::WithParamInterface<PrintCase>
{
};

TEST_P(PrintWork, HoldsTheListsRowsAndFieldsInItsOrder)
{
    const PrintCase &c = GetParam();
    // Adds an employee with just the values that the lists sort and filter by.
    const auto add = [&](const char *no, const char *dept, const QDate &leave) {
        data.add(QStringLiteral("employee"), {{QStringLiteral("emp_id"), common::newId()}, {QStringLiteral("emp_no"), QString::fromLatin1(no)},
                                              {QStringLiteral("department"), QString::fromUtf8(dept)}, {QStringLiteral("leave_date"), leave}});
    };
    // The codes are added out of order so that only a real sort gives the expected sequence. Three
    // are employed on kToday; E5, leaving that very day, and E4 have left.
    add("E3", "B", {});
    add("E1", "B", {});
    add("E2", "A", kToday.addDays(1));
    add("E5", "A", kToday);
    add("E4", "A", kToday.addDays(-3));
    db::DataSession s;
    const base::Result<db::Table *> work = personnel::buildPrintWork(s, data.path(), QString::fromUtf8(c.stem), c.employedShown, kToday);
    ASSERT_TRUE(work.ok()) << work.error().toStdString();
    EXPECT_EQ((*work)->alias(), QStringLiteral("PrintWork"));
    // The caller may rely on the built cursor being the session's current table.
    EXPECT_EQ(s.current(), *work);
    if (!c.fields.isEmpty()) {
        QStringList names;
        // Names are lowered before comparing, so the case in which the table reports them does not
        // matter.
        for (const db::FieldDef &f : (*work)->structure().userFields())
            names.append(f.name.toLower());
        EXPECT_EQ(names, c.fields);
    } else {
        EXPECT_EQ((*work)->structure().userFields().size(), 25);
    }
    QStringList codes;
    for (bool more = (*work)->goTop(); more && !(*work)->eof(); more = (*work)->skip())
        codes.append(cases::fieldText(**work, QStringLiteral("emp_no")));
    EXPECT_EQ(codes, c.codes);
}

// The data sheet and the bank list go by emp_no: E1, E2, E3 for the employed and E4, E5 for those
// who left. The department list sorts by department first, so E2 of department A precedes E1 and
// E3 of B, and it shows the employed even though its flag is false.
const PrintCase kPrint[] = {
    {"DataSheetEmployed", "員工資料表", true, {}, {"E1", "E2", "E3"}},
    {"DataSheetLeft", "員工資料表", false, {}, {"E4", "E5"}},
    {"DepartmentsEmployedWhateverShown", "部門統計表", false, {"department", "position", "emp_no", "emp_name"}, {"E2", "E1", "E3"}},
    {"BankListLeft", "員工銀行轉帳資料表", false, {"emp_no", "emp_name", "bank_name", "bank_accno"}, {"E4", "E5"}},
    {"BankListEmployed", "員工銀行轉帳資料表", true, {"emp_no", "emp_name", "bank_name", "bank_accno"}, {"E1", "E2", "E3"}},
};

INSTANTIATE_TEST_SUITE_P(Lists, PrintWork, ::testing::ValuesIn(kPrint),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(Register, PrintWorkOfAnEmptyRegisterIsEmpty)
{
    db::DataSession s;
    // An empty register is no error: the cursor is still built, with no rows.
    const base::Result<db::Table *> work = personnel::buildPrintWork(s, data.path(), QString::fromUtf8("部門統計表"), true, kToday);
    ASSERT_TRUE(work.ok());
    EXPECT_EQ((*work)->recordCount(), 0);
    // A stem that names none of the lists is refused, even with nothing to print.
    EXPECT_FALSE(personnel::buildPrintWork(s, data.path(), QStringLiteral("other"), true, kToday).ok());
}

// ---- the workbook ----------------------------------------------------------------------------------------

const char kReadBook[] = R"(
import sys, json, xlrd
b = xlrd.open_workbook(sys.argv[1])
s = b.sheet_by_index(0)
rows = []
for r in range(s.nrows):
    row = []
    for c in range(s.ncols):
        cell = s.cell(r, c)
        if cell.ctype == xlrd.XL_CELL_DATE:
            y, m, d, _, _, _ = xlrd.xldate_as_tuple(cell.value, b.datemode)
            row.append('%04d%02d%02d' % (y, m, d))
        else:
            row.append(cell.value if cell.ctype != xlrd.XL_CELL_EMPTY else None)
    rows.append(row)
print(json.dumps(rows, ensure_ascii=False))
)";

TEST_F(Register, ExportHoldsEveryEmployeeInItsNineteenColumns)
{
    // The workbook is read by an independent library, so the test is skipped where Python with
    // xlrd cannot be found.
    const QString python = platform::testing::pythonWith(QStringLiteral("xlrd"));
    if (python.isEmpty())
        GTEST_SKIP() << "python3-xlrd is not installed";
    data.add(QStringLiteral("employee"),
             {{QStringLiteral("emp_id"), common::newId()}, {QStringLiteral("emp_no"), QStringLiteral("E1")},
              {QStringLiteral("emp_name"), QString::fromUtf8("王大明")}, {QStringLiteral("identity"), QStringLiteral("A123456789")},
              {QStringLiteral("department"), QString::fromUtf8("工務")}, {QStringLiteral("sex"), 2}, {QStringLiteral("blood"), QStringLiteral("O")},
              {QStringLiteral("marry"), 1}, {QStringLiteral("mail"), QStringLiteral("a@b.tw")},
              {QStringLiteral("birthday"), QDate(1980, 1, 2)}, {QStringLiteral("arriv_date"), QDate(2020, 3, 4)},
              {QStringLiteral("bank_accno"), QStringLiteral("00123")}});
    // An employee who has left, with neither sex nor marital state set, shows that the export does
    // not filter and how it fills those two columns.
    data.add(QStringLiteral("employee"), {{QStringLiteral("emp_id"), common::newId()}, {QStringLiteral("emp_no"), QStringLiteral("E2")},
                                          {QStringLiteral("leave_date"), QDate(2021, 1, 1)}});
    const QString path = data.outside() + QString::fromUtf8("員工資料.XLS");
    // The target already exists with other content, which the export must replace.
    ASSERT_TRUE(platform::testing::writeFile(path, "old"));
    const base::Status st = personnel::exportEmployees(data.path(), path);
    ASSERT_TRUE(st.ok()) << st.error().toStdString();
    const QString script = data.outside() + QStringLiteral("read.py");
    ASSERT_TRUE(platform::testing::writeFile(script, kReadBook));
    const std::optional<QByteArray> out = platform::testing::runTool(python, {script, path});
    ASSERT_TRUE(out.has_value());
    const QJsonArray rows = QJsonDocument::fromJson(*out).array();
    // One header row and two employees.
    ASSERT_EQ(rows.size(), 3);
    QStringList headers;
    for (const QJsonValue &v : rows.at(0).toArray())
        headers.append(v.toString());
    EXPECT_EQ(headers, personnel::exportHeaders());
    EXPECT_EQ(headers.size(), 19);
    const QJsonArray first = rows.at(1).toArray();
    // The codes come out as words: sex 2 as 女, marry 1 as 已婚. The script turns only genuine date
    // cells into eight digits, and 00123 keeps its zeros only as a text cell.
    const QStringList expected = {"E1", "王大明", "A123456789", "工務", "女", "O", "已婚", "", "", "", "", "", "a@b.tw",
                                  "19800102", "20200304", "", "", "", "00123"};
    // Empty cells arrive as JSON null, which toString() turns into an empty text, so they match
    // the "" entries.
    for (int i = 0; i < 19; ++i)
        EXPECT_EQ(first.at(i).toString(), expected.at(i)) << "column " << i;
    const QJsonArray left = rows.at(2).toArray();
    EXPECT_EQ(left.at(0).toString(), QStringLiteral("E2"));
    // An unset sex or marital state is written as two blanks and not as an empty cell.
    EXPECT_EQ(left.at(4).toString(), QStringLiteral("  "));
    EXPECT_EQ(left.at(6).toString(), QStringLiteral("  "));
    EXPECT_EQ(left.at(15).toString(), QStringLiteral("20210101"));
}

TEST_F(Register, ExportIntoAnUnwritableFolderSaysSo)
{
    // The test never creates the folder "missing", so the workbook cannot be written; the expected
    // message is built from the full path.
    const QString path = data.outside() + QStringLiteral("missing/x.xls");
    const base::Status st = personnel::exportEmployees(data.path(), path);
    ASSERT_FALSE(st.ok());
    EXPECT_EQ(st.error(), personnel::exportRefusedMessage(path));
}

} // namespace
