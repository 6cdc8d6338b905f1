#include "cases/casenumber.h"

#include "cases/projectrecord.h"
#include "cases/records.h"
#include "db/dbffile.h"
#include "db/lockscheme.h"
#include "db/table.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QThread>
#include <QTimer>

#include <fcntl.h>
#include <unistd.h>

namespace cases {

namespace {

// The turn byte: past the lock bytes of both lock conventions of a table.
constexpr qint64 kTurnByte = 0x80000010;

db::DbfFile *dbfOf(db::Table &t)
{
    return dynamic_cast<db::DbfFile *>(&t.store());
}

} // namespace

namespace {

// Waits ms without taking the user's input while the windows keep painting; without an
// application object (a helper process), a plain sleep.
void pauseKeepingWindowsPainted(int ms)
{
    if (!QCoreApplication::instance() || QThread::currentThread() != QCoreApplication::instance()->thread()) {
        QThread::msleep(ulong(ms));
        return;
    }
    QEventLoop pause;
    QTimer::singleShot(ms, &pause, &QEventLoop::quit);
    pause.exec(QEventLoop::ExcludeUserInputEvents);
}

} // namespace

CaseNumberLock::CaseNumberLock(db::Table &projects, const NumberLockWait &wait) : m_projects(projects)
{
    db::DbfFile *file = dbfOf(projects);
    if (!file || !file->isShared() || file->isTableLocked()) {
        m_held = true;
        return;
    }
    // A handle of its own for the turn; without one (a read-only file) the table lock is tried as is.
    const int turn = ::open(QFile::encodeName(file->path()).constData(), O_RDWR | O_CLOEXEC);
    bool myTurn = false;
    for (int i = 0; i < qMax(1, wait.attempts); ++i) {
        if (turn >= 0 && !myTurn)
            myTurn = db::tryLockRange(turn, kTurnByte, 1, db::LockKind::Write);
        if ((myTurn || turn < 0) && file->lockTable()) {
            m_held = m_locked = true;
            break;
        }
        if (i + 1 < wait.attempts)
            pauseKeepingWindowsPainted(qMax(0, wait.pauseMs));
    }
    if (turn >= 0) {
        if (myTurn)
            db::unlockRange(turn, kTurnByte, 1);
        ::close(turn);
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

base::Result<QString> takeCaseNumber(db::Table &projects, const QDate &day,
                                     const std::function<base::Status(const QString &prjNo)> &store,
                                     const NumberLockWait &wait)
{
    CaseNumberLock lock(projects, wait);
    if (!lock.held())
        return base::fail(QStringLiteral("案件資料表正由其他使用者鎖定, 無法取得案件編號"));
    const QString prefix = caseNumberPrefix(day);
    QString number = nextCaseNumber(projects, day);
    qint64 serial = caseSerial(number, prefix);
    while (caseNumberInUse(projects, number)) {
        ++serial;
        number = prefix + QStringLiteral("%1").arg(serial, 4, 10, QLatin1Char('0'));
    }
    if (const base::Status stored = store(number); !stored.ok())
        return stored.failure();
    return number;
}

} // namespace cases
