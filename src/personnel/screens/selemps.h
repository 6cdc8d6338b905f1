#pragma once

#include "ui/mirelform.h"

#include <QDate>
#include <QString>

class QPushButton;
class QTreeWidget;

namespace personnel {

// The people picker `sel_emps` ("選取人員"), modal. Its properties: "caption" (the window
// caption), "owner_id" (the record id the links belong to), "type" (the role letter) and
// "date" (the day on which the offered employees must be employed; invalid: none). Two lists
// keyed by emp_id: "參與人員" (the links, "(資料遺失)" for a missing employee) and "未參與人員"
// (offered); adding and removing (buttons or double clicks, several lines at once) write
// `quo_emps` at once. Its Tag is empty; it never counts as changed.
class sel_emps final : public ui::Mirelform
{
    Q_OBJECT
public:
    explicit sel_emps(const QString &dataFolder, QWidget *parent = nullptr);

    // Reads the properties and fills both lists; runs at the first show unless called earlier.
    void openPicker();
    // Adds the selected lines of "未參與人員"; removes the selected lines of "參與人員".
    void addSelected();
    void removeSelected();

    QTreeWidget *taking() const { return m_taking; }
    QTreeWidget *offered() const { return m_offered; }
    QPushButton *addButton() const { return m_addButton; }
    QPushButton *removeButton() const { return m_removeButton; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void move(QTreeWidget *from, QTreeWidget *to, bool adding);

    QString m_dataFolder;
    QString m_owner;
    QString m_type;
    bool m_opened = false;
    QTreeWidget *m_taking = nullptr;
    QTreeWidget *m_offered = nullptr;
    QPushButton *m_addButton = nullptr;
    QPushButton *m_removeButton = nullptr;
};

} // namespace personnel
