#pragma once

#include "base/result.h"

#include <QDate>
#include <QString>
#include <QStringView>

#include <functional>
#include <vector>

namespace db { class DataSession; class Table; }

// Quotation numbers: a format of date letters (B common-era year, Y ROC year, M month, D day),
// serial letters (y, m, d: serial within the year, month, day), "C" for the company code and
// fixed characters; the serial is the highest of the same period (and company) among the
// stored numbers, plus one.
namespace sales {

// The format used when the setting is empty.
inline constexpr char16_t kDefaultQuoNoFmt[] = u"YYYMMDDmmm";

// The company code of a tb_co row: its co_alias without blanks, else its row number (from 1)
// zero-filled to two digits, more digits beyond row 99.
QString companyCode(const QString &coAlias, int row);

// One number being made: the format laid out for a day and a company code. Every stored
// number is offered through consider(); number() then gives the result.
class QuoNoFormat
{
public:
    // fmt empty: the default format. Each "C" stands for the whole code.
    QuoNoFormat(const QString &fmt, const QDate &day, const QString &coCode);

    // The length of the numbers this format makes.
    int length() const { return int(m_text.size()); }
    // True when at least one serial is computed (some serial letter whose period is dated).
    bool hasSerials() const { return !m_searches.empty(); }
    // Takes one stored number into the searches (trailing blanks aside).
    void consider(QStringView stored);
    // The number; fails when a serial would need more digits than its run holds.
    [[nodiscard]] base::Result<QString> number() const;

private:
    struct Search
    {
        std::vector<int> run;     // positions of the serial, left to right
        std::vector<int> fixed;   // positions that must hold this format's text
        QString largest;          // largest serial text seen; empty when none matched
        bool matched = false;
    };
    QString m_text;               // the format with the code and the date values in place
    std::vector<Search> m_searches;
};

// The number for a quotation made on day: the format (empty: the default) over the
// numbers of the stored rows of quotation not marked deleted, read straight from its file
// (its position, order and buffers untouched).
[[nodiscard]] base::Result<QString> nextQuoNo(db::Table &quotation, const QString &fmt, const QDate &day,
                                              const QString &coCode);

// The same with the format of the settings (GetQuoNoFmt) and the session's open `quotation`;
// the session's current table and its row are the same afterwards.
[[nodiscard]] base::Result<QString> get_next_quo_no(db::DataSession &s, const QDate &day,
                                                    const QString &coCode = QString());

// Takes a number under the number lock of the session's `quotation` table: computes it, then
// runs store(number), which must append the row that carries it, with the lock still held.
// Fails when the lock cannot be had, when the serial is used up, or with store's failure.
[[nodiscard]] base::Result<QString> takeQuoNo(db::DataSession &s, const QDate &day, const QString &coCode,
                                              const std::function<base::Status(const QString &quoNo)> &store);

} // namespace sales
