/*
 * Finds or creates the user's settings table, reads the recalculation pass budget from it and runs
 * the estimate's recalculation with that budget. The table has to be open under the alias "se", as
 * openSettings leaves it, before the budget or the recalculation is asked for, since those
 * functions look it up and do not open it.
 */
#include "estimating/settings.h"

#include "db/session.h"
#include "db/table.h"
#include "estimating/estimate.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace estimating {

QString settingsFileName()
{
    return QStringLiteral("se.sys");
}

base::Result<db::Table *> openSettings(db::DataSession &session, const QString &userDir, const QString &programDir)
{
    const QString path = findPathIgnoringCase(QDir(userDir).filePath(settingsFileName()));
    if (!QFileInfo::exists(path)) {
        const QString shipped = findPathIgnoringCase(QDir(programDir).filePath(settingsFileName()));
        if (!QFileInfo::exists(shipped))
            return base::fail(QStringLiteral("找不到估價系統設定檔 %1").arg(QDir::toNativeSeparators(shipped)));
        if (!QDir().mkpath(userDir))
            return base::fail(QStringLiteral("無法建立資料夾 %1").arg(QDir::toNativeSeparators(userDir)));
        const QString partial = path + QStringLiteral(".part");
        // QFile::copy refuses an existing target, so a leftover from an interrupted copy has to go
        // first.
        QFile::remove(partial);
        // The final name appears only by the rename, so a copy that breaks off is not taken for
        // the user's settings next time.
        if (!QFile::copy(shipped, partial) || !QFile::rename(partial, path)) {
            QFile::remove(partial);
            return base::fail(QStringLiteral("無法建立估價系統設定檔 %1").arg(QDir::toNativeSeparators(path)));
        }
    }
    QString err;
    db::Table *t = session.open(path, QStringLiteral("se"), &err);
    if (!t)
        return base::fail(QStringLiteral("無法開啟估價系統設定檔 %1: %2").arg(QDir::toNativeSeparators(path), err));
    if (!t->goTop())
        return base::fail(QStringLiteral("估價系統設定檔沒有資料: %1").arg(QDir::toNativeSeparators(path)));
    return t;
}

base::Result<int> settingsPassBudget(db::DataSession &session)
{
    db::Table *se = session.table(QStringLiteral("se"));
    if (!se)
        return base::fail(QStringLiteral("估價系統設定檔未開啟"));
    db::RecordGuard keep(se);
    // The current row is used; the cursor goes to the top only when it stands past the end.
    if (se->eof() && !se->goTop())
        return base::fail(QStringLiteral("估價系統設定檔沒有資料"));
    const int sumType = int(se->value(QStringLiteral("sum_type")).toDouble());
    const int sumCount = int(se->value(QStringLiteral("sum_count")).toDouble());
    // For example, sum_type 3 with sum_count 5 gives 5 passes, while sum_type 1 gives 99 whatever
    // the count.
    return passBudget(sumType, sumCount);
}

base::Result<RecalcResult> recalculateEstimate(db::DataSession &session)
{
    base::Result<int> budget = settingsPassBudget(session);
    if (!budget.ok())
        return budget.failure();
    base::Result<Estimate> e = Estimate::open(session);
    if (!e.ok())
        return e.failure();
    return recalculate(e.value(), budget.value());
}

} // namespace estimating
