#pragma once

#include "ui/mirelform.h"

#include "sales/quotationprint.h"

#include <QList>

#include <memory>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;

namespace common { class PrintCommands; }
namespace ui { class Mireldatex; }

namespace sales {

// The modal dialog `quotation_print` ("報價單統計表 及 派工表 列印"): the eight printouts of the
// quotations, over the open tables of the quotation screen (its opener, mainform, read through
// QuotationPrintSource). Opening brings the roll-ups up to date (fix_quotation); kinds 2 to 8
// need right 17. Every output builds its rows anew; the dialog stays open until cancelled.
class quotation_print final : public ui::Mirelform
{
    Q_OBJECT
public:
    explicit quotation_print(const QString &dataFolder, QWidget *parent = nullptr);
    ~quotation_print() override;

    // Carries out a word of the print protocol (common::kPreviewWord …).
    void report_x(const QString &word);
    // The choice as the controls stand.
    QuotationPrintChoice choice() const;
    void setKind(int kind);
    int kind() const;

    QRadioButton *kindOption(int kind) const { return m_kinds.value(kind - 1); }
    QRadioButton *sortOption(int i) const { return m_sorts.value(i - 1); }
    QRadioButton *dataOption(int i) const { return m_data.value(i - 1); }
    QCheckBox *amountTick() const { return m_amount; }
    QCheckBox *customerTick() const { return m_onlyCustomer; }
    QComboBox *salesChoice() const { return m_sales; }
    ui::Mireldatex *fromBox() const { return m_from; }
    ui::Mireldatex *toBox() const { return m_to; }
    QLabel *periodLabel() const { return m_periodLabel; }
    QGroupBox *criteria() const { return m_criteria; }
    QPushButton *pdfButton() const { return m_pdf; }
    // The word's PDF file name of a kind: its caption made safe, and ".PDF".
    static QString pdfName(int kind);
    // The commands of the last output (null before the first).
    common::PrintCommands *lastCommands() const { return m_commands.get(); }
    // Replaces the printer choice of the output (headless tests).
    std::function<void(common::PrintCommands &)> prepareCommands;

protected:
    void showEvent(QShowEvent *event) override;
    void formKeyPress(QKeyEvent *event) override;

private:
    void setUp();
    QuotationPrintSource *source() const;
    base::Status output(const QString &word);

    QString m_dataFolder;
    bool m_ready = false;
    QList<QRadioButton *> m_kinds;
    QList<QRadioButton *> m_sorts;
    QList<QRadioButton *> m_data;
    QCheckBox *m_amount = nullptr;
    QCheckBox *m_onlyCustomer = nullptr;
    QComboBox *m_sales = nullptr;
    ui::Mireldatex *m_from = nullptr;
    ui::Mireldatex *m_to = nullptr;
    QLabel *m_periodLabel = nullptr;
    QGroupBox *m_criteria = nullptr;
    QPushButton *m_print = nullptr;
    QPushButton *m_preview = nullptr;
    QPushButton *m_pdf = nullptr;
    QPushButton *m_cancel = nullptr;
    std::unique_ptr<common::PrintCommands> m_commands;
};

} // namespace sales
