#include "report/layout.h"

#include "db/big5.h"

#include <QFile>
#include <QLocale>
#include <QSaveFile>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <array>
#include <utility>

namespace report {

namespace {

template <typename E, size_t N>
using Names = std::array<std::pair<E, const char *>, N>;

constexpr Names<Paper, 5> kPapers{{{Paper::A4, "A4"}, {Paper::A3, "A3"}, {Paper::B4, "B4"},
                                   {Paper::Letter, "letter"}, {Paper::Custom, "custom"}}};
constexpr Names<Orientation, 2> kOrientations{{{Orientation::Portrait, "portrait"},
                                               {Orientation::Landscape, "landscape"}}};
constexpr Names<HAlign, 4> kHAligns{{{HAlign::Left, "left"}, {HAlign::Center, "center"},
                                     {HAlign::Right, "right"}, {HAlign::Justify, "justify"}}};
constexpr Names<VAlign, 3> kVAligns{{{VAlign::Top, "top"}, {VAlign::Middle, "middle"},
                                     {VAlign::Bottom, "bottom"}}};
constexpr Names<ObjectType, 5> kObjects{{{ObjectType::Label, "label"}, {ObjectType::Field, "field"},
                                         {ObjectType::Line, "line"}, {ObjectType::Rectangle, "rectangle"},
                                         {ObjectType::Picture, "picture"}}};
constexpr Names<PictureSource, 3> kSources{{{PictureSource::File, "file"},
                                            {PictureSource::PathExpression, "path"},
                                            {PictureSource::MemoField, "memo"}}};
constexpr Names<PictureMode, 3> kModes{{{PictureMode::Clip, "clip"}, {PictureMode::Stretch, "stretch"},
                                        {PictureMode::KeepAspect, "keepAspect"}}};
constexpr Names<BandType, 9> kBands{{{BandType::Title, "title"}, {BandType::PageHeader, "pageHeader"},
                                     {BandType::ColumnHeader, "columnHeader"},
                                     {BandType::GroupHeader, "groupHeader"}, {BandType::Detail, "detail"},
                                     {BandType::GroupFooter, "groupFooter"},
                                     {BandType::ColumnFooter, "columnFooter"},
                                     {BandType::PageFooter, "pageFooter"}, {BandType::Summary, "summary"}}};
constexpr Names<Calculation, 6> kCalcs{{{Calculation::Value, "value"}, {Calculation::Count, "count"},
                                        {Calculation::Sum, "sum"}, {Calculation::Average, "average"},
                                        {Calculation::Min, "min"}, {Calculation::Max, "max"}}};
constexpr Names<ResetAt, 3> kResets{{{ResetAt::Report, "report"}, {ResetAt::Page, "page"},
                                     {ResetAt::Group, "group"}}};

template <typename E, size_t N>
QString nameOf(const Names<E, N> &names, E e)
{
    for (const auto &[v, n] : names)
        if (v == e) return QString::fromLatin1(n);
    return QString();
}

template <typename E, size_t N>
bool valueOf(const Names<E, N> &names, QStringView s, E *out)
{
    for (const auto &[v, n] : names)
        if (s.compare(QLatin1String(n), Qt::CaseInsensitive) == 0) { *out = v; return true; }
    return false;
}

QString num(double v) { return QString::number(v, 'g', QLocale::FloatingPointShortest); }

// ---- writing -------------------------------------------------------------------------

class Writer
{
public:
    explicit Writer(QByteArray *out) : w(out) { w.setAutoFormatting(true); w.setAutoFormattingIndent(1); }

    void layout(const Layout &l)
    {
        w.writeStartDocument();
        w.writeStartElement(QStringLiteral("layout"));
        w.writeAttribute(QStringLiteral("version"), QStringLiteral("1"));
        w.writeAttribute(QStringLiteral("units"), QStringLiteral("mm"));
        w.writeAttribute(QStringLiteral("name"), l.name);
        page(l.page);
        labels(l.labels);
        for (const Variable &v : l.variables) variable(v);
        for (const Band &b : l.bands) band(b);
        for (const Group &g : l.groups) {
            w.writeStartElement(QStringLiteral("group"));
            w.writeAttribute(QStringLiteral("name"), g.name);
            w.writeAttribute(QStringLiteral("expression"), g.expression);
            flag(QStringLiteral("newPage"), g.newPage);
            flag(QStringLiteral("reprintHeader"), g.reprintHeader);
            band(g.header);
            band(g.footer);
            w.writeEndElement();
        }
        w.writeEndElement();
        w.writeEndDocument();
    }

private:
    void attr(const QString &n, const QString &v) { if (!v.isEmpty()) w.writeAttribute(n, v); }
    void flag(const QString &n, bool v) { if (v) w.writeAttribute(n, QStringLiteral("true")); }
    void rect(const QRectF &r)
    {
        w.writeAttribute(QStringLiteral("x"), num(r.x()));
        w.writeAttribute(QStringLiteral("y"), num(r.y()));
        w.writeAttribute(QStringLiteral("width"), num(r.width()));
        w.writeAttribute(QStringLiteral("height"), num(r.height()));
    }

    void labels(const LabelSheet &s)
    {
        if (!s.enabled()) return;
        w.writeStartElement(QStringLiteral("labels"));
        w.writeAttribute(QStringLiteral("columns"), QString::number(s.columns));
        w.writeAttribute(QStringLiteral("rows"), QString::number(s.rows));
        w.writeAttribute(QStringLiteral("width"), num(s.size.width()));
        w.writeAttribute(QStringLiteral("height"), num(s.size.height()));
        w.writeAttribute(QStringLiteral("across"), num(s.across));
        w.writeAttribute(QStringLiteral("down"), num(s.down));
        w.writeEndElement();
    }

    void page(const PageSetup &p)
    {
        w.writeStartElement(QStringLiteral("page"));
        w.writeAttribute(QStringLiteral("paper"), nameOf(kPapers, p.paper));
        w.writeAttribute(QStringLiteral("orientation"), nameOf(kOrientations, p.orientation));
        if (p.paper == Paper::Custom) {
            w.writeAttribute(QStringLiteral("width"), num(p.customSize.width()));
            w.writeAttribute(QStringLiteral("height"), num(p.customSize.height()));
        }
        w.writeAttribute(QStringLiteral("left"), num(p.margins.left()));
        w.writeAttribute(QStringLiteral("top"), num(p.margins.top()));
        w.writeAttribute(QStringLiteral("right"), num(p.margins.right()));
        w.writeAttribute(QStringLiteral("bottom"), num(p.margins.bottom()));
        w.writeEndElement();
    }

    void variable(const Variable &v)
    {
        w.writeStartElement(QStringLiteral("variable"));
        w.writeAttribute(QStringLiteral("name"), v.name);
        w.writeAttribute(QStringLiteral("expression"), v.expression);
        w.writeAttribute(QStringLiteral("calculation"), nameOf(kCalcs, v.calculation));
        w.writeAttribute(QStringLiteral("reset"), nameOf(kResets, v.reset));
        attr(QStringLiteral("group"), v.resetGroup);
        attr(QStringLiteral("initial"), v.initial);
        w.writeEndElement();
    }

    void band(const Band &b)
    {
        w.writeStartElement(QStringLiteral("band"));
        w.writeAttribute(QStringLiteral("type"), nameOf(kBands, b.type));
        w.writeAttribute(QStringLiteral("height"), num(b.height));
        attr(QStringLiteral("printWhen"), b.printWhen);
        for (const ReportObject &o : b.objects) object(o);
        w.writeEndElement();
    }

    void object(const ReportObject &o)
    {
        static const ReportObject def;
        w.writeStartElement(nameOf(kObjects, o.type));
        attr(QStringLiteral("name"), o.name);
        rect(o.rect);
        flag(QStringLiteral("title"), o.title);
        attr(QStringLiteral("comment"), o.comment);
        attr(QStringLiteral("expression"), o.expression);
        attr(QStringLiteral("format"), o.format);
        attr(QStringLiteral("printWhen"), o.printWhen);
        if (o.type == ObjectType::Label || o.type == ObjectType::Field) {
            w.writeAttribute(QStringLiteral("align"), nameOf(kHAligns, o.align));
            w.writeAttribute(QStringLiteral("valign"), nameOf(kVAligns, o.valign));
            flag(QStringLiteral("wordWrap"), o.wordWrap);
        }
        flag(QStringLiteral("stretch"), o.stretch);
        if (o.lineWidth != def.lineWidth) w.writeAttribute(QStringLiteral("lineWidth"), num(o.lineWidth));
        if (o.radius != 0) w.writeAttribute(QStringLiteral("radius"), num(o.radius));
        flag(QStringLiteral("filled"), o.filled);
        if (o.type == ObjectType::Picture) {
            w.writeAttribute(QStringLiteral("source"), nameOf(kSources, o.pictureSource));
            attr(QStringLiteral("file"), o.file);
            w.writeAttribute(QStringLiteral("mode"), nameOf(kModes, o.pictureMode));
        }
        if (o.font != def.font) {
            w.writeStartElement(QStringLiteral("font"));
            w.writeAttribute(QStringLiteral("family"), o.font.family);
            w.writeAttribute(QStringLiteral("size"), num(o.font.size));
            flag(QStringLiteral("bold"), o.font.bold);
            flag(QStringLiteral("italic"), o.font.italic);
            flag(QStringLiteral("underline"), o.font.underline);
            w.writeEndElement();
        }
        if (o.borders != def.borders) {
            w.writeStartElement(QStringLiteral("border"));
            flag(QStringLiteral("left"), o.borders.left);
            flag(QStringLiteral("top"), o.borders.top);
            flag(QStringLiteral("right"), o.borders.right);
            flag(QStringLiteral("bottom"), o.borders.bottom);
            w.writeAttribute(QStringLiteral("width"), num(o.borders.width));
            w.writeEndElement();
        }
        if (!o.text.isEmpty()) {
            w.writeStartElement(QStringLiteral("text"));
            w.writeCharacters(o.text);
            w.writeEndElement();
        }
        w.writeEndElement();
    }

    QXmlStreamWriter w;
};

// ---- reading -------------------------------------------------------------------------

class Reader
{
public:
    Reader(const QByteArray &xml, const QString &source) : r(xml), source(source) {}

    bool read(Layout *out, QString *error)
    {
        Layout l;
        if (r.readNextStartElement()) {
            if (r.name() != QLatin1String("layout"))
                fail(QStringLiteral("最外層的元素是 <%1>，不是 <layout>").arg(r.name()));
            else
                layout(l);
        } else if (!r.hasError()) {
            fail(QStringLiteral("沒有 <layout> 元素"));
        }
        if (!r.hasError() && countTitles(l) > 1)
            r.raiseError(QStringLiteral("標題物件不只一個"));
        if (r.hasError()) {
            if (error)
                *error = QStringLiteral("報表格式 %1 第 %2 行第 %3 字有誤：%4")
                             .arg(source.isEmpty() ? QStringLiteral("<layout>") : source)
                             .arg(r.lineNumber()).arg(r.columnNumber())
                             .arg(r.error() == QXmlStreamReader::CustomError
                                      ? r.errorString()
                                      : QStringLiteral("不是正確的 XML（%1）").arg(r.errorString()));
            return false;
        }
        *out = std::move(l);
        return true;
    }

private:
    static int countTitles(const Layout &l)
    {
        int n = 0;
        auto count = [&n](const Band &b) { for (const auto &o : b.objects) n += o.title ? 1 : 0; };
        for (const Band &b : l.bands) count(b);
        for (const Group &g : l.groups) { count(g.header); count(g.footer); }
        return n;
    }

    void fail(const QString &msg) { if (!r.hasError()) r.raiseError(msg); }
    QString s(const char *n) const { return r.attributes().value(QLatin1String(n)).toString(); }
    bool has(const char *n) const { return r.attributes().hasAttribute(QLatin1String(n)); }
    bool b(const char *n) const
    {
        const auto v = r.attributes().value(QLatin1String(n));
        return v == QLatin1String("true") || v == QLatin1String("1");
    }
    double d(const char *n, double def = 0)
    {
        if (!has(n)) return def;
        bool ok = false;
        const double v = r.attributes().value(QLatin1String(n)).toDouble(&ok);
        if (!ok) fail(QStringLiteral("屬性 %1 不是數字").arg(QLatin1String(n)));
        return v;
    }
    template <typename E, size_t N>
    void e(const Names<E, N> &names, const char *n, E *out)
    {
        if (!has(n)) return;
        if (!valueOf(names, r.attributes().value(QLatin1String(n)), out))
            fail(QStringLiteral("不明的 %1「%2」").arg(QLatin1String(n), s(n)));
    }
    void unknown() { fail(QStringLiteral("不應出現的元素 <%1>").arg(r.name())); }

    void layout(Layout &l)
    {
        l.name = s("name");
        while (!r.hasError() && r.readNextStartElement()) {
            const auto n = r.name();
            if (n == QLatin1String("page")) {
                page(l.page);
            } else if (n == QLatin1String("labels")) {
                labels(l.labels);
            } else if (n == QLatin1String("variable")) {
                Variable v;
                v.name = s("name");
                v.expression = s("expression");
                e(kCalcs, "calculation", &v.calculation);
                e(kResets, "reset", &v.reset);
                v.resetGroup = s("group");
                v.initial = s("initial");
                if (v.name.isEmpty()) fail(QStringLiteral("報表變數沒有名稱"));
                l.variables.append(v);
                r.skipCurrentElement();
            } else if (n == QLatin1String("band")) {
                Band bd;
                band(bd);
                if (bd.type == BandType::GroupHeader || bd.type == BandType::GroupFooter)
                    fail(QStringLiteral("群組區段不在 <group> 之內"));
                l.bands.append(bd);
            } else if (n == QLatin1String("group")) {
                group(l);
            } else {
                unknown();
            }
        }
    }

    void labels(LabelSheet &s)
    {
        s.columns = int(d("columns"));
        s.rows = int(d("rows"));
        s.size = QSizeF(d("width"), d("height"));
        s.across = d("across");
        s.down = d("down");
        if (s.columns < 1 || s.rows < 1 || s.size.width() <= 0 || s.size.height() <= 0
            || s.across < 0 || s.down < 0)
            fail(QStringLiteral("標籤需要正數的欄數、列數、寬度與高度，間距不可為負"));
        r.skipCurrentElement();
    }

    void page(PageSetup &p)
    {
        e(kPapers, "paper", &p.paper);
        e(kOrientations, "orientation", &p.orientation);
        if (p.paper == Paper::Custom) {
            p.customSize = QSizeF(d("width"), d("height"));
            if (p.customSize.width() <= 0 || p.customSize.height() <= 0)
                fail(QStringLiteral("自訂紙張需要寬度與高度"));
        }
        p.margins = QMarginsF(d("left", 10), d("top", 10), d("right", 10), d("bottom", 10));
        r.skipCurrentElement();
    }

    void group(Layout &l)
    {
        Group g;
        g.name = s("name");
        g.expression = s("expression");
        g.newPage = b("newPage");
        g.reprintHeader = b("reprintHeader");
        while (!r.hasError() && r.readNextStartElement()) {
            if (r.name() != QLatin1String("band")) { unknown(); break; }
            Band bd;
            band(bd);
            if (bd.type == BandType::GroupHeader) g.header = bd;
            else if (bd.type == BandType::GroupFooter) g.footer = bd;
            else fail(QStringLiteral("群組只能包含 groupHeader 與 groupFooter 區段"));
        }
        l.groups.append(g);
    }

    void band(Band &bd)
    {
        e(kBands, "type", &bd.type);
        bd.height = d("height");
        bd.printWhen = s("printWhen");
        while (!r.hasError() && r.readNextStartElement()) {
            ReportObject o;
            if (!valueOf(kObjects, r.name(), &o.type)) { unknown(); break; }
            object(o);
            bd.objects.append(o);
        }
    }

    void object(ReportObject &o)
    {
        o.name = s("name");
        o.rect = QRectF(d("x"), d("y"), d("width"), d("height"));
        o.title = b("title");
        o.comment = s("comment");
        o.expression = s("expression");
        o.format = s("format");
        o.printWhen = s("printWhen");
        e(kHAligns, "align", &o.align);
        e(kVAligns, "valign", &o.valign);
        o.stretch = b("stretch");
        o.wordWrap = b("wordWrap");
        o.lineWidth = d("lineWidth", o.lineWidth);
        o.radius = d("radius");
        o.filled = b("filled");
        e(kSources, "source", &o.pictureSource);
        o.file = s("file");
        e(kModes, "mode", &o.pictureMode);
        while (!r.hasError() && r.readNextStartElement()) {
            const auto n = r.name();
            if (n == QLatin1String("font")) {
                o.font.family = s("family");
                o.font.size = d("size", 10);
                o.font.bold = b("bold");
                o.font.italic = b("italic");
                o.font.underline = b("underline");
                r.skipCurrentElement();
            } else if (n == QLatin1String("border")) {
                o.borders.left = b("left");
                o.borders.top = b("top");
                o.borders.right = b("right");
                o.borders.bottom = b("bottom");
                o.borders.width = d("width", 0.2);
                r.skipCurrentElement();
            } else if (n == QLatin1String("text")) {
                o.text = r.readElementText();
            } else {
                unknown();
            }
        }
    }

    QXmlStreamReader r;
    QString source;
};

template <typename L, typename F>
auto *findTitle(L &l, F)
{
    using Obj = std::conditional_t<std::is_const_v<L>, const ReportObject, ReportObject>;
    Obj *found = nullptr;
    auto scan = [&found](auto &b) { for (auto &o : b.objects) if (o.title && !found) found = &o; };
    for (auto &b : l.bands) scan(b);
    for (auto &g : l.groups) { scan(g.header); scan(g.footer); }
    return found;
}

} // namespace

int big5Width(const QString &s)
{
    return db::big5Len(s);
}

QSizeF PageSetup::size() const
{
    QSizeF sz;
    switch (paper) {
    case Paper::A4: sz = QSizeF(210, 297); break;
    case Paper::A3: sz = QSizeF(297, 420); break;
    case Paper::B4: sz = QSizeF(257, 364); break;
    case Paper::Letter: sz = QSizeF(215.9, 279.4); break;
    case Paper::Custom: sz = customSize; break;
    }
    return orientation == Orientation::Landscape ? sz.transposed() : sz;
}

QPointF LabelSheet::origin(int position) const
{
    if (!enabled()) return {};
    const int col = position % columns, row = (position / columns) % rows;
    return {col * (size.width() + across), row * (size.height() + down)};
}

const Band *Layout::band(BandType t) const
{
    for (const Band &b : bands)
        if (b.type == t) return &b;
    return nullptr;
}

Band *Layout::band(BandType t)
{
    return const_cast<Band *>(std::as_const(*this).band(t));
}

ReportObject *Layout::titleObject() { return findTitle(*this, 0); }
const ReportObject *Layout::titleObject() const { return findTitle(*this, 0); }

QList<ReportObject *> Layout::findByExpression(const QString &expr)
{
    QList<ReportObject *> found;
    const QString want = expr.trimmed();
    auto scan = [&](Band &b) {
        for (ReportObject &o : b.objects)
            if (!o.expression.isEmpty() && o.expression.trimmed().compare(want, Qt::CaseInsensitive) == 0)
                found.append(&o);
    };
    for (Band &b : bands) scan(b);
    for (Group &g : groups) { scan(g.header); scan(g.footer); }
    return found;
}

bool Layout::usesPageTotal() const
{
    static const QString key = QStringLiteral("_pagetotal");
    bool used = false;
    auto scanText = [&](const QString &t) { used = used || t.contains(key, Qt::CaseInsensitive); };
    auto scan = [&](const Band &b) {
        scanText(b.printWhen);
        for (const ReportObject &o : b.objects) { scanText(o.expression); scanText(o.printWhen); }
    };
    for (const Band &b : bands) scan(b);
    for (const Group &g : groups) { scan(g.header); scan(g.footer); scanText(g.expression); }
    for (const Variable &v : variables) { scanText(v.expression); scanText(v.initial); }
    return used;
}

bool Layout::retitleForCopy(int number)
{
    ReportObject *t = titleObject();
    if (!t) return false;
    QString *slot = (t->type == ObjectType::Label) ? &t->text : &t->expression;
    QString old = slot->trimmed();
    const bool quoted = t->type != ObjectType::Label;
    if (quoted && old.size() >= 2 && (old.front() == u'"' || old.front() == u'\'') && old.back() == old.front())
        old = old.mid(1, old.size() - 2);
    const QString next = (old + QStringLiteral("－") + QString::number(number)).toUpper();
    const int oldBytes = big5Width(old);
    if (oldBytes > 0)
        t->rect.setWidth(t->rect.width() * big5Width(next) / oldBytes);
    *slot = quoted ? (u'"' + next + u'"') : next;
    return true;
}

QByteArray Layout::toXml() const
{
    QByteArray out;
    Writer(&out).layout(*this);
    return out;
}

bool Layout::fromXml(const QByteArray &xml, Layout *out, QString *error, const QString &source)
{
    return Reader(xml, source).read(out, error);
}

bool Layout::load(const QString &path, Layout *out, QString *error)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        if (error) *error = QStringLiteral("無法讀取報表格式 %1（%2）").arg(path, f.errorString());
        return false;
    }
    return fromXml(f.readAll(), out, error, path);
}

bool Layout::save(const QString &path, QString *error) const
{
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(toXml()) < 0 || !f.commit()) {
        if (error) *error = QStringLiteral("無法寫入報表格式 %1（%2）").arg(path, f.errorString());
        return false;
    }
    return true;
}

} // namespace report
