#pragma once

#include "base/result.h"
#include "cases/casefile.h"
#include "editor/caselock.h"
#include "editor/valuerules.h"

#include <QString>
#include <QStringList>

namespace db { class DataSession; }

// The case editor's document: one case's tables and working cursors in the editor's own data
// session, opened from and saved into its case file. The value rules and the page numbering
// are members that the test sheets and the page numbering fill; here they do nothing.
namespace editor {

// What opening found.
struct OpenedCase
{
    bool changed = false;    // opening changed the case (flags, temperatures, dates, re-hung rows)
    bool readOnly = false;   // another editor holds the case: nothing can be saved
    QStringList messages;    // to show once the screen stands
};

// The test types whose readings are corrected by the transformer rules.
bool usesTransformerRules(int tType);

class CaseDocument
{
public:
    CaseDocument(db::DataSession &session, cases::CaseFileFolders folders);
    virtual ~CaseDocument();
    CaseDocument(const CaseDocument &) = delete;
    CaseDocument &operator=(const CaseDocument &) = delete;

    // Opens the case of the case file dbz: the data-folder tables system, tb_co (read-only),
    // tb_dic, projects and customer (shared, unbuffered), the working cursors related to T_MAIN,
    // the case row and the customer row made current, the company's report images, the case
    // file loaded, the temperature and date changes of the case manager applied, rows without
    // a way to the root hung on it, and after a temperature change every item recomputed. An existing case file that cannot be read, a
    // missing table or a missing case row is a failure naming it, before anything is written.
    [[nodiscard]] base::Result<OpenedCase> open(const QString &dbz);
    // Writes the case file: the case row's temp_old and date flags settled, the pages numbered,
    // the case graded and written. A failure puts the case row's values back; a read-only case
    // is refused.
    [[nodiscard]] base::Status save();
    // Lets go of the case: the lock, the unpacking folder, the report images.
    void closeCase();

    db::DataSession &caseSession() const { return m_session; }
    const cases::CaseFileFolders &folders() const { return m_folders; }
    QString dbz;        // the case file, its name upper-cased
    QString cust_id;    // the first 10 characters of its stem
    QString prj_id;     // characters 11 to 20
    QString prj_no;     // the case number of the case row
    bool tempChanged = false;   // temp_old differed from temp at opening
    bool readOnly = false;

    // The case file's name as the editor keeps it: the folder as given, the name upper-cased.
    static QString upperFileName(const QString &path);

    // Page numbering of the case report (repageCase over the working cursors).
    [[nodiscard]] virtual base::Status repage();
    // The value rules of the current item (T_MAIN and its detail cursors on it), run by
    // ValueRules (valuerules.h) on the editor's session; each marks the editor changed. A
    // failed write is the failure.
    [[nodiscard]] virtual base::Status calc_bk_temp_adj();
    [[nodiscard]] virtual base::Status calc_bk_n(const QString &phases);
    [[nodiscard]] virtual base::Status calc_bk_pf(const QString &configs);
    [[nodiscard]] virtual base::Status calc_bk_n_x(const QString &phases, Scatter &scatter);
    [[nodiscard]] virtual base::Status calc_tr_temp_adj();
    [[nodiscard]] virtual base::Status calc_tr_n(const QString &phases);
    [[nodiscard]] virtual base::Status calc_tr_n_x(const QString &phases, Scatter &scatter);
    [[nodiscard]] virtual base::Status calc_pf_n(const QString &connections);
    double get_bk_ua(QChar phase);
    double get_tr_ua(QChar phase);
    // The rules on this document's session, with the data folder's correction table open.
    ValueRules rules();
    // Called after a value rule changed the current item.
    virtual void markChanged() {}

    // Every breaker and transformer-family item recomputed from its readings, item by item.
    [[nodiscard]] base::Status recomputeAll();

private:
    [[nodiscard]] base::Status openTables();
    [[nodiscard]] base::Result<bool> applyCaseChanges();

    db::DataSession &m_session;
    cases::CaseFileFolders m_folders;
    CaseLock m_lock;
    bool m_logos = false;
    bool m_adjTried = false;
};

// The message of a case held by another editor.
QString heldElsewhereText();
// The message of a save refused for that reason.
QString readOnlySaveText();

} // namespace editor
