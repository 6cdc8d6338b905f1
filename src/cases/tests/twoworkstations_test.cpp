// Two workstations on one data folder: two processes writing one case file at once, a write
// killed half-way, two processes taking case numbers back to back.
#include "cases/casecommands.h"
#include "cases/casefile.h"
#include "cases/casefilestore.h"
#include "hubfixtures.h"
#include "platform/ziparchive.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// Helper processes started together: each prints "ready", then all are told "go".
class Helpers
{
public:
    void start(const QStringList &args)
    {
        auto p = std::make_unique<QProcess>();
        p->start(QStringLiteral(RE50_CASES_HELPER), args);
        m_processes.push_back(std::move(p));
    }
    bool go()
    {
        for (auto &p : m_processes) {
            if (!p->waitForReadyRead(30000) || p->readLine().trimmed() != "ready")
                return false;
        }
        for (auto &p : m_processes)
            p->write("go\n");
        for (auto &p : m_processes)
            if (!p->waitForBytesWritten(30000))
                return false;
        return true;
    }
    // Every line the processes printed, once all have finished with exit code 0.
    QStringList finish()
    {
        QStringList lines;
        for (auto &p : m_processes) {
            EXPECT_TRUE(p->waitForFinished(120000));
            EXPECT_EQ(p->exitCode(), 0);
            lines += QString::fromUtf8(p->readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
        }
        return lines;
    }
    QProcess &at(size_t i) { return *m_processes.at(i); }

private:
    std::vector<std::unique_ptr<QProcess>> m_processes;
};

// Files of folder that a write leaves only while it runs.
QStringList pendingFiles(const QString &folder)
{
    return QDir(folder).entryList({QStringLiteral("*.DBN*"), QStringLiteral("*.PART*")}, QDir::Files);
}

QString firstLineOfNote(const QString &dbz)
{
    const auto contents = platform::ZipArchive::readAll(dbz);
    if (!contents.ok())
        return QString();
    for (const platform::ZipContent &c : *contents)
        if (c.name == u"NOTE.TXT")
            return QString::fromLatin1(c.data.left(c.data.indexOf('\n')));
    return QString();
}

TEST(TwoWorkstations, SavesOfOneCaseAtOnceLeaveOnlyWhatReportedSuccess)
{
    QTemporaryDir tmp;
    const QString data = tmp.filePath(QStringLiteral("data"));
    ASSERT_TRUE(QDir().mkpath(data));
    const QString dbz = QDir(data).filePath(QStringLiteral("_CUST00001_PRJ000001.DBZ"));
    const int rounds = 40;
    Helpers helpers;
    for (const char *tag : {"A", "B"})
        helpers.start({QStringLiteral("save"), dbz, tmp.filePath(QLatin1String("stage") + QLatin1String(tag)),
                       QLatin1String(tag), QString::number(rounds), QStringLiteral("64")});
    ASSERT_TRUE(helpers.go());
    const QStringList lines = helpers.finish();

    QSet<QString> succeeded;
    QStringList failed, seen;
    for (const QString &line : lines) {
        const QStringList words = line.split(u' ');
        if (words.at(0) == u"ok")
            succeeded.insert(words.at(1));
        else if (words.at(0) == u"fail")
            failed.append(line);
        else if (words.at(0) == u"seen")
            seen.append(words.at(1));
    }
    EXPECT_EQ(succeeded.size() + failed.size(), 2 * rounds);
    EXPECT_TRUE(failed.isEmpty()) << failed.join(u'\n').toStdString();
    ASSERT_EQ(seen.size(), 2 * rounds);
    for (const QString &text : std::as_const(seen))
        EXPECT_TRUE(succeeded.contains(text)) << "the case file holds " << text.toStdString()
                                              << ", which no save reported as done";
    EXPECT_TRUE(succeeded.contains(firstLineOfNote(dbz)));
    EXPECT_TRUE(pendingFiles(data).isEmpty()) << pendingFiles(data).join(u' ').toStdString();
    const QString bak = QDir(data).filePath(QStringLiteral("BAK"));
    EXPECT_EQ(QDir(bak).entryList(QDir::Files), QStringList{QStringLiteral("_CUST00001_PRJ000001.BAK")});
    EXPECT_TRUE(succeeded.contains(firstLineOfNote(QDir(bak).filePath(QStringLiteral("_CUST00001_PRJ000001.BAK")))));
}

// A small member folder for a save of this process.
QString writeStaging(const QTemporaryDir &tmp, const QByteArray &note)
{
    const QString staging = tmp.filePath(QStringLiteral("own"));
    QDir().mkpath(staging);
    QFile f(QDir(staging).filePath(QStringLiteral("NOTE.TXT")));
    EXPECT_TRUE(f.open(QIODevice::WriteOnly) && f.write(note) == note.size());
    return staging;
}

TEST(TwoWorkstations, TheNextSaveRemovesWhatAKilledSaveLeft)
{
    QTemporaryDir tmp;
    const QString data = tmp.filePath(QStringLiteral("data"));
    ASSERT_TRUE(QDir().mkpath(data));
    const QString dbz = QDir(data).filePath(QStringLiteral("_CUST00001_PRJ000001.DBZ"));
    QStringList left;
    for (int attempt = 0; attempt < 5 && left.isEmpty(); ++attempt) {
        Helpers helpers;
        helpers.start({QStringLiteral("save"), dbz, tmp.filePath(QStringLiteral("stage")), QStringLiteral("K"),
                       QStringLiteral("0"), QStringLiteral("8192")});
        ASSERT_TRUE(helpers.go());
        // Killed while its new archive is being written.
        const QDateTime giveUp = QDateTime::currentDateTimeUtc().addSecs(20);
        while (pendingFiles(data).isEmpty() && QDateTime::currentDateTimeUtc() < giveUp)
            QThread::usleep(200);
        helpers.at(0).kill();
        ASSERT_TRUE(helpers.at(0).waitForFinished(30000));
        left = pendingFiles(data);
    }
    ASSERT_FALSE(left.isEmpty()) << "no write was caught half-way";

    const QString staging = writeStaging(tmp, "N:1\n");
    const base::Status saved = cases::writeCaseArchive(staging, dbz, true);
    ASSERT_TRUE(saved.ok()) << saved.error().toStdString();
    EXPECT_TRUE(pendingFiles(data).isEmpty()) << pendingFiles(data).join(u' ').toStdString();
    EXPECT_EQ(firstLineOfNote(dbz), QStringLiteral("N:1"));
}

struct LeftoverCase
{
    const char *what;
    const char *name;
    qint64 ageSeconds;
    bool removed;
};

// Test lists show the case by what it shows.
void PrintTo(const LeftoverCase &c, std::ostream *os)
{
    *os << c.what;
}

class Leftovers : public ::testing::TestWithParam<LeftoverCase>
{
};

TEST_P(Leftovers, AreRemovedByTheNextSaveOfTheirCaseOnlyWhenGivenUp)
{
    const LeftoverCase &c = GetParam();
    QTemporaryDir tmp;
    const QString data = tmp.filePath(QStringLiteral("data"));
    ASSERT_TRUE(QDir().mkpath(data));
    const QString path = QDir(data).filePath(QString::fromLatin1(c.name));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("partial");
    ASSERT_TRUE(f.flush());
    ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTime().addSecs(-c.ageSeconds), QFileDevice::FileModificationTime));
    f.close();

    const QString staging = writeStaging(tmp, "N:1\n");
    const base::Status saved =
        cases::writeCaseArchive(staging, QDir(data).filePath(QStringLiteral("_CUST00001_PRJ000001.DBZ")), true);
    ASSERT_TRUE(saved.ok()) << saved.error().toStdString();
    EXPECT_EQ(!QFileInfo::exists(path), c.removed);
}

// Process id 1 runs on every machine: on another machine it says nothing about the write.
INSTANTIATE_TEST_SUITE_P(
    TwoWorkstations, Leftovers,
    ::testing::Values(
        LeftoverCase{"plain_name_of_earlier_versions", "_CUST00001_PRJ000001.DBN", 0, true},
        LeftoverCase{"plain_name_in_lower_case", "_cust00001_prj000001.dbn", 0, true},
        LeftoverCase{"archive_temporary_of_a_plain_name", "_CUST00001_PRJ000001.DBN.0a1b2c3d.tmp", 0, true},
        LeftoverCase{"another_machine_two_hours_ago", "_CUST00001_PRJ000001.00000000.1.0a1b2c3d.DBN", 7200, true},
        LeftoverCase{"another_machine_two_hours_ago_temporary",
                     "_CUST00001_PRJ000001.00000000.1.0a1b2c3d.DBN.12345678.tmp.AbC123", 7200, true},
        LeftoverCase{"another_machine_a_minute_ago", "_CUST00001_PRJ000001.00000000.1.0a1b2c3d.DBN", 60, false},
        LeftoverCase{"another_case", "_CUST00001_PRJ000002.DBN", 7200, false},
        LeftoverCase{"another_file_of_the_case", "_CUST00001_PRJ000001.TXT", 7200, false}),
    [](const ::testing::TestParamInfo<LeftoverCase> &info) { return std::string(info.param.what); });

// Each holds the lock a few milliseconds and takes it again at once; the other waits at most
// a hundred short pauses, far longer than one hold but far shorter than a run of holds.
TEST(TwoWorkstations, CaseNumbersTakenBackToBackAreNeverRefused)
{
    hubTest::DataFolder folder;
    const int count = 200;
    Helpers helpers;
    for (int i = 0; i < 2; ++i)
        helpers.start({QStringLiteral("number"), folder.path(), QString::number(count), QStringLiteral("100"),
                       QStringLiteral("2"), QStringLiteral("3")});
    ASSERT_TRUE(helpers.go());
    const QStringList lines = helpers.finish();
    QStringList refused;
    QSet<QString> numbers;
    for (const QString &line : lines) {
        if (line.startsWith(u"number "))
            numbers.insert(line.mid(7));
        else
            refused.append(line);
    }
    EXPECT_TRUE(refused.isEmpty()) << refused.size() << " refused: " << refused.join(u'\n').toStdString();
    EXPECT_EQ(numbers.size(), 2 * count) << "every number is given once";
    EXPECT_EQ(folder.table(QStringLiteral("projects")).recordCount(), 2 * count);
}

// A store whose copy lets another workstation take the next case number while the file is
// written, as happens when the number lock is not held over the file work.
class RacedStore final : public cases::CaseFileStore
{
public:
    RacedStore(hubTest::DataFolder &folder, QString number) : m_folder(folder), m_inner(folder.temp()), m_number(std::move(number)) {}
    bool writeCopy(const QString &source, const QString &target, const cases::RowValues &customer,
                   const cases::RowValues &project, QString *err) override
    {
        db::DataSession other;
        db::Table *p = cases::openDataTable(other, m_folder.path(), QStringLiteral("projects"));
        if (!p || !p->appendValues({{QStringLiteral("prj_id"), common::newId()}, {QStringLiteral("prj_no"), m_number}}))
            return false;
        return m_inner.writeCopy(source, target, customer, project, err);
    }
    bool refreshMembers(const QString &path, const cases::RowValues &customer, const cases::RowValues &project,
                        QString *err) override
    {
        return m_inner.refreshMembers(path, customer, project, err);
    }
    bool readIdentity(const QString &path, cases::CaseIdentity &out, QString *err) override
    {
        return m_inner.readIdentity(path, out, err);
    }

private:
    hubTest::DataFolder &m_folder;
    cases::ZipCaseFileStore m_inner;
    QString m_number;
};

TEST(TwoWorkstations, ACaseWhoseNumberWasTakenWhileItsFileWasWrittenGetsTheNextAndItsFileSaysSo)
{
    hubTest::DataFolder folder;
    const QString cust = folder.addCustomer(QStringLiteral("C1"), QStringLiteral("客戶"));
    const QString src = folder.addCase(cust, QStringLiteral("114120001"));
    db::Table &p = folder.table(QStringLiteral("projects"));
    cases::RowValues customer;
    db::Table &c = folder.table(QStringLiteral("customer"));
    ASSERT_TRUE(c.goTop());
    customer = cases::rowValues(c);
    RacedStore store(folder, QStringLiteral("114120002"));
    const cases::NewCaseResult r =
        cases::pasteCase(folder.session, p, folder.path(), cust, src, customer, QDate(2025, 12, 1), store);
    ASSERT_FALSE(r.prjId.isEmpty()) << r.error.toStdString();
    EXPECT_EQ(r.prjNo, QStringLiteral("114120003"));
    EXPECT_TRUE(r.error.isEmpty()) << r.error.toStdString();
    cases::CaseIdentity id;
    QString err;
    ASSERT_TRUE(store.readIdentity(cases::caseFilePath(folder.path(), cust, r.prjId), id, &err)) << err.toStdString();
    ASSERT_EQ(id.projects.size(), 1);
    EXPECT_EQ(cases::valueOf(id.projects.first(), QStringLiteral("prj_no")).toString().trimmed(),
              QStringLiteral("114120003"));
}

} // namespace
