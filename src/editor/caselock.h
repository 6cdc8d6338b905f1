#pragma once

#include "base/result.h"

#include <QString>

#include <memory>

class QFile;

namespace editor {

// The mark that a case is open in an editor: a write lock on one byte of the file stem + ".LCK"
// beside its case file, taken through the engine's byte-range locks, so it is held across
// workstations and goes when the holder closes it or its program ends.
class CaseLock
{
public:
    CaseLock();
    ~CaseLock();
    CaseLock(const CaseLock &) = delete;
    CaseLock &operator=(const CaseLock &) = delete;

    // Takes the lock of the case file dbz. True: held now; false: another editor holds it. A
    // lock file that cannot be made (a read-only folder) is a failure: nothing is held.
    [[nodiscard]] base::Result<bool> take(const QString &dbz);
    // Lets go of the lock, when held.
    void release();
    bool held() const { return m_held; }

    // The lock file of the case file dbz.
    static QString lockPath(const QString &dbz);

private:
    std::unique_ptr<QFile> m_file;
    bool m_held = false;
};

} // namespace editor
