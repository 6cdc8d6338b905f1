#pragma once

#include "base/result.h"
#include "estimating/decimal.h"
#include "estimating/estimate.h"
#include "estimating/screens/mirel.h"
#include "estimating/screens/seitemsel.h"
#include "estimating/screens/seprint.h"
#include "ui/mirelgrid.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QTableView>

#include <functional>
#include <optional>

class QCheckBox;
class QLineEdit;
class QStackedWidget;

namespace frame {
class ScreenRegistry;
}

namespace estimating {

class QuotationForm;

// ---- the estimate's tables, without widgets ----

// Fills the session's working cursors of an estimate: WorkBase from the header template with
// the rows of the header file beside bomPath; WorkBom from the item template with the widths
// and decimals of the item file's fields of the same names (the template's fields, order and
// types kept), the rows of the file carried by field name, and a new bkid for every item
// without one and without formula; ClipBoard empty with WorkBom's fields; WorkBom ordered by
// itemno with a tag on id. An empty path or a missing file gives an empty estimate. A missing
// header gets one blank row and headerAdded says so. The files are read, never kept open.
[[nodiscard]] base::Status loadEstimateTables(db::DataSession &session, const QString &bomPath,
                                              const QString &tablesDir, bool *headerAdded = nullptr);

// Deletes the rows no screen can reach any more: analysis rows whose group key is no item's
// bkid, and remark lines whose parent is neither the root, a folder nor an item's bkid.
// Returns how many were deleted.
[[nodiscard]] base::Result<int> removeOrphanRows(Estimate &e);

// A step of writing the estimate files, for injecting failures in tests: the callback runs
// before each step ("bom", "prj": writing the temporary file; "rename bom", "rename prj")
// and a failure stops the save there.
using SaveStepCheck = std::function<base::Status(const QString &step)>;

// Writes WorkBom (undeleted rows, all fields, in itemno order) to bomPath and WorkBase (its
// rows) to the header file beside it: each complete under a temporary name in the same
// folder, read back, then both renamed into place; when the second rename fails the first
// file is put back. A failure names the file and the reason and leaves the old pair.
[[nodiscard]] base::Status writeEstimateFiles(db::DataSession &session, const QString &bomPath,
                                              const SaveStepCheck &check = {});

// The handed-back total: the header's amount plus 5 % of it rounded to a whole number when
// add_tax is 1.
Decimal handBackTotal(const Estimate &e);
// 5 % of amount rounded to a whole number.
Decimal businessTax(const Decimal &amount);

// An amount with the picture "999,999,999,999", left-trimmed.
QString amountPicture(const Decimal &v);
// A node's label: the root from the header, a folder from its row (recno).
QString nodeLabel(const Estimate &e, int recno);
// The background of an amount cell.
QColor getamtcolor(const QString &desc, int type, int lock);
// The item-number path of a node label chain, innermost last: each label up to and including
// its first ".", leading blanks removed, joined.
QString itemNumberPath(const QStringList &labelsFromTop);

// The grid's column names in its own order (the layout file's line order).
QStringList seGridColumnNames();

// ---- the grid ----

class se_edit;

// The rows of the shown folder, read from the estimate when asked for; editing goes through
// the editor's cell rules.
class SeGridModel final : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit SeGridModel(se_edit *editor);
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation o, int role = Qt::DisplayRole) const override;
    // Takes the rows of the shown folder again.
    void reload();
    int recnoAt(int row) const { return row >= 0 && row < m_rows.size() ? m_rows.at(row) : 0; }
    int rowOf(int recno) const { return int(m_rows.indexOf(recno)); }
    QStringList captions;

private:
    se_edit *m_editor;
    QList<int> m_rows;
};

// ---- the screen ----

// The estimate editor "報價內容編輯": modal, over its own set of open tables loaded from the
// entry's item file. Tree of folders on the left; on the right the root or folder page, the
// item buttons and the grid of the shown folder. Saves through FileSave, prints through
// se_print, hands the total back to the quotation screen.
class se_edit final : public Mirelform, public SePrintEditor, public EstimateItemOpener
{
    Q_OBJECT
public:
    enum Column {
        ColItemno, ColBtnDesc, ColItemnoC, ColMatno, ColDesc, ColReserve1, ColUnit, ColQtyP, ColQty, ColCost,
        ColPrice, ColDiscount, ColOprice, ColAmount, ColMf, ColRemark, ColSubKind, ColLocation, ColumnCount
    };

    // bomPath: the item file; the quotation screen (may be null) receives the hand-back.
    se_edit(const QString &bomPath, const QString &tablesDir, QuotationForm *qmainform, QWidget *parent = nullptr);
    ~se_edit() override;

    // SePrintEditor
    db::DataSession &workArea() override { return session(); }
    QString caption() const override { return m_bomPath; }
    void setUpdated(bool changed) override { Mirelform::setUpdated(changed); }
    QString customerId() const override;

    // EstimateItemOpener
    QString selectedFolder() const override { return currentid; }
    void appendin(const QString &id, const QString &parentId, const QString &subKind, const QString &desc,
                  const QString &unit, const Decimal &qty, const Decimal &nprice, const Decimal &discount, int lock,
                  const QString &remark, int disType, int type, const QString &matNo, const QString &bkid,
                  const Decimal &cost, const QString &mfId) override;
    void replaceitem(const QString &id, const QString &subKind, const QString &desc, const QString &unit,
                     const Decimal &price, const QString &remark, const QString &matNo, const QString &bkid,
                     const Decimal &cost, const QString &mfId) override;
    void itemsAdded() override;

    bool FileSave() override;
    void Report() override;
    void DeleteData() override;

    // The tree.
    void regen(const QString &id);
    void regenx(const QString &id, int level, QTreeWidgetItem *parent);
    void redraw(const QString &id);
    void NodeClick(QTreeWidgetItem *node);
    QString getitemnos(QTreeWidgetItem *node) const;

    // Operations.
    void removeid(const QString &id);
    void reitemno(const QString &id, bool all);
    void setitemnoc(const QString &id, int level, const QString &notitle, bool all);
    void sumamount(const QString &id);
    void setAmountchanged(bool on);
    int maxitemno(const QString &pid) const;

    // The item buttons.
    void addFolder();
    void addRemark();
    void addEmptyItem();
    void addFormulaRow();
    void addFeeRow();
    void addTaxRow();
    void openPicker();
    void goUp();
    void cutRows();
    void copyRows();
    void pasteRows();
    // Marking: plain click marks one row, shift a range from the anchor, ctrl toggles.
    void markRow(int recno, Qt::KeyboardModifiers mods);
    QStringList markedIds() const;

    // A product code typed into row recno: the first other row of the folder without formula
    // carrying it lends its values, else the first undeleted product with the code in record
    // order; otherwise only the code is stored.
    void lookupCode(int recno, const QString &code);
    // A cell edit of the grid (the cell rules); false when refused.
    bool editCell(int recno, int column, const QString &text);
    // What a cell shows (empty: nothing) and whether it takes input.
    QString cellText(int recno, int column) const;
    bool cellEditable(int recno, int column) const;
    QColor cellColour(int recno, int column) const;

    // The command buttons: opens the dialog registered as screen with the editor (the checks
    // and the statistics after a recalculation); the settings dialog leaves updated as it was
    // and the grid's layout is applied again.
    void runCommand(const QString &screen);
    // Whether either file changed on disk (size or time) since it was loaded or saved.
    bool filesChangedOnDisk() const;

    // The grid's layout file in the program folder, and its application.
    QString gridLayoutFile() const;
    void applyGridLayout();
    [[nodiscard]] base::Status saveGridLayout() const;

    Estimate &estimate() { return *m_estimate; }
    bool hasEstimate() const { return m_estimate.has_value(); }
    const base::Status &loadStatus() const { return m_loadStatus; }

    QString currentid;
    QString marked;
    int markedfirstno = 1;
    bool amountchanged = false;
    QuotationForm *qmainform = nullptr;

    itemtree *Itemtree = nullptr;
    QStackedWidget *pages = nullptr;
    QLineEdit *prj_name = nullptr, *prj_addr = nullptr, *prj_cust = nullptr, *prj_no = nullptr;
    QLineEdit *Amount = nullptr, *tax = nullptr;
    QCheckBox *check_add_tax = nullptr;
    QLabel *LabelItemNo = nullptr;
    QLineEdit *fdesc = nullptr, *famount = nullptr, *fremark = nullptr;
    QTableView *grid = nullptr;
    SeGridModel *model = nullptr;
    QPushButton *BtnNewItem = nullptr, *BtnNewFolder = nullptr, *BtnNewFormula = nullptr, *BtnNewRemark = nullptr,
                *BtnNewEmpty = nullptr, *BtnNewFee = nullptr, *BtnNewTax = nullptr, *BtnUp = nullptr,
                *BtnCut = nullptr, *BtnCopy = nullptr, *BtnPaste = nullptr, *CommandCalc = nullptr;
    void refreshButtons();
    void refreshRootPage();
    void refreshFolderPage();

protected:
    bool queryClose() override;
    void changeEvent(QEvent *event) override;

private:
    bool showFailure(const base::Status &s);
    QString newRowId() const;
    void addRow(int type, const QString &desc, const QString &unit, const Decimal &qty);
    void rowChanged(int recno);
    db::Table *bom() const;

    QStringList fileStamps() const;

    QString m_bomPath;
    QString m_tablesDir;
    QStringList m_stamps;
    std::optional<Estimate> m_estimate;
    base::Status m_loadStatus = base::ok();
};

// Registers se_edit over the running entry's item file, and placeholders for the dialogs it
// opens by name that nothing else has registered.
void registerEstimateEditorScreen(frame::ScreenRegistry &registry);

} // namespace estimating
