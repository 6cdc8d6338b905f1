#pragma once

#include "ui/boundcontrol.h"

#include <QComboBox>

#include <functional>

namespace ui {

// The text a combo box stores: trimmed, without carriage returns, line feeds and tabs.
QString cleanText(QString s);

// The bound combo box: its text shown is the value of the bound field. Before it fills its
// list (setitems) it lets the screen set the list's filter (setfilterword), at every refresh
// and every focus. Down and Up step through the list without opening it; Enter moves on.
class Mirelcombobox : public ScreenControl<QComboBox>, public BoundControl
{
    Q_OBJECT
public:
    explicit Mirelcombobox(QWidget *parent = nullptr);

    QString oldvalue;   // the text shown when the box got the focus
    QString id;

    std::function<void()> onSetfilterword;
    std::function<void()> onSetitems;
    std::function<void()> onUservalid;
    std::function<void()> onUsergotfocus;
    virtual void setfilterword() { if (onSetfilterword) onSetfilterword(); }
    virtual void setitems() { if (onSetitems) onSetitems(); }
    virtual void uservalid() { if (onUservalid) onUservalid(); }
    virtual void usergotfocus() { if (onUsergotfocus) onUsergotfocus(); }

    // The text shown (the edit text of a combo that accepts typing, else the chosen entry).
    QString shownText() const;
    void setShownText(const QString &text);

    // setfilterword, setitems, the bound field's text; then the report-input rule (read-only,
    // skipped by the focus, painted grey, the colour kept afterwards).
    void refresh() override;
    // A changed text is cleaned of surrounding blanks and of CR, LF and tab, written to the
    // field, reported to uservalid, the list filled again and the screen marked changed. Text
    // the field cannot store (no number for a numeric field, a wrong date) is refused with a
    // message, the box shows the field again and the result is false (leaving keeps the focus).
    [[nodiscard]] bool validate();
    bool isReadOnly() const { return m_readOnly; }
    static QColor inactiveGrey() { return QColor(212, 208, 200); }

    void showPopup() override;

protected:
    bool menuAllowed() const override { return isEditable(); }
    void focusInEvent(QFocusEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void wheelEvent(QWheelEvent *e) override;
    bool event(QEvent *e) override;

private:
    void setReadOnly(bool on);

    Big5Validator *m_big5 = nullptr;

    bool m_readOnly = false;
    bool m_refocusing = false;
    Qt::FocusPolicy m_policy;
};

// The plain combo box: bound like the others; writes its field when left or chosen.
class b_combobox : public ScreenControl<QComboBox>, public BoundControl
{
    Q_OBJECT
public:
    explicit b_combobox(QWidget *parent = nullptr);
    void refresh() override;

protected:
    bool menuAllowed() const override { return isEditable(); }
    void focusOutEvent(QFocusEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;

private:
    void writeField();
};

} // namespace ui
