#pragma once

#include "cases/records.h"
#include "db/transaction.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

// The case commands of the customer and case manager over its `projects` table: the case list
// of a customer, approval, new, paste, delete, export and import of cases with their case
// files. New numbers are taken under the number lock (casenumber.h). The commands that write
// rows do it in one transaction over the session that holds `projects` (db/transaction.h):
// new, paste and import write the case file first and remove it again when the rows cannot be
// added; a deletion removes the case file only once the rows are deleted. Each takes a step
// gate that it hands to its transaction (tests fail a chosen step with it).
namespace cases {

class CaseFileStore;

// One case as its row of the case list shows it (trailing blanks removed).
struct CaseListRow
{
    QString key;        // prj_id
    QString text;       // prj_no
    QString item;       // t_item
    bool approved = false;
};

struct CaseListRead
{
    QList<CaseListRow> rows;   // sorted by case number
    QList<int> duplicates;     // record numbers of later rows repeating a listed prj_id
};

// The cases of custId in projects (rows marked deleted left out), in the table's order, a
// repeated prj_id listed once. The position of projects is kept.
CaseListRead readCaseList(db::Table &projects, const QString &custId);
// Sorts rows by case number (then by id), as the case list keeps them.
void sortCaseRows(QList<CaseListRow> &rows);
// The list row of the current row of projects.
CaseListRow caseListRow(const db::Table &projects);

// Positions projects on the row of prjId and custId; false (projects at EOF) when none.
bool positionCase(db::Table &projects, const QString &custId, const QString &prjId);

// Deletes these rows of projects, open in session: each taken first, all or none.
[[nodiscard]] base::Status deleteRows(db::DataSession &session, db::Table &projects, const QList<int> &recnos,
                                      const db::StepGate &gate = {});

// Sets approved of every row of prjId to 1 or 0. The position of projects is kept.
bool setApproved(db::Table &projects, const QString &prjId, bool approved, QString *err = nullptr);

// The messages of the commands that make case files.
QString caseDataCopiedText();   // "檢測資料 轉入完成."
QString caseDataFailedText();   // "檢測資料 無法轉入."

struct [[nodiscard]] NewCaseResult
{
    QString prjId;          // empty when no row was added
    QString prjNo;
    bool fileTried = false; // a case file was to be written (there was a source case)
    bool fileWritten = false;
    QString error;
};

// New case of customer (its row values): the source is the current row of projects when
// fromCurrent and projects stands on a row. Under the number lock it takes a new id and
// number, writes the case file from the source's file when there is a source, and appends
// the new row (its values from newCaseValues); the row is added also when the file could not
// be written. projects stands on the new row afterwards.
NewCaseResult newCase(db::DataSession &session, db::Table &projects, const QString &dataFolder,
                      const RowValues &customer, bool fromCurrent, const QDate &today, CaseFileStore &store,
                      const db::StepGate &gate = {});

// Paste: the case fromPrjId of fromCustId becomes a new case of customer (its row values):
// new id, new number, every other field kept. The case file is written first; the row is
// added only when it is in place; a row that cannot be added removes the file again.
// projects stands on the new row afterwards. No row to copy gives an empty prjId and no error.
NewCaseResult pasteCase(db::DataSession &session, db::Table &projects, const QString &dataFolder,
                        const QString &fromCustId, const QString &fromPrjId, const RowValues &customer,
                        const QDate &today, CaseFileStore &store, const db::StepGate &gate = {});

struct [[nodiscard]] CaseDeleteResult
{
    int rows = 0;              // rows deleted
    bool fileRemoved = false;  // the case file existed and is gone
    QString error;             // a row held elsewhere or a file that could not be removed
};

// Deletes every row of prjId (all or none) and, once they are deleted, the case file of custId
// and prjId when it exists (its backup in BAK stays). A row held elsewhere deletes nothing.
CaseDeleteResult deleteCase(db::DataSession &session, db::Table &projects, const QString &dataFolder,
                            const QString &custId, const QString &prjId, const db::StepGate &gate = {});

// The export target of a case: folder + cust_id + prj_id + ".dbz" in upper case.
QString exportTarget(const QString &folder, const QString &custId, const QString &prjId);

// Export of the current case of projects (of customer, its row values): renews the identity
// members of its case file in the data folder from the live rows (a case without a file gets
// a file of these two members) and copies the file to target, which must not exist.
bool exportCase(db::Table &projects, const QString &dataFolder, const RowValues &customer, const QString &target,
                CaseFileStore &store, QString *err = nullptr);

struct [[nodiscard]] ImportResult
{
    int count = 0;                 // files imported
    QStringList failures;          // one line per file that failed: its path and why
    QStringList customers;         // cust_id of each imported file, in order
    QStringList addedCustomers;    // customers that were not in the data folder before
};

// Imports case files: for each, its customer (from its CUSTOMER member, added to `customer`
// when missing) gets a new case with a new id and number (its PROJECTS row renewed, or a row
// of these three fields); the case file is written first, the rows are added only when it is
// in place, and a file whose rows cannot be added leaves no case file and no row. A file
// without a customer row fails. `customer` is opened in session for the length of the import.
ImportResult importCaseFiles(db::DataSession &session, db::Table &projects, const QString &dataFolder,
                             const QStringList &files, const QDate &today, CaseFileStore &store,
                             const db::StepGate &gate = {});

// The text after the count of the closing message of an import: " 個檔案抄回完成!".
QString importDoneText(int count);

} // namespace cases
