#include "ui/mireleditbox.h"

#include "db/big5.h"
#include "controlform.h"

namespace {

using ui::Mireleditbox;

class MireleditboxTest : public ControlForm
{};

// What the user types and what the memo then holds, byte for byte: every line ends in CR LF,
// a line break already stored as CR LF is never doubled, and the box shows the stored text as
// the same lines it was typed as.
TEST_F(MireleditboxTest, MemoLinesRoundTripAsCrLf)
{
    struct Case
    {
        const char *name;
        const char *typed;     // as the box holds it (plain line breaks)
        const char *stored;    // the memo's text afterwards
    } const cases[] = {
        {"one line", "單行備註", "單行備註"},
        {"two lines", "第一行\n第二行", "第一行\r\n第二行"},
        {"trailing break", "甲\n", "甲\r\n"},
        {"empty lines kept", "a\n\n\nb", "a\r\n\r\n\r\nb"},
    };
    auto *box = add<Mireleditbox>("note");
    box->setControlSource(QStringLiteral("T.NOTE"));
    show();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(t->setValue(QStringLiteral("NOTE"), db::Value("")));
        ui::refreshControls(form.get());
        first->setFocus();
        focus(box);
        box->setPlainText(QString::fromUtf8(c.typed));   // a change by the user
        leave(box);
        const QString stored = field("NOTE").toString();
        EXPECT_EQ(db::toBig5(stored), db::toBig5(QString::fromUtf8(c.stored)));

        // Shown again: the same lines, and leaving without a change writes nothing.
        ui::refreshControls(form.get());
        EXPECT_EQ(box->toPlainText(), QString::fromUtf8(c.typed));
        form->setUpdated(false);
        focus(box);
        leave(box);
        EXPECT_EQ(db::toBig5(field("NOTE").toString()), db::toBig5(QString::fromUtf8(c.stored)));
        EXPECT_FALSE(form->updated());
    }
}

// Text written elsewhere with CR LF (or a lone CR) shows as single line breaks, and an edit
// stores every line end as CR LF again.
TEST_F(MireleditboxTest, StoredLineEndsShowAsSingleBreaks)
{
    struct Case
    {
        const char *name;
        const char *stored;
        const char *shown;
        const char *afterEdit;   // the memo after appending "!" to the last line
    } const cases[] = {
        {"cr lf", "第一行\r\n第二行", "第一行\n第二行", "第一行\r\n第二行!"},
        {"lone lf", "a\nb", "a\nb", "a\r\nb!"},
        {"lone cr", "a\rb", "a\nb", "a\r\nb!"},
    };
    auto *box = add<Mireleditbox>("note");
    box->setControlSource(QStringLiteral("T.NOTE"));
    show();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(t->setValue(QStringLiteral("NOTE"), db::Value(QString::fromUtf8(c.stored))));
        ui::refreshControls(form.get());
        EXPECT_EQ(box->toPlainText(), QString::fromUtf8(c.shown));
        EXPECT_EQ(box->document()->blockCount(), 2) << "no doubled lines";
        first->setFocus();
        focus(box);
        box->moveCursor(QTextCursor::End);
        QTest::keyClicks(box, QStringLiteral("!"));
        leave(box);
        EXPECT_EQ(db::toBig5(field("NOTE").toString()), db::toBig5(QString::fromUtf8(c.afterEdit)));
    }
}

// A text field counts its width in stored bytes: a line break takes two.
TEST_F(MireleditboxTest, TextFieldWidthCountsCrLf)
{
    auto *box = add<ui::b_editbox>("name");
    box->setControlSource(QStringLiteral("T.NAME"));   // C 10
    show();
    ui::refreshControls(form.get());
    first->setFocus();
    focus(box);
    box->selectAll();
    QTest::keyClicks(box, QStringLiteral("1234567"));
    QTest::keyClick(box, Qt::Key_Return);
    QTest::keyClicks(box, QStringLiteral("89"));
    EXPECT_EQ(box->toPlainText(), QStringLiteral("1234567\n8")) << "7 + CR LF + 1 fill the 10 bytes";
    leave(box);
    EXPECT_EQ(field("NAME").toString(), QStringLiteral("1234567\r\n8"));
}

} // namespace
