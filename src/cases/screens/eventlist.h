#pragma once

#include "ui/mirelform.h"

#include "cases/accidents.h"

#include <QString>

#include <functional>

class QComboBox;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace ui { class Mireldatex; }

namespace cases {

// The modeless screen `eventlist` ("電氣事故報告 [name]"): the electrical accident reports of
// one customer of the data folder, filtered by a date range and a search text, with new, edit
// and delete. The customer comes from openList, or from the properties cust_id and cust_name
// set before the first show.
class eventlist final : public ui::Mirelform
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
};

} // namespace cases
