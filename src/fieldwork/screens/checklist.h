#pragma once

#include "base/result.h"
#include "fieldwork/visitlist.h"
#include "ui/mirelform.h"

#include <QDate>
#include <QVariantMap>

#include <functional>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace ui {
class Mireldatex;
class t_combo;
}

namespace fieldwork {

// The patrol list of one customer (properties "cust_id" and "cust_name"): the customer's
// patrol settings and planned months, held until FileSave; the visits of the filter, created
// at once, edited in check_edit_1 and deleted while not approved; the patrol staff through
// sel_emps; the patrol reports through check_print_1.
class check : public ui::Mirelform
{
    Q_OBJECT
public:
    explicit check(const QString &dataFolder, QWidget *parent = nullptr);

    // Opens the tables and fills the screen; once.
    [[nodiscard]] base::Status openCustomer(const QDate &today = QDate());

    // Refills the row of that visit from the tables; a visit without a row is passed over.
    void update_lv_item(const QString &visitId);
    // Makes the visit's participants the patrol staff while the customer has none.
    void upd_checker(const QString &visitId);
    // The button "新增": a visit dated today, then the editor.
    void addVisit();
    // The button "編輯" and the double click: the editor on the selected visit.
    void editVisit();
    // The click on "巡檢人員:": the employee picker of type K, then the names again.
    void chooseStaff();
    void refillList();

    bool FileSave() override;
    void DeleteData() override;
    void Report() override;

    QTreeWidget *visits() const { return m_list; }
    QComboBox *cycleBox() const { return m_cycle; }
    QComboBox *inspectionCycleBox() const { return m_fcycle; }
    QComboBox *dateKindBox() const { return m_dateKind; }
    ui::Mireldatex *fromBox() const { return m_from; }
    ui::Mireldatex *toBox() const { return m_to; }
    ui::Mireldatex *inspectionDateBox() const { return m_fdate; }
    ui::Mireldatex *nextInspectionBox() const { return m_fnext; }
    QLineEdit *searchBox() const { return m_search; }
    QLineEdit *telBox() const { return m_tel; }
    ui::t_combo *contractorBox() const { return m_co; }
    QPlainTextEdit *remarkBox() const { return m_remark; }
    QCheckBox *monthBox(int row, int month) const { return m_months[row][month - 1]; }
    QLineEdit *staffBox() const { return m_staff; }
    QLineEdit *lastVisitBox() const { return m_lastVisit; }
    QLineEdit *nextVisitBox() const { return m_nextVisit; }
    QLineEdit *contractBox() const { return m_contract; }
    QPushButton *editButton() const { return m_edit; }
    QString custId() const { return m_custId; }

    // Opens a screen by name (the registry; tests replace it): its result when modal.
    std::function<std::optional<QString>(const QString &name, const QVariantMap &args, bool modal)> screenOpener;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void build();
    QLineEdit *readOnlyBox(const QString &name);
    void fillPanel(db::Table &customer);
    void showStaff();
    void setItem(QTreeWidgetItem *item, const VisitRow &row);
    QTreeWidgetItem *itemOf(const QString &visitId) const;
    void openEditor(const QString &visitId);
    void inspectionCycleChosen();
    void filterDateChanged(bool from);
    db::Table *customerRow();

    QString m_dataFolder;
    QString m_custId;
    QDate m_today;
    bool m_opened = false;
    bool m_filling = false;

    QLineEdit *m_custNo = nullptr, *m_tNo = nullptr, *m_pNo = nullptr, *m_place = nullptr, *m_address = nullptr,
              *m_kw = nullptr, *m_person = nullptr, *m_tel3 = nullptr;
    QComboBox *m_cycle = nullptr;
    ui::t_combo *m_co = nullptr;
    QLineEdit *m_tel = nullptr;
    QPlainTextEdit *m_remark = nullptr;
    QComboBox *m_fcycle = nullptr;
    ui::Mireldatex *m_fdate = nullptr;
    ui::Mireldatex *m_fnext = nullptr;
    QCheckBox *m_months[2][12] = {};
    QLineEdit *m_contract = nullptr, *m_lastVisit = nullptr, *m_nextVisit = nullptr, *m_staff = nullptr;
    QLabel *m_staffLabel = nullptr;
    QComboBox *m_dateKind = nullptr;
    ui::Mireldatex *m_from = nullptr;
    ui::Mireldatex *m_to = nullptr;
    QLineEdit *m_search = nullptr;
    QPushButton *m_add = nullptr;
    QPushButton *m_edit = nullptr;
    QTreeWidget *m_list = nullptr;
};

} // namespace fieldwork
