#pragma once

#include "cases/casepicker.h"
#include "ui/mirelform.h"

#include <QString>

class QLineEdit;
class QPushButton;
class QTreeWidget;

namespace cases {

// The customer choice `sel_cust` ("要抄入到哪個客戶資料中") of the case transfer: the source
// customer's name and address, and every customer of the data folder with one preselected
// (preselectCustomer). Its Tag is the chosen customer's cust_id, a new record id for
// "轉入為新的客戶", or empty when cancelled.
class sel_cust final : public ui::Mirelform
{
    Q_OBJECT
public:
    sel_cust(const QString &dataFolder, const TransferCustomer &source, QWidget *parent = nullptr);
    // As the registry opens it: the source is read at the first show from the properties
    // "cust_id", "customer", "address", "t_no" and "p_no" (the fields as stored).
    explicit sel_cust(const QString &dataFolder, QWidget *parent = nullptr);
    ~sel_cust() override;

    // Lists the customers again and preselects one. A read failure is shown.
    void fillList();
    void chooseExisting();
    void chooseNew();

    QTreeWidget *lv = nullptr;
    QLineEdit *customer = nullptr;
    QLineEdit *address = nullptr;
    QPushButton *Btn_New = nullptr;
    QPushButton *Btn_Ok = nullptr;
    QPushButton *Btn_Cancel = nullptr;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void renewOk();
    void setSource(const TransferCustomer &source);

    QString m_dataFolder;
    TransferCustomer m_source;
    bool m_fromProperties = false;
};

} // namespace cases
