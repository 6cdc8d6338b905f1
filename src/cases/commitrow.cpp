#include "cases/commitrow.h"

#include "common/messages.h"
#include "db/table.h"

namespace cases {

bool commitRowAsking(db::Table &t, const QString &question)
{
    QList<int> conflicts;
    if (t.commit(&conflicts))
        return true;
    if (conflicts.isEmpty()) {
        common::Alert(t.lastError());
        return false;
    }
    if (!common::Confirm(question))
        return false;
    if (!t.commit(nullptr, true)) {
        common::Alert(t.lastError());
        return false;
    }
    return true;
}

} // namespace cases
