#pragma once

#include "common/screens/printdialog.h"
#include "personnel/employees.h"
#include "personnel/memolist.h"
#include "ui/mirelform.h"

#include <QDate>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

class QPushButton;
class QRadioButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace report { class TableDataSource; }

namespace personnel {

// The employee register `employee` ("員工資料登錄"): modeless, in a data session of its own.
// The list of the employees employed (在職) or left (離職) today, the detail panel of the
// selected one bound to `employee` under row buffering (EmployeeBook), the experience and
// dependants dialogs, the print dialog `employee_print` and the workbook export. Every move to
// another employee, status, addition and printing saves first; the save asks before
// overwriting another user's change. With emp_user on, the accounts follow (AccountLink).
class employee final : public ui::Mirelform, public common::PrintOpener
{
    Q_OBJECT
public:
    explicit employee(const QString &dataFolder, QWidget *parent = nullptr);
    ~employee() override;

    // Opens the table and fills the list; runs once, at the first show unless called earlier.
    [[nodiscard]] base::Status openRegister();

    // The status shown: true for 在職.
    bool showsEmployed() const;
    // Chooses the status as the user does (saves first, fills the list again).
    void chooseStatus(bool employed);
    // Fills the list of the status shown again (saves first).
    void fillList();
    // Selects the line of id as a click does (saves first); false when the save failed.
    bool selectEmployee(const QString &id);
    // The "新增" button.
    void addEmployee();
    // The experience and dependants buttons.
    void editMemo(MemoList list);
    // The Excel button.
    void exportToExcel();

    bool FileSave() override;
    void FileRevert() override;
    void DeleteData() override;
    void Report() override;
    void report_x(const QString &word) override;
    void report_x(const QString &word, const QString &layoutFile, QWidget *dialog) override;
    void refresh() override;

    const EmployeeBook &book() const { return *m_book; }
    QTreeWidget *list() const { return m_list; }
    QRadioButton *employedOption() const { return m_employed; }
    QRadioButton *leftOption() const { return m_left; }
    QPushButton *addButton() const { return m_add; }
    QPushButton *pastButton() const { return m_past; }
    QPushButton *fosterButton() const { return m_foster; }
    QPushButton *excelButton() const { return m_excel; }
    // The bound control of field, or null.
    QWidget *fieldControl(const QString &field) const;
    // Types text into the control of field as the user does: sets it and leaves it.
    void enterText(const QString &field, const QString &text);
    // The entries the drop-down list of field ("department" or "position") offers now.
    QStringList choices(const QString &field) const;

    // Replaceable parts (tests): opening a named modal screen, today, and the print commands'
    // printer choice.
    std::function<std::optional<QString>(const QString &name, const QVariantMap &args)> screenOpener;
    std::function<QDate()> today;
    common::PrintCommands::PrinterChoice printerChoice;
    // The print commands of the last report_x (their preview window, the pages printed).
    common::PrintCommands *lastPrint() const { return m_print.get(); }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void build();
    bool saveIfChanged();
    void showLines(const QList<EmployeeLine> &lines);
    QTreeWidgetItem *lineOf(const QString &id) const;
    void afterCodeOrName(const QString &field);
    void afterWord(const QString &field);
    void applySelection();

    QString m_dataFolder;
    bool m_opened = false;
    std::unique_ptr<EmployeeBook> m_book;
    QHash<QString, QStringList> m_words;   // department, position: every value of the table
    QTreeWidget *m_list = nullptr;
    QRadioButton *m_employed = nullptr;
    QRadioButton *m_left = nullptr;
    QPushButton *m_add = nullptr;
    QPushButton *m_past = nullptr;
    QPushButton *m_foster = nullptr;
    QPushButton *m_excel = nullptr;
    QWidget *m_panel = nullptr;
    bool m_filling = false;
    std::unique_ptr<common::PrintCommands> m_print;
    std::unique_ptr<report::TableDataSource> m_printData;
};

} // namespace personnel
