#pragma once

#include "db/transaction.h"

#include <QString>
#include <QStringList>

// The customer commands of the customer and case manager that change tables: deleting a
// customer with its dependants and copying a customer with its cases.
namespace cases {

class CaseFileStore;

// Why a customer may not be deleted, as the message that says so; empty when nothing stands
// in the way: "此客戶已有檢測案件…" while it has cases, "此客戶已有報價資料…" while it has
// quotations. *err gets a table that cannot be read (the refusal is then that error).
QString customerDeleteRefusal(const QString &dataFolder, const QString &custId, QString *err = nullptr);

enum class DeleteOutcome {
    Deleted,   // the customer and its dependants are deleted
    Held,      // a row to delete is held by another screen or workstation: nothing deleted
    NotFound,  // no such customer row: nothing deleted
    Failed     // a table could not be opened or written: nothing deleted; see error
};

struct [[nodiscard]] CustomerDeleteResult
{
    DeleteOutcome outcome = DeleteOutcome::Failed;
    QString error;          // also says when the undoing of a failed deletion failed
    QStringList filesLeft;  // case files that could not be removed after the rows were deleted
};

// Deletes customer custId of dataFolder with its dependants, in this order: its cases, its
// type "C" staff links, quotations, accident reports, patrol visits, price records with their
// monthly rows, contracts with their billing rows, then its own row; all of them or none (one
// transaction). The case files are removed only once every row is deleted; a file that cannot
// be removed then is listed in filesLeft. Every row is taken (locked) before the first one is
// deleted; when one cannot be taken, the outcome is Held. Case backups in BAK stay. gate is
// handed to the transaction (tests fail a chosen step with it).
CustomerDeleteResult deleteCustomer(const QString &dataFolder, const QString &custId,
                                    const db::StepGate &gate = {});

struct [[nodiscard]] CustomerCopyResult
{
    QString custId;        // the new customer's id; empty when the copy failed
    int cases = 0;         // case rows copied
    int caseFiles = 0;     // case files copied
    QString error;
};

// Copies customer custId: its row under a new id (every other field equal), every case of it
// under a new case id and the new customer id (every other field equal), and the case files
// that exist, byte for byte, under the new names. Nothing else is copied. All or nothing: the
// files are copied before the rows that name them, and when any file or row fails the rows
// are undone and the copied files removed.
CustomerCopyResult copyCustomer(const QString &dataFolder, const QString &custId, const db::StepGate &gate = {});

} // namespace cases
