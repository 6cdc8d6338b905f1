/*
 * Runs the customer and case hub: customers listed on top, the chosen customer's cases and the
 * bound header fields of one case below. A search fills the customer list, and picking a customer
 * goes through ItemClick, buildCaseList, makeCurrentCase and caseClick, which places the shared
 * `projects` table on the case record and refreshes the header. The header controls are bound to
 * the record that table stands on, so code that moves the table has to bring it back to the case
 * in `prj_id`. `m_filling` keeps the case list's signals quiet while code changes its rows. Other
 * screens are opened by name through `screenOpener`, and registerCaseScreens supplies the
 * factories for those names.
 */
#include "cases/screens/prjmgr.h"
#include "cases/screens/print3.h"
#include "cases/screens/append4.h"
#include "cases/screens/custedit.h"
#include "cases/customerconditions.h"
#include "cases/screens/custadvfind.h"
#include "cases/screens/custprint.h"
#include "cases/screens/custxls.h"
#include "cases/screens/eventedit.h"
#include "cases/screens/eventlist.h"
#include "cases/screens/instrumentscreens.h"
#include "cases/screens/printcustomerlabel.h"
#include "cases/screens/prjset.h"
#include "cases/screens/selco.h"
#include "cases/screens/selcust.h"
#include "cases/screens/selprj.h"

#include "common/prompt.h"
#include "frame/environment.h"
#include "ui/listlayout.h"

#include "cases/casecommands.h"
#include "cases/casefilestore.h"
#include "cases/customercommands.h"
#include "cases/customerlist.h"
#include "cases/customerrecord.h"
#include "cases/datatable.h"
#include "cases/legacyimport.h"
#include "cases/projectrecord.h"
#include "common/messages.h"
#include "common/tablehelpers.h"
#include "db/session.h"
#include "db/storedtext.h"
#include "db/table.h"
#include "frame/globals.h"
#include "frame/rights.h"
#include "frame/screens/screenregistry.h"
#include "ui/mireldatex.h"
#include "ui/mireleditbox.h"
#include "ui/mireloptiongroup.h"
#include "ui/mireltextbox.h"
#include "ui/screenhost.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace cases {

namespace {

// The record key sits in column 0 of a row, apart from the visible text: the customer id in the
// customer list, the case id in the case list. keyOf reads it back.
constexpr int kKeyRole = Qt::UserRole;
constexpr int kIconRole = Qt::UserRole + 1;
constexpr int kApprovedRole = Qt::UserRole + 2;   // the approval as stored, beside the tick shown
// The same name is used to restore a list's columns in showEvent and to save them when the screen
// unloads; the two must agree or a saved layout is not found again.
const QString kLayoutName = QStringLiteral("lv_cust_prjmgr");
const QString kCaseLayoutName = QStringLiteral("lv_prjmgr");

// The rights the commands test.
constexpr int kRightEditCase = 2;
constexpr int kRightEvents = 3;
constexpr int kRightPatrol = 4;
// openCustomerScreen also compares a target's right with this value to decide whether the contract
// capacity must be filled in, so giving this right to a second target would extend that check to
// it.
constexpr int kRightPrice = 5;
constexpr int kRightContract = 7;
constexpr int kRightCustomers = 18;
constexpr int kRightApproval = 21;

// The key "y" gives a green dot; another key, the empty one included, gives a grey one.
QIcon rowIcon(const QString &key)
{
    QPixmap pm(12, 12);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(key == QLatin1String("y") ? QColor(0x2e, 0x9d, 0x4f) : QColor(0xb0, 0xb0, 0xb0));
    p.setPen(Qt::NoPen);
    p.drawEllipse(1, 1, 10, 10);
    return QIcon(pm);
}

// The name becomes the object name, which button() searches for when handlers are connected and
// when renewButtons switches states. The parent widget owns the button.
QPushButton *makeButton(QWidget *parent, const char *name, const QString &caption, const QString &tip = QString())
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    if (!tip.isEmpty())
        b->setToolTip(tip);
    return b;
}

// No item gives an empty key, and callers read an empty key as "nothing chosen", so they need no
// null test of their own.
QString keyOf(const QTreeWidgetItem *item)
{
    return item ? item->data(0, kKeyRole).toString() : QString();
}

} // namespace

// The arguments are set as properties on the finished screen before it is shown, so their names
// must match what the screen reads. A modal form returns the text its exec() ends with; otherwise
// the call comes back at once with nullopt. A widget that is not a Mirelform is shown non-modally
// even when `modal` is set.
std::optional<QString> openHubScreen(const QString &name, const QVariantMap &args, QWidget *opener, bool modal)
{
    QWidget *w = frame::ScreenRegistry::instance().create(name);
    for (auto it = args.cbegin(); it != args.cend(); ++it)
        w->setProperty(it.key().toLatin1().constData(), it.value());
    auto *form = qobject_cast<ui::Mirelform *>(w);
    if (form)
        form->mainform = opener;
    // Without a work area the screen is a window of its own, released when it closes.
    const auto show = [](QWidget *screen) {
        if (!ui::showScreen(screen)) {
            screen->setAttribute(Qt::WA_DeleteOnClose);
            screen->show();
        }
    };
    if (modal && form) {
        // The form is placed in the work area or made a window before exec() starts waiting on it.
        show(form);
        const QString tag = form->exec();
        return tag;
    }
    show(w);
    return std::nullopt;
}

// The order matters here: both sides are built before the tables are opened, since the button
// lookup and the closing caseClick need the widgets, and caseClick also asks for the `projects`
// table. Tables that cannot be opened are reported, but the screen still comes up, with the case
// side disabled if `projects` is among them.
prjmgr::prjmgr(const QString &dataFolder, QWidget *parent)
    : ui::Mirelform(QStringLiteral("PRJMGR"), parent), m_dataFolder(dataFolder)
{
    setObjectName(QStringLiteral("prjmgr"));
    setWindowTitle(QStringLiteral("客戶案件管理"));
    toolbarcontrolstring = QStringLiteral("DP3|RST");
    setAutoCenter(false);
    setMinimumSize(794, 540);
    // A configured temporary folder wins; the helper's own folder stands in when none is set.
    // importLegacy makes the same choice for its folders.
    const QString temp = frame::properties().TempDir.isEmpty() ? common::helperTempDir() : frame::properties().TempDir;
    CaseFileFolders folders;
    folders.tablesDir = dataFolder;
    folders.tempDir = temp;
    folders.baseId = frame::globals().base_id;
    m_store = std::make_unique<SavedCaseFileStore>(folders);
    // The date comes through a replaceable function, which adding, pasting and importing cases
    // call, so these can be run with a fixed day.
    today = [] { return QDate::currentDate(); };
    // The other screens are reached through this replaceable function, with this screen as their
    // opener. openNamed returns nullopt when it is empty.
    screenOpener = [this](const QString &name, const QVariantMap &args, bool modal) {
        return openHubScreen(name, args, this, modal);
    };
    folderChooser = [this](const QString &start) {
        // The working directory is noted before the dialog and set again after it, so relative
        // paths used elsewhere resolve as before whatever folder was visited.
        const QString cwd = QDir::currentPath();
        const QString dir = common::chooseFolder(QStringLiteral("匯出到哪個目錄"), start);
        QDir::setCurrent(cwd);
        return dir;
    };
    filesChooser = [this](const QString &start) {
        const QString cwd = QDir::currentPath();
        common::FileChoice choice;
        choice.start = start;
        choice.filter = QStringLiteral("QX 檢測專案資料檔 (*.dbz)");
        const QStringList files = common::chooseFiles(choice);
        QDir::setCurrent(cwd);
        return files;
    };

    auto *layout = new QVBoxLayout(body());
    layout->setContentsMargins(4, 4, 4, 4);
    buildCustomerSide();
    buildCaseSide();
    layout->addWidget(m_customerSide, 1);
    layout->addWidget(m_caseButtons, 0);
    layout->addWidget(m_caseSide, 1);
    if (const base::Status opened = openTables(); !opened)
        common::Alert(opened.error());
    // Without the customer right the caption changes from "edit" to "view", but the button keeps
    // working: editCustomer tests no right itself and passes the same arguments in both cases.
    if (!frame::hasRight(frame::globals(), kRightCustomers))
        button(QStringLiteral("Command_EditCust"))->setText(QStringLiteral("檢視客戶資料(&E)"));
    setWritesThrough(true);
    // Column widths and positions are saved when the screen unloads. A failure is recorded and not
    // shown, so it does not hold up the closing, and the second list is still tried after the
    // first fails.
    connect(this, &ui::Mirelform::unloaded, this, [this] {
        for (const auto &[list, name] : {std::pair{lv_cust, kLayoutName}, std::pair{lv, kCaseLayoutName}})
            if (!ui::SaveLvColPosWi(*list, name))
                frame::recordFailure(QStringLiteral("無法寫入清單欄位檔 ") + name);
    });
    // No case row exists yet, so this clears `prj_id`, sends the table to record 0 and leaves the
    // header fields disabled until a search fills the lists.
    caseClick(nullptr);
    renewButtons();
}

prjmgr::~prjmgr() = default;

// A null store is ignored and the present one kept. The case commands dereference `m_store`
// without testing it, so it must stay set.
void prjmgr::setCaseFileStore(std::unique_ptr<CaseFileStore> store)
{
    if (store)
        m_store = std::move(store);
}

// This small file remembers the last export folder: exportCase writes it, and startFolder reads it
// for both the export and the import dialog.
QString prjmgr::backupFolderFile()
{
    return QDir(common::helperAppDir()).filePath(QStringLiteral("bkup_dir.ini"));
}

// Goes on after a failure and gathers the messages, so one alert can name several tables. Deleted
// records are hidden first, before a table is opened in this session.
base::Status prjmgr::openTables()
{
    db::DataSession &s = session();
    s.settings().deletedHidden = true;
    QStringList missing;
    // Uses the opener's own message when there is one, else a general one with the table name. The
    // returned pointer is null on failure, which callers of the lambda may ignore because the
    // failure is already noted.
    auto open = [&](db::DataSession &into, const QString &name, const db::OpenOptions &options) -> db::Table * {
        QString err;
        db::Table *t = openDataTable(into, m_dataFolder, name, QString(), options, &err);
        if (!t)
            missing << (err.isEmpty() ? QStringLiteral("無法開啟資料表 ") + name : err);
        return t;
    };
    // When the order by `prj_id` cannot be set, the error is listed but the table stays open, so
    // projects() still returns it and the case commands stay available.
    if (db::Table *t = open(s, QStringLiteral("projects"), {}); t && !t->setOrder(QStringLiteral("prj_id")))
        missing << t->lastError();
    open(s, QStringLiteral("system"), {});
    open(s, QStringLiteral("tb_dic"), {});
    // The customer table is opened for each command; whether it can be is known now.
    db::DataSession probe;
    // The probe is read-only and goes into a session of its own, so the customer table is not left
    // among the tables of the screen's session.
    db::OpenOptions ro;
    ro.readOnly = true;
    open(probe, QStringLiteral("customer"), ro);
    // The opens above may have changed the selected table, so `projects` is selected last. Report
    // does the same after closing its extra table.
    s.select(QStringLiteral("projects"));
    if (!missing.isEmpty())
        return base::fail(missing.join(QLatin1Char('\n')));
    return base::ok();
}

// Null when the table could not be opened. Callers here test for that, and renewButtons uses it to
// disable the case buttons. The const_cast lets const methods such as this one ask the session for
// the table.
db::Table *prjmgr::projects() const
{
    return const_cast<prjmgr *>(this)->session().table(QStringLiteral("projects"));
}

// Searches by object name through all nested children and returns null for an unknown name.
QPushButton *prjmgr::button(const QString &name) const
{
    return findChild<QPushButton *>(name);
}

QString prjmgr::countText() const
{
    return m_count->text();
}

// --- building ------------------------------------------------------------------------------

void prjmgr::buildCustomerSide()
{
    m_customerSide = new QWidget(body());
    auto *v = new QVBoxLayout(m_customerSide);
    v->setContentsMargins(0, 0, 0, 0);

    auto *filters = new QHBoxLayout;
    filters->addWidget(new QLabel(QStringLiteral("客戶清單 過濾條件"), m_customerSide));
    auto *noLabel = new QLabel(QStringLiteral("客戶編號(&N)"), m_customerSide);
    cust_no = new QLineEdit(m_customerSide);
    cust_no->setObjectName(QStringLiteral("cust_no"));
    // With the buddy set, the access key in the label moves the focus to the box.
    noLabel->setBuddy(cust_no);
    auto *nameLabel = new QLabel(QStringLiteral("客戶名稱/簡稱:"), m_customerSide);
    cust_name = new QLineEdit(m_customerSide);
    cust_name->setObjectName(QStringLiteral("cust_name"));
    c_type = new QComboBox(m_customerSide);
    c_type->setObjectName(QStringLiteral("c_type"));
    // The captions must stay in the order of the CustomerState values, because both searches turn
    // the list index into a state by adding 1: index 0 is state 1, index 1 is state 2.
    c_type->addItems(customerStateCaptions());
    c_type->setCurrentIndex(0);
    auto *find = makeButton(m_customerSide, "Command_search", QStringLiteral("搜尋(&Q)"), QStringLiteral("搜尋過濾"));
    auto *adv = makeButton(m_customerSide, "Command_adv", QStringLiteral("進階過濾(&D)"), QStringLiteral("進階搜尋過濾"));
    m_count = new QLineEdit(m_customerSide);
    m_count->setObjectName(QStringLiteral("rec_count"));
    m_count->setReadOnly(true);
    m_count->setMaximumWidth(60);
    for (QWidget *w : {static_cast<QWidget *>(noLabel), static_cast<QWidget *>(cust_no),
                       static_cast<QWidget *>(nameLabel), static_cast<QWidget *>(cust_name),
                       static_cast<QWidget *>(c_type), static_cast<QWidget *>(find), static_cast<QWidget *>(adv)})
        filters->addWidget(w);
    filters->addWidget(new QLabel(QStringLiteral("筆數"), m_customerSide));
    filters->addWidget(m_count);
    v->addLayout(filters);

    auto *custButtons = new QHBoxLayout;
    struct ButtonDef { const char *name; QString caption; QString tip; };
    // These names are repeated in the connections below, in openCustomerScreen and in
    // renewButtons. A name changed only here would no longer be found or matched there.
    const ButtonDef customerButtons[] = {
        {"Command_AddCust", QStringLiteral("新增客戶(&A)"), QString()},
        {"Command_EditCust", QStringLiteral("編輯客戶資料(&E)"), QString()},
        {"Command_CopyCust", QStringLiteral("複製"), QStringLiteral("複製目前游標所在的客戶，包括其檢測資料。")},
        {"CommandEvent", QStringLiteral("電氣事故(&0)"), QString()},
        {"CommandCheck", QStringLiteral("巡檢管理(&1)"), QString()},
        {"CommandCostCalc", QStringLiteral("契約容量(&2)"), QString()},
        {"Command_contract", QStringLiteral("合約書(&3)"), QString()},
        {"Command_se", QStringLiteral("報價單(&4)"), QString()},
        {"Command_Report3", QStringLiteral("申請表格"), QStringLiteral("列印 用電場所申請表格")},
        {"Command_cust_xls", QStringLiteral("Excel"), QStringLiteral("轉出客戶 Excel 檔案")},
        {"Command_PrintLabel", QStringLiteral("標籤"), QStringLiteral("列印 客戶標籤")},
        {"Command_Qx3", QStringLiteral("舊版資料轉入"), QStringLiteral("轉入 QX3 的客戶及檢測案件")},
    };
    for (const ButtonDef &b : customerButtons)
        custButtons->addWidget(makeButton(m_customerSide, b.name, b.caption, b.tip));
    custButtons->addStretch(1);
    v->addLayout(custButtons);

    auto *listLabel = new QLabel(QStringLiteral("客戶清單(&B)"), m_customerSide);
    lv_cust = new QTreeWidget(m_customerSide);
    lv_cust->setObjectName(QStringLiteral("lv_cust"));
    listLabel->setBuddy(lv_cust);
    lv_cust->setRootIsDecorated(false);
    // Several customers can be selected for printing, but the commands that take one customer work
    // on the current row.
    lv_cust->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Column 0 takes the row's `text` and the others its `columns` from index 1 on. The order
    // counts: openCustomerScreen reads the name from column 1 and the contract capacity from
    // column 8.
    lv_cust->setHeaderLabels({QStringLiteral("客戶編號"), QStringLiteral("客戶名稱"), QStringLiteral("用電場所"),
                              QStringLiteral("電話（二）"), QStringLiteral("電號"), QStringLiteral("用電地址"),
                              QStringLiteral("證號"), QStringLiteral("電機技師"), QStringLiteral("契約容量")});
    QFont f = lv_cust->font();
    f.setPointSizeF(frame::properties().OleFontSize);
    lv_cust->setFont(f);
    // Sorting is done by the header handler and not by the tree's own automatic sorting, so a row
    // added at the top or the end stays there until the header is clicked or the list is filled
    // again.
    lv_cust->header()->setSectionsClickable(true);
    // The filter is needed for the focus event, on which eventFilter scrolls the current row into
    // view.
    lv_cust->installEventFilter(this);
    v->addWidget(listLabel);
    v->addWidget(lv_cust, 1);

    connect(find, &QPushButton::clicked, this, &prjmgr::search);
    connect(adv, &QPushButton::clicked, this, &prjmgr::advancedSearch);
    // `activated` comes from the user's choice, also when the same entry is picked again, and not
    // from setCurrentIndex, so setting the state in code starts no search.
    connect(c_type, &QComboBox::activated, this, [this](int) { search(); });
    connect(lv_cust, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *item) { ItemClick(item); });
    connect(lv_cust, &QTreeWidget::itemDoubleClicked, this, [this] { editCustomer(); });
    // A click on the column already sorted reverses the direction, and another column starts
    // ascending: clicking column 2 twice gives ascending then descending, and column 0 after that
    // is ascending again. The choice is kept so fillCustomerList can sort new rows the same way.
    connect(lv_cust->header(), &QHeaderView::sectionClicked, this, [this](int column) {
        m_sortDescending = column == m_sortColumn ? !m_sortDescending : false;
        m_sortColumn = column;
        lv_cust->sortItems(column, m_sortDescending ? Qt::DescendingOrder : Qt::AscendingOrder);
    });
    connect(button(QStringLiteral("Command_AddCust")), &QPushButton::clicked, this, &prjmgr::addCustomer);
    connect(button(QStringLiteral("Command_EditCust")), &QPushButton::clicked, this, &prjmgr::editCustomer);
    connect(button(QStringLiteral("Command_CopyCust")), &QPushButton::clicked, this, &prjmgr::copyCustomer);
    connect(button(QStringLiteral("Command_Qx3")), &QPushButton::clicked, this, &prjmgr::importLegacy);
    // These buttons share one handler that gets the button's name. The name is captured by value,
    // since the handler runs long after the loop variable is gone.
    for (const char *name : {"CommandEvent", "CommandCheck", "CommandCostCalc", "Command_contract", "Command_se",
                             "Command_Report3", "Command_cust_xls", "Command_PrintLabel"}) {
        const QString n = QLatin1String(name);
        connect(button(n), &QPushButton::clicked, this, [this, n] { openCustomerScreen(n); });
    }
}

void prjmgr::buildCaseSide()
{
    m_caseButtons = new QWidget(body());
    auto *row = new QHBoxLayout(m_caseButtons);
    row->setContentsMargins(0, 0, 0, 0);
    // Each entry carries the method its button runs, so name, caption and action stay together and
    // the loop below can connect them alike.
    struct CaseButton { const char *name; QString caption; QString tip; void (prjmgr::*action)(); };
    const CaseButton caseButtons[] = {
        {"BtnAddPrj", QStringLiteral("新增檢測案件(&P)"), QString(), &prjmgr::addCase},
        {"BtnEditPrj", QStringLiteral("編輯檢測內容(&T)"), QStringLiteral("編輯檢測案件內容"), &prjmgr::editCase},
        {"BtnDelPrj", QStringLiteral("刪除"), QString(), &prjmgr::deleteCase},
        {"command_copy_test", QStringLiteral("複製"), QStringLiteral("複製目前游標所在的檢測資料。"), &prjmgr::copyCase},
        {"command_paste_test", QStringLiteral("貼上"), QStringLiteral("複製剪貼簿中的的檢測資料到此客戶中。"), &prjmgr::pasteCase},
        {"BtnExportDbz", QStringLiteral("匯出 專案檔"), QString(), &prjmgr::exportCase},
        {"BtnImportDbz", QStringLiteral("匯入 專案檔"), QString(), &prjmgr::importCases},
        {"BtnImport", QStringLiteral("案件轉入(&I)"), QStringLiteral("轉入案件資料"), &prjmgr::transferCases},
    };
    for (const CaseButton &c : caseButtons) {
        QPushButton *b = makeButton(m_caseButtons, c.name, c.caption, c.tip);
        row->addWidget(b);
        connect(b, &QPushButton::clicked, this, c.action);
    }
    row->addStretch(1);

    m_caseSide = new QWidget(body());
    auto *h = new QHBoxLayout(m_caseSide);
    h->setContentsMargins(0, 0, 0, 0);
    auto *left = new QVBoxLayout;
    auto *caseLabel = new QLabel(QStringLiteral("檢測案件(&C)"), m_caseSide);
    lv = new QTreeWidget(m_caseSide);
    lv->setObjectName(QStringLiteral("lv"));
    caseLabel->setBuddy(lv);
    lv->setRootIsDecorated(false);
    lv->setHeaderLabels({QStringLiteral("案件編號"), QStringLiteral("試驗項目")});
    QFont f = lv->font();
    f.setPointSizeF(frame::properties().OleFontSize);
    lv->setFont(f);
    // Room for a whole case number (ROC year, month, four-digit serial) beside the tick.
    const int tick = lv->style()->pixelMetric(QStyle::PM_IndicatorWidth) + 2 * lv->style()->pixelMetric(QStyle::PM_FocusFrameHMargin);
    lv->header()->resizeSection(0, QFontMetrics(f).horizontalAdvance(QStringLiteral("0000000000")) + tick + 24);
    lv->installEventFilter(this);
    left->addWidget(caseLabel);
    left->addWidget(lv, 1);
    h->addLayout(left, 1);
    m_header = new QWidget(m_caseSide);
    m_header->setObjectName(QStringLiteral("case_header"));
    buildHeader(m_header);
    h->addWidget(m_header, 2);

    // The guard holds back caseClick while code fills, sorts or removes rows; otherwise the table
    // would be repositioned and the header refreshed for rows passed on the way.
    connect(lv, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *item) {
        if (!m_filling)
            caseClick(item);
    });
    connect(lv, &QTreeWidget::itemDoubleClicked, this, [this] { editCase(); });
    // This signal comes for a changed text as well as for a changed tick. Only column 0 holds the
    // tick, and approvalChanged sorts out the case number edits that arrive here too.
    connect(lv, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem *item, int column) {
        if (!m_filling && column == 0)
            approvalChanged(item);
    });
}

// Lays the fields out two to a row, with three grid columns each: label, control and trailing
// text. Object names are the field names, which later lookups such as that of "prj_no" depend on.
void prjmgr::buildHeader(QWidget *panel)
{
    auto *g = new QGridLayout(panel);
    g->setContentsMargins(0, 0, 0, 0);
    int r = 0;
    int c = 0;
    // `c` is 0 or 1 and picks the half of the row: the first field takes grid columns 0 to 2, the
    // second 3 to 5, after which the row advances.
    auto place = [&](const QString &caption, QWidget *w, const QString &after = QString()) {
        auto *label = new QLabel(caption, panel);
        label->setBuddy(w);   // an access key in the caption moves to the control
        g->addWidget(label, r, c * 3);
        g->addWidget(w, r, c * 3 + 1);
        if (!after.isEmpty())
            g->addWidget(new QLabel(after, panel), r, c * 3 + 2);
        if (++c == 2) {
            c = 0;
            ++r;
        }
    };
    // The field name serves as object name and, behind "projects.", as the bound source, so it
    // must be spelled as in the table.
    auto text = [&](const char *field, const QString &caption, const QString &after = QString()) {
        auto *t = new ui::Mireltextbox(panel);
        t->setObjectName(QLatin1String(field));
        t->setControlSource(QStringLiteral("projects.") + QLatin1String(field));
        place(caption, t, after);
        return t;
    };
    auto date = [&](const char *field, const QString &caption) {
        auto *d = new ui::Mireldatex(panel);
        d->setObjectName(QLatin1String(field));
        d->setControlSource(QStringLiteral("projects.") + QLatin1String(field));
        place(caption, d);
        return d;
    };
    auto words = [&](const char *field, const QString &caption, const QString &tip = QString()) {
        // The word-list fields: a bound text box each.
        auto *w = new ui::Mireltextbox(panel);
        w->setObjectName(QLatin1String(field));
        w->setControlSource(QStringLiteral("projects.") + QLatin1String(field));
        if (!tip.isEmpty())
            w->setToolTip(tip);
        place(caption, w);
        return w;
    };

    ui::Mireltextbox *no = text("prj_no", QStringLiteral("案件編號(&M)"));
    // An accepted case number is copied into the list row, which is then sorted to its new place.
    // Setting column 0 would raise itemChanged, hence the guard; the earlier flag value is put
    // back rather than false, so an outer fill still in progress stays guarded.
    no->onUservalid = [this, no] {
        if (QTreeWidgetItem *item = lv->currentItem()) {
            const bool filling = m_filling;
            m_filling = true;
            item->setText(0, no->text().trimmed());
            m_filling = filling;
            sortCases();
        }
        return true;
    };
    ui::Mireltextbox *item = words("t_item", QStringLiteral("試驗項目:"));
    // Column 1 needs no guard, because the itemChanged handler ignores changes outside column 0.
    item->onUservalid = [this, item] {
        if (QTreeWidgetItem *row = lv->currentItem())
            row->setText(1, item->text().trimmed());
        return true;
    };
    ui::Mireldatex *bDate = date("b_date", QStringLiteral("檢驗日期:"));
    date("fill_date", QStringLiteral("填表日期:"));
    date("fchk_date", QStringLiteral("定檢檢測日期:"));
    date("date_send", QStringLiteral("送達日期:"));
    date("date_back", QStringLiteral("收回日期:"));
    text("alarm_days", QStringLiteral("定檢報表製作提示日:"), QStringLiteral("天前"));
    words("weather", QStringLiteral("天氣:"));
    text("temp", QStringLiteral("溫度:"), QStringLiteral("(℃)"));
    text("wet", QStringLiteral("溼度:"), QStringLiteral("(%)"));
    text("t_place", QStringLiteral("試驗地點:"));
    words("t_resion", QStringLiteral("試驗目的:"));
    const QString namesTip = QStringLiteral("多人時請用全形空白、全形逗號或全形頓號分隔");
    words("tester", QStringLiteral("執行檢驗人員:"), namesTip);
    words("tester2", QStringLiteral("記錄員:"), namesTip);
    words("checker", QStringLiteral("審核:"));
    words("master", QStringLiteral("電機技師:"));
    // The record is handled first and the two boxes are refreshed after it. In the other order
    // they would show what the record held before applyCaseFieldChange ran.
    bDate->onUservalid = [this, bDate] {
        if (db::Table *p = projects(); p && !p->eof())
            applyCaseFieldChange(*p, QStringLiteral("b_date"), db::Value::emptyDate());
        ui::refreshSiblings(bDate, QStringLiteral("fill_date,fchk_date"));
    };
    // Moves to a new row when the last one is half full. The 17 fields above fill rows 0 to 7 and
    // the left half of row 8, so the cursor stands at row 8, half 1, and the proposal box goes to
    // row 9 instead of landing beside the last field.
    if (c != 0) {
        c = 0;
        ++r;
    }
    auto *proposal = new ui::Mireleditbox(panel);
    proposal->setObjectName(QStringLiteral("proposal"));
    proposal->setControlSource(QStringLiteral("projects.proposal"));
    g->addWidget(new QLabel(QStringLiteral("建議事項:"), panel), r, 0);
    // Spans the five columns right of its label; `r++` then leaves the next row for the option
    // groups and buttons, which span all six.
    g->addWidget(proposal, r++, 1, 1, 5);
    struct OptionDef { const char *field; QStringList captions; };
    const OptionDef groups[] = {
        {"test_type", {QStringLiteral("一般檢驗"), QStringLiteral("竣工檢驗")}},
        {"real_test", {QStringLiteral("實測"), QStringLiteral("送報表")}},
        {"cut_power", {QStringLiteral("停電"), QStringLiteral("不停電")}},
    };
    auto *options = new QHBoxLayout;
    for (const OptionDef &gr : groups) {
        auto *o = new ui::Mireloptiongroup(panel, gr.captions);
        o->setObjectName(QLatin1String(gr.field));
        o->setControlSource(QStringLiteral("projects.") + QLatin1String(gr.field));
        options->addWidget(o);
    }
    // Both buttons are direct children of the panel, yet refreshHeader passes over push buttons;
    // renewButtons decides whether they are enabled.
    auto *settings = makeButton(panel, "Command1", QStringLiteral("案件設定(&S)"));
    auto *instruments = makeButton(panel, "BtnEqSel", QStringLiteral("檢測儀器設定(&Q)"));
    options->addWidget(settings);
    options->addWidget(instruments);
    g->addLayout(options, r, 0, 1, 6);
    connect(settings, &QPushButton::clicked, this, &prjmgr::caseSettings);
    connect(instruments, &QPushButton::clicked, this, &prjmgr::chooseInstruments);
}

// --- customer side -------------------------------------------------------------------------

QTreeWidgetItem *prjmgr::currentCustomerItem() const
{
    QTreeWidgetItem *item = lv_cust->currentItem();
    return item && item->isSelected() ? item : (item && lv_cust->selectedItems().isEmpty() ? item : item);
}

// Compares the stored key, not the visible number, from the top down. The first match wins and an
// unknown id gives null.
QTreeWidgetItem *prjmgr::customerItem(const QString &custId) const
{
    for (int i = 0; i < lv_cust->topLevelItemCount(); ++i)
        if (keyOf(lv_cust->topLevelItem(i)) == custId)
            return lv_cust->topLevelItem(i);
    return nullptr;
}

QString prjmgr::currentCustId() const
{
    return keyOf(currentCustomerItem());
}

// Replaces the key too, so the row follows the record that was read. Without `withIcon` the mark
// is left alone: an edited row keeps its old one and a new row has none.
void prjmgr::applyCustomerRow(QTreeWidgetItem *item, const CustomerListRow &row, bool withIcon)
{
    item->setData(0, kKeyRole, row.key);
    item->setText(0, row.text);
    for (int i = 0; i < row.columns.size(); ++i)
        item->setText(i + 1, row.columns.at(i));
    if (withIcon)
        setCustomerMark(item, row.icon);
}

// Renews the columns from 1 on out of the record the customer table stands on. The customer number
// in column 0, the key and the mark are left as they are.
void prjmgr::set_lv_item(QTreeWidgetItem *row, const db::Table &customer)
{
    if (!row)
        return;
    const CustomerListRow r = customerListRow(customer);
    for (int i = 0; i < r.columns.size(); ++i)
        row->setText(i + 1, r.columns.at(i));
}

// The tree owns the new row. The row is neither selected nor counted here; callers that want it
// shown pass it to makeCurrentCustomer.
QTreeWidgetItem *prjmgr::addCustomerRow(const CustomerListRow &row, bool atTop, bool withIcon)
{
    auto *item = new QTreeWidgetItem;
    applyCustomerRow(item, row, withIcon);
    if (atTop)
        lv_cust->insertTopLevelItem(0, item);
    else
        lv_cust->addTopLevelItem(item);
    return item;
}

// The selection is cleared first because the list allows several selected rows and the old ones
// could stay selected beside the new one. A null item is allowed and ends in an empty case list.
// ItemClick is called directly, since setting the current row in code raises no click signal.
void prjmgr::makeCurrentCustomer(QTreeWidgetItem *item)
{
    lv_cust->clearSelection();
    lv_cust->setCurrentItem(item);
    if (item) {
        item->setSelected(true);
        lv_cust->scrollToItem(item);
    }
    ItemClick(item);
}

// Fills the list anew but tries to stay on the same customer: the remembered id if it is still
// among the rows, else the first row, else none. That choice also rebuilds the case list.
void prjmgr::fillCustomerList(const QList<CustomerListRow> &rows)
{
    // Must be read before clear(), which destroys the rows that hold the key.
    const QString remembered = currentCustId();
    // Hidden and with updates off, the list is not redrawn for each added row; both are restored
    // before the current row is chosen and scrolled to.
    lv_cust->setUpdatesEnabled(false);
    lv_cust->hide();
    lv_cust->clear();
    for (const CustomerListRow &row : rows)
        addCustomerRow(row, false, true);
    // Keeps the sorting chosen by a header click. While `m_sortColumn` is negative the rows stay
    // in the order the search returned.
    if (m_sortColumn >= 0)
        lv_cust->sortItems(m_sortColumn, m_sortDescending ? Qt::DescendingOrder : Qt::AscendingOrder);
    lv_cust->show();
    lv_cust->setUpdatesEnabled(true);
    m_count->setText(QString::number(lv_cust->topLevelItemCount()));
    QTreeWidgetItem *current = customerItem(remembered);
    if (!current && lv_cust->topLevelItemCount() > 0)
        current = lv_cust->topLevelItem(0);
    makeCurrentCustomer(current);
}

// After a read error the message is shown and the list still takes whatever rows came back, while
// advancedSearch leaves the old list in place.
void prjmgr::search()
{
    CustomerFilter filter;
    filter.custNo = cust_no->text();
    filter.name = cust_name->text();
    filter.state = static_cast<CustomerState>(c_type->currentIndex() + 1);
    QString err;
    const QList<CustomerListRow> rows = searchCustomers(m_dataFolder, filter, &err);
    if (!err.isEmpty())
        common::Alert(err);
    fillCustomerList(rows);
}

void prjmgr::advancedSearch()
{
    // The filter opens cleared every time; an empty result (cancelled) changes nothing.
    const std::optional<QString> result = openNamed(
        QStringLiteral("cust_adv_find"), {{QStringLiteral("conditions"), clearedConditionsText()}}, true);
    if (!result || result->isEmpty())
        return;
    // The state box of this screen applies to the advanced search as well; the conditions text is
    // parsed together with it.
    const auto state = static_cast<CustomerState>(c_type->currentIndex() + 1);
    const base::Result<QList<CustomerListRow>> rows =
        advancedSearchCustomers(m_dataFolder, parseCustomerConditions(*result, state));
    if (!rows.ok()) {
        common::Alert(rows.error());
        return;
    }
    fillCustomerList(*rows);
}

// Serves both real clicks and calls from code, so it first makes the given row current when it is
// not. buildCaseList then works from the current row, not from the parameter, and a null row means
// the current one is kept.
void prjmgr::ItemClick(QTreeWidgetItem *row)
{
    if (row && lv_cust->currentItem() != row) {
        lv_cust->setCurrentItem(row);
        row->setSelected(true);
    }
    buildCaseList();
    renewButtons();
}

// Returns the customer's field values from a read-only session that lives for this call, so the
// `projects` position in the screen's session is not touched. An empty id fails with the same
// message as an unknown one.
base::Result<RowValues> prjmgr::customerRowValues(const QString &custId) const
{
    db::DataSession s;
    db::OpenOptions ro;
    ro.readOnly = true;
    QString err;
    db::Table *t = openDataTable(s, m_dataFolder, QStringLiteral("customer"), QString(), ro, &err);
    if (!t)
        return base::fail(err);
    // Walks the records from the top and stops at the first match, at the end of the table or when
    // a move fails.
    if (!custId.isEmpty())
        for (bool ok = t->goTop(); ok && !t->eof(); ok = t->skip())
            if (fieldText(*t, QStringLiteral("cust_id")) == custId)
                return rowValues(*t);
    return base::fail(QStringLiteral("找不到客戶資料"));
}

// Without a `screenOpener` the result is nullopt, which callers treat like a cancelled screen.
std::optional<QString> prjmgr::openNamed(const QString &name, const QVariantMap &args, bool modal)
{
    return screenOpener ? screenOpener(name, args, modal) : std::nullopt;
}

// An empty `cust_id` asks the editor for a new customer. The id it returns is used to read the
// record back from the table, so the row shows what was stored; an empty id means nothing was
// added.
void prjmgr::addCustomer()
{
    if (!frame::UserAvalible(kRightCustomers))
        return;
    const std::optional<QString> id =
        openNamed(QStringLiteral("cust_edit"), {{QStringLiteral("cust_id"), QString()}}, true);
    if (!id || id->trimmed().isEmpty())
        return;
    if (const std::optional<CustomerListRow> row = readCustomer(m_dataFolder, id->trimmed()))
        makeCurrentCustomer(addCustomerRow(*row, true, false));
}

// The row is renewed in place from the stored record, keeping its position and its mark. If the
// editor returns a different id, the row's key changes with it.
void prjmgr::editCustomer()
{
    QTreeWidgetItem *item = currentCustomerItem();
    if (!item)
        return;
    const std::optional<QString> id =
        openNamed(QStringLiteral("cust_edit"), {{QStringLiteral("cust_id"), keyOf(item)}}, true);
    if (!id || id->trimmed().isEmpty())
        return;
    if (const std::optional<CustomerListRow> row = readCustomer(m_dataFolder, id->trimmed()))
        applyCustomerRow(item, *row, false);
}

void prjmgr::copyCustomer()
{
    QTreeWidgetItem *item = currentCustomerItem();
    if (!item || !frame::UserAvalible(kRightCustomers))
        return;
    // The `cases::` prefix is needed because the member of the same name would hide the function
    // that does the copying.
    const CustomerCopyResult copied = cases::copyCustomer(m_dataFolder, keyOf(item));
    const std::optional<CustomerListRow> row =
        copied.custId.isEmpty() ? std::nullopt : readCustomer(m_dataFolder, copied.custId);
    // Two failures meet here: nothing was copied, or the copy's record could not be read back. The
    // reason is added to the message when there is one.
    if (!row) {
        common::Alert(copied.error.isEmpty() ? QStringLiteral("無法複製客戶資料.")
                                             : QStringLiteral("無法複製客戶資料.\n") + copied.error);
        return;
    }
    makeCurrentCustomer(addCustomerRow(*row, true, false));
}

void prjmgr::importLegacy()
{
    db::Table *p = projects();
    if (!p || !frame::UserAvalible(kRightCustomers))
        return;
    // Refuses to run while another screen is the active one.
    if (ui::Mirelform *active = ui::activeScreen(); active && active != this)
        return;
    CaseFileFolders folders;
    folders.tablesDir = m_dataFolder;
    folders.tempDir = frame::properties().TempDir.isEmpty() ? common::helperTempDir() : frame::properties().TempDir;
    folders.baseId = frame::globals().base_id;
    // Adds a row for a customer the import reports and makes it current. This rebuilds the case
    // list and moves the shared `projects` table, so its record position has changed by the time
    // the callback returns.
    append3(session(), *p, m_dataFolder, folders, [this](const QString &custId) {
        const std::optional<CustomerListRow> row = readCustomer(m_dataFolder, custId);
        if (!row)
            return;
        QTreeWidgetItem *item = addCustomerRow(*row, false, true);
        m_count->setText(QString::number(lv_cust->topLevelItemCount()));
        makeCurrentCustomer(item);
    });
}

// The refusal is asked for before the confirmation, so a user is not asked about a delete that
// cannot go ahead.
void prjmgr::DeleteData()
{
    QTreeWidgetItem *item = currentCustomerItem();
    if (!item) {
        common::Alert(QStringLiteral("請先選取要刪除的項目"));
        return;
    }
    lv_cust->setFocus();
    const QString custId = keyOf(item);
    const QString refusal = customerDeleteRefusal(m_dataFolder, custId);
    if (!refusal.isEmpty()) {
        common::Alert(refusal);
        return;
    }
    if (!common::Confirm(QStringLiteral("確定要刪除 [") + item->text(0) + QStringLiteral("  ") + item->text(1)
                         + QStringLiteral("] 客戶及其相關資料嗎 ?")))
        return;
    const CustomerDeleteResult result = deleteCustomer(m_dataFolder, custId);
    switch (result.outcome) {
    // A customer no longer in the table is handled like a deleted one: the row is out of date and
    // goes as well.
    case DeleteOutcome::Deleted:
    case DeleteOutcome::NotFound:
        // Destroying the item takes it out of the tree, which then picks another current row. The
        // pointer must not be used after this; the ItemClick at the end asks the list again.
        delete item;
        m_count->setText(QString::number(lv_cust->topLevelItemCount()));
        break;
    case DeleteOutcome::Held:
        common::Alert(QStringLiteral("請先關閉已開啟其他的視窗."));
        break;
    case DeleteOutcome::Failed:
        common::Alert(result.error);
        break;
    }
    // Reported apart from the outcome, since the records can be gone while some files remain.
    if (!result.filesLeft.isEmpty())
        common::Alert(QStringLiteral("下列檔案無法刪除:\n") + result.filesLeft.join(QLatin1Char('\n')));
    ItemClick(lv_cust->currentItem());
}

void prjmgr::Report()
{
    if (!currentCustomerItem()) {
        common::Alert(QStringLiteral("請先建立客戶及專案資料"));
        return;
    }
    db::Table *p = projects();
    // Notes the case record so it can be returned to after printing; 0 stands for no case, as in
    // caseClick.
    const int recno = p && !p->eof() ? p->recno() : 0;
    QString err;
    // This table is open just for the print screen. That screen has to be modal, because the table
    // is closed as soon as openNamed returns.
    if (!openDataTable(session(), m_dataFolder, QStringLiteral("tb_co"), QString(), {}, &err))
        common::Alert(err);
    // Both id lists follow the order of the rows on screen, so the current sorting is passed on to
    // the print screen.
    QStringList selected, shown;
    for (int i = 0; i < lv_cust->topLevelItemCount(); ++i) {
        QTreeWidgetItem *row = lv_cust->topLevelItem(i);
        shown.append(keyOf(row));
        if (row->isSelected())
            selected.append(keyOf(row));
    }
    openNamed(QStringLiteral("cust_print"),
              {{QStringLiteral("cust_id"), keyOf(currentCustomerItem())},
               {QStringLiteral("selected_ids"), selected},
               {QStringLiteral("shown_ids"), shown}},
              true);
    // Undoes what the print run changed in the shared session: the extra table is closed,
    // `projects` is selected and its record position restored, so the header controls are bound to
    // the right case again.
    session().close(QStringLiteral("tb_co"));
    session().select(QStringLiteral("projects"));
    if (p)
        p->goTo(recno);
}

// The label, application form and Excel buttons are dealt with before the test for a customer,
// since the first and last work without one and the form has its own message. The remaining
// buttons are found in the table below and do nothing without a customer.
void prjmgr::openCustomerScreen(const QString &name)
{
    QTreeWidgetItem *item = currentCustomerItem();
    const QVariantMap who{{QStringLiteral("cust_id"), keyOf(item)},
                          {QStringLiteral("cust_name"), item ? item->text(1) : QString()}};
    if (name == QLatin1String("Command_PrintLabel")) {
        openNamed(QStringLiteral("print_customer_label"), {}, true);
        return;
    }
    if (name == QLatin1String("Command_Report3")) {
        if (!item)
            common::Alert(QStringLiteral("請先選取要列印的客戶"));
        else
            openNamed(QStringLiteral("print3"), {}, false);
        return;
    }
    if (name == QLatin1String("Command_cust_xls")) {
        openNamed(QStringLiteral("cust_xls"), {}, true);
        return;
    }
    if (!item)
        return;
    // A right of 0 means the screen is opened without a rights test, as for the quotation.
    struct Target { const char *button; const char *screen; int right; };
    static const Target targets[] = {
        {"CommandEvent", "eventlist", kRightEvents}, {"CommandCheck", "check", kRightPatrol},
        {"CommandCostCalc", "cont_m", kRightPrice},  {"Command_contract", "contract", kRightContract},
        {"Command_se", "quotation", 0},
    };
    for (const Target &t : targets) {
        if (name != QLatin1String(t.button))
            continue;
        if (t.right && !frame::UserAvalible(t.right))
            return;
        // Column 8 is the contract capacity as listed. The screen for it is not opened while that
        // is blank.
        if (t.right == kRightPrice && item->text(8).trimmed().isEmpty()) {
            common::Alert(QStringLiteral("執行此功能前, 請先輸入契約容量."));
            return;
        }
        openNamed(QLatin1String(t.screen), who, false);
        return;
    }
}

// --- case side -----------------------------------------------------------------------------

QTreeWidgetItem *prjmgr::addCaseRow(const QString &key, const QString &text, const QString &item, bool approved)
{
    // The former flag is saved and put back, so this can run inside buildCaseList, where the flag
    // is already set, without ending the guard too early.
    const bool filling = m_filling;
    m_filling = true;
    // Constructing the item with the list as parent appends it, so the changes that follow would
    // already raise signals.
    auto *row = new QTreeWidgetItem(lv, {text, item});
    row->setData(0, kKeyRole, key);
    row->setFlags(row->flags() | Qt::ItemIsUserCheckable);
    row->setCheckState(0, approved ? Qt::Checked : Qt::Unchecked);
    // Set to the same value as the tick, so approvalChanged finds no difference until the user
    // changes the tick.
    row->setData(0, kApprovedRole, approved);
    m_filling = filling;
    return row;
}

// Sorts by the number as text, so "10" comes before "9"; numbers of equal length come out in
// numeric order.
void prjmgr::sortCases()
{
    const bool filling = m_filling;
    m_filling = true;
    lv->sortItems(0, Qt::AscendingOrder);
    m_filling = filling;
}

void prjmgr::buildCaseList()
{
    m_filling = true;
    lv->clear();
    db::Table *p = projects();
    const QString custId = currentCustId();
    if (p && !custId.isEmpty()) {
        const CaseListRead read = readCaseList(*p, custId);
        // Asks once for each duplicate. A refused one stays in the table and is found again when
        // the list is next built, and a failed delete is reported without stopping the fill.
        for (int recno : read.duplicates)
            if (common::Confirm(QStringLiteral("案件代號重複是否刪除!")))
                if (const base::Status deleted = deleteRows(session(), *p, {recno}); !deleted.ok())
                    common::Alert(deleted.error());
        for (const CaseListRow &row : read.rows)
            addCaseRow(row.key, row.text, row.item, row.approved);
    }
    // Cleared before the first case is chosen; makeCurrentCase sets the guard again for its own
    // work.
    m_filling = false;
    makeCurrentCase(lv->topLevelItemCount() > 0 ? lv->topLevelItem(0) : nullptr);
}

// Holds back the list's signal while the row is set, then calls caseClick itself. So it runs
// exactly once, even when the row was already current and no signal would come. The flag ends as
// false, so do not call this in the middle of a guarded fill.
void prjmgr::makeCurrentCase(QTreeWidgetItem *item)
{
    m_filling = true;
    lv->setCurrentItem(item);
    if (item)
        lv->scrollToItem(item);
    m_filling = false;
    caseClick(item);
}

// The one place where `prj_id`, the record position, the header and the buttons are brought into
// line. A null row means the list's current one; with no row at all `prj_id` becomes empty.
void prjmgr::caseClick(QTreeWidgetItem *row)
{
    if (!row)
        row = lv->currentItem();
    db::Table *p = projects();
    prj_id = keyOf(row);
    if (p) {
        // If no case is chosen or its record cannot be found, the table goes to record 0, so the
        // bound header does not stay on the previous case.
        if (prj_id.isEmpty() || !positionCase(*p, currentCustId(), prj_id))
            p->goTo(0);
    }
    // The number in the box can be edited, so the tip shows the key the case is really stored
    // under.
    if (auto *no = m_header->findChild<QWidget *>(QStringLiteral("prj_no")))
        no->setToolTip(prj_id);
    refreshHeader();
    renewButtons();
}

// Fields are enabled only when a case is chosen and the table stands on a record; a key whose
// record was not found leaves them disabled.
void prjmgr::refreshHeader()
{
    db::Table *p = projects();
    const bool has = p && !p->eof() && !prj_id.isEmpty();
    for (QWidget *w : m_header->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        if (!qobject_cast<QLabel *>(w) && !qobject_cast<QPushButton *>(w))
            w->setEnabled(has);
    // An option group shows no choice until its field gives one (none without a case).
    for (ui::Mireloptiongroup *o : m_header->findChildren<ui::Mireloptiongroup *>()) {
        if (o->buttonCount() == 0)
            continue;
        // An exclusive group does not let its checked button be unchecked, so exclusivity is
        // lifted while the buttons are cleared and restored afterwards.
        QButtonGroup *group = o->button(0)->group();
        group->setExclusive(false);
        for (int i = 0; i < o->buttonCount(); ++i)
            o->button(i)->setChecked(false);
        group->setExclusive(true);
    }
    // Comes after the clearing, so that a choice stored in the case is set again and is not wiped.
    ui::refreshControls(m_header);
}

// Works from three conditions: a current customer, a list with rows, and a case that is chosen
// while its table is open. Buttons not listed, such as those for adding a customer and for labels,
// stay enabled. Call it after a change to `prj_id`, the current customer or the copied case.
void prjmgr::renewButtons()
{
    const bool customer = currentCustomerItem() != nullptr;
    const bool rows = lv_cust->topLevelItemCount() > 0;
    const bool haveCases = projects() != nullptr;   // without the case table the case side rests
    const bool hasCase = haveCases && customer && !prj_id.isEmpty();
    const std::pair<const char *, bool> states[] = {
        {"Command_EditCust", customer}, {"Command_CopyCust", customer}, {"CommandEvent", rows},
        {"CommandCheck", rows},         {"CommandCostCalc", rows},      {"Command_contract", rows},
        {"Command_se", rows},           {"Command_Report3", customer},  {"Command_cust_xls", rows},
        {"BtnAddPrj", haveCases && customer},        {"BtnEditPrj", hasCase},        {"BtnDelPrj", hasCase},
        {"command_copy_test", hasCase}, {"command_paste_test", haveCases && customer && !copyed_prj_id.isEmpty()},
        {"BtnExportDbz", hasCase},      {"Command1", hasCase},          {"BtnEqSel", hasCase},
        {"BtnImportDbz", haveCases},    {"BtnImport", haveCases},       {"Command_Qx3", haveCases},
    };
    for (const auto &[name, on] : states)
        if (QPushButton *b = button(QLatin1String(name)))
            b->setEnabled(on);
}

// Without a case the path is empty.
QString prjmgr::currentCaseFile() const
{
    if (prj_id.isEmpty())
        return QString();
    return caseFilePath(m_dataFolder, currentCustId(), prj_id);
}

// Joins the number in the header box and the customer name: number 11305 and name ABC give "11305
// ( ABC )". It is empty when no customer or case is chosen.
QString prjmgr::editorCaption() const
{
    QTreeWidgetItem *item = currentCustomerItem();
    const auto *no = m_header->findChild<ui::Mireltextbox *>(QStringLiteral("prj_no"));
    if (!item || prj_id.isEmpty() || !no)
        return QString();
    return no->text().trimmed() + QStringLiteral("  ( ") + item->text(1) + QStringLiteral(" )");
}

void prjmgr::addCase()
{
    const QString custId = currentCustId();
    db::Table *p = projects();
    if (custId.isEmpty() || !p)
        return;
    // The customer's values are read anew from the table rather than from the list row, which
    // holds only the listed columns.
    const base::Result<RowValues> customer = customerRowValues(custId);
    if (!customer) {
        common::Alert(customer.error());
        return;
    }
    const NewCaseResult made = newCase(session(), *p, m_dataFolder, *customer, !prj_id.isEmpty(), today(), *m_store);
    // An empty `prjId` is the sign of failure; nothing is added to the list then.
    if (made.prjId.isEmpty()) {
        common::Alert(made.error);
        return;
    }
    // Copying the case data file is reported separately: the case exists and is listed even when
    // its file could not be written.
    if (made.fileTried)
        common::Alert(made.fileWritten ? caseDataCopiedText() : caseDataFailedText());
    // Reads the record the table stands on, so it must come before makeCurrentCase or anything
    // else that moves `projects`.
    const CaseListRow row = caseListRow(*p);
    QTreeWidgetItem *item = addCaseRow(row.key, row.text, row.item, row.approved);
    sortCases();
    makeCurrentCase(item);
    if (auto *no = m_header->findChild<QWidget *>(QStringLiteral("prj_no")))
        no->setFocus();
}

// A failed preparation is shown but does not stop the editor from opening. The editor is not
// modal, so it gets the file path and caption as values and the user can move to another case
// meanwhile.
void prjmgr::editCase()
{
    db::Table *p = projects();
    if (prj_id.isEmpty() || !p || p->eof() || !frame::UserAvalible(kRightEditCase))
        return;
    if (!prepareCaseForEditor(*p))
        common::Alert(p->lastError());
    openNamed(QStringLiteral("edit"),
              {{QStringLiteral("dbzfile"), currentCaseFile()}, {QStringLiteral("caption"), editorCaption()}}, false);
}

void prjmgr::deleteCase()
{
    QTreeWidgetItem *item = lv->currentItem();
    db::Table *p = projects();
    if (!item || !p)
        return;
    if (!common::Confirm(QStringLiteral("確定要刪除 [") + item->text(0) + QStringLiteral("  ") + item->text(1)
                         + QStringLiteral("] 案件資料嗎 ?")))
        return;
    lv->setFocus();
    const CaseDeleteResult result = cases::deleteCase(session(), *p, m_dataFolder, currentCustId(), keyOf(item));
    // Nothing was deleted and there is a reason: the row stays, and caseClick puts the table back
    // on its case. With no rows and no error the record was already gone, so the list row is
    // removed as well.
    if (result.rows == 0 && !result.error.isEmpty()) {
        common::Alert(result.error);
        caseClick(item);
        return;
    }
    // Deleting the current row makes the list choose another and signal it. The guard holds that
    // back, and makeCurrentCase below handles the new row once the old one is gone.
    m_filling = true;
    delete item;
    m_filling = false;
    if (!result.error.isEmpty())
        common::Alert(result.error);
    makeCurrentCase(lv->currentItem());
}

// Notes just the two ids and reads no data, so a later paste takes the case as it is then. The ids
// outlast a change of customer, which is what allows pasting into another one; renewButtons then
// enables the paste button.
void prjmgr::copyCase()
{
    if (prj_id.isEmpty())
        return;
    copyed_cust_id = currentCustId();
    copyed_prj_id = prj_id;
    renewButtons();
}

void prjmgr::pasteCase()
{
    const QString custId = currentCustId();
    db::Table *p = projects();
    if (copyed_prj_id.isEmpty() || !p)
        return;
    // These are the values of the customer now chosen, the target; the source is given by the
    // copied ids.
    const base::Result<RowValues> customer = customerRowValues(custId);
    if (!customer) {
        common::Alert(customer.error());
        return;
    }
    const NewCaseResult made = cases::pasteCase(session(), *p, m_dataFolder, copyed_cust_id, copyed_prj_id, *customer,
                                                today(), *m_store);
    // Without an error text the failure passes without a message. The table is put back on the
    // current case either way, as the attempt may have moved it.
    if (made.prjId.isEmpty()) {
        if (!made.error.isEmpty())
            common::Alert(caseDataFailedText() + QLatin1Char('\n') + made.error);
        caseClick(lv->currentItem());
        return;
    }
    common::Alert(caseDataCopiedText());
    const CaseListRow row = caseListRow(*p);
    QTreeWidgetItem *item = addCaseRow(row.key, row.text, row.item, row.approved);
    sortCases();
    makeCurrentCase(item);
}

// Gives an empty text when nothing was remembered, the file is blank or the folder no longer
// exists, so the dialogs are not sent to a missing folder.
QString prjmgr::startFolder() const
{
    QFile f(backupFolderFile());
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    const QString dir = QString::fromUtf8(f.readAll()).trimmed();
    return !dir.isEmpty() && QFileInfo(dir).isDir() ? dir : QString();
}

void prjmgr::exportCase()
{
    db::Table *p = projects();
    if (prj_id.isEmpty() || !p || p->eof()) {
        common::Alert(QStringLiteral("請先選取要匯出的專案!"));
        return;
    }
    QString folder = folderChooser ? folderChooser(startFolder()) : QString();
    if (folder.isEmpty())
        return;
    folder = db::withTrailingSeparator(folder);
    // The folder is remembered as soon as it is chosen, so it is kept even if the overwrite is
    // then declined or the export fails. Failing to write it does not stop the export.
    QFile memory(backupFolderFile());
    if (memory.open(QIODevice::WriteOnly | QIODevice::Truncate))
        memory.write(folder.toUtf8());
    memory.close();
    const QString custId = currentCustId();
    const QString target = exportTarget(folder, custId, prj_id);
    const QString shown = QDir::toNativeSeparators(target);
    if (QFileInfo::exists(target)) {
        if (!common::Confirm(shown + QStringLiteral(" 檔案已經存在，是否覆蓋 ?")))
            return;
        // An old file that cannot be removed stops the export here with its own message, before
        // the new file is started.
        if (!QFile::remove(target)) {
            common::Alert(QStringLiteral("除法覆蓋") + shown + QStringLiteral("，請檢查權限及防寫保護."));
            return;
        }
    }
    const base::Result<RowValues> customer = customerRowValues(custId);
    if (!customer) {
        common::Alert(customer.error());
        return;
    }
    QString err;
    if (!cases::exportCase(*p, m_dataFolder, *customer, target, *m_store, &err)) {
        common::Alert(err);
        return;
    }
    common::Alert(QStringLiteral("匯出完成."));
}

void prjmgr::importCases()
{
    db::Table *p = projects();
    const QStringList files = filesChooser ? filesChooser(startFolder()) : QStringList();
    if (files.isEmpty() || !p)
        return;
    const ImportResult result = importCaseFiles(session(), *p, m_dataFolder, files, today(), *m_store);
    QTreeWidgetItem *noted = nullptr;
    // Customers not yet listed are added at the end, those already there keep their row. `noted`
    // ends up with the last customer handled, which becomes current.
    for (const QString &custId : result.customers) {
        noted = customerItem(custId);
        if (!noted)
            if (const std::optional<CustomerListRow> row = readCustomer(m_dataFolder, custId))
                noted = addCustomerRow(*row, false, true);
    }
    // Worth doing even for the customer already shown, because it rebuilds the case list and so
    // brings in the imported cases.
    if (noted)
        makeCurrentCustomer(noted);
    if (!result.failures.isEmpty())
        common::Alert(QStringLiteral("下列檔案無法抄回:\n") + result.failures.join(QLatin1Char('\n')));
    common::Alert(importDoneText(result.count));
}

void prjmgr::caseSettings()
{
    db::Table *p = projects();
    if (prj_id.isEmpty() || !p || p->eof())
        return;
    // A report type of 0 is set to 1 before the settings screen opens; if that cannot be stored,
    // the screen is not opened.
    if (fieldInt(*p, QStringLiteral("i_rpt_type")) == 0 && !p->setValue(QStringLiteral("i_rpt_type"), db::Value(1))) {
        common::Alert(p->lastError());
        return;
    }
    openNamed(QStringLiteral("prj_set"), {}, true);
    // The modal screen may have left the table on another record, so the case is found again
    // before the header is refreshed from it.
    positionCase(*p, currentCustId(), prj_id);
    refreshHeader();
}

void prjmgr::chooseInstruments()
{
    db::Table *p = projects();
    if (prj_id.isEmpty() || !p || p->eof())
        return;
    const std::optional<QString> result = openNamed(
        QStringLiteral("prj_eq_sel"),
        {{QStringLiteral("equips"), fieldText(*p, QStringLiteral("equips"))}, {QStringLiteral("dbzfile"), currentCaseFile()}},
        true);
    // Only a missing result or "CANCEL" leaves the field alone. An empty text is a valid answer
    // and is stored, which clears the instruments.
    if (!result || *result == QLatin1String("CANCEL"))
        return;
    // The case is found again after the dialog, so the choice cannot be written to another record
    // the table may have moved to.
    if (!positionCase(*p, currentCustId(), prj_id)) {
        common::Alert(QStringLiteral("找不到案件資料, 檢測儀器設定未存入"));
    } else if (!p->setValue(QStringLiteral("equips"), db::Value(*result))) {
        common::Alert(p->lastError());
    }
    refreshHeader();
}

void prjmgr::transferCases()
{
    append4(*this);
}

// Compares the tick with the approval kept beside it, and acts only on a difference. A change is
// stored first and the kept value follows; on a missing right or a failed write the tick goes back
// to the kept value.
void prjmgr::approvalChanged(QTreeWidgetItem *row)
{
    db::Table *p = projects();
    if (!row || !p)
        return;
    const bool ticked = row->checkState(0) == Qt::Checked;
    const bool stored = row->data(0, kApprovedRole).toBool();
    if (ticked == stored)
        return;   // the row's text changed, not its tick
    // A refused change puts the tick back to what is stored.
    const auto showStored = [this, row, stored] {
        // Without the guard, putting the tick back would raise itemChanged and enter this method
        // again.
        m_filling = true;
        row->setCheckState(0, stored ? Qt::Checked : Qt::Unchecked);
        m_filling = false;
    };
    if (!frame::UserAvalible(kRightApproval, true)) {
        showStored();
        common::Alert(QStringLiteral("您沒有簽核 或 取消簽核的權限!"));
        return;
    }
    QString err;
    if (!setApproved(*p, keyOf(row), ticked, &err)) {
        showStored();
        common::Alert(err);
    } else {
        // Updated only after the write succeeded, so the next change is compared with what the
        // table really holds.
        row->setData(0, kApprovedRole, ticked);
    }
    // The tick can be changed on a row other than the current one, so the table is put back on the
    // case the header shows.
    caseClick(lv->currentItem());
}

// --- window --------------------------------------------------------------------------------

void prjmgr::showEvent(QShowEvent *event)
{
    ui::Mirelform::showEvent(event);
    // Columns are restored at the first showing only; doing it at later ones would undo widths the
    // user has changed since.
    if (!m_layoutRestored) {
        m_layoutRestored = true;
        // A list without a stored layout keeps its designed columns.
        ui::RestoreLvColPosWi(*lv_cust, kLayoutName);
        ui::RestoreLvColPosWi(*lv, kCaseLayoutName);
    }
}

void prjmgr::closeEvent(QCloseEvent *event)
{
    ui::Mirelform::closeEvent(event);
}

void prjmgr::resizeEvent(QResizeEvent *event)
{
    ui::Mirelform::resizeEvent(event);
}

bool prjmgr::eventFilter(QObject *watched, QEvent *event)
{
    // When a list gets the focus, its current row is scrolled into view. The event is then passed
    // on, so normal focus handling still takes place.
    if (event->type() == QEvent::FocusIn) {
        if (watched == lv_cust && lv_cust->currentItem())
            lv_cust->scrollToItem(lv_cust->currentItem());
        else if (watched == lv && lv->currentItem())
            lv->scrollToItem(lv->currentItem());
    }
    return ui::Mirelform::eventFilter(watched, event);
}

// --- registration --------------------------------------------------------------------------

void registerCaseScreens(frame::ScreenRegistry &registry)
{
    // The names are the ones given to openNamed, so the two must match. Each factory reads the
    // tables folder when it creates the screen, not when it is registered, so a folder set later
    // still counts.
    registry.add(
        QStringLiteral("prjmgr"),
        [](QWidget *parent) -> QWidget * { return new prjmgr(frame::properties().TablesDir, parent); },
        QStringLiteral("客戶案件管理"));
    registry.add(
        QStringLiteral("cust_edit"),
        [](QWidget *parent) -> QWidget * { return new cust_edit(frame::properties().TablesDir, parent); },
        QStringLiteral("客戶資料編輯"));
    registry.add(
        QStringLiteral("cust_adv_find"),
        [](QWidget *parent) -> QWidget * { return new cust_adv_find(frame::properties().TablesDir, parent); },
        QStringLiteral("客戶進階過濾"));
    registry.add(
        QStringLiteral("cust_print"),
        [](QWidget *parent) -> QWidget * { return new cust_print(frame::properties().TablesDir, parent); },
        QStringLiteral("客戶及案件報表 列印"));
    // This factory passes no tables folder, unlike the others here; caseSettings hands the screen
    // no arguments either and finds its case again afterwards.
    registry.add(
        QStringLiteral("prj_set"), [](QWidget *parent) -> QWidget * { return new prj_set(parent); },
        QStringLiteral("案件設定"));
    registry.add(
        QStringLiteral("sel_prj"),
        [](QWidget *parent) -> QWidget * { return new sel_prj(frame::properties().TablesDir, parent); },
        QStringLiteral("選取要抄入的客戶案件"));
    registry.add(
        QStringLiteral("sel_cust"),
        [](QWidget *parent) -> QWidget * { return new sel_cust(frame::properties().TablesDir, parent); },
        QStringLiteral("要抄入到哪個客戶資料中"));
    registry.add(
        QStringLiteral("eventlist"),
        [](QWidget *parent) -> QWidget * { return new eventlist(frame::properties().TablesDir, parent); },
        QStringLiteral("電氣事故報告"));
    registry.add(
        QStringLiteral("event_edit"),
        [](QWidget *parent) -> QWidget * { return new event_edit(frame::properties().TablesDir, parent); },
        QStringLiteral("電氣事故報告 編輯"));
    registerInstrumentScreens(registry);
    registry.add(
        QStringLiteral("cust_xls"),
        [](QWidget *parent) -> QWidget * { return new cust_xls(frame::properties().TablesDir, parent); },
        QStringLiteral("轉出客戶資料 Excel 檔"));
    registry.add(
        QStringLiteral("sel_co"),
        [](QWidget *parent) -> QWidget * { return new sel_co(frame::properties().TablesDir, QString(), parent); },
        QStringLiteral("選取公司"));
    registry.add(
        QStringLiteral("print_customer_label"),
        [](QWidget *parent) -> QWidget * { return new print_customer_label(frame::properties().TablesDir, parent); },
        QStringLiteral("列印 客戶標籤"));
    registry.add(
        QStringLiteral("print3"),
        [](QWidget *parent) -> QWidget * { return new print3(frame::properties().TablesDir, parent); },
        QStringLiteral("用電場所申請表格 列印"));
}

// Keeps the mark's key in the row beside the drawn dot, so the mark can be read back without
// judging the icon. A null row is ignored.
void setCustomerMark(QTreeWidgetItem *row, const QString &key)
{
    if (!row)
        return;
    row->setData(0, kIconRole, key);
    row->setIcon(0, rowIcon(key));
}

} // namespace cases
