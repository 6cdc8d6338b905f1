#pragma once

#include "base/result.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

namespace db { class DataSession; }

// The test-data and quotation file managers without their screens: the year lists, the backup
// of case files (customer id + case id + ".dbz" in the data folder) and estimate files (quotation
// id + ".bom" and ".prj" in its sub-folder Boms) into a folder, their restore from one, the
// delete of cases and quotations with their files, and the print cursors. Every question goes
// through common::Confirm; the transient texts through common::showStatus.
//
// Nothing here destroys the only good copy of a file: a file about to be replaced, or deleted,
// is first kept in the sub-folder BAK beside it (a replaced case file as stem + ".BAK", a deleted
// one under its own name), and a new file is put in place by rename.
namespace cases {

struct CaseFileFolders;

// --- the backup-folder memory ----------------------------------------------------------------

// "bkup_dir.ini" in the user's own folder, shared with the case manager's export and import.
QString backupFolderMemoryPath();
// The folder the memory names, when it names an existing folder; empty otherwise.
QString rememberedBackupFolder(const QString &memoryPath);
// Writes folder, with a trailing separator, as UTF-8 without a line end, replacing the file whole.
base::Status rememberBackupFolder(const QString &memoryPath, const QString &folder);

// --- outcomes ------------------------------------------------------------------------------

struct BackupCount
{
    int done = 0;
    QList<int> missing;        // indexes into the rows given: no file to back up
    QStringList failed;        // what could not be written, one text a row
};
// "<n>個檔案 備份完成!", then CR, the missing count and "個檔案 沒有測試資料或檔案遺失!" when
// some were missing, then the failures.
QString backupMessage(const BackupCount &count);

struct RestoreCount
{
    int done = 0;
    QStringList refused;       // file names that name no record
    QStringList failed;        // what could not be restored, one text a file
    QStringList notes;         // companions passed over: the file was restored without its rows
    bool changed() const { return done > 0; }
};
// "<n> " + what, then the refused names, the failures and the notes on lines of their own.
QString restoreMessage(const RestoreCount &count, const QString &what);

struct DeleteCount
{
    int done = 0;
    QList<int> kept;           // indexes into the rows given: left as they were (see failed)
    QStringList failed;
};
// "<n>個檔案 刪除完成!", then the failures.
QString deleteMessage(const DeleteCount &count);

// "<year> 年度": the print's sub-title.
QString yearSubTitle(int rocYear);

// --- case files ----------------------------------------------------------------------------

struct CaseFileRow
{
    QString custId;
    QString prjId;
    QString prjNo;    // trailing blanks removed, as the three texts below
    QString custNo;
    QString place;
    QDate date;
    QString key() const { return custId + prjId; }
    QString fileName() const { return key() + QStringLiteral(".dbz"); }
    QString dateText() const;  // dtoc9
};

// The cases of `projects` dated in the ROC year whose customer exists, by case number (Big5
// bytes); cases without a date are not listed. Fails when a table cannot be read.
base::Result<QList<CaseFileRow>> caseFileRows(const QString &dataFolder, int rocYear);

// Backs up the case files of rows into folder: each existing file gets its customer and case
// members renewed from the live tables (updatedbzcp) and is copied under its name, with the
// companion table key + ".DBF" holding the case row (layout of `projects`) beside it, both
// replacing files of those names. A row without a case file is counted missing.
[[nodiscard]] BackupCount backupCaseFiles(const QList<CaseFileRow> &rows, const QString &folder,
                                          const CaseFileFolders &folders);

// Copies the chosen case files back into the data folder. A name that is not two record ids +
// ".dbz" is refused; a file that is not a readable case archive fails; a file whose name the
// data folder holds is taken only after the question "<heading>檔案已經存在，要覆蓋嗎?". With the
// companion table beside it (read only when its fields cust_id and prj_id are as in `projects`,
// else passed over with a note), a customer row holding
// only the id is added when no customer has it, and its rows of that case id are appended to
// `projects` when no case has the id; the rows and the file take effect together.
[[nodiscard]] RestoreCount restoreCaseFiles(const QStringList &paths, const CaseFileFolders &folders);

// Deletes the cases of rows, in the order given: the case file is moved into BAK and the case
// row marked deleted. A row counts whether or not a file existed; a row whose file could not be
// moved is left as it was and named in the failures.
[[nodiscard]] DeleteCount deleteCaseFiles(const QList<CaseFileRow> &rows, const QString &dataFolder);

// Creates PrintWork (prj_no C14, cust_no C10, place C70, filename C24, datesz C9) in session
// with one row per list row and its tag main on cust_no + prj_no set.
base::Status fillCaseFilePrint(db::DataSession &session, const QList<CaseFileRow> &rows);

// --- estimate files ------------------------------------------------------------------------

struct QuotationFileRow
{
    QString quoId;
    QString quoNo;     // as stored, trailing blanks kept (the overwrite question shows them)
    QString desc;      // the texts below without trailing blanks
    QString custId;
    QString custNo;
    QString custName;
    double amount = 0;
    QDate date;
    QString fileName() const { return quoId + QStringLiteral(".bom"); }
    QString dateText() const;      // dtoc9
    QString customerText() const;  // customer number, a blank and the name
    QString amountText() const;    // quotationAmountText of amount
};

// amount rounded to whole units with thousands separators ("999,999,999"), leading blanks
// removed; asterisks when it does not fit.
QString quotationAmountText(double amount);

// The quotations dated in the ROC year whose customer exists, by quotation number.
base::Result<QList<QuotationFileRow>> quotationFileRows(const QString &dataFolder, int rocYear);

// Backs up the quotations of rows into folder: the companion table quo_id + ".DBF" (with its
// memo file) holding the quotation row is written for every row; the .prj file is copied when
// it exists; the .bom file is copied when it exists, else the row counts missing.
[[nodiscard]] BackupCount backupQuotationFiles(const QList<QuotationFileRow> &rows, const QString &folder,
                                               const QString &dataFolder);

// Copies the chosen .bom files (with their .prj beside them) back into Boms. A name that is not
// a record id + ".bom" is refused; one that Boms holds is taken only after the question
// "<quo_no as stored> 報價檔案已經存在，要覆蓋嗎?". With the companion table (fields quo_id and
// cust_id as in `quotation`, else passed over with a note) its rows of that id are appended when
// no quotation has the id; the quotation's customer then gets a row holding only its id when no
// customer has it. The files and the rows take effect together.
[[nodiscard]] RestoreCount restoreQuotationFiles(const QStringList &paths, const QString &dataFolder);

// Deletes the quotations of rows in the order given: the .bom and .prj files are moved into
// Boms/BAK, the quotation row marked deleted.
[[nodiscard]] DeleteCount deleteQuotationFiles(const QList<QuotationFileRow> &rows, const QString &dataFolder);

// Creates PrintWork (datesz C9, quo_no C14, desc C70, customer C70, amount C11, filename C14)
// with its tag main on datesz + quo_no set.
base::Status fillQuotationFilePrint(db::DataSession &session, const QList<QuotationFileRow> &rows);

} // namespace cases
