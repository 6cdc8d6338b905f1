/*
 * Reads, checks and evaluates the arithmetic formulas embedded in item descriptions, where
 * bracketed references such as "[1~3,5]" stand for sums the caller supplies. GetFormula cuts the
 * formula out and strips its blanks, which Parser relies on because it skips none. Parser serves
 * both the validity check, without a sum callback, and the evaluation, with one. The remaining
 * functions work on the text itself: GetNI and GetNX consume pieces from the front of the string
 * they are given, and FmX and formulaCoefficients build on them to scale numbers or to list the
 * factor of each reference.
 */
#include "estimating/formula.h"

#include "frame/globals.h"

namespace estimating {

// Tests the opening mark only, so a description lacking the closing mark still counts as having a
// formula while GetFormula returns an empty one.
bool HaveFm(const QString &desc)
{
    return desc.contains(frame::globals().fm_left);
}

QString GetFormula(const QString &desc)
{
    const frame::Globals &g = frame::globals();
    const int left = desc.indexOf(g.fm_left);
    if (left < 0)
        return QString();
    const int start = left + int(g.fm_left.size());
    // The search starts behind the opening mark, so a closing mark standing earlier in the
    // description is ignored.
    const int right = desc.indexOf(g.fm_right, start);
    if (right < 0)
        return QString();
    QString f = desc.mid(start, right - start);
    f.remove(QLatin1Char(' '));
    // U+3000 is the full-width blank of Chinese text.
    f.remove(QChar(0x3000));
    return f;
}

namespace {

// Bounds the recursion: each parenthesis and each sign goes one level deeper, and a formula nested
// beyond this is invalid rather than exhausting the stack.
constexpr int kMaxDepth = 64;

// Recursive-descent reader of the formula language over a text without blanks.
class Parser
{
public:
    // Keeps a reference to text and the bare sum pointer, so both must outlive the parser. One
    // parser serves one run(), as the position is not reset.
    Parser(const QString &text, const RangeSum *sum) : m_t(text), m_sum(sum) {}

    // The value (or, without a sum, only the check: value 0); nullopt when invalid.
    std::optional<Decimal> run()
    {
        if (m_t.isEmpty())
            return std::nullopt;
        std::optional<Decimal> v = expression(0);
        // Text left over after a complete expression, as in "1+2)", makes the formula invalid.
        if (!v || m_i != m_t.size() || m_divZero)
            return std::nullopt;
        return v;
    }
    bool dividedByZero() const { return m_divZero; }

private:
    // The null character returned at the end matches no operator or bracket, so callers need no
    // bounds check.
    QChar peek() const { return m_i < m_t.size() ? m_t.at(m_i) : QChar(); }

    // Adds terms from left to right, so "10-4-3" is (10-4)-3 = 3. Products bind tighter because
    // term() consumes them first.
    std::optional<Decimal> expression(int depth)
    {
        std::optional<Decimal> v = term(depth);
        while (v && (peek() == QLatin1Char('+') || peek() == QLatin1Char('-'))) {
            const bool plus = peek() == QLatin1Char('+');
            ++m_i;
            std::optional<Decimal> r = term(depth);
            if (!r)
                return std::nullopt;
            v = plus ? *v + *r : *v - *r;
        }
        return v;
    }

    std::optional<Decimal> term(int depth)
    {
        std::optional<Decimal> v = factor(depth);
        while (v && (peek() == QLatin1Char('*') || peek() == QLatin1Char('/'))) {
            const bool times = peek() == QLatin1Char('*');
            ++m_i;
            std::optional<Decimal> r = factor(depth);
            if (!r)
                return std::nullopt;
            if (times) {
                v = *v * *r;
            } else if (r->isZero()) {
                // Parsing continues with 0 so the rest of the text is still read. The flag makes
                // run() discard the result and lets IsAvailableFm tell this case from a syntax
                // error.
                m_divZero = true;
                v = Decimal();
            } else {
                v = *v / *r;
            }
        }
        return v;
    }

    // Since a sign is accepted here, "2*-3" is valid and gives -6, while "--3" fails because a
    // sign may not follow a sign.
    std::optional<Decimal> factor(int depth)
    {
        if (depth > kMaxDepth)
            return std::nullopt;
        const QChar c = peek();
        if (c == QLatin1Char('+') || c == QLatin1Char('-')) {
            ++m_i;
            const QChar n = peek();
            // A sign stands before a number, a reference or an opening parenthesis.
            if (!(n.isDigit() || n == QLatin1Char('.') || n == QLatin1Char('[') || n == QLatin1Char('(')))
                return std::nullopt;
            std::optional<Decimal> v = factor(depth + 1);
            if (!v)
                return std::nullopt;
            return c == QLatin1Char('-') ? -*v : *v;
        }
        if (c == QLatin1Char('(')) {
            ++m_i;
            std::optional<Decimal> v = expression(depth + 1);
            if (!v || peek() != QLatin1Char(')'))
                return std::nullopt;
            ++m_i;
            return v;
        }
        if (c == QLatin1Char('['))
            return reference();
        if (c.isDigit() || c == QLatin1Char('.'))
            return number();
        return std::nullopt;
    }

    // Accepts ASCII digits with at most one point. A second point ends the number, and the
    // leftover text then makes the formula invalid.
    std::optional<Decimal> number()
    {
        const int start = int(m_i);
        bool point = false;
        bool digit = false;
        while (m_i < m_t.size()) {
            const QChar c = m_t.at(m_i);
            if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
                digit = true;
            } else if (c == QLatin1Char('.') && !point) {
                point = true;
            } else {
                break;
            }
            ++m_i;
        }
        if (!digit)
            return std::nullopt;
        base::Result<Decimal> d = Decimal::parse(m_t.mid(start, int(m_i) - start));
        if (!d.ok())
            return std::nullopt;
        return d.value();
    }

    std::optional<int> whole()
    {
        const int start = int(m_i);
        while (m_i < m_t.size() && m_t.at(m_i) >= QLatin1Char('0') && m_t.at(m_i) <= QLatin1Char('9'))
            ++m_i;
        // At most six digits, which keeps toInt() within the range of int.
        if (int(m_i) == start || int(m_i) - start > 6)
            return std::nullopt;
        return m_t.mid(start, int(m_i) - start).toInt();
    }

    // Reads a comma-separated list of numbers and "from~to" ranges. Each entry is summed
    // separately, so "[1,1~3]" counts 1 twice, and a reversed range such as "[3~1]" is valid but
    // adds nothing.
    std::optional<Decimal> reference()
    {
        ++m_i; // "["
        Decimal total;
        for (;;) {
            std::optional<int> from = whole();
            if (!from)
                return std::nullopt;
            int to = *from;
            if (peek() == QLatin1Char('~')) {
                ++m_i;
                std::optional<int> end = whole();
                if (!end)
                    return std::nullopt;
                to = *end;
            }
            if (m_sum && from <= to)
                total += (*m_sum)(*from, to);
            if (peek() == QLatin1Char(',')) {
                ++m_i;
                continue;
            }
            if (peek() == QLatin1Char(']')) {
                ++m_i;
                break;
            }
            return std::nullopt;
        }
        // Rounding to a whole number happens once, on the total of the list, before any factor
        // outside the brackets applies.
        return total.rounded(0);
    }

    const QString &m_t;
    const RangeSum *m_sum;
    qsizetype m_i = 0;
    bool m_divZero = false;
};

} // namespace

bool IsAvailableFm(const QString &formula)
{
    if (formula.isEmpty())
        return false;
    // Every "]" must close a "[" that comes before it.
    QString t = formula;
    // Replaces each bracket pair in the copy by "1" until none is left. An unclosed "[" is caught
    // as well, as close is then -1 and so below open. The parser afterwards reads the untouched
    // formula.
    for (;;) {
        const int open = t.indexOf(QLatin1Char('['));
        const int close = t.indexOf(QLatin1Char(']'));
        if (open < 0) {
            if (close >= 0)
                return false;
            break;
        }
        if (close < open)
            return false;
        t.replace(open, close - open + 1, QStringLiteral("1"));
    }
    Parser p(formula, nullptr);
    const std::optional<Decimal> v = p.run();
    // Without a sum every reference counts as 0, so "10/[3]" divides by zero here although the
    // real sum may not be 0. Such a formula is therefore accepted, and evaluateFormula decides
    // with the actual values.
    return v.has_value() || p.dividedByZero();
}

std::optional<Decimal> evaluateFormula(const QString &formula, const RangeSum &sum)
{
    if (!IsAvailableFm(formula))
        return std::nullopt;
    Parser p(formula, &sum);
    return p.run();
}

// The part of the formula that does not depend on references: "[1~3]*2+100" gives 100. An invalid
// formula, or one dividing by a reference, gives 0.
Decimal FormulaStaticAmt(const QString &formula)
{
    const RangeSum zero = [](int, int) { return Decimal(); };
    Parser p(formula, &zero);
    return p.run().value_or(Decimal());
}

// Cuts the text before the first separator outside round parentheses and removes it, with the
// separator, from text. With "+-", "[1]*2+100" returns "[1]*2", leaves "100" and reports "+". When
// no separator is found, the whole text is returned, text becomes empty and the reported separator
// is null.
QString GetNI(QString &text, const QString &separators, QChar *separator)
{
    int depth = 0;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('(')) {
            ++depth;
        } else if (c == QLatin1Char(')')) {
            --depth;
        } else if (depth <= 0 && separators.contains(c)) {
            const QString term = text.left(i);
            if (separator)
                *separator = c;
            text = text.mid(i + 1);
            return term;
        }
    }
    if (separator)
        *separator = QChar();
    const QString term = text;
    text.clear();
    return term;
}

Decimal GetNX(QString &text)
{
    int i = 0;
    bool point = false;
    while (i < text.size()) {
        const QChar c = text.at(i);
        if (c.isDigit() && c.unicode() < 128) {
            ++i;
        } else if (c == QLatin1Char('.') && !point) {
            point = true;
            ++i;
        } else {
            break;
        }
    }
    const QString run = text.left(i);
    text = text.mid(i);
    base::Result<Decimal> d = Decimal::parse(run);
    return d.ok() ? d.value() : Decimal();
}

// Multiplies each number outside brackets by n and copies the rest, so "100+[1~3]" with n = 2 has
// 200 in place of 100 while the row numbers in the reference stay as they are.
QString FmX(const QString &formula, const Decimal &n)
{
    QString out;
    int i = 0;
    while (i < formula.size()) {
        const QChar c = formula.at(i);
        if (c == QLatin1Char('[')) {
            const int close = formula.indexOf(QLatin1Char(']'), i);
            const int end = close < 0 ? int(formula.size()) : close + 1;
            out += formula.mid(i, end - i);
            i = end;
        } else if ((c.isDigit() && c.unicode() < 128) || c == QLatin1Char('.')) {
            QString rest = formula.mid(i);
            const int before = int(rest.size());
            const Decimal v = GetNX(rest);
            // Advances by what GetNX consumed. The condition above admits only characters GetNX
            // accepts at the front, so the loop moves on by at least one.
            i += before - int(rest.size());
            out += (v * n).toString(8);
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

// Calls add once per reference found, with the text between its brackets and its signed factor, c
// included. "100-[1~3]*0.05" with c = 1 skips the constant and reports "1~3" with -0.05.
void formulaCoefficients(const QString &formula, const Decimal &c,
                         const std::function<void(const QString &, const Decimal &)> &add)
{
    QString text = formula;
    QChar sign = QLatin1Char('+');
    int guard = 0;
    while (!text.isEmpty() && guard++ < 10000) {
        QChar next;
        QString term = GetNI(text, QStringLiteral("+-"), &next);
        // GetNI returns the separator behind a term, which is the sign of the following one, so it
        // is kept for the next round. A leading "-" yields an empty first term and still reaches
        // the term after it.
        const QChar termSign = sign;
        sign = next.isNull() ? QChar(QLatin1Char('+')) : next;
        if (!term.contains(QLatin1Char('[')))
            continue;
        Decimal coefficient = c;
        QString range;
        int fguard = 0;
        while (!term.isEmpty() && fguard++ < 10000) {
            const QString f = GetNI(term, QStringLiteral("*"));
            if (f.startsWith(QLatin1Char('(')) && f.contains(QLatin1Char('['))) {
                range = f;
            } else if (f.startsWith(QLatin1Char('['))) {
                range = f;
            } else if (!f.isEmpty() && (f.at(0).isDigit() || f.at(0) == QLatin1Char('.'))) {
                QString t = f;
                coefficient = coefficient * GetNX(t);
            }
        }
        if (range.isEmpty())
            continue;
        const Decimal signedC = termSign == QLatin1Char('-') ? -coefficient : coefficient;
        if (range.startsWith(QLatin1Char('('))) {
            // The text inside the outer parentheses.
            int depth = 0;
            int close = -1;
            for (int i = 0; i < range.size(); ++i) {
                if (range.at(i) == QLatin1Char('('))
                    ++depth;
                else if (range.at(i) == QLatin1Char(')') && --depth == 0) {
                    close = i;
                    break;
                }
            }
            const QString inner = close < 0 ? range.mid(1) : range.mid(1, close - 1);
            // The factor gathered so far becomes c of the inner formula: "2*([1]+[2]*3)" with c =
            // 1 reports "1" with 2 and "2" with 6.
            formulaCoefficients(inner, signedC, add);
        } else {
            const int close = range.indexOf(QLatin1Char(']'));
            add(close < 0 ? range.mid(1) : range.mid(1, close - 1), signedC);
        }
    }
}

} // namespace estimating
