#include "setup/fieldbinder.h"

#include "common/prompt.h"
#include "db/session.h"
#include "db/table.h"
#include "ui/boundcontrol.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace {

// A settings page of three bound boxes over one row, with a box behind them.
class FieldBinderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        db::Structure s({{QStringLiteral("NAME"), 'C', 10},
                         {QStringLiteral("BIRTHDAY"), 'D', 8},
                         {QStringLiteral("AMOUNT"), 'N', 12}});
        table = session.createCursor(QStringLiteral("co"), s);
        ASSERT_TRUE(table);
        ASSERT_TRUE(table->appendValues({{QStringLiteral("NAME"), db::Value("甲公司")},
                                         {QStringLiteral("BIRTHDAY"), db::Value(QDate(1970, 1, 2))},
                                         {QStringLiteral("AMOUNT"), db::Value(500000)}}));
        page = std::make_unique<QWidget>();
        auto *layout = new QVBoxLayout(page.get());
        binder = new setup::FieldBinder(table, page.get());
        for (const char *name : {"name", "birthday", "amount", "after"}) {
            auto *e = new QLineEdit(page.get());
            e->setObjectName(QString::fromLatin1(name));
            e->setFixedWidth(40);
            layout->addWidget(e);
            boxes.push_back(e);
            if (QLatin1String(name) != QLatin1String("after"))
                binder->bindText(e, QString::fromLatin1(name));
        }
        binder->load();
        page->show();
        QApplication::setActiveWindow(page.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(page.get()));
    }

    QLineEdit *box(const char *name) const { return page->findChild<QLineEdit *>(QString::fromLatin1(name)); }

    db::DataSession session;
    db::Table *table = nullptr;
    std::unique_ptr<QWidget> page;
    setup::FieldBinder *binder = nullptr;
    std::vector<QLineEdit *> boxes;
};

// Text that a number or date field cannot store is refused when its box is left: one message
// that names no field, the focus stays, the row keeps its value and the box shows it.
TEST_F(FieldBinderTest, UnstorableTextIsRefusedWhereItWasTyped)
{
    struct Case
    {
        const char *box;
        const char *typed;
        const char *message;   // empty: accepted
        const char *shownAfter;
        db::Value storedAfter;
    } const cases[] = {
        {"birthday", "abc", "請輸入正確日期", "1970/01/02", db::Value(QDate(1970, 1, 2))},
        {"birthday", "1970/02/30", "請輸入正確日期", "1970/01/02", db::Value(QDate(1970, 1, 2))},
        {"birthday", "1971/3/4", "", "1971/3/4", db::Value(QDate(1971, 3, 4))},
        {"amount", "abc5000000", "請輸入正確數值", "500000", db::Value(500000.0)},
        {"amount", "1234567890123", "請輸入正確數值", "500000", db::Value(500000.0)},
        {"amount", "5000000", "", "5000000", db::Value(5000000.0)},
        {"name", "abc5000000", "", "abc5000000", db::Value("abc5000000")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.box) + " " + c.typed);
        common::ScriptedPrompter sink;
        QLineEdit *b = box(c.box);
        b->setFocus(Qt::TabFocusReason);
        b->selectAll();
        QTest::keyClicks(b, QString::fromUtf8(c.typed));
        QTest::keyClick(b, Qt::Key_Tab);
        const bool refused = *c.message != '\0';
        EXPECT_EQ(sink.texts(), refused ? QStringList{QString::fromUtf8(c.message)} : QStringList());
        EXPECT_EQ(QApplication::focusWidget() == b, refused) << "a refusal keeps the focus";
        EXPECT_EQ(b->text(), QString::fromUtf8(c.shownAfter));
        const db::Value stored = table->value(QString::fromLatin1(c.box));
        if (c.storedAfter.isText())
            EXPECT_EQ(stored.toString().trimmed(), c.storedAfter.toString());
        else
            EXPECT_EQ(stored, c.storedAfter);
    }
}

TEST_F(FieldBinderTest, ALeftBoxShowsTheStartOfItsText)
{
    QLineEdit *b = box("name");
    b->setFocus(Qt::TabFocusReason);
    b->selectAll();
    QTest::keyClicks(b, QStringLiteral("ABCDEFGHIJ"));
    ASSERT_EQ(b->cursorPosition(), 10);
    QTest::keyClick(b, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), box("birthday"));
    EXPECT_EQ(b->cursorPosition(), 0);
    EXPECT_EQ(table->value(QStringLiteral("name")).toString(), QStringLiteral("ABCDEFGHIJ"));
}

} // namespace
