#pragma once

#include "ui/mirelform.h"

#include "base/result.h"

#include <QDate>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace db { class Table; }
namespace frame { class ScreenRegistry; }

namespace cases {

class CaseFileStore;
struct CustomerListRow;

// Opens the screen name of the registry with arguments: each argument becomes a property of
// the new window of that name, and opener its `mainform`. A modal screen on the base form runs
// until it unloads and its Tag is returned; any other window is shown (in the main window's
// MDI area when there is one).
// nullopt when the window is no base-form screen (a placeholder) or was opened modeless.
std::optional<QString> openHubScreen(const QString &name, const QVariantMap &args, QWidget *opener, bool modal);

// The hub screen `prjmgr` ("客戶案件管理"): the customer list with its quick filter and the
// customer commands above, the case list of the current customer, its commands and its
// header below. It holds `projects` (ordered by prj_id; its current row is the current case),
// `system` and `tb_dic` open for its life; `customer` is opened for each command.
class prjmgr final : public ui::Mirelform
{
    Q_OBJECT
public:
    explicit prjmgr(const QString &dataFolder, QWidget *parent = nullptr);
    ~prjmgr() override;

    // --- what other screens use (the manager is their opener) ---------------------------
    QTreeWidget *lv_cust = nullptr;     // customers; key cust_id (Qt::UserRole of column 0)
    QTreeWidget *lv = nullptr;          // cases of the current customer; key prj_id
    QLineEdit *cust_no = nullptr;
    QLineEdit *cust_name = nullptr;
    QComboBox *c_type = nullptr;        // index 0 "未解約", 1 "已解約", 2 "全部"
    QString prj_id;                     // the current case; empty when none
    QString copyed_cust_id;             // the case remembered by the copy command
    QString copyed_prj_id;

    // Fills columns 2 to 9 of row from the current row of a customer table opened by the caller.
    void set_lv_item(QTreeWidgetItem *row, const db::Table &customer);
    // The row-click action of the customer list: row (the current row when null) becomes the
    // selected customer; the case list is built anew and the buttons renewed.
    void ItemClick(QTreeWidgetItem *row = nullptr);
    // The row-click of the case list: the row (the current one when null) becomes the current
    // case; none puts projects past its last row.
    void caseClick(QTreeWidgetItem *row = nullptr);

    // --- customer side ---------------------------------------------------------------------
    void search();                 // the quick search ("搜尋", a change of the state choice)
    void advancedSearch();         // "進階過濾"
    void addCustomer();            // "新增客戶"
    void editCustomer();           // "編輯客戶資料" / a double click
    void copyCustomer();           // copy of the current customer with its cases
    void importLegacy();           // "舊版資料轉入": a version-3 folder (right 18, the active screen)
    void DeleteData() override;    // deletes the current customer
    void Report() override;        // the customer and case list reports
    // The buttons that open customer-level screens, by object name ("CommandEvent", ...).
    void openCustomerScreen(const QString &button);

    // --- case side -------------------------------------------------------------------------
    void addCase();                // "新增檢測案件"
    void editCase();               // "編輯檢測內容" / a double click
    void deleteCase();
    void copyCase();
    void pasteCase();
    void exportCase();             // "匯出 專案檔"
    void importCases();            // "匯入 專案檔"
    void caseSettings();           // "案件設定"
    void chooseInstruments();      // "檢測儀器設定"
    void transferCases();          // "案件轉入"
    // The approval tick of a case row was changed by the user.
    void approvalChanged(QTreeWidgetItem *row);

    // The case file of the current case and the caption of its editor (empty without one).
    QString currentCaseFile() const;
    QString editorCaption() const;
    QString currentCustId() const;

    db::Table *projects() const;
    const QString &dataFolder() const { return m_dataFolder; }
    QPushButton *button(const QString &name) const;   // a command button by object name
    QString countText() const;                        // the "筆數" box

    // Replaceable parts (tests, other platforms).
    std::function<QString(const QString &startFolder)> folderChooser;     // export folder
    std::function<QStringList(const QString &startFolder)> filesChooser;  // import files
    std::function<std::optional<QString>(const QString &name, const QVariantMap &args, bool modal)> screenOpener;
    std::function<QDate()> today;
    void setCaseFileStore(std::unique_ptr<CaseFileStore> store);

    // The folder memory of export and import: "bkup_dir.ini" in the user's own folder.
    static QString backupFolderFile();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildCustomerSide();
    void buildCaseSide();
    void buildHeader(QWidget *panel);
    // Opens projects, system and tb_dic for the screen's life and checks that customer opens;
    // the failure names every table that did not.
    [[nodiscard]] base::Status openTables();
    void fillCustomerList(const QList<CustomerListRow> &rows);
    QTreeWidgetItem *addCustomerRow(const CustomerListRow &row, bool atTop, bool withIcon);
    void applyCustomerRow(QTreeWidgetItem *item, const CustomerListRow &row, bool withIcon);
    void makeCurrentCustomer(QTreeWidgetItem *item);
    void buildCaseList();
    QTreeWidgetItem *addCaseRow(const QString &key, const QString &text, const QString &item, bool approved);
    void makeCurrentCase(QTreeWidgetItem *item);
    void sortCases();
    void renewButtons();
    void refreshHeader();
    void headerChanged(const QString &field, const db::Value &before);
    QString startFolder() const;
    std::optional<QString> openNamed(const QString &name, const QVariantMap &args, bool modal);
    // The stored row of the customer custId; fails when the table or the row cannot be read.
    base::Result<QList<std::pair<QString, db::Value>>> customerRowValues(const QString &custId) const;
    QTreeWidgetItem *currentCustomerItem() const;
    QTreeWidgetItem *customerItem(const QString &custId) const;

    QString m_dataFolder;
    std::unique_ptr<CaseFileStore> m_store;
    QWidget *m_customerSide = nullptr;
    QWidget *m_caseButtons = nullptr;
    QWidget *m_caseSide = nullptr;
    QWidget *m_header = nullptr;
    QLineEdit *m_count = nullptr;
    int m_sortColumn = -1;
    bool m_sortDescending = false;
    bool m_filling = false;
    bool m_layoutRestored = false;
};

// Registers `prjmgr` and, as placeholders until they are built, the screens it opens.
void registerCaseScreens(frame::ScreenRegistry &registry);

// Gives a row of the customer list its mark: the key ("y" for a customer with calculations)
// and the dot that shows it.
void setCustomerMark(QTreeWidgetItem *row, const QString &key);

} // namespace cases
