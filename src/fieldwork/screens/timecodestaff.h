#pragma once

#include "base/result.h"
#include "common/screens/printdialog.h"
#include "fieldwork/worktimestore.h"
#include "report/renderer.h"
#include "ui/mirelform.h"

#include <QDate>
#include <QDialog>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QTreeWidget;

namespace report { class TableDataSource; }

namespace fieldwork {

class co_timecode_unaprv;

// Columns of the entry grid, in display order.
enum TimecodeColumn {
    ColStart, ColEnd, ColKind, ColPick, ColCase, ColCustomer, ColContents, ColArrive, ColLeave,
    ColMeal1, ColMeal2, ColMeal3, ColMeal4, ColMealFee, ColApplicant, TimecodeColumns
};

// The work-hour entry screen "工時登錄": the employees working on the date in the box, the
// rows of the selected employee-day in the grid, their totals, approval per employee-day, copy
// and paste. The rows on show are saved by id before another date or employee is shown.
class co_timecode_staff : public ui::Mirelform, public common::PrintOpener
{
    Q_OBJECT
public:
    explicit co_timecode_staff(const QString &dataFolder, QWidget *parent = nullptr);
    ~co_timecode_staff() override;

    // Opens the tables and shows today (done by the constructor; a failure is shown there).
    [[nodiscard]] base::Status openRecord();

    bool FileSave() override;
    void DeleteData() override;
    // Saves when changed, then opens the print dialog co_timecode_print_s.
    void Report() override;
    // Builds the print data of the report of layoutFile (the day's report by default) for the
    // date on show and carries out word (PREVIEW, PRINT, PDF, MODIFY).
    void report_x(const QString &word) override;
    void report_x(const QString &word, const QString &layoutFile, QWidget *dialog) override;
    // The print commands of the last run (null before the first).
    common::PrintCommands *lastPrint() const { return m_print.get(); }
    const report::Globals &printValues() const { return m_printValues; }

    // Shows date (saving first) and selects the employee empId when listed there.
    void goTo(const QDate &date, const QString &empId);
    // Selects the employee empId of the list (saving first); "" selects none.
    void selectEmployee(const QString &empId);
    // Reloads the rows of the employee-day on show.
    void set_data();
    // Meal flag n (1 to 4) on row, cleared on the other rows.
    void set_dl_x(int row, int n);
    // The kind of a row started at start on date.
    QString getkind(const QDate &date, const QString &start) const;

    // Typing into the grid: the cell's text as the user leaves it (times "hh:mm" or "hhmm",
    // the case and customer numbers, the description, the extra amount); refusals are shown.
    void typeCell(int row, int column, const QString &text);
    void chooseKind(int row, const QString &kind);
    void tickMeal(int row, int n, bool on);
    // Takes the case quoId for row, as the case picker returns it.
    void takeCase(int row, const QString &quoId);

    QDate date() const { return m_day; }
    QString employee() const { return m_empId; }
    const QList<WorkRow> &rows() const { return m_rows; }
    bool dayApproved() const { return m_approved; }
    bool gridReadOnly() const;
    QDateEdit *dateBox() const { return m_date; }
    QTreeWidget *employeeList() const { return m_emps; }
    QTableWidget *grid() const { return m_grid; }
    QLabel *normalTotal() const { return m_normal; }
    QLabel *overtimeTotal() const { return m_overtime; }
    QLineEdit *customerNameBox() const { return m_custName; }
    QLineEdit *caseNameBox() const { return m_caseName; }
    // The buttons by name: add, approve, unapprove, copy, paste, timeSet, unapproved.
    QPushButton *button(const QString &name) const;
    co_timecode_unaprv *unapprovedWindow() const { return m_unapv; }
    QStringList caseNumbers() const { return m_choices; }

public slots:
    void addRow();
    void approve();
    void unapprove();
    void copyRows();
    void pasteRows();
    void openUnapproved();
    void openTimeSet();
    void pickCase(int row);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void showDate(const QDate &date);
    void loadEmployee();
    void fillGrid();
    void fillRow(int row);
    void renew();
    void renewNames();
    bool saveIfChanged();
    void refuse(const QString &text);
    void setDayApproval(bool approved);
    bool signerLock() const;

    QString m_folder;
    bool m_opened = false;
    QDate m_day;
    QString m_empId;
    QList<WorkRow> m_rows;
    std::optional<QList<WorkRow>> m_clipboard;
    QStringList m_choices;
    bool m_approved = false;
    HourSettings m_hours;
    bool m_filling = false;
    QPointer<co_timecode_unaprv> m_unapv;
    std::unique_ptr<report::TableDataSource> m_printData;
    std::unique_ptr<common::PrintCommands> m_print;
    report::Globals m_printValues;

    QDateEdit *m_date = nullptr;
    QTreeWidget *m_emps = nullptr;
    QTableWidget *m_grid = nullptr;
    QLabel *m_normal = nullptr;
    QLabel *m_overtime = nullptr;
    QLineEdit *m_custName = nullptr;
    QLineEdit *m_caseName = nullptr;
    QPushButton *m_add = nullptr, *m_approve = nullptr, *m_unapprove = nullptr, *m_copy = nullptr,
                *m_paste = nullptr, *m_timeSet = nullptr, *m_unapvButton = nullptr;
};

// "未簽核項目": the unapproved employee-days of the owner's month, built once; a double click
// shows the entry's day on the owner. Always on top; closes with its owner.
class co_timecode_unaprv : public QDialog
{
    Q_OBJECT
public:
    co_timecode_unaprv(co_timecode_staff *owner, const QList<UnapprovedDay> &days);
    QTreeWidget *list() const { return m_list; }
    // What a double click on entry i does.
    void activate(int i);

private:
    QPointer<co_timecode_staff> m_owner;
    QList<UnapprovedDay> m_days;
    QTreeWidget *m_list = nullptr;
};

// "未完工案件 選取": the open cases with a customer, searched by customer number and name.
// At opening only the case passed is listed (when open). chosen() is "" when cancelled.
class co_show_uc_prj : public QDialog
{
    Q_OBJECT
public:
    co_show_uc_prj(db::DataSession &s, const QString &quoId, QWidget *parent = nullptr);
    QLineEdit *numberBox() const { return m_no; }
    QLineEdit *nameBox() const { return m_name; }
    QTableWidget *grid() const { return m_grid; }
    QPushButton *okButton() const { return m_ok; }
    // Lists the cases of the typed texts.
    void search();
    QString chosen() const { return m_chosen; }
    void accept() override;

private:
    void show(const QList<PickerCase> &cases);

    db::DataSession &m_session;
    QList<PickerCase> m_cases;
    QString m_chosen;
    QLineEdit *m_no = nullptr;
    QLineEdit *m_name = nullptr;
    QTableWidget *m_grid = nullptr;
    QPushButton *m_ok = nullptr;
};

} // namespace fieldwork
