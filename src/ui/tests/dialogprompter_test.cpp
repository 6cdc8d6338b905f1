#include "ui/dialogprompter.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>

#include <gtest/gtest.h>

#include <functional>

using common::Answer;
using common::PromptKind;

TEST(DialogPrompter, BoxesAndTheirAnswers)
{
    struct Case
    {
        PromptKind kind;
        const char *how;
        std::function<void(QMessageBox &)> close;
        Answer want;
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
        {PromptKind::Question, "OK", click(QMessageBox::Ok), Answer::Ok},
        {PromptKind::Question, "Cancel", click(QMessageBox::Cancel), Answer::Cancel},
        {PromptKind::Question, "Esc", key(Qt::Key_Escape), Answer::Cancel},
        {PromptKind::Question, "closed", [](QMessageBox &box) { box.close(); }, Answer::Cancel},
        {PromptKind::Information, "OK", click(QMessageBox::Ok), Answer::Ok},
        {PromptKind::Information, "Esc", key(Qt::Key_Escape), Answer::Ok},
        {PromptKind::YesNoCancel, "Yes", click(QMessageBox::Yes), Answer::Yes},
        {PromptKind::YesNoCancel, "No", click(QMessageBox::No), Answer::No},
        {PromptKind::YesNoCancel, "Esc", key(Qt::Key_Escape), Answer::Cancel},
    };
    for (const Case &c : cases) {
        const auto box = ui::createMessageBox({c.kind, QStringLiteral("訊息"), QString()});
        switch (c.kind) {
        case PromptKind::Question:
            EXPECT_EQ(box->icon(), QMessageBox::Question);
            EXPECT_EQ(box->standardButtons(), QMessageBox::Ok | QMessageBox::Cancel);
            EXPECT_EQ(box->defaultButton(), box->button(QMessageBox::Ok));
            break;
        case PromptKind::YesNoCancel:
            EXPECT_EQ(box->standardButtons(), QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
            EXPECT_EQ(box->defaultButton(), box->button(QMessageBox::Yes));
            break;
        default:
            EXPECT_EQ(box->icon(), QMessageBox::Information);
            EXPECT_EQ(box->standardButtons(), QMessageBox::StandardButtons(QMessageBox::Ok));
        }
        EXPECT_TRUE(box->windowTitle().isEmpty());
        EXPECT_EQ(box->text(), QStringLiteral("訊息"));
        box->open();
        c.close(*box);
        EXPECT_EQ(ui::messageBoxAnswer(*box, c.kind), c.want) << c.how;
    }
}

TEST(DialogPrompter, CaptionsNameTheButtonsAndKeepTheirAnswers)
{
    const auto box = ui::createMessageBox({PromptKind::YesNoCancel, QStringLiteral("問題"), QString(),
                                           {QStringLiteral("覆蓋"), QStringLiteral("合併"), QStringLiteral("取消")}});
    EXPECT_EQ(box->button(QMessageBox::Yes)->text(), QStringLiteral("覆蓋"));
    EXPECT_EQ(box->button(QMessageBox::No)->text(), QStringLiteral("合併"));
    EXPECT_EQ(box->button(QMessageBox::Cancel)->text(), QStringLiteral("取消"));
    box->open();
    box->button(QMessageBox::No)->click();
    EXPECT_EQ(ui::messageBoxAnswer(*box, PromptKind::YesNoCancel), Answer::No);
}
