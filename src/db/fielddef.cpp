#include "db/fielddef.h"

namespace db {

namespace {

// Widths the record format fixes for a type (0 = the width is the column's own).
int fixedWidth(char type)
{
    switch (type) {
    case 'D': return 8;
    case 'L': return 1;
    case 'I': return 4;
    case 'B': return 8;
    case 'Y': return 8;
    case 'T': return 8;
    case 'M':
    case 'G':
    case 'W': return 4;
    default: return 0;
    }
}

bool hasVarBit(char type) { return type == 'V' || type == 'Q'; }

} // namespace

Structure::Structure(const QList<FieldDef> &userFields)
{
    for (FieldDef f : userFields) {
        if (f.type == '0' || f.system)
            continue;  // the null-flags column is rebuilt below
        f.name = f.name.toUpper();
        if (const int w = fixedWidth(f.type))
            f.width = w;
        if (f.type == 'Q' || f.type == 'W')
            f.binary = true;
        m_fields.append(f);
    }
    int bits = 0;
    for (const FieldDef &f : std::as_const(m_fields))
        bits += (hasVarBit(f.type) ? 1 : 0) + (f.nullable ? 1 : 0);
    if (bits > 0) {
        FieldDef nf;
        nf.name = QStringLiteral("_NullFlags");
        nf.type = '0';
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
        if (f.type == '0') {
            if (m_nullFlags < 0)
                m_nullFlags = i;
            continue;
        }
        if (hasVarBit(f.type))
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
        if (!f.system && f.type != '0')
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
