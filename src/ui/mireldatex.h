#pragma once

#include "ui/boundcontrol.h"

#include <QDate>
#include <QFrame>

#include <functional>

class QLineEdit;
class QPushButton;

namespace ui {

// The date control: the box `date` (western dates, four-digit years) and the button `Sel_date`
// ("...") that opens the calendar picker. Bound through controlsource "alias.field" (or a bare
// field of the current table); a changed date is written there, marks the screen changed and
// is reported to uservalid. Enter in the box moves past the button.
class Mireldatex : public ScreenControl<QFrame>, public BoundControl
{
    Q_OBJECT
public:
    explicit Mireldatex(QWidget *parent = nullptr);

    // The picker the button opens: given the box's date, returns the picker's result text
    // (empty when nothing was picked). The frame's calendar unless replaced; null restores it.
    using DatePicker = std::function<QString(const QDate &date, QWidget *parent)>;
    static void setDatePicker(DatePicker picker);

    QDate value() const { return m_value; }
    // Stores d and shows it in the box.
    void setValue(const QDate &d);
    bool enabled() const { return m_enabled; }
    // Stores on and gives the box and the button the same state.
    void setEnabledAll(bool on);

    std::function<void()> onUservalid;
    virtual void uservalid() { if (onUservalid) onUservalid(); }

    QLineEdit *dateBox() const { return m_date; }
    QPushButton *selDate() const { return m_button; }
    // The date the box's text reads as; *ok is false for a text that is neither blank nor a date.
    QDate boxDate(bool *ok = nullptr) const;

    // Enabled state from the bound table, value from the field, then the report-input rule.
    void refresh() override;
    // The validation of the box: a changed date is written (when bound), taken as value and
    // reported to uservalid. False for a text that is no date (the message was shown and the
    // box shows the stored date again).
    bool validateDate();
    // The button's click: the picker, and a picked date through the box's validation.
    void pickDate();

    static QString cutfirst(QString &text, const QString &sep);
    static QString invalidDateMessage();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QLineEdit *m_date;
    QPushButton *m_button;
    QDate m_value;
    bool m_enabled = true;
    bool m_enterMove = false;
    bool m_refocusing = false;
    Qt::FocusPolicy m_boxPolicy;
};

} // namespace ui
