/*
 * Keeps an editable combo's list and text in step: a value is trimmed, looked up exactly, inserted
 * at the top if absent, then selected and shown. Text typed by the user takes the same path
 * through setitems on focus and on validation, before the base class acts.
 */
#include "estimating/screens/unitbox.h"

namespace estimating {

const QStringList &standardUnits()
{
    static const QStringList units = {
        QStringLiteral("只"), QStringLiteral("式"), QStringLiteral("個"), QStringLiteral("組"), QStringLiteral("片"),
        QStringLiteral("套"), QStringLiteral("台"), QStringLiteral("座"), QStringLiteral("材"), QStringLiteral("米"),
        QStringLiteral("噸"), QStringLiteral("斤"), QStringLiteral("支"), QStringLiteral("升"), QStringLiteral("M"),
        QStringLiteral("M2"), QStringLiteral("M3"), QStringLiteral("kg"), QStringLiteral("cc"), QStringLiteral("cm"),
        QStringLiteral("mm"), QStringLiteral("PC")};
    return units;
}

unit::unit(QWidget *parent) : Mirelcombobox(parent)
{
    setEditable(true);
    // Enter in the edit field must not add an entry by itself; foreign values join the list
    // through setitems.
    setInsertPolicy(QComboBox::NoInsert);
    addItems(standardUnits());
    // Filling an empty combo selects its first entry, so the text is blanked afterwards.
    setEditText(QString());
}

void unit::setitems(const QString &value)
{
    const QString v = value.trimmed();
    // Case counts, so KG does not match kg and becomes an entry of its own.
    const int at = findText(v, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (at < 0) {
        insertItem(0, v);
        setCurrentIndex(0);
    } else {
        setCurrentIndex(at);
    }
    setEditText(v);
}

bool unit::validate()
{
    setitems(currentText());
    return Mirelcombobox::validate();
}

void unit::focusInEvent(QFocusEvent *e)
{
    setitems(currentText());
    Mirelcombobox::focusInEvent(e);
}

QStringList unit::items() const
{
    QStringList out;
    for (int i = 0; i < count(); ++i)
        out.append(itemText(i));
    return out;
}

} // namespace estimating
