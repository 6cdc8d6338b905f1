#pragma once

#include "base/result.h"
#include "db/value.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>

namespace db { class DataSession; }
namespace expr { class Context; class Registry; }

// Patrol cycles and the next visit, the last visit, the terms of service contracts, the
// contract reminders, the quotation number format and the minutes worked between clock times.
namespace common {

// --- today -------------------------------------------------------------------------------

// The program's today: the system date unless a source is set (tests set one; an empty
// source goes back to the system date).
QDate programToday();
void setTodaySource(std::function<QDate()> source);

// --- cycles --------------------------------------------------------------------------------

// The names of patrol cycle codes 1 to 8; "" for any other code. The two differ at code 8
// only ("一年一次" / "每年一次").
QString GetChkCycleName(int code);
QString GetCycleDesc(int code);
// The date of the next visit after a visit on date: codes 2 and 3 add 15 and 7 days, codes 1,
// 4, 5, 6, 7, 8 add 1, 2, 3, 4, 6, 12 months with the day moved back to the month's last day
// (never below 28). The empty date for an empty date and for any other code.
QDate GetNextDate(int code, const QDate &date);

// The payment texts of contracts (arr_pay_type, code 1 first). The program installs them;
// until then GetPayTypeDesc finds none.
void setPayTypeTexts(const QStringList &texts);
QStringList payTypeTexts();
// Its text for code 1 up to the table's length, else "".
QString GetPayTypeDesc(int code, const QStringList &texts = payTypeTexts());

// --- visits (tmp_check in the caller) -----------------------------------------------------

// dtoc9 of the chk_date of the customer's latest visit other than visitId (and, with a date,
// before it), a blank and its cchk_type trimmed; 20 blanks when none.
QString GetLastChkDate(db::DataSession &s, const QString &custId, const QString &visitId,
                       const QDate &before = QDate());
// The value of field (a field name of tmp_check or an expression over its row, evaluated
// with outer for everything else) on the customer's latest visit by chk_date; on no visit the
// value the expression has on a blank row. Fails when the expression is wrong.
base::Result<db::Value> GetChkDate(db::DataSession &s, const QString &custId, const QString &field,
                                   expr::Context *outer = nullptr);
// "yyyymmddhhmmss"; every blank of an empty part as "0".
QString GetCheckDate(const QDateTime &when);

// --- contracts ----------------------------------------------------------------------------

// True when a tmp_contract row of the customer ends in the month of date.
bool isContractEndMonth(db::DataSession &s, const QString &custId, const QDate &date);

struct ContractTerm
{
    QDate start, end;
    int payType = 0;
    double amount = 0;
};
// True and the customer's latest contract (by date_e) of the table open under alias; false
// and empty values when the customer has none.
bool GetContractTerm(db::DataSession &s, const QString &alias, const QString &custId, ContractTerm &term);

// The period of the customer's tmp_contract rows that overlap [from, to] (an empty bound is
// open), ordered by date_b: dtoc9 of the first start + "～" + dtoc9 of the last end, 9 blanks
// for an unknown one, "" when neither is known. amount receives the sum of their amounts.
QString GetContactDate_b_e(db::DataSession &s, const QString &custId, const QDate &from,
                           const QDate &to, double &amount);

// Opens system: its quo_no_fmt trimmed; "" when it cannot be read.
QString GetQuoNoFmt(db::DataSession &s);

// --- reminders -----------------------------------------------------------------------------

// The reminder rule of a current contract of a customer not cancelled: not an engineering
// contract (kind 2), alarm_days above 0, ended less than half a year (182.5 days) before today,
// and either not delivered while today is within alarm_days of the end, or delivered and not
// back. An empty end date is never reminded.
bool isContractReminded(int kind, int alarmDays, const QDate &end, const QDate &sent, const QDate &back,
                        const QDate &today);

// The contract reminder lines of today (each beginning with a carriage return), in date_e
// then customer number order. Opens customer and contract; fails when they cannot be read.
base::Result<QStringList> contractReminderLines(db::DataSession &s, const QDate &today);
// "請注意下列合約提示()：" and the lines; "" when there are none.
QString contractReminderMessage(const QStringList &lines);
// folder + "警告.TXT".
QString reminderFilePath(const QString &folder);

struct ReminderRun
{
    QString message;      // "" when there is nothing to remind
    QString filePath;     // the reminder file (written only when message is not empty)
    QString writeError;   // why the file could not be written; "" when it was (or need not be)
};
// Deletes the reminder file of folder (a failure is ignored), then writes the message as Big5
// under a temporary name renamed into place when there is one. Fails only when the tables
// cannot be read.
base::Result<ReminderRun> c_alarm(db::DataSession &s, const QString &folder, const QDate &today = programToday());

// --- work minutes --------------------------------------------------------------------------

// "hhmm" → hh * 60 + mm.
int GetMinutes(const QString &time);
// Minutes from t1 to t2 (negative when t2 lies before t1).
int GetMinutes1(const QString &t1, const QString &t2);
// Minutes from t1 to t2 without the lunch break [breakBegin, breakEnd], by the first rule
// that holds: no break, or t2 <= b, or t1 >= e: t2 - t1; both within the break: t2 - t1;
// t1 <= b and t2 >= e: t2 - t1 - (e - b); t1 <= b, t2 in the break: b - t1; t2 > e, t1 in the
// break: t2 - e; else 0. Times compare as four-digit texts.
int GetMinutes2(const QString &t1, const QString &t2, const QString &breakBegin, const QString &breakEnd);
// GetMinutes1 for "加班", GetMinutes2 for any other kind.
int GetMinutesX(const QString &t1, const QString &t2, const QString &kind, const QString &breakBegin,
                const QString &breakEnd);
// The lunch break of the session's system table (open in the caller, else the data folder's).
std::pair<QString, QString> lunchBreak(db::DataSession &s);

// Registers the procedures above that return a value (GetContractTerm and GetContactDate_b_e
// write their by-reference arguments).
void registerCycleFunctions(expr::Registry &registry);

} // namespace common
