#include "common/doclist.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using common::DocMode;
using common::DocumentList;

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class Documents : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        QDir().mkpath(templates());
        writeFile(templates() + QStringLiteral("報價函.doc"), "template bytes");
        writeFile(templates() + QStringLiteral("明細.xls"), "sheet");
    }
    QString templates() const { return dir.path() + QStringLiteral("/templates/"); }
    QString folder() const { return dir.path() + QStringLiteral("/data/Quotations/Q1/"); }
    QString ini() const { return dir.path() + QStringLiteral("/doc_dir.ini"); }

    QTemporaryDir dir;
};

TEST_F(Documents, CopiesTakeNumberedNamesUntilTheTenthAndThenAreRefused)
{
    DocumentList list(DocMode::Copy, folder(), QString());
    EXPECT_TRUE(list.entries().isEmpty()) << "the folder is made at the first addition";
    EXPECT_FALSE(QDir(folder()).exists());
    QStringList expected;
    for (int n = 0; n < 10; ++n) {
        const auto added = list.add(templates() + QStringLiteral("報價函.doc"), ini());
        ASSERT_TRUE(added.ok()) << n << added.error().toStdString();
        const QString name = n == 0 ? QStringLiteral("報價函.doc") : QStringLiteral("報價函%1.doc").arg(n);
        EXPECT_EQ(list.entries().value(added.value()), name);
        EXPECT_EQ(readFile(folder() + name), QByteArray("template bytes"));
        expected << name;
    }
    const auto refused = list.add(templates() + QStringLiteral("報價函.doc"), ini());
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error(), QStringLiteral("檔案編號超出範圍, 請修改已經存在之原有檔案名稱"));
    EXPECT_EQ(list.entries().size(), 10);
    expected.sort();
    QStringList shown = list.entries();
    shown.sort();
    EXPECT_EQ(shown, expected);
    EXPECT_EQ(QDir(folder()).entryList(QDir::Files | QDir::Hidden).size(), 10) << "no temporary file left";
    EXPECT_FALSE(QFile::exists(ini())) << "copies do not touch doc_dir.ini";
}

TEST_F(Documents, AChosenFileThatIsGoneAddsNothing)
{
    DocumentList list(DocMode::Copy, folder(), QString());
    const auto added = list.add(templates() + QStringLiteral("沒有.doc"), ini());
    ASSERT_TRUE(added.ok());
    EXPECT_EQ(added.value(), -1);
    EXPECT_TRUE(list.add(QString(), ini()).ok());
    EXPECT_TRUE(list.entries().isEmpty());
}

struct RenameCase
{
    const char *name;
    const char16_t *typed;
    bool accepted;
};

void PrintTo(const RenameCase &c, std::ostream *os) { *os << c.name; }

class DocumentRename : public Documents, public ::testing::WithParamInterface<RenameCase>
{
};

TEST_P(DocumentRename, TheTypedNameBecomesAFileNameOnlyWhenItIsOne)
{
    DocumentList list(DocMode::Copy, folder(), QString());
    ASSERT_TRUE(list.add(templates() + QStringLiteral("報價函.doc"), ini()).ok());
    ASSERT_TRUE(list.add(templates() + QStringLiteral("明細.xls"), ini()).ok());
    const int at = int(list.entries().indexOf(QStringLiteral("報價函.doc")));
    const QString typed = QString::fromUtf16(GetParam().typed);
    const base::Status renamed = list.rename(at, typed);
    EXPECT_EQ(renamed.ok(), GetParam().accepted) << (renamed.ok() ? std::string() : renamed.error().toStdString());
    if (GetParam().accepted) {
        EXPECT_EQ(list.entries().at(at), typed);
        EXPECT_EQ(readFile(folder() + typed), QByteArray("template bytes"));
        EXPECT_FALSE(QFile::exists(folder() + QStringLiteral("報價函.doc")));
    } else {
        EXPECT_EQ(list.entries().at(at), QStringLiteral("報價函.doc"));
        EXPECT_EQ(readFile(folder() + QStringLiteral("報價函.doc")), QByteArray("template bytes"));
        EXPECT_EQ(readFile(folder() + QStringLiteral("明細.xls")), QByteArray("sheet"));
        EXPECT_FALSE(renamed.error().isEmpty());
    }
    EXPECT_EQ(QDir(folder()).entryList(QDir::Files).size(), 2);
}

INSTANTIATE_TEST_SUITE_P(
    Common, DocumentRename,
    ::testing::Values(RenameCase{"plain", u"給甲公司.doc", true}, RenameCase{"empty", u"", false},
                      RenameCase{"dot", u".", false}, RenameCase{"dotdot", u"..", false},
                      RenameCase{"slash", u"../x.doc", false}, RenameCase{"backslash", u"a\\b.doc", false},
                      RenameCase{"colon", u"a:b.doc", false}, RenameCase{"question", u"a?.doc", false},
                      RenameCase{"star", u"*.doc", false}, RenameCase{"trailing_blank", u"a.doc ", false},
                      RenameCase{"existing", u"明細.xls", false}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(Documents, RemovingACopyDeletesItAndAFileAlreadyGoneOnlyLeavesTheList)
{
    DocumentList list(DocMode::Copy, folder(), QString());
    ASSERT_TRUE(list.add(templates() + QStringLiteral("報價函.doc"), ini()).ok());
    ASSERT_TRUE(list.add(templates() + QStringLiteral("明細.xls"), ini()).ok());
    const int sheet = int(list.entries().indexOf(QStringLiteral("明細.xls")));
    ASSERT_TRUE(list.remove(sheet).ok());
    EXPECT_FALSE(QFile::exists(folder() + QStringLiteral("明細.xls")));
    EXPECT_EQ(list.entries(), QStringList{QStringLiteral("報價函.doc")});
    ASSERT_TRUE(QFile::remove(folder() + QStringLiteral("報價函.doc")));
    ASSERT_TRUE(list.remove(0).ok());
    EXPECT_TRUE(list.entries().isEmpty());
    EXPECT_TRUE(QFile::exists(templates() + QStringLiteral("明細.xls"))) << "the template stays";
}

TEST_F(Documents, LinksAreStoredAtOnceAndTheFolderRemembered)
{
    QStringList stored;
    DocumentList list(DocMode::Link, folder(), QStringLiteral("/old/a.doc\r"), [&](const QString &docs) {
        stored << docs;
        return base::ok();
    });
    EXPECT_EQ(list.entries(), QStringList{QStringLiteral("/old/a.doc")});
    const QString chosen = templates() + QStringLiteral("報價函.doc");
    ASSERT_TRUE(list.add(chosen, ini()).ok());
    const auto second = list.add(chosen, ini());
    ASSERT_TRUE(second.ok());
    EXPECT_EQ(second.value(), 2);
    const QString linked = QDir::toNativeSeparators(chosen);
    EXPECT_EQ(list.entries(), (QStringList{QStringLiteral("/old/a.doc"), linked, linked})) << "twice shows twice";
    EXPECT_EQ(stored.last(), QStringLiteral("/old/a.doc\r") + linked + QLatin1Char('\r') + linked + QLatin1Char('\r'));
    EXPECT_EQ(readFile(ini()), QDir::toNativeSeparators(dir.path() + QStringLiteral("/templates")).toUtf8())
        << "no trailing separator";
    EXPECT_EQ(common::lastDocumentFolder(ini()), QDir::toNativeSeparators(dir.path() + QStringLiteral("/templates")));
    EXPECT_FALSE(QDir(folder()).exists()) << "nothing copied";

    ASSERT_TRUE(list.remove(1).ok());
    EXPECT_EQ(list.entries(), (QStringList{QStringLiteral("/old/a.doc"), linked})) << "the other entry stays";
    EXPECT_EQ(stored.last(), QStringLiteral("/old/a.doc\r") + linked + QLatin1Char('\r'));
    EXPECT_TRUE(QFile::exists(chosen)) << "the file itself stays";
    EXPECT_FALSE(list.rename(0, QStringLiteral("b.doc")).ok()) << "links are not renamed";
}

TEST_F(Documents, AFailedStoreOfTheLinksKeepsTheList)
{
    DocumentList list(DocMode::Link, folder(), QString(),
                      [](const QString &) -> base::Status { return base::fail(QStringLiteral("寫入失敗")); });
    const auto added = list.add(templates() + QStringLiteral("報價函.doc"), ini());
    ASSERT_FALSE(added.ok());
    EXPECT_TRUE(list.entries().isEmpty());
    EXPECT_FALSE(QFile::exists(ini()));
}

TEST_F(Documents, RememberedFolderOnlyWhenItStillExists)
{
    EXPECT_EQ(common::lastDocumentFolder(ini()), QString()) << "no file";
    ASSERT_TRUE(common::rememberDocumentFolder(dir.path() + QStringLiteral("/gone/"), ini()).ok());
    EXPECT_EQ(common::lastDocumentFolder(ini()), QString());
    EXPECT_EQ(common::documentModeOf(0), DocMode::Copy);
    EXPECT_EQ(common::documentModeOf(1), DocMode::Copy);
    EXPECT_EQ(common::documentModeOf(2), DocMode::Link);
}

TEST_F(Documents, OpeningAMissingFileNamesIt)
{
    int opened = 0;
    const auto open = [&](const QString &) { return ++opened > 0; };
    const QString missing = dir.path() + QStringLiteral("/x.doc");
    const base::Status s = common::openDocument(missing, open);
    ASSERT_FALSE(s.ok());
    EXPECT_EQ(s.error(), QStringLiteral("檔案遺失! [ ") + QDir::toNativeSeparators(missing) + QStringLiteral(" ]"));
    EXPECT_EQ(opened, 0);
    EXPECT_TRUE(common::openDocument(templates() + QStringLiteral("明細.xls"), open).ok());
    EXPECT_EQ(opened, 1);
}

} // namespace
