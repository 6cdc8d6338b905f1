#pragma once

#include "base/result.h"
#include "cases/casepicker.h"
#include "cases/records.h"
#include "db/transaction.h"

#include <QList>
#include <QString>

namespace db {
class DataSession;
class Table;
}

// The case transfer: one case of a case file, possibly of another installation, filed under a
// customer of this data folder (a chosen one or a new one copied from the file) with a new case
// id and new item ids, so that it never collides with the case it came from.
namespace cases {

class CaseFileStore;

// A case file opened for a transfer: extracted into a staging folder of its own.
struct TransferSource
{
    QString caseFile;             // the file as chosen
    QString folder;               // the staging folder, ending in a separator
    RowValues customer;           // the first row of its CUSTOMER member; empty when none
    RowValues project;            // the first row of its PROJECTS member; empty when none
    TransferCustomer chooser;     // the customer's identity fields as stored (padded)
    QString custNo;               // the customer's number, trailing blanks removed
};

// Extracts caseFile into a new folder below tempDir named by a new record id (nothing is named
// from the file's own ids, and nothing is written outside that folder), and reads the first
// rows of its CUSTOMER and PROJECTS members (each optional; rows marked deleted left out). The
// folder stays for the run. Fails, naming the file, when it cannot be extracted or read.
base::Result<TransferSource> openTransferSource(const QString &caseFile, const QString &tempDir);

struct TransferResult
{
    QString custId;               // the target customer
    QString prjId;                // the new case
    QString prjNo;                // the case number, kept from the file
    QString caseFile;             // the new case file in the data folder
    bool newCustomer = false;     // a customer row was added
};

// Files the case of source under custId. When `customer` of dataFolder has a row of custId, the
// case goes to that customer; otherwise custId is a new customer whose row is the file's
// customer (a blank row when the file has none) under custId. The case row is the file's case
// row (blank when none) with cust_id custId, a new prj_id and temp_old = temp - 1; its case
// number and every other field are kept. The new case file (custId + the new prj_id + ".dbz")
// is written by store.writeCopy from source.caseFile first, with the target customer row and the
// case row as its identity members, and the case row takes the grade (result, b_date2) the
// written file holds (store.readIdentity); the rows are added to `customer` (opened in session for
// the call) and projects only once it is in place, in one transaction, and a failure to add them
// removes the file again. A failure leaves the tables and the data folder as they were; its
// message says why. projects stands on the new row afterwards, in the order it had. gate is
// handed to the transaction (tests fail a chosen step with it).
base::Result<TransferResult> transferCase(db::DataSession &session, db::Table &projects, const QString &dataFolder,
                                          const TransferSource &source, const QString &custId, CaseFileStore &store,
                                          const db::StepGate &gate = {});

} // namespace cases
