#include "common/messages.h"
#include "common/prompt.h"

#include <gtest/gtest.h>

#include <memory>

using namespace common;

TEST(Prompts, ScriptedAnswersAndRecords)
{
    ScriptedPrompter prompts({Answer::Ok, Answer::Cancel});
    EXPECT_TRUE(Confirm(QStringLiteral("確定刪除?")));
    EXPECT_FALSE(Confirm(QStringLiteral("覆蓋?")));
    EXPECT_FALSE(Confirm(QStringLiteral("無答案")));  // script used up: a question is cancelled
    EXPECT_TRUE(Alert(QStringLiteral("存檔完成!")));
    EXPECT_EQ(askSaveQuestion(QStringLiteral("客戶")), Answer::Cancel);
    EXPECT_EQ(prompts.texts(), QStringList({"確定刪除?", "覆蓋?", "無答案", "存檔完成!", "是否存檔"}));
    EXPECT_EQ(prompts.prompts().at(0).kind, PromptKind::Question);
    EXPECT_EQ(prompts.prompts().at(3).kind, PromptKind::Information);
    EXPECT_EQ(prompts.prompts().at(4).kind, PromptKind::YesNoCancel);
    EXPECT_EQ(prompts.titles(), QStringList({"", "", "", "", "客戶"}));
}

TEST(Prompts, SaveQuestionGivesOnlyYesNoOrCancel)
{
    ScriptedPrompter prompts({Answer::Yes, Answer::No, Answer::Ok});
    EXPECT_EQ(askSaveQuestion(), Answer::Yes);
    EXPECT_EQ(askSaveQuestion(), Answer::No);
    EXPECT_EQ(askSaveQuestion(), Answer::Cancel);  // an OK is no answer to it
}

TEST(Prompts, FileChoicesAreScriptedAndRecorded)
{
    ScriptedPrompter prompts;
    prompts.addChoice({QStringLiteral("/tmp/a")});
    prompts.addChoice({});
    EXPECT_EQ(chooseFolder(QStringLiteral("匯出到哪個目錄"), QStringLiteral("/start")), QStringLiteral("/tmp/a"));
    FileChoice c;
    c.caption = QStringLiteral("選取");
    EXPECT_TRUE(chooseFiles(c).isEmpty());
    EXPECT_TRUE(chooseFile(c).isEmpty());  // nothing scripted: cancelled
    ASSERT_EQ(prompts.choices().size(), 3);
    EXPECT_EQ(prompts.choices().at(0).mode, FileChoice::Mode::Folder);
    EXPECT_EQ(prompts.choices().at(0).start, QStringLiteral("/start"));
    EXPECT_EQ(prompts.choices().at(1).mode, FileChoice::Mode::OpenFiles);
}

TEST(Prompts, ScopedAndOutOfOrderEndLeavesNoDanglingPrompter)
{
    Prompter *before = &prompter();
    {
        ScriptedPrompter outer;
        {
            ScriptedPrompter inner({Answer::Ok});
            EXPECT_TRUE(Confirm(QStringLiteral("q")));
            EXPECT_EQ(inner.prompts().size(), 1);
            EXPECT_TRUE(outer.prompts().isEmpty());
        }
        EXPECT_FALSE(Confirm(QStringLiteral("q")));
        EXPECT_EQ(outer.prompts().size(), 1);
    }
    EXPECT_EQ(&prompter(), before);

    auto first = std::make_unique<ScriptedPrompter>();
    auto second = std::make_unique<ScriptedPrompter>(QList<Answer>{Answer::Ok});
    first.reset();  // ended while the second is installed
    EXPECT_EQ(&prompter(), second.get());
    EXPECT_TRUE(Confirm(QStringLiteral("?")));
    second.reset();
    EXPECT_EQ(&prompter(), before);
}

TEST(Prompts, WithoutAPrompterNothingWaitsAndQuestionsAreCancelled)
{
    ASSERT_EQ(setPrompter(nullptr), nullptr);
    EXPECT_TRUE(Alert(QStringLiteral("x")));
    EXPECT_FALSE(Confirm(QStringLiteral("y")));
    EXPECT_EQ(askSaveQuestion(), Answer::Cancel);
    EXPECT_TRUE(chooseFolder(QString(), QString()).isEmpty());
}
