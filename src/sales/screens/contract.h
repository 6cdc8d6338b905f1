#pragma once

#include "ui/mirelform.h"

#include "sales/contracts.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <optional>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace common { class DocumentPanel; }
namespace ui { class Mireldatex; }

namespace sales {

// The modeless screen `contract` ("合約書"): the contracts of one customer or of all, the
// header of the selected one written into its row as each box is left, new contracts,
// renewals, delete with the chain repaired, its billing items and its documents. The customer
// comes from open(), or from the property cust_id set before the first show.
class contract final : public ui::Mirelform
{
    Q_OBJECT
public:
    explicit contract(const QString &dataFolder, QWidget *parent = nullptr);

    // Opens the tables, chooses custId (empty: "(全部)"), builds the list and shows its first
    // entry. A failure to open the tables has been shown.
    void open(const QString &custId);

    // Opens a screen by name with arguments, modally; its result (nullopt when it gives none).
    std::function<std::optional<QString>(const QString &name, const QVariantMap &args)> screenOpener;
    std::function<QDate()> today;

    // The customer choice rebuilt from the two filter boxes, "(全部)" chosen, the list rebuilt.
    void rebuildCustomers();
    void fillList();
    // Refreshes the end date, amount and customer name of the entry of contractId.
    void lv_upd(const QString &contractId);
    void addContract();
    void renew();
    void DeleteData() override;
    void Report() override;

    void setSchedule();
    void addPayItem();
    void editPayItem();
    void removePayItem();

    QString currentId() const { return m_current; }
    QString customerId() const;
    common::DocumentPanel *documents() const { return m_docs; }
    // The copy folder of a contract's documents.
    static QString contractFolder(const QString &dataFolder, const QString &contractId);

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildControls();
    QPushButton *button(const QString &name) const;
    QTreeWidgetItem *itemOf(const QString &contractId) const;
    void selectContract(const QString &contractId);
    void showCurrent();
    void showEmptyHeader();
    void renewButtons();
    void fillPayList(const QString &select = QString());
    void showDocuments(const ContractRow &row);
    void store(const QString &field, const db::Value &value);
    void storeStart();
    void filterLeft(QLineEdit *box);
    std::optional<QString> openDialog(const QString &name, const QVariantMap &args);

    QString m_dataFolder;
    bool m_opened = false;
    bool m_filling = false;
    QString m_current;
    bool m_paySorted = false;
    QString m_noOnEntry;
    QString m_nameOnEntry;

    QLineEdit *m_noFilter = nullptr;
    QLineEdit *m_nameFilter = nullptr;
    QComboBox *m_customer = nullptr;
    QTreeWidget *m_list = nullptr;
    QWidget *m_header = nullptr;
    ui::Mireldatex *m_dateB = nullptr;
    ui::Mireldatex *m_dateE = nullptr;
    QLineEdit *m_amount = nullptr;
    QComboBox *m_payType = nullptr;
    QButtonGroup *m_kind = nullptr;
    QLineEdit *m_alarm = nullptr;
    ui::Mireldatex *m_dateSend = nullptr;
    ui::Mireldatex *m_dateBack = nullptr;
    QPlainTextEdit *m_remark = nullptr;
    QList<QLabel *> m_custFields;
    QCheckBox *m_cancel = nullptr;
    QTreeWidget *m_pay = nullptr;
    common::DocumentPanel *m_docs = nullptr;
};

} // namespace sales
