#pragma once

#include "base/result.h"
#include "cases/customerlabels.h"
#include "ui/mirelform.h"

#include <QString>

#include <functional>
#include <memory>

class QButtonGroup;
class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTreeWidget;
class QTreeWidgetItem;

namespace common { class PrintCommands; }
namespace report { class TableDataSource; }

namespace cases {

// The customer labels `print_customer_label` ("列印 客戶標籤"): customers found with the
// opener's quick filter (the customer and case manager), moved into a list of chosen customers
// whose contact line and telephone can be edited, printed, previewed, converted to PDF or
// opened in the designer through the label layout of the chosen direction. The content
// settings are written to the settings row at each change. Modal; its position is remembered.
class print_customer_label final : public ui::Mirelform
{
    Q_OBJECT
public:
    explicit print_customer_label(const QString &dataFolder, QWidget *parent = nullptr);
    ~print_customer_label() override;

    // The search `set_lv_cust`: fills the found list anew. A read failure is shown.
    void set_lv_cust();
    // "加入" / "移除": the selected rows to the other list, visited from the last.
    void addSelected();
    void removeSelected();
    // "PRINT", "PREVIEW", "MODIFY" or "PDF" over the chosen list; the outcome is returned and
    // shown when it failed.
    base::Status report(const QString &word);

    // The state list's choice the screen searches with: the opener's, read when the screen opens
    // and at each search; without the manager as opener, the one set here. The caption shows it.
    void setState(LabelState state);
    LabelState state() const;

    // Called with the commands of each report before they run (headless use: the printer choice).
    std::function<void(common::PrintCommands &)> prepareCommands;
    // The commands of the last report (what it previewed or printed); null before the first.
    const common::PrintCommands *lastCommands() const { return m_commands.get(); }

    QLineEdit *cust_no = nullptr;
    QLineEdit *cust_name = nullptr;
    QPushButton *Command_Search = nullptr;
    QButtonGroup *opts_header = nullptr;
    QButtonGroup *opts_address = nullptr;
    QButtonGroup *opts_title = nullptr;
    QCheckBox *check_tel1 = nullptr;
    QCheckBox *check_tel2 = nullptr;
    QTreeWidget *lv_cust = nullptr;
    QTreeWidget *lv = nullptr;
    QPushButton *Command_Add = nullptr;
    QPushButton *Command_Remove = nullptr;
    QLineEdit *contact = nullptr;
    QLineEdit *tel = nullptr;
    QSpinBox *begin_label = nullptr;
    QButtonGroup *print_dir = nullptr;
    QPushButton *Command_Print = nullptr;
    QPushButton *Command_Preview = nullptr;
    QPushButton *Command_Pdf = nullptr;
    QPushButton *Command_Cancel = nullptr;

    // The layout of the chosen direction and the PDF file it makes.
    QString layoutName() const;

protected:
    void showEvent(QShowEvent *event) override;
    void formKeyPress(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void build();
    void readOpener();
    LabelSettings currentSettings() const;  // what the option groups and boxes show
    void settingsChanged();
    void renewButtons();
    void rowChosen();
    void storeEdits();
    void moveRows(QTreeWidget *from, QTreeWidget *to);
    QList<LabelRow> chosenRows() const;

    QString m_dataFolder;
    LabelState m_state = LabelState::Active;
    bool m_opened = false;
    bool m_loading = false;
    int m_contactWidth = 0;
    QTreeWidgetItem *m_editing = nullptr;
    std::unique_ptr<report::TableDataSource> m_source;
    std::unique_ptr<common::PrintCommands> m_commands;
};

} // namespace cases
