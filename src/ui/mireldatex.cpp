#include "ui/mireldatex.h"

#include "common/format.h"
#include "common/messages.h"
#include "db/table.h"
#include "frame/screens/calendar.h"

#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

namespace ui {

namespace {

Mireldatex::DatePicker &picker()
{
    static Mireldatex::DatePicker p;
    return p;
}

} // namespace

void Mireldatex::setDatePicker(DatePicker p)
{
    picker() = std::move(p);
}

Mireldatex::Mireldatex(QWidget *parent)
    : ScreenControl<QFrame>(parent)
    , m_date(new QLineEdit(this))
    , m_button(new QPushButton(QStringLiteral("..."), this))
{
    setFrameShape(QFrame::NoFrame);
    setAcceptDrops(true);
    m_date->setObjectName(QStringLiteral("date"));
    m_date->setInputMask(QStringLiteral("9999/99/99; "));
    m_button->setObjectName(QStringLiteral("Sel_date"));
    m_button->setAutoDefault(false);
    m_button->setFixedWidth(m_button->fontMetrics().horizontalAdvance(QStringLiteral("...")) + 14);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_date);
    layout->addWidget(m_button);
    setFocusProxy(m_date);
    m_boxPolicy = m_date->focusPolicy();
    m_date->installEventFilter(this);
    m_button->installEventFilter(this);
    connect(m_button, &QPushButton::clicked, this, [this] { pickDate(); });
    setValue(QDate());
}

void Mireldatex::setValue(const QDate &d)
{
    m_value = d;
    m_date->setText(d.isValid() ? d.toString(QStringLiteral("yyyy/MM/dd")) : QString());
}

void Mireldatex::setEnabledAll(bool on)
{
    m_enabled = on;
    setEnabled(on);
    m_date->setEnabled(on);
    m_button->setEnabled(on);
}

QDate Mireldatex::boxDate(bool *ok) const
{
    const QString t = m_date->text();
    QString digits = t;
    digits.remove(QLatin1Char('/'));
    if (digits.trimmed().isEmpty()) {
        if (ok)
            *ok = true;
        return {};
    }
    const QDate d = QDate::fromString(t.simplified().remove(QLatin1Char(' ')), QStringLiteral("yyyy/M/d"));
    if (ok)
        *ok = d.isValid();
    return d;
}

QString Mireldatex::invalidDateMessage()
{
    return wrongDateMessage();
}

QString Mireldatex::cutfirst(QString &text, const QString &sep)
{
    return common::CutFirst(text, sep);
}

void Mireldatex::refresh()
{
    const QString source = controlSource().trimmed();
    if (!source.isEmpty() && source.contains(QLatin1Char('.'))) {
        QString rest = source;
        const QString alias = cutfirst(rest, QStringLiteral(".")).trimmed();
        db::Table *t = alias.isEmpty() ? nullptr : sessionTable(this, alias);
        const bool on = t && !t->eof();
        m_date->setEnabled(on);
        m_button->setEnabled(on);
    }
    if (!source.isEmpty()) {
        const std::optional<db::Value> v = m_binding.read(this);
        setValue(v ? v->toDate() : QDate());
    }
    if (reportMode(this)) {
        const bool locked = reportLocked(this, green_field);
        m_date->setReadOnly(locked);
        setEnabled(!locked);
        m_date->setEnabled(!locked);
        m_button->setEnabled(!locked);
    }
    m_date->setFocusPolicy(reportFocusAllowed(this, green_field) ? m_boxPolicy : Qt::NoFocus);
}

bool Mireldatex::validateDate()
{
    bool ok = false;
    const QDate d = boxDate(&ok);
    if (!ok) {
        common::Alert(invalidDateMessage());
        setValue(m_value);   // the box shows the stored date again
        return false;
    }
    if (d == m_value)
        return true;
    if (!controlSource().trimmed().isEmpty()) {
        int i = -1;
        db::Table *t = m_binding.table(this, &i);
        if (t && !t->eof() && !t->setValue(i, db::Value(d)))
            common::Alert(writeRefusal(*t));
        markUpdated(this);
    }
    m_value = d;
    uservalid();
    return true;
}

void Mireldatex::pickDate()
{
    const QDate shown = boxDate();
    const QString result = picker() ? picker()(shown, this) : frame::Calendar::pick(shown, window());
    if (result.isEmpty())
        return;
    const QDate d = frame::calendarResultDate(result);
    m_date->setText(d.isValid() ? d.toString(QStringLiteral("yyyy/MM/dd")) : QString());
    validateDate();
}

bool Mireldatex::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_date) {
        switch (event->type()) {
        case QEvent::KeyPress: {
            auto *k = static_cast<QKeyEvent *>(event);
            if (isPlainEnter(k)) {
                m_enterMove = true;
                focusNextChild();
                m_enterMove = false;
                return true;
            }
            break;
        }
        case QEvent::FocusIn: {
            auto *f = static_cast<QFocusEvent *>(event);
            if (!m_refocusing && !reportFocusAllowed(this, green_field)) {
                f->reason() == Qt::BacktabFocusReason ? focusPreviousChild() : focusNextChild();
                return true;
            }
            break;
        }
        case QEvent::FocusOut: {
            auto *f = static_cast<QFocusEvent *>(event);
            if (!m_refocusing && validatesOnLeave(f->reason()) && !validateDate()) {
                m_refocusing = true;
                m_date->setFocus(Qt::OtherFocusReason);
                m_refocusing = false;
            }
            break;
        }
        default:
            break;
        }
    } else if (watched == m_button && event->type() == QEvent::FocusIn && m_enterMove) {
        focusNextChild();
        return true;
    }
    return ScreenControl<QFrame>::eventFilter(watched, event);
}

} // namespace ui
