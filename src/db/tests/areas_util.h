#pragma once
// Small builders shared by the work-area tests.
#include "db/fielddef.h"
#include "db/table.h"

#include <QStringList>

#include <initializer_list>

namespace areatest {

struct F
{
    const char *name;
    char type;
    int width;
    int decimals = 0;
};

inline db::Structure layout(std::initializer_list<F> fields)
{
    QList<db::FieldDef> out;
    for (const F &f : fields) {
        db::FieldDef d;
        d.name = QString::fromLatin1(f.name);
        d.type = f.type;
        d.width = f.width;
        d.decimals = f.decimals;
        out.append(d);
    }
    return db::Structure(out);
}

// The trimmed text of field over the visible rows, from the top in the current order.
inline QStringList walk(db::Table &t, const char *field)
{
    QStringList out;
    for (bool more = t.goTop(); more; more = t.skip())
        out.append(t.value(QString::fromLatin1(field)).toString().trimmed());
    return out;
}

} // namespace areatest
