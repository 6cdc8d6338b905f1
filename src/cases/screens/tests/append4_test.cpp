#include "cases/casecommands.h"
#include "cases/casefilestore.h"
#include "cases/screens/prjmgr.h"
#include "cases/screens/selcust.h"

#include "screenfolder.h"

#include "common/prompt.h"
#include "common/recordid.h"
#include "common/tablehelpers.h"
#include "db/dbffile.h"
#include "frame/globals.h"
#include "frame/screens/screenregistry.h"
#include "setup/updsystem.h"

#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

using hubTest::DataFolder;

QString S(const char *s)
{
    return QString::fromUtf8(s);
}

// The manager over a data folder of two customers, 甲 (A01) with one case and 乙 (B01) without,
// the case exported outside the data folder through the manager's own button. The picker and
// the customer choice are answered by the test.
class Append4Test : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(hubTest::prepareScreenFolder(folder));
        a = folder.addCustomer(S("A01"), S("甲公司"));
        b = folder.addCustomer(S("B01"), S("乙公司"));
        folder.addCase(a, S("114010001"), S("定檢"));
        screen = std::make_unique<cases::prjmgr>(folder.path());
        screen->screenOpener = [this](const QString &name, const QVariantMap &args, bool) -> std::optional<QString> {
            opened << name;
            argsOf[name] = args;
            return answers.value(name);
        };
        screen->button(S("Command_search"))->click();
        const QString out = folder.outside();
        screen->folderChooser = [out](const QString &) { return out; };
        common::ScriptedPrompter sink;
        screen->button(S("BtnExportDbz"))->click();
        ASSERT_EQ(sink.texts(), QStringList{S("匯出完成.")});
        exported = cases::exportTarget(out, a, screen->prj_id);
        sourcePrj = screen->prj_id;
    }
    void TearDown() override
    {
        screen.reset();
        frame::resetGlobals();
    }
    QStringList transfer()
    {
        opened.clear();
        common::ScriptedPrompter sink;
        screen->button(S("BtnImport"))->click();
        return sink.texts();
    }
    QStringList column(QTreeWidget *list) const
    {
        QStringList out;
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            out << list->topLevelItem(i)->text(0);
        return out;
    }

    DataFolder folder;
    std::unique_ptr<cases::prjmgr> screen;
    QString a, b, exported, sourcePrj;
    QStringList opened;
    QHash<QString, QVariantMap> argsOf;
    QHash<QString, QString> answers;
};

TEST_F(Append4Test, ToAnotherCustomerThenAsANewCustomer)
{
    ASSERT_TRUE(screen->button(S("BtnImport"))->isEnabled());
    answers[S("sel_prj")] = exported;
    answers[S("sel_cust")] = b;
    EXPECT_EQ(transfer(), QStringList{S("轉入完成.")});
    EXPECT_EQ(opened, (QStringList{S("sel_prj"), S("sel_cust")}));
    EXPECT_TRUE(argsOf[S("sel_prj")].isEmpty());
    const QVariantMap &who = argsOf[S("sel_cust")];
    EXPECT_EQ(who.value(S("cust_id")).toString(), a);
    EXPECT_EQ(who.value(S("customer")).toString().trimmed(), S("甲公司"));
    EXPECT_EQ((QStringList{who.value(S("address")).toString().trimmed(), who.value(S("t_no")).toString().trimmed(),
                           who.value(S("p_no")).toString().trimmed()}),
              (QStringList{QString(), QString(), QString()}));
    EXPECT_EQ(screen->currentCustId(), b);
    EXPECT_EQ(column(screen->lv), QStringList{S("114010001")});
    ASSERT_NE(screen->lv->currentItem(), nullptr);
    const QString toB = screen->prj_id;
    EXPECT_NE(toB, sourcePrj);
    EXPECT_TRUE(QFileInfo::exists(cases::caseFilePath(folder.path(), b, toB)));
    EXPECT_EQ(column(screen->lv_cust), (QStringList{S("A01"), S("B01")}));

    const QString fresh = common::newId();
    answers[S("sel_cust")] = fresh;
    EXPECT_EQ(transfer(), QStringList{S("轉入完成.")});
    EXPECT_EQ(column(screen->lv_cust), (QStringList{S("A01"), S("B01"), S("A01")}));
    EXPECT_EQ(screen->currentCustId(), fresh);
    EXPECT_EQ(screen->lv_cust->currentItem()->text(1), S("甲公司"));   // the columns of the new row
    EXPECT_TRUE(screen->lv_cust->currentItem()->isSelected());
    EXPECT_EQ(column(screen->lv), QStringList{S("114010001")});
    EXPECT_TRUE(QFileInfo::exists(cases::caseFilePath(folder.path(), fresh, screen->prj_id)));
    EXPECT_EQ(folder.count(S("customer"), S("cust_id"), fresh), 1);
    EXPECT_EQ(folder.count(S("projects"), S("prj_no"), S("114010001")), 3);

    // The source customer keeps its one case.
    screen->ItemClick(screen->lv_cust->topLevelItem(0));
    EXPECT_EQ(column(screen->lv), QStringList{S("114010001")});
    EXPECT_EQ(screen->prj_id, sourcePrj);
}

// A transfer that ends before anything is written, and what it says.
struct StopCase
{
    const char *label;
    const char *picked;        // "exported", "missing", "damaged" or empty
    const char *chosen;        // "b" or empty
    QStringList said;
    QStringList opened;
};

void PrintTo(const StopCase &c, std::ostream *os)
{
    *os << c.label;
}

class Append4Stop : public Append4Test, public ::testing::WithParamInterface<StopCase>
{
};

TEST_P(Append4Stop, ChangesNothing)
{
    const StopCase &c = GetParam();
    const QString picked = QString::fromUtf8(c.picked);
    const QString damaged = folder.outside() + QStringLiteral("DAMAGED.DBZ");
    ASSERT_TRUE(hubTest::writeFile(damaged, "not an archive"));
    answers[S("sel_prj")] = picked == QLatin1String("exported") ? exported
        : picked == QLatin1String("missing")                     ? folder.outside() + QStringLiteral("NONE.DBZ")
        : picked == QLatin1String("damaged")                     ? damaged
                                                                  : QString();
    answers[S("sel_cust")] = QString::fromUtf8(c.chosen) == QLatin1String("b") ? b : QString();
    const int customers = folder.live(S("customer"));
    const int cases = folder.live(S("projects"));
    const auto caseFiles = [&] { return QDir(folder.path()).entryList({QStringLiteral("*.DBZ")}, QDir::Files); };
    const QStringList files = caseFiles();
    QStringList said = transfer();
    if (!said.isEmpty() && said.first().startsWith(S("無法轉入.\n")))
        said.first() = S("無法轉入.");
    EXPECT_EQ(said, c.said);
    EXPECT_EQ(opened, c.opened);
    EXPECT_EQ(folder.live(S("customer")), customers);
    EXPECT_EQ(folder.live(S("projects")), cases);
    EXPECT_EQ(caseFiles(), files);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Append4Stop,
    ::testing::Values(StopCase{"PickerCancelled", "", "b", {}, {S("sel_prj")}},
                      StopCase{"MissingFile", "missing", "b", {S("找不到此檔案!")}, {S("sel_prj")}},
                      StopCase{"DamagedFile", "damaged", "b", {S("無法轉入.")}, {S("sel_prj")}},
                      StopCase{"CustomerChoiceCancelled", "exported", "", {}, {S("sel_prj"), S("sel_cust")}}),
    [](const auto &info) { return std::string(info.param.label); });

TEST_F(Append4Test, CaseTableHeldElsewhereSaysSoAndLeavesNoFile)
{
    answers[S("sel_prj")] = exported;
    answers[S("sel_cust")] = common::newId();
    const QStringList files = QDir(folder.path()).entryList({QStringLiteral("*.DBZ")}, QDir::Files);
    const int customers = folder.live(S("customer"));
    const int cases = folder.live(S("projects"));
    db::DataSession other;
    db::Table *held = cases::openDataTable(other, folder.path(), S("projects"));
    auto *file = held ? dynamic_cast<db::DbfFile *>(&held->store()) : nullptr;
    ASSERT_TRUE(file && file->lockTable());
    const QStringList said = transfer();
    file->unlockTable();
    ASSERT_EQ(said.size(), 1);
    EXPECT_TRUE(said.first().startsWith(S("無法轉入.\n"))) << said.first().toStdString();
    EXPECT_EQ(folder.live(S("customer")), customers);
    EXPECT_EQ(folder.live(S("projects")), cases);
    EXPECT_EQ(QDir(folder.path()).entryList({QStringLiteral("*.DBZ")}, QDir::Files), files);
    EXPECT_EQ(column(screen->lv_cust), (QStringList{S("A01"), S("B01")}));
}

TEST_F(Append4Test, CustomerChoiceOpenedByNameReadsTheSourceFromItsArguments)
{
    cases::registerCaseScreens(frame::ScreenRegistry::instance());
    ASSERT_FALSE(frame::ScreenRegistry::instance().isPlaceholder(S("sel_cust")));
    EXPECT_FALSE(frame::ScreenRegistry::instance().contains(S("append4")));
    frame::properties().TablesDir = folder.path();
    std::unique_ptr<QWidget> w(frame::ScreenRegistry::instance().create(S("sel_cust")));
    auto *d = qobject_cast<cases::sel_cust *>(w.get());
    ASSERT_NE(d, nullptr);
    d->setProperty("cust_id", b);
    d->setProperty("customer", S("某公司"));
    d->setProperty("address", S("台中市"));
    d->show();
    EXPECT_EQ(d->customer->text(), S("某公司"));
    EXPECT_EQ(d->address->text(), S("台中市"));
    ASSERT_NE(d->lv->currentItem(), nullptr);
    EXPECT_EQ(d->lv->currentItem()->text(0), S("B01"));
    d->Btn_Ok->click();
    EXPECT_EQ(d->Tag(), b);
}

} // namespace
