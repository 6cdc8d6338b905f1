#include "ui/mirelcheckbox.h"
#include "ui/mirelcombobox.h"
#include "ui/mirelcommand.h"
#include "ui/mireleditbox.h"
#include "ui/mireltextbox.h"

#include "common/messages.h"
#include "controlform.h"

#include <QLineEdit>

namespace {

class PlainControlsTest : public ControlForm
{};

TEST_F(PlainControlsTest, WriteTheirFieldWhenLeftWithoutMarkingTheScreen)
{
    auto *text = add<ui::b_textbox>("text");
    auto *combo = add<ui::b_combobox>("combo");
    auto *spin = add<ui::b_spinner>("spin");
    auto *edit = add<ui::b_editbox>("edit");
    auto *check = add<ui::b_checkbox>("check");
    combo->setEditable(true);
    text->setControlSource(QStringLiteral("T.NAME"));
    combo->setControlSource(QStringLiteral("T.GRADE"));
    spin->setControlSource(QStringLiteral("T.QTY"));
    edit->setControlSource(QStringLiteral("T.NOTE"));
    check->setControlSource(QStringLiteral("T.OK"));
    show();
    ui::refreshControls(form.get());
    EXPECT_EQ(text->text(), QStringLiteral("abc"));
    EXPECT_EQ(combo->currentText(), QStringLiteral("G"));
    EXPECT_EQ(spin->value(), 7);
    EXPECT_EQ(edit->text(), QStringLiteral("note one"));
    EXPECT_FALSE(check->isChecked());

    focus(text);
    QTest::keyClicks(text, QStringLiteral("t1"));
    QTest::keyClick(text, Qt::Key_Return);
    EXPECT_EQ(focused(), combo);
    combo->lineEdit()->selectAll();
    QTest::keyClicks(combo, QStringLiteral("B"));
    QTest::keyClick(combo, Qt::Key_Return);
    EXPECT_EQ(focused(), spin);
    spin->setValue(42);
    QTest::keyClick(spin, Qt::Key_Return);
    EXPECT_EQ(focused(), edit);
    edit->moveCursor(QTextCursor::End);
    QTest::keyClicks(edit, QStringLiteral("!"));
    leave(edit);
    check->click();

    EXPECT_EQ(field("NAME"), db::Value("t1        "));
    EXPECT_EQ(field("GRADE"), db::Value("B"));
    EXPECT_EQ(field("QTY").toDouble(), 42);
    EXPECT_EQ(field("NOTE"), db::Value("note one!"));
    EXPECT_EQ(field("OK"), db::Value(true));
    EXPECT_FALSE(form->updated());
}

TEST_F(PlainControlsTest, BoundComboIsHeldToTheFieldsBig5Width)
{
    auto *combo = add<ui::Mirelcombobox>("combo");
    combo->setEditable(true);
    combo->setControlSource(QStringLiteral("T.NAME")); // C(10)
    show();
    ui::refreshControls(form.get());
    common::ScriptedPrompter sink;
    focus(combo);
    combo->lineEdit()->selectAll();
    typeText(combo, QString::fromUtf8("一二三四五六"));
    EXPECT_EQ(combo->shownText(), QString::fromUtf8("一二三四五"));
    EXPECT_TRUE(sink.prompts().isEmpty()) << "a text too long is simply not typed";
    QTest::keyClick(combo, Qt::Key_Backspace);
    typeText(combo, QString::fromUtf8("\xf0\x9f\x98\x80"));
    EXPECT_EQ(sink.texts(), QStringList{ui::big5RefusalMessage(QString::fromUtf8("\xf0\x9f\x98\x80"))});
    leave(combo);
    EXPECT_EQ(t->rawField(t->fieldIndex(QStringLiteral("NAME"))), QByteArray("\xa4\x40\xa4\x47\xa4\x54\xa5\x7c  "));
}

} // namespace
