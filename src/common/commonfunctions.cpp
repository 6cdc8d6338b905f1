/*
 * Makes the library's functions callable by name from layout expressions. Each entry is a small
 * lambda that takes its arguments out of CallArgs, calls the C++ function and wraps the result in
 * a Value; the two numbers after it are the fewest and the most arguments allowed. A few entries
 * do more than compute: they write a rest back to the caller's variable, set context variables,
 * move the current record or fetch dispatch dates. Those dates come from a source that the
 * printing screen has to install before the layout is evaluated.
 */
#include "common/commonfunctions.h"

#include "common/format.h"
#include "common/messages.h"
#include "common/reportchoice.h"
#include "common/rocdate.h"
#include "common/suggesttags.h"

#include "expr/expression.h"

#include <cmath>

namespace common {

namespace {

using expr::CallArgs;
using expr::Value;

// One source for the whole program, created on first use, so it does not depend on the order in
// which static objects are built.
DispatchDateSource &dispatchSource()
{
    static DispatchDateSource source;
    return source;
}

// Without an installed source the list is empty, just as for a quotation that has no dispatch
// rows.
QList<QDate> dispatchDates(const QString &quoId)
{
    const DispatchDateSource &source = dispatchSource();
    return source ? source(quoId) : QList<QDate>();
}

// These readers do not look at the argument count, so an optional argument, such as the second of
// rtos, is read through them even when the call left it out.
QString text(CallArgs &a, int i) { return a.at(i).toString(); }
double num(CallArgs &a, int i) { return a.at(i).toDouble(); }
// Cuts toward zero instead of rounding: 2.9 gives 2 and -2.9 gives -2. Infinity and NaN give 0,
// and the limits of 2e9 keep the value inside a 32-bit int, since converting a larger double would
// be undefined.
int whole(CallArgs &a, int i)
{
    const double v = a.at(i).toDouble();
    return std::isfinite(v) ? int(qBound(-2e9, std::trunc(v), 2e9)) : 0;
}
// A date-time is reduced to its day, so layouts can pass either type.
QDate date(CallArgs &a, int i)
{
    const Value &v = a.at(i);
    return v.isDateTime() ? v.toDateTime().date() : v.toDate();
}

// A text function whose first argument is in-out: the rest goes back through @ref.
template <typename Cut>
Value cutRef(CallArgs &a, Cut cut)
{
    // cut shortens rest in place and returns the piece it took off. Calling the function again
    // with the same variable therefore gives the next piece.
    QString rest = text(a, 0);
    const QString head = cut(rest);
    a.setRef(0, rest);
    return head;
}

} // namespace

// Replaces the earlier source; passing an empty function removes it.
void setDispatchDateSource(DispatchDateSource source)
{
    dispatchSource() = std::move(source);
}

void registerCommonFunctions(expr::Registry &r)
{
    registerSuggestFunctions(r);

    // Messages and bits.
    r.add("Alert", [](CallArgs &a) { return Value(Alert(text(a, 0))); }, 1, 1);
    r.add("Confirm", [](CallArgs &a) { return Value(Confirm(text(a, 0))); }, 1, 1);
    // The bits travel as a double, which holds whole numbers exactly up to 2^53; the result goes
    // back the same way.
    r.add("BitSwitch", [](CallArgs &a) {
        return Value(double(BitSwitch(qint64(num(a, 0)), whole(a, 1))));
    }, 2, 2);

    // Number to text.
    r.add("rtos", [](CallArgs &a) { return Value(rtos(num(a, 0), whole(a, 1))); }, 1, 2);
    r.add("rtosX", [](CallArgs &a) { return Value(rtosX(num(a, 0), whole(a, 1))); }, 1, 2);
    r.add("RtosX0", [](CallArgs &a) { return Value(RtosX0(num(a, 0), whole(a, 1))); }, 2, 2);
    r.add("RtosX1", [](CallArgs &a) { return Value(RtosX1(num(a, 0), whole(a, 1))); }, 2, 2);
    r.add("SpD1", [](CallArgs &a) { return Value(SpD1(num(a, 0), whole(a, 1))); }, 2, 2);
    r.add("V45", [](CallArgs &a) { return Value(V45(num(a, 0), whole(a, 1))); }, 2, 2);
    r.add("SpaceZero", [](CallArgs &a) { return Value(SpaceZero(text(a, 0))); }, 1, 1);
    r.add("sZ", [](CallArgs &a) { return Value(sZ(text(a, 0))); }, 1, 1);
    r.add("BlankIfZero", [](CallArgs &a) { return Value(BlankIfZero(text(a, 0))); }, 1, 1);
    r.add("SpRv", [](CallArgs &a) { return Value(SpRv(text(a, 0))); }, 1, 1);
    r.add("SpRv2", [](CallArgs &a) {
        return Value(SpRv2(num(a, 0), whole(a, 1), whole(a, 2)));
    }, 3, 3);
    // The fourth argument counts if it is a text; when it is another type, numAt gets an empty
    // string.
    r.add("numAt", [](CallArgs &a) {
        return Value(numAt(text(a, 0), whole(a, 1), whole(a, 2), a.at(3).isText() ? text(a, 3) : QString()));
    }, 3, 4);
    // Anything but two numbers gives "", so a missing measurement is not treated as the number 0.
    r.add("VAs", [](CallArgs &a) {
        if (!a.at(0).isNumber() || !a.at(1).isNumber())
            return Value(QString());
        return Value(VAs(num(a, 0), num(a, 1), text(a, 2)));
    }, 3, 3);
    r.add("GetNum", [](CallArgs &a) { return Value(GetNum(text(a, 0), text(a, 1))); }, 2, 2);
    r.add("LtrimZero", [](CallArgs &a) { return Value(LtrimZero(text(a, 0))); }, 1, 1);
    r.add("cno2eno", [](CallArgs &a) { return Value(cno2eno(text(a, 0))); }, 1, 1);
    r.add("pnoi", [](CallArgs &a) { return Value(pnoi(text(a, 0))); }, 1, 1);
    // Takes six arguments but uses the first, second and sixth. Layouts must still pass the other
    // three to keep the sixth in its place.
    r.add("sym_sum6", [](CallArgs &a) {
        return Value(sym_sum6(qint64(num(a, 0)), whole(a, 1), whole(a, 5)));
    }, 6, 6);

    // Text helpers.
    r.add("CutFirst", [](CallArgs &a) {
        const QString sep = text(a, 1);
        return cutRef(a, [&](QString &rest) { return CutFirst(rest, sep); });
    }, 2, 2);
    r.add("strAt", [](CallArgs &a) { return Value(strAt(text(a, 0), whole(a, 1))); }, 2, 2);
    r.add("Word_Th", [](CallArgs &a) { return Value(Word_Th(text(a, 0), whole(a, 1))); }, 2, 2);
    // Uses the first character of the second argument and ignores the rest; an empty one means a
    // blank.
    r.add("trimlast", [](CallArgs &a) {
        const QString c = text(a, 1);
        return Value(trimlast(text(a, 0), c.isEmpty() ? QChar(u' ') : c.at(0)));
    }, 2, 2);
    r.add("MyTrim", [](CallArgs &a) { return Value(MyTrim(text(a, 0))); }, 1, 1);
    r.add("TrimCrLf", [](CallArgs &a) { return Value(TrimCrLf(text(a, 0))); }, 1, 1);
    r.add("ExtSpace", [](CallArgs &a) { return Value(ExtSpace(text(a, 0), whole(a, 1))); }, 2, 2);
    r.add("Join2s", [](CallArgs &a) {
        return Value(Join2s(text(a, 0), text(a, 1), text(a, 2)));
    }, 3, 3);
    // The width is read before the cut and copied into the lambda, while the text itself is passed
    // by reference so that CutLine can shorten it.
    r.add("CutLine", [](CallArgs &a) {
        const int w = whole(a, 1);
        return cutRef(a, [w](QString &rest) { return CutLine(rest, w); });
    }, 2, 2);
    r.add("LineAt", [](CallArgs &a) {
        return Value(LineAt(text(a, 0), whole(a, 1), whole(a, 2)));
    }, 3, 3);
    // A binary value goes to the overload for bytes without being converted to text first; other
    // values go to the one for text.
    r.add("CutHelfC", [](CallArgs &a) {
        const Value &v = a.at(0);
        return Value(v.isBinary() ? CutHelfC(v.toBinary()) : CutHelfC(v.toString()));
    }, 1, 1);
    // The result lies in the two variables, not in the returned "". A layout has to call this
    // before it prints either of them.
    r.add("Set_T_Place", [](CallArgs &a) {
        const PlaceLines p = Set_T_Place(text(a, 0));
        a.context().setVariable("t_place_l1", p.line1);
        a.context().setVariable("t_place_l2", p.line2);
        return Value(QString());
    }, 1, 1);

    // Chinese numerals.
    r.add("TrN2C", [](CallArgs &a) { return Value(TrN2C(whole(a, 0))); }, 1, 1);
    r.add("TrN2CN", [](CallArgs &a) { return Value(TrN2CN(whole(a, 0))); }, 1, 1);
    // A second argument is accepted and ignored.
    r.add("TrH2F", [](CallArgs &a) { return Value(TrH2F(text(a, 0))); }, 1, 2);

    // Arithmetic.
    r.add("dvd", [](CallArgs &a) { return Value(dvd(num(a, 0), num(a, 1))); }, 2, 2);
    r.add("myavg", [](CallArgs &a) { return Value(myavg(num(a, 0), num(a, 1))); }, 2, 2);
    r.add("avg3", [](CallArgs &a) { return Value(avg3(num(a, 0), num(a, 1), num(a, 2))); }, 3, 3);
    // Averages as many values as the call passes, up to nine. Texts go through val and other
    // values are converted directly, so both kinds can be mixed in one call.
    r.add("avgx", [](CallArgs &a) {
        QList<double> values;
        for (int i = 0; i < a.count(); ++i)
            values.append(a.at(i).isText() ? val(a.at(i).toString()) : a.at(i).toDouble());
        return Value(avgx(values));
    }, 1, 9);
    r.add("fmx", [](CallArgs &a) { return Value(fmx(num(a, 0))); }, 1, 1);
    // Moving the record is not part of expr::Context, so the context is tested for the second
    // interface. A context without it fails the call and nothing is moved.
    r.add("GoRecno", [](CallArgs &a) {
        expr::Context &ctx = a.context();
        auto *positioner = dynamic_cast<RecordPositioner *>(&ctx);
        if (!positioner) {
            a.fail(QStringLiteral("GoRecno: the current table cannot be positioned here"));
            return Value();
        }
        // The empty alias means the current table. The target is worked out from its record count
        // before the move.
        positioner->goRecord(QString(), goRecnoTarget(whole(a, 0), ctx.reccount(QString())));
        // Reports the record the table stands on after the move, which may differ from the number
        // asked for.
        return Value(ctx.recno(QString()));
    }, 1, 1);

    // ROC dates.
    r.add("dtoc9", [](CallArgs &a) { return Value(dtoc9(date(a, 0))); }, 1, 1);
    r.add("ctod9", [](CallArgs &a) { return Value(ctod9(text(a, 0))); }, 1, 1);
    r.add("ctod7", [](CallArgs &a) { return Value(ctod7(text(a, 0))); }, 1, 1);
    r.add("cdate", [](CallArgs &a) { return Value(cdate(date(a, 0), a.at(1).toBool())); }, 1, 2);
    r.add("edate", [](CallArgs &a) { return Value(edate(date(a, 0))); }, 1, 1);
    r.add("TrDateRange", [](CallArgs &a) {
        return Value(TrDateRange(whole(a, 0), whole(a, 1), whole(a, 2), whole(a, 3)));
    }, 4, 4);
    r.add("AddMonth", [](CallArgs &a) { return Value(AddMonth(date(a, 0), whole(a, 1))); }, 2, 2);
    r.add("Mons", [](CallArgs &a) { return Value(Mons(date(a, 0))); }, 1, 1);
    // The id is turned into dates here, with a fresh request to the source at each call, so
    // GetDateTw itself works on a plain list and needs no table.
    r.add("GetDateTw", [](CallArgs &a) { return Value(GetDateTw(dispatchDates(text(a, 0)))); }, 1, 1);
    r.add("GetDateTw1", [](CallArgs &a) {
        return Value(GetDateTw1(dispatchDates(text(a, 0)), date(a, 1), date(a, 2)));
    }, 3, 3);

    registerReportChoiceFunctions(r);
}

} // namespace common
