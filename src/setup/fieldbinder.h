#pragma once

#include "base/result.h"
#include "db/value.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QLineEdit;
class QSpinBox;
class QWidget;

namespace db {
class Table;
}

namespace setup {

// Binds controls of a settings screen to fields of the current row of one table: load() shows
// the row, and each control writes its value into the row as soon as it is left (a check box or
// an option button when it is clicked; a text box or spinner when it loses the focus). A write happens only when the value differs from the
// stored one, which is read again first so that changes made elsewhere to other fields or bits
// are kept. A write that fails is told through Alert. A text box over a number or date field
// refuses text its field cannot store: the message is shown, the box shows the stored value
// again and keeps the focus. A text box that lost the focus shows the start of its text.
class FieldBinder final : public QObject
{
    Q_OBJECT
public:
    explicit FieldBinder(db::Table *table, QObject *parent = nullptr);
    ~FieldBinder() override;

    db::Table *table() const { return m_table; }

    // A check box storing 1 when ticked and 0 when not.
    void bindCheck(QCheckBox *box, const QString &field);
    // A check box standing for bit n of an integer field: ticking sets it, unticking clears it.
    void bindBit(QCheckBox *box, const QString &field, int bit);
    // An option group whose button ids are the stored numbers (1, 2, ...). With zeroAsFirst a
    // stored 0 (or any number without a button) shows as the first button and is stored as its
    // number by load().
    void bindOptions(QButtonGroup *group, const QString &field, bool zeroAsFirst = false);
    // A spinner storing its number.
    void bindSpin(QSpinBox *spin, const QString &field);
    // A text box; toStored turns the shown text into the stored one (identity when empty), and
    // afterWrite runs with the stored text after each write.
    void bindText(QLineEdit *edit, const QString &field,
                  std::function<QString(const QString &)> toStored = {},
                  std::function<void(const QString &)> afterWrite = {});

    // Shows the current row in every control; writes the values load() is to store.
    void load();
    // Writes every control whose value differs from the row (the screen is closing).
    void commitAll();
    // Writes the control w when it is bound and differs; false when a write failed. A failed
    // write is shown by the binder itself and the control shows the stored value again.
    bool commit(QWidget *w);
    // Every control made read-only (read-only text boxes, disabled others) or editable.
    void setReadOnly(bool readOnly);

signals:
    // A field was written.
    void written(const QString &field);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Binding
    {
        QPointer<QWidget> widget;
        QString field;
        // The value the control asks to store, given the stored one.
        std::function<db::Value(const db::Value &stored)> wanted;
        std::function<void(const db::Value &stored)> show;
        std::function<void(const db::Value &stored)> afterWrite;
        // Whether the control's entry can be stored at all; the failure is the message to show.
        std::function<base::Status()> check;
        bool writeOnLoad = false;  // load() stores what it shows
        QList<QPointer<QWidget>> parts; // the other widgets of the control (option buttons)
    };

    void add(Binding b, QWidget *focusTarget);
    bool write(const Binding &b);
    const Binding *find(QObject *o) const;

    db::Table *m_table;
    QList<Binding> m_bindings;
};

// True when two field values are the same setting: texts without their trailing blanks,
// numbers by value, the rest as they are.
bool sameSetting(const db::Value &a, const db::Value &b);

} // namespace setup
