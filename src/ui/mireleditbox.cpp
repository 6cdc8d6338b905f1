#include "ui/mireleditbox.h"

#include "common/messages.h"
#include "db/big5.h"
#include "db/table.h"

#include <QFocusEvent>

namespace ui {

BoundTextEdit::BoundTextEdit(QWidget *parent) : ScreenControl<QPlainTextEdit>(parent)
{
    setAcceptDrops(true);
    setTabChangesFocus(true);
    connect(this, &QPlainTextEdit::textChanged, this, [this] { guardChange(); });
}

void BoundTextEdit::setText(const QString &text)
{
    m_setting = true;
    const QString shown = toShownLines(text);
    setPlainText(shown);
    m_accepted = shown;
    m_setting = false;
}

void BoundTextEdit::refresh()
{
    const std::optional<db::FieldDef> f = m_binding.fieldDef(this);
    if (!f)
        return;
    m_width = f->type == 'C' ? f->width : 0;
    const std::optional<db::Value> v = m_binding.read(this);
    QString s = v ? v->toString() : QString();
    if (f->type == 'C')
        while (!s.isEmpty() && s.back() == QLatin1Char(' '))
            s.chop(1);
    setText(s);
}

void BoundTextEdit::guardChange()
{
    if (m_setting)
        return;
    const QString now = toPlainText();
    const bool foreign = db::firstNonBig5(now) >= 0;
    if (foreign || (m_width > 0 && db::big5Len(toStoredLines(now)) > m_width)) {
        const int pos = qMax(0, textCursor().position() - int(now.size() - m_accepted.size()));
        setText(m_accepted);
        QTextCursor c = textCursor();
        c.setPosition(qMin(pos, int(m_accepted.size())));
        setTextCursor(c);
        if (foreign)
            refuseNonBig5(now);
        return;
    }
    m_accepted = now;
    userChanged();
}

void BoundTextEdit::writeField()
{
    int i = -1;
    db::Table *t = m_binding.table(this, &i);
    if (!t || t->eof())
        return;
    QString stored = t->value(i).toString();
    if (t->structure().field(i).type == 'C')
        while (!stored.isEmpty() && stored.back() == QLatin1Char(' '))
            stored.chop(1);
    if (stored == storedText())
        return;
    if (!t->setValue(i, db::Value(storedText())))
        common::Alert(writeRefusal(*t));
}

Mireleditbox::Mireleditbox(QWidget *parent) : BoundTextEdit(parent)
{
}

void Mireleditbox::validate()
{
    if (!m_modified)
        return;
    writeField();
    markUpdated(this);
}

void Mireleditbox::focusInEvent(QFocusEvent *e)
{
    BoundTextEdit::focusInEvent(e);
    m_modified = false;
}

void Mireleditbox::focusOutEvent(QFocusEvent *e)
{
    BoundTextEdit::focusOutEvent(e);
    if (validatesOnLeave(e->reason()))
        validate();
}

b_editbox::b_editbox(QWidget *parent) : BoundTextEdit(parent)
{
}

void b_editbox::focusOutEvent(QFocusEvent *e)
{
    BoundTextEdit::focusOutEvent(e);
    if (validatesOnLeave(e->reason()))
        writeField();
}

} // namespace ui
