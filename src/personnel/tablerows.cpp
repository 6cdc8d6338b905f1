/*
 * Opens a data-folder table in the caller's session and walks its rows, turning a null table or a
 * read error into a failed result.
 */
#include "personnel/tablerows.h"

#include "cases/datatable.h"
#include "db/session.h"
#include "db/table.h"

namespace personnel {

base::Result<db::Table *> openFolderTable(db::DataSession &s, const QString &folder, const QString &name,
                                          bool readOnly)
{
    db::OpenOptions o;
    o.readOnly = readOnly;
    QString err;
    db::Table *t = cases::openDataTable(s, folder, name, QString(), o, &err);
    if (!t)
        return base::fail(err);
    return t;
}

base::Status eachRow(db::Table &t, const std::function<bool()> &fn)
{
    for (bool more = t.goTop(); more && !t.eof(); more = t.skip())
        if (!fn())
            break;
    // Reaching eof counts as success; an error text fails the walk only when it stopped short.
    if (!t.lastError().isEmpty() && !t.eof())
        return base::fail(t.lastError());
    return base::ok();
}

} // namespace personnel
