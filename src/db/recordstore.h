#pragma once

#include "db/fielddef.h"

#include <QByteArray>
#include <QString>

namespace db {

// Memo storage behind the M, G and W fields of a record: a .fpt file or, for cursors, memory.
// A memo field's bytes in the record hold the block number (0 = empty).
class MemoStore
{
public:
    virtual ~MemoStore() = default;
    // Reads the value stored at block; block 0 gives an empty value. False with *err set
    // when the block lies past the end of the memo storage or the storage is missing.
    [[nodiscard]] virtual bool readMemo(quint32 block, QByteArray &data, QString *err) = 0;
    // Stores data and returns its block number: in place when it fits in oldBlock's blocks,
    // else at the end. Empty data returns 0 and stores nothing. 0 with *err set on failure.
    // blockType: 0 picture, 1 text, 2 object.
    [[nodiscard]] virtual quint32 writeMemo(quint32 oldBlock, const QByteArray &data, int blockType, QString *err) = 0;
};

// Raw row storage behind a work area: a DBF file on disk or an in-memory cursor.
// Records are numbered from 1; the raw bytes include the delete flag at byte 0.
class RecordStore : public MemoStore
{
public:
    virtual const Structure &structure() const = 0;
    virtual QString path() const = 0;           // the .dbf path; empty for an in-memory cursor
    virtual bool isShared() const = 0;          // opened shared with other processes
    virtual bool isReadOnly() const = 0;
    // The number of records; refresh re-reads the header of a shared file so that rows
    // appended elsewhere are seen.
    virtual int recordCount(bool refresh = false) = 0;
    [[nodiscard]] virtual bool read(int recno, QByteArray &raw, QString *err) = 0;
    // Writes one whole record. In shared mode this takes the record's lock around the write.
    [[nodiscard]] virtual bool write(int recno, const QByteArray &raw, QString *err) = 0;
    // Appends one record (header lock, count re-read, record and count written) and
    // returns its record number, or 0 with *err set.
    [[nodiscard]] virtual int append(const QByteArray &raw, QString *err) = 0;
    // Record locks for the update protocol (lock, re-read, change, write, unlock). Never waits.
    [[nodiscard]] virtual bool lockRecord(int recno) = 0;
    virtual void unlockRecord(int recno) = 0;
};

} // namespace db
