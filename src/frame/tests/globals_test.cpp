#include "frame/environment.h"
#include "frame/globals.h"

#include "db/big5.h"

#include <gtest/gtest.h>

namespace {

struct Coded
{
    int code;
    const char *big5;
};

// The test-type names as Big5 bytes, each blank-padded to 20 bytes.
const Coded testTypes[] = {
    {1, "\xC2\x5F\xB8\xF4\xBE\xB9              "},
    {2, "\xB9\x71\xC0\xA3\xB9\x71\xC5\xE6            "},
    {3, "\xAB\x4F\xC5\x40\xB9\x71\xC5\xE6            "},
    {4, "\xB7\x50\xC0\xB3\xAB\xAC\xB9\x71\xC5\xE6          "},
    {5, "\xA4\xE8\xA6\x56\xAB\xAC\xB9\x4C\xB9\x71\xAC\x79\xB9\x71\xC5\xE6    "},
    {6, "\xAE\x74\xB0\xCA\xB9\x71\xC5\xE6            "},
    {7, "\xC5\xDC\xC0\xA3\xBE\xB9              "},
    {8, "\xA4\xF1\xC0\xA3\xBE\xB9              "},
    {9, "\xA4\xF1\xAC\x79\xBE\xB9              "},
    {10, "\xC1\xD7\xB9\x70\xBE\xB9              "},
    {11, "\xAA\xBD\xAC\x79\xAD\x40\xC0\xA3\xA1\x42\xB5\xB4\xBD\x74\xB9\x71\xAA\xFD  "},
    {12, "\xB5\xB4\xBD\x74\xAA\x6F              "},
    {13, "\xC0\xCB\xC5\xE7\xB4\xFA\xB8\xD5\xA6\xA8\xAA\x47        "},
    {14, "\xA7\x43\xC0\xA3\xA5\xCE\xB9\x71\xB3\x5D\xB3\xC6\xC0\xCB\xB4\xFA    "},
    {15, "\xB9\x71\xAE\x65\xBE\xB9              "},
    {16, "\xB9\x71\xB7\x50\xBE\xB9              "},
    {17, "\xB0\xA8\xB9\x46\xB9\x71\xC5\xE6            "},
    {18, "\xB1\xB5\xA6\x61\xB9\x71\xAA\xFD            "},
    {19, "\xC5\xDC\xC0\xA3\xBE\xB9\xA5\x60\xA4\xF1\xA1\x42\xBD\x75\xB0\xE9\xB9\x71\xAA\xFD"},
    {20, "\xC0\x57\xB2\x76\xB9\x71\xC5\xE6            "},
    {21, "\xA5\xE6\xAC\x79\xAD\x40\xC0\xA3\xA1\x42\xB5\xB4\xBD\x74\xB9\x71\xAA\xFD  "},
    {22, "\xA4\x6A\xB9\x71\xAC\x79\xAA\x60\xA4\x4A          "},
    {23, "\xBC\xF6\xBC\x76\xB9\xB3              "},
    {24, "\xA8\xE4\xA5\xA6\xC0\xCB\xB4\xFA            "},
};

const char *const reasons[] = {
    "        ",
    "\xB7\x73\xA5\x5B\xA4\x4A  ",
    "\xA9\x77\xB4\xC1\xB8\xD5\xC5\xE7",
    "\xBC\xD0\xB8\x6D\xA7\xF3\xA7\xEF",
    "\xAF\x53\xAE\xED\xB8\xD5\xC5\xE7",
};

const char *const weather[] = {
    "\xB4\xB8  ", "\xB3\xB1\xB4\xB8  ", "\xB3\xB1  ", "\xB3\xB1\xAB\x42", "\xAB\x42  ",
};

const char *const payTypes[] = {
    "1 \xAD\xD3\xA4\xEB\xA4\x40\xA6\xB8", "2 \xAD\xD3\xA4\xEB\xA4\x40\xA6\xB8",
    "3 \xAD\xD3\xA4\xEB\xA4\x40\xA6\xB8", "4 \xAD\xD3\xA4\xEB\xA4\x40\xA6\xB8",
    "6 \xAD\xD3\xA4\xEB\xA4\x40\xA6\xB8", "9 \xAD\xD3\xA4\xEB\xA4\x40\xA6\xB8",
    "1 \xA6\x7E\xA4\x40\xA6\xB8  ",
};

template <size_t N>
void expectBig5List(const QStringList &actual, const char *const (&expected)[N])
{
    ASSERT_EQ(actual.size(), qsizetype(N));
    for (size_t i = 0; i < N; ++i)
        EXPECT_EQ(db::toBig5(actual.at(qsizetype(i))), QByteArray(expected[i])) << "entry " << i + 1;
}

class GlobalsTest : public ::testing::Test
{
protected:
    void SetUp() override { frame::resetGlobals(); }
};

TEST_F(GlobalsTest, TestTypeNamesAreExactBig5BytesOfTwentyBytes)
{
    const frame::Globals &g = frame::globals();
    ASSERT_EQ(g.arr_t_item.size(), 24);
    for (const Coded &c : testTypes) {
        const QByteArray bytes = db::toBig5(frame::testTypeName(c.code));
        EXPECT_EQ(bytes, QByteArray(c.big5)) << "t_type " << c.code;
        EXPECT_EQ(bytes.size(), 20) << "t_type " << c.code;
    }
    EXPECT_TRUE(frame::testTypeName(0).isEmpty());
    EXPECT_TRUE(frame::testTypeName(25).isEmpty());
}

TEST_F(GlobalsTest, OtherCodeTablesAreExactBig5Bytes)
{
    const frame::Globals &g = frame::globals();
    expectBig5List(g.arr_t_resion, reasons);
    expectBig5List(g.arr_weather, weather);
    expectBig5List(g.arr_pay_type, payTypes);
    EXPECT_EQ(g.t_files.join(QLatin1Char(',')),
              QStringLiteral("T_TR,T_BK,T_RX,T_TRX,T_MTR_RY,T_MAIN,T_DF_RY,T_DCO_RY,T_BK2,T_LC,"
                             "T_OIL,T_GND,T_HI,T_OTHER"));
    EXPECT_TRUE(g.arr_dis_type.isEmpty());
}

TEST_F(GlobalsTest, InitialState)
{
    frame::globals().username = QStringLiteral("someone");
    frame::globals().checkuser = true;
    frame::resetGlobals();
    const frame::Globals &g = frame::globals();
    EXPECT_FALSE(g.checkuser);
    EXPECT_EQ(g.loginuserid, QStringLiteral("          "));
    EXPECT_EQ(g.base_id, QStringLiteral("_000000000"));
    EXPECT_TRUE(g.username.isEmpty());
    EXPECT_EQ(g.fm_left + g.fm_right + g.sym_split + g.sym_middle, QStringLiteral("<>$;"));
    EXPECT_EQ(g.emp_user, 0);
    EXPECT_TRUE(g.main.isNull());
}

TEST_F(GlobalsTest, RightsAreBitsOfUserflagWhenEnforced)
{
    frame::Globals g;
    EXPECT_TRUE(frame::hasRight(g, 7)) << "not enforced: every right";
    g.checkuser = true;
    g.userflag = (1 << 7) | (1 << 24);
    EXPECT_TRUE(frame::hasRight(g, 7));
    EXPECT_TRUE(frame::hasRight(g, 24));
    EXPECT_FALSE(frame::hasRight(g, 6));
    EXPECT_FALSE(frame::hasRight(g, 8));
    g.userflag = 0;
    g.userflagpro = 2;
    EXPECT_FALSE(frame::hasRight(g, 1)) << "add-on rights grant no right of the program";
}

TEST(OleFontSize, IsTheFontSizeForTheScreenResolution)
{
    EXPECT_DOUBLE_EQ(frame::oleFontSize(96), 12.0);
    EXPECT_DOUBLE_EQ(frame::oleFontSize(120), 9.6);
    EXPECT_DOUBLE_EQ(frame::oleFontSize(144), 8.0);
    EXPECT_DOUBLE_EQ(frame::oleFontSize(0), 12.0);
}

TEST(TempDir, EndsInOwnFolderBelowRe50WithOrWithoutTrailingSeparator)
{
    struct Case
    {
        const char *systemTemp;
        const char *root;
    } const cases[] = {
        {"/tmp", "/tmp/RE50/"},
        {"/tmp/", "/tmp/RE50/"},
        {"/var/tmp/user 1", "/var/tmp/user 1/RE50/"},
#ifdef Q_OS_WIN
        {"C:\\Users\\a\\AppData\\Local\\Temp", "C:/Users/a/AppData/Local/Temp/RE50/"},
        {"C:\\Temp\\", "C:/Temp/RE50/"},
#endif
    };
    for (const Case &c : cases) {
        EXPECT_EQ(frame::tempRoot(QString::fromUtf8(c.systemTemp)), QString::fromUtf8(c.root)) << c.systemTemp;
        EXPECT_EQ(frame::runTempDir(QString::fromUtf8(c.systemTemp), 4242),
                  QString::fromUtf8(c.root) + QStringLiteral("4242/"))
            << c.systemTemp;
    }
    EXPECT_NE(frame::runTempDir(QStringLiteral("/tmp"), 1), frame::runTempDir(QStringLiteral("/tmp"), 2));
}

} // namespace
