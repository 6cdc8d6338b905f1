/*
 * Turns the open estimate into printable rows and hands them with the layout to an installable
 * preview function. PrintTo puts the header's values into the program-wide report variables, lets
 * dataprepare build WorkPrint when needreset asks for it, then selects WorkPrint and previews.
 * dataprepare depends on its order: layout widths shape the work table, a measuring run gives the
 * rows per page, and only then are the rows paged. The estimating values changed for the print are
 * shared by the program, so a scope object puts them back on every return path.
 */
#include "estimating/sereport.h"

#include "common/images.h"
#include "common/messages.h"
#include "common/statusline.h"
#include "db/session.h"
#include "db/table.h"
#include "estimating/entry.h"
#include "estimating/estimate.h"
#include "estimating/estimateprint.h"
#include "frame/globals.h"
#include "report/renderer.h"

#include <QFileInfo>

namespace estimating {

namespace {

SeReport::Previewer &previewer()
{
    // Created on first use and empty until setPreviewer installs a function; PrintTo tests for
    // that before calling it.
    static SeReport::Previewer p;
    return p;
}

int intField(db::Table &t, const char *name)
{
    return int(t.value(QLatin1String(name)).toDouble());
}

// The program-wide estimating values as the report object's call has them; the previous values
// come back at the end.
class EstimatingValuesScope
{
public:
    EstimatingValuesScope() : m_saved(frame::globals())
    {
        frame::Globals &g = frame::globals();
        frame::setEstimatingValues(g);
        g.workbom.clear();
        publishEstimatingValues(common::programGlobals());
    }
    ~EstimatingValuesScope()
    {
        // The saved values go back before publishing, the same order as in the constructor, so
        // what is published belongs to the restored state.
        frame::globals() = m_saved;
        publishEstimatingValues(common::programGlobals());
    }
    // A copy would write the saved values back a second time.
    EstimatingValuesScope(const EstimatingValuesScope &) = delete;
    EstimatingValuesScope &operator=(const EstimatingValuesScope &) = delete;

private:
    frame::Globals m_saved;
};

} // namespace

QString printTablesDir()
{
    return frame::properties().TablesDir;
}

// Hands back the function installed before, so a caller can replace the previewer for a while and
// then reinstall the old one.
SeReport::Previewer SeReport::setPreviewer(Previewer p)
{
    Previewer old = std::move(previewer());
    previewer() = std::move(p);
    return old;
}

SeReport::SeReport(db::DataSession &session, const QString &header, const QString &items, const QString &reportFolder)
    : m_session(session)
{
    (void)reportFolder;
    if (!header.isEmpty())
        alias_workbase = header;
    if (!items.isEmpty())
        alias_workbom = items;
    // Without a header table or a header row reportform stays empty, and both PrintTo and
    // dataprepare then refuse to run.
    if (db::Table *h = m_session.table(alias_workbase); h && h->goTop())
        reportform = h->value(QStringLiteral("reportform")).toString().trimmed();
}

base::Status SeReport::fail(const QString &message)
{
    common::Alert(message);
    return base::fail(message);
}

void SeReport::readSettings()
{
    db::Table *bom = m_session.table(alias_workbom);
    db::Table *h = m_session.table(alias_workbase);
    if (bom) {
        const db::Structure &s = bom->structure();
        // A field missing from the item table yields width 0 and decimals 0.
        auto shape = [&](const char *n, int &len, int &dec) {
            const int i = s.indexOf(QLatin1String(n));
            len = i >= 0 ? s.field(i).width : 0;
            dec = i >= 0 ? s.field(i).decimals : 0;
        };
        shape("qty", qty_len, qty_dec);
        shape("price", price_len, price_dec);
        shape("amount", amount_len, amount_dec);
    }
    // With no header row the earlier settings stay as they are.
    if (h && h->goTop()) {
        p_tot_loc = p_sum_loc = intField(*h, "p_sum_loc");
        p_nosprow = intField(*h, "p_nosprow");
        p_sum_loc2 = intField(*h, "p_sum_loc2");
        p_nosprow2 = intField(*h, "p_nosprow2");
        p_level = intField(*h, "p_level");
    }
}

base::Status SeReport::PrintTo(const QString &work)
{
    if (reportform.isEmpty() || !QFileInfo::exists(reportform))
        return fail(QStringLiteral("找不到報表格式檔【%1】").arg(reportform));
    db::Table *h = m_session.table(alias_workbase);
    db::Table *bom = m_session.table(alias_workbom);
    if (!h || !bom)
        return fail(QStringLiteral("報價檔遺失."));
    // The three scope objects end in reverse order: vars first, then the estimating values, then
    // the selected table.
    db::SelectGuard keepSelected(m_session);
    EstimatingValuesScope estimating;
    report::Globals &globals = common::programGlobals();
    ReportVariables vars(globals);
    h->goTop();
    vars.set(QStringLiteral("p_date"), h->value(QStringLiteral("p_date")));
    for (const char *n : {"p_checker", "p_no", "p_maker"})
        vars.set(QLatin1String(n), db::Value(h->value(QLatin1String(n)).toString()));
    vars.set(QStringLiteral("p_b_page"), db::Value(intField(*h, "p_b_page")));
    vars.set(QStringLiteral("p_pages"), db::Value(intField(*h, "p_pages")));
    // The customer of the quotation as the header keeps it.
    const std::pair<const char *, const char *> customer[] = {
        {"p_attn", "cust_ctk"}, {"p_attn_tel", "cust_tel"}, {"p_attn_fax", "cust_fax"}, {"p_cust_addr", "cust_addr"}};
    // A header without one of these fields gives an empty text, and the variable is set either
    // way, so a layout can refer to it.
    for (const auto &[var, field] : customer)
        vars.set(QLatin1String(var), db::Value(h->fieldIndex(QLatin1String(field)) >= 0
                                                   ? h->value(QLatin1String(field)).toString().trimmed()
                                                   : QString()));
    readSettings();
    base::Result<QString> mobile = get_maker_mobile(printTablesDir(), h->value(QStringLiteral("p_maker")).toString());
    if (!mobile.ok())
        return fail(mobile.error());
    vars.set(QStringLiteral("p_maker_mobile"), db::Value(mobile.value()));
    vars.set(QStringLiteral("p_dec"), db::Value(hasFractionalPrice(*bom)));
    setFormatVariables(vars, *bom);

    // dataprepare has already shown its message; sending the status through fail would alert
    // twice.
    if (base::Status s = dataprepare(); !s.ok())
        return s;
    m_session.select(QStringLiteral("WorkPrint"));
    if (work.compare(QLatin1String("PREVIEW"), Qt::CaseInsensitive) == 0 && previewer()) {
        report::RenderOptions run;
        run.globals = &globals;
        if (base::Status s = previewer()(reportform, m_session, run); !s.ok())
            return fail(s.error());
    }
    return base::ok();
}

base::Status SeReport::dataprepare()
{
    if (reportform.isEmpty())
        return fail(QStringLiteral("未設定報表檔!"));
    if (!QFileInfo::exists(reportform))
        return fail(QStringLiteral("找不到報表檔【%1】!").arg(reportform));
    if (!needreset)
        return base::ok();
    db::Table *bom = m_session.table(alias_workbom);
    db::Table *h = m_session.table(alias_workbase);
    if (!h || !bom)
        return fail(QStringLiteral("報價檔遺失."));
    readSettings();
    common::showStatus(QStringLiteral("整理中..."));
    // Its destructor clears the status text on success and on each early return below.
    struct ClearStatus
    {
        ~ClearStatus() { common::showStatus(QString()); }
    } clearStatus;
    const LayoutWidths widths = layoutWidths(reportform);
    base::Result<db::Table *> wp = createWorkPrint(m_session, *bom, widths.desc, widths.remark);
    if (!wp.ok())
        return fail(wp.error());
    report::RenderOptions run;
    base::Result<int> rows = measurePageRows(m_session, *wp.value(), reportform, common::programGlobals(), run);
    if (!rows.ok())
        return fail(rows.error());
    m_pageRows = rows.value();
    bom->setFilter({});
    base::Result<Estimate> e = Estimate::open(m_session, alias_workbom, alias_workbase);
    if (!e.ok())
        return fail(e.error());
    PrintSettings s;
    s.level = p_level;
    s.sumLoc = p_sum_loc;
    s.noSpRow = p_nosprow;
    s.sumLoc2 = p_sum_loc2;
    s.noSpRow2 = p_nosprow2;
    // Back to the header row before add_tax is read, since the header was handed to other code in
    // between.
    h->goTop();
    s.addTax = intField(*h, "add_tax") != 0;
    s.rows = m_pageRows;
    base::Result<int> pages = buildPrintRows(e.value(), *wp.value(), s, PrintPolicy::reportObject());
    if (!pages.ok())
        return fail(pages.error());
    if (pages.value() != realpages) {
        realpages = pages.value();
        report::Globals &g = common::programGlobals();
        // The last page number counts from the first one: with p_b_page 3 and 5 pages it is 3 + 5
        // - 1 = 7.
        if (g.contains(QStringLiteral("p_pages")))
            g.set(QStringLiteral("p_pages"), db::Value(intField(*h, "p_b_page") + realpages - 1));
    }
    // Reached only after a complete build, so a failure above leaves the flag set and the next
    // call builds again.
    needreset = false;
    return base::ok();
}

} // namespace estimating
