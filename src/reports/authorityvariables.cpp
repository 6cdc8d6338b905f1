/*
 * Turns a table's listing, its print options and the session's current data into the global
 * variables of a report, and takes such variables away again. setAuthorityVariables reads projects
 * on the row where it stands, so the case's row must be current before the call, while customer
 * and tb_co are searched by key and put back. releaseAuthorityVariables works from a list of names
 * kept apart from the code that sets them. The text helpers for list lines, page ranges and the
 * stamp need no globals and can be called on their own.
 */
#include "reports/authorityvariables.h"

#include "common/commonfunctions.h"
#include "common/format.h"
#include "common/grading.h"
#include "common/images.h"
#include "common/lookups.h"
#include "common/reportchoice.h"
#include "common/treehelpers.h"
#include "db/session.h"
#include "db/table.h"
#include "editor/judgement.h"
#include "expr/expression.h"
#include "report/renderer.h"

#include <QDate>

namespace reports {

namespace {

// Latin-1 only, which suits field and variable names; the Chinese texts go through QStringLiteral
// instead.
QString S(const char *s) { return QString::fromLatin1(s); }

// A null table, a cursor off its rows and an absent field all give an empty text, so callers need
// no checks of their own. The tests run before value() is reached.
QString textOf(const db::Table *t, const QString &f)
{
    return t && !t->eof() && !t->bof() && t->fieldIndex(f) >= 0 ? t->value(f).toString().trimmed() : QString();
}

double numOf(const db::Table *t, const QString &f)
{
    return t && !t->eof() && !t->bof() && t->fieldIndex(f) >= 0 ? t->value(f).toDouble() : 0;
}

// The fallback is an invalid QDate, which setAuthorityVariables tests with isValid().
QDate dateOf(const db::Table *t, const QString &f)
{
    return t && !t->eof() && !t->bof() && t->fieldIndex(f) >= 0 ? t->value(f).toDate() : QDate();
}

// Runs fn on the first row of t whose field equals key (trimmed); t comes back where it stood.
template<typename Fn>
void onRow(db::Table *t, const QString &f, const QString &key, Fn fn)
{
    if (!t || t->fieldIndex(f) < 0)
        return;
    // The guard restores the position on both ways out, after a match and after a full scan.
    // Without a match fn is not called, so a result variable of the caller keeps its starting
    // value.
    db::RecordGuard keep(t);
    for (bool on = t->goTop(); on && !t->eof(); on = t->skip())
        if (t->value(f).toString().trimmed() == key.trimmed()) {
            fn(*t);
            return;
        }
}

// Sets name_l1 and name_l2. The second line is what rest holds after CutLine, so the call must
// come before rest is stored.
void setCut(report::Globals &g, const QString &name, const QString &text, int width)
{
    QString rest = text.trimmed();
    const QString first = common::CutLine(rest, width);
    g.set(name + S("_l1"), first);
    g.set(name + S("_l2"), rest);
}

// The names removed at release. Texts set through setCut stand here with their _l1 and _l2
// endings, since removal goes by the full name.
const char *const kReleased[] = {"arr_docs", "arr_err", "arr_pgct", "have_error", "begin_page", "test_date_term",
                                 "tr_remark", "print_sq", "sort_type", "fill_date", "fchk_date", "customer_l1",
                                 "customer_l2", "t_place_l1", "t_place_l2", "tester_l1", "tester_l2", "tester2_l1",
                                 "tester2_l2", "remark", "id", "p_stamp_chk_co"};

} // namespace

QString listedLine(int position, const QString &caption)
{
    QString c = caption;
    // Only the first colon is replaced: "A:x" becomes "A表：x", and a caption without a colon stays
    // as it is.
    const qsizetype colon = c.indexOf(u':');
    if (colon >= 0)
        c.replace(colon, 1, QStringLiteral("表："));
    return u'(' + common::TrN2C(position) + u')' + c;
}

// First page 3 with 2 pages and last number 15 gives "頁次:3-4  序:15"; with 1 page the range shrinks
// to "頁次:3". Without pages both numbers are 0, whatever the other arguments say.
QString pageText(int firstPage, int pages, int lastCt)
{
    if (pages <= 0)
        return QStringLiteral("頁次:0  序:0");
    QString t = QStringLiteral("頁次:") + QString::number(firstPage);
    if (pages > 1)
        t += u'-' + QString::number(firstPage + pages - 1);
    return t + QStringLiteral("  序:") + QString::number(lastCt);
}

// Two lookups in a chain: the customer's t_tm is the name searched for in tb_co, whose row holds
// the stamp. A prt_s_x of 0, or one that cannot be read, ends it with an empty text.
QString tableStamp(db::DataSession &s, const QString &custId)
{
    const db::Table *projects = s.table(S("projects"));
    if (numOf(projects, S("prt_s_x")) == 0)
        return QString();
    QString company;
    onRow(s.table(S("customer")), S("cust_id"), custId, [&](db::Table &t) { company = textOf(&t, S("t_tm")); });
    // Any value but 2, a missing one included, takes logo_chk_s.
    const QString field = numOf(projects, S("prt_s_x_tp")) == 2 ? S("logo_co_s") : S("logo_chk_s");
    QString stamp;
    onRow(s.table(S("tb_co")), S("name"), company, [&](db::Table &t) { stamp = textOf(&t, field); });
    return stamp;
}

void setAuthorityVariables(report::Globals &g, db::DataSession &s, const AuthorityListing &listing,
                           const AuthorityPrint &print)
{
    QList<db::Value> docs, errors, pgct;
    bool haveError = false;
    // The arrays always get 6, 36 and 6 entries, with blanks where the listing is shorter, so
    // their size does not depend on the table.
    for (int i = 0; i < 6; ++i) {
        docs << db::Value(listing.docs.value(i));
        pgct << db::Value(listing.pgct.value(i));
    }
    for (int i = 0; i < 36; ++i) {
        // With resultIsGood every error line is blanked before the test below, so have_error stays
        // false too.
        const QString line = print.resultIsGood ? QString() : listing.errors.value(i);
        haveError = haveError || !line.isEmpty();
        errors << db::Value(line);
    }
    g.setArray(S("arr_docs"), docs);
    g.setArray(S("arr_err"), errors);
    g.setArray(S("arr_pgct"), pgct);
    g.set(S("have_error"), haveError);
    g.set(S("begin_page"), print.beginPage);
    g.set(S("test_date_term"), print.testDateTerm);
    g.set(S("tr_remark"), print.trRemark);
    g.set(S("is_show_tr"), print.isShowTr ? 1 : 0);
    g.set(S("print_sq"), print.printSq);
    g.set(S("sort_type"), print.sortType);
    g.set(S("id"), QString());

    const db::Table *projects = s.table(S("projects"));
    const QDate fill = dateOf(projects, S("fill_date"));
    // fill_date stands in only for an invalid fchk_date; an invalid b_date is passed on as it is.
    QDate fchk = print.fchkFromBDate ? dateOf(projects, S("b_date")) : dateOf(projects, S("fchk_date"));
    if (!print.fchkFromBDate && !fchk.isValid())
        fchk = fill;
    g.set(S("fill_date"), db::Value(fill));
    g.set(S("fchk_date"), db::Value(fchk));

    QString place;
    onRow(s.table(S("customer")), S("cust_id"), print.custId, [&](db::Table &t) { place = textOf(&t, S("place")); });
    setCut(g, S("customer"), place, print.widths.customer);
    setCut(g, S("t_place"), textOf(projects, S("t_place")), print.widths.tPlace);
    setCut(g, S("tester"), textOf(projects, S("tester")), print.widths.tester);
    setCut(g, S("tester2"), textOf(projects, S("tester2")), print.widths.tester2);

    // The size test is needed because strings compare by order: "AB" also lies between "A" and
    // "F".
    const bool family = print.letter.size() == 1 && print.letter >= S("A") && print.letter <= S("F");
    g.set(S("remark"), family ? common::GetEquipment(s, print.letter, textOf(projects, S("equips"))) : QString());
    g.set(S("p_stamp_chk_co"), tableStamp(s, print.custId));
}

void releaseAuthorityVariables(report::Globals &g)
{
    for (const char *name : kReleased)
        g.remove(S(name));
    // The arrays come back empty after the removal, so their names still exist as arrays of no
    // entries.
    for (const char *name : {"arr_docs", "arr_err", "arr_pgct"})
        g.setArray(S(name), {});
}

void registerAuthorityLayoutFunctions(expr::Registry &registry)
{
    common::registerCommonFunctions(registry);
    common::registerTreeFunctions(registry);
    common::registerGradingFunctions(registry);
    common::registerLookupFunctions(registry);
    common::registerImageFunctions(registry);
    common::registerReportChoiceFunctions(registry);
    editor::registerJudgementFunctions(registry);
}

} // namespace reports
