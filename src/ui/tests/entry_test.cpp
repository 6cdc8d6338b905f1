#include "ui/mirelcombobox.h"
#include "ui/mireldatex.h"
#include "ui/mireleditbox.h"
#include "ui/mireltextbox.h"

#include "common/prompt.h"
#include "controlform.h"
#include "printers.h"

#include <functional>

// Typing as a user does it: keys go to whichever widget has the focus at that moment, not to
// a widget chosen beforehand, so a key one box lets through or a focus that moves with it
// shows up in the box that follows.
namespace {

enum class Control { TextBox, PlainTextBox, Combo, EditBox, DateBox };

class EntryTest : public ControlForm
{
protected:
    // Adds the control bound to source, followed by the box "after"; returns the widget that
    // takes the typing.
    QWidget *addControl(Control kind, const char *source)
    {
        QWidget *typing = nullptr;
        switch (kind) {
        case Control::TextBox: {
            auto *b = add<ui::Mireltextbox>("box");
            b->setControlSource(QString::fromLatin1(source));
            typing = b;
            break;
        }
        case Control::PlainTextBox: {
            auto *b = add<ui::b_textbox>("box");
            b->setControlSource(QString::fromLatin1(source));
            typing = b;
            break;
        }
        case Control::Combo: {
            auto *b = add<ui::Mirelcombobox>("box");
            b->setEditable(true);
            b->setControlSource(QString::fromLatin1(source));
            typing = b;
            break;
        }
        case Control::EditBox: {
            auto *b = add<ui::Mireleditbox>("box");
            b->setControlSource(QString::fromLatin1(source));
            typing = b;
            break;
        }
        case Control::DateBox: {
            auto *b = add<ui::Mireldatex>("box");
            b->setControlSource(QString::fromLatin1(source));
            typing = b->dateBox();
            break;
        }
        }
        after = add<QLineEdit>("after");
        show();
        ui::refreshControls(form.get());
        return typing;
    }

    // Sends each character of text as a key press to the widget holding the focus; true when
    // every key was taken (accepted) where it arrived.
    static bool typeAtFocus(const QString &text)
    {
        bool allTaken = true;
        for (int i = 0; i < text.size(); ++i) {
            const QChar c = text.at(i);
            const int key = c.isDigit() ? Qt::Key_0 + c.digitValue() : c.isLetter() && c.unicode() < 0x80
                                ? Qt::Key_A + (c.toUpper().unicode() - 'A') : 0;
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
            press.setAccepted(false);
            QApplication::sendEvent(QApplication::focusWidget(), &press);
            QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(c));
            QApplication::sendEvent(QApplication::focusWidget(), &release);
            allTaken = allTaken && press.isAccepted();
        }
        return allTaken;
    }

    static QString shown(QWidget *w)
    {
        if (auto *e = qobject_cast<QLineEdit *>(w))
            return e->text();
        if (auto *c = qobject_cast<QComboBox *>(w))
            return c->currentText();
        if (auto *p = qobject_cast<QPlainTextEdit *>(w))
            return p->toPlainText();
        return {};
    }

    QLineEdit *after = nullptr;
};

struct FullCase
{
    const char *name;
    Control control;
    const char *source;
    const char *typed;    // typed over the selected text
    const char *kept;     // what the box holds afterwards
};

void PrintTo(const FullCase &c, std::ostream *os)
{
    *os << c.name;
}

class FullBoxTest : public EntryTest, public ::testing::WithParamInterface<FullCase>
{};

TEST_P(FullBoxTest, KeysPastTheWidthStayInTheBox)
{
    const FullCase &c = GetParam();
    common::ScriptedPrompter sink;
    QWidget *box = addControl(c.control, c.source);
    first->setFocus();
    focus(box);
    ASSERT_EQ(focused(), box);
    if (auto *p = qobject_cast<QPlainTextEdit *>(box))
        p->selectAll();
    EXPECT_TRUE(typeAtFocus(QString::fromUtf8(c.typed))) << "a refused key is taken by the box";
    EXPECT_EQ(focused(), box);
    EXPECT_EQ(shown(box), QString::fromUtf8(c.kept));
    EXPECT_EQ(after->text(), QString()) << "nothing lands in the next box";
    EXPECT_TRUE(sink.texts().isEmpty());
}

const FullCase fullCases[] = {
    {"TextBoxAscii", Control::TextBox, "T.NAME", "1234567890abc", "1234567890"},
    {"TextBoxHanzi", Control::TextBox, "T.NAME", "123456789變壓器", "123456789"},
    {"TextBoxHanziFills", Control::TextBox, "T.NAME", "12345678變x", "12345678變"},
    {"TextBoxNumber", Control::TextBox, "T.QTY", "12345", "123"},
    {"PlainTextBox", Control::PlainTextBox, "T.NAME", "變壓器變壓器abc", "變壓器變壓"},
    {"Combo", Control::Combo, "T.NAME", "1234567890xyz", "1234567890"},
    {"EditBox", Control::EditBox, "T.NAME", "abcdefghij變k", "abcdefghij"},
    {"DateBox", Control::DateBox, "T.T_DATE", "2023010299", "2023/01/02"},
};

INSTANTIATE_TEST_SUITE_P(Controls, FullBoxTest, ::testing::ValuesIn(fullCases),
                         [](const ::testing::TestParamInfo<FullCase> &i) { return std::string(i.param.name); });

struct RefusedCase
{
    const char *name;
    Control control;
    const char *source;
    const char *typed;
    bool refused;
    db::Value storedAfter;
    const char *shownAfter;
};

void PrintTo(const RefusedCase &c, std::ostream *os)
{
    *os << c.name;
}

class RefusedValueTest : public EntryTest, public ::testing::WithParamInterface<RefusedCase>
{};

// A value its field cannot store is refused when the box is left: one message without any
// field name, the focus stays, the field keeps its value and the box shows it.
TEST_P(RefusedValueTest, UnstorableValuesAreRefusedAtEntry)
{
    const RefusedCase &c = GetParam();
    common::ScriptedPrompter sink;
    QWidget *box = addControl(c.control, c.source);
    first->setFocus();
    focus(box);
    ASSERT_EQ(focused(), box);
    if (auto *e = qobject_cast<QLineEdit *>(box))
        e->selectAll();
    else if (auto *cb = qobject_cast<QComboBox *>(box))
        cb->lineEdit()->selectAll();
    typeAtFocus(QString::fromUtf8(c.typed));
    leave(box);
    const QString field = QString::fromLatin1(c.source).section(QLatin1Char('.'), 1);
    EXPECT_EQ(t->value(field), c.storedAfter);
    EXPECT_EQ(shown(box), QString::fromUtf8(c.shownAfter));
    if (c.refused) {
        EXPECT_EQ(focused(), box) << "the focus stays";
        ASSERT_EQ(sink.texts().size(), 1);
        const QString message = sink.texts().first();
        EXPECT_TRUE(message == ui::wrongDateMessage() || message == ui::wrongNumberMessage()) << message.toStdString();
        EXPECT_FALSE(message.contains(field, Qt::CaseInsensitive)) << "no internal field name";
    } else {
        EXPECT_EQ(focused(), after);
        EXPECT_TRUE(sink.texts().isEmpty());
    }
}

const RefusedCase refusedCases[] = {
    {"TextBoxLettersInADate", Control::TextBox, "T.T_DATE", "abc5000000", true, db::Value(QDate(2024, 5, 3)), "2024/05/03"},
    {"TextBoxNoSuchDay", Control::TextBox, "T.T_DATE", "2024/02/30", true, db::Value(QDate(2024, 5, 3)), "2024/05/03"},
    {"TextBoxShortDate", Control::TextBox, "T.T_DATE", "2023/1/2", false, db::Value(QDate(2023, 1, 2)), "2023/01/02"},
    {"PlainTextBoxLettersInADate", Control::PlainTextBox, "T.T_DATE", "abc", true, db::Value(QDate(2024, 5, 3)), "2024/05/03"},
    {"ComboLettersInANumber", Control::Combo, "T.AMT", "abc5000000", true, db::Value(12.5), "12.5"},
    {"ComboNumberWiderThanItsField", Control::Combo, "T.AMT", "123456789", true, db::Value(12.5), "12.5"},
    {"ComboNumber", Control::Combo, "T.AMT", "4500", false, db::Value(4500.0), "4500"},
    {"ComboIntegerPast32Bits", Control::Combo, "T.FLAGS", "99999999999", true, db::Value(5), "5"},
    {"ComboLoneMinus", Control::Combo, "T.AMT", "-", true, db::Value(12.5), "12.5"},
    {"DateBoxLetters", Control::DateBox, "T.T_DATE", "abc5000000", true, db::Value(QDate(2024, 5, 3)), "2024/05/03"},
};

INSTANTIATE_TEST_SUITE_P(Controls, RefusedValueTest, ::testing::ValuesIn(refusedCases),
                         [](const ::testing::TestParamInfo<RefusedCase> &i) { return std::string(i.param.name); });

// A write the table refuses is told without the table's internal field name.
TEST_F(EntryTest, ATableRefusalNamesNoField)
{
    for (const char *name : {"NAME", "NOTE"}) {
        SCOPED_TRACE(name);
        ASSERT_FALSE(t->setValue(QString::fromLatin1(name), db::Value(QStringLiteral("\U0001F600"))));
        ASSERT_TRUE(t->lastError().contains(QString::fromLatin1(name))) << "the table's own message names it";
        const QString shown = ui::writeRefusal(*t);
        EXPECT_FALSE(shown.contains(QString::fromLatin1(name), Qt::CaseInsensitive)) << shown.toStdString();
        EXPECT_FALSE(shown.trimmed().isEmpty());
    }
}

// A one-line box whose text is wider than the box shows the start of it once left.
TEST_F(EntryTest, ALeftBoxShowsTheStartOfItsText)
{
    struct Case
    {
        const char *name;
        std::function<QLineEdit *()> make;   // adds the control; its line edit
    } const cases[] = {
        {"Mireltextbox", [this]() -> QLineEdit * {
             auto *b = add<ui::Mireltextbox>("textbox");
             b->setControlSource(QStringLiteral("T.NAME"));
             return b;
         }},
        {"b_textbox", [this]() -> QLineEdit * {
             auto *b = add<ui::b_textbox>("plain");
             b->setControlSource(QStringLiteral("T.NAME"));
             return b;
         }},
        {"Mirelcombobox", [this]() -> QLineEdit * {
             auto *b = add<ui::Mirelcombobox>("combo");
             b->setEditable(true);
             b->setControlSource(QStringLiteral("T.NAME"));
             return b->lineEdit();
         }},
        {"b_combobox", [this]() -> QLineEdit * {
             auto *b = add<ui::b_combobox>("plaincombo");
             b->setEditable(true);
             b->setControlSource(QStringLiteral("T.NAME"));
             return b->lineEdit();
         }},
    };
    std::vector<QLineEdit *> boxes;
    for (const Case &c : cases) {
        QLineEdit *b = c.make();
        b->parentWidget() == form->body() ? b->setFixedWidth(30) : b->parentWidget()->setFixedWidth(40);
        boxes.push_back(b);
    }
    show();
    ui::refreshControls(form.get());
    for (size_t i = 0; i < boxes.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        first->setFocus();
        QWidget *control = boxes[i]->parentWidget() == form->body() ? boxes[i] : boxes[i]->parentWidget();
        focus(control);
        boxes[i]->selectAll();
        typeAtFocus(QStringLiteral("ABCDEFGHIJ"));
        ASSERT_EQ(boxes[i]->cursorPosition(), 10);
        leave(control);
        EXPECT_NE(focused(), control);
        EXPECT_EQ(boxes[i]->cursorPosition(), 0);
        EXPECT_EQ(field("NAME").toString().trimmed(), QStringLiteral("ABCDEFGHIJ"));
    }
}

} // namespace
