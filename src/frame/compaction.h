#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace frame {

// What the weekly compaction needs of the table engine.
class TableMaintenance
{
public:
    virtual ~TableMaintenance() = default;
    // pack_date of the settings row of the table at systemDbf (a null date when empty); false
    // when the table cannot be opened shared or has no row.
    [[nodiscard]] virtual bool readPackDate(const QString &systemDbf, QDate &date) = 0;
    // Stores date in pack_date of the settings row; false when it could not be written.
    [[nodiscard]] virtual bool writePackDate(const QString &systemDbf, const QDate &date) = 0;
    // Opens the table exclusively (never waiting), compacts its memo storage and rebuilds its
    // orders; deleted rows stay. False when it could not be opened or compacted.
    [[nodiscard]] virtual bool packDbf(const QString &path) = 0;
};

// The engine's implementation: tables opened through db::DbfFile.
std::unique_ptr<TableMaintenance> makeTableMaintenance();

// PackDbf on the real engine: true when the table was opened exclusively and compacted.
[[nodiscard]] bool PackDbf(const QString &path);

struct CompactionResult
{
    bool haveSystem = false;   // system.dbf was found in the data folder
    QDate packDate;            // pack_date as read (after an empty one was set to today)
    bool ran = false;          // the tables were compacted on this exit
    int tables = 0;            // "*.dbf" files handed to PackDbf
    int failures = 0;          // of those, the ones PackDbf refused
    bool dateRenewed = false;  // pack_date was set to today after a complete run
};

// The "*.dbf" files of folder (matched without regard to case), ordered by name.
QStringList dbfFilesOf(const QString &folder);

// The weekly compaction at exit: only when system.dbf exists in tablesDir; an empty pack_date
// becomes today (and nothing is compacted); when pack_date is more than 7 days before today,
// every "*.dbf" of the folder is passed to packDbf, with status("資料整理中... i / n") before
// each, and pack_date is renewed only when every table succeeded.
CompactionResult weeklyCompaction(const QString &tablesDir, const QDate &today, TableMaintenance &db,
                                  const std::function<void(const QString &)> &status = {});

} // namespace frame
