#include "ui/formvalues.h"

#include "ui/mireldatex.h"
#include "ui/mireloptiongroup.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTextEdit>

namespace ui {

std::optional<db::Value> controlValue(const QWidget *control)
{
    if (!control)
        return std::nullopt;
    if (const auto *g = qobject_cast<const Mireloptiongroup *>(control))
        return db::Value(g->value());
    if (const auto *d = qobject_cast<const Mireldatex *>(control))
        return db::Value(d->value());
    if (const auto *c = qobject_cast<const QCheckBox *>(control))
        return db::Value(c->isChecked() ? 1 : 0);
    if (const auto *s = qobject_cast<const QSpinBox *>(control))
        return db::Value(s->value());
    if (const auto *s = qobject_cast<const QDoubleSpinBox *>(control))
        return db::Value(s->value());
    if (const auto *d = qobject_cast<const QDateEdit *>(control))
        return db::Value(d->date());
    if (const auto *e = qobject_cast<const QLineEdit *>(control))
        return db::Value(e->text());
    if (const auto *c = qobject_cast<const QComboBox *>(control))
        return db::Value(c->currentText());
    if (const auto *e = qobject_cast<const QPlainTextEdit *>(control))
        return db::Value(e->toPlainText());
    if (const auto *e = qobject_cast<const QTextEdit *>(control))
        return db::Value(e->toPlainText());
    if (const auto *l = qobject_cast<const QLabel *>(control))
        return db::Value(l->text());
    return std::nullopt;
}

// The descendant of root named name nearest to it (breadth first), or null.
static QWidget *nearestNamed(const QWidget *root, const QString &name)
{
    QList<const QWidget *> level{root};
    while (!level.isEmpty()) {
        QList<const QWidget *> next;
        for (const QWidget *w : level)
            for (QWidget *child : w->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
                if (child->objectName().compare(name, Qt::CaseInsensitive) == 0)
                    return child;
                next.append(child);
            }
        level = next;
    }
    return nullptr;
}

QWidget *controlAt(const QWidget *root, const QString &path)
{
    QWidget *at = nullptr;
    const QWidget *from = root;
    for (const QString &part : path.split(QLatin1Char('.'))) {
        if (!from)
            return nullptr;
        at = nearestNamed(from, part.trimmed());
        from = at;
    }
    return at;
}

std::optional<db::Value> WidgetFormValues::formValue(const QString &path) const
{
    return controlValue(controlAt(formRoot(), path));
}

} // namespace ui
