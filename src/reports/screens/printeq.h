#pragma once

#include "base/result.h"
#include "reports/equipmentanalysis.h"
#include "ui/mirelform.h"

#include <QString>

#include <functional>
#include <memory>

class QButtonGroup;
class QLabel;
class QPushButton;
class QRadioButton;

namespace common { class PrintCommands; }
namespace frame { class ScreenRegistry; }
namespace report { class TableDataSource; }

namespace reports {

// The equipment analysis dialog `print_eq` ("設備分析表 列印"), opened modally by the case
// editor as its mainform. At its first show it gathers the overview and detail cursors once in
// the editor's set of open tables (gatherEquipmentAnalysis) for the item chosen in the editor's
// item list; its buttons preview, print, convert to PDF or (right press on preview) design the
// layout of the chosen kind. While it is open the main toolbar's Print, Delete and Exit are
// disabled. Closing closes the cursors; its Tag is empty. Without an editor it shows its
// controls over empty cursors.
class print_eq final : public ui::Mirelform
{
    Q_OBJECT
public:
    explicit print_eq(QWidget *parent = nullptr);
    ~print_eq() override;

    // Gathers the cursors from the mainform editor; runs once (at the first show unless called
    // earlier). A failure is shown and returned.
    base::Status gather();

    // "PREVIEW", "PRINT", "PDF" or "MODIFY" for the chosen kind; a failure is shown and returned.
    base::Status report(const QString &word);

    // The chosen overview type (the type option's), and the layout the kind and type choose.
    int chosenType() const;
    bool detailChosen() const;
    QString layoutStem() const;
    const AnalysisData &data() const { return m_data; }

    // Called with the commands of each report before they run (headless use: the printer choice).
    std::function<void(common::PrintCommands &)> prepareCommands;
    // The commands of the last report; null before the first.
    const common::PrintCommands *lastCommands() const { return m_commands.get(); }

    QButtonGroup *opt_kind = nullptr;       // 1 overview, 2 detail
    QRadioButton *opt_overview = nullptr;
    QRadioButton *opt_detail = nullptr;
    QButtonGroup *opt_type = nullptr;       // 1 … 9 in the order of analysisTypes()
    QLabel *lbl_mk_no = nullptr;
    QPushButton *Command_Preview = nullptr;
    QPushButton *Command_Print = nullptr;
    QPushButton *Command_Pdf = nullptr;
    QPushButton *Command_Cancel = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
    void formKeyPress(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void build();
    db::DataSession &dataSession();

    bool m_gathered = false;
    AnalysisData m_data;
    std::unique_ptr<report::TableDataSource> m_source;
    std::unique_ptr<common::PrintCommands> m_commands;
};

// Registers print_eq in registry.
void registerEquipmentAnalysisScreens(frame::ScreenRegistry &registry);

} // namespace reports
