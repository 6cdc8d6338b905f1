#pragma once

#include "base/result.h"
#include "ui/mirelform.h"

#include <QDate>
#include <QVariantMap>

#include <functional>
#include <optional>
#include <QString>

class QButtonGroup;
class QCheckBox;
class QLabel;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace tariff {

// The calculation records of one customer (property "cust_id"): the header, the class
// option and the tick "非時間電價用戶 " written at once, the tariff screen, a new record per
// method through the period dialog, the list of records (newest first) opened in the
// monthly bill screen, and their deletion with their month rows.
class cont_m : public ui::Mirelform
{
    Q_OBJECT
public:
    explicit cont_m(const QString &dataFolder, QWidget *parent = nullptr);

    [[nodiscard]] base::Status openCustomer(const QDate &today = QDate::currentDate());

    QTreeWidget *records() const { return m_list; }
    QButtonGroup *classOption() const { return m_class; }
    QCheckBox *nonTimeTick() const { return m_gAddTick; }
    QPushButton *methodButton(int method) const;
    int voltageClass() const;

    // Creates a record of the method through the period dialog and opens it.
    void add_list(int method);
    // Opens the selected record in the monthly bill screen.
    void openRecord();
    void DeleteData() override;
    // Writes the search result into the selected record and shows it.
    [[nodiscard]] base::Status save_calc_result(double bestKw, double saving);

    // The header's values, for the monthly bill screen.
    QString custId() const { return m_custId; }
    // The customer's area contacts (links of type "A"), joined by "、".
    QString contactNames() const;
    // The click on "區域連絡人": the employee picker, then the names shown again.
    void chooseContacts();

    // Opens a screen by name (the registry; tests replace it): its result when modal.
    std::function<std::optional<QString>(const QString &name, const QVariantMap &args, bool modal)> screenOpener;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void build();
    void fillList();
    void setItem(QTreeWidgetItem *item);
    void classChanged();
    void showContacts();
    // Gives the opener's customer list entry of this customer the mark of calculations.
    void markCalculated();
    db::Table *customer();

    QString m_dataFolder;
    QString m_custId;
    bool m_opened = false;
    QLabel *m_header = nullptr;
    QLabel *m_contactCaption = nullptr;
    QLabel *m_contacts = nullptr;
    QDate m_today;
    QButtonGroup *m_class = nullptr;
    QCheckBox *m_gAddTick = nullptr;
    QPushButton *m_methods[4] = {};
    QPushButton *m_open = nullptr;
    QTreeWidget *m_list = nullptr;
};

} // namespace tariff
