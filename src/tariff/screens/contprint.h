#pragma once

#include "base/result.h"
#include "common/screens/printdialog.h"
#include "tariff/capacity.h"
#include "tariff/printwork.h"
#include "ui/formvalues.h"
#include "ui/mirelform.h"

#include <QString>

#include <memory>

class QButtonGroup;
class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTableWidget;

namespace db {
class DataSession;
}

namespace report {
class Globals;
}

namespace tariff {

class BillSource;
class cont_m;

// The print dialog of a calculation (property "calc_name", the method's name), opened modally
// by the bill screen (its mainform, a BillSource): the best contract capacity search with its
// comparison grid and the saving of its result into the selected calculation record, and the
// six printouts with their four outputs. Closing drops the comparison and the copies.
class cont_print final : public ui::Mirelform, public ui::WidgetFormValues
{
    Q_OBJECT
public:
    explicit cont_print(const QString &dataFolder, QWidget *parent = nullptr);
    ~cont_print() override;

    // Takes the method, the step and the stored result from the openers (at the first show).
    void openDialog();

    // The search button: the search over the bill screen's months, the grid and the boxes.
    // Step 0 refuses with "請先輸入計算區間" and the focus in the step box.
    [[nodiscard]] base::Status search();
    // The save button: the boxes into the calculation record selected in cont_m.
    [[nodiscard]] base::Status saveResult();
    // Carries out "PREVIEW", "PRINT", "PDF" or "MODIFY" for the chosen printout.
    [[nodiscard]] base::Status report(const QString &word);

    int printout() const;            // the chosen option value 1–6
    void choosePrintout(int value);
    void setPrinterChoice(common::PrintCommands::PrinterChoice choice) { m_printerChoice = std::move(choice); }
    common::PrintCommands *lastCommands() const { return m_commands.get(); }
    // The values the last printout's layout received (report variables).
    const report::Globals *lastGlobals() const { return m_runGlobals.get(); }
    // The session the last printout ran in (PrintWork, tmp_customer, q_co); null before.
    db::DataSession *lastRunSession() const { return m_runSession.get(); }
    // The chart picture the last chart printout drew; empty for the others.
    const QString &lastChartFile() const { return m_chartFile; }

    QSpinBox *stepBox() const { return m_step; }
    QLineEdit *bestBox() const { return m_best; }
    QLineEdit *savingBox() const { return m_saving; }
    QPushButton *searchButton() const { return m_search; }
    QPushButton *saveButton() const { return m_save; }
    QTableWidget *grid() const { return m_grid; }
    QRadioButton *option(int value) const;
    QCheckBox *noAdviceTick() const { return m_noAdvice; }
    QPushButton *previewButton() const { return m_preview; }
    QPushButton *printButton() const { return m_print; }
    QPushButton *pdfButton() const { return m_pdf; }
    QPushButton *cancelButton() const { return m_cancel; }

    void refresh() override;
    // Closing asks nothing and drops the comparison table and the candidate copies.
    bool queryClose() override;

protected:
    void showEvent(QShowEvent *event) override;
    void formKeyPress(QKeyEvent *event) override;
    const QWidget *formRoot() const override { return this; }

private:
    void build();
    void fillGrid();
    void setColumns();
    void tickChanged(int row);
    BillSource *billScreen() const;
    cont_m *recordsScreen() const;
    [[nodiscard]] base::Result<QString> prepare(Printout p, db::DataSession &run, report::Globals &g);
    void run(const char *word);

    QString m_dataFolder;
    bool m_opened = false;
    bool m_filling = false;
    int m_method = 1;
    QString m_classLetter;
    QSpinBox *m_step = nullptr;
    QPushButton *m_search = nullptr;
    QLineEdit *m_best = nullptr;
    QLineEdit *m_saving = nullptr;
    QPushButton *m_save = nullptr;
    QTableWidget *m_grid = nullptr;
    QButtonGroup *m_options = nullptr;
    QCheckBox *m_noAdvice = nullptr;
    QPushButton *m_preview = nullptr;
    QPushButton *m_print = nullptr;
    QPushButton *m_pdf = nullptr;
    QPushButton *m_cancel = nullptr;
    bool m_searched = false;

    common::PrintCommands::PrinterChoice m_printerChoice;
    std::unique_ptr<db::DataSession> m_runSession;
    std::unique_ptr<report::DataSource> m_runData;
    std::unique_ptr<report::Globals> m_runGlobals;
    std::unique_ptr<common::PrintCommands> m_commands;
    QString m_chartFile;
};

} // namespace tariff
