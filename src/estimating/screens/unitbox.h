#pragma once

#include <QComboBox>
#include <QStringList>

namespace estimating {

// The 22 standard units of the estimating screens, in list order.
const QStringList &standardUnits();

// The estimating screens' unit box: an editable combo holding the standard units. A value
// that no entry equals exactly (after removing surrounding blanks) is put at the top of the
// list and shown, so a unit of an item or a product outside the list is offered first.
class unit : public QComboBox
{
    Q_OBJECT
public:
    explicit unit(QWidget *parent = nullptr);

    // Shows value (surrounding blanks removed), inserting it at the top when not listed.
    void setitems(const QString &value);
    QStringList items() const;
    QString oldvalue;
};

} // namespace estimating
