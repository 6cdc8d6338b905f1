#pragma once

#include "cases/applicationforms.h"
#include "common/screens/printdialog.h"
#include "ui/formvalues.h"
#include "ui/mirelform.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>

class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;

namespace ui { class Mireldatex; class Mireloptiongroup; }

namespace cases {

// The modeless screen `print3` ("用電場所申請表格 列印") of the customer and case manager: the
// site's application forms for the customer selected in the manager. The form list rpt_type
// chooses the page of pf (Page1 to Page15, no tabs) and the layout; the pages are preset once,
// at the first show, from the customer joined with its company. Layouts read the controls
// through frm by their page path ("Page2.type_take", "Page11.pf2.Page1.c_kw"). The screen
// never counts as changed and stays open after printing; only the affidavit text of page 10 is
// stored (in system, whenever its box is left).
class print3 final : public ui::Mirelform, public ui::WidgetFormValues
{
    Q_OBJECT
public:
    explicit print3(const QString &dataFolder, QWidget *parent = nullptr);
    ~print3() override;

    // The customer selected in the opener now; empty when none. By default the manager's
    // selected customer (the opener is mainform); replaceable for tests.
    std::function<QString()> selectedCustomer;
    // The printer choice handed to every print's commands (tests); null: the system's.
    void setPrinterChoice(common::PrintCommands::PrinterChoice choice) { m_printerChoice = std::move(choice); }

    // Reads the preset row and fills the pages; runs at the first show unless called.
    void openForm();

    int entry() const;
    void setEntry(int entry);
    // The control at a path below the screen ("date", "Page7.place_o"); null when none.
    QWidget *control(const QString &path) const { return ui::controlAt(body(), path); }

    // Prints the chosen form: "Print", "Preview", "Modify" or "PDF" (any other word does
    // nothing). Without a selected customer it says "請先選取要列印的客戶"; a missing layout
    // file is named in a message; several companies of the technician's name are announced
    // before the first of them prints. Failures are shown where they happen.
    void report(const QString &type);
    // The toolbar's print: no kind of output, so nothing happens.
    void Report() override {}

    // The commands of the last print while its preview may still be open; null before.
    common::PrintCommands *lastCommands() const { return m_commands.get(); }
    // The print data while a print runs (frm then points at the screen); null otherwise.
    ApplicationPrint *printData() const { return m_print.get(); }

    void refresh() override;

protected:
    const QWidget *formRoot() const override { return body(); }
    void showEvent(QShowEvent *event) override;
    void formKeyPress(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void build();
    void buildPages();
    void fill(const ApplicationPresets &p);
    void applyEntry();
    void applyEnabling();
    void refreshCompanyLabels(int page);
    void siteChosen(int page);
    void sumLoads();
    void storeAffidavit();
    base::Status print(const QString &word);

    QString m_dataFolder;
    bool m_opened = false;
    bool m_filling = false;
    std::unique_ptr<ApplicationPrint> m_print;
    std::unique_ptr<common::PrintCommands> m_commands;
    common::PrintCommands::PrinterChoice m_printerChoice;

    ui::Mireloptiongroup *m_type = nullptr;
    QStackedWidget *m_pf = nullptr;
    QList<QWidget *> m_pages;   // Page1 .. Page15
    ui::Mireldatex *m_date = nullptr;
    QLabel *m_dateLabel = nullptr;
    QPlainTextEdit *m_contents = nullptr;
    QPushButton *m_printButton = nullptr;
    QPushButton *m_previewButton = nullptr;
    QPushButton *m_pdfButton = nullptr;
    QPushButton *m_abortButton = nullptr;
};

} // namespace cases
