/*
 * Turns item numbers, amounts, descriptions and prices into the text that is printed, and measures
 * how much fits into a layout's boxes and pages. Both amount-in-words functions go through
 * wholeText, which lays the rounded amount out as fixed-width digits, and then word it position by
 * position. The layout functions convert millimetres and font points into whole 1/10000 inch
 * before they divide, so paper, bands and boxes share one unit. An amount that cannot be worded
 * comes back as a failure, whereas an unreadable layout just measures 0. The one piece of
 * changeable state kept here is the current paper, set by setCurrentPaper and read by PaperLen for
 * code -1.
 */
#include "estimating/printtexts.h"

#include "db/big5.h"
#include "db/session.h"
#include "db/table.h"
#include "frame/globals.h"
#include "report/layout.h"

#include <QDateTime>
#include <QFileInfo>

#include <cmath>

namespace estimating {

namespace {

// Both digit strings are indexed by digit value, so the character for 0 must stay first and the
// order must not change.
const QString kFinancial = QStringLiteral("零壹貳參肆伍陸柒捌玖");
const QString kOrdinary = QStringLiteral("零一二三四五六七八九");

// 1..999 in Chinese numerals of the given digit set, ten and hundred characters.
QString chineseNumber(int n, const QString &digits, QChar ten, QChar hundred)
{
    // Needs n below 1000, since n / 100 indexes the ten digits; GetItemSz checks this before
    // calling.
    if (n < 10)
        return digits.at(n);
    // From 10 to 19 the leading one is dropped: 10 is 拾 and 11 is 拾壹.
    if (n < 20)
        return QString(ten) + (n % 10 ? QString(digits.at(n % 10)) : QString());
    if (n < 100)
        return QString(digits.at(n / 10)) + ten + (n % 10 ? QString(digits.at(n % 10)) : QString());
    QString out = QString(digits.at(n / 100)) + hundred;
    const int rest = n % 100;
    if (rest == 0)
        return out;
    // An empty tens place is bridged by the zero digit: 105 gives 壹佰零伍.
    if (rest < 10)
        return out + digits.at(0) + digits.at(rest);
    // Under a hundred the tens keep their digit: 壹佰壹拾.
    return out + digits.at(rest / 10) + ten + (rest % 10 ? QString(digits.at(rest % 10)) : QString());
}

// Counts like spreadsheet columns, with no zero digit, hence the n - 1 in both steps: 26 gives Z,
// 27 gives AA and 28 gives AB.
QString letters(int n, QChar a)
{
    QString out;
    while (n > 0) {
        out.prepend(QChar(a.unicode() + (n - 1) % 26));
        n = (n - 1) / 26;
    }
    return out;
}

} // namespace

QString GetItemSz(int level, int n, const QString &list)
{
    const QStringList items = list.split(QLatin1Char(','));
    if (level < 1 || level > items.size() || n <= 0)
        return QStringLiteral(".");
    // The token runs from the level's item to the end; only its first characters count.
    QString token = items.mid(level - 1).join(QLatin1Char(','));
    QString open, close;
    if (!token.isEmpty()) {
        // The position found in the opening set picks the closing bracket at the same position, so
        // the list need not contain one: "(1,A" at level 1 with n = 3 gives "(3).".
        const int b = QStringLiteral("([{").indexOf(token.at(0));
        if (b >= 0) {
            open = token.left(1);
            close = QString(QStringLiteral(")]}").at(b));
            token = token.mid(1);
        }
    }
    // An empty token or an unlisted style character matches no branch below; the number then stays
    // empty and only the brackets and the period come out.
    const QChar style = token.isEmpty() ? QChar() : token.at(0);
    QString number;
    if (style == QChar(0x58F9) /* 壹 */) {
        number = n < 1000 ? chineseNumber(n, kFinancial, QChar(0x62FE), QChar(0x4F70)) : QString::number(n);
    } else if (style == QChar(0x4E00) /* 一 */) {
        number = n < 1000 ? chineseNumber(n, kOrdinary, QChar(0x5341), QChar(0x767E)) : QString::number(n);
    } else if (style == QLatin1Char('1')) {
        number = QString::number(n);
    } else if (style == QLatin1Char('A')) {
        number = letters(n, QLatin1Char('A'));
    } else if (style == QLatin1Char('a')) {
        number = letters(n, QLatin1Char('a'));
    }
    return open + number + close + QLatin1Char('.');
}

QString GetCnum(QChar digit, const QString &unit, bool trim)
{
    if (digit == QLatin1Char(' '))
        return trim ? QString() : QStringLiteral("  ");
    // isDigit also accepts digits of other scripts; the limit of 127 keeps the index below within
    // 0 to 9.
    if (!digit.isDigit() || digit.unicode() > 127)
        return QString();
    return kFinancial.at(digit.unicode() - '0') + unit;
}

QString GetCnum2(QChar digit, const QString &unit)
{
    if (digit == QLatin1Char(' '))
        return QString();
    // Zero goes without its unit so that CAmt can find neighbouring zeros and merge them.
    if (digit == QLatin1Char('0'))
        return kFinancial.left(1);
    if (!digit.isDigit() || digit.unicode() > 127)
        return QString();
    return kFinancial.at(digit.unicode() - '0') + unit;
}

namespace {

// The whole amount right-aligned in exactly width characters, which lets the callers address each
// position by a fixed index.
base::Result<QString> wholeText(const Decimal &amount, int width)
{
    if (amount.sign() < 0)
        return base::fail(QStringLiteral("金額為負數，無法寫成中文大寫: %1").arg(amount.toString()));
    // Rounding comes before the width check, so an amount that gains a digit by rounding up is
    // measured with that digit.
    const QString digits = amount.rounded(0).toString();
    if (digits.size() > width)
        return base::fail(QStringLiteral("金額太大，無法寫成中文大寫: %1").arg(amount.toString()));
    return QString(width - digits.size(), QLatin1Char(' ')) + digits;
}

} // namespace

// Works on three groups of four digits. 10001 becomes "   1" and "0001" after a blank first group,
// giving 壹萬 and 零壹, joined as 壹萬零壹.
base::Result<QString> CAmt(const Decimal &amount)
{
    base::Result<QString> text = wholeText(amount, 12);
    if (!text.ok())
        return text.failure();
    const QString t = text.value();
    const QString zero = kFinancial.left(1);
    const QStringList units = {QStringLiteral("仟"), QStringLiteral("佰"), QStringLiteral("拾"), QString()};
    const QStringList groups = {QStringLiteral("億"), QStringLiteral("萬"), QStringLiteral("元")};
    QString out;
    for (int g = 0; g < 3; ++g) {
        const QString part = t.mid(g * 4, 4);
        // A group of blanks and zeros adds neither digits nor its group mark; for 100000 the last
        // group is skipped and 壹拾萬 remains.
        if (!std::any_of(part.begin(), part.end(), [](QChar c) { return c.isDigit() && c != QLatin1Char('0'); }))
            continue;
        QString words;
        for (int i = 0; i < 4; ++i)
            words += GetCnum2(part.at(i), units.at(i));
        // One replace pass only halves a run of zeros, so it repeats until no two stand together:
        // 零零零壹 ends as 零壹.
        while (words.contains(zero + zero))
            words.replace(zero + zero, zero);
        // A zero at the end of a group is not read: "  10" first gives 壹拾零, then 壹拾.
        if (words.endsWith(zero))
            words.chop(1);
        out += words + groups.at(g);
    }
    // The mark of the last group served only to fill the table; the result ends without it.
    out.remove(QStringLiteral("元"));
    return out;
}

// Each position keeps its unit, even for zero, and no zeros are merged. An amount of 0 therefore
// gives 零 here, while CAmt gives an empty text.
base::Result<QString> CAmtPositional(const Decimal &amount, bool trim)
{
    base::Result<QString> text = wholeText(amount, 9);
    if (!text.ok())
        return text.failure();
    static const QStringList units = {QStringLiteral(" 億 "), QStringLiteral(" 仟 "), QStringLiteral(" 佰 "),
                                      QStringLiteral(" 拾 "), QStringLiteral(" 萬 "), QStringLiteral(" 仟 "),
                                      QStringLiteral(" 佰 "), QStringLiteral(" 拾 "), QString()};
    QString out;
    for (int i = 0; i < 9; ++i)
        out += GetCnum(text.value().at(i), units.at(i), trim);
    return out;
}

// Callers should loop until text is empty, not until a line is: a carriage return at the front
// gives an empty line with text still left.
QByteArray Cut(QByteArray &text, int width)
{
    // Two is the least width that holds a double-byte character, or one byte plus the hyphen.
    width = std::max(width, 2);
    QByteArray trimmed = text;
    while (trimmed.endsWith(' '))
        trimmed.chop(1);
    // The rest fits on one line, so its trailing blanks are dropped and text is emptied. A
    // carriage return rules this out because it has to split the line.
    if (trimmed.size() <= width && !trimmed.contains('\r')) {
        text.clear();
        trimmed.replace("\n", "");
        return trimmed;
    }
    auto isLetter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    auto isNumeric = [](char c) { return (c >= '0' && c <= '9') || c == '.' || c == '-'; };
    QByteArray line;
    int pos = 0;
    const int n = int(text.size());
    while (pos < n) {
        const char c = text.at(pos);
        if (c == '\r') {
            ++pos;
            break;
        }
        int len = 1;
        // A Big5 lead byte takes its second byte along, so a character is never split between two
        // lines by the normal path.
        if (static_cast<unsigned char>(c) >= 0x81 && pos + 1 < n) {
            len = 2;
        } else if (isLetter(c)) {
            while (pos + len < n && isLetter(text.at(pos + len)))
                ++len;
        } else if (isNumeric(c)) {
            while (pos + len < n && isNumeric(text.at(pos + len)))
                ++len;
        }
        // A token that does not fit stays in text for the next call: "ABCDE FGHIJK" at width 10
        // gives "ABCDE " and leaves "FGHIJK".
        if (line.size() + len > width) {
            // With nothing on the line yet, waiting would never make progress, so the token is
            // split: "ABCDEFG" at width 5 gives "ABCD-" and leaves "EFG".
            if (line.isEmpty()) {
                line = text.mid(pos, width - 1) + '-';
                pos += width - 1;
            }
            break;
        }
        line += text.mid(pos, len);
        pos += len;
    }
    text = text.mid(pos);
    // Line feeds are removed only now, so they have counted towards the width while the line was
    // filled.
    line.replace("\n", "");
    return line;
}

QString TrDesc(const QString &desc)
{
    const frame::Globals &g = frame::globals();
    QString t = desc;
    // Everything from the first formula mark to the end is dropped, including text that follows
    // the formula.
    const int fm = t.indexOf(g.fm_left);
    if (fm >= 0)
        t = t.left(fm);
    return t.replace(g.sym_split, QStringLiteral(" ")).replace(g.sym_middle, QStringLiteral(" "));
}

QString GetInputMask(int width, int decimals)
{
    decimals = std::max(decimals, 0);
    const int integerDigits = std::max(decimals > 0 ? width - decimals - 1 : width, 0);
    QString integer(integerDigits, QLatin1Char('9'));
    // Commas go in from the right, so the positions still to come do not shift. Stopping at 0
    // avoids a leading comma: six digits give 999,999.
    for (int at = int(integer.size()) - 3; at > 0; at -= 3)
        integer.insert(at, QLatin1Char(','));
    return decimals > 0 ? integer + QLatin1Char('.') + QString(decimals, QLatin1Char('9')) : integer;
}

QString GetMf(const QString &list, int width)
{
    const QString t = list.trimmed();
    if (db::big5Len(t) <= width)
        return t;
    const QString head = db::big5Left(t, width);
    // A comma right after the cut means the last name is complete: "AB,CDE,F" at width 6 keeps
    // "AB,CDE", while width 5 falls back to "AB".
    if (t.mid(head.size(), 1) == QLatin1String(","))
        return head;
    const int comma = head.lastIndexOf(QLatin1Char(','));
    return comma >= 0 ? head.left(comma) : head;
}

QString GetMf(db::DataSession &session, const QString &list)
{
    const FieldLenDec f = GetFieldLenDec(session, QStringLiteral("WorkBom"), QStringLiteral("remark"));
    return f.position == 0 ? list.trimmed() : GetMf(list, f.width);
}

QString FileUpdateDT(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return QString();
    return info.lastModified().toString(QStringLiteral("yyyy/MM/dd HH:mm:ss"));
}

FieldLenDec GetFieldLenDec(db::DataSession &session, const QString &alias, const QString &field)
{
    FieldLenDec out;
    const db::Table *t = session.table(alias);
    if (!t)
        return out;
    const int i = t->fieldIndex(field);
    // System fields are reported as absent, with position 0, just like an unknown name.
    if (i < 0 || t->structure().field(i).system)
        return out;
    out.position = i + 1;
    out.width = t->structure().field(i).width;
    out.decimals = t->structure().field(i).decimals;
    return out;
}

QString CHK_SYS_VERSION()
{
    return QString();
}

QString PrintPrice(const Decimal &price, bool withDecimals)
{
    // Nine digits and two commas make 11; the point and two decimals bring it to 14. Longer texts
    // are not cut and come out wider.
    const int width = withDecimals ? 14 : 11;
    // The test is on the unrounded price, so 0.004 prints as 0.00 and not as blanks.
    if (price.isZero())
        return QString(width, QLatin1Char(' '));
    QString t = price.abs().toString(withDecimals ? 2 : 0);
    const int point = t.indexOf(QLatin1Char('.'));
    for (int at = (point < 0 ? int(t.size()) : point) - 3; at > 0; at -= 3)
        t.insert(at, QLatin1Char(','));
    // The sign is added after the commas; counted as a character, it would turn -123456 into
    // "-,123,456".
    if (price.sign() < 0)
        t.prepend(QLatin1Char('-'));
    return t.size() >= width ? t : QString(width - t.size(), QLatin1Char(' ')) + t;
}

namespace {

struct PaperMm
{
    double width, height;
};

// Windows paper-size codes 1..41 in millimetres (portrait); 0 × 0 where the code has none.
const PaperMm kPapers[41] = {
    {215.9, 279.4},   {215.9, 279.4},   {279.4, 431.8},   {431.8, 279.4},   {215.9, 355.6},
    {139.7, 215.9},   {184.15, 266.7},  {297, 420},       {210, 297},       {210, 297},
    {148, 210},       {250, 354},       {182, 257},       {215.9, 330.2},   {215, 275},
    {254, 355.6},     {279.4, 431.8},   {215.9, 279.4},   {98.425, 225.425}, {104.775, 241.3},
    {114.3, 263.525}, {120.65, 279.4},  {127, 292.1},     {0, 0},           {0, 0},
    {0, 0},           {110, 220},       {162, 229},       {324, 458},       {229, 324},
    {114, 162},       {114, 229},       {250, 353},       {176, 250},       {176, 125},
    {110, 230},       {98.425, 190.5},  {92.075, 165.1},  {377.825, 279.4}, {215.9, 304.8},
    {215.9, 330.2}};

// Returns a reference to the single stored size, so setCurrentPaper changes it for all later
// calls.
QSizeF &currentPaper()
{
    static QSizeF paper(210, 297);
    return paper;
}

// 210 mm is 82677.17 units and gives 82678. 279.4 mm is exactly 110000, and the margin keeps a
// tiny binary excess from making it 110001.
int tenThousandths(double mm)
{
    // Rounded up, with a margin for the binary form of the millimetres.
    return int(std::ceil(mm * 10000.0 / 25.4 - 1e-6));
}

int codeOf(report::Paper p)
{
    switch (p) {
    case report::Paper::A4: return 9;
    case report::Paper::A3: return 8;
    case report::Paper::B4: return 12;
    case report::Paper::Letter: return 1;
    case report::Paper::Custom: return 0;
    }
    return 9;
}

} // namespace

void setCurrentPaper(const QSizeF &mm)
{
    currentPaper() = mm;
}

int PaperLen(int code, int orientation)
{
    // Any code outside the table other than -1 keeps this zero size and so gives length 0.
    PaperMm p{0, 0};
    if (code == -1)
        p = {currentPaper().width(), currentPaper().height()};
    else if (code >= 1 && code <= 41)
        p = kPapers[code - 1];
    return tenThousandths(orientation == 0 ? p.height : p.width);
}

int chars(const QString &layoutPath, const QString &expression)
{
    report::Layout layout;
    QString err;
    if (!QFileInfo::exists(layoutPath) || !report::Layout::load(layoutPath, &layout, &err))
        return 0;
    int best = 0;
    const QList<report::ReportObject *> boxes = layout.findByExpression(expression);
    for (const report::ReportObject *o : boxes) {
        if (o->type != report::ObjectType::Field)
            continue;
        const double size = o->font.size;
        // A character is taken as half the font size wide and a line as one font size high. At 12
        // points that is 834 by 1667 units, so a box of 100 by 10 mm holds 47 characters on 2
        // lines, 94 in all.
        const int charWidth = int(std::ceil(size * 0.5 / 72.0 * 10000.0 - 1e-6));
        const int lineHeight = int(std::ceil(size / 72.0 * 10000.0 - 1e-6));
        // A font size of 0 would otherwise lead to a division by zero.
        if (charWidth <= 0 || lineHeight <= 0)
            continue;
        const int perLine = tenThousandths(o->rect.width()) / charWidth;
        const int lines = tenThousandths(o->rect.height()) / lineHeight;
        best = std::max(best, perLine * lines);
    }
    return best;
}

int GetFrxRows(const QString &layoutPath)
{
    report::Layout layout;
    QString err;
    if (!QFileInfo::exists(layoutPath) || !report::Layout::load(layoutPath, &layout, &err))
        return 0;
    const report::Band *detail = layout.band(report::BandType::Detail);
    if (!detail || detail->height <= 0)
        return 0;
    const int orientation = layout.page.orientation == report::Orientation::Portrait ? 0 : 1;
    int length = 0;
    // Custom paper has no usable code, as codeOf gives 0 for it, so its length comes from the
    // layout's own size.
    if (layout.page.paper == report::Paper::Custom) {
        const QSizeF s = layout.page.customSize;
        length = tenThousandths(orientation == 0 ? s.height() : s.width());
    } else {
        length = PaperLen(codeOf(layout.page.paper), orientation);
    }
    const report::Band *header = layout.band(report::BandType::PageHeader);
    const report::Band *footer = layout.band(report::BandType::PageFooter);
    const int used = (header ? tenThousandths(header->height) : 0) + (footer ? tenThousandths(footer->height) : 0);
    // Only whole rows count: A4 portrait (116930) less a 30 mm header and a 20 mm footer (19687)
    // leaves 97243, which holds 30 rows of 8 mm (3150). Header and footer longer than the paper
    // give 0.
    return std::max(0, (length - used) / tenThousandths(detail->height));
}

} // namespace estimating
