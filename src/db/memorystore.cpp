#include "db/memorystore.h"

#include "db/codec.h"
#include "db/copy.h"
#include "db/dbffile.h"

namespace db {

namespace {
void setError(QString *err, const QString &text)
{
    if (err)
        *err = text;
}
} // namespace

bool MemoryStore::read(int recno, QByteArray &raw, QString *err)
{
    if (recno < 1 || recno > m_rows.size()) {
        setError(err, QStringLiteral("記錄號碼超出範圍: %1").arg(recno));
        return false;
    }
    raw = m_rows.at(recno - 1);
    return true;
}

bool MemoryStore::write(int recno, const QByteArray &raw, QString *err)
{
    if (recno < 1 || recno > m_rows.size()) {
        setError(err, QStringLiteral("記錄號碼超出範圍: %1").arg(recno));
        return false;
    }
    if (raw.size() != m_structure.recordLength()) {
        setError(err, QStringLiteral("記錄長度不符"));
        return false;
    }
    m_rows[recno - 1] = raw;
    return true;
}

int MemoryStore::append(const QByteArray &raw, QString *err)
{
    if (raw.size() != m_structure.recordLength()) {
        setError(err, QStringLiteral("記錄長度不符"));
        return 0;
    }
    m_rows.append(raw);
    return int(m_rows.size());
}

bool MemoryStore::readMemo(quint32 block, QByteArray &data, QString *err)
{
    if (block == 0) {
        data.clear();
        return true;
    }
    if (block > quint32(m_memos.size())) {
        setError(err, QStringLiteral("備註欄位指標超出範圍: %1").arg(block));
        return false;
    }
    data = m_memos.at(int(block - 1));
    return true;
}

quint32 MemoryStore::writeMemo(quint32 oldBlock, const QByteArray &data, int, QString *)
{
    if (data.isEmpty())
        return 0;
    if (oldBlock > 0 && oldBlock <= quint32(m_memos.size())) {
        m_memos[int(oldBlock - 1)] = data;
        return oldBlock;
    }
    m_memos.append(data);
    return quint32(m_memos.size());
}

void MemoryStore::zap()
{
    m_rows.clear();
    m_memos.clear();
}

void MemoryStore::pack()
{
    m_rows.removeIf([](const QByteArray &r) { return isDeletedRecord(r); });
}

bool MemoryStore::writeTo(const QString &path, bool overwrite, bool skipDeleted, QString *err)
{
    return writeNewTable(path, m_structure, overwrite, [&](RecordStore &out, QString *e) {
        // The rows go out in blocks of about 256 KB: a write per block, not per row.
        auto *file = dynamic_cast<DbfFile *>(&out);
        const qsizetype perBlock = qMax<qsizetype>(1, (256 * 1024) / qMax(1, m_structure.recordLength()));
        QList<QByteArray> block;
        auto flush = [&] {
            const bool ok = block.isEmpty() || file->appendRows(block, e) != 0;
            block.clear();
            return ok;
        };
        for (const QByteArray &row : std::as_const(m_rows)) {
            if (skipDeleted && isDeletedRecord(row))
                continue;
            QByteArray raw = row;
            if (!carryMemos(m_structure, raw, *this, out, e))
                return false;
            if (!file) {
                if (out.append(raw, e) == 0)
                    return false;
                continue;
            }
            block.append(std::move(raw));
            if (block.size() >= perBlock && !flush())
                return false;
        }
        return !file || flush();
    }, err);
}

} // namespace db
