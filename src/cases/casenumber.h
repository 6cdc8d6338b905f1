#pragma once

#include "base/result.h"

#include <QDate>
#include <QString>

#include <functional>

namespace db { class Table; }

// Case numbers taken one at a time: the highest-plus-one number of the month is computed, checked
// unique and stored while the number lock of `projects` is held, so two workstations never
// store the same number.
namespace cases {

// How long the number lock is waited for: attempts, with a pause after each.
struct NumberLockWait
{
    int attempts = 300;
    int pauseMs = 10;
};

// The number lock of a projects table: the table lock of its file, taken in turn. A waiter first
// holds the table's turn (a lock byte of its own, beyond every lock of the table) and keeps it
// until it has the table lock, so a holder that lets go cannot take the table again before the
// one waiting has had it. Nothing to lock for an in-memory table. Released when destroyed.
class CaseNumberLock final
{
public:
    explicit CaseNumberLock(db::Table &projects, const NumberLockWait &wait = {});
    ~CaseNumberLock();
    CaseNumberLock(const CaseNumberLock &) = delete;
    CaseNumberLock &operator=(const CaseNumberLock &) = delete;

    bool held() const { return m_held; }

private:
    db::Table &m_projects;
    bool m_held = false;
    bool m_locked = false;
};

// True when a row of projects not marked deleted (any customer, rows appended elsewhere
// included) has the case number prjNo (trailing blanks aside).
[[nodiscard]] bool caseNumberInUse(db::Table &projects, const QString &prjNo);

// Takes the next case number of day: under the number lock, the highest serial of the month
// plus one, moved on while a row already holds it; then store(number) runs with the lock
// still held and must append the row that carries it (and nothing slow: the lock is released
// when it returns). Returns the number; fails when the lock cannot be had in the wait, or with
// store's failure.
[[nodiscard]] base::Result<QString> takeCaseNumber(db::Table &projects, const QDate &day,
                                                   const std::function<base::Status(const QString &prjNo)> &store,
                                                   const NumberLockWait &wait = {});

} // namespace cases
