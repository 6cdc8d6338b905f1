#pragma once

#include "editor/casedocument.h"
#include "editor/itemops.h"
#include "editor/onelinerules.h"
#include "editor/screens/itemlist.h"
#include "report/renderer.h"
#include "ui/mirelform.h"
#include "ui/treex.h"

#include "base/result.h"

#include <QPointer>
#include <QString>

#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QSplitter;
class QStackedWidget;
class QToolButton;
class QPushButton;
class QHBoxLayout;
class QVBoxLayout;

namespace frame { class ScreenRegistry; }
namespace db { class Value; }
namespace ui { class Mireldatex; class t_combo; }

namespace report { class DataSource; }
namespace common { class PrintCommands; }

namespace editor {

// One run of an item's layout from the editor: the layout file, the item's print cursor (the
// session's current table, at its first record) and the values the layout reads besides it.
struct PreviewRun
{
    QString layoutPath;
    QString cursor;                // PrintTmp, PrintWork12, PrintWork14 or PrintWork18
    report::DataSource *data = nullptr;
    report::RenderOptions options;
    bool modify = false;           // the designer instead of the preview
};

// The one-line tree of the editor: a drag asks the editor first (the root is refused).
class onelinetree final : public ui::treex
{
    Q_OBJECT
public:
    using ui::treex::treex;
    // Asked with the node id when a drag starts; false: no drag.
    std::function<bool(const QString &id)> startHandler;

protected:
    void startDrag(Qt::DropActions actions) override;
};

// The case editor `edit` ("檢測內容編輯"): one case's test content in working cursors of its own
// set of open tables, the one-line tree on the left, the item list area on the right and the
// node and item pages below. Its properties `dbzfile` (the case file) and `caption` are given by
// its opener; it opens the case at its first show. It is its own `mainform`: the screens it
// opens reach its operations through that reference.
class edit : public ui::Mirelform, public CaseDocument
{
    Q_OBJECT
public:
    explicit edit(const QString &dataFolder, QWidget *parent = nullptr);
    ~edit() override;

    // Opens the case of the property dbzfile; runs once, at the first show unless called
    // earlier. A case already open in another editor of this program brings that one to the
    // front and closes this one; a failure is shown and closes it. Without a case file the
    // editor stays empty.
    [[nodiscard]] base::Status openCase();
    bool isOpened() const { return m_opened; }

    // The size the editor opens with before it has a stored one.
    QSize sizeHint() const override;

    void markChanged() override;
    bool FileSave() override;
    void FileRevert() override;
    bool queryClose() override;
    void DeleteData() override;
    void Report() override;

    // The operations the item list, the clipboard, the printing and the fine adjustment give.
    // Builds the list from the items of currentid (a second row of one id is deleted).
    virtual void fillItemList();
    // Fills the image and columns 1 to 6 of the list row (by index) from the current T_MAIN row.
    virtual void set_lv_item(int row);
    void set_lv_item(QTreeWidgetItem *row);
    // Redraws the list row of the shown item (eq_id) from T_MAIN; T_MAIN stays on it.
    Q_INVOKABLE void set_lv_item_selected();
    // Deletes the selected items and numbers the rest in display order.
    virtual void removetestids();
    // Previews (modify false) or designs (true) the selected item's layout: the case saved
    // first, T_MAIN and ONELINE on the item, the type's print cursor made current for the run,
    // the main toolbar's Delete, Print, Save and Exit buttons off meanwhile and given back after.
    // An other-tests item opens its linked document instead.
    virtual void preview(bool modify);
    // The fine adjustment of the dialog `setran`: scope "1" the items of the selected node and
    // its subtree, "2" the selected items of the list, in list order; then the editor is marked
    // changed. Cancelled, nothing changes. T_MAIN stays on its row; a failed write is shown.
    virtual void setran(const QString &mode);
    virtual void copyNodes();
    virtual void cutNodes();
    virtual void pasteNodes();
    virtual bool hasCopiedNodes() const;
    virtual void removeAllData();
    virtual void importCase();
    virtual void printAuthorityTables();
    // The equipment analysis: a changed case saved first, `customer` restricted to the case's
    // customer while print_eq is open modally with the editor, then its filter, its row and the
    // current table and row put back.
    void printEquipmentAnalysis();
    virtual void addItem();
    // Opens edit_data modally for the selected item (Edit) or a new one (Add, empty id).
    void openItem(const QString &id);

    // ---- the item list ----
    // Selects row (none: no item): T_MAIN on it, Page_test filled, the bar refreshed.
    void ItemClick(QTreeWidgetItem *row);
    // Writes value into field of every selected item and, for column > 0, into that column.
    void upd_multi_items(const QString &field, const db::Value &value, int column);
    // The order box was left with typed.
    void itemOrderTyped(int typed);
    // "+" (step 1) or "-" (step -1) on the list.
    void plusMinus(int step);
    void getData();
    void putData();
    void copyItems();
    void cutItems();
    void pasteItems();
    // Deletes the selected node with its subtree and items.
    void removeSelectedNode();
    // Numbers the pages and shows them in the list's page column.
    base::Status repage() override;
    // The items of the list in display order with their selection.
    QList<ListedItem> listedItems() const;
    // The bar of the list by the selected item's detail table.
    void refreshListButtons();

    QString heldTable;   // the detail table of the last Get in this editor
    // Shows the preview or opens the designer for a run; the print dialog's commands by default.
    std::function<base::Status(const PreviewRun &run)> previewRunner;
    // Opens a linked document with the program the system associates with it; false when
    // nothing could be started.
    std::function<bool(const QString &path)> documentOpener;
    // Opens a named screen modally with arguments and gives its Tag; the registry's by default.
    std::function<std::optional<QString>(const QString &name, const QVariantMap &args)> screenOpener;
    // The generator the fine adjustment draws from; the program's when null.
    Scatter *scatter = nullptr;
    // ---- the tree ----
    // Builds the tree from ONELINE: the root "TPC", then every node below its parent in order.
    void buildTree();
    // The child nodes of id again from ONELINE.
    void regen(const QString &id);
    // Adds the children of the node of id below node, in order, each followed by its own.
    void regenx(QTreeWidgetItem *node, const QString &id);
    // Selects node id: its items in the list, its page below, the buttons by its kind.
    void NodeClick(const QString &id);
    // Adds a transformer (kind 1) or a panel (kind 2) below the selected node.
    void addNode(int kind);
    // The drag of node id starts: false (and the message) for the root.
    bool OLEStartDrag(const QString &id);
    // The drop on the highlighted node (or targetId when given): asks, moves, rebuilds.
    void OLEDragDrop(const QString &targetId = QString());
    // The order box of the page shown was left with typed.
    void orderTyped(int typed);

    QString currentid;
    QString eq_id;
    int t_type = 0;
    QPointer<QWidget> activeobj;
    int xoffset = 0;
    bool menuloaded = false;
    double ntreefactorx = 15;
    double ntreefactory = 15;

    onelinetree *oneline = nullptr;
    ItemList *lv_eq = nullptr;
    QStackedWidget *pageframe = nullptr;
    QWidget *Page_test = nullptr;
    QWidget *Page_tpc = nullptr;
    QWidget *Page_loop = nullptr;
    QWidget *Page_trs = nullptr;
    QSplitter *splitter = nullptr;
    QToolButton *button(const QString &name) const;
    QPushButton *addItemButton() const { return m_addItem; }
    QToolButton *listButton(const QString &name) const;
    QLineEdit *lineEdit(const QString &name) const;
    QComboBox *phWireBox() const { return m_phWire; }
    // The dragged node; empty when none.
    const QString &draggedNode() const { return m_dragged; }

    // The open editor of case file dbz, or null.
    static edit *editorOf(const QString &dbz);

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void build();
    QWidget *buildTreeSide();
    QWidget *buildListSide();
    void buildPages();
    void refreshButtons(const QString &id);
    void showPage(const QString &id);
    void fillPage();
    // ONELINE on the row of currentid (its row in *row); null when there is none.
    db::Table *currentNode(NodeRow *row = nullptr);
    void writeField(const QString &field, const db::Value &value);
    void nameTyped(QLineEdit *box);
    void closeLater();
    void measureFactors();
    void notYet(const QString &what);
    QTreeWidgetItem *addTreeNode(QTreeWidgetItem *parent, const QString &id, const QString &text, int kind);
    void buildItemBar(QWidget *side, QVBoxLayout *column, QHBoxLayout *first);
    void buildItemPage();
    void fillItemPage();
    void clickRoot();
    QString customerName();
    // Opens a printing screen of the customer: the customer table filtered to the editor's
    // customer meanwhile, the case saved first, the selected table and its row given back.
    void openCustomerPrinting(const QString &screen);
    std::unique_ptr<common::PrintCommands> m_printCommands;

    bool m_opened = false;
    bool m_tried = false;
    QString m_dragged;
    QPushButton *m_addItem = nullptr;
    QComboBox *m_phWire = nullptr;
    bool m_filling = false;
    bool m_layoutRestored = false;
public:
    // Page_test's boxes.
    QLineEdit *pt_eq_no = nullptr;
    ui::Mireldatex *pt_t_date = nullptr;
    QLineEdit *pt_location = nullptr;
    ui::t_combo *pt_weather = nullptr;
    QLineEdit *pt_wet = nullptr;
    QLineEdit *pt_temp = nullptr;
    QLineEdit *eq_order = nullptr;
};

// Registers `edit` in registry.
void registerEditorScreens(frame::ScreenRegistry &registry);
// Registers `removedata` and the test-data screens.
void registerItemScreens(frame::ScreenRegistry &registry);
// Opens the screen name of the registry modally with args as properties and opener as its
// mainform; its Tag, nothing for a placeholder.
std::optional<QString> openScreen(const QString &name, const QVariantMap &args, QWidget *opener);

} // namespace editor
