/*
 * Runs the calculation rules on the working tables of a case document and notes that the case has
 * changed. Each call gets a new ValueRules over the document's session from rules(), which first
 * sees to the correction table. The calc_ methods pass their status through marked(), while the
 * two get_ methods return a number and leave the change mark alone.
 */
#include "editor/casedocument.h"

#include "cases/datatable.h"
#include "db/session.h"
#include "db/table.h"

namespace editor {

ValueRules CaseDocument::rules()
{
    // The flag is set before the attempt, so a table that cannot be opened is tried once and not
    // on every calculation.
    if (!m_adjTried && !m_session.table(QStringLiteral("tb_adj")) && !m_folders.tablesDir.isEmpty()) {
        // Without a correction table every factor is 0, as the look-up of the layouts gives.
        m_adjTried = true;
        db::SelectGuard keepSelected(m_session);
        db::OpenOptions options;
        options.readOnly = true;
        (void)cases::openDataTable(m_session, m_folders.tablesDir, QStringLiteral("tb_adj"), QString(), options);
    }
    return ValueRules(m_session);
}

namespace {

// The calculation has already run when its status arrives here, so the mark follows it, and a
// failed status sets the mark too.
base::Status marked(CaseDocument &doc, base::Status done)
{
    doc.markChanged();
    return done;
}

} // namespace

base::Status CaseDocument::calc_bk_temp_adj()
{
    return marked(*this, rules().calc_bk_temp_adj());
}

base::Status CaseDocument::calc_bk_n(const QString &phases)
{
    return marked(*this, rules().calc_bk_n(phases));
}

base::Status CaseDocument::calc_bk_pf(const QString &configs)
{
    return marked(*this, rules().calc_bk_pf(configs));
}

base::Status CaseDocument::calc_bk_n_x(const QString &phases, Scatter &scatter)
{
    return marked(*this, rules().calc_bk_n_x(phases, scatter));
}

base::Status CaseDocument::calc_tr_temp_adj()
{
    return marked(*this, rules().calc_tr_temp_adj());
}

base::Status CaseDocument::calc_tr_n(const QString &phases)
{
    return marked(*this, rules().calc_tr_n(phases));
}

base::Status CaseDocument::calc_tr_n_x(const QString &phases, Scatter &scatter)
{
    return marked(*this, rules().calc_tr_n_x(phases, scatter));
}

base::Status CaseDocument::calc_pf_n(const QString &connections)
{
    return marked(*this, rules().calc_pf_n(connections));
}

double CaseDocument::get_bk_ua(QChar phase)
{
    return rules().get_bk_ua(phase);
}

double CaseDocument::get_tr_ua(QChar phase)
{
    // The type comes from the row T_MAIN stands on; without a current row it is 0.
    const db::Table *main = m_session.table(QStringLiteral("T_MAIN"));
    const int type = main && !main->eof() ? int(main->value(QStringLiteral("t_type")).toDouble()) : 0;
    return rules().get_tr_ua(phase, type);
}

} // namespace editor
