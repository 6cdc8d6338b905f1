/*
 * Builds the rows of eight kinds of quotation listing in the session cursor PrintWork, and for
 * kinds 7 and 8 the totals per company in a second cursor, q_sum. buildQuotationPrint first reads
 * the related tables into hashes keyed by quotation or customer id, then lays out the cursor's
 * fields by kind. It filters the quotations, collects rows with byte keys in memory, sorts them
 * and appends them in that order. The caption, layout and criteria functions describe the same
 * kinds by number, and the sort numbers used while building are positions in the criteria's list.
 */
#include "sales/quotationprint.h"

#include "cases/records.h"
#include "common/rocdate.h"
#include "db/big5.h"
#include "db/session.h"
#include "db/storedtext.h"
#include "db/table.h"

#include <QHash>
#include <QMap>
#include <QSet>

#include <algorithm>

namespace sales {

namespace {

using Values = QList<std::pair<QString, db::Value>>;

// Both cursors are found again by these names, which is how closeQuotationPrint reaches what an
// earlier build left open.
const QString kWork = QStringLiteral("PrintWork");
const QString kSum = QStringLiteral("q_sum");

// A row of PrintWork and its sort key: the parts joined so that comparing the keys as bytes
// compares the parts in turn (texts as Big5 bytes ended by a zero byte, dates as yyyyMMdd with
// the empty date earliest, descending dates inverted).
struct PrintRow
{
    Values values;
    QByteArray key;
};

// The zero byte makes a text sort before a longer one that begins with it, whatever part follows:
// "A1" comes before "A10" because 0 is less than '0'.
void addText(QByteArray &key, const QString &text)
{
    key += db::toBig5(text);
    key += '\0';
}

// A date part is 8 bytes long in each case, so it needs no end mark.
void addDate(QByteArray &key, const QDate &d, bool descending = false)
{
    QByteArray part = d.isValid() ? d.toString(QStringLiteral("yyyyMMdd")).toLatin1() : QByteArray(8, '0');
    // Inverting each byte reverses the order: the last digit of 20240315 turns from 0x35 into 0xCA
    // and that of 20240314 from 0x34 into 0xCB, so the 15th comes first. The empty date then sorts
    // last.
    if (descending)
        for (char &c : part)
            c = char(0xFF - uchar(c));
    key += part;
}

// No end mark is needed, as the text is the whole key here.
QByteArray textKey(const QString &text)
{
    return db::toBig5(text);
}

// A bound applies only when set; the empty date is earlier than every date.
bool inPeriod(const QDate &d, const QDate &from, const QDate &to)
{
    // With a start set an empty date is out; with only an end set it passes.
    if (from.isValid() && (!d.isValid() || d < from))
        return false;
    if (to.isValid() && d.isValid() && d > to)
        return false;
    return true;
}

// A row of dw_finish. progress stays a db::Value so that a null can be told from zero when the
// print row is written.
struct Dispatch
{
    QDate dateTw;
    QDate date;
    db::Value progress;
    QString item;
};
// A row of dw_invoice; rate and amount keep their nulls in the same way.
struct Invoice
{
    QDate date;
    db::Value rate;
    db::Value amount;
    QString invNo;
};

// The fields of t named, renamed where asked (name → new name).
QList<db::FieldDef> pick(const db::Table &t, const QList<std::pair<const char *, const char *>> &names)
{
    QList<db::FieldDef> out;
    const db::Structure &s = t.structure();
    for (const auto &[name, as] : names) {
        const int i = s.indexOf(QLatin1String(name));
        // A field the table lacks is skipped without a failure, so the result can be shorter than
        // names.
        if (i < 0)
            continue;
        db::FieldDef f = s.field(i);
        f.name = QString::fromLatin1(as ? as : name).toUpper();
        // The cursor receives the source's own values, so the copied field must not number itself.
        f.autoIncrement = false;
        out << f;
    }
    return out;
}

db::FieldDef textField(const char *name, int width)
{
    db::FieldDef f;
    f.name = QString::fromLatin1(name).toUpper();
    f.type = 'C';
    f.width = width;
    return f;
}

db::FieldDef dateField(const char *name)
{
    db::FieldDef f;
    f.name = QString::fromLatin1(name).toUpper();
    f.type = 'D';
    f.width = 8;
    return f;
}

// The field already in the list wins over a later one of the same name, compared without case. The
// order of the calls therefore decides whose definition is used.
void addUnique(QList<db::FieldDef> &fields, const QList<db::FieldDef> &more)
{
    for (const db::FieldDef &f : more) {
        bool seen = false;
        for (const db::FieldDef &g : fields)
            seen = seen || g.name.compare(f.name, Qt::CaseInsensitive) == 0;
        if (!seen)
            fields << f;
    }
}


} // namespace

QString quotationPrintCaption(int kind)
{
    static const QStringList captions = {
        QStringLiteral("派工 / 完工 / 通知開發票"), QStringLiteral("議價完成轉派工明細"), QStringLiteral("報價統計表"),
        QStringLiteral("派工統計表"), QStringLiteral("完工統計表"), QStringLiteral("發票統計表"),
        QStringLiteral("完工明細表"), QStringLiteral("發票明細表")};
    // A kind outside 1 to 8 gives an empty text, because value() returns a default for an index
    // out of range.
    return captions.value(kind - 1);
}

QString quotationPrintLayout(int kind)
{
    static const QStringList layouts = {QStringLiteral("dis_work"), QStringLiteral("qlist_8"), QStringLiteral("qlist"),
                                        QStringLiteral("qlist3"),   QStringLiteral("qlist"),   QStringLiteral("qlist"),
                                        QStringLiteral("qlist_f"),  QStringLiteral("qlist_i")};
    // Kinds 3, 5 and 6 share one layout, so their rows have to serve the same report.
    return layouts.value(kind - 1);
}

// buildQuotationPrint tests the sorts by their position from 1, so moving a text in a list here
// changes which order it stands for. In kind 6, for example, 1 is the invoice number, 2 the
// invoice date and 3 the finish date.
QuotationPrintCriteria quotationPrintCriteria(int kind)
{
    const QString done = QStringLiteral("已完工"), open = QStringLiteral("未完工");
    switch (kind) {
    case 2:
    case 4:
        return {{QStringLiteral("依派工日期"), QStringLiteral("依完工日期")}, done, open, QStringLiteral("派工日期"), 0};
    case 3:
        return {{QStringLiteral("依報價日期"), QStringLiteral("依派工日期")}, QStringLiteral("已派工"), QStringLiteral("未派工"),
                QStringLiteral("報價日期"), 0};
    case 5:
        return {{QStringLiteral("依完工日期"), QStringLiteral("依派工日期")}, done, open, QStringLiteral("完工日期"), 0};
    case 6:
        return {{QStringLiteral("依發票編號"), QStringLiteral("依發票日期"), QStringLiteral("依完工日期")}, done, open,
                QStringLiteral("發票日期"), 0};
    case 7:
        return {{QStringLiteral("依完工日期")}, done, open, QStringLiteral("完工日期"), 1};
    case 8:
        return {{QStringLiteral("依發票編號"), QStringLiteral("依發票日期")}, done, open, QStringLiteral("發票日期"), 1};
    default:
        // Kind 1 lands here: it has no sorts, since its rows follow the caller's list.
        return {};
    }
}

void closeQuotationPrint(db::DataSession &s)
{
    // PrintWork's relation is cleared while q_sum is still open. The results of the two closes are
    // ignored, as after kinds 1 to 6 there is no q_sum to close.
    if (db::Table *w = s.table(kWork))
        w->clearRelation();
    (void)s.close(kWork);
    (void)s.close(kSum);
}

base::Result<int> buildQuotationPrint(db::DataSession &s, const QuotationPrintChoice &c, bool sumByCompany)
{
    db::Table *q = s.table(QStringLiteral("quotation"));
    db::Table *cu = s.table(QStringLiteral("customer"));
    db::Table *fin = s.table(QStringLiteral("dw_finish"));
    db::Table *inv = s.table(QStringLiteral("dw_invoice"));
    db::Table *emps = s.table(QStringLiteral("quo_emps"));
    // All five tables must be open whatever the kind, even those a kind does not read.
    if (!q || !cu || !fin || !inv || !emps)
        return base::fail(QStringLiteral("報價單資料表未開啟"));
    db::SelectGuard keepSelected(s);
    // From here on the cursors of an earlier build are gone, even if this one fails later.
    closeQuotationPrint(s);
    // Out-of-range kinds are drawn to the nearest one: 0 becomes 1, 12 becomes 8.
    const int kind = std::clamp(c.kind, 1, 8);
    const QuotationPrintCriteria criteria = quotationPrintCriteria(kind);
    // A sort the kind does not offer falls back to the first; kind 5 has two, so 3 becomes 1.
    const int sort = kind == 1 ? 1 : (c.sort >= 1 && c.sort <= criteria.sorts.size() ? c.sort : 1);

    // One pass over each table of rows.
    QHash<QString, int> customerRow;
    {
        db::RecordGuard keep(cu);
        for (bool on = cu->goTop(); on && !cu->eof(); on = cu->skip()) {
            const QString id = cases::fieldText(*cu, QStringLiteral("cust_id"));
            // The first customer with an id wins. Only the row number is kept, and customerValues
            // goes back to that row for the fields.
            if (!customerRow.contains(id))
                customerRow.insert(id, cu->recno());
        }
    }
    // Kinds 2 and 7 print a row per dispatch, and kind 4 takes its date from the dispatches.
    const bool needDispatches = kind == 2 || kind == 4 || kind == 7;
    const bool needInvoices = kind != 7;
    QHash<QString, QList<Dispatch>> dispatches;
    if (needDispatches) {
        db::RecordGuard keep(fin);
        // Each list keeps the order in which the table is walked, which shows in the print
        // wherever sort keys are equal.
        for (bool on = fin->goTop(); on && !fin->eof(); on = fin->skip())
            dispatches[cases::fieldText(*fin, QStringLiteral("quo_id"))].append(
                {fin->value(QStringLiteral("date_tw")).toDate(), fin->value(QStringLiteral("date")).toDate(),
                 fin->value(QStringLiteral("progress")), fin->value(QStringLiteral("item")).toString()});
    }
    QHash<QString, QList<Invoice>> invoices;
    if (needInvoices) {
        db::RecordGuard keep(inv);
        for (bool on = inv->goTop(); on && !inv->eof(); on = inv->skip())
            invoices[cases::fieldText(*inv, QStringLiteral("quo_id"))].append(
                {inv->value(QStringLiteral("date")).toDate(), inv->value(QStringLiteral("rate")),
                 inv->value(QStringLiteral("amount")), inv->value(QStringLiteral("inv_no")).toString()});
    }
    QSet<QString> salesQuotations;
    // Only rows whose type begins with Q link the employee to a quotation. Without an employee the
    // set stays empty and the filter below is skipped.
    if (!c.salesEmpId.isEmpty()) {
        db::RecordGuard keep(emps);
        for (bool on = emps->goTop(); on && !emps->eof(); on = emps->skip())
            if (db::rightTrimmed(emps->value(QStringLiteral("emp_id")).toString()) == db::rightTrimmed(c.salesEmpId)
                && emps->value(QStringLiteral("type")).toString().startsWith(QLatin1Char('Q')))
                salesQuotations.insert(cases::fieldText(*emps, QStringLiteral("quo_id")));
    }

    // The cursor's fields by kind.
    QList<db::FieldDef> fields;
    // Kind 2 carries only the fields named here; the other kinds start from all user fields of the
    // quotation.
    if (kind == 2) {
        fields = pick(*q, {{"quo_id", nullptr}, {"quo_no", nullptr}, {"co_name", nullptr}, {"desc", nullptr}, {"amt_meet", nullptr}});
        addUnique(fields, pick(*cu, {{"cust_no", nullptr}, {"customer", nullptr}}));
        addUnique(fields, pick(*fin, {{"date_tw", nullptr}, {"date", nullptr}}));
        // odr holds a status of three Chinese characters in kind 2, which take two bytes each in
        // Big5, hence the width of 6.
        fields << textField("odr", 6) << dateField("inv_date");
    } else {
        fields = q->structure().userFields();
        for (db::FieldDef &f : fields)
            f.autoIncrement = false;
        if (kind == 1)
            addUnique(fields, pick(*cu, {{"cust_no", nullptr}, {"customer", nullptr}, {"address", nullptr},
                                         {"c_address", nullptr}, {"tel_1", nullptr}, {"tel_2", nullptr}, {"fax", nullptr}}));
        else
            addUnique(fields, pick(*cu, {{"p_no2", nullptr}, {"cust_no", nullptr}, {"id_no", nullptr}, {"customer", nullptr}}));
        if (kind == 1 || kind == 3 || kind == 4)
            fields << textField("odr", 6);
        if (kind >= 3 && kind <= 6)
            fields << textField("inv_nos", 100);
        if (kind == 4)
            fields << dateField("date_tw1");
        // date_tw is a quotation field as well, so addUnique would drop the dispatch's date under
        // its own name; it goes in as date_tw2.
        if (kind == 7)
            addUnique(fields, pick(*fin, {{"date", nullptr}, {"progress", nullptr}, {"item", nullptr}, {"date_tw", "date_tw2"}}));
        // The invoice's amount is renamed for the same reason, as amount2 beside the quotation's
        // amount.
        if (kind == 8)
            addUnique(fields, pick(*inv, {{"date", nullptr}, {"rate", nullptr}, {"amount", "amount2"}, {"inv_no", "inv_no2"}}));
    }
    if (kind >= 2) {
        db::FieldDef co = textField("co_namex", 60);
        // co_namex receives the text of co_name, so it takes that field's width; 60 stands only
        // when the quotation table has no such field.
        if (const int i = q->structure().indexOf(QStringLiteral("co_name")); i >= 0)
            co.width = q->structure().field(i).width;
        fields << co;
    }
    QString err;
    db::Table *work = s.createCursor(kWork, db::Structure(fields), {}, &err);
    if (!work)
        return base::fail(QStringLiteral("無法建立列印資料: ") + err);

    // The fields each source gives, found once.
    QList<std::pair<QString, int>> quotationFields;
    // Only fields the cursor has are kept, with their index in the quotation table, which spares a
    // lookup by name for each row.
    for (const db::FieldDef &f : q->structure().userFields())
        if (work->fieldIndex(f.name) >= 0)
            quotationFields.append({f.name, q->fieldIndex(f.name)});
    QList<std::pair<QString, int>> customerFields;
    for (const char *f : {"cust_no", "customer", "address", "c_address", "tel_1", "tel_2", "fax", "p_no2", "id_no"})
        if (work->fieldIndex(QLatin1String(f)) >= 0 && cu->fieldIndex(QLatin1String(f)) >= 0)
            customerFields.append({QLatin1String(f), cu->fieldIndex(QLatin1String(f))});
    // Reads the current row of t by indexes taken from the quotation table, so t has to be that
    // table.
    const auto quotationValues = [&](db::Table &t) {
        Values v;
        v.reserve(quotationFields.size() + customerFields.size() + 6);
        for (const auto &[name, index] : quotationFields)
            v.append({name, t.value(index)});
        return v;
    };
    // Moves the customer table to the row remembered for custId. Callers check customerRow first,
    // because an unknown id would give row 0; if the move fails, no customer values are added.
    const auto customerValues = [&](const QString &custId, Values &v) {
        if (!cu->goTo(customerRow.value(custId)))
            return;
        for (const auto &[name, index] : customerFields)
            v.append({name, cu->value(index)});
    };
    const auto invoiceNumbers = [&](const QString &quoId) {
        QStringList numbers;
        for (const Invoice &i : invoices.value(quoId))
            if (!i.invNo.trimmed().isEmpty())
                numbers << i.invNo.trimmed();
        // Sorted as text: "B2", "A10" and "A2" become "A10 A2 B2". Blank numbers are left out
        // above, repeated ones stay.
        std::sort(numbers.begin(), numbers.end());
        return numbers.join(QLatin1Char(' '));
    };
    const auto invoiceDate = [&](const QString &quoId) {
        QDate latest;
        // Only rows with an invoice number count. The first of them sets the date and a later one
        // replaces it, while an empty date does not displace a real one.
        for (const Invoice &i : invoices.value(quoId))
            if (!i.invNo.trimmed().isEmpty() && (!latest.isValid() || i.date > latest))
                latest = i.date;
        return latest;
    };
    // Passes the dispatch dates of the quotation and the period to GetDateTw1; when no valid date
    // comes back, kind 4 leaves the quotation out.
    const auto dateTw1 = [&](const QString &quoId) {
        QList<QDate> dates;
        for (const Dispatch &d : dispatches.value(quoId))
            dates << d.dateTw;
        return common::GetDateTw1(dates, c.from, c.to);
    };

    QList<PrintRow> rows;
    struct Sum
    {
        double amtInv = 0, amtMeet = 0, amount = 0;
    };
    // Keyed by the Big5 bytes of the company name, so the totals come out in the byte order that
    // the sort keys use too.
    QMap<QByteArray, std::pair<QString, Sum>> sums;

    // The loops and customerValues move both tables, so their positions are guarded up to the
    // return.
    db::RecordGuard keepQ(q);
    db::RecordGuard keepC(cu);
    if (kind == 1) {
        int position = 0;
        QHash<QString, int> recnos;
        // insert() replaces an earlier entry, so of several rows with one id the last is used.
        for (bool on = q->goTop(); on && !q->eof(); on = q->skip())
            recnos.insert(cases::fieldText(*q, QStringLiteral("quo_id")), q->recno());
        for (const auto &[id, selected] : c.listed) {
            // Counted before the row is tested, so odr is the place in the caller's list: with the
            // second of three not selected, the rows carry 1 and 3.
            ++position;
            if (!selected || !recnos.contains(id) || !q->goTo(recnos.value(id)))
                continue;
            const QString custId = cases::fieldText(*q, QStringLiteral("cust_id"));
            if (!customerRow.contains(custId))
                continue;
            PrintRow r;
            r.values = quotationValues(*q);
            customerValues(custId, r.values);
            r.values.append({QStringLiteral("odr"), db::Value(QString::number(position))});
            // The key stays empty, so all rows compare equal and the stable sort keeps the order
            // of the list.
            rows.append(r);
        }
    } else {
        for (bool on = q->goTop(); on && !q->eof(); on = q->skip()) {
            const QString quoId = cases::fieldText(*q, QStringLiteral("quo_id"));
            const QString custId = cases::fieldText(*q, QStringLiteral("cust_id"));
            // A quotation without a customer row is left out in kinds 2 to 8, as it is in kind 1.
            if (!customerRow.contains(custId))
                continue;
            if (!c.salesEmpId.isEmpty() && !salesQuotations.contains(quoId))
                continue;
            if (c.onlyCustomer && custId != c.selectedCustId.trimmed())
                continue;
            const double rFinish = q->value(QStringLiteral("r_finish")).toDouble();
            const double rInvoice = q->value(QStringLiteral("r_invoice")).toDouble();
            const QDate quoDate = q->value(QStringLiteral("quo_date")).toDate();
            const QDate dateTw = q->value(QStringLiteral("date_tw")).toDate();
            const QDate dateEnd = q->value(QStringLiteral("date_end")).toDate();
            const QDate dateInv = q->value(QStringLiteral("date_inv")).toDate();
            const bool byInvoice = kind == 6 || kind == 8;
            // The percentage tested by the data choice: invoiced for kinds 6 and 8, finished for
            // 2, 4, 5 and 7. Kind 3 goes by whether a dispatch date is set.
            const double share = byInvoice ? rInvoice : rFinish;
            // data 2 asks for the done side and 3 for the open side; other values filter nothing.
            if (c.data == 2 && kind == 3 && !dateTw.isValid())
                continue;
            if (c.data == 3 && kind == 3 && dateTw.isValid())
                continue;
            if (c.data == 2 && kind != 3 && share != 100)
                continue;
            if (c.data == 3 && kind != 3 && !(share < 100))
                continue;
            // The period applies to a date that depends on the kind: quotation date for 3, finish
            // date for 5 and 7, invoice date for 6 and 8. Kind 4 uses the date from dateTw1, and
            // kind 2 tests each dispatch row further down.
            if (kind == 3 && !inPeriod(quoDate, c.from, c.to))
                continue;
            if ((kind == 5 || kind == 7) && !inPeriod(dateEnd, c.from, c.to))
                continue;
            if (byInvoice && !inPeriod(dateInv, c.from, c.to))
                continue;
            const QDate tw1 = kind == 4 ? dateTw1(quoId) : QDate();
            if (kind == 4 && !tw1.isValid())
                continue;

            const QString coName = q->value(QStringLiteral("co_name")).toString();
            // When this is empty the first key part is the same for all rows, so they are not
            // grouped by company. Kinds 6 and 8 group regardless of sumByCompany.
            const QString coNamex = sumByCompany || byInvoice ? coName : QString();
            // Kind 2 takes its five quotation fields by name, since its cursor holds no others of
            // that table.
            Values base = kind == 2 ? Values{} : quotationValues(*q);
            if (kind == 2)
                for (const char *f : {"quo_id", "quo_no", "co_name", "desc", "amt_meet"})
                    base.append({QLatin1String(f), q->value(QLatin1String(f))});
            customerValues(custId, base);
            base.append({QStringLiteral("co_namex"), db::Value(coNamex)});
            QByteArray first;
            // The company leads the key, which keeps its rows together before the other parts are
            // compared.
            addText(first, coNamex);
            const QString quoNo = q->value(QStringLiteral("quo_no")).toString();

            if (kind == 2) {
                const bool done = !(rFinish < 100);
                const QString odr = done ? QStringLiteral("已完工") : QStringLiteral("未完工");
                for (const Dispatch &d : dispatches.value(quoId)) {
                    // Stricter than inPeriod alone: once either bound is set, a dispatch without a
                    // date is out, even if only the end is given.
                    if ((c.from.isValid() || c.to.isValid()) && (!d.dateTw.isValid() || !inPeriod(d.dateTw, c.from, c.to)))
                        continue;
                    PrintRow r{base, first};
                    r.values.append({QStringLiteral("date_tw"), db::Value(d.dateTw)});
                    r.values.append({QStringLiteral("date"), db::Value(d.date)});
                    r.values.append({QStringLiteral("odr"), db::Value(odr)});
                    r.values.append({QStringLiteral("inv_date"), db::Value(invoiceDate(quoId))});
                    // "已完工" sorts before "未完工".
                    r.key += done ? '1' : '2';
                    // Descending, so the latest date comes first within the finished and the
                    // unfinished group; the quotation number settles equal dates.
                    addDate(r.key, sort == 2 ? d.date : d.dateTw, true);
                    addText(r.key, quoNo);
                    rows.append(r);
                }
                // A quotation with no dispatch in the period gives no row in kind 2.
                continue;
            }
            if (kind >= 3 && kind <= 6) {
                PrintRow r{base, first};
                const QString invNos = invoiceNumbers(quoId);
                r.values.append({QStringLiteral("inv_nos"), db::Value(invNos)});
                if (kind == 3) {
                    const QString odr = dateTw.isValid() ? QStringLiteral("1") : QStringLiteral("2");
                    r.values.append({QStringLiteral("odr"), db::Value(odr)});
                    if (sort == 1) {
                        addDate(r.key, quoDate);
                        addText(r.key, quoNo);
                    } else {
                        // Puts dispatched quotations before the others. By the date alone the
                        // undispatched would come first, as an empty date is the earliest.
                        addText(r.key, odr);
                        addDate(r.key, dateTw);
                    }
                } else if (kind == 4) {
                    r.values.append({QStringLiteral("odr"), db::Value(dateEnd.isValid() ? QStringLiteral("1") : QStringLiteral("2"))});
                    r.values.append({QStringLiteral("date_tw1"), db::Value(tw1)});
                    // Both orders use the same three dates with the outer two exchanged, so the
                    // quotation date stays the second criterion.
                    for (const QDate &part : sort == 1 ? QList<QDate>{tw1, quoDate, dateEnd} : QList<QDate>{dateEnd, quoDate, tw1})
                        addDate(r.key, part);
                } else if (kind == 5) {
                    // Equal dates keep the order of the quotation table, since nothing else enters
                    // the key.
                    addDate(r.key, sort == 1 ? dateEnd : dateTw);
                } else {
                    // Compares the joined list of numbers, so a quotation without any comes first
                    // within its company.
                    if (sort == 1)
                        addText(r.key, invNos);
                    else
                        addDate(r.key, sort == 2 ? dateInv : dateEnd);
                }
                rows.append(r);
                continue;
            }
            // Kinds 7 and 8: one row per dispatch or invoice row, a quotation without any once.
            auto &sum = sums[textKey(coName)];
            sum.first = coName;
            // Added once per quotation, before its detail rows are made: one with three invoices
            // adds its amount once, not three times.
            sum.second.amtInv += q->value(QStringLiteral("amt_inv")).toDouble();
            sum.second.amtMeet += q->value(QStringLiteral("amt_meet")).toDouble();
            sum.second.amount += q->value(QStringLiteral("amount")).toDouble();
            if (kind == 7) {
                QList<Dispatch> list = dispatches.value(quoId);
                if (list.isEmpty())
                    list.append(Dispatch{});
                for (const Dispatch &d : list) {
                    PrintRow r{base, first};
                    r.values.append({QStringLiteral("date"), db::Value(d.date)});
                    // A null is not written at all; this also covers the blank entry that stands
                    // in when there are no dispatches.
                    if (!d.progress.isNull())
                        r.values.append({QStringLiteral("progress"), d.progress});
                    r.values.append({QStringLiteral("item"), db::Value(d.item)});
                    r.values.append({QStringLiteral("date_tw2"), db::Value(d.dateTw)});
                    // The finish date of the quotation comes before the date of the single
                    // dispatch. sort is not asked, as kind 7 offers one order only.
                    addDate(r.key, dateEnd);
                    addDate(r.key, d.date);
                    rows.append(r);
                }
            } else {
                QList<Invoice> list = invoices.value(quoId);
                if (list.isEmpty())
                    list.append(Invoice{});
                for (const Invoice &i : list) {
                    PrintRow r{base, first};
                    r.values.append({QStringLiteral("date"), db::Value(i.date)});
                    if (!i.rate.isNull())
                        r.values.append({QStringLiteral("rate"), i.rate});
                    if (!i.amount.isNull())
                        r.values.append({QStringLiteral("amount2"), i.amount});
                    r.values.append({QStringLiteral("inv_no2"), db::Value(i.invNo)});
                    // The number is that of the single invoice, so the invoices of one quotation
                    // may end up apart. The date in the other case belongs to the quotation and
                    // keeps them together.
                    if (sort == 1)
                        addText(r.key, i.invNo);
                    else
                        addDate(r.key, dateInv);
                    rows.append(r);
                }
            }
        }
    }
    // Stability matters: rows with equal keys, and all rows of kind 1, keep the order in which
    // they were collected.
    std::stable_sort(rows.begin(), rows.end(), [](const PrintRow &a, const PrintRow &b) { return a.key < b.key; });
    // Appending in sorted order makes the record order the print order, so PrintWork needs no
    // index. On a failure the cursor stays open, partly filled, until the next close.
    for (const PrintRow &r : std::as_const(rows))
        if (!work->appendValues(r.values))
            return base::fail(QStringLiteral("無法建立列印資料: ") + work->lastError());

    if (kind == 7 || kind == 8) {
        QList<db::FieldDef> sumFields = pick(*q, {{"co_name", nullptr}, {"amt_inv", nullptr}, {"amt_meet", nullptr}, {"amount", nullptr}});
        // A total can outgrow the width meant for one quotation's amount, so numeric fields are
        // widened to at least 15; wider ones stay as they are.
        for (db::FieldDef &f : sumFields)
            if (f.type == 'N')
                f.width = std::max(f.width, 15);
        db::IndexTag tag;
        tag.name = QStringLiteral("co_name");
        // Has to give the same bytes as the relation's key below for the same name, or a row would
        // not meet its totals. Trailing blanks are cut in both.
        tag.key = [](const db::Table &t) { return textKey(db::rightTrimmed(t.value(QStringLiteral("co_name")).toString())); };
        db::Table *sum = s.createCursor(kSum, db::Structure(sumFields), {tag}, &err);
        if (!sum)
            return base::fail(QStringLiteral("無法建立列印資料: ") + err);
        for (auto it = sums.cbegin(); it != sums.cend(); ++it)
            if (!sum->appendValues({{QStringLiteral("co_name"), db::Value(it->first)},
                                    {QStringLiteral("amt_inv"), db::Value(it->second.amtInv)},
                                    {QStringLiteral("amt_meet"), db::Value(it->second.amtMeet)},
                                    {QStringLiteral("amount"), db::Value(it->second.amount)}}))
                return base::fail(QStringLiteral("無法建立列印資料: ") + sum->lastError());
        // The link goes by co_name and not co_namex, so it also holds when co_namex was left empty
        // because grouping was not asked for.
        if (!sum->setOrder(QStringLiteral("co_name"))
            || !sum->setRelation(work, [](const db::Table &t) {
                   return textKey(db::rightTrimmed(t.value(QStringLiteral("co_name")).toString()));
               }, QStringLiteral("co_name")))
            return base::fail(QStringLiteral("無法建立列印資料: ") + sum->lastError());
    }
    (void)work->goTop();
    // Zero is a normal result: the cursor exists but has no rows.
    return int(rows.size());
}

} // namespace sales
