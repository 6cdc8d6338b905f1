#pragma once

#include "ui/mirelform.h"

#include "cases/accidents.h"
#include "common/screens/printdialog.h"
#include "report/tabledatasource.h"

#include <QString>

#include <functional>
#include <memory>

class QComboBox;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace ui { class Mireldatex; }

namespace cases {

// The modeless screen `eventlist` ("電氣事故報告 [name]"): the electrical accident reports of
// one customer of the data folder, filtered by a date range and a search text, with new, edit
// and delete, and the print of the selected report on the form `events` through the print
// dialog. The customer comes from openList, or from the properties cust_id and cust_name set
// before the first show.
class eventlist final : public ui::Mirelform, public common::PrintOpener
{
    Q_OBJECT
public:
    explicit eventlist(const QString &dataFolder, QWidget *parent = nullptr);

    // Sets the customer, the caption and the default filter (from today's date), and fills the
    // list with its first row selected.
    void openList(const QString &custId, const QString &custName, const QDate &today = QDate::currentDate());

    // The editor run by "新增" (empty id) and "編輯": returns the saved report's id, empty when
    // nothing was saved. By default the registered modal screen event_edit.
    std::function<QString(const QString &id)> editorOpener;

    // Fills the list afresh from the table with the bar's filter; the failure has been shown.
    void fillList();
    void addReport();
    void editReport();
    void DeleteData() override;
    // The print of the selected report: its print data are made (AccidentPrint), the print
    // dialog "電氣事故報告表" runs, and everything is closed once it has closed. Without a
    // selected row it says "請先選取要列印的填表日期".
    void Report() override;
    // One word of the print dialog for the report being printed: customer and company are
    // positioned again, then the word runs; the PDF goes into the PDF folder under
    // AccidentPrint::pdfName. Does nothing outside Report.
    void report_x(const QString &word) override;
    using common::PrintOpener::report_x;

    // The dialog run by Report; by default openPrintDialog.
    std::function<void(common::PrintOpener &opener, const QString &title)> printDialogOpener;
    // While Report runs: the print data and the commands of the words; null otherwise.
    AccidentPrint *printData() const { return m_print.get(); }
    common::PrintCommands *printCommands() const { return m_commands.get(); }
    // The outcome of the last word (its failure has been shown).
    const base::Status &lastPrintStatus() const { return m_lastPrint; }
    // The report form: events.layout of the reports folder.
    static QString reportLayoutPath();

    // The delete of the selected report with its question and messages; true when it was
    // deleted and its row removed.
    bool deleteSelected();

    QString custId() const { return m_custId; }
    QComboBox *dateChoice() const { return m_dateChoice; }
    ui::Mireldatex *fromBox() const { return m_from; }
    ui::Mireldatex *toBox() const { return m_to; }
    QLineEdit *searchBox() const { return m_search; }
    QTreeWidget *list() const { return m_list; }
    QPushButton *editButton() const { return m_edit; }
    QPushButton *addButton() const { return m_add; }
    // The id of the selected report; empty when none.
    QString selectedId() const;
    // A changed bound: "自" later than "至" empties "至", and the other way round; then fills.
    void fromChanged();
    void toChanged();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void setRow(QTreeWidgetItem *item, const AccidentRow &row);
    std::optional<AccidentRow> readRow(const QString &id) const;
    QString runEditor(const QString &id);
    void sortBy(int column);
    void updateEdit();

    QString m_dataFolder;
    QString m_custId;
    bool m_opened = false;
    AccidentSort m_sort;
    QComboBox *m_dateChoice = nullptr;
    ui::Mireldatex *m_from = nullptr;
    ui::Mireldatex *m_to = nullptr;
    QLineEdit *m_search = nullptr;
    QTreeWidget *m_list = nullptr;
    QPushButton *m_add = nullptr;
    QPushButton *m_edit = nullptr;
    std::unique_ptr<AccidentPrint> m_print;
    std::unique_ptr<report::TableDataSource> m_printSource;
    std::unique_ptr<common::PrintCommands> m_commands;
    base::Status m_lastPrint = base::ok();
};

} // namespace cases
