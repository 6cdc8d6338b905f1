#pragma once

#include "editor/casedocument.h"
#include "editor/onelinerules.h"
#include "ui/mirelform.h"
#include "ui/treex.h"

#include "base/result.h"

#include <QPointer>
#include <QString>

#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QSplitter;
class QStackedWidget;
class QToolButton;
class QPushButton;

namespace frame { class ScreenRegistry; }

namespace editor {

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
    virtual void fillItemList() {}
    virtual void set_lv_item(int row) { (void)row; }
    virtual void removetestids() {}
    virtual void preview(bool modify) { (void)modify; }
    virtual void setran(const QString &mode);
    virtual void copyNodes();
    virtual void cutNodes();
    virtual void pasteNodes();
    virtual bool hasCopiedNodes() const { return false; }
    virtual void removeAllData();
    virtual void importCase();
    virtual void printAuthorityTables();
    virtual void addItem();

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
    QWidget *lv_eq = nullptr;            // the host of the item list
    QStackedWidget *pageframe = nullptr;
    QWidget *Page_test = nullptr;
    QWidget *Page_tpc = nullptr;
    QWidget *Page_loop = nullptr;
    QWidget *Page_trs = nullptr;
    QSplitter *splitter = nullptr;
    QToolButton *button(const QString &name) const;
    QPushButton *addItemButton() const { return m_addItem; }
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

    bool m_opened = false;
    bool m_tried = false;
    QString m_dragged;
    QPushButton *m_addItem = nullptr;
    QComboBox *m_phWire = nullptr;
    bool m_filling = false;
};

// Registers `edit` in registry.
void registerEditorScreens(frame::ScreenRegistry &registry);

} // namespace editor
