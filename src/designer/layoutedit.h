#pragma once

#include "expr/expression.h"
#include "report/layout.h"

#include <QByteArray>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>

namespace designer {

// One band of a layout: an entry of Layout::bands, or the header or footer of a group.
struct BandKey
{
    int band = -1;                     // index into Layout::bands; -1 for a group band
    int group = -1;                    // index into Layout::groups
    bool footer = false;               // the group's footer rather than its header

    static BandKey plain(int index) { return BandKey{index, -1, false}; }
    static BandKey groupHeader(int g) { return BandKey{-1, g, false}; }
    static BandKey groupFooter(int g) { return BandKey{-1, g, true}; }
    bool isValid() const { return band >= 0 || group >= 0; }
    bool isGroupBand() const { return band < 0 && group >= 0; }
    bool operator==(const BandKey &) const = default;
};

// One object of a band.
struct ObjectRef
{
    BandKey band;
    int index = -1;
    bool operator==(const ObjectRef &) const = default;
};

using Selection = QList<ObjectRef>;

// The band or object a key names, or nullptr when the layout has none there.
const report::Band *bandAt(const report::Layout &l, const BandKey &k);
report::Band *bandAt(report::Layout &l, const BandKey &k);
const report::ReportObject *objectAt(const report::Layout &l, const ObjectRef &r);
report::ReportObject *objectAt(report::Layout &l, const ObjectRef &r);

// Every band of the layout in the order it prints on a page: title, page header, column
// header, group headers outermost first, detail, group footers innermost first, column
// footer, page footer, summary.
QList<BandKey> bandOrder(const report::Layout &l);
// The band's caption on the design surface ("頁首", "群組首：node" …).
QString bandCaption(const report::Layout &l, const BandKey &k);
// Every object of the layout, band by band in bandOrder().
Selection allObjects(const report::Layout &l);

// The snapping grid of the design surface, in millimetres.
struct Grid
{
    double step = 1.0;
    bool snap = true;
    // v moved onto the nearest grid line (unchanged while snapping is off).
    double apply(double v) const;
    // The distance one arrow key moves: a grid step, or 0.1 mm while snapping is off.
    double nudge() const { return snap && step > 0 ? step : 0.1; }
};

// The grip of a selected object that a drag takes: the corners and edges of a box, the two
// ends of a line.
enum class Handle { None, TopLeft, Top, TopRight, Right, BottomRight, Bottom, BottomLeft, Left,
                    LineStart, LineEnd };

// The smallest width and height a box object is resized to.
constexpr double kMinSize = 0.5;

// The area an object covers (a line's rectangle normalised).
QRectF boundsOf(const report::ReportObject &o);
// The handles of an object and their points, relative to its band.
QList<std::pair<Handle, QPointF>> handlesOf(const report::ReportObject &o);

// The move that brings the anchor's top-left corner onto the grid after moving by delta.
QPointF snappedDelta(const report::Layout &l, const ObjectRef &anchor, QPointF delta, const Grid &g);
// Moves the objects by delta; the delta is cut so that no object leaves a band by its
// top or left edge. Returns the delta applied.
QPointF moveObjects(report::Layout &l, const Selection &objects, QPointF delta);
// The object's rectangle after dragging handle h by delta: the edges it moves land on the
// grid, a box keeps at least kMinSize each way, a line's end moves freely.
QRectF resizedRect(const report::ReportObject &o, Handle h, QPointF delta, const Grid &g);

enum class Align { Left, Right, Top, Bottom, SameWidth, SameHeight };
// Aligns the objects: edges to the outermost edge of the group, sizes to the first object.
void alignObjects(report::Layout &l, const Selection &objects, Align a);

// An object of type t with the defaults a new object of the palette gets.
report::ReportObject newObject(report::ObjectType t, const QRectF &rect);

// Copy and paste go through layout XML: a layout holding the objects in one detail band.
// The title flag is not copied, since a layout holds one title object.
QByteArray objectsToXml(const report::Layout &l, const Selection &objects);
[[nodiscard]] bool objectsFromXml(const QByteArray &xml, QList<report::ReportObject> *out, QString *error);

// An expression typed in the designer: empty text passes, anything else must compile.
[[nodiscard]] bool checkExpression(const QString &text, expr::Error *err);

// A refused expression: what it belongs to ("運算式", "列印條件" …) and why.
struct Problem
{
    QString what;
    expr::Error error;
    QString message() const;           // what + "：" + the error's message
};

// Checks every expression of an object; false with *p naming the first that fails.
[[nodiscard]] bool checkObject(const report::ReportObject &o, Problem *p);
// Checks a report variable: a name that no other variable has (ignoring case), its
// expressions, and an existing group when it resets per group. `except` is the index of
// the variable being replaced (-1 for a new one).
[[nodiscard]] bool checkVariable(const report::Layout &l, const report::Variable &v, int except, Problem *p);
// A page set-up that a layout file can hold: a custom paper with a size, margins that
// leave room to print.
[[nodiscard]] bool checkPageSetup(const report::PageSetup &p, QString *error);
// A label sheet that prints on page p: none, or positive counts and sizes, no negative gap,
// and a grid that fits between the margins.
[[nodiscard]] bool checkLabelSheet(const report::PageSetup &p, const report::LabelSheet &s, QString *error);

} // namespace designer
