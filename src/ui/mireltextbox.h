#pragma once

#include "ui/boundcontrol.h"

#include <QLineEdit>

#include <functional>

class QRegularExpressionValidator;

namespace ui {

// A one-line box over a field: its value takes the field's type (text, number, date or
// logical) at every refresh; text is limited to the field's Big5 width and to characters Big5
// can hold (a refused character is named in a message). Enter moves on as Tab does. A typed
// number or date its field cannot store is refused when the box is left: the message is shown,
// the box shows the stored value again and keeps the focus. A box that lost the focus shows the
// start of its text.
class BoundLineEdit : public ScreenControl<QLineEdit>, public BoundControl
{
    Q_OBJECT
public:
    enum class Kind { Text, Number, Date, Logical };

    explicit BoundLineEdit(QWidget *parent = nullptr);

    // The value the text reads as, after the box's kind.
    db::Value value() const;
    // Shows v; its type becomes the box's kind (a number keeps the decimals given).
    void setValue(const db::Value &v, int decimals = -1);
    Kind kind() const { return m_kind; }
    bool isNumeric() const { return m_kind == Kind::Number; }

    // Shows the bound field (nothing when unbound or unavailable) and takes its width.
    void refresh() override;

protected:
    // Writes value() into the bound field when it differs from what the field holds; a
    // refusal of the table is shown. Nothing when unbound. A date box shows its date as stored.
    void writeField();
    // Puts the focus back after a refused validation, without the focus-received steps.
    void keepFocus();
    // Whether the text cannot be stored (a wrong date, no number, a number wider than its
    // field); the message has been shown then and the box shows the bound field again.
    [[nodiscard]] bool refusedUnstorable();
    bool refocusing() const { return m_refocusing; }
    void focusInEvent(QFocusEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    bool event(QEvent *e) override;
    Big5Validator *big5() const { return m_big5; }

protected:
    int decimals() const { return m_decimals; } // of the bound field; -1 when unknown

private:
    void applyKind();

    Kind m_kind = Kind::Text;
    int m_decimals = -1;
    Big5Validator *m_big5 = nullptr;
    QRegularExpressionValidator *m_number = nullptr;
    bool m_refocusing = false;
};

// The bound text box of the screens' editing protocol.
class Mireltextbox : public BoundLineEdit
{
    Q_OBJECT
public:
    explicit Mireltextbox(QWidget *parent = nullptr);

    QString refreshnames;   // siblings refreshed after an accepted change
    db::Value oldvalue;     // the value when the box got the focus
    bool input_full = false;

    std::function<bool()> onUservalid;
    std::function<void()> onUsergotfocus;
    // Called when the changed value is being left; false keeps the focus (once).
    virtual bool uservalid() { return onUservalid ? onUservalid() : true; }
    virtual void usergotfocus() { if (onUsergotfocus) onUsergotfocus(); }

    void relationvaluerefresh() { refreshSiblings(this, refreshnames); }
    // Shows the field and applies the report-input rule (read-only, skipped by the focus).
    void refresh() override;
    // The validation: a change calls uservalid, refreshes the siblings, takes the value as
    // oldvalue and marks the screen changed; the hook's answer is the result (true unchanged).
    bool validate();

protected:
    void focusInEvent(QFocusEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;

private:
    bool numericKey(QKeyEvent *e); // the numeric typing aid; true when the key was handled
    void applyFocusRule();

    Qt::FocusPolicy m_policy;
};

// The result-grade box: capitals only, one of blank, G, D, I, B; asks for Latin input while it
// has the focus (the screen's imemode remembers the state between grade boxes).
class Mireltextbox_gdib : public BoundLineEdit
{
    Q_OBJECT
public:
    explicit Mireltextbox_gdib(QWidget *parent = nullptr);

    static QString gradeMessage();   // "請輸入正確代碼   G=良好   D=劣化   I=待檢   B=不良"
    static bool isGrade(const QString &text);

    QString refreshnames;
    db::Value oldvalue;

    std::function<void()> onUservalid;
    std::function<void()> onUsergotfocus;
    virtual void uservalid() { if (onUservalid) onUservalid(); }
    virtual void usergotfocus() { if (onUsergotfocus) onUsergotfocus(); }

    void relationvaluerefresh() { refreshSiblings(this, refreshnames); }
    // Shows the field; read-only in report mode 2 unless green_field (it still takes the focus).
    void refresh() override;
    // Refuses a changed value that is not a grade, with the grade message; true when accepted.
    bool validate();

protected:
    void focusInEvent(QFocusEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;

private:
    Qt::InputMethodHints m_savedHints;
};

// The plain text box: bound like the others, no editing protocol of its own.
class b_textbox : public BoundLineEdit
{
    Q_OBJECT
public:
    explicit b_textbox(QWidget *parent = nullptr);

protected:
    void focusOutEvent(QFocusEvent *e) override;
};

} // namespace ui
