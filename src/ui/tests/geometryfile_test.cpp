#include "ui/geometryfile.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using ui::WindowGeometry;

TEST(GeometryFile, NumbersInFourCharacters)
{
    struct Case
    {
        int value;
        const char *text;
    };
    const Case cases[] = {{0, "   0"}, {7, "   7"}, {123, " 123"}, {9999, "9999"}, {-999, "-999"},
                          {-5, "  -5"}, {10000, "****"}, {-1000, "****"}};
    for (const Case &c : cases)
        EXPECT_EQ(ui::geometryNumber(c.value), QByteArray(c.text)) << c.value;

    struct Read
    {
        const char *text;
        int value;
    };
    const Read reads[] = {{"   0", 0}, {" 123", 123}, {"9999", 9999}, {"-999", -999}, {"  -5", -5},
                          {"****", 0}, {"    ", 0},   {"12ab", 12},   {"", 0}};
    for (const Read &r : reads)
        EXPECT_EQ(ui::readGeometryNumber(QByteArray(r.text)), r.value) << r.text;
}

TEST(GeometryFile, RecordsFoundCaseSensitively)
{
    const QByteArray file = ":PRJMGR:  10  20 640 480\r:prjmgr:   1   2   3   4\r:letter:****  -5 8001234\r:short: 12";
    struct Case
    {
        const char *name;
        std::optional<WindowGeometry> want;
    };
    const Case cases[] = {
        {"PRJMGR", WindowGeometry{10, 20, 640, 480}},
        {"prjmgr", WindowGeometry{1, 2, 3, 4}},
        {"PrjMgr", std::nullopt},
        {"letter", WindowGeometry{0, -5, 800, 1234}},
        {"short", WindowGeometry{12, 0, 0, 0}},
        {"lett", std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ui::findGeometry(file, QString::fromLatin1(c.name)), c.want) << c.name;
}

TEST(GeometryFile, StoreOverwritesInPlaceOrAppends)
{
    const QByteArray file = ":a:   1   2   3   4\r:co_check:  10  10 100 100\r:z:   9   9   9   9\r";
    struct Case
    {
        const char *name;
        WindowGeometry g;
        const char *want;
    };
    const Case cases[] = {
        {"co_check", {-3, 12000, 640, 48},
         ":a:   1   2   3   4\r:co_check:  -3**** 640  48\r:z:   9   9   9   9\r"},
        {"CO_CHECK", {1, 2, 3, 4},
         ":a:   1   2   3   4\r:co_check:  10  10 100 100\r:z:   9   9   9   9\r:CO_CHECK:   1   2   3   4\r"},
        {"a", {0, 0, 0, 0}, ":a:   0   0   0   0\r:co_check:  10  10 100 100\r:z:   9   9   9   9\r"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ui::storeGeometry(file, QString::fromLatin1(c.name), c.g), QByteArray(c.want)) << c.name;
    // A record without its end mark (written by someone else) keeps having none.
    EXPECT_EQ(ui::storeGeometry(":x:   1   2   3   4", QStringLiteral("x"), {5, 6, 7, 8}), QByteArray(":x:   5   6   7   8"));
    EXPECT_EQ(ui::storeGeometry(QByteArray(), QStringLiteral("edit"), {1, 2, 3, 4}), QByteArray(":edit:   1   2   3   4\r"));
}

TEST(GeometryFile, FileWrittenWhole)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("re50.ini"));
    EXPECT_TRUE(ui::readGeometryFile(path).isEmpty());
    EXPECT_TRUE(ui::writeGeometryFile(path, ":a:   1   2   3   4\r"));
    EXPECT_EQ(ui::readGeometryFile(path), QByteArray(":a:   1   2   3   4\r"));
    EXPECT_TRUE(ui::writeGeometryFile(path, ":b:"));
    EXPECT_EQ(ui::readGeometryFile(path), QByteArray(":b:"));
}
