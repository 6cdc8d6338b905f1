#include "cases/screens/eventedit.h"
#include "cases/screens/eventlist.h"

#include "hubfixtures.h"
#include "recordfixtures.h"

#include "cases/datatable.h"
#include "cases/records.h"
#include "common/prompt.h"
#include "db/table.h"

#include <QLineEdit>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <optional>

namespace {

using hubTest::DataFolder;

// The stored field of report id, read afresh; nullopt when the report is not live.
std::optional<QString> stored(const QString &folder, const QString &id, const QString &field)
{
    db::DataSession s;
    s.settings().deletedHidden = true;
    db::Table *t = cases::openDataTable(s, folder, QStringLiteral("events"));
    for (bool more = t && t->goTop(); more && !t->eof(); more = t->skip())
        if (cases::fieldText(*t, QStringLiteral("id")) == id)
            return cases::fieldText(*t, field);
    return std::nullopt;
}

struct EditWorld
{
    DataFolder folder;
    EditWorld()
    {
        db::Table &t = folder.table(QStringLiteral("events"));
        EXPECT_GT(casesTest::addRow(t, {{"id", db::Value(QStringLiteral("E1"))},
                                        {"cust_id", db::Value(QStringLiteral("C1"))},
                                        {"fill_date", db::Value(QDate(2025, 3, 1))},
                                        {"place", db::Value(QStringLiteral("一廠"))},
                                        {"time", db::Value(QStringLiteral("0830"))}}),
                  0);
    }
};

TEST(EventEdit, TypedTimesStoredInTheirTwoForms)
{
    EditWorld w;
    cases::event_edit edit(w.folder.path());
    edit.setProperty("event_id", QStringLiteral("E1"));
    ASSERT_TRUE(edit.openReport().ok());
    EXPECT_EQ(edit.timeBox()->text(), QStringLiteral("08:30"));
    EXPECT_EQ(edit.timeBox()->inputMask(), QStringLiteral("99:99"));
    edit.timeBox()->setText(QStringLiteral("1435"));
    edit.repairTimeBox()->setText(QStringLiteral("0905"));
    edit.storeTimes();
    EXPECT_TRUE(edit.FileSave());
    EXPECT_EQ(edit.Tag(), QStringLiteral("E1"));
    EXPECT_EQ(stored(w.folder.path(), "E1", "time"), QStringLiteral("1435"));
    EXPECT_EQ(stored(w.folder.path(), "E1", "rp_time"), QStringLiteral("09:05"));
}

TEST(EventEdit, NewReportSavedWithItsCustomer)
{
    EditWorld w;
    cases::event_edit edit(w.folder.path());
    ASSERT_TRUE(edit.openReport(QStringLiteral("C7")).ok());
    ASSERT_TRUE(edit.isNewReport());
    EXPECT_TRUE(edit.updated());
    const QString id = edit.eventId();
    ASSERT_FALSE(id.isEmpty());
    EXPECT_TRUE(edit.FileSave());
    EXPECT_EQ(edit.Tag(), id);
    EXPECT_EQ(stored(w.folder.path(), id, "cust_id"), QStringLiteral("C7"));
}

TEST(EventEdit, RevertOfANewReportDropsItsRow)
{
    EditWorld w;
    cases::event_edit edit(w.folder.path());
    ASSERT_TRUE(edit.openReport(QStringLiteral("C1")).ok());
    const QString id = edit.eventId();
    edit.FileRevert();
    EXPECT_EQ(stored(w.folder.path(), id, "id"), std::nullopt);
    EXPECT_EQ(stored(w.folder.path(), "E1", "id"), QStringLiteral("E1"));
}

TEST(EventEdit, RevertKeepsTheStoredRow)
{
    EditWorld w;
    cases::event_edit edit(w.folder.path());
    edit.setProperty("event_id", QStringLiteral("E1"));
    ASSERT_TRUE(edit.openReport().ok());
    edit.timeBox()->setText(QStringLiteral("2359"));
    edit.storeTimes();
    edit.FileRevert();
    EXPECT_EQ(stored(w.folder.path(), "E1", "time"), QStringLiteral("0830"));
    EXPECT_EQ(edit.timeBox()->text(), QStringLiteral("08:30"));
}

struct ConflictCase
{
    const char *name;
    common::Answer answer;
    bool saved;
    const char *time;
};

class EventEditConflict : public ::testing::TestWithParam<ConflictCase> {};

TEST_P(EventEditConflict, AsksBeforeOverwritingAnotherUsersChange)
{
    const ConflictCase &c = GetParam();
    EditWorld w;
    cases::event_edit edit(w.folder.path());
    edit.setProperty("event_id", QStringLiteral("E1"));
    ASSERT_TRUE(edit.openReport().ok());
    edit.timeBox()->setText(QStringLiteral("1200"));
    edit.storeTimes();
    {
        db::DataSession other;
        db::Table *t = cases::openDataTable(other, w.folder.path(), QStringLiteral("events"));
        ASSERT_NE(t, nullptr);
        ASSERT_TRUE(t->goTop());
        ASSERT_TRUE(t->setValue(QStringLiteral("time"), db::Value(QStringLiteral("0101"))));
    }
    common::ScriptedPrompter prompter({c.answer});
    EXPECT_EQ(edit.FileSave(), c.saved);
    ASSERT_EQ(prompter.prompts().size(), 1);
    EXPECT_EQ(prompter.texts().at(0), QStringLiteral("此電氣事故報告已被其他使用者修改, 是否仍要存檔覆蓋?"));
    EXPECT_EQ(stored(w.folder.path(), "E1", "time"), QString::fromLatin1(c.time));
}

INSTANTIATE_TEST_SUITE_P(Answers, EventEditConflict,
                         ::testing::Values(ConflictCase{"Overwrite", common::Answer::Ok, true, "1200"},
                                           ConflictCase{"Keep", common::Answer::Cancel, false, "0101"}),
                         [](const auto &info) { return std::string(info.param.name); });

struct DeleteCase
{
    const char *name;
    bool fresh;
    QList<common::Answer> answers;
    bool livesAfter;
    int prompts;
};

class EventEditDelete : public ::testing::TestWithParam<DeleteCase> {};

TEST_P(EventEditDelete, GoesThroughTheList)
{
    const DeleteCase &c = GetParam();
    EditWorld w;
    cases::eventlist list(w.folder.path());
    list.openList(QStringLiteral("C1"), QStringLiteral("甲"), QDate(2025, 3, 10));
    ASSERT_EQ(list.selectedId(), QStringLiteral("E1"));
    cases::event_edit edit(w.folder.path());
    edit.mainform = &list;
    if (!c.fresh)
        edit.setProperty("event_id", QStringLiteral("E1"));
    ASSERT_TRUE(edit.openReport().ok());
    const QString id = edit.eventId();
    edit.timeBox()->setText(QStringLiteral("1200"));
    edit.storeTimes();
    common::ScriptedPrompter prompter(c.answers);
    edit.DeleteData();
    EXPECT_EQ(prompter.prompts().size(), c.prompts);
    EXPECT_EQ(stored(w.folder.path(), id, "id").has_value(), c.livesAfter);
    EXPECT_EQ(stored(w.folder.path(), "E1", "id").has_value(), c.fresh || c.livesAfter);
    EXPECT_EQ(list.list()->topLevelItemCount(), c.fresh || c.livesAfter ? 1 : 0);
    if (!c.fresh && c.livesAfter) {
        ASSERT_NE(edit.eventsTable(), nullptr);   // still open on its row
        EXPECT_EQ(cases::fieldText(*edit.eventsTable(), QStringLiteral("id")), QStringLiteral("E1"));
        EXPECT_EQ(cases::fieldText(*edit.eventsTable(), QStringLiteral("time")), QStringLiteral("1200"));
        EXPECT_TRUE(edit.updated());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Paths, EventEditDelete,
    ::testing::Values(DeleteCase{"NewReportDroppedWithoutQuestion", true, {}, false, 0},
                      DeleteCase{"SavedReportCancelled", false, {common::Answer::Cancel}, true, 1},
                      DeleteCase{"SavedReportDeleted", false, {common::Answer::Ok}, false, 1}),
    [](const auto &info) { return std::string(info.param.name); });

struct QuestionCase
{
    const char *name;
    common::Answer answer;
    bool closes;
    const char *time;   // stored afterwards
};

class EventEditSaveQuestion : public ::testing::TestWithParam<QuestionCase> {};

TEST_P(EventEditSaveQuestion, ClosingAChangedEditorAsks)
{
    const QuestionCase &c = GetParam();
    EditWorld w;
    cases::event_edit edit(w.folder.path());
    edit.setProperty("event_id", QStringLiteral("E1"));
    ASSERT_TRUE(edit.openReport().ok());
    edit.timeBox()->setText(QStringLiteral("1200"));
    edit.storeTimes();
    common::ScriptedPrompter prompter({c.answer});
    EXPECT_EQ(edit.queryClose(), c.closes);
    EXPECT_EQ(prompter.texts(), QStringList{QStringLiteral("是否存檔")});
    EXPECT_EQ(stored(w.folder.path(), "E1", "time"), QString::fromLatin1(c.time));
}

INSTANTIATE_TEST_SUITE_P(Answers, EventEditSaveQuestion,
                         ::testing::Values(QuestionCase{"Yes", common::Answer::Yes, true, "1200"},
                                           QuestionCase{"No", common::Answer::No, true, "0830"}),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
