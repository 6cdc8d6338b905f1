#pragma once

#include "ui/mirelform.h"

#include "base/result.h"

#include <QDate>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace db { class Table; }

namespace ui {
class Mireltextbox;
class t_combo;
}

namespace cases {

// The modal screen `cust_edit` ("客戶資料編輯"): one customer row of `customer` (order
// cust_id, row buffering) in the screen's own data session, beside read-only contract,
// patrol, inspection and sales-staff data. Its properties are `mainform` (the manager, whose
// selected customer gives a new customer's company) and `cust_id` (empty: a new customer).
// Without right 18 it is read-only and writes nothing. Its Tag is the id after a save.
class cust_edit final : public ui::Mirelform
{
    Q_OBJECT
public:
    explicit cust_edit(const QString &dataFolder, QWidget *parent = nullptr);
    ~cust_edit() override;

    // Opens the tables and stands on (or makes) the customer row of the `cust_id` property;
    // runs once, at the first show unless called earlier. The failure has been shown.
    [[nodiscard]] base::Status openCustomer();

    // Writes the buffered row. When another user changed the row since it was read, asks
    // before overwriting; a refusal keeps the changes buffered and gives false.
    bool FileSave() override;
    // Drops the buffered changes; a new customer's row goes, with the staff links written
    // for it meanwhile.
    void FileRevert() override;

    const QString &custId() const { return m_custId; }
    bool readOnly() const { return m_readOnly; }
    bool isNewCustomer() const { return m_new; }
    db::Table *customerTable() const;

    // The bound control of field (a text box, word-list box, date or multi-line box), or null.
    QWidget *fieldControl(const QString &field) const;
    // Types text into the box of field as the user does: sets it and leaves the box.
    void enterText(const QString &field, const QString &text);
    // Chooses the company with licence number pNo2 in the company list, as a user's choice.
    void chooseCompany(const QString &pNo2);
    // The sales-staff caption's click: the employee picker (right 18 only), names shown again.
    void chooseSales();
    // Fills the company list again from `tb_co` (as each focus does).
    void fillCompanies();

    QComboBox *companyList() const { return m_company; }
    QLabel *companyName() const { return m_companyName; }
    QLabel *technicianMark() const { return m_staffMark; }
    QLineEdit *loadSum() const { return m_sum; }
    QLineEdit *contractTerm() const { return m_contractTerm; }
    QLineEdit *payText() const { return m_pay; }
    QLineEdit *contractAmount() const { return m_amount; }
    QLabel *amountCaption() const { return m_amountCaption; }
    QLineEdit *salesNames() const { return m_sales; }
    QLabel *salesCaption() const { return m_salesCaption; }
    QLineEdit *patrolLast() const { return m_chkDate; }
    QLineEdit *patrolNext() const { return m_nextDate; }
    QPushButton *saveButton() const { return m_save; }

    void refresh() override;

    // Replaceable parts (tests): the opening of a named modal screen, and today's date.
    std::function<std::optional<QString>(const QString &name, const QVariantMap &args)> screenOpener;
    std::function<QDate()> today;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void build();
    void afterEdit(const QString &field, const db::Value &before);
    void runTechnicianLookup();
    void showDerived();
    void showSales();
    void applyReadOnly();
    QString selectedCompanyOfOpener() const;
    void removeNewCustomerLinks();

    QString m_dataFolder;
    QString m_custId;
    bool m_opened = false;
    bool m_new = false;
    bool m_readOnly = false;
    QComboBox *m_company = nullptr;
    QLabel *m_companyName = nullptr;
    QLabel *m_staffMark = nullptr;
    ui::t_combo *m_tTm = nullptr;
    QLineEdit *m_sum = nullptr;
    QLineEdit *m_contractTerm = nullptr;
    QLineEdit *m_pay = nullptr;
    QLineEdit *m_amount = nullptr;
    QLabel *m_amountCaption = nullptr;
    QLineEdit *m_sales = nullptr;
    QLabel *m_salesCaption = nullptr;
    QLineEdit *m_chkDate = nullptr;
    QLineEdit *m_nextDate = nullptr;
    QPushButton *m_save = nullptr;
};

} // namespace cases
