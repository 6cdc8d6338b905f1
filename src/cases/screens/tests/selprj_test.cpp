#include "cases/screens/selprj.h"

#include "hubfixtures.h"

#include "common/prompt.h"
#include "frame/globals.h"
#include "ui/mireldatex.h"

#include <QComboBox>
#include <QPushButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

QString S(const char *s)
{
    return QString::fromUtf8(s);
}

// A letter screen standing in for the real one: fixed office and authority, the keys of its
// rows, and a scripted answer to addsendprj.
class FakeLetter final : public cases::PickerOpener
{
public:
    QString unitTpcText() const override { return tpc; }
    QString unitMgrText() const override { return QString(); }
    QStringList letterRowKeys() const override { return keys; }
    QString addsendprj(const QString &prjIds) override
    {
        calls << prjIds;
        return answer;
    }
    QString tpc = S("新竹區營業處");
    QStringList keys;
    QString answer;
    QStringList calls;
};

class SelPrjTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        frame::resetGlobals();
        cases::setPickerClock([] { return QDate(2026, 12, 15); });
        addCustomer("C000000001", "A100", "新竹區營業處");
        addCustomer("C000000002", "A200", "台北區營業處");
        addCase("P000000001", "C000000001", QDate(2026, 12, 1), QDate(2026, 11, 5));
        addCase("P000000002", "C000000001", QDate(2026, 12, 2), QDate(2026, 12, 3));
        addCase("P000000003", "C000000001", QDate(2026, 12, 3), QDate());
        addCase("P000000004", "C000000002", QDate(2026, 11, 21), QDate());
        folder.add(S("upfiles"), {{S("f_id"), S("F000000001")}, {S("u_id"), S("U1")},
                                  {S("prj_id"), S("P000000003")}});
        picker = std::make_unique<cases::sel_prj>(folder.path());
    }
    void TearDown() override
    {
        picker.reset();
        cases::setPickerClock({});
        frame::resetGlobals();
    }
    void addCustomer(const char *id, const char *no, const char *tpc)
    {
        folder.add(S("customer"), {{S("cust_id"), S(id)}, {S("cust_no"), S(no)},
                                   {S("unit_tpc"), S(tpc)}});
    }
    void addCase(const char *id, const char *cust, QDate fill, QDate test)
    {
        folder.add(S("projects"), {{S("prj_id"), S(id)}, {S("cust_id"), S(cust)},
                                   {S("prj_no"), S("115")}, {S("fill_date"), fill},
                                   {S("b_date"), test}});
    }
    QStringList listed() const
    {
        QStringList out;
        for (int i = 0; i < picker->lv->topLevelItemCount(); ++i)
            out << picker->lv->topLevelItem(i)->data(0, Qt::UserRole).toString();
        return out;
    }
    hubTest::DataFolder folder;
    std::unique_ptr<cases::sel_prj> picker;
};

TEST_F(SelPrjTest, WithoutOpenerListsTheSixMonthsBeforeAndSwitchesDates)
{
    common::ScriptedPrompter messages;
    picker->setOpener(nullptr);
    EXPECT_EQ(picker->date1->value(), QDate(2026, 6, 1));
    EXPECT_EQ(picker->date2->value(), QDate(2026, 11, 30));
    EXPECT_TRUE(picker->d_type->isEnabled());
    EXPECT_FALSE(picker->BtnSelFile->isHidden());
    EXPECT_EQ(listed(), QStringList{S("P000000004")});
    picker->d_type->setCurrentIndex(1);
    EXPECT_EQ(listed(), QStringList{S("P000000001")});
    picker->date2->setValue(QDate());
    picker->date2->uservalid();
    EXPECT_EQ(listed(), (QStringList{S("P000000001"), S("P000000002")}));
    EXPECT_TRUE(picker->BtnSel->isEnabled());
    picker->date1->setValue(QDate(2030, 1, 1));
    picker->date1->uservalid();
    EXPECT_TRUE(listed().isEmpty());
    EXPECT_FALSE(picker->BtnSel->isEnabled());
    EXPECT_TRUE(messages.prompts().isEmpty());
}

TEST_F(SelPrjTest, ChoosingAnswersTheCaseFile)
{
    picker->setOpener(nullptr);
    ASSERT_EQ(listed().size(), 1);
    picker->choose();
    EXPECT_EQ(picker->Tag(), folder.path() + S("C000000002P000000004.dbz"));
}

TEST_F(SelPrjTest, FileChoiceAndCancelledDialog)
{
    picker->setOpener(nullptr);
    common::ScriptedPrompter messages;
    messages.addChoice({});
    picker->chooseFile();
    EXPECT_TRUE(picker->Tag().isEmpty());
    messages.addChoice({S("/x/a.dbz")});
    picker->chooseFile();
    EXPECT_EQ(picker->Tag(), S("/x/a.dbz"));
    ASSERT_EQ(messages.choices().size(), 2);
    EXPECT_TRUE(messages.choices().first().filter.contains(S("QX4 檔案")));
    EXPECT_TRUE(messages.choices().first().filter.contains(S("*.dbz")));
}

TEST_F(SelPrjTest, AdvancedFilterRefillsAndKeepsConditions)
{
    picker->setOpener(nullptr);
    QVariantMap seen;
    QStringList v = cases::clearedConditionsText().split(QChar(13));
    v[0] = S("A200");
    picker->screenOpener = [&](const QString &name, const QVariantMap &args) -> std::optional<QString> {
        EXPECT_EQ(name, S("cust_adv_find"));
        seen = args;
        return v.join(QChar(13));
    };
    picker->date1->setValue(QDate());
    picker->date2->setValue(QDate());
    picker->advancedFilter();
    EXPECT_EQ(listed(), QStringList{S("P000000004")});
    EXPECT_EQ(seen.value(S("locked")).toString(), S("unit_tpc,unit_mgr"));
    EXPECT_EQ(seen.value(S("conditions")).toString(), cases::clearedConditionsText());
    picker->screenOpener = [&](const QString &, const QVariantMap &args) -> std::optional<QString> {
        seen = args;
        return QString();
    };
    picker->advancedFilter();
    EXPECT_EQ(seen.value(S("conditions")).toString(), v.join(QChar(13)));
    EXPECT_EQ(listed(), QStringList{S("P000000004")});
}

TEST_F(SelPrjTest, LetterModeLeavesOutLetterCasesAndHandlesTheAnswer)
{
    common::ScriptedPrompter messages;
    FakeLetter letter;
    letter.keys = {S("F000000001")};
    picker->setOpener(&letter, S("選取要送審的案件"));
    EXPECT_EQ(picker->windowTitle(), S("選取要送審的案件"));
    EXPECT_EQ(picker->date1->value(), QDate(2026, 12, 1));
    EXPECT_EQ(picker->date2->value(), QDate(2026, 12, 31));
    EXPECT_FALSE(picker->d_type->isEnabled());
    EXPECT_TRUE(picker->BtnSelFile->isHidden());
    EXPECT_TRUE(picker->Command_AdvFind->isHidden());
    EXPECT_EQ(picker->BtnSel->text(), S("加入(&A)"));
    EXPECT_EQ(picker->Btn_Cancel->text(), S("結束(&X)"));
    EXPECT_EQ(listed(), (QStringList{S("P000000001"), S("P000000002")}));

    picker->lv->selectAll();
    letter.answer = S("下列案件已存在於此送審案件清單中，不能再次加入!");
    picker->choose();
    EXPECT_EQ(letter.calls, QStringList{S("P000000001P000000002")});
    ASSERT_EQ(messages.texts().size(), 1);
    EXPECT_EQ(messages.texts().first(), letter.answer);
    EXPECT_EQ(listed().size(), 2);

    letter.answer.clear();
    picker->lv->clearSelection();
    picker->lv->topLevelItem(1)->setSelected(true);
    picker->choose();
    EXPECT_EQ(letter.calls.last(), S("P000000002"));
    EXPECT_EQ(listed(), QStringList{S("P000000001")});
    EXPECT_TRUE(picker->Tag().isEmpty());
}

} // namespace
