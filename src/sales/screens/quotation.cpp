/*
 * Runs the quotation screen: a list of quotations above an editable header and the lists that
 * belong to the selected one. open() loads the tables and choices, fillList() builds the rows from
 * m_filter, and showCurrent() fills the rest for m_current, the quo_id on which the commands act.
 * Edits go straight to the table as a box is finished, and the matching row is then refreshed.
 * m_filling is raised while code changes the list, so that its signals are not taken for actions
 * of the user. m_currentList remembers which list was used last and decides what a delete applies
 * to.
 */
#include "sales/screens/quotation.h"

#include "cases/records.h"
#include "cases/screens/prjmgr.h"
#include "common/cycles.h"
#include "common/lookups.h"
#include "common/messages.h"
#include "common/screens/printdialog.h"
#include "common/statusline.h"
#include "common/tablehelpers.h"
#include "db/session.h"
#include "db/storedtext.h"
#include "db/table.h"
#include "frame/globals.h"
#include "frame/rights.h"
#include "frame/screens/calendar.h"
#include "sales/dispatch.h"
#include "sales/screens/companytable.h"
#include "sales/screens/keyeditems.h"
#include "ui/mireldatex.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QShowEvent>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace sales {

namespace {

// Hidden data on the first column of a row: its quo_id, and the approval as last stored, against
// which approvalTicked() compares the check box.
constexpr int kKeyRole = Qt::UserRole;
constexpr int kApprovedRole = Qt::UserRole + 1;

// Right numbers for frame::UserAvalible(). The edit right decides m_readOnly, the dispatch right
// enables adding a dispatch, either of the two allows the contract amount, and the approval right
// allows the tick in the list.
constexpr int kRightEdit = 6;
constexpr int kRightDispatch = 16;
constexpr int kRightApproval = 23;

// Caption of the first customer entry, whose data is an empty cust_id, so choosing it leaves the
// filter without a customer.
const char16_t kAll[] = u"(全部)";

QPushButton *makeButton(QWidget *parent, const char *name, const QString &caption)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    return b;
}

// Commas are dropped before parsing: "1,234,567" gives 1234567. Empty text gives 0.
qint64 amountOf(const QString &text)
{
    QString digits = text;
    digits.remove(QLatin1Char(','));
    return digits.trimmed().toLongLong();
}

} // namespace

quotation::quotation(const QString &dataFolder, QWidget *parent)
    : ui::Mirelform(QStringLiteral("QUOTATION"), parent), m_dataFolder(dataFolder)
{
    setObjectName(QStringLiteral("quotation"));
    setWindowTitle(QStringLiteral("報價"));
    toolbarcontrolstring = QStringLiteral("D");
    setAutoCenter(false);
    setMinimumSize(920, 500);
    setWritesThrough(true);
    // The date, the screens, the estimate and the date picker are reached through function
    // members, which get their defaults here.
    today = [] { return QDate::currentDate(); };
    // Handed to the copy and delete functions and to the project settings screen, so all of them
    // work on the same folder.
    bomDir = db::withTrailingSeparator(dataFolder) + QStringLiteral("Boms/");
    seSysPath = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("se.sys"));
    screenOpener = [this](const QString &name, const QVariantMap &args) {
        return cases::openHubScreen(name, args, this, true);
    };
    seDir = frame::properties().SeDir;
    estimateRunner = [this](const QString &items, const QString &products, const QString &pdf) {
        return estimating::se(items, products, this, pdf, &session());
    };
    datePicker = [this](const QDate &date) { return frame::calendarResultDate(frame::Calendar::pick(date, this)); };
    // The controls must exist before showEmptyHeader() writes to them.
    buildControls();
    showEmptyHeader();
}

void quotation::buildControls()
{
    auto *layout = new QVBoxLayout(body());
    layout->setContentsMargins(4, 4, 4, 4);

    auto *bar = new QHBoxLayout;
    auto *custLabel = new QLabel(QStringLiteral("客戶(&N)"), body());
    m_customer = new QComboBox(body());
    m_customer->setObjectName(QStringLiteral("cust_id"));
    m_customer->setMinimumWidth(260);
    custLabel->setBuddy(m_customer);
    bar->addWidget(custLabel);
    bar->addWidget(m_customer, 1);
    const struct { const char *name; const char16_t *caption; } buttons[] = {
        {"Command_add", u"新增(&A)"}, {"Command_copy", u"複製(&C)"}, {"Command_copy_other", u"複製其他案件(&D)"},
        {"Command_filter", u"其他過濾條件(&Q)"}, {"Command_prj_set", u"工程資料設定"},
        {"Command_link_file", u"連接其它報價檔"}, {"Command_quo_set", u"報價單欄位設定"},
        {"Command_estimate", u"報價內容編輯(&E)"},
    };
    // The object names matter: button() looks the buttons up by them, and a name missing here
    // would give a null pointer in the connections below.
    for (const auto &b : buttons)
        bar->addWidget(makeButton(body(), b.name, QString::fromUtf16(b.caption)));
    layout->addLayout(bar);

    m_list = new QTreeWidget(body());
    m_list->setObjectName(QStringLiteral("lv"));
    m_list->setRootIsDecorated(false);
    // Several rows can be selected, yet the header and most commands follow only the current row
    // in m_current; selectedIds() gives the whole selection.
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->setHeaderLabels({QStringLiteral("報價日期"), QStringLiteral("工程編號"), QStringLiteral("工程名稱"),
                             QStringLiteral("客戶名稱"), QStringLiteral("報價金額"), QStringLiteral("承包金額"),
                             QStringLiteral("派工日期")});
    m_list->header()->setSectionsClickable(true);
    const int widths[] = {130, 110, 250, 170, 100, 100, 90};
    for (int i = 0; i < 7; ++i)
        m_list->setColumnWidth(i, widths[i]);
    layout->addWidget(m_list, 1);

    m_header = new QWidget(body());
    auto *grid = new QGridLayout(m_header);
    grid->setContentsMargins(0, 0, 0, 0);
    auto label = [&](const QString &caption, int row, int col) {
        auto *l = new QLabel(caption, m_header);
        grid->addWidget(l, row, col);
        return l;
    };
    // Makes a framed label for a value that is shown but not typed in.
    auto field = [&](int row, int col, int span = 1) {
        auto *l = new QLabel(m_header);
        l->setFrameShape(QFrame::StyledPanel);
        l->setMinimumWidth(80);
        grid->addWidget(l, row, col, 1, span);
        return l;
    };
    label(QStringLiteral("工程名稱:"), 0, 0);
    m_desc = new QLineEdit(m_header);
    m_desc->setObjectName(QStringLiteral("desc"));
    grid->addWidget(m_desc, 0, 1, 1, 3);
    label(QStringLiteral("工程編號:"), 0, 4);
    m_no = new QLineEdit(m_header);
    m_no->setObjectName(QStringLiteral("quo_no"));
    m_no->setReadOnly(true);
    grid->addWidget(m_no, 0, 5);
    auto *dateLabel = label(QStringLiteral("報價日期(&M)"), 0, 6);
    m_date = new ui::Mireldatex(m_header);
    m_date->setObjectName(QStringLiteral("quo_date"));
    dateLabel->setBuddy(m_date->dateBox());
    grid->addWidget(m_date, 0, 7);

    label(QStringLiteral("客戶名稱:"), 1, 0);
    // The order in which these labels are appended is relied on by showCurrent(), which fills them
    // by index: 0 name, 1 number, 2 tax number, 3 address, 4 telephone, 5 fax.
    m_custFields << field(1, 1, 3);
    label(QStringLiteral("客戶編號:"), 1, 4);
    m_custFields << field(1, 5);
    label(QStringLiteral("統一編號:"), 1, 6);
    m_custFields << field(1, 7);
    label(QStringLiteral("公司地址:"), 2, 0);
    m_custFields << field(2, 1, 3);
    label(QStringLiteral("電話:"), 2, 4);
    m_custFields << field(2, 5);
    label(QStringLiteral("傳真:"), 2, 6);
    m_custFields << field(2, 7);

    m_staffLabel = label(QStringLiteral("報價人員:"), 3, 0);
    m_staffLabel->setObjectName(QStringLiteral("label_sales"));
    // A QLabel has no clicked signal, so eventFilter() watches for the mouse release and opens the
    // staff choice.
    m_staffLabel->installEventFilter(this);
    m_staff = field(3, 1, 3);
    m_staff->setObjectName(QStringLiteral("sales"));
    label(QStringLiteral("報價公司:"), 3, 4);
    m_company = new QComboBox(m_header);
    m_company->setObjectName(QStringLiteral("co_name"));
    m_company->setToolTip(QStringLiteral("報價公司名稱"));
    // Lets eventFilter() refill the companies when the box receives the focus.
    m_company->installEventFilter(this);
    grid->addWidget(m_company, 3, 5);
    label(QStringLiteral("發票聯"), 3, 6);
    m_invoice = new QComboBox(m_header);
    m_invoice->setObjectName(QStringLiteral("inv_type"));
    // The stored inv_type is the position in this list plus one, both when saved and when shown.
    m_invoice->addItems(invoiceKinds());
    grid->addWidget(m_invoice, 3, 7);

    label(QStringLiteral("報價金額:"), 4, 0);
    m_amount = new QLineEdit(m_header);
    m_amount->setObjectName(QStringLiteral("amount"));
    // Eleven characters of digits and commas hold up to 999,999,999; a minus sign cannot be typed.
    m_amount->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9,]{0,11}")), m_amount));
    grid->addWidget(m_amount, 4, 1);
    label(QStringLiteral("報價有效天數:"), 4, 2);
    m_days = new QLineEdit(m_header);
    m_days->setObjectName(QStringLiteral("av_days"));
    m_days->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,3}")), m_days));
    grid->addWidget(m_days, 4, 3);
    label(QStringLiteral("付款方式:"), 4, 4);
    m_payType = new QComboBox(m_header);
    m_payType->setObjectName(QStringLiteral("pay_type"));
    m_payType->setEditable(true);
    grid->addWidget(m_payType, 4, 5);
    label(QStringLiteral("承包金額:"), 4, 6);
    m_contract = new QLineEdit(m_header);
    m_contract->setObjectName(QStringLiteral("amt_meet"));
    m_contract->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9,]{0,11}")), m_contract));
    grid->addWidget(m_contract, 4, 7);
    grid->setColumnStretch(1, 2);
    grid->setColumnStretch(3, 1);
    grid->setColumnStretch(5, 1);
    grid->setColumnStretch(7, 1);
    layout->addWidget(m_header);

    // Must come before the connections: m_invoices is connected below but is not created in this
    // method.
    buildLowerPart(layout);

    connect(m_customer, &QComboBox::activated, this, [this] { customerChosen(); });
    // A new current row moves m_current and reloads the header. While m_filling is set the rows
    // are in flux, and the code that raised it brings m_current up to date itself.
    connect(m_list, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *item) {
        if (m_filling)
            return;
        m_current = item ? item->data(0, kKeyRole).toString() : QString();
        showCurrent();
    });
    // A press in a list makes it the target of DeleteData(), even when the current row does not
    // change.
    connect(m_list, &QTreeWidget::itemPressed, this, [this] { m_currentList = CurrentList::Quotations; });
    connect(m_invoices, &QTreeWidget::itemPressed, this, [this] { m_currentList = CurrentList::Invoices; });
    // itemChanged also reports text and role changes made by code, so only column 0 outside a fill
    // can be a tick by the user.
    connect(m_list, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem *item, int column) {
        if (column == 0 && !m_filling)
            approvalTicked(item);
    });
    connect(m_list->header(), &QHeaderView::sectionClicked, this, [this](int c) { sortBy(c); });
    connect(button(QStringLiteral("Command_add")), &QPushButton::clicked, this, [this] { addNew(); });
    connect(button(QStringLiteral("Command_copy")), &QPushButton::clicked, this, [this] { copySelected(); });
    connect(button(QStringLiteral("Command_copy_other")), &QPushButton::clicked, this, [this] { copyOther(); });
    connect(button(QStringLiteral("Command_filter")), &QPushButton::clicked, this, [this] { otherFilter(); });
    connect(button(QStringLiteral("Command_prj_set")), &QPushButton::clicked, this, [this] { openPrjSet(); });
    connect(button(QStringLiteral("Command_quo_set")), &QPushButton::clicked, this, [this] { openFieldSettings(); });
    connect(button(QStringLiteral("Command_estimate")), &QPushButton::clicked, this, [this] { estimateCommand(); });
    common::onRightPress(button(QStringLiteral("Command_estimate")), [this] { previewEstimate(); });
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *item) {
        // Skips a row that is not the one shown, since the estimate command works on m_current.
        if (item && item->data(0, kKeyRole).toString() == m_current)
            estimateCommand();
    });
    connect(button(QStringLiteral("Command_link_file")), &QPushButton::clicked, this, [this] {
        if (m_current.isEmpty())
            return;
        db::Table *t = session().table(QStringLiteral("quotation"));
        // A record number of 0 stands for not found; the dialog then opens with an empty docs
        // value.
        const int recno = t ? cases::findStoredRecord(*t, QStringLiteral("quo_id"), db::Value(m_current)) : 0;
        const QString docs = recno > 0 && t->goTo(recno) ? t->value(QStringLiteral("docs")).toString() : QString();
        (void)open(QStringLiteral("quotation_link_file"), {{QStringLiteral("docs"), docs}, {QStringLiteral("quo_id"), m_current}});
    });
    connect(m_desc, &QLineEdit::editingFinished, this, [this] {
        // editingFinished also comes from Enter without an edit, so only text the user has changed
        // is stored. The flag is cleared before the write, which keeps a second signal from
        // storing the same text again.
        if (m_desc->isModified()) {
            m_desc->setModified(false);
            store({{QStringLiteral("desc"), db::Value(m_desc->text())}});
        }
    });
    m_date->onUservalid = [this] { store({{QStringLiteral("quo_date"), db::Value(m_date->value())}}); };
    connect(m_company, &QComboBox::activated, this, [this] {
        store({{QStringLiteral("co_name"), db::Value(m_company->currentText())}});
    });
    connect(m_invoice, &QComboBox::activated, this, [this](int i) {
        // Positions 0 to 3 are stored as 1 to 4, which leaves 0 free for a quotation without a
        // choice.
        store({{QStringLiteral("inv_type"), db::Value(i + 1)}});
    });
    connect(m_amount, &QLineEdit::editingFinished, this, [this] { storeAmount(); });
    connect(m_days, &QLineEdit::editingFinished, this, [this] {
        if (m_days->isModified()) {
            m_days->setModified(false);
            store({{QStringLiteral("av_days"), db::Value(m_days->text().toInt())}});
        }
    });
    // Typed text and a pick from the list arrive by different signals, and both lead to the same
    // method.
    connect(m_payType->lineEdit(), &QLineEdit::editingFinished, this, [this] { storePayType(); });
    connect(m_payType, &QComboBox::activated, this, [this] { storePayType(); });
    connect(m_contract, &QLineEdit::editingFinished, this, [this] { storeContract(); });
}

QPushButton *quotation::button(const QString &name) const
{
    return body()->findChild<QPushButton *>(name);
}

void quotation::showEvent(QShowEvent *event)
{
    // open() called before the first show takes precedence; otherwise the customer comes from the
    // cust_id property.
    if (!m_opened)
        open(property("cust_id").toString());
    ui::Mirelform::showEvent(event);
}

void quotation::open(const QString &custId)
{
    m_opened = true;
    db::DataSession &s = session();
    s.settings().deletedHidden = true;
    if (const base::Status opened = openQuotationTables(s, m_dataFolder); !opened.ok())
        common::Alert(opened.error());
    // Remembered so that fillList() does not report a second error when the table could not be
    // opened.
    m_tables = s.table(QStringLiteral("quotation")) != nullptr;
    // A failure is shown but does not stop the screen from opening; the number returned on success
    // is not used.
    if (m_tables)
        if (const base::Result<int> synced = upd_date_tw_by_cust_id(s); !synced.ok())
            common::Alert(synced.error());
    // Read before the customers and the list are built, because both use it: a value of 2 shows
    // the field customer, another value the field place.
    m_estTitle = estTitle(s);
    // Fixed for the whole time the screen is open; the handlers test m_readOnly as well as the
    // buttons being disabled.
    m_readOnly = !frame::UserAvalible(kRightEdit, true);
    m_filter = QuotationFilter{};
    m_filter.custId = custId;

    m_customer->clear();
    m_customer->addItem(QString::fromUtf16(kAll), QString());
    if (db::Table *c = s.table(QStringLiteral("customer")); c && c->goTop())
        for (; !c->eof(); c->skip()) {
            const QString id = cases::fieldText(*c, QStringLiteral("cust_id"));
            m_customer->addItem(cases::fieldText(*c, QStringLiteral("cust_no")) + QLatin1Char(' ')
                                    + cases::fieldText(*c, m_estTitle == 2 ? QStringLiteral("customer") : QStringLiteral("place")),
                                id);
        }
    // findData() gives -1 for an id that is not in the list, and qMax turns that into 0, the entry
    // for all customers.
    const int at = custId.isEmpty() ? 0 : m_customer->findData(custId);
    m_customer->setCurrentIndex(qMax(0, at));
    // The payment terms are the contents of the tb_dic rows whose key is PAY_TYPE in any letter
    // case; storePayType() appends new ones.
    if (db::Table *d = s.table(QStringLiteral("tb_dic")); d && d->goTop())
        for (; !d->eof(); d->skip())
            if (cases::fieldText(*d, QStringLiteral("key")).compare(QLatin1String("PAY_TYPE"), Qt::CaseInsensitive) == 0)
                m_payType->addItem(cases::fieldText(*d, QStringLiteral("contents")));
    // Setting the index above does not emit activated, so the list has to be filled explicitly.
    fillList();
}

// Has to run whenever m_current changes, since the copy, link, estimate and dispatch buttons need
// a selected quotation. showCurrent() calls it on each of its paths.
void quotation::renewButtons()
{
    const bool selected = !m_current.isEmpty();
    button(QStringLiteral("Command_add"))->setEnabled(!m_readOnly);
    button(QStringLiteral("Command_copy"))->setEnabled(!m_readOnly && selected);
    button(QStringLiteral("Command_copy_other"))->setEnabled(!m_readOnly);
    button(QStringLiteral("Command_prj_set"))->setEnabled(!m_readOnly);
    button(QStringLiteral("Command_link_file"))->setEnabled(!m_readOnly && selected);
    button(QStringLiteral("Command_quo_set"))->setEnabled(!m_readOnly);
    QPushButton *estimate = button(QStringLiteral("Command_estimate"));
    // A user without the edit right keeps this button, as a preview instead of an editor.
    estimate->setText(m_readOnly ? QStringLiteral("報價單預覽(&V)") : QStringLiteral("報價內容編輯(&E)"));
    estimate->setEnabled(selected);
    // Depends on the dispatch right and not on m_readOnly, so someone who may not edit quotations
    // can still add a dispatch.
    m_addDispatch->setEnabled(selected && frame::UserAvalible(kRightDispatch, true));
    const bool edit = selected && !m_readOnly;
    m_staffLabel->setCursor(edit ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

// On an item already in the list every change here emits itemChanged, so callers raise m_filling
// around it; otherwise the check box could be taken for a tick by the user.
void quotation::setItem(QTreeWidgetItem *item, const QuotationEntry &e)
{
    const QStringList cols = e.columns();
    for (int i = 0; i < cols.size(); ++i)
        item->setText(i, cols.at(i));
    item->setTextAlignment(4, Qt::AlignRight | Qt::AlignVCenter);
    item->setTextAlignment(5, Qt::AlignRight | Qt::AlignVCenter);
    item->setData(0, kKeyRole, e.quoId);
    // Kept equal to the check box, so approvalTicked() sees a difference only after a real tick.
    item->setData(0, kApprovedRole, e.approved);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(0, e.approved ? Qt::Checked : Qt::Unchecked);
}

void quotation::fillList()
{
    // Also silences the change of current row that clearing the list causes, which would otherwise
    // load headers during the refill.
    m_filling = true;
    m_list->clear();
    // The rows now stand in the order listQuotations() returned, so the next click on any column
    // header starts ascending.
    m_sortColumn = -1;
    QString salesName;
    // The name is looked up only for the window title; the filter itself works with the key in
    // m_filter.sales.
    if (!m_filter.sales.isEmpty())
        salesName = common::get_emp_name(session(), m_filter.sales);
    setWindowTitle(quotationTitle(m_filter, salesName));
    const auto entries = listQuotations(session(), m_filter, m_estTitle);
    if (!entries.ok() && m_tables)
        common::Alert(entries.error());
    if (entries.ok())
        for (const QuotationEntry &e : entries.value())
            setItem(new QTreeWidgetItem(m_list), e);
    // Lowered before a row is chosen, so that the normal handler responds to the choice.
    m_filling = false;
    if (m_list->topLevelItemCount() > 0) {
        QTreeWidgetItem *first = m_list->topLevelItem(0);
        m_list->setCurrentItem(first);
        // Set and shown explicitly as well, so the header is right even if no change of current
        // row was signalled.
        m_current = first->data(0, kKeyRole).toString();
    } else {
        m_current.clear();
    }
    showCurrent();
}

QTreeWidgetItem *quotation::itemOf(const QString &quoId) const
{
    return itemWithKey(m_list, quoId);
}

void quotation::selectQuotation(const QString &quoId)
{
    // An empty or unlisted quo_id ends with no current row and an empty header. For a listed one
    // the currentItemChanged handler sets m_current.
    QTreeWidgetItem *item = quoId.isEmpty() ? nullptr : itemOf(quoId);
    m_list->clearSelection();
    m_list->setCurrentItem(item);
    if (!item) {
        m_current.clear();
        showCurrent();
    }
}

QList<std::pair<QString, bool>> quotation::listedQuotations() const
{
    // Pairs each quo_id with whether its row is selected, in the order displayed.
    QList<std::pair<QString, bool>> listed;
    for (int i = 0; i < m_list->topLevelItemCount(); ++i)
        listed.append({m_list->topLevelItem(i)->data(0, kKeyRole).toString(), m_list->topLevelItem(i)->isSelected()});
    return listed;
}

QStringList quotation::selectedIds() const
{
    QStringList ids;
    // Walks the rows instead of using selectedItems(), so the ids come in the order displayed.
    for (int i = 0; i < m_list->topLevelItemCount(); ++i)
        if (m_list->topLevelItem(i)->isSelected())
            ids << m_list->topLevelItem(i)->data(0, kKeyRole).toString();
    return ids;
}

// Also runs from the constructor, before open() has opened the tables, so a step added here must
// work without them.
void quotation::showEmptyHeader()
{
    m_desc->clear();
    m_no->clear();
    m_date->setValue(QDate());
    for (QLabel *l : std::as_const(m_custFields))
        l->clear();
    m_staff->clear();
    m_company->clear();
    // -1 leaves the box without a choice; 0 would show the first invoice kind as if it were
    // stored.
    m_invoice->setCurrentIndex(-1);
    m_amount->clear();
    m_days->clear();
    m_payType->setEditText(QString());
    m_contract->clear();
    fillDispatch();
    m_invoices->clear();
    m_finishRate->clear();
    m_finishDate->clear();
    m_invoiceRate->clear();
    m_invoiceAmount->clear();
    // Disables the whole header at once; showCurrent() enables it again when there is a quotation
    // to show.
    m_header->setEnabled(false);
}

QString quotation::staffNamesOf(const QString &quoId, const QString &type)
{
    return common::GetStaffNames(session(), quoId, type);
}

// Loads everything below the list for m_current. If the entry cannot be read, m_current is
// cleared, so that later commands do not act on a quotation that is not shown.
void quotation::showCurrent()
{
    if (m_current.isEmpty()) {
        m_currentList = CurrentList::None;
        showEmptyHeader();
        renewButtons();
        return;
    }
    db::DataSession &s = session();
    const auto entry = quotationEntry(s, m_current, m_estTitle);
    if (!entry.ok()) {
        common::Alert(entry.error());
        m_current.clear();
        showEmptyHeader();
        renewButtons();
        return;
    }
    db::Table &t = *s.table(QStringLiteral("quotation"));
    const QuotationEntry &e = entry.value();
    // The filter's customer follows the quotation shown. After a fill for all customers it holds
    // the first row's customer, so code that refills the list must set it first, as
    // customerChosen() and otherFilter() do.
    m_filter.custId = e.custId;
    m_selectedCustId = e.custId;
    m_currentList = CurrentList::Quotations;
    m_header->setEnabled(true);
    m_desc->setText(e.desc);
    m_desc->setModified(false);
    m_no->setText(e.quoNo);
    m_date->setValue(e.quoDate);
    // These fields are read without moving the table, so they rely on quotationEntry() having left
    // it on this record. They are read before the calls below, which may move it.
    const QString coName = cases::fieldText(t, QStringLiteral("co_name"));
    const int invType = int(cases::fieldInt(t, QStringLiteral("inv_type")));
    const int amtInput = int(cases::fieldInt(t, QStringLiteral("amt_input")));
    const qint64 days = cases::fieldInt(t, QStringLiteral("av_days"));
    const QString payType = cases::fieldText(t, QStringLiteral("pay_type"));
    m_custFields[0]->setText(e.custName);
    // Each index is a position in m_custFields, as filled by buildControls(); index 0 is the name
    // taken from the entry.
    const struct { int index; const char *field; } custShown[] = {
        {1, "cust_no"}, {2, "id_no"}, {3, "address"}, {4, "tel_1"}, {5, "fax"}};
    db::Table *c = s.table(QStringLiteral("customer"));
    // Without a matching customer the remaining labels are blanked, so no details of the previous
    // one stay visible.
    const int crow = c && !e.custId.isEmpty() ? cases::findStoredRecord(*c, QStringLiteral("cust_id"), db::Value(e.custId)) : 0;
    const bool custFound = crow > 0 && c->goTo(crow);
    for (const auto &f : custShown)
        m_custFields[f.index]->setText(custFound ? cases::fieldText(*c, QLatin1String(f.field)) : QString());
    m_staff->setText(staffNamesOf(m_current, QStringLiteral("Q")));
    m_company->clear();
    for (const Company &co : companies(s))
        m_company->addItem(co.name);
    // A stored company that is no longer in the table is added, so the box shows what the
    // quotation holds and not another name.
    if (m_company->findText(coName) < 0)
        m_company->addItem(coName);
    m_company->setCurrentIndex(m_company->findText(coName));
    // Stored kinds 1 to 4 become positions 0 to 3: 3 selects position 2, while 0 or 5 selects
    // nothing.
    m_invoice->setCurrentIndex(invType >= 1 && invType <= 4 ? invType - 1 : -1);
    m_amount->setText(amountText(e.amount));
    m_amount->setModified(false);
    // Zero days appear as an empty box, and an emptied box is stored as 0.
    m_days->setText(days ? QString::number(days) : QString());
    m_days->setModified(false);
    m_payType->setEditText(payType);
    m_contract->setText(amountText(e.amtMeet));
    m_contract->setModified(false);

    const bool edit = !m_readOnly;
    m_desc->setReadOnly(!edit);
    m_date->setEnabledAll(edit);
    m_company->setEnabled(edit);
    m_invoice->setEnabled(edit);
    // Whether the amount may be typed depends on the amount and on amt_input, which storeAmount()
    // sets to 1 along with a typed amount.
    m_amount->setReadOnly(!amountEditable(e.amount, amtInput));
    m_days->setReadOnly(!edit);
    m_payType->setEnabled(edit);
    // Someone with only the dispatch right may still enter the contract amount, which is why
    // storeContract() does not go through store().
    m_contract->setReadOnly(!(frame::UserAvalible(kRightEdit, true) || frame::UserAvalible(kRightDispatch, true)));
    fillLowerLists();
    renewButtons();
}

// Called after the header is filled, to bring the dispatches, the invoices and their totals to
// m_current.
void quotation::fillLowerLists()
{
    fillDispatch();
    fillInvoices();
    showFinishRollup();
    showInvoiceRollup();
}

// The common path for header edits. It refuses without a selection or the edit right, writes the
// values, then reads the entry back so the row shows what was stored.
void quotation::store(const QList<std::pair<QString, db::Value>> &values)
{
    if (m_current.isEmpty() || m_readOnly)
        return;
    if (const base::Status stored = setQuotationValues(session(), m_current, values); !stored.ok()) {
        common::Alert(stored.error());
        return;
    }
    if (QTreeWidgetItem *item = itemOf(m_current))
        if (const auto e = quotationEntry(session(), m_current, m_estTitle); e.ok()) {
            // Keeps the itemChanged signals from setItem() away from approvalTicked().
            m_filling = true;
            setItem(item, e.value());
            m_filling = false;
        }
}

void quotation::storeAmount()
{
    if (!m_amount->isModified() || m_amount->isReadOnly() || m_current.isEmpty())
        return;
    m_amount->setModified(false);
    // Text such as "12,000" is stored as 12000 and then shown again through amountText().
    const qint64 amount = amountOf(m_amount->text());
    // Both fields go in one call, so the amount and its mark as typed are handed over together.
    if (const base::Status stored = setQuotationValues(
            session(), m_current, {{QStringLiteral("amount"), db::Value(amount)}, {QStringLiteral("amt_input"), db::Value(1)}});
        !stored.ok()) {
        common::Alert(stored.error());
        return;
    }
    m_amount->setText(amountText(amount));
    // Needs no m_filling: the signal names column 4, and the handler acts only on column 0.
    if (QTreeWidgetItem *item = itemOf(m_current))
        item->setText(4, amountText(amount));
}

void quotation::storeContract()
{
    if (!m_contract->isModified() || m_contract->isReadOnly() || m_current.isEmpty())
        return;
    m_contract->setModified(false);
    const qint64 amount = amountOf(m_contract->text());
    if (const base::Status stored = setContractAmount(session(), m_current, amount); !stored.ok()) {
        common::Alert(stored.error());
        // When the write is refused, the stored amount is put back so the box does not show a
        // value that was not saved.
        if (const auto e = quotationEntry(session(), m_current, m_estTitle); e.ok())
            m_contract->setText(amountText(e.value().amtMeet));
        return;
    }
    m_contract->setText(amountText(amount));
    if (QTreeWidgetItem *item = itemOf(m_current))
        item->setText(5, amountText(amount));
}

// Stores the term first and then adds an unknown one to the vocabulary. A failure to add it is
// reported, but the quotation keeps its term.
void quotation::storePayType()
{
    if (m_current.isEmpty() || m_readOnly)
        return;
    const QString text = m_payType->currentText().trimmed();
    store({{QStringLiteral("pay_type"), db::Value(text)}});
    // findText() matches the whole text and its letter case, so a term that differs only in case
    // counts as new.
    if (text.isEmpty() || m_payType->findText(text) >= 0)
        return;
    db::Table *words = session().table(QStringLiteral("tb_dic"));
    if (!words || !words->appendValues({{QStringLiteral("key"), db::Value(QStringLiteral("PAY_TYPE"))},
                                        {QStringLiteral("contents"), db::Value(text)}})) {
        common::Alert(QStringLiteral("無法加入付款方式詞彙: ") + (words ? words->lastError() : QString()));
        return;
    }
    m_payType->addItem(text);
    // addItem() can make the new entry current when the box was empty, so the text is set again to
    // be certain.
    m_payType->setEditText(text);
}

void quotation::customerChosen()
{
    // Set before fillList(), because showCurrent() may have left another quotation's customer in
    // the filter.
    m_filter.custId = m_customer->currentData().toString();
    const QString chosen = m_filter.custId;
    common::showStatus(chosen);
    fillList();
    // With no row to show, the filter stays on the customer chosen, and copyOther() will give its
    // copy to that customer.
    if (m_list->topLevelItemCount() == 0)
        m_filter.custId = chosen;
}

void quotation::sortBy(int column)
{
    // The remembered column is -1 after each refill, so the first click sorts ascending and a
    // second on the same column reverses it.
    m_sortDescending = column == m_sortColumn ? !m_sortDescending : false;
    m_sortColumn = column;
    m_list->sortItems(column, m_sortDescending ? Qt::DescendingOrder : Qt::AscendingOrder);
}

// Shows a newly made quotation as the first row, whatever the filter or the sort order, without
// refilling the list.
void quotation::putOnTop(const QString &quoId)
{
    const auto e = quotationEntry(session(), quoId, m_estTitle);
    if (!e.ok()) {
        common::Alert(e.error());
        return;
    }
    // Raised while the row is built and inserted, and lowered before it is made current.
    m_filling = true;
    auto *item = new QTreeWidgetItem;
    setItem(item, e.value());
    m_list->insertTopLevelItem(0, item);
    m_filling = false;
    m_list->clearSelection();
    m_list->setCurrentItem(item);
    m_current = quoId;
    showCurrent();
}

void quotation::addNew()
{
    if (m_readOnly)
        return;
    // Taken from the box and not from m_filter.custId, which follows the quotation shown. With all
    // customers chosen the new quotation therefore gets an empty cust_id.
    const QString custId = m_customer->currentData().toString();
    std::optional<Company> company;
    const QList<Company> all = companies(session());
    // A number format containing 'C' requires a company to be chosen first, and a cancelled choice
    // creates nothing. Otherwise the first company is used, or an empty one when there are none.
    if (common::GetQuoNoFmt(session()).contains(QLatin1Char('C'))) {
        const std::optional<QString> chosen = open(QStringLiteral("sel_co"), {{QStringLiteral("caption"), QStringLiteral("選取報價公司")}});
        if (!chosen || chosen->trimmed().isEmpty())
            return;
        company = companyNamed(session(), *chosen);
        // A name the table does not know is still used, with the other field left empty.
        if (!company)
            company = Company{chosen->trimmed(), QString()};
    } else {
        company = all.isEmpty() ? Company{} : all.first();
    }
    const auto made = addQuotation(session(), custId, *company, today());
    if (!made.ok()) {
        common::Alert(made.error());
        return;
    }
    putOnTop(made.value());
}

void quotation::copySelected()
{
    if (m_readOnly || m_current.isEmpty())
        return;
    // No customer is passed here, in contrast to copyOther(), which names the one to receive the
    // copy.
    const auto made = copyQuotation(session(), m_current, std::nullopt, today(), bomDir);
    if (!made.ok()) {
        common::Alert(made.error());
        return;
    }
    putOnTop(made.value());
}

void quotation::copyOther()
{
    if (m_readOnly)
        return;
    // The picker returns a quo_id; cancelled or closed it gives empty text, which ends the
    // command.
    const std::optional<QString> chosen = open(QStringLiteral("input_quo_no"), {});
    if (!chosen || chosen->trimmed().isEmpty())
        return;
    // The customer of the quotation shown comes first; the box counts only when the filter holds
    // none.
    const QString custId = !m_filter.custId.isEmpty() ? m_filter.custId : m_customer->currentData().toString();
    const auto made = copyQuotation(session(), chosen->trimmed(), custId, today(), bomDir);
    if (!made.ok()) {
        common::Alert(made.error());
        return;
    }
    putOnTop(made.value());
}

void quotation::otherFilter()
{
    // The dialog is preset with the current conditions, so the user refines them instead of
    // starting again.
    const std::optional<QString> result = open(
        QStringLiteral("quotation_filter"),
        {{QStringLiteral("b_date"), ymd(m_filter.bDate)}, {QStringLiteral("e_date"), ymd(m_filter.eDate)},
         {QStringLiteral("sales"), m_filter.sales}, {QStringLiteral("quo_no"), m_filter.quoNo},
         {QStringLiteral("quo_desc"), m_filter.quoDesc}});
    if (!result || result->isEmpty())
        return;
    if (!readFilterResult(*result, m_filter))
        return;
    // The conditions apply to all customers. The box is reset without emitting activated, and the
    // filter is cleared separately because showCurrent() had put a customer into it.
    m_customer->setCurrentIndex(0);
    m_filter.custId.clear();
    fillList();
}

void quotation::chooseStaff()
{
    if (m_current.isEmpty() || m_readOnly)
        return;
    const auto e = quotationEntry(session(), m_current, m_estTitle);
    (void)open(QStringLiteral("sel_emps"), {{QStringLiteral("caption"), QStringLiteral("選取 報價人員:")},
                                            {QStringLiteral("owner_id"), m_current},
                                            {QStringLiteral("type"), QStringLiteral("Q")},
                                            {QStringLiteral("date"), e.ok() ? e.value().quoDate : QDate()}});
    // The names are read again after the dialog closes, since its result is not used.
    m_staff->setText(staffNamesOf(m_current, QStringLiteral("Q")));
}

void quotation::openPrjSet()
{
    if (m_readOnly)
        return;
    // Works without a selection too: a failed result stands in for the entry, and the dialog
    // receives an invalid date.
    const auto e = m_current.isEmpty() ? base::Result<QuotationEntry>(base::fail(QString()))
                                       : quotationEntry(session(), m_current, m_estTitle);
    (void)open(QStringLiteral("quotation_prj_set"),
               {{QStringLiteral("quo_id"), m_current}, {QStringLiteral("quo_date"), e.ok() ? e.value().quoDate : QDate()},
                {QStringLiteral("bom_dir"), bomDir}});
}

void quotation::openFieldSettings()
{
    if (m_readOnly)
        return;
    // Runs before the settings dialog opens, and only if the file exists; its result does not hold
    // the dialog back.
    if (QFile::exists(seSysPath))
        (void)common::ChkFields(seSysPath, QStringLiteral("ApplyType,N,1,0"));
    (void)open(QStringLiteral("quotation_set"), {});
}

// Acts on the row that was ticked, which need not be the current one, and asks for the approval
// right instead of the edit right.
void quotation::approvalTicked(QTreeWidgetItem *item)
{
    const bool was = item->data(0, kApprovedRole).toBool();
    const bool now = item->checkState(0) == Qt::Checked;
    // Other changes in column 0 arrive here as well. They leave the box equal to the stored state
    // and end here.
    if (was == now)
        return;
    const QString id = item->data(0, kKeyRole).toString();
    auto restore = [&] {
        // Putting the tick back emits itemChanged again, which must not count as another tick.
        m_filling = true;
        item->setCheckState(0, was ? Qt::Checked : Qt::Unchecked);
        m_filling = false;
    };
    if (!frame::UserAvalible(kRightApproval, true)) {
        restore();
        common::Alert(QStringLiteral("您沒有簽核 或 取消簽核的權限!"));
        return;
    }
    if (const base::Status stored = setQuotationValues(session(), id, {{QStringLiteral("approved"), db::Value(now ? 1 : 0)}});
        !stored.ok()) {
        restore();
        common::Alert(stored.error());
        return;
    }
    // Updated only after the write succeeded. This emits itemChanged once more, but both states
    // are now equal, so the repeated call returns at once.
    item->setData(0, kApprovedRole, now);
}

// The list pressed last decides what is deleted: invoices are refused, a dispatch goes to
// deleteDispatch(), and otherwise the quotation itself goes, unless it has been dispatched.
void quotation::DeleteData()
{
    if (m_readOnly) {
        common::Alert(QStringLiteral("唯讀狀態，不能執行刪除."));
        return;
    }
    if (m_current.isEmpty()) {
        common::Alert(QStringLiteral("請先選取要刪除的報價單"));
        return;
    }
    if (m_currentList == CurrentList::Invoices) {
        common::Alert(QStringLiteral("此處不可編輯發票，請用開發票收款功能來編輯"));
        return;
    }
    if (m_currentList == CurrentList::Dispatch) {
        deleteDispatch();
        return;
    }
    // Read again at this moment, so the check for a dispatch uses the table and not the row
    // displayed.
    const auto e = quotationEntry(session(), m_current, m_estTitle);
    if (!e.ok()) {
        common::Alert(e.error());
        return;
    }
    if (e.value().distributed) {
        common::Alert(QStringLiteral("已轉派工 , 不能刪除此報價!"));
        return;
    }
    if (!common::Confirm(QStringLiteral("確定要刪除此報價單資料嗎 ?")))
        return;
    const auto deleted = deleteQuotation(session(), m_current, bomDir);
    if (!deleted.ok()) {
        common::Alert(deleted.error());
        return;
    }
    // The deletion has succeeded at this point; the texts returned are shown as messages only.
    if (!deleted.value().isEmpty())
        common::Alert(deleted.value().join(QLatin1Char('\n')));
    QTreeWidgetItem *item = itemOf(m_current);
    // Deleting the row can move the current row by itself. The signal is held back, and the row
    // that has become current is read below.
    m_filling = true;
    delete item;
    m_filling = false;
    QTreeWidgetItem *now = m_list->currentItem();
    m_current = now ? now->data(0, kKeyRole).toString() : QString();
    showCurrent();
}

void quotation::Report()
{
    // The second screen opens only from within the callback, which leaves printWithCompanyTable()
    // in charge of when, and the flag tells it whether a quotation is selected.
    printWithCompanyTable(session(), m_dataFolder, !m_current.isEmpty(),
                          [this] { (void)open(QStringLiteral("quotation_print"), {}); });
}

bool quotation::eventFilter(QObject *watched, QEvent *event)
{
    // Returning true ends the handling of the release; the label needs nothing further from it.
    if (watched == m_invoiceRateLabel && event->type() == QEvent::MouseButtonRelease) {
        update_invoice_date();
        return true;
    }
    if (watched == m_staffLabel && event->type() == QEvent::MouseButtonRelease) {
        chooseStaff();
        return true;
    }
    // The companies are read afresh each time the box gains the focus, while the name shown is
    // kept, even if the table lacks it. The event then goes on, so the box still takes the focus.
    if (watched == m_company && event->type() == QEvent::FocusIn && !m_current.isEmpty()) {
        const QString shown = m_company->currentText();
        m_company->clear();
        for (const Company &co : companies(session()))
            m_company->addItem(co.name);
        if (m_company->findText(shown) < 0)
            m_company->addItem(shown);
        m_company->setCurrentIndex(m_company->findText(shown));
    }
    return ui::Mirelform::eventFilter(watched, event);
}

std::optional<QString> quotation::open(const QString &name, const QVariantMap &args)
{
    // Without an opener the result is nullopt, which callers that need an answer treat like a
    // cancelled dialog.
    return screenOpener ? screenOpener(name, args) : std::nullopt;
}

} // namespace sales
