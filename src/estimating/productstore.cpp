/*
 * Reads, searches and edits the product table through a db::DataSession that the caller owns.
 * Lookups scan the whole table and compare raw Big5 field bytes, so search texts are first
 * converted and mostly padded with blanks to the field width, and rows are decoded to ProductRow
 * only once they are wanted. Public methods that change data first ask writeGate for the edit
 * right, then collect and check what they need, and nearly all write inside one db::Transaction
 * that is rolled back at the first failure. Deletions also consult the purchase table, because a
 * purchased product must stay. The later part handles compositions, texts of fixed 20-character
 * entries that name other products and quantities, from which list prices are recomputed.
 */
#include "estimating/productstore.h"

#include "common/recordid.h"
#include "db/big5.h"
#include "db/query.h"
#include "db/storedtext.h"
#include "db/transaction.h"
#include "estimating/estimate.h"
#include "estimating/formula.h"
#include "frame/datafolder.h"
#include "frame/globals.h"
#include "frame/rights.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>

namespace estimating {

namespace {

QString trimmed(const db::Value &v) { return db::rightTrimmed(v.toString()); }

// Big5 bytes of a filter text without trailing blanks; nullopt when Big5 cannot hold it.
std::optional<QByteArray> needle(const QString &text)
{
    bool ok = true;
    QByteArray b = db::toBig5(db::rightTrimmed(text), &ok);
    if (!ok)
        return std::nullopt;
    return b;
}

// Holds only for a byte known to start a character: the second byte of a Big5 pair may fall in
// this range too, or may equal an ASCII character.
bool isLeadByte(uchar c) { return c >= 0x81 && c <= 0xfe; }

// True when bytes hold sub starting on a character boundary.
bool containsOnBoundary(const QByteArray &bytes, const QByteArray &sub)
{
    // A plain byte search can hit the second half of one character plus the first half of the
    // next. With the bytes A4 40 A4 41 and sub 40 A4, indexOf finds position 1, but stepping by
    // characters goes from 0 to 2, so that hit is rejected. An empty sub is found at 0 and counts
    // as contained.
    qsizetype from = 0;
    while (true) {
        const qsizetype at = bytes.indexOf(sub, from);
        if (at < 0)
            return false;
        qsizetype p = 0;
        // Steps from the start of the field, since a byte in the middle does not tell by itself
        // whether it begins a character.
        while (p < at)
            p += isLeadByte(uchar(bytes.at(p))) ? 2 : 1;
        if (p == at)
            return true;
        // Moves on by one byte only, because a genuine match may overlap the rejected one.
        from = at + 1;
    }
}

// Equal as far as the shorter of the two reaches.
bool shorterEquals(const QByteArray &field, const QByteArray &text)
{
    // If either side is empty, n is 0 and the result is true, so callers must decide beforehand
    // whether an empty text should match everything.
    const qsizetype n = std::min(field.size(), text.size());
    return std::equal(field.constData(), field.constData() + n, text.constData());
}

// Builds the byte form used to compare with rawField: trailing blanks are dropped, then the text
// is filled up to width. For width 6, "AB" becomes "AB" and four blanks. A longer text is not cut,
// so it cannot equal a field of that width.
QByteArray padded(const QString &text, int width)
{
    QByteArray b = db::toBig5(db::rightTrimmed(text));
    if (b.size() < width)
        b.append(QByteArray(width - b.size(), ' '));
    return b;
}

QString fixed(double v, int decimals) { return QString::number(v, 'f', decimals); }

// The product of row recno (the table is left standing on it).
ProductRow decode(db::Table &t, int recno)
{
    // The result of goTo is not looked at, so recno must come from a scan or a successful goTo.
    // Callers hold a RecordGuard because this moves the current record.
    t.goTo(recno);
    ProductRow row;
    row.recno = recno;
    row.id = trimmed(t.value(QStringLiteral("id")));
    row.kind = trimmed(t.value(QStringLiteral("kind")));
    row.subKind = trimmed(t.value(QStringLiteral("sub_kind")));
    row.code = trimmed(t.value(QStringLiteral("mat_no")));
    row.desc1 = trimmed(t.value(QStringLiteral("desc1")));
    row.desc2 = trimmed(t.value(QStringLiteral("desc2")));
    row.spec1 = trimmed(t.value(QStringLiteral("spec1")));
    row.spec2 = trimmed(t.value(QStringLiteral("spec2")));
    row.unit = trimmed(t.value(QStringLiteral("unit")));
    row.brand = trimmed(t.value(QStringLiteral("mf")));
    row.nprice = t.value(QStringLiteral("nprice")).toDouble();
    row.discount = t.value(QStringLiteral("discount")).toDouble();
    row.discountI = t.value(QStringLiteral("discount_i")).toDouble();
    row.minPrice = t.value(QStringLiteral("min_price")).toDouble();
    return row;
}

} // namespace

// Field numbers and compiled conditions of one query.
struct ProductStore::Fields
{
    // Looked up once per query, so that accepts can read raw bytes by number for every record
    // without searching for names again.
    int kind, subKind, code, desc1, desc2, spec1, spec2;
    struct Contains { int field; QByteArray text; };
    QList<Contains> contains;
    std::optional<QByteArray> prefix;
    // Kind and sub kind, both padded to their field widths. Only list sets this; filterValues
    // leaves it empty and tests the two fields itself.
    std::optional<std::pair<QByteArray, QByteArray>> node;
    bool nodeEquality = false;   // empty parts match everything, others the whole field
    bool prefixTexts = false;    // the texts begin their field
    bool impossible = false; // a text Big5 cannot hold matches nothing

    // Turns the filter into byte conditions. The field named by skip gets no text condition, so
    // that filterValues can offer the alternatives for a box without that box's present text
    // narrowing them.
    Fields(const db::Table &t, const ProductFilter &f, const QString &skip = {})
    {
        kind = t.fieldIndex(QStringLiteral("kind"));
        subKind = t.fieldIndex(QStringLiteral("sub_kind"));
        code = t.fieldIndex(QStringLiteral("mat_no"));
        desc1 = t.fieldIndex(QStringLiteral("desc1"));
        desc2 = t.fieldIndex(QStringLiteral("desc2"));
        spec1 = t.fieldIndex(QStringLiteral("spec1"));
        spec2 = t.fieldIndex(QStringLiteral("spec2"));
        prefixTexts = f.mode == ProductFilter::Mode::CompositionPicker;
        const std::pair<const QString *, int> boxes[] = {
            {&f.desc1, desc1}, {&f.desc2, desc2}, {&f.spec1, spec1}, {&f.spec2, spec2}};
        for (const auto &[text, field] : boxes) {
            // Blank boxes set no condition. Without this test an empty text would be added, which
            // every record matches.
            if (db::rightTrimmed(*text).isEmpty() || t.structure().field(field).name.compare(skip, Qt::CaseInsensitive) == 0)
                continue;
            // A text that cannot be converted must not simply be dropped, as the query would then
            // return more than was asked for; impossible makes the callers return an empty result
            // instead.
            if (auto b = needle(*text))
                contains.append({field, *b});
            else
                impossible = true;
        }
        // The code is matched from the start of its field in every mode, unlike the four texts,
        // whose position depends on prefixTexts.
        if (!db::rightTrimmed(f.code).isEmpty()) {
            prefix = needle(f.code);
            impossible = impossible || !prefix;
        }
    }

    // Tests the record the table is standing on; all conditions must hold. It does not check for
    // deleted records, which the scanning loops leave out beforehand.
    bool accepts(const db::Table &t) const
    {
        if (prefix && !t.rawField(code).startsWith(*prefix))
            return false;
        for (const Contains &c : contains)
            if (prefixTexts ? !t.rawField(c.field).startsWith(c.text) : !containsOnBoundary(t.rawField(c.field), c.text))
                return false;
        // A blank kind or sub kind leaves that level open here, so kind "A" with a blank sub kind
        // accepts all of A's products. The parts are already padded, hence trimmed() for the
        // emptiness test and a plain comparison for the rest.
        if (node && nodeEquality)
            return (node->first.trimmed().isEmpty() || t.rawField(kind) == node->first)
                   && (node->second.trimmed().isEmpty() || t.rawField(subKind) == node->second);
        // In this form a blank part is not a wildcard: it was padded to blanks, and those blanks
        // are compared with the field like any other text.
        if (node && !(shorterEquals(t.rawField(kind), node->first) && shorterEquals(t.rawField(subKind), node->second)))
            return false;
        return true;
    }
};

// Kind and sub kind do not count, because list uses the answer to decide whether the chosen node
// limits the search.
bool ProductFilter::hasText() const
{
    for (const QString *s : {&desc1, &desc2, &spec1, &spec2, &code})
        if (!db::rightTrimmed(*s).isEmpty())
            return true;
    return false;
}

QStringList ProductRow::columns() const
{
    // A discount of 0 stands for no discount, not for a free product. A price of 200 with discount
    // 0.85 gives 170.00; with discount 0 the amount stays 200.00 and the discount column shows a
    // blank.
    const double amount = discount == 0 ? nprice : nprice * discount;
    return {code,
            desc1 + QLatin1Char(' ') + desc2 + QLatin1Char(' ') + spec1 + QLatin1Char(' ') + spec2,
            unit,
            fixed(nprice, 2),
            discountI == 0 ? QStringLiteral(" ") : fixed(discountI, 5),
            fixed(minPrice, 2),
            discount == 0 ? QStringLiteral(" ") : fixed(discount, 5),
            fixed(amount, 2),
            brand};
}

// The store keeps pointers to the session and to the table opened in it, so the session must
// outlive the store.
base::Result<ProductStore> ProductStore::open(db::DataSession &session, const QString &path, const QString &alias,
                                              const QString &purchasesFolder)
{
    QString err;
    db::Table *t = session.open(path, alias, &err);
    if (!t)
        return base::fail(err);
    // These are the fields that queries index without checking again. Others, such as detail, are
    // not demanded here, and updatePricesFromCompositions checks for the ones it needs.
    for (const char *name : {"id", "kind", "sub_kind", "mat_no", "desc1", "desc2", "spec1", "spec2"})
        if (t->fieldIndex(QLatin1String(name)) < 0) {
            // The table was already opened under this alias, so it is closed again before failing;
            // otherwise it would stay open in the caller's session with no store using it.
            session.close(alias);
            return base::fail(QStringLiteral("%1 缺少欄位 %2").arg(QFileInfo(path).fileName(), QLatin1String(name)));
        }
    return ProductStore(session, *t, purchasesFolder);
}

base::Result<ProductStore> ProductStore::openInDataFolder(db::DataSession &session)
{
    const QString folder = frame::properties().TablesDir;
    const QString path = frame::tableFile(folder, QStringLiteral("products"));
    // If no products table is found, a default file name is passed on, so that open still works
    // with a full path. The second folder is where purchased later looks for purchase records.
    return open(session, path.isEmpty() ? folder + QStringLiteral("/products.dbf") : path, QStringLiteral("products"),
                frame::properties().TablesDir2);
}

ProductStore::ProductStore(db::DataSession &session, db::Table &table, QString purchasesFolder)
    : m_session(&session), m_table(&table), m_purchases(std::move(purchasesFolder))
{
}

// Gives the width in bytes, or 0 for an unknown field, in which case padded adds no blanks.
int ProductStore::width(const QString &field) const
{
    const int i = m_table->fieldIndex(field);
    return i < 0 ? 0 : m_table->structure().field(i).width;
}

bool ProductStore::canWrite() const
{
    // Rights set on this store take precedence; without them the program-wide ones are used.
    return frame::UserAvalible(m_rights ? *m_rights : frame::globals(), frame::kRightProductEdit, true);
}

// Turns the missing right into a failure with its message. Every public method that writes calls
// this before anything else, while setFieldIn relies on its callers having done so.
base::Status ProductStore::writeGate() const
{
    if (!canWrite())
        return base::fail(frame::noRightMessage());
    return base::ok();
}

QString ProductStore::purchasedMessage()
{
    return QStringLiteral("已有進貨資料，請先刪除進貨資料，才能執行刪除商品.");
}

// Returns the numbers of the matching undeleted records in ascending order. The list is complete
// before the caller writes, so changing the tested field cannot disturb the scan. Some callers use
// it purely as a visitor: their predicate collects data and returns false.
QList<int> ProductStore::recnosWhere(const std::function<bool(const db::Table &)> &pred) const
{
    db::RecordGuard guard(m_table);
    QList<int> out;
    const int n = m_table->recordCount();
    // Record numbers start at 1, which leaves 0 free to mean "not found" in recnoOf and "new
    // record" in storeEntry.
    for (int r = 1; r <= n; ++r) {
        if (!m_table->goTo(r) || m_table->isDeleted())
            continue;
        if (pred(*m_table))
            out.append(r);
    }
    return out;
}

// Scans the whole table on each call and returns 0 when no undeleted record has the id. With
// duplicate ids the lowest record number wins. For many ids, one scan against a set of keys, as in
// move, is cheaper.
int ProductStore::recnoOf(const QString &id) const
{
    const int f = m_table->fieldIndex(QStringLiteral("id"));
    const QByteArray key = padded(id, m_table->structure().field(f).width);
    const QList<int> r = recnosWhere([&](const db::Table &t) { return t.rawField(f) == key; });
    return r.isEmpty() ? 0 : r.first();
}

// Works in two passes: the first collects a sort key and record number for each match, the second
// decodes only the rows that are returned. This keeps a large table with a small limit from being
// decoded in full.
std::vector<ProductRow> ProductStore::list(const ProductFilter &filter) const
{
    Fields q(*m_table, filter);
    if (q.impossible)
        return {};
    // Once a text or code is entered, the search covers all kinds, except in the composition
    // picker, which stays within the chosen node.
    if (!filter.hasText() || filter.mode == ProductFilter::Mode::CompositionPicker)
        q.node = std::pair(padded(filter.kind, width(QStringLiteral("kind"))),
                           padded(filter.subKind, width(QStringLiteral("sub_kind"))));
    // The editor compares both parts as they are, so a blank sub kind there means products without
    // one; the other modes treat a blank part as open.
    q.nodeEquality = filter.mode != ProductFilter::Mode::Editor;
    std::vector<std::pair<QByteArray, int>> hits;
    {
        db::RecordGuard guard(m_table);
        const int n = m_table->recordCount();
        for (int r = 1; r <= n; ++r) {
            if (!m_table->goTo(r) || m_table->isDeleted() || !q.accepts(*m_table))
                continue;
            // Sorting follows the raw bytes of code and the four texts, that is Big5 order. The
            // record number is the second half of the pair, so equal keys come out in record
            // order.
            hits.emplace_back(m_table->rawField(q.code) + m_table->rawField(q.desc1) + m_table->rawField(q.desc2)
                                  + m_table->rawField(q.spec1) + m_table->rawField(q.spec2),
                              r);
        }
    }
    // Keeps the end within the hits: with 30 hits, a limit of 10 gives 10 rows and a limit of 100
    // gives 30. A negative limit counts as 0.
    const auto end = hits.begin() + std::min<qsizetype>(hits.size(), std::max(0, filter.limit));
    // Only the rows to be returned are put in order; those behind end stay unsorted and are not
    // used.
    std::partial_sort(hits.begin(), end, hits.end());
    std::vector<ProductRow> rows;
    rows.reserve(end - hits.begin());
    db::RecordGuard guard(m_table);
    for (auto it = hits.begin(); it != end; ++it)
        rows.push_back(decode(*m_table, it->second));
    return rows;
}

// An unknown id gives a default ProductRow, whose recno tells it apart only as far as ProductRow's
// own default does, so callers should test the id.
ProductRow ProductStore::find(const QString &id) const
{
    const int r = recnoOf(id);
    if (r == 0)
        return {};
    db::RecordGuard guard(m_table);
    return decode(*m_table, r);
}

// Collects the distinct kind and sub kind combinations in one scan, then sorts them so that the
// combinations of a kind stand together. Products filed under A, A/x and A/y give the one kind A
// and the pairs A/x and A/y.
ProductKinds ProductStore::kindsAndPairs() const
{
    const int k = m_table->fieldIndex(QStringLiteral("kind"));
    const int s = m_table->fieldIndex(QStringLiteral("sub_kind"));
    const int kw = width(QStringLiteral("kind"));
    QSet<QByteArray> seen;
    std::vector<QByteArray> keys;
    recnosWhere([&](const db::Table &t) {
        // Both fields are joined at full width, so the key can be split again at kw, and sorting
        // it orders by kind first and sub kind second.
        QByteArray key = t.rawField(k) + t.rawField(s);
        if (!seen.contains(key)) {
            seen.insert(key);
            keys.push_back(std::move(key));
        }
        return false;
    });
    std::sort(keys.begin(), keys.end());
    ProductKinds out;
    QByteArray lastKind;
    for (const QByteArray &key : keys) {
        const QByteArray kindBytes = key.left(kw);
        const QString kind = db::rightTrimmed(db::fromBig5(kindBytes));
        // Products with a blank kind belong to no named kind, so neither the kind nor their sub
        // kind is listed.
        if (kind.isEmpty())
            continue;
        // Comparing with the previous kind is enough to avoid repeats only because the keys are
        // sorted.
        if (kindBytes != lastKind) {
            out.kinds.append(kind);
            lastKind = kindBytes;
        }
        if (const QString sub = db::rightTrimmed(db::fromBig5(key.mid(kw))); !sub.isEmpty())
            out.pairs.append({kind, sub});
    }
    return out;
}

// Lists the distinct values of one field among the products that match the rest of the filter, in
// Big5 byte order. A blank field value is kept and appears as an empty text; an unknown field
// gives an empty list.
QStringList ProductStore::filterValues(const QString &field, const ProductFilter &filter) const
{
    Fields q(*m_table, filter, field);
    const int f = m_table->fieldIndex(field);
    if (q.impossible || f < 0)
        return {};
    const QByteArray kind = db::toBig5(db::rightTrimmed(filter.kind));
    const QByteArray sub = db::toBig5(db::rightTrimmed(filter.subKind));
    QSet<QByteArray> seen;
    std::vector<QByteArray> values;
    recnosWhere([&](const db::Table &t) {
        if (!q.accepts(t))
            return false;
        // An empty kind is skipped rather than compared, so it leaves the kind open in every mode.
        // The same goes for the sub kind below.
        if (!kind.isEmpty() && !shorterEquals(t.rawField(q.kind), padded(filter.kind, width(QStringLiteral("kind")))))
            return false;
        if (!sub.isEmpty()
            && !shorterEquals(t.rawField(q.subKind), padded(filter.subKind, width(QStringLiteral("sub_kind")))))
            return false;
        const QByteArray v = t.rawField(f);
        if (!seen.contains(v)) {
            seen.insert(v);
            values.push_back(v);
        }
        return false;
    });
    std::sort(values.begin(), values.end());
    QStringList out;
    for (const QByteArray &v : values)
        out.append(db::rightTrimmed(db::fromBig5(v)));
    return out;
}

// Checks that a new name can be stored completely. widthMessage must end with the opening bracket:
// for a field of width 20 the text "20 Bytes)" is added to it.
base::Status ProductStore::checkName(const QString &field, const QString &name, const QString &widthMessage) const
{
    const QString n = db::rightTrimmed(name);
    if (const int i = db::firstNonBig5(n); i >= 0) {
        // A character outside the basic Unicode plane takes two QChars; both are quoted, since
        // half a pair could not be displayed.
        const int len = n.at(i).isHighSurrogate() && i + 1 < n.size() ? 2 : 1;
        return base::fail(QStringLiteral("「%1」無法存入資料，請改用其他字元").arg(n.mid(i, len)));
    }
    const int w = width(field);
    // The limit is in Big5 bytes, not characters: a field of width 20 holds ten Chinese characters
    // or twenty ASCII ones. It is measured after the check above, when every character is known to
    // have a Big5 form.
    if (db::big5Len(n) > w)
        return base::fail(widthMessage + QString::number(w) + QStringLiteral(" Bytes)"));
    return base::ok();
}

// Writes the same values to all the records or to none: the first failing record rolls back those
// before it. An empty list is committed without changes and succeeds.
base::Status ProductStore::setAll(const QList<int> &recnos, const QList<std::pair<QString, db::Value>> &values)
{
    db::RecordGuard guard(m_table);
    db::Transaction tx(*m_session);
    tx.setStepGate(m_gate);
    for (int r : recnos)
        if (base::Status s = tx.setValues(*m_table, r, values); !s.ok())
            return tx.rollbackWith(s);
    base::Result<QStringList> c = tx.commit();
    if (!c.ok())
        return c.failure();
    return base::ok();
}

base::Status ProductStore::renameKind(const QString &from, const QString &to)
{
    if (base::Status s = writeGate(); !s.ok())
        return s;
    if (base::Status s = checkName(QStringLiteral("kind"), to, QStringLiteral("類別名稱字數不可超過其個中文字("));
        !s.ok())
        return s;
    if (db::rightTrimmed(from).isEmpty())
        return base::fail(QStringLiteral("請勿修改此根節點項目的內容"));
    const QString newName = db::rightTrimmed(to);
    // Must come before the search for an existing kind, otherwise saving an unchanged name would
    // be refused as a duplicate of itself.
    if (newName == db::rightTrimmed(from))
        return base::ok();
    // Renaming onto an existing kind would merge the two with no way to tell their products apart
    // afterwards, so it is refused.
    if (kinds().contains(newName))
        return base::fail(QStringLiteral("此類別已經存在!\n請改用其他名稱 或 將本類別的項目搬到該類別中!"));
    const int k = m_table->fieldIndex(QStringLiteral("kind"));
    const QByteArray old = padded(from, width(QStringLiteral("kind")));
    return setAll(recnosWhere([&](const db::Table &t) { return t.rawField(k) == old; }),
                  {{QStringLiteral("kind"), db::Value(newName)}});
}

// Changes only products with both this kind and the old sub kind. An empty from is allowed and
// stands for the products of the kind that have a blank sub kind.
base::Status ProductStore::renameSubKind(const QString &kind, const QString &from, const QString &to)
{
    if (base::Status s = writeGate(); !s.ok())
        return s;
    if (base::Status s = checkName(QStringLiteral("sub_kind"), to, QStringLiteral("次類別名稱字數不可超過其個中文字("));
        !s.ok())
        return s;
    const QString newName = db::rightTrimmed(to);
    if (newName == db::rightTrimmed(from))
        return base::ok();
    const QString k = db::rightTrimmed(kind);
    // Only the same kind is searched, so the same sub kind name may be used under different kinds.
    for (const auto &[pk, ps] : kindPairs())
        if (pk == k && ps == newName)
            return base::fail(QStringLiteral("此次類別已經存在於此類別之中!\n請改用其他名稱 或 將本次類別的項目搬到該次類別中!"));
    const int kf = m_table->fieldIndex(QStringLiteral("kind"));
    const int sf = m_table->fieldIndex(QStringLiteral("sub_kind"));
    const QByteArray kb = padded(kind, width(QStringLiteral("kind")));
    const QByteArray sb = padded(from, width(QStringLiteral("sub_kind")));
    return setAll(recnosWhere([&](const db::Table &t) { return t.rawField(kf) == kb && t.rawField(sf) == sb; }),
                  {{QStringLiteral("sub_kind"), db::Value(newName)}});
}

// Files the products under another kind and sub kind in one transaction. The kind must not be
// blank, but the sub kind may be. Ids that are not in the table are ignored.
base::Status ProductStore::move(const QStringList &ids, const QString &kind, const QString &subKind)
{
    if (base::Status s = writeGate(); !s.ok())
        return s;
    if (db::rightTrimmed(kind).isEmpty())
        return base::fail(QStringLiteral("不可將資料移至根節點"));
    const int f = m_table->fieldIndex(QStringLiteral("id"));
    // The ids are brought to their stored form first, so a single scan finds them all.
    QSet<QByteArray> keys;
    for (const QString &id : ids)
        keys.insert(padded(id, m_table->structure().field(f).width));
    return setAll(recnosWhere([&](const db::Table &t) { return keys.contains(t.rawField(f)); }),
                  {{QStringLiteral("kind"), db::Value(db::rightTrimmed(kind))},
                   {QStringLiteral("sub_kind"), db::Value(db::rightTrimmed(subKind))}});
}

// Appends a product under the given kind and returns its new id. Without a source id, or with one
// that is not found, the record gets only the values listed in own.
base::Result<QString> ProductStore::newCopy(const QString &sourceId, const QString &kind, const QString &subKind)
{
    if (base::Status s = writeGate(); !s.ok())
        return s.failure();
    db::RecordGuard guard(m_table);
    QList<std::pair<QString, db::Value>> values;
    if (const int r = sourceId.isEmpty() ? 0 : recnoOf(sourceId); r > 0) {
        m_table->goTo(r);
        for (const db::FieldDef &f : m_table->structure().userFields())
            values.append({f.name, m_table->value(f.name)});
    }
    const QString id = common::newId();
    const QList<std::pair<QString, db::Value>> own = {{QStringLiteral("ID"), db::Value(id)},
                                                      {QStringLiteral("USERINPUT"), db::Value(1)},
                                                      {QStringLiteral("KIND"), db::Value(db::rightTrimmed(kind))},
                                                      {QStringLiteral("SUB_KIND"), db::Value(db::rightTrimmed(subKind))}};
    // Takes the source's own id, kind and so on out of the copied values, so that each field
    // occurs once and the copy gets its own id. Case is ignored because the table may spell its
    // field names differently from the list above.
    values.removeIf([&](const auto &v) {
        return std::any_of(own.begin(), own.end(), [&](const auto &o) { return o.first.compare(v.first, Qt::CaseInsensitive) == 0; });
    });
    // Fields the table does not have are left out, so a products table without USERINPUT still
    // accepts the new record.
    for (const auto &o : own)
        if (m_table->fieldIndex(o.first) >= 0)
            values.append(o);
    if (!m_table->appendValues(values))
        return base::fail(m_table->lastError());
    return id;
}

// Returns those of the given ids that occur in the purchase records, spelled as they were passed
// in; deleteProducts depends on this when it looks an id up in the result. No folder or no table
// means nothing was purchased, but a table that cannot be read is a failure, so that nothing is
// deleted on incomplete knowledge.
base::Result<QStringList> ProductStore::purchased(const QStringList &ids) const
{
    if (m_purchases.isEmpty() || ids.isEmpty())
        return QStringList();
    const QString path = frame::tableFile(m_purchases, QStringLiteral("goods_in_d"));
    if (path.isEmpty())
        return QStringList();
    // A session of its own, opened read-only, keeps the purchase table out of the store's session.
    db::DataSession s;
    QString err;
    db::OpenOptions ro;
    ro.readOnly = true;
    db::Table *t = s.open(path, QStringLiteral("goods_in_d"), &err, ro);
    const QString cannot = QStringLiteral("無法讀取進貨資料 %1").arg(QDir::toNativeSeparators(path));
    if (!t)
        return base::fail(cannot + QLatin1Char('\n') + err);
    const int f = t->fieldIndex(QStringLiteral("prod_id"));
    if (f < 0)
        return base::fail(cannot + QStringLiteral("\n缺少欄位 prod_id"));
    QSet<QString> bought;
    const int n = t->recordCount();
    for (int r = 1; r <= n; ++r) {
        // Other scans pass over a record they cannot reach; here that could hide a purchase, so
        // the whole check fails.
        if (!t->goTo(r))
            return base::fail(cannot + QLatin1Char('\n') + t->lastError());
        if (!t->isDeleted())
            bought.insert(trimmed(t->value(f)));
    }
    QStringList out;
    for (const QString &id : ids)
        if (bought.contains(db::rightTrimmed(id)))
            out.append(id);
    return out;
}

// Deletes everything, one kind, or one sub kind of a kind. A single purchased product in the scope
// stops the whole deletion, whereas deleteProducts leaves out the purchased ones and deletes the
// rest.
base::Status ProductStore::deleteScope(DeleteScope scope, const QString &kind, const QString &subKind)
{
    if (base::Status s = writeGate(); !s.ok())
        return s;
    const int idf = m_table->fieldIndex(QStringLiteral("id"));
    const int kf = m_table->fieldIndex(QStringLiteral("kind"));
    const int sf = m_table->fieldIndex(QStringLiteral("sub_kind"));
    const QByteArray kb = padded(kind, width(QStringLiteral("kind")));
    const QByteArray sb = padded(subKind, width(QStringLiteral("sub_kind")));
    QStringList ids;
    // Gathers ids and record numbers in the same scan, so the purchase check covers exactly the
    // records deleted below.
    const QList<int> recnos = recnosWhere([&](const db::Table &t) {
        const bool in = scope == DeleteScope::All
                        || (t.rawField(kf) == kb && (scope == DeleteScope::Kind || t.rawField(sf) == sb));
        if (in)
            ids.append(db::rightTrimmed(db::fromBig5(t.rawField(idf))));
        return in;
    });
    base::Result<QStringList> bought = purchased(ids);
    if (!bought.ok())
        return bought.failure();
    if (!bought.value().isEmpty())
        return base::fail(purchasedMessage());
    db::RecordGuard guard(m_table);
    db::Transaction tx(*m_session);
    tx.setStepGate(m_gate);
    for (int r : recnos)
        if (base::Status s = tx.deleteRecord(*m_table, r); !s.ok())
            return tx.rollbackWith(s);
    base::Result<QStringList> c = tx.commit();
    if (!c.ok())
        return c.failure();
    return base::ok();
}

// On success returns the ids that were kept because they have been purchased; an empty list means
// none was held back. Ids that are not in the table are passed over without an error.
base::Result<QStringList> ProductStore::deleteProducts(const QStringList &ids)
{
    if (base::Status s = writeGate(); !s.ok())
        return s.failure();
    base::Result<QStringList> bought = purchased(ids);
    if (!bought.ok())
        return bought;
    db::RecordGuard guard(m_table);
    db::Transaction tx(*m_session);
    tx.setStepGate(m_gate);
    for (const QString &id : ids) {
        if (bought.value().contains(id))
            continue;
        if (const int r = recnoOf(id); r > 0)
            if (base::Status s = tx.deleteRecord(*m_table, r); !s.ok())
                return tx.rollbackWith(s).failure();
    }
    base::Result<QStringList> c = tx.commit();
    if (!c.ok())
        return c.failure();
    return bought.value();
}

} // namespace estimating

// --- editing ------------------------------------------------------------------------------

namespace estimating {

namespace {

bool isField(const QString &a, const char *b) { return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0; }

// The numeric value of a stored N field (0 for blanks or asterisks).
Decimal storedNumber(const db::Table &t, int field)
{
    base::Result<Decimal> d = Decimal::parse(t.rawField(field));
    return d.ok() ? d.value() : Decimal();
}

// Goes through the decimal text because table values carry numbers as double.
db::Value asValue(const Decimal &d) { return db::Value(d.toString().toDouble()); }

// Refuses a number its field cannot store (the table would keep asterisks) with the entry
// boxes' message; other values pass.
base::Status fits(const db::Table &t, const QString &field, const db::Value &v)
{
    const int i = t.fieldIndex(field);
    if (i < 0 || !v.isNumber())
        return base::ok();
    // Only N and F fields are tested, as these store a number as text of limited width. With width
    // 8 and 2 decimals, 123456.5 would be written as 123456.50, which needs nine characters and is
    // refused.
    const db::FieldDef &f = t.structure().field(i);
    if (f.type != 'N' && f.type != 'F')
        return base::ok();
    // The value is first rounded to the field's decimals, since rounding can add a digit: 99.999
    // with 2 decimals becomes 100.00.
    base::Result<Decimal> d = Decimal::parse(QString::number(v.toDouble(), 'f', qMax(0, int(f.decimals))));
    if (!d.ok() || !d.value().fieldText(f.width, f.decimals).ok())
        return base::fail(QStringLiteral("請輸入正確數值"));
    return base::ok();
}

base::Status fitsAll(const db::Table &t, const QList<std::pair<QString, db::Value>> &values)
{
    for (const auto &[field, v] : values)
        if (base::Status s = fits(t, field, v); !s.ok())
            return s;
    return base::ok();
}

} // namespace

// Splits the text into entries of 20 characters, ten for the id and ten for the quantity. "P001"
// with six blanks, followed by "2.00" with six blanks before it, is one entry.
QList<CompositionEntry> parseComposition(const QString &detail)
{
    QList<CompositionEntry> out;
    for (qsizetype at = 0; at < detail.size(); at += 20) {
        const QString entry = detail.mid(at, 20);
        // An entirely blank entry ends the composition, so nothing behind it is read; an entry
        // that lacks only its id is skipped and reading goes on.
        if (db::rightTrimmed(entry).isEmpty())
            break;
        const QString id = db::rightTrimmed(entry.left(10)).trimmed();
        if (id.isEmpty())
            continue;
        // The quantity keeps its blanks, so that compositionText can rebuild an unchanged entry
        // character for character.
        out.append({id, entry.mid(10, 10)});
    }
    return out;
}

// The counterpart of parseComposition. Both parts are filled or cut to exactly ten characters,
// because one entry of another length would shift all those after it.
QString compositionText(const QList<CompositionEntry> &entries)
{
    QString out;
    for (const CompositionEntry &e : entries)
        out += e.id.leftJustified(10, QLatin1Char(' '), true) + e.qty.rightJustified(10, QLatin1Char(' '), true);
    return out;
}

// Right-aligns to the ten characters of an entry's quantity. Longer text is not shortened here;
// compositionText would cut it to its first ten characters.
QString quantityText(const Decimal &qty)
{
    return qty.toString(2).rightJustified(10, QLatin1Char(' '));
}

// Reads a sign, digits and at most one decimal point from the start and ignores the rest: "12.5kg"
// gives 12.5 and "1.2.3" gives 1.2. Text that does not begin with a number gives 0.
Decimal leadingNumber(const QString &text)
{
    const QString t = text.trimmed();
    qsizetype n = 0;
    if (n < t.size() && (t.at(n) == QLatin1Char('-') || t.at(n) == QLatin1Char('+')))
        ++n;
    bool point = false;
    while (n < t.size() && (t.at(n).isDigit() || (!point && t.at(n) == QLatin1Char('.')))) {
        point = point || t.at(n) == QLatin1Char('.');
        ++n;
    }
    base::Result<Decimal> d = Decimal::parse(t.left(n));
    return d.ok() ? d.value() : Decimal();
}

QString ProductStore::detail(const QString &id) const
{
    const int r = recnoOf(id);
    if (r == 0)
        return {};
    db::RecordGuard guard(m_table);
    m_table->goTo(r);
    return m_table->value(QStringLiteral("detail")).toString();
}

// Tells whether another undeleted product already has this code; exceptId names the product being
// edited, which may keep its own. A blank code is not taken, so several products can be without
// one.
bool ProductStore::codeTaken(const QString &code, const QString &exceptId) const
{
    if (db::rightTrimmed(code).isEmpty())
        return false;
    const int cf = m_table->fieldIndex(QStringLiteral("mat_no"));
    const int idf = m_table->fieldIndex(QStringLiteral("id"));
    const QByteArray key = padded(code, width(QStringLiteral("mat_no")));
    const QByteArray own = padded(exceptId, m_table->structure().field(idf).width);
    return !recnosWhere([&](const db::Table &t) { return t.rawField(cf) == key && t.rawField(idf) != own; }).isEmpty();
}

// One step of a caller's transaction: the caller checks the right, holds the RecordGuard, and
// rolls back or commits. An id that is not in the table is not an error but creates a product with
// that id and this one value.
base::Status ProductStore::setFieldIn(db::Transaction &tx, const QString &id, const QString &field, const db::Value &value)
{
    if (base::Status s = fits(*m_table, field, value); !s.ok())
        return s;
    int r = recnoOf(id);
    if (r == 0) {
        base::Result<int> added = tx.appendValues(*m_table, {{QStringLiteral("id"), db::Value(id)}, {field, value}});
        return added.ok() ? base::ok() : added.failure();
    }
    QList<std::pair<QString, db::Value>> values{{field, value}};
    const bool price = isField(field, "nprice");
    // min_price is nprice times discount_i, so changing either one rewrites it in the same step.
    // Setting nprice to 150 where discount_i is 0.6 stores a min_price of 90.
    if (price || isField(field, "discount_i")) {
        m_table->goTo(r);
        const base::Result<Decimal> given = Decimal::parse(QString::number(value.toDouble(), 'f', 10));
        const Decimal mine = given.ok() ? given.value() : Decimal();
        // The other factor comes from the stored record, which is why the table was placed on r
        // first. A blank one counts as 0 and makes min_price 0.
        const Decimal other = storedNumber(*m_table, m_table->fieldIndex(price ? QStringLiteral("discount_i")
                                                                                : QStringLiteral("nprice")));
        values.append({QStringLiteral("min_price"),
                       asValue((mine * other).rounded(m_table->structure().field(m_table->fieldIndex(QStringLiteral("min_price"))).decimals))});
    }
    // The product of two fitting numbers can be too wide for min_price, so the complete list is
    // tested, not only the given value.
    if (base::Status s = fitsAll(*m_table, values); !s.ok())
        return s;
    return tx.setValues(*m_table, r, values);
}

base::Status ProductStore::setField(const QStringList &ids, const QString &field, const db::Value &value)
{
    if (base::Status s = writeGate(); !s.ok())
        return s;
    // Checked here because fits lets unknown fields pass without complaint.
    if (m_table->fieldIndex(field) < 0)
        return base::fail(QStringLiteral("商品資料沒有欄位 ") + field);
    db::RecordGuard guard(m_table);
    db::Transaction tx(*m_session);
    tx.setStepGate(m_gate);
    // All products change together: if the value fails for one id, the changes to the ids before
    // it are undone.
    for (const QString &id : ids)
        if (base::Status s = setFieldIn(tx, id, field, value); !s.ok())
            return tx.rollbackWith(s);
    base::Result<QStringList> c = tx.commit();
    return c.ok() ? base::ok() : c.failure();
}

// Gives every listed product the same composition and list price. Going through setFieldIn for the
// price also brings min_price up to date.
base::Status ProductStore::setComposition(const QStringList &ids, const QString &detail, const Decimal &nprice)
{
    if (base::Status s = writeGate(); !s.ok())
        return s;
    db::RecordGuard guard(m_table);
    db::Transaction tx(*m_session);
    tx.setStepGate(m_gate);
    for (const QString &id : ids) {
        if (base::Status s = setFieldIn(tx, id, QStringLiteral("detail"), db::Value(detail)); !s.ok())
            return tx.rollbackWith(s);
        if (base::Status s = setFieldIn(tx, id, QStringLiteral("nprice"), asValue(nprice)); !s.ok())
            return tx.rollbackWith(s);
    }
    base::Result<QStringList> c = tx.commit();
    return c.ok() ? base::ok() : c.failure();
}

// Puts one typed text into a field of many products. Unlike setField it passes over unknown ids
// instead of creating products, and it writes only the named field.
base::Status ProductStore::replaceField(const QStringList &ids, const QString &field, const QString &text)
{
    if (base::Status s = writeGate(); !s.ok())
        return s;
    const int f = m_table->fieldIndex(field);
    if (f < 0)
        return base::fail(QStringLiteral("商品資料沒有欄位 ") + field);
    // These type letters mark the fields treated as numbers; for them the text is reduced to its
    // leading number, so "30 pcs" stores 30.
    const bool numeric = QByteArrayLiteral("NFIBY").contains(m_table->structure().field(f).type);
    const db::Value v = numeric ? asValue(leadingNumber(text)) : db::Value(db::rightTrimmed(text));
    // The value is the same for every product, so one test before the transaction is enough.
    if (base::Status s = fits(*m_table, field, v); !s.ok())
        return s;
    db::RecordGuard guard(m_table);
    db::Transaction tx(*m_session);
    tx.setStepGate(m_gate);
    for (const QString &id : ids)
        if (const int r = recnoOf(id); r > 0)
            if (base::Status s = tx.setValues(*m_table, r, {{field, v}}); !s.ok())
                return tx.rollbackWith(s);
    base::Result<QStringList> c = tx.commit();
    return c.ok() ? base::ok() : c.failure();
}

// Sets the list price of each composed product to the sum of quantity times list price over its
// parts, and returns how many products were changed. It sorts the ids once and searches them by
// bisection, since calling recnoOf for every part would scan the whole table each time.
base::Result<int> ProductStore::updatePricesFromCompositions()
{
    if (base::Status s = writeGate(); !s.ok())
        return s.failure();
    db::RecordGuard guard(m_table);
    const int idf = m_table->fieldIndex(QStringLiteral("id"));
    const int pf = m_table->fieldIndex(QStringLiteral("nprice"));
    const int df = m_table->fieldIndex(QStringLiteral("detail"));
    if (idf < 0 || pf < 0 || df < 0)
        return base::fail(QStringLiteral("商品資料缺少欄位 id、nprice 或 detail。"));
    // One pass: the undeleted products' ids (sorted, the first in record order standing first)
    // and list prices as stored, and the composed ones with their compositions; a price is
    // parsed when a composition needs it.
    struct Composed
    {
        QByteArray id;
        // recno addresses the record for writing; pos is its place among the undeleted products
        // and indexes stored and prices. The two differ as soon as a deleted record precedes.
        int recno, pos;
        QString detail;
    };
    std::vector<std::pair<std::string, int>> ids;   // trimmed id bytes, position in the pass
    std::vector<std::string> stored;                // the list price as stored, by position
    std::vector<Composed> composed;
    const int n = m_table->recordCount();
    ids.reserve(size_t(n));
    stored.reserve(size_t(n));
    for (int r = 1; r <= n; ++r) {
        if (!m_table->goTo(r) || m_table->isDeleted())
            continue;
        const int pos = int(stored.size());
        const QByteArray id = m_table->rawField(idf);
        // Blanks are removed on both sides, in line with the ids that parseComposition returns;
        // otherwise the search in posOfId would miss them.
        ids.emplace_back(id.trimmed().toStdString(), pos);
        stored.push_back(m_table->rawField(pf).toStdString());
        QString detail = m_table->value(df).toString();
        if (!db::rightTrimmed(detail).isEmpty())
            composed.push_back({id, r, pos, std::move(detail)});
    }
    // Stability matters with duplicate ids: lower_bound finds the first of the equal ones, which
    // is then the lowest record, the same one recnoOf picks.
    std::stable_sort(ids.begin(), ids.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    // Fixes the order of calculation by id instead of record position. It affects the result,
    // because a composed product can itself be a part of another one.
    std::stable_sort(composed.begin(), composed.end(), [](const Composed &a, const Composed &b) { return a.id < b.id; });
    auto posOfId = [&](const QString &id) {
        const std::string key = db::toBig5(id).toStdString();
        const auto it = std::lower_bound(ids.begin(), ids.end(), key, [](const auto &e, const std::string &k) { return e.first < k; });
        return it != ids.end() && it->first == key ? it->second : -1;
    };
    // Prices by position, filled on first use. The vector keeps its size from here on, so the
    // references returned by priceOf stay valid.
    std::vector<std::optional<Decimal>> prices(stored.size());
    auto priceOf = [&](int pos) -> const Decimal & {
        std::optional<Decimal> &p = prices[size_t(pos)];
        if (!p) {
            base::Result<Decimal> d = Decimal::parse(QByteArrayView(stored[size_t(pos)]));
            p = d.ok() ? d.value() : Decimal();
        }
        return *p;
    };
    db::Transaction tx(*m_session);
    tx.setStepGate(m_gate);
    int count = 0;
    for (const Composed &c : composed) {
        QList<CompositionEntry> kept;
        Decimal sum;
        for (const CompositionEntry &e : parseComposition(c.detail)) {
            const int part = posOfId(e.id);
            // A part that is no longer in the table is dropped from both the sum and the stored
            // composition. If no part remains, the product ends with price 0 and an empty
            // composition.
            if (part < 0)
                continue;
            kept.append(e);
            // Two of a part at 100 and three of a part at 50 give 200 + 150 = 350.
            sum += leadingNumber(e.qty) * priceOf(part);
        }
        const QString keptText = compositionText(kept);
        // A product whose price and composition both come out as stored is neither written nor
        // counted.
        if (sum == priceOf(c.pos) && keptText == c.detail)
            continue;
        const QList<std::pair<QString, db::Value>> values{{QStringLiteral("nprice"), asValue(sum)},
                                                          {QStringLiteral("detail"), db::Value(keptText)}};
        // The id is put before the message, since the failure ends a run over many products and
        // would not otherwise show which one caused it.
        if (base::Status s = fitsAll(*m_table, values); !s.ok())
            return tx.rollbackWith(base::fail(db::rightTrimmed(db::fromBig5(c.id)) + QStringLiteral("：") + s.error())).failure();
        if (base::Status s = tx.setValues(*m_table, c.recno, values); !s.ok())
            return tx.rollbackWith(s).failure();
        // Compositions handled later in this run now use the new price. If A comes out at 50 and B
        // contains two of A, B gets 100; a part that sorts behind its composition still counts
        // with its stored price.
        prices[size_t(c.pos)] = sum;
        ++count;
    }
    base::Result<QStringList> c = tx.commit();
    if (!c.ok())
        return c.failure();
    return count;
}

QString ProductStore::notAnEstimateFileMessage()
{
    return QStringLiteral("此檔案不是本系統之 BOM 檔!");
}

// Adds the items of an estimate file that the product table does not have yet and returns their
// number. Two products count as the same when their four description texts agree; price and unit
// play no part. One failing item undoes the whole import.
base::Result<int> ProductStore::copyIn(const QString &bomPath)
{
    if (base::Status s = writeGate(); !s.ok())
        return s.failure();
    db::DataSession source;
    QString err;
    db::OpenOptions ro;
    ro.readOnly = true;
    db::Table *bom = source.open(bomPath, QStringLiteral("copy_in_bom"), &err, ro);
    if (!bom)
        return base::fail(QStringLiteral("無法開啟報價檔 %1\n%2").arg(QDir::toNativeSeparators(bomPath), err));
    // A table that opens but lacks one of these fields is some other kind of file, so it gets its
    // own message instead of the one for a failed opening.
    for (const char *f : {"type", "desc", "price", "unit", "discount"})
        if (bom->fieldIndex(QLatin1String(f)) < 0)
            return base::fail(notAnEstimateFileMessage());
    const char *const parts[] = {"desc1", "desc2", "spec1", "spec2"};
    int pfield[4];
    for (int i = 0; i < 4; ++i)
        pfield[i] = m_table->fieldIndex(QLatin1String(parts[i]));
    // The four texts of every undeleted product, as stored.
    QSet<QByteArray> have;
    recnosWhere([&](const db::Table &t) {
        QByteArray key;
        // The zero byte after each text keeps the borders apart, so "AB" followed by "C" differs
        // from "A" followed by "BC". The keys built for the estimate items below must have exactly
        // the same form.
        for (int f : pfield)
            key += t.rawField(f) + '\0';
        have.insert(key);
        return false;
    });
    db::RecordGuard guard(m_table);
    db::Transaction tx(*m_session);
    tx.setStepGate(m_gate);
    int added = 0;
    const int n = bom->recordCount();
    for (int r = 1; r <= n; ++r) {
        if (!bom->goTo(r) || bom->isDeleted())
            continue;
        // Only records of type Item become products; the rest of the estimate is passed over, as
        // are items for which HaveFm returns true.
        if (int(bom->value(QStringLiteral("type")).toDouble()) != Item)
            continue;
        const QString desc = bom->value(QStringLiteral("desc")).toString();
        if (HaveFm(desc))
            continue;
        const DescParts split = DvdDescX(desc.trimmed());
        const QString texts[] = {split.desc1, split.desc2, split.spec1, split.spec2};
        QByteArray key;
        QList<std::pair<QString, db::Value>> values;
        for (int i = 0; i < 4; ++i) {
            const int w = width(QLatin1String(parts[i]));
            // Cuts the text to what the field can hold before comparing. Otherwise an over-long
            // description would differ from its own shortened copy in the table and be added again
            // at every import.
            const QString fitted = db::big5PadRight(db::big5Left(texts[i], w), w);
            key += padded(fitted, w) + '\0';
            values.append({QLatin1String(parts[i]), db::Value(db::rightTrimmed(fitted))});
        }
        if (have.contains(key))
            continue;
        // Entering the key at once also catches repeats within the estimate: an item that occurs
        // twice is added only the first time.
        have.insert(key);
        values.append({QStringLiteral("id"), db::Value(common::newId())});
        // All imported products are filed under one fixed kind and sub kind, where they can be
        // found and moved to their proper place.
        values.append({QStringLiteral("kind"), db::Value(QStringLiteral("抄入"))});
        values.append({QStringLiteral("sub_kind"), db::Value(QStringLiteral("未命名"))});
        values.append({QStringLiteral("nprice"), bom->value(QStringLiteral("price"))});
        values.append({QStringLiteral("unit"), db::Value(db::rightTrimmed(bom->value(QStringLiteral("unit")).toString()))});
        values.append({QStringLiteral("discount"), bom->value(QStringLiteral("discount"))});
        values.append({QStringLiteral("userinput"), db::Value(1)});
        // The item's description precedes the message, as the product's new id would mean nothing
        // to the user.
        if (base::Status s = fitsAll(*m_table, values); !s.ok())
            return tx.rollbackWith(base::fail(desc.trimmed() + QStringLiteral("：") + s.error())).failure();
        base::Result<int> a = tx.appendValues(*m_table, values);
        if (!a.ok())
            return tx.rollbackWith(a.failure()).failure();
        ++added;
    }
    base::Result<QStringList> c = tx.commit();
    if (!c.ok())
        return c.failure();
    return added;
}

// Gives a default row for a number that is zero, negative, out of reach or belongs to a deleted
// record, so a remembered record number can be passed in without checking it first.
ProductRow ProductStore::atRecno(int recno) const
{
    db::RecordGuard guard(m_table);
    if (recno <= 0 || !m_table->goTo(recno) || m_table->isDeleted())
        return {};
    return decode(*m_table, recno);
}

// Saves an entry form: recno 0 adds a product with a new id, any other number updates that record.
// The return value is the record number written, which for a new product the caller does not know
// beforehand.
base::Result<int> ProductStore::storeEntry(int recno, QList<std::pair<QString, db::Value>> values)
{
    if (base::Status s = writeGate(); !s.ok())
        return s.failure();
    // Texts that are too long are cut to the field's byte width, while numbers that do not fit are
    // refused by fitsAll below. values is taken by copy because it is altered here and extended
    // later.
    for (auto &[field, v] : values) {
        const int i = m_table->fieldIndex(field);
        if (i >= 0 && m_table->structure().field(i).type == 'C' && v.isText())
            v = db::Value(db::big5Left(v.toString(), m_table->structure().field(i).width));
    }
    if (base::Status s = fitsAll(*m_table, values); !s.ok())
        return s.failure();
    values.append({QStringLiteral("userinput"), db::Value(1)});
    db::RecordGuard guard(m_table);
    db::Transaction tx(*m_session);
    tx.setStepGate(m_gate);
    int stored = recno;
    if (recno == 0) {
        values.append({QStringLiteral("id"), db::Value(common::newId())});
        base::Result<int> a = tx.appendValues(*m_table, values);
        if (!a.ok())
            return tx.rollbackWith(a.failure()).failure();
        stored = a.value();
    } else if (base::Status s = tx.setValues(*m_table, recno, values); !s.ok()) {
        return tx.rollbackWith(s).failure();
    }
    base::Result<QStringList> c = tx.commit();
    if (!c.ok())
        return c.failure();
    return stored;
}

} // namespace estimating
