#pragma once

#include "estimating/screens/mirel.h"

#include <QComboBox>
#include <QStringList>

namespace estimating {

// The 22 standard units of the estimating screens, in list order.
const QStringList &standardUnits();

// The estimating screens' unit box: an editable combo holding the standard units. A value
// that no entry equals exactly (after removing surrounding blanks) is put at the top of the
// list and shown, so a unit of an item or a product outside the list is offered first.
// Validation and focus run setitems with the text shown first.
class unit : public Mirelcombobox
{
    Q_OBJECT
public:
    explicit unit(QWidget *parent = nullptr);

    // Shows value (surrounding blanks removed), inserting it at the top when not listed.
    void setitems(const QString &value);
    QStringList items() const;
    bool validate() override;

protected:
    void focusInEvent(QFocusEvent *e) override;
};

} // namespace estimating
