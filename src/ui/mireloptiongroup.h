#pragma once

#include "ui/boundcontrol.h"

#include <QButtonGroup>
#include <QFrame>
#include <QList>
#include <QRadioButton>

namespace ui {

// An option group (two buttons unless given more; the first chosen). Each button's tag is a
// comma-separated list of controls beside the group that are enabled only while that button
// is chosen. A bound group holds the chosen button's number (from 1) in its field.
class Mireloptiongroup : public ScreenControl<QFrame>, public BoundControl
{
    Q_OBJECT
public:
    explicit Mireloptiongroup(QWidget *parent = nullptr, const QStringList &captions = {QString(), QString()});

    int buttonCount() const { return int(m_buttons.size()); }
    QRadioButton *button(int i) const { return m_buttons.at(i); } // from 0
    // The tag text of button i: the names of the controls it enables.
    QString tag(int i) const { return m_tags.value(i); }
    void setTag(int i, const QString &names);

    int value() const;           // the chosen button's number, from 1
    void setValue(int n);

    // Reads the bound field, then enables each button's controls exactly when it is chosen.
    void refresh() override;

signals:
    void interactiveChange();

private:
    void userChanged();

    QList<QRadioButton *> m_buttons;
    QStringList m_tags;
    QButtonGroup *m_group;
};

} // namespace ui
