/*
 * Turns a session cursor into a collector's XML file and a collector's result file into a cursor.
 * Writing walks the cursor row by row, formats each value by its column type and streams it into a
 * temporary file that replaces the target at commit. Reading runs in three stages: parse builds a
 * tree of Nodes, itemRows flattens the tree into ItemRows in document order, and ReadCollectorXml
 * fits them to the column widths and appends them. The cursor exists before the file is opened, so
 * a failed read leaves it empty rather than missing.
 */
#include "common/collectorxml.h"

#include "db/big5.h"
#include "db/session.h"
#include "db/table.h"

#include <QFile>
#include <QSaveFile>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <memory>
#include <vector>

namespace common {

namespace {

// --- writing -------------------------------------------------------------------------------

bool isXmlChar(char32_t c)
{
    // The character range of XML 1.0: of the control characters below 0x20 just tab, line feed and
    // carriage return pass, and surrogates, U+FFFE and U+FFFF do not. A vertical tab (0x0B) is
    // therefore dropped by writeText.
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD)
           || (c >= 0x10000 && c <= 0x10FFFF);
}

// Cuts U+0020 alone, so a tab or line feed at the end stays; a text of nothing but blanks becomes
// "".
QString withoutTrailingBlanks(const QString &s)
{
    qsizetype n = s.size();
    while (n > 0 && s.at(n - 1) == QLatin1Char(' '))
        --n;
    return s.left(n);
}

// The column type picks the format, so a column looks the same in each row. Null and an empty date
// both give "", and a reader of the file cannot tell them apart.
QString fieldText(const db::FieldDef &f, const db::Value &v)
{
    if (v.isNull())
        return QString();
    switch (db::FieldType(f.type)) {
    case db::FieldType::Date: {
        // A date column may hand over a date-time value; its time part is dropped here.
        const QDate d = v.isDateTime() ? v.toDateTime().date() : v.toDate();
        return d.isValid() ? d.toString(QStringLiteral("yyyy-MM-dd")) : QString();
    }
    case db::FieldType::DateTime: {
        const QDateTime dt = v.toDateTime();
        return dt.isValid() ? dt.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) : QString();
    }
    case db::FieldType::Logical:
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case db::FieldType::Numeric: case db::FieldType::Float: case db::FieldType::Double:
        // Format 'f' keeps large numbers out of exponent notation; with 2 decimals 3.5 is written
        // as "3.50".
        return QString::number(v.toDouble(), 'f', f.decimals);
    case db::FieldType::Integer:
        return QString::number(v.toDouble(), 'f', 0);
    case db::FieldType::Currency:
        // Four decimals whatever the field definition says.
        return QString::number(v.toDouble(), 'f', 4);
    case db::FieldType::Memo:
        // Memo texts keep their trailing blanks, unlike the character columns in the default
        // branch.
        return v.isBinary() ? QString::fromLatin1(v.toBinary().toBase64()) : v.toString();
    default:
        if (v.isBinary())
            return QString::fromLatin1(v.toBinary().toBase64());
        return withoutTrailingBlanks(v.toString());
    }
}

// Writes s as character data: carriage returns as references (a parser would fold them
// into line feeds), characters XML cannot hold left out.
void writeText(QXmlStreamWriter &w, const QString &s)
{
    // Collects plain characters so that they go out in one call; "A\rB" is written as A, the
    // reference &#13; and B.
    QString run;
    // Walks code points, not QChars: a character above U+FFFF is a surrogate pair, and each half
    // alone would fail isXmlChar and be lost.
    for (const char32_t c : s.toUcs4()) {
        if (c == 0xD) {
            if (!run.isEmpty())
                w.writeCharacters(run);
            run.clear();
            w.writeEntityReference(QStringLiteral("#13"));
        } else if (isXmlChar(c)) {
            run += QString::fromUcs4(&c, 1);
        }
    }
    if (!run.isEmpty())
        w.writeCharacters(run);
}

// --- reading -------------------------------------------------------------------------------

// An element as the walk sees it: its name, attributes and child nodes (texts and elements);
// texts of blanks only are dropped, as a document loaded without kept white space has them.
struct Node
{
    // Tells which members count: a text node fills text, an element fills name, attributes and
    // children.
    bool isText = false;
    QString name;
    QString text;
    QXmlStreamAttributes attributes;
    std::vector<std::unique_ptr<Node>> children;

    // Joins the texts below this node in document order. It calls itself once per level, which is
    // why parse limits the depth.
    QString allText() const
    {
        if (isText)
            return text;
        QString s;
        for (const auto &c : children)
            s += c->allText();
        return s;
    }
    // Searches the direct children, not deeper levels. The pointer stays owned by the tree; null
    // means no such element.
    const Node *firstElement(const QString &childName) const
    {
        for (const auto &c : children)
            if (!c->isText && c->name == childName)
                return c.get();
        return nullptr;
    }
};

QString position(const QXmlStreamReader &r)
{
    return QStringLiteral("（第 %1 行第 %2 欄）").arg(r.lineNumber()).arg(r.columnNumber());
}

// Deeper nesting than any collector writes is refused, so that no file can exhaust the stack.
constexpr size_t kMaxDepth = 64;

// Returns a nameless holder whose children are the document's top-level nodes. The vector open is
// the path from that holder to the current element; its raw pointers stay good because every Node
// is allocated on its own and owned by its parent, even when a children vector grows.
base::Result<std::unique_ptr<Node>> parse(QIODevice &in, const QString &file)
{
    QXmlStreamReader r(&in);
    auto root = std::make_unique<Node>();
    std::vector<Node *> open{root.get()};
    while (!r.atEnd()) {
        switch (r.readNext()) {
        case QXmlStreamReader::DTD:
            // The DTD comes before the root element, so a file with entities is refused before its
            // content could expand them.
            if (!r.entityDeclarations().isEmpty())
                return base::fail(QStringLiteral("收集器檔案「%1」宣告了實體，不予讀取%2").arg(file, position(r)));
            break;
        case QXmlStreamReader::StartElement: {
            // The holder counts in open, so the size is 1 when the root element starts: the 64th
            // nested element passes and the 65th is refused.
            if (open.size() > kMaxDepth)
                return base::fail(QStringLiteral("收集器檔案「%1」的元素層次過深%2").arg(file, position(r)));
            auto n = std::make_unique<Node>();
            n->name = r.name().toString();
            n->attributes = r.attributes();
            // Must be taken before the move below, which leaves n empty.
            Node *raw = n.get();
            open.back()->children.push_back(std::move(n));
            open.push_back(raw);
            break;
        }
        case QXmlStreamReader::EndElement:
            open.pop_back();
            break;
        case QXmlStreamReader::Characters:
            // Line breaks and indentation between elements are dropped, or they would become the
            // first child that itemRow reads as the result. Blanks inside a CDATA section are
            // kept.
            if (!r.isWhitespace() || r.isCDATA()) {
                auto t = std::make_unique<Node>();
                t->isText = true;
                t->text = r.text().toString();
                open.back()->children.push_back(std::move(t));
            }
            break;
        default:
            break;
        }
    }
    // A file that breaks off early also ends the loop with an error and is caught here; the
    // partial tree is discarded.
    if (r.hasError())
        return base::fail(QStringLiteral("收集器檔案「%1」不是正確的 XML：%2%3").arg(file, r.errorString(), position(r)));
    return root;
}

// One row of the future cursor, still uncut: storable fits the texts to the columns at the append.
struct ItemRow
{
    QString place;
    QString item;
    QString desc;
    QString result;
    int level = 1;
};

// Splits at the first blank: "A01 Fire door" gives item "A01" and desc "Fire door". Without a
// blank the whole text is the item and desc stays empty.
ItemRow itemRow(const Node &e, const QString &place, int level)
{
    ItemRow row;
    row.place = place;
    row.level = level;
    const QString text = e.attributes.value(QLatin1String("text")).toString();
    const qsizetype blank = text.indexOf(QLatin1Char(' '));
    row.item = blank < 0 ? text : text.left(blank);
    row.desc = blank < 0 ? QString() : text.mid(blank + 1);
    // The first child may be a text or an element, whose inner texts are then joined. No children
    // leaves the result empty.
    if (!e.children.empty())
        row.result = e.children.front()->allText().trimmed();
    return row;
}

// Goes down four fixed levels: holder, root element, record, and the record's elements. The
// variable place lives outside the loops, so a place found in one record still holds for items in
// the next, and items before the first place get an empty one.
QList<ItemRow> itemRows(const Node &document)
{
    QList<ItemRow> rows;
    QString place;
    for (const auto &root : document.children) {
        if (root->isText)
            continue;
        for (const auto &record : root->children) {
            if (record->isText)
                continue;
            for (const auto &e : record->children) {
                if (e->isText)
                    continue;
                // Compares the beginning of the name, so an element with something after these
                // characters counts as well.
                if (e->name.startsWith(QStringLiteral("場所編號"))) {
                    place = e->allText().trimmed();
                } else if (e->name == QLatin1String("items")) {
                    for (const auto &item : e->children) {
                        if (item->isText)
                            continue;
                        rows.append(itemRow(*item, place, 1));
                        if (const Node *subs = item->firstElement(QStringLiteral("subitems")))
                            for (const auto &sub : subs->children)
                                if (!sub->isText && sub->name == QLatin1String("subitem"))
                                    rows.append(itemRow(*sub, place, 2));
                    }
                }
            }
        }
    }
    return rows;
}

// s with every character that Big5 cannot store replaced by "?", cut to width bytes.
QString storable(const QString &s, int width)
{
    QString out;
    for (const char32_t c : s.toUcs4()) {
        const QString one = QString::fromUcs4(&c, 1);
        // Tests one character at a time, so a character Big5 lacks costs itself and not the whole
        // text.
        out += db::toStoredBytes(one).ok() ? one : QStringLiteral("?");
    }
    // The width counts Big5 bytes, two for a Chinese character: the 6 bytes of item hold three of
    // them.
    return db::big5Left(out, width);
}

db::FieldDef column(const char *name, char type, int width)
{
    db::FieldDef f;
    f.name = QString::fromLatin1(name).toUpper();
    f.type = type;
    f.width = width;
    return f;
}

} // namespace

base::Status CreateCollectXml(db::DataSession &session, const QString &cursor, const QString &file)
{
    db::Table *t = session.table(cursor);
    if (!t)
        return base::fail(QStringLiteral("寫入收集器檔案「%1」失敗：資料表「%2」未開啟").arg(file, cursor));
    // Until commit succeeds the target is untouched; the early returns and a writer error drop the
    // temporary file.
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly))
        return base::fail(QStringLiteral("無法寫入收集器檔案「%1」：%2").arg(file, out.errorString()));
    // The mark and the declaration are written by hand, so writeStartDocument must not be called
    // on the writer below, or the file would get a second declaration.
    out.write("\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"yes\"?>\n");

    const QList<db::FieldDef> fields = t->structure().userFields();
    QList<int> indexes;
    // Looks each position up once, because value() takes positions in the table, which need not
    // match those in fields.
    for (const db::FieldDef &f : fields)
        indexes.append(t->fieldIndex(f.name));
    const int keep = t->eof() ? 0 : t->recno();

    QXmlStreamWriter w(&out);
    w.setAutoFormatting(true);
    w.writeStartElement(QString::fromLatin1(kCollectorRoot));
    for (bool more = t->goTop(); more && !t->eof(); more = t->skip()) {
        w.writeStartElement(cursor);
        for (int i = 0; i < fields.size(); ++i) {
            w.writeStartElement(fields.at(i).name.toLower());
            writeText(w, fieldText(fields.at(i), t->value(indexes.at(i))));
            w.writeEndElement();
        }
        w.writeEndElement();
    }
    w.writeEndElement();
    w.writeCharacters(QStringLiteral("\n"));
    t->goTo(keep); // 0: back at the end
    // commit runs last and not at all after a writer error, so a broken document never replaces
    // the old file.
    if (w.hasError() || !out.commit())
        return base::fail(QStringLiteral("無法寫入收集器檔案「%1」：%2").arg(file, out.errorString()));
    return base::ok();
}

base::Status ReadCollectorXml(db::DataSession &session, const QString &file, const QString &cursor)
{
    // Created before the file is opened, so the caller finds an empty cursor even when reading
    // fails. The widths here must match those given to storable below.
    db::Table *t = session.createCursor(cursor, db::Structure({column("place", 'C', 40), column("item", 'C', 6),
                                                               column("desc", 'C', 50), column("result", 'C', 50),
                                                               column("level", 'N', 1)}));
    if (!t)
        return base::fail(QStringLiteral("無法建立資料表「%1」").arg(cursor));
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return base::fail(QStringLiteral("無法讀取收集器檔案「%1」：%2").arg(file, in.errorString()));
    const base::Result<std::unique_ptr<Node>> document = parse(in, file);
    if (!document.ok())
        return document.failure();
    for (const ItemRow &row : itemRows(**document)) {
        if (!t->appendValues({{QStringLiteral("place"), storable(row.place, 40)},
                              {QStringLiteral("item"), storable(row.item, 6)},
                              {QStringLiteral("desc"), storable(row.desc, 50)},
                              {QStringLiteral("result"), storable(row.result, 50)},
                              {QStringLiteral("level"), row.level}})) {
            // Saved first, since the zap below may set another error. Emptying the cursor keeps a
            // failed import from looking like a short one.
            const QString why = t->lastError();
            if (!t->zap())
                return base::fail(QStringLiteral("無法清除資料表「%1」：%2").arg(cursor, t->lastError()));
            return base::fail(QStringLiteral("讀取收集器檔案「%1」失敗：%2").arg(file, why));
        }
    }
    t->goTop();
    return base::ok();
}

} // namespace common
