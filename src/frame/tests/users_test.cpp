#include "usersfixture.h"

#include "frame/users.h"
#include "frame/rights.h"
#include "db/dbffile.h"
#include "platform/shell.h"

#include <QFile>

namespace {

using frame::LoginOutcome;

// --- rights --------------------------------------------------------------------------------

TEST(Rights, BitsAndCaptions)
{
    EXPECT_EQ(frame::rightBit(6), 64);
    EXPECT_EQ(frame::rightBit(24), 1 << 24);
    EXPECT_FALSE(frame::holdsRight(1, 0));           // bit 0 is no right
    EXPECT_FALSE(frame::holdsAnyRight(1, frame::kRightCount));
    EXPECT_TRUE(frame::holdsRight(2, 1));
    EXPECT_EQ(frame::withRight(0, 13, true), 1 << 13);
    EXPECT_EQ(frame::withRight(1 << 13, 13, false), 0);
    EXPECT_EQ(frame::withRight(5, 0, true), 5);
    EXPECT_EQ(frame::rightCaption(1), QStringLiteral("使用者權限設定"));
    EXPECT_EQ(frame::rightCaption(24), QStringLiteral("巡檢單簽核(主管)"));
    EXPECT_EQ(frame::proRightCaption(15), QStringLiteral("開發票收款"));
    EXPECT_TRUE(frame::rightCaption(25).isEmpty());
    EXPECT_TRUE(frame::proRightCaption(0).isEmpty());
}

struct AvailCase
{
    bool checkuser;
    qint64 userflag;
    int right;
    bool silent;
    bool granted;
    bool message;
};

// Test lists show the case by what tells it apart.
void PrintTo(const AvailCase &c, std::ostream *os)
{
    *os << "user" << c.checkuser << '_' << c.userflag << "_right" << c.right << (c.silent ? "_silent" : "");
}

const AvailCase availCases[] = {
    {false, 0, 6, false, true, false},        // not enforced: every right
    {false, 0, 24, true, true, false},
    {true, 1 << 6, 6, false, true, false},
    {true, 1 << 6, 7, false, false, true},    // missing, loud
    {true, 1 << 6, 7, true, false, false},    // missing, silent
    {true, 1, 0, false, false, true},         // bit 0 grants nothing
    {true, qint64(1) << 24, 24, true, true, false},
    {true, 0, 1, false, false, true},         // an account with add-on rights only
};

class UserAvalibleTest : public ::testing::TestWithParam<AvailCase>
{
};

TEST_P(UserAvalibleTest, GrantsOrTells)
{
    const AvailCase &c = GetParam();
    frame::resetGlobals();
    frame::globals().checkuser = c.checkuser;
    frame::globals().userflag = c.userflag;
    common::ScriptedPrompter sink;
    EXPECT_EQ(frame::UserAvalible(c.right, c.silent), c.granted);
    EXPECT_EQ(sink.texts(), c.message ? QStringList{QStringLiteral("沒有權限! 無法使用此功能")} : QStringList{});
    frame::resetGlobals();
}

INSTANTIATE_TEST_SUITE_P(Cases, UserAvalibleTest, ::testing::ValuesIn(availCases));

// --- passwords -----------------------------------------------------------------------------

TEST(Password, ProtectedFormIsSaltedMarkedAndFitsTheField)
{
    frame::setPasswordCost(frame::PasswordCost::Interactive);
    const auto a = frame::protectPassword(QStringLiteral("Secret1"));
    frame::setPasswordCost(frame::PasswordCost::Minimum);
    const auto b = frame::protectPassword(QStringLiteral("Secret1  "));
    ASSERT_TRUE(a && b);
    EXPECT_TRUE(a->startsWith(QStringLiteral("$re50$$argon2id$")));
    EXPECT_LE(a->size(), 128);                        // user.password is C(128)
    EXPECT_FALSE(a->contains(QStringLiteral("Secret1")));
    EXPECT_NE(*a, *b);                                // a salt per hash
    EXPECT_TRUE(frame::passwordMatches(*a, QStringLiteral("Secret1")));
    EXPECT_TRUE(frame::passwordMatches(*b, QStringLiteral("Secret1")));
    EXPECT_EQ(frame::protectPassword(QStringLiteral("   ")), QString());
}

struct MatchCase
{
    const char *stored;    // "#" + text: the protected form of text
    const char *entry;
    bool matches;
};

// Test lists show the case by what tells it apart.
void PrintTo(const MatchCase &c, std::ostream *os)
{
    *os << '[' << c.stored << "] [" << c.entry << ']';
}

const MatchCase matchCases[] = {
    {"", "", true},
    {"", "   ", true},
    {"", "x", false},
    {"abc       ", "abc", true},          // clear, blank-padded
    {"abc", "ABC", false},                // case-sensitive
    {"abc", "abc  ", true},
    {"abc", "", false},
    {"#Pa55", "Pa55", true},
    {"#Pa55", "pa55", false},
    {"#Pa55", "", false},
    {"#密碼", "密碼", true},
    {"$re50$plain", "$re50$plain", true}, // the marker alone does not make a value protected
};

class PasswordMatchTest : public ::testing::TestWithParam<MatchCase>
{
};

TEST_P(PasswordMatchTest, Matches)
{
    frame::setPasswordCost(frame::PasswordCost::Minimum);
    const MatchCase &c = GetParam();
    QString stored = QString::fromUtf8(c.stored);
    if (stored.startsWith(QLatin1Char('#')))
        stored = frame::protectPassword(stored.mid(1)).value();
    EXPECT_EQ(frame::passwordMatches(stored, QString::fromUtf8(c.entry)), c.matches);
}

INSTANTIATE_TEST_SUITE_P(Cases, PasswordMatchTest, ::testing::ValuesIn(matchCases));

// --- login decision ------------------------------------------------------------------------

using UsersTest = UsersFixture;

TEST_F(UsersTest, LoginScreenOnlyWhenSomeAccountHoldsRightOne)
{
    struct Step
    {
        const char *login;
        qint64 flag;
        bool enforced;
    };
    const Step steps[] = {
        {nullptr, 0, false},              // no account at all
        {"clerk", 1 << 6, false},         // accounts without right 1
        {"odd", 1, false},                // bit 0 is not right 1
        {"boss", 2, true},
    };
    for (const Step &s : steps) {
        if (s.login)
            addAccount(QString::fromLatin1(s.login), QString(), s.flag);
        frame::resetGlobals();
        int screens = 0;
        ASSERT_TRUE(frame::Login(frame::globals(), tablesDir, [&] {
            ++screens;
            return frame::loginResultText(QStringLiteral("Boss"), 2, 4);
        }));
        const frame::Globals &g = frame::globals();
        EXPECT_EQ(g.checkuser, s.enforced);
        EXPECT_EQ(screens, s.enforced ? 1 : 0);
        EXPECT_EQ(g.username, s.enforced ? QStringLiteral("Boss") : platform::osUserName().left(39));
        EXPECT_EQ(g.userflag, s.enforced ? 2 : 0);
        EXPECT_EQ(g.userflagpro, s.enforced ? 4 : 0);
        if (!s.enforced) {
            EXPECT_EQ(g.loginuserid, QString(10, QLatin1Char(' ')));
        }
    }
}

TEST_F(UsersTest, LoginReadsEmpUserAndEndsOnCancelOrUnreadableTable)
{
    addAccount(QStringLiteral("boss"), QString(), 2);
    setEmpUser(1);
    EXPECT_FALSE(frame::Login(frame::globals(), tablesDir, [] { return QString(); }));
    EXPECT_EQ(frame::globals().emp_user, 1);
    EXPECT_TRUE(frame::globals().checkuser);

    // A damaged user table never turns enforcement off.
    QFile f(frame::dataTablePath(tablesDir, QStringLiteral("user")));
    ASSERT_TRUE(f.resize(f.size() - 7));
    EXPECT_FALSE(frame::decideRights(tablesDir).ok);
    bool screen = false;
    EXPECT_FALSE(frame::Login(frame::globals(), tablesDir, [&] { screen = true; return QString(); }));
    EXPECT_FALSE(screen);
    EXPECT_EQ(messages->texts().size(), 1);
}

TEST(LoginText, RoundTripAndMalformed)
{
    frame::Globals g;
    ASSERT_TRUE(frame::applyLoginResult(g, frame::loginResultText(QStringLiteral("Ann "), 1 << 24, 32767)));
    EXPECT_EQ(g.username, QStringLiteral("Ann "));
    EXPECT_EQ(g.userflag, 1 << 24);
    EXPECT_EQ(g.userflagpro, 32767);
    for (const char *bad : {"", "a\r1", "a\rx\r1", "a\r1\r2\r3"})
        EXPECT_FALSE(frame::applyLoginResult(g, QString::fromLatin1(bad))) << bad;
    EXPECT_EQ(g.username, QStringLiteral("Ann "));
}

// --- matching ------------------------------------------------------------------------------

TEST_F(UsersTest, MatchingRules)
{
    const QString prot = frame::protectPassword(QStringLiteral("Pw")).value();
    addAccount(QStringLiteral("Alice"), prot, 2, 0, QStringLiteral("_A"));
    addAccount(QStringLiteral("bob"), QString(), 0, 1 << 3, QStringLiteral("_B"));    // add-on rights only
    addAccount(QStringLiteral("carl"), QString(), 1, 0, QStringLiteral("_C"));        // no right at all
    addAccount(QStringLiteral("alice"), QStringLiteral("other"), 4, 0, QStringLiteral("_A2"));

    struct Case
    {
        const char *name;
        const char *password;
        LoginOutcome outcome;
        const char *id;
    };
    const Case cases[] = {
        {"Alice", "Pw", LoginOutcome::Accepted, "_A"},
        {"ALICE  ", "Pw", LoginOutcome::Accepted, "_A"},      // name in any case, blanks ignored
        {"alice", "pw", LoginOutcome::Invalid, ""},           // password case-sensitive
        {"alice", "other", LoginOutcome::Accepted, "_A2"},    // first account whose password matches
        {"bob", "", LoginOutcome::Accepted, "_B"},
        {"bob", "x", LoginOutcome::Invalid, ""},
        {"carl", "", LoginOutcome::NoRights, "_C"},
        {"nobody", "", LoginOutcome::Invalid, ""},
        {"", "", LoginOutcome::Invalid, ""},
    };
    for (const Case &c : cases) {
        const frame::LoginMatch m = frame::matchLogin(tablesDir, QString::fromLatin1(c.name),
                                                      QString::fromLatin1(c.password));
        EXPECT_EQ(m.outcome, c.outcome) << c.name << "/" << c.password;
        if (c.outcome != LoginOutcome::Invalid) {
            EXPECT_EQ(m.account.u_id, QString::fromLatin1(c.id)) << c.name;
        }
    }
}

TEST_F(UsersTest, OldClearPasswordAcceptedAndReplacedByItsProtectedForm)
{
    addAccount(QStringLiteral("ann"), QStringLiteral("Old1"), 2, 0, QStringLiteral("_ANN"));
    addAccount(QStringLiteral("nil"), QStringLiteral("Old2"), 0, 0, QStringLiteral("_NIL"));

    EXPECT_EQ(frame::matchLogin(tablesDir, QStringLiteral("ann"), QStringLiteral("old1")).outcome,
              LoginOutcome::Invalid);
    EXPECT_EQ(storedPassword(QStringLiteral("_ANN")), QStringLiteral("Old1"));

    EXPECT_EQ(frame::matchLogin(tablesDir, QStringLiteral("ANN"), QStringLiteral("Old1")).outcome,
              LoginOutcome::Accepted);
    const QString upgraded = storedPassword(QStringLiteral("_ANN"));
    EXPECT_TRUE(frame::isProtectedPassword(upgraded));
    EXPECT_FALSE(upgraded.contains(QStringLiteral("Old1")));
    EXPECT_EQ(frame::matchLogin(tablesDir, QStringLiteral("ann"), QStringLiteral("Old1")).outcome,
              LoginOutcome::Accepted);
    EXPECT_EQ(storedPassword(QStringLiteral("_ANN")), upgraded);   // not hashed again

    // A refused login (no rights) leaves the clear value.
    EXPECT_EQ(frame::matchLogin(tablesDir, QStringLiteral("nil"), QStringLiteral("Old2")).outcome,
              LoginOutcome::NoRights);
    EXPECT_EQ(storedPassword(QStringLiteral("_NIL")), QStringLiteral("Old2"));
}

TEST_F(UsersTest, StorePasswordInTheFirstAccountOfThatName)
{
    addAccount(QStringLiteral("Ann"), QStringLiteral("old"), 2, 0, QStringLiteral("_1"));
    addAccount(QStringLiteral("ann"), QStringLiteral("old"), 2, 0, QStringLiteral("_2"));
    ASSERT_TRUE(frame::storePassword(tablesDir, QStringLiteral("ann           "), QStringLiteral("New")));
    EXPECT_TRUE(frame::passwordMatches(storedPassword(QStringLiteral("_1")), QStringLiteral("New")));
    EXPECT_EQ(storedPassword(QStringLiteral("_2")), QStringLiteral("old"));
    ASSERT_TRUE(frame::storePassword(tablesDir, QStringLiteral("ann"), QString()));
    EXPECT_EQ(storedPassword(QStringLiteral("_1")), QString());
    QString err;
    EXPECT_FALSE(frame::storePassword(tablesDir, QStringLiteral("zed"), QStringLiteral("x"), &err));
    EXPECT_FALSE(err.isEmpty());
}

// --- last_user.ini -------------------------------------------------------------------------

TEST_F(UsersTest, LastUserFileHoldsTheTrimmedNameOnly)
{
    EXPECT_EQ(frame::readLastUser(appdir), QString());
    ASSERT_TRUE(frame::writeLastUser(appdir, QStringLiteral("  王小明 ")));
    QFile f(frame::lastUserPath(appdir));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QStringLiteral("王小明").toUtf8());
    EXPECT_EQ(frame::readLastUser(appdir), QStringLiteral("王小明"));
    f.close();
    // An older file in Big5 with a line end.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("\xA4\xFD\xA4\x70\xA9\xFA\r\n");
    f.close();
    EXPECT_EQ(frame::readLastUser(appdir), QStringLiteral("王小明"));
}

// --- leavers -------------------------------------------------------------------------------

TEST_F(UsersTest, RemoveLeaveUserByLeaveDate)
{
    const QDate today(2024, 3, 15);
    struct Row
    {
        const char *id;
        QDate leave;
        bool employee;
        bool kept;
    };
    const Row rows[] = {
        {"_YESTERDAY", today.addDays(-1), true, false},
        {"_TODAY", today, true, true},
        {"_TOMORROW", today.addDays(1), true, true},
        {"_NOLEAVE", QDate(), true, true},
        {"_NOEMP", QDate(), false, true},
    };
    for (const Row &r : rows) {
        const QString id = QString::fromLatin1(r.id);
        if (r.employee)
            addEmployee(id, id.mid(1, 4), QStringLiteral("x"), r.leave);
        addAccount(id.toLower(), QString(), 64, 0, id);
    }
    addEmployee(QStringLiteral(" "), QString(), QStringLiteral("x"), today.addDays(-9));
    addAccount(QStringLiteral("blank"), QString(), 64, 0, QStringLiteral(" "));
    EXPECT_EQ(frame::RemoveLeaveUser(tablesDir, today), 1);
    for (const Row &r : rows)
        EXPECT_EQ(account(QString::fromLatin1(r.id)).has_value(), r.kept) << r.id;
    EXPECT_TRUE(account(QString()).has_value());   // a blank id belongs to no employee
    EXPECT_EQ(frame::RemoveLeaveUser(tablesDir, today), 0);
}

// --- employee accounts ---------------------------------------------------------------------

TEST_F(UsersTest, EmployeeAccountsFollowTheRegisterWhileLinked)
{
    frame::EmployeeAccounts on(tablesDir, true);
    ASSERT_TRUE(on.employeeAdded(QStringLiteral("_E1"), QStringLiteral("A01"), QStringLiteral("王大")));
    auto a = account(QStringLiteral("_E1"));
    ASSERT_TRUE(a);
    EXPECT_EQ(a->flag, 64);
    EXPECT_EQ(a->flag_pro, 0);
    EXPECT_EQ(a->loginname, QStringLiteral("A01"));
    EXPECT_EQ(a->username, QStringLiteral("王大"));

    ASSERT_TRUE(on.employeeNumberChanged(QStringLiteral("_E1"), QStringLiteral("B02")));
    ASSERT_TRUE(on.employeeNameChanged(QStringLiteral("_E1"), QStringLiteral("王二")));
    a = account(QStringLiteral("_E1"));
    EXPECT_EQ(a->loginname, QStringLiteral("B02"));
    EXPECT_EQ(a->username, QStringLiteral("王二"));

    // A login name that another account holds is refused.
    addAccount(QStringLiteral("boss"), QString(), 2, 0, QStringLiteral("_BOSS"));
    EXPECT_FALSE(on.employeeNumberChanged(QStringLiteral("_E1"), QStringLiteral("BOSS")));
    EXPECT_EQ(on.lastError(), frame::loginNameInUseMessage());
    EXPECT_FALSE(on.employeeAdded(QStringLiteral("_E2"), QStringLiteral("Boss"), QStringLiteral("x")));
    EXPECT_FALSE(account(QStringLiteral("_E2")));
    EXPECT_EQ(account(QStringLiteral("_E1"))->loginname, QStringLiteral("B02"));

    ASSERT_TRUE(on.employeeDeleted(QStringLiteral("_E1")));
    EXPECT_FALSE(account(QStringLiteral("_E1")));
    EXPECT_TRUE(account(QStringLiteral("_BOSS")));
}

TEST_F(UsersTest, EmployeeAccountsUntouchedWhileUnlinked)
{
    addAccount(QStringLiteral("a01"), QString(), 2, 0, QStringLiteral("_E1"));
    frame::EmployeeAccounts off(tablesDir, false);
    EXPECT_TRUE(off.employeeAdded(QStringLiteral("_E9"), QStringLiteral("Z"), QStringLiteral("z")));
    EXPECT_TRUE(off.employeeNumberChanged(QStringLiteral("_E1"), QStringLiteral("zz")));
    EXPECT_TRUE(off.employeeNameChanged(QStringLiteral("_E1"), QStringLiteral("zz")));
    EXPECT_TRUE(off.employeeDeleted(QStringLiteral("_E1")));
    const auto list = accounts();
    ASSERT_EQ(list.size(), 1);
    EXPECT_EQ(list[0].loginname, QStringLiteral("a01"));
    EXPECT_EQ(list[0].flag, 2);
}

} // namespace


namespace {

// An older user table whose password field is too narrow for the protected form: nothing is
// ever cut into it; the clear value keeps working.
TEST_F(UsersTest, ProtectedFormNeverCutToANarrowField)
{
    QList<db::FieldDef> fields;
    for (const auto &[name, width] : {std::pair{"U_ID", 10}, {"LOGINNAME", 14}, {"USERNAME", 12}, {"PASSWORD", 20}}) {
        db::FieldDef f;
        f.name = QString::fromLatin1(name);
        f.width = width;
        fields << f;
    }
    for (const char *name : {"FLAG", "FLAG_PRO"}) {
        db::FieldDef f;
        f.name = QString::fromLatin1(name);
        f.type = 'I';
        f.width = 4;
        fields << f;
    }
    QString err;
    ASSERT_TRUE(db::DbfFile::create(frame::dataTablePath(tablesDir, QStringLiteral("user")), db::Structure(fields),
                                    true, &err)) << err.toStdString();
    addAccount(QStringLiteral("ann"), QStringLiteral("abc"), 2, 0, QStringLiteral("_A"));

    EXPECT_EQ(frame::matchLogin(tablesDir, QStringLiteral("ann"), QStringLiteral("abc")).outcome,
              frame::LoginOutcome::Accepted);
    EXPECT_EQ(storedPassword(QStringLiteral("_A")), QStringLiteral("abc"));
    EXPECT_FALSE(frame::storePassword(tablesDir, QStringLiteral("ann"), QStringLiteral("new"), &err));
    EXPECT_TRUE(err.startsWith(QStringLiteral("密碼無法存檔")));
    EXPECT_EQ(storedPassword(QStringLiteral("_A")), QStringLiteral("abc"));
}

} // namespace
