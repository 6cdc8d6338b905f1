#include "report/renderer.h"

#include "report/fonts.h"
#include "report/formvalues.h"

#include "expr/functions.h"
#include "expr/operators.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QImageReader>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace report {

const QString kInterruptedMessage = QStringLiteral("使用者中斷列印!");

std::optional<db::Value> Globals::get(const QString &name) const
{
    auto it = m_values.constFind(name.toLower());
    if (it == m_values.constEnd()) return std::nullopt;
    return *it;
}

void Globals::setArray(const QString &name, const QList<db::Value> &elements, int cols)
{
    m_arrays.insert(name.toLower(), expr::ArrayValues{elements, std::max(cols, 0)});
}

std::optional<db::Value> Globals::element(const QString &name, int row, int col) const
{
    auto it = m_arrays.constFind(name.toLower());
    if (it == m_arrays.constEnd()) return std::nullopt;
    return it->at(row, col);
}

QString formatValue(const db::Value &v, const QString &format)
{
    if (format.trimmed().isEmpty()) return v.toString();
    const QString s = expr::transformValue(v, format);
    // A number's picture pads it to the picture's width; the field's alignment places it.
    return v.isNumber() ? s.trimmed() : s;
}

namespace {

struct CompiledObject
{
    const ReportObject *object = nullptr;
    expr::Expression value;
    expr::Expression printWhen;
};

struct CompiledBand
{
    const Band *band = nullptr;
    expr::Expression printWhen;
    QList<CompiledObject> objects;
    bool isEmpty() const { return !band || (band->height <= 0 && band->objects.isEmpty()); }
};

struct VarState
{
    const Variable *def = nullptr;
    int group = -1;                    // group index for ResetAt::Group
    expr::Expression value, initial;
    db::Value current;
    double sum = 0;
    int count = 0;
};

struct TextLine { int start, length; double top, bottom; };   // mm, relative to the item

struct Piece
{
    Primitive prim;                    // rect relative to the band's top-left corner
    QList<TextLine> lines;             // wrapped text that may split across pages
    bool grows = false;                // a line or box that stretches with its band
    const ReportObject *object = nullptr;
};

struct BandOut
{
    double height = 0;
    QList<Piece> pieces;
};

} // namespace

class Engine
{
public:
    Engine(const Layout &l, DataSource &d, const RenderOptions &o) : layout(l), data(d), opt(o), ctx(*this) {}

    bool compile(QString *error);
    void runPass(int knownTotal);

    const Layout &layout;
    DataSource &data;
    const RenderOptions &opt;
    ReportContext ctx;
    bool counting = false;
    int pageNo = 0;
    int pageTotal = 0;

    QHash<QString, int> varIndex;      // lower-case name -> vars
    QList<VarState> vars;
    QHash<QString, db::Value> extras;  // variables created by functions
    QStringList warnings;
    Document doc;
    bool interrupted = false;

private:
    CompiledBand compileBand(const Band *b, QString *error);
    db::Value eval(const expr::Expression &e, const QString &what);
    bool printWhen(const expr::Expression &e, const QString &what);
    void resetVar(VarState &v);
    void accumulate(bool pageOnly);
    void resetVars(ResetAt at, int fromGroup = 0);
    BandOut renderBand(const CompiledBand &b);
    void renderText(const CompiledObject &co, Piece &piece, const QString &text);
    int imageFor(const ReportObject &o, const db::Value &v);
    void place(const BandOut &out, double top, double from, double to);
    double splitPoint(const BandOut &out, double from, double to) const;
    void printBand(const CompiledBand &b);
    void printLabels(bool any);
    void printBandAt(const CompiledBand &b, double top);
    void startPage();
    void endPage();
    void pageBreak();
    double limit() const;
    QList<db::Value> groupValues();

    CompiledBand title, pageHeader, columnHeader, detail, columnFooter, pageFooter, summary;
    QList<CompiledBand> groupHeaders, groupFooters;
    QList<expr::Expression> groupExprs;
    QList<bool> groupActive;
    QList<VarState> pageSnapshot;
    QHash<QString, int> imageCache;
    double y = 0, bodyTop = 0;
    double xShift = 0;                 // a label's place right of the left margin
    bool firstPage = true;
    bool inPageFrame = false;          // printing page header/footer bands: no breaks
    bool rollbackOk = false;           // nothing of the current record printed yet
};

// ---- context ------------------------------------------------------------------------

QObject *ReportContext::form() const { return m_engine.opt.frm; }
bool ReportContext::countingRun() const { return m_engine.counting; }
int ReportContext::pageNo() const { return m_engine.pageNo; }
int ReportContext::pageTotal() const { return m_engine.pageTotal; }
DataSource &ReportContext::source() const { return m_engine.data; }

std::optional<db::Value> ReportContext::field(const QString &alias, const QString &name)
{
    if (const std::optional<QString> path = formPath(alias, name)) {
        if (const auto *form = dynamic_cast<const FormValues *>(m_engine.opt.frm))
            return form->formValue(*path);
        return std::nullopt;
    }
    return m_engine.data.value(alias, name);
}

std::optional<db::Value> ReportContext::variable(const QString &name)
{
    const QString key = name.toLower();
    if (key == QLatin1String("_pageno")) return db::Value(m_engine.pageNo);
    if (key == QLatin1String("_pagetotal")) return db::Value(m_engine.pageTotal);
    if (auto it = m_engine.varIndex.constFind(key); it != m_engine.varIndex.constEnd())
        return m_engine.vars.at(*it).current;
    if (auto it = m_engine.extras.constFind(key); it != m_engine.extras.constEnd())
        return *it;
    if (m_engine.opt.globals) return m_engine.opt.globals->get(name);
    return std::nullopt;
}

bool ReportContext::setVariable(const QString &name, const db::Value &v)
{
    const QString key = name.toLower();
    if (key == QLatin1String("_pageno") || key == QLatin1String("_pagetotal")) return false;
    if (auto it = m_engine.varIndex.constFind(key); it != m_engine.varIndex.constEnd()) {
        m_engine.vars[*it].current = v;
        return true;
    }
    if (!m_engine.extras.contains(key) && m_engine.opt.globals && m_engine.opt.globals->contains(name)) {
        m_engine.opt.globals->set(name, v);
        return true;
    }
    m_engine.extras.insert(key, v);
    return true;
}

bool ReportContext::setField(const QString &alias, const QString &name, const db::Value &v)
{
    return m_engine.data.setValue(alias, name, v);
}

int ReportContext::recno(const QString &) { return m_engine.data.recno(); }
int ReportContext::reccount(const QString &) { return m_engine.data.count(); }
bool ReportContext::eof(const QString &) { return m_engine.data.eof(); }

expr::Registry &ReportContext::functions()
{
    return m_engine.opt.functions ? *m_engine.opt.functions : expr::Registry::global();
}

std::optional<db::Value> ReportContext::element(const QString &name, int row, int col)
{
    return m_engine.opt.globals ? m_engine.opt.globals->element(name, row, col) : std::nullopt;
}

void ReportContext::goRecord(const QString &, int recno)
{
    m_engine.data.go(std::clamp(recno, 1, m_engine.data.count() + 1));
}

// ---- compiling ----------------------------------------------------------------------

static bool compileInto(const QString &text, expr::Expression *out, const QString &what, QString *error)
{
    if (text.trimmed().isEmpty()) return true;
    expr::Error err;
    *out = expr::Expression::compile(text, &err);
    if (!out->isValid()) {
        *error = QStringLiteral("%1: %2 (%3, position %4)").arg(what, text, err.message).arg(err.position);
        return false;
    }
    return true;
}

CompiledBand Engine::compileBand(const Band *b, QString *error)
{
    CompiledBand cb;
    cb.band = b;
    if (!b || !error->isEmpty()) return cb;
    const QString where = layout.name + QLatin1Char(':');
    if (!compileInto(b->printWhen, &cb.printWhen, where + QStringLiteral("band"), error)) return cb;
    for (const ReportObject &o : b->objects) {
        CompiledObject co;
        co.object = &o;
        const QString what = where + (o.name.isEmpty() ? QStringLiteral("object") : o.name);
        if (o.type == ObjectType::Field || o.type == ObjectType::Picture)
            if (!compileInto(o.expression, &co.value, what, error)) return cb;
        if (!compileInto(o.printWhen, &co.printWhen, what, error)) return cb;
        cb.objects.append(co);
    }
    return cb;
}

bool Engine::compile(QString *error)
{
    title = compileBand(layout.band(BandType::Title), error);
    pageHeader = compileBand(layout.band(BandType::PageHeader), error);
    columnHeader = compileBand(layout.band(BandType::ColumnHeader), error);
    detail = compileBand(layout.band(BandType::Detail), error);
    columnFooter = compileBand(layout.band(BandType::ColumnFooter), error);
    pageFooter = compileBand(layout.band(BandType::PageFooter), error);
    summary = compileBand(layout.band(BandType::Summary), error);
    for (const Group &g : layout.groups) {
        groupHeaders.append(compileBand(&g.header, error));
        groupFooters.append(compileBand(&g.footer, error));
        expr::Expression e;
        if (error->isEmpty()) compileInto(g.expression, &e, layout.name + QStringLiteral(":group ") + g.name, error);
        groupExprs.append(e);
    }
    for (const Variable &v : layout.variables) {
        VarState s;
        s.def = &v;
        if (error->isEmpty()) compileInto(v.expression, &s.value, layout.name + QStringLiteral(":variable ") + v.name, error);
        if (error->isEmpty()) compileInto(v.initial, &s.initial, layout.name + QStringLiteral(":variable ") + v.name, error);
        if (v.reset == ResetAt::Group) {
            for (int i = 0; i < layout.groups.size(); ++i)
                if (layout.groups[i].name.compare(v.resetGroup, Qt::CaseInsensitive) == 0) s.group = i;
            if (s.group < 0 && error->isEmpty())
                *error = QStringLiteral("%1:variable %2: no group \"%3\"").arg(layout.name, v.name, v.resetGroup);
        }
        varIndex.insert(v.name.toLower(), int(vars.size()));
        vars.append(s);
    }
    return error->isEmpty();
}

// ---- evaluation ---------------------------------------------------------------------

db::Value Engine::eval(const expr::Expression &e, const QString &what)
{
    if (!e.isValid()) return db::Value();
    expr::Error err;
    db::Value v = e.evaluate(ctx, &err);
    if (err.isError()) {
        if (warnings.size() < 100)
            warnings.append(QStringLiteral("%1: %2: %3").arg(what, e.text(), err.message));
        return db::Value();
    }
    return v;
}

bool Engine::printWhen(const expr::Expression &e, const QString &what)
{
    if (!e.isValid()) return true;
    const db::Value v = eval(e, what);
    return v.isNull() ? true : v.toBool();  // a failed condition prints, as an empty one does
}

void Engine::resetVar(VarState &v)
{
    v.sum = 0;
    v.count = 0;
    v.current = v.initial.isValid() ? eval(v.initial, v.def->name) : db::Value(0);
}

void Engine::resetVars(ResetAt at, int fromGroup)
{
    for (VarState &v : vars)
        if (v.def->reset == at && (at != ResetAt::Group || v.group >= fromGroup)) resetVar(v);
}

void Engine::accumulate(bool pageOnly)
{
    for (VarState &v : vars) {
        if (pageOnly && v.def->reset != ResetAt::Page) continue;
        const Calculation c = v.def->calculation;
        if (c == Calculation::Count) {
            v.current = db::Value(++v.count);
            continue;
        }
        const db::Value x = eval(v.value, v.def->name);
        switch (c) {
        case Calculation::Value: v.current = x; break;
        case Calculation::Sum: v.sum += x.toDouble(); v.current = db::Value(v.sum); break;
        case Calculation::Average:
            v.sum += x.toDouble();
            v.current = db::Value(v.sum / ++v.count);
            break;
        case Calculation::Min:
        case Calculation::Max: {
            // Numbers, dates, datetimes and texts alike; a null value takes no part.
            if (x.isNull()) break;
            int order = 0;
            const bool comparable = v.count > 0 && expr::compareValues(x, v.current, true, &order);
            if (v.count == 0 || (comparable && (c == Calculation::Min ? order < 0 : order > 0))) v.current = x;
            ++v.count;
            break;
        }
        case Calculation::Count: break;
        }
    }
}

// ---- bands --------------------------------------------------------------------------

int Engine::imageFor(const ReportObject &o, const db::Value &v)
{
    QString key;
    QByteArray bytes;
    QString path;
    if (o.pictureSource == PictureSource::MemoField) {
        bytes = v.toBinary();
        if (bytes.isEmpty()) return -1;
        key = QStringLiteral("b:") + QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex());
    } else {
        path = (o.pictureSource == PictureSource::File ? o.file : v.toString()).trimmed();
        if (path.isEmpty()) return -1;
        if (QFileInfo(path).isRelative() && !opt.baseDir.isEmpty()) path = QDir(opt.baseDir).filePath(path);
        key = QStringLiteral("f:") + path;
    }
    if (auto it = imageCache.constFind(key); it != imageCache.constEnd()) return *it;
    QImage img;
    if (!bytes.isEmpty()) img.loadFromData(bytes);
    else if (QFileInfo::exists(path)) img.load(path);
    int index = -1;
    if (!img.isNull()) {
        index = int(doc.images.size());
        doc.images.append(img);
    }
    imageCache.insert(key, index);  // a missing picture is looked for once
    return index;
}

void Engine::renderText(const CompiledObject &co, Piece &piece, const QString &raw)
{
    const ReportObject &o = *co.object;
    QString text = raw;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    piece.prim.kind = Primitive::Kind::Text;
    piece.prim.text = text;
    piece.prim.font = o.font;
    piece.prim.align = o.align;
    piece.prim.valign = o.valign;
    piece.prim.wordWrap = o.wordWrap;
    if (!o.stretch || text.isEmpty()) return;
    // Lay the text out as the painter will, to learn its height and its line breaks.
    QTextLayout tl(QString(text).replace(u'\n', QChar::LineSeparator), makeFont(o.font));
    QTextOption option;
    option.setWrapMode(o.wordWrap ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::ManualWrap);
    tl.setTextOption(option);
    tl.beginLayout();
    double h = 0;
    const double width = o.rect.width() * kUnitsPerMm;
    for (QTextLine line = tl.createLine(); line.isValid(); line = tl.createLine()) {
        line.setLineWidth(width);
        line.setPosition(QPointF(0, h));
        piece.lines.append({line.textStart(), line.textLength(), h / kUnitsPerMm, (h + line.height()) / kUnitsPerMm});
        h += line.height();
    }
    tl.endLayout();
    piece.prim.rect.setHeight(std::max(o.rect.height(), h / kUnitsPerMm));
}

BandOut Engine::renderBand(const CompiledBand &b)
{
    BandOut out;
    const Band &band = *b.band;
    out.height = band.height;
    if (!printWhen(b.printWhen, layout.name)) { out.height = 0; return out; }
    struct Growth { double bottom, grow; };
    QList<Growth> growths;
    for (const CompiledObject &co : b.objects) {
        const ReportObject &o = *co.object;
        const QString what = o.name.isEmpty() ? layout.name : o.name;
        if (!printWhen(co.printWhen, what)) continue;
        Piece piece;
        piece.object = &o;
        piece.prim.rect = o.rect;
        piece.prim.lineWidth = o.lineWidth;
        piece.grows = o.stretch && (o.type == ObjectType::Line || o.type == ObjectType::Rectangle);
        switch (o.type) {
        case ObjectType::Label: renderText(co, piece, o.text); break;
        case ObjectType::Field: renderText(co, piece, formatValue(eval(co.value, what), o.format)); break;
        case ObjectType::Line: piece.prim.kind = Primitive::Kind::Line; break;
        case ObjectType::Rectangle:
            piece.prim.kind = Primitive::Kind::Rectangle;
            piece.prim.radius = o.radius;
            piece.prim.filled = o.filled;
            break;
        case ObjectType::Picture: {
            const db::Value v = o.pictureSource == PictureSource::File ? db::Value() : eval(co.value, what);
            if (counting) continue;
            piece.prim.kind = Primitive::Kind::Image;
            piece.prim.mode = o.pictureMode;
            piece.prim.image = imageFor(o, v);
            if (piece.prim.image < 0) continue;
            break;
        }
        }
        if (piece.prim.kind == Primitive::Kind::Text && piece.prim.rect.height() > o.rect.height())
            growths.append({o.rect.bottom(), piece.prim.rect.height() - o.rect.height()});
        out.pieces.append(piece);
    }
    // Objects below a grown text move down by its growth; stretching lines and boxes
    // grow with the band.
    double bandGrow = 0;
    for (const Growth &g : growths) bandGrow = std::max(bandGrow, g.grow);
    if (bandGrow > 0) {
        for (Piece &p : out.pieces) {
            double shift = 0;
            for (const Growth &g : growths)
                if (p.prim.rect.top() >= g.bottom - 1e-6) shift = std::max(shift, g.grow);
            p.prim.rect.translate(0, shift);
            if (p.grows) p.prim.rect.setHeight(p.prim.rect.height() + bandGrow - shift);
        }
        out.height += bandGrow;
    }
    // Borders of texts, drawn around the final box.
    for (qsizetype i = 0, n = out.pieces.size(); i < n; ++i) {
        const Borders &bd = out.pieces[i].object->borders;
        if (out.pieces[i].prim.kind != Primitive::Kind::Text || !bd.any()) continue;
        const QRectF r = out.pieces[i].prim.rect;
        auto edge = [&out, &bd](QPointF a, QPointF b) {
            Piece p;
            p.prim.kind = Primitive::Kind::Line;
            p.prim.rect = QRectF(a, b);
            p.prim.lineWidth = bd.width;
            p.object = nullptr;
            out.pieces.append(p);
        };
        if (bd.top) edge(r.topLeft(), r.topRight());
        if (bd.bottom) edge(r.bottomLeft(), r.bottomRight());
        if (bd.left) edge(r.topLeft(), r.bottomLeft());
        if (bd.right) edge(r.topRight(), r.bottomRight());
    }
    return out;
}

// ---- pages --------------------------------------------------------------------------

static constexpr double kEps = 1e-6;

double Engine::limit() const
{
    double l = layout.page.size().height() - layout.page.margins.bottom();
    if (pageFooter.band) l -= pageFooter.band->height;
    if (columnFooter.band) l -= columnFooter.band->height;
    return l;
}

void Engine::place(const BandOut &out, double top, double from, double to)
{
    rollbackOk = false;
    if (counting || doc.pages.isEmpty()) return;
    Page &page = doc.pages.last();
    const double dx = layout.page.margins.left() + xShift, dy = top - from;
    const bool lastPart = to >= out.height - kEps;
    for (const Piece &p : out.pieces) {
        const double t = p.prim.rect.top();
        if (p.lines.isEmpty()) {
            const bool here = (t >= from - kEps || from == 0) && (t < to - kEps || lastPart);
            if (!here) continue;
            Primitive q = p.prim;
            q.rect.translate(dx, dy);
            page.items.append(q);
            continue;
        }
        int first = -1, last = -1;
        for (int i = 0; i < p.lines.size(); ++i) {
            const TextLine &ln = p.lines[i];
            if (t + ln.top >= from - kEps && (t + ln.bottom <= to + kEps || lastPart)) {
                if (first < 0) first = i;
                last = i;
            }
        }
        if (first < 0) continue;
        Primitive q = p.prim;
        if (first > 0 || last < p.lines.size() - 1) {
            const TextLine &a = p.lines[first], &b = p.lines[last];
            q.text = p.prim.text.mid(a.start, b.start + b.length - a.start);
            while (q.text.endsWith(u'\n')) q.text.chop(1);
            q.rect = QRectF(q.rect.left(), t + a.top, q.rect.width(), b.bottom - a.top);
            q.valign = VAlign::Top;
        }
        q.rect.translate(dx, dy);
        page.items.append(q);
    }
}

double Engine::splitPoint(const BandOut &out, double from, double to) const
{
    // The lowest cut at or above `to` that runs between text lines.
    double cut = to;
    for (bool moved = true; moved;) {
        moved = false;
        for (const Piece &p : out.pieces)
            for (const TextLine &ln : p.lines) {
                const double a = p.prim.rect.top() + ln.top, b = p.prim.rect.top() + ln.bottom;
                if (a < cut - kEps && b > cut + kEps && a > from + kEps) { cut = a; moved = true; }
            }
    }
    return cut > from + kEps ? cut : to;
}

void Engine::printBandAt(const CompiledBand &b, double top)
{
    if (!b.band) return;
    const BandOut out = renderBand(b);
    place(out, top, 0, out.height);
}

void Engine::printBand(const CompiledBand &b)
{
    if (!b.band || interrupted) return;
    BandOut out = renderBand(b);
    if (out.height <= 0 && out.pieces.isEmpty()) return;
    if (inPageFrame) {
        place(out, y, 0, out.height);
        y += out.height;
        return;
    }
    if (y + out.height > limit() + kEps && y > bodyTop + kEps) {
        pageBreak();
        if (interrupted) return;
        out = renderBand(b);
    }
    // A band taller than the room left is cut between text lines and continues on the
    // following pages.
    double from = 0;
    while (!interrupted) {
        const double room = limit() - y;
        if (out.height - from <= room + kEps || room <= kEps) {
            place(out, y, from, out.height);
            y += out.height - from;
            return;
        }
        const double cut = splitPoint(out, from, from + room);
        place(out, y, from, cut);
        y += cut - from;
        from = cut;
        pageBreak();
    }
}

void Engine::printLabels(bool any)
{
    const LabelSheet &sheet = layout.labels;
    int position = 0;
    for (bool more = any; more && !interrupted; more = data.next() && !data.eof()) {
        if (position == sheet.perSheet()) {
            endPage();
            if (interrupted) break;
            startPage();
            position = 0;
        }
        accumulate(false);
        if (detail.band) {
            const BandOut out = renderBand(detail);
            const QPointF at = sheet.origin(position);
            xShift = at.x();
            place(out, bodyTop + at.y(), 0, out.height);
            xShift = 0;
        }
        ++position;
    }
}

void Engine::pageBreak()
{
    const bool rollback = rollbackOk;
    if (rollback) {
        // The record that did not fit counts on the next page, not on this one.
        for (int i = 0; i < vars.size(); ++i)
            if (vars[i].def->reset == ResetAt::Page) vars[i] = pageSnapshot[i];
    }
    endPage();
    if (interrupted) return;
    startPage();
    if (rollback) {
        accumulate(true);
        rollbackOk = true;
    }
}

void Engine::startPage()
{
    ++pageNo;
    doc.pages.append(Page{});
    y = layout.page.margins.top();
    resetVars(ResetAt::Page);
    inPageFrame = true;
    if (firstPage) printBand(title);
    firstPage = false;
    printBand(pageHeader);
    printBand(columnHeader);
    for (int i = 0; i < groupHeaders.size(); ++i)
        if (groupActive[i] && layout.groups[i].reprintHeader) printBand(groupHeaders[i]);
    inPageFrame = false;
    bodyTop = y;
}

void Engine::endPage()
{
    const double footerTop = layout.page.size().height() - layout.page.margins.bottom()
                             - (pageFooter.band ? pageFooter.band->height : 0);
    const bool keep = rollbackOk;
    if (columnFooter.band) printBandAt(columnFooter, footerTop - columnFooter.band->height);
    printBandAt(pageFooter, footerTop);
    rollbackOk = keep;
    if (!counting && opt.pageReady) opt.pageReady(doc, int(doc.pages.size()) - 1);
    if (opt.cancel && opt.cancel()) interrupted = true;
}

QList<db::Value> Engine::groupValues()
{
    QList<db::Value> v;
    v.reserve(groupExprs.size());
    for (int i = 0; i < groupExprs.size(); ++i)
        v.append(eval(groupExprs[i], QStringLiteral("group ") + layout.groups[i].name));
    return v;
}

void Engine::runPass(int knownTotal)
{
    pageNo = 0;
    pageTotal = knownTotal;
    doc = Document{};
    doc.pageSize = layout.page.size();
    imageCache.clear();
    extras.clear();
    warnings.clear();
    interrupted = false;
    firstPage = true;
    rollbackOk = false;
    groupActive = QList<bool>(layout.groups.size(), false);
    const int n = int(layout.groups.size());

    const bool any = data.first() && !data.eof();
    for (VarState &v : vars) resetVar(v);
    startPage();
    if (layout.labels.enabled()) {
        if (!interrupted) printLabels(any);
        if (!interrupted) endPage();
        return;
    }
    if (any && !interrupted) {
        QList<db::Value> cur = groupValues();
        int level = 0;
        for (;;) {
            for (int i = level; i < n; ++i)
                if (layout.groups[i].newPage && y > bodyTop + kEps) { pageBreak(); break; }
            if (interrupted) break;
            pageSnapshot = vars;
            accumulate(false);
            rollbackOk = true;
            for (int i = level; i < n; ++i) {
                printBand(groupHeaders[i]);
                groupActive[i] = true;
            }
            printBand(detail);
            rollbackOk = false;
            if (interrupted) break;
            const int here = data.recno();
            const bool more = data.next() && !data.eof();
            QList<db::Value> next;
            if (more) {
                next = groupValues();
                level = n;
                for (int i = 0; i < n; ++i)
                    if (next[i] != cur[i]) { level = i; break; }
            } else {
                level = 0;
            }
            if (level < n || !more) {
                // Footers read the last row of their group.
                const int there = data.recno();
                data.go(here);
                for (int i = n - 1; i >= level; --i) {
                    printBand(groupFooters[i]);
                    groupActive[i] = false;
                }
                resetVars(ResetAt::Group, level);
                if (more) data.go(there);
            }
            if (!more || interrupted) break;
            cur = next;
        }
    }
    if (!interrupted) printBand(summary);
    if (!interrupted) endPage();
}

RenderResult render(const Layout &layout, DataSource &data, const RenderOptions &options)
{
    RenderResult r;
    Engine e(layout, data, options);
    QString error;
    if (!e.compile(&error)) {
        r.status = RenderResult::Status::Failed;
        r.message = error;
        return r;
    }
    int total = 0;
    if (layout.usesPageTotal()) {
        e.counting = true;
        e.runPass(0);
        total = e.pageNo;
    }
    if (!e.interrupted) {
        e.counting = options.countingRun;
        e.runPass(total);
    }
    if (e.interrupted) {
        r.status = RenderResult::Status::Interrupted;
        r.message = kInterruptedMessage;
    }
    r.warnings = e.warnings;
    r.pageCount = e.pageNo;
    r.document = std::move(e.doc);
    for (const VarState &v : e.vars) r.variables.insert(v.def->name, v.current);
    for (auto it = e.extras.cbegin(); it != e.extras.cend(); ++it)
        if (!r.variables.contains(it.key())) r.variables.insert(it.key(), it.value());
    return r;
}

} // namespace report
