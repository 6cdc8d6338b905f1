#pragma once

#include <QList>
#include <QString>

namespace db {

// The field types of a DBF record, by the letter their descriptor stores. FieldDef::type keeps
// the letter itself, so that types this engine does not interpret survive a copy.
enum class FieldType : char {
    Character = 'C',
    Numeric = 'N',
    Float = 'F',
    Date = 'D',
    Logical = 'L',
    Memo = 'M',
    General = 'G',
    Integer = 'I',
    Double = 'B',
    Currency = 'Y',
    DateTime = 'T',
    Varchar = 'V',
    Varbinary = 'Q',
    Blob = 'W',
    NullFlags = '0', // the hidden _NullFlags column
};

constexpr char typeChar(FieldType t) { return char(t); }

// One of the letters of FieldType.
constexpr bool isKnownType(char t)
{
    switch (FieldType(t)) {
    case FieldType::Character: case FieldType::Numeric: case FieldType::Float: case FieldType::Date:
    case FieldType::Logical: case FieldType::Memo: case FieldType::General: case FieldType::Integer:
    case FieldType::Double: case FieldType::Currency: case FieldType::DateTime: case FieldType::Varchar:
    case FieldType::Varbinary: case FieldType::Blob: case FieldType::NullFlags:
        return true;
    }
    return false;
}

// The value lives in the memo file; the record holds its block number (M, G, W).
constexpr bool isMemoLike(char t)
{
    return t == typeChar(FieldType::Memo) || t == typeChar(FieldType::General) || t == typeChar(FieldType::Blob);
}

// The width a 0x30-family record gives the type, 0 when the width is the column's own.
constexpr int fixedWidth(char t)
{
    switch (FieldType(t)) {
    case FieldType::Logical: return 1;
    case FieldType::Integer: case FieldType::Memo: case FieldType::General: case FieldType::Blob: return 4;
    case FieldType::Date: case FieldType::Double: case FieldType::Currency: case FieldType::DateTime: return 8;
    default: return 0;
    }
}
constexpr bool isFixedWidth(char t) { return fixedWidth(t) != 0; }

// The width a stored table must give the type, 0 when any width will do: as fixedWidth, but
// the older formats (dBase, FoxPro 2.x) keep memo pointers as ten digits.
constexpr int storedWidth(char t, bool foxFamily)
{
    return isMemoLike(t) && !foxFamily ? 10 : fixedWidth(t);
}

// Holds a number: N F I Y B.
constexpr bool isNumeric(char t)
{
    switch (FieldType(t)) {
    case FieldType::Numeric: case FieldType::Float: case FieldType::Integer: case FieldType::Currency:
    case FieldType::Double:
        return true;
    default:
        return false;
    }
}

// Always raw bytes, never translated from the code page (Q and W; other types by their flag).
constexpr bool isBinaryType(char t) { return t == typeChar(FieldType::Varbinary) || t == typeChar(FieldType::Blob); }

// Keeps a shorter value's length in its last byte, flagged by a bit in _NullFlags (V and Q).
constexpr bool hasVarLength(char t) { return t == typeChar(FieldType::Varchar) || t == typeChar(FieldType::Varbinary); }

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

    bool isMemo() const { return isMemoLike(type); }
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
