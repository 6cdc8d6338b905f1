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

} // namespace benchcase
