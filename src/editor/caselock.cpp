/*
 * Holds a case for one editor by locking a single byte of a file beside the case file, until
 * release() or destruction.
 */
#include "editor/caselock.h"

#include "db/lockscheme.h"

#include <QFile>
#include <QFileInfo>

namespace editor {

namespace {

// take() and release() must use the same offset, or the lock would not be undone.
constexpr qint64 kLockByte = 0x7FFFFFF0;

} // namespace

CaseLock::CaseLock() = default;

CaseLock::~CaseLock()
{
    release();
}

QString CaseLock::lockPath(const QString &dbz)
{
    const QFileInfo fi(dbz);
    return fi.absolutePath() + QLatin1Char('/') + fi.completeBaseName().toUpper() + QStringLiteral(".LCK");
}

// True means held, false that another holder has it; failure means the lock file could not be
// opened. Any earlier lock is dropped first.
base::Result<bool> CaseLock::take(const QString &dbz)
{
    release();
    auto file = std::make_unique<QFile>(lockPath(dbz));
    if (!file->open(QIODevice::ReadWrite))
        return base::fail(QStringLiteral("無法建立案件鎖定檔: ") + file->fileName());
    if (!db::tryLockRange(file->handle(), kLockByte, 1, db::LockKind::Write))
        return false;
    m_file = std::move(file);
    m_held = true;
    return true;
}

void CaseLock::release()
{
    if (m_file && m_held)
        db::unlockRange(m_file->handle(), kLockByte, 1);
    m_file.reset();
    m_held = false;
}

} // namespace editor
