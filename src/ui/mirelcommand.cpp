#include "ui/mirelcommand.h"

#include "common/messages.h"
#include "db/table.h"

#include <QFocusEvent>
#include <QKeyEvent>

namespace ui {

Mirelcommand::Mirelcommand(QWidget *parent) : ScreenControl<QPushButton>(parent)
{
    setAcceptDrops(true);
}

Mirellabel::Mirellabel(QWidget *parent) : ScreenControl<QLabel>(parent)
{
    setAcceptDrops(true);
}

b_commandbutton::b_commandbutton(QWidget *parent) : QPushButton(parent)
{
    setAutoDefault(false);
}

void b_commandbutton::refresh()
{
    if (const std::optional<int> mode = reportMode(this))
        setEnabled(*mode == 1 || green_field);
}

b_label::b_label(QWidget *parent) : QLabel(parent)
{
}

b_spinner::b_spinner(QWidget *parent) : QDoubleSpinBox(parent)
{
    setDecimals(0);
    setRange(-999999999, 999999999);
}

void b_spinner::refresh()
{
    if (const std::optional<db::FieldDef> f = m_binding.fieldDef(this))
        setDecimals(f->decimals);
    if (const std::optional<db::Value> v = m_binding.read(this))
        setValue(v->toDouble());
}

void b_spinner::focusOutEvent(QFocusEvent *e)
{
    QDoubleSpinBox::focusOutEvent(e);
    if (!validatesOnLeave(e->reason()))
        return;
    int i = -1;
    db::Table *t = m_binding.table(this, &i);
    if (t && !t->eof() && t->value(i).toDouble() != value() && !t->setValue(i, db::Value(value())))
        common::Alert(writeRefusal(*t));
}

void b_spinner::keyPressEvent(QKeyEvent *e)
{
    if (isPlainEnter(e)) {
        focusNextChild();
        e->accept();
        return;
    }
    QDoubleSpinBox::keyPressEvent(e);
}

} // namespace ui
