#include "ui/mireltextbox.h"

#include "common/messages.h"
#include "db/storedtext.h"
#include "db/table.h"
#include "ui/mirelform.h"

#include <QFocusEvent>
#include <QGuiApplication>
#include <QInputMethod>
#include <QKeyEvent>
#include <QRegularExpressionValidator>

namespace ui {

namespace {

constexpr int unsetMaxLength = 32767; // QLineEdit's own default: no maximum set

BoundLineEdit::Kind kindOfField(char type)
{
    if (db::isNumeric(type))
        return BoundLineEdit::Kind::Number;
    switch (type) {
    case 'D': case 'T': return BoundLineEdit::Kind::Date;
    case 'L': return BoundLineEdit::Kind::Logical;
    default: return BoundLineEdit::Kind::Text;
    }
}

// Whether two values of a box are the same; texts compare without trailing blanks, and an
// empty (null) value equals an empty text.
bool sameValue(const db::Value &a, const db::Value &b)
{
    if (a.isNumber() && b.isNumber())
        return a.toDouble() == b.toDouble();
    if (a.isDate() && b.isDate())
        return a.toDate() == b.toDate();
    if (a.isText() || b.isText() || a.isNull() || b.isNull())
        return db::rightTrimmed(a.toString()) == db::rightTrimmed(b.toString());
    return a == b;
}

} // namespace

BoundLineEdit::BoundLineEdit(QWidget *parent)
    : ScreenControl<QLineEdit>(parent)
{
    // Made here, not in the initialiser list: adding a child sends an event to event().
    auto *big5 = new Big5Validator(this);
    m_big5 = big5;
    m_number = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("^ *-?[0-9]*\\.?[0-9]* *$")), this);
    setAcceptDrops(true);
    applyKind();
}

db::Value BoundLineEdit::value() const
{
    const QString t = text().trimmed();
    switch (m_kind) {
    case Kind::Number: return db::Value(t.toDouble());
    case Kind::Date: return db::Value(parseTypedDate(t).valueOr(QDate()));
    case Kind::Logical: return db::Value(t.startsWith(QLatin1String(".T"), Qt::CaseInsensitive)
                                         || t.startsWith(QLatin1Char('T'), Qt::CaseInsensitive)
                                         || t.startsWith(QLatin1Char('Y'), Qt::CaseInsensitive));
    case Kind::Text: break;
    }
    return db::Value(text());
}

void BoundLineEdit::setValue(const db::Value &v, int decimals)
{
    if (v.isNumber()) {
        m_kind = Kind::Number;
        if (decimals >= 0)
            m_decimals = decimals;
        setText(m_decimals >= 0 ? QString::number(v.toDouble(), 'f', m_decimals) : v.toString());
    } else if (v.isDate() || v.isDateTime()) {
        m_kind = Kind::Date;
        const QDate d = v.toDate();
        setText(d.isValid() ? d.toString(QStringLiteral("yyyy/MM/dd")) : QString());
    } else if (v.isLogical()) {
        m_kind = Kind::Logical;
        setText(v.toString());
    } else {
        if (v.isText())
            m_kind = Kind::Text;
        setText(v.isNull() ? QString() : db::rightTrimmed(v.toString()));
    }
    applyKind();
}

void BoundLineEdit::applyKind()
{
    setValidator(m_kind == Kind::Number ? static_cast<QValidator *>(m_number)
                 : m_kind == Kind::Text ? static_cast<QValidator *>(m_big5)
                                        : nullptr);
    setAlignment(m_kind == Kind::Number ? Qt::AlignRight | Qt::AlignVCenter : Qt::AlignLeft | Qt::AlignVCenter);
}

void BoundLineEdit::refresh()
{
    const std::optional<db::FieldDef> f = m_binding.fieldDef(this);
    if (!f)
        return;
    m_kind = kindOfField(f->type);
    m_big5->setWidth(f->type == 'C' ? f->width : 0);
    const std::optional<db::Value> v = m_binding.read(this);
    if (m_kind == Kind::Number)
        setValue(v ? *v : db::Value(0), f->decimals);
    else if (v)
        setValue(*v);
    else {
        setText(QString());
        applyKind();
    }
}

void BoundLineEdit::writeField()
{
    if (m_kind == Kind::Date)
        setValue(value());   // a date typed short shows as stored
    int i = -1;
    db::Table *t = m_binding.table(this, &i);
    if (!t || t->eof())
        return;
    const db::Value v = value();
    if (sameValue(t->value(i), v))
        return;
    if (!t->setValue(i, v))
        common::Alert(writeRefusal(*t));
}

bool BoundLineEdit::refusedUnstorable()
{
    std::optional<db::FieldDef> f = m_binding.fieldDef(this);
    if (!f && m_kind == Kind::Date)
        f = db::FieldDef{QString(), 'D', 8};
    if (!f)
        return false;
    const base::Status fits = checkTypedValue(*f, text());
    if (fits.ok())
        return false;
    common::Alert(fits.error());
    BoundLineEdit::refresh();
    return true;
}

void BoundLineEdit::keepFocus()
{
    m_refocusing = true;
    setFocus(Qt::OtherFocusReason);
    m_refocusing = false;
}

void BoundLineEdit::focusInEvent(QFocusEvent *e)
{
    ScreenControl<QLineEdit>::focusInEvent(e);
}

void BoundLineEdit::keyPressEvent(QKeyEvent *e)
{
    if (isPlainEnter(e)) {
        focusNextChild();
        e->accept();
        return;
    }
    ScreenControl<QLineEdit>::keyPressEvent(e);
}

bool BoundLineEdit::event(QEvent *e)
{
    const bool handled = handleEntry(m_big5, e, [&] { return ScreenControl<QLineEdit>::event(e); });
    if (e->type() == QEvent::FocusOut && !hasFocus())
        setCursorPosition(0);   // the start of a text wider than the box, not its end
    return handled;
}

// --- Mireltextbox -------------------------------------------------------------------------

Mireltextbox::Mireltextbox(QWidget *parent) : BoundLineEdit(parent), m_policy(focusPolicy())
{
}

void Mireltextbox::refresh()
{
    BoundLineEdit::refresh();
    setReadOnly(reportLocked(this, green_field));
    applyFocusRule();
}

void Mireltextbox::applyFocusRule()
{
    setFocusPolicy(reportFocusAllowed(this, green_field) ? m_policy : Qt::NoFocus);
}

bool Mireltextbox::validate()
{
    const db::Value v = value();
    if (sameValue(v, oldvalue))
        return true;
    writeField();
    const bool accepted = uservalid();
    relationvaluerefresh();
    oldvalue = v;
    markUpdated(this);
    return accepted;
}

void Mireltextbox::focusInEvent(QFocusEvent *e)
{
    BoundLineEdit::focusInEvent(e);
    if (refocusing())
        return;
    if (!reportFocusAllowed(this, green_field)) {
        e->reason() == Qt::BacktabFocusReason ? focusPreviousChild() : focusNextChild();
        return;
    }
    if (isNumeric()) {
        input_full = false;
        if (maxLength() == unsetMaxLength) {
            const std::optional<db::FieldDef> f = m_binding.fieldDef(this);
            setMaxLength(f ? f->width : qMax(1, int(text().size())));
        }
    }
    selectAll();
    oldvalue = value();
    usergotfocus();
}

void Mireltextbox::focusOutEvent(QFocusEvent *e)
{
    BoundLineEdit::focusOutEvent(e);
    input_full = false;
    if (!validatesOnLeave(e->reason()) || refocusing())
        return;
    if (refusedUnstorable() || !validate())
        keepFocus();
}

bool Mireltextbox::numericKey(QKeyEvent *e)
{
    if (e->key() == Qt::Key_End)
        return false;
    const QString typed = e->text();
    const bool digitOrPoint = typed.size() == 1 && (typed[0].isDigit() || typed[0] == QLatin1Char('.'))
        && !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
    if (!digitOrPoint) {
        input_full = false;
        return false;
    }
    if (input_full)
        return true;
    const QString t = text();
    const int last = maxLength() - 1;
    if (!hasSelectedText() && cursorPosition() == last && t.size() == maxLength()) {
        QString n = t;
        n[last] = typed[0];
        const int point = n.indexOf(QLatin1Char('.'));
        setValue(db::Value(n.trimmed().toDouble()), point < 0 ? 0 : int(n.size()) - point - 1);
        setCursorPosition(int(text().size()));
        input_full = true;
        return true;
    }
    if (typed[0] == QLatin1Char('.') && !hasSelectedText()) {
        const int point = t.indexOf(QLatin1Char('.'));
        if (point < 0 && decimals() > 0)
            return false; // a decimal field whose point was typed over: the point goes in
        if (point < 0) {
            input_full = true; // a whole-number field takes no point
            return true;
        }
        QString n = t;
        n.remove(point + 1, 3);
        setText(n);
        setCursorPosition(point + 1);
        return true;
    }
    return false;
}

void Mireltextbox::keyPressEvent(QKeyEvent *e)
{
    if (isNumeric() && numericKey(e)) {
        e->accept();
        return;
    }
    BoundLineEdit::keyPressEvent(e);
}

void Mireltextbox::mouseReleaseEvent(QMouseEvent *e)
{
    BoundLineEdit::mouseReleaseEvent(e);
    if (isNumeric()) {
        if (!hasSelectedText())
            selectAll();
        input_full = false;
    }
}

// --- Mireltextbox_gdib --------------------------------------------------------------------

Mireltextbox_gdib::Mireltextbox_gdib(QWidget *parent) : BoundLineEdit(parent)
{
    big5()->setUpperCase(true);
}

QString Mireltextbox_gdib::gradeMessage()
{
    return QStringLiteral("請輸入正確代碼   G=良好   D=劣化   I=待檢   B=不良");
}

bool Mireltextbox_gdib::isGrade(const QString &text)
{
    const QString t = text.trimmed();
    return t.isEmpty() || t == QLatin1String("G") || t == QLatin1String("D") || t == QLatin1String("I")
        || t == QLatin1String("B");
}

void Mireltextbox_gdib::refresh()
{
    BoundLineEdit::refresh();
    setReadOnly(reportLocked(this, green_field));
}

bool Mireltextbox_gdib::validate()
{
    const db::Value v = value();
    if (sameValue(v, oldvalue))
        return true;
    if (!isGrade(v.toString())) {
        common::Alert(gradeMessage());
        return false;
    }
    writeField();
    uservalid();
    relationvaluerefresh();
    oldvalue = v;
    markUpdated(this);
    return true;
}

void Mireltextbox_gdib::focusInEvent(QFocusEvent *e)
{
    BoundLineEdit::focusInEvent(e);
    if (refocusing())
        return;
    Mirelform *form = ownerForm(this);
    if (form && isNumeric())
        form->imemode = 0;
    const bool open = form && form->imemode == 1;
    m_savedHints = inputMethodHints();
    setInputMethodHints(open ? m_savedHints & ~Qt::ImhLatinOnly
                             : m_savedHints | Qt::ImhLatinOnly | Qt::ImhPreferUppercase);
    QGuiApplication::inputMethod()->update(Qt::ImHints);
    selectAll();
    oldvalue = value();
    usergotfocus();
}

void Mireltextbox_gdib::focusOutEvent(QFocusEvent *e)
{
    BoundLineEdit::focusOutEvent(e);
    if (!validatesOnLeave(e->reason()) || refocusing())
        return;
    if (!validate()) {
        keepFocus();
        return;
    }
    // The platform does not tell whether the input method was opened meanwhile: the state
    // remembered is the one this box asked for.
    if (Mirelform *form = ownerForm(this))
        form->imemode = (inputMethodHints() & Qt::ImhLatinOnly) ? 0 : 1;
    setInputMethodHints(m_savedHints);
    QGuiApplication::inputMethod()->update(Qt::ImHints);
}

// --- b_textbox ----------------------------------------------------------------------------

b_textbox::b_textbox(QWidget *parent) : BoundLineEdit(parent)
{
}

void b_textbox::focusOutEvent(QFocusEvent *e)
{
    BoundLineEdit::focusOutEvent(e);
    if (!validatesOnLeave(e->reason()) || refocusing())
        return;
    if (refusedUnstorable())
        keepFocus();
    else
        writeField();
}

} // namespace ui
