#include "cases/screens/eventlist.h"

#include "hubfixtures.h"
#include "recordfixtures.h"

#include "cases/datatable.h"
#include "cases/records.h"
#include "common/prompt.h"
#include "db/table.h"
#include "ui/mireldatex.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

using hubTest::DataFolder;

// Customer C1 with three reports (one without a repair date) and C2 with one.
struct ListWorld
{
    DataFolder folder;
    ListWorld()
    {
        db::Table &t = folder.table(QStringLiteral("events"));
        add(t, "E1", "C1", QDate(2024, 12, 1), QDate(2025, 1, 5), QStringLiteral("變壓器"));
        add(t, "E2", "C1", QDate(2025, 4, 1), QDate(), QStringLiteral("電纜"));
        add(t, "E3", "C1", QDate(2025, 2, 1), QDate(2025, 3, 5), QStringLiteral("斷路器"));
        add(t, "E9", "C2", QDate(2025, 5, 1), QDate(), QStringLiteral("電纜"));
    }
    static void add(db::Table &t, const char *id, const char *cust, const QDate &fill, const QDate &rp,
                    const QString &equipment)
    {
        EXPECT_GT(casesTest::addRow(t, {{"id", db::Value(QString::fromLatin1(id))},
                                        {"cust_id", db::Value(QString::fromLatin1(cust))},
                                        {"fill_date", db::Value(fill)},
                                        {"rp_date", db::Value(rp)},
                                        {"equipment", db::Value(equipment)}}),
                  0);
    }
};

QStringList listed(const cases::eventlist &screen)
{
    QStringList ids;
    for (int i = 0; i < screen.list()->topLevelItemCount(); ++i)
        ids << screen.list()->topLevelItem(i)->data(0, Qt::UserRole).toString();
    return ids;
}

TEST(EventList, OpensWithCaptionDefaultFromAndLatestFirst)
{
    ListWorld w;
    cases::eventlist screen(w.folder.path());
    screen.openList(QStringLiteral("C1"), QStringLiteral("甲公司 "), QDate(2025, 2, 10));
    EXPECT_EQ(screen.windowTitle(), QStringLiteral("電氣事故報告 [甲公司]"));
    EXPECT_EQ(screen.fromBox()->value(), QDate(2024, 1, 1));
    EXPECT_FALSE(screen.toBox()->value().isValid());
    EXPECT_EQ(listed(screen), (QStringList{"E2", "E3", "E1"}));
    EXPECT_EQ(screen.selectedId(), QStringLiteral("E2"));
    EXPECT_TRUE(screen.editButton()->isEnabled());
    EXPECT_EQ(screen.list()->topLevelItem(0)->text(0), QStringLiteral("114/04/01"));
    EXPECT_EQ(screen.toolbarcontrolstring, QStringLiteral("DP"));
}

TEST(EventList, FilterBarRefillsTheList)
{
    ListWorld w;
    cases::eventlist screen(w.folder.path());
    screen.openList(QStringLiteral("C1"), QStringLiteral("甲"), QDate(2025, 3, 10));
    EXPECT_EQ(listed(screen), (QStringList{"E2", "E3"}));          // since 2025-01-01
    screen.dateChoice()->setCurrentIndex(2);                        // planned repair date
    EXPECT_EQ(listed(screen), (QStringList{"E3", "E1"}));          // E2 has none
    screen.searchBox()->setText(QStringLiteral("斷路"));
    EXPECT_EQ(listed(screen), (QStringList{"E3"}));
    screen.searchBox()->clear();
    screen.toBox()->setValue(QDate(2024, 12, 31));                  // before "自": "自" empties
    screen.toChanged();
    EXPECT_FALSE(screen.fromBox()->value().isValid());
    EXPECT_EQ(listed(screen), (QStringList{}));
    screen.fromBox()->setValue(QDate(2025, 6, 1));                  // after "至": "至" empties
    screen.fromChanged();
    EXPECT_FALSE(screen.toBox()->value().isValid());
}

TEST(EventList, HeadingClickSortsAscendingThenReverses)
{
    ListWorld w;
    cases::eventlist screen(w.folder.path());
    screen.openList(QStringLiteral("C1"), QStringLiteral("甲"), QDate(2025, 1, 10));
    emit screen.list()->header()->sectionClicked(2);
    EXPECT_EQ(listed(screen), (QStringList{"E3", "E1", "E2"}));    // by equipment text
    emit screen.list()->header()->sectionClicked(2);
    EXPECT_EQ(listed(screen), (QStringList{"E2", "E1", "E3"}));
}

TEST(EventList, NewReportFirstAndEditRefreshesItsRow)
{
    ListWorld w;
    cases::eventlist screen(w.folder.path());
    screen.openList(QStringLiteral("C1"), QStringLiteral("甲"), QDate(2025, 1, 10));
    screen.editorOpener = [&](const QString &id) -> QString {
        db::Table &t = w.folder.table(QStringLiteral("events"));
        if (id.isEmpty()) {
            ListWorld::add(t, "E5", "C1", QDate(2020, 1, 1), QDate(), QStringLiteral("新"));
            return QStringLiteral("E5");
        }
        for (bool more = t.goTop(); more && !t.eof(); more = t.skip()) {
            if (cases::fieldText(t, QStringLiteral("id")) == id) {
                EXPECT_TRUE(t.setValue(QStringLiteral("fill_date"), db::Value(QDate(2025, 9, 9))));
            }
        }
        return id;
    };
    screen.addReport();
    EXPECT_EQ(listed(screen).value(0), QStringLiteral("E5"));
    EXPECT_EQ(screen.selectedId(), QStringLiteral("E5"));
    screen.list()->setCurrentItem(screen.list()->topLevelItem(3));
    ASSERT_EQ(screen.selectedId(), QStringLiteral("E1"));
    screen.editReport();
    EXPECT_EQ(screen.list()->topLevelItem(3)->text(0), QStringLiteral("114/09/09"));
}

TEST(EventList, EditorCancelledChangesNothing)
{
    ListWorld w;
    cases::eventlist screen(w.folder.path());
    screen.openList(QStringLiteral("C1"), QStringLiteral("甲"), QDate(2025, 1, 10));
    screen.editorOpener = [](const QString &) { return QString(); };
    screen.addReport();
    EXPECT_EQ(listed(screen), (QStringList{"E2", "E3", "E1"}));
}

struct DeleteCase
{
    const char *name;
    bool select;
    QList<common::Answer> answers;
    bool held;
    QStringList after;
    QString lastPrompt;
};

class EventListDelete : public ::testing::TestWithParam<DeleteCase> {};

TEST_P(EventListDelete, FollowsTheAnswers)
{
    const DeleteCase &c = GetParam();
    ListWorld w;
    cases::eventlist screen(w.folder.path());
    screen.openList(QStringLiteral("C1"), QStringLiteral("甲"), QDate(2025, 1, 10));
    if (!c.select)
        screen.list()->clearSelection();
    db::DataSession other;
    db::Table *t = cases::openDataTable(other, w.folder.path(), QStringLiteral("events"));
    ASSERT_NE(t, nullptr);
    int held = 0;
    if (c.held) {
        for (bool more = t->goTop(); more && !t->eof(); more = t->skip())
            if (cases::fieldText(*t, QStringLiteral("id")) == QStringLiteral("E2"))
                held = t->recno();
        ASSERT_TRUE(t->store().lockRecord(held));
    }
    common::ScriptedPrompter prompter(c.answers);
    screen.DeleteData();
    if (held)
        t->store().unlockRecord(held);
    EXPECT_EQ(listed(screen), c.after);
    ASSERT_FALSE(prompter.prompts().isEmpty());
    EXPECT_EQ(prompter.texts().last(), c.lastPrompt);
    screen.fillList();
    EXPECT_EQ(listed(screen), c.after);   // the table agrees with the list
}

INSTANTIATE_TEST_SUITE_P(
    Paths, EventListDelete,
    ::testing::Values(
        DeleteCase{"NothingSelected", false, {}, false, {"E2", "E3", "E1"},
                   QStringLiteral("請先選取要刪除的電氣事故報告")},
        DeleteCase{"Cancelled", true, {common::Answer::Cancel}, false, {"E2", "E3", "E1"},
                   QStringLiteral("是否確定要刪除此筆電氣事故報告?")},
        DeleteCase{"Deleted", true, {common::Answer::Ok}, false, {"E3", "E1"},
                   QStringLiteral("是否確定要刪除此筆電氣事故報告?")},
        DeleteCase{"HeldRowStays", true, {common::Answer::Ok}, true, {"E2", "E3", "E1"},
                   QStringLiteral("無法刪除，請稍後再試!")}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
