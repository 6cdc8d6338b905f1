#include "common/screens/contractreminders.h"

#include "common/cycles.h"
#include "common/prompt.h"
#include "../../tests/datafixture.h"

#include <QCoreApplication>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>

#include <gtest/gtest.h>

using namespace common;
using namespace commonTest;

namespace {

QString u(const char *s) { return QString::fromUtf8(s); }

const QDate kToday(2024, 6, 15);

class ReminderWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(data.table("customer", {{{"cust_id", "K1"}, {"cust_no", "A001"}, {"customer", u("一號")}}}));
        ASSERT_TRUE(data.table("contract", {
            {{"cust_id", "K1"}, {"date_b", QDate(2023, 7, 1)}, {"date_e", QDate(2024, 6, 30)}, {"alarm_days", 30}, {"kind", 1}},
            {{"cust_id", "K1"}, {"date_b", QDate(2024, 7, 1)}, {"date_e", QDate(2025, 6, 30)}, {"alarm_days", 30},
             {"kind", 1}, {"date_send", QDate(2024, 6, 1)}},
        }));
        area.resize(800, 600);
        area.show();
    }

    QString file() const { return reminderFilePath(folder.path()); }

    DataFolder data;
    QTemporaryDir folder;
    QMdiArea area;
    db::DataSession s;
    ScriptedPrompter prompts;
};

} // namespace

TEST_F(ReminderWindow, ShowsEachReminderOnItsOwnLineWithoutWaiting)
{
    QMdiSubWindow *w = showContractReminders(&area, s, folder.path(), kToday, true);
    ASSERT_TRUE(w);
    EXPECT_FALSE(w->isModal());
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(area.subWindowList().size(), 1);
    auto *view = w->findChild<QPlainTextEdit *>();
    ASSERT_TRUE(view);
    EXPECT_TRUE(view->isReadOnly());
    const QStringList lines = view->toPlainText().split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines.at(0), u("請注意下列合約提示()："));
    EXPECT_TRUE(lines.at(1).startsWith(u("客戶編號:A001"))) << lines.at(1).toStdString();
    EXPECT_TRUE(lines.at(1).endsWith(u("未製作")));
    EXPECT_TRUE(lines.at(2).endsWith(u("未收回")));
    EXPECT_TRUE(QFileInfo::exists(file()));
    EXPECT_TRUE(prompts.prompts().isEmpty());

    w->close();   // the user closes it
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(area.subWindowList().isEmpty());
}

TEST_F(ReminderWindow, WithoutTheRightNothingHappens)
{
    QFile old(file());
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.close();
    EXPECT_EQ(showContractReminders(&area, s, folder.path(), kToday, false), nullptr);
    EXPECT_TRUE(area.subWindowList().isEmpty());
    EXPECT_TRUE(QFileInfo::exists(file()));   // not even the old file is touched
    EXPECT_TRUE(prompts.prompts().isEmpty());
}

TEST_F(ReminderWindow, NothingToRemindShowsNothingAndRemovesTheOldFile)
{
    QFile old(file());
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.close();
    EXPECT_EQ(showContractReminders(&area, s, folder.path(), QDate(2030, 1, 1), true), nullptr);
    EXPECT_TRUE(area.subWindowList().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(file()));
    EXPECT_TRUE(prompts.prompts().isEmpty());
}

TEST_F(ReminderWindow, AnUnwritableFileIsSaidOnceAndTheWindowStillShows)
{
    const QString missing = QDir(folder.path()).filePath("missing");
    QMdiSubWindow *w = showContractReminders(&area, s, missing, kToday, true);
    ASSERT_TRUE(w);
    ASSERT_EQ(prompts.prompts().size(), 1);
    EXPECT_NE(prompts.prompts().first().text.indexOf(u("無法寫入")), -1);
    EXPECT_NE(w->findChild<QPlainTextEdit *>()->toPlainText().indexOf(u("客戶編號:A001")), -1);
}
