/*
 * Reads and writes the quotations through the tables open in one db::DataSession, so
 * openQuotationTables has to succeed before the rest is used. The list runs from a
 * QuotationFilter, which readFilterResult can fill from a filterResult text, through
 * listQuotations to QuotationEntry rows and their columns. Adding and copying both go through
 * appendNumbered inside a db::Transaction, and deleting has a transaction of its own, while the
 * single-field setters write straight to the row. The functions share the record position of each
 * table and move it freely, so a caller must take what it needs from a row before calling another
 * of them.
 */
#include "sales/quotations.h"

#include "cases/datatable.h"
#include "cases/records.h"
#include "common/cycles.h"
#include "common/lookups.h"
#include "common/recordid.h"
#include "common/rocdate.h"
#include "db/session.h"
#include "db/table.h"
#include "db/transaction.h"
#include "sales/quonumber.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QLocale>
#include <QMap>
#include <QSet>

#include <algorithm>

namespace sales {

namespace {

const QString kQuotation = QStringLiteral("quotation");
const QString kQuoId = QStringLiteral("quo_id");

QString text(const db::Table &t, const char *field)
{
    return cases::fieldText(t, QLatin1String(field));
}

db::Table *table(db::DataSession &s, const QString &name)
{
    return s.table(name);
}

// Positions the quotation table on the row of quoId; fails when absent.
base::Result<db::Table *> quotationRow(db::DataSession &s, const QString &quoId)
{
    db::Table *t = table(s, kQuotation);
    if (!t)
        return base::fail(QStringLiteral("報價單資料表未開啟"));
    const int recno = cases::findStoredRecord(*t, kQuoId, db::Value(quoId));
    if (recno <= 0 || !t->goTo(recno))
        return base::fail(QStringLiteral("找不到此報價單資料, 可能已被其他使用者刪除"));
    return t;
}

// Record numbers of the rows of t whose quo_id is quoId.
QList<int> rowsOf(db::Table &t, const QString &quoId)
{
    QList<int> rows;
    if (!t.goTop())
        return rows;
    for (; !t.eof(); t.skip())
        if (text(t, "quo_id") == quoId)
            rows << t.recno();
    return rows;
}

// Reads the row t stands on and does not move it. custName stays empty because it comes from the
// customer table; listQuotations and quotationEntry fill it in afterwards.
QuotationEntry entryOf(const db::Table &t)
{
    QuotationEntry e;
    e.quoId = text(t, "quo_id");
    e.custId = text(t, "cust_id");
    e.quoDate = t.value(QStringLiteral("quo_date")).toDate();
    e.quoNo = text(t, "quo_no");
    e.desc = text(t, "desc");
    e.amount = cases::fieldInt(t, QStringLiteral("amount"));
    e.amtMeet = cases::fieldInt(t, QStringLiteral("amt_meet"));
    e.dateTw = t.value(QStringLiteral("date_tw")).toDate();
    // Only the stored value 1 counts as set; 0 or any other number reads as false, here and for
    // approved.
    e.distributed = cases::fieldInt(t, QStringLiteral("distribute")) == 1;
    e.approved = cases::fieldInt(t, QStringLiteral("approved")) == 1;
    return e;
}

} // namespace

base::Status openNamedTables(db::DataSession &s, const QString &dataFolder, const QList<NamedTable> &tables,
                             const QString &failureTitle)
{
    db::OpenOptions ro;
    ro.readOnly = true;
    QStringList missing;
    // A table that fails to open does not end the loop, so a single message can name every missing
    // table with its own error text.
    for (const NamedTable &t : tables) {
        QString err;
        if (!cases::openDataTable(s, dataFolder, QLatin1String(t.name), QString(), t.writable ? db::OpenOptions{} : ro,
                                  &err))
            missing << QLatin1String(t.name) + QStringLiteral(": ") + err;
    }
    // Tried even when other tables are missing, and its result is dropped: failing to set the
    // order does not make the opening fail.
    if (db::Table *customer = s.table(QStringLiteral("customer")); customer && customer->hasTag(QStringLiteral("cust_no")))
        (void)customer->setOrder(QStringLiteral("cust_no"));
    if (!missing.isEmpty())
        return base::fail(failureTitle + QStringLiteral(":\n") + missing.join(QLatin1Char('\n')));
    return base::ok();
}

base::Status openQuotationTables(db::DataSession &s, const QString &dataFolder)
{
    // The flag marks the tables opened for writing. quotation and quo_emps receive rows here, and
    // quotation, dw_finish and dw_invoice lose them on deletion; customer, employee and tb_co are
    // only read.
    return openNamedTables(s, dataFolder,
                           {{"quotation", true}, {"dw_finish", true}, {"dw_invoice", true}, {"quo_emps", true},
                            {"customer", false}, {"employee", false}, {"tb_co", false}, {"tb_dic", true}},
                           QStringLiteral("無法開啟報價單所需的資料表"));
}

// Does not look at custId, so a filter with no condition at all also gives true. quotationTitle
// relies on this to choose the short title.
bool QuotationFilter::onlyCustomer() const
{
    return bDate.isNull() && eDate.isNull() && sales.isEmpty() && quoNo.isEmpty() && quoDesc.isEmpty();
}

QString ymd(const QDate &d)
{
    return d.isValid() ? d.toString(QStringLiteral("yyyy/MM/dd")) : QString();
}

QString quotationTitle(const QuotationFilter &f, const QString &salesName)
{
    if (f.onlyCustomer())
        return QStringLiteral("報價");
    QString title = QStringLiteral("報價 ( 過濾條件");
    if (!f.sales.isEmpty())
        title += QStringLiteral("  報價人員:") + salesName;
    // The start and end are worded apart: both bounds give "自 … 至 …", a start alone gives only "自
    // …", and an end alone gives "至 …". With quoNo "A1" as the only condition the whole title is
    // "報價 ( 過濾條件  報價單號:A1 )".
    if (f.bDate.isValid()) {
        title += QStringLiteral("  報價期間: 自 ") + ymd(f.bDate);
        if (f.eDate.isValid())
            title += QStringLiteral(" 至 ") + ymd(f.eDate);
    } else if (f.eDate.isValid()) {
        title += QStringLiteral("  報價期間: 至 ") + ymd(f.eDate);
    }
    if (!f.quoNo.isEmpty())
        title += QStringLiteral("  報價單號:") + f.quoNo;
    if (!f.quoDesc.isEmpty())
        title += QStringLiteral("  工程名稱:") + f.quoDesc;
    return title + QStringLiteral(" )");
}

// The positions carry the meaning, so an empty condition still takes its place: with only sales
// "E01" the text is two empty parts, E01 and two more empty parts. readFilterResult depends on
// this order.
QString filterResult(const QDate &bDate, const QDate &eDate, const QString &sales, const QString &quoNo,
                     const QString &quoDesc)
{
    return QStringList{ymd(bDate), ymd(eDate), sales, quoNo, quoDesc}.join(QLatin1Char('\r'));
}

bool readFilterResult(const QString &text, QuotationFilter &f)
{
    if (text.isEmpty())
        return false;
    QStringList parts = text.split(QLatin1Char('\r'));
    // Pads a short text to five parts so that the at() calls below stay in range. Parts after the
    // fifth are ignored, which means a project name holding a carriage return would be cut there.
    while (parts.size() < 5)
        parts << QString();
    // Only trailing blanks go; leading ones are kept because the list compares the texts as they
    // stand. "  A1 " becomes "  A1".
    auto trimmedRight = [](QString s) {
        while (!s.isEmpty() && s.back().isSpace())
            s.chop(1);
        return s;
    };
    // A part that is empty or not in this format gives a null date, which the filter takes as no
    // bound. custId is not part of the text and keeps its value.
    f.bDate = QDate::fromString(parts.at(0).trimmed(), QStringLiteral("yyyy/MM/dd"));
    f.eDate = QDate::fromString(parts.at(1).trimmed(), QStringLiteral("yyyy/MM/dd"));
    f.sales = trimmedRight(parts.at(2));
    f.quoNo = trimmedRight(parts.at(3));
    f.quoDesc = trimmedRight(parts.at(4));
    return true;
}

QString amountText(qint64 amount)
{
    if (amount == 0)
        return QString();
    QLocale c(QLocale::C);
    // The C locale leaves out group separators by default; resetting the options brings them back,
    // so 1234567 becomes "1,234,567".
    c.setNumberOptions(QLocale::DefaultNumberOptions);
    return c.toString(amount);
}

QStringList invoiceKinds()
{
    return {QStringLiteral("三聯式(稅外加)"), QStringLiteral("三聯式(稅內含)"), QStringLiteral("二聯式"),
            QStringLiteral("不開立")};
}

QStringList QuotationEntry::columns() const
{
    // The order must match the columns of whatever shows the list. The dispatch date appears only
    // when distributed is set, so a stored dateTw without that flag shows as blank.
    return {ymd(quoDate), quoNo, desc, custName, amountText(amount), amountText(amtMeet),
            distributed ? common::dtoc9(dateTw) : QString()};
}

int estTitle(db::DataSession &s)
{
    common::OwnOpening system(s, QStringLiteral("system"));
    db::Table *t = system.table();
    // Uses the first row of system; a table that did not open or has no row gives 0, which
    // customerName and listQuotations treat like any value other than 2, taking the place field.
    return t && t->goTop() ? int(cases::fieldInt(*t, QStringLiteral("est_title"))) : 0;
}

// Looks up one customer, moving the customer table to it. An empty id, a table that is not open
// and an id that is not found all give an empty name rather than an error.
QString customerName(db::DataSession &s, const QString &custId, int estTitle)
{
    db::Table *t = table(s, QStringLiteral("customer"));
    if (!t || custId.isEmpty())
        return QString();
    const int recno = cases::findStoredRecord(*t, QStringLiteral("cust_id"), db::Value(custId));
    if (recno <= 0 || !t->goTo(recno))
        return QString();
    return text(*t, estTitle == 2 ? "customer" : "place");
}

base::Result<std::vector<QuotationEntry>> listQuotations(db::DataSession &s, const QuotationFilter &f, int estTitle)
{
    db::Table *t = table(s, kQuotation);
    if (!t)
        return base::fail(QStringLiteral("報價單資料表未開啟"));
    // All names are read in one pass, so the quotation loop needs no search in customer for each
    // row. If a cust_id occurred twice, the row read last would give the name.
    QHash<QString, QString> names;
    if (db::Table *c = table(s, QStringLiteral("customer")); c && c->goTop())
        for (; !c->eof(); c->skip())
            names.insert(text(*c, "cust_id"), text(*c, estTitle == 2 ? "customer" : "place"));
    // The quotations linked to the chosen employee, gathered before the main loop. The type only
    // has to begin with Q, so "Q" and "Q1" both count. If quo_emps is not open the set stays empty
    // and a filter by employee lists nothing.
    QSet<QString> ofSales;
    if (!f.sales.isEmpty()) {
        db::Table *links = table(s, QStringLiteral("quo_emps"));
        if (links && links->goTop())
            for (; !links->eof(); links->skip())
                if (text(*links, "emp_id") == f.sales && text(*links, "type").startsWith(QLatin1Char('Q')))
                    ofSales.insert(text(*links, "quo_id"));
    }
    std::vector<QuotationEntry> list;
    if (t->goTop())
        for (; !t->eof(); t->skip()) {
            if (!f.custId.isEmpty() && text(*t, "cust_id") != f.custId)
                continue;
            QuotationEntry e = entryOf(*t);
            if (!f.sales.isEmpty() && !ofSales.contains(e.quoId))
                continue;
            // Both bounds are inclusive, so equal bounds select a single day. A quotation without
            // a valid date drops out as soon as either bound is set, but is listed when neither
            // is.
            if (f.bDate.isValid() && !(e.quoDate.isValid() && e.quoDate >= f.bDate))
                continue;
            if (f.eDate.isValid() && !(e.quoDate.isValid() && e.quoDate <= f.eDate))
                continue;
            if (!f.quoNo.isEmpty() && !e.quoNo.startsWith(f.quoNo))
                continue;
            if (!f.quoDesc.isEmpty() && !e.desc.contains(f.quoDesc))
                continue;
            // A cust_id without a customer row leaves the name empty; the quotation is still
            // listed.
            e.custName = names.value(e.custId);
            list.push_back(std::move(e));
        }
    // The numbers are compared as text, so "9" comes before "10" in this descending order. Null
    // dates compare lowest and end up last, and entries equal in both keys keep the order in which
    // the table gave them.
    std::stable_sort(list.begin(), list.end(), [](const QuotationEntry &a, const QuotationEntry &b) {
        if (a.quoDate != b.quoDate)
            return a.quoDate > b.quoDate;
        return a.quoNo > b.quoNo;
    });
    return list;
}

base::Result<QuotationEntry> quotationEntry(db::DataSession &s, const QString &quoId, int estTitle)
{
    base::Result<db::Table *> row = quotationRow(s, quoId);
    if (!row.ok())
        return row.failure();
    QuotationEntry e = entryOf(*row.value());
    e.custName = customerName(s, e.custId, estTitle);
    return e;
}

QList<std::pair<QString, QString>> quotationStaff(db::DataSession &s)
{
    // The existing quotation ids, needed because deleteQuotation leaves the staff links behind: an
    // employee whose links all point to deleted quotations must not appear.
    QSet<QString> quotations;
    if (db::Table *t = table(s, kQuotation); t && t->goTop())
        for (; !t->eof(); t->skip())
            quotations.insert(text(*t, "quo_id"));
    // The map keeps each employee once and sorts by id. Names are filled in by the pass over
    // employee below, so a linked id with no employee row stays in the list with an empty name.
    QMap<QString, QString> staff;
    if (db::Table *links = table(s, QStringLiteral("quo_emps")); links && links->goTop())
        for (; !links->eof(); links->skip())
            if (text(*links, "type").startsWith(QLatin1Char('Q')) && quotations.contains(text(*links, "quo_id")))
                staff.insert(text(*links, "emp_id"), QString());
    if (db::Table *e = table(s, QStringLiteral("employee")); e && e->goTop())
        for (; !e->eof(); e->skip())
            if (const auto it = staff.find(text(*e, "emp_id")); it != staff.end())
                it.value() = text(*e, "emp_name");
    QList<std::pair<QString, QString>> list;
    for (auto it = staff.cbegin(); it != staff.cend(); ++it)
        list.append({it.key(), it.value()});
    return list;
}

QList<Company> companies(db::DataSession &s)
{
    QList<Company> list;
    db::Table *t = table(s, QStringLiteral("tb_co"));
    if (!t)
        return list;
    const int count = t->recordCount();
    int row = 0;
    // Goes by record number instead of skip(), so the result does not depend on an index order set
    // on the table.
    for (int recno = 1; recno <= count; ++recno) {
        if (!t->goTo(recno) || t->isDeleted())
            continue;
        // Counts only the records kept, and this count goes to companyCode along with the alias.
        // With record 2 of three deleted, record 3 is passed as row 2, so deleting a company
        // shifts the number given for those after it.
        ++row;
        list.append({text(*t, "name"), companyCode(text(*t, "co_alias"), row)});
    }
    return list;
}

// Blanks are ignored at both ends of both names, and the first match in record order wins. Each
// call reads tb_co again.
std::optional<Company> companyNamed(db::DataSession &s, const QString &name)
{
    const QString wanted = name.trimmed();
    for (const Company &c : companies(s))
        if (c.name.trimmed() == wanted)
            return c;
    return std::nullopt;
}

QString estimateFile(const QString &bomDir, const QString &quoId, const QString &ext)
{
    const QString wanted = quoId + QLatin1Char('.') + ext;
    const QDir dir(bomDir);
    // The exact name is tried first to spare a directory listing.
    if (QFile::exists(dir.filePath(wanted)))
        return dir.filePath(wanted);
    // Finds a file such as "X1.BOM" for "X1.bom" where file names are case-sensitive. The name
    // filter is a wildcard pattern, so the comparison makes sure that the whole name really
    // matches.
    for (const QString &name : dir.entryList({wanted}, QDir::Files))
        if (name.compare(wanted, Qt::CaseInsensitive) == 0)
            return dir.filePath(name);
    return QString();
}

namespace {

using Values = QList<std::pair<QString, db::Value>>;

// Appends the quotation row of values under a new number of today; the new quo_id.
base::Result<QString> appendNumbered(db::DataSession &s, db::Transaction &tx, Values values, const QString &coCode,
                                     const QDate &today)
{
    db::Table *t = table(s, kQuotation);
    if (!t)
        return base::fail(QStringLiteral("報價單資料表未開啟"));
    const QString quoId = common::newId();
    values.prepend({QStringLiteral("quo_date"), db::Value(today)});
    values.prepend({kQuoId, db::Value(quoId)});
    const base::Result<QString> number = takeQuoNo(s, today, coCode, [&](const QString &quoNo) -> base::Status {
        // Works on a copy, so values never holds a quo_no and each call of the callback starts
        // from the same fields.
        Values row = values;
        row.append({QStringLiteral("quo_no"), db::Value(quoNo)});
        const base::Result<int> appended = tx.appendValues(*t, row);
        if (!appended.ok())
            return appended.failure();
        return base::ok();
    });
    if (!number.ok())
        return number.failure();
    return quoId;
}

bool formatHasCompany(db::DataSession &s)
{
    // The test is case-sensitive: only a capital C in the format counts.
    return common::GetQuoNoFmt(s).contains(QLatin1Char('C'));
}

} // namespace

base::Result<QString> addQuotation(db::DataSession &s, const QString &custId, const Company &company, const QDate &today)
{
    db::Transaction tx(s);
    const base::Result<QString> id = appendNumbered(
        s, tx, {{QStringLiteral("cust_id"), db::Value(custId)}, {QStringLiteral("co_name"), db::Value(company.name)}},
        company.code, today);
    // Once the transaction has begun, a failure leaves through rollbackWith, which receives the
    // cause and hands back the failure to return.
    if (!id.ok())
        return tx.rollbackWith(base::Status(id.failure())).failure();
    // The list that a successful commit carries is not used here; deleteQuotation is the one that
    // passes it on.
    const base::Result<QStringList> committed = tx.commit();
    if (!committed.ok())
        return committed.failure();
    return id;
}

base::Result<QString> copyQuotation(db::DataSession &s, const QString &sourceId, const std::optional<QString> &custId,
                                    const QDate &today, const QString &bomDir)
{
    base::Result<db::Table *> row = quotationRow(s, sourceId);
    if (!row.ok())
        return row.failure();
    db::Table &source = *row.value();
    const QString coName = text(source, "co_name");
    // Copied out before anything is appended, since the new row goes into the same table that
    // source refers to. Only these fields carry over: the contracted amount, the dispatch fields
    // and the approval are not taken along. A custId that is given but empty is used as it is;
    // only nullopt keeps the source's customer.
    const Values values = {
        {QStringLiteral("cust_id"), db::Value(custId ? *custId : text(source, "cust_id"))},
        {QStringLiteral("amount"), db::Value(cases::fieldInt(source, QStringLiteral("amount")))},
        {QStringLiteral("av_days"), db::Value(cases::fieldInt(source, QStringLiteral("av_days")))},
        {QStringLiteral("co_name"), db::Value(coName)},
        {QStringLiteral("desc"), db::Value(text(source, "desc"))},
        {QStringLiteral("pay_type"), db::Value(text(source, "pay_type"))},
    };
    // Stays empty when the number format has no company part, or when co_name matches no company
    // of tb_co.
    QString code;
    if (formatHasCompany(s))
        if (const std::optional<Company> co = companyNamed(s, coName))
            code = co->code;

    db::Table *links = table(s, QStringLiteral("quo_emps"));
    if (!links)
        return base::fail(QStringLiteral("人員資料表未開啟"));
    // Read in full before writing, because the copied links are appended to this same table. The
    // loop is not limited to role Q, so links of other types are copied too.
    QList<std::pair<QString, QString>> staff;   // emp_id, type
    if (links->goTop())
        for (; !links->eof(); links->skip())
            if (text(*links, "quo_id") == sourceId)
                staff.append({text(*links, "emp_id"), text(*links, "type")});

    // Begins only after all reading is done, so the checks above can return without a rollback.
    db::Transaction tx(s);
    const base::Result<QString> id = appendNumbered(s, tx, values, code, today);
    if (!id.ok())
        return tx.rollbackWith(base::Status(id.failure())).failure();
    // Either file may be absent and is then skipped. The copy takes the new id and a lower-case
    // extension, whatever the case of the source's name.
    for (const QString &ext : {QStringLiteral("bom"), QStringLiteral("prj")}) {
        const QString from = estimateFile(bomDir, sourceId, ext);
        if (from.isEmpty())
            continue;
        const QString to = QDir(bomDir).filePath(id.value() + QLatin1Char('.') + ext);
        // The copying runs through the transaction, so that a later failure, such as a staff link
        // that cannot be appended, can undo the new file together with the rows.
        const base::Status added = tx.addFile(to, [&]() -> base::Status {
            if (!QFile::copy(from, to)) {
                QFile::remove(to);
                return base::fail(QStringLiteral("無法複製報價內容檔 ") + QDir::toNativeSeparators(from));
            }
            return base::ok();
        });
        if (!added.ok())
            return tx.rollbackWith(added).failure();
    }
    for (const auto &[emp, type] : staff) {
        const base::Result<int> linked = tx.appendValues(
            *links, {{kQuoId, db::Value(id.value())}, {QStringLiteral("emp_id"), db::Value(emp)},
                     {QStringLiteral("type"), db::Value(type)}});
        if (!linked.ok())
            return tx.rollbackWith(base::Status(linked.failure())).failure();
    }
    const base::Result<QStringList> committed = tx.commit();
    if (!committed.ok())
        return committed.failure();
    return id;
}

base::Result<QStringList> deleteQuotation(db::DataSession &s, const QString &quoId, const QString &bomDir)
{
    base::Result<db::Table *> row = quotationRow(s, quoId);
    if (!row.ok())
        return row.failure();
    // Kept as a number so that the quotation row can be deleted last, after its dependent rows,
    // without searching again.
    const int recno = row.value()->recno();
    db::Transaction tx(s);
    for (const char *name : {"dw_finish", "dw_invoice"}) {
        db::Table *t = table(s, QLatin1String(name));
        if (!t)
            return base::fail(QStringLiteral("資料表未開啟: ") + QLatin1String(name));
        for (const int r : rowsOf(*t, quoId))
            if (const base::Status gone = tx.deleteRecord(*t, r); !gone.ok())
                return tx.rollbackWith(gone).failure();
    }
    if (const base::Status gone = tx.deleteRecord(*table(s, kQuotation), recno); !gone.ok())
        return tx.rollbackWith(gone).failure();
    // The files are only registered here and go when the commit does; a rollback before that point
    // leaves them in place.
    for (const QString &ext : {QStringLiteral("bom"), QStringLiteral("prj")})
        if (const QString file = estimateFile(bomDir, quoId, ext); !file.isEmpty())
            tx.removeFileOnCommit(file);
    return tx.commit();
}

// Writes directly to the row, without a transaction. A value the table does not accept comes back
// as a failure with the table's own error text.
base::Status setQuotationValues(db::DataSession &s, const QString &quoId, const QList<std::pair<QString, db::Value>> &values)
{
    base::Result<db::Table *> row = quotationRow(s, quoId);
    if (!row.ok())
        return row.failure();
    if (!row.value()->setValues(values))
        return base::fail(QStringLiteral("無法寫入報價單資料: ") + row.value()->lastError());
    return base::ok();
}

// For example, 0 is always editable, 500 is editable with amtInput 1, and 500 with amtInput 0 is
// not.
bool amountEditable(qint64 amount, int amtInput)
{
    return amount == 0 || amtInput == 1;
}

base::Status setContractAmount(db::DataSession &s, const QString &quoId, qint64 amount)
{
    base::Result<db::Table *> row = quotationRow(s, quoId);
    if (!row.ok())
        return row.failure();
    // Must stand before the write, as the setter does not check values. Without a valid date_tw an
    // amount of 0 is accepted and clears the contracted amount.
    if (amount == 0 && row.value()->value(QStringLiteral("date_tw")).toDate().isValid())
        return base::fail(QStringLiteral("已有派工資料，承包金額不可為0。"));
    return setQuotationValues(s, quoId, {{QStringLiteral("amt_meet"), db::Value(amount)}});
}

base::Status setSiteAddress(db::DataSession &s, const QString &quoId, const QString &address, const QString &bomDir)
{
    // The quotation row is written first and is not taken back: a failure with the header file
    // below is reported although the row already holds the new address.
    if (const base::Status stored = setQuotationValues(s, quoId, {{QStringLiteral("prj_addr"), db::Value(address)}});
        !stored.ok())
        return stored;
    const QString header = estimateFile(bomDir, quoId, QStringLiteral("prj"));
    if (header.isEmpty())
        return base::ok();
    db::SelectGuard keep(s);
    // The file gets an unused alias of its own, so opening it does not collide with a table
    // already open in the session.
    const QString alias = s.freeAlias(QStringLiteral("_PRJ"));
    QString err;
    db::Table *t = s.open(header, alias, &err);
    if (!t)
        return base::fail(QStringLiteral("無法開啟報價內容表頭檔 ") + QDir::toNativeSeparators(header) + QStringLiteral(": ") + err);
    // The outcome is held in result instead of being returned at once, so that the file is closed
    // on failure too. A header file without rows is left as it is and counts as success.
    base::Status result = base::ok();
    if (t->goTop() && !t->setValue(QStringLiteral("prj_addr"), db::Value(address)))
        result = base::fail(QStringLiteral("無法寫入報價內容表頭檔 ") + QDir::toNativeSeparators(header) + QStringLiteral(": ")
                            + t->lastError());
    (void)s.close(alias);
    return result;
}

} // namespace sales
