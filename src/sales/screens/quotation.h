#pragma once

#include "ui/mirelform.h"

#include "estimating/entry.h"
#include "sales/estimatelink.h"
#include "sales/quotationprint.h"
#include "sales/quotations.h"

#include <QDate>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class QVBoxLayout;

namespace ui { class Mireldatex; class Mirelgrid; }

namespace sales {

// The modeless screen `quotation` ("報價"): the quotations of one customer or of all, filtered,
// with the header of the selected one edited in place (every change stored at once), new
// quotations, copies, approval by tick, delete and print; below it the dispatch rows (edited in
// place, every change stored at once and rolled up into the quotation) and the invoice rows
// (read only), and the quotation's estimate edited or previewed. The customer comes from
// open(), or from the property cust_id set before the first show.
class quotation final : public ui::Mirelform, public estimating::QuotationForm, public QuotationPrintSource
{
    Q_OBJECT
public:
    explicit quotation(const QString &dataFolder, QWidget *parent = nullptr);

    // Opens the tables, fills the customer choice with custId chosen (empty: "(全部)") and the
    // list. A failure to open the tables has been shown.
    void open(const QString &custId);

    // Opens a screen by name with arguments, modally; its result (nullopt when it gives none).
    // By default the registry's screen.
    std::function<std::optional<QString>(const QString &name, const QVariantMap &args)> screenOpener;
    std::function<QDate()> today;
    // The estimate folder; by default the data folder's "Boms/".
    QString bomDir;
    // The settings table of the estimate in the program folder.
    QString seSysPath;

    void fillList();
    void addNew();
    void copySelected();
    void copyOther();
    void otherFilter();
    void chooseStaff();
    // A click on a column title: ascending by its text, a second click on it descending.
    void sortBy(int column);
    void openPrjSet();
    void openFieldSettings();
    void DeleteData() override;
    void Report() override;

    // The roll-ups of the current quotation, its list entry and boxes refreshed; the lists
    // keep their current rows.
    void update_finish_date();
    void update_invoice_date();
    // "新增 派工項目": a dispatch row of today, its date cell current.
    void addDispatch();
    // Stores a typed or picked value of the dispatch row at row of the grid (date_tw, date,
    // progress, item); a refused value is shown and the cell shows the stored one again.
    void setDispatchCell(int row, const QString &field, const db::Value &value);
    // The calendar of the "..." button of column in row.
    void pickDispatchDate(int row, int column);
    // "報價內容編輯" on a writable screen, the preview on a read-only one.
    void estimateCommand();
    void editEstimate();
    void previewEstimate();
    // What the screen shows of the current quotation, for its estimate.
    EstimateQuotation estimateQuotation();

    // The estimate editor's saves and its reading of the customer.
    void se_upd_data(const QString &projectName, const QString &projectSite, const estimating::Decimal &amount) override;
    QString cust_id() const override { return m_selectedCustId; }

    // What the printouts read.
    QList<std::pair<QString, bool>> listedQuotations() const override;
    QString selected_cust_id() const override { return m_selectedCustId; }
    QDate b_date() const override { return m_filter.bDate; }
    QDate e_date() const override { return m_filter.eDate; }
    db::DataSession &quotationSession() override { return session(); }

    // Runs the estimate editor and waits (items, products, PDF); by default the module's entry.
    EstimateRunner estimateRunner;
    // The calendar: the picked date, the empty date when none was picked.
    std::function<QDate(const QDate &)> datePicker;
    // The estimating layouts' folder; by default SeDir of the properties.
    QString seDir;

    bool readOnly() const { return m_readOnly; }
    const QuotationFilter &filter() const { return m_filter; }
    QString selectedCustId() const { return m_selectedCustId; }
    QString currentQuoId() const { return m_current; }
    // The ids of the selected entries, in list order.
    QStringList selectedIds() const;
    // Selects the entry of quoId (none for an empty or unknown id).
    void selectQuotation(const QString &quoId);

    QComboBox *customerChoice() const { return m_customer; }
    QTreeWidget *list() const { return m_list; }
    QPushButton *button(const QString &name) const;
    QLineEdit *descBox() const { return m_desc; }
    QLineEdit *numberBox() const { return m_no; }
    ui::Mireldatex *dateBox() const { return m_date; }
    QLabel *staffLabel() const { return m_staffLabel; }
    QLabel *staffNames() const { return m_staff; }
    QComboBox *companyChoice() const { return m_company; }
    QComboBox *invoiceChoice() const { return m_invoice; }
    QLineEdit *amountBox() const { return m_amount; }
    QLineEdit *daysBox() const { return m_days; }
    QComboBox *payTypeBox() const { return m_payType; }
    QLineEdit *contractBox() const { return m_contract; }
    QLabel *customerField(int i) const { return m_custFields.value(i); }
    ui::Mirelgrid *dispatchList() const { return m_dispatch; }
    QTreeWidget *invoiceList() const { return m_invoices; }
    QLineEdit *finishRateBox() const { return m_finishRate; }
    QLineEdit *finishDateBox() const { return m_finishDate; }
    QLineEdit *invoiceRateBox() const { return m_invoiceRate; }
    QLineEdit *invoiceAmountBox() const { return m_invoiceAmount; }
    QLabel *invoiceRateLabel() const { return m_invoiceRateLabel; }
    // The dwf_id of the grid's row; empty out of range.
    QString dispatchIdAt(int row) const;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildControls();
    void customerChosen();
    void showCurrent();
    void showEmptyHeader();
    void fillLowerLists();
    void fillDispatch(const QString &selectId = QString());
    void fillInvoices();
    void showFinishRollup();
    void showInvoiceRollup();
    void refreshEntry();
    void buildLowerPart(QVBoxLayout *layout);
    void deleteDispatch();
    bool dispatchEditable() const;
    void setItem(QTreeWidgetItem *item, const QuotationEntry &e);
    void putOnTop(const QString &quoId);
    void approvalTicked(QTreeWidgetItem *item);
    void store(const QList<std::pair<QString, db::Value>> &values);
    void storeAmount();
    void storeContract();
    void storePayType();
    QString staffNamesOf(const QString &quoId, const QString &type);
    std::optional<QString> open(const QString &name, const QVariantMap &args);
    QTreeWidgetItem *itemOf(const QString &quoId) const;
    void renewButtons();

    QString m_dataFolder;
    bool m_opened = false;
    bool m_tables = false;
    bool m_readOnly = false;
    bool m_filling = false;
    int m_estTitle = 0;
    QuotationFilter m_filter;
    QString m_current;
    QString m_selectedCustId;
    enum class CurrentList { None, Quotations, Dispatch, Invoices };
    CurrentList m_currentList = CurrentList::None;
    int m_sortColumn = -1;
    bool m_sortDescending = false;
    QComboBox *m_customer = nullptr;
    QTreeWidget *m_list = nullptr;
    QLineEdit *m_desc = nullptr;
    QLineEdit *m_no = nullptr;
    ui::Mireldatex *m_date = nullptr;
    QList<QLabel *> m_custFields;   // name, number, tax number, address, telephone, fax
    QLabel *m_staffLabel = nullptr;
    QLabel *m_staff = nullptr;
    QComboBox *m_company = nullptr;
    QComboBox *m_invoice = nullptr;
    QLineEdit *m_amount = nullptr;
    QLineEdit *m_days = nullptr;
    QComboBox *m_payType = nullptr;
    QLineEdit *m_contract = nullptr;
    ui::Mirelgrid *m_dispatch = nullptr;
    QLineEdit *m_finishRate = nullptr;
    QLineEdit *m_finishDate = nullptr;
    QLineEdit *m_invoiceRate = nullptr;
    QLineEdit *m_invoiceAmount = nullptr;
    QLabel *m_invoiceRateLabel = nullptr;
    QPushButton *m_addDispatch = nullptr;
    QString m_currentDispatch;
    QTreeWidget *m_invoices = nullptr;
    QWidget *m_header = nullptr;
};

} // namespace sales
