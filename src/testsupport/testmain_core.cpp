#include <QCoreApplication>
#include <gtest/gtest.h>

#include "qtmessages.h"

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    re50test::failTestsOnQtWarnings();
    return RUN_ALL_TESTS();
}
