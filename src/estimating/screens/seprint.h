#pragma once

#include "base/result.h"
#include "common/screens/printdialog.h"
#include "ui/mirelform.h"

#include <QString>

#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QMenuBar;
class QPushButton;

namespace db {
class DataSession;
class Table;
}
namespace frame {
class ScreenRegistry;
}
namespace report {
class TableDataSource;
}

namespace estimating {

// What the print dialog needs of the estimate editor that opens it.
class SePrintEditor
{
public:
    virtual ~SePrintEditor() = default;
    // The editor's open tables: WorkBom, WorkBase and the settings row se.
    virtual db::DataSession &workArea() = 0;
    // The full path of the estimate's item file; empty for an estimate without a name.
    virtual QString caption() const = 0;
    // The editor's changed flag, set whenever the dialog's is.
    virtual void setUpdated(bool changed) = 0;
    // The customer id of the quotation screen that started the module; empty without one.
    virtual QString customerId() const = 0;
};

// The estimate print dialog "列印": the layout, the report's header texts, the summary levels,
// the placements and spacings (all written straight into the header row), and the outputs
// preview, printer, text file, PDF, workbook and dBase table, and the layout's design. Each
// output builds WorkPrint first when the settings changed. Without an editor the dialog works
// on an empty estimate of its own.
class se_print final : public ui::Mirelform
{
    Q_OBJECT
public:
    explicit se_print(SePrintEditor *editor, QWidget *parent = nullptr);
    ~se_print() override;

    QLineEdit *ReportForm = nullptr;
    QPushButton *btnChoose = nullptr;
    QLineEdit *p_date = nullptr, *p_no = nullptr, *p_checker = nullptr, *p_maker = nullptr;
    QLineEdit *p_b_page = nullptr, *p_pages = nullptr, *realpages = nullptr;
    QComboBox *p_level = nullptr, *p_sum_loc = nullptr, *p_tot_loc = nullptr, *p_NoSpRow = nullptr;
    QComboBox *p_sum_loc2 = nullptr, *p_NoSpRow2 = nullptr, *OutType = nullptr;
    QCheckBox *p_od_type = nullptr;
    QPushButton *BtnPreview = nullptr, *BtnPrint = nullptr, *BtnModify = nullptr;
    QPushButton *CommandSaveAsDefault = nullptr, *BtnExit = nullptr;

    bool needreset = true;
    int p_rows = 25;

    // The outputs, as the buttons run them; failures are shown and returned.
    base::Status preview();
    base::Status output();
    base::Status modify();
    base::Status saveAsDefault();
    // The customer variables and, when needreset, the build.
    base::Status dataprepare();

    // The file stem of the outputs: the editor caption's name without folder and extension.
    QString stem() const;
    // The path of the last file written by 輸出.
    const QString &lastOutput() const { return m_lastOutput; }
    // The printer choice for 印表機 (tests replace it).
    void setPrinterChoice(common::PrintCommands::PrinterChoice choice) { m_printerChoice = std::move(choice); }
    // The designer run of 報表修改 (tests replace it): layout path, data, menu bar, run options.
    using Designer = std::function<base::Result<bool>(const QString &, report::DataSource *, QMenuBar *,
                                                      const report::RenderOptions &)>;
    void setDesigner(Designer designer) { m_designer = std::move(designer); }
    // The preview's commands while its window is open, or null.
    common::PrintCommands *printCommands() const { return m_commands.get(); }

protected:
    void formKeyPress(QKeyEvent *event) override;
    // The window frame offers no close box: 結束 or Esc close the dialog.
    void showEvent(QShowEvent *event) override;

private:
    db::DataSession &ws();
    db::Table *header();
    int headerInt(const char *field);
    void writeHeader(const char *field, const db::Value &value);
    void markChanged();
    void layoutChanged();
    void refreshButtons();
    void refreshLevelControls();
    void showHeader();
    void buildControls();
    // The common steps around an output: variables, build, WorkPrint selected; then out.
    base::Status withVariables(const std::function<base::Status(const QString &layoutPath)> &out);
    base::Status writeWorkbook(const QString &path);
    base::Status alerted(const base::Status &s); // s, shown when it failed

    SePrintEditor *m_editor;
    std::unique_ptr<db::DataSession> m_own;
    std::unique_ptr<report::TableDataSource> m_data;
    std::unique_ptr<common::PrintCommands> m_commands;
    common::PrintCommands::PrinterChoice m_printerChoice;
    Designer m_designer;
    QString m_lastOutput;
    int m_realpages = 0;
    bool m_showing = false;
};

// Registers se_print: opened with the estimate editor (a SePrintEditor) as its parent.
void registerEstimatePrintScreens(frame::ScreenRegistry &registry);

} // namespace estimating
