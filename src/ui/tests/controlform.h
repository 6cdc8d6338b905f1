#pragma once

#include "db/session.h"
#include "db/table.h"
#include "ui/mirelform.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <ostream>

namespace db {
inline void PrintTo(const Value &v, std::ostream *os)
{
    *os << int(v.type()) << ":\"" << v.toString().toStdString() << '"';
}
} // namespace db

// A small screen over the cursor T (two rows) for the control tests: controls are added to its
// body in focus order behind a leading box "first" and before a trailing box "last".
class ControlForm : public ::testing::Test
{
protected:
    void SetUp() override
    {
        form = std::make_unique<ui::Mirelform>(QStringLiteral("ctltest"));
        db::Structure s({{QStringLiteral("NAME"), 'C', 10},
                         {QStringLiteral("AMT"), 'N', 8, 2},
                         {QStringLiteral("QTY"), 'N', 3},
                         {QStringLiteral("GRADE"), 'C', 1},
                         {QStringLiteral("FLAGS"), 'I', 4},
                         {QStringLiteral("T_DATE"), 'D', 8},
                         {QStringLiteral("NOTE"), 'M', 4},
                         {QStringLiteral("OK"), 'L', 1}});
        t = form->session().createCursor(QStringLiteral("T"), s);
        ASSERT_TRUE(t);
        ASSERT_TRUE(t->appendValues({{QStringLiteral("NAME"), db::Value("abc")},
                                     {QStringLiteral("AMT"), db::Value(12.5)},
                                     {QStringLiteral("QTY"), db::Value(7)},
                                     {QStringLiteral("GRADE"), db::Value("G")},
                                     {QStringLiteral("FLAGS"), db::Value(5)},
                                     {QStringLiteral("T_DATE"), db::Value(QDate(2024, 5, 3))},
                                     {QStringLiteral("NOTE"), db::Value("note one")}}));
        ASSERT_TRUE(t->appendValues({{QStringLiteral("NAME"), db::Value("變壓器")},
                                     {QStringLiteral("AMT"), db::Value(3.0)},
                                     {QStringLiteral("QTY"), db::Value(120)},
                                     {QStringLiteral("GRADE"), db::Value("D")},
                                     {QStringLiteral("FLAGS"), db::Value(0)},
                                     {QStringLiteral("NOTE"), db::Value("")}}));
        ASSERT_TRUE(t->goTop());
        layout = new QVBoxLayout(form->body());
        first = add<QLineEdit>("first");
    }

    template <class W>
    W *add(const char *name)
    {
        auto *w = new W(form->body());
        w->setObjectName(QString::fromLatin1(name));
        layout->addWidget(w);
        return w;
    }

    // Shows the screen with the trailing box and makes its window active.
    void show()
    {
        last = add<QLineEdit>("last");
        form->show();
        QApplication::setActiveWindow(form.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    }

    // Moves the focus to w with Tab from the control before it in the focus chain.
    static void focus(QWidget *w) { w->setFocus(Qt::TabFocusReason); }
    static void leave(QWidget *w) { QTest::keyClick(w, Qt::Key_Tab); }
    // Types text as key presses carrying it, one character (code point) each, as an input
    // method or keyboard layout delivers text that has no key of its own.
    static void typeText(QWidget *w, const QString &text)
    {
        for (int i = 0; i < text.size(); ++i) {
            const int n = text.at(i).isHighSurrogate() ? 2 : 1;
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, text.mid(i, n));
            QApplication::sendEvent(w, &press);
            i += n - 1;
        }
    }
    static QWidget *focused() { return QApplication::focusWidget(); }

    db::Value field(const char *name) const { return t->value(QString::fromLatin1(name)); }
    void setIRptType(int mode) { form->setProperty("i_rpt_type", mode); }

    std::unique_ptr<ui::Mirelform> form;
    db::Table *t = nullptr;
    QVBoxLayout *layout = nullptr;
    QLineEdit *first = nullptr;
    QLineEdit *last = nullptr;
};
