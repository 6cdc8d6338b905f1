#include "platform/settingsstore.h"
#include "tools.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using platform::SettingsStore;

namespace {

struct RoundTrip
{
    const char *name;
    const char *value; // UTF-8
};

const RoundTrip kRoundTrips[] = {
    {"TablesDir", "C:\\RE50\\TABLES\\"},
    {"ReportsDir", "/home/使用者/RE50/報表 格式/"},
    {"PdfDir", "  leading and trailing  "},
    {"XlsDir", "a=b;c#d [e] \"q\""},
    {"SeDir", ""},
};

TEST(SettingsStore, ValuesSurviveAFreshStoreOnTheSameFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("RE50.ini"));
    {
        SettingsStore store(path);
        for (const RoundTrip &c : kRoundTrips)
            ASSERT_TRUE(store.setValue(QString::fromUtf8(c.name), QString::fromUtf8(c.value))) << c.name;
    }
    SettingsStore again(path);
    for (const RoundTrip &c : kRoundTrips) {
        EXPECT_TRUE(again.contains(QString::fromUtf8(c.name))) << c.name;
        EXPECT_EQ(again.value(QString::fromUtf8(c.name), QStringLiteral("default")), QString::fromUtf8(c.value)) << c.name;
    }
    QStringList keys = again.keys();
    keys.sort();
    EXPECT_EQ(keys, (QStringList{"PdfDir", "ReportsDir", "SeDir", "TablesDir", "XlsDir"}));
}

TEST(SettingsStore, NamesMatchWithoutRegardToCaseAndMissingGivesTheDefault)
{
    QTemporaryDir dir;
    SettingsStore store(dir.filePath(QStringLiteral("RE50.ini")));
    ASSERT_TRUE(store.setValue(QStringLiteral("TablesDir"), QStringLiteral("/data/")));
    EXPECT_EQ(store.value(QStringLiteral("tablesdir")), QStringLiteral("/data/"));
    ASSERT_TRUE(store.setValue(QStringLiteral("TABLESDIR"), QStringLiteral("/other/")));
    EXPECT_EQ(store.keys(), QStringList{QStringLiteral("TablesDir")});
    EXPECT_EQ(store.value(QStringLiteral("TablesDir")), QStringLiteral("/other/"));
    EXPECT_EQ(store.value(QStringLiteral("TablesDir2"), QStringLiteral("none")), QStringLiteral("none"));
    EXPECT_FALSE(store.contains(QStringLiteral("TablesDir2")));
    ASSERT_TRUE(store.remove(QStringLiteral("tablesDIR")));
    EXPECT_FALSE(store.contains(QStringLiteral("TablesDir")));
}

TEST(SettingsStore, TrailingNulIsDropped)
{
    QTemporaryDir dir;
    SettingsStore store(dir.filePath(QStringLiteral("RE50.ini")));
    ASSERT_TRUE(store.setValue(QStringLiteral("PdfDir"), QStringLiteral("/pdf/") + QChar(0)));
    EXPECT_EQ(store.value(QStringLiteral("PdfDir")), QStringLiteral("/pdf/"));
}

TEST(SettingsStore, AWriteThatCannotBeStoredIsReportedAndNotSeen)
{
    QTemporaryDir dir;
    // The store's folder is a plain file, so nothing can ever be written below it.
    const QString blocker = dir.filePath(QStringLiteral("blocker"));
    ASSERT_TRUE(platform::testing::writeFile(blocker));
    SettingsStore store(blocker + QStringLiteral("/sub/RE50.ini"));
    EXPECT_FALSE(store.setValue(QStringLiteral("TablesDir"), QStringLiteral("/data/")));
    EXPECT_FALSE(store.lastError().isEmpty());
    EXPECT_FALSE(store.contains(QStringLiteral("TablesDir")));
    EXPECT_EQ(store.value(QStringLiteral("TablesDir"), QStringLiteral("default")), QStringLiteral("default"));
}

} // namespace

namespace {

TEST(SettingsStore, TheProgramStoreLivesUnderMirelRE50)
{
    SettingsStore store;
    EXPECT_TRUE(store.location().endsWith(QStringLiteral("Mirel/RE50.conf"))) << store.location().toStdString();
}

} // namespace
