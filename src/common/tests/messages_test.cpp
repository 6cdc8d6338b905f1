#include "common/messages.h"

#include <gtest/gtest.h>

using namespace common;

TEST(Messages, ScriptedAnswersAndRecords)
{
    ScriptedMessageSink sink({true, false});
    EXPECT_TRUE(Confirm(QStringLiteral("確定刪除?")));
    EXPECT_FALSE(Confirm(QStringLiteral("覆蓋?")));
    EXPECT_FALSE(Confirm(QStringLiteral("無答案")));  // script used up: unanswered question
    EXPECT_TRUE(Alert(QStringLiteral("存檔完成!")));
    ASSERT_EQ(sink.requests().size(), 4);
    EXPECT_EQ(sink.texts(), QStringList({"確定刪除?", "覆蓋?", "無答案", "存檔完成!"}));
    EXPECT_EQ(sink.requests().at(0).kind, MessageKind::Question);
    EXPECT_EQ(sink.requests().at(3).kind, MessageKind::Information);
    for (const MessageRequest &r : sink.requests())
        EXPECT_TRUE(r.title.isEmpty());
}

TEST(Messages, SinkIsScoped)
{
    MessageSink *before = &messageSink();
    {
        ScriptedMessageSink outer;
        {
            ScriptedMessageSink inner({}, true);
            EXPECT_TRUE(Confirm(QStringLiteral("q")));
            EXPECT_EQ(inner.requests().size(), 1);
            EXPECT_TRUE(outer.requests().isEmpty());
        }
        EXPECT_FALSE(Confirm(QStringLiteral("q")));
        EXPECT_EQ(outer.requests().size(), 1);
    }
    EXPECT_EQ(&messageSink(), before);
}

TEST(Messages, DialogSinkNeverBlocksHeadless)
{
    // The tests run on the offscreen platform: the boxes are not shown and do not wait.
    DialogMessageSink dialogs;
    EXPECT_TRUE(dialogs.show({MessageKind::Information, QStringLiteral("x"), {}}));
    EXPECT_FALSE(dialogs.show({MessageKind::Question, QStringLiteral("y"), {}}));
}
