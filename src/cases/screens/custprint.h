#pragma once

#include "cases/customerreports.h"
#include "common/screens/printdialog.h"
#include "ui/formvalues.h"
#include "ui/mirelform.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

class QComboBox;
class QLabel;
class QPushButton;
class QSpinBox;

namespace ui { class Mireldatex; class Mireloptiongroup; }

namespace cases {

// The modal print dialog `cust_print` ("客戶及案件報表 列印") of the customer and case manager:
// seven list reports over the tables of dataFolder. The manager hands over, as properties,
// "cust_id" (its selected customer), "selected_ids" and "shown_ids" (cust_id lists of its
// customer list). Each print opens its tables in a session of its own, builds PrintWork
// afresh (customerReportCursor), points frm at the dialog (layouts read its controls by name)
// and the report variables date1/date2 at the period, runs the word through the shared print
// commands, then releases frm and closes every table it opened, also after a failure. The
// dialog stays open until "取消列印" or Esc.
class cust_print final : public ui::Mirelform, public ui::WidgetFormValues, public common::PrintOpener
{
    Q_OBJECT
public:
    explicit cust_print(const QString &dataFolder, QWidget *parent = nullptr);
    ~cust_print() override;

    // Reads the manager's arguments and fills the lists; runs at the first show unless called.
    void openChoices();

    // The choice the controls make now.
    CustomerReportChoice choice() const;
    CustomerReport kind() const;
    void setKind(CustomerReport kind);

    // Carries out PREVIEW, PRINT, PDF or MODIFY for the chosen kind.
    void report_x(const QString &word) override;
    using common::PrintOpener::report_x;
    // The commands of the last print while their preview may still be open; null before.
    common::PrintCommands *lastCommands() const { return m_commands.get(); }
    // The printer choice handed to every print's commands (tests); null: the system's.
    void setPrinterChoice(common::PrintCommands::PrinterChoice choice) { m_printerChoice = std::move(choice); }
    // True while a print runs (frm points at the dialog).
    bool printing() const { return m_printing; }

    QPushButton *printButton() const { return m_print; }
    QPushButton *previewButton() const { return m_preview; }
    QPushButton *pdfButton() const { return m_pdf; }
    QPushButton *abortButton() const { return m_abort; }

    void refresh() override;

    // A control's value as a layout reads it through frm; besides the controls, "cust_id" gives
    // the customer selected in the manager.
    std::optional<db::Value> formValue(const QString &path) const override;

protected:
    const QWidget *formRoot() const override { return body(); }
    void showEvent(QShowEvent *event) override;
    void formKeyPress(QKeyEvent *event) override;

private:
    void build();
    void enableForKind();
    base::Status print(const QString &word);

    QString m_dataFolder;
    bool m_opened = false;
    bool m_printing = false;
    std::unique_ptr<common::PrintCommands> m_commands;
    common::PrintCommands::PrinterChoice m_printerChoice;
    QStringList m_selectedIds, m_shownIds;
    QString m_custId;

    ui::Mireloptiongroup *m_kind = nullptr;
    ui::Mireloptiongroup *m_customers = nullptr;
    QLabel *m_note = nullptr;
    ui::Mireloptiongroup *m_range = nullptr;
    QComboBox *m_caseFrom = nullptr;
    QComboBox *m_caseTo = nullptr;
    ui::Mireldatex *m_dateFrom = nullptr;
    ui::Mireldatex *m_dateTo = nullptr;
    ui::Mireloptiongroup *m_sent = nullptr;
    QSpinBox *m_year = nullptr;
    QSpinBox *m_month = nullptr;
    QComboBox *m_unitTpc = nullptr;
    QComboBox *m_unitMgr = nullptr;
    ui::Mireldatex *m_period1 = nullptr;
    ui::Mireldatex *m_period2 = nullptr;
    QLabel *m_contract = nullptr;
    QLabel *m_customer = nullptr;
    ui::Mireloptiongroup *m_reminder = nullptr;
    QPushButton *m_print = nullptr;
    QPushButton *m_preview = nullptr;
    QPushButton *m_pdf = nullptr;
    QPushButton *m_abort = nullptr;
    QList<QList<QWidget *>> m_kindControls;   // index kind - 1
};

} // namespace cases
