/*
 * Answers questions about inspection cycles, visits, contracts and work minutes from the tables of
 * a session, and offers many of the answers to layouts. The lookups by customer share rowsOf and
 * latestRow, which scan the table while a RecordGuard in the caller protects its position. They
 * expect tmp_check and tmp_contract to be open already, while system, customer and contract are
 * reached through OwnOpening. Contract reminders flow from contractReminderLines through
 * contractReminderMessage into the text file that c_alarm writes. The source of today's date and
 * the pay type texts are shared by the whole program behind one mutex.
 */
#include "common/cycles.h"

#include "common/lookups.h"
#include "common/rocdate.h"
#include "common/treehelpers.h"

#include "db/big5.h"
#include "db/table.h"
#include "expr/expression.h"
#include "expr/functions.h"

#include <QDir>
#include <QFile>
#include <QMutex>
#include <QSaveFile>

#include <algorithm>

namespace common {

namespace {

// Guards both todaySource and payTexts. It is not recursive, so code that holds it must not call
// another function here that locks it.
QMutex &stateMutex()
{
    static QMutex m;
    return m;
}

// An empty function means that the system clock is used.
std::function<QDate()> &todaySource()
{
    static std::function<QDate()> source;
    return source;
}

QStringList &payTexts()
{
    static QStringList texts;
    return texts;
}

bool sameKey(const db::Table *t, const char *field, const QString &key)
{
    return keyEquals(t, QLatin1String(field), key);
}

QDate dateOf(const db::Table *t, const char *field)
{
    return t->value(QLatin1String(field)).toDate();
}

double numberOf(const db::Table *t, const char *field)
{
    return t->value(QLatin1String(field)).toDouble();
}

// Empty dates sort first, as their blank keys do.
bool dateBefore(const QDate &a, const QDate &b)
{
    // Two empty dates are equal: neither comes before the other, which the sorts below need for a
    // consistent order.
    if (!a.isValid() || !b.isValid())
        return !a.isValid() && b.isValid();
    return a < b;
}

// The records of the customer's rows of t, record pointer put back afterwards.
QList<int> rowsOf(db::Table *t, const QString &custId)
{
    // Gives record numbers instead of visiting the rows, so callers can move the table freely
    // while they work through the list. A null table gives an empty list.
    QList<int> rows;
    if (!t)
        return rows;
    db::RecordGuard keep(t);
    for (bool more = t->goTop(); more && !t->eof(); more = t->skip())
        if (sameKey(t, "cust_id", custId))
            rows << t->recno();
    return rows;
}

// The record of the customer's row of t with the latest dateField among those admit takes (a
// later row wins a tie, as the last row of an ascending order does); 0 when none.
int latestRow(db::Table *t, const QString &custId, const char *dateField,
              const std::function<bool(db::Table *)> &admit = {})
{
    // Leaves t on the last row it looked at, not where it was found, so the caller must hold a
    // RecordGuard.
    int best = 0;
    QDate bestDate;
    for (int recno : rowsOf(t, custId)) {
        t->goTo(recno);
        // admit sees the table standing on the row in question and must leave it there, as the
        // date is read next.
        if (admit && !admit(t))
            continue;
        const QDate d = dateOf(t, dateField);
        // The first admitted row is taken even with an empty date; after that an equal or later
        // date wins. With record 3 undated and records 5 and 9 both on 1 May, the result goes 3,
        // 5, 9.
        if (best == 0 || !dateBefore(d, bestDate)) {
            best = recno;
            bestDate = d;
        }
    }
    return best;
}

// A context that sees the fields of one table row first and the outer context otherwise.
class RowContext final : public expr::Context
{
public:
    // Keeps references, so the table and the outer context must outlive it. The row is not copied:
    // fields are read from wherever the table stands at that moment.
    RowContext(db::Table &t, expr::Context &outer) : m_t(t), m_outer(outer) {}
    std::optional<db::Value> field(const QString &alias, const QString &name) override
    {
        // A name without alias, or with this table's alias, is looked for in the row first, so the
        // row hides a field of the same name outside. An unknown name still reaches the outer
        // context.
        if ((alias.isEmpty() || alias.compare(m_t.alias(), Qt::CaseInsensitive) == 0) && m_t.fieldIndex(name) >= 0)
            return m_t.value(name);
        return m_outer.field(alias, name);
    }
    std::optional<db::Value> variable(const QString &name) override { return m_outer.variable(name); }
    bool setVariable(const QString &name, const db::Value &v) override { return m_outer.setVariable(name, v); }
    expr::Registry &functions() override { return m_outer.functions(); }
    std::optional<db::Value> element(const QString &name, int row, int col) override
    {
        return m_outer.element(name, row, col);
    }

private:
    db::Table &m_t;
    expr::Context &m_outer;
};

// Keeps the type and clears the content, so a layout that formats a date or adds a number gets a
// fitting empty value.
db::Value emptyOfType(const db::Value &v)
{
    switch (v.type()) {
    case db::ValueType::Text: return db::Value(QString());
    case db::ValueType::Number: return db::Value(0.0);
    case db::ValueType::Date: return db::Value::emptyDate();
    case db::ValueType::DateTime: return db::Value(QDateTime());
    case db::ValueType::Logical: return db::Value(false);
    default: return v;
    }
}

QString westernDate(const QDate &d)
{
    return expr::dateText(d);
}

// One contract to be reminded of. dateE and then custNo decide its place in the list, and sent
// chooses the words at the end of its line.
struct Reminder
{
    QDate dateB, dateE;
    QString custNo, customer;
    bool sent = false;
};

} // namespace

// The installed source runs while the mutex is held, so it must not call programToday,
// setTodaySource or the pay type functions; that would lock forever.
QDate programToday()
{
    QMutexLocker lock(&stateMutex());
    return todaySource() ? todaySource()() : QDate::currentDate();
}

// Installing an empty function returns to the system clock.
void setTodaySource(std::function<QDate()> source)
{
    QMutexLocker lock(&stateMutex());
    todaySource() = std::move(source);
}

// --- cycles --------------------------------------------------------------------------------

QString GetChkCycleName(int code)
{
    // Code 8 is worded differently here than in GetCycleDesc, which has "每年一次"; the other codes
    // share its texts.
    if (code == 8)
        return QStringLiteral("一年一次");
    return GetCycleDesc(code);
}

QString GetCycleDesc(int code)
{
    static const char *const names[] = {"月巡一次", "月巡二次", "月巡四次", "兩月一次",
                                        "季巡一次", "四月一次", "半年一次", "每年一次"};
    // Codes count from 1, so code 4 reads names[3]; a code outside 1 to 8 gives an empty text.
    return code >= 1 && code <= 8 ? QString::fromUtf8(names[code - 1]) : QString();
}

// Codes 2 and 3 step by days and the others by whole months, so a monthly cycle stays on the same
// day of the month where that day exists. An invalid date or an unknown code gives an invalid
// date.
QDate GetNextDate(int code, const QDate &date)
{
    if (!date.isValid())
        return QDate();
    if (code == 2)
        return date.addDays(15);
    if (code == 3)
        return date.addDays(7);
    // Months to add, by code less one. The zeros belong to codes 2 and 3, which have returned
    // above.
    static const int months[] = {1, 0, 0, 2, 3, 4, 6, 12};
    // The range test must come first, as it protects the index into months.
    if (code < 1 || code > 8 || months[code - 1] == 0)
        return QDate();
    int year = date.year();
    int month = date.month() + months[code - 1];
    // At most 12 months are added, so one year's carry is enough. November plus 3 is 14, which
    // becomes February of the next year; December plus 12 is 24, whose remainder 0 has to be read
    // as December.
    if (month > 12) {
        year += 1;
        month %= 12;
        if (month == 0)
            month = 12;
    }
    int day = date.day();
    // Steps back to the last day of a shorter month: 31 January plus one month tries 31, 30 and 29
    // February and ends on the 28th, or on the 29th in a leap year. Every month has a 28th, so the
    // loop ends there.
    while (day > 28 && !QDate::isValid(year, month, day))
        --day;
    return QDate(year, month, day);
}

void setPayTypeTexts(const QStringList &texts)
{
    QMutexLocker lock(&stateMutex());
    payTexts() = texts;
}

// Returns a copy made under the lock, so a later setPayTypeTexts does not change a list already
// handed out.
QStringList payTypeTexts()
{
    QMutexLocker lock(&stateMutex());
    return payTexts();
}

QString GetPayTypeDesc(int code, const QStringList &texts)
{
    // Code 1 is the first text; a code below 1 or beyond the list gives an empty text.
    return code >= 1 && code <= texts.size() ? texts.at(code - 1) : QString();
}

// --- visits --------------------------------------------------------------------------------

QString GetLastChkDate(db::DataSession &s, const QString &custId, const QString &visitId, const QDate &before)
{
    db::Table *t = s.table(QStringLiteral("tmp_check"));
    // Twenty blanks stand both for a table that is not open and for no earlier visit, so callers
    // must test for blanks, not for an empty string.
    if (!t)
        return QString(20, QLatin1Char(' '));
    db::RecordGuard keep(t);
    const int best = latestRow(t, custId, "chk_date", [&](db::Table *row) {
        const QDate d = dateOf(row, "chk_date");
        // Leaves out the visit being asked about. With a valid before, a visit must be dated and
        // strictly earlier, so one on the same day does not count; without it undated visits are
        // admitted too.
        return !sameKey(row, "id", visitId) && (!before.isValid() || (d.isValid() && d < before));
    });
    if (best == 0)
        return QString(20, QLatin1Char(' '));
    t->goTo(best);
    return dtoc9(dateOf(t, "chk_date")) + QLatin1Char(' ') + t->value(QStringLiteral("cchk_type")).toString().trimmed();
}

// Evaluates field as an expression on the customer's latest visit, so it can be a single field
// name or a calculation with several. Names the row does not have are looked up in outer.
base::Result<db::Value> GetChkDate(db::DataSession &s, const QString &custId, const QString &field,
                                   expr::Context *outer)
{
    db::Table *t = s.table(QStringLiteral("tmp_check"));
    if (!t)
        return base::fail(QStringLiteral("tmp_check 資料表未開啟"));
    db::RecordGuard keep(t);
    const int best = latestRow(t, custId, "chk_date");
    t->goTo(best);   // 0: the blank row past the end
    // Stands in when the caller gives no outer context. It has to be declared before row, which
    // keeps a reference to it.
    expr::Context none;
    RowContext row(*t, outer ? *outer : none);
    expr::Error err;
    const db::Value v = expr::evaluate(field, row, &err);
    if (err.isError())
        return base::fail(err.message);
    // The expression is evaluated even without a visit, because its result shows which type of
    // empty value to return: a date expression gives an empty date and a text expression "".
    return best == 0 ? emptyOfType(v) : v;
}

// Always fourteen digits: 5 March 2024 14:07:09 gives "20240305140709". An invalid time gives
// fourteen zeros, which sort before each real one.
QString GetCheckDate(const QDateTime &when)
{
    if (!when.isValid())
        return QString(14, QLatin1Char('0'));
    return when.toString(QStringLiteral("yyyyMMddHHmmss"));
}

// --- contracts ---------------------------------------------------------------------------

bool isContractEndMonth(db::DataSession &s, const QString &custId, const QDate &date)
{
    db::Table *t = s.table(QStringLiteral("tmp_contract"));
    if (!t || !date.isValid())
        return false;
    db::RecordGuard keep(t);
    // Looks at all the customer's contracts, not just the latest, and stops at the first whose end
    // has the same Mons value as date.
    for (int recno : rowsOf(t, custId)) {
        t->goTo(recno);
        if (Mons(dateOf(t, "date_e")) == Mons(date))
            return true;
    }
    return false;
}

bool GetContractTerm(db::DataSession &s, const QString &alias, const QString &custId, ContractTerm &term)
{
    // Cleared first, so a false return leaves a default term and not the values of an earlier
    // call.
    term = ContractTerm();
    db::Table *t = s.table(alias.trimmed());
    if (!t)
        return false;
    db::RecordGuard keep(t);
    // The contract that ends last counts as the current one; of two with the same end the later
    // record is taken.
    const int best = latestRow(t, custId, "date_e");
    if (best == 0)
        return false;
    t->goTo(best);
    term.start = dateOf(t, "date_b");
    term.end = dateOf(t, "date_e");
    term.payType = int(numberOf(t, "pay_type"));
    term.amount = numberOf(t, "amount");
    return true;
}

// Sums the contracts that touch the span from..to and returns the period they cover. Each amount
// counts in full, even when the contract overlaps the span by a single day.
QString GetContactDate_b_e(db::DataSession &s, const QString &custId, const QDate &from,
                           const QDate &to, double &amount)
{
    amount = 0;
    db::Table *t = s.table(QStringLiteral("tmp_contract"));
    if (!t)
        return QString();
    db::RecordGuard keep(t);
    QList<std::pair<QDate, QDate>> periods;
    for (int recno : rowsOf(t, custId)) {
        t->goTo(recno);
        const QDate b = dateOf(t, "date_b"), e = dateOf(t, "date_e");
        // Drops a contract when it surely lies outside; an empty date on either side of a
        // comparison counts as open. For March, a contract ending on 1 March is kept and one
        // ending on the last day of February is dropped.
        if ((to.isValid() && b.isValid() && b > to) || (from.isValid() && e.isValid() && e < from))
            continue;
        periods.append({b, e});
        amount += numberOf(t, "amount");
    }
    if (periods.isEmpty())
        return QString();
    // Undated starts come first. The text then takes its start from the first contract and its end
    // from the one that starts last.
    std::stable_sort(periods.begin(), periods.end(),
                     [](const auto &a, const auto &b) { return dateBefore(a.first, b.first); });
    const QDate start = periods.first().first, end = periods.last().second;
    if (!start.isValid() && !end.isValid())
        return QString();
    // Fills the place of one missing date, so the text keeps its layout around the "～"; with both
    // missing the function has already returned "".
    const QString blank(9, QLatin1Char(' '));
    return (start.isValid() ? dtoc9(start) : blank) + QStringLiteral("～") + (end.isValid() ? dtoc9(end) : blank);
}

// Reads the first row of system. A table that cannot be opened and one without rows both give an
// empty text.
QString GetQuoNoFmt(db::DataSession &s)
{
    OwnOpening system(s, QStringLiteral("system"));
    db::Table *t = system.table();
    if (!t || !t->goTop())
        return QString();
    return t->value(QStringLiteral("quo_no_fmt")).toString().trimmed();
}

// --- reminders -----------------------------------------------------------------------------

bool isContractReminded(int kind, int alarmDays, const QDate &end, const QDate &sent, const QDate &back,
                        const QDate &today)
{
    // No alarm days or kind 2 turns the reminder off, whatever the dates say.
    if (alarmDays <= 0 || kind == 2)
        return false;
    // An empty end lies infinitely far in the past.
    if (!end.isValid() || double(end.daysTo(today)) >= 182.5)
        return false;
    // Not sent yet and inside the warning time: with an end of 30 June and 30 alarm days this
    // starts on 31 May. The half-year test above ends it, as 182 days after the end still passes
    // and 183 does not.
    const bool due = !sent.isValid() && today >= end.addDays(-alarmDays);
    // Sent but not back yet. This does not wait for the warning time, so such a contract is listed
    // however far off its end is.
    const bool out = sent.isValid() && !back.isValid();
    return due || out;
}

// Reads the customers into a hash first, so that each contract finds its customer without another
// search. Fails when either table cannot be opened; an empty list means nothing to remind of.
base::Result<QStringList> contractReminderLines(db::DataSession &s, const QDate &today)
{
    QHash<QString, std::pair<QString, QString>> customers;   // cust_id → cust_no, customer
    {
        OwnOpening table(s, QStringLiteral("customer"));
        db::Table *t = table.table();
        if (!t)
            return base::fail(QStringLiteral("無法讀取客戶資料: ") + table.error());
        for (bool more = t->goTop(); more && !t->eof(); more = t->skip()) {
            const QString id = keyText(t, QStringLiteral("cust_id"));
            // Cancelled customers never enter the hash, which is how their contracts drop out
            // below. If an id occurs twice, its first row that is not cancelled is kept.
            if (!customers.contains(id) && numberOf(t, "cancel") == 0)
                customers.insert(id, {t->value(QStringLiteral("cust_no")).toString(),
                                      t->value(QStringLiteral("customer")).toString()});
        }
    }
    QList<Reminder> rows;
    {
        OwnOpening table(s, QStringLiteral("contract"));
        db::Table *t = table.table();
        if (!t)
            return base::fail(QStringLiteral("無法讀取合約資料: ") + table.error());
        for (bool more = t->goTop(); more && !t->eof(); more = t->skip()) {
            const auto customer = customers.constFind(keyText(t, QStringLiteral("cust_id")));
            if (customer == customers.constEnd())
                continue;   // no such customer, or a cancelled one
            // A contract with next_id filled is passed over, whatever its dates.
            if (!t->value(QStringLiteral("next_id")).toString().trimmed().isEmpty())
                continue;
            const QDate end = dateOf(t, "date_e");
            const QDate sent = dateOf(t, "date_send"), back = dateOf(t, "date_back");
            if (!isContractReminded(int(numberOf(t, "kind")), int(numberOf(t, "alarm_days")), end, sent, back, today))
                continue;
            rows.append({dateOf(t, "date_b"), end, customer->first, customer->second, sent.isValid()});
        }
    }
    // Sorts by end date and then by customer number; contracts equal in both keep their table
    // order.
    std::stable_sort(rows.begin(), rows.end(), [](const Reminder &a, const Reminder &b) {
        if (a.dateE != b.dateE)
            return dateBefore(a.dateE, b.dateE);
        // Compares the Big5 bytes, which can order Chinese characters differently from their
        // Unicode values.
        return db::toBig5(a.custNo) < db::toBig5(b.custNo);
    });
    QStringList lines;
    // Each line brings its own leading carriage return, so the message can join them with nothing
    // between. The customer's name is cut to six characters. A sent contract got this far because
    // it is not back, hence "未收回"; the others read "未製作".
    for (const Reminder &r : rows)
        lines << QStringLiteral("\r客戶編號:") + r.custNo + r.customer.left(6) + QStringLiteral("  合約期間:")
                     + westernDate(r.dateB) + QStringLiteral(" - ") + westernDate(r.dateE) + QStringLiteral("  ")
                     + (r.sent ? QStringLiteral("未收回") : QStringLiteral("未製作"));
    return lines;
}

// An empty text for an empty list matters: c_alarm takes it as the sign that no file is to be
// written.
QString contractReminderMessage(const QStringList &lines)
{
    return lines.isEmpty() ? QString() : QStringLiteral("請注意下列合約提示()：") + lines.join(QString());
}

QString reminderFilePath(const QString &folder)
{
    return QDir(folder).filePath(QStringLiteral("警告.TXT"));
}

// Fails just when the tables cannot be read. A problem with writing goes into writeError instead,
// so the caller can still show the message.
base::Result<ReminderRun> c_alarm(db::DataSession &s, const QString &folder, const QDate &today)
{
    ReminderRun run;
    run.filePath = reminderFilePath(folder);
    // Removed before the tables are read, so that neither a failure nor a day without reminders
    // leaves old ones lying in the folder.
    if (QFile::exists(run.filePath))
        (void)QFile::remove(run.filePath);   // a file that stays is overwritten below, or left
    base::Result<QStringList> lines = contractReminderLines(s, today);
    if (!lines.ok())
        return lines.failure();
    run.message = contractReminderMessage(lines.value());
    if (run.message.isEmpty())
        return run;
    bool encoded = false;
    const QByteArray bytes = db::toBig5(run.message, &encoded);
    QSaveFile f(run.filePath);
    // A text that Big5 cannot hold completely is not written at all, rather than with characters
    // missing.
    if (!encoded)
        run.writeError = QStringLiteral("提示內容含有 Big5 無法表示的字元");
    else if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit())
        run.writeError = QStringLiteral("無法寫入合約提示檔: ") + QDir::toNativeSeparators(run.filePath);
    return run;
}

// --- work minutes --------------------------------------------------------------------------

int GetMinutes(const QString &time)
{
    // Takes hours from the first two characters and minutes from the next two: "0830" gives 8 * 60
    // + 30 = 510. There is no place for a colon, and a blank or unreadable part counts as 0.
    return time.left(2).trimmed().toInt() * 60 + time.mid(2, 2).trimmed().toInt();
}

int GetMinutes1(const QString &t1, const QString &t2)
{
    // Both times must belong to the same day; an end before the start gives a negative number.
    return GetMinutes(t2) - GetMinutes(t1);
}

// Minutes from t1 to t2 less the part of the break b..e that falls between them. The times are
// compared as texts, which orders them correctly as long as all four have two digits each for hour
// and minute.
int GetMinutes2(const QString &t1, const QString &t2, const QString &b, const QString &e)
{
    auto within = [&](const QString &t) { return t >= b && t <= e; };
    const int m1 = GetMinutes(t1), m2 = GetMinutes(t2), mb = GetMinutes(b), me = GetMinutes(e);
    // Without a full break, or with work wholly before or after it, nothing is taken off.
    if (b.trimmed().isEmpty() || e.trimmed().isEmpty() || t2 <= b || t1 >= e)
        return m2 - m1;
    // Work wholly inside the break counts in full: 1210 to 1240 with a break of 1200 to 1300 gives
    // 30. This test has to precede the next ones, which would also match work that is exactly the
    // break.
    if (within(t1) && within(t2))
        return m2 - m1;
    // The whole break lies inside: 0800 to 1700 gives 540 - 60 = 480.
    if (t1 <= b && t2 >= e)
        return m2 - m1 - (me - mb);
    // Work that ends during the break counts up to its start: 0900 to 1230 gives 720 - 540 = 180.
    if (t1 <= b && within(t2))
        return mb - m1;
    // Work that starts during the break counts from its end: 1230 to 1500 gives 900 - 780 = 120.
    if (t2 > e && within(t1))
        return m2 - me;
    return 0;
}

int GetMinutesX(const QString &t1, const QString &t2, const QString &kind, const QString &b, const QString &e)
{
    // Overtime ("加班") is counted straight through; other kinds lose the break.
    return kind.trimmed() == QStringLiteral("加班") ? GetMinutes1(t1, t2) : GetMinutes2(t1, t2, b, e);
}

// Gives a pair of empty texts when system cannot be read or has no row, and GetMinutes2 then takes
// no break off.
std::pair<QString, QString> lunchBreak(db::DataSession &s)
{
    auto read = [](db::Table *t) -> std::pair<QString, QString> {
        if (!t)
            return {};
        db::RecordGuard keep(t);
        if (!t->goTop())
            return {};
        return {t->value(QStringLiteral("btime_b")).toString().trimmed(),
                t->value(QStringLiteral("btime_e")).toString().trimmed()};
    };
    // Uses a system table that is already open, with its row put back by the guard in read, and
    // opens one of its own otherwise.
    if (db::Table *open = s.table(QStringLiteral("system")))
        return read(open);
    OwnOpening system(s, QStringLiteral("system"));
    return read(system.table());
}

// --- registration ----------------------------------------------------------------------------

namespace {

using expr::CallArgs;
using expr::Value;

QString text(CallArgs &a, int i) { return argText(a, i); }
int whole(CallArgs &a, int i) { return argWhole(a, i); }
QDate date(CallArgs &a, int i)
{
    const Value &v = a.at(i);
    return v.isDateTime() ? v.toDateTime().date() : v.toDate();
}

const auto &onSession = onLayoutSession;

} // namespace

void registerCycleFunctions(expr::Registry &r)
{
    r.add("GetChkCycleName", [](CallArgs &a) { return Value(GetChkCycleName(whole(a, 0))); }, 1, 1);
    r.add("GetCycleDesc", [](CallArgs &a) { return Value(GetCycleDesc(whole(a, 0))); }, 1, 1);
    r.add("GetNextDate", [](CallArgs &a) { return Value(GetNextDate(whole(a, 0), date(a, 1))); }, 2, 2);
    r.add("GetPayTypeDesc", [](CallArgs &a) { return Value(GetPayTypeDesc(whole(a, 0))); }, 1, 1);
    r.add("GetLastChkDate", onSession([](db::DataSession &s, CallArgs &a) {
        return Value(GetLastChkDate(s, text(a, 0), text(a, 1), date(a, 2)));
    }), 2, 3);
    r.add("GetChkDate", onSession([](db::DataSession &s, CallArgs &a) {
        base::Result<db::Value> v = GetChkDate(s, text(a, 0), text(a, 1), &a.context());
        // The error becomes a failure of the layout's call; the empty Value just fills the return.
        if (!v.ok()) {
            a.fail(v.error());
            return Value();
        }
        return v.value();
    }), 2, 2);
    r.add("GetCheckDate", [](CallArgs &a) {
        const Value &v = a.at(0);
        // A plain date counts as midnight, so 5 March 2024 gives "20240305000000"; an empty date
        // or another type ends up as fourteen zeros.
        return Value(GetCheckDate(v.isDateTime() ? v.toDateTime() : v.isDate() && v.toDate().isValid()
                                      ? QDateTime(v.toDate(), QTime(0, 0)) : QDateTime()));
    }, 1, 1);
    r.add("isContractEndMonth", onSession([](db::DataSession &s, CallArgs &a) {
        return Value(isContractEndMonth(s, text(a, 0), date(a, 1)));
    }), 2, 2);
    r.add("GetContractTerm", onSession([](db::DataSession &s, CallArgs &a) {
        ContractTerm term;
        const bool found = GetContractTerm(s, text(a, 0), text(a, 1), term);
        // The four variables are set even when no contract is found, so a layout going from
        // customer to customer does not print the previous one's term.
        a.setRef(2, Value(term.start));
        a.setRef(3, Value(term.end));
        a.setRef(4, Value(term.payType));
        a.setRef(5, Value(term.amount));
        return Value(found);
    }), 6, 6);
    r.add("GetContactDate_b_e", onSession([](db::DataSession &s, CallArgs &a) {
        double amount = 0;
        const QString period = GetContactDate_b_e(s, text(a, 0), date(a, 1), date(a, 2), amount);
        // The total goes back through the fourth argument, which a call may leave out if it needs
        // just the period.
        a.setRef(3, Value(amount));
        return Value(period);
    }), 3, 4);
    r.add("GetQuoNoFmt", onSession([](db::DataSession &s, CallArgs &) { return Value(GetQuoNoFmt(s)); }), 0, 0);
    r.add("GetMinutes", [](CallArgs &a) { return Value(GetMinutes(text(a, 0))); }, 1, 1);
    r.add("GetMinutes1", [](CallArgs &a) { return Value(GetMinutes1(text(a, 0), text(a, 1))); }, 2, 2);
    r.add("GetMinutes2", onSession([](db::DataSession &s, CallArgs &a) {
        // The break is read from system at each call, so a changed setting takes effect at once.
        const auto [b, e] = lunchBreak(s);
        return Value(GetMinutes2(text(a, 0), text(a, 1), b, e));
    }), 2, 2);
    r.add("GetMinutesX", onSession([](db::DataSession &s, CallArgs &a) {
        const auto [b, e] = lunchBreak(s);
        return Value(GetMinutesX(text(a, 0), text(a, 1), text(a, 2), b, e));
    }), 3, 3);
}

} // namespace common
