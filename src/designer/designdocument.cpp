/*
 * Holds the report layout being edited and sends edits along one path: an edit method copies
 * m_layout, changes the copy and hands it to apply(), which pushes a LayoutCommand with the full
 * states before and after. QUndoStack::push() calls redo() at once, so the edit reaches m_layout
 * through restore(), just as a later undo or redo does. Loading bypasses the stack: setLayout()
 * clears the history and replaces the layout directly. Object refs and band keys are positions, so
 * the selection and the current band are checked or reset when the layout is replaced.
 */
#include "designer/designdocument.h"

#include <QFileInfo>
#include <QUndoCommand>
#include <QUndoStack>

#include <algorithm>

namespace designer {

using report::Layout;
using report::ReportObject;

namespace {

QByteArray &clipboardBytes()
{
    static QByteArray bytes;
    return bytes;
}

bool sameSelection(const Selection &a, const Selection &b) { return a == b; }

} // namespace

// One edit: the layout and selection before and after it.
class LayoutCommand final : public QUndoCommand
{
public:
    LayoutCommand(DesignDocument *doc, const QString &text, Layout before, Layout after,
                  Selection selBefore, Selection selAfter, int mergeId)
        : QUndoCommand(text), m_doc(doc), m_before(std::move(before)), m_after(std::move(after)),
          m_selBefore(std::move(selBefore)), m_selAfter(std::move(selAfter)), m_id(mergeId)
    {}

    void undo() override { m_doc->restore(m_before, m_selBefore); }
    void redo() override { m_doc->restore(m_after, m_selAfter); }
    // The default of apply(), -1, tells QUndoStack not to try a merge; nudge() passes 1 for moves
    // and 2 for resizing.
    int id() const override { return m_id; }
    // QUndoStack calls this on the newest command it holds, after the incoming one has already run
    // redo(). Three nudges of one selection become one step: m_before stays from the first,
    // m_after comes from the third.
    bool mergeWith(const QUndoCommand *other) override
    {
        auto *o = static_cast<const LayoutCommand *>(other);
        // The newer command must start from the selection this one ended with. If something else
        // was selected between two nudges, they stay two steps.
        if (o->m_id != m_id || !sameSelection(o->m_selBefore, m_selAfter)) return false;
        m_after = o->m_after;
        m_selAfter = o->m_selAfter;
        // A nudge right and then left can end where it began. QUndoStack drops a command that a
        // merge marks obsolete, so no empty undo step stays behind.
        setObsolete(m_after == m_before);
        return true;
    }

private:
    // Not owned. The stack that holds this command is a child of the document and goes with it.
    DesignDocument *m_doc;
    Layout m_before, m_after;
    Selection m_selBefore, m_selAfter;
    int m_id;
};

DesignDocument::DesignDocument(QObject *parent) : QObject(parent), m_undo(new QUndoStack(this)) {}

DesignDocument::~DesignDocument() = default;

bool DesignDocument::open(const QString &path, QString *error)
{
    Layout l;
    if (!Layout::load(path, &l, error)) return false;
    m_path = path;
    setLayout(l);
    // setLayout() has just emptied m_saved, so the loaded layout is recorded as saved after it.
    // pathChanged comes last, when isModified() already gives its final answer.
    m_saved = m_layout;
    emit pathChanged(m_path);
    return true;
}

void DesignDocument::setLayout(const Layout &l)
{
    // The commands hold states of the old layout; an undo left over would bring the old report
    // back.
    m_undo->clear();
    m_layout = l;
    m_saved = Layout();
    m_selection.clear();
    const QList<BandKey> order = bandOrder(m_layout);
    m_band = order.isEmpty() ? BandKey() : order.first();
    emit layoutChanged();
    emit selectionChanged();
}

// Compares content, so editing back to the saved state clears the mark. Without a path the layout
// counts as modified even when untouched.
bool DesignDocument::isModified() const { return m_layout != m_saved || m_path.isEmpty(); }

bool DesignDocument::writeTo(const QString &path, QString *error)
{
    // Only bytes that read back as this very layout reach the file.
    Layout back;
    QString why;
    const QByteArray bytes = m_layout.toXml();
    // Catches two failures: bytes that do not parse, and bytes that parse into a layout different
    // from m_layout. The reason is added to the message when there is one.
    if (!Layout::fromXml(bytes, &back, &why) || back != m_layout) {
        if (error)
            *error = QStringLiteral("報表格式無法完整儲存，檔案未寫入") +
                     (why.isEmpty() ? QString() : QStringLiteral("：") + why);
        return false;
    }
    if (!m_layout.save(path, error)) return false;
    m_saved = m_layout;
    m_savedOnce = true;
    // QUndoStack does not merge into a command at the clean position, so a nudge after saving
    // starts its own step and undo can stop at the saved state.
    m_undo->setClean();
    // The layout is the same, but isModified() may now answer differently, and the window title is
    // refreshed on this signal.
    emit layoutChanged();
    return true;
}

bool DesignDocument::save(QString *error)
{
    if (m_path.isEmpty()) {
        if (error) *error = QStringLiteral("尚未指定檔名");
        return false;
    }
    return writeTo(m_path, error);
}

bool DesignDocument::saveAs(const QString &path, QString *error)
{
    // The path changes after the write has succeeded, so a failed save leaves the document tied to
    // its former file.
    if (!writeTo(path, error)) return false;
    m_path = path;
    emit pathChanged(m_path);
    return true;
}

bool DesignDocument::revert(QString *error)
{
    if (m_path.isEmpty()) {
        if (error) *error = QStringLiteral("尚未指定檔名");
        return false;
    }
    Layout l;
    if (!Layout::load(m_path, &l, error)) return false;
    // Set before apply(), whose layoutChanged would otherwise make listeners compare with the old
    // saved state.
    m_saved = l;
    if (l != m_layout) apply(l, QStringLiteral("復原"), {});
    // Covers a file equal to m_layout: no command is pushed then, yet the new m_saved can change
    // what isModified() returns.
    emit layoutChanged();
    return true;
}

void DesignDocument::setSelection(const Selection &s)
{
    // Refs that name no object and repeated refs are dropped. Other methods rely on this:
    // deleteSelection() would remove two objects for a doubled ref, and nudge() uses objectAt()
    // without a null check.
    Selection valid;
    for (const ObjectRef &r : s)
        if (objectAt(m_layout, r) && !valid.contains(r)) valid.append(r);
    if (!valid.isEmpty()) m_band = valid.first().band;
    if (valid == m_selection) return;
    m_selection = valid;
    emit selectionChanged();
}

void DesignDocument::setCurrentBand(const BandKey &k)
{
    if (!bandAt(m_layout, k) || k == m_band) return;
    m_band = k;
    emit selectionChanged();
}

void DesignDocument::restore(const Layout &l, const Selection &s)
{
    m_layout = l;
    // Undoing addBand() can take the current band away. The first in band order takes over, or an
    // empty key when there is none.
    if (!bandAt(m_layout, m_band)) {
        const QList<BandKey> order = bandOrder(m_layout);
        m_band = order.isEmpty() ? BandKey() : order.first();
    }
    // The list s belongs to the command, not to m_selection, so clearing here does not empty what
    // is read next.
    m_selection.clear();
    for (const ObjectRef &r : s)
        if (objectAt(m_layout, r) && !m_selection.contains(r)) m_selection.append(r);
    if (!m_selection.isEmpty()) m_band = m_selection.first().band;
    emit layoutChanged();
    emit selectionChanged();
}

bool DesignDocument::apply(const Layout &after, const QString &text, const Selection &selectionAfter,
                           int mergeId)
{
    if (after == m_layout && selectionAfter == m_selection) return false;
    // By the time push() returns, redo() has run and m_layout holds the result; addBand() and
    // addGroup() count on this.
    m_undo->push(new LayoutCommand(this, text, m_layout, after, m_selection, selectionAfter, mergeId));
    return true;
}

bool DesignDocument::moveSelection(QPointF delta, const ObjectRef &anchor, bool snap)
{
    if (m_selection.isEmpty()) return false;
    Layout l = m_layout;
    // One delta is worked out from a single object and used for the whole selection. An anchor
    // that names no object gives way to the first one selected.
    if (snap) delta = snappedDelta(l, objectAt(l, anchor) ? anchor : m_selection.first(), delta, m_grid);
    moveObjects(l, m_selection, delta);
    return apply(l, QStringLiteral("移動"), m_selection);
}

bool DesignDocument::nudge(int dx, int dy, bool resize)
{
    if (m_selection.isEmpty()) return false;
    const double step = m_grid.nudge();
    const QPointF delta(dx * step, dy * step);
    Layout l = m_layout;
    if (resize) {
        for (const ObjectRef &r : m_selection) {
            ReportObject *o = objectAt(l, r);
            const Handle h = o->type == report::ObjectType::Line ? Handle::LineEnd : Handle::BottomRight;
            o->rect = resizedRect(*o, h, delta, m_grid);
        }
        // Ids 2 and 1 keep resizing and moving apart, so switching from one to the other starts a
        // new undo step.
        return apply(l, QStringLiteral("調整大小"), m_selection, 2);
    }
    moveObjects(l, m_selection, snappedDelta(l, m_selection.first(), delta, m_grid));
    return apply(l, QStringLiteral("移動"), m_selection, 1);
}

bool DesignDocument::resizeObject(const ObjectRef &r, Handle h, QPointF delta)
{
    const ReportObject *o = objectAt(m_layout, r);
    return o && setObjectRect(r, resizedRect(*o, h, delta, m_grid));
}

bool DesignDocument::setObjectRect(const ObjectRef &r, const QRectF &rect)
{
    Layout l = m_layout;
    ReportObject *o = objectAt(l, r);
    if (!o) return false;
    o->rect = rect;
    return apply(l, QStringLiteral("調整大小"), m_selection);
}

ObjectRef DesignDocument::addObject(const BandKey &band, const ReportObject &o)
{
    Problem p;
    Layout l = m_layout;
    report::Band *b = bandAt(l, band);
    if (!b || !checkObject(o, &p)) return {};
    b->objects.append(o);
    // A new object does not bring a title flag along; setObject() moves the flag and clears it
    // elsewhere.
    b->objects.last().title = false;
    const ObjectRef r{band, int(b->objects.size()) - 1};
    apply(l, QStringLiteral("新增物件"), {r});
    return r;
}

bool DesignDocument::deleteSelection()
{
    if (m_selection.isEmpty()) return false;
    Layout l = m_layout;
    Selection doomed = m_selection;
    // Highest indexes first, so that earlier removals do not move later ones.
    std::sort(doomed.begin(), doomed.end(),
              [](const ObjectRef &a, const ObjectRef &b) { return a.index > b.index; });
    // With objects 1 and 3 of a band selected, 3 goes first; removing 1 first would turn 3 into 2.
    // Order between bands does not matter, as indexes count within a band.
    for (const ObjectRef &r : doomed) bandAt(l, r.band)->objects.removeAt(r.index);
    return apply(l, QStringLiteral("刪除"), {});
}

bool DesignDocument::copySelection()
{
    if (m_selection.isEmpty()) return false;
    clipboardBytes() = objectsToXml(m_layout, m_selection);
    return true;
}

bool DesignDocument::cutSelection()
{
    if (!copySelection()) return false;
    return deleteSelection();
}

QByteArray DesignDocument::clipboard() { return clipboardBytes(); }

bool DesignDocument::paste()
{
    QList<ReportObject> objs;
    if (clipboardBytes().isEmpty() || !objectsFromXml(clipboardBytes(), &objs, nullptr) || objs.isEmpty())
        return false;
    BandKey target = m_band;
    if (!bandAt(m_layout, target)) {
        const QList<BandKey> order = bandOrder(m_layout);
        if (order.isEmpty()) return false;
        target = order.first();
    }
    Layout l = m_layout;
    report::Band *b = bandAt(l, target);
    // Shift a copy that would lie exactly over what is there, as often as needed.
    const double shift = std::max(2.0, m_grid.nudge());
    // True when an object to paste has exactly the rectangle of one in the band. It reads objs by
    // reference, so each round tests the shifted positions.
    auto covers = [&] {
        return std::any_of(objs.begin(), objs.end(), [&](const ReportObject &o) {
            return std::any_of(b->objects.begin(), b->objects.end(),
                               [&](const ReportObject &e) { return e.rect == o.rect; });
        });
    };
    // The pasted objects move together and keep their arrangement. With a shift of 2, a copy from
    // (10, 10) lands at (12, 12), or at (14, 14) if an equal rectangle already lies there. After
    // 100 rounds they are pasted wherever they have got to.
    for (int i = 0; i < 100 && covers(); ++i)
        for (ReportObject &o : objs) o.rect.translate(shift, shift);
    Selection pasted;
    for (const ReportObject &o : objs) {
        b->objects.append(o);
        pasted.append(ObjectRef{target, int(b->objects.size()) - 1});
    }
    return apply(l, QStringLiteral("貼上"), pasted);
}

bool DesignDocument::alignSelection(Align a)
{
    if (m_selection.size() < 2) return false;
    Layout l = m_layout;
    alignObjects(l, m_selection, a);
    return apply(l, QStringLiteral("對齊"), m_selection);
}

bool DesignDocument::setObject(const ObjectRef &r, const ReportObject &o, Problem *problem)
{
    Layout l = m_layout;
    ReportObject *target = objectAt(l, r);
    if (!target || !checkObject(o, problem)) return false;
    // The flag is cleared on the others in the same copy, so handing over the title is one undo
    // step.
    if (o.title)
        for (const ObjectRef &other : allObjects(l))
            if (!(other == r)) objectAt(l, other)->title = false;
    *target = o;
    return apply(l, QStringLiteral("變更屬性"), m_selection);
}

bool DesignDocument::setBandHeight(const BandKey &k, double height, int mergeId)
{
    Layout l = m_layout;
    report::Band *b = bandAt(l, k);
    // Written as a negated >= so that NaN is refused too; height < 0 would let it through.
    if (!b || !(height >= 0)) return false;
    b->height = height;
    return apply(l, QStringLiteral("區段高度"), m_selection, mergeId);
}

bool DesignDocument::setBandPrintWhen(const BandKey &k, const QString &printWhen, Problem *problem)
{
    Layout l = m_layout;
    report::Band *b = bandAt(l, k);
    if (!b) return false;
    expr::Error e;
    if (!checkExpression(printWhen, &e)) {
        if (problem) *problem = Problem{QStringLiteral("列印條件"), e};
        return false;
    }
    b->printWhen = printWhen;
    return apply(l, QStringLiteral("區段列印條件"), m_selection);
}

bool DesignDocument::setGroup(int group, const QString &expression, bool newPage, bool reprintHeader,
                              Problem *problem)
{
    if (group < 0 || group >= m_layout.groups.size()) return false;
    expr::Error e;
    if (!checkExpression(expression, &e)) {
        if (problem) *problem = Problem{QStringLiteral("群組運算式"), e};
        return false;
    }
    Layout l = m_layout;
    // The name stays as it is, because variables refer to their reset group by name.
    report::Group &g = l.groups[group];
    g.expression = expression;
    g.newPage = newPage;
    g.reprintHeader = reprintHeader;
    return apply(l, QStringLiteral("群組屬性"), m_selection);
}

bool DesignDocument::addVariable(const report::Variable &v, Problem *problem)
{
    if (!checkVariable(m_layout, v, -1, problem)) return false;
    Layout l = m_layout;
    l.variables.append(v);
    return apply(l, QStringLiteral("新增變數"), m_selection);
}

bool DesignDocument::setVariable(int index, const report::Variable &v, Problem *problem)
{
    if (index < 0 || index >= m_layout.variables.size()) return false;
    if (!checkVariable(m_layout, v, index, problem)) return false;
    Layout l = m_layout;
    l.variables[index] = v;
    return apply(l, QStringLiteral("修改變數"), m_selection);
}

bool DesignDocument::removeVariable(int index)
{
    if (index < 0 || index >= m_layout.variables.size()) return false;
    Layout l = m_layout;
    l.variables.removeAt(index);
    return apply(l, QStringLiteral("刪除變數"), m_selection);
}

bool DesignDocument::setPageSetup(const report::PageSetup &p, QString *error)
{
    return setPageSetup(p, m_layout.labels, error);
}

bool DesignDocument::setPageSetup(const report::PageSetup &p, const report::LabelSheet &labels, QString *error)
{
    if (!checkPageSetup(p, error) || !checkLabelSheet(p, labels, error)) return false;
    Layout l = m_layout;
    l.page = p;
    l.labels = labels;
    return apply(l, QStringLiteral("版面設定"), m_selection);
}

bool DesignDocument::addBand(report::BandType type, double height)
{
    // Group bands live inside report::Group and come with addGroup(), so they are refused here.
    if (type == report::BandType::GroupHeader || type == report::BandType::GroupFooter || m_layout.band(type))
        return false;
    Layout l = m_layout;
    l.bands.append(report::Band{type, height, QString(), {}});
    if (!apply(l, QStringLiteral("新增區段"), {})) return false;
    // Read after apply(), when m_layout already has the band: with 4 bands before, the new one has
    // index 4. This choice is not part of the command, so restore() picks another band if undo
    // removes this one.
    setCurrentBand(BandKey::plain(int(m_layout.bands.size()) - 1));
    return true;
}

bool DesignDocument::addGroup(const QString &name, const QString &expression, Problem *problem)
{
    auto fail = [problem](const QString &what, const expr::Error &e) {
        if (problem) *problem = Problem{what, e};
        return false;
    };
    // The new name is trimmed and compared without regard to case, so " Total " clashes with an
    // existing "total".
    const QString n = name.trimmed();
    if (n.isEmpty()) return fail(QStringLiteral("群組名稱"), {QStringLiteral("不可空白"), -1});
    for (const report::Group &g : m_layout.groups)
        if (g.name.compare(n, Qt::CaseInsensitive) == 0)
            return fail(QStringLiteral("群組名稱"), {QStringLiteral("已有同名的群組"), -1});
    expr::Error e;
    if (expression.trimmed().isEmpty()) return fail(QStringLiteral("群組運算式"), {QStringLiteral("不可空白"), -1});
    if (!checkExpression(expression, &e)) return fail(QStringLiteral("群組運算式"), e);
    Layout l = m_layout;
    report::Group g;
    g.name = n;
    g.expression = expression;
    g.header.height = g.footer.height = 6;
    l.groups.append(g);
    if (!apply(l, QStringLiteral("新增群組"), {})) return false;
    setCurrentBand(BandKey::groupHeader(int(m_layout.groups.size()) - 1));
    return true;
}

bool DesignDocument::removeBand(const BandKey &k, QString *error)
{
    if (!bandAt(m_layout, k)) return false;
    Layout l = m_layout;
    if (k.isGroupBand()) {
        const QString name = l.groups[k.group].name;
        // Variables hold the group's name, not its position, so removing the group would leave
        // such a variable pointing at nothing. The message names the first one found.
        for (const report::Variable &v : l.variables)
            if (v.reset == report::ResetAt::Group && v.resetGroup == name) {
                if (error) *error = QStringLiteral("變數 %1 依此群組重設，無法刪除群組").arg(v.name);
                return false;
            }
        l.groups.removeAt(k.group);
    } else {
        l.bands.removeAt(k.band);
    }
    // Positions after the removed band move down by one, so old refs could name other objects; the
    // selection is emptied for that reason.
    return apply(l, QStringLiteral("刪除區段"), {});
}

} // namespace designer
