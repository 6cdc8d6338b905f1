#pragma once

#include <QFile>
#include <QMutex>
#include <QString>

#include <functional>
#include <memory>

// Record ids: "_" followed by nine characters of the alphabet 0-9 A-Z (no lower case, so ids
// also serve as names of temporary files on file systems that ignore case). They are the keys
// of most tables and also name temporary cursors and files.
//
// An id is six characters of time (seconds since 2020-01-01 UTC, base 36, enough until 2088),
// two characters of slot and one of sequence (36 ids per second and slot; a process that needs
// more runs its clock ahead). The slot is leased by the process in a slot folder: one lock file
// per slot, held with an OS lock for the generator's lifetime, so two live generators never share
// a slot. With the shared data folder as slot folder, ids are unique across every workstation
// and process using it. A slot file keeps the latest second its owner may have used while it
// runs (and after a crash); at the end the generator adds its last second to the folder's record
// "idslots.sec" and removes its slot file. A later owner starts beyond both, so it never repeats
// an id.
namespace common {

class RecordIdGenerator
{
public:
    using Clock = std::function<qint64()>;  // seconds since 1970-01-01 UTC

    // Leases a free slot in slotFolder (created when missing). The search starts at a slot
    // derived from the machine, so machines that each use a folder of their own rarely meet.
    // An empty slotFolder leases nothing and writes no file (hasLease() false).
    explicit RecordIdGenerator(const QString &slotFolder, Clock clock = {});
    ~RecordIdGenerator();  // records the last second and removes the slot file
    RecordIdGenerator(const RecordIdGenerator &) = delete;
    RecordIdGenerator &operator=(const RecordIdGenerator &) = delete;

    // False when no slot could be leased (folder not writable, every slot taken); next() then
    // still gives ids from a slot derived from the machine and process, without the guarantee.
    bool hasLease() const { return m_file != nullptr; }
    QString errorString() const { return m_error; }
    int slot() const { return m_slot; }

    // Makes every later id lie beyond the given second (id seconds, as lastSecond()), so that a
    // generator replacing another one in the same process never repeats one of its ids.
    void startAfter(qint64 second);
    qint64 lastSecond() const { return m_second; }

    // A new id, never given before by any generator leasing from the same folder. Thread-safe.
    QString next();

    QString slotFolder() const { return m_folder; }

private:
    void reserve(qint64 second);
    void writeReserved();
    void recordLast();

    Clock m_clock;
    QString m_folder;
    QMutex m_mutex;
    std::unique_ptr<QFile> m_file;
    QString m_error;
    int m_slot = 0;
    qint64 m_second = 0;    // seconds since the id epoch of the latest id
    int m_sequence = -1;    // sequence of the latest id within m_second
    qint64 m_reserved = -1; // latest second recorded in the slot file
};

// The alphabet of ids, in the order of the digit values.
inline constexpr char kRecordIdAlphabet[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
// True when s has the shape of an id: "_" and nine characters of the alphabet.
bool isRecordId(const QString &s);

// Makes the program-wide generator lease its slot in the sub-folder "idslots" of dataFolder
// (the shared data folder, set as soon as it is known and again whenever it changes; the same
// folder again keeps the generator). Until then ids come from a generator without a lease, which
// writes no file anywhere.
void setRecordIdFolder(const QString &dataFolder);
// The slot folder of the program-wide generator; empty while it has none.
QString recordIdFolder();
// A new id from the program-wide generator.
QString newId();

} // namespace common
