/*
 * Runs the case editor window: the one-line tree and the item list side by side, and below them a
 * page of fields for the selected node, all over the session's working cursors. NodeClick sets
 * currentid and refills buttons, list and page from it. Field edits go through currentNode and
 * writeField, which look the row up again by currentid and mark the form updated. Moves by number
 * or by drop change ONELINE first; the tree is then rebuilt from the table and the node selected
 * by id. The case opens on the first show and is closed on unload or destruction.
 */
#include "editor/screens/edit.h"

#include "common/messages.h"
#include "common/prompt.h"
#include "common/recordid.h"
#include "common/statusline.h"
#include "common/tablehelpers.h"
#include "common/treehelpers.h"
#include "db/session.h"
#include "db/table.h"
#include "editor/adjust.h"
#include "editor/onelinerules.h"
#include "editor/screens/setran.h"
#include "frame/globals.h"
#include "frame/screens/mainwindow.h"
#include "frame/screens/screenregistry.h"
#include "ui/boundcontrol.h"
#include "ui/listlayout.h"
#include "ui/mireltoolbar.h"
#include "ui/screenhost.h"

#include <QComboBox>
#include <QDoubleValidator>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QSplitter>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace editor {

namespace {

// Both text widths are Big5 bytes: a name holds 20 Latin letters or 10 double-byte characters.
constexpr int kNameWidth = 20;
constexpr int kPlaceWidth = 60;
constexpr int kSplitterMargin = 70;
const QString kOneline = QStringLiteral("ONELINE");

// The editors that exist now, added by the constructor and removed by the destructor. Guarded
// pointers turn null when their editor goes, so readers test each entry before using it.
QList<QPointer<edit>> &openEditors()
{
    static QList<QPointer<edit>> editors;
    return editors;
}

// Called from the constructor's initialiser list, so it may use global state but nothing of the
// editor itself. A TempDir set in the properties wins over the helper folder.
cases::CaseFileFolders foldersFor(const QString &dataFolder)
{
    cases::CaseFileFolders f;
    f.tablesDir = dataFolder;
    f.tempDir = frame::properties().TempDir.isEmpty() ? common::helperTempDir() : frame::properties().TempDir;
    f.baseId = frame::globals().base_id;
    return f;
}

// The picture of a node kind: a small framed square with the kind's letter.
QIcon nodeIcon(int kind, bool root)
{
    struct Look { QColor colour; const char *letter; };
    // The root is told by its id, not its kind, and is tested first. Any other node that is
    // neither load nor panel gets the transformer's look, a row stored with the root's kind
    // included; refreshButtons treats such a row the same way.
    const Look look = root ? Look{QColor(200, 40, 40), "T"}
                    : kind == common::LoadNode ? Look{QColor(120, 120, 120), "L"}
                    : kind == common::PanelNode ? Look{QColor(30, 110, 200), "P"}
                                                : Look{QColor(220, 140, 20), "R"};
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(look.colour);
    p.setPen(look.colour.darker());
    p.drawRoundedRect(QRectF(0.5, 0.5, 15, 15), 3, 3);
    p.setPen(Qt::white);
    QFont f = p.font();
    f.setPixelSize(11);
    f.setBold(true);
    p.setFont(f);
    p.drawText(pm.rect(), Qt::AlignCenter, QLatin1String(look.letter));
    // Painting has to end before the pixmap is handed to the icon.
    p.end();
    QIcon icon(pm);
    icon.addPixmap(pm, QIcon::Selected);   // the selected node keeps its colours
    return icon;
}

// The letter after the ampersand becomes an Alt shortcut that moves the focus to buddy.
QLabel *keyLabel(const QString &text, QWidget *buddy, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setBuddy(buddy);
    return l;
}

// One side of the splitter: a button bar above whatever the side holds.
struct Side
{
    QWidget *side;
    QVBoxLayout *layout;
    QWidget *bar;
    QHBoxLayout *buttons;
};

// The bar is created but not yet placed: the caller adds it to the layout where it wants it,
// otherwise it would lie unmanaged on the side.
Side makeSide(QWidget *parent, const char *barName)
{
    Side s;
    s.side = new QWidget(parent);
    s.layout = new QVBoxLayout(s.side);
    s.layout->setContentsMargins(0, 0, 0, 0);
    s.bar = new QWidget(s.side);
    s.bar->setObjectName(QLatin1String(barName));
    s.buttons = new QHBoxLayout(s.bar);
    s.buttons->setContentsMargins(0, 0, 0, 0);
    s.buttons->setSpacing(2);
    return s;
}

} // namespace

void onelinetree::startDrag(Qt::DropActions)
{
    // The handler receives the id of the current item and can refuse the drag; without a handler
    // each drag starts.
    if (startHandler && !startHandler(idOf(currentItem())))
        return;
    // A copy for the view: the editor moves the rows and builds the tree again itself, so the
    // view must not remove the dragged node after the drop.
    ui::treex::startDrag(Qt::CopyAction);
}

// Builds the widgets but does not open the case. The properties dbzfile and caption are read on
// the first show, so they have to be set between construction and showing.
edit::edit(const QString &dataFolder, QWidget *parent)
    : ui::Mirelform(QStringLiteral("EDIT"), parent), CaseDocument(ui::Mirelform::session(), foldersFor(dataFolder))
{
    setObjectName(QStringLiteral("edit"));
    setWindowTitle(QStringLiteral("檢測內容編輯"));
    toolbarcontrolstring = QStringLiteral("PRT|3SD");
    setAutoCenter(false);
    setSizable(true);
    setMinimumSize(600, 200);
    mainform = this;
    // The adjustment and print commands open their screens through this member instead of calling
    // openScreen directly, so replacing it replaces those dialogs.
    screenOpener = [this](const QString &name, const QVariantMap &args) { return openScreen(name, args, this); };
    build();
    openEditors().append(this);
    // The list's column settings are stored while the list still exists, then the case is closed.
    // A failed store is just shown in the status line and does not hold up the closing.
    connect(this, &ui::Mirelform::unloaded, this, [this] {
        if (!ui::SaveLvColPosWi(*lv_eq, QStringLiteral("lv_eq_edit")))
            common::showStatus(QStringLiteral("無法儲存清單欄位設定"));
        closeCase();
    });
}

edit::~edit()
{
    // The base form unloads after this part is gone: the case is let go of here.
    disconnect(this, &ui::Mirelform::unloaded, this, nullptr);
    // The unloaded handler may already have closed the case, so closeCase has to bear a second
    // call.
    closeCase();
    openEditors().removeAll(this);
    openEditors().removeAll(nullptr);
}

// Finds the editor holding a case, comparing the name in the same upperFileName form for both
// sides. Editors that have not finished opening or are already unloaded do not count, so an editor
// inside openCase does not find itself.
edit *edit::editorOf(const QString &dbz)
{
    const QString wanted = CaseDocument::upperFileName(dbz);
    for (const QPointer<edit> &e : openEditors())
        if (e && e->m_opened && !e->isUnloaded() && e->dbz == wanted)
            return e;
    return nullptr;
}

// ---- layout ---------------------------------------------------------------------------------

void edit::build()
{
    auto *v = new QVBoxLayout(body());
    v->setContentsMargins(4, 4, 4, 4);
    splitter = new QSplitter(Qt::Horizontal, body());
    splitter->setObjectName(QStringLiteral("splitter"));
    splitter->setChildrenCollapsible(false);
    splitter->addWidget(buildTreeSide());
    splitter->addWidget(buildListSide());
    // Extra width is shared 1 to 2 between tree and list. The pages below are added with stretch
    // 0, so extra height goes to the splitter.
    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 2);
    splitter->setSizes({440, 480});
    v->addWidget(splitter, 1);
    buildPages();
    v->addWidget(pageframe, 0);
}

QWidget *edit::buildTreeSide()
{
    const auto [side, v, bar, h] = makeSide(body(), "CommandOneline");
    struct Def { const char *name; QString text; QString tip; QString status; std::function<void()> run; };
    // The first entry becomes the button's object name, by which refreshButtons finds it; a
    // renamed button would silently drop out of the enabling there.
    const Def defs[] = {
        {"trs", QStringLiteral("變壓器"), QStringLiteral("加入變壓器"), QString(), [this] { addNode(common::TransformerNode); }},
        {"pnl", QStringLiteral("配電盤"), QStringLiteral("加入配電盤"), QString(), [this] { addNode(common::PanelNode); }},
        {"CommandCopy", QStringLiteral("複製"), QStringLiteral("複製"), QStringLiteral("複製已選取單線圖"), [this] { copyNodes(); }},
        {"CommandCut", QStringLiteral("剪下"), QStringLiteral("剪下"), QStringLiteral("剪下已選取的單線圖"), [this] { cutNodes(); }},
        {"CommandPaste", QStringLiteral("貼上"), QStringLiteral("貼上"), QStringLiteral("貼上剪貼簿中的單線圖"), [this] { pasteNodes(); }},
        {"CommandRandom", QStringLiteral("誤差"), QStringLiteral("設定誤差值"), QString(), [this] { setran(QStringLiteral("1")); }},
        {"CommandPrint2", QStringLiteral("台電"), QStringLiteral("列印 台電及主管機關試驗表"), QString(), [this] { printAuthorityTables(); }},
        {"CommandRemoveAll", QStringLiteral("清除"), QStringLiteral("清除所有資料"), QString(), [this] { removeAllData(); }},
        {"CommandImport", QStringLiteral("匯入"), QStringLiteral("匯入其它案件資料"), QString(), [this] { importCase(); }},
    };
    for (const Def &d : defs) {
        auto *b = new QToolButton(bar);
        b->setObjectName(QLatin1String(d.name));
        b->setText(d.text);
        b->setToolTip(d.tip);
        b->setStatusTip(d.status);
        connect(b, &QToolButton::clicked, this, d.run);
        h->addWidget(b);
    }
    h->addStretch(1);
    v->addWidget(bar);

    oneline = new onelinetree(side);
    oneline->setObjectName(QStringLiteral("oneline"));
    // A drag runs in two steps: OLEStartDrag remembers the node's id or refuses, and OLEDragDrop
    // uses up that id when the drop arrives.
    oneline->startHandler = [this](const QString &id) { return OLEStartDrag(id); };
    oneline->dropHandler = [this](QObject *source, const QMimeData *, const QPointF &) {
        // Drops are carried out just for drags from this same tree, since m_dragged says nothing
        // about a node from another source. A foreign drop merely loses its highlight.
        if (source == oneline)
            OLEDragDrop();
        else
            oneline->clearDropHighlight();
    };
    oneline->removeid = [](const QString &) {};
    connect(oneline, &ui::treex::nodeClicked, this, [this](const QString &id) { NodeClick(id); });
    // A label edited in the tree is the same name the page shows, so the page is filled again when
    // it belongs to that node.
    connect(oneline, &ui::treex::labelWritten, this, [this](const QString &id, const QString &) {
        setUpdated(true);
        if (id == currentid)
            fillPage();
    });
    const QFont f = oneline->font();
    if (frame::properties().OleFontSize > 0) {
        QFont sized = f;
        sized.setPointSizeF(frame::properties().OleFontSize);
        oneline->setFont(sized);
    }
    v->addWidget(keyLabel(QStringLiteral("單線圖(&B)"), oneline, side));
    v->addWidget(oneline, 1);
    side->setMinimumWidth(std::max(kSplitterMargin, bar->sizeHint().width()));
    // An empty id means no selection, which gives the bar its starting state before a case is
    // open.
    refreshButtons(QString());
    return side;
}

QWidget *edit::buildListSide()
{
    const auto [side, v, bar, h] = makeSide(body(), "CommandList");
    m_addItem = new QPushButton(QStringLiteral("新增測試項目(&A)"), bar);
    m_addItem->setObjectName(QStringLiteral("CommandAdd"));
    // Stays disabled until NodeClick selects a node other than the root.
    m_addItem->setEnabled(false);
    connect(m_addItem, &QPushButton::clicked, this, [this] { addItem(); });
    h->addWidget(m_addItem);
    v->addWidget(bar);
    buildItemBar(side, v, h);
    lv_eq = new ItemList(side);
    connect(lv_eq, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *row) { ItemClick(row); });
    // ItemClick goes first so that eq_id belongs to the double-clicked row when openItem reads it.
    connect(lv_eq, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *row) {
        ItemClick(row);
        openItem(eq_id);
    });
    connect(lv_eq, &ItemList::plusMinus, this, [this](int step) { plusMinus(step); });
    v->addWidget(keyLabel(QStringLiteral("測試項目(&C)"), lv_eq, side));
    v->addWidget(lv_eq, 1);
    side->setMinimumWidth(kSplitterMargin);
    return side;
}

void edit::buildPages()
{
    pageframe = new QStackedWidget(body());
    pageframe->setObjectName(QStringLiteral("pageframe"));
    auto page = [this](const char *name) {
        auto *p = new QWidget(pageframe);
        p->setObjectName(QLatin1String(name));
        pageframe->addWidget(p);
        return p;
    };
    Page_test = page("Page_test");
    buildItemPage();
    Page_tpc = page("Page_tpc");
    Page_loop = page("Page_loop");
    Page_trs = page("Page_trs");

    auto box = [](QWidget *parent, const char *name, int bytes) {
        auto *e = new QLineEdit(parent);
        e->setObjectName(QLatin1String(name));
        auto *v = new ui::Big5Validator(e);
        v->setWidth(bytes);
        e->setValidator(v);
        return e;
    };
    auto orderBox = [this](QWidget *parent, const char *name) {
        auto *e = new QLineEdit(parent);
        e->setObjectName(QLatin1String(name));
        // Numbers outside the sibling range can be typed, negative ones too; moveToOrder brings
        // them into range.
        e->setValidator(new QIntValidator(-9999, 9999, e));
        e->setMaxLength(5);
        e->setMaximumWidth(80);
        connect(e, &QLineEdit::editingFinished, this, [this, e] {
            // The modified flag is set by typing and cleared by setText, so filling the page
            // triggers nothing. It is cleared before the move because editingFinished can come
            // again, for instance when an alert takes the focus, and the move must run once.
            if (!m_filling && e->isModified()) {
                e->setModified(false);
                orderTyped(e->text().toInt());
            }
        });
        return e;
    };

    {
        auto *g = new QGridLayout(Page_tpc);
        auto *kv = new QLineEdit(Page_tpc);
        kv->setObjectName(QStringLiteral("voltage"));
        // The box works in kilovolts with two decimals while the table holds volts; fillPage does
        // the division on the way back.
        auto *val = new QDoubleValidator(0, 999.99, 2, kv);
        val->setNotation(QDoubleValidator::StandardNotation);
        kv->setValidator(val);
        kv->setMaxLength(6);
        kv->setMaximumWidth(90);
        connect(kv, &QLineEdit::editingFinished, this, [this, kv] {
            if (!m_filling && kv->isModified()) {
                kv->setModified(false);
                // A typed 11.4 becomes 11400; rounding clears the tiny fraction the multiplication
                // can leave.
                writeField(QStringLiteral("voltage"), db::Value(std::round(kv->text().toDouble() * 1000)));
            }
        });
        m_phWire = new QComboBox(Page_tpc);
        m_phWire->setObjectName(QStringLiteral("ph_wire"));
        // The activated signal comes from a choice by the user, not from setCurrentIndex, so
        // filling the page does not write the code back.
        connect(m_phWire, &QComboBox::activated, this, [this](int) {
            if (!m_filling)
                writeField(QStringLiteral("ph_wire"), db::Value(m_phWire->currentText()));
        });
        g->addWidget(keyLabel(QStringLiteral("台電輸送電壓(&D)"), kv, Page_tpc), 0, 0);
        g->addWidget(kv, 0, 1);
        g->addWidget(new QLabel(QStringLiteral("(KV)"), Page_tpc), 0, 2);
        g->addWidget(keyLabel(QStringLiteral("相線數(&P)"), m_phWire, Page_tpc), 1, 0);
        g->addWidget(m_phWire, 1, 1);
        g->setColumnStretch(3, 1);
        g->setRowStretch(2, 1);
    }
    struct NodePage { QWidget *page; const char *prefix; QString nameLabel; };
    // Panels and transformers have the same three fields. The prefix keeps the object names apart,
    // and fillPage builds the same names (loop_name, trs_ckt_no) to find the boxes.
    for (const NodePage &np : {NodePage{Page_loop, "loop", QStringLiteral("盤名(&D)")},
                               NodePage{Page_trs, "trs", QStringLiteral("設備名稱(&D)")}}) {
        auto *g = new QGridLayout(np.page);
        const QByteArray prefix(np.prefix);
        QLineEdit *name = box(np.page, (prefix + "_name").constData(), kNameWidth);
        QLineEdit *place = box(np.page, (prefix + "_place").constData(), kPlaceWidth);
        QLineEdit *order = orderBox(np.page, (prefix + "_ckt_no").constData());
        connect(name, &QLineEdit::editingFinished, this, [this, name] { nameTyped(name); });
        connect(place, &QLineEdit::editingFinished, this, [this, place] {
            if (!m_filling && place->isModified()) {
                place->setModified(false);
                writeField(QStringLiteral("place"), db::Value(place->text()));
            }
        });
        g->addWidget(keyLabel(np.nameLabel, name, np.page), 0, 0);
        g->addWidget(name, 0, 1);
        g->addWidget(keyLabel(QStringLiteral("迴路(&L)"), order, np.page), 0, 2);
        g->addWidget(order, 0, 3);
        g->addWidget(keyLabel(QStringLiteral("檢測地點(&P)"), place, np.page), 1, 0);
        g->addWidget(place, 1, 1, 1, 3);
        g->setColumnStretch(1, 1);
        g->setRowStretch(2, 1);
    }
    pageframe->setFixedHeight(96);
    pageframe->setCurrentWidget(Page_tpc);
}

QSize edit::sizeHint() const
{
    return QSize(940, 600).expandedTo(minimumSize());
}

QToolButton *edit::button(const QString &name) const
{
    return findChild<QToolButton *>(name);
}

QLineEdit *edit::lineEdit(const QString &name) const
{
    return findChild<QLineEdit *>(name);
}

// ---- opening and closing --------------------------------------------------------------------

base::Status edit::openCase()
{
    // m_tried makes opening a single attempt: showing the editor again after a failure, or without
    // a case, does not try once more.
    if (m_opened || m_tried)
        return base::ok();
    m_tried = true;
    const QString path = property("dbzfile").toString();
    if (path.isEmpty())
        return base::ok();   // no case given: the editor stays empty
    // A case already open in another editor is not opened twice: that editor is brought to the
    // front, restored if minimised, and this one closes.
    if (edit *other = editorOf(path); other && other != this) {
        if (QMdiSubWindow *sub = other->subWindow()) {
            sub->showNormal();
            if (QMdiArea *area = sub->mdiArea())
                area->setActiveSubWindow(sub);
        } else {
            other->activateWindow();
        }
        // openCase runs inside the show event, so the closing waits until that event has been
        // handled.
        closeLater();
        return base::ok();
    }
    const base::Result<OpenedCase> opened = open(path);
    if (!opened.ok()) {
        closeLater();
        return opened.failure();
    }
    // Set once open has succeeded; from here on markChanged takes effect and editorOf can find
    // this editor.
    m_opened = true;
    const QString caption = property("caption").toString();
    if (!caption.isEmpty())
        setWindowTitle(caption);
    buildTree();
    QTreeWidgetItem *root = oneline->topLevelItem(0);
    // The first node below the root is selected, or the root itself when the tree has no other
    // node.
    QTreeWidgetItem *first = root && root->childCount() > 0 ? root->child(0) : root;
    if (first)
        oneline->setCurrentItem(first);
    NodeClick(ui::treex::idOf(first));
    // markChanged ignores changes made during open, because m_opened is still false then, so they
    // are picked up here from the result.
    if (opened->changed)
        setUpdated(true);
    for (const QString &m : opened->messages)
        common::Alert(m);
    return base::ok();
}

void edit::markChanged()
{
    // Opening reports its own changes once the screen stands.
    if (m_opened)
        setUpdated(true);
}

void edit::showEvent(QShowEvent *event)
{
    ui::Mirelform::showEvent(event);
    // The menu is reinstalled on the first show alone; later shows just measure the screen again.
    if (!menuloaded) {
        menuloaded = true;
        ui::reinstallMenu();
    }
    measureFactors();
    if (!m_opened && !isUnloaded()) {
        const base::Status s = openCase();
        if (!s.ok())
            common::Alert(s.error());
    }
}

void edit::changeEvent(QEvent *event)
{
    ui::Mirelform::changeEvent(event);
    // Activation is a moment to measure again, since the window may have come to a screen with
    // another resolution.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        measureFactors();
}

// Works out units per pixel at 1440 units to the inch: at 96 dots per inch a factor is 1440 / 96 =
// 15. A resolution of 0 keeps the former factor, and the tree gets a copy of both.
void edit::measureFactors()
{
    if (const QScreen *s = screen()) {
        if (s->logicalDotsPerInchX() > 0)
            ntreefactorx = 1440.0 / s->logicalDotsPerInchX();
        if (s->logicalDotsPerInchY() > 0)
            ntreefactory = 1440.0 / s->logicalDotsPerInchY();
    }
    oneline->ntreefactorx = ntreefactorx;
    oneline->ntreefactory = ntreefactory;
}

void edit::closeLater()
{
    // A zero timer lets the running handler return before the window closes. With this as its
    // context, the timer is dropped if the editor is destroyed first.
    QTimer::singleShot(0, this, [this] {
        if (QWidget *w = subWindow())
            w->close();
        else
            close();
    });
}

// Returns whether the case was written, which queryClose and the print commands use to decide
// whether to go on. The changed mark is cleared after a successful save alone.
bool edit::FileSave()
{
    common::showStatus(QStringLiteral("存檔中...!"));
    const base::Status saved = CaseDocument::save();
    if (!saved.ok()) {
        common::showStatus(QString());
        // A read-only case shows the message of save itself; any other failure shows the general
        // text about permissions.
        common::Alert(readOnly ? saved.error() : QStringLiteral("無法存檔, 請檢查您的權限"));
        return false;
    }
    fillItemList();
    setUpdated(false);
    common::showStatus(QStringLiteral("存檔完成!"));
    return true;
}

void edit::FileRevert()
{
    ui::Mirelform::FileRevert();
}

// Returns true to let the window close. An unchanged case closes without a question; Cancel keeps
// the editor open as it is.
bool edit::queryClose()
{
    if (!updated())
        return true;
    const QString title = ui::screenWindow() ? ui::screenWindow()->windowTitle() : QString();
    const common::Answer a = common::prompter().ask({common::PromptKind::YesNoCancel, QStringLiteral("是否存檔？"), title});
    if (a == common::Answer::Yes)
        return FileSave();   // a failed save keeps the editor with its changes
    if (a == common::Answer::No) {
        FileRevert();
        return true;
    }
    return false;
}

void edit::notYet(const QString &what)
{
    common::Alert(QStringLiteral("「檢測內容編輯」尚未提供%1功能。").arg(what));
}

void edit::Report() { notYet(QStringLiteral("列印")); }
// Mode "1" hands the current node to setranx; any other mode adjusts the selected items of the
// list one by one and stops at the first failure. A dialog closed without a reply is read as empty
// text, and when no adjustment comes out of the reply nothing is touched.
void edit::setran(const QString &mode)
{
    const std::optional<Adjustment> a = readAdjustmentText(screenOpener(QStringLiteral("setran"), {}).value_or(QString()));
    if (!a)
        return;
    db::DataSession &s = ui::Mirelform::session();
    base::Status done = base::ok();
    {
        // The guards live in this inner block so that the selected table and T_MAIN's row are back
        // before the change is announced or an alert appears.
        db::SelectGuard keepSelected(s);
        db::RecordGuard keep(s.table(QStringLiteral("T_MAIN")));
        ValueRules valueRules = rules();
        // A scatter set on this editor takes the place of the program's own.
        FineAdjust adjust(s, valueRules, scatter ? *scatter : programScatter());
        const LowVoltageSkips skips = lowVoltageSkips(s);
        if (mode == u"1") {
            done = adjust.setranx(currentid, *a, skips);
        } else {
            for (const ListedItem &item : listedItems())
                if (item.selected && done.ok())
                    done = adjust.adjustItem(item.eqId, *a, skips);
        }
    }
    // Marked on failure too, since items before the failing one may already hold new values.
    markChanged();
    if (!done.ok())
        common::Alert(done.error());
}
// Saves pending changes, narrows customer to this case's customer while the print screen runs,
// then lifts the filter, looks the customer up again and selects the former item.
void edit::printAuthorityTables()
{
    if (updated() && !FileSave())
        return;   // the failed save was shown; nothing prints over unsaved data
    db::DataSession &s = ui::Mirelform::session();
    db::Table *customer = s.table(QStringLiteral("customer"));
    const QString item = eq_id;
    if (customer) {
        // The filter captures a copy of the id, so it does not depend on cust_id while the print
        // screen is open.
        const QString id = cust_id.trimmed();
        customer->setFilter([id](const db::Table &t) { return t.value(QStringLiteral("cust_id")).toString().trimmed() == id; });
        customer->goTop();
    }
    (void)screenOpener(QStringLiteral("print2"), {});
    if (customer) {
        customer->setFilter({});
        for (bool on = customer->goTop(); on && !customer->eof(); on = customer->skip())
            if (customer->value(QStringLiteral("cust_id")).toString().trimmed() == cust_id.trimmed())
                break;
    }
    // The row is looked up by id because the list may have been refilled meanwhile; an item that
    // is gone is skipped.
    if (QTreeWidgetItem *row = lv_eq->row(item)) {
        lv_eq->setCurrentItem(row);
        ItemClick(row);
    }
}

void edit::printEquipmentAnalysis()
{
    db::DataSession &s = session();
    db::SelectGuard keepSelected(s);
    if (updated() && !FileSave())
        return;   // the save said why
    db::Table *customer = s.table(QStringLiteral("customer"));
    // The filter found on customer is kept and put back after printing, before the search for the
    // customer's row, so that search sees the same rows as before the command.
    const db::RowPredicate kept = customer ? customer->filter() : db::RowPredicate();
    const QString custId = cust_id;
    if (customer) {
        customer->setFilter([custId](const db::Table &t) {
            return t.value(QStringLiteral("cust_id")).toString().trimmed() == custId;
        });
        customer->goTop();
    }
    (void)screenOpener(QStringLiteral("print_eq"), {});
    if (customer) {
        customer->setFilter(kept);
        for (bool on = customer->goTop(); on && !customer->eof(); on = customer->skip())
            if (customer->value(QStringLiteral("cust_id")).toString().trimmed() == custId)
                break;
    }
}

// ---- the tree -------------------------------------------------------------------------------

QTreeWidgetItem *edit::addTreeNode(QTreeWidgetItem *parent, const QString &id, const QString &text, int kind)
{
    auto *item = new QTreeWidgetItem();
    item->setData(0, Qt::UserRole, id);
    ui::treex::setNodeText(item, text);
    item->setIcon(0, nodeIcon(kind, id == frame::globals().base_id));
    // The root can be picked up too: OLEStartDrag refuses it with a message, which a missing drag
    // flag would not give.
    Qt::ItemFlags flags = item->flags() | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled;
    if (id != frame::globals().base_id)
        flags |= Qt::ItemIsEditable;
    item->setFlags(flags);
    if (parent)
        parent->addChild(item);
    else
        oneline->addTopLevelItem(item);
    return item;
}

// Rebuilds the whole tree from ONELINE. Signals are blocked so that creating items is not taken
// for edits by the user, and the drop highlight goes first because clear deletes the item it may
// point to.
void edit::buildTree()
{
    const QSignalBlocker quiet(oneline);
    oneline->clearDropHighlight();
    oneline->clear();
    const QString root = frame::globals().base_id;
    QTreeWidgetItem *top = addTreeNode(nullptr, root, QStringLiteral("TPC"), common::RootNode);
    regenx(top, root);
}

// Rebuilds just the subtree below id; the node's own item stays, with its place and text. Pointers
// to items below it are invalid afterwards, so callers look them up again by id.
void edit::regen(const QString &id)
{
    QTreeWidgetItem *node = oneline->node(id);
    if (!node)
        return;
    const QSignalBlocker quiet(oneline);
    oneline->clearDropHighlight();
    qDeleteAll(node->takeChildren());
    regenx(node, id);
}

void edit::regenx(QTreeWidgetItem *node, const QString &id)
{
    db::Table *t = ui::Mirelform::session().table(kOneline);
    if (!t)
        return;
    // One reading of the rows serves the whole recursion, so the nodes come from a single state of
    // the table.
    const QList<NodeRow> rows = nodeRows(*t);
    std::function<void(QTreeWidgetItem *, const QString &)> add = [&](QTreeWidgetItem *at, const QString &parent) {
        for (const NodeRow &c : childrenOf(rows, parent)) {
            // The root's own row can turn up among the children, for example when it names itself
            // as parent; following it would recurse without end.
            if (c.id == frame::globals().base_id)
                continue;
            QTreeWidgetItem *item = addTreeNode(at, c.id, c.name, c.kind);
            add(item, c.id);
        }
        // A node whose children are all load nodes stays collapsed.
        at->setExpanded(expandsNode(rows, parent));
    };
    add(node, id);
}

void edit::refreshButtons(const QString &id)
{
    std::optional<int> kind;
    if (!id.isEmpty()) {
        if (id == frame::globals().base_id) {
            kind = common::RootNode;
        } else if (db::Table *t = ui::Mirelform::session().table(kOneline)) {
            if (const std::optional<NodeRow> r = findNode(nodeRows(*t), id))
                kind = r->kind == common::RootNode ? common::TransformerNode : r->kind;
        }
    }
    const NodeButtons b = nodeButtons(kind);
    if (QToolButton *trs = button(QStringLiteral("trs")))
        trs->setEnabled(b.addTransformer);
    if (QToolButton *pnl = button(QStringLiteral("pnl")))
        pnl->setEnabled(b.addPanel);
    for (const char *name : {"CommandCopy", "CommandCut"})
        if (QToolButton *c = button(QLatin1String(name)))
            c->setEnabled(b.copyCut);
    // Paste depends on whether nodes have been copied, not on the kind of the selected node.
    if (QToolButton *paste = button(QStringLiteral("CommandPaste")))
        paste->setEnabled(hasCopiedNodes());
}

// Makes id the current node. An empty id resets the buttons but leaves currentid, list and page as
// they were.
void edit::NodeClick(const QString &id)
{
    refreshButtons(id);
    activeobj = oneline;
    if (ui::Mireltoolbar *tb = ui::mainToolbar())
        tb->Refresh(QStringLiteral("D|"));
    if (id.isEmpty())
        return;
    // currentid is set before the list and page are filled, because fillPage finds its row through
    // it. The item selection is cleared since it belonged to the former node.
    currentid = id;
    eq_id.clear();
    t_type = 0;
    fillItemList();
    showPage(id);
    m_addItem->setEnabled(id != frame::globals().base_id);
}

void edit::showPage(const QString &id)
{
    db::Table *t = ui::Mirelform::session().table(kOneline);
    if (!t)
        return;
    const QString root = frame::globals().base_id;
    std::optional<NodeRow> row = findNode(nodeRows(*t), id);
    // A case without a row for the root gets one on first sight, with 11400 volts (shown as 11.40)
    // and 3f3w. Any other id without a row shows nothing new.
    if (!row && id == root) {
        if (!t->appendValues({{QStringLiteral("id"), root}, {QStringLiteral("voltage"), 11400},
                              {QStringLiteral("ph_wire"), QStringLiteral("3f3w")}})) {
            common::Alert(ui::writeRefusal(*t));
            return;
        }
        row = findNode(nodeRows(*t), id);
    }
    if (!row)
        return;
    (void)t->goTo(row->recno);
    // Kinds other than panel and transformer, the root and load nodes among them, share Page_tpc.
    pageframe->setCurrentWidget(row->kind == common::PanelNode         ? Page_loop
                                : row->kind == common::TransformerNode ? Page_trs
                                                                       : Page_tpc);
    fillPage();
}

// Puts the ONELINE cursor on the current node's row and returns the table, so the caller can read
// and write fields directly. The row is searched by id each time because other methods move the
// cursor. Returns null when there is no table, no current node or no row for it; row is filled on
// success alone.
db::Table *edit::currentNode(NodeRow *row)
{
    db::Table *t = ui::Mirelform::session().table(kOneline);
    if (!t || currentid.isEmpty())
        return nullptr;
    const std::optional<NodeRow> found = findNode(nodeRows(*t), currentid);
    if (!found || !t->goTo(found->recno))
        return nullptr;
    if (row)
        *row = *found;
    return t;
}

void edit::fillPage()
{
    NodeRow node;
    db::Table *t = currentNode(&node);
    if (!t)
        return;
    const std::optional<NodeRow> row = node;
    // While this is set the boxes' handlers return early, so values put in here are not written
    // back as typed input.
    m_filling = true;
    QWidget *page = pageframe->currentWidget();
    if (page == Page_tpc) {
        lineEdit(QStringLiteral("voltage"))->setText(
            QString::number(t->value(QStringLiteral("voltage")).toDouble() / 1000, 'f', 2));
        const QString code = t->value(QStringLiteral("ph_wire")).toString().trimmed();
        // The root's codes, for the root and for a load node of older data alike.
        QStringList codes{QStringLiteral("3f4w"), QStringLiteral("3f3w"), QStringLiteral("1f3w"), QStringLiteral("1f2w")};
        // A code outside the list is put in front so that it can be shown. A blank code is not
        // added, gives index -1 and leaves the box without a choice.
        if (!code.isEmpty() && !codes.contains(code))
            codes.prepend(code);
        m_phWire->clear();
        m_phWire->addItems(codes);
        m_phWire->setCurrentIndex(codes.indexOf(code));
    } else {
        const QString prefix = page == Page_loop ? QStringLiteral("loop") : QStringLiteral("trs");
        lineEdit(prefix + QStringLiteral("_name"))->setText(t->value(QStringLiteral("name")).toString().trimmed());
        lineEdit(prefix + QStringLiteral("_place"))->setText(t->value(QStringLiteral("place")).toString().trimmed());
        lineEdit(prefix + QStringLiteral("_ckt_no"))->setText(QString::number(row->order));
    }
    m_filling = false;
}

// Writes one field of the current node. Old and new value are compared as trimmed text, so padding
// blanks do not count as a change and an unchanged box does not mark the case.
void edit::writeField(const QString &field, const db::Value &value)
{
    db::Table *t = currentNode();
    if (!t)
        return;
    if (t->value(field).toString().trimmed() == value.toString().trimmed())
        return;
    if (!t->setValue(field, value)) {
        common::Alert(ui::writeRefusal(*t));
        // After a refusal the page is filled again, so the box shows the stored value and not the
        // rejected one.
        fillPage();
        return;
    }
    setUpdated(true);
}

void edit::nameTyped(QLineEdit *box)
{
    if (m_filling || !box->isModified())
        return;
    box->setModified(false);
    const QString name = fitName(box->text(), kNameWidth);
    writeField(QStringLiteral("name"), db::Value(name));
    if (QTreeWidgetItem *node = oneline->node(currentid)) {
        // The label follows the name box; with signals blocked this is not reported as a label
        // edited in the tree.
        const QSignalBlocker quiet(oneline);
        ui::treex::setNodeText(node, name.trimmed());
    }
}

// Moves the current node among its siblings by the typed number; the root has none and is left
// alone.
void edit::orderTyped(int typed)
{
    db::Table *t = ui::Mirelform::session().table(kOneline);
    if (!t || currentid.isEmpty() || currentid == frame::globals().base_id)
        return;
    // The row as it was is needed afterwards: its parent tells which subtree to rebuild, its order
    // whether the number changed.
    const std::optional<NodeRow> before = findNode(nodeRows(*t), currentid);
    if (!before)
        return;
    // The number is clamped to the siblings: among 5 of them a typed 9 becomes 5 and a typed 0
    // becomes 1.
    const base::Result<int> n = moveToOrder(*t, currentid, typed);
    if (!n.ok()) {
        common::Alert(n.error());
        return;
    }
    if (*n != before->order)
        setUpdated(true);
    const QString id = currentid;
    // This deletes the node's item along with its siblings', so the node is found again by id
    // before it is selected.
    regen(before->parent);
    if (QTreeWidgetItem *node = oneline->node(id))
        oneline->setCurrentItem(node);
    NodeClick(id);
}

void edit::addNode(int kind)
{
    if (currentid.isEmpty())
        return;
    const QString parentId = currentid;
    // The qualifier is needed: the member of the same name hides the free function that writes the
    // row.
    const base::Result<QString> id = editor::addNode(ui::Mirelform::session(), parentId, kind, common::newId);
    if (!id.ok()) {
        common::Alert(id.error());
        return;
    }
    if (QTreeWidgetItem *parent = oneline->node(parentId)) {
        // Just the new item is added, at the end of the parent's children as in the table. The
        // parent stays selected, so several nodes can be added one after another.
        const QSignalBlocker quiet(oneline);
        addTreeNode(parent, *id, kind == common::TransformerNode ? QStringLiteral("TR?") : QStringLiteral("PANEL ?"), kind);
        parent->setExpanded(true);
        oneline->setCurrentItem(parent);
    }
    setUpdated(true);
}

// Remembers the dragged id for the drop. The former id is cleared first, so a refused drag leaves
// nothing a later drop could move.
bool edit::OLEStartDrag(const QString &id)
{
    m_dragged.clear();
    if (id.isEmpty())
        return false;
    if (id == frame::globals().base_id) {
        common::Alert(QStringLiteral("不能移動 TPC 節點"));
        return false;
    }
    m_dragged = id;
    return true;
}

void edit::OLEDragDrop(const QString &targetId)
{
    // The remembered id is used up at once, so one drag can move a node a single time, whatever
    // the outcome.
    const QString dragged = m_dragged;
    m_dragged.clear();
    // Without a target id the highlighted node is the target, so it has to be read before the
    // highlight is cleared.
    const QString target = targetId.isEmpty() ? ui::treex::idOf(oneline->dropHighlight()) : targetId;
    oneline->clearDropHighlight();
    db::Table *t = ui::Mirelform::session().table(kOneline);
    if (dragged.isEmpty() || target.isEmpty() || !t)
        return;
    if (!dropAllowed(nodeRows(*t), frame::globals().base_id, dragged, target))
        return;   // onto itself or into its own subtree: it would leave the root
    QTreeWidgetItem *node = oneline->node(dragged);
    const QString text = node ? node->text(0) : QString();
    const common::Answer a = common::prompter().ask(
        {common::PromptKind::YesNoCancel, QStringLiteral("要保留") + text + QStringLiteral(" 這層嗎?"), QStringLiteral("資料移入")});
    // Yes keeps the dragged level, No dissolves it. Dropping a panel with two children on a
    // transformer moves the panel with both children for Yes; for No the two children hang on the
    // transformer directly and the panel's row is deleted. Any other answer leaves all as it was.
    if (a != common::Answer::Yes && a != common::Answer::No)
        return;
    const base::Result<std::optional<QString>> moved = dropNode(
        ui::Mirelform::session(), frame::globals().base_id, dragged, target,
        a == common::Answer::Yes ? DropAnswer::Keep : DropAnswer::Dissolve);
    if (!moved.ok()) {
        common::Alert(moved.error());
        return;
    }
    if (!moved->has_value())
        return;
    setUpdated(true);
    // The former and the new parent can lie in different branches, so the whole tree is rebuilt
    // rather than one subtree.
    buildTree();
    // The id comes from dropNode because a dissolved node no longer exists; the target is selected
    // in its place.
    const QString selected = **moved;
    if (QTreeWidgetItem *n = oneline->node(selected))
        oneline->setCurrentItem(n);
    NodeClick(selected);
}

// Adds the editor along with its item and adjustment screens. The factory reads TablesDir when an
// editor is created, not at registration, so a folder set later still applies.
void registerEditorScreens(frame::ScreenRegistry &registry)
{
    registerItemScreens(registry);
    registerAdjustScreens(registry);
    registry.add(
        QStringLiteral("edit"),
        [](QWidget *parent) -> QWidget * { return new edit(frame::properties().TablesDir, parent); },
        QStringLiteral("檢測內容編輯"));
}

} // namespace editor
