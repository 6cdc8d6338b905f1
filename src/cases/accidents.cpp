#include "cases/accidents.h"

#include "cases/datatable.h"
#include "cases/records.h"
#include "db/copy.h"
#include "db/table.h"

#include "common/rocdate.h"
#include "common/tablehelpers.h"

#include <algorithm>

namespace cases {

QStringList accidentDateCaptions()
{
    return {QStringLiteral("填表日期"), QStringLiteral("事故發生日期"), QStringLiteral("預定修復日期")};
}

QDate accidentFromDefault(const QDate &today)
{
    if (!today.isValid())
        return {};
    return QDate(today.month() <= 2 ? today.year() - 1 : today.year(), 1, 1);
}

static QDate chosenDate(AccidentDate on, const AccidentRow &row)
{
    switch (on) {
    case AccidentDate::Happened: return row.date;
    case AccidentDate::Repair: return row.rpDate;
    case AccidentDate::Filled: break;
    }
    return row.fillDate;
}

bool matchesAccidentFilter(const AccidentFilter &filter, const AccidentRow &row)
{
    const QDate d = chosenDate(filter.on, row);
    if (filter.from.isValid() && (!d.isValid() || d < filter.from))
        return false;
    if (filter.to.isValid() && (!d.isValid() || d > filter.to))
        return false;
    const QString text = filter.search.trimmed();
    if (text.isEmpty())
        return true;
    return row.equipment.contains(text) || row.status.contains(text) || row.resion.contains(text)
           || row.result.contains(text);
}

QList<AccidentRow> filterAccidents(const QList<AccidentRow> &rows, const AccidentFilter &filter)
{
    QList<AccidentRow> kept;
    for (const AccidentRow &row : rows)
        if (matchesAccidentFilter(filter, row))
            kept.append(row);
    sortAccidents(kept, 0, false);
    return kept;
}

QStringList accidentColumns(const AccidentRow &row)
{
    return {common::dtoc9(row.fillDate), common::dtoc9(row.date), row.equipment, row.status,
            row.resion, common::dtoc9(row.rpDate), row.result};
}

static int compareColumn(const AccidentRow &a, const AccidentRow &b, int column)
{
    auto dates = [](const QDate &x, const QDate &y) {
        const qint64 jx = x.isValid() ? x.toJulianDay() : 0, jy = y.isValid() ? y.toJulianDay() : 0;
        return jx < jy ? -1 : (jx > jy ? 1 : 0);
    };
    switch (column) {
    case 0: return dates(a.fillDate, b.fillDate);
    case 1: return dates(a.date, b.date);
    case 5: return dates(a.rpDate, b.rpDate);
    default: break;
    }
    const QString x = accidentColumns(a).value(column), y = accidentColumns(b).value(column);
    return x.compare(y);
}

void sortAccidents(QList<AccidentRow> &rows, int column, bool ascending)
{
    std::stable_sort(rows.begin(), rows.end(), [&](const AccidentRow &a, const AccidentRow &b) {
        const int c = compareColumn(a, b, column);
        return ascending ? c < 0 : c > 0;
    });
}

void AccidentSort::click(int clicked)
{
    if (clicked == column) {
        ascending = !ascending;
        return;
    }
    column = clicked;
    ascending = true;
}

void AccidentRange::setFrom(const QDate &d)
{
    from = d;
    if (from.isValid() && to.isValid() && from > to)
        to = QDate();
}

void AccidentRange::setTo(const QDate &d)
{
    to = d;
    if (from.isValid() && to.isValid() && to < from)
        from = QDate();
}

static QString digitsOf(const QString &typed)
{
    QString digits;
    for (const QChar c : typed)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            digits.append(c);
    return digits;
}

// Four digits from a typed time: a short entry is zero-filled on the right, as the mask's
// places are filled from the left.
static QString fourDigits(const QString &typed)
{
    QString digits = digitsOf(typed).left(4);
    if (digits.isEmpty())
        return {};
    return digits.leftJustified(4, QLatin1Char('0'));
}

QString accidentTimeStored(const QString &typed)
{
    return fourDigits(typed);
}

QString repairTimeStored(const QString &typed)
{
    const QString digits = fourDigits(typed);
    if (digits.isEmpty())
        return {};
    return digits.left(2) + QLatin1Char(':') + digits.mid(2);
}

QString timeMaskText(const QString &stored)
{
    const QString digits = digitsOf(stored).left(4);
    if (digits.isEmpty())
        return {};
    const QString four = digits.leftJustified(4, QLatin1Char('0'));
    return four.left(2) + QLatin1Char(':') + four.mid(2);
}

QString accidentPdfName(const QString &custNo, const QString &place)
{
    return common::VFN(custNo.trimmed()) + QLatin1Char('-') + common::VFN(place.trimmed())
           + QStringLiteral("-電氣事故報告.PDF");
}

static AccidentRow accidentRow(const db::Table &t)
{
    AccidentRow row;
    row.id = fieldText(t, QStringLiteral("id"));
    row.fillDate = t.value(QStringLiteral("fill_date")).toDate();
    row.date = t.value(QStringLiteral("date")).toDate();
    row.rpDate = t.value(QStringLiteral("rp_date")).toDate();
    row.equipment = fieldText(t, QStringLiteral("equipment"));
    row.status = fieldText(t, QStringLiteral("status"));
    row.resion = fieldText(t, QStringLiteral("resion"));
    row.result = fieldText(t, QStringLiteral("result"));
    return row;
}

base::Result<QList<AccidentRow>> readAccidents(const QString &dataFolder, const QString &custId)
{
    db::DataSession session;
    session.settings().deletedHidden = true;
    db::OpenOptions ro;
    ro.readOnly = true;
    QString err;
    db::Table *t = openDataTable(session, dataFolder, QStringLiteral("events"), QString(), ro, &err);
    if (!t)
        return base::fail(err);
    QList<AccidentRow> rows;
    for (bool ok = t->goTop(); ok && !t->eof(); ok = t->skip())
        if (fieldText(*t, QStringLiteral("cust_id")) == custId.trimmed())
            rows.append(accidentRow(*t));
    return rows;
}

base::Status deleteAccident(const QString &dataFolder, const QString &id)
{
    const QString refused = QStringLiteral("無法刪除，請稍後再試!");
    db::DataSession session;
    session.settings().deletedHidden = true;
    db::Table *t = openDataTable(session, dataFolder, QStringLiteral("events"));
    if (!t)
        return base::fail(refused);
    for (bool ok = t->goTop(); ok && !t->eof(); ok = t->skip())
        if (fieldText(*t, QStringLiteral("id")) == id.trimmed() && !t->deleteRecord())
            return base::fail(refused);
    return base::ok();
}

base::Result<std::unique_ptr<AccidentPrint>> AccidentPrint::open(const QString &dataFolder, const QString &id)
{
    std::unique_ptr<AccidentPrint> print(new AccidentPrint);
    db::DataSession &s = print->m_session;
    s.settings().deletedHidden = true;
    db::OpenOptions ro;
    ro.readOnly = true;
    for (const char *name : {"tb_co", "customer", "system", "events"}) {
        QString err;
        if (!openDataTable(s, dataFolder, QString::fromLatin1(name), QString(), ro, &err))
            return base::fail(err);
    }
    db::Table *events = s.table(QStringLiteral("events"));
    bool found = false;
    for (bool ok = events->goTop(); ok && !events->eof(); ok = events->skip())
        if (fieldText(*events, QStringLiteral("id")) == id.trimmed()) {
            found = true;
            break;
        }
    if (!found)
        return base::fail(QStringLiteral("找不到此筆電氣事故報告"));
    QString err;
    db::Table *work = s.createCursorLike(QStringLiteral("PrintWork"), *events, false, &err);
    if (!work || !db::appendRow(*work, *events, &err))
        return base::fail(err);
    print->positionCustomer();
    return print;
}

// Stands t on the first row whose field equals key (both trimmed); past the end when none.
static bool standOn(db::Table &t, const QString &field, const QString &key)
{
    for (bool ok = t.goTop(); ok && !t.eof(); ok = t.skip())
        if (fieldText(t, field) == key)
            return true;
    t.goBottom();
    t.skip();
    return false;
}

void AccidentPrint::positionCustomer()
{
    db::Table *work = printWork();
    db::Table *customer = m_session.table(QStringLiteral("customer"));
    db::Table *company = m_session.table(QStringLiteral("tb_co"));
    if (!work || !customer || !company)
        return;
    work->goTop();
    const QString custId = work->eof() ? QString() : fieldText(*work, QStringLiteral("cust_id"));
    const bool known = !custId.isEmpty() && standOn(*customer, QStringLiteral("cust_id"), custId);
    const QString pno2 = known ? fieldText(*customer, QStringLiteral("p_no2")) : QString();
    if (pno2.isEmpty() || !standOn(*company, QStringLiteral("p_no2"), pno2))
        company->goTop();
}

QString AccidentPrint::pdfName() const
{
    const db::Table *customer = m_session.table(QStringLiteral("customer"));
    if (!customer || customer->eof())
        return accidentPdfName(QString(), QString());
    return accidentPdfName(fieldText(*customer, QStringLiteral("cust_no")),
                           fieldText(*customer, QStringLiteral("place")));
}

} // namespace cases
