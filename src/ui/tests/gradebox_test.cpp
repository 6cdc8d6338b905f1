#include "ui/mireltextbox.h"

#include "common/messages.h"
#include "controlform.h"

namespace {

using ui::Mireltextbox_gdib;

class GradeBoxTest : public ControlForm
{
protected:
    void SetUp() override
    {
        ControlForm::SetUp();
        grade = add<Mireltextbox_gdib>("grade");
        grade->setControlSource(QStringLiteral("T.GRADE"));
        grade->onUservalid = [this] { ++hookCalls; };
        show();
        ui::refreshControls(form.get());
    }
    Mireltextbox_gdib *grade = nullptr;
    int hookCalls = 0;
};

TEST_F(GradeBoxTest, AcceptsTheGradesAndRefusesAnythingElseWithItsMessage)
{
    struct Case
    {
        const char *typed; // replaces the whole text
        const char *stored;
        bool accepted;
    } const cases[] = {
        {"g", "G", false},  // the same grade as before, typed as a small letter: no change
        {"d", "D", true},
        {"i", "I", true},
        {"B", "B", true},
        {"x", "B", false},
        {"", " ", true},    // blanking the grade
        {"G", "G", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        common::ScriptedPrompter sink;
        first->setFocus();
        focus(grade);
        const int before = hookCalls;
        form->setUpdated(false);
        grade->selectAll();
        if (*c.typed)
            QTest::keyClicks(grade, QString::fromLatin1(c.typed));
        else
            QTest::keyClick(grade, Qt::Key_Delete);
        EXPECT_EQ(grade->text(), QString::fromLatin1(c.typed).toUpper());
        leave(grade);
        EXPECT_EQ(field("GRADE"), db::Value(c.stored));
        const bool refused = std::string(c.typed) == "x";
        EXPECT_EQ(focused() == grade, refused);
        EXPECT_EQ(sink.texts(), refused ? QStringList{Mireltextbox_gdib::gradeMessage()} : QStringList());
        EXPECT_EQ(hookCalls - before, c.accepted ? 1 : 0);
        EXPECT_EQ(form->updated(), c.accepted);
        if (refused) {
            leave(grade);
            EXPECT_EQ(focused(), grade) << "a refused grade is refused again";
            grade->selectAll();
            QTest::keyClick(grade, 'b');
        }
    }
    EXPECT_EQ(Mireltextbox_gdib::gradeMessage(),
              QString::fromUtf8("請輸入正確代碼   G=良好   D=劣化   I=待檢   B=不良"));
}

TEST_F(GradeBoxTest, AsksForLatinInputAndTheScreenRemembersTheState)
{
    const Qt::InputMethodHints own = grade->inputMethodHints();
    form->imemode = 0;
    focus(grade);
    EXPECT_TRUE(grade->inputMethodHints() & Qt::ImhLatinOnly);
    leave(grade);
    EXPECT_EQ(grade->inputMethodHints(), own) << "the box's own state comes back";
    EXPECT_EQ(form->imemode, 0);

    form->imemode = 1;
    focus(grade);
    EXPECT_FALSE(grade->inputMethodHints() & Qt::ImhLatinOnly);
    leave(grade);
    EXPECT_EQ(form->imemode, 1);
}

TEST_F(GradeBoxTest, InReportModeTwoItTakesTheFocusButCannotBeEdited)
{
    setIRptType(2);
    ui::refreshControls(form.get());
    first->setFocus();
    leave(first);
    EXPECT_EQ(focused(), grade);
    EXPECT_TRUE(grade->isReadOnly());
    QTest::keyClick(grade, 'D');
    EXPECT_EQ(grade->text(), QStringLiteral("G"));
    grade->green_field = true;
    ui::refreshControls(form.get());
    EXPECT_FALSE(grade->isReadOnly());
}

} // namespace
