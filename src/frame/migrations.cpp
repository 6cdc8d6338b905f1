// The dated migrations of the data folder, the employee links made from free-text names and
// the conversion of the oldest versions' data.
#include "frame/datafolder.h"

#include "common/recordid.h"
#include "db/big5.h"
#include "db/order.h"
#include "db/session.h"
#include "db/table.h"
#include "frame/datatables.h"
#include "frame/quotationfix.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <algorithm>

namespace frame {

namespace {

using Values = QList<std::pair<QString, db::Value>>;
using BlockRun = std::function<bool(FolderTables &)>;

QString S(const char *utf8) { return QString::fromUtf8(utf8); }

// The one row of `system`; null when the table has no row (nothing to write then).
db::Table *systemRow(FolderTables &tables)
{
    db::Table *t = tables.get(QStringLiteral("system"));
    return t && t->goTop() ? t : nullptr;
}

BlockRun systemValues(Values values)
{
    return [values](FolderTables &tables) {
        db::Table *t = systemRow(tables);
        return !t || setField(tables, *t, values);
    };
}

// Applies edit to every visible row of a table of the folder.
bool eachRow(FolderTables &tables, const QString &name, const std::function<bool(db::Table &)> &edit)
{
    db::Table *t = tables.get(name);
    if (!t)
        return false;
    forEachRow(*t, [&] { return edit(*t) || true; });
    return !tables.failed();
}

BlockRun grantRights(QList<int> rights)
{
    return [rights](FolderTables &tables) {
        return eachRow(tables, QStringLiteral("user"), [&](db::Table &t) {
            qint64 flag = qint64(fieldOf(t, QStringLiteral("flag")).toDouble());
            for (int n : rights)
                flag |= qint64(1) << n;
            return setField(tables, t, {{QStringLiteral("flag"), db::Value(flag)}});
        });
    };
}

// Blocks 4 and 11: the quotations' roll-ups from their dispatch and invoice rows.
bool rollUpQuotations(FolderTables &tables, bool withDispatch)
{
    db::Table *finish = tables.get(QStringLiteral("dw_finish"));
    db::Table *invoice = tables.get(QStringLiteral("dw_invoice"));
    if (!finish || !invoice)
        return false;
    const QHash<QString, QuotationRollup> sums = quotationRollups(finish, invoice);
    return eachRow(tables, QStringLiteral("quotation"), [&](db::Table &q) {
        const QuotationRollup r = sums.value(textOf(q, QStringLiteral("quo_id")));
        Values v{{QStringLiteral("date_end"), r.finishLatest},
                 {QStringLiteral("r_finish"), fromHundredths(r.progress)},
                 {QStringLiteral("date_inv"), r.invoiceLatest},
                 {QStringLiteral("r_invoice"), fromHundredths(r.rate)},
                 {QStringLiteral("amt_inv"), fromHundredths(r.amount)}};
        if (withDispatch)
            v.append({QStringLiteral("date_tw"), r.dispatchLatest});
        return setField(tables, q, v);
    });
}

bool block3(FolderTables &tables)
{
    return eachRow(tables, QStringLiteral("dw_invoice"), [&](db::Table &t) {
        return fieldOf(t, QStringLiteral("rate")).toDouble() <= 1000000
            || setField(tables, t, {{QStringLiteral("rate"), 0}});
    });
}

bool block5(FolderTables &tables)
{
    db::Table *finish = tables.get(QStringLiteral("dw_finish"));
    if (!finish)
        return false;
    QHash<QString, int> first; // the first dispatch row of each quotation, in record order
    forEachRow(*finish, [&] {
        const QString id = textOf(*finish, QStringLiteral("quo_id"));
        if (!first.contains(id))
            first.insert(id, finish->recno());
        return true;
    });
    return eachRow(tables, QStringLiteral("quotation"), [&](db::Table &q) {
        const QDate tw = fieldOf(q, QStringLiteral("date_tw")).toDate();
        if (!tw.isValid())
            return true;
        const QString id = textOf(q, QStringLiteral("quo_id"));
        const auto it = first.constFind(id);
        if (it != first.constEnd()) {
            finish->goTo(*it);
            return setField(tables, *finish, {{QStringLiteral("date_tw"), tw}});
        }
        if (!finish->appendValues({{QStringLiteral("quo_id"), id},
                                   {QStringLiteral("dwf_id"), common::newId()},
                                   {QStringLiteral("date_tw"), tw}}))
            return tables.fail(QStringLiteral("dw_finish: %1").arg(finish->lastError()));
        first.insert(id, finish->recno());
        return true;
    });
}

QString visitKind(const db::Value &v)
{
    const double k = v.toDouble();
    return k == 1 ? S("大檢") : k == 2 ? S("巡檢") : QString();
}

bool block6(FolderTables &tables)
{
    eachRow(tables, QStringLiteral("check"), [&](db::Table &t) {
        return setField(tables, t, {{QStringLiteral("cchk_type"), visitKind(fieldOf(t, QStringLiteral("chk_type")))},
                                    {QStringLiteral("cchk_typen"), visitKind(fieldOf(t, QStringLiteral("chk_type_n")))}});
    });
    db::Table *dic = tables.get(QStringLiteral("tb_dic"));
    if (!dic)
        return false;
    for (const QString &word : {S("大檢"), S("巡檢")}) {
        bool present = false;
        forEachRow(*dic, [&] {
            present = textOf(*dic, QStringLiteral("key")) == QLatin1String("CHK_TYPE")
                   && textOf(*dic, QStringLiteral("contents")) == word;
            return !present;
        });
        if (!present && !dic->appendValues({{QStringLiteral("key"), QStringLiteral("CHK_TYPE")},
                                            {QStringLiteral("contents"), word}}))
            tables.fail(QStringLiteral("tb_dic: %1").arg(dic->lastError()));
    }
    return !tables.failed();
}

bool block7(FolderTables &tables)
{
    return eachRow(tables, QStringLiteral("price"), [&](db::Table &t) {
        return fieldOf(t, QStringLiteral("j_type_no")).toDouble() != 4
            || setField(tables, t, {{QStringLiteral("j_type"), fieldOf(t, QStringLiteral("ch_type"))}});
    });
}

bool block8(FolderTables &tables)
{
    return eachRow(tables, QStringLiteral("projects"), [&](db::Table &t) {
        const qint64 flag = qint64(fieldOf(t, QStringLiteral("pf_flag")).toDouble()) | 2;
        return setField(tables, t, {{QStringLiteral("pf_flag"), db::Value(flag)}});
    });
}

// Links the names of a text field of every row of table through TrEmpField.
BlockRun linkNames(QList<std::array<const char *, 4>> sources)
{
    return [sources](FolderTables &tables) {
        for (const auto &[table, field, idField, type] : sources) {
            eachRow(tables, QString::fromLatin1(table), [&](db::Table &t) {
                const QString txt = textOf(t, QString::fromLatin1(field));
                if (txt.trimmed().isEmpty())
                    return true;
                const base::Status linked = TrEmpField(tables.session(), tables.dir(), txt,
                                                       textOf(t, QString::fromLatin1(idField)), QString::fromLatin1(type));
                return linked.ok()
                    || tables.fail(QStringLiteral("%1: 無法建立人員連結：%2").arg(QString::fromLatin1(table), linked.error()));
            });
        }
        return !tables.failed();
    };
}

bool block12(FolderTables &tables)
{
    QSet<QString> changed;
    eachRow(tables, QStringLiteral("quotation"), [&](db::Table &q) {
        if (fieldOf(q, QStringLiteral("inv_type")).toDouble() != 0)
            return true;
        changed.insert(textOf(q, QStringLiteral("quo_id")));
        return setField(tables, q, {{QStringLiteral("inv_type"), 4},
                                    {QStringLiteral("amt_sale"), fieldOf(q, QStringLiteral("amt_inv"))}});
    });
    return eachRow(tables, QStringLiteral("dw_invoice"), [&](db::Table &t) {
        return !changed.contains(textOf(t, QStringLiteral("quo_id")))
            || setField(tables, t, {{QStringLiteral("amt_sale"), fieldOf(t, QStringLiteral("amount"))}});
    });
}

// The entry of folder named name without regard to case; empty when there is none.
QString entryNoCase(const QString &folder, const QString &name, QDir::Filters filter)
{
    const QDir d(folder);
    if (QFileInfo(d.filePath(name)).exists())
        return d.filePath(name);
    for (const QString &e : d.entryList(filter | QDir::Hidden | QDir::System)) {
        if (e.compare(name, Qt::CaseInsensitive) == 0)
            return d.filePath(e);
    }
    return {};
}

bool block13(FolderTables &tables)
{
    const QString boms = entryNoCase(tables.dir(), QStringLiteral("Boms"), QDir::Dirs | QDir::NoDotAndDotDot);
    if (boms.isEmpty())
        return true;
    return eachRow(tables, QStringLiteral("quotation"), [&](db::Table &q) {
        const QString id = textOf(q, QStringLiteral("quo_id")).trimmed();
        const QString file = id.isEmpty() ? QString()
                                          : entryNoCase(boms, id + QStringLiteral(".prj"), QDir::Files);
        if (file.isEmpty())
            return true;
        db::DataSession own;
        QString err;
        db::OpenOptions ro;
        ro.readOnly = true;
        db::Table *prj = own.open(file, QStringLiteral("_PRJ"), &err, ro);
        if (!prj || !prj->goTop() || prj->fieldIndex(QStringLiteral("prj_addr")) < 0)
            return true; // an unreadable estimate header gives nothing
        return setField(tables, q, {{QStringLiteral("prj_addr"), prj->value(QStringLiteral("prj_addr"))}});
    });
}

bool block22(FolderTables &tables)
{
    db::Table *t = systemRow(tables);
    const int i = t ? t->fieldIndex(QStringLiteral("o_xls_flag")) : -1;
    if (i < 0)
        return true;
    const int width = t->structure().field(i).width;
    return setField(tables, *t, {{QStringLiteral("o_xls_flag"), respaceXlsFlags(t->value(i).toString(), width)}});
}

bool block24(FolderTables &tables)
{
    return eachRow(tables, QStringLiteral("projects"), [&](db::Table &t) {
        return setField(tables, t, {{QStringLiteral("fchk_date"), fieldOf(t, QStringLiteral("b_date"))}});
    });
}

bool block25(FolderTables &tables)
{
    return eachRow(tables, QStringLiteral("e_price"), [&](db::Table &t) {
        return setField(tables, t, {{QStringLiteral("g_add"), 262.5}});
    });
}

struct Block
{
    MigrationBlock when;
    BlockRun run;
};

const QList<Block> &blocks()
{
    static const QList<Block> list = [] {
        auto d = [](int y, int m, int day) { return QDate(y, m, day); };
        return QList<Block>{
            {{1, d(2005, 5, 11)}, [](FolderTables &t) {
                 const base::Status converted = TrOldData(t.dir());
                 return converted.ok() || t.fail(converted.error());
             }},
            {{2, d(2005, 8, 29)}, [](FolderTables &tables) {
                 db::Table *t = systemRow(tables);
                 if (!t)
                     return true;
                 const db::Value v = fieldOf(*t, QStringLiteral("prt_10m"));
                 return setField(tables, *t, {{QStringLiteral("prt_10m_a"), v}, {QStringLiteral("prt_10m_bc"), v}});
             }},
            {{3, QDate()}, block3},
            {{4, d(2005, 11, 15)}, [](FolderTables &t) { return rollUpQuotations(t, false); }},
            {{5, d(2006, 7, 10)}, block5},
            {{6, d(2006, 7, 17)}, block6},
            {{7, d(2006, 7, 21)}, block7},
            {{8, d(2006, 8, 26)}, block8},
            {{9, d(2006, 9, 18)}, linkNames({{"quotation", "sales", "quo_id", "Q"},
                                             {"customer", "sales", "cust_id", "C"},
                                             {"check", "checker", "id", ""}})},
            {{10, d(2006, 9, 17)}, linkNames({{"customer", "area_con", "cust_id", "A"}})},
            {{11, d(2006, 9, 9)}, [](FolderTables &t) { return rollUpQuotations(t, true); }},
            {{12, d(2006, 9, 23)}, block12},
            {{13, d(2006, 9, 27)}, block13},
            {{14, d(2006, 9, 28)}, systemValues({{QStringLiteral("auto_testv"), 1}})},
            {{15, d(2006, 10, 15)}, systemValues({{QStringLiteral("prt3_m_id"), 1}})},
            {{16, d(2006, 10, 30)}, systemValues({{QStringLiteral("prt_10s"), 1}, {QStringLiteral("prt_30s"), 1}})},
            {{17, d(2006, 11, 16)}, grantRights({15, 16})},
            {{18, d(2006, 12, 12)}, grantRights({17})},
            {{19, d(2006, 12, 12)}, systemValues({{QStringLiteral("q_sum_by_c"), 1}})},
            {{20, d(2006, 12, 14)}, grantRights({18})},
            {{21, d(2006, 12, 17)}, systemValues({{QStringLiteral("ntime_b"), QStringLiteral("0800")},
                                                  {QStringLiteral("ntime_e"), QStringLiteral("1700")},
                                                  {QStringLiteral("btime_b"), QStringLiteral("1200")},
                                                  {QStringLiteral("btime_e"), QStringLiteral("1300")}})},
            {{22, d(2006, 12, 27)}, block22},
            {{23, d(2007, 2, 11)}, systemValues({{QStringLiteral("affidavit"),
                                                  S("，如有違造事實，願受吊銷電氣技術顧問團體登記執照之處分，絕無異議")}})},
            {{24, d(2008, 12, 14)}, block24},
            {{25, d(2013, 6, 17)}, block25},
        };
    }();
    return list;
}

bool isDue(const MigrationBlock &b, const QDate &dbf_vd)
{
    return !b.before.isValid() || !dbf_vd.isValid() || dbf_vd < b.before;
}

} // namespace

const QList<MigrationBlock> &migrationBlocks()
{
    static const QList<MigrationBlock> list = [] {
        QList<MigrationBlock> out;
        for (const Block &b : blocks())
            out.append(b.when);
        return out;
    }();
    return list;
}

QList<int> dueBlocks(const QDate &dbf_vd)
{
    QList<int> out;
    for (const MigrationBlock &b : migrationBlocks()) {
        if (isDue(b, dbf_vd))
            out.append(b.number);
    }
    return out;
}

base::Status upddata(const QString &dir, const QDate &dbf_vd)
{
    QStringList failures;
    for (const Block &b : blocks()) {
        if (!isDue(b.when, dbf_vd))
            continue;
        db::DataSession session;
        FolderTables tables(session, dir);
        if (!b.run(tables) || tables.failed())
            failures.append(tables.error().isEmpty() ? QStringLiteral("#%1").arg(b.when.number) : tables.error());
    }
    if (!failures.isEmpty())
        return base::fail(failures.join(QLatin1Char('\n')));
    return base::ok();
}

QString respaceXlsFlags(const QString &flags, int width)
{
    QString s = db::big5PadRight(flags, width);
    s.insert(std::min<qsizetype>(1, s.size()), QLatin1Char(' '));
    s.insert(std::min<qsizetype>(7, s.size()), QStringLiteral("  "));
    s.insert(std::min<qsizetype>(13, s.size()), QLatin1Char(' '));
    return db::big5Left(s, width);
}

// ---------------------------------------------------------------- employee links

QStringList splitEmployeeNames(const QString &txt)
{
    QString s = txt.trimmed();
    for (const QString &sep : {S("，"), S("、"), S(","), S(";"), S("。"), S("\u3000")})
        s.replace(sep, QStringLiteral(" "));
    return s.split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

namespace {

const QString kByName = QStringLiteral("_EMP_NAME");

// True when a row of t whose key in tag begins with key (the rows inRange accepts, which
// follow each other in that order) passes same. The table's order is kept.
bool rowExists(db::Table &t, const QString &tag, const QByteArray &key, const std::function<bool()> &inRange,
               const std::function<bool()> &same)
{
    const QString order = t.order();
    bool found = false;
    if (t.setOrder(tag) && t.seek(key, false)) {
        for (; !t.eof() && inRange(); t.skip()) {
            if (same()) {
                found = true;
                break;
            }
        }
    } else if (!t.hasTag(tag)) { // an older layout without the tag: plain scan
        forEachRow(t, [&] { found = inRange() && same(); return !found; });
    }
    (void)t.setOrder(order);  // the order it had: cannot fail
    return found;
}

} // namespace

base::Status TrEmpField(db::DataSession &session, const QString &dir, const QString &txt, const QString &id,
                        const QString &type)
{
    FolderTables tables(session, dir);
    db::Table *emp = tables.get(QStringLiteral("employee"));
    db::Table *link = type.isEmpty() ? tables.get(QStringLiteral("c_person")) : tables.get(QStringLiteral("quo_emps"));
    if (!emp || !link)
        return base::fail(tables.error());
    const int nameField = emp->fieldIndex(QStringLiteral("emp_name"));
    if (nameField < 0 || emp->fieldIndex(QStringLiteral("emp_id")) < 0)
        return base::fail(QStringLiteral("employee: 缺少欄位 emp_name 或 emp_id"));
    if (!emp->hasTag(kByName)
        && !emp->addTag({kByName, db::keys::concat({db::keys::field(QStringLiteral("emp_name")),
                                                    db::keys::field(QStringLiteral("emp_id"))}), false, {}}))
        return base::fail(QStringLiteral("employee: %1").arg(emp->lastError()));
    const int width = emp->structure().field(nameField).width;
    const QString idText = id.trimmed();

    for (const QString &raw : splitEmployeeNames(txt)) {
        db::SelectGuard keep(session);
        const QString name = db::big5PadRight(raw, width);
        // the first employee of that name in emp_id order, or a new one
        const QString order = emp->order();
        (void)emp->setOrder(kByName);  // the tag is made above: cannot fail
        const bool known = emp->seek(db::keys::textBytes(name, width), false) && emp->found();
        QString empId = known ? textOf(*emp, QStringLiteral("emp_id")) : QString();
        (void)emp->setOrder(order);  // the order it had: cannot fail
        if (!known) {
            empId = common::newId();
            if (!emp->appendValues({{QStringLiteral("emp_id"), empId}, {QStringLiteral("emp_name"), name}})) {
                tables.fail(QStringLiteral("employee: %1").arg(emp->lastError()));
                continue;
            }
        }
        const QString idField = type.isEmpty() ? QStringLiteral("id") : QStringLiteral("quo_id");
        const int idAt = link->fieldIndex(idField);
        if (idAt < 0 || link->fieldIndex(QStringLiteral("emp_id")) < 0) {
            tables.fail(QStringLiteral("%1: 缺少欄位 %2").arg(link->alias(), idField));
            continue;
        }
        QByteArray key = db::keys::textBytes(idText, link->structure().field(idAt).width);
        if (!type.isEmpty())
            key += db::keys::textBytes(type, 1);
        const bool exists = rowExists(
            *link, type.isEmpty() ? QStringLiteral("ID") : QStringLiteral("QUO_TYPE"), key,
            [&] { return textOf(*link, idField) == idText && (type.isEmpty() || textOf(*link, QStringLiteral("type")) == type); },
            [&] { return textOf(*link, QStringLiteral("emp_id")) == empId; });
        if (exists)
            continue;
        const Values row = type.isEmpty()
            ? Values{{QStringLiteral("id"), idText}, {QStringLiteral("emp_id"), empId}}
            : Values{{QStringLiteral("quo_id"), idText}, {QStringLiteral("emp_id"), empId}, {QStringLiteral("type"), type}};
        if (!link->appendValues(row))
            tables.fail(QStringLiteral("%1: %2").arg(link->alias(), link->lastError()));
    }
    if (tables.failed())
        return base::fail(tables.error());
    return base::ok();
}

// ---------------------------------------------------------------- data of the oldest versions

int priceListMonths(int y1, int m1, int y2, int m2)
{
    return std::clamp((y2 * 12 + m2) - (y1 * 12 + m1) + 1, 0, 12);
}

namespace {

// The period names of the old price tables, 6 Big5 bytes each, and the demand kinds, 10 each.
QByteArray periodNames() { return db::toBig5(S("經常  半尖峰離峰        ")); }
QByteArray demandKinds() { return db::toBig5(S("尖峰      半尖峰    離峰      週六半尖峰")); }

} // namespace

int oldPricePeriod(const QString &table, const QByteArray &jTypeBytes)
{
    const QString t = table.toLower();
    if (t == QLatin1String("base_no"))
        return 1;
    const int w = int(jTypeBytes.size());
    const qsizetype at = w > 0 ? periodNames().indexOf(jTypeBytes) : -1;
    if (at < 0)
        return 0;
    const int slot = (int(at) + 1 + w) / w;
    if (slot == 1)
        return 1;
    if (slot == 2)
        return t == QLatin1String("sec_3") ? 2 : 3;
    return 0;
}

namespace {

bool customerPriceSettings(FolderTables &tables)
{
    db::Table *cust = tables.get(QStringLiteral("customer"));
    db::Table *list = tables.get(QStringLiteral("e_price_list"));
    if (!cust || !list)
        return false;
    static const char *const custFields[] = {"cust_id", "e_type", "calc_type", "pf_type", "ep_y1", "ep_m1", "ep_ms"};
    static const char *const listFields[] = {"cust_id", "e_type", "calc_type", "pf_type", "y1", "m1", "y2", "m2"};
    for (const char *f : custFields)
        if (cust->fieldIndex(QString::fromLatin1(f)) < 0)
            return true;
    for (const char *f : listFields)
        if (list->fieldIndex(QString::fromLatin1(f)) < 0)
            return true;
    QHash<QString, Values> first;
    forEachRow(*list, [&] {
        const QString id = textOf(*list, QStringLiteral("cust_id"));
        if (first.contains(id))
            return true;
        auto n = [&](const char *f) { return int(list->value(QString::fromLatin1(f)).toDouble()); };
        first.insert(id, {{QStringLiteral("e_type"), list->value(QStringLiteral("e_type"))},
                          {QStringLiteral("calc_type"), list->value(QStringLiteral("calc_type"))},
                          {QStringLiteral("pf_type"), list->value(QStringLiteral("pf_type"))},
                          {QStringLiteral("ep_y1"), n("y1")},
                          {QStringLiteral("ep_m1"), n("m1")},
                          {QStringLiteral("ep_ms"), priceListMonths(n("y1"), n("m1"), n("y2"), n("m2"))}});
        return true;
    });
    forEachRow(*cust, [&] {
        const auto it = first.constFind(textOf(*cust, QStringLiteral("cust_id")));
        return it == first.constEnd() || setField(tables, *cust, *it);
    });
    return !tables.failed();
}

bool isTextField(const db::Table &t, const QString &field)
{
    const int i = t.fieldIndex(field);
    return i >= 0 && t.structure().field(i).type == 'C';
}

bool customerContractors(FolderTables &tables)
{
    db::Table *check = tables.get(QStringLiteral("check"));
    db::Table *cust = tables.get(QStringLiteral("customer"));
    if (!check || !cust)
        return false;
    for (const QString &field : {QStringLiteral("chk_co"), QStringLiteral("chk_tel")}) {
        if (!isTextField(*check, field) || cust->fieldIndex(field) < 0)
            continue;
        QHash<QString, db::Value> first;
        forEachRow(*check, [&] {
            const QString id = textOf(*check, QStringLiteral("cust_id"));
            if (!first.contains(id))
                first.insert(id, check->value(field));
            return true;
        });
        forEachRow(*cust, [&] {
            if (!textOf(*cust, field).isEmpty())
                return true;
            const auto it = first.constFind(textOf(*cust, QStringLiteral("cust_id")));
            return it == first.constEnd() || setField(tables, *cust, {{field, *it}});
        });
    }
    return !tables.failed();
}

bool oldPriceRows(FolderTables &tables)
{
    db::Table *price = tables.get(QStringLiteral("price"));
    if (!price)
        return false;
    auto keyOf = [](const db::Table &t, int jTypeNo) {
        return QStringLiteral("%1|%2|%3|%4")
            .arg(textOf(t, QStringLiteral("cust_id")))
            .arg(fieldOf(t, QStringLiteral("year")).toDouble())
            .arg(fieldOf(t, QStringLiteral("mon")).toDouble())
            .arg(jTypeNo);
    };
    QSet<QString> present;
    forEachRow(*price, [&] {
        present.insert(keyOf(*price, int(fieldOf(*price, QStringLiteral("j_type_no")).toDouble())));
        return true;
    });
    const QByteArray names = periodNames();
    const QByteArray kinds = demandKinds();
    for (const QString &name : {QStringLiteral("sec_3"), QStringLiteral("sec_2"), QStringLiteral("base_yes"),
                                QStringLiteral("base_no")}) {
        db::Table *old = tables.optional(name, true);
        if (!old)
            continue;
        const bool base = name == QLatin1String("base_no");
        const bool withDemand = name.startsWith(QLatin1String("sec_"));
        const int jType = old->fieldIndex(QStringLiteral("j_type"));
        forEachRow(*old, [&] {
            const int period = base ? 1 : jType < 0 ? 0 : oldPricePeriod(name, old->rawField(jType));
            if (period == 0)
                return true;
            const QString key = keyOf(*old, period);
            if (present.contains(key))
                return true;
            const Values row{
                {QStringLiteral("list_id"), fieldOf(*old, QStringLiteral("list_id"))},
                {QStringLiteral("id"), common::newId()},
                {QStringLiteral("cust_id"), fieldOf(*old, QStringLiteral("cust_id"))},
                {QStringLiteral("year"), fieldOf(*old, QStringLiteral("year")).toDouble()},
                {QStringLiteral("mon"), fieldOf(*old, QStringLiteral("mon")).toDouble()},
                {QStringLiteral("j_type_no"), period},
                {QStringLiteral("j_type"), db::fromBig5(names.mid((period - 1) * 6, 6))},
                {QStringLiteral("amt"), fieldOf(*old, base ? QStringLiteral("j_amt") : QStringLiteral("amt")).toDouble()},
                {QStringLiteral("pf"), withDemand ? fieldOf(*old, QStringLiteral("pf")).toDouble() : 0.0},
                {QStringLiteral("ch_amt"), withDemand ? fieldOf(*old, QStringLiteral("ch_amt")).toDouble() : 0.0},
                {QStringLiteral("ch_type"), withDemand ? db::fromBig5(kinds.mid((period - 1) * 10, 10)) : QString()}};
            Values known;
            for (const auto &v : row)
                if (price->fieldIndex(v.first) >= 0 && !v.second.isNull())
                    known.append(v);
            if (!price->appendValues(known))
                return tables.fail(QStringLiteral("price: %1").arg(price->lastError()));
            present.insert(key);
            return true;
        });
    }
    return !tables.failed();
}

bool contractDocuments(FolderTables &tables)
{
    const QString folder = entryNoCase(tables.dir(), QStringLiteral("Contracts"), QDir::Dirs | QDir::NoDotAndDotDot);
    if (folder.isEmpty())
        return true;
    QString docs;
    const QDir d(folder);
    for (const QString &f : d.entryList(QDir::Files | QDir::Hidden, QDir::Name))
        docs += QDir::toNativeSeparators(d.absoluteFilePath(f)) + QLatin1Char('\r');
    if (docs.isEmpty())
        return true;
    return eachRow(tables, QStringLiteral("contract"), [&](db::Table &t) {
        return !fieldOf(t, QStringLiteral("docs")).toString().isEmpty()
            || setField(tables, t, {{QStringLiteral("docs"), docs}});
    });
}

} // namespace

base::Status TrOldData(const QString &dir)
{
    db::DataSession session;
    QStringList failures;
    for (const auto step : {customerPriceSettings, customerContractors, oldPriceRows, contractDocuments}) {
        FolderTables tables(session, dir);
        if (!step(tables) || tables.failed())
            failures.append(tables.error());
    }
    if (!failures.isEmpty())
        return base::fail(failures.join(QLatin1Char('\n')));
    return base::ok();
}

} // namespace frame
