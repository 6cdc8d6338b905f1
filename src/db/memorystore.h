#pragma once

#include "db/recordstore.h"

#include <QList>

namespace db {

// Rows and memos of an in-memory cursor. Never shared, never locked by others: every lock
// succeeds. Memo block numbers are slots of this store (1, 2, …).
class MemoryStore final : public RecordStore
{
public:
    explicit MemoryStore(const Structure &s) : m_structure(s) {}

    const Structure &structure() const override { return m_structure; }
    QString path() const override { return QString(); }
    bool isShared() const override { return false; }
    bool isReadOnly() const override { return false; }
    int recordCount(bool refresh = false) override { return int(m_rows.size()); }
    [[nodiscard]] bool read(int recno, QByteArray &raw, QString *err) override;
    [[nodiscard]] bool write(int recno, const QByteArray &raw, QString *err) override;
    [[nodiscard]] int append(const QByteArray &raw, QString *err) override;
    bool lockRecord(int) override { return true; }
    void unlockRecord(int) override {}
    [[nodiscard]] bool readMemo(quint32 block, QByteArray &data, QString *err) override;
    [[nodiscard]] quint32 writeMemo(quint32 oldBlock, const QByteArray &data, int blockType, QString *err) override;

    // Removes every row and memo.
    void zap();
    // Removes the rows marked deleted; record numbers close up.
    void pack();
    // Writes the rows (leaving out deleted ones when skipDeleted) as a new DBF/FPT file at
    // path; the file appears only when complete. An existing file is replaced only with
    // overwrite. False with *err set.
    [[nodiscard]] bool writeTo(const QString &path, bool overwrite, bool skipDeleted, QString *err);

private:
    Structure m_structure;
    QList<QByteArray> m_rows;
    QList<QByteArray> m_memos; // slot k holds block k + 1
};

} // namespace db
