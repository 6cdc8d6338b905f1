#pragma once

#include <QDate>
#include <QString>

#include <functional>

namespace db { class Table; }

// Case numbers taken one at a time: the highest-plus-one number of the month is computed, checked
// unique and stored while the number lock of `projects` is held, so two workstations never
// store the same number.
namespace cases {

// The number lock of a projects table: the table lock of its file, tried a few times in a
// short while; nothing to lock for an in-memory table. Released when destroyed.
class CaseNumberLock final
{
public:
    explicit CaseNumberLock(db::Table &projects);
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
bool caseNumberInUse(db::Table &projects, const QString &prjNo);

// Takes the next case number of day: under the number lock, the highest serial of the month
// plus one, moved on while a row already holds it; then store(number) runs with the lock
// still held and must append the row that carries it. Returns the number; empty with *err
// when the lock cannot be had or store returns false (store sets *err itself then).
QString takeCaseNumber(db::Table &projects, const QDate &day,
                       const std::function<bool(const QString &prjNo, QString *err)> &store,
                       QString *err = nullptr);

} // namespace cases
