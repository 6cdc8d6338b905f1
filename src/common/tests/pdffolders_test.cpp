#include "common/pdffolders.h"
#include "common/prompt.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(PdfFolders, CustomerFolderName)
{
    struct Case
    {
        const char *custNo, *place, *want;
    };
    const Case cases[] = {
        {"A001", "台北廠", "客戶\\A001.台北廠\\"},
        {" A001 ", "", "客戶\\A001._\\"},
        {"", "台北/一廠", "客戶\\_.台北／一廠\\"},
        {"..", "x", "客戶\\_.x\\"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(common::PDF_CP_DIR(QString::fromUtf8(c.custNo), QString::fromUtf8(c.place)), QString::fromUtf8(c.want))
            << c.custNo << "|" << c.place;
}

TEST(PdfFolders, NestedFolderMadeInOneCallBelowThePdfFolder)
{
    QTemporaryDir dir;
    common::setPdfRoot(dir.path());
    common::ScriptedPrompter prompts;
    EXPECT_EQ(common::GetPdfDir(), dir.path() + QLatin1Char('/'));
    const QString sub = common::PDF_CP_DIR(QStringLiteral("A001"), QStringLiteral("台北廠"));
    const QString made = common::GetPdfDir(sub);
    EXPECT_EQ(made, dir.path() + QStringLiteral("/客戶/A001.台北廠/"));
    EXPECT_TRUE(QFileInfo(made).isDir());
    EXPECT_EQ(common::GetPdfDir(QStringLiteral("巡檢單/")), dir.path() + QStringLiteral("/巡檢單/"));
    EXPECT_TRUE(prompts.texts().isEmpty());
    common::setPdfRoot(QString());
}

TEST(PdfFolders, FolderThatLeavesThePdfFolderOrCannotBeMadeIsRefusedWithTheMessage)
{
    QTemporaryDir dir;
    common::setPdfRoot(dir.path());
    QFile blocker(dir.path() + QStringLiteral("/file"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    for (const QString &sub : {QStringLiteral("..\\..\\etc\\"), QStringLiteral("file/x/")}) {
        common::ScriptedPrompter prompts;
        EXPECT_TRUE(common::GetPdfDir(sub).isEmpty()) << sub.toStdString();
        ASSERT_EQ(prompts.texts().size(), 1);
        EXPECT_TRUE(prompts.texts().first().startsWith(QStringLiteral("無法建立PDF存放路徑")));
        EXPECT_TRUE(prompts.texts().first().endsWith(QStringLiteral("，請檢查目錄名稱及是否有寫入的權限!")));
    }
    common::setPdfRoot(QString());
}

} // namespace
