#pragma once

#include "ui/mirelform.h"

#include <QStringList>

class QPushButton;
class QRadioButton;

namespace personnel {

// The employee print dialog `employee_print` ("列印"): modeless, centred, its opener (the
// register, `mainform`) as its only parameter. One of the three lists is chosen; each button
// calls the opener's report_x(word, chosen caption + ".frx", this), as often as the user
// likes, until it is closed (取消列印 or Esc). PDF is enabled while a converter is known.
class employee_print final : public ui::Mirelform
{
    Q_OBJECT
public:
    explicit employee_print(QWidget *parent = nullptr);

    // The layout file name of the chosen list.
    QString layoutFile() const;
    void choose(int list);   // 0, 1 or 2, in the dialog's order
    QRadioButton *option(int list) const { return m_options.value(list); }
    QPushButton *printButton() const { return m_printButton; }
    QPushButton *previewButton() const { return m_previewButton; }
    QPushButton *pdfButton() const { return m_pdfButton; }
    QPushButton *cancelButton() const { return m_cancelButton; }
    void refresh() override;

protected:
    void formKeyPress(QKeyEvent *event) override;

private:
    void send(const char *word);
    void closeDialog();

    QList<QRadioButton *> m_options;
    QPushButton *m_printButton = nullptr;
    QPushButton *m_previewButton = nullptr;
    QPushButton *m_pdfButton = nullptr;
    QPushButton *m_cancelButton = nullptr;
};

} // namespace personnel
