/*
 * Builds the report designer's window around one DesignDocument: canvas, docks, menus and toolbars
 * pass the user's actions to the document, and its signals bring the title and the align buttons
 * up to date. Saving, previewing and printing report failures through alert(), where m_prompts can
 * stand in for the message box. Preview and print share renderLayout(), which renders the layout
 * in memory against the opener's data. openDesigner() creates a window, loads a file and lets
 * runUntilClosed() run a local event loop until the window is closed or destroyed.
 */
#include "designer/designerwindow.h"

#include "designer/designcanvas.h"
#include "designer/designdocument.h"
#include "designer/pagesetupdialog.h"
#include "designer/propertypanel.h"
#include "designer/variablespanel.h"
#include "report/renderer.h"
#include "reportview/previewwidget.h"

#include <QAction>
#include <QActionGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDialog>
#include <QDockWidget>
#include <QDoubleSpinBox>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QLineEdit>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QScrollArea>
#include <QStatusBar>
#include <QToolBar>
#include <QUndoStack>
#include <QVBoxLayout>

namespace designer {

using report::ObjectType;

DesignerWindow::DesignerWindow(QWidget *parent) : QMainWindow(parent)
{
    setWindowFlag(Qt::Window);
    // The document comes first, since the canvas, both panels and the menus are built on it.
    m_doc = new DesignDocument(this);
    m_canvas = new DesignCanvas(m_doc);
    m_scroll = new QScrollArea(this);
    // The scroll area takes ownership of the canvas, as the docks do of their panels, so none of
    // them is deleted by hand.
    m_scroll->setWidget(m_canvas);
    m_scroll->setBackgroundRole(QPalette::Dark);
    setCentralWidget(m_scroll);

    m_properties = new PropertyPanel(m_doc);
    auto *propDock = new QDockWidget(QStringLiteral("屬性"), this);
    propDock->setObjectName(QStringLiteral("propertiesDock"));
    propDock->setWidget(m_properties);
    addDockWidget(Qt::RightDockWidgetArea, propDock);
    m_variables = new VariablesPanel(m_doc);
    auto *varDock = new QDockWidget(QStringLiteral("報表變數"), this);
    varDock->setObjectName(QStringLiteral("variablesDock"));
    varDock->setWidget(m_variables);
    addDockWidget(Qt::RightDockWidgetArea, varDock);
    tabifyDockWidget(propDock, varDock);
    // Tabbing leaves one dock in front of the other; this brings the properties forward.
    propDock->raise();

    buildMenus();
    // Needs the canvas and the menu bar: it connects the tools to m_canvas and adds two more menus
    // after those of buildMenus().
    buildToolbars();
    // The first call creates the bar. Without it the status tips set by makeAction() would have
    // nowhere to appear.
    statusBar();
    connect(m_doc, &DesignDocument::layoutChanged, this, &DesignerWindow::updateTitle);
    connect(m_doc, &DesignDocument::pathChanged, this, &DesignerWindow::updateTitle);
    // The document was built before these connections existed, so the first title is set by hand.
    updateTitle();
    resize(1200, 800);
}

DesignerWindow::~DesignerWindow() = default;

// The data source is kept as a plain pointer and used at each preview or print, so it must outlive
// the window. Null is allowed: renderLayout() then uses an empty source. When loading fails,
// m_data keeps its former value.
base::Status DesignerWindow::open(const QString &path, report::DataSource *data)
{
    QString error;
    if (!m_doc->open(path, &error)) return base::fail(error);
    m_data = data;
    return base::ok();
}

// The name becomes the object name by which action() finds the action again, so it must be unique
// in the window. The window owns the result. With an empty tip the caption serves as tool tip and
// the status tip stays empty.
QAction *DesignerWindow::makeAction(const char *name, const QString &text, const QString &tip,
                                    const QKeySequence &key)
{
    auto *a = new QAction(text, this);
    a->setObjectName(QString::fromLatin1(name));
    a->setStatusTip(tip);
    a->setToolTip(tip.isEmpty() ? text : tip);
    if (!key.isEmpty()) a->setShortcut(key);
    return a;
}

// Searches the window's children at each call and gives null for an unknown name. The callers here
// use the result unchecked, so a renamed action must be renamed in those lookups too.
QAction *DesignerWindow::action(const QString &name) const
{
    return findChild<QAction *>(name);
}

// The preview widget is a child of the preview dialog and dies with it, so m_preview is handed out
// only while m_previewWindow is set.
reportview::PreviewWidget *DesignerWindow::previewWidget() const
{
    return m_previewWindow ? m_preview : nullptr;
}

void DesignerWindow::buildMenus()
{
    QMenuBar *bar = menuBar();
    QMenu *file = bar->addMenu(QStringLiteral("&F 檔案"));
    file->menuAction()->setStatusTip(QStringLiteral("存檔、列印或結束執行本系統"));
    QAction *close = makeAction("close", QStringLiteral("&C 關閉"), QStringLiteral("關閉目前正在使用的檔案"),
                                QKeySequence(Qt::CTRL | Qt::Key_F4));
    QAction *save = makeAction("save", QStringLiteral("&S 存檔"),
                               QStringLiteral("儲存您針對目前使用之檔案所作的變更"), QKeySequence::Save);
    QAction *saveAs = makeAction("saveAs", QStringLiteral("&A 另存新檔..."),
                                 QStringLiteral("將目前使用的檔案還原成最近一次儲存的版本"));
    QAction *revert = makeAction("revert", QStringLiteral("&R 復原"), QStringLiteral("復原到最後一次存檔時的內容"));
    QAction *page = makeAction("pageSetup", QStringLiteral("&U 頁面設定..."), QStringLiteral("更改頁面格式和印表機設定"));
    QAction *prev = makeAction("preview", QStringLiteral("&V 預覽"), QStringLiteral("在列印前先查看所有頁次的列印結果"));
    QAction *print = makeAction("print", QStringLiteral("&P 列印..."), QStringLiteral("開始列印"), QKeySequence::Print);
    file->addAction(close);
    file->addSeparator();
    file->addActions({save, saveAs, revert});
    file->addSeparator();
    file->addActions({page, prev, print});
    // Goes through QWidget::close() and so through closeEvent(), where the question about saving
    // is asked.
    connect(close, &QAction::triggered, this, &QWidget::close);
    connect(save, &QAction::triggered, this, &DesignerWindow::saveFile);
    connect(saveAs, &QAction::triggered, this, &DesignerWindow::saveFileAs);
    connect(revert, &QAction::triggered, this, &DesignerWindow::revertFile);
    connect(page, &QAction::triggered, this, &DesignerWindow::editPageSetup);
    connect(prev, &QAction::triggered, this, &DesignerWindow::preview);
    connect(print, &QAction::triggered, this, &DesignerWindow::printLayout);

    QMenu *edit = bar->addMenu(QStringLiteral("&E 編輯"));
    edit->menuAction()->setStatusTip(QStringLiteral("編輯文字或目前選定內容"));
    QAction *undo = makeAction("undo", QStringLiteral("&U 還原"), QStringLiteral("還原上一次的命令或操作"),
                               QKeySequence::Undo);
    QAction *redo = makeAction("redo", QStringLiteral("&D 反還原"), QStringLiteral("重複上一次的命令或操作"));
    // Redo answers to Ctrl+R as well as to the platform's own key.
    redo->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_R), QKeySequence::Redo});
    QAction *cut = makeAction("cut", QStringLiteral("&T 剪下"), QStringLiteral("移除選定內容並將其存入剪貼板"),
                              QKeySequence::Cut);
    QAction *copy = makeAction("copy", QStringLiteral("&C 拷貝"), QStringLiteral("將選定內容複製到剪貼板中"),
                               QKeySequence::Copy);
    QAction *paste = makeAction("paste", QStringLiteral("&P 貼上"), QStringLiteral("貼上剪貼板中的內容"),
                                QKeySequence::Paste);
    QAction *all = makeAction("selectAll", QStringLiteral("&L 全選"), QStringLiteral("選定作用視窗中的所有文字或項目"),
                              QKeySequence::SelectAll);
    edit->addActions({undo, redo});
    edit->addSeparator();
    edit->addActions({cut, copy, paste});
    edit->addSeparator();
    edit->addAction(all);
    QUndoStack *stack = m_doc->undoStack();
    // The stack signals canUndoChanged and canRedoChanged on a change, not at the start, so the
    // state for an empty history is set here.
    undo->setEnabled(false);
    redo->setEnabled(false);
    connect(undo, &QAction::triggered, stack, &QUndoStack::undo);
    connect(redo, &QAction::triggered, stack, &QUndoStack::redo);
    connect(stack, &QUndoStack::canUndoChanged, undo, &QAction::setEnabled);
    connect(stack, &QUndoStack::canRedoChanged, redo, &QAction::setEnabled);
    // These go straight to the document, and the results are dropped: a refusal, such as cutting
    // with nothing selected, simply does nothing.
    connect(cut, &QAction::triggered, m_doc, &DesignDocument::cutSelection);
    connect(copy, &QAction::triggered, m_doc, &DesignDocument::copySelection);
    connect(paste, &QAction::triggered, m_doc, &DesignDocument::paste);
    connect(all, &QAction::triggered, m_doc, &DesignDocument::selectAll);

    QMenu *view = bar->addMenu(QStringLiteral("&V 檢視"));
    view->menuAction()->setStatusTip(QStringLiteral("顯示、隱藏或自訂工具列"));
    QAction *bars = makeAction("toolbars", QStringLiteral("&T 工具列..."), QStringLiteral("顯示、隱藏或自訂工具列"));
    view->addAction(bars);
    connect(bars, &QAction::triggered, this, &DesignerWindow::showToolbars);
}

void DesignerWindow::buildToolbars()
{
    QToolBar *palette = addToolBar(QStringLiteral("工具"));
    palette->setObjectName(QStringLiteral("paletteBar"));
    // An action group is exclusive by default, so checking one tool unchecks the one before.
    auto *tools = new QActionGroup(this);
    // The type is what the canvas gets from setTool(); nullopt stands for selecting, which draws
    // no object.
    struct Tool { const char *name; const char *caption; std::optional<ObjectType> type; } const list[] = {
        {"toolSelect", "選取", std::nullopt},           {"toolLabel", "標籤", ObjectType::Label},
        {"toolField", "欄位", ObjectType::Field},       {"toolLine", "線條", ObjectType::Line},
        {"toolRectangle", "矩形", ObjectType::Rectangle}, {"toolPicture", "圖片", ObjectType::Picture}};
    for (const Tool &t : list) {
        QAction *a = makeAction(t.name, QString::fromUtf8(t.caption), QString());
        a->setCheckable(true);
        tools->addAction(a);
        palette->addAction(a);
        // Copied for the lambda, since t refers to the local list, which is gone once this method
        // returns.
        const std::optional<ObjectType> type = t.type;
        connect(a, &QAction::triggered, this, [this, type] { m_canvas->setTool(type); });
    }
    action(QStringLiteral("toolSelect"))->setChecked(true);
    // Only the button is switched back. setChecked() does not emit triggered(), so the canvas is
    // not told to change its tool again.
    connect(m_canvas, &DesignCanvas::toolFinished, this, [this] { action(QStringLiteral("toolSelect"))->setChecked(true); });
    palette->addSeparator();
    QAction *del = makeAction("delete", QStringLiteral("刪除"), QStringLiteral("刪除選取的物件"));
    connect(del, &QAction::triggered, m_doc, &DesignDocument::deleteSelection);
    palette->addAction(del);

    QMenu *reportMenu = menuBar()->addMenu(QStringLiteral("報表"));
    QMenu *bands = reportMenu->addMenu(QStringLiteral("新增區段"));
    // Group header and footer are left out because addBand() refuses them; they come with a new
    // group.
    struct B { const char *caption; report::BandType type; } const bandTypes[] = {
        {"標題", report::BandType::Title},         {"頁首", report::BandType::PageHeader},
        {"欄首", report::BandType::ColumnHeader},  {"明細", report::BandType::Detail},
        {"欄尾", report::BandType::ColumnFooter},  {"頁尾", report::BandType::PageFooter},
        {"總結", report::BandType::Summary}};
    for (const B &b : bandTypes) {
        const report::BandType type = b.type;
        QAction *a = bands->addAction(QString::fromUtf8(b.caption));
        connect(a, &QAction::triggered, this, [this, type] { m_doc->addBand(type); });
    }
    // The types are matched to the menu entries by position: entry 3 and bandTypes[3] are both
    // Detail. Another entry in this menu would break the match. The lambda captures the array by
    // copy, and a type the layout already has is greyed out each time the menu opens.
    connect(bands, &QMenu::aboutToShow, this, [this, bands, bandTypes] {
        for (int i = 0; i < bands->actions().size(); ++i)
            bands->actions()[i]->setEnabled(!m_doc->layout().band(bandTypes[i].type));
    });
    QAction *group = makeAction("addGroup", QStringLiteral("新增群組..."), QStringLiteral("依運算式分組列印"));
    connect(group, &QAction::triggered, this, [this] {
        bool ok = false;
        const QString name = QInputDialog::getText(this, QStringLiteral("新增群組"), QStringLiteral("群組名稱"),
                                                   QLineEdit::Normal, QString(), &ok);
        if (!ok) return;
        const QString expression = QInputDialog::getText(this, QStringLiteral("新增群組"), QStringLiteral("群組運算式"),
                                                         QLineEdit::Normal, QString(), &ok);
        // Cancelling the second question leaves ok false, so no group is added and nothing is
        // reported.
        Problem p;
        if (ok && !m_doc->addGroup(name, expression, &p)) alert(p.message());
    });
    QAction *removeBand = makeAction("removeBand", QStringLiteral("刪除區段"), QStringLiteral("刪除目前的區段或群組"));
    connect(removeBand, &QAction::triggered, this, [this] {
        QString error;
        // Removal can also fail without a text, when the key names no band; no empty message box
        // is shown then.
        if (!m_doc->removeBand(m_doc->currentBand(), &error) && !error.isEmpty()) alert(error);
    });
    reportMenu->addAction(group);
    reportMenu->addAction(removeBand);

    QToolBar *align = addToolBar(QStringLiteral("對齊"));
    align->setObjectName(QStringLiteral("alignBar"));
    QMenu *alignMenu = menuBar()->addMenu(QStringLiteral("對齊"));
    struct A { const char *name; const char *caption; Align a; } const aligns[] = {
        {"alignLeft", "靠左對齊", Align::Left},   {"alignRight", "靠右對齊", Align::Right},
        {"alignTop", "靠上對齊", Align::Top},     {"alignBottom", "靠下對齊", Align::Bottom},
        {"sameWidth", "相同寬度", Align::SameWidth}, {"sameHeight", "相同高度", Align::SameHeight}};
    for (const A &x : aligns) {
        QAction *a = makeAction(x.name, QString::fromUtf8(x.caption), QString());
        const Align how = x.a;
        connect(a, &QAction::triggered, this, [this, how] { m_doc->alignSelection(how); });
        align->addAction(a);
        alignMenu->addAction(a);
    }
    // Follows the rule of alignSelection(), which refuses fewer than two objects. The lambda keeps
    // its own copy of the table, as it runs long after this method.
    auto enableAlign = [this, aligns] {
        for (const A &x : aligns) action(QString::fromLatin1(x.name))->setEnabled(m_doc->selection().size() > 1);
    };
    connect(m_doc, &DesignDocument::selectionChanged, this, enableAlign);
    // Nothing has been selected yet and no signal has fired, so the first state is set by a direct
    // call.
    enableAlign();

    QToolBar *grid = addToolBar(QStringLiteral("格點"));
    grid->setObjectName(QStringLiteral("gridBar"));
    m_snap = new QCheckBox(QStringLiteral("對齊格點"));
    m_snap->setObjectName(QStringLiteral("snap"));
    m_snap->setChecked(m_doc->grid().snap);
    m_step = new QDoubleSpinBox;
    m_step->setObjectName(QStringLiteral("gridStep"));
    m_step->setRange(0.1, 50);
    m_step->setDecimals(1);
    m_step->setSuffix(QStringLiteral(" mm"));
    // The controls get their values before setGrid is connected, so filling them in does not write
    // back to the document.
    m_step->setValue(m_doc->grid().step);
    m_zoom = new QDoubleSpinBox;
    m_zoom->setObjectName(QStringLiteral("zoom"));
    m_zoom->setRange(25, 800);
    m_zoom->setDecimals(0);
    m_zoom->setSuffix(QStringLiteral(" %"));
    m_zoom->setValue(100);
    grid->addWidget(m_snap);
    grid->addWidget(new QLabel(QStringLiteral(" 格距 ")));
    grid->addWidget(m_step);
    grid->addWidget(new QLabel(QStringLiteral(" 縮放 ")));
    grid->addWidget(m_zoom);
    // Builds the grid anew from both controls, whichever changed. The document sends no signal for
    // a grid change, so the canvas is repainted from here.
    auto setGrid = [this] { m_doc->setGrid(Grid{m_step->value(), m_snap->isChecked()}); m_canvas->update(); };
    connect(m_snap, &QCheckBox::toggled, this, setGrid);
    connect(m_step, &QDoubleSpinBox::valueChanged, this, setGrid);
    // The zoom the canvas has at this moment counts as 100 %. At 150 the canvas gets base * 1.5,
    // at 25 a quarter of base.
    const double base = m_canvas->zoom();
    connect(m_zoom, &QDoubleSpinBox::valueChanged, this, [this, base](double pct) { m_canvas->setZoom(base * pct / 100); });
}

void DesignerWindow::updateTitle()
{
    const QString name = m_doc->path().isEmpty() ? m_doc->layout().name : QFileInfo(m_doc->path()).fileName();
    // Qt replaces the [*] in the title with its modified mark, or with nothing, according to
    // setWindowModified(). A layout without a file shows its own name and counts as modified.
    setWindowTitle(QStringLiteral("報表設計 - %1[*]").arg(name));
    setWindowModified(m_doc->isModified());
}

// An entry left empty falls back to the Qt dialog, so callers can replace just some of the
// prompts.
void DesignerWindow::setPrompts(const Prompts &p) { m_prompts = p; }

void DesignerWindow::alert(const QString &message)
{
    if (m_prompts.alert) m_prompts.alert(message);
    else QMessageBox::warning(this, QStringLiteral("報表設計"), message);
}

// False means that nothing was saved, be it an error or a cancelled file dialog. closeEvent()
// relies on this to keep the window open.
bool DesignerWindow::saveFile()
{
    if (m_doc->path().isEmpty()) return saveFileAs();
    QString error;
    if (m_doc->save(&error)) return true;
    alert(error);
    return false;
}

bool DesignerWindow::saveFileAs()
{
    QString path = m_prompts.saveAsPath
        ? m_prompts.saveAsPath()
        : QFileDialog::getSaveFileName(this, QStringLiteral("另存新檔"), m_doc->path(),
                                       QStringLiteral("報表格式 (*.layout)"));
    // An empty path means the dialog was cancelled, which is no error and brings no message.
    if (path.isEmpty()) return false;
    // A name without a suffix gets one: "sales" becomes "sales.layout", while "sales.txt" stays as
    // typed.
    if (QFileInfo(path).suffix().isEmpty()) path += QStringLiteral(".layout");
    QString error;
    if (m_doc->saveAs(path, &error)) return true;
    alert(error);
    return false;
}

bool DesignerWindow::revertFile()
{
    QString error;
    if (m_doc->revert(&error)) return true;
    alert(error);
    return false;
}

// Renders the document as it stands, unsaved edits included. *out is written on success alone; on
// failure the message has already been shown, so callers just return.
bool DesignerWindow::renderLayout(report::Document *out)
{
    report::MemoryDataSource empty(QStringLiteral("PrintWork"), {});
    report::DataSource &data = m_data ? *m_data : static_cast<report::DataSource &>(empty);
    const int here = data.recno();
    // A copy, so the values filled in below last for this run and m_run stays unchanged.
    report::RenderOptions options = m_run;
    if (!options.frm) options.frm = this;
    if (!m_doc->path().isEmpty()) options.baseDir = QFileInfo(m_doc->path()).absolutePath();
    report::RenderResult r = report::render(m_doc->layout(), data, options);
    // Done before the result is looked at, so the cursor is put back after a failed rendering too.
    data.go(here);                      // the opener's cursor stands where it stood
    if (!r.ok()) {
        alert(r.message);
        return false;
    }
    *out = std::move(r.document);
    return true;
}

bool DesignerWindow::preview()
{
    report::Document doc;
    // Rendered before the preview window is touched: if it fails, a preview already open keeps its
    // former pages.
    if (!renderLayout(&doc)) return false;
    if (!m_previewWindow) {
        m_previewWindow = new QDialog(this);
        // Closing the preview destroys the dialog and the widget in it, and the next call builds
        // both anew. While it is open, the same window gets the new document.
        m_previewWindow->setAttribute(Qt::WA_DeleteOnClose);
        m_preview = new reportview::PreviewWidget(m_previewWindow);
        auto *box = new QVBoxLayout(m_previewWindow);
        box->setContentsMargins(0, 0, 0, 0);
        box->addWidget(m_preview);
        m_previewWindow->resize(900, 700);
    }
    // windowTitle() returns the text with the [*] still in it, so it is cut out for the preview's
    // title.
    m_previewWindow->setWindowTitle(QStringLiteral("預覽 - %1").arg(windowTitle().remove(QStringLiteral("[*]"))));
    m_preview->setDocument(std::move(doc));
    m_previewWindow->show();
    m_previewWindow->raise();
    return true;
}

bool DesignerWindow::printLayout()
{
    report::Document doc;
    if (!renderLayout(&doc)) return false;
    const base::Result<bool> printed = reportview::printWithDialog(doc, this);
    if (!printed.ok()) alert(printed.error());
    // An error has been reported by now and counts as not printed.
    return printed.valueOr(false);
}

void DesignerWindow::editPageSetup()
{
    // On the heap and watched: a window closed while the dialog runs takes it along once.
    const QPointer<DesignerWindow> self(this);
    const QPointer<PageSetupDialog> dlg = new PageSetupDialog(m_doc->layout().page, m_doc->layout().labels, this);
    const bool accepted = dlg->exec() == QDialog::Accepted;
    // exec() runs its own event loop, in which this window may be deleted. After that m_doc is
    // gone as well, so self is tested before members are used.
    if (!self || !dlg) return;
    const report::PageSetup chosen = dlg->pageSetup();
    const report::LabelSheet labels = dlg->labelSheet();
    // The choices were copied out above, because the dialog can no longer be asked after this.
    delete dlg.data();
    if (!accepted) return;
    QString error;
    if (!m_doc->setPageSetup(chosen, labels, &error) && !error.isEmpty()) alert(error);
}

void DesignerWindow::showToolbars()
{
    // Built at the first call and then reused, so it lists the toolbars and docks that existed at
    // that time.
    if (!m_toolbarsDialog) {
        m_toolbarsDialog = new QDialog(this);
        m_toolbarsDialog->setWindowTitle(QStringLiteral("工具列"));
        auto *box = new QVBoxLayout(m_toolbarsDialog);
        QList<QAction *> toggles;
        for (QToolBar *t : findChildren<QToolBar *>()) toggles.append(t->toggleViewAction());
        for (QDockWidget *d : findChildren<QDockWidget *>()) toggles.append(d->toggleViewAction());
        for (QAction *t : toggles) {
            auto *c = new QCheckBox(t->text(), m_toolbarsDialog);
            c->setChecked(t->isChecked());
            // The two connections call each other but come to rest: closing a dock unchecks its
            // action, that unchecks the box, and the box finds the action already unchecked.
            // trigger() is needed because Qt shows or hides the bar on triggered(), which
            // setChecked() does not emit.
            connect(c, &QCheckBox::toggled, t, [t](bool on) { if (t->isChecked() != on) t->trigger(); });
            connect(t, &QAction::toggled, c, &QCheckBox::setChecked);
            box->addWidget(c);
        }
    }
    m_toolbarsDialog->show();
    m_toolbarsDialog->raise();
}

void DesignerWindow::closeEvent(QCloseEvent *e)
{
    // A layout without a path always counts as modified, so the second test lets a window on one
    // close without a question.
    if (m_doc->isModified() && !m_doc->path().isEmpty()) {
        const int answer = m_prompts.saveQuestion
            ? m_prompts.saveQuestion()
            : QMessageBox::question(this, QStringLiteral("報表設計"), QStringLiteral("報表格式已變更，是否存檔？"),
                                    QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel);
        // Cancelling, or choosing to save and not succeeding, keeps the window open. closed() is
        // then not emitted, so runUntilClosed() goes on waiting.
        if (answer == QMessageBox::Cancel || (answer == QMessageBox::Save && !saveFile())) {
            e->ignore();
            return;
        }
    }
    if (m_previewWindow) m_previewWindow->close();
    e->accept();
    // Emitted last, while the window still exists, since the slot in runUntilClosed() reads
    // savedOnce() from its document.
    emit closed();
}

// Blocks until the window is closed. True means that a file was written meanwhile; false covers
// both a layout that could not be opened and a window closed without saving.
bool openDesigner(const QString &layoutPath, report::DataSource *data, QWidget *parent)
{
    // On the heap and watched: when parent is deleted while the loop runs, the window goes
    // with it once and the loop ends.
    const QPointer<DesignerWindow> window = new DesignerWindow(parent);
    const base::Status opened = window->open(layoutPath, data);
    if (!opened.ok()) {
        // The window was never shown and goes before the message appears. The error text is held
        // in opened, so it survives this.
        delete window.data();
        QMessageBox::warning(parent, QStringLiteral("報表設計"), opened.error());
        return false;
    }
    return runUntilClosed(window);
}

// Takes over the window and deletes it before returning, so the caller must not use it afterwards.
bool runUntilClosed(const QPointer<DesignerWindow> &window)
{
    if (!window)
        return false;
    // Set before show(), because Qt ignores a change of modality while a window is visible.
    window->setWindowModality(Qt::ApplicationModal);
    bool saved = false;
    QEventLoop loop;
    QObject::connect(window.data(), &DesignerWindow::closed, &loop, [&] {
        // Read here rather than after the loop, when the window may no longer exist.
        saved = window->document()->savedOnce();
        loop.quit();
    });
    // A window destroyed without being closed sends no closed(), and the loop would otherwise run
    // on. The result then stays false.
    QObject::connect(window.data(), &QObject::destroyed, &loop, &QEventLoop::quit);
    window->show();
    loop.exec();
    // If the window was destroyed during the loop, the pointer is null and this does nothing.
    delete window.data();
    return saved;
}

} // namespace designer
