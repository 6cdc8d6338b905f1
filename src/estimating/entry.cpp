/*
 * Runs the estimate editor through an installed host and keeps the program-wide values it depends
 * on in step. se() fills the running entry and the frame globals, copies them to the report
 * globals, blocks in the modal editor and then withdraws what belonged to that run. The entry
 * values and the host pointer are single static instances, so one entry is described at a time.
 */
#include "estimating/entry.h"

#include "common/images.h"
#include "db/session.h"
#include "frame/globals.h"
#include "report/renderer.h"

#include <QFileInfo>

#include <memory>

namespace estimating {

namespace {

EntryValues &running()
{
    static EntryValues v;
    return v;
}

EditorHost *&host()
{
    static EditorHost *h = nullptr;
    return h;
}

} // namespace

const EntryValues &entryValues()
{
    return running();
}

void setEditorHost(EditorHost *h)
{
    host() = h;
}

EditorHost *editorHost()
{
    return host();
}

void publishEstimatingValues(report::Globals &globals)
{
    const frame::Globals &g = frame::globals();
    globals.set(QStringLiteral("base_id"), db::Value(g.base_id));
    globals.set(QStringLiteral("fm_left"), db::Value(g.fm_left));
    globals.set(QStringLiteral("fm_right"), db::Value(g.fm_right));
    globals.set(QStringLiteral("sym_split"), db::Value(g.sym_split));
    globals.set(QStringLiteral("sym_middle"), db::Value(g.sym_middle));
    globals.set(QStringLiteral("version_date"), db::Value(g.version_date));
    globals.set(QStringLiteral("workbom"), db::Value(g.workbom));
    // An empty id is removed rather than stored as an empty value, so the second call from se()
    // withdraws the name from the layouts.
    if (g.g_prj_id.isEmpty())
        globals.remove(QStringLiteral("g_prj_id"));
    else
        globals.set(QStringLiteral("g_prj_id"), db::Value(g.g_prj_id));
    QList<db::Value> captions;
    for (const QString &c : g.arr_dis_type)
        captions.append(db::Value(c));
    globals.setArray(QStringLiteral("arr_dis_type"), captions);
}

base::Status se(const QString &bomfile, const QString &reffile, QuotationForm *qmainform, const QString &pdfile,
                db::DataSession *workArea)
{
    EditorHost *h = host();
    if (!h)
        return base::fail(QStringLiteral("估價編輯畫面無法開啟"));
    // Created before anything runs and released on return, so the guard spans the whole editor
    // session.
    std::unique_ptr<db::SelectGuard> keepWorkArea;
    if (workArea)
        keepWorkArea = std::make_unique<db::SelectGuard>(*workArea);

    frame::Globals &g = frame::globals();
    frame::setEstimatingValues(g);
    g.workbom = bomfile;
    running() = EntryValues{bomfile, reffile, qmainform, pdfile};
    h->setLockButtonVisible(true);
    g.g_prj_id = QFileInfo(bomfile).completeBaseName().toUpper();
    // Must follow the assignments above, because it copies the current globals; the editor's
    // layouts would otherwise miss this run's file and id.
    publishEstimatingValues(common::programGlobals());

    (void)h->runEditor(qmainform);

    g.g_prj_id.clear();
    publishEstimatingValues(common::programGlobals());
    // The host is fetched again because it may have been replaced or removed while the editor ran.
    if (EditorHost *after = host())
        after->setLockButtonVisible(false);
    running() = EntryValues{};
    return base::ok();
}

} // namespace estimating
