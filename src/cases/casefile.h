#pragma once

#include "base/result.h"
#include "common/treehelpers.h"

#include <QString>

namespace db {
class DataSession;
class Table;
}

// The case file: a ZIP archive of DBF/FPT members (TB_CO, CUSTOMER, PROJECTS, ONELINE, RESULT
// and the fourteen test tables) named by the customer id and the case id, ".dbz". Every writer
// makes the new archive under ".dbn" beside it, reads it back, and only then puts it in place,
// so a case never loses a good file; an existing file that cannot be read is never written over.
// Names of files and members are compared without regard to case.
namespace cases {

// Where the case-file operations work.
struct CaseFileFolders
{
    QString tablesDir;                              // the data folder (tb_co, customer, projects)
    QString tempDir;                                // the run's temporary folder
    QString baseId = QString::fromLatin1(common::kRootId); // the root node id of every tree
};

// The staging folder of a case file: tempDir + the file's stem in upper case + "/".
QString caseStagingFolder(const QString &tempDir, const QString &dbz);
// The existing file of path, its name matched without regard to case; empty when none.
QString existingCaseFile(const QString &path);
// Succeeds when path is an archive whose directory can be read; the failure names the file.
base::Status isReadableCaseFile(const QString &path);

// Archives every file of memberFolder as the case file dbz: written beside it under a name of
// this write alone (stem + "." + machine + "." + process id + "." + random + ".DBN"), read back
// in memory (every member present with the same bytes and CRC, every table readable), flushed to
// disk with its folder, then put in place in one rename. Leftovers of earlier writes of the
// same case that no longer run (a process of this machine that is gone, another machine's older
// than an hour, the plain stem + ".DBN") are removed first. With keepBackup the folder BAK
// beside it is created and the previous file is kept there as stem + ".BAK". The file name is
// taken in upper case unless a file of that name already exists in another case. Of two writes
// at once the one renamed last stays. A failure (dbz exists but cannot be read, or any step
// fails) leaves the old file untouched and no new archive behind, and names the file.
base::Status writeCaseArchive(const QString &memberFolder, const QString &dbz, bool keepBackup);

// Grades every item of T_MAIN (rows marked deleted excepted) from its detail rows and stores
// the worst item grade (B, I, D, G, else blank) in `result` of the current `projects` row,
// emptying its b_date2. Type 13 and types without a detail table keep their t_result. Keeps the
// records of the cursors. Fails when T_MAIN or `projects` is not open or a write fails.
base::Status SetResult(db::DataSession &session);

// Grades the case (SetResult) and writes its case file dbz from the working cursors of session,
// the current rows of `customer` and `projects`, and the current row of `tb_co` when it is open
// (else the first row of the data folder's company table). Rows marked deleted are not written.
// Succeeds when the new file is in place (as writeCaseArchive); a failure keeps the grades
// written. Keeps the session's current table.
base::Status savetodbz(db::DataSession &session, const QString &dbz, const CaseFileFolders &folders);

// Renews the CUSTOMER and PROJECTS members of the case file dbzFile from the rows of the data
// folder's `customer` and `projects` whose ids are the first and last 10 characters of the
// file's stem, keeping every other member; a missing file becomes an archive of these two.
// Fails when the existing file cannot be read or the new one cannot be put in place.
base::Status updatedbzcp(const QString &dbzFile, const CaseFileFolders &folders);

// Adds the default tree to oneline: the root "TPC" (baseId, kind 0, order 0) and the panel "MP"
// (a new id under the root, kind 2, order 1), both with phWire and voltage.
base::Status addDefaultTree(db::Table &oneline, const QString &baseId, const QString &phWire = QStringLiteral("3f3w"),
                            double voltage = 11400);

// Fills the working cursors of session from the case file dbz. Replace mode (merge false)
// empties ONELINE, RESULT and the test tables first; merge mode gives the file's nodes and items
// (and any detail row of an id the file has no item for) fresh ids and hangs its first-level
// nodes, and items whose node the file does not hold, under the open case's root. Members and fields are
// matched by name; a missing file gives the default tree and one RESULT row. Each filled table is
// left on its first row. A file that exists but cannot be read, or a member that cannot be
// opened, is a failure naming the file, and the cursors are left as they were.
base::Status appenddbz(db::DataSession &session, const QString &dbz, bool merge, const CaseFileFolders &folders);

} // namespace cases
