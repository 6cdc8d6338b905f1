#pragma once

#include "report/layout.h"

#include <QDialog>

class QComboBox;
class QDoubleSpinBox;
class QLabel;

namespace designer {

// "版面設定": paper, orientation and margins of a layout. OK is taken only for a page
// set-up that a layout file can hold (see checkPageSetup).
class PageSetupDialog final : public QDialog
{
    Q_OBJECT
public:
    explicit PageSetupDialog(const report::PageSetup &p, QWidget *parent = nullptr);

    report::PageSetup pageSetup() const;
    QString message() const;

    void accept() override;

private:
    void paperChanged();

    QComboBox *m_paper, *m_orientation;
    QDoubleSpinBox *m_width, *m_height, *m_left, *m_top, *m_right, *m_bottom;
    QLabel *m_message;
};

} // namespace designer
