#include "db/query.h"

#include "db/codec.h"
#include "db/copy.h"
#include "db/session.h"
#include "db/table.h"

#include <algorithm>
#include <map>

namespace db {

namespace {

void setError(QString *err, const QString &text)
{
    if (err)
        *err = text;
}

// Restores a table's position when it goes out of scope.
// Calls f on every visible row of t that pred accepts.
template <typename F>
bool forEachRow(Table &t, const RowPredicate &pred, F f)
{
    for (bool more = t.goTop(); more; more = t.skip())
        if (!pred || pred(t))
            if (!f())
                return false;
    return true;
}

QString cut10(const QString &s)
{
    return s.left(10).toUpper();
}

} // namespace

int countRows(Table &src, const RowPredicate &pred)
{
    RecordGuard keep(src);
    int n = 0;
    forEachRow(src, pred, [&] { return ++n, true; });
    return n;
}

Table *selectInto(DataSession &session, const QString &alias, Table &src, const RowPredicate &pred,
                  const SelectOptions &options, QString *err)
{
    Structure s;
    if (!pickFields(src.structure(), options.fields, s, err))
        return nullptr;
    RecordGuard keep(src);
    std::vector<std::pair<QByteArray, int>> rows;
    forEachRow(src, pred, [&] {
        rows.emplace_back(options.orderBy ? options.orderBy(src) : QByteArray(), src.recno());
        return true;
    });
    if (options.orderBy)
        std::stable_sort(rows.begin(), rows.end(), [&](const auto &a, const auto &b) {
            return options.descending ? b.first < a.first : a.first < b.first;
        });
    Table *out = session.createCursor(alias, s, {}, err);
    if (!out)
        return nullptr;
    const RowCopier copier(src, s);
    for (const auto &[key, recno] : rows) {
        src.goTo(recno);
        QByteArray raw;
        if (!copier.build(src, raw, out->store(), err) || !out->appendRaw(raw)) {
            if (err && err->isEmpty())
                *err = out->lastError();
            session.close(alias);
            return nullptr;
        }
    }
    out->goTop();
    return out;
}

QList<Value> distinctValues(Table &src, const QString &field, const RowPredicate &pred)
{
    const int i = src.fieldIndex(field);
    if (i < 0)
        return {};
    RecordGuard keep(src);
    const KeyFunction key = keys::byType(field);
    std::map<QByteArray, Value> seen;
    forEachRow(src, pred, [&] {
        seen.try_emplace(key(src), src.value(i));
        return true;
    });
    QList<Value> out;
    for (const auto &[k, v] : seen)
        out.append(v);
    return out;
}

Table *groupInto(DataSession &session, const QString &alias, Table &src, const QStringList &groupFields,
                 const QList<AggregateSpec> &aggregates, const RowPredicate &pred, QString *err)
{
    const Structure &ss = src.structure();
    QList<FieldDef> fields;
    QList<KeyFunction> groupKeys;
    for (const QString &g : groupFields) {
        const int i = src.fieldIndex(g);
        if (i < 0) {
            setError(err, QStringLiteral("欄位不存在: %1").arg(g));
            return nullptr;
        }
        fields.append(ss.field(i));
        groupKeys.append(keys::byType(g));
    }
    QList<int> aggField;
    QList<KeyFunction> aggKey;
    for (const AggregateSpec &a : aggregates) {
        const int i = a.kind == Aggregate::Count ? -1 : src.fieldIndex(a.field);
        if (a.kind != Aggregate::Count && i < 0) {
            setError(err, QStringLiteral("欄位不存在: %1").arg(a.field));
            return nullptr;
        }
        FieldDef f;
        switch (a.kind) {
        case Aggregate::Count:
            f.name = QStringLiteral("CNT");
            f.type = 'N';
            f.width = 10;
            break;
        case Aggregate::Sum:
            f = ss.field(i);
            f.name = QStringLiteral("SUM_") + f.name;
            f.type = 'N';
            f.width = std::min(20, (ss.field(i).type == 'N' || ss.field(i).type == 'F' ? ss.field(i).width : 16) + 4);
            f.decimals = ss.field(i).decimals;
            break;
        case Aggregate::Max:
        case Aggregate::Min:
            f = ss.field(i);
            f.name = (a.kind == Aggregate::Max ? QStringLiteral("MAX_") : QStringLiteral("MIN_")) + f.name;
            break;
        }
        if (!a.as.isEmpty())
            f.name = a.as;
        f.name = cut10(f.name);
        f.nullable = false;
        f.autoIncrement = false;
        if (f.isMemo())
            f.width = 4;
        fields.append(f);
        aggField.append(i);
        aggKey.append(i < 0 ? KeyFunction() : keys::byType(a.field));
    }
    struct Acc
    {
        int firstRecno = 0;
        QList<double> sum;
        QList<Value> best;
        QList<QByteArray> bestKey;
        int count = 0;
    };
    std::map<QByteArray, Acc> groups;
    {
        RecordGuard keep(src);
        forEachRow(src, pred, [&] {
            QByteArray k;
            for (const KeyFunction &g : groupKeys)
                k += g(src);
            Acc &acc = groups[k];
            if (acc.count++ == 0) {
                acc.firstRecno = src.recno();
                acc.sum = QList<double>(aggregates.size(), 0.0);
                acc.best = QList<Value>(aggregates.size());
                acc.bestKey = QList<QByteArray>(aggregates.size());
                for (int a = 0; a < aggregates.size(); ++a)
                    if (aggField[a] >= 0) {
                        acc.best[a] = src.value(aggField[a]);
                        acc.bestKey[a] = aggKey[a](src);
                    }
            }
            for (int a = 0; a < aggregates.size(); ++a) {
                if (aggField[a] < 0)
                    continue;
                const Aggregate kind = aggregates[a].kind;
                if (kind == Aggregate::Sum) {
                    acc.sum[a] += src.value(aggField[a]).toDouble();
                } else if (kind == Aggregate::Max || kind == Aggregate::Min) {
                    const QByteArray key = aggKey[a](src);
                    if (kind == Aggregate::Max ? key > acc.bestKey[a] : key < acc.bestKey[a]) {
                        acc.bestKey[a] = key;
                        acc.best[a] = src.value(aggField[a]);
                    }
                }
            }
            return true;
        });
    }
    Table *out = session.createCursor(alias, Structure(fields), {}, err);
    if (!out)
        return nullptr;
    RecordGuard keep(src);
    for (const auto &[k, acc] : groups) {
        src.goTo(acc.firstRecno);
        QList<std::pair<QString, Value>> values;
        for (int g = 0; g < groupFields.size(); ++g)
            values.append({fields[g].name, src.value(groupFields[g])});
        for (int a = 0; a < aggregates.size(); ++a) {
            const QString &name = fields[groupFields.size() + a].name;
            switch (aggregates[a].kind) {
            case Aggregate::Count: values.append({name, Value(acc.count)}); break;
            case Aggregate::Sum: values.append({name, Value(acc.sum[a])}); break;
            default: values.append({name, acc.best[a]}); break;
            }
        }
        if (!out->appendValues(values)) {
            setError(err, out->lastError());
            session.close(alias);
            return nullptr;
        }
    }
    out->goTop();
    return out;
}

Table *joinInto(DataSession &session, const QString &alias, Table &left, const KeyFunction &leftKey,
                Table &right, const KeyFunction &rightKey, const JoinOptions &options, QString *err)
{
    Structure ls, rs;
    if (!pickFields(left.structure(), options.leftFields, ls, err)
        || !pickFields(right.structure(), options.rightFields, rs, err))
        return nullptr;
    QList<FieldDef> fields = ls.userFields();
    QStringList names;
    for (const FieldDef &f : fields)
        names.append(f.name.toUpper());
    for (const FieldDef &f : rs.userFields())
        if (!names.contains(f.name.toUpper()))
            fields.append(f);
    const Structure s(fields);

    std::multimap<QByteArray, int> byKey;
    {
        RecordGuard keep(right);
        forEachRow(right, {}, [&] {
            byKey.emplace(rightKey(right), right.recno());
            return true;
        });
    }
    Table *out = session.createCursor(alias, s, {}, err);
    if (!out)
        return nullptr;
    const RowCopier fromLeft(left, s);
    const RowCopier fromRight(right, s);
    RecordGuard keepLeft(left);
    RecordGuard keepRight(right);
    const bool ok = forEachRow(left, {}, [&] {
        const auto [a, b] = byKey.equal_range(leftKey(left));
        QByteArray leftRaw;
        if (!fromLeft.build(left, leftRaw, out->store(), err))
            return false;
        if (a == b) {
            return !options.leftOuter || out->appendRaw(leftRaw);
        }
        for (auto it = a; it != b; ++it) {
            right.goTo(it->second);
            QByteArray rightRaw;
            if (!fromRight.build(right, rightRaw, out->store(), err))
                return false;
            // left columns from the left row, the others from the right row
            QByteArray raw = rightRaw;
            for (int j = 0; j < ls.userFields().size(); ++j) {
                const FieldDef &f = s.field(j);
                raw.replace(f.offset, f.width, leftRaw.mid(f.offset, f.width));
            }
            if (s.nullFlagsIndex() >= 0) {
                // null bits follow the side that owns each column
                const FieldDef &nf = s.field(s.nullFlagsIndex());
                QByteArray bits = rightRaw.mid(nf.offset, nf.width);
                for (int j = 0; j < ls.userFields().size(); ++j) {
                    const int bit = s.field(j).nullBit;
                    if (bit < 0)
                        continue;
                    const char mask = char(1 << (bit % 8));
                    bits[bit / 8] = char((bits[bit / 8] & ~mask) | (leftRaw[nf.offset + bit / 8] & mask));
                }
                raw.replace(nf.offset, nf.width, bits);
            }
            setDeletedRecord(raw, false);
            if (!out->appendRaw(raw))
                return false;
        }
        return true;
    });
    if (!ok) {
        if (err && err->isEmpty())
            *err = out->lastError();
        session.close(alias);
        return nullptr;
    }
    out->goTop();
    return out;
}

} // namespace db
