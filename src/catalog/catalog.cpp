#include "catalog/catalog.h"

#include "db/big5.h"

#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QtDebug>

#include <cmath>

namespace catalog {

namespace {

// The characters a number takes in an N field of these decimals.
int numberChars(double v, int decimals)
{
    return int(QString::number(v, 'f', decimals).size());
}

bool isFieldName(const QString &s)
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z][A-Za-z0-9_]{0,9}$"));
    return re.match(s).hasMatch();
}

bool isTableName(const QString &s)
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z][A-Za-z0-9_]{0,31}$"));
    return re.match(s).hasMatch();
}

struct Token
{
    QString text;   // the token with quotes removed and escapes resolved
    QString raw;    // as written
};

} // namespace

db::FieldDef FieldSpec::resolved(int uaDec, int rDec) const
{
    db::FieldDef f = def;
    std::pair<int, int> w{f.width, f.decimals};
    if (rule == WidthRule::Leakage)
        w = leakageWidth(uaDec);
    else if (rule == WidthRule::Resistance)
        w = resistanceWidth(rDec);
    f.width = w.first;
    f.decimals = w.second;
    return f;
}

std::pair<int, int> leakageWidth(int uaDec)
{
    const int d = std::max(uaDec, 0);
    return {6 + d, d};
}

std::pair<int, int> resistanceWidth(int rDec)
{
    const int d = std::max(rDec, 0);
    return d == 0 ? std::pair<int, int>{8, 0} : std::pair<int, int>{d + 9, d};
}

db::Value TemplateRow::value(const QString &field) const
{
    for (const auto &v : values)
        if (v.first.compare(field, Qt::CaseInsensitive) == 0)
            return v.second;
    return db::Value();
}

bool TemplateRow::has(const QString &field) const
{
    for (const auto &v : values)
        if (v.first.compare(field, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

int TableDef::indexOf(const QString &field) const
{
    return m_index.value(field.toUpper(), -1);
}

const FieldSpec *TableDef::field(const QString &name) const
{
    const int i = indexOf(name);
    return i < 0 ? nullptr : &m_fields.at(i);
}

bool TableDef::hasSettingWidths() const
{
    for (const FieldSpec &f : m_fields)
        if (f.rule != WidthRule::Fixed)
            return true;
    return false;
}

QList<db::FieldDef> TableDef::fieldDefs(int uaDec, int rDec) const
{
    QList<db::FieldDef> out;
    out.reserve(m_fields.size());
    for (const FieldSpec &f : m_fields)
        out.append(f.resolved(uaDec, rDec));
    return out;
}

db::Structure TableDef::structure(int uaDec, int rDec) const
{
    return db::Structure(fieldDefs(uaDec, rDec));
}

const TagSpec *TableDef::tag(const QString &name) const
{
    for (const TagSpec &t : m_tags)
        if (t.name.compare(name, Qt::CaseInsensitive) == 0)
            return &t;
    return nullptr;
}

// Reads the catalogue text line by line; every fault is recorded with its line number.
class CatalogParser
{
public:
    explicit CatalogParser(Catalog &c) : m_cat(c) {}

    void parse(const QString &text)
    {
        const QStringList lines = text.split(QLatin1Char('\n'));
        for (int i = 0; i < lines.size(); ++i) {
            m_line = i + 1;
            QString comment;
            QList<Token> toks;
            if (!tokenize(lines.at(i), toks, comment))
                continue;
            if (toks.isEmpty()) {
                if (!m_table)
                    m_pendingComment = comment;
                continue;
            }
            statement(toks, comment);
        }
        if (m_table)
            error(QStringLiteral("table %1 has no end").arg(m_table->m_name));
        finish();
    }

private:
    void error(const QString &msg) { m_cat.m_errors.append(QStringLiteral("line %1: %2").arg(m_line).arg(msg)); }

    bool tokenize(const QString &line, QList<Token> &out, QString &comment)
    {
        Token cur;
        bool inToken = false, inQuote = false;
        for (int i = 0; i < line.size(); ++i) {
            const QChar c = line.at(i);
            if (inQuote) {
                cur.raw += c;
                if (c == QLatin1Char('\\') && i + 1 < line.size()) {
                    const QChar e = line.at(++i);
                    cur.raw += e;
                    switch (e.unicode()) {
                    case 'r': cur.text += QLatin1Char('\r'); break;
                    case 'n': cur.text += QLatin1Char('\n'); break;
                    case '"': cur.text += QLatin1Char('"'); break;
                    case '\\': cur.text += QLatin1Char('\\'); break;
                    default: error(QStringLiteral("unknown escape \\%1").arg(e)); return false;
                    }
                } else if (c == QLatin1Char('"')) {
                    inQuote = false;
                } else {
                    cur.text += c;
                }
                continue;
            }
            if (c == QLatin1Char('#')) {
                comment = line.mid(i + 1).trimmed();
                break;
            }
            if (c.isSpace()) {
                if (inToken) {
                    out.append(cur);
                    cur = Token();
                    inToken = false;
                }
                continue;
            }
            inToken = true;
            cur.raw += c;
            if (c == QLatin1Char('"'))
                inQuote = true;
            else
                cur.text += c;
        }
        if (inQuote) {
            error(QStringLiteral("unterminated text"));
            return false;
        }
        if (inToken)
            out.append(cur);
        return true;
    }

    void statement(const QList<Token> &t, const QString &comment)
    {
        const QString kw = t.at(0).raw;
        if (!m_table) {
            if (kw == QLatin1String("version")) {
                const QDate d = t.size() == 2 ? QDate::fromString(t.at(1).raw, Qt::ISODate) : QDate();
                if (!d.isValid())
                    error(QStringLiteral("version needs a date yyyy-mm-dd"));
                m_cat.m_version = d;
            } else if (kw == QLatin1String("list")) {
                if (t.size() < 2) {
                    error(QStringLiteral("list needs a name"));
                    return;
                }
                QStringList items;
                for (int i = 2; i < t.size(); ++i)
                    items.append(t.at(i).raw);
                if (m_cat.m_lists.contains(t.at(1).raw))
                    error(QStringLiteral("list %1 given twice").arg(t.at(1).raw));
                m_cat.m_lists.insert(t.at(1).raw, items);
                m_listLines.insert(t.at(1).raw, m_line);
            } else if (kw == QLatin1String("table")) {
                beginTable(t);
            } else {
                error(QStringLiteral("unknown statement '%1'").arg(kw));
            }
            m_pendingComment.clear();
            return;
        }
        if (kw == QLatin1String("end")) {
            endTable();
        } else if (kw == QLatin1String("tag")) {
            parseTag(t);
        } else if (kw == QLatin1String("order")) {
            if (t.size() != 2)
                error(QStringLiteral("order needs one tag name"));
            else
                m_table->m_order = t.at(1).raw.toUpper();
        } else if (kw == QLatin1String("row")) {
            parseRow(t);
        } else if (kw == QLatin1String("fix")) {
            parseFix(t);
        } else {
            parseField(t, comment);
        }
    }

    void beginTable(const QList<Token> &t)
    {
        static const QHash<QString, TableKind> kinds = {
            {QStringLiteral("template"), TableKind::Template},
            {QStringLiteral("settings"), TableKind::Settings},
            {QStringLiteral("version"), TableKind::Version},
            {QStringLiteral("structure"), TableKind::Structure},
            {QStringLiteral("cursor"), TableKind::Cursor},
        };
        if (t.size() != 3 || !kinds.contains(t.at(2).raw)) {
            error(QStringLiteral("table needs a name and a kind"));
            m_table = std::make_shared<TableDef>();   // swallow the body up to its end
            m_discard = true;
            return;
        }
        m_table = std::make_shared<TableDef>();
        m_table->m_name = t.at(1).raw;
        m_table->m_kind = kinds.value(t.at(2).raw);
        m_table->m_comment = m_pendingComment;
        m_discard = false;
        if (!isTableName(m_table->m_name))
            error(QStringLiteral("bad table name %1").arg(m_table->m_name));
        if (m_cat.m_byName.contains(m_table->m_name.toUpper()))
            error(QStringLiteral("table %1 given twice").arg(m_table->m_name));
    }

    void endTable()
    {
        TableDef &tb = *m_table;
        if (tb.m_fields.isEmpty())
            error(QStringLiteral("table %1 has no fields").arg(tb.m_name));
        if (tb.m_fields.size() > 255)
            error(QStringLiteral("table %1 has %2 fields, more than 255").arg(tb.m_name).arg(tb.m_fields.size()));
        if (!tb.m_order.isEmpty() && !tb.tag(tb.m_order))
            error(QStringLiteral("table %1: order %2 is no tag").arg(tb.m_name, tb.m_order));
        if (!m_discard) {
            m_cat.m_byName.insert(tb.m_name.toUpper(), int(m_cat.m_tables.size()));
            m_cat.m_tables.append(m_table);
        }
        m_table.reset();
    }

    void parseField(const QList<Token> &t, const QString &comment)
    {
        if (t.size() < 2) {
            error(QStringLiteral("field %1 needs a type").arg(t.at(0).raw));
            return;
        }
        FieldSpec f;
        f.comment = comment;
        const QString name = t.at(0).raw;
        if (!isFieldName(name))
            error(QStringLiteral("bad field name %1").arg(name));
        f.def.name = name.toUpper();
        const QString type = t.at(1).raw;
        if (type.size() != 1 || !QStringLiteral("CNFDTMGILYB").contains(type)) {
            error(QStringLiteral("field %1: unknown type %2").arg(name, type));
            return;
        }
        f.def.type = type.at(0).toLatin1();
        int i = 2;
        QList<QString> numbers;
        while (i < t.size() && t.at(i).raw != QLatin1String("null") && t.at(i).raw != QLatin1String("binary"))
            numbers.append(t.at(i++).raw);
        for (; i < t.size(); ++i) {
            if (t.at(i).raw == QLatin1String("null"))
                f.def.nullable = true;
            else if (t.at(i).raw == QLatin1String("binary"))
                f.def.binary = true;
            else
                error(QStringLiteral("field %1: unknown flag %2").arg(name, t.at(i).raw));
        }
        const int fixed = db::fixedWidth(f.def.type);
        if (fixed) {
            if (!numbers.isEmpty())
                error(QStringLiteral("field %1: type %2 takes no width").arg(name, type));
            f.def.width = fixed;
        } else if (numbers.isEmpty() || numbers.size() > 2) {
            error(QStringLiteral("field %1: width needed").arg(name));
            return;
        } else if (numbers.at(0) == QLatin1String("ua") || numbers.at(0) == QLatin1String("res")) {
            if (f.def.type != 'N' || numbers.size() != 1)
                error(QStringLiteral("field %1: a setting width is for N fields alone").arg(name));
            f.rule = numbers.at(0) == QLatin1String("ua") ? WidthRule::Leakage : WidthRule::Resistance;
            const auto w = f.rule == WidthRule::Leakage ? leakageWidth(0) : resistanceWidth(0);
            f.def.width = w.first;
            f.def.decimals = w.second;
        } else {
            bool ok1 = true, ok2 = true;
            f.def.width = numbers.at(0).toInt(&ok1);
            f.def.decimals = numbers.size() > 1 ? numbers.at(1).toInt(&ok2) : 0;
            if (!ok1 || !ok2)
                error(QStringLiteral("field %1: bad width").arg(name));
            const int maxWidth = f.def.type == 'C' ? 254 : 20;
            if (f.def.width < 1 || f.def.width > maxWidth)
                error(QStringLiteral("field %1: width %2 out of range").arg(name).arg(f.def.width));
            if (f.def.type == 'C' && numbers.size() > 1)
                error(QStringLiteral("field %1: text takes no decimals").arg(name));
            if (f.def.decimals < 0 || (f.def.decimals > 0 && f.def.decimals > f.def.width - 2))
                error(QStringLiteral("field %1: decimals %2 do not fit width %3").arg(name).arg(f.def.decimals).arg(f.def.width));
        }
        if (f.def.binary && f.def.type != 'C' && f.def.type != 'M')
            error(QStringLiteral("field %1: binary is for C and M fields").arg(name));
        if (m_table->m_index.contains(f.def.name))
            error(QStringLiteral("field %1 given twice").arg(name));
        m_table->m_index.insert(f.def.name, int(m_table->m_fields.size()));
        m_table->m_fields.append(f);
    }

    void parseTag(const QList<Token> &t)
    {
        if (t.size() < 3 || t.size() > 4 || (t.size() == 4 && t.at(3).raw != QLatin1String("desc"))) {
            error(QStringLiteral("tag needs a name, a key and optionally desc"));
            return;
        }
        TagSpec tag;
        tag.name = t.at(1).raw.toUpper();
        tag.descending = t.size() == 4;
        if (!isFieldName(tag.name))
            error(QStringLiteral("bad tag name %1").arg(tag.name));
        if (m_table->tag(tag.name))
            error(QStringLiteral("tag %1 given twice").arg(tag.name));
        static const QRegularExpression part(QStringLiteral("^(?:(upper|int2|int4)\\(([A-Za-z0-9_]+)\\)|([A-Za-z0-9_]+))$"));
        for (const QString &p : t.at(2).raw.split(QLatin1Char('+'))) {
            const auto m = part.match(p);
            if (!m.hasMatch()) {
                error(QStringLiteral("tag %1: bad key part %2").arg(tag.name, p));
                return;
            }
            KeyPart kp;
            const QString fn = m.captured(1);
            kp.field = (fn.isEmpty() ? m.captured(3) : m.captured(2)).toUpper();
            kp.function = fn == QLatin1String("upper") ? KeyFunction::Upper
                          : fn == QLatin1String("int2") ? KeyFunction::Int2
                          : fn == QLatin1String("int4") ? KeyFunction::Int4
                                                        : KeyFunction::None;
            const FieldSpec *f = m_table->field(kp.field);
            if (!f) {
                error(QStringLiteral("tag %1: no field %2").arg(tag.name, kp.field));
                return;
            }
            if (kp.function == KeyFunction::Upper && f->def.type != 'C')
                error(QStringLiteral("tag %1: upper() needs a text field").arg(tag.name));
            if ((kp.function == KeyFunction::Int2 || kp.function == KeyFunction::Int4) && !db::isNumeric(f->def.type))
                error(QStringLiteral("tag %1: int2()/int4() need a number field").arg(tag.name));
            if (f->def.isMemo())
                error(QStringLiteral("tag %1: a memo field cannot be keyed").arg(tag.name));
            tag.parts.append(kp);
        }
        m_table->m_tags.append(tag);
    }

    // Parses a written value for field f; false (with an error) when it does not suit the field.
    bool parseValue(const FieldSpec &f, const Token &tok, db::Value &out)
    {
        const QString &raw = tok.raw;
        const char type = f.def.type;
        const QString name = f.def.name.toLower();
        if (raw.startsWith(QLatin1Char('"'))) {
            if (type != 'C' && type != 'M') {
                error(QStringLiteral("%1: text given to a %2 field").arg(name).arg(QLatin1Char(type)));
                return false;
            }
            const auto stored = db::toStoredBytes(tok.text);
            if (!stored.ok() || (type == 'C' && stored->size() > f.def.width)) {
                error(QStringLiteral("%1: text does not fit %2 bytes").arg(name).arg(f.def.width));
                return false;
            }
            out = db::Value(tok.text);
            return true;
        }
        if (raw == QLatin1String("{}") || QDate::fromString(raw, Qt::ISODate).isValid()) {
            if (type != 'D') {
                error(QStringLiteral("%1: date given to a %2 field").arg(name).arg(QLatin1Char(type)));
                return false;
            }
            out = raw == QLatin1String("{}") ? db::Value::emptyDate() : db::Value(QDate::fromString(raw, Qt::ISODate));
            return true;
        }
        if (raw == QLatin1String(".T.") || raw == QLatin1String(".F.")) {
            if (type != 'L') {
                error(QStringLiteral("%1: logical given to a %2 field").arg(name).arg(QLatin1Char(type)));
                return false;
            }
            out = db::Value(raw == QLatin1String(".T."));
            return true;
        }
        bool ok = false;
        const double v = raw.toDouble(&ok);
        if (!ok || !db::isNumeric(type)) {
            error(QStringLiteral("%1: bad value %2").arg(name, raw));
            return false;
        }
        if (type == 'N' || type == 'F') {
            const double scaled = v * std::pow(10.0, f.def.decimals);
            if (std::fabs(scaled - std::round(scaled)) > 1e-6 || numberChars(v, f.def.decimals) > f.def.width) {
                error(QStringLiteral("%1: %2 does not fit N(%3,%4)").arg(name, raw).arg(f.def.width).arg(f.def.decimals));
                return false;
            }
        } else if (type == 'I' && (v != std::floor(v) || v < -2147483648.0 || v > 2147483647.0)) {
            error(QStringLiteral("%1: %2 is no 32-bit integer").arg(name, raw));
            return false;
        }
        out = db::Value(v);
        return true;
    }

    void parseRow(const QList<Token> &t)
    {
        TemplateRow row;
        for (int i = 1; i < t.size(); ++i) {
            const QString &raw = t.at(i).raw;
            const int eq = raw.indexOf(QLatin1Char('='));
            if (eq <= 0) {
                error(QStringLiteral("row: expected field=value, got %1").arg(raw));
                return;
            }
            const QString fname = raw.left(eq);
            const FieldSpec *f = m_table->field(fname);
            if (!f) {
                error(QStringLiteral("row: no field %1 in %2").arg(fname, m_table->m_name));
                return;
            }
            if (row.has(fname)) {
                error(QStringLiteral("row: %1 given twice").arg(fname));
                return;
            }
            Token v;
            v.raw = raw.mid(eq + 1);
            v.text = t.at(i).text.mid(eq + 1);
            db::Value val;
            if (!parseValue(*f, v, val))
                return;
            row.values.append({f->def.name, val});
        }
        m_table->m_rows.append(row);
    }

    void parseFix(const QList<Token> &t)
    {
        if (t.size() != 4) {
            error(QStringLiteral("fix needs a field and two values"));
            return;
        }
        const FieldSpec *f = m_table->field(t.at(1).raw);
        if (!f) {
            error(QStringLiteral("fix: no field %1").arg(t.at(1).raw));
            return;
        }
        ValueFix fx;
        fx.field = f->def.name;
        if (parseValue(*f, t.at(2), fx.from) && parseValue(*f, t.at(3), fx.to))
            m_table->m_fixes.append(fx);
    }

    void finish()
    {
        if (!m_cat.m_version.isValid())
            error(QStringLiteral("no version"));
        for (auto it = m_cat.m_lists.cbegin(); it != m_cat.m_lists.cend(); ++it) {
            m_line = m_listLines.value(it.key());
            QSet<QString> seen;
            for (const QString &n : it.value()) {
                if (!m_cat.m_byName.contains(n.toUpper()))
                    error(QStringLiteral("list %1 names no table %2").arg(it.key(), n));
                if (seen.contains(n.toUpper()))
                    error(QStringLiteral("list %1 names %2 twice").arg(it.key(), n));
                seen.insert(n.toUpper());
            }
        }
    }

    Catalog &m_cat;
    int m_line = 0;
    std::shared_ptr<TableDef> m_table;
    bool m_discard = false;
    QString m_pendingComment;
    QHash<QString, int> m_listLines;
};

std::unique_ptr<Catalog> Catalog::fromText(const QString &text)
{
    auto c = std::make_unique<Catalog>();
    CatalogParser(*c).parse(text);
    return c;
}

QString Catalog::builtinText()
{
    QFile f(QStringLiteral(":/catalog/tables.cat"));
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(f.readAll());
}

const Catalog &Catalog::instance()
{
    static const std::unique_ptr<Catalog> cat = [] {
        auto c = fromText(builtinText());
        for (const QString &e : c->errors())
            qCritical("table catalogue: %s", qPrintable(e));
        if (!c->isValid()) {
            QStringList errs = c->errors();
            c = std::make_unique<Catalog>();
            c->m_errors = errs;
        }
        return c;
    }();
    return *cat;
}

const TableDef *Catalog::table(const QString &name) const
{
    const int i = m_byName.value(name.toUpper(), -1);
    return i < 0 ? nullptr : m_tables.at(i).get();
}

QStringList Catalog::tableNames() const
{
    QStringList out;
    for (const auto &t : m_tables)
        out.append(t->name());
    return out;
}

} // namespace catalog
