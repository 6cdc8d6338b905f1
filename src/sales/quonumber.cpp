/*
 * Lays a number format out for one day and company, finds the highest serial of the same period
 * among the stored numbers, and fills in the one after it. The constructor settles everything but
 * the serials and sets up a search for each serial whose period is dated. consider() feeds stored
 * numbers to those searches and number() reads the outcome, so the stored rows have to be offered
 * first. nextQuoNo runs that sequence over a table, and takeQuoNo wraps it in the number lock
 * until the new row is stored.
 */
#include "sales/quonumber.h"

#include "cases/casenumber.h"
#include "cases/records.h"
#include "common/cycles.h"
#include "db/session.h"
#include "db/table.h"

namespace sales {

namespace {

// "C" is not listed because the constructor replaces it before asking. Case matters: M is a date
// letter, m a serial letter.
bool isFormatLetter(QChar c)
{
    switch (c.unicode()) {
    case u'B': case u'Y': case u'M': case u'D': case u'y': case u'm': case u'd':
        return true;
    default:
        return false;
    }
}

// value as n digits: zero-filled on the left, or its last n digits.
QString digits(qint64 value, int n)
{
    // 2024 gives "24" for n = 2 and "02024" for n = 5.
    const QString s = QString::number(value).rightJustified(n, QLatin1Char('0'));
    return s.right(n);
}

// The leading digits of text (after leading blanks) as a number; 0 when there are none.
qint64 leadingNumber(const QString &text)
{
    qint64 v = 0;
    int i = 0;
    while (i < text.size() && text.at(i) == QLatin1Char(' '))
        ++i;
    // isDigit() also accepts digits of other scripts; the limit of 128 keeps the subtraction of
    // '0' right. "007" gives 7, "12A" gives 12.
    for (; i < text.size() && text.at(i).isDigit() && text.at(i).unicode() < 128; ++i)
        v = v * 10 + (text.at(i).unicode() - u'0');
    return v;
}

} // namespace

QString companyCode(const QString &coAlias, int row)
{
    QString code = coAlias;
    code.remove(QLatin1Char(' '));
    if (!code.isEmpty())
        return code;
    // An alias of blanks alone ends here too. Row 7 gives "07", row 120 gives "120".
    return QString::number(row).rightJustified(2, QLatin1Char('0'));
}

QuoNoFormat::QuoNoFormat(const QString &fmt, const QDate &day, const QString &coCode)
{
    const QString format = fmt.isEmpty() ? QString::fromUtf16(kDefaultQuoNoFmt) : fmt;
    // The laid-out text and, per position, its letter (0 for fixed characters and the code).
    std::vector<char16_t> kind;
    // kind grows in step with m_text, so an index into one is a position in the other. The company
    // code enters with zeros, so a Y or m inside it is not taken for a date or serial letter.
    for (const QChar c : format) {
        if (c == QLatin1Char('C')) {
            m_text += coCode;
            kind.insert(kind.end(), size_t(coCode.size()), 0);
        } else {
            m_text += c;
            kind.push_back(isFormatLetter(c) ? c.unicode() : 0);
        }
    }
    // The positions of a letter need not be adjacent: in "YY-Y" the three form one run, filled
    // from left to right.
    auto runOf = [&](char16_t letter) {
        std::vector<int> run;
        for (size_t i = 0; i < kind.size(); ++i)
            if (kind[i] == letter)
                run.push_back(int(i));
        return run;
    };
    // value must have at least as many characters as the run; digits() is called with the run's
    // own size for that reason.
    auto place = [&](const std::vector<int> &run, const QString &value) {
        for (size_t i = 0; i < run.size(); ++i)
            m_text[run[i]] = value.at(qsizetype(i));
    };
    const std::vector<int> runB = runOf(u'B'), runY = runOf(u'Y'), runM = runOf(u'M'), runD = runOf(u'D');
    const int year = day.isValid() ? day.year() : 0;
    if (!runB.empty())
        place(runB, digits(year, int(runB.size())));
    // 2024 - 1911 = 113, so YYY becomes "113"; years before 1912, and an invalid day, give zeros.
    if (!runY.empty())
        place(runY, digits(qMax(0, year - 1911), int(runY.size())));
    if (!runM.empty())
        place(runM, digits(day.isValid() ? day.month() : 0, int(runM.size())));
    if (!runD.empty())
        place(runD, digits(day.isValid() ? day.day() : 0, int(runD.size())));

    // Fixed characters and the company code have to agree in each search, so numbers of differing
    // codes are counted apart.
    std::vector<int> always;
    for (size_t i = 0; i < kind.size(); ++i)
        if (kind[i] == 0)
            always.push_back(int(i));
    // With both year letters in the format, B decides the period, though both runs are filled in.
    const std::vector<int> &yearRun = runB.empty() ? runY : runB;
    const bool dated = !yearRun.empty();
    struct Serial { char16_t letter; bool condition; std::vector<const std::vector<int> *> fixed; };
    // In the default format on 2024-03-15 the text is "1130315mmm". The m search compares "113"
    // and "03" but not the day, so a stored 1130302007 matches and the next serial is 008.
    const Serial serials[] = {
        {u'y', dated, {&yearRun}},
        {u'm', dated && !runM.empty(), {&yearRun, &runM}},
        {u'd', dated && !runM.empty() && !runD.empty(), {&yearRun, &runM, &runD}},
    };
    for (const Serial &s : serials) {
        std::vector<int> run = runOf(s.letter);
        // A serial letter without its date letters gets no search and stays in the number as a
        // plain letter.
        if (run.empty() || !s.condition)
            continue;
        Search search;
        search.run = std::move(run);
        search.fixed = always;
        for (const std::vector<int> *f : s.fixed)
            search.fixed.insert(search.fixed.end(), f->begin(), f->end());
        m_searches.push_back(std::move(search));
    }
}

void QuoNoFormat::consider(QStringView stored)
{
    qsizetype n = stored.size();
    while (n > 0 && stored.at(n - 1) == QLatin1Char(' '))
        --n;
    // Equal length is also what makes the position lookups below valid.
    if (n != m_text.size())
        return;
    for (Search &s : m_searches) {
        bool same = true;
        for (const int p : s.fixed)
            if (stored.at(p) != m_text.at(p)) {
                same = false;
                break;
            }
        if (!same)
            continue;
        QString serial;
        serial.reserve(qsizetype(s.run.size()));
        for (const int p : s.run)
            serial += stored.at(p);
        // Serials of one search are equally long, so comparing digits as text orders them as
        // numbers.
        if (!s.matched || serial > s.largest)
            s.largest = serial;
        s.matched = true;
    }
}

base::Result<QString> QuoNoFormat::number() const
{
    QString result = m_text;
    for (const Search &s : m_searches) {
        const qint64 next = s.matched ? leadingNumber(s.largest) + 1 : 1;
        const QString text = QString::number(next);
        // After 999 a run of three would need "1000", four characters, so the call fails instead
        // of cutting the serial.
        if (text.size() > qsizetype(s.run.size()))
            return base::fail(QStringLiteral("本期報價單流水號已用完, 無法產生新的工程編號. 請修改報價單編號格式."));
        const QString filled = text.rightJustified(qsizetype(s.run.size()), QLatin1Char('0'));
        for (size_t i = 0; i < s.run.size(); ++i)
            result[s.run[i]] = filled.at(qsizetype(i));
    }
    return result;
}

base::Result<QString> nextQuoNo(db::Table &quotation, const QString &fmt, const QDate &day, const QString &coCode)
{
    QuoNoFormat format(fmt, day, coCode);
    // Without a computed serial the table is not read at all.
    if (format.hasSerials()) {
        const int field = quotation.fieldIndex(QStringLiteral("quo_no"));
        if (field < 0)
            return base::fail(QStringLiteral("報價單資料表缺少欄位 quo_no"));
        QString err;
        const bool read = cases::forEachStoredRecord(quotation, [&](const QByteArray &raw) {
            format.consider(cases::storedValue(quotation, raw, QStringLiteral("quo_no")).toString());
            return true;
        }, &err);
        if (!read)
            return base::fail(QStringLiteral("無法讀取報價單資料表: ") + err);
    }
    return format.number();
}

base::Result<QString> get_next_quo_no(db::DataSession &s, const QDate &day, const QString &coCode)
{
    db::SelectGuard keep(s);
    const QString fmt = common::GetQuoNoFmt(s);
    db::Table *quotation = s.table(QStringLiteral("quotation"));
    if (!quotation)
        return base::fail(QStringLiteral("報價單資料表未開啟"));
    return nextQuoNo(*quotation, fmt, day, coCode);
}

base::Result<QString> takeQuoNo(db::DataSession &s, const QDate &day, const QString &coCode,
                                const std::function<base::Status(const QString &quoNo)> &store)
{
    db::Table *quotation = s.table(QStringLiteral("quotation"));
    if (!quotation)
        return base::fail(QStringLiteral("報價單資料表未開啟"));
    // The lock stays in scope until store has returned; otherwise another holder could scan the
    // table before this number's row is in it and arrive at the same number.
    cases::CaseNumberLock lock(*quotation);
    if (!lock.held())
        return base::fail(QStringLiteral("報價單資料表正由其他使用者鎖定, 無法取得工程編號"));
    base::Result<QString> number = get_next_quo_no(s, day, coCode);
    if (!number.ok())
        return number;
    if (const base::Status stored = store(number.value()); !stored.ok())
        return stored.failure();
    return number;
}

} // namespace sales
