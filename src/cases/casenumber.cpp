#include "cases/casenumber.h"

#include "cases/projectrecord.h"
#include "cases/records.h"
#include "db/dbffile.h"
#include "db/table.h"

#include <QThread>

namespace cases {

namespace {

constexpr int kLockTries = 40;      // attempts at the table lock
constexpr int kLockPauseMs = 25;    // pause between attempts

db::DbfFile *dbfOf(db::Table &t)
{
    return dynamic_cast<db::DbfFile *>(&t.store());
}

void setError(QString *err, const QString &text)
{
    if (err)
        *err = text;
}

} // namespace

CaseNumberLock::CaseNumberLock(db::Table &projects) : m_projects(projects)
{
    db::DbfFile *file = dbfOf(projects);
    if (!file || !file->isShared() || file->isTableLocked()) {
        m_held = true;
        return;
    }
    for (int i = 0; i < kLockTries; ++i) {
        if (file->lockTable()) {
            m_held = m_locked = true;
            return;
        }
        QThread::msleep(kLockPauseMs);
    }
}

CaseNumberLock::~CaseNumberLock()
{
    if (m_locked)
        if (db::DbfFile *file = dbfOf(m_projects))
            file->unlockTable();
}

bool caseNumberInUse(db::Table &projects, const QString &prjNo)
{
    const QString wanted = prjNo.trimmed();
    bool used = false;
    forEachStoredRecord(projects, [&](const QByteArray &raw) {
        const QString no = storedValue(projects, raw, QStringLiteral("prj_no")).toString();
        used = QStringView(no).trimmed() == wanted;
        return !used;
    });
    return used;
}

QString takeCaseNumber(db::Table &projects, const QDate &day,
                       const std::function<bool(const QString &prjNo, QString *err)> &store, QString *err)
{
    CaseNumberLock lock(projects);
    if (!lock.held()) {
        setError(err, QStringLiteral("案件資料表正由其他使用者鎖定, 無法取得案件編號"));
        return QString();
    }
    const QString prefix = caseNumberPrefix(day);
    QString number = nextCaseNumber(projects, day);
    qint64 serial = caseSerial(number, prefix);
    while (caseNumberInUse(projects, number)) {
        ++serial;
        number = prefix + QStringLiteral("%1").arg(serial, 4, 10, QLatin1Char('0'));
    }
    if (!store(number, err))
        return QString();
    return number;
}

} // namespace cases
