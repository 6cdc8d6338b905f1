#pragma once

#include "db/session.h"
#include "db/table.h"

#include <gtest/gtest.h>

#include <utility>

namespace commontest {

// A column of a test cursor; dates, integers and memos take their fixed widths.
inline db::FieldDef fd(const QString &name, char type, int width = 0, int dec = 0)
{
    db::FieldDef f;
    f.name = name.toUpper();
    f.type = type;
    f.width = type == 'I' ? 4 : type == 'D' ? 8 : type == 'M' ? 4 : width;
    f.decimals = dec;
    return f;
}

inline db::FieldDef fd(const char *name, char type, int width = 0, int dec = 0)
{
    return fd(QString::fromLatin1(name), type, width, dec);
}

using Values = QList<std::pair<QString, db::Value>>;

// A new cursor of the session holding rows, with the fields given and one for every other
// name of the rows (text C(60), numbers N(10,2)); standing on its first row.
inline db::Table *cursor(db::DataSession &s, const char *alias, const QList<Values> &rows,
                         QList<db::FieldDef> fields = {})
{
    for (const Values &values : rows)
        for (const auto &[name, v] : values) {
            bool known = false;
            for (const db::FieldDef &f : fields)
                known = known || f.name == name.toUpper();
            if (!known)
                fields.append(v.isText() ? fd(name, 'C', 60) : fd(name, 'N', 10, 2));
        }
    db::Table *t = s.createCursor(QString::fromLatin1(alias), db::Structure(fields));
    for (const Values &values : rows)
        EXPECT_TRUE(t && t->appendValues(values)) << alias;
    if (t)
        t->goTop();
    return t;
}

// One row in a new cursor (as cursor()).
inline db::Table *row(db::DataSession &s, const char *alias, const Values &values, QList<db::FieldDef> extra = {})
{
    return cursor(s, alias, {values}, std::move(extra));
}

} // namespace commontest
