#include "cases/customerrecord.h"
#include "cases/screens/custedit.h"
#include "cases/screens/prjmgr.h"

#include "screenfolder.h"

#include "common/messages.h"
#include "common/tablehelpers.h"
#include "db/table.h"
#include "frame/globals.h"
#include "setup/updsystem.h"
#include "ui/mireltextbox.h"

#include <QCoreApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

using hubTest::DataFolder;

// The stored field of the customer row id, read afresh; nullopt when the row is not there.
std::optional<QString> stored(DataFolder &folder, const QString &id, const QString &field)
{
    db::DataSession s;
    db::OpenOptions ro;
    ro.readOnly = true;
    db::Table *t = cases::openDataTable(s, folder.path(), QStringLiteral("customer"), QString(), ro);
    for (bool more = t && t->goTop(); more && !t->eof(); more = t->skip())
        if (cases::fieldText(*t, QStringLiteral("cust_id")) == id)
            return cases::fieldText(*t, field);
    return std::nullopt;
}

class CustEditTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(hubTest::prepareScreenFolder(folder));
        // The companies of the test, nothing else.
        db::Table &co = folder.table(QStringLiteral("tb_co"));
        for (bool more = co.goTop(); more && !co.eof(); more = co.skip())
            ASSERT_TRUE(co.deleteRecord());
    }
    void TearDown() override
    {
        editor.reset();
        manager.reset();
        frame::resetGlobals();
    }
    void addCompany(const QString &no, const QString &name)
    {
        folder.add(QStringLiteral("tb_co"), {{QStringLiteral("p_no2"), no}, {QStringLiteral("name"), name}});
    }
    // Opens the editor on id (empty: a new customer), the manager as its opener when made.
    void open(const QString &id)
    {
        editor = std::make_unique<cases::cust_edit>(folder.path());
        editor->setProperty("cust_id", id);
        if (manager)
            editor->mainform = manager.get();
        editor->screenOpener = [this](const QString &name, const QVariantMap &args) -> std::optional<QString> {
            opened << name;
            lastArgs = args;
            return QString();
        };
        editor->today = [] { return QDate(2025, 12, 15); };
        const base::Status s = editor->openCustomer();
        ASSERT_TRUE(s.ok()) << s.error().toStdString();
    }
    QString shown(const QString &field) const
    {
        QWidget *w = editor->fieldControl(field);
        if (auto *box = qobject_cast<QLineEdit *>(w))
            return box->text().trimmed();
        if (auto *combo = qobject_cast<QComboBox *>(w))
            return combo->currentText().trimmed();
        return QString();
    }
    QString row(const QString &field) const { return cases::fieldText(*editor->customerTable(), field); }

    DataFolder folder;
    std::unique_ptr<cases::prjmgr> manager;
    std::unique_ptr<cases::cust_edit> editor;
    QStringList opened;
    QVariantMap lastArgs;
};

// --- the defaults of a new customer --------------------------------------------------------

struct DefaultCase
{
    const char *name;
    bool companies;        // two companies, A1 first
    const char *selected;  // company of the customer selected in the manager; null: none selected
    const char *expected;
};

class NewCustomerDefaults : public CustEditTest, public ::testing::WithParamInterface<DefaultCase>
{
};

TEST_P(NewCustomerDefaults, TakeTheSelectedCustomersCompanyElseTheFirst)
{
    const DefaultCase &c = GetParam();
    if (c.companies) {
        addCompany(QStringLiteral("A1"), QStringLiteral("甲公司"));
        addCompany(QStringLiteral("B2"), QStringLiteral("乙公司"));
    }
    if (c.selected) {
        const QString other = folder.addCustomer(QStringLiteral("S1"), QStringLiteral("選取的"));
        db::Table &t = folder.table(QStringLiteral("customer"));
        ASSERT_TRUE(t.goBottom());
        ASSERT_TRUE(t.setValue(QStringLiteral("p_no2"), db::Value(QString::fromUtf8(c.selected))));
        manager = std::make_unique<cases::prjmgr>(folder.path());
        manager->search();
        ASSERT_EQ(manager->lv_cust->topLevelItemCount(), 1);
        manager->ItemClick(manager->lv_cust->topLevelItem(0));
        ASSERT_EQ(manager->currentCustId(), other);
    }
    open(QString());
    EXPECT_TRUE(editor->isNewCustomer());
    EXPECT_TRUE(editor->updated());
    EXPECT_EQ(row(QStringLiteral("p_no2")), QLatin1String(c.expected));
    EXPECT_EQ(shown(QStringLiteral("customer")), QStringLiteral("未命名"));
    EXPECT_EQ(shown(QStringLiteral("p_no")), QStringLiteral("經能電技中字第000000號"));
    EXPECT_EQ(row(QStringLiteral("eqs")), cases::defaultEqs());
    EXPECT_FALSE(editor->custId().isEmpty());
    EXPECT_EQ(editor->fieldControl(QStringLiteral("cust_no"))->toolTip(), editor->custId());
    EXPECT_EQ(editor->companyList()->currentData().toString(), QLatin1String(c.expected));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NewCustomerDefaults,
    ::testing::Values(DefaultCase{"NoneSelected", true, nullptr, "A1"},
                      DefaultCase{"SelectedWithCompany", true, "B2", "B2"},
                      DefaultCase{"SelectedWithoutCompany", true, "", "A1"},
                      DefaultCase{"EmptyCompanyTable", false, nullptr, ""}),
    [](const ::testing::TestParamInfo<DefaultCase> &i) { return std::string(i.param.name); });

TEST_F(CustEditTest, AnIdWhoseRowVanishedGetsANewRowWithThatIdAndTheDefaults)
{
    addCompany(QStringLiteral("A1"), QStringLiteral("甲公司"));
    const QString id = folder.addCustomer(QStringLiteral("V1"), QStringLiteral("將被刪除"));
    db::Table &t = folder.table(QStringLiteral("customer"));
    ASSERT_TRUE(t.goBottom());
    ASSERT_TRUE(t.deleteRecord());
    open(id);
    EXPECT_EQ(editor->custId(), id);
    EXPECT_TRUE(editor->isNewCustomer());
    EXPECT_EQ(row(QStringLiteral("customer")), QStringLiteral("未命名"));
    EXPECT_EQ(row(QStringLiteral("p_no2")), QStringLiteral("A1"));
    EXPECT_TRUE(editor->FileSave());
    EXPECT_EQ(stored(folder, id, QStringLiteral("customer")), QStringLiteral("未命名"));
}

// --- copy rules ----------------------------------------------------------------------------

struct CopyCase
{
    const char *name;
    const char *field;
    const char *target;
    const char *targetBefore;
    const char *typed;
    const char *expected;   // target afterwards
};

class CopyRules : public CustEditTest, public ::testing::WithParamInterface<CopyCase>
{
};

TEST_P(CopyRules, TypedValueReachesItsTargetAsTheRuleSays)
{
    const CopyCase &c = GetParam();
    const QString id = folder.addCustomer(QStringLiteral("C1"), QStringLiteral("舊名"));
    db::Table &t = folder.table(QStringLiteral("customer"));
    ASSERT_TRUE(t.goBottom());
    ASSERT_TRUE(t.setValue(QLatin1String(c.target), db::Value(QString::fromUtf8(c.targetBefore))));
    open(id);
    editor->enterText(QLatin1String(c.field), QString::fromUtf8(c.typed));
    EXPECT_EQ(row(QLatin1String(c.target)), QString::fromUtf8(c.expected));
    EXPECT_EQ(shown(QLatin1String(c.target)), QString::fromUtf8(c.expected));
    EXPECT_EQ(editor->updated(), QString::fromUtf8(c.typed) != QStringLiteral("舊名"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CopyRules,
    ::testing::Values(CopyCase{"NameIntoEmptyPlace", "customer", "place", "", "新名", "新名"},
                      CopyCase{"NameLeavesFilledPlace", "customer", "place", "工廠", "新名", "工廠"},
                      CopyCase{"AddressIntoEmptySite", "address", "u_address", "", "台北市", "台北市"},
                      CopyCase{"AddressLeavesFilledSite", "address", "u_address", "高雄市", "台北市", "高雄市"},
                      CopyCase{"Tel1ReplacesTel3", "tel_1", "tel_3", "02-1111", "02-2222", "02-2222"},
                      CopyCase{"Tel2ReplacesTel4", "tel_2", "tel_4", "02-3333", "02-4444", "02-4444"},
                      CopyCase{"FaxReplacesFax2", "fax", "fax2", "02-5555", "02-6666", "02-6666"},
                      CopyCase{"UnchangedNameCopiesNothing", "customer", "place", "", "舊名", ""}),
    [](const ::testing::TestParamInfo<CopyCase> &i) { return std::string(i.param.name); });

TEST_F(CustEditTest, TheFourLoadsAreSummed)
{
    open(folder.addCustomer(QStringLiteral("L1"), QStringLiteral("負載")));
    editor->enterText(QStringLiteral("c_pwr"), QStringLiteral("10.5"));
    editor->enterText(QStringLiteral("c_hot"), QStringLiteral("2"));
    editor->enterText(QStringLiteral("c_ltg"), QStringLiteral("0.25"));
    editor->enterText(QStringLiteral("c_eq_kw"), QStringLiteral("1"));
    EXPECT_EQ(editor->loadSum()->text(), QStringLiteral("13.750"));
    EXPECT_FALSE(editor->loadSum()->isEnabled());
}

// --- technician lookup ---------------------------------------------------------------------

struct LookupCase
{
    const char *name;
    const char *typed;
    bool linked;   // staffs_id and t_tm_addr are those of the technician; else the old ones
};

class TechnicianLookup : public CustEditTest, public ::testing::WithParamInterface<LookupCase>
{
};

TEST_P(TechnicianLookup, LinksByTheFirstEightBytesInAnyCompany)
{
    const LookupCase &c = GetParam();
    addCompany(QStringLiteral("A1"), QStringLiteral("甲公司"));
    folder.add(QStringLiteral("staffs"), {{QStringLiteral("staffs_id"), QStringLiteral("ST1")},
                                          {QStringLiteral("name"), QStringLiteral("王大明華")},
                                          {QStringLiteral("address"), QStringLiteral("新竹市")},
                                          {QStringLiteral("p_no2"), QStringLiteral("OTHER")}});
    const QString id = folder.addCustomer(QStringLiteral("T1"), QStringLiteral("技師"));
    db::Table &t = folder.table(QStringLiteral("customer"));
    ASSERT_TRUE(t.goBottom());
    ASSERT_TRUE(t.setValues({{QStringLiteral("staffs_id"), QStringLiteral("OLD")},
                             {QStringLiteral("t_tm_addr"), QStringLiteral("舊址")},
                             {QStringLiteral("t_tm"), QStringLiteral("舊技師")}}));
    open(id);
    editor->enterText(QStringLiteral("t_tm"), QString::fromUtf8(c.typed));
    EXPECT_EQ(row(QStringLiteral("staffs_id")), c.linked ? QStringLiteral("ST1") : QStringLiteral("OLD"));
    EXPECT_EQ(shown(QStringLiteral("t_tm_addr")), c.linked ? QStringLiteral("新竹市") : QStringLiteral("舊址"));
    EXPECT_FALSE(editor->technicianMark()->isHidden());
    EXPECT_TRUE(editor->updated());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TechnicianLookup,
    ::testing::Values(LookupCase{"WholeName", "王大明華", true},
                      LookupCase{"Prefix", "王大", true},
                      LookupCase{"LongerThanTheField", "王大明華先生", true},
                      LookupCase{"Unknown", "李四", false},
                      LookupCase{"Cleared", "", false}),
    [](const ::testing::TestParamInfo<LookupCase> &i) { return std::string(i.param.name); });

TEST_F(CustEditTest, ChangingTheCompanyRunsTheLookupAndRenamesTheLabel)
{
    addCompany(QStringLiteral("A1"), QStringLiteral("甲公司"));
    addCompany(QStringLiteral("B2"), QStringLiteral("乙公司"));
    folder.add(QStringLiteral("staffs"), {{QStringLiteral("staffs_id"), QStringLiteral("ST1")},
                                          {QStringLiteral("name"), QStringLiteral("王大明")},
                                          {QStringLiteral("address"), QStringLiteral("新竹市")}});
    const QString id = folder.addCustomer(QStringLiteral("T2"), QStringLiteral("公司"));
    db::Table &t = folder.table(QStringLiteral("customer"));
    ASSERT_TRUE(t.goBottom());
    ASSERT_TRUE(t.setValues({{QStringLiteral("p_no2"), QStringLiteral("A1")}, {QStringLiteral("t_tm"), QStringLiteral("王大明")}}));
    open(id);
    EXPECT_EQ(editor->companyName()->text(), QStringLiteral("甲公司"));
    EXPECT_TRUE(editor->technicianMark()->isHidden());
    editor->chooseCompany(QStringLiteral("B2"));
    EXPECT_EQ(row(QStringLiteral("p_no2")), QStringLiteral("B2"));
    EXPECT_EQ(editor->companyName()->text(), QStringLiteral("乙公司"));
    EXPECT_EQ(editor->companyName()->toolTip(), QStringLiteral("乙公司"));
    EXPECT_EQ(row(QStringLiteral("staffs_id")), QStringLiteral("ST1"));
    EXPECT_FALSE(editor->technicianMark()->isHidden());
    // A company added meanwhile is offered at the next focus.
    addCompany(QStringLiteral("C3"), QStringLiteral("丙公司"));
    editor->fillCompanies();
    EXPECT_EQ(editor->companyList()->count(), 3);
}

// --- rights --------------------------------------------------------------------------------

struct RightsCase
{
    const char *name;
    qint64 flags;
    bool amountShown;
    bool readOnly;
};

class Rights : public CustEditTest, public ::testing::WithParamInterface<RightsCase>
{
};

TEST_P(Rights, HideTheAmountAndLockTheScreen)
{
    const RightsCase &c = GetParam();
    folder.add(QStringLiteral("contract"), {{QStringLiteral("cust_id"), QStringLiteral("X")}});
    const QString id = folder.addCustomer(QStringLiteral("R1"), QStringLiteral("權限"));
    frame::globals().checkuser = true;
    frame::globals().userflag = c.flags;
    open(id);
    EXPECT_EQ(!editor->contractAmount()->isHidden(), c.amountShown);
    EXPECT_EQ(!editor->amountCaption()->isHidden(), c.amountShown);
    EXPECT_EQ(editor->readOnly(), c.readOnly);
    EXPECT_EQ(editor->saveButton()->isEnabled(), !c.readOnly);
    EXPECT_EQ(qobject_cast<QLineEdit *>(editor->fieldControl(QStringLiteral("customer")))->isReadOnly(), c.readOnly);
    EXPECT_EQ(editor->fieldControl(QStringLiteral("kind"))->isEnabled(), !c.readOnly);
    EXPECT_EQ(editor->companyList()->isEnabled(), !c.readOnly);
    EXPECT_EQ(editor->salesCaption()->font().underline(), false);

    // Even a box written by code stores nothing without right 18.
    common::ScriptedPrompter sink;
    auto *name = qobject_cast<ui::Mireltextbox *>(editor->fieldControl(QStringLiteral("customer")));
    name->oldvalue = name->value();
    name->setText(QStringLiteral("改名"));
    (void)name->validate();
    (void)editor->FileSave();
    EXPECT_EQ(stored(folder, id, QStringLiteral("customer")), c.readOnly ? QStringLiteral("權限") : QStringLiteral("改名"));
    editor->chooseSales();
    EXPECT_EQ(opened.contains(QStringLiteral("sel_emps")), !c.readOnly);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Rights,
    ::testing::Values(RightsCase{"Both", (qint64(1) << 7) | (qint64(1) << 18), true, false},
                      RightsCase{"CustomersOnly", qint64(1) << 18, false, false},
                      RightsCase{"ContractOnly", qint64(1) << 7, true, true},
                      RightsCase{"None", 0, false, true}),
    [](const ::testing::TestParamInfo<RightsCase> &i) { return std::string(i.param.name); });

TEST_F(CustEditTest, SalesPickerGetsItsArgumentsAndTheNamesAreShownAgain)
{
    const QString id = folder.addCustomer(QStringLiteral("P1"), QStringLiteral("業務"));
    folder.add(QStringLiteral("employee"), {{QStringLiteral("emp_id"), QStringLiteral("E1")}, {QStringLiteral("emp_name"), QStringLiteral("陳一")}});
    folder.add(QStringLiteral("employee"), {{QStringLiteral("emp_id"), QStringLiteral("E2")}, {QStringLiteral("emp_name"), QStringLiteral("林二")}});
    folder.add(QStringLiteral("quo_emps"), {{QStringLiteral("quo_id"), id}, {QStringLiteral("emp_id"), QStringLiteral("E1")}, {QStringLiteral("type"), QStringLiteral("C")}});
    folder.add(QStringLiteral("quo_emps"), {{QStringLiteral("quo_id"), id}, {QStringLiteral("emp_id"), QStringLiteral("E2")}, {QStringLiteral("type"), QStringLiteral("K")}});
    open(id);
    EXPECT_EQ(editor->salesNames()->text(), QStringLiteral("陳一"));
    editor->screenOpener = [&](const QString &name, const QVariantMap &args) -> std::optional<QString> {
        lastArgs = args;
        folder.add(QStringLiteral("quo_emps"), {{QStringLiteral("quo_id"), id}, {QStringLiteral("emp_id"), QStringLiteral("E2")}, {QStringLiteral("type"), QStringLiteral("C")}});
        return QString();
    };
    editor->chooseSales();
    EXPECT_EQ(lastArgs.value(QStringLiteral("caption")).toString(), QStringLiteral("選取業務"));
    EXPECT_EQ(lastArgs.value(QStringLiteral("owner_id")).toString(), id);
    EXPECT_EQ(lastArgs.value(QStringLiteral("type")).toString(), QStringLiteral("C"));
    EXPECT_EQ(lastArgs.value(QStringLiteral("date")).toDate(), QDate(2025, 12, 15));
    EXPECT_EQ(editor->salesNames()->text(), QStringLiteral("陳一、林二"));
}

// --- save, revert, the save question -------------------------------------------------------

TEST_F(CustEditTest, SaveWritesTheRowAndGivesTheId)
{
    const QString id = folder.addCustomer(QStringLiteral("S1"), QStringLiteral("舊"));
    open(id);
    editor->enterText(QStringLiteral("customer"), QStringLiteral("新"));
    EXPECT_EQ(stored(folder, id, QStringLiteral("customer")), QStringLiteral("舊"));   // buffered
    ASSERT_TRUE(editor->FileSave());
    EXPECT_EQ(stored(folder, id, QStringLiteral("customer")), QStringLiteral("新"));
    EXPECT_FALSE(editor->updated());
    EXPECT_EQ(editor->Tag(), id);
}

TEST_F(CustEditTest, RevertDropsTheChangesAndANewRow)
{
    const QString id = folder.addCustomer(QStringLiteral("S1"), QStringLiteral("舊"));
    open(id);
    editor->enterText(QStringLiteral("customer"), QStringLiteral("新"));
    editor->FileRevert();
    EXPECT_EQ(shown(QStringLiteral("customer")), QStringLiteral("舊"));
    EXPECT_FALSE(editor->updated());
    EXPECT_EQ(stored(folder, id, QStringLiteral("customer")), QStringLiteral("舊"));

    editor.reset();
    open(QString());
    const QString fresh = editor->custId();
    editor->show();
    editor->FileRevert();
    EXPECT_EQ(stored(folder, fresh, QStringLiteral("customer")), std::nullopt);
    // Its row is gone: the screen closes rather than go on editing a deleted row.
    QCoreApplication::processEvents();
    EXPECT_FALSE(editor->isVisible());
}

struct QuestionCase
{
    const char *name;
    common::Answer answer;
    bool closes;
    const char *storedName;   // null: the new row is gone
};

class SaveQuestion : public CustEditTest, public ::testing::WithParamInterface<QuestionCase>
{
};

TEST_P(SaveQuestion, ClosingAChangedNewCustomerAsks)
{
    const QuestionCase &c = GetParam();
    open(QString());
    editor->enterText(QStringLiteral("customer"), QStringLiteral("新客戶"));
    common::ScriptedPrompter sink({c.answer});
    EXPECT_EQ(editor->queryClose(), c.closes);
    EXPECT_EQ(sink.texts(), QStringList{QStringLiteral("是否存檔")});
    const std::optional<QString> name = stored(folder, editor->custId(), QStringLiteral("customer"));
    const std::optional<QString> expected =
        c.storedName ? std::optional<QString>(QString::fromUtf8(c.storedName)) : std::nullopt;
    EXPECT_EQ(name, expected);
    EXPECT_EQ(editor->Tag().isEmpty(), c.answer != common::Answer::Yes);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SaveQuestion,
    ::testing::Values(QuestionCase{"Yes", common::Answer::Yes, true, "新客戶"},
                      QuestionCase{"No", common::Answer::No, true, nullptr},
                      // Cancel keeps the screen: the new row stays as appended, its name unsaved.
                      QuestionCase{"Cancel", common::Answer::Cancel, false, "未命名"}),
    [](const ::testing::TestParamInfo<QuestionCase> &i) { return std::string(i.param.name); });

TEST_F(CustEditTest, UnchangedScreenClosesWithoutAQuestion)
{
    open(folder.addCustomer(QStringLiteral("Q1"), QStringLiteral("不問")));
    common::ScriptedPrompter sink;
    EXPECT_TRUE(editor->queryClose());
    EXPECT_TRUE(sink.texts().isEmpty());
}

struct ConflictCase
{
    const char *name;
    common::Answer answer;
    bool saved;
};

class Conflict : public CustEditTest, public ::testing::WithParamInterface<ConflictCase>
{
};

TEST_P(Conflict, AnotherUsersChangeIsOverwrittenOnlyWhenConfirmed)
{
    const ConflictCase &c = GetParam();
    const QString id = folder.addCustomer(QStringLiteral("K1"), QStringLiteral("原名"));
    open(id);
    editor->enterText(QStringLiteral("customer"), QStringLiteral("我的名"));
    db::Table &other = folder.table(QStringLiteral("customer"));
    ASSERT_TRUE(other.goBottom());
    ASSERT_TRUE(other.setValue(QStringLiteral("c_alias"), db::Value(QStringLiteral("他的"))));
    common::ScriptedPrompter sink({c.answer});
    EXPECT_EQ(editor->FileSave(), c.saved);
    ASSERT_EQ(sink.prompts().size(), 1);
    EXPECT_EQ(sink.prompts().at(0).kind, common::PromptKind::Question);
    EXPECT_EQ(stored(folder, id, QStringLiteral("customer")), c.saved ? QStringLiteral("我的名") : QStringLiteral("原名"));
    EXPECT_EQ(editor->updated(), !c.saved);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Conflict,
    ::testing::Values(ConflictCase{"Overwrite", common::Answer::Ok, true},
                      ConflictCase{"Keep", common::Answer::Cancel, false}),
    [](const ::testing::TestParamInfo<ConflictCase> &i) { return std::string(i.param.name); });

TEST_F(CustEditTest, RevertingANewCustomerRemovesTheLinksWrittenForIt)
{
    const QString kept = folder.addCustomer(QStringLiteral("O1"), QStringLiteral("他人"));
    folder.add(QStringLiteral("quo_emps"), {{QStringLiteral("quo_id"), kept}, {QStringLiteral("emp_id"), QStringLiteral("E1")}, {QStringLiteral("type"), QStringLiteral("C")}});
    open(QString());
    const QString id = editor->custId();
    folder.add(QStringLiteral("quo_emps"), {{QStringLiteral("quo_id"), id}, {QStringLiteral("emp_id"), QStringLiteral("E1")}, {QStringLiteral("type"), QStringLiteral("C")}});
    folder.add(QStringLiteral("quo_emps"), {{QStringLiteral("quo_id"), id}, {QStringLiteral("emp_id"), QStringLiteral("E2")}, {QStringLiteral("type"), QStringLiteral("C")}});
    EXPECT_EQ(folder.count(QStringLiteral("quo_emps"), QStringLiteral("quo_id"), id), 2);
    editor->FileRevert();
    EXPECT_EQ(folder.count(QStringLiteral("quo_emps"), QStringLiteral("quo_id"), id), 0);
    EXPECT_EQ(folder.count(QStringLiteral("quo_emps"), QStringLiteral("quo_id"), kept), 1);
}

// --- the manager with the editor -----------------------------------------------------------

TEST_F(CustEditTest, ManagerPutsTheSavedNewCustomerFirstAndSelectsIt)
{
    folder.addCustomer(QStringLiteral("001"), QStringLiteral("已有的"));
    manager = std::make_unique<cases::prjmgr>(folder.path());
    manager->search();
    manager->screenOpener = [this](const QString &name, const QVariantMap &args, bool) -> std::optional<QString> {
        if (name != QLatin1String("cust_edit"))
            return std::nullopt;
        open(args.value(QStringLiteral("cust_id")).toString());
        editor->enterText(QStringLiteral("cust_no"), QStringLiteral("002"));
        editor->enterText(QStringLiteral("customer"), QStringLiteral("新來的"));
        EXPECT_TRUE(editor->FileSave());
        return editor->Tag();
    };
    manager->addCustomer();
    ASSERT_EQ(manager->lv_cust->topLevelItemCount(), 2);
    EXPECT_EQ(manager->lv_cust->topLevelItem(0)->text(0).trimmed(), QStringLiteral("002"));
    EXPECT_EQ(manager->currentCustId(), editor->custId());

    // An edit refreshes its row.
    manager->screenOpener = [this](const QString &, const QVariantMap &args, bool) -> std::optional<QString> {
        editor.reset();
        open(args.value(QStringLiteral("cust_id")).toString());
        editor->enterText(QStringLiteral("cust_no"), QStringLiteral("003"));
        EXPECT_TRUE(editor->FileSave());
        return editor->Tag();
    };
    manager->editCustomer();
    EXPECT_EQ(manager->lv_cust->topLevelItem(0)->text(0).trimmed(), QStringLiteral("003"));
}

} // namespace
