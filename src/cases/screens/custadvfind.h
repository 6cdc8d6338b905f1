#pragma once

#include "cases/customerconditions.h"
#include "ui/mirelform.h"

#include <QString>
#include <QStringList>

class QCheckBox;
class QComboBox;
class QLineEdit;

namespace cases {

// The modal dialog `cust_adv_find` ("客戶進階過濾"). It filters nothing: it shows the
// conditions text (see clearedConditionsText) of its property "conditions", disables the controls named (comma-separated) in
// its property "locked", and unloads with the conditions built from its controls on "確定", or
// with an empty Tag on "取消" / Esc. The value lists come from `customer`, `quo_emps` and
// `employee` of dataFolder; a table that cannot be read leaves its list on "(全部)" alone.
class cust_adv_find final : public ui::Mirelform
{
    Q_OBJECT
public:
    explicit cust_adv_find(const QString &dataFolder, QWidget *parent = nullptr);
    ~cust_adv_find() override;

    // Fills the lists and shows the arguments; runs at the first show unless called earlier.
    void openConditions();
    // The conditions text of the controls as they stand.
    QString conditions() const;
    void confirm();
    void cancel();

protected:
    void showEvent(QShowEvent *event) override;
    void formKeyPress(QKeyEvent *event) override;

private:
    void build();
    void fillLists();

    QString m_dataFolder;
    bool m_opened = false;
    QLineEdit *m_custNoFrom = nullptr;
    QLineEdit *m_custNoTo = nullptr;
    QLineEdit *m_zipFrom = nullptr;
    QLineEdit *m_zipTo = nullptr;
    QLineEdit *m_tNo = nullptr;
    QComboBox *m_kind = nullptr;
    QComboBox *m_sales = nullptr;
    QComboBox *m_tTm = nullptr;
    QComboBox *m_unitTpc = nullptr;
    QComboBox *m_unitMgr = nullptr;
    QLineEdit *m_address = nullptr;
    QCheckBox *m_calcType = nullptr;
    QCheckBox *m_checkEvent = nullptr;
};

} // namespace cases
