#pragma once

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
// True when path is an archive whose directory can be read; *err names the file otherwise.
bool isReadableCaseFile(const QString &path, QString *err = nullptr);

// Archives every file of memberFolder as the case file dbz: written as stem + ".DBN" beside
// it, read back (every member present with the same bytes, every table readable), then put in
// place in one rename. With keepBackup the folder BAK beside it is created and the previous
// file is kept there as stem + ".BAK". The file name is taken in upper case unless a file of
// that name already exists in another case. Fails (old file untouched, *err naming the file)
// when dbz exists but cannot be read, or when any step fails; a ".dbn" may then remain.
bool writeCaseArchive(const QString &memberFolder, const QString &dbz, bool keepBackup, QString *err = nullptr);

// Grades every item of T_MAIN (rows marked deleted excepted) from its detail rows and stores
// the worst item grade (B, I, D, G, else blank) in `result` of the current `projects` row,
// emptying its b_date2. Type 13 and types without a detail table keep their t_result. Keeps the
// records of the cursors. False with *err when T_MAIN or `projects` is not open or a write fails.
bool SetResult(db::DataSession &session, QString *err = nullptr);

// Grades the case (SetResult) and writes its case file dbz from the working cursors of session,
// the current rows of `customer` and `projects`, and the current row of `tb_co` when it is open
// (else the first row of the data folder's company table). Rows marked deleted are not written.
// True when the new file is in place; false with *err otherwise (the grades stay written).
// Keeps the session's current table.
bool savetodbz(db::DataSession &session, const QString &dbz, const CaseFileFolders &folders,
               QString *err = nullptr);

// Renews the CUSTOMER and PROJECTS members of the case file dbzFile from the rows of the data
// folder's `customer` and `projects` whose ids are the first and last 10 characters of the
// file's stem, keeping every other member; a missing file becomes an archive of these two.
// False with *err when the existing file cannot be read or the new one cannot be put in place.
bool updatedbzcp(const QString &dbzFile, const CaseFileFolders &folders, QString *err = nullptr);

// Adds the default tree to oneline: the root "TPC" (baseId, kind 0, order 0) and the panel "MP"
// (a new id under the root, kind 2, order 1), both with phWire and voltage.
bool addDefaultTree(db::Table &oneline, const QString &baseId, const QString &phWire = QStringLiteral("3f3w"),
                    double voltage = 11400);

// Fills the working cursors of session from the case file dbz. Replace mode (merge false)
// empties ONELINE, RESULT and the test tables first; merge mode gives the file's nodes and items
// (and any detail row of an id the file has no item for) fresh ids and hangs its first-level
// nodes, and items whose node the file does not hold, under the open case's root. Members and fields are
// matched by name; a missing file gives the default tree and one RESULT row. Each filled table is
// left on its first row. A file that exists but cannot be read, or a member that cannot be
// opened, is a failure (*err names the file) and the cursors are left as they were.
bool appenddbz(db::DataSession &session, const QString &dbz, bool merge, const CaseFileFolders &folders,
               QString *err = nullptr);

} // namespace cases
