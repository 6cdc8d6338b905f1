#include "catalog/tagadapter.h"

namespace catalog {

namespace {

db::KeyFunction partKey(const KeyPart &p)
{
    switch (p.function) {
    case KeyFunction::Upper: return db::keys::upperField(p.field);
    case KeyFunction::Int2: return db::keys::integer(p.field, 2);
    case KeyFunction::Int4: return db::keys::integer(p.field, 4);
    case KeyFunction::None: break;
    }
    return db::keys::byType(p.field);
}

} // namespace

db::IndexTag toIndexTag(const TagSpec &tag)
{
    db::IndexTag out;
    out.name = tag.name;
    out.descending = tag.descending;
    if (tag.parts.size() == 1) {
        out.key = partKey(tag.parts.first());
    } else {
        QList<db::KeyFunction> parts;
        for (const KeyPart &p : tag.parts)
            parts.append(partKey(p));
        out.key = db::keys::concat(parts);
    }
    return out;
}

QList<db::IndexTag> indexTags(const TableDef &table)
{
    QList<db::IndexTag> out;
    for (const TagSpec &t : table.tags())
        out.append(toIndexTag(t));
    return out;
}

} // namespace catalog
