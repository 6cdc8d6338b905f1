#pragma once

// The data folder of the case benchmarks: the template tables and the settings row in a
// temporary folder, the case folders below it, the case working cursors and the customer and
// case tables open in a session.
#include "cases/casecursors.h"
#include "cases/casefile.h"
#include "cases/datatable.h"
#include "catalog/catalog.h"
#include "catalog/templatewriter.h"
#include "common/recordid.h"
#include "db/session.h"
#include "db/table.h"
#include "frame/globals.h"
#include "setup/updsystem.h"

#include <QDir>
#include <QTemporaryDir>

namespace benchcase {

// Fills folders, opens customer and projects of the new data folder in s; false when a part fails.
inline bool makeCaseFolder(const QTemporaryDir &tmp, db::DataSession &s, cases::CaseFileFolders &folders,
                           db::Table *&customer, db::Table *&projects)
{
    folders.tablesDir = QDir(tmp.path()).filePath(QStringLiteral("data")) + QLatin1Char('/');
    folders.tempDir = QDir(tmp.path()).filePath(QStringLiteral("temp")) + QLatin1Char('/');
    QDir().mkpath(folders.tempDir);
    common::setRecordIdFolder(folders.tablesDir);
    QString err;
    const bool made = !catalog::writeTemplateTables(catalog::Catalog::instance(), folders.tablesDir, &err).isEmpty()
                      && setup::updsystem(folders.tablesDir, QString(), &err)
                      && cases::newcursor(s, cases::CursorWidths{2, 2}, &err);
    customer = cases::openDataTable(s, folders.tablesDir, QStringLiteral("customer"));
    projects = cases::openDataTable(s, folders.tablesDir, QStringLiteral("projects"));
    return made && customer && projects;
}

// makeCaseFolder with the program's folders set to it, the customer cust with its case prj, and
// the one-line tree's root with one panel "MP" (its id into panel); false when a part fails.
inline bool makeOnePanelCase(const QTemporaryDir &tmp, db::DataSession &s, cases::CaseFileFolders &folders,
                             const QString &cust, const QString &prj, QString &panel)
{
    db::Table *customer = nullptr;
    db::Table *projects = nullptr;
    if (!makeCaseFolder(tmp, s, folders, customer, projects))
        return false;
    frame::properties().TablesDir = folders.tablesDir;
    frame::properties().TempDir = folders.tempDir;
    db::Table *ol = s.table(QStringLiteral("ONELINE"));
    const QString root = QString::fromLatin1(common::kRootId);
    panel = common::newId();
    return customer->appendValues({{QStringLiteral("cust_id"), cust}, {QStringLiteral("customer"), QStringLiteral("測試客戶")}})
           && projects->appendValues({{QStringLiteral("prj_id"), prj}, {QStringLiteral("cust_id"), cust},
                                      {QStringLiteral("temp"), 25}, {QStringLiteral("temp_old"), 25}})
           && ol->appendValues({{QStringLiteral("id"), root}, {QStringLiteral("name"), QStringLiteral("TPC")},
                                {QStringLiteral("ph_wire"), QStringLiteral("3f3w")}, {QStringLiteral("voltage"), 11400}})
           && ol->appendValues({{QStringLiteral("id"), panel}, {QStringLiteral("id_priv"), root}, {QStringLiteral("id_type"), 2},
                                {QStringLiteral("ckt_no"), 1}, {QStringLiteral("name"), QStringLiteral("MP")}});
}

} // namespace benchcase
