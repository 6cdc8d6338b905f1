// A second process for the tests of case files and case numbers, so that two workstations can
// work on one data folder at once. Prints "ready", waits for "go" on its input, then:
//   cases_helper save <case file> <staging folder> <tag> <rounds> <kilobytes>
//     writes the case file rounds times (0: until killed) from a member NOTE.TXT holding
//     "<tag>:<round>" and kilobytes of noise; prints "ok <tag>:<round>" or "fail <tag>:<round> why"
//     for each write, then "seen <text>" with the text the case file holds right after it.
//   cases_helper number <data folder> <count> <attempts> <pause ms> <hold ms>
//     takes count case numbers back to back, waiting for the lock as given, each stored in a new
//     projects row while the lock is held for hold ms more; prints "number <no>" or
//     "refused <why>" for each.
#include "cases/casefile.h"
#include "cases/casenumber.h"
#include "cases/datatable.h"
#include "common/recordid.h"
#include "db/session.h"
#include "db/table.h"
#include "platform/ziparchive.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTextStream>
#include <QThread>

namespace {

QString noteOf(const QString &dbz)
{
    const auto contents = platform::ZipArchive::readAll(dbz);
    if (!contents.ok())
        return QStringLiteral("unreadable");
    for (const platform::ZipContent &c : *contents)
        if (c.name.compare(QLatin1String("NOTE.TXT"), Qt::CaseInsensitive) == 0)
            return QString::fromLatin1(c.data.left(c.data.indexOf('\n')));
    return QStringLiteral("none");
}

int save(const QStringList &args, QTextStream &out)
{
    const QString dbz = args.at(0);
    const QString staging = args.at(1);
    const QString tag = args.at(2);
    const int rounds = args.at(3).toInt();
    const int kilobytes = args.at(4).toInt();
    if (!QDir().mkpath(staging))
        return 5;
    QByteArray noise(kilobytes * 1024, Qt::Uninitialized);
    QRandomGenerator random(uint(QCoreApplication::applicationPid()));
    for (char &c : noise)
        c = char(random.generate());
    for (int round = 1; rounds == 0 || round <= rounds; ++round) {
        const QString text = tag + QLatin1Char(':') + QString::number(round);
        QFile note(QDir(staging).filePath(QStringLiteral("NOTE.TXT")));
        if (!note.open(QIODevice::WriteOnly) || note.write(text.toLatin1() + '\n' + noise) < 0)
            return 6;
        note.close();
        const base::Status written = cases::writeCaseArchive(staging, dbz, true);
        if (written.ok())
            out << "ok " << text << '\n';
        else
            out << "fail " << text << ' ' << written.error().simplified() << '\n';
        out << "seen " << noteOf(dbz) << '\n' << Qt::flush;
    }
    return 0;
}

int number(const QStringList &args, QTextStream &out)
{
    const QString folder = args.at(0);
    const int count = args.at(1).toInt();
    const cases::NumberLockWait wait{args.at(2).toInt(), args.at(3).toInt()};
    const int holdMs = args.at(4).toInt();
    common::setRecordIdFolder(folder);
    db::DataSession session;
    QString err;
    db::Table *projects = cases::openDataTable(session, folder, QStringLiteral("projects"), QString(), {}, &err);
    if (!projects)
        return 5;
    const QDate day(2025, 12, 1);
    for (int i = 0; i < count; ++i) {
        const base::Result<QString> no = cases::takeCaseNumber(*projects, day, [&](const QString &prjNo) -> base::Status {
            if (!projects->appendValues({{QStringLiteral("prj_id"), common::newId()}, {QStringLiteral("prj_no"), prjNo}}))
                return base::fail(projects->lastError());
            QThread::msleep(ulong(holdMs));
            return base::ok();
        }, wait);
        if (no.ok())
            out << "number " << *no << '\n';
        else
            out << "refused " << no.error().simplified() << '\n';
    }
    out << Qt::flush;
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    if (args.isEmpty())
        return 2;
    const QString mode = args.takeFirst();
    QTextStream out(stdout);
    out << "ready\n" << Qt::flush;
    QTextStream in(stdin);
    if (in.readLine() != u"go")
        return 4;
    if (mode == u"save" && args.size() == 5)
        return save(args, out);
    if (mode == u"number" && args.size() == 5)
        return number(args, out);
    return 2;
}
