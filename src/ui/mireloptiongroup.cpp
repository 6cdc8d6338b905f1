#include "ui/mireloptiongroup.h"

#include "common/messages.h"
#include "db/table.h"

#include <QHBoxLayout>

namespace ui {

Mireloptiongroup::Mireloptiongroup(QWidget *parent, const QStringList &captions)
    : ScreenControl<QFrame>(parent)
    , m_group(new QButtonGroup(this))
{
    setAcceptDrops(true);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    for (int i = 0; i < captions.size(); ++i) {
        auto *b = new QRadioButton(captions.at(i), this);
        b->setObjectName(QStringLiteral("Option%1").arg(i + 1));
        m_group->addButton(b, i + 1);
        layout->addWidget(b);
        m_buttons.append(b);
        m_tags.append(QString());
    }
    if (!m_buttons.isEmpty())
        m_buttons.first()->setChecked(true);
    connect(m_group, &QButtonGroup::idClicked, this, [this] { userChanged(); });
}

void Mireloptiongroup::setTag(int i, const QString &names)
{
    if (i >= 0 && i < m_tags.size())
        m_tags[i] = names;
}

int Mireloptiongroup::value() const
{
    return qMax(0, m_group->checkedId());
}

void Mireloptiongroup::setValue(int n)
{
    if (QAbstractButton *b = m_group->button(n))
        b->setChecked(true);
}

void Mireloptiongroup::refresh()
{
    if (const std::optional<db::Value> v = m_binding.read(this))
        setValue(int(v->toDouble()));
    for (int i = 0; i < m_buttons.size(); ++i) {
        const bool chosen = m_buttons[i]->isChecked();
        for (const QString &name : m_tags[i].split(QLatin1Char(','), Qt::SkipEmptyParts))
            if (QWidget *w = siblingNamed(this, name.trimmed()))
                w->setEnabled(chosen);
    }
}

void Mireloptiongroup::userChanged()
{
    int i = -1;
    db::Table *t = m_binding.table(this, &i);
    if (t && !t->eof() && t->value(i).toDouble() != value() && !t->setValue(i, db::Value(value())))
        common::Alert(writeRefusal(*t));
    markUpdated(this);
    emit interactiveChange();
}

} // namespace ui
