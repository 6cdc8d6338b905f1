#pragma once

#include "base/result.h"
#include "estimating/decimal.h"

#include <QString>

namespace db {
class DataSession;
}
namespace report {
class Globals;
}

namespace estimating {

// The quotation screen that starts the estimate editor, as the estimating module sees it:
// every save of the estimate hands back the project name, site and total.
class QuotationForm
{
public:
    virtual ~QuotationForm() = default;
    virtual void se_upd_data(const QString &projectName, const QString &projectSite, const Decimal &amount) = 0;
    virtual QString cust_id() const = 0;
};

// The four values of the running entry, visible to the screens it opens; empty (and a null
// form) while none runs.
struct EntryValues
{
    QString bomfile;   // full path of the item file
    QString reffile;   // full path of the product table
    QuotationForm *qmainform = nullptr;
    QString pdfile;    // the PDF file the estimate print dialog writes
};
const EntryValues &entryValues();

// What the entry needs of the screens: the main toolbar's lock button and the modal estimate
// editor. The screens' library installs one; tests install stubs.
class EditorHost
{
public:
    virtual ~EditorHost() = default;
    // Shows or hides the lock button; nothing when no main toolbar exists.
    virtual void setLockButtonVisible(bool visible) = 0;
    // Runs the estimate editor modally for the running entry; returns its result text.
    virtual QString runEditor(QuotationForm *qmainform) = 0;
};
// The host the entry uses (not owned; null: none).
void setEditorHost(EditorHost *host);
EditorHost *editorHost();

// Puts the estimating values of the program (root id, formula brackets, separators, version
// date, workbom, g_prj_id while set, the captions arr_dis_type) where layouts read them.
void publishEstimatingValues(report::Globals &globals);

// Runs the estimate editor on an estimate: sets the program-wide estimating values (workbom =
// bomfile, g_prj_id = the file's upper-case stem), shows the lock button, runs the editor
// modally, then removes g_prj_id, hides the lock button and gives workArea (when given) its
// selected table back. Fails without running anything when no host is installed.
[[nodiscard]] base::Status se(const QString &bomfile, const QString &reffile, QuotationForm *qmainform,
                              const QString &pdfile, db::DataSession *workArea = nullptr);

} // namespace estimating
