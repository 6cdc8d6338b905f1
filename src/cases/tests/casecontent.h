#pragma once

#include "cases/casecursors.h"
#include "cases/casefile.h"
#include "db/copy.h"
#include "db/session.h"
#include "db/table.h"

#include <QDir>
#include <QList>

namespace casesTest {

// The test content of a case file: the test types of its items and whether T_RX and T_HI hold
// a row.
struct CaseContent
{
    QList<int> itemTypes;
    bool lowVoltageRow = false;
    bool thermalRow = false;
};

// Writes the case file dbz from working cursors holding that content; memberFolder is a scratch
// folder of the test.
inline base::Status writeCaseContent(const QString &dbz, const CaseContent &c, const QString &memberFolder)
{
    db::DataSession s;
    QString err;
    if (!cases::newcursor(s, cases::CursorWidths{}, &err))
        return base::fail(err);
    int n = 0;
    for (int type : c.itemTypes) {
        const QString id = QStringLiteral("_E%1").arg(++n, 8, 10, QLatin1Char('0'));
        if (!s.table("T_MAIN")->appendValues({{"eq_id", db::Value(id)}, {"t_type", db::Value(type)}}))
            return base::fail(s.table("T_MAIN")->lastError());
    }
    if (c.lowVoltageRow && !s.table("T_RX")->appendValues({{"eq_id", db::Value(QStringLiteral("_E00000099"))}}))
        return base::fail(s.table("T_RX")->lastError());
    if (c.thermalRow && !s.table("T_HI")->appendValues({{"eq_id", db::Value(QStringLiteral("_E00000098"))}}))
        return base::fail(s.table("T_HI")->lastError());
    QDir(memberFolder).removeRecursively();
    QDir().mkpath(memberFolder);
    for (const char *name : {"T_MAIN", "T_RX", "T_HI", "ONELINE", "RESULT"})
        if (!db::copyToFile(*s.table(QLatin1String(name)), QDir(memberFolder).filePath(QLatin1String(name) + QStringLiteral(".DBF")), &err))
            return base::fail(err);
    return cases::writeCaseArchive(memberFolder, dbz, false);
}

} // namespace casesTest
