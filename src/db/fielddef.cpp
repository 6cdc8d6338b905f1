#include "db/fielddef.h"

namespace db {

Structure::Structure(const QList<FieldDef> &userFields)
{
    for (FieldDef f : userFields) {
        if (f.type == typeChar(FieldType::NullFlags) || f.system)
            continue;  // the null-flags column is rebuilt below
        f.name = f.name.toUpper();
        if (const int w = fixedWidth(f.type))
            f.width = w;
        if (isBinaryType(f.type))
            f.binary = true;
        m_fields.append(f);
    }
    int bits = 0;
    for (const FieldDef &f : std::as_const(m_fields))
        bits += (hasVarLength(f.type) ? 1 : 0) + (f.nullable ? 1 : 0);
    if (bits > 0) {
        FieldDef nf;
        nf.name = QStringLiteral("_NullFlags");
        nf.type = typeChar(FieldType::NullFlags);
        nf.width = (bits + 7) / 8;
        nf.system = true;
        nf.binary = true;
        m_fields.append(nf);
    }
    layout();
}

Structure Structure::fromStored(const QList<FieldDef> &storedFields)
{
    Structure s;
    s.m_fields = storedFields;
    s.layout();
    return s;
}

void Structure::layout()
{
    int offset = 1;
    int bit = 0;
    m_nullFlags = -1;
    for (int i = 0; i < m_fields.size(); ++i) {
        FieldDef &f = m_fields[i];
        f.offset = offset;
        offset += f.width;
        f.varBit = -1;
        f.nullBit = -1;
        if (f.type == typeChar(FieldType::NullFlags)) {
            if (m_nullFlags < 0)
                m_nullFlags = i;
            continue;
        }
        if (hasVarLength(f.type))
            f.varBit = bit++;
        if (f.nullable)
            f.nullBit = bit++;
    }
    m_recordLength = offset;
    // Bits that the stored _NullFlags column cannot hold (or a file without one) are dropped.
    const int capacity = m_nullFlags >= 0 ? m_fields.at(m_nullFlags).width * 8 : 0;
    for (FieldDef &f : m_fields) {
        if (f.varBit >= capacity)
            f.varBit = -1;
        if (f.nullBit >= capacity)
            f.nullBit = -1;
    }
}

QList<FieldDef> Structure::userFields() const
{
    QList<FieldDef> out;
    for (const FieldDef &f : m_fields)
        if (!f.system && f.type != typeChar(FieldType::NullFlags))
            out.append(f);
    return out;
}

int Structure::indexOf(const QString &name) const
{
    for (int i = 0; i < m_fields.size(); ++i)
        if (m_fields.at(i).name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

bool Structure::hasMemo() const
{
    for (const FieldDef &f : m_fields)
        if (f.isMemo())
            return true;
    return false;
}

} // namespace db
