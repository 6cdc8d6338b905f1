/*
 * Turns the rows of an estimate into the lines of a print table. createWorkPrint makes the table
 * with number columns shaped like the estimate's, and buildPrintRows fills it through Builder and
 * returns the number of pages. Builder writes the summary blocks of the upper levels first, then
 * the detail blocks, and pads with filler lines to a full page. Its line count drives the page
 * arithmetic, and its status keeps the first failure, after which nothing more is stored. The
 * remaining functions compute root cost and folder counts, number masks, and contact data looked
 * up in the data folder's tables.
 */
#include "estimating/printrows.h"

#include "db/big5.h"
#include "db/session.h"
#include "db/table.h"
#include "estimating/estimate.h"
#include "estimating/printtexts.h"
#include "frame/datafolder.h"
#include "frame/globals.h"

#include <algorithm>

namespace estimating {

// With these switches a remark's zero quantity stays 0, a folder's price comes from oprice unless
// that is zero, folder headings lose quantity and unit, and from level 2 on the details are split
// into blocks that each end on a page.
PrintPolicy PrintPolicy::reportObject()
{
    PrintPolicy p;
    p.remarkQtyZeroCountsOne = false;
    p.folderPriceFromOprice = true;
    p.costFallsBackToPrice = false;
    p.headingFolderAlwaysBlank = true;
    p.headingEntriesWithValues = false;
    p.detailBlocksPerRow = true;
    p.rootCostQtyTimesCost = true;
    p.levelZeroKeepsFolders = true;
    return p;
}

namespace {

// Strips NUL bytes as well as blanks, and nothing else, so tabs and line breaks at the end stay.
QByteArray rtrim(const QByteArray &s)
{
    qsizetype n = s.size();
    while (n > 0 && (s.at(n - 1) == ' ' || s.at(n - 1) == '\0'))
        --n;
    return s.left(n);
}

// The stored text of an N field holds a plain number (digits, blanks, a point, a sign).
bool plainNumber(const QByteArray &raw)
{
    // This checks characters, not syntax: a blank field passes, while letters or asterisks do not.
    return std::all_of(raw.cbegin(), raw.cend(), [](char c) {
        return (c >= '0' && c <= '9') || c == ' ' || c == '.' || c == '-' || c == '+';
    });
}
// Looks for a digit 1 to 9 without parsing, so a blank field, "0.00" and "-0" all count as zero.
bool zeroText(const QByteArray &raw)
{
    return std::none_of(raw.cbegin(), raw.cend(), [](char c) { return c >= '1' && c <= '9'; });
}

struct NumShape
{
    int width = 14, decimals = 2;
};

// A table without the column gives the fallback shape.
NumShape shapeOf(const db::Table &t, const QString &name, NumShape fallback)
{
    const int i = t.structure().indexOf(name);
    if (i < 0)
        return fallback;
    const db::FieldDef &f = t.structure().field(i);
    return {f.width, f.decimals};
}

// One print line before it is stored.
struct Line
{
    QByteArray itemno, desc, unit, remark, matNo, reserve1; // Big5
    bool numbers = false; // qty, price, amount, amount_sum and cost are written
    Decimal qty, price, amount, amountSum, cost;
    // Stored texts copied as they are (the source field has the column's shape); empty: the
    // Decimal above is written.
    QByteArray rawQty, rawPrice, rawAmount, rawAmountSum, rawCost;
    // Reads whichever of the two forms is in force, because qty stays 0 while rawQty holds the
    // number.
    Decimal qtyValue() const { return rawQty.isEmpty() ? qty : Decimal::parse(rawQty).valueOr(Decimal()); }
    // 1 on estimate rows and totals; 0 on heading entries, continuation lines and fillers.
    int showprice = 0;
    int type = PrintFiller;
};

// A heading entry: a row on the path down to a block.
struct Entry
{
    QByteArray itemno, desc;
    bool withValues = false;
    Decimal qty, price, amount;
};

// Serves one run. It keeps references to the estimate, print table, settings and policy, so these
// must outlive it. Members starting m_f index columns of the print table and those starting m_b
// columns of the estimate; an index below 0 marks an absent column, which is read as empty and not
// written.
class Builder
{
public:
    Builder(const Estimate &e, db::Table &wp, const PrintSettings &s, const PrintPolicy &p)
        : m_e(e), m_wp(wp), m_s(s), m_p(p)
    {
        // The page arithmetic takes the remainder by m_rows, so it must be at least 1.
        m_rows = std::max(1, s.rows);
        const db::Structure &st = wp.structure();
        m_blank = QByteArray(st.recordLength(), ' ');
        auto at = [&](const char *n) { return st.indexOf(QLatin1String(n)); };
        m_fItemno = at("itemno");
        m_fDesc = at("desc");
        m_fUnit = at("unit");
        m_fQty = at("qty");
        m_fPrice = at("price");
        m_fAmount = at("amount");
        m_fAmountSum = at("amount_sum");
        m_fRemark = at("remark");
        m_fShow = at("showprice");
        m_fMatNo = at("mat_no");
        m_fReserve1 = at("reserve1");
        m_fCost = at("cost");
        m_fType = at("type");
        // Fillers are identical, so the record is built once and appended as often as needed.
        m_filler = m_blank;
        putInt(m_filler, m_fShow, 0);
        putInt(m_filler, m_fType, PrintFiller);
        m_descWidth = m_fDesc >= 0 ? st.field(m_fDesc).width : 40;
        m_remarkWidth = m_fRemark >= 0 ? st.field(m_fRemark).width : 20;
        const db::Structure &bs = e.bom().structure();
        m_priceDec = std::max(0, bs.field(std::max(0, bs.indexOf(QStringLiteral("price")))).decimals);
        m_bDesc = bs.indexOf(QStringLiteral("desc"));
        m_bRemark = bs.indexOf(QStringLiteral("remark"));
        m_bUnit = bs.indexOf(QStringLiteral("unit"));
        m_bItemnoC = bs.indexOf(QStringLiteral("itemno_c"));
        m_bMatNo = bs.indexOf(QStringLiteral("mat_no"));
        m_bReserve1 = bs.indexOf(QStringLiteral("reserve1"));
        m_bQty = bs.indexOf(QStringLiteral("qty"));
        m_bOprice = bs.indexOf(QStringLiteral("oprice"));
        m_bAmount = bs.indexOf(QStringLiteral("amount"));
        m_bCost = bs.indexOf(QStringLiteral("cost"));
        // Equal type, width and decimals let a stored number be copied byte for byte, without
        // parsing and formatting it again.
        auto same = [&](int b, int w) {
            return b >= 0 && w >= 0 && bs.field(b).type == 'N' && bs.field(b).width == st.field(w).width
                   && bs.field(b).decimals == st.field(w).decimals;
        };
        m_qtySame = same(m_bQty, m_fQty);
        // The cost column must match as well, because rowLine may pass the raw price text on as
        // the cost.
        m_opriceSame = same(m_bOprice, m_fPrice) && same(m_bOprice, m_fCost);
        // amount_sum is checked too, because details copies the raw amount into it.
        m_amountSame = same(m_bAmount, m_fAmount) && same(m_bAmount, m_fAmountSum);
        m_costSame = same(m_bCost, m_fCost);
        const frame::Globals &g = frame::globals();
        auto oneByte = [](const QString &t) { return t.size() == 1 && t.at(0).unicode() < 0x40; };
        // The byte search in printDesc is possible only when all three symbols are single
        // characters below 0x40; otherwise descriptions take the slower way through TrDesc.
        m_byteSymbols = oneByte(g.fm_left) && oneByte(g.sym_split) && oneByte(g.sym_middle);
        if (m_byteSymbols) {
            m_fmLeft = char(g.fm_left.at(0).unicode());
            m_split = char(g.sym_split.at(0).unicode());
            m_middle = char(g.sym_middle.at(0).unicode());
        }
    }

    // Returns the page count. With 25 rows a page, 60 lines are filled up to 75 and give 3.
    base::Result<int> run()
    {
        // Only these two columns are required; any other that is absent is simply left out of the
        // lines.
        if (m_fType < 0 || m_fDesc < 0)
            return base::fail(QStringLiteral("WorkPrint 缺少欄位。"));
        if (!m_wp.zap())
            return base::fail(m_wp.lastError());
        const QString root = m_e.rootId();
        // An estimate without rows leaves the table empty and counts 0 pages, not one page of
        // fillers.
        if (m_e.children(root).isEmpty())
            return 0;
        const int k = m_s.level;
        // Level 3 gives the summaries of levels 1 and 2 before the details; levels 0 and 1 give
        // none.
        for (int level = 1; level <= k - 1; ++level)
            summaryLevel(root, 0, {}, level);
        // Either one block per row at depth k-1, each headed by its path, or one continuous
        // listing from the root.
        if (k >= 2 && m_p.detailBlocksPerRow)
            detailBlocks(root, 0, {}, k);
        else
            details(root, 0);
        fillToPage();
        if (!m_status.ok())
            return m_status.failure();
        // fillToPage has just made m_lines a multiple of m_rows, so the division is exact.
        return m_lines / m_rows;
    }

private:
    // ---- row values -------------------------------------------------------------------

    QByteArray rowRaw(int recno, int field) const
    {
        if (field < 0)
            return QByteArray();
        // Although const, this moves the cursor of the estimate's table; buildPrintRows restores
        // it afterwards. Staying put when the row is already current saves a move for each further
        // field.
        if (m_e.bom().recno() != recno || m_e.bom().eof())
            m_e.bom().goTo(recno);
        return m_e.bom().rawField(field);
    }
    // The description for print (TrDesc) as Big5: the formula brackets and separators are
    // ASCII below 0x40, which never occurs inside a two-byte character.
    QByteArray printDesc(int recno) const
    {
        QByteArray raw = rowRaw(recno, m_bDesc);
        if (!m_byteSymbols)
            return rtrim(db::toBig5(TrDesc(db::fromBig5(raw))));
        // The text is cut at the first opening bracket, formula and all: with "<" as the symbol,
        // "Wall<[1]*2>" prints as "Wall".
        if (const qsizetype fm = raw.indexOf(m_fmLeft); fm >= 0)
            raw.truncate(fm);
        for (char &c : raw)
            if (c == m_split || c == m_middle)
                c = ' ';
        return rtrim(raw);
    }
    QByteArray printRemark(int recno) const { return rtrim(rowRaw(recno, m_bRemark)); }

    // Joins the continuation rows after position pos of siblings onto desc and remark; returns
    // the position of the last row joined (pos when none).
    int joinContinuations(const QList<int> &siblings, int pos, QByteArray &desc, QByteArray &remark) const
    {
        // A trailing "-" in either text asks for the next sibling, which is taken only if it is a
        // Remark. Both texts of that row are appended, but only the text that ended in "-" loses
        // the mark: "AB-" followed by "CD" gives "ABCD". If the joined text ends in "-" again, the
        // loop goes on; without a Remark to follow, the mark stays. The byte is below 0x40, so it
        // cannot be the second half of a Big5 character.
        while (desc.endsWith('-') || remark.endsWith('-')) {
            if (pos + 1 >= siblings.size())
                break;
            const int next = siblings.at(pos + 1);
            if (m_e.type(next) != Remark)
                break;
            if (desc.endsWith('-'))
                desc.chop(1);
            if (remark.endsWith('-'))
                remark.chop(1);
            desc = rtrim(desc + printDesc(next));
            remark = rtrim(remark + printRemark(next));
            ++pos;
        }
        return pos;
    }

    // A number of the row as stored; a damaged one fails the build naming the row.
    QByteArray numberText(int field, int recno)
    {
        if (field < 0)
            return QByteArray();
        QByteArray raw = rowRaw(recno, field);
        // Only the first damaged number is reported. The text is still returned, and the failed
        // status keeps the line from being stored.
        if (!plainNumber(raw) && m_status.ok())
            m_status = base::fail(QStringLiteral("第 %1 筆的 %2 不是數字：%3")
                                      .arg(recno)
                                      .arg(m_e.bom().structure().field(field).name.toLower(), QString::fromLatin1(raw)));
        return raw;
    }
    // A text that does not parse counts as 0; numberText has already reported characters that do
    // not belong in a number.
    static Decimal value(const QByteArray &raw) { return Decimal::parse(raw).valueOr(Decimal()); }

    // The line of an estimate row with its texts joined (desc, remark).
    Line rowLine(int recno, const QByteArray &desc, const QByteArray &remark)
    {
        Line l;
        l.numbers = true;
        l.itemno = rowRaw(recno, m_bItemnoC).trimmed();
        l.unit = rowRaw(recno, m_bUnit);
        l.matNo = rowRaw(recno, m_bMatNo);
        l.reserve1 = rowRaw(recno, m_bReserve1);
        const QByteArray rq = numberText(m_bQty, recno), ro = numberText(m_bOprice, recno),
                         ra = numberText(m_bAmount, recno), rc = numberText(m_bCost, recno);
        const int t = m_e.type(recno);
        const bool qZero = zeroText(rq);
        // A zero quantity on a folder counts as 1. On a remark it does so only under the policy,
        // and on other rows it stays 0.
        const bool qtyOne = qZero && (t == Folder || (t == Remark && m_p.remarkQtyZeroCountsOne));
        if (qtyOne)
            l.qty = 1;
        else if (m_qtySame)
            l.rawQty = rq;
        else
            l.qty = value(rq);
        // The price is worked out as amount divided by quantity for folders when the policy does
        // not use oprice, and for rows whose oprice is zero while the quantity is not, or counts
        // as 1. Amount 1000.00 with quantity 3 gives 333.33 at two decimals. No zero divisor gets
        // here, since a folder's zero quantity has become 1 and other rows need a nonzero or
        // substituted one.
        const bool quotient = (t == Folder && !m_p.folderPriceFromOprice) || (zeroText(ro) && (!qZero || qtyOne));
        if (quotient)
            l.price = value(ra).quotient(qtyOne ? Decimal(1) : value(rq), m_priceDec);
        else if (m_opriceSame)
            l.rawPrice = ro;
        else
            l.price = value(ro);
        // Both forms of the price are taken over: after a quotient rawPrice is empty and the
        // decimal counts, otherwise the raw text may.
        if (zeroText(rc) && m_p.costFallsBackToPrice) {
            l.cost = l.price;
            l.rawCost = l.rawPrice;
        } else if (m_costSame) {
            l.rawCost = rc;
        } else {
            l.cost = value(rc);
        }
        if (m_amountSame)
            l.rawAmount = ra;
        else
            l.amount = value(ra);
        l.showprice = 1;
        l.type = t;
        l.desc = desc;
        l.remark = remark;
        return l;
    }

    Entry entryOf(int recno, const QByteArray &desc) const
    {
        Entry en;
        en.itemno = rowRaw(recno, m_bItemnoC).trimmed();
        en.desc = desc;
        const Decimal qty = m_e.num(recno, BomNum::Qty);
        // Values are attached only for a quantity above 1; a heading for a single unit shows its
        // number and text alone.
        if (m_p.headingEntriesWithValues && qty > 1) {
            en.withValues = true;
            en.qty = qty.rounded(2);
            en.price = m_e.num(recno, BomNum::Oprice).rounded(2);
            en.amount = m_e.num(recno, BomNum::Amount).rounded(2);
        }
        return en;
    }

    // The description of a row with its continuations, for heading entries.
    QByteArray joinedDesc(const QString &parent, int recno) const
    {
        const QList<int> &sib = m_e.children(parent);
        QByteArray d = printDesc(recno), r = printRemark(recno);
        joinContinuations(sib, int(sib.indexOf(recno)), d, r);
        return d;
    }

    // ---- writing ------------------------------------------------------------------------

    void putBytes(QByteArray &rec, int f, const QByteArray &bytes)
    {
        // The record starts out blank, so a text shorter than its column needs no padding here.
        if (f < 0 || bytes.isEmpty())
            return;
        const db::FieldDef &fd = m_wp.structure().field(f);
        if (bytes.size() <= fd.width) {
            std::copy(bytes.cbegin(), bytes.cend(), rec.begin() + fd.offset);
            return;
        }
        const QByteArray b = db::cutBig5Bytes(bytes, fd.width);
        std::copy(b.cbegin(), b.cend(), rec.begin() + fd.offset);
    }
    void putNum(QByteArray &rec, int f, const Decimal &v, const QByteArray &raw, const QString &what)
    {
        if (f < 0 || !m_status.ok())
            return;
        const db::FieldDef &fd = m_wp.structure().field(f);
        // The raw text is copied whole, so it must be exactly as wide as the column; the shape
        // checks in the constructor see to that. A blank one falls through to the decimal, which
        // is then 0.
        if (!raw.trimmed().isEmpty()) {
            std::copy(raw.cbegin(), raw.cend(), rec.begin() + fd.offset);
            return;
        }
        base::Result<QByteArray> t = v.fieldText(fd.width, fd.decimals);
        // A number too wide for its column fails the build rather than being cut. The message
        // names the line about to be stored, hence m_lines + 1.
        if (!t.ok()) {
            m_status = base::fail(QStringLiteral("列印第 %1 行「%2」的 %3 超出欄寬：%4")
                                      .arg(m_lines + 1).arg(what, fd.name.toLower(), v.toString()));
            return;
        }
        const QByteArray &b = t.value();
        std::copy(b.cbegin(), b.cend(), rec.begin() + fd.offset);
    }

    // A small whole number (showprice, type) right-aligned in its field.
    void putInt(QByteArray &rec, int f, int v)
    {
        if (f < 0)
            return;
        const db::FieldDef &fd = m_wp.structure().field(f);
        const QByteArray digits = QByteArray::number(v);
        // A number wider than its field is left out, leaving blanks, because copying it would
        // start inside the field before.
        if (digits.size() > fd.width)
            return;
        std::copy(digits.cbegin(), digits.cend(), rec.begin() + fd.offset + fd.width - digits.size());
    }

    // The single place where records are appended and counted, so m_lines matches the table and
    // the page arithmetic can rely on it.
    void store(const QByteArray &rec)
    {
        if (!m_status.ok())
            return;
        if (!m_wp.appendRaw(rec)) {
            m_status = base::fail(m_wp.lastError());
            return;
        }
        ++m_lines;
    }

    // One record holding desc/remark bytes and the type only (continuation lines).
    void addContinuation(const QByteArray &desc, const QByteArray &remark, int type)
    {
        QByteArray rec = m_blank;
        putBytes(rec, m_fDesc, desc);
        putBytes(rec, m_fRemark, remark);
        putInt(rec, m_fShow, 0);
        putInt(rec, m_fType, type);
        store(rec);
    }

    // The first print line of text (Cut), text keeping the rest; a text that fits is taken whole.
    static QByteArray firstLine(QByteArray &text, int width)
    {
        if (text.isEmpty())
            return QByteArray();
        // A text with a line break has to go through Cut even if it is short enough. Swapping
        // leaves text empty, which tells addLine that nothing remains to continue.
        if (text.size() <= std::max(width, 2) && !text.contains('\r') && !text.contains('\n')) {
            QByteArray whole;
            whole.swap(text);
            return rtrim(whole);
        }
        return Cut(text, width);
    }

    // A line with its texts cut at the column widths, then its continuation lines.
    void addLine(const Line &l)
    {
        QByteArray desc = l.desc;
        QByteArray remark = l.remark;
        const QByteArray d1 = firstLine(desc, m_descWidth);
        const QByteArray r1 = firstLine(remark, m_remarkWidth);
        QByteArray rec = m_blank;
        putBytes(rec, m_fItemno, l.itemno);
        putBytes(rec, m_fDesc, d1);
        putBytes(rec, m_fUnit, l.unit);
        putBytes(rec, m_fRemark, r1);
        putBytes(rec, m_fMatNo, l.matNo);
        putBytes(rec, m_fReserve1, l.reserve1);
        // Headings without values keep blank number columns; written numbers would show as zeros
        // there.
        if (l.numbers) {
            const QString what = db::fromBig5(db::cutBig5Bytes(l.desc, 20));
            putNum(rec, m_fQty, l.qty, l.rawQty, what);
            putNum(rec, m_fPrice, l.price, l.rawPrice, what);
            putNum(rec, m_fAmount, l.amount, l.rawAmount, what);
            putNum(rec, m_fAmountSum, l.amountSum, l.rawAmountSum, what);
            putNum(rec, m_fCost, l.cost, l.rawCost, what);
        }
        putInt(rec, m_fShow, l.showprice);
        putInt(rec, m_fType, l.type);
        store(rec);
        // Runs until both texts are used up. A description in three pieces beside a remark in two
        // gives the main line and two continuations, the second without a remark.
        while ((!desc.isEmpty() || !remark.isEmpty()) && m_status.ok()) {
            const QByteArray d = desc.isEmpty() ? QByteArray() : Cut(desc, m_descWidth);
            const QByteArray r = remark.isEmpty() ? QByteArray() : Cut(remark, m_remarkWidth);
            addContinuation(d, r, l.type);
        }
    }

    void addFiller() { store(m_filler); }
    void fillToPage()
    {
        // Adds nothing when the last page is already full or no line exists yet, so no page
        // consists of fillers alone.
        while (m_lines % m_rows != 0 && m_status.ok())
            addFiller();
    }

    void addHeader(const QList<Entry> &entries)
    {
        for (const Entry &en : entries) {
            // An entry without a description gets no line, so unnamed folders leave no gap in the
            // heading.
            if (en.desc.isEmpty())
                continue;
            Line l;
            l.itemno = en.itemno;
            l.desc = en.desc;
            l.type = PrintHeading;
            if (en.withValues) {
                l.numbers = true;
                l.qty = en.qty;
                l.unit = db::toBig5(QStringLiteral("式"));
                l.price = en.price;
                l.amount = en.amount;
            }
            addLine(l);
        }
    }

    // The total of the root (recno 0) or of a folder, placed and followed by its spacing.
    void addFooter(int recno, bool root, int placement, int spacing)
    {
        Decimal amount, cost;
        // The root has no row of its own: its amount comes from the estimate's head and its cost
        // is summed from its children.
        if (root) {
            amount = m_e.head(BaseNum::Amount);
            cost = rootCost(m_e, m_p);
        } else {
            amount = m_e.num(recno, BomNum::Amount);
            cost = m_e.num(recno, BomNum::Cost);
        }
        QList<Line> lines;
        auto total = [](const QString &text, const Decimal &a, const Decimal &c) {
            Line l;
            l.desc = db::toBig5(text);
            l.numbers = true;
            l.amount = a;
            l.cost = c;
            l.showprice = 1;
            l.type = PrintTotal;
            return l;
        };
        if (root && m_s.addTax) {
            // An amount of 1005 gives 50.25, rounded to 50, and a total of 1055. The tax is put
            // into the cost column too, so that column adds up like the amounts.
            const Decimal tax = (amount * Decimal::of("0.05")).rounded(0);
            lines << total(QStringLiteral("合  計"), amount, cost) << total(QStringLiteral("營業稅"), tax, tax)
                  << total(QStringLiteral("總  計"), amount + tax, cost + tax);
        } else {
            lines << total(root ? QStringLiteral("總  計") : QStringLiteral("小  計"), amount, cost);
        }
        const int n = int(lines.size());
        if (placement == AtPageFoot) {
            // The end of the page the next line falls on. With 25 rows and 60 lines it is 75; with
            // exactly 50 lines a new page begins and it is 75 as well.
            int end = m_lines + (m_rows - m_lines % m_rows);
            while (m_lines + n > end)
                end += m_rows;
            while (m_lines + n < end && m_status.ok())
                addFiller();
        }
        // Any other placement writes no total, but the spacing below still applies.
        if (placement == AtPageFoot || placement == RightAfter)
            for (const Line &l : lines)
                addLine(l);
        switch (spacing) {
        case OneBlank:
        case TwoBlanks:
            // Spacing stops at the page edge, so blank lines do not open a page: at 74 lines of 25
            // a page, two blanks add one.
            for (int i = 0; i < (spacing == OneBlank ? 1 : 2); ++i)
                if (m_lines % m_rows != 0)
                    addFiller();
            break;
        case NewPage:
            fillToPage();
            break;
        default:
            break;
        }
    }

    // ---- walks --------------------------------------------------------------------------

    // The summary blocks of one level: walks to the rows at depth level-1 below id.
    void summaryLevel(const QString &id, int depth, QList<Entry> path, int level)
    {
        const QList<int> &kids = m_e.children(id);
        // Level 1 lists the root's children in one block; level 2 gives a block for each of those
        // that has children, and so on down.
        if (depth == level - 1) {
            if (kids.isEmpty())
                return;
            const int before = m_lines;
            addHeader(path);
            for (int i = 0; i < kids.size() && m_status.ok(); ++i) {
                const int c = kids.at(i);
                if (m_e.type(c) == Analysis)
                    continue;
                QByteArray d = printDesc(c), r = printRemark(c);
                // Tested before the join, because continuation rows could fill the empty
                // description. Such a folder is left out together with the rows joined to it.
                const bool emptyFolder = m_e.type(c) == Folder && d.isEmpty();
                const int last = joinContinuations(kids, i, d, r);
                if (!emptyFolder)
                    addLine(rowLine(c, d, r));
                // The joined rows are already part of this line, so the loop resumes after them.
                i = last;
            }
            // A block that stored neither heading nor row gets no total.
            if (m_lines > before) {
                const bool root = depth == 0;
                addFooter(root ? 0 : m_e.recnoOf(id), root, m_s.sumLoc, m_s.noSpRow);
            }
            return;
        }
        for (int i = 0; i < kids.size() && m_status.ok(); ++i) {
            const int c = kids.at(i);
            if (m_e.children(m_e.id(c)).isEmpty())
                continue;
            QByteArray d = printDesc(c), r = printRemark(c);
            joinContinuations(kids, i, d, r);
            // Each row extends its own copy of the path, so siblings do not see one another's
            // entries.
            QList<Entry> p = path;
            p.append(entryOf(c, d));
            summaryLevel(m_e.id(c), depth + 1, p, level);
        }
    }

    // The detail block of id: its rows, their blocks, its total.
    void details(const QString &id, int depth)
    {
        const bool root = depth == 0;
        const int k = m_s.level;
        const QList<int> &kids = m_e.children(id);
        for (int i = 0; i < kids.size() && m_status.ok(); ++i) {
            const int c = kids.at(i);
            if (m_e.type(c) == Analysis)
                continue;
            QByteArray d = printDesc(c), r = printRemark(c);
            const int last = joinContinuations(kids, i, d, r);
            // In the continuous listing, top rows holding too few folders are left out with
            // everything below them. At level 3 the limit is 1: a folder with plain items counts 1
            // and is skipped, one that also holds a folder with items counts 2 and is printed. At
            // level 2 only rows without children drop out.
            const bool skipped = root && k >= 2 && !m_p.detailBlocksPerRow && folderCount(m_e, c) <= k - 2;
            if (!skipped) {
                Line l = rowLine(c, d, r);
                const int t = m_e.type(c);
                // Only folders and remarks carry their amount into amount_sum; on other rows it
                // stays 0.
                if (t == Folder || t == Remark) {
                    l.amountSum = l.amount;
                    l.rawAmountSum = l.rawAmount;
                }
                // At level 1 and below, folders print as headings, except at level 0 when the
                // policy keeps them as folders. Quantity and unit are then dropped, either in
                // every case or only when the quantity is 1.
                if (t == Folder && k <= 1 && !(k == 0 && m_p.levelZeroKeepsFolders)) {
                    l.type = PrintHeading;
                    if (m_p.headingFolderAlwaysBlank || l.qtyValue() == 1) {
                        l.qty = 0;
                        // putNum prefers the raw text, so setting qty to 0 would have no effect
                        // while rawQty is filled.
                        l.rawQty.clear();
                        l.unit.clear();
                    }
                }
                addLine(l);
                // The children follow their row directly, and the nested call closes them with
                // their own total. A depth above 0 marks that block as not being the root.
                if (!m_e.children(m_e.id(c)).isEmpty())
                    details(m_e.id(c), depth + 1);
            }
            i = last;
        }
        if (!m_status.ok())
            return;
        // Nested blocks place their total by sumLoc2. At level 1 the root's total follows sumLoc,
        // the setting the summary blocks use.
        int placement = m_s.sumLoc2;
        if (root && k == 1)
            placement = m_s.sumLoc;
        addFooter(root ? 0 : m_e.recnoOf(id), root, placement, m_s.noSpRow2);
    }

    // One detail block per row at depth k-1, headed by its path, each ending on a page.
    void detailBlocks(const QString &id, int depth, QList<Entry> path, int k)
    {
        const QList<int> &kids = m_e.children(id);
        for (int i = 0; i < kids.size() && m_status.ok(); ++i) {
            const int c = kids.at(i);
            if (m_e.type(c) == Analysis)
                continue;
            QByteArray d = printDesc(c), r = printRemark(c);
            joinContinuations(kids, i, d, r);
            QList<Entry> p = path;
            p.append(entryOf(c, d));
            const QString cid = m_e.id(c);
            // At level 2 the blocks belong to the root's children, at level 3 to the rows one step
            // further down. Shallower rows are only walked through, and their entries go into the
            // path.
            if (depth + 1 == k - 1) {
                if (!m_e.children(cid).isEmpty()) {
                    addHeader(p);
                    details(cid, depth + 1);
                }
                // This runs for rows without children too: it closes a page that the summaries
                // left open and adds nothing once the page is full.
                fillToPage();
            } else {
                detailBlocks(cid, depth + 1, p, k);
            }
        }
    }

    const Estimate &m_e;
    db::Table &m_wp;
    const PrintSettings &m_s;
    const PrintPolicy &m_p;
    int m_rows = 25;
    int m_lines = 0;
    int m_descWidth = 40, m_remarkWidth = 20, m_priceDec = 2;
    QByteArray m_blank, m_filler;
    // Holds the first failure. The loops test it to stop early, and run returns it in place of a
    // page count.
    base::Status m_status = base::ok();
    int m_fItemno = -1, m_fDesc = -1, m_fUnit = -1, m_fQty = -1, m_fPrice = -1, m_fAmount = -1,
        m_fAmountSum = -1, m_fRemark = -1, m_fShow = -1, m_fMatNo = -1, m_fReserve1 = -1, m_fCost = -1,
        m_fType = -1;
    int m_bDesc = -1, m_bRemark = -1, m_bUnit = -1, m_bItemnoC = -1, m_bMatNo = -1, m_bReserve1 = -1;
    int m_bQty = -1, m_bOprice = -1, m_bAmount = -1, m_bCost = -1;
    bool m_qtySame = false, m_opriceSame = false, m_amountSame = false, m_costSame = false;
    bool m_byteSymbols = false;
    // In force only while m_byteSymbols is true, when the constructor has replaced them with the
    // configured symbols.
    char m_fmLeft = '<', m_split = '$', m_middle = ';';
};

} // namespace

// Number columns take their shapes from the estimate, with cost shaped like price and amount_sum
// like amount, which is what lets Builder copy stored numbers unchanged.
base::Result<db::Table *> createWorkPrint(db::DataSession &session, const db::Table &bom, int descWidth,
                                          int remarkWidth, const QString &alias)
{
    auto col = [](const QString &name, char type, int width, int decimals = 0) {
        return db::FieldDef{.name = name.toUpper(), .type = type, .width = width, .decimals = decimals};
    };
    // Keeps a requested width of 0 or less, or one beyond the limit, from giving an invalid text
    // column.
    auto clampWidth = [](int w) { return std::clamp(w, 1, kMaxTextWidth); };
    const NumShape qty = shapeOf(bom, QStringLiteral("qty"), {12, 4});
    const NumShape price = shapeOf(bom, QStringLiteral("price"), {14, 2});
    const NumShape amount = shapeOf(bom, QStringLiteral("amount"), {14, 2});
    int reserveWidth = 20;
    if (const int i = bom.structure().indexOf(QStringLiteral("reserve1")); i >= 0)
        reserveWidth = bom.structure().field(i).width;
    const db::Structure s({
        col(QStringLiteral("itemno"), 'C', 8),
        col(QStringLiteral("desc"), 'C', clampWidth(descWidth)),
        col(QStringLiteral("unit"), 'C', 5),
        col(QStringLiteral("qty"), 'N', qty.width, qty.decimals),
        col(QStringLiteral("price"), 'N', price.width, price.decimals),
        col(QStringLiteral("amount"), 'N', amount.width, amount.decimals),
        col(QStringLiteral("amount_sum"), 'N', amount.width, amount.decimals),
        col(QStringLiteral("remark"), 'C', clampWidth(remarkWidth)),
        col(QStringLiteral("showprice"), 'N', 1),
        col(QStringLiteral("mat_no"), 'C', 16),
        col(QStringLiteral("reserve1"), 'C', clampWidth(reserveWidth)),
        col(QStringLiteral("cost"), 'N', price.width, price.decimals),
        col(QStringLiteral("type"), 'N', 1),
    });
    QString err;
    db::Table *t = session.createCursor(alias, s, {}, &err);
    if (!t)
        return base::fail(QStringLiteral("無法建立 %1：%2").arg(alias, err));
    return t;
}

base::Result<int> buildPrintRows(const Estimate &estimate, db::Table &workPrint, const PrintSettings &settings,
                                 const PrintPolicy &policy)
{
    // Building the lines moves the estimate's cursor from row to row, so the caller's position is
    // restored on return.
    db::RecordGuard keep(estimate.bom());
    Builder b(estimate, workPrint, settings, policy);
    base::Result<int> r = b.run();
    // Appending leaves the table at its end; a report reads from the first line. This happens
    // after a failed build as well.
    workPrint.goTop();
    return r;
}

// Sums over the direct children only, whatever their type.
Decimal rootCost(const Estimate &e, const PrintPolicy &policy)
{
    Decimal sum;
    for (int c : e.children(e.rootId())) {
        Decimal qty = e.num(c, BomNum::Qty);
        const Decimal cost = e.num(c, BomNum::Cost);
        if (policy.rootCostQtyTimesCost) {
            // A zero quantity counts as 1: quantity 0 with cost 500 adds 500.
            if (qty.isZero())
                qty = 1;
            sum += qty * cost;
            continue;
        }
        // The first positive value of quantity times cost and cost alone is added, otherwise the
        // amount: quantity 0 with cost 500 adds 500, and cost 0 with amount 800 adds 800.
        const Decimal product = qty * cost;
        if (product > 0)
            sum += product;
        else if (cost > 0)
            sum += cost;
        else
            sum += e.num(c, BomNum::Amount);
    }
    return sum;
}

// Counts the row itself, if it has children, and the folders with children at any depth below it.
// A folder holding two folders with items gives 3; an empty folder adds 0.
int folderCount(const Estimate &e, int recno)
{
    const QList<int> &kids = e.children(e.id(recno));
    if (kids.isEmpty())
        return 0;
    int n = 1;
    for (int c : kids)
        if (e.type(c) == Folder)
            n += folderCount(e, c);
    return n;
}

// Width 14 with 2 decimals and grouping gives "99,999,999,999.99". The width covers the digits and
// the point but not the commas, so the mask can be longer than the width.
QString getformatstring(int width, int decimals, bool grouping)
{
    decimals = std::max(decimals, 0);
    const int digits = std::max(decimals > 0 ? width - decimals - 1 : width, 0);
    QString integer(digits, QLatin1Char('9'));
    if (grouping)
        for (int at = int(integer.size()) - 3; at > 0; at -= 3)
            integer.insert(at, QLatin1Char(','));
    return decimals > 0 ? integer + QLatin1Char('.') + QString(decimals, QLatin1Char('9')) : integer;
}

namespace {

// The first row of the data folder's table name whose field key equals value (padded or cut
// to its width, compared as stored); calls take on it. Nothing when the table is missing.
base::Status withFirstRow(const QString &tablesDir, const QString &name, const QString &key, const QString &value,
                          const std::function<void(db::Table &)> &take)
{
    const QString path = frame::tableFile(tablesDir, name);
    if (path.isEmpty())
        return base::ok();
    // The lookup uses a session of its own that ends with this function, so take must copy what it
    // needs and not keep the table.
    db::DataSession session;
    QString err;
    db::OpenOptions ro;
    ro.readOnly = true;
    db::Table *t = session.open(path, QStringLiteral("_lookup"), &err, ro);
    if (!t)
        return base::fail(QStringLiteral("無法開啟 %1：%2").arg(path, err));
    const int f = t->fieldIndex(key);
    // A table without the key column is treated like one without a matching row: success, and take
    // is not called.
    if (f < 0)
        return base::ok();
    const int width = t->structure().field(f).width;
    // Stored keys fill their column, so the value is brought to the same width first: "A01" in a
    // column of 8 is compared with five blanks after it.
    const QByteArray wanted = db::toBig5(db::big5PadRight(db::big5Left(value, width), width));
    for (bool on = t->goTop(); on; on = t->skip()) {
        if (t->rawField(f) == wanted) {
            take(*t);
            break;
        }
    }
    return base::ok();
}

} // namespace

// An empty text means that the table, its key column or the row was not found; an error means that
// the table exists but could not be opened.
base::Result<QString> get_maker_mobile(const QString &tablesDir, const QString &maker)
{
    QString mobile;
    base::Status s = withFirstRow(tablesDir, QStringLiteral("employee"), QStringLiteral("emp_name"), maker,
                                  [&](db::Table &t) { mobile = t.value(QStringLiteral("mobile")).toString().trimmed(); });
    if (!s.ok())
        return s.failure();
    return mobile;
}

// Like get_maker_mobile, this succeeds with empty fields when nothing matches, so callers cannot
// tell an unknown customer from one without contact data.
base::Result<CustomerContact> customerContact(const QString &tablesDir, const QString &custId)
{
    CustomerContact c;
    base::Status s = withFirstRow(tablesDir, QStringLiteral("customer"), QStringLiteral("cust_id"), custId,
                                  [&](db::Table &t) {
                                      c.attn = t.value(QStringLiteral("c_contact")).toString().trimmed();
                                      c.tel = t.value(QStringLiteral("tel_1")).toString().trimmed();
                                      c.fax = t.value(QStringLiteral("fax")).toString().trimmed();
                                      c.address = t.value(QStringLiteral("address")).toString().trimmed();
                                  });
    if (!s.ok())
        return s.failure();
    return c;
}

} // namespace estimating
