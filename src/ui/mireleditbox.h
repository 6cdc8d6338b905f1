#pragma once

#include "ui/boundcontrol.h"

#include <QPlainTextEdit>

namespace ui {

// A multi-line box over a text or memo field. Text Big5 cannot hold is refused with a message,
// and a text field's Big5 width cannot be exceeded; the box keeps the last acceptable text.
// Lines are stored ending in CR LF and shown as plain line breaks.
class BoundTextEdit : public ScreenControl<QPlainTextEdit>, public BoundControl
{
    Q_OBJECT
public:
    explicit BoundTextEdit(QWidget *parent = nullptr);

    QString text() const { return toPlainText(); }
    // The text as the field stores it: every line ends in CR LF.
    QString storedText() const { return toStoredLines(toPlainText()); }
    // Shows text (stored or shown line ends alike) without counting as a change by the user.
    void setText(const QString &text);
    void refresh() override;

protected:
    // Writes the text into the bound field when it differs; a refusal of the table is shown.
    void writeField();
    // Called after each change by the user that was kept.
    virtual void userChanged() {}

private:
    void guardChange();

    QString m_accepted;
    int m_width = 0;
    bool m_setting = false;
};

// The edit box of the screens' editing protocol: `modified` follows the user's changes since
// the box got the focus; leaving it modified writes the field and marks the screen changed.
class Mireleditbox : public BoundTextEdit
{
    Q_OBJECT
public:
    explicit Mireleditbox(QWidget *parent = nullptr);

    bool modified() const { return m_modified; }
    void setModified(bool on) { m_modified = on; }
    void validate();

protected:
    void userChanged() override { m_modified = true; }
    void focusInEvent(QFocusEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;

private:
    bool m_modified = false;
};

// The plain edit box: bound like the others; writes its field when left.
class b_editbox : public BoundTextEdit
{
    Q_OBJECT
public:
    explicit b_editbox(QWidget *parent = nullptr);

protected:
    void focusOutEvent(QFocusEvent *e) override;
};

} // namespace ui
