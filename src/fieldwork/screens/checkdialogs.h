#pragma once

#include "base/result.h"
#include "ui/mirelform.h"

#include <QDate>

class QLabel;
class QLineEdit;
class QTreeWidget;

namespace fieldwork {

// The staff of one visit (properties "co_id" and "date"): the participants and the employees
// active on the date who are not, moved between the two lists and written at once. Never
// counts as changed.
class co_person : public ui::Mirelform
{
    Q_OBJECT
public:
    explicit co_person(const QString &dataFolder, QWidget *parent = nullptr);

    // Opens c_person and employee and fills both lists; once.
    [[nodiscard]] base::Status openVisit();

    QTreeWidget *participants() const { return m_in; }
    QTreeWidget *others() const { return m_out; }
    // Adds the selected employees of "未參與人員" to the visit.
    void addSelected();
    // Takes the selected participants off the visit.
    void removeSelected();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void fill();

    QString m_dataFolder;
    QString m_visitId;
    QDate m_date;
    bool m_opened = false;
    QTreeWidget *m_in = nullptr;
    QTreeWidget *m_out = nullptr;
};

// The name of one station (properties "station_no" and "s_name"): its Tag is the name typed
// when "確定" is pressed, "" on "取消" or Esc. No title bar; centred.
class input_station : public ui::Mirelform
{
    Q_OBJECT
public:
    explicit input_station(QWidget *parent = nullptr);

    QLineEdit *nameBox() const { return m_name; }
    QLineEdit *numberBox() const { return m_number; }
    void accept();
    void cancel();

protected:
    void showEvent(QShowEvent *event) override;
    void formKeyPress(QKeyEvent *event) override;

private:
    bool m_filled = false;
    QLineEdit *m_number = nullptr;
    QLineEdit *m_name = nullptr;
};

// The equipment check times of the visit shown by the opener (mainform): the customer boxes
// cust_no and customer and the label label_co_id of its panel ctn, and its open c_datetime.
// Writes nothing.
class co_show_equip_check : public ui::Mirelform
{
    Q_OBJECT
public:
    explicit co_show_equip_check(QWidget *parent = nullptr);

    // Reads the opener's panel and times; once.
    [[nodiscard]] base::Status openCaller();

    QLineEdit *custNoBox() const { return m_custNo; }
    QLineEdit *nameBox() const { return m_name; }
    QTreeWidget *times() const { return m_list; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    bool m_opened = false;
    QLineEdit *m_custNo = nullptr;
    QLineEdit *m_name = nullptr;
    QTreeWidget *m_list = nullptr;
};

} // namespace fieldwork
