// The test programs turn every Qt warning into a failure of the test that printed it.
#include <QtGlobal>

#include <gtest/gtest.h>
#include <gtest/gtest-spi.h>

TEST(QtMessages, AWarningFailsTheRunningTest)
{
    EXPECT_NONFATAL_FAILURE(qWarning("a stray warning"), "a stray warning");
    EXPECT_NONFATAL_FAILURE(qCritical("a critical message"), "a critical message");
}

TEST(QtMessages, DebugOutputOnlyPrints)
{
    qDebug("debug output is allowed");
    qInfo("so is info");
}
