#pragma once

#include "common/screens/printdialog.h"
#include "personnel/technicians.h"
#include "ui/formvalues.h"
#include "ui/mirelform.h"

#include <QDate>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QTableWidget;

namespace ui {
class Mireldatex;
class Mireloptiongroup;
}

namespace personnel {

class staffs;

// The registration-form dialog `staffs_print` ("電氣技術人員資料表 列印"), modal, opened by the
// register (its mainform), whose chosen company and selected rows it takes at opening. Twelve
// forms, each with its page of the page frame `pf` (page1 to page12, no tabs); layouts read the
// pages through frm. Pages 6 and 7 record changes, written back by the closing steps that
// every close runs (page 6 after a question; page 7 with a dismissal and an update question).
class staffs_print final : public ui::Mirelform, public ui::WidgetFormValues
{
    Q_OBJECT
public:
    explicit staffs_print(const QString &dataFolder, QWidget *parent = nullptr);
    ~staffs_print() override;

    std::function<QDate()> today;
    // The picker of page 7 (staffs_sel with the company); returns the chosen id, empty: none.
    std::function<QString(const QString &p_no2)> pickTechnician;
    // The calendar of page 7's birthday button; returns the chosen date, invalid: none.
    std::function<QDate(const QDate &start)> pickDate;
    void setPrinterChoice(common::PrintCommands::PrinterChoice choice) { m_printerChoice = std::move(choice); }

    // Takes the company and the selection from the opener and counts; runs at the first show.
    void openDialog();
    // Carries out "Preview", "Print", "PDF" or "Modify" for the chosen form.
    void report(const QString &kind);
    // The closing steps; true when the dialog may close.
    bool queryClose() override;

    int form() const;
    void chooseForm(int value);   // 1 to 12
    const QList<SelStaff> &selStaffs() const { return m_sel; }
    const OpeningCounts &counts() const { return m_counts; }
    bool p6Updated() const { return m_p6Updated; }
    bool p7Updated() const { return m_p7Updated; }
    common::PrintCommands *lastCommands() const { return m_commands.get(); }
    // Tables open while the last layout ran (aliases).
    const QStringList &openDuringRun() const { return m_openDuringRun; }

    QStackedWidget *pages() const { return m_pf; }
    QWidget *page(int n) const;
    // The control name on page n; null when none.
    QWidget *control(int page, const QString &name) const;
    ui::Mireloptiongroup *formChoice() const { return m_rptType; }
    QTableWidget *changeGrid() const { return m_grid; }
    // Page 7: the pick or clear button of row, the birthday button of row.
    void pickRow(int row);
    void birthdayRow(int row);
    QPushButton *printButton() const { return m_print; }
    QPushButton *previewButton() const { return m_preview; }
    QPushButton *pdfButton() const { return m_pdf; }
    QPushButton *endButton() const { return m_end; }
    void refresh() override;

protected:
    const QWidget *formRoot() const override { return body(); }
    void showEvent(QShowEvent *event) override;
    void formKeyPress(QKeyEvent *event) override;

private:
    void build();
    void fillOpening();
    QWidget *applicationBlock(QWidget *page, bool certificate);
    void buildPage3(QWidget *page);
    void buildPage5(QWidget *page);
    void buildPage6(QWidget *page);
    void buildPage7(QWidget *page);
    void buildPage9(QWidget *page);
    void buildPage11(QWidget *page);
    void buildPage12(QWidget *page);
    void fillGrid();
    void fillGridRow(int row);
    void gridEdited(int row, int column);
    void recomputePlaces(bool newColumn);
    void p6_save();
    void p7_save();
    void closeDialog();

    QString m_dataFolder;
    QString m_p_no2;
    QString m_companyName;
    bool m_opened = false;
    bool m_closingDone = false;
    bool m_filling = false;
    bool m_p6Updated = false;
    bool m_p7Updated = false;
    QList<SelStaff> m_sel;
    OpeningCounts m_counts;
    std::unique_ptr<common::PrintCommands> m_commands;
    std::unique_ptr<db::DataSession> m_runSession;
    std::unique_ptr<report::DataSource> m_runData;
    common::PrintCommands::PrinterChoice m_printerChoice;
    QStringList m_openDuringRun;

    QLabel *m_company = nullptr;
    ui::Mireloptiongroup *m_rptType = nullptr;
    QStackedWidget *m_pf = nullptr;
    QTableWidget *m_grid = nullptr;
    QPushButton *m_print = nullptr;
    QPushButton *m_preview = nullptr;
    QPushButton *m_pdf = nullptr;
    QPushButton *m_end = nullptr;
};

} // namespace personnel
