#include "cases/records.h"

#include "db/codec.h"
#include "db/storedtext.h"
#include "db/table.h"

#include <cmath>

namespace cases {

namespace {

constexpr int kMaxBit = 62;

struct CodeList
{
    const char *table;
    const char *field;
    QStringList words;
};

const QList<CodeList> &codeLists()
{
    static const QStringList cycles = {QStringLiteral("月巡一次"), QStringLiteral("月巡二次"),
                                       QStringLiteral("月巡四次"), QStringLiteral("兩月一次"),
                                       QStringLiteral("季巡一次"), QStringLiteral("四月一次"),
                                       QStringLiteral("半年一次"), QStringLiteral("每年一次"), QString()};
    static const QStringList seals = {QStringLiteral("檢驗章"), QStringLiteral("公司章")};
    static const QList<CodeList> lists = {
        {"customer", "chk_cycle", cycles},
        {"customer", "fchk_cycle", cycles},
        {"customer", "e_type",
         {QStringLiteral("特高壓"), QStringLiteral("高壓"), QStringLiteral("低壓(非生產性質)"),
          QStringLiteral("低壓(生產性質)")}},
        {"customer", "calc_type",
         {QStringLiteral("不考慮離峰"), QStringLiteral("考慮離峰"), QStringLiteral("二段式電價"),
          QStringLiteral("三段式電價")}},
        {"projects", "test_type", {QStringLiteral("一般檢驗"), QStringLiteral("竣工檢驗")}},
        {"projects", "real_test", {QStringLiteral("實測"), QStringLiteral("送報表")}},
        {"projects", "cut_power", {QStringLiteral("停電"), QStringLiteral("不停電")}},
        {"projects", "fill_type",
         {QStringLiteral("10秒值"), QStringLiteral("60秒值"), QStringLiteral("手動填寫"),
          QStringLiteral("計算值"), QStringLiteral("10分值"), QStringLiteral("10秒同值")}},
        {"projects", "i_rpt_type", {QStringLiteral("檢測報表 "), QStringLiteral("台電及建設廳報表")}},
        {"projects", "prt_s_x_tp", seals},
        {"projects", "prt_s_t_tp", seals},
    };
    return lists;
}

} // namespace

RowValues rowValues(const db::Table &t)
{
    RowValues out;
    const db::Structure &s = t.structure();
    for (int i = 0; i < s.count(); ++i) {
        if (s.field(i).system)
            continue;
        out.append({s.field(i).name.toUpper(), t.value(i)});
    }
    return out;
}

db::Value valueOf(const RowValues &values, const QString &field)
{
    for (const auto &v : values)
        if (v.first.compare(field, Qt::CaseInsensitive) == 0)
            return v.second;
    return db::Value();
}

void setValueOf(RowValues &values, const QString &field, const db::Value &v)
{
    for (auto &e : values) {
        if (e.first.compare(field, Qt::CaseInsensitive) == 0) {
            e.second = v;
            return;
        }
    }
    values.append({field.toUpper(), v});
}

bool sameValue(const db::Value &a, const db::Value &b)
{
    if (a.isText() && b.isText())
        return db::rightTrimmed(a.toString()) == db::rightTrimmed(b.toString());
    return a == b;
}

QString fieldText(const db::Table &t, const QString &field)
{
    if (t.fieldIndex(field) < 0)
        return QString();
    return db::rightTrimmed(t.value(field).toString());
}

qint64 fieldInt(const db::Table &t, const QString &field)
{
    if (t.fieldIndex(field) < 0)
        return 0;
    const double d = t.value(field).toDouble();
    return std::isfinite(d) ? qint64(std::llround(d)) : 0;
}

// Walks the stored records not marked deleted; fn gets the record number too.
static bool walkStored(db::Table &t, const std::function<bool(int recno, const QByteArray &raw)> &fn, QString *err)
{
    db::RecordStore &store = t.store();
    const int count = store.recordCount(true);
    QByteArray raw;
    for (int recno = 1; recno <= count; ++recno) {
        QString e;
        if (!store.read(recno, raw, &e)) {
            if (err)
                *err = e;
            return false;
        }
        if (raw.startsWith('*'))
            continue;
        if (!fn(recno, raw))
            break;
    }
    return true;
}

bool forEachStoredRecord(db::Table &t, const std::function<bool(const QByteArray &raw)> &fn,
                         QString *err)
{
    return walkStored(t, [&](int, const QByteArray &raw) { return fn(raw); }, err);
}

int findStoredRecord(db::Table &t, const QString &field, const db::Value &value)
{
    int found = 0;
    walkStored(t, [&](int recno, const QByteArray &raw) {
        if (!sameValue(storedValue(t, raw, field), value))
            return true;
        found = recno;
        return false;
    }, nullptr);
    return found;
}

int countStoredRecords(db::Table &t, const QString &field, const db::Value &value)
{
    int count = 0;
    forEachStoredRecord(t, [&](const QByteArray &raw) {
        count += sameValue(storedValue(t, raw, field), value) ? 1 : 0;
        return true;
    });
    return count;
}

db::Value storedValue(db::Table &t, const QByteArray &raw, const QString &field)
{
    const int i = t.fieldIndex(field);
    db::Value out;
    if (i < 0 || !db::decodeField(t.structure(), i, raw, &t.store(), out, nullptr))
        return db::Value();
    return out;
}

bool hasBit(qint64 flags, int n)
{
    return n >= 0 && n <= kMaxBit && (flags >> n) & 1;
}

qint64 withBit(qint64 flags, int n, bool on)
{
    if (n < 0 || n > kMaxBit)
        return flags;
    const qint64 mask = qint64(1) << n;
    return on ? (flags | mask) : (flags & ~mask);
}

qint64 bitsOf(const QList<int> &bits)
{
    qint64 flags = 0;
    for (int b : bits)
        flags = withBit(flags, b, true);
    return flags;
}

QList<int> bitList(qint64 flags)
{
    QList<int> out;
    for (int n = 0; n <= kMaxBit; ++n)
        if (hasBit(flags, n))
            out.append(n);
    return out;
}

bool fieldBit(const db::Table &t, const QString &field, int n)
{
    return hasBit(fieldInt(t, field), n);
}

bool setFieldBit(db::Table &t, const QString &field, int n, bool on)
{
    if (t.fieldIndex(field) < 0)
        return t.setValue(field, db::Value()); // records the table's error
    const qint64 before = fieldInt(t, field);
    const qint64 after = withBit(before, n, on);
    return after == before || t.setValue(field, db::Value(after));
}

bool isMonthPlanned(qint64 flags, int month)
{
    return month >= 1 && month <= 12 && hasBit(flags, month);
}

qint64 withMonth(qint64 flags, int month, bool on)
{
    return month >= 1 && month <= 12 ? withBit(flags, month, on) : flags;
}

QList<int> plannedMonths(qint64 flags)
{
    QList<int> out;
    for (int m = 1; m <= 12; ++m)
        if (hasBit(flags, m))
            out.append(m);
    return out;
}

qint64 monthFlags(const QList<int> &months)
{
    qint64 flags = 0;
    for (int m : months)
        flags = withMonth(flags, m, true);
    return flags;
}

const QList<TypeBit> &offeredTypeBits()
{
    static const QList<TypeBit> bits = {
        {1, QStringLiteral("斷路器")},   {7, QStringLiteral("變壓器")},   {8, QStringLiteral("比壓器")},
        {9, QStringLiteral("比流器")},   {10, QStringLiteral("避雷器")},  {11, QStringLiteral("直流耐壓")},
        {15, QStringLiteral("電容器")},  {16, QStringLiteral("電感器")},  {21, QStringLiteral("交流耐壓")},
    };
    return bits;
}

QStringList codeWords(const QString &table, const QString &field)
{
    for (const CodeList &l : codeLists())
        if (table.compare(QLatin1String(l.table), Qt::CaseInsensitive) == 0
            && field.compare(QLatin1String(l.field), Qt::CaseInsensitive) == 0)
            return l.words;
    return {};
}

QString codeWord(const QString &table, const QString &field, int code)
{
    const QStringList words = codeWords(table, field);
    return code >= 1 && code <= words.size() ? words.at(code - 1) : QString();
}

} // namespace cases
