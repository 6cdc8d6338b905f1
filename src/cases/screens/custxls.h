#pragma once

#include "cases/customerexport.h"
#include "ui/mirelform.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class QCheckBox;
class QPushButton;

namespace cases {

// The customer export `cust_xls` ("轉出客戶資料 Excel 檔"): 38 check boxes of columns, ticked
// from the settings row's remembered choice, and "轉檔" writing the customers listed by the
// opener (the customer and case manager) into a workbook chosen in the save dialog. Modal.
class cust_xls final : public ui::Mirelform
{
    Q_OBJECT
public:
    explicit cust_xls(const QString &dataFolder, QWidget *parent = nullptr);
    ~cust_xls() override;

    // The customers to export, in place of the manager's list (tests, other openers).
    void setCustomerIds(const QStringList &ids) { m_ids = ids; }
    // "轉檔": stores the choice, asks for the file and writes it; closes after a workbook.
    void convert();

    QList<QCheckBox *> boxes;  // box order 1 to 38
    QPushButton *Command_Ok = nullptr;
    QPushButton *Command_Cancel = nullptr;

protected:
    void formKeyPress(QKeyEvent *event) override;

private:
    QStringList listedIds() const;

    QString m_dataFolder;
    std::optional<QStringList> m_ids;
};

} // namespace cases
