#pragma once

#include "db/fielddef.h"

namespace dbtest {

// A column for test layouts.
inline db::FieldDef fd(const char *name, char type, int width = 1, int dec = 0, bool nullable = false)
{
    db::FieldDef f;
    f.name = QString::fromLatin1(name);
    f.type = type;
    f.width = width;
    f.decimals = dec;
    f.nullable = nullable;
    return f;
}

} // namespace dbtest
