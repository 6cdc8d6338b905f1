#include "ui/mireltextbox.h"

#include "common/messages.h"
#include "controlform.h"

namespace {

using ui::Mireltextbox;
using ui::Mireltextbox_gdib;

class MireltextboxTest : public ControlForm
{};

TEST_F(MireltextboxTest, WritesTheFieldWhenLeftAndShowsItWhenTheRowChanges)
{
    struct Case
    {
        const char *source;
        const char *shownRow1;
        const char *shownRow2;
        const char *typed;
        db::Value stored;
    } const cases[] = {
        {"T.NAME", "abc", "變壓器", "xyz", db::Value("xyz       ")},
        {"T.AMT", "12.50", "3.00", "45.25", db::Value(45.25)},
        {"QTY", "7", "120", "99", db::Value(99.0)},
        {"t.t_date", "2024/05/03", "", "2023/12/31", db::Value(QDate(2023, 12, 31))},
    };
    std::vector<Mireltextbox *> boxes;
    for (const Case &c : cases) {
        auto *b = add<Mireltextbox>(c.source);
        b->setControlSource(QString::fromLatin1(c.source));
        boxes.push_back(b);
    }
    show();
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].source);
        ASSERT_TRUE(t->goTop());
        ui::refreshControls(form.get());
        EXPECT_EQ(boxes[i]->text(), QString::fromUtf8(cases[i].shownRow1));
        ASSERT_TRUE(t->skip());
        ui::refreshControls(form.get());
        EXPECT_EQ(boxes[i]->text(), QString::fromUtf8(cases[i].shownRow2));
        ASSERT_TRUE(t->goTop());
        ui::refreshControls(form.get());
        form->setUpdated(false);
        first->setFocus();
        focus(boxes[i]);
        ASSERT_EQ(focused(), boxes[i]);
        EXPECT_EQ(boxes[i]->selectedText(), boxes[i]->text()) << "entering selects the whole text";
        QTest::keyClicks(boxes[i], QString::fromLatin1(cases[i].typed));
        leave(boxes[i]);
        EXPECT_EQ(t->value(boxes[i]->binding().fieldPart()), cases[i].stored);
        EXPECT_TRUE(form->updated());
        EXPECT_EQ(boxes[i]->oldvalue, boxes[i]->value());
    }
}

TEST_F(MireltextboxTest, TrailingBlanksAreNoChangeAndARefusedValueKeepsTheFocusOnce)
{
    auto *b = add<Mireltextbox>("name");
    b->setControlSource(QStringLiteral("T.NAME"));
    int calls = 0;
    bool answer = false;
    b->onUservalid = [&] { ++calls; return answer; };
    show();
    ui::refreshControls(form.get());
    focus(b);
    b->end(false);
    QTest::keyClick(b, Qt::Key_Space);
    leave(b);
    EXPECT_EQ(calls, 0);
    EXPECT_FALSE(form->updated());
    EXPECT_NE(focused(), b);

    focus(b);
    QTest::keyClicks(b, QStringLiteral("new"));
    leave(b);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(focused(), b) << "a refused value keeps the focus";
    EXPECT_TRUE(form->updated()) << "the screen is marked whatever the hook answered";
    leave(b);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(focused(), last) << "leaving again without a change is accepted";
    EXPECT_EQ(field("NAME"), db::Value("new       "));
}

TEST_F(MireltextboxTest, EnterMovesOnAsTab)
{
    auto *a = add<Mireltextbox>("a");
    auto *b = add<Mireltextbox>("b");
    show();
    focus(a);
    QTest::keyClick(a, Qt::Key_Return);
    EXPECT_EQ(focused(), b);
    QTest::keyClick(b, Qt::Key_Enter);
    EXPECT_EQ(focused(), last);
}

TEST_F(MireltextboxTest, SiblingsNamedInRefreshnamesAreRefreshedAfterAChange)
{
    auto *a = add<Mireltextbox>("a");
    auto *shown = add<Mireltextbox>("shown");
    a->setControlSource(QStringLiteral("T.AMT"));
    shown->setControlSource(QStringLiteral("T.QTY"));
    a->refreshnames = QStringLiteral(" nothing , SHOWN ");
    a->onUservalid = [&] { EXPECT_TRUE(t->setValue(QStringLiteral("QTY"), db::Value(a->value().toDouble() * 2))) << qPrintable(t->lastError()); return true; };
    show();
    ui::refreshControls(form.get());
    focus(a);
    QTest::keyClicks(a, QStringLiteral("21"));
    leave(a);
    EXPECT_EQ(shown->text(), QStringLiteral("42"));
}

struct NumericCase
{
    const char *name;
    double start;       // AMT, N(8,2)
    int caret;          // -1: whole text selected as on entry
    const char *keys;
    const char *shown;
    bool full;
};

// Test lists show the case by its name.
void PrintTo(const NumericCase &c, std::ostream *os)
{
    *os << c.name;
}

class MireltextboxNumericAidTest : public ControlForm, public ::testing::WithParamInterface<NumericCase>
{};

TEST_P(MireltextboxNumericAidTest, TypingIntoANumericBox)
{
    const NumericCase c = GetParam();
    ASSERT_TRUE(t->setValue(QStringLiteral("AMT"), db::Value(c.start)));
    auto *b = add<Mireltextbox>("amt");
    b->setControlSource(QStringLiteral("T.AMT"));
    show();
    ui::refreshControls(form.get());
    focus(b);
    EXPECT_EQ(b->maxLength(), 8) << "the field's width";
    if (c.caret >= 0)
        b->setCursorPosition(c.caret);
    for (const char *k = c.keys; *k; ++k) {
        if (*k == 'E')
            QTest::keyClick(b, Qt::Key_End);
        else if (*k == 'L')
            QTest::keyClick(b, Qt::Key_Left);
        else
            QTest::keyClick(b, *k);
    }
    EXPECT_EQ(b->text(), QString::fromLatin1(c.shown));
    EXPECT_EQ(b->input_full, c.full);
}

INSTANTIATE_TEST_SUITE_P(
    NumericKeys, MireltextboxNumericAidTest,
    ::testing::Values(
        NumericCase{"ReplaceLast", 12345.67, 7, "8", "12345.68", true},
        NumericCase{"FullIgnoresDigits", 12345.67, 7, "89.", "12345.68", true},
        NumericCase{"EndKeepsFull", 12345.67, 7, "8E9", "12345.68", true},
        NumericCase{"OtherKeyEndsFull", 12345.67, 7, "8L", "12345.68", false},
        NumericCase{"OtherKeyThenTypeAgain", 12345.67, 7, "8L9", "12345.69", true},
        NumericCase{"PointClearsDecimals", 12.5, 0, ".3", "12.3", false},
        NumericCase{"SelectionReplacedByDigits", 12.5, -1, "7.25", "7.25", false},
        NumericCase{"DecimalsClearedBehindThePoint", 12345.67, 3, ".9", "12345.9", false}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(MireltextboxTest, AWholeNumberFieldRefusesThePoint)
{
    auto *b = add<Mireltextbox>("qty");
    b->setControlSource(QStringLiteral("T.QTY"));
    show();
    ui::refreshControls(form.get());
    focus(b);
    b->end(false);
    QTest::keyClick(b, '.');
    EXPECT_EQ(b->text(), QStringLiteral("7"));
    EXPECT_TRUE(b->input_full);
    QTest::keyClick(b, '5');
    EXPECT_EQ(b->text(), QStringLiteral("7"));
    QTest::keyClick(b, Qt::Key_Backspace);
    QTest::keyClicks(b, QStringLiteral("12"));
    EXPECT_EQ(b->text(), QStringLiteral("12"));
    EXPECT_FALSE(b->input_full);
}

TEST_F(MireltextboxTest, TextIsHeldToTheFieldsBig5WidthAndRefusedWhenBig5CannotHoldIt)
{
    auto *b = add<Mireltextbox>("name");
    b->setControlSource(QStringLiteral("T.NAME")); // C(10)
    show();
    ui::refreshControls(form.get());
    common::ScriptedPrompter sink;
    focus(b);
    // Four Chinese characters take 8 bytes; a fifth would need 10 + ... = 10, a sixth is refused.
    typeText(b, QString::fromUtf8("\xe8\xae\x8a\xe5\xa3\x93\xe5\x99\xa8\xe7\x94\xa8" // 變壓器用
                                          "A"
                                          "\xe9\x9b\xbb")); // 電: 2 bytes, would make 11
    EXPECT_EQ(b->text(), QString::fromUtf8("\xe8\xae\x8a\xe5\xa3\x93\xe5\x99\xa8\xe7\x94\xa8" "A"));
    EXPECT_TRUE(sink.prompts().isEmpty()) << "a text too long is simply not typed";
    QTest::keyClick(b, Qt::Key_Backspace);
    typeText(b, QString::fromUtf8("\xf0\x9f\x98\x80")); // U+1F600: no Big5 form
    EXPECT_EQ(b->text(), QString::fromUtf8("\xe8\xae\x8a\xe5\xa3\x93\xe5\x99\xa8\xe7\x94\xa8"));
    ASSERT_EQ(sink.prompts().size(), 1);
    EXPECT_EQ(sink.texts().first(), ui::big5RefusalMessage(QString::fromUtf8("\xf0\x9f\x98\x80")));
    leave(b);
    EXPECT_EQ(t->rawField(t->fieldIndex(QStringLiteral("NAME"))),
              QByteArray("\xc5\xdc\xc0\xa3\xbe\xb9\xa5\xce  "));
}

} // namespace
