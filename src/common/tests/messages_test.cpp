#include "common/messages.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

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

TEST(Messages, BoxesAndTheirAnswers)
{
    struct Case
    {
        MessageKind kind;
        const char *how;
        std::function<void(QMessageBox &)> close;
        bool want;
    };
    const auto click = [](QMessageBox::StandardButton b) {
        return [b](QMessageBox &box) { box.button(b)->click(); };
    };
    const auto key = [](int k) {
        return [k](QMessageBox &box) {
            QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier);
            QCoreApplication::sendEvent(&box, &press);
        };
    };
    const Case cases[] = {
        {MessageKind::Question, "OK", click(QMessageBox::Ok), true},
        {MessageKind::Question, "Cancel", click(QMessageBox::Cancel), false},
        {MessageKind::Question, "Esc", key(Qt::Key_Escape), false},
        {MessageKind::Question, "closed", [](QMessageBox &box) { box.close(); }, false},
        {MessageKind::Information, "OK", click(QMessageBox::Ok), true},
        {MessageKind::Information, "Esc", key(Qt::Key_Escape), true},
    };
    for (const Case &c : cases) {
        const auto box = createMessageBox({c.kind, QStringLiteral("訊息"), QString()});
        const bool question = c.kind == MessageKind::Question;
        EXPECT_EQ(box->icon(), question ? QMessageBox::Question : QMessageBox::Information);
        EXPECT_EQ(box->standardButtons(),
                  question ? QMessageBox::Ok | QMessageBox::Cancel : QMessageBox::StandardButtons(QMessageBox::Ok));
        EXPECT_EQ(box->defaultButton(), box->button(QMessageBox::Ok));
        EXPECT_TRUE(box->windowTitle().isEmpty());
        EXPECT_EQ(box->text(), QStringLiteral("訊息"));
        box->open();
        c.close(*box);
        EXPECT_EQ(messageBoxAnswer(*box), c.want) << c.how;
    }
}

TEST(ScriptedMessageSink, OneEndedOutOfOrderLeavesNoDanglingSink)
{
    common::MessageSink *before = &common::messageSink();
    {
        auto first = std::make_unique<common::ScriptedMessageSink>();
        auto second = std::make_unique<common::ScriptedMessageSink>(QList<bool>{true});
        first.reset();                                  // ended while the second is installed
        EXPECT_EQ(&common::messageSink(), second.get());
        EXPECT_TRUE(common::Confirm(QStringLiteral("?")));
        second.reset();
    }
    EXPECT_EQ(&common::messageSink(), before);
}
