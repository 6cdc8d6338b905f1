#include "frame/screens/splash.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

TEST(SplashTest, FramelessOnTopAndClosedByItsOneSecondTimer)
{
    QPointer<frame::Splash> s = frame::splash();
    ASSERT_FALSE(s.isNull());
    EXPECT_TRUE(s->isVisible());
    EXPECT_TRUE(s->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(s->windowFlags() & Qt::WindowStaysOnTopHint);
    ASSERT_TRUE(s->closeTimer()->isActive()) << "start-up does not wait for it";
    EXPECT_TRUE(s->closeTimer()->isSingleShot());
    EXPECT_EQ(s->closeTimer()->interval(), 1000);
    EXPECT_FALSE(frame::splashPicture().isNull());

    // The tick closes and deletes the window.
    QMetaObject::invokeMethod(s->closeTimer(), "timeout", Qt::DirectConnection);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(s.isNull());
}

TEST(AboutBoxTest, CaptionVersionDateAndOneDefaultButtonAnsweringEsc)
{
    frame::AboutBox box;
    EXPECT_EQ(box.windowTitle(), QStringLiteral("關於 roredi"));
    EXPECT_TRUE(box.isModal());
    EXPECT_FALSE(box.windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_FALSE(box.windowFlags() & Qt::WindowMinimizeButtonHint);
    QStringList texts;
    for (QLabel *l : box.findChildren<QLabel *>())
        texts << l->text();
    EXPECT_TRUE(texts.contains(QStringLiteral("V5.0")));
    EXPECT_TRUE(texts.contains(QStringLiteral("版本日期")));
    EXPECT_TRUE(texts.contains(QStringLiteral("2019.03.14")));
    const QList<QPushButton *> buttons = box.findChildren<QPushButton *>();
    ASSERT_EQ(buttons.size(), 1);
    EXPECT_EQ(buttons[0]->text(), QStringLiteral("確 定"));
    EXPECT_TRUE(buttons[0]->isDefault());

    box.show();
    QTest::keyClick(&box, Qt::Key_Escape);
    EXPECT_FALSE(box.isVisible());
    box.show();
    QTest::keyClick(&box, Qt::Key_Return);
    EXPECT_EQ(box.result(), QDialog::Accepted);
}

} // namespace
