#pragma once

#include <QtGlobal>

namespace db {

// Where the virtual one-byte locks of a table sit. The bytes lie past the data, so a lock
// never stops anyone from reading; only lockers conflict.
class LockScheme
{
public:
    virtual ~LockScheme() = default;
    virtual qint64 headerByte() const = 0;                       // append / header lock
    virtual qint64 recordByte(int recno, int headerLen, int recLen) const = 0;
    // The table lock (FLOCK): start and length of one range covering the header byte and
    // every record byte.
    virtual void tableRange(int headerLen, int recLen, qint64 *start, qint64 *len) const = 0;
    // A byte outside every other range: shared openers hold it for reading, an exclusive
    // opener for writing, so each shuts the other out.
    virtual qint64 openByte() const = 0;
};

// The 0x30 family's convention: header byte 0x7FFFFFFE, record n at 0x7FFFFFFE - n. The default.
const LockScheme &foxLockScheme();
// The Clipper convention: header 1 000 000 000, record n at 1 000 000 000 + n.
const LockScheme &clipperLockScheme();

enum class LockKind { Read, Write };

// Open-file-description byte-range locks: two handles of one process conflict like two
// processes, and closing another handle of the file drops nothing.
// Takes the range at once or fails (never waits).
[[nodiscard]] bool tryLockRange(int fd, qint64 start, qint64 len, LockKind kind);
// Retries for at most timeoutMs; false when the range stayed taken.
[[nodiscard]] bool lockRangeWithin(int fd, qint64 start, qint64 len, LockKind kind, int timeoutMs);
void unlockRange(int fd, qint64 start, qint64 len);

} // namespace db
