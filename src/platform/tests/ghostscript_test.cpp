#include "platform/ghostscript.h"
#include "tools.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <thread>

using platform::Ghostscript;

namespace {

using platform::testing::writeFile;

QByteArray pages(int n)
{
    QByteArray ps = "%!PS\n/Helvetica findfont 24 scalefont setfont\n";
    for (int i = 1; i <= n; ++i)
        ps += "72 720 moveto (Page " + QByteArray::number(i) + ") show showpage\n";
    return ps;
}

// "Pages:" and "PDF version:" as pdfinfo reports them; -1 / empty when pdfinfo cannot read the file.
std::pair<int, QString> pdfInfo(const QString &pdf)
{
    const auto out = platform::testing::runTool(QStringLiteral("pdfinfo"), {pdf});
    if (!out)
        return {-1, QString()};
    const QString text = QString::fromUtf8(*out);
    const auto pagesMatch = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(text);
    const auto versionMatch = QRegularExpression(QStringLiteral("PDF version:\\s+(\\S+)")).match(text);
    return {pagesMatch.hasMatch() ? pagesMatch.captured(1).toInt() : -1, versionMatch.captured(1)};
}

class GhostscriptLibrary : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!gs.usesLibrary())
            GTEST_SKIP() << "libgs is not installed";
        if (QStandardPaths::findExecutable(QStringLiteral("pdfinfo")).isEmpty())
            GTEST_SKIP() << "pdfinfo is not installed";
        folder = tmp.filePath(QStringLiteral("輸出 檔案"));
        ASSERT_TRUE(QDir().mkpath(folder));
    }
    QString file(const QString &name) const { return folder + QLatin1Char('/') + name; }

    Ghostscript gs;
    QTemporaryDir tmp;
    QString folder;
};

TEST_F(GhostscriptLibrary, ReportsARecentRevisionAndItsPath)
{
    EXPECT_GE(gs.revision(), 950);
    EXPECT_TRUE(QFileInfo(gs.libraryPath()).isAbsolute()) << gs.libraryPath().toStdString();
    EXPECT_TRUE(QFileInfo::exists(gs.libraryPath()));
}

TEST_F(GhostscriptLibrary, ConvertsAndMergesFilesWithBlanksAndChineseInTheirNames)
{
    writeFile(file(QStringLiteral("一 頁.ps")), pages(1));
    writeFile(file(QStringLiteral("兩 頁.ps")), pages(2));
    ASSERT_TRUE(gs.psToPdf(file(QStringLiteral("一 頁.ps")), file(QStringLiteral("一 頁.pdf")))) << gs.lastError().toStdString();
    ASSERT_TRUE(gs.psToPdf(file(QStringLiteral("兩 頁.ps")), file(QStringLiteral("兩 頁.pdf")), 150));
    EXPECT_EQ(pdfInfo(file(QStringLiteral("一 頁.pdf"))).first, 1);
    EXPECT_EQ(pdfInfo(file(QStringLiteral("兩 頁.pdf"))).first, 2);

    const QString merged = file(QStringLiteral("合併 100%d.pdf"));
    writeFile(merged, "stale output");
    QString messages;
    ASSERT_TRUE(gs.mergePdfs({file(QStringLiteral("兩 頁.pdf")), QString(), file(QStringLiteral("一 頁.pdf"))}, merged,
                             &messages))
        << gs.lastError().toStdString() << messages.toStdString();
    EXPECT_EQ(pdfInfo(merged).first, 3);

    ASSERT_TRUE(gs.pdfToPdf(merged, file(QStringLiteral("re.pdf"))));
    EXPECT_EQ(pdfInfo(file(QStringLiteral("re.pdf"))), std::make_pair(3, QStringLiteral("1.4")));
    // Only the files the test made exist: "%d" was not taken as a page template.
    QStringList names = QDir(folder).entryList(QDir::Files);
    names.sort();
    EXPECT_EQ(names, (QStringList{"re.pdf", "一 頁.pdf", "一 頁.ps", "兩 頁.pdf", "兩 頁.ps", "合併 100%d.pdf"}));
}

TEST_F(GhostscriptLibrary, ItsOutputIsCapturedAndSaferCannotBeLifted)
{
    QString messages;
    ASSERT_TRUE(gs.run({QStringLiteral("-dNOSAFER"), QStringLiteral("-sDEVICE=nullpage"), QStringLiteral("-c"),
                        QStringLiteral("(hello from gs) print flush")},
                       &messages));
    EXPECT_TRUE(messages.contains(QStringLiteral("hello from gs"))) << messages.toStdString();
    // Under SAFER a job cannot open files it was not given (the temporary folder excepted).
    if (QFileInfo::exists(QStringLiteral("/etc/passwd"))) {
        EXPECT_FALSE(gs.run({QStringLiteral("-dNOSAFER"), QStringLiteral("-dDELAYSAFER"), QStringLiteral("-sDEVICE=nullpage"),
                             QStringLiteral("-c"), QStringLiteral("(/etc/passwd) (r) file pop")},
                            &messages));
        EXPECT_TRUE(messages.contains(QStringLiteral("invalidfileaccess"))) << messages.toStdString();
    }
}

TEST_F(GhostscriptLibrary, AFailedJobIsReportedAndLeavesNoOutput)
{
    const QString out = file(QStringLiteral("out.pdf"));
    EXPECT_FALSE(gs.psToPdf(file(QStringLiteral("missing.ps")), out));
    EXPECT_EQ(gs.lastError(), QStringLiteral("無法執行 Ghostscript."));
    EXPECT_FALSE(QFileInfo::exists(out));
    EXPECT_FALSE(gs.mergePdfs({QString()}, out));
    EXPECT_EQ(gs.lastError(), QStringLiteral("無法產生 PDF 檔."));
}

TEST_F(GhostscriptLibrary, JobsFromTwoThreadsBothSucceed)
{
    writeFile(file(QStringLiteral("a.ps")), pages(2));
    bool ok[2] = {false, false};
    auto job = [&](int i) {
        Ghostscript own;
        ok[i] = own.psToPdf(file(QStringLiteral("a.ps")), file(QStringLiteral("t%1.pdf").arg(i)));
    };
    std::thread t0(job, 0), t1(job, 1);
    t0.join();
    t1.join();
    EXPECT_TRUE(ok[0]);
    EXPECT_TRUE(ok[1]);
    EXPECT_EQ(pdfInfo(file(QStringLiteral("t0.pdf"))).first, 2);
    EXPECT_EQ(pdfInfo(file(QStringLiteral("t1.pdf"))).first, 2);
}

TEST(Ghostscript, TheProgramFallbackGetsTheSameArgumentList)
{
    QTemporaryDir tmp;
    const QString record = tmp.filePath(QStringLiteral("args.txt"));
    const QString script = tmp.filePath(QStringLiteral("fake-gs"));
    ASSERT_TRUE(writeFile(script, "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + record.toUtf8() + "'\n", true));
    Ghostscript gs({QStringLiteral("libgs-not-there.so")}, script);
    ASSERT_TRUE(gs.isAvailable());
    EXPECT_FALSE(gs.usesLibrary());
    EXPECT_EQ(gs.libraryPath(), script);
    EXPECT_EQ(gs.revision(), 0);
    ASSERT_TRUE(gs.run({QStringLiteral("-dNOSAFER"), QStringLiteral("-sOutputFile=/a b/中文.pdf"), QStringLiteral("-dBATCH"),
                        QStringLiteral("in put;rm -rf x.ps")}))
        << gs.lastError().toStdString();
    EXPECT_EQ(QString::fromUtf8(platform::testing::readFile(record)).split(QLatin1Char('\n'), Qt::SkipEmptyParts),
              (QStringList{"-dSAFER", "-dBATCH", "-dNOPAUSE", "-sOutputFile=/a b/中文.pdf", "in put;rm -rf x.ps"}));

    writeFile(script, "#!/bin/sh\nexit 1\n", true);
    EXPECT_FALSE(gs.run({}));
    EXPECT_EQ(gs.lastError(), QStringLiteral("無法執行 Ghostscript."));
}

TEST(Ghostscript, WithNeitherLibraryNorProgramNothingRuns)
{
    Ghostscript gs({QStringLiteral("libgs-not-there.so")}, QStringLiteral("gs-not-there-either"));
    EXPECT_FALSE(gs.isAvailable());
    EXPECT_TRUE(gs.libraryPath().isEmpty());
    EXPECT_FALSE(gs.run({QStringLiteral("-v")}));
    EXPECT_FALSE(gs.lastError().isEmpty());
}

TEST(Ghostscript, FileArgumentsCannotReadAsSwitchesOrTemplates)
{
    const QString cwd = QDir::currentPath();
    EXPECT_EQ(platform::outputFileArgument(QStringLiteral("/x/100%.pdf")), QStringLiteral("-sOutputFile=/x/100%%.pdf"));
    EXPECT_EQ(platform::outputFileArgument(QStringLiteral("|lp")), QStringLiteral("-sOutputFile=") + cwd + QStringLiteral("/|lp"));
    EXPECT_EQ(platform::inputFileArgument(QStringLiteral("-dNOSAFER")), cwd + QStringLiteral("/-dNOSAFER"));
    EXPECT_EQ(platform::inputFileArgument(QStringLiteral("@args")), cwd + QStringLiteral("/@args"));
}

struct VersionCase
{
    QStringList keys;
    const char *newest;
};

TEST(Ghostscript, NewestRegistryVersionIsTheGreatestLeadingNumber)
{
    const VersionCase cases[] = {
        {{"9.05", "9.27"}, "9.27"},  {{"9.27", "9.05"}, "9.27"}, {{"10.01", "9.56.1"}, "10.01"},
        {{"8.71", "8.710"}, "8.71"}, {{"GPL", "0"}, ""},          {{}, ""},
        {{"9.5", "9.27"}, "9.5"},
    };
    for (const VersionCase &c : cases)
        EXPECT_EQ(platform::newestGhostscriptKey(c.keys), QString::fromLatin1(c.newest)) << c.keys.join(',').toStdString();
}

} // namespace
