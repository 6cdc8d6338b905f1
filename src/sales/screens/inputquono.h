#pragma once

#include "ui/mirelform.h"

class QLineEdit;
class QPushButton;
class QTreeWidget;

namespace sales {

// The modal picker `input_quo_no` ("選擇專案"): quotations found by their number, the customer
// number or a piece of the customer's name. Its Tag is the chosen quo_id, empty when cancelled
// or closed. It reads the opener's open `quotation` when the opener (mainform) is a base form
// that has one, else opens its own read-only; `customer` always read-only of its own.
class input_quo_no final : public ui::Mirelform
{
    Q_OBJECT
public:
    explicit input_quo_no(const QString &dataFolder, QWidget *parent = nullptr);

    // Runs the search when a box is filled; with all three empty the list stays as it is.
    void search();
    void accept();
    void cancel();
    void sortBy(int column);

    QLineEdit *numberBox() const { return m_no; }
    QLineEdit *customerNumberBox() const { return m_custNo; }
    QLineEdit *nameBox() const { return m_name; }
    QTreeWidget *list() const { return m_list; }
    QPushButton *okButton() const { return m_ok; }
    QPushButton *cancelButton() const { return m_cancel; }

protected:
    void showEvent(QShowEvent *event) override;
    void formKeyPress(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void setUp();
    db::Table *quotations();

    QString m_dataFolder;
    bool m_ready = false;
    bool m_accepted = false;
    int m_sortColumn = -1;
    bool m_sortDescending = false;
    QLineEdit *m_no = nullptr;
    QLineEdit *m_custNo = nullptr;
    QLineEdit *m_name = nullptr;
    QTreeWidget *m_list = nullptr;
    QPushButton *m_ok = nullptr;
    QPushButton *m_cancel = nullptr;
};

} // namespace sales
