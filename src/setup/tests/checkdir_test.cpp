#include "setup/checkdir.h"
#include "setup/tests/setuptest.h"

#include "common/messages.h"
#include "db/big5.h"
#include "platform/ghostscript.h"
#include "platform/tests/tools.h"
#include "platform/ziparchive.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <zip.h>

using platform::testing::readFile;
using platform::testing::writeFile;

namespace {

// An archive holding the given members (names stored as given, so unsafe ones can be made).
bool makeZip(const QString &path, const QList<std::pair<QByteArray, QByteArray>> &members)
{
    int error = 0;
    zip_t *za = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!za)
        return false;
    for (const auto &[name, data] : members) {
        zip_source_t *src = zip_source_buffer(za, data.constData(), zip_uint64_t(data.size()), 0);
        if (!src || zip_file_add(za, name.constData(), src, ZIP_FL_ENC_UTF_8) < 0) {
            zip_source_free(src);
            zip_discard(za);
            return false;
        }
    }
    return zip_close(za) == 0;
}

// A temporary home (the defaults live below it), program folder and settings file.
class CheckDirTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QDir().mkpath(program());
        store = std::make_unique<setup::SettingsFolderStore>(root.filePath(QStringLiteral("re50.ini")));
        env.store = store.get();
        env.programDir = program();
        env.properties = &props;
        env.checkDbf = [this](const QString &tables, const QDate &version) {
            checks << tables;
            checkedVersion = version;
            reportsExistedAtCheck = QFileInfo(home(QStringLiteral("REPORTS"))).isDir();
            return base::ok();
        };
    }
    QString program() const { return root.filePath(QStringLiteral("prog")); }
    QString home(const QString &leaf) const { return root.path() + QStringLiteral("/RE50/") + leaf + QLatin1Char('/'); }

    QTemporaryDir root;
    setup::testing::HomeGuard homeGuard{root.path()};
    std::unique_ptr<setup::FolderStore> store;
    frame::AppProperties props;
    setup::FolderEnvironment env;
    QStringList checks;
    QDate checkedVersion;
    bool reportsExistedAtCheck = true;
    common::ScriptedPrompter messages;
};

TEST_F(CheckDirTest, FreshMachineGetsEveryDefaultStoredAndCreated)
{
    ASSERT_TRUE(setup::CheckDir(env));
    for (const setup::FolderValue &v : setup::folderValues()) {
        const QString shown = props.*v.property;
        if (v.defaultLeaf.isEmpty()) {
            EXPECT_TRUE(shown.isEmpty()) << v.name.toStdString();
            EXPECT_TRUE(store->value(v.name).isEmpty()) << v.name.toStdString();
            continue;
        }
        EXPECT_EQ(shown, home(v.defaultLeaf)) << v.name.toStdString();
        EXPECT_EQ(store->value(v.name), home(v.defaultLeaf)) << v.name.toStdString();
        EXPECT_TRUE(QFileInfo(shown).isDir()) << v.name.toStdString();
    }
    ASSERT_EQ(checks, QStringList{home(QStringLiteral("TABLES"))});
    EXPECT_EQ(checkedVersion, QDate(2016, 5, 27));
    EXPECT_FALSE(reportsExistedAtCheck) << "the data folder is checked before the other folders";
    EXPECT_TRUE(messages.prompts().isEmpty());
}

TEST_F(CheckDirTest, StoredValuesAreTrimmedAndKept)
{
    const QString tables = root.filePath(QStringLiteral("data"));
    const QString addOn = root.filePath(QStringLiteral("addon"));
    store->setValue(QStringLiteral("TablesDir"), QStringLiteral("  ") + tables + QStringLiteral("/ "));
    store->setValue(QStringLiteral("TablesDir2"), addOn);
    ASSERT_TRUE(setup::CheckDir(env));
    EXPECT_EQ(props.TablesDir, tables + QLatin1Char('/'));
    EXPECT_EQ(store->value(QStringLiteral("TablesDir")), QStringLiteral("  ") + tables + QStringLiteral("/ "));
    EXPECT_TRUE(QFileInfo(tables).isDir());
    EXPECT_EQ(props.TablesDir2, addOn + QLatin1Char('/'));
    EXPECT_FALSE(QFileInfo::exists(addOn)) << "the add-on's folders are never created";
}

struct LegacyIniCase
{
    const char *name;
    bool stored;          // the store already holds TablesDir
    QByteArray text;      // qx.ini (Big5 where it is not ASCII)
    const char *expected; // TablesDir relative to the root, "" for the default
    bool iniKept;
};

// Test lists show the case by its name.
void PrintTo(const LegacyIniCase &c, std::ostream *os)
{
    *os << c.name;
}

class LegacyIniTest : public CheckDirTest, public ::testing::WithParamInterface<LegacyIniCase>
{
};

TEST_P(LegacyIniTest, TakesTheDataFolderOnce)
{
    const LegacyIniCase &c = GetParam();
    const QString ini = QDir(program()).filePath(QStringLiteral("qx.ini"));
    QByteArray text = c.text;
    text.replace("ROOT", QFile::encodeName(root.path()));
    ASSERT_TRUE(writeFile(ini, text));
    if (c.stored)
        store->setValue(QStringLiteral("TablesDir"), root.filePath(QStringLiteral("stored/")));
    ASSERT_TRUE(setup::CheckDir(env));
    const QString expected = QString::fromUtf8(c.expected).isEmpty()
                                 ? home(QStringLiteral("TABLES"))
                                 : root.filePath(QString::fromUtf8(c.expected));
    EXPECT_EQ(props.TablesDir, expected);
    EXPECT_EQ(store->value(QStringLiteral("TablesDir")).trimmed(), c.stored ? root.filePath(QStringLiteral("stored/")) : expected);
    EXPECT_EQ(QFileInfo::exists(ini), c.iniKept);
    EXPECT_TRUE(QFileInfo(expected).isDir());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LegacyIniTest,
    ::testing::Values(LegacyIniCase{"taken", false, "ROOT/legacy/\r\n", "legacy/", false},
                      LegacyIniCase{"big5", false, "ROOT/" + db::toBig5(QStringLiteral("資料")) + "/", "資料/", false},
                      LegacyIniCase{"empty", false, "", "", false},
                      LegacyIniCase{"storeWins", true, "ROOT/legacy/", "stored/", true}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(CheckDirTest, FailedWritesAreToldAndKeepTheLegacyFile)
{
    setup::testing::FakeStore refusing;
    refusing.refuse = true;
    env.store = &refusing;
    const QString ini = QDir(program()).filePath(QStringLiteral("qx.ini"));
    ASSERT_TRUE(writeFile(ini, QFile::encodeName(root.filePath(QStringLiteral("legacy/")))));

    EXPECT_FALSE(setup::CheckDir(env));
    ASSERT_EQ(messages.prompts().size(), 1) << "one message for every failure";
    const QString text = messages.prompts().first().text;
    EXPECT_TRUE(text.contains(QStringLiteral("無法儲存目錄設定: TablesDir, ReportsDir"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("寫入被拒")));
    EXPECT_TRUE(QFileInfo::exists(ini)) << "the only copy of the data folder's path stays";
    EXPECT_EQ(props.TablesDir, root.filePath(QStringLiteral("legacy/"))) << "the value is used all the same";
    EXPECT_EQ(refusing.writes.size(), 7);
}

TEST_F(CheckDirTest, FolderThatCannotBeMadeIsToldAndNotChecked)
{
    ASSERT_TRUE(writeFile(root.filePath(QStringLiteral("plain")), "a file"));
    const QString impossible = root.filePath(QStringLiteral("plain/data/"));
    store->setValue(QStringLiteral("TablesDir"), impossible);
    EXPECT_FALSE(setup::CheckDir(env));
    EXPECT_TRUE(checks.isEmpty());
    ASSERT_EQ(messages.prompts().size(), 1);
    EXPECT_EQ(messages.prompts().first().text, QStringLiteral("無法建立目錄: ") + QDir::toNativeSeparators(impossible));
    EXPECT_TRUE(QFileInfo(props.ReportsDir).isDir()) << "the other folders are still set up";
}

TEST_F(CheckDirTest, UnwritableSettingsFileIsAFailedWrite)
{
    const QString dirAsFile = root.filePath(QStringLiteral("blocked.ini"));
    QDir().mkpath(dirAsFile);
    setup::SettingsFolderStore blocked(dirAsFile);
    EXPECT_FALSE(blocked.setValue(QStringLiteral("TablesDir"), QStringLiteral("x")));
    EXPECT_FALSE(blocked.lastError().isEmpty());
    EXPECT_TRUE(blocked.value(QStringLiteral("TablesDir")).isEmpty());
}

// ---- the archive rule ----------------------------------------------------------------------

struct VersionCase
{
    const char *name;
    const char *versionFile; // nullptr: missing
    bool extracts;
};

// Test lists show the case by its name.
void PrintTo(const VersionCase &c, std::ostream *os)
{
    *os << c.name;
}

class ArchiveRuleTest : public CheckDirTest, public ::testing::WithParamInterface<VersionCase>
{
};

TEST_P(ArchiveRuleTest, ExtractsOnlyWhenTheVersionDiffers)
{
    const VersionCase &c = GetParam();
    const QString reports = home(QStringLiteral("REPORTS"));
    ASSERT_TRUE(makeZip(QDir(program()).filePath(QStringLiteral("Reports.zip")),
                        {{"m1.layout", "new"}, {"客戶清單.layout", "清單"}}));
    ASSERT_TRUE(writeFile(reports + QStringLiteral("m1.layout"), "old"));
    if (c.versionFile) {
        ASSERT_TRUE(writeFile(reports + QStringLiteral("REPORTS.VER"), c.versionFile));
    }

    ASSERT_TRUE(setup::CheckDir(env)) << messages.texts().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(readFile(reports + QStringLiteral("m1.layout")), c.extracts ? "new" : "old");
    EXPECT_EQ(QFileInfo::exists(reports + QStringLiteral("客戶清單.layout")), c.extracts);
    if (c.extracts)
        EXPECT_EQ(readFile(reports + QStringLiteral("REPORTS.VER")), "108/02/15");
    else
        EXPECT_EQ(readFile(reports + QStringLiteral("REPORTS.VER")), c.versionFile);

    // the files the folder held are copied beside it before any is replaced
    const QStringList backups = QDir(home(QString())).entryList({QStringLiteral("REPORTS-backup-*")}, QDir::Dirs);
    ASSERT_EQ(backups.size(), c.extracts ? 1 : 0);
    if (c.extracts) {
        const QString backup = home(QString()) + backups[0] + QLatin1Char('/');
        EXPECT_EQ(readFile(backup + QStringLiteral("m1.layout")), "old");
        EXPECT_EQ(QFileInfo::exists(backup + QStringLiteral("REPORTS.VER")), c.versionFile != nullptr);
        EXPECT_FALSE(QFileInfo::exists(backup + QStringLiteral("客戶清單.layout")));
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ArchiveRuleTest,
                         ::testing::Values(VersionCase{"missing", nullptr, true},
                                           VersionCase{"older", "107/12/01", true},
                                           VersionCase{"empty", "", true},
                                           VersionCase{"same", "108/02/15", false},
                                           VersionCase{"sameWithMore", "108/02/15 修正版\r\n", false}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(CheckDirTest, ShippedVersionFileDecidesAndIsWrittenWhole)
{
    const QString se = home(QStringLiteral("SE"));
    ASSERT_TRUE(makeZip(QDir(program()).filePath(QStringLiteral("SE.zip")), {{"se1.layout", "x"}}));
    ASSERT_TRUE(writeFile(QDir(program()).filePath(QStringLiteral("SE.VER")), "113/01/02\r\n"));
    ASSERT_TRUE(writeFile(se + QStringLiteral("SE.VER"), "099/11/23"));
    ASSERT_TRUE(setup::CheckDir(env));
    EXPECT_EQ(readFile(se + QStringLiteral("SE.VER")), "113/01/02");
    EXPECT_TRUE(QFileInfo::exists(se + QStringLiteral("se1.layout")));
}

TEST_F(CheckDirTest, AbsentArchiveLeavesTheVersionUnwritten)
{
    ASSERT_TRUE(setup::CheckDir(env));
    EXPECT_FALSE(QFileInfo::exists(home(QStringLiteral("REPORTS")) + QStringLiteral("REPORTS.VER")));
    EXPECT_FALSE(QFileInfo::exists(home(QStringLiteral("SE")) + QStringLiteral("SE.VER")));
}

class RefusedMemberTest : public CheckDirTest, public ::testing::WithParamInterface<const char *>
{
};

TEST_P(RefusedMemberTest, NothingIsWrittenAndTheNextStartTriesAgain)
{
    const QByteArray bad = QByteArray(GetParam()).replace("ROOT", QFile::encodeName(root.path()));
    ASSERT_TRUE(makeZip(QDir(program()).filePath(QStringLiteral("Reports.zip")), {{"good.layout", "x"}, {bad, "evil"}}));
    EXPECT_FALSE(setup::CheckDir(env));
    ASSERT_EQ(messages.prompts().size(), 1);
    EXPECT_TRUE(messages.prompts().first().text.startsWith(QStringLiteral("無法解壓縮: Reports.zip")));
    const QString reports = home(QStringLiteral("REPORTS"));
    EXPECT_FALSE(QFileInfo::exists(reports + QStringLiteral("REPORTS.VER")));
    EXPECT_FALSE(QFileInfo::exists(reports + QStringLiteral("good.layout")));
    EXPECT_FALSE(QFileInfo::exists(root.filePath(QStringLiteral("RE50/evil.txt"))));
    EXPECT_FALSE(QFileInfo::exists(root.filePath(QStringLiteral("evil.txt"))));
    EXPECT_TRUE(QFileInfo(home(QStringLiteral("PDF"))).isDir()) << "the other folders are still set up";
}

INSTANTIATE_TEST_SUITE_P(Names, RefusedMemberTest,
                         ::testing::Values("../evil.txt", "sub/../../evil.txt", "..\\evil.txt", "ROOT/evil.txt",
                                           "C:evil.txt"));

TEST(ShippedArchives, BuildPacksBothBesideTheProgram)
{
    const QString dir = QStringLiteral(RE50_PROGRAM_DIR);
    for (const setup::ShippedArchive &a : setup::shippedArchives()) {
        const base::Result<QList<platform::ZipMember>> members = platform::ZipArchive::members(QDir(dir).filePath(a.archive));
        EXPECT_TRUE(members.ok()) << a.archive.toStdString() << ": " << members.error().toStdString();
        for (const platform::ZipMember &m : members.valueOr({}))
            EXPECT_NE(m.name.compare(a.versionFile, Qt::CaseInsensitive), 0) << "the version file ships beside it";
        // the version text of the layouts' date and the key of the archive's content
        const QString shipped = setup::shippedVersion(a, dir);
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^") + QRegularExpression::escape(a.version)
                                       + QStringLiteral(" [0-9a-f]{16}$")).match(shipped).hasMatch())
            << shipped.toStdString();

        QTemporaryDir target;
        const base::Status unpacked = platform::ZipArchive::extract(QDir(dir).filePath(a.archive), target.path());
        EXPECT_TRUE(unpacked.ok()) << unpacked.error().toStdString();
    }
}

// ---- layouts changed after a folder was unpacked ---------------------------------------------

// Runs the build's packer on a layouts folder into the program folder.
bool pack(const QString &layouts, const QString &programDir)
{
    QProcess p;
    p.start(QStringLiteral(RE50_PACK_FOLDER),
            {QDir(programDir).filePath(QStringLiteral("Reports.zip")), layouts, QStringLiteral("--version"),
             QStringLiteral("REPORTS.VER")});
    return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// How a change of the layouts shows in the version text.
struct LayoutChange
{
    const char *label;
    const char *member;   // written (or, with a null content, removed) after the first packing
    const char *content;
    bool newVersion;
};

// Test lists show the case by its label.
void PrintTo(const LayoutChange &c, std::ostream *os)
{
    *os << c.label;
}

class LayoutChangeTest : public CheckDirTest, public ::testing::WithParamInterface<LayoutChange>
{
};

TEST_P(LayoutChangeTest, ReachesAFolderUnpackedBeforeOnceWithItsOldFilesKept)
{
    const LayoutChange c = GetParam();
    const QString layouts = root.filePath(QStringLiteral("layouts/"));
    ASSERT_TRUE(writeFile(layouts + QStringLiteral("REPORTS.VER"), "108/02/15\r\n"));
    ASSERT_TRUE(writeFile(layouts + QStringLiteral("m1.layout"), "first"));
    ASSERT_TRUE(writeFile(layouts + QStringLiteral("m2.layout"), "second"));
    ASSERT_TRUE(pack(layouts, program()));
    const QString first = setup::shippedVersion(setup::shippedArchives()[0], program());
    ASSERT_TRUE(setup::CheckDir(env)) << messages.texts().join(QLatin1Char('\n')).toStdString();
    const QString reports = home(QStringLiteral("REPORTS"));
    ASSERT_EQ(readFile(reports + QStringLiteral("m1.layout")), "first");
    ASSERT_TRUE(writeFile(reports + QStringLiteral("mine.layout"), "the user's own"));

    const QString path = layouts + QString::fromUtf8(c.member);
    if (c.content) {
        ASSERT_TRUE(writeFile(path, c.content));
    } else {
        ASSERT_TRUE(QFile::remove(path));
    }
    ASSERT_TRUE(pack(layouts, program()));
    const QString second = setup::shippedVersion(setup::shippedArchives()[0], program());
    EXPECT_TRUE(second.startsWith(QStringLiteral("108/02/15 "))) << second.toStdString();
    EXPECT_EQ(second != first, c.newVersion) << first.toStdString() << " / " << second.toStdString();

    for (int start = 0; start < 2; ++start) {
        SCOPED_TRACE(start);
        ASSERT_TRUE(setup::CheckDir(env)) << messages.texts().join(QLatin1Char('\n')).toStdString();
        const QStringList backups = QDir(home(QString())).entryList({QStringLiteral("REPORTS-backup-*")}, QDir::Dirs);
        ASSERT_EQ(backups.size(), c.newVersion ? 1 : 0) << "one backup, made by the one extraction";
        EXPECT_EQ(readFile(reports + QStringLiteral("REPORTS.VER")), second.toLatin1());
        if (c.content && c.newVersion) {
            EXPECT_EQ(readFile(reports + QString::fromUtf8(c.member)), c.content);
        }
        EXPECT_EQ(readFile(reports + QStringLiteral("mine.layout")), "the user's own");
        if (c.newVersion) {
            const QString backup = home(QString()) + backups[0] + QLatin1Char('/');
            EXPECT_EQ(readFile(backup + QStringLiteral("m1.layout")), "first");
            EXPECT_EQ(readFile(backup + QStringLiteral("mine.layout")), "the user's own");
            EXPECT_EQ(readFile(backup + QStringLiteral("REPORTS.VER")), first.toLatin1());
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, LayoutChangeTest,
                         ::testing::Values(LayoutChange{"ChangedBytes", "m1.layout", "first, corrected", true},
                                           LayoutChange{"SameBytesAgain", "m1.layout", "first", false},
                                           LayoutChange{"NewMember", "m3.layout", "third", true},
                                           LayoutChange{"RemovedMember", "m2.layout", nullptr, true},
                                           LayoutChange{"OnlyTheVersionFileEdited", "REPORTS.VER", "108/02/15\n", false}),
                         [](const auto &info) { return std::string(info.param.label); });

// ---- converter, update page -------------------------------------------------------------

TEST(GsExe, EmptyWithoutAConverter)
{
    platform::Ghostscript none(QStringList{QStringLiteral("libno-such-gs.so")}, QString());
    EXPECT_TRUE(setup::GetGsExe(none).isEmpty());
}

TEST(UpdatePage, AddressCarriesProductAndVersion)
{
    EXPECT_EQ(setup::updatePageAddress(QStringLiteral("https://example.com/update"), QStringLiteral("RE50"),
                                       QStringLiteral("0.1")),
              QStringLiteral("https://example.com/update?PD=RE50&VER=0.1"));
}

} // namespace
