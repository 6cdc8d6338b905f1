#pragma once

#include <QList>
#include <QString>

namespace db {

// One column of a table or cursor as stored in a DBF record.
struct FieldDef
{
    QString name;          // upper case ASCII, at most 10 characters
    char type = 'C';       // C N F D L M G I B Y T V Q W, '0' for the hidden _NullFlags column
    int width = 1;         // bytes in the record
    int decimals = 0;
    bool nullable = false; // has a null bit in _NullFlags
    bool binary = false;   // no code-page translation (C, M, V with the binary flag; Q and W always)
    bool system = false;   // hidden system column (_NullFlags)
    bool autoIncrement = false;
    quint32 autoNext = 0;
    quint8 autoStep = 0;

    // Filled by Structure::layout(): where the field sits in the raw record (byte 0 is the
    // delete flag, so the first field starts at 1) and its bits in _NullFlags, -1 when none.
    int offset = 0;
    int nullBit = -1;
    int varBit = -1;

    bool isMemo() const { return type == 'M' || type == 'G' || type == 'W'; }
};

// The ordered columns of a table with the record layout derived from them.
class Structure
{
public:
    Structure() = default;
    // Builds a layout from the user columns: computes offsets, gives out the null and
    // varlength bits in field order and appends _NullFlags when any bit is needed.
    explicit Structure(const QList<FieldDef> &userFields);

    const QList<FieldDef> &fields() const { return m_fields; }  // includes system columns
    QList<FieldDef> userFields() const;                         // without system columns
    int count() const { return int(m_fields.size()); }
    const FieldDef &field(int i) const { return m_fields.at(i); }
    int indexOf(const QString &name) const;                     // case-insensitive, -1 when absent
    int recordLength() const { return m_recordLength; }         // including the delete flag
    int nullFlagsIndex() const { return m_nullFlags; }          // -1 when there is none
    bool hasMemo() const;
    bool isEmpty() const { return m_fields.isEmpty(); }

    // Takes a field list read from a file as it stands (offsets recomputed from the widths,
    // bits given out as in the constructor, _NullFlags kept where the file had it).
    static Structure fromStored(const QList<FieldDef> &storedFields);

private:
    void layout();

    QList<FieldDef> m_fields;
    int m_recordLength = 1;
    int m_nullFlags = -1;
};

} // namespace db
