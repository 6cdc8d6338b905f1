/*
 * Tests the helpers behind the thermal picture sheet: the load ratio and seconds texts, reading a
 * picture file, removing its stored copies and the message for a failed picture. The file tests
 * point the helper folders at a temporary directory, write a small JPG in a second one, and pass
 * it through sheets::readPictureFile() and common::SetHiImg() before looking at which files exist.
 * The text tests need no set-up.
 */
#include "sheets/turnsthermal.h"

#include "common/images.h"
#include "common/tablehelpers.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

struct RatioCase
{
    const char *name;
    double rating;
    double load;
    const char *shown;
};

class LoadRatioTest : public ::testing::TestWithParam<RatioCase>
{
};

TEST_P(LoadRatioTest, ShowsOneDecimalInFiveCharacters)
{
    EXPECT_EQ(sheets::hiLoadRatio(GetParam().rating, GetParam().load), QString::fromUtf8(GetParam().shown));
}

// The load is shown as a percentage of the rating: 100 of 300 gives " 33.3" and 75 of 50 gives
// "150.0", which fills the five characters. Zero for either one gives an empty text, not 0.0.
INSTANTIATE_TEST_SUITE_P(Cases, LoadRatioTest,
                         ::testing::Values(RatioCase{"NoRating", 0, 42, ""}, RatioCase{"NoLoad", 100, 0, ""},
                                           RatioCase{"FortyTwo", 100, 42, " 42.0"}, RatioCase{"Half", 150, 75, " 50.0"},
                                           RatioCase{"RoundsUp", 300, 100, " 33.3"}, RatioCase{"TwoThirds", 3, 2, " 66.7"},
                                           RatioCase{"Overload", 50, 75, "150.0"}),
                         [](const auto &info) { return std::string(info.param.name); });

// Passing true pads to two digits, so 5 becomes "05" and even 0 becomes "00"; passing false leaves
// the number as it is.
TEST(HiSecondsTest, DetailedSheetShowsTheLeadingZero)
{
    EXPECT_EQ(sheets::hiSecondsText(5, true), QStringLiteral("05"));
    EXPECT_EQ(sheets::hiSecondsText(5, false), QStringLiteral("5"));
    EXPECT_EQ(sheets::hiSecondsText(0, true), QStringLiteral("00"));
    EXPECT_EQ(sheets::hiSecondsText(0, false), QStringLiteral("0"));
    EXPECT_EQ(sheets::hiSecondsText(45, false), QStringLiteral("45"));
}

class HiPictureFileTest : public ::testing::Test
{
protected:
    // Must run before any copy is made, since the copies go to the folder set here.
    void SetUp() override { common::setHelperFolders(dir.path(), dir.path()); }
    QString writePicture(const QString &name)
    {
        QImage image(8, 6, QImage::Format_RGB32);
        image.fill(Qt::white);
        const QString path = source.filePath(name);
        EXPECT_TRUE(image.save(path, "JPG"));
        return path;
    }
    // Receives the copies. It is kept apart from the source folder, so a file found here was made
    // by the code under test; both folders are deleted with the fixture.
    QTemporaryDir dir;
    QTemporaryDir source;
};

TEST_F(HiPictureFileTest, ReadsAPictureAndRefusesOtherFiles)
{
    const QString jpg = writePicture(QStringLiteral("a.jpg"));
    const base::Result<QByteArray> read = sheets::readPictureFile(jpg);
    ASSERT_TRUE(read.ok()) << read.error().toStdString();
    QFile f(jpg);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The bytes must match exactly: the file is handed on as stored, not decoded and encoded
    // again.
    EXPECT_EQ(read.value(), f.readAll());

    // The name ends in .jpg but the content is text, so the refusal has to come from looking at
    // the content.
    const QString text = source.filePath(QStringLiteral("b.jpg"));
    QFile t(text);
    ASSERT_TRUE(t.open(QIODevice::WriteOnly));
    t.write("not a picture");
    // Closing writes out the buffered text before the file is read below.
    t.close();
    EXPECT_FALSE(sheets::readPictureFile(text).ok());
    EXPECT_FALSE(sheets::readPictureFile(source.filePath(QStringLiteral("missing.jpg"))).ok());
}

TEST_F(HiPictureFileTest, RemovesTheCopiesOfItsOwnKindsOnly)
{
    const QString jpg = writePicture(QStringLiteral("a.jpg"));
    const QByteArray data = sheets::readPictureFile(jpg).value();
    // A and AX are expected to go together, while B of the same item has to survive.
    for (const char *kind : {"A", "AX", "B"}) {
        const base::Result<QString> made = common::SetHiImg(QStringLiteral("P1E1"), QLatin1String(kind), jpg, data,
                                                            QStringLiteral("1,1,3,3,255,1"));
        ASSERT_TRUE(made.ok()) << made.error().toStdString();
    }
    const common::HiImgFiles a = common::hiImgFiles(QStringLiteral("P1E1"), QStringLiteral("A"), jpg);
    const common::HiImgFiles b = common::hiImgFiles(QStringLiteral("P1E1"), QStringLiteral("B"), jpg);
    EXPECT_EQ(a.picture, QDir(dir.path()).filePath(QStringLiteral("P1E1_A.jpg")));
    EXPECT_EQ(a.boxed, QDir(dir.path()).filePath(QStringLiteral("P1E1_A_.BMP")));
    // Without this check, the later test that the file is gone would also pass if it had never
    // been made.
    ASSERT_TRUE(QFile::exists(a.boxed));
    // With true the A and AX copies are removed; the stored path is passed as well because the
    // copies take their extension from it.
    ASSERT_TRUE(sheets::removeHiCopies(QStringLiteral("P1E1"), true, jpg).ok());
    EXPECT_FALSE(QFile::exists(a.picture));
    EXPECT_FALSE(QFile::exists(a.boxed));
    EXPECT_FALSE(QFile::exists(common::hiImgFiles(QStringLiteral("P1E1"), QStringLiteral("AX"), jpg).picture));
    EXPECT_TRUE(QFile::exists(b.picture));
    EXPECT_TRUE(QFile::exists(b.boxed));
    // A stored path from elsewhere shapes only the extension, never the folder.
    const common::HiImgFiles foreign = common::hiImgFiles(QStringLiteral("P1E1"), QStringLiteral("B"),
                                                          QStringLiteral("C:\\..\\..\\x\\pic.JPG"));
    EXPECT_EQ(QFileInfo(foreign.picture).absolutePath(), QFileInfo(dir.path()).absoluteFilePath());
}

// The name is given with a trailing blank, which must not appear before the line break.
TEST(HiPictureFailureTest, NamesItemEquipmentAndFileOnThreeLines)
{
    EXPECT_EQ(sheets::hiPictureFailure(QStringLiteral("E9"), QStringLiteral("主變壓器 "), QStringLiteral("/p/a.jpg")),
              QStringLiteral("E9 項目的熱影像圖檔有無法處理!\n主變壓器\n/p/a.jpg"));
}

} // namespace
