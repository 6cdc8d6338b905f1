#pragma once

#include "base/result.h"
#include "estimating/printrows.h"

#include <QString>

#include <functional>

namespace db {
class DataSession;
}
namespace report {
class Globals;
struct RenderOptions;
}

namespace estimating {

// The quotations' report object: builds WorkPrint from the estimate open in session under the
// header and item names given at creation, with the stored header settings, and shows the
// header's layout over it. Windowless; the preview goes through the installed previewer.
class SeReport
{
public:
    // header and items empty: "WorkBase" and "WorkBom". reportFolder is accepted and not used.
    // The layout path is the header's ReportForm, trimmed, taken now.
    SeReport(db::DataSession &session, const QString &header = QString(), const QString &items = QString(),
             const QString &reportFolder = QString());

    QString reportform;
    QString alias_workbase = QStringLiteral("WorkBase");
    QString alias_workbom = QStringLiteral("WorkBom");
    bool needreset = true;
    int realpages = 0;
    int qty_len = 0, qty_dec = 0, price_len = 0, price_dec = 0, amount_len = 0, amount_dec = 0;
    int p_tot_loc = 0, p_sum_loc = 0, p_nosprow = 0, p_sum_loc2 = 0, p_nosprow2 = 0, p_level = 0;

    // Builds when needed and, for "PREVIEW", shows the layout over WorkPrint; other work codes
    // only build. A missing layout shows "找不到報表格式檔【path】" and does nothing else. The
    // estimating values, the report variables and the selected table are as before afterwards.
    // Failures are shown and returned.
    base::Status PrintTo(const QString &work);
    // The build alone: "未設定報表檔!" or "找不到報表檔【path】!" (shown and returned) without a
    // layout; nothing while needreset is false.
    base::Status dataprepare();

    int pageRows() const { return m_pageRows; }

    // Shows a layout over the session's selected cursor with these run options. The program's
    // screens install the preview window; none installed: nothing is shown.
    using Previewer = std::function<base::Status(const QString &layoutPath, db::DataSession &session,
                                                 const report::RenderOptions &run)>;
    static Previewer setPreviewer(Previewer previewer);

private:
    base::Status fail(const QString &message);
    void readSettings();

    db::DataSession &m_session;
    int m_pageRows = 0;
};

// The data folder used for the employee table (the application's TablesDir when empty).
QString printTablesDir();

} // namespace estimating
