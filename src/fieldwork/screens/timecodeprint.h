#pragma once

#include "ui/mirelform.h"

#include <QList>

class QPushButton;
class QRadioButton;

namespace fieldwork {

// "工時報表 列印": the choice of the three daily reports and the four print words, sent to
// the opener's report_x with the chosen report's layout file; stays open after a run.
class co_timecode_print_s : public ui::Mirelform
{
    Q_OBJECT
public:
    explicit co_timecode_print_s(QWidget *opener, QWidget *parent = nullptr);

    // The chosen report's layout file name.
    QString layoutFile() const;
    // Chooses report i (0 to 2).
    void choose(int i);
    QPushButton *previewButton() const { return m_preview; }
    QPushButton *printButton() const { return m_print; }
    QPushButton *pdfButton() const { return m_pdf; }
    QPushButton *cancelButton() const { return m_cancel; }
    void refresh() override;

protected:
    void formKeyPress(QKeyEvent *event) override;

private:
    void send(const char *word);
    void closeDialog();

    QList<QRadioButton *> m_options;
    QPushButton *m_preview = nullptr, *m_print = nullptr, *m_pdf = nullptr, *m_cancel = nullptr;
};

} // namespace fieldwork
