#include <QApplication>
#include <gtest/gtest.h>

#include "qtmessages.h"

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    re50test::failTestsOnQtWarnings();
    return RUN_ALL_TESTS();
}
