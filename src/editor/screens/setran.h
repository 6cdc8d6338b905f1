#pragma once

#include "ui/mirelform.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QRadioButton;

namespace frame { class ScreenRegistry; }

namespace editor {

// The low-voltage part of the fine-adjustment dialogs: the range list (3, 4, 5) and the two
// check boxes, with their explaining lines.
class LowVoltageChoice final : public QWidget
{
    Q_OBJECT
public:
    explicit LowVoltageChoice(QWidget *parent = nullptr);
    // "T" or "F" for the cap at 100 (on unless the actual value is kept), "T" or "F" for moving
    // a value of 100, then the range.
    QString text() const;

    QComboBox *range = nullptr;
    QCheckBox *keepAbove100 = nullptr;
    QCheckBox *adjust100 = nullptr;
};

// The dialog `setran` ("設定微調值"): multiply every adjustable field by a factor, or draw the
// readings afresh from the 60 s readings between two bounds, and the low-voltage step. Its Tag
// is the text that adjustmentText (editor/adjust.h) writes, empty when cancelled.
class setran final : public ui::Mirelform
{
    Q_OBJECT
public:
    explicit setran(QWidget *parent = nullptr);

    // Enables the boxes of the chosen mode.
    void refreshMode();
    // Sets the Tag (empty: cancelled) and unloads.
    void answer(const QString &tag);
    // The answer of the dialog as it stands.
    QString resultText() const;

    QRadioButton *byFactor = nullptr;
    QRadioButton *byDraw = nullptr;
    QLineEdit *factor = nullptr;
    QLineEdit *lower = nullptr;
    QLineEdit *upper = nullptr;
    LowVoltageChoice *lowVoltage = nullptr;
};

// The dialog `setran_rx` ("設定 絕緣電阻微調值"): the low-voltage part alone; its Tag is that
// part's text, empty when cancelled.
class setran_rx final : public ui::Mirelform
{
    Q_OBJECT
public:
    explicit setran_rx(QWidget *parent = nullptr);
    void answer(const QString &tag);

    LowVoltageChoice *lowVoltage = nullptr;
};

// Registers `setran`, `setran_rx` and `edit_pic`.
void registerAdjustScreens(frame::ScreenRegistry &registry);

} // namespace editor
