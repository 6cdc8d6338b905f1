#include "ui/mirelcombobox.h"

#include "controlform.h"

#include <QAbstractItemView>
#include <QLineEdit>

namespace {

using ui::Mirelcombobox;

class MirelcomboTest : public ControlForm
{
protected:
    void SetUp() override
    {
        ControlForm::SetUp();
        c = add<Mirelcombobox>("c");
        c->setEditable(true);
        c->setControlSource(QStringLiteral("T.NAME"));
        c->onSetfilterword = [this] { calls << QStringLiteral("filter"); };
        c->onSetitems = [this] {
            calls << QStringLiteral("items");
            c->clear();
            c->addItems({QStringLiteral("abc"), QStringLiteral("def"), QStringLiteral("ghi")});
        };
        c->onUservalid = [this] { calls << QStringLiteral("valid:") + c->shownText(); };
        c->onUsergotfocus = [this] { calls << QStringLiteral("gotfocus"); };
        show();
    }
    Mirelcombobox *c = nullptr;
    QStringList calls;
};

TEST_F(MirelcomboTest, RefreshAndFocusPrepareTheListBeforeShowingTheField)
{
    calls.clear(); // showing the screen refreshed it once already
    ui::refreshControls(form.get());
    EXPECT_EQ(calls, (QStringList{QStringLiteral("filter"), QStringLiteral("items")}));
    EXPECT_EQ(c->shownText(), QStringLiteral("abc"));
    ASSERT_TRUE(t->skip());
    ui::refreshControls(form.get());
    EXPECT_EQ(c->shownText(), QString::fromUtf8("變壓器"));
    calls.clear();
    focus(c);
    EXPECT_EQ(calls, (QStringList{QStringLiteral("filter"), QStringLiteral("items"), QStringLiteral("gotfocus")}));
    EXPECT_EQ(c->oldvalue, QString::fromUtf8("變壓器"));
}

TEST_F(MirelcomboTest, AChangedTextIsCleanedWrittenAndReported)
{
    struct Case
    {
        const char *typed;
        const char *shown;
        const char *stored;
        bool change;
    } const cases[] = {
        {"abc", "abc", "abc       ", false},
        {"abc ", "abc", "abc       ", true},     // a change for the combo, stored trimmed
        {"  x\ty ", "xy", "xy        ", true},
    };
    ui::refreshControls(form.get());
    for (const Case &k : cases) {
        SCOPED_TRACE(k.typed);
        first->setFocus();
        focus(c);
        form->setUpdated(false);
        calls.clear();
        c->lineEdit()->setText(QString::fromLatin1(k.typed));
        leave(c);
        EXPECT_EQ(c->shownText(), QString::fromLatin1(k.shown));
        EXPECT_EQ(field("NAME"), db::Value(k.stored));
        EXPECT_EQ(form->updated(), k.change);
        const QStringList expected{QStringLiteral("valid:") + QString::fromLatin1(k.shown), QStringLiteral("items")};
        EXPECT_EQ(calls, k.change ? expected : QStringList());
        EXPECT_EQ(c->oldvalue, QString::fromLatin1(k.shown));
    }
}

TEST_F(MirelcomboTest, UpAndDownStepThroughTheListWithoutOpeningIt)
{
    ui::refreshControls(form.get());
    focus(c);
    c->setCurrentIndex(0);
    QTest::keyClick(c, Qt::Key_Up);
    EXPECT_EQ(c->currentIndex(), 0);
    QTest::keyClick(c, Qt::Key_Down);
    QTest::keyClick(c, Qt::Key_Down);
    EXPECT_EQ(c->currentIndex(), 2);
    QTest::keyClick(c, Qt::Key_Down);
    EXPECT_EQ(c->currentIndex(), 2);
    EXPECT_FALSE(c->view()->isVisible());
    QTest::keyClick(c, Qt::Key_Up);
    EXPECT_EQ(c->shownText(), QStringLiteral("def"));
    QTest::keyClick(c, Qt::Key_Return);
    EXPECT_EQ(focused(), last);
    EXPECT_EQ(field("NAME"), db::Value("def       "));
}

} // namespace
