#pragma once

#include "base/result.h"
#include "estimating/decimal.h"

#include <QDate>
#include <QString>

#include <functional>

namespace db { class DataSession; }
namespace report { class Globals; }

// The quotation's estimate: its item file (<quo_id>.bom) and header file (<quo_id>.prj) in
// the estimate folder, brought to the templates' layout and filled from the quotation before
// the estimate editor runs, the values handed back by the editor's saves, and the preview.
// The functions use the quotation tables open in the session (openQuotationTables).
namespace sales {

// What the quotation screen shows of the current quotation.
struct EstimateQuotation
{
    QString quoId;
    QString quoNo;
    QDate quoDate;
    QString projectName;
    QString siteAddress;
    QString contact;
    int validDays = 0;
    QString payType;
    QString companyName;     // the quoting company as shown
    QString staffNames;      // the quotation staff, joined by "、"
    QString custNo;
    QString custName;        // customer name or site name as shown
    QString custTaxNo;
    QString custAddress;
    QString custTel;
    QString custFax;
    qint64 contractAmount = 0;
    bool approved = false;
};

// Where the estimate's files come from.
struct EstimateFolders
{
    QString dataFolder;   // holds the templates bom.dbf and prj.dbf and products.dbf
    QString bomDir;       // the estimate folder
    QString seSys;        // the estimating settings row
    QString seDir;        // the estimating layouts folder
};

struct EstimateFiles
{
    QString items;    // full path of <quo_id>.bom
    QString header;   // full path of <quo_id>.prj
};

// The item and header file paths of a quotation in bomDir.
EstimateFiles estimateFiles(const QString &bomDir, const QString &quoId);

// The company images for the estimate layouts (set_pub_logo_imgs with companyName); the six
// stamps emptied unless approved, the logo kept.
void publishCompanyImages(db::DataSession &s, const QString &companyName, bool approved, report::Globals &globals);

// The program-wide layout values amt_meet and cust_idno.
void setEstimateLayoutValues(qint64 contractAmount, const QString &custTaxNo, report::Globals &globals);

// The default PDF file of the estimate: the PDF folder's customer folder (custNo + "." +
// custName, each made safe, "_" when empty) and "報價單.<quoNo>.<projectName>.PDF"; made when
// missing. Empty after GetPdfDir's message when the folder cannot be made.
QString estimatePdfPath(const QString &custNo, const QString &custName, const QString &quoNo,
                        const QString &projectName);

// The value of se_apply_t: 2 rebuilds an existing item file; 0 counts as 1.
struct EstimatePrepareOptions
{
    int applyType = 1;
    QDate today;
    // Asked about each rebuilt file written beside the old one before it replaces it; a
    // failure leaves both old files as they were. Null: nothing more is asked.
    std::function<base::Status(const QString &stagedPath)> checkStaged;
};

// Makes the estimate folder, rebuilds the item file (unless applyType is 1 and it exists) and
// always the header file from the templates' layouts, each written whole beside the old file,
// read back, then renamed over it (both files only once both are written); adds the new header
// row from the settings row when there is none and writes the quotation's header fields. The
// two paths; on failure neither file has changed and the message names the file.
[[nodiscard]] base::Result<EstimateFiles> prepareEstimate(db::DataSession &s, const EstimateFolders &folders,
                                                          const EstimateQuotation &q,
                                                          const EstimatePrepareOptions &options);

// se_apply_t of the settings table of the lookup data folder (0 read as 1).
int estimateApplyType(db::DataSession &s);

// What an estimate save changed on the quotation.
struct EstimateSaved
{
    bool nameChanged = false;
    QString projectName;
    qint64 amount = 0;
    bool amountEditable = true;   // the amount box's state afterwards
};
// Stores the project name and site address when they differ (trimmed) from the quotation's,
// the amount when it differs, and amt_input 0.
[[nodiscard]] base::Result<EstimateSaved> storeEstimateSave(db::DataSession &s, const QString &quoId,
                                                            const QString &projectName, const QString &siteAddress,
                                                            const estimating::Decimal &amount);

// The estimate runner: item file, product table, PDF path.
using EstimateRunner =
    std::function<base::Status(const QString &items, const QString &products, const QString &pdf)>;

// Edits the estimate: images published, the ApplyType check of the settings row, the files
// prepared, the layout values set, the default PDF path made, run (waited for), images
// withdrawn. A failure before run leaves the editor unstarted.
[[nodiscard]] base::Status editEstimate(db::DataSession &s, const EstimateFolders &folders, const EstimateQuotation &q,
                                        const QDate &today, const EstimateRunner &run, report::Globals &globals);

// Previews the estimate: "報價檔遺失." when a file is missing; else the images published, the
// header opened as WorkBase and the item file as WorkBom (shared, read-only), show run, both
// closed and the images withdrawn. Nothing is written.
[[nodiscard]] base::Status previewEstimate(db::DataSession &s, const QString &bomDir, const EstimateQuotation &q,
                                           const std::function<base::Status(db::DataSession &)> &show,
                                           report::Globals &globals);

} // namespace sales

namespace sales {

// Shows the estimate of the tables WorkBase and WorkBom open in the session with the layout
// named in the header's reportform; folder is the estimating layouts' folder name ("SE\").
using EstimatePreviewer = std::function<base::Status(db::DataSession &s, const QString &folder)>;
// The previewer the quotation screen uses (set by the program at start); until one is set the
// preview says that it is not available yet.
void setEstimatePreviewer(EstimatePreviewer previewer);
const EstimatePreviewer &estimatePreviewer();

} // namespace sales
