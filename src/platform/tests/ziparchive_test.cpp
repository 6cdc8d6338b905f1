#include "platform/ziparchive.h"
#include "tools.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <zip.h>

#include <utility>
#include <vector>

using platform::ZipArchive;

namespace {

using Entry = std::pair<QByteArray, QByteArray>; // stored name bytes, content

// Writes an archive with libzip directly: names stored byte for byte, without the UTF-8 flag,
// uncompressed. libzip refuses some such names, so placeholders of the same length are stored and
// patched afterwards (names are not covered by the CRC).
void makeRawArchive(const QString &path, const std::vector<Entry> &entries)
{
    int err = 0;
    zip_t *za = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    ASSERT_NE(za, nullptr);
    std::vector<QByteArray> placeholders;
    for (const auto &[name, content] : entries) {
        placeholders.push_back(QByteArray::number(placeholders.size()).rightJustified(name.size(), '~'));
        zip_source_t *src = zip_source_buffer(za, content.constData(), zip_uint64_t(content.size()), 0);
        const zip_int64_t index = zip_file_add(za, placeholders.back().constData(), src, ZIP_FL_ENC_CP437);
        ASSERT_GE(index, 0) << name.constData();
        zip_set_file_compression(za, zip_uint64_t(index), ZIP_CM_STORE, 0);
    }
    ASSERT_EQ(zip_close(za), 0);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    QByteArray bytes = f.readAll();
    for (size_t i = 0; i < entries.size(); ++i)
        bytes.replace(placeholders[i], entries[i].first);
    f.seek(0);
    f.write(bytes);
}

::testing::AssertionResult succeeded(const base::Status &s)
{
    if (s.ok())
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << s.error().toStdString();
}

using platform::testing::readFile;
using platform::testing::writeFile;

// Extracts archive into folder and checks the named files' contents.
void expectExtracted(ZipArchive &zip, const QString &archive, const QString &folder,
                     const std::vector<std::pair<QString, QByteArray>> &files)
{
    ASSERT_TRUE(succeeded(zip.extract(archive, folder)));
    for (const auto &[name, data] : files)
        EXPECT_EQ(readFile(folder + QLatin1Char('/') + name), data) << name.toStdString();
}

QStringList memberNames(ZipArchive &zip, const QString &archive)
{
    QStringList names;
    for (const auto &m : zip.members(archive).valueOr({}))
        names.append(m.name);
    names.sort();
    return names;
}

QByteArray sampleData(int size)
{
    QByteArray b;
    quint32 x = 12345;
    for (int i = 0; i < size; ++i) {
        x = x * 1103515245u + 12345u;
        b.append(char(x >> 24));
    }
    return b;
}

TEST(ZipArchive, CompressAndExtractRoundTripAsUnzipSeesIt)
{
    QTemporaryDir tmp;
    const QString src = tmp.filePath(QStringLiteral("src"));
    const std::vector<std::pair<QString, QByteArray>> files = {
        {QStringLiteral("T_MAIN.DBF"), sampleData(70000)},
        {QStringLiteral("t_main.fpt"), QByteArray(5000, 'x')},
        {QStringLiteral("客戶資料.dbf"), QByteArray("\xab\xc8\xa4\xe1", 4)},
        {QStringLiteral("NODOT"), QByteArray()},
    };
    for (const auto &[name, data] : files)
        writeFile(src + QLatin1Char('/') + name, data);
    QDir().mkpath(src + QStringLiteral("/subfolder.dbf"));

    ZipArchive zip;
    const QString archive = tmp.filePath(QStringLiteral("case 案件.dbz"));
    ASSERT_TRUE(succeeded(zip.compress(archive, src + QStringLiteral("/*.*"))));

    QStringList expected;
    for (const auto &f : files)
        expected.append(f.first);
    expected.sort();
    EXPECT_EQ(memberNames(zip, archive), expected);

    const auto listing = platform::testing::runTool(QStringLiteral("unzip"), {QStringLiteral("-Z1"), archive});
    ASSERT_TRUE(listing.has_value());
    QStringList unzipNames = QString::fromUtf8(*listing).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    unzipNames.sort();
    EXPECT_EQ(unzipNames, expected);

    const QString python = platform::testing::pythonWith(QStringLiteral("zipfile"));
    if (!python.isEmpty()) {
        const auto flags = platform::testing::runTool(
            python, {QStringLiteral("-c"),
                     QStringLiteral("import sys,zipfile\n"
                                    "for i in zipfile.ZipFile(sys.argv[1]).infolist():\n"
                                    "    if any(ord(c) > 127 for c in i.filename): print(i.filename, i.flag_bits & 0x800)"),
                     archive});
        ASSERT_TRUE(flags.has_value());
        EXPECT_EQ(QString::fromUtf8(*flags).trimmed(), QStringLiteral("客戶資料.dbf 2048"));
    }

    expectExtracted(zip, archive, tmp.filePath(QStringLiteral("out/deeper")), files);
}

struct PatternCase
{
    const char *name;
    const char *pattern;
    bool match;
};

const PatternCase kPatterns[] = {
    {"T_MAIN.DBF", "*.dbf", true},   {"t_main.fpt", "*.DBF", false}, {"README", "*.*", true},
    {"a.dbf.bak", "*.dbf", false},   {"x1.dbf", "x?.dbf", true},     {"x12.dbf", "x?.dbf", false},
    {"客戶.DBF", "客*.dbf", true},   {"abc", "a*c", true},           {"abdc", "a*c", true},
    {"ab", "a*c", false},            {"", "*", true},
};

TEST(ZipArchive, WildcardsMatchWithoutRegardToCase)
{
    for (const PatternCase &c : kPatterns) {
        EXPECT_EQ(platform::matchesWildcard(QString::fromUtf8(c.name), QString::fromUtf8(c.pattern)), c.match)
            << c.name << " ~ " << c.pattern;
    }
}

TEST(ZipArchive, BackslashPatternPicksOnlyMatchingFiles)
{
    QTemporaryDir tmp;
    const QString src = tmp.filePath(QStringLiteral("src"));
    for (const char *name : {"A.DBF", "b.dbf", "b.fpt", "c.txt"})
        writeFile(src + QLatin1Char('/') + QLatin1String(name), name);
    QString pattern = src + QStringLiteral("/*.DBF");
    pattern.replace(QLatin1Char('/'), QLatin1Char('\\'));
    ZipArchive zip;
    const QString archive = tmp.filePath(QStringLiteral("x.zip"));
    ASSERT_TRUE(succeeded(zip.compress(archive, pattern)));
    EXPECT_EQ(memberNames(zip, archive), (QStringList{"A.DBF", "b.dbf"}));
}

TEST(ZipArchive, CompressIntoAnExistingArchiveReplacesMembersOfTheSameName)
{
    QTemporaryDir tmp;
    const QString archive = tmp.filePath(QStringLiteral("case.dbz"));
    makeRawArchive(archive, {{"CUSTOMER.DBF", "old customer"}, {"T_MAIN.DBF", "kept"}});
    const QString src = tmp.filePath(QStringLiteral("src"));
    writeFile(src + QStringLiteral("/customer.dbf"), "new customer");
    ZipArchive zip;
    ASSERT_TRUE(succeeded(zip.compress(archive, src + QStringLiteral("/*.*"))));
    EXPECT_EQ(memberNames(zip, archive), (QStringList{"T_MAIN.DBF", "customer.dbf"}));
    expectExtracted(zip, archive, tmp.filePath(QStringLiteral("out")),
                    {{QStringLiteral("customer.dbf"), "new customer"}, {QStringLiteral("T_MAIN.DBF"), "kept"}});
}

TEST(ZipArchive, AFailedCompressLeavesTheOldArchiveAndNoLeftovers)
{
    QTemporaryDir tmp;
    const QString archive = tmp.filePath(QStringLiteral("good.dbz"));
    makeRawArchive(archive, {{"A.DBF", "good"}});
    const QByteArray before = readFile(archive);
    QDir().mkpath(tmp.filePath(QStringLiteral("empty")));

    const QString patterns[] = {tmp.filePath(QStringLiteral("empty/*.*")), tmp.filePath(QStringLiteral("missing/*.*")),
                                tmp.filePath(QStringLiteral("*.nothing"))};
    ZipArchive zip;
    for (const QString &pattern : patterns) {
        EXPECT_FALSE(zip.compress(archive, pattern).ok()) << pattern.toStdString();
        EXPECT_EQ(readFile(archive), before);
    }
    EXPECT_EQ(QDir(tmp.path()).entryList(QDir::Files), QStringList{QStringLiteral("good.dbz")});

    writeFile(tmp.filePath(QStringLiteral("src/A.DBF")), "x");
    EXPECT_FALSE(zip.compress(tmp.filePath(QStringLiteral("no/such/dir/x.dbz")), tmp.filePath(QStringLiteral("src/*.*"))).ok());
    EXPECT_FALSE(QFileInfo::exists(tmp.filePath(QStringLiteral("no"))));
}

TEST(ZipArchive, MembersThatWouldLeaveTheFolderAreRefused)
{
    const char *const evil[] = {"../evil.txt", "/etc/evil.txt", "C:/evil.txt", "a/../../evil.txt",
                                "a\\..\\..\\evil.txt", "..\\evil.txt", "c:evil.txt"};
    for (const char *name : evil) {
        QTemporaryDir tmp;
        const QString archive = tmp.filePath(QStringLiteral("evil.zip"));
        makeRawArchive(archive, {{"fine.txt", "fine"}, {name, "gotcha"}});
        ZipArchive zip;
        const QString out = tmp.filePath(QStringLiteral("a/b/out"));
        EXPECT_FALSE(zip.extract(archive, out).ok()) << name;
        EXPECT_FALSE(QFileInfo::exists(out + QStringLiteral("/fine.txt"))) << "nothing is written before the check";
        EXPECT_FALSE(platform::isSafeMemberName(QString::fromLatin1(name))) << name;
        QDir top(tmp.path());
        for (const QString &p : {QStringLiteral("evil.txt"), QStringLiteral("a/evil.txt"), QStringLiteral("a/b/evil.txt")})
            EXPECT_FALSE(top.exists(p)) << name << " wrote " << p.toStdString();
    }
    for (const char *name : {"a/b.txt", "a..b.txt", "..a", "sub/./x"})
        EXPECT_TRUE(platform::isSafeMemberName(QString::fromLatin1(name))) << name;
}

#ifdef Q_OS_UNIX
TEST(ZipArchive, LinksInTheTargetFolderAreNeverWrittenThrough)
{
    struct Case
    {
        const char *what;
        const char *member;
        int result;
    } const cases[] = {
        {"a member inside a linked folder", "linked/x.txt", 0},
        {"a folder entry below a linked folder", "linked/sub/", 0},
        {"a member of a linked file's name", "victim.txt", 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir tmp;
        const QString outside = tmp.filePath(QStringLiteral("outside"));
        writeFile(outside + QStringLiteral("/victim.txt"), "keep");
        const QString out = tmp.filePath(QStringLiteral("out"));
        ASSERT_TRUE(QDir().mkpath(out));
        ASSERT_TRUE(QFile::link(outside, out + QStringLiteral("/linked")));
        ASSERT_TRUE(QFile::link(outside + QStringLiteral("/victim.txt"), out + QStringLiteral("/victim.txt")));
        const QString archive = tmp.filePath(QStringLiteral("links.zip"));
        makeRawArchive(archive, {{"first.txt", "first"}, {c.member, "gotcha"}});

        ZipArchive zip;
        const base::Status extracted = zip.extract(archive, out);
        EXPECT_EQ(extracted.ok(), c.result == 1) << extracted.error().toStdString();
        EXPECT_EQ(readFile(outside + QStringLiteral("/victim.txt")), QByteArray("keep"));
        EXPECT_EQ(QDir(outside).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"victim.txt"});
        EXPECT_EQ(QFileInfo::exists(out + QStringLiteral("/first.txt")), c.result == 1)
            << "nothing is written before every member is checked";
        if (c.result == 1) {
            EXPECT_FALSE(QFileInfo(out + QStringLiteral("/victim.txt")).isSymLink());
            EXPECT_EQ(readFile(out + QStringLiteral("/victim.txt")), QByteArray("gotcha"));
        }
    }
}
#endif

// A member as an archiver on Unix stores it: name, content and the file type and mode bits.
struct TypedEntry
{
    const char *name;
    QByteArray content;
    unsigned mode; // st_mode of the stored file; 0 records no Unix attributes
};

void makeTypedArchive(const QString &path, const std::vector<TypedEntry> &entries)
{
    int err = 0;
    zip_t *za = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    ASSERT_NE(za, nullptr);
    for (const TypedEntry &e : entries) {
        zip_source_t *src = zip_source_buffer(za, e.content.constData(), zip_uint64_t(e.content.size()), 0);
        const zip_int64_t index = zip_file_add(za, e.name, src, ZIP_FL_ENC_UTF_8);
        ASSERT_GE(index, 0) << e.name;
        if (e.mode) {
            ASSERT_EQ(zip_file_set_external_attributes(za, zip_uint64_t(index), 0, ZIP_OPSYS_UNIX,
                                                       zip_uint32_t(e.mode) << 16), 0);
        }
    }
    ASSERT_EQ(zip_close(za), 0);
}

struct TypedCase
{
    const char *what;
    std::vector<TypedEntry> entries;
    bool extracted;
};

// Test lists show the case by what it shows.
void PrintTo(const TypedCase &c, std::ostream *os)
{
    *os << c.what;
}

class ZipMemberTypes : public ::testing::TestWithParam<TypedCase>
{
};

TEST_P(ZipMemberTypes, OnlyFilesAndFoldersAreExtractedAndARefusedMemberStopsEverything)
{
    const TypedCase &c = GetParam();
    QTemporaryDir tmp;
    const QString outside = tmp.filePath(QStringLiteral("outside"));
    writeFile(outside + QStringLiteral("/victim.txt"), "keep");
    const QString archive = tmp.filePath(QStringLiteral("typed.zip"));
    makeTypedArchive(archive, c.entries);
    const QString out = tmp.filePath(QStringLiteral("out"));

    const base::Status extracted = ZipArchive::extract(archive, out);
    EXPECT_EQ(extracted.ok(), c.extracted) << extracted.error().toStdString();
    const QStringList written = QDir(out).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System);
    if (!c.extracted) {
        EXPECT_TRUE(written.isEmpty()) << written.join(u' ').toStdString();
    } else {
        EXPECT_EQ(written.size(), qsizetype(c.entries.size()));
        for (const QString &name : written)
            EXPECT_FALSE(QFileInfo(QDir(out).filePath(name)).isSymLink()) << name.toStdString();
    }
    EXPECT_EQ(readFile(outside + QStringLiteral("/victim.txt")), QByteArray("keep"));
    EXPECT_EQ(QDir(outside).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"victim.txt"});
}

constexpr unsigned kFile = 0100644, kFolder = 0040755, kLink = 0120777, kFifo = 0010644;

INSTANTIATE_TEST_SUITE_P(
    ZipArchive, ZipMemberTypes,
    ::testing::Values(
        TypedCase{"files_and_folders", {{"A.DBF", "a", kFile}, {"sub/", "", kFolder}, {"B.FPT", "b", 0}}, true},
        TypedCase{"link_first", {{"linked", "../outside", kLink}, {"A.DBF", "a", kFile}}, false},
        TypedCase{"link_then_member_through_it",
                  {{"A.DBF", "a", kFile}, {"linked", "../outside", kLink}, {"linked/victim.txt", "gotcha", kFile}},
                  false},
        TypedCase{"link_to_an_absolute_path", {{"A.DBF", "a", kFile}, {"passwd", "/etc/passwd", kLink}}, false},
        TypedCase{"fifo", {{"A.DBF", "a", kFile}, {"pipe", "", kFifo}}, false}),
    [](const ::testing::TestParamInfo<TypedCase> &info) { return std::string(info.param.what); });

TEST(ZipArchive, ReadAllGivesEveryFileInMemoryAndRefusesADamagedOne)
{
    QTemporaryDir tmp;
    const QString archive = tmp.filePath(QStringLiteral("mem.zip"));
    const QByteArray big = sampleData(300000);
    makeTypedArchive(archive, {{"BIG.DBF", big, kFile}, {"sub/", "", kFolder}, {"EMPTY.FPT", "", kFile}});
    const base::Result<QList<platform::ZipContent>> all = ZipArchive::readAll(archive);
    ASSERT_TRUE(all.ok()) << all.error().toStdString();
    ASSERT_EQ(all->size(), 2);
    EXPECT_EQ(all->at(0).name, QStringLiteral("BIG.DBF"));
    EXPECT_EQ(all->at(0).data, big);
    EXPECT_EQ(all->at(1).name, QStringLiteral("EMPTY.FPT"));
    EXPECT_TRUE(all->at(1).data.isEmpty());

    const QByteArray content = "member content that will be damaged";
    makeRawArchive(archive, {{"A.DBF", content}});
    QByteArray bytes = readFile(archive);
    bytes[bytes.indexOf(content) + 3] = 'X';
    writeFile(archive, bytes);
    EXPECT_FALSE(ZipArchive::readAll(archive).ok());
}

TEST(ZipArchive, NamesWithoutTheUtf8FlagAreReadAsBig5OrUtf8)
{
    QTemporaryDir tmp;
    const QString archive = tmp.filePath(QStringLiteral("big5.zip"));
    // 客戶資料.dbf and 報表/表一.frx in Big5, as a Windows archiver in Taiwan stores them.
    // 巡檢表.pdf in UTF-8 without the flag, as Info-ZIP on Linux stores it.
    makeRawArchive(archive, {{"\xab\xc8\xa4\xe1\xb8\xea\xae\xc6.dbf", "one"},
                             {"\xb3\xf8\xaa\xed\\\xaa\xed\xa4\x40.frx", "two"},
                             {"\xe5\xb7\xa1\xe6\xaa\xa2\xe8\xa1\xa8.pdf", "three"}});
    ZipArchive zip;
    EXPECT_EQ(memberNames(zip, archive), (QStringList{QStringLiteral("報表/表一.frx"), QStringLiteral("客戶資料.dbf"),
                                                      QStringLiteral("巡檢表.pdf")}));
    expectExtracted(zip, archive, tmp.filePath(QStringLiteral("out")),
                    {{QStringLiteral("客戶資料.dbf"), "one"}, {QStringLiteral("報表/表一.frx"), "two"}});
}

TEST(ZipArchive, ExtractReplacesAFileWhoseNameDiffersOnlyInCase)
{
    QTemporaryDir tmp;
    const QString archive = tmp.filePath(QStringLiteral("case.dbz"));
    makeRawArchive(archive, {{"T_MAIN.DBF", "new"}});
    const QString out = tmp.filePath(QStringLiteral("out"));
    writeFile(out + QStringLiteral("/t_main.dbf"), "old");
    ZipArchive zip;
    ASSERT_TRUE(succeeded(zip.extract(archive, out)));
    EXPECT_EQ(QDir(out).entryList(QDir::Files), QStringList{QStringLiteral("t_main.dbf")});
    EXPECT_EQ(readFile(out + QStringLiteral("/t_main.dbf")), QByteArray("new"));
}

TEST(ZipArchive, ADamagedMemberLeavesTheExistingFileWhole)
{
    QTemporaryDir tmp;
    const QString archive = tmp.filePath(QStringLiteral("damaged.zip"));
    const QByteArray content = "member content that will be damaged";
    makeRawArchive(archive, {{"A.DBF", content}});
    QByteArray bytes = readFile(archive);
    const qsizetype at = bytes.indexOf(content);
    ASSERT_GE(at, 0);
    bytes[at + 3] = 'X';
    writeFile(archive, bytes);

    const QString out = tmp.filePath(QStringLiteral("out"));
    writeFile(out + QStringLiteral("/A.DBF"), "previous");
    ZipArchive zip;
    EXPECT_FALSE(zip.extract(archive, out).ok());
    EXPECT_EQ(readFile(out + QStringLiteral("/A.DBF")), QByteArray("previous"));
    EXPECT_EQ(QDir(out).entryList(QDir::Files), QStringList{QStringLiteral("A.DBF")});
}

TEST(ZipArchive, AMissingOrBrokenArchiveFails)
{
    QTemporaryDir tmp;
    writeFile(tmp.filePath(QStringLiteral("not.zip")), "this is not an archive");
    ZipArchive zip;
    for (const QString &name : {QStringLiteral("missing.zip"), QStringLiteral("not.zip")}) {
        EXPECT_FALSE(zip.members(tmp.filePath(name)).ok());
        EXPECT_FALSE(zip.readAll(tmp.filePath(name)).ok());
        EXPECT_FALSE(zip.extract(tmp.filePath(name), tmp.filePath(QStringLiteral("out"))).ok());
    }
}

} // namespace

namespace {

TEST(ZipArchive, AnArchiveInsideTheFolderDoesNotTakeItselfIn)
{
    QTemporaryDir tmp;
    writeFile(tmp.filePath(QStringLiteral("A.DBF")), "a");
    const QString archive = tmp.filePath(QStringLiteral("self.dbz"));
    ZipArchive zip;
    ASSERT_TRUE(succeeded(zip.compress(archive, tmp.path() + QStringLiteral("/*.*"))));
    ASSERT_TRUE(succeeded(zip.compress(archive, tmp.path() + QStringLiteral("/*.*"))));
    EXPECT_EQ(memberNames(zip, archive), QStringList{QStringLiteral("A.DBF")});
    QStringList left = QDir(tmp.path()).entryList(QDir::Files);
    left.sort();
    EXPECT_EQ(left, (QStringList{"A.DBF", "self.dbz"}));
}

} // namespace
