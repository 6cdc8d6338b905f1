#pragma once

#include "base/result.h"
#include "frame/datafolderswap.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace db {
class DataSession;
}

// The check and upgrade of the data folder: a new folder is built from the template archive
// qx.tbz, an out-of-date one is rebuilt on the current layouts by field name and migrated, a
// current one is only read (and a table whose layout differs from the catalogue is rebuilt).
// Nothing is replaced until every table was had exclusively and every new table was built in a
// staging folder; the replaced files are kept in a dated backup folder inside the data folder.
// The new tables take the old ones' places through a journaled swap (datafolderswap.h): a swap
// that was cut short is undone at the next check before anything else is looked at.
namespace frame {

// Brings the settings table `system` of the data folder dir to the current layout; a failure when
// it could not be written. Replaceable: the settings part installs its own.
using UpdSystemHook = std::function<base::Status(const QString &dir)>;

// Installs hook as the layout refresh of `system` (empty restores the default); returns the
// previous one.
UpdSystemHook setUpdSystemHook(UpdSystemHook hook);
// Runs the installed refresh on dir.
[[nodiscard]] base::Status updsystem(const QString &dir);
// The stand-in refresh: creates system.dbf with the catalogue's layout and default row when it
// is missing, rebuilds it by field name when its layout differs, and adds the default row to a
// table without rows.
[[nodiscard]] base::Status defaultUpdSystem(const QString &dir);

// Where the check finds its files and how it reports progress.
struct DataFolderOptions
{
    QString templateArchive;                     // empty: appdir() + "qx.tbz"
    QString tempDir;                             // empty: properties().TempDir (else the system's)
    std::function<void(const QString &)> status; // the status text; an empty text clears it
    SwapStepHook swapStep;                       // empty: the swap runs through (tests stop it)
};

// The options checkDataFolder() uses (program-wide, all empty until set).
DataFolderOptions &dataFolderOptions();

// The data version of this program's layouts (2016-05-27).
QDate programDataVersion();

// Makes the data folder dir fit for v_date (see the namespace note). Closes every table of
// session first, then undoes a swap that was cut short. Ok when the folder is current
// afterwards; otherwise the failure (a table in use or missing, a missing archive, a table that
// cannot be built or migrated) has already been shown through Alert and is given back so that
// the caller does not go on with the folder; the version date is left as it was then.
[[nodiscard]] base::Status CheckDbf(db::DataSession &session, const QString &dir, const QDate &v_date,
                                    const DataFolderOptions &options = dataFolderOptions());

// The data-folder check of the start-up and of the folder settings: CheckDbf on tablesDir with
// this program's data version and the program-wide options, in a private set of tables.
[[nodiscard]] base::Status checkDataFolder(const QString &tablesDir);

// Rebuilds the named template tables of dir (all of them, in rebuild order, when names is
// empty) on the template layouts of the archive, rows copied by field name, rows marked deleted
// left out; a table dir lacks is created with the template's own rows. A failure tells why;
// dir is unchanged then (also when the swap was stopped by options.swapStep, once the next
// check has undone it).
[[nodiscard]] base::Status UpdTable(const QString &dir, const DataFolderOptions &options = dataFolderOptions(),
                                    const QStringList &names = {});

// The template tables of dir that are missing or whose layout (field names, types, widths,
// decimals) differs from the catalogue, in rebuild order. Only reads the headers.
QStringList staleTables(const QString &dir);

// The table file `name`.dbf in folder, found without regard to case; empty when there is none.
QString tableFile(const QString &folder, const QString &name);

// One dated migration: it runs when the folder's old data version is empty or earlier than
// `before`; a null `before` means always.
struct MigrationBlock
{
    int number;
    QDate before;
};

// The migrations in the order they run (which is not the order of their dates).
const QList<MigrationBlock> &migrationBlocks();
// The numbers of the blocks that run for a folder of data version dbf_vd, in order.
QList<int> dueBlocks(const QDate &dbf_vd);

// Runs the due migrations on the tables of dir. Ok when every one ran; otherwise the failure
// names the tables that could not be opened or written (the remaining blocks still run).
[[nodiscard]] base::Status upddata(const QString &dir, const QDate &dbf_vd);

// Turns a free-text list of names into employee links of the record id: each name (separated
// by blanks, "，", "、", ",", ";", "。" or ideographic spaces) is found in `employee` (the first
// in emp_id order) or added there, and linked in `c_person` (empty type) or `quo_emps` (type)
// unless the link exists. Tables not open in session are opened there from dir; the session's
// current table is restored. A failure when a table could not be opened or written.
[[nodiscard]] base::Status TrEmpField(db::DataSession &session, const QString &dir, const QString &txt,
                                      const QString &id, const QString &type);
// The names of txt as TrEmpField separates them, in order (not yet cut to a width).
QStringList splitEmployeeNames(const QString &txt);

// Converts the data of versions before 2005-05-11 in dir: the customers' electricity-price
// settings from their first price list, the contractor of the customers' first visit, the old
// price tables sec_3, sec_2, base_yes and base_no into `price`, and the documents of contracts
// from the folder "Contracts". A failure when a table could not be opened or written (the other
// steps still run).
[[nodiscard]] base::Status TrOldData(const QString &dir);

// The number of months from y1/m1 to y2/m2 counting both ends, kept within 0..12.
int priceListMonths(int y1, int m1, int y2, int m2);

// The period number (1..3) an old price row of `table` ("sec_3", "sec_2", "base_yes",
// "base_no") gives for its stored period name bytes; 0 when the row is skipped.
int oldPricePeriod(const QString &table, const QByteArray &jTypeBytes);

// o_xls_flag of an older version re-spaced for the export's present check-box order: one
// blank before the 2nd character, two before the 8th, one before the 14th, cut to width bytes.
QString respaceXlsFlags(const QString &flags, int width);

} // namespace frame
