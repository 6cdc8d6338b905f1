#pragma once

#include "base/result.h"
#include "common/messages.h"
#include "db/session.h"
#include "db/storedtext.h"

#include <QString>

namespace sales {

// Runs run with the company table of the data folder open read-only in s under the alias
// tb_co (as the printouts' layouts read it), closing it afterwards when it was not open
// before. Fails, without running, when the table cannot be opened.
template <class F>
[[nodiscard]] base::Status withCompanyTable(db::DataSession &s, const QString &dataFolder, F run)
{
    db::OpenOptions ro;
    ro.readOnly = true;
    const QString alias = QStringLiteral("tb_co");
    const bool own = !s.table(alias);
    QString err;
    if (own && !s.open(db::withTrailingSeparator(dataFolder) + QStringLiteral("tb_co.dbf"), alias, &err, ro))
        return base::fail(QStringLiteral("無法開啟公司資料: ") + err);
    run();
    if (own)
        (void)s.close(alias);
    return base::ok();
}

// A screen's print command: "請先過濾出要列印的項目" while nothing is listed, else run (the
// print dialog) with the company table open; a failure to open it is shown.
template <class F>
void printWithCompanyTable(db::DataSession &s, const QString &dataFolder, bool listed, F run)
{
    if (!listed) {
        common::Alert(QStringLiteral("請先過濾出要列印的項目"));
        return;
    }
    if (const base::Status opened = withCompanyTable(s, dataFolder, run); !opened.ok())
        common::Alert(opened.error());
}

} // namespace sales
