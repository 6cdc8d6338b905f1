#pragma once

#include "base/result.h"
#include "db/session.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

// The electrical accident reports of a customer as their list screen shows them: the filter
// bar, the list rows and their order, the two stored time forms and the report's PDF name.
// No widgets: the screens show what these read and write.
namespace cases {

// The date a report list filters on, numbered as the date choice's indexes.
enum class AccidentDate { Filled = 0, Happened = 1, Repair = 2 };

// The captions of the date choice: "填表日期", "事故發生日期", "預定修復日期".
QStringList accidentDateCaptions();

// The default "自" date of the list on day today: the first of January of today's year, or of
// the year before while today is in January or February.
QDate accidentFromDefault(const QDate &today);

// One report as the list needs it (texts trimmed).
struct AccidentRow
{
    QString id;
    QDate fillDate, date, rpDate;
    QString equipment, status, resion, result;
};

struct AccidentFilter
{
    AccidentDate on = AccidentDate::Filled;
    QDate from, to;     // a null date sets no bound
    QString search;     // trimmed before use; contained in equipment, status, resion or result
};

// True when row meets every condition of filter. With a bound set, a row whose chosen date
// is empty fails. The search text is compared as data (case counts).
bool matchesAccidentFilter(const AccidentFilter &filter, const AccidentRow &row);

// The rows meeting filter, sorted by fill date, latest first (stable).
QList<AccidentRow> filterAccidents(const QList<AccidentRow> &rows, const AccidentFilter &filter);

// The list columns of row in order: fill date, date, equipment, status, resion, repair date,
// result; dates as "yyy/mm/dd", "" for an empty date.
QStringList accidentColumns(const AccidentRow &row);

// Sorts rows by column (0-6 as accidentColumns), ascending or descending; dates compare as
// dates, an empty date lowest; equal rows keep their order.
void sortAccidents(QList<AccidentRow> &rows, int column, bool ascending);

// The column order after a click on a heading: a new column sorts ascending, a second click on
// the current column reverses its order.
struct AccidentSort
{
    int column = 0;
    bool ascending = false;
    void click(int clicked);
};

// The range after one bound was entered: a "自" later than "至" empties "至"; a "至" earlier
// than "自" empties "自".
struct AccidentRange
{
    QDate from, to;
    void setFrom(const QDate &d);
    void setTo(const QDate &d);
};

// The accident time as stored: the four digits hhmm of a typed "hh:mm" (the mask's blanks
// and the colon dropped); "" when no digit was typed.
QString accidentTimeStored(const QString &typed);
// The planned repair time as stored: "hh:mm"; "" when no digit was typed.
QString repairTimeStored(const QString &typed);
// The mask text ("hh:mm") of a stored time in either form.
QString timeMaskText(const QString &stored);

// The report's PDF file name: customer number, "-", place (each trimmed and made a valid file
// name part), "-", "電氣事故報告.PDF".
QString accidentPdfName(const QString &custNo, const QString &place);

// The reports of customer custId in the events table of dataFolder, read afresh, shared and
// read-only, rows marked deleted left out, in stored order. Fails when the table cannot be read.
base::Result<QList<AccidentRow>> readAccidents(const QString &dataFolder, const QString &custId);

// Marks report id of dataFolder deleted. Fails with "無法刪除，請稍後再試!" when the table
// cannot be opened or the row is held elsewhere; the row then stays. A missing id succeeds.
base::Status deleteAccident(const QString &dataFolder, const QString &id);

// The print data of one accident report: in a session of its own, the tables its report form
// reads (tb_co, customer, system and events of the data folder, shared and read-only, under
// those names) and the cursor PrintWork holding the report's row with all its fields, which
// drives the form. Closing the object closes them all.
class AccidentPrint
{
public:
    // Fails with the table's message when one cannot be opened, and with
    // "找不到此筆電氣事故報告" when report id is no longer there.
    [[nodiscard]] static base::Result<std::unique_ptr<AccidentPrint>> open(const QString &dataFolder,
                                                                          const QString &id);

    db::DataSession &session() { return m_session; }
    // The report's row; stands on it unless a report run walked it.
    db::Table *printWork() const { return m_session.table(QStringLiteral("PrintWork")); }

    // Stands customer on the report's customer (past its end when it is not there) and tb_co
    // on that customer's company (p_no2), or on the first company when none matches, so the
    // form's customer and company fields read them. PrintWork is left on its first row.
    void positionCustomer();

    // accidentPdfName of the positioned customer's number and place.
    QString pdfName() const;

private:
    AccidentPrint() = default;
    db::DataSession m_session;
};

} // namespace cases
