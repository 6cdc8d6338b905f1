#pragma once

#include "base/result.h"
#include "db/lockscheme.h"
#include "db/recordstore.h"

#include <QDate>

#include <memory>
#include <set>

namespace db {

enum class OpenMode { Shared, Exclusive };

// What a change to a table file moves: the file itself (device and inode: a table replaced
// whole is another file), its size and modification time, and the header's count and layout.
struct FileStamp
{
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = 0;
    qint64 modifiedNs = 0;
    quint32 count = 0;
    int headerLength = 0;
    int recordLength = 0;
    bool operator==(const FileStamp &) const = default;
};

// A dBase table on disk with its memo file. Reads every common variant (dBase III/IV,
// FoxPro 2.x, the 0x30 family); writes records of any of them and memos into .fpt files.
// Shared opening follows the byte-lock protocols of a LockScheme; a table rewritten as a
// whole is written to new files that replace the old ones only when complete.
class DbfFile final : public RecordStore
{
public:
    // Opens path (.dbf; the memo file .fpt/.dbt found beside it, extension case-insensitive).
    // Exclusive fails at once (never waits) when another handle holds the file, and a shared
    // open fails while someone holds it exclusively. nullptr + *err (naming the file) on
    // damage: truncated file, header/size mismatch, bad field descriptor, missing memo file.
    // Nothing is written by opening.
    [[nodiscard]] static std::unique_ptr<DbfFile> open(const QString &path, OpenMode mode, bool readOnly,
                                         QString *err, const LockScheme *scheme = nullptr);
    // Creates an empty 0x30-family table (0x30; 0x31 with autoincrement fields; 0x32 when
    // V/Q/W present) with code-page mark 0x78 and, when it has memo fields, an .fpt with block
    // size 64. Fails if the table exists unless overwrite; an overwritten table is replaced
    // only when complete. Appended rows whose autoincrement fields hold 0 take the next value.
    [[nodiscard]] static bool create(const QString &path, const Structure &s, bool overwrite, QString *err);
    // Renames the new table files (tmpPath .dbf and its memo file) over path's; a memo file
    // of path that the new table does not have is removed.
    [[nodiscard]] static bool replaceFiles(const QString &tmpPath, const QString &path, QString *err);
    // The memo file beside dbfPath (.fpt before .dbt, any case), or empty when there is none.
    static QString memoPathFor(const QString &dbfPath);
    // How long (ms) rows read ahead from a table opened shared are trusted before they are read
    // from the file again, for every handle of the program; 0 reads every row from the file.
    // Rows of a table held exclusively or under this handle's table lock are trusted for as
    // long as that lasts. A row locked by this handle, or read twice in a row, is read from the
    // file. Default 1000.
    static void setRefreshInterval(int ms);
    static int refreshInterval();

    ~DbfFile() override;
    DbfFile(const DbfFile &) = delete;
    DbfFile &operator=(const DbfFile &) = delete;

    quint8 fileType() const { return m_type; }
    quint8 codePage() const { return m_codePage; }
    QDate lastUpdate() const { return m_lastUpdate; }
    QString memoPath() const { return m_memoPath; }
    int headerLength() const { return m_headerLen; }
    int memoBlockSize() const { return m_blockSize; }
    bool isExclusive() const { return m_mode == OpenMode::Exclusive; }

    // Exclusive only. pack drops deleted rows and their memos; packMemo rewrites the memo
    // file with just the referenced values, deleted rows kept; zap removes every row.
    [[nodiscard]] bool pack(QString *err);
    [[nodiscard]] bool packMemo(QString *err);
    [[nodiscard]] bool zap(QString *err);

    // The table lock (FLOCK range). Never waits; held for good in exclusive mode.
    [[nodiscard]] bool lockTable();
    void unlockTable();
    bool isTableLocked() const { return m_tableLocked; }

    // Forgets the rows read ahead: the next read of each row goes to the file.
    void dropReadAhead() { dropAhead(); }
    // The stamp of the file now. Shared, the header count is read again first (and becomes
    // this handle's count).
    base::Result<FileStamp> stamp();
    // n whole records from first, read from the file whatever was read ahead, into out
    // (n times the record length). Fails when they lie past the file's end.
    base::Status readRecords(int first, int n, QByteArray &out);

    // RecordStore
    const Structure &structure() const override { return m_structure; }
    QString path() const override { return m_path; }
    bool isShared() const override { return m_mode == OpenMode::Shared; }
    bool isReadOnly() const override { return m_readOnly; }
    int recordCount(bool refresh = false) override;
    [[nodiscard]] bool read(int recno, QByteArray &raw, QString *err) override;
    [[nodiscard]] bool write(int recno, const QByteArray &raw, QString *err) override;
    [[nodiscard]] int append(const QByteArray &raw, QString *err) override;
    // Appends rows in one write and one header update (under one header lock when shared);
    // all or, on a failure, none counted. The new record count; 0 with *err on a failure.
    [[nodiscard]] int appendRows(const QList<QByteArray> &rows, QString *err);
    [[nodiscard]] bool lockRecord(int recno) override;
    void unlockRecord(int recno) override;

    // MemoStore (writing needs an .fpt memo file)
    [[nodiscard]] bool readMemo(quint32 block, QByteArray &data, QString *err) override;
    [[nodiscard]] quint32 writeMemo(quint32 oldBlock, const QByteArray &data, int blockType, QString *err) override;

private:
    DbfFile() = default;
    enum class MemoKind { None, Fpt, Dbt3, Dbt4 };

    base::Status loadHeader();
    base::Status openMemo();
    [[nodiscard]] bool readMemoBlock(quint32 block, QByteArray &data, int *blockType, QString *err);
    [[nodiscard]] quint32 storeMemo(quint32 oldBlock, const QByteArray &data, int blockType, QString *err);
    [[nodiscard]] bool refreshCount();
    [[nodiscard]] bool writeHeaderCountAndDate(quint32 count);
    // Gives each autoincrement field of raw left at 0 the descriptor's next value and moves
    // that on by its step. Under the header lock.
    [[nodiscard]] bool takeAutoValues(QByteArray &raw);
    bool needsLocks() const { return m_mode == OpenMode::Shared && !m_tableLocked; }
    [[nodiscard]] bool readAhead(int recno, bool back);
    // Whether a copy of recno read ahead (readNow: about to be read) may stand for the file:
    // always while no one else can write it, never for a row this handle has locked, else for
    // the refresh interval.
    bool aheadTrusted(int recno, bool readNow) const;
    void dropAhead() { m_aheadCount = 0; }
    [[nodiscard]] bool rewrite(bool keepRows, bool dropDeleted, QString *err);
    void closeFiles();

    QString m_path;
    QString m_memoPath;
    OpenMode m_mode = OpenMode::Shared;
    bool m_readOnly = true;
    const LockScheme *m_scheme = nullptr;
    int m_fd = -1;
    int m_memoFd = -1;
    Structure m_structure;
    quint8 m_type = 0;
    quint8 m_codePage = 0;
    QDate m_lastUpdate;
    quint8 m_dateBytes[3] = {0, 0, 0}; // the header date bytes m_lastUpdate was last read from
    bool m_dateBytesKnown = false;
    int m_headerLen = 0;
    int m_recLen = 0;
    quint32 m_count = 0;
    MemoKind m_memoKind = MemoKind::None;
    int m_blockSize = 0;
    bool m_tableLocked = false;
    bool m_dateStamped = false;
    std::set<int> m_recordLocks;
    // Records read ahead of a walk through the file: m_aheadCount records from m_aheadFirst,
    // read at m_aheadAt (coarse monotonic ms). Rows this handle writes are written into it too.
    QByteArray m_ahead;
    int m_aheadFirst = 0;
    int m_aheadCount = 0;
    qint64 m_aheadAt = 0;
    int m_lastRead = 0;
};

} // namespace db
