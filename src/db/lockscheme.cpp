#ifndef _GNU_SOURCE
#define _GNU_SOURCE
#endif
#include "db/lockscheme.h"

#include <QElapsedTimer>
#include <QThread>

#include <cerrno>
#include <fcntl.h>

namespace db {

namespace {

class FoxLockScheme final : public LockScheme
{
public:
    static constexpr qint64 kHeader = 0x7FFFFFFE;
    qint64 headerByte() const override { return kHeader; }
    qint64 recordByte(int recno, int, int) const override { return kHeader - recno; }
    void tableRange(int headerLen, int recLen, qint64 *start, qint64 *len) const override
    {
        const qint64 n = ((qint64(1) << 31) - headerLen - 2) / (qint64(recLen) + 1);
        *start = kHeader - n;
        *len = n + 1;
    }
    qint64 openByte() const override { return kHeader + 1; }
};

class ClipperLockScheme final : public LockScheme
{
public:
    static constexpr qint64 kBase = 1000000000;
    qint64 headerByte() const override { return kBase; }
    qint64 recordByte(int recno, int, int) const override { return kBase + recno; }
    void tableRange(int, int, qint64 *start, qint64 *len) const override
    {
        *start = kBase;
        *len = kBase + 1;
    }
    qint64 openByte() const override { return 2 * kBase + 1; }
};

bool setLock(int fd, qint64 start, qint64 len, short type)
{
    struct flock fl {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = off_t(start);
    fl.l_len = off_t(len);
    fl.l_pid = 0;
    int rc;
    do {
        rc = ::fcntl(fd, F_OFD_SETLK, &fl);
    } while (rc == -1 && errno == EINTR);
    return rc == 0;
}

} // namespace

const LockScheme &foxLockScheme()
{
    static const FoxLockScheme s;
    return s;
}

const LockScheme &clipperLockScheme()
{
    static const ClipperLockScheme s;
    return s;
}

bool tryLockRange(int fd, qint64 start, qint64 len, LockKind kind)
{
    return setLock(fd, start, len, kind == LockKind::Write ? F_WRLCK : F_RDLCK);
}

bool lockRangeWithin(int fd, qint64 start, qint64 len, LockKind kind, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    for (int attempt = 0;; ++attempt) {
        if (tryLockRange(fd, start, len, kind))
            return true;
        if (errno != EAGAIN && errno != EACCES)
            return false;
        if (timer.elapsed() >= timeoutMs)
            return false;
        if (attempt < 50)
            QThread::yieldCurrentThread();
        else
            QThread::usleep(500);
    }
}

void unlockRange(int fd, qint64 start, qint64 len)
{
    setLock(fd, start, len, F_UNLCK);
}

} // namespace db
