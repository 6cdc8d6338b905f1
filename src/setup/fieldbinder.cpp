#include "setup/fieldbinder.h"

#include "common/messages.h"
#include "db/table.h"
#include "ui/boundcontrol.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QEvent>
#include <QLineEdit>
#include <QSpinBox>

#include <algorithm>
#include <limits>

namespace setup {

static QString withoutTrailingBlanks(QString s)
{
    qsizetype n = s.size();
    while (n > 0 && s.at(n - 1) == QLatin1Char(' '))
        --n;
    s.truncate(n);
    return s;
}

bool sameSetting(const db::Value &a, const db::Value &b)
{
    if (a.isText() || b.isText())
        return withoutTrailingBlanks(a.toString()) == withoutTrailingBlanks(b.toString());
    if (a.isNumber() || b.isNumber())
        return a.toDouble() == b.toDouble();
    return a == b;
}

static qint64 asInteger(const db::Value &v)
{
    return qint64(v.toDouble());
}

FieldBinder::FieldBinder(db::Table *table, QObject *parent) : QObject(parent), m_table(table)
{
}

FieldBinder::~FieldBinder() = default;

void FieldBinder::add(Binding b, QWidget *focusTarget)
{
    if (focusTarget)
        focusTarget->installEventFilter(this);
    m_bindings.append(std::move(b));
}

void FieldBinder::bindCheck(QCheckBox *box, const QString &field)
{
    Binding b;
    b.widget = box;
    b.field = field;
    b.wanted = [box](const db::Value &) { return db::Value(box->isChecked() ? 1 : 0); };
    b.show = [box](const db::Value &v) { box->setChecked(asInteger(v) == 1); };
    connect(box, &QAbstractButton::clicked, this, [this, box] { commit(box); });
    add(std::move(b), nullptr);
}

void FieldBinder::bindBit(QCheckBox *box, const QString &field, int bit)
{
    const qint64 mask = qint64(1) << bit;
    Binding b;
    b.widget = box;
    b.field = field;
    b.wanted = [box, mask](const db::Value &stored) {
        const qint64 v = asInteger(stored);
        return db::Value(box->isChecked() ? (v | mask) : (v & ~mask));
    };
    b.show = [box, mask](const db::Value &v) { box->setChecked(asInteger(v) & mask); };
    connect(box, &QAbstractButton::clicked, this, [this, box] { commit(box); });
    add(std::move(b), nullptr);
}

void FieldBinder::bindOptions(QButtonGroup *group, const QString &field, bool zeroAsFirst)
{
    const QList<QAbstractButton *> buttons = group->buttons();
    if (buttons.isEmpty())
        return;
    QWidget *anchor = buttons.first();
    Binding b;
    b.widget = anchor;
    b.field = field;
    b.wanted = [group](const db::Value &stored) {
        const int id = group->checkedId();
        return id > 0 ? db::Value(id) : stored;
    };
    b.show = [group, zeroAsFirst](const db::Value &v) {
        QAbstractButton *button = group->button(int(asInteger(v)));
        if (!button && zeroAsFirst) {
            int first = std::numeric_limits<int>::max();
            for (QAbstractButton *candidate : group->buttons())
                first = std::min(first, group->id(candidate));
            button = group->button(first);
        }
        if (button) {
            button->setChecked(true);
        } else {
            // No button for the stored number: none is shown chosen.
            const bool exclusive = group->exclusive();
            group->setExclusive(false);
            for (QAbstractButton *other : group->buttons())
                other->setChecked(false);
            group->setExclusive(exclusive);
        }
    };
    b.writeOnLoad = zeroAsFirst;
    for (QAbstractButton *button : buttons)
        b.parts.append(button);
    for (QAbstractButton *button : buttons)
        connect(button, &QAbstractButton::clicked, this, [this, anchor] { commit(anchor); });
    add(std::move(b), nullptr);
}

void FieldBinder::bindSpin(QSpinBox *spin, const QString &field)
{
    Binding b;
    b.widget = spin;
    b.field = field;
    b.wanted = [spin](const db::Value &) {
        spin->interpretText();   // typed digits count before the spinner itself sees the leave
        return db::Value(spin->value());
    };
    b.show = [spin](const db::Value &v) { spin->setValue(int(asInteger(v))); };
    add(std::move(b), spin);
}

void FieldBinder::bindText(QLineEdit *edit, const QString &field, std::function<QString(const QString &)> toStored,
                           std::function<void(const QString &)> afterWrite)
{
    Binding b;
    b.widget = edit;
    b.field = field;
    b.wanted = [edit, toStored](const db::Value &) {
        return db::Value(toStored ? toStored(edit->text()) : edit->text());
    };
    b.show = [edit](const db::Value &v) { edit->setText(withoutTrailingBlanks(v.toString())); };
    if (afterWrite)
        b.afterWrite = [afterWrite](const db::Value &v) { afterWrite(withoutTrailingBlanks(v.toString())); };
    if (m_table && m_table->fieldIndex(field) >= 0) {
        const db::FieldDef f = m_table->structure().field(m_table->fieldIndex(field));
        b.check = [edit, f] { return ui::checkTypedValue(f, edit->text()); };
        if (f.type == 'D' && !toStored)
            b.wanted = [edit](const db::Value &) { return db::Value(ui::parseTypedDate(edit->text()).valueOr(QDate())); };
    }
    add(std::move(b), edit);
}

void FieldBinder::load()
{
    if (!m_table)
        return;
    m_table->refresh();
    for (const Binding &b : std::as_const(m_bindings)) {
        if (!b.widget)
            continue;
        const QSignalBlocker blocker(b.widget);
        b.show(m_table->value(b.field));
    }
    for (const Binding &b : std::as_const(m_bindings)) {
        if (b.widget && b.writeOnLoad)
            write(b);
    }
}

const FieldBinder::Binding *FieldBinder::find(QObject *o) const
{
    for (const Binding &b : m_bindings) {
        if (b.widget == o)
            return &b;
    }
    return nullptr;
}

bool FieldBinder::write(const Binding &b)
{
    if (!m_table || m_table->eof())
        return false;
    m_table->refresh();
    const db::Value stored = m_table->value(b.field);
    if (b.check) {
        if (const base::Status fits = b.check(); !fits.ok()) {
            common::Alert(fits.error());
            b.show(stored);
            if (b.widget->isVisible())
                b.widget->setFocus(Qt::OtherFocusReason);
            return false;
        }
    }
    const db::Value wanted = b.wanted(stored);
    if (sameSetting(stored, wanted))
        return true;
    if (!m_table->setValue(b.field, wanted)) {
        common::Alert(ui::writeRefusal(*m_table));
        const QSignalBlocker blocker(b.widget);
        b.show(m_table->value(b.field));
        return false;
    }
    if (b.afterWrite)
        b.afterWrite(m_table->value(b.field));
    emit written(b.field);
    return true;
}

bool FieldBinder::commit(QWidget *w)
{
    const Binding *b = find(w);
    if (!b)
        return true;
    if (auto *edit = qobject_cast<QLineEdit *>(w); edit && edit->isReadOnly())
        return true;
    if (!w->isEnabled())
        return true;
    return write(*b);
}

void FieldBinder::commitAll()
{
    // A binding's write may show a message; copy the list first.
    const QList<Binding> bindings = m_bindings;
    for (const Binding &b : bindings) {
        if (b.widget)
            commit(b.widget);
    }
}

void FieldBinder::setReadOnly(bool readOnly)
{
    for (const Binding &b : std::as_const(m_bindings)) {
        if (!b.widget)
            continue;
        if (auto *edit = qobject_cast<QLineEdit *>(b.widget.data())) {
            edit->setReadOnly(readOnly);
            continue;
        }
        b.widget->setEnabled(!readOnly);
        for (const QPointer<QWidget> &part : b.parts) {
            if (part)
                part->setEnabled(!readOnly);
        }
    }
}

bool FieldBinder::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusOut) {
        if (const Binding *b = find(watched)) {
            const QPointer<QWidget> w = b->widget;
            (void)commit(w);   // a refusal has been shown
            if (w && w->hasFocus())
                return true;   // refused: the box has the focus back, this leave is over
            if (auto *edit = qobject_cast<QLineEdit *>(w.data()))
                edit->setCursorPosition(0);   // the start of a text wider than the box
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace setup
