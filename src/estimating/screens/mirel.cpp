/*
 * Implements the controls the estimating screens share and ties an amount box to the lock of its
 * estimate row. A box finds its form, the form's session gives the Estimate, and the box's colour
 * and lock switch work on the row named by id or on WorkBom's current row. Focus drives editing:
 * gaining it records oldvalue, leaving it compares the content and runs the change steps.
 * Unlocking an amount makes the box ask the form for the mode that applies above the row and hand
 * it down to the row.
 */
#include "estimating/screens/mirel.h"

#include "common/messages.h"
#include "db/session.h"
#include "db/storedtext.h"
#include "db/table.h"
#include "estimating/apportion.h"
#include "estimating/estimate.h"
#include "frame/globals.h"
#include "ui/mireltoolbar.h"

#include <QFocusEvent>
#include <QHeaderView>

// Stands outside the namespace because Q_INIT_RESOURCE cannot be used inside one.
static void initEstimatingResources() { Q_INIT_RESOURCE(estimating_screens_images); }

namespace estimating {

namespace {

QString bomAlias() { return QStringLiteral("WorkBom"); }

Mirelform *estimatingForm(const QWidget *w)
{
    return qobject_cast<Mirelform *>(ui::ownerForm(w));
}

// The estimate of a form's session; fails when the form or its cursors are missing.
base::Result<Estimate> formEstimate(Mirelform *form)
{
    if (!form)
        return base::fail(QStringLiteral("此畫面沒有報價資料。"));
    return Estimate::open(form->session());
}

} // namespace

QIcon quotationIcon()
{
    // The static initialiser registers the images once, before the first icon is built from them.
    static const bool loaded = (initEstimatingResources(), true);
    Q_UNUSED(loaded);
    return QIcon(QStringLiteral(":/estimating/quotation.svg"));
}

QFont estimatingListFont(QFont base)
{
    base.setPointSizeF(frame::properties().OleFontSize);
    return base;
}

// --- Mirelform ----------------------------------------------------------------------------

Mirelform::Mirelform(const QString &name, QWidget *parent) : ui::Mirelform(name, parent)
{
    ini_file = QStringLiteral("qx_se.ini");
    setAutoCenter(false);
    setKeyPreview(true);
    setWindowIcon(quotationIcon());
    Policy p;
    p.pageKeys = false;
    p.visibleWidth = false;
    p.backupAlways = false;
    p.tagAlways = false;
    setPolicy(p);
}

void Mirelform::measureFactors()
{
    const QPointF f = ui::twipsPerPixel(this, QPointF(ntreefactorx, ntreefactory));
    ntreefactorx = f.x();
    ntreefactory = f.y();
}

void Mirelform::showEvent(QShowEvent *event)
{
    // Measured at each show, since the form may by then stand on a screen of another resolution.
    measureFactors();
    if (windowIcon().isNull())
        setWindowIcon(quotationIcon());
    ui::Mirelform::showEvent(event);
}

// Climbs from row id until a row answers. For an unlocked row whose parent is locked with mode 2
// the result is 2; with no locked row on the way the header's mode is the result. A mode that does
// not convert to an int counts as 0.
base::Result<int> Mirelform::getdistype(const QString &id)
{
    base::Result<Estimate> opened = formEstimate(this);
    if (!opened.ok())
        return opened.failure();
    const Estimate &e = opened.value();
    QString at = id;
    // Up through the parents to the nearest locked row; the header ends the walk.
    for (int guard = 0; guard < 10000; ++guard) {
        // Record number 0 stands for the header, and an id that is not found is treated the same
        // way.
        const int r = at.trimmed() == e.rootId() ? 0 : e.recnoOf(at);
        if (r == 0)
            return int(e.head(BaseNum::DisType).truncated().toInt().value_or(0));
        if (IsLockAmount(e.lock(r)))
            return int(e.num(r, BomNum::DisType).truncated().toInt().value_or(0));
        at = e.parentId(r);
    }
    return base::fail(QStringLiteral("報價項目的上層關係有誤。"));
}

base::Status Mirelform::setdistype(const QString &id, int mode)
{
    base::Result<Estimate> opened = formEstimate(this);
    if (!opened.ok())
        return opened.failure();
    Estimate &e = opened.value();
    SetDisType(e, id, mode);
    return e.status();
}

// --- Mireltextbox -------------------------------------------------------------------------

Mireltextbox::Mireltextbox(QWidget *parent) : BoundLineEdit(parent)
{
}

// If either side is text both are compared as text without trailing blanks, so "AB" and "AB  " are
// equal; otherwise the values are compared directly.
bool Mireltextbox::changed() const
{
    const db::Value v = value();
    if (v.isText() || oldvalue.isText())
        return db::rightTrimmed(v.toString()) != db::rightTrimmed(oldvalue.toString());
    return v != oldvalue;
}

bool Mireltextbox::validate()
{
    if (!changed())
        return true;
    if (kind() == Kind::Text && text().contains(QLatin1Char('\f'))) {
        // setText moves the cursor to the end, so its place is put back, limited to the shortened
        // text: position 3 in a text cut to 2 characters becomes 2.
        const int at = cursorPosition();
        setText(QString(text()).remove(QLatin1Char('\f')));
        setCursorPosition(std::min(at, int(text().size())));
    }
    // The field is written before the handler runs, so the handler finds the new value there.
    // oldvalue is taken again only afterwards: the handler can still compare with the former
    // value, and what it changes in this box does not count as a new edit.
    writeField();
    if (onUservalid)
        onUservalid();
    oldvalue = value();
    ui::markUpdated(this);
    return true;
}

std::optional<int> Mireltextbox::rowLock() const
{
    Mirelform *form = estimatingForm(this);
    if (!form || !form->session().table(bomAlias()))
        return std::nullopt;
    db::Table &bom = *form->session().table(bomAlias());
    if (id.isEmpty()) {
        if (bom.eof() || bom.recno() == 0)
            return std::nullopt;
        return int(bom.value(QStringLiteral("lock")).toDouble());
    }
    // The row is found with the display filter lifted, the current row kept.
    base::Result<Estimate> opened = Estimate::open(form->session());
    if (!opened.ok())
        return std::nullopt;
    const int r = opened.value().recnoOf(id);
    if (r == 0)
        return std::nullopt;
    return opened.value().lock(r);
}

void Mireltextbox::paintLock()
{
    if (lockfield <= 0)
        return;
    const std::optional<int> lock = rowLock();
    QPalette p = palette();
    // With lockfield 3 a lock of 8 gives 8 >> 3 = 1, the locked colour. Without a row the box
    // returns to the default palette.
    if (lock)
        p.setColor(QPalette::Base, (*lock >> lockfield) & 1 ? lockedColour() : unlockedColour());
    else
        p = QPalette();
    setPalette(p);
}

void Mireltextbox::refresh()
{
    BoundLineEdit::refresh();
    paintLock();
}

base::Status Mireltextbox::setLock(std::optional<bool> setbit)
{
    if (lockfield <= 0)
        return base::ok();
    Mirelform *form = estimatingForm(this);
    // A null form fails here, so form can be used without a check from here on.
    base::Result<Estimate> opened = formEstimate(form);
    if (!opened.ok())
        return opened.failure();
    form->setUpdated(true);
    db::SelectGuard keepArea(form->session());
    Estimate &e = opened.value();
    db::RecordGuard keepRow(e.bom());
    const int target = id.isEmpty() ? (e.bom().eof() ? 0 : e.bom().recno()) : e.recnoOf(id);
    if (target == 0)
        return base::fail(QStringLiteral("找不到此項目。"));
    // With lockfield 2 the bit is 4: toggling a lock of 5 gives 1, and toggling 1 gives 5. The
    // other bits stay as they are.
    const int bit = 1 << lockfield;
    const int before = e.lock(target);
    const bool on = setbit ? *setbit : !(before & bit);
    const int after = on ? (before | bit) : (before & ~bit);
    {
        // The inner block ends the guard's life before the status is checked and before the form
        // opens its own Estimate below.
        FlushGuard flush(e);
        e.setLock(target, after);
    }
    if (!e.ok())
        return e.status();
    if (!IsLockAmount(after)) {
        const QString targetId = e.id(target);
        // The search starts at the parent, as the row itself no longer holds a locked amount. Both
        // calls are virtual, so a screen with its own cursors answers for them.
        base::Result<int> mode = form->getdistype(e.parentId(target));
        if (!mode.ok())
            return mode.failure();
        if (base::Status s = form->setdistype(targetId, mode.value()); !s.ok())
            return s;
    }
    // Restored before painting, because a box with an empty id takes its colour from the current
    // row.
    keepRow.restore();
    paintLock();
    return base::ok();
}

void Mireltextbox::fieldlock()
{
    if (base::Status s = setLock(std::nullopt); !s.ok())
        common::Alert(s.error());
}

void Mireltextbox::focusInEvent(QFocusEvent *e)
{
    BoundLineEdit::focusInEvent(e);
    // When the focus is merely being put back, oldvalue must survive; taking it again would make
    // the refused value look unchanged.
    if (refocusing())
        return;
    selectAll();
    oldvalue = value();
    if (lockfield > 0)
        if (ui::Mireltoolbar *tb = ui::mainToolbar())
            tb->setLockfield(this);
    paintLock();
    if (onUsergotfocus)
        onUsergotfocus();
}

void Mireltextbox::focusOutEvent(QFocusEvent *e)
{
    BoundLineEdit::focusOutEvent(e);
    // Cleared only while this box is still the registered one, so another box's registration is
    // not wiped.
    if (lockfield > 0)
        if (ui::Mireltoolbar *tb = ui::mainToolbar(); tb && tb->lockfield() == this)
            tb->setLockfield(nullptr);
    if (!ui::validatesOnLeave(e->reason()) || refocusing())
        return;
    // A refused value keeps the focus here and leaves the field and oldvalue untouched by the
    // change steps.
    if (refusedUnstorable() || (changed() && refusesChange()))
        keepFocus();
    else
        validate();
}

// --- Mirelcombobox ------------------------------------------------------------------------

Mirelcombobox::Mirelcombobox(QWidget *parent) : ui::ScreenControl<QComboBox>(parent)
{
    setAcceptDrops(true);
}

bool Mirelcombobox::validate()
{
    QString now = currentText();
    if (now == oldvalue)
        return false;
    // A text that differs from oldvalue only by these characters still counts as a change.
    const QString clean = QString(now).remove(QLatin1Char('\f')).remove(QLatin1Char('\r')).remove(QLatin1Char('\n'));
    if (clean != now) {
        if (isEditable())
            setEditText(clean);
        now = clean;
    }
    if (onUservalid)
        onUservalid();
    ui::markUpdated(this);
    // Set after the handler, which can therefore still read the former text.
    oldvalue = now;
    return true;
}

void Mirelcombobox::focusInEvent(QFocusEvent *e)
{
    ui::ScreenControl<QComboBox>::focusInEvent(e);
    oldvalue = currentText();
    if (onUsergotfocus)
        onUsergotfocus();
}

void Mirelcombobox::focusOutEvent(QFocusEvent *e)
{
    ui::ScreenControl<QComboBox>::focusOutEvent(e);
    if (ui::validatesOnLeave(e->reason()))
        validate();
}

// --- itemtree -----------------------------------------------------------------------------

QTreeWidgetItem *itemtree::node(const QString &id) const
{
    // The iterator takes only a non-const tree; the nodes are merely read. The search visits nodes
    // in tree order and stops at the first match, so its cost grows with the tree.
    QTreeWidgetItemIterator it(const_cast<itemtree *>(this));
    for (; *it; ++it)
        if ((*it)->data(0, Qt::UserRole).toString() == id)
            return *it;
    return nullptr;
}

// For a node two levels under base_id the loop passes two parents and returns 2. An unknown id
// skips the loop, and a climb past the top without meeting base_id also gives -1.
int itemtree::idlevel(const QString &id) const
{
    const QTreeWidgetItem *n = node(id);
    int steps = 0;
    for (; n; n = n->parent(), ++steps)
        if (n->data(0, Qt::UserRole).toString() == base_id)
            return steps;
    return -1;
}

// --- Mirelgrid ----------------------------------------------------------------------------

Mirelgrid::Mirelgrid(QWidget *parent) : ui::Mirelgrid(parent)
{
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(19);
    verticalHeader()->setMinimumSectionSize(1);
}

void Mirelgrid::setcolumnheader(int column, const QString &caption, bool hide, std::optional<int> width)
{
    if (column < 0 || column >= columnCountDesigned())
        return;
    // A hidden column keeps its former caption. The width below is applied to hidden columns too,
    // and a negative one becomes 0.
    if (caption.isEmpty() || hide) {
        setColumnHidden(column, true);
    } else {
        setColumnCaption(column, caption);
        setColumnHidden(column, false);
    }
    if (width)
        setColumnWidth(column, std::max(0, *width));
}

// --- small controls -----------------------------------------------------------------------

dpricelist::dpricelist(QWidget *parent) : ui::ScreenControl<QTreeWidget>(parent)
{
    // The columns must exist before they are sized or hidden. The integer division below makes the
    // first one 53 pixels wide.
    setColumnCount(7);
    setRootIsDecorated(false);
    setHeaderHidden(true);
    // 800 twips at the usual 15 twips a pixel.
    setColumnWidth(0, 800 / 15);
    for (int c = 1; c < 7; ++c)
        setColumnHidden(c, true);
}

editbtn::editbtn(QWidget *parent) : ui::ScreenControl<QPushButton>(parent)
{
    setText(QStringLiteral("..."));
    setAcceptDrops(true);
}

editlabel::editlabel(QWidget *parent) : ui::ScreenControl<QLabel>(parent)
{
    setText(QStringLiteral("專案名稱"));
    setAcceptDrops(true);
}

} // namespace estimating
