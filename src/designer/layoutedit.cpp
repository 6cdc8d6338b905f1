#include "designer/layoutedit.h"

#include <QLineF>

#include <algorithm>
#include <cmath>
#include <limits>

namespace designer {

using report::Band;
using report::BandType;
using report::Layout;
using report::ObjectType;
using report::ReportObject;

namespace {

template <typename L>
auto bandIn(L &l, const BandKey &k) -> decltype(&l.bands[0])
{
    if (k.band >= 0)
        return k.band < l.bands.size() ? &l.bands[k.band] : nullptr;
    if (k.group >= 0 && k.group < l.groups.size())
        return k.footer ? &l.groups[k.group].footer : &l.groups[k.group].header;
    return nullptr;
}

template <typename L>
auto objectIn(L &l, const ObjectRef &r) -> decltype(&l.bands[0].objects[0])
{
    auto *b = bandIn(l, r.band);
    if (!b || r.index < 0 || r.index >= b->objects.size()) return nullptr;
    return &b->objects[r.index];
}

} // namespace

const Band *bandAt(const Layout &l, const BandKey &k) { return bandIn(l, k); }
Band *bandAt(Layout &l, const BandKey &k) { return bandIn(l, k); }
const ReportObject *objectAt(const Layout &l, const ObjectRef &r) { return objectIn(l, r); }
ReportObject *objectAt(Layout &l, const ObjectRef &r) { return objectIn(l, r); }

QList<BandKey> bandOrder(const Layout &l)
{
    QList<BandKey> out;
    auto plainOf = [&](std::initializer_list<BandType> types) {
        for (BandType t : types)
            for (int i = 0; i < l.bands.size(); ++i)
                if (l.bands[i].type == t) out.append(BandKey::plain(i));
    };
    plainOf({BandType::Title, BandType::PageHeader, BandType::ColumnHeader});
    for (int g = 0; g < l.groups.size(); ++g) out.append(BandKey::groupHeader(g));
    plainOf({BandType::Detail});
    for (int g = int(l.groups.size()) - 1; g >= 0; --g) out.append(BandKey::groupFooter(g));
    plainOf({BandType::ColumnFooter, BandType::PageFooter, BandType::Summary});
    // A stray group type among the plain bands still gets a place on the surface.
    plainOf({BandType::GroupHeader, BandType::GroupFooter});
    return out;
}

QString bandCaption(const Layout &l, const BandKey &k)
{
    if (k.isGroupBand()) {
        if (k.group >= l.groups.size()) return QString();
        const QString expr = l.groups[k.group].expression;
        return (k.footer ? QStringLiteral("群組尾：") : QStringLiteral("群組首：")) + expr;
    }
    const Band *b = bandAt(l, k);
    if (!b) return QString();
    switch (b->type) {
    case BandType::Title: return QStringLiteral("標題");
    case BandType::PageHeader: return QStringLiteral("頁首");
    case BandType::ColumnHeader: return QStringLiteral("欄首");
    case BandType::GroupHeader: return QStringLiteral("群組首");
    case BandType::Detail: return QStringLiteral("明細");
    case BandType::GroupFooter: return QStringLiteral("群組尾");
    case BandType::ColumnFooter: return QStringLiteral("欄尾");
    case BandType::PageFooter: return QStringLiteral("頁尾");
    case BandType::Summary: return QStringLiteral("總結");
    }
    return QString();
}

Selection allObjects(const Layout &l)
{
    Selection out;
    for (const BandKey &k : bandOrder(l))
        for (int i = 0; i < bandAt(l, k)->objects.size(); ++i) out.append(ObjectRef{k, i});
    return out;
}

double Grid::apply(double v) const
{
    if (!snap || step <= 0) return v;
    return std::round(v / step) * step;
}

QRectF boundsOf(const ReportObject &o)
{
    return o.type == ObjectType::Line ? o.rect.normalized() : o.rect;
}

QList<std::pair<Handle, QPointF>> handlesOf(const ReportObject &o)
{
    const QRectF r = o.rect;
    if (o.type == ObjectType::Line)
        return {{Handle::LineStart, r.topLeft()}, {Handle::LineEnd, r.bottomRight()}};
    const QPointF c = r.center();
    return {{Handle::TopLeft, r.topLeft()},         {Handle::Top, {c.x(), r.top()}},
            {Handle::TopRight, r.topRight()},       {Handle::Right, {r.right(), c.y()}},
            {Handle::BottomRight, r.bottomRight()}, {Handle::Bottom, {c.x(), r.bottom()}},
            {Handle::BottomLeft, r.bottomLeft()},   {Handle::Left, {r.left(), c.y()}}};
}

QPointF snappedDelta(const Layout &l, const ObjectRef &anchor, QPointF delta, const Grid &g)
{
    const ReportObject *o = objectAt(l, anchor);
    if (!o) return delta;
    const QPointF at = boundsOf(*o).topLeft();
    return QPointF(g.apply(at.x() + delta.x()) - at.x(), g.apply(at.y() + delta.y()) - at.y());
}

QPointF moveObjects(Layout &l, const Selection &objects, QPointF delta)
{
    double minX = std::numeric_limits<double>::max(), minY = minX;
    for (const ObjectRef &r : objects)
        if (const ReportObject *o = objectAt(l, r)) {
            minX = std::min(minX, boundsOf(*o).left());
            minY = std::min(minY, boundsOf(*o).top());
        }
    if (minX == std::numeric_limits<double>::max()) return {};
    // Never push the group past the band's top or left edge; objects already there stay.
    delta.setX(std::max(delta.x(), std::min(0.0, -minX)));
    delta.setY(std::max(delta.y(), std::min(0.0, -minY)));
    for (const ObjectRef &r : objects)
        if (ReportObject *o = objectAt(l, r)) o->rect.translate(delta);
    return delta;
}

QRectF resizedRect(const ReportObject &o, Handle h, QPointF delta, const Grid &g)
{
    QRectF r = o.rect;
    if (o.type == ObjectType::Line) {
        if (h == Handle::LineStart)
            r.setTopLeft(QPointF(g.apply(r.left() + delta.x()), g.apply(r.top() + delta.y())));
        else if (h == Handle::LineEnd)
            r.setBottomRight(QPointF(g.apply(r.right() + delta.x()), g.apply(r.bottom() + delta.y())));
        return r;
    }
    const bool left = h == Handle::TopLeft || h == Handle::Left || h == Handle::BottomLeft;
    const bool right = h == Handle::TopRight || h == Handle::Right || h == Handle::BottomRight;
    const bool top = h == Handle::TopLeft || h == Handle::Top || h == Handle::TopRight;
    const bool bottom = h == Handle::BottomLeft || h == Handle::Bottom || h == Handle::BottomRight;
    if (left) r.setLeft(std::min(g.apply(r.left() + delta.x()), r.right() - kMinSize));
    if (right) r.setRight(std::max(g.apply(r.right() + delta.x()), r.left() + kMinSize));
    if (top) r.setTop(std::min(g.apply(r.top() + delta.y()), r.bottom() - kMinSize));
    if (bottom) r.setBottom(std::max(g.apply(r.bottom() + delta.y()), r.top() + kMinSize));
    if (r.left() < 0) r.setLeft(0);
    if (r.top() < 0) r.setTop(0);
    return r;
}

void alignObjects(Layout &l, const Selection &objects, Align a)
{
    QList<ReportObject *> objs;
    for (const ObjectRef &r : objects)
        if (ReportObject *o = objectAt(l, r)) objs.append(o);
    if (objs.size() < 2) return;
    double target = 0;
    switch (a) {
    case Align::Left: target = boundsOf(*objs[0]).left(); break;
    case Align::Right: target = boundsOf(*objs[0]).right(); break;
    case Align::Top: target = boundsOf(*objs[0]).top(); break;
    case Align::Bottom: target = boundsOf(*objs[0]).bottom(); break;
    case Align::SameWidth: target = objs[0]->rect.width(); break;
    case Align::SameHeight: target = objs[0]->rect.height(); break;
    }
    for (const ReportObject *o : objs) {
        const QRectF b = boundsOf(*o);
        switch (a) {
        case Align::Left: target = std::min(target, b.left()); break;
        case Align::Right: target = std::max(target, b.right()); break;
        case Align::Top: target = std::min(target, b.top()); break;
        case Align::Bottom: target = std::max(target, b.bottom()); break;
        default: break;
        }
    }
    for (ReportObject *o : objs) {
        const QRectF b = boundsOf(*o);
        switch (a) {
        case Align::Left: o->rect.translate(target - b.left(), 0); break;
        case Align::Right: o->rect.translate(target - b.right(), 0); break;
        case Align::Top: o->rect.translate(0, target - b.top()); break;
        case Align::Bottom: o->rect.translate(0, target - b.bottom()); break;
        case Align::SameWidth: o->rect.setWidth(target); break;
        case Align::SameHeight: o->rect.setHeight(target); break;
        }
    }
}

ReportObject newObject(ObjectType t, const QRectF &rect)
{
    ReportObject o;
    o.type = t;
    o.rect = rect;
    switch (t) {
    case ObjectType::Label: o.text = QStringLiteral("標籤"); break;
    case ObjectType::Field: o.expression = QStringLiteral("\"\""); break;
    case ObjectType::Line: o.rect.setHeight(0); break;
    case ObjectType::Picture: o.pictureSource = report::PictureSource::File; break;
    case ObjectType::Rectangle: break;
    }
    return o;
}

QByteArray objectsToXml(const Layout &l, const Selection &objects)
{
    Layout clip;
    clip.name = QStringLiteral("clipboard");
    Band b{BandType::Detail, 0, QString(), {}};
    for (const ObjectRef &r : objects)
        if (const ReportObject *o = objectAt(l, r)) {
            b.objects.append(*o);
            b.objects.last().title = false;
            b.height = std::max(b.height, boundsOf(*o).bottom());
        }
    clip.bands.append(b);
    return clip.toXml();
}

bool objectsFromXml(const QByteArray &xml, QList<ReportObject> *out, QString *error)
{
    Layout clip;
    if (!Layout::fromXml(xml, &clip, error, QStringLiteral("clipboard"))) return false;
    out->clear();
    for (const Band &b : clip.bands) out->append(b.objects);
    for (ReportObject &o : *out) o.title = false;
    return true;
}

bool checkExpression(const QString &text, expr::Error *err)
{
    if (text.trimmed().isEmpty()) {
        if (err) *err = {};
        return true;
    }
    expr::Error e;
    const expr::Expression x = expr::Expression::compile(text, &e);
    if (err) *err = e;
    return x.isValid() && !e.isError();
}

QString Problem::message() const { return what + QStringLiteral("：") + error.message; }

namespace {

bool check(const QString &what, const QString &text, Problem *p)
{
    expr::Error e;
    if (checkExpression(text, &e)) return true;
    if (p) *p = Problem{what, e};
    return false;
}

} // namespace

bool checkObject(const ReportObject &o, Problem *p)
{
    const bool hasExpression = o.type == ObjectType::Field
        || (o.type == ObjectType::Picture && o.pictureSource != report::PictureSource::File);
    if (hasExpression && !check(QStringLiteral("運算式"), o.expression, p)) return false;
    return check(QStringLiteral("列印條件"), o.printWhen, p);
}

bool checkVariable(const Layout &l, const report::Variable &v, int except, Problem *p)
{
    auto fail = [p](const QString &what, const QString &msg) {
        if (p) *p = Problem{what, expr::Error{msg, -1}};
        return false;
    };
    const QString name = v.name.trimmed();
    if (name.isEmpty()) return fail(QStringLiteral("變數名稱"), QStringLiteral("不可空白"));
    if (name != v.name || name.contains(QLatin1Char(' ')))
        return fail(QStringLiteral("變數名稱"), QStringLiteral("不可含空白"));
    for (int i = 0; i < l.variables.size(); ++i)
        if (i != except && l.variables[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return fail(QStringLiteral("變數名稱"), QStringLiteral("已有同名的變數"));
    if (v.reset == report::ResetAt::Group
        && std::none_of(l.groups.begin(), l.groups.end(),
                        [&](const report::Group &g) { return g.name == v.resetGroup; }))
        return fail(QStringLiteral("重設"), QStringLiteral("請選擇重設的群組"));
    return check(QStringLiteral("運算式"), v.expression, p)
        && check(QStringLiteral("初值"), v.initial, p);
}

bool checkPageSetup(const report::PageSetup &p, QString *error)
{
    auto fail = [error](const QString &m) { if (error) *error = m; return false; };
    if (p.paper == report::Paper::Custom
        && (!(p.customSize.width() > 0) || !(p.customSize.height() > 0)))
        return fail(QStringLiteral("自訂紙張需有寬度與高度"));
    const QMarginsF m = p.margins;
    if (m.left() < 0 || m.top() < 0 || m.right() < 0 || m.bottom() < 0)
        return fail(QStringLiteral("邊界不可為負數"));
    const QSizeF sz = p.size();
    if (m.left() + m.right() >= sz.width() || m.top() + m.bottom() >= sz.height())
        return fail(QStringLiteral("邊界超過紙張大小"));
    return true;
}

bool checkLabelSheet(const report::PageSetup &p, const report::LabelSheet &s, QString *error)
{
    auto fail = [error](const QString &m) { if (error) *error = m; return false; };
    if (s.columns == 0 && s.rows == 0) return true;
    if (s.columns < 1 || s.rows < 1) return fail(QStringLiteral("標籤的欄數與列數至少為 1"));
    if (!(s.size.width() > 0) || !(s.size.height() > 0)) return fail(QStringLiteral("標籤需有寬度與高度"));
    if (s.across < 0 || s.down < 0) return fail(QStringLiteral("標籤間距不可為負數"));
    constexpr double eps = 1e-6;
    const double width = s.columns * s.size.width() + (s.columns - 1) * s.across;
    const double height = s.rows * s.size.height() + (s.rows - 1) * s.down;
    if (width > p.printableWidth() + eps
        || height > p.size().height() - p.margins.top() - p.margins.bottom() + eps)
        return fail(QStringLiteral("標籤排列超過紙張邊界以內的範圍"));
    return true;
}

} // namespace designer
