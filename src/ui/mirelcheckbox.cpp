#include "ui/mirelcheckbox.h"

#include "common/messages.h"
#include "db/session.h"
#include "db/table.h"
#include "ui/mirelform.h"

#include <QVariant>

namespace ui {

bool bitSet(qint64 value, int bit)
{
    return bit >= 0 && bit < 63 && (value >> bit) & 1;
}

qint64 withBit(qint64 value, int bit, bool on)
{
    if (bit < 0 || bit >= 63)
        return value;
    const qint64 mask = qint64(1) << bit;
    return on ? value | mask : value & ~mask;
}

namespace {

// The integer field name of the current row of t; nullopt at the end or without the field.
std::optional<qint64> readField(db::Table *t, const QString &name)
{
    if (!t || t->eof() || t->fieldIndex(name) < 0)
        return std::nullopt;
    return qint64(t->value(name).toDouble());
}

void writeField(db::Table *t, const QString &name, qint64 v)
{
    const int i = t ? t->fieldIndex(name) : -1;
    if (i < 0 || t->eof())
        return;
    // A 32-bit integer field holds bit 31 as its sign.
    if (t->structure().field(i).type == 'I')
        v = qint32(quint32(quint64(v)));
    if (!t->setValue(i, db::Value(v)))
        common::Alert(writeRefusal(*t));
}

} // namespace

// --- Mirelcheckbox ------------------------------------------------------------------------

Mirelcheckbox::Mirelcheckbox(QWidget *parent) : ScreenControl<QCheckBox>(parent)
{
    setAcceptDrops(true);
    connect(this, &QCheckBox::clicked, this, [this] { validate(); });
}

void Mirelcheckbox::setBit_value(int v)
{
    m_bitValue = v;
    setChecked(v == 1);
    validate();
}

void Mirelcheckbox::refresh()
{
    db::Table *t = alias.trimmed().isEmpty() ? nullptr : sessionTable(this, alias);
    const std::optional<qint64> v = readField(t, field);
    setChecked(v && bitSet(*v, bit));
}

void Mirelcheckbox::validate()
{
    db::Table *t = alias.trimmed().isEmpty() ? nullptr : sessionTable(this, alias);
    if (const std::optional<qint64> v = readField(t, field))
        writeField(t, field, withBit(*v, bit, isChecked()));
    markUpdated(this);
}

// --- Mirelcheckboxbit ---------------------------------------------------------------------

Mirelcheckboxbit::Mirelcheckboxbit(QWidget *parent) : ScreenControl<QCheckBox>(parent)
{
    setAcceptDrops(true);
    connect(this, &QCheckBox::clicked, this, [this] { validate(); });
}

std::optional<qint64> Mirelcheckboxbit::readBits() const
{
    if (alias.trimmed().compare(thisformAlias(), Qt::CaseInsensitive) == 0) {
        Mirelform *form = ownerForm(this);
        const QVariant v = form ? form->property(field.toUtf8().constData()) : QVariant();
        bool ok = false;
        const qint64 n = v.toLongLong(&ok);
        return ok ? std::optional<qint64>(n) : std::nullopt;
    }
    return readField(sessionTable(this, alias), field);
}

void Mirelcheckboxbit::writeBits(qint64 value)
{
    if (alias.trimmed().compare(thisformAlias(), Qt::CaseInsensitive) == 0) {
        if (Mirelform *form = ownerForm(this))
            form->setProperty(field.toUtf8().constData(), value);
        return;
    }
    writeField(sessionTable(this, alias), field, value);
}

void Mirelcheckboxbit::refresh()
{
    if (bit < 0)
        return;
    const std::optional<qint64> v = readBits();
    setChecked(v && bitSet(*v, bit));
}

void Mirelcheckboxbit::validate()
{
    if (bit < 0)
        return;
    if (const std::optional<qint64> v = readBits())
        writeBits(withBit(*v, bit, isChecked()));
    markUpdated(this);
}

// --- b_checkbox ---------------------------------------------------------------------------

b_checkbox::b_checkbox(QWidget *parent) : ScreenControl<QCheckBox>(parent)
{
    connect(this, &QCheckBox::clicked, this, [this](bool on) {
        int i = -1;
        db::Table *t = m_binding.table(this, &i);
        if (!t || t->eof())
            return;
        const bool logical = t->structure().field(i).type == 'L';
        if (!t->setValue(i, logical ? db::Value(on) : db::Value(on ? 1 : 0)))
            common::Alert(writeRefusal(*t));
    });
}

void b_checkbox::refresh()
{
    if (const std::optional<db::Value> v = m_binding.read(this))
        setChecked(v->isLogical() ? v->toBool() : v->toDouble() != 0);
}

} // namespace ui
