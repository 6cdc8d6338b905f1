#pragma once

#include "report/layout.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QSpinBox;
class QDoubleSpinBox;
class QLabel;

namespace designer {

// "版面設定": paper, orientation and margins of a layout, and for a label layout the label
// size, the grid and the spacing. OK is taken only for a page set-up and a sheet that a layout
// file can hold (see checkPageSetup, checkLabelSheet).
class PageSetupDialog final : public QDialog
{
    Q_OBJECT
public:
    explicit PageSetupDialog(const report::PageSetup &p, QWidget *parent = nullptr);
    PageSetupDialog(const report::PageSetup &p, const report::LabelSheet &labels, QWidget *parent = nullptr);

    report::PageSetup pageSetup() const;
    // Not enabled while "標籤格式" is not ticked.
    report::LabelSheet labelSheet() const;
    QString message() const;

    void accept() override;

private:
    void paperChanged();

    QComboBox *m_paper, *m_orientation;
    QDoubleSpinBox *m_width, *m_height, *m_left, *m_top, *m_right, *m_bottom;
    QCheckBox *m_labels;
    QSpinBox *m_columns, *m_rows;
    QDoubleSpinBox *m_labelWidth, *m_labelHeight, *m_across, *m_down;
    QLabel *m_message;
};

} // namespace designer
