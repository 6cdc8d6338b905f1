#pragma once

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
    Failed     // a table could not be opened or written; see error
};

struct CustomerDeleteResult
{
    DeleteOutcome outcome = DeleteOutcome::Failed;
    QString error;
    QStringList filesLeft;  // case files that could not be removed
};

// Deletes customer custId of dataFolder with its dependants, in this order: its cases (case
// file first), its type "C" staff links, quotations, accident reports, patrol visits, price
// records with their monthly rows, contracts with their billing rows, then its own row. Every
// row is taken (locked) before the first one is deleted; when one cannot be taken, nothing is
// deleted and the outcome is Held. Case backups in BAK stay.
CustomerDeleteResult deleteCustomer(const QString &dataFolder, const QString &custId);

struct CustomerCopyResult
{
    QString custId;        // the new customer's id; empty when the copy failed
    int cases = 0;         // case rows copied
    int caseFiles = 0;     // case files copied
    QString error;
};

// Copies customer custId: its row under a new id (every other field equal), every case of it
// under a new case id and the new customer id (every other field equal), and the case files
// that exist, byte for byte, under the new names. Nothing else is copied.
CustomerCopyResult copyCustomer(const QString &dataFolder, const QString &custId);

} // namespace cases
