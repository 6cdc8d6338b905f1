#include "ui/mirelcheckbox.h"
#include "ui/mireleditbox.h"
#include "ui/mireloptiongroup.h"

#include "common/messages.h"
#include "controlform.h"

#include <climits>

namespace {

using ui::Mirelcheckbox;
using ui::Mirelcheckboxbit;

class BitCheckboxTest : public ControlForm
{};

TEST_F(BitCheckboxTest, BitBoxesSetAndClearOnlyTheirBit)
{
    struct Case
    {
        int flags;   // FLAGS before the click
        int bit;
        int after;   // FLAGS after one click
    } const cases[] = {
        {5, 1, 7}, {5, 0, 4}, {5, 2, 1}, {0, 30, 1 << 30}, {-1, 31, 0x7fffffff}, {0, 31, INT_MIN},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.bit);
        ASSERT_TRUE(t->setValue(QStringLiteral("FLAGS"), db::Value(c.flags)));
        auto *a = add<Mirelcheckbox>("a");
        a->alias = QStringLiteral("t");
        a->field = QStringLiteral("flags");
        a->bit = c.bit;
        auto *b = add<Mirelcheckboxbit>("b");
        b->field = QStringLiteral("FLAGS"); // the current table
        b->bit = c.bit;
        ui::refreshControls(form.get());
        const bool set = (c.flags >> c.bit) & 1;
        EXPECT_EQ(a->isChecked(), set);
        EXPECT_EQ(b->isChecked(), set);
        form->setUpdated(false);
        a->click();
        EXPECT_EQ(field("FLAGS").toDouble(), c.after);
        EXPECT_TRUE(form->updated());
        ui::refreshControls(form.get());
        EXPECT_EQ(b->isChecked(), !set);
        b->click();
        EXPECT_EQ(field("FLAGS").toDouble(), c.flags) << "the bit box puts the bit back";
        delete a;
        delete b;
    }
}

TEST_F(BitCheckboxTest, BitValueWritesAtOnceAndAClosedTableShowsClear)
{
    auto *a = add<Mirelcheckbox>("a");
    a->alias = QStringLiteral("T");
    a->field = QStringLiteral("FLAGS");
    a->bit = 3;
    a->setBit_value(1);
    EXPECT_EQ(field("FLAGS").toDouble(), 13);
    a->setBit_value(0);
    EXPECT_EQ(field("FLAGS").toDouble(), 5);
    a->setChecked(true);
    a->alias = QStringLiteral("NOPE");
    a->refresh();
    EXPECT_FALSE(a->isChecked());
}

TEST_F(BitCheckboxTest, AnInactiveBitBoxNeverTouchesItsField)
{
    auto *b = add<Mirelcheckboxbit>("b");
    b->alias = QStringLiteral("T");
    b->field = QStringLiteral("FLAGS");
    b->setChecked(true);
    ui::refreshControls(form.get());
    EXPECT_TRUE(b->isChecked());
    b->click();
    b->click();
    EXPECT_EQ(field("FLAGS").toDouble(), 5);
    EXPECT_FALSE(form->updated());
}

TEST_F(BitCheckboxTest, BitBoxOverAScreenProperty)
{
    form->setProperty("chk_flag1", 0b10010);
    auto *b = add<Mirelcheckboxbit>("b");
    b->alias = Mirelcheckboxbit::thisformAlias();
    b->field = QStringLiteral("chk_flag1");
    b->bit = 4;
    ui::refreshControls(form.get());
    EXPECT_TRUE(b->isChecked());
    b->click();
    EXPECT_EQ(form->property("chk_flag1").toLongLong(), 0b00010);
    EXPECT_EQ(field("FLAGS").toDouble(), 5);
}

TEST_F(BitCheckboxTest, OptionGroupEnablesTheControlsOfTheChosenButtonAndHoldsItsNumber)
{
    auto *g = add<ui::Mireloptiongroup>("g");
    auto *x = add<QLineEdit>("x");
    auto *y = add<QLineEdit>("y");
    auto *z = add<QLineEdit>("z");
    g->setTag(0, QStringLiteral("x, Y"));
    g->setTag(1, QStringLiteral("z"));
    g->setControlSource(QStringLiteral("T.QTY"));
    ASSERT_TRUE(t->setValue(QStringLiteral("QTY"), db::Value(1)));
    ui::refreshControls(form.get());
    EXPECT_EQ(g->value(), 1);
    EXPECT_TRUE(x->isEnabled() && y->isEnabled());
    EXPECT_FALSE(z->isEnabled());
    g->button(1)->click();
    EXPECT_EQ(field("QTY").toDouble(), 2);
    EXPECT_TRUE(form->updated());
    ui::refreshControls(form.get());
    EXPECT_FALSE(x->isEnabled() || y->isEnabled());
    EXPECT_TRUE(z->isEnabled());
}

TEST_F(BitCheckboxTest, EditBoxWritesItsFieldWhenLeftModified)
{
    auto *e = add<ui::Mireleditbox>("note");
    e->setControlSource(QStringLiteral("T.NOTE"));
    show();
    ui::refreshControls(form.get());
    EXPECT_EQ(e->text(), QStringLiteral("note one"));
    focus(e);
    leave(e);
    EXPECT_FALSE(form->updated()) << "left unmodified";
    focus(e);
    EXPECT_FALSE(e->modified());
    e->moveCursor(QTextCursor::End);
    QTest::keyClicks(e, QStringLiteral(" more"));
    EXPECT_TRUE(e->modified());
    leave(e);
    EXPECT_EQ(field("NOTE"), db::Value("note one more"));
    EXPECT_TRUE(form->updated());
    ASSERT_TRUE(t->skip());
    ui::refreshControls(form.get());
    EXPECT_EQ(e->text(), QString());

    common::ScriptedPrompter sink;
    focus(e);
    typeText(e, QString::fromUtf8("甲\xf0\x9f\x98\x80"));
    EXPECT_EQ(e->text(), QString::fromUtf8("甲"));
    EXPECT_EQ(sink.texts(), QStringList{ui::big5RefusalMessage(QString::fromUtf8("\xf0\x9f\x98\x80"))});
}

} // namespace
