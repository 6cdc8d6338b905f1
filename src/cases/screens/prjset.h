#pragma once

#include "ui/mirelform.h"

#include "base/result.h"

#include <QList>
#include <QString>

class QAbstractButton;
class QCheckBox;
class QLabel;
class QRadioButton;

namespace db { class Table; }

namespace cases {

// The modal dialog `prj_set` ("案件設定"): the settings of one case, bound to the current row
// of the manager's open `projects` table (its opener's, or the one given by setTarget). Every
// change is written at once through the engine's write protocol (the row is locked, read
// again and written), so changes of other settings made meanwhile by others are kept. A
// change of a 20 ℃ setting also sets `temp_old` to `temp` − 1. Closing asks nothing.
class prj_set final : public ui::Mirelform
{
    Q_OBJECT
public:
    explicit prj_set(QWidget *parent = nullptr);
    ~prj_set() override;

    // The case row to edit; by default the opener's current case. Null: nothing to edit.
    void setTarget(db::Table *projects) { m_target = projects; }
    db::Table *target() const;

    // Stores the opening conversions (seal kinds 0 → 1, fill type 0 → 2) and shows the row;
    // runs at the first show unless called earlier. The failure has been shown.
    [[nodiscard]] base::Status openSettings();

    // A box for a whole field or one bit of it; the buttons are named after the field, with
    // "_" and the bit number for a bit ("pf_flag_7"), and "fill_type_3" for a choice.
    QAbstractButton *control(const QString &name) const;
    QLabel *cal20Heading() const { return m_cal20Heading; }

    void refresh() override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    struct Binding
    {
        QAbstractButton *button = nullptr;
        QString field;
        int bit = -1;          // -1: the whole field, 0 or 1
        int choice = 0;        // a choice of the field's value (radio buttons); 0: none
        bool marksTemp = false;
    };

    void build();
    QCheckBox *addBox(QWidget *parent, const QString &caption, const QString &field, int bit, bool marksTemp);
    QRadioButton *addChoice(QWidget *parent, const QString &caption, const QString &field, int value);
    void changed(const Binding &b, bool on);
    // Writes value into field of the re-read row (with temp_old when marksTemp).
    void write(const QString &field, qint64 value, bool marksTemp);
    void showCouplings();

    db::Table *m_target = nullptr;
    bool m_opened = false;
    bool m_showing = false;
    QList<Binding> m_bindings;
    QList<QWidget *> m_cal20Group;
    QLabel *m_cal20Heading = nullptr;
};

} // namespace cases
