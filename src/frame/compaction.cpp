#include "frame/compaction.h"
#include "frame/environment.h"

#include <QDir>
#include <QFileInfo>

namespace frame {

QStringList dbfFilesOf(const QString &folder)
{
    const QDir dir(folder);
    QStringList out;
    const QFileInfoList entries = dir.entryInfoList({QStringLiteral("*.dbf")},
                                                    QDir::Files | QDir::Hidden | QDir::System,
                                                    QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo &fi : entries)
        if (fi.suffix().compare(QLatin1String("dbf"), Qt::CaseInsensitive) == 0)
            out << fi.filePath();
    return out;
}

namespace {

// The path of name inside folder, compared without regard to case; empty when absent.
QString findFile(const QString &folder, const QString &name)
{
    for (const QString &path : dbfFilesOf(folder))
        if (QFileInfo(path).fileName().compare(name, Qt::CaseInsensitive) == 0)
            return path;
    return QString();
}

} // namespace

CompactionResult weeklyCompaction(const QString &tablesDir, const QDate &today, TableMaintenance &db,
                                  const std::function<void(const QString &)> &status)
{
    CompactionResult r;
    const QString system = findFile(tablesDir, QStringLiteral("system.dbf"));
    if (system.isEmpty())
        return r;
    r.haveSystem = true;

    QDate packDate;
    if (!db.readPackDate(system, packDate))
        return r;
    if (!packDate.isValid()) {
        packDate = today;
        // The first exit only starts the week; the date is tried again at the next exit.
        if (!db.writePackDate(system, today))
            recordFailure(QStringLiteral("無法寫入 system.pack_date"));
    }
    r.packDate = packDate;
    if (packDate.daysTo(today) <= 7)
        return r;

    const QStringList files = dbfFilesOf(tablesDir);
    r.ran = true;
    r.tables = int(files.size());
    for (int i = 0; i < files.size(); ++i) {
        if (status)
            status(QStringLiteral("資料整理中... ") + QString::number(i + 1) + QStringLiteral(" / ")
                   + QString::number(files.size()));
        if (!db.packDbf(files.at(i)))
            ++r.failures;
    }
    if (r.failures == 0)
        r.dateRenewed = db.writePackDate(system, today);
    return r;
}

} // namespace frame
