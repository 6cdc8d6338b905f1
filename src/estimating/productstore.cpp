#include "estimating/productstore.h"

#include "common/recordid.h"
#include "db/big5.h"
#include "db/query.h"
#include "db/storedtext.h"
#include "db/transaction.h"
#include "frame/datafolder.h"
#include "frame/globals.h"
#include "frame/rights.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <functional>
#include <optional>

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

bool isLeadByte(uchar c) { return c >= 0x81 && c <= 0xfe; }

// True when bytes hold sub starting on a character boundary.
bool containsOnBoundary(const QByteArray &bytes, const QByteArray &sub)
{
    qsizetype from = 0;
    while (true) {
        const qsizetype at = bytes.indexOf(sub, from);
        if (at < 0)
            return false;
        qsizetype p = 0;
        while (p < at)
            p += isLeadByte(uchar(bytes.at(p))) ? 2 : 1;
        if (p == at)
            return true;
        from = at + 1;
    }
}

// Equal as far as the shorter of the two reaches.
bool shorterEquals(const QByteArray &field, const QByteArray &text)
{
    const qsizetype n = std::min(field.size(), text.size());
    return std::equal(field.constData(), field.constData() + n, text.constData());
}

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
    int kind, subKind, code, desc1, desc2, spec1, spec2;
    struct Contains { int field; QByteArray text; };
    QList<Contains> contains;
    std::optional<QByteArray> prefix;
    std::optional<std::pair<QByteArray, QByteArray>> node;
    bool impossible = false; // a text Big5 cannot hold matches nothing

    Fields(const db::Table &t, const ProductFilter &f, const QString &skip = {})
    {
        kind = t.fieldIndex(QStringLiteral("kind"));
        subKind = t.fieldIndex(QStringLiteral("sub_kind"));
        code = t.fieldIndex(QStringLiteral("mat_no"));
        desc1 = t.fieldIndex(QStringLiteral("desc1"));
        desc2 = t.fieldIndex(QStringLiteral("desc2"));
        spec1 = t.fieldIndex(QStringLiteral("spec1"));
        spec2 = t.fieldIndex(QStringLiteral("spec2"));
        const std::pair<const QString *, int> boxes[] = {
            {&f.desc1, desc1}, {&f.desc2, desc2}, {&f.spec1, spec1}, {&f.spec2, spec2}};
        for (const auto &[text, field] : boxes) {
            if (db::rightTrimmed(*text).isEmpty() || t.structure().field(field).name.compare(skip, Qt::CaseInsensitive) == 0)
                continue;
            if (auto b = needle(*text))
                contains.append({field, *b});
            else
                impossible = true;
        }
        if (!db::rightTrimmed(f.code).isEmpty()) {
            prefix = needle(f.code);
            impossible = impossible || !prefix;
        }
    }

    bool accepts(const db::Table &t) const
    {
        if (prefix && !t.rawField(code).startsWith(*prefix))
            return false;
        for (const Contains &c : contains)
            if (!containsOnBoundary(t.rawField(c.field), c.text))
                return false;
        if (node && !(shorterEquals(t.rawField(kind), node->first) && shorterEquals(t.rawField(subKind), node->second)))
            return false;
        return true;
    }
};

bool ProductFilter::hasText() const
{
    for (const QString *s : {&desc1, &desc2, &spec1, &spec2, &code})
        if (!db::rightTrimmed(*s).isEmpty())
            return true;
    return false;
}

QStringList ProductRow::columns() const
{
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

base::Result<ProductStore> ProductStore::open(db::DataSession &session, const QString &path, const QString &alias,
                                              const QString &purchasesFolder)
{
    QString err;
    db::Table *t = session.open(path, alias, &err);
    if (!t)
        return base::fail(err);
    for (const char *name : {"id", "kind", "sub_kind", "mat_no", "desc1", "desc2", "spec1", "spec2"})
        if (t->fieldIndex(QLatin1String(name)) < 0) {
            session.close(alias);
            return base::fail(QStringLiteral("%1 缺少欄位 %2").arg(QFileInfo(path).fileName(), QLatin1String(name)));
        }
    return ProductStore(session, *t, purchasesFolder);
}

ProductStore::ProductStore(db::DataSession &session, db::Table &table, QString purchasesFolder)
    : m_session(&session), m_table(&table), m_purchases(std::move(purchasesFolder))
{
}

int ProductStore::width(const QString &field) const
{
    const int i = m_table->fieldIndex(field);
    return i < 0 ? 0 : m_table->structure().field(i).width;
}

bool ProductStore::canWrite() const
{
    return frame::UserAvalible(m_rights ? *m_rights : frame::globals(), frame::kRightProductEdit, true);
}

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

QList<int> ProductStore::recnosWhere(const std::function<bool(const db::Table &)> &pred) const
{
    db::RecordGuard guard(m_table);
    QList<int> out;
    const int n = m_table->recordCount();
    for (int r = 1; r <= n; ++r) {
        if (!m_table->goTo(r) || m_table->isDeleted())
            continue;
        if (pred(*m_table))
            out.append(r);
    }
    return out;
}

int ProductStore::recnoOf(const QString &id) const
{
    const int f = m_table->fieldIndex(QStringLiteral("id"));
    const QByteArray key = padded(id, m_table->structure().field(f).width);
    const QList<int> r = recnosWhere([&](const db::Table &t) { return t.rawField(f) == key; });
    return r.isEmpty() ? 0 : r.first();
}

std::vector<ProductRow> ProductStore::list(const ProductFilter &filter) const
{
    Fields q(*m_table, filter);
    if (q.impossible)
        return {};
    if (!filter.hasText())
        q.node = std::pair(padded(filter.kind, width(QStringLiteral("kind"))),
                           padded(filter.subKind, width(QStringLiteral("sub_kind"))));
    std::vector<std::pair<QByteArray, int>> hits;
    {
        db::RecordGuard guard(m_table);
        const int n = m_table->recordCount();
        for (int r = 1; r <= n; ++r) {
            if (!m_table->goTo(r) || m_table->isDeleted() || !q.accepts(*m_table))
                continue;
            hits.emplace_back(m_table->rawField(q.code) + m_table->rawField(q.desc1) + m_table->rawField(q.desc2)
                                  + m_table->rawField(q.spec1) + m_table->rawField(q.spec2),
                              r);
        }
    }
    const auto end = hits.begin() + std::min<qsizetype>(hits.size(), kListLimit);
    std::partial_sort(hits.begin(), end, hits.end());
    std::vector<ProductRow> rows;
    rows.reserve(end - hits.begin());
    db::RecordGuard guard(m_table);
    for (auto it = hits.begin(); it != end; ++it)
        rows.push_back(decode(*m_table, it->second));
    return rows;
}

ProductRow ProductStore::find(const QString &id) const
{
    const int r = recnoOf(id);
    if (r == 0)
        return {};
    db::RecordGuard guard(m_table);
    return decode(*m_table, r);
}

ProductKinds ProductStore::kindsAndPairs() const
{
    const int k = m_table->fieldIndex(QStringLiteral("kind"));
    const int s = m_table->fieldIndex(QStringLiteral("sub_kind"));
    const int kw = width(QStringLiteral("kind"));
    QSet<QByteArray> seen;
    std::vector<QByteArray> keys;
    recnosWhere([&](const db::Table &t) {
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
        if (kind.isEmpty())
            continue;
        if (kindBytes != lastKind) {
            out.kinds.append(kind);
            lastKind = kindBytes;
        }
        if (const QString sub = db::rightTrimmed(db::fromBig5(key.mid(kw))); !sub.isEmpty())
            out.pairs.append({kind, sub});
    }
    return out;
}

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

base::Status ProductStore::checkName(const QString &field, const QString &name, const QString &widthMessage) const
{
    const QString n = db::rightTrimmed(name);
    if (const int i = db::firstNonBig5(n); i >= 0) {
        const int len = n.at(i).isHighSurrogate() && i + 1 < n.size() ? 2 : 1;
        return base::fail(QStringLiteral("「%1」無法存入資料，請改用其他字元").arg(n.mid(i, len)));
    }
    const int w = width(field);
    if (db::big5Len(n) > w)
        return base::fail(widthMessage + QString::number(w) + QStringLiteral(" Bytes)"));
    return base::ok();
}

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
    if (newName == db::rightTrimmed(from))
        return base::ok();
    if (kinds().contains(newName))
        return base::fail(QStringLiteral("此類別已經存在!\n請改用其他名稱 或 將本類別的項目搬到該類別中!"));
    const int k = m_table->fieldIndex(QStringLiteral("kind"));
    const QByteArray old = padded(from, width(QStringLiteral("kind")));
    return setAll(recnosWhere([&](const db::Table &t) { return t.rawField(k) == old; }),
                  {{QStringLiteral("kind"), db::Value(newName)}});
}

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

base::Status ProductStore::move(const QStringList &ids, const QString &kind, const QString &subKind)
{
    if (base::Status s = writeGate(); !s.ok())
        return s;
    if (db::rightTrimmed(kind).isEmpty())
        return base::fail(QStringLiteral("不可將資料移至根節點"));
    const int f = m_table->fieldIndex(QStringLiteral("id"));
    QSet<QByteArray> keys;
    for (const QString &id : ids)
        keys.insert(padded(id, m_table->structure().field(f).width));
    return setAll(recnosWhere([&](const db::Table &t) { return keys.contains(t.rawField(f)); }),
                  {{QStringLiteral("kind"), db::Value(db::rightTrimmed(kind))},
                   {QStringLiteral("sub_kind"), db::Value(db::rightTrimmed(subKind))}});
}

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
    values.removeIf([&](const auto &v) {
        return std::any_of(own.begin(), own.end(), [&](const auto &o) { return o.first.compare(v.first, Qt::CaseInsensitive) == 0; });
    });
    for (const auto &o : own)
        if (m_table->fieldIndex(o.first) >= 0)
            values.append(o);
    if (!m_table->appendValues(values))
        return base::fail(m_table->lastError());
    return id;
}

base::Result<QStringList> ProductStore::purchased(const QStringList &ids) const
{
    if (m_purchases.isEmpty() || ids.isEmpty())
        return QStringList();
    const QString path = frame::tableFile(m_purchases, QStringLiteral("goods_in_d"));
    if (path.isEmpty())
        return QStringList();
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
