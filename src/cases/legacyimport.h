#pragma once

#include "base/result.h"
#include "cases/casecursors.h"
#include "cases/casefile.h"
#include "cases/records.h"
#include "db/session.h"
#include "db/transaction.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

// The import of a version-3 customer folder: flat tables shared by all the customer's cases
// (CUSTOMER, PROJECTS, T_MAIN, ONELINE, EVENTS and the detail tables), turned into rows of the
// data folder's `customer` and `projects` and one case file per case.
namespace cases {

// The folder prompt and the refusal of a folder that is no version-3 folder.
QString legacyFolderPrompt();        // "請選擇存放 QX3 專案的目錄"
QString notLegacyFolderText();       // "此目錄不是存放  QX3 專案的目錄!"
// The closing message: "轉入完成. ( converted/found)".
QString legacyDoneText(int converted, int found);

// True when folder holds T_MAIN.DBF, CUSTOMER.DBF and PROJECTS.DBF (names in any case).
bool isLegacyFolder(const QString &folder);

// The tables of a version-3 folder, each opened shared and read-only in a session of its own
// for the life of the object.
class LegacyFolder
{
public:
    // Opens every table of the folder that the import reads; a table that is present but cannot
    // be read fails, naming it. The three tables of isLegacyFolder must be present.
    static base::Result<std::unique_ptr<LegacyFolder>> open(const QString &folder);

    // The table of that name (CUSTOMER, PROJECTS, T_MAIN, ONELINE, EVENTS or a detail table);
    // null when the folder lacks it.
    db::Table *table(const QString &name) const;
    const QString &path() const { return m_path; }

private:
    LegacyFolder() = default;
    QString m_path;
    db::DataSession m_session;
};

// True when T_MAIN of session holds the item eqId (found through its eq_id order, which is
// restored afterwards).
bool isThisPrj(db::DataSession &session, const QString &eqId);

// What goes into one case file besides the folder's tables.
struct LegacyCase
{
    QString oldPrjId;        // the case's id in the folder
    RowValues customer;      // the customer row as added to the data folder
    RowValues project;       // the case row as it is to be added (its prj_id the id now)
};

// Makes the case file dbz of one case from the folder, through writeCaseArchive: members
// CUSTOMER and PROJECTS (these rows, in the data folder's layouts), ONELINE (the whole tree of
// the folder), T_MAIN (the items of oldPrjId, their prj_id set to the case's id now), every
// detail table (its rows of those items; empty when the folder lacks it) and EVENTS (events,
// the folder's accident reports). No TB_CO and no RESULT. Node and item ids stay as they are.
// The working cursors are made in a session of the call's own, staged below folders.tempDir
// and removed afterwards. Fails naming the step; then no file is left at dbz.
base::Status AppendDataFromQx3(const LegacyFolder &folder, const LegacyCase &legacyCase, db::Table &events,
                               const db::Table &customerLayout, const db::Table &projectLayout,
                               const QString &dbz, const CaseFileFolders &folders, const CursorWidths &widths);

struct LegacyImportResult
{
    QString custId;          // the new customer (the folder's last customer row); empty when none
    int converted = 0;       // cases whose case file was made and row added
    int found = 0;           // cases of the folder
    QStringList failures;    // one line per case that was not added: its number and why
};

// The import without dialogs, into the data folder dataFolder, whose `projects` is open in
// session as projects: every customer row of the folder is appended to `customer` (opened in
// session for the call), each keeping its id unless that id is not of the record-id form or
// another row already holds it; the last one is the new customer. Then each case of the
// folder, in order, gets the new customer's id and keeps its id on the same rule; its case
// file is written first and its row added once the file is in place (one transaction, gate
// handed to it); a case whose file or row fails leaves neither and is listed. A folder that
// cannot be read, or customer rows that cannot be added, fail with nothing added.
base::Result<LegacyImportResult> importLegacyFolder(db::DataSession &session, db::Table &projects,
                                                    const QString &dataFolder, const QString &folder,
                                                    const CaseFileFolders &folders, const db::StepGate &gate = {});

// The whole import with its dialogs: the folder choice, the refusal of a folder that is not a
// version-3 folder, the status text "轉檔中...!", the import, then showCustomer with the new
// customer's id (the manager lists and selects it), the cases that failed and the closing
// message.
void append3(db::DataSession &session, db::Table &projects, const QString &dataFolder, const CaseFileFolders &folders,
             const std::function<void(const QString &custId)> &showCustomer);

} // namespace cases
