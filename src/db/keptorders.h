#pragma once

#include "base/result.h"
#include "db/dbffile.h"
#include "db/order.h"

#include <QByteArray>
#include <QHash>
#include <QMutex>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace db {

// Orders built over table files, kept for the whole program: a handle opening a file with a
// tag whose key another handle has built before gets a copy of that order instead of building
// it. Only keys of the key makers (keys::signature not empty) without a FOR and without memo
// fields are kept.
//
// A kept order is used as it is only while the file's stamp (file, size, modification time,
// header count) is the one it was checked against, and only once that stamp has been seen for
// the settle time: a write within the timestamp's resolution of the one before leaves the
// modification time as it was, so until then every use reads the rows again. Reading them
// again compares a hash of every record: changed rows are keyed again and rows appended are
// entered, without sorting the rest; a file replaced whole, a shorter file or another layout
// builds the order again. Safe to use from several threads; the key functions run outside
// the cache's lock.
class KeptOrders
{
public:
    static KeptOrders &instance();

    // How fill() had its order.
    enum class Use { Built, Kept, Updated };

    // A row's key for the tag, or no entry.
    using KeyOfRow = std::function<std::optional<QByteArray>(int recno, const QByteArray &raw)>;

    // Whether orders of tag over a table of this layout are kept.
    static bool keepable(const IndexTag &tag, const Structure &structure);
    // Fills order (empty, of a keepable tag) with the entries of every row of file as the
    // file is now, from the kept order when there is one, and keeps the result. The handle's
    // count becomes the header's.
    base::Result<Use> fill(DbfFile &file, Order &order, const KeyOfRow &keyOf);

    // How long (ms) a stamp must have been seen before orders checked against it are used
    // without reading the rows. Default 3000.
    void setSettleTime(int ms);
    int settleTime() const;
    // Forgets every kept order.
    void clear();
    int size() const;
    // How the last fill() of the program had its order.
    Use lastUse() const;

private:
    struct Entry
    {
        FileStamp stamp;
        qint64 firstSeenMs = 0; // when this stamp was first seen (monotonic clock)
        bool settled = false;   // seen for the settle time and the rows read since
        std::vector<quint64> rowHashes; // by record number - 1
        std::shared_ptr<const Order> order;
    };
    struct Slot
    {
        std::shared_ptr<const Entry> entry;
        quint64 lastUse = 0;
    };

    KeptOrders() = default;
    std::shared_ptr<const Entry> find(const QString &key);
    void keep(const QString &key, std::shared_ptr<const Entry> entry);
    Use used(Use use);

    mutable QMutex m_mutex;
    QHash<QString, Slot> m_slots;
    quint64 m_uses = 0;
    int m_settleMs = 3000;
    Use m_lastUse = Use::Built;
};

} // namespace db
