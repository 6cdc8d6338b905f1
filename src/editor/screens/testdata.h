#pragma once

#include "editor/screens/testtoolbar.h"
#include "editor/testpages.h"
#include "ui/mirelform.h"

#include <QHash>
#include <QPointer>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <optional>

class QStackedWidget;
namespace frame { class ScreenRegistry; }
class QTreeWidgetItem;

namespace editor {

class edit;

// The test-data screen `edit_data` ("測試資料編輯"): one test item of the case open in the case
// editor (its mainform), on the page of the item's test type, in the editor's set of open tables.
// Every change marks the editor changed (the screen's own flag never changes); saving, reverting
// and printing go to the editor. Its property eq_id (set by the opener) is the item to show,
// empty to add one: the add dialog then opens as soon as the screen stands. While it is the
// active window its test-editing toolbar shows.
class edit_data final : public ui::Mirelform
{
    Q_OBJECT
    Q_PROPERTY(int i_rpt_type MEMBER i_rpt_type)
public:
    explicit edit_data(QWidget *parent = nullptr);
    ~edit_data() override;

    // Takes the editor and the item (empty: a fresh id, the add command queued). Runs at the
    // first show from mainform and the property eq_id unless called before.
    void Init(edit *editor, const QString &eqId);
    edit *caseEditor() const;

    QString eq_id;
    int t_type = 0;
    int i_rpt_type = 0;

    QStackedWidget *pageframe = nullptr;
    QWidget *page(SheetPage p) const;
    // The inner frame of the transformer and thermal pages; null for the others.
    QStackedWidget *innerFrame(SheetPage p) const;
    SheetPage activePage() const;
    int activeInner() const;
    // The header control of field on that page (inner page 1 or 2 where it has them); null
    // when the page does not carry it.
    QWidget *headerControl(SheetPage p, int inner, const QString &field) const;
    TestToolbar *toolbar() const { return m_toolbar; }
    // How often each page was activated (sheets hook their activation on pageActivated).
    int activations(SheetPage p) const { return m_activations.value(int(p)); }

    // Shows the item of eq_id: its page and title, the page's controls read, the toolbar
    // enabled by the editor's list.
    void Refresh();
    Q_INVOKABLE void cmd_add();
    Q_INVOKABLE void cmd_copy_new();
    Q_INVOKABLE void cmd_next();
    Q_INVOKABLE void cmd_priv();
    void cmd_goto_page(int pageNo);
    void cmd_preview();
    void cmd_modify();
    void cmd_setran(const QString &kind);
    // Adds an item through the add dialog (copy false) or copies the shown one; true when an
    // item was made.
    bool insertdata(bool copy = false);

    void DeleteData() override;
    bool FileSave() override;
    void FileRevert() override;
    void Report() override;

    // Whether this screen is the one the toolbar and the menu act on.
    bool isTopWindow() const;
    // Shows the toolbar while the screen is active, hides it otherwise.
    void Activate();
    void Deactivate();
    // Asks input_page with shown; the reply.
    QString askPage(const QString &shown);

    // Opens a named screen modally with arguments and gives its Tag; the registry's by default.
    std::function<std::optional<QString>(const QString &name, const QVariantMap &args)> screenOpener;

signals:
    void pageActivated(editor::SheetPage page);

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;
    void formKeyPress(QKeyEvent *event) override;

private:
    void buildPages();
    QWidget *buildSheet(SheetPage p, int inner, QWidget *parent);
    void showItem(const QString &key);
    QTreeWidgetItem *selectedRow() const;
    void selectRow(QTreeWidgetItem *row);
    void updateToolbar();
    void upgradeUnits();
    void showSelectedOrEmpty();
    void closeLater();
    void lineChanged();
    // The breaker and transformer pages' temperature: correction factor and insulation again.
    void temperatureChanged(SheetPage p);

    QPointer<edit> m_editor;
    QPointer<TestToolbar> m_toolbar;
    QHash<int, QWidget *> m_pages;
    QHash<int, QStackedWidget *> m_inner;
    QHash<QString, QWidget *> m_header;   // "<page>/<inner>/<field>"
    QHash<int, int> m_activations;
    bool m_inited = false;
    bool m_refreshing = false;
};

// A sheet's own block, laid out below the common header of its page (inner page 0 on pages
// without inner pages; 1 and 2 on the transformer and thermal pages). The sheets register
// theirs at start; a page with none shows the header only. The block's bound controls are read
// with the page's; a sheet that needs more hooks screen.pageActivated.
using SheetBlockMaker = std::function<QWidget *(edit_data &screen, SheetPage page, int inner, QWidget *parent)>;
void registerSheetBlock(SheetPage page, int inner, SheetBlockMaker maker);
// Removes every registered block (tests).
void clearSheetBlocks();

// Registers edit_data, select_peq and input_page, and the placeholders print0, print2 and
// print_eq where nothing is registered under those names.
void registerTestDataScreens(frame::ScreenRegistry &registry);

} // namespace editor
