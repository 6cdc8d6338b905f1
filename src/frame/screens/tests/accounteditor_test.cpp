#include "usersfixture.h"

#include "common/prompt.h"
#include "common/recordid.h"
#include "frame/screens/accounteditorwidget.h"
#include "frame/rights.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include <functional>

namespace {

class AccountEditorTest : public UsersFixture
{
protected:
    void SetUp() override
    {
        UsersFixture::SetUp();
        seed();
    }

    // Three accounts, bob's belonging to an employee, and one employee without an account.
    void seed()
    {
        const catalog::Catalog &cat = catalog::Catalog::instance();
        for (const char *name : {"user", "employee"}) {
            QString err;
            ASSERT_TRUE(catalog::writeTable(*cat.table(QString::fromLatin1(name)), tablesDir, &err));
        }
        addAccount(QStringLiteral("carl"), QStringLiteral("pw"), 2 | 64, 0, QStringLiteral("_C"));
        addAccount(QStringLiteral("Alice"), QString(), 2, 1 << 3, QStringLiteral("_A"), QStringLiteral("愛麗絲"));
        addAccount(QStringLiteral("bob"), QString(), 64, 0, QStringLiteral("_B"));
        addEmployee(QStringLiteral("_B"), QStringLiteral("bob"), QStringLiteral("鮑伯"));
        addEmployee(QStringLiteral("_E7"), QStringLiteral("E007"), QStringLiteral("陳七"));
    }

    std::unique_ptr<frame::AccountEditorWidget> screen(bool empUser = false)
    {
        auto w = std::make_unique<frame::AccountEditorWidget>(tablesDir, empUser);
        w->show();
        return w;
    }

    QStringList column(const frame::AccountEditorWidget &w, int c)
    {
        QStringList out;
        for (int r = 0; r < w.list()->rowCount(); ++r)
            out << w.list()->item(r, c)->text();
        return out;
    }

    int rowOf(const frame::AccountEditorWidget &w, const QString &login)
    {
        return int(column(w, 0).indexOf(login));
    }

    void select(frame::AccountEditorWidget &w, const QString &login)
    {
        const int r = rowOf(w, login);
        ASSERT_GE(r, 0) << login.toStdString();
        w.list()->setCurrentCell(r, 0);
    }

    // What the table holds on disk.
    QStringList storedLogins()
    {
        QStringList out;
        for (const frame::Account &a : accounts())
            out << a.loginname;
        out.sort(Qt::CaseInsensitive);
        return out;
    }
};

TEST_F(AccountEditorTest, ListsByLoginNameWithEmployeeNamesMarked)
{
    auto w = screen();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("使用者權限設定"));
    EXPECT_EQ(w->objectName(), QStringLiteral("edit_user"));
    EXPECT_EQ(w->list()->horizontalHeaderItem(0)->text(), QStringLiteral("使用者登入名稱"));
    EXPECT_EQ(w->list()->horizontalHeaderItem(1)->text(), QStringLiteral("使用者姓名"));
    EXPECT_EQ(column(*w, 0), (QStringList{QStringLiteral("Alice"), QStringLiteral("bob"), QStringLiteral("carl")}));
    EXPECT_EQ(column(*w, 1).first(), QStringLiteral("愛麗絲"));
    EXPECT_EQ(w->list()->item(rowOf(*w, QStringLiteral("bob")), 1)->background().color(), QColor(Qt::yellow));
    EXPECT_EQ(w->list()->item(rowOf(*w, QStringLiteral("carl")), 1)->background().color(), QColor(Qt::white));
    EXPECT_EQ(w->note()->text(),
              QStringLiteral("若未輸入任何使用者，或沒有任何使用者擁有『設定系統使用權限』權限時，系統將不做權限管制。"));
    EXPECT_EQ(w->rightBox(15)->text(), QStringLiteral("系統設定"));
    EXPECT_EQ(w->proRightBox(1)->text(), QStringLiteral("薪資資料登錄"));
    EXPECT_EQ(frame::AccountEditorWidget::toolbarControl(), QStringLiteral("D|P"));
}

TEST_F(AccountEditorTest, CheckBoxesFollowTheCurrentAccountAndSetItsBits)
{
    auto w = screen();
    select(*w, QStringLiteral("Alice"));
    for (int n = 1; n <= frame::kRightCount; ++n)
        EXPECT_EQ(w->rightBox(n)->isChecked(), n == 1) << n;
    EXPECT_TRUE(w->proRightBox(3)->isChecked());
    select(*w, QStringLiteral("carl"));
    EXPECT_TRUE(w->rightBox(6)->isChecked());
    EXPECT_FALSE(w->proRightBox(3)->isChecked());

    struct Step
    {
        int right;
        bool pro;
        qint64 flagAfter;
        qint64 proAfter;
    };
    const Step steps[] = {
        {24, false, 2 | 64 | (1 << 24), 0},
        {13, false, 2 | 64 | (1 << 24) | (1 << 13), 0},
        {20, false, 2 | 64 | (1 << 24) | (1 << 20), 0},   // 20 unticks 13
        {13, false, 2 | 64 | (1 << 24) | (1 << 13), 0},   // and 13 unticks 20
        {15, true, 2 | 64 | (1 << 24) | (1 << 13), 1 << 15},
        {6, false, 2 | (1 << 24) | (1 << 13), 1 << 15},   // click again: off
    };
    for (const Step &s : steps) {
        QTest::mouseClick(s.pro ? w->proRightBox(s.right) : w->rightBox(s.right), Qt::LeftButton);
        const frame::Account a = w->editor().account(w->editor().current());
        EXPECT_EQ(a.flag, s.flagAfter) << s.right;
        EXPECT_EQ(a.flag_pro, s.proAfter) << s.right;
        EXPECT_EQ(w->rightBox(13)->isChecked(), frame::holdsRight(a.flag, 13));
        EXPECT_EQ(w->rightBox(20)->isChecked(), frame::holdsRight(a.flag, 20));
    }
    EXPECT_TRUE(w->updated());
    EXPECT_EQ(account(QStringLiteral("_C"))->flag, 2 | 64);     // held until saved
    ASSERT_TRUE(w->FileSave());
    EXPECT_EQ(messages->texts().last(), QStringLiteral("存檔完成，新的設定必需等下次登入後才會生效。"));
    EXPECT_FALSE(w->updated());
    EXPECT_EQ(account(QStringLiteral("_C"))->flag, 2 | (1 << 24) | (1 << 13));
    EXPECT_EQ(account(QStringLiteral("_C"))->flag_pro, 1 << 15);
}

TEST_F(AccountEditorTest, NewAccountGetsARecordIdAndAUniqueLoginName)
{
    auto w = screen();
    QTest::mouseClick(w->addButton(), Qt::LeftButton);
    const int recno = w->editor().current();
    ASSERT_GT(recno, 0);
    EXPECT_TRUE(common::isRecordId(w->editor().account(recno).u_id));
    EXPECT_EQ(w->list()->item(w->list()->currentRow(), 0)->data(Qt::UserRole).toInt(), recno);
    EXPECT_NE(w->list()->indexWidget(w->list()->currentIndex()), nullptr);   // editing its login name

    const int row = w->list()->currentRow();
    for (const char *taken : {"ALICE", "bob  "}) {
        w->list()->item(row, 0)->setText(QString::fromLatin1(taken));
        EXPECT_EQ(w->list()->item(row, 0)->text(), QString()) << taken;   // refused, cell restored
    }
    EXPECT_EQ(messages->texts(), QStringList(2, frame::loginNameInUseMessage()));
    w->list()->item(row, 0)->setText(QStringLiteral("dave"));
    w->list()->item(row, 1)->setText(QStringLiteral("大衛"));
    EXPECT_EQ(w->editor().account(recno).loginname, QStringLiteral("dave"));
    // Its own name again is no conflict.
    w->list()->item(row, 0)->setText(QStringLiteral("Dave"));
    EXPECT_EQ(w->editor().account(recno).loginname, QStringLiteral("Dave"));
    EXPECT_EQ(messages->texts().size(), 2);

    ASSERT_TRUE(w->FileSave());
    EXPECT_EQ(column(*w, 0), (QStringList{QStringLiteral("Alice"), QStringLiteral("bob"), QStringLiteral("carl"),
                                          QStringLiteral("Dave")}));
    EXPECT_EQ(storedLogins(), column(*w, 0));
}

TEST_F(AccountEditorTest, TypedEmployeeNumberLinksTheAccountWhileEmpUserIsOn)
{
    for (bool empUser : {false, true}) {
        auto w = screen(empUser);
        QTest::mouseClick(w->addButton(), Qt::LeftButton);
        const int recno = w->editor().current();
        const int row = w->list()->currentRow();
        w->list()->item(row, 0)->setText(QStringLiteral("E007"));
        const frame::Account a = w->editor().account(recno);
        EXPECT_EQ(a.u_id == QStringLiteral("_E7"), empUser);
        EXPECT_EQ(a.username, empUser ? QStringLiteral("陳七") : QString());
        EXPECT_EQ(w->list()->item(row, 1)->text(), a.username);
        EXPECT_EQ(w->list()->item(row, 1)->background().color(), empUser ? QColor(Qt::yellow) : QColor(Qt::white));
        w->editor().revert();
    }
}

TEST_F(AccountEditorTest, ClearPasswordAsksAndHoldsTheChange)
{
    auto w = screen();
    select(*w, QStringLiteral("carl"));
    messages->addAnswer(common::Answer::Cancel);
    QTest::mouseClick(w->clearPasswordButton(), Qt::LeftButton);
    EXPECT_FALSE(w->updated());
    messages->addAnswer(common::Answer::Ok);
    QTest::mouseClick(w->clearPasswordButton(), Qt::LeftButton);
    EXPECT_EQ(messages->texts(), (QStringList{QStringLiteral("確定要清除密碼?"), QStringLiteral("確定要清除密碼?"),
                                              QStringLiteral("清除完成，存檔後，請通知使用者盡快重設密碼!")}));
    EXPECT_TRUE(w->updated());
    EXPECT_EQ(storedPassword(QStringLiteral("_C")), QStringLiteral("pw"));
    ASSERT_TRUE(w->FileSave());
    EXPECT_EQ(storedPassword(QStringLiteral("_C")), QString());
    // The cleared account logs in with an empty password.
    EXPECT_EQ(frame::matchLogin(tablesDir, QStringLiteral("carl"), QString()).outcome, frame::LoginOutcome::Accepted);
}

TEST_F(AccountEditorTest, DeleteAsksMovesToTheNextAndIsWrittenOnSave)
{
    auto w = screen();
    select(*w, QStringLiteral("bob"));
    messages->addAnswer(common::Answer::Cancel);
    EXPECT_FALSE(w->FileDelete());
    messages->addAnswer(common::Answer::Ok);
    EXPECT_TRUE(w->FileDelete());
    EXPECT_EQ(messages->texts(), QStringList(2, QStringLiteral("確定要刪除 bob 嗎?")));
    EXPECT_EQ(column(*w, 0), (QStringList{QStringLiteral("Alice"), QStringLiteral("carl")}));
    EXPECT_EQ(w->editor().account(w->editor().current()).loginname, QStringLiteral("carl"));
    EXPECT_EQ(storedLogins().size(), 3);
    ASSERT_TRUE(w->FileSave());
    EXPECT_EQ(storedLogins(), (QStringList{QStringLiteral("Alice"), QStringLiteral("carl")}));
}

TEST_F(AccountEditorTest, SaveQuestionOnClosing)
{
    struct Case
    {
        common::Answer answer;
        bool closes;
        bool written;
    };
    const Case cases[] = {
        {common::Answer::Cancel, false, false},
        {common::Answer::No, true, false},
        {common::Answer::Yes, true, true},
    };
    for (const Case &c : cases) {
        auto w = screen();
        common::ScriptedPrompter prompts;
        QTest::mouseClick(w->addButton(), Qt::LeftButton);
        w->list()->item(w->list()->currentRow(), 0)->setText(QStringLiteral("zed"));
        select(*w, QStringLiteral("Alice"));
        QTest::mouseClick(w->rightBox(2), Qt::LeftButton);
        prompts.addAnswer(c.answer);
        EXPECT_EQ(w->close(), c.closes);
        EXPECT_EQ(prompts.texts().value(0), QStringLiteral("是否存檔"));
        EXPECT_EQ(w->updated(), !c.closes);
        EXPECT_EQ(storedLogins().contains(QStringLiteral("zed")), c.written);
        EXPECT_EQ(account(QStringLiteral("_A"))->flag, c.written ? 2 | 4 : 2);
        w.reset();
        seed();
    }
    // A screen without changes closes without asking.
    auto w = screen();
    common::ScriptedPrompter prompts;
    EXPECT_TRUE(w->close());
    EXPECT_TRUE(prompts.prompts().isEmpty());
}

TEST_F(AccountEditorTest, SaveOverwritesAChangeMadeElsewhereMeanwhile)
{
    auto w = screen();
    select(*w, QStringLiteral("Alice"));
    QTest::mouseClick(w->rightBox(5), Qt::LeftButton);
    {
        db::DataSession s;
        db::Table *t = open(s, "user");
        ASSERT_TRUE(t->goTo(2));
        ASSERT_TRUE(t->setValue(QStringLiteral("flag"), db::Value(1 << 9)));
    }
    ASSERT_TRUE(w->FileSave());
    EXPECT_EQ(account(QStringLiteral("_A"))->flag, 2 | (1 << 5));
}


// A host form follows changedStateChanged for its changed flag (the toolbar's Save button):
// every held change says true once, saving or reverting says false.
TEST_F(AccountEditorTest, TellsWhenChangesAreHeldAndWhenTheyAreGone)
{
    struct Case
    {
        const char *what;
        std::function<void(frame::AccountEditorWidget &)> change;
        bool save; // otherwise revert
    };
    const Case cases[] = {
        {"right ticked", [](frame::AccountEditorWidget &w) { QTest::mouseClick(w.rightBox(3), Qt::LeftButton); }, true},
        {"add-on right", [](frame::AccountEditorWidget &w) { QTest::mouseClick(w.proRightBox(2), Qt::LeftButton); }, false},
        {"login name", [](frame::AccountEditorWidget &w) { w.list()->item(0, 0)->setText(QStringLiteral("amy")); }, true},
        {"new account", [](frame::AccountEditorWidget &w) { QTest::mouseClick(w.addButton(), Qt::LeftButton); }, false},
        {"password cleared", [this](frame::AccountEditorWidget &w) {
             messages->addAnswer(common::Answer::Ok);
             QTest::mouseClick(w.clearPasswordButton(), Qt::LeftButton);
         }, false},
        {"deleted", [this](frame::AccountEditorWidget &w) {
             messages->addAnswer(common::Answer::Ok);
             w.FileDelete();
         }, true},
    };
    for (const Case &c : cases) {
        auto w = screen();
        QList<bool> told;
        QObject::connect(w.get(), &frame::AccountEditorWidget::changedStateChanged, [&](bool on) { told << on; });
        c.change(*w);
        EXPECT_EQ(told, QList<bool>{true}) << c.what;
        if (c.save)
            ASSERT_TRUE(w->FileSave()) << c.what;
        else
            w->revert();
        EXPECT_EQ(told, (QList<bool>{true, false})) << c.what;
        EXPECT_FALSE(w->updated()) << c.what;
        w.reset();
        seed();
    }
}

} // namespace
