#include "ui/mirelcombobox.h"

#include "common/messages.h"
#include "db/table.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QWheelEvent>

namespace ui {

QString cleanText(QString s)
{
    s = s.trimmed();
    s.remove(QLatin1Char('\r'));
    s.remove(QLatin1Char('\n'));
    s.remove(QLatin1Char('\t'));
    return s;
}

namespace {

QString shownOf(const QComboBox *c)
{
    return c->isEditable() ? c->lineEdit()->text() : c->currentText();
}

void showText(QComboBox *c, const QString &text)
{
    if (c->isEditable()) {
        c->setEditText(text);
        return;
    }
    const int i = c->findText(text);
    c->setCurrentIndex(i);
}

// The field's value as the text a combo shows: texts without trailing blanks.
std::optional<QString> fieldText(const QWidget *c, const FieldBinding &b)
{
    const std::optional<db::Value> v = b.read(c);
    if (!v)
        return std::nullopt;
    QString s = v->toString();
    while (!s.isEmpty() && s.back() == QLatin1Char(' '))
        s.chop(1);
    return s;
}

// Writes text into the bound field (as a number for a numeric field) when it differs. Fails,
// leaving the field as it is, for text the field cannot store or a write the table refuses.
base::Status writeText(const QWidget *c, const FieldBinding &b, const QString &text)
{
    int i = -1;
    db::Table *t = b.table(c, &i);
    if (!t || t->eof())
        return base::ok();
    const db::FieldDef &f = t->structure().field(i);
    if (const base::Status fits = checkTypedValue(f, text); !fits.ok())
        return fits;
    const bool numeric = db::isNumeric(f.type);
    const db::Value v = numeric ? db::Value(text.trimmed().toDouble()) : db::Value(text);
    const std::optional<QString> now = fieldText(c, b);
    if (now && (numeric ? t->value(i).toDouble() == v.toDouble() : *now == text))
        return base::ok();
    if (!t->setValue(i, v))
        return base::fail(writeRefusal(*t));
    return base::ok();
}

// An editable combo that lost the focus shows the start of its text.
void showTextStart(QComboBox *c)
{
    if (c->isEditable() && !c->hasFocus())
        c->lineEdit()->setCursorPosition(0);
}

// Writes the text shown into the bound field; a refusal is shown and the box shows the field
// again. False when refused.
bool commitShown(QComboBox *c, const FieldBinding &b, const QString &text)
{
    const base::Status written = writeText(c, b, text);
    if (written.ok())
        return true;
    common::Alert(written.error());
    if (const std::optional<QString> v = fieldText(c, b))
        showText(c, *v);
    return false;
}

} // namespace

Mirelcombobox::Mirelcombobox(QWidget *parent) : ScreenControl<QComboBox>(parent), m_policy(focusPolicy())
{
    setAcceptDrops(true);
    auto *big5 = new Big5Validator(this);
    m_big5 = big5;
    connect(this, &QComboBox::activated, this, [this] { (void)validate(); });
}

bool Mirelcombobox::event(QEvent *e)
{
    return handleEntry(m_big5, e, [&] { return ScreenControl<QComboBox>::event(e); });
}

QString Mirelcombobox::shownText() const
{
    return shownOf(this);
}

void Mirelcombobox::setShownText(const QString &text)
{
    showText(this, text);
}

void Mirelcombobox::refresh()
{
    setfilterword();
    setitems();
    if (isEditable()) {
        const std::optional<db::FieldDef> f = m_binding.fieldDef(this);
        m_big5->setWidth(f && f->type == 'C' ? f->width : 0);
        if (validator() != m_big5)
            setValidator(m_big5);
    }
    if (const std::optional<QString> v = fieldText(this, m_binding))
        setShownText(*v);
    if (reportMode(this)) {
        setReadOnly(reportLocked(this, green_field));
        if (m_readOnly) {
            QPalette pal = palette();
            pal.setColor(QPalette::Base, inactiveGrey());
            pal.setColor(QPalette::Button, inactiveGrey());
            setPalette(pal);
        }
    }
    setFocusPolicy(reportFocusAllowed(this, green_field) ? m_policy : Qt::NoFocus);
}

void Mirelcombobox::setReadOnly(bool on)
{
    m_readOnly = on;
    if (isEditable())
        lineEdit()->setReadOnly(on);
}

bool Mirelcombobox::validate()
{
    if (shownText() == oldvalue)
        return true;
    const QString clean = cleanText(shownText());
    if (clean != shownText())
        setShownText(clean);
    if (!commitShown(this, m_binding, clean))
        return false;
    uservalid();
    const QString kept = shownText();
    setitems();
    if (shownText() != kept)
        setShownText(kept);
    markUpdated(this);
    oldvalue = shownText();
    return true;
}

void Mirelcombobox::showPopup()
{
    if (!m_readOnly)
        QComboBox::showPopup();
}

void Mirelcombobox::focusInEvent(QFocusEvent *e)
{
    ScreenControl<QComboBox>::focusInEvent(e);
    if (!reportFocusAllowed(this, green_field)) {
        e->reason() == Qt::BacktabFocusReason ? focusPreviousChild() : focusNextChild();
        return;
    }
    oldvalue = shownText();
    setfilterword();
    setitems();
    if (shownText() != oldvalue)
        setShownText(oldvalue);
    usergotfocus();
}

void Mirelcombobox::focusOutEvent(QFocusEvent *e)
{
    ScreenControl<QComboBox>::focusOutEvent(e);
    if (m_refocusing || !validatesOnLeave(e->reason()))
        return;
    if (validate()) {
        showTextStart(this);
        return;
    }
    m_refocusing = true;
    setFocus(Qt::OtherFocusReason);
    m_refocusing = false;
}

void Mirelcombobox::keyPressEvent(QKeyEvent *e)
{
    if (isPlainEnter(e)) {
        focusNextChild();
        e->accept();
        return;
    }
    if (e->key() == Qt::Key_Down || e->key() == Qt::Key_Up) {
        const int next = currentIndex() + (e->key() == Qt::Key_Down ? 1 : -1);
        if (!m_readOnly && next >= 0 && next < count())
            setCurrentIndex(next);
        e->accept();
        return;
    }
    if (m_readOnly && e->key() != Qt::Key_Tab && e->key() != Qt::Key_Backtab) {
        e->accept();
        return;
    }
    ScreenControl<QComboBox>::keyPressEvent(e);
}

void Mirelcombobox::wheelEvent(QWheelEvent *e)
{
    if (m_readOnly)
        e->accept();
    else
        ScreenControl<QComboBox>::wheelEvent(e);
}

// --- b_combobox ---------------------------------------------------------------------------

b_combobox::b_combobox(QWidget *parent) : ScreenControl<QComboBox>(parent)
{
    connect(this, &QComboBox::activated, this, [this] { writeField(); });
}

void b_combobox::refresh()
{
    if (const std::optional<QString> v = fieldText(this, m_binding))
        showText(this, *v);
}

void b_combobox::writeField()
{
    (void)commitShown(this, m_binding, shownOf(this));
}

void b_combobox::focusOutEvent(QFocusEvent *e)
{
    ScreenControl<QComboBox>::focusOutEvent(e);
    if (validatesOnLeave(e->reason())) {
        writeField();
        showTextStart(this);
    }
}

void b_combobox::keyPressEvent(QKeyEvent *e)
{
    if (isPlainEnter(e)) {
        focusNextChild();
        e->accept();
        return;
    }
    ScreenControl<QComboBox>::keyPressEvent(e);
}

} // namespace ui
