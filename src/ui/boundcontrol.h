#pragma once

#include "base/result.h"
#include "db/fielddef.h"
#include "db/value.h"

#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QContextMenuEvent>
#include <QDate>
#include <QString>
#include <QValidator>
#include <QWidget>

#include <functional>
#include <optional>

namespace db {
class Table;
}

// What every base control shares: the form that owns it, its field binding, the report-input
// rule, drops passed to the screen and the right-click menu.
namespace ui {

class Big5Validator;
class Mirelform;

// The base form that owns w: the nearest Mirelform among w and its parents; null when none.
Mirelform *ownerForm(const QWidget *w);
// The same form as a widget (for event delivery); null when none.
QWidget *ownerFormWidget(const QWidget *w);
// Marks the owning form changed; nothing without a form.
void markUpdated(const QWidget *w);

// The table alias of w's form session (the current table for an empty alias); null when the
// form or the table is missing.
db::Table *sessionTable(const QWidget *w, const QString &alias);
// Enter or Return without modifiers: the key that moves on as Tab does.
bool isPlainEnter(const QKeyEvent *e);
// Whether leaving a control for this reason validates it (not a window switch or a popup).
bool validatesOnLeave(Qt::FocusReason reason);

// The report input mode of w's screen: the screen's numeric property i_rpt_type; nullopt on a
// screen without that property (the rule then never applies).
std::optional<int> reportMode(const QWidget *w);
// The report-input rule: read-only (or disabled) exactly in mode 2 unless green_field.
bool reportLocked(const QWidget *w, bool greenField);
// The focus request: refused on a screen with a mode other than 1 unless green_field.
bool reportFocusAllowed(const QWidget *w, bool greenField);

// A binding "alias.field" (that table of the form's session) or "field" (the session's current
// table at the moment of use). Blank around the parts is ignored.
class FieldBinding
{
public:
    FieldBinding() = default;
    explicit FieldBinding(const QString &source) : m_source(source) {}
    const QString &source() const { return m_source; }
    void setSource(const QString &source) { m_source = source; }
    bool isEmpty() const { return m_source.trimmed().isEmpty(); }
    QString aliasPart() const;  // empty for a bare field name
    QString fieldPart() const;

    // The bound table and the field's number in it; null when the form, the table or the
    // field is missing.
    db::Table *table(const QWidget *control, int *field = nullptr) const;
    std::optional<db::FieldDef> fieldDef(const QWidget *control) const;
    // The field of the current row; nullopt when unbound, unavailable or at the end of table.
    std::optional<db::Value> read(const QWidget *control) const;
    // Writes the field of the current row; false when unbound, unavailable, at the end of
    // table or refused by the table.
    bool write(const QWidget *control, const db::Value &value) const;

private:
    QString m_source;
};

// Every base control: refresh shows the bound field and applies the report-input rule.
class BoundControl
{
public:
    virtual ~BoundControl() = default;
    virtual void refresh() = 0;

    const QString &controlSource() const { return m_binding.source(); }
    void setControlSource(const QString &source) { m_binding.setSource(source); }
    const FieldBinding &binding() const { return m_binding; }

    bool green_field = false; // stays editable in report input mode 2

protected:
    FieldBinding m_binding;
};

// Refreshes every base control below root, in creation order.
void refreshControls(QWidget *root);
// The sibling of w (a control of the same container) named name, case ignored; null when none.
QWidget *siblingNamed(const QWidget *w, const QString &name);
// Refreshes the siblings of w named in a comma-separated list, in list order.
void refreshSiblings(const QWidget *w, const QString &names);

// The right-click menu of the controls, installed by the frame; without one the toolkit's
// own menu appears. The opener gets the control and the global position.
using ContextMenuOpener = std::function<void(QWidget *control, const QPoint &globalPos)>;
void setContextMenuOpener(ContextMenuOpener opener);
// Opens the installed menu; false when none is installed.
bool openContextMenu(QWidget *control, const QPoint &globalPos);

// The messages that refuse a typed value its field cannot store.
QString wrongDateMessage();     // "請輸入正確日期"
QString wrongNumberMessage();   // "請輸入正確數值"
// A date as typed: year, month and day separated by "/", "-" or ".", or eight digits in a row.
// Blank text gives the empty date; any other text fails with wrongDateMessage().
base::Result<QDate> parseTypedDate(const QString &text);
// Whether typed text can be stored in a field of type f: blank always can; a numeric field takes
// a number whose text fits the field's width (an integer field: 32 bits), a date field a date (parseTypedDate); other
// fields take any text here. The failure is the message to show.
base::Status checkTypedValue(const db::FieldDef &f, const QString &text);
// The table's message for a write it refused, without the internal field name the message may
// begin with; a general message when the table gave none.
QString writeRefusal(const db::Table &t);

// Multi-line text as memo fields store it: every line ends in CR LF (a lone LF or CR becomes
// CR LF; CR LF stays as it is).
QString toStoredLines(const QString &shown);
// Stored multi-line text as an edit box shows it: CR LF (and a lone CR) become one line break.
QString toShownLines(const QString &stored);

// The message that refuses a character Big5 cannot hold.
QString big5RefusalMessage(const QString &character);
// Shows it through Alert for the first character of text that Big5 cannot hold.
void refuseNonBig5(const QString &text);
// Whether e is typing (a key with text, a paste, an input method's text), the entry a refusal
// is reported for.
bool isEntryEvent(const QEvent *e);
// Handles e through handle and, when e was typing, names the character the validator refused
// meanwhile; refusals of text set by code are not reported.
template <class F>
bool handleEntry(const Big5Validator *validator, const QEvent *e, F handle);

// Refuses typed text that Big5 cannot hold and, with a width, text longer than that many
// Big5 bytes. Remembers a refusal for a non-Big5 character so that the control can say why.
class Big5Validator : public QValidator
{
public:
    explicit Big5Validator(QObject *parent = nullptr) : QValidator(parent) {}
    int width() const { return m_width; } // bytes; 0 for no limit
    void setWidth(int bytes) { m_width = bytes; }
    void setUpperCase(bool on) { m_upper = on; }
    State validate(QString &input, int &pos) const override;
    // The refused text, once; empty when nothing was refused since the last call.
    QString takeRefused() const;

private:
    int m_width = 0;
    bool m_upper = false;
    mutable QString m_refused;
};

// Delivers a forwarded drag event to the form's own handler (the source stays the drag's).
void deliverToForm(QWidget *form, QEvent *e);

template <class F>
bool handleEntry(const Big5Validator *validator, const QEvent *e, F handle)
{
    if (!validator || !isEntryEvent(e))
        return handle();
    validator->takeRefused();
    const bool r = handle();
    const QString refused = validator->takeRefused();
    if (!refused.isEmpty())
        refuseNonBig5(refused);
    return r;
}

// Passes drops and their announcements to the screen that owns the control: the screen's own
// drop handler receives the same source and data at the same point (in its coordinates).
// The right button opens the right-click menu when menuAllowed() says so.
template <class W>
class ScreenControl : public W
{
public:
    using W::W;

protected:
    virtual bool menuAllowed() const { return true; }

    void dragEnterEvent(QDragEnterEvent *e) override
    {
        if (QWidget *form = ownerFormWidget(this)) {
            QDragEnterEvent fwd(this->mapTo(form, e->position().toPoint()), e->possibleActions(), e->mimeData(),
                                e->buttons(), e->modifiers());
            sendToForm(form, &fwd);
            fwd.isAccepted() ? e->acceptProposedAction() : e->ignore();
        } else {
            e->ignore();
        }
    }
    void dragMoveEvent(QDragMoveEvent *e) override { e->acceptProposedAction(); }
    void dropEvent(QDropEvent *e) override
    {
        if (QWidget *form = ownerFormWidget(this)) {
            QDropEvent fwd(QPointF(this->mapTo(form, e->position().toPoint())), e->possibleActions(), e->mimeData(),
                           e->buttons(), e->modifiers());
            fwd.setDropAction(e->proposedAction());
            sendToForm(form, &fwd);
            e->setDropAction(fwd.dropAction());
            e->accept();
        }
    }
    void contextMenuEvent(QContextMenuEvent *e) override
    {
        if (menuAllowed() && openContextMenu(this, e->globalPos()))
            e->accept();
        else if (menuAllowed())
            W::contextMenuEvent(e);
        else
            e->accept();
    }

private:
    static void sendToForm(QWidget *form, QEvent *e) { deliverToForm(form, e); }
};

} // namespace ui
