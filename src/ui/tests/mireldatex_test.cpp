#include "ui/mireldatex.h"

#include "common/messages.h"
#include "controlform.h"
#include "frame/screens/calendar.h"

#include <QComboBox>
#include <QPushButton>
#include <QTimer>

namespace {

using ui::Mireldatex;

class MireldatexTest : public ControlForm
{
protected:
    void SetUp() override
    {
        ControlForm::SetUp();
        d = add<Mireldatex>("d");
        d->setControlSource(QStringLiteral("T.T_DATE"));
        d->onUservalid = [this] { ++hookCalls; };
        show();
        ui::refreshControls(form.get());
    }
    void TearDown() override { Mireldatex::setDatePicker(nullptr); }
    Mireldatex *d = nullptr;
    int hookCalls = 0;
};

TEST_F(MireldatexTest, ShowsTheFieldAndWritesATypedDateWhenLeft)
{
    EXPECT_EQ(d->value(), QDate(2024, 5, 3));
    EXPECT_EQ(d->dateBox()->text(), QStringLiteral("2024/05/03"));
    EXPECT_EQ(d->selDate()->text(), QStringLiteral("..."));
    ASSERT_TRUE(t->skip());
    ui::refreshControls(form.get());
    EXPECT_FALSE(d->value().isValid());

    focus(d->dateBox());
    d->dateBox()->selectAll();
    QTest::keyClicks(d->dateBox(), QStringLiteral("20230704"));
    QTest::keyClick(d->dateBox(), Qt::Key_Return);
    EXPECT_EQ(focused(), last) << "Enter moves past the button";
    EXPECT_EQ(field("T_DATE"), db::Value(QDate(2023, 7, 4)));
    EXPECT_EQ(d->value(), QDate(2023, 7, 4));
    EXPECT_EQ(hookCalls, 1);
    EXPECT_TRUE(form->updated());

    ASSERT_TRUE(t->goBottom());
    ASSERT_TRUE(t->skip() == false && t->eof());
    ui::refreshControls(form.get());
    EXPECT_FALSE(d->dateBox()->isEnabled()) << "disabled at the end of the table";
    EXPECT_FALSE(d->selDate()->isEnabled());
}

TEST_F(MireldatexTest, ANonDateIsRefusedAndKeepsTheFocus)
{
    common::ScriptedPrompter sink;
    focus(d->dateBox());
    d->dateBox()->selectAll();
    QTest::keyClicks(d->dateBox(), QStringLiteral("20231345"));
    leave(d->dateBox());
    EXPECT_EQ(focused(), d->dateBox());
    EXPECT_EQ(sink.texts(), QStringList{Mireldatex::invalidDateMessage()});
    EXPECT_EQ(field("T_DATE"), db::Value(QDate(2024, 5, 3)));
    EXPECT_EQ(hookCalls, 0);
}

TEST_F(MireldatexTest, APickedDateGoesThroughTheValidation)
{
    QDate asked;
    QString answer = QStringLiteral("2024 5 9");
    Mireldatex::setDatePicker([&](const QDate &date, QWidget *) { asked = date; return answer; });
    d->selDate()->click();
    EXPECT_EQ(asked, QDate(2024, 5, 3));
    EXPECT_EQ(field("T_DATE"), db::Value(QDate(2024, 5, 9)));
    EXPECT_EQ(hookCalls, 1);
    EXPECT_TRUE(form->updated());

    answer.clear(); // closed without a pick
    form->setUpdated(false);
    d->selDate()->click();
    EXPECT_EQ(field("T_DATE"), db::Value(QDate(2024, 5, 9)));
    EXPECT_EQ(hookCalls, 1);
    EXPECT_FALSE(form->updated());
}

TEST_F(MireldatexTest, TheButtonOpensTheCalendarPicker)
{
    QTimer::singleShot(0, [] {
        auto *c = qobject_cast<frame::Calendar *>(QApplication::activeModalWidget());
        ASSERT_TRUE(c);
        EXPECT_EQ(c->defaultDate(), QDate(2024, 5, 3));
        c->monthBox()->setCurrentIndex(11);
        c->dayButton(24)->click(); // 25 December: December 2024 starts on a Sunday
    });
    d->selDate()->click();
    EXPECT_EQ(field("T_DATE"), db::Value(QDate(2024, 12, 25)));
    EXPECT_EQ(hookCalls, 1);
}

TEST_F(MireldatexTest, UnboundControlDoesNotMarkTheScreen)
{
    auto *free = new Mireldatex(form->body());
    free->onUservalid = [this] { ++hookCalls; };
    Mireldatex::setDatePicker([](const QDate &, QWidget *) { return QStringLiteral("20240101"); });
    free->selDate()->click();
    EXPECT_EQ(free->value(), QDate(2024, 1, 1));
    EXPECT_EQ(hookCalls, 1);
    EXPECT_FALSE(form->updated());
}

} // namespace
