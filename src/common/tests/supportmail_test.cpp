#include "common/supportmail.h"

#include "common/prompt.h"
#include "datafixture.h"
#include "platform/tests/tools.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ostream>

using common::ComposerCommand;
using common::ScriptedPrompter;
using commonTest::Row;

namespace {

const QString kConfirm = QStringLiteral("客戶資料或專案資料若有修正過，請先您進入編輯檢測內容存檔後，再執行此功能。\r\n\r\n"
                                        "確定要執行此功能嗎？");

struct TextCase
{
    const char *name;
    QString company;
    QString contact;
    QString tel;
    QString expected;
};

void PrintTo(const TextCase &c, std::ostream *os)
{
    *os << c.name;
}

class SupportMailText : public ::testing::TestWithParam<TextCase>
{
};

TEST_P(SupportMailText, LinesBeginWithAnIdeographicSpaceAndEndWithCrLf)
{
    const TextCase &c = GetParam();
    EXPECT_EQ(common::supportMailText(c.company, c.contact, c.tel), c.expected);
}

QString expectedText(const QString &company, const QString &contact, const QString &tel)
{
    return QStringLiteral("\u3000產品編號：RE50\r\n"
                          "\u3000公司名稱：%1\r\n"
                          "\u3000聯_絡_人：%2\r\n"
                          "\u3000電\u3000\u3000話：%3\r\n"
                          "\r\n"
                          "\u3000問\u3000\u3000題： 請於下列位置描述問題!\r\n"
                          "\r\n")
        .arg(company, contact, tel);
}

INSTANTIATE_TEST_SUITE_P(
    Companies, SupportMailText,
    ::testing::Values(
        TextCase{"StoredWithBlanks", QStringLiteral("  明宏電機技術顧問有限公司    "), QStringLiteral(" 王大明  "),
                 QStringLiteral("02-2345-6789     "),
                 expectedText(QStringLiteral("明宏電機技術顧問有限公司"), QStringLiteral("王大明"),
                              QStringLiteral("02-2345-6789"))},
        // Only trailing blanks leave the telephone; ideographic spaces are part of the values.
        TextCase{"TelephoneKeepsLeadingBlanksAndIdeographicSpacesStay", QStringLiteral("明宏\u3000電機"),
                 QStringLiteral("\u3000王"), QStringLiteral("  (02) 1234\u3000  "),
                 expectedText(QStringLiteral("明宏\u3000電機"), QStringLiteral("\u3000王"), QStringLiteral("  (02) 1234\u3000"))},
        TextCase{"Empty", QString(), QString(), QString(), expectedText(QString(), QString(), QString())}),
    [](const ::testing::TestParamInfo<TextCase> &info) { return std::string(info.param.name); });

// A data folder with tb_co and a case file, a recording composer and scripted answers.
class DataHelp : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(data.table("tb_co", {Row{{QStringLiteral("name"), db::Value(QStringLiteral("明宏電機"))},
                                             {QStringLiteral("contact"), db::Value(QStringLiteral("王大明"))},
                                             {QStringLiteral("tel_1"), db::Value(QStringLiteral("02-1234"))}},
                                         Row{{QStringLiteral("name"), db::Value(QStringLiteral("第二家"))}}}));
        caseFile = QDir(data.path()).filePath(QStringLiteral("C000001P0001.DBZ"));
        ASSERT_TRUE(platform::testing::writeFile(caseFile, "PK"));
        saved = common::composerLauncher();
        common::composerLauncher() = [this](const ComposerCommand &c) -> base::Status {
            launched.append(c);
            folderWhileLaunched = QDir::currentPath();
            QDir::setCurrent(elsewhere.path());   // a composer that moves the current folder
            return launcherResult;
        };
        folderBefore = QDir::currentPath();
    }
    void TearDown() override
    {
        common::composerLauncher() = saved;
        QDir::setCurrent(folderBefore);
    }

    commonTest::DataFolder data;
    QTemporaryDir elsewhere;
    QString caseFile;
    QString folderBefore;
    QString folderWhileLaunched;
    common::ComposerLauncher saved;
    QList<ComposerCommand> launched;
    base::Status launcherResult = base::ok();
};

TEST_F(DataHelp, HandsTheCaseFileAndTheCompanyTextToTheComposer)
{
    ScriptedPrompter prompts({common::Answer::Ok});
    common::datahelp(caseFile, data.path(), QStringLiteral("support@example.com"));
    ASSERT_EQ(prompts.texts(), QStringList{kConfirm});
    ASSERT_EQ(launched.size(), 1);
    const ComposerCommand expected{
        QStringLiteral("xdg-email"),
        {QStringLiteral("--utf8"), QStringLiteral("--subject"), QStringLiteral("RE50 請求支援"), QStringLiteral("--body"),
         expectedText(QStringLiteral("明宏電機"), QStringLiteral("王大明"), QStringLiteral("02-1234")),
         QStringLiteral("--attach"), caseFile, QStringLiteral("support@example.com")}};
    EXPECT_EQ(launched[0].program, expected.program);
    EXPECT_EQ(launched[0].arguments, expected.arguments);
    EXPECT_EQ(QDir::currentPath(), folderBefore);
}

TEST_F(DataHelp, WithoutASupportAddressTheUserFillsInTheRecipient)
{
    ScriptedPrompter prompts({common::Answer::Ok});
    common::datahelp(caseFile, data.path(), QStringLiteral("  "));
    ASSERT_EQ(launched.size(), 1);
    EXPECT_EQ(launched[0].arguments.last(), caseFile);
    EXPECT_EQ(launched[0].arguments.size(), 7);
}

TEST_F(DataHelp, TheFirstRowNotMarkedDeletedGivesTheCompany)
{
    {
        db::DataSession s;
        db::Table *t = data.open(s, "tb_co");
        ASSERT_TRUE(t && t->goTop());
        ASSERT_TRUE(t->deleteRecord());
    }
    const base::Result<QString> text = common::supportMailTextIn(data.path());
    ASSERT_TRUE(text.ok()) << text.error().toStdString();
    EXPECT_EQ(text.value(), expectedText(QStringLiteral("第二家"), QString(), QString()));
}

struct StopCase
{
    const char *name;
    bool confirmed;
    bool fileThere;
    QStringList shown;   // after the question; "%1" stands for the case file
};

void PrintTo(const StopCase &c, std::ostream *os)
{
    *os << c.name;
}

class DataHelpStops : public DataHelp, public ::testing::WithParamInterface<StopCase>
{
};

TEST_P(DataHelpStops, OpensNoComposer)
{
    const StopCase &c = GetParam();
    if (!c.fileThere) {
        ASSERT_TRUE(QFile::remove(caseFile));
    }
    ScriptedPrompter prompts({c.confirmed ? common::Answer::Ok : common::Answer::Cancel});
    common::datahelp(caseFile, data.path(), QStringLiteral("support@example.com"));
    EXPECT_TRUE(launched.isEmpty());
    QStringList expected{kConfirm};
    for (const QString &s : c.shown)
        expected << s.arg(QDir::toNativeSeparators(caseFile));
    EXPECT_EQ(prompts.texts(), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DataHelpStops,
    ::testing::Values(StopCase{"CancelledAtTheQuestion", false, true, {}},
                      StopCase{"CancelledWithoutTheFile", false, false, {}},
                      StopCase{"CaseFileNotSavedYet", true, false, {QStringLiteral("找不到專案資料檔 %1")}}),
    [](const ::testing::TestParamInfo<StopCase> &info) { return std::string(info.param.name); });

TEST_F(DataHelp, AComposerThatCannotStartIsTold)
{
    launcherResult = base::fail(QStringLiteral("無法開啟郵件程式 xdg-email"));
    ScriptedPrompter prompts({common::Answer::Ok});
    common::datahelp(caseFile, data.path(), QString());
    EXPECT_EQ(launched.size(), 1);
    EXPECT_EQ(prompts.texts(), (QStringList{kConfirm, QStringLiteral("無法開啟郵件程式 xdg-email")}));
    EXPECT_EQ(QDir::currentPath(), folderBefore);
}

TEST_F(DataHelp, AMissingCompanyTableIsToldAndNothingIsComposed)
{
    ASSERT_TRUE(QFile::remove(common::dataTableFile(data.path(), QStringLiteral("tb_co"))));
    ScriptedPrompter prompts({common::Answer::Ok});
    common::datahelp(caseFile, data.path(), QString());
    EXPECT_TRUE(launched.isEmpty());
    ASSERT_EQ(prompts.texts().size(), 2);
    EXPECT_TRUE(prompts.texts()[1].contains(QStringLiteral("tb_co")));
}

} // namespace
