#pragma once

#include "db/fielddef.h"
#include "db/value.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <utility>

namespace catalog {

// What a table of the catalogue is.
enum class TableKind {
    Template,  // one of the template tables of the data folder
    Settings,  // the program-wide settings row (`system`)
    Version,   // the data-version table (`qx`)
    Structure, // the structure rows of table building (`tbs`)
    Cursor     // a case working cursor and case-file member
};

// How a field's width is found: as written, or from the decimal settings of the system row.
enum class WidthRule {
    Fixed,
    Leakage,    // N(6 + ua_dec, ua_dec)
    Resistance  // N(r_dec + 9, r_dec), N(8) when r_dec is 0
};

// One field as the catalogue declares it. `def.width`/`def.decimals` hold the widths for
// ua_dec = r_dec = 0 when the rule is not Fixed; FieldSpec::resolved() gives the real ones.
struct FieldSpec
{
    db::FieldDef def;          // name upper case
    WidthRule rule = WidthRule::Fixed;
    QString comment;           // the note beside the field, empty when none

    // The field with its width and decimals for the given settings (negative taken as 0).
    db::FieldDef resolved(int uaDec, int rDec) const;
};

// Width and decimals of the two setting-dependent families; negative settings count as 0.
std::pair<int, int> leakageWidth(int uaDec);
std::pair<int, int> resistanceWidth(int rDec);

// A function applied to one part of an index key.
enum class KeyFunction {
    None,   // the field's natural key (text bytes, sortable number, yyyymmdd date)
    Upper,  // upper-cased text
    Int2,   // number as a 2-byte binary integer that sorts numerically
    Int4    // number as a 4-byte binary integer that sorts numerically
};

struct KeyPart
{
    QString field;             // upper case
    KeyFunction function = KeyFunction::None;
};

// An index tag as declared: the parts are joined in order.
struct TagSpec
{
    QString name;              // upper case
    QList<KeyPart> parts;
    bool descending = false;
};

// A row shipped with a table: values by field name (upper case), in the order written.
// Fields not named stay empty.
struct TemplateRow
{
    QList<std::pair<QString, db::Value>> values;

    // The value given for field (case-insensitive), or a Null value when none is given.
    db::Value value(const QString &field) const;
    bool has(const QString &field) const;
};

// A refresh rule of the settings row: a stored `from` becomes `to`.
struct ValueFix
{
    QString field;             // upper case
    db::Value from;
    db::Value to;
};

class TableDef
{
public:
    const QString &name() const { return m_name; }   // as written (lower case, or T_MAIN style)
    TableKind kind() const { return m_kind; }
    const QString &comment() const { return m_comment; }
    const QList<FieldSpec> &fields() const { return m_fields; }
    // Index of the field (case-insensitive), -1 when absent.
    int indexOf(const QString &field) const;
    const FieldSpec *field(const QString &name) const;
    // True when some field's width follows the settings.
    bool hasSettingWidths() const;

    // The user fields with the widths for these settings, and the record layout made of them.
    QList<db::FieldDef> fieldDefs(int uaDec = 0, int rDec = 0) const;
    db::Structure structure(int uaDec = 0, int rDec = 0) const;

    const QList<TagSpec> &tags() const { return m_tags; }
    const TagSpec *tag(const QString &name) const;   // case-insensitive, null when absent
    // The controlling tag of a cursor, empty for stored order.
    const QString &order() const { return m_order; }
    const QList<TemplateRow> &rows() const { return m_rows; }
    const QList<ValueFix> &fixes() const { return m_fixes; }

private:
    friend class CatalogParser;
    QString m_name;
    TableKind m_kind = TableKind::Template;
    QString m_comment;
    QList<FieldSpec> m_fields;
    QHash<QString, int> m_index;     // upper-case name -> position
    QList<TagSpec> m_tags;
    QString m_order;
    QList<TemplateRow> m_rows;
    QList<ValueFix> m_fixes;
};

// The table catalogue, read once from the catalogue text built into the program.
class Catalog
{
public:
    // The catalogue of the program. A catalogue that does not parse is a build fault: the
    // errors are logged and the catalogue is left empty (see errors()).
    static const Catalog &instance();

    // Parses a catalogue text; parse errors ("line n: ...") are collected, never thrown.
    [[nodiscard]] static std::unique_ptr<Catalog> fromText(const QString &text);
    // The catalogue text built into the program.
    static QString builtinText();

    const QStringList &errors() const { return m_errors; }
    bool isValid() const { return m_errors.isEmpty(); }

    QDate dataVersion() const { return m_version; }
    // The template tables in the order of the data-folder rebuild.
    QStringList templateTableNames() const { return list(QStringLiteral("templates")); }
    // The case working cursors in their creation order.
    QStringList cursorNames() const { return list(QStringLiteral("cursors")); }
    // The fourteen test tables of a case in the order they are emptied, saved and closed.
    QStringList testTableNames() const { return list(QStringLiteral("t_files")); }
    // The members of a case file as the writer makes them.
    QStringList caseMemberNames() const { return list(QStringLiteral("case_members")); }
    // A named list of the catalogue, empty when absent.
    QStringList list(const QString &name) const { return m_lists.value(name); }

    // The table of that name (case-insensitive), null when absent. Case-file members TB_CO,
    // CUSTOMER and PROJECTS are the tables tb_co, customer and projects.
    const TableDef *table(const QString &name) const;
    QStringList tableNames() const;   // every table, in catalogue order

private:
    friend class CatalogParser;
    QDate m_version;
    QList<std::shared_ptr<TableDef>> m_tables;
    QHash<QString, int> m_byName;     // upper-case name -> index
    QHash<QString, QStringList> m_lists;
    QStringList m_errors;
};

} // namespace catalog
