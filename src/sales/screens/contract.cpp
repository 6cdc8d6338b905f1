/*
 * Shows one customer's or all customers' contracts in a list and edits the selected one in place,
 * together with its billing items and documents. Control runs downwards: the filter boxes rebuild
 * the customer combo, the combo refills the contract list, and the list sets m_current, from which
 * showCurrent reloads the header, the billing items and the document panel. There is no save step,
 * since a changed field is written to the stored record when its control is left or chosen.
 * m_current holds the id these writes go to and is empty when nothing is selected, while m_filling
 * mutes the list's selection signal during changes made by code. The tables are opened by open,
 * which must run before the lists can show anything.
 */
#include "sales/screens/contract.h"

#include "cases/records.h"
#include "cases/screens/prjmgr.h"
#include "common/cycles.h"
#include "common/doclist.h"
#include "common/lookups.h"
#include "common/messages.h"
#include "common/screens/documentpanel.h"
#include "db/session.h"
#include "db/storedtext.h"
#include "db/table.h"
#include "frame/globals.h"
#include "sales/quotations.h"
#include "sales/screens/companytable.h"
#include "sales/screens/keyeditems.h"
#include "ui/mireldatex.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QShowEvent>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace sales {

namespace {

// Column 0 of a row carries its record key under this role: the contract id in m_list, the billing
// item's id in m_pay. Rows are traced back to records through it, not through their text.
constexpr int kKeyRole = Qt::UserRole;
constexpr int kDateRole = Qt::UserRole + 1;

// Zero is answered here without asking amountText, so an amount of nothing still shows as a
// figure. moneyOf turns the text back into a number.
QString money(qint64 v)
{
    return v == 0 ? QStringLiteral("0") : amountText(v);
}

// Drops the thousands commas before converting, so "12,500" gives 12500. Empty text, a lone minus
// sign or anything else that is no number gives 0, because toLongLong answers 0 on failure.
qint64 moneyOf(const QString &text)
{
    QString digits = text;
    digits.remove(QLatin1Char(','));
    return digits.trimmed().toLongLong();
}

// The object name matters as much as the caption: button() looks the widget up by it when signals
// are connected and when buttons are enabled.
QPushButton *makeButton(QWidget *parent, const char *name, const QString &caption)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    return b;
}

// Accepts an optional minus sign and up to 11 digits or commas. Commas use up places, so
// "999,999,999" fills the box, while 11 plain digits already exceed 32 bits, which is why amounts
// are qint64. Empty text is valid too, so clearing the box still ends the edit and stores 0.
QLineEdit *amountBox(QWidget *parent, const char *name)
{
    auto *box = new QLineEdit(parent);
    box->setObjectName(QLatin1String(name));
    box->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("-?[0-9,]{0,11}")), box));
    return box;
}

} // namespace

// Builds the controls but opens no table; that waits for the first show. buildControls has to
// precede showEmptyHeader, which uses the widgets it creates.
contract::contract(const QString &dataFolder, QWidget *parent)
    : ui::Mirelform(QStringLiteral("CONTRACT"), parent), m_dataFolder(dataFolder)
{
    setObjectName(QStringLiteral("contract"));
    setWindowTitle(QStringLiteral("合約書"));
    toolbarcontrolstring = QStringLiteral("DP");
    setAutoCenter(false);
    setMinimumSize(900, 524);
    setWritesThrough(true);
    // The clock and the dialog opener are replaceable members, so a caller can substitute either
    // without changing the methods that use them.
    today = [] { return QDate::currentDate(); };
    screenOpener = [this](const QString &name, const QVariantMap &args) {
        return cases::openHubScreen(name, args, this, true);
    };
    buildControls();
    showEmptyHeader();
}

// The id is trimmed, so a key padded with blanks leads to the same folder: "A01  " ends in
// "Contracts/A01/". The trailing slash is part of the result.
QString contract::contractFolder(const QString &dataFolder, const QString &contractId)
{
    return db::withTrailingSeparator(dataFolder) + QStringLiteral("Contracts/") + contractId.trimmed() + QLatin1Char('/');
}

// Creates the controls from top to bottom and connects them last, when all the widgets the
// handlers use exist. Object names given here are used elsewhere, as keys for button() and as
// field names in showCurrent, so they cannot be changed on their own.
void contract::buildControls()
{
    auto *layout = new QVBoxLayout(body());
    layout->setContentsMargins(4, 4, 4, 4);
    QFont listFont = font();
    // A font size of zero or less in the settings counts as not set and leaves the form's own size
    // in place. Both lists use this font.
    listFont.setPointSizeF(frame::properties().OleFontSize > 0 ? frame::properties().OleFontSize : listFont.pointSizeF());

    auto *filter = new QGroupBox(QStringLiteral("過濾條件"), body());
    auto *bar = new QHBoxLayout(filter);
    auto *noLabel = new QLabel(QStringLiteral("客戶編號(&M)"), filter);
    m_noFilter = new QLineEdit(filter);
    m_noFilter->setObjectName(QStringLiteral("f_cust_no"));
    noLabel->setBuddy(m_noFilter);
    m_nameFilter = new QLineEdit(filter);
    m_nameFilter->setObjectName(QStringLiteral("f_customer"));
    m_customer = new QComboBox(filter);
    m_customer->setObjectName(QStringLiteral("cust_id"));
    m_customer->setMinimumWidth(260);
    bar->addWidget(noLabel);
    bar->addWidget(m_noFilter);
    bar->addWidget(new QLabel(QStringLiteral("客戶名稱"), filter));
    bar->addWidget(m_nameFilter);
    bar->addWidget(new QLabel(QStringLiteral("客戶:"), filter));
    bar->addWidget(m_customer, 1);
    bar->addWidget(makeButton(filter, "Command_add", QStringLiteral("新增合約(&A)")));
    bar->addWidget(makeButton(filter, "Command_renew", QStringLiteral("續約(&T)")));
    layout->addWidget(filter);
    // The boxes report focus changes to eventFilter, which refilters when a box is left with
    // different text, not at each keystroke.
    for (QLineEdit *box : {m_noFilter, m_nameFilter})
        box->installEventFilter(this);

    auto *middle = new QHBoxLayout;
    m_list = new QTreeWidget(body());
    m_list->setObjectName(QStringLiteral("lv"));
    m_list->setFont(listFont);
    m_list->setRootIsDecorated(false);
    m_list->setHeaderLabels({QStringLiteral("合約起始日期"), QStringLiteral("合約終止日期"), QStringLiteral("合約金額"),
                             QStringLiteral("客戶名稱")});
    m_list->header()->setSectionsClickable(true);
    const int widths[] = {100, 100, 100, 180};
    for (int i = 0; i < 4; ++i)
        m_list->setColumnWidth(i, widths[i]);
    m_list->setMinimumWidth(500);
    middle->addWidget(m_list, 0);

    m_header = new QWidget(body());
    auto *grid = new QGridLayout(m_header);
    grid->setContentsMargins(0, 0, 0, 0);
    auto label = [&](const QString &caption, int row, int col) {
        auto *l = new QLabel(caption, m_header);
        grid->addWidget(l, row, col);
        return l;
    };
    // Creates a read-only box for customer data. Its object name is also the name of the customer
    // field that showCurrent reads into it, and joining m_custFields gets it cleared and refilled
    // with the others.
    auto field = [&](const char *name, int row, int col, int span = 1) {
        auto *l = new QLabel(m_header);
        l->setObjectName(QLatin1String(name));
        l->setFrameShape(QFrame::StyledPanel);
        l->setMinimumWidth(80);
        grid->addWidget(l, row, col, 1, span);
        m_custFields << l;
        return l;
    };
    auto date = [&](const char *name, int row, int col) {
        auto *d = new ui::Mireldatex(m_header);
        d->setObjectName(QLatin1String(name));
        grid->addWidget(d, row, col);
        return d;
    };
    QLabel *startLabel = label(QStringLiteral("合約起始日期(&N)"), 0, 0);
    m_dateB = date("date_b", 0, 1);
    startLabel->setBuddy(m_dateB->dateBox());
    label(QStringLiteral("合約終止日期"), 0, 2);
    m_dateE = date("date_e", 0, 3);
    label(QStringLiteral("合約金額"), 1, 0);
    m_amount = amountBox(m_header, "amount");
    grid->addWidget(m_amount, 1, 1);
    label(QStringLiteral("請款方式"), 1, 2);
    m_payType = new QComboBox(m_header);
    m_payType->setObjectName(QStringLiteral("pay_type"));
    m_payType->addItems(payTypeTexts());
    grid->addWidget(m_payType, 1, 3);
    label(QStringLiteral("合約分類"), 2, 0);
    auto *kinds = new QHBoxLayout;
    m_kind = new QButtonGroup(m_header);
    const char16_t *kindNames[] = {u"固定", u"工程"};
    // Button ids start at 1 because the id itself is stored as the contract's kind: 1 for the
    // first button, 2 for the second.
    for (int i = 0; i < 2; ++i) {
        auto *r = new QRadioButton(QString::fromUtf16(kindNames[i]), m_header);
        r->setObjectName(QStringLiteral("kind%1").arg(i + 1));
        m_kind->addButton(r, i + 1);
        kinds->addWidget(r);
    }
    grid->addLayout(kinds, 2, 1);
    label(QStringLiteral("合約到期提示"), 2, 2);
    auto *alarm = new QHBoxLayout;
    m_alarm = new QLineEdit(m_header);
    m_alarm->setObjectName(QStringLiteral("alarm_days"));
    // Up to three digits, so 0 to 999 days. An empty box is accepted and stored as 0.
    m_alarm->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,3}")), m_alarm));
    alarm->addWidget(m_alarm);
    alarm->addWidget(new QLabel(QStringLiteral("天前"), m_header));
    grid->addLayout(alarm, 2, 3);
    label(QStringLiteral("送達日期"), 3, 0);
    m_dateSend = date("date_send", 3, 1);
    label(QStringLiteral("收回日期"), 3, 2);
    m_dateBack = date("date_back", 3, 3);
    label(QStringLiteral("備    註"), 4, 0);
    m_remark = new QPlainTextEdit(m_header);
    m_remark->setObjectName(QStringLiteral("remark"));
    m_remark->setMaximumHeight(60);
    m_remark->installEventFilter(this);
    grid->addWidget(m_remark, 4, 1, 1, 3);

    // The column given is the caption's; the value box starts one column further right. "place"
    // with column 0 and span 3 thus fills columns 1 to 3, and "sales" with span 2 stops at column
    // 2, leaving column 3 of row 12 to the cancel box.
    const struct { const char16_t *caption; const char *name; int row, col, span; } shown[] = {
        {u"客戶編號", "cust_no", 5, 0, 1},   {u"客戶名稱", "customer", 5, 2, 1}, {u"用電場所", "place", 6, 0, 3},
        {u"用電地址", "u_address", 7, 0, 3}, {u"通訊地址", "c_address", 8, 0, 3}, {u"電話", "tel_1", 9, 0, 1},
        {u"傳真", "fax", 9, 2, 1},           {u"統一編號", "id_no", 10, 0, 1},  {u"承 辦 人", "person2", 10, 2, 1},
        {u"契約容量", "c_kw", 11, 0, 1},     {u"巡檢週期", "chk_cycle", 11, 2, 1}, {u"業務", "sales", 12, 0, 2},
    };
    for (const auto &f : shown) {
        label(QString::fromUtf16(f.caption), f.row, f.col);
        field(f.name, f.row, f.col + 1, f.span);
    }
    m_cancel = new QCheckBox(QStringLiteral("解約"), m_header);
    m_cancel->setObjectName(QStringLiteral("cancel"));
    // Stays disabled because it mirrors a field of the customer record, which this screen shows
    // but does not edit.
    m_cancel->setEnabled(false);
    grid->addWidget(m_cancel, 12, 3);
    middle->addWidget(m_header, 1);
    layout->addLayout(middle, 1);

    auto *lower = new QHBoxLayout;
    auto *payBox = new QGroupBox(QStringLiteral("請款項目"), body());
    auto *payLayout = new QVBoxLayout(payBox);
    auto *payButtons = new QHBoxLayout;
    payButtons->addWidget(makeButton(payBox, "Command_pay_set", QStringLiteral("設定請款項目(&G)")));
    payButtons->addWidget(makeButton(payBox, "Command_pay_add", QStringLiteral("新增請款項目(&U)")));
    payButtons->addWidget(makeButton(payBox, "Command_pay_edit", QStringLiteral("編輯(&V)")));
    QPushButton *remove = makeButton(payBox, "Command_pay_del", QString());
    remove->setIcon(style()->standardIcon(QStyle::SP_TrashIcon));
    remove->setToolTip(QStringLiteral("刪除請款項目"));
    payButtons->addWidget(remove);
    payLayout->addLayout(payButtons);
    m_pay = new QTreeWidget(payBox);
    m_pay->setObjectName(QStringLiteral("lv_pay"));
    m_pay->setFont(listFont);
    m_pay->setRootIsDecorated(false);
    m_pay->setHeaderLabels({QStringLiteral("請款日期"), QStringLiteral("請款金額"), QStringLiteral("發票號碼")});
    m_pay->header()->setSectionsClickable(true);
    payLayout->addWidget(m_pay, 1);
    lower->addWidget(payBox, 0);
    m_docs = new common::DocumentPanel(QStringLiteral("新增合約文件"), QStringLiteral("選取文件範本"),
                                       QStringLiteral("選取文件"), body());
    m_docs->setObjectName(QStringLiteral("documents"));
    lower->addWidget(m_docs, 1);
    layout->addLayout(lower, 1);

    // activated fires for a choice by the user, not for changes made by code. rebuildCustomers can
    // therefore clear and refill the combo without setting off a list refill for each step, and
    // calls fillList itself at the end.
    connect(m_customer, &QComboBox::activated, this, [this] { fillList(); });
    // Code that sets m_filling takes over the work of this handler and must set m_current and call
    // showCurrent on its own.
    connect(m_list, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *now) {
        if (m_filling)
            return;
        m_current = now ? now->data(0, kKeyRole).toString() : QString();
        showCurrent();
    });
    // The clicked column is ignored: any heading sorts by the text of the start date column, in
    // descending order.
    connect(m_list->header(), &QHeaderView::sectionClicked, this, [this] {
        m_list->sortItems(0, Qt::DescendingOrder);
    });
    connect(m_pay->header(), &QHeaderView::sectionClicked, this, [this] {
        // Remembered because fillPayList recreates the rows after every change and has to apply
        // the order again.
        m_paySorted = true;
        m_pay->sortItems(0, Qt::DescendingOrder);
    });
    connect(m_pay, &QTreeWidget::currentItemChanged, this, [this] { renewButtons(); });
    connect(button(QStringLiteral("Command_add")), &QPushButton::clicked, this, &contract::addContract);
    connect(button(QStringLiteral("Command_renew")), &QPushButton::clicked, this, &contract::renew);
    connect(button(QStringLiteral("Command_pay_set")), &QPushButton::clicked, this, &contract::setSchedule);
    connect(button(QStringLiteral("Command_pay_add")), &QPushButton::clicked, this, &contract::addPayItem);
    connect(button(QStringLiteral("Command_pay_edit")), &QPushButton::clicked, this, &contract::editPayItem);
    connect(remove, &QPushButton::clicked, this, &contract::removePayItem);
    // The start date does not go through the plain store, since setting it also yields a new end
    // date.
    m_dateB->onUservalid = [this] { storeStart(); };
    m_dateE->onUservalid = [this] {
        store(QStringLiteral("date_e"), db::Value(m_dateE->value()));
        // The contract list repeats the end date, so its row is redrawn after the write. The
        // amount below needs the same; the sent and returned dates are not in the list.
        lv_upd(m_current);
    };
    m_dateSend->onUservalid = [this] { store(QStringLiteral("date_send"), db::Value(m_dateSend->value())); };
    m_dateBack->onUservalid = [this] { store(QStringLiteral("date_back"), db::Value(m_dateBack->value())); };
    // The text is replaced by the formatted form of the number that was stored, so the box shows
    // what moneyOf made of the entry.
    connect(m_amount, &QLineEdit::editingFinished, this, [this] {
        const qint64 v = moneyOf(m_amount->text());
        store(QStringLiteral("amount"), db::Value(v));
        m_amount->setText(money(v));
        lv_upd(m_current);
    });
    // Stored payment types count from 1 and combo entries from 0, so the third entry, index 2, is
    // stored as 3. showCurrent subtracts the 1 again.
    connect(m_payType, &QComboBox::activated, this,
            [this](int index) { store(QStringLiteral("pay_type"), db::Value(index + 1)); });
    // idClicked comes from a click, not from setChecked, so showing a contract does not write its
    // kind back.
    connect(m_kind, &QButtonGroup::idClicked, this, [this](int id) { store(QStringLiteral("kind"), db::Value(id)); });
    connect(m_alarm, &QLineEdit::editingFinished, this,
            [this] { store(QStringLiteral("alarm_days"), db::Value(m_alarm->text().toInt())); });
}

// Searches the body by object name and gives null for an unknown one. Callers use the result
// unchecked, so the name has to match one passed to makeButton.
QPushButton *contract::button(const QString &name) const
{
    return body()->findChild<QPushButton *>(name);
}

// Loads the data on the first show only. The opener may set the cust_id property beforehand to
// preselect a customer; without it the screen starts with all customers. An earlier direct call of
// open makes this step drop out.
void contract::showEvent(QShowEvent *event)
{
    if (!m_opened)
        open(property("cust_id").toString());
    ui::Mirelform::showEvent(event);
}

// Notes the filter text on entry and hands over to filterLeft on exit. Events are watched, not
// consumed: each one still goes on to the base class.
bool contract::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_noFilter || watched == m_nameFilter) {
        auto *box = static_cast<QLineEdit *>(watched);
        if (event->type() == QEvent::FocusIn)
            (box == m_noFilter ? m_noOnEntry : m_nameOnEntry) = box->text().trimmed();
        else if (event->type() == QEvent::FocusOut)
            filterLeft(box);
    }
    // QPlainTextEdit has no editingFinished signal, so losing focus is the moment to save the
    // remark. It is written under m_current, which must still name the contract the text belongs
    // to.
    if (watched == m_remark && event->type() == QEvent::FocusOut && !m_current.isEmpty())
        store(QStringLiteral("remark"), db::Value(m_remark->toPlainText()));
    return ui::Mirelform::eventFilter(watched, event);
}

// Rebuilds only when the trimmed text differs from that on entry, so tabbing through or adding a
// blank keeps the chosen customer and contract. The noted text is updated before the rebuild, so
// leaving the box again with the same text does nothing.
void contract::filterLeft(QLineEdit *box)
{
    const QString entry = box == m_noFilter ? m_noOnEntry : m_nameOnEntry;
    if (box->text().trimmed() != entry) {
        (box == m_noFilter ? m_noOnEntry : m_nameOnEntry) = box->text().trimmed();
        rebuildCustomers();
    }
}

// m_opened is set first so that a later show does not load a second time. If the tables cannot be
// opened the message is shown and the work goes on; the combo then has at least its first entry.
void contract::open(const QString &custId)
{
    m_opened = true;
    db::DataSession &s = session();
    s.settings().deletedHidden = true;
    if (const base::Status opened = openContractTables(s, m_dataFolder); !opened.ok())
        common::Alert(opened.error());
    rebuildCustomers();
    if (!custId.isEmpty()) {
        // findData answers -1 for an id that is not in the combo, and qMax turns that into entry
        // 0, all customers. The list is refilled explicitly because setCurrentIndex does not fire
        // activated.
        m_customer->setCurrentIndex(qMax(0, m_customer->findData(custId)));
        fillList();
    }
}

// The first combo entry carries an empty id, which stands for all customers; addContract reads it
// as no particular customer chosen.
QString contract::customerId() const
{
    return m_customer->currentData().toString();
}

// A customer must match both filters: the number from its beginning, the name anywhere. An empty
// filter matches everybody. The previous choice is lost, as the combo goes back to its first entry
// before the contracts are listed again.
void contract::rebuildCustomers()
{
    m_customer->clear();
    m_customer->addItem(QStringLiteral("(全部)"), QString());
    const QString no = m_noFilter->text().trimmed();
    const QString name = m_nameFilter->text().trimmed();
    if (db::Table *c = session().table(QStringLiteral("customer")); c && c->goTop()) {
        QList<std::pair<QString, QString>> rows;
        for (; !c->eof(); c->skip()) {
            const QString number = cases::fieldText(*c, QStringLiteral("cust_no"));
            const QString customer = cases::fieldText(*c, QStringLiteral("customer"));
            if (number.startsWith(no) && customer.contains(name))
                rows.append({number + QLatin1Char(' ') + customer, cases::fieldText(*c, QStringLiteral("cust_id"))});
        }
        // Orders by the visible text, number first, compared as text: "10" comes before "9".
        // Customers with identical text keep their table order.
        std::stable_sort(rows.begin(), rows.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
        for (const auto &[text, id] : rows)
            m_customer->addItem(text, id);
    }
    m_customer->setCurrentIndex(0);
    fillList();
}

// Lists the contracts for the chosen customer and both filter texts, then selects the first. The
// filters are passed along because with all customers chosen they are what narrows the list.
void contract::fillList()
{
    m_filling = true;
    m_list->clear();
    const auto rows = listContracts(session(), customerId(), m_noFilter->text().trimmed(), m_nameFilter->text().trimmed());
    // A query that fails because the contract table is not open stays silent here, since open has
    // already had its chance to report that.
    if (!rows.ok() && session().table(QStringLiteral("contract")))
        common::Alert(rows.error());
    if (rows.ok())
        for (const ContractRow &r : rows.value()) {
            auto *item = new QTreeWidgetItem(m_list);
            // The key has to be set before lv_upd, which finds the row by it and fills in the
            // columns.
            item->setData(0, kKeyRole, r.contractId);
            m_filling = false;
            lv_upd(r.contractId);
            m_filling = true;
        }
    m_filling = false;
    QTreeWidgetItem *first = m_list->topLevelItem(0);
    m_current = first ? first->data(0, kKeyRole).toString() : QString();
    if (first)
        m_list->setCurrentItem(first);
    // Needed for an empty list too: no selection signal comes then, and this call clears the
    // header and disables the buttons.
    showCurrent();
}

QTreeWidgetItem *contract::itemOf(const QString &contractId) const
{
    return itemWithKey(m_list, contractId);
}

// Redraws one list row from the stored record, not from the header controls, so it must follow the
// write. It does nothing when the row is not listed or the record cannot be read.
void contract::lv_upd(const QString &contractId)
{
    QTreeWidgetItem *item = itemOf(contractId);
    const auto row = contractRow(session(), contractId);
    if (!item || !row.ok())
        return;
    QString name;
    if (db::Table *c = session().table(QStringLiteral("customer"))) {
        // The lookup moves the customer table to another record; the guard puts the position back
        // for whoever else is using the table.
        db::RecordGuard keep(c);
        const int recno = cases::findStoredRecord(*c, QStringLiteral("cust_id"), db::Value(row->custId));
        if (recno > 0 && c->goTo(recno))
            name = cases::fieldText(*c, QStringLiteral("customer"));
    }
    item->setText(0, ymd(row->dateB));
    item->setData(0, kDateRole, row->dateB);
    item->setText(1, ymd(row->dateE));
    item->setText(2, money(row->amount));
    item->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
    item->setText(3, name);
}

// Makes a contract current from code. The list signal is muted, so m_current is set here and
// showCurrent runs once. An id that is not listed clears the selection and empties the header.
void contract::selectContract(const QString &contractId)
{
    QTreeWidgetItem *item = itemOf(contractId);
    m_current = item ? contractId : QString();
    m_filling = true;
    m_list->setCurrentItem(item);
    m_filling = false;
    showCurrent();
}

// Puts the header, billing items and documents into their state for no contract. It leaves
// m_current and the buttons alone; showCurrent takes care of those.
void contract::showEmptyHeader()
{
    for (ui::Mireldatex *d : {m_dateB, m_dateE, m_dateSend, m_dateBack}) {
        d->setValue(QDate());
        d->setEnabledAll(false);
    }
    m_amount->clear();
    m_payType->setCurrentIndex(-1);
    // An exclusive group refuses to uncheck its checked button, so exclusivity is lifted while
    // both are cleared.
    m_kind->setExclusive(false);
    for (QAbstractButton *b : m_kind->buttons())
        b->setChecked(false);
    m_kind->setExclusive(true);
    m_alarm->clear();
    m_remark->clear();
    for (QLabel *l : std::as_const(m_custFields))
        l->clear();
    m_cancel->setChecked(false);
    m_header->setEnabled(false);
    m_pay->clear();
    m_docs->setDocuments(nullptr, QString());
}

// Editing or deleting a billing item needs a contract and a selected item; the other contract
// commands need just the contract. The add button is left out because a new contract can be
// started from the customer combo alone.
void contract::renewButtons()
{
    const bool selected = !m_current.isEmpty();
    const bool item = selected && m_pay->currentItem();
    button(QStringLiteral("Command_renew"))->setEnabled(selected);
    button(QStringLiteral("Command_pay_set"))->setEnabled(selected);
    button(QStringLiteral("Command_pay_add"))->setEnabled(selected);
    button(QStringLiteral("Command_pay_edit"))->setEnabled(item);
    button(QStringLiteral("Command_pay_del"))->setEnabled(item);
    m_docs->setEnabled(selected);
}

// Reloads everything below the list from the tables for m_current. If the record cannot be read,
// m_current is emptied as well, so later edits cannot be written under that id.
void contract::showCurrent()
{
    // No selection is turned into a failed result with no message, so both cases share the path
    // below and an alert appears only when an id was given.
    const auto row = m_current.isEmpty() ? base::Result<ContractRow>(base::fail(QString()))
                                         : contractRow(session(), m_current);
    if (!row.ok()) {
        if (!m_current.isEmpty())
            common::Alert(row.error());
        m_current.clear();
        showEmptyHeader();
        renewButtons();
        return;
    }
    ContractRow r = row.value();
    // A contract without a kind is given kind 1, in the record as well as on screen, so merely
    // displaying it writes to the table.
    if (r.kind < 1) {
        r.kind = 1;
        store(QStringLiteral("kind"), db::Value(1));
    }
    m_header->setEnabled(true);
    for (ui::Mireldatex *d : {m_dateB, m_dateE, m_dateSend, m_dateBack})
        d->setEnabledAll(true);
    m_dateB->setValue(r.dateB);
    m_dateE->setValue(r.dateE);
    m_dateSend->setValue(r.dateSend);
    m_dateBack->setValue(r.dateBack);
    m_amount->setText(money(r.amount));
    // Types 1 to 7 map to entries 0 to 6; any other value, such as 0 or 8, shows no choice.
    m_payType->setCurrentIndex(r.payType >= 1 && r.payType <= 7 ? r.payType - 1 : -1);
    if (QAbstractButton *b = m_kind->button(r.kind))
        b->setChecked(true);
    m_alarm->setText(QString::number(r.alarmDays));
    m_remark->setPlainText(r.remark);

    // Cleared first so that a contract whose customer is not found does not keep the previous
    // customer's details.
    for (QLabel *l : std::as_const(m_custFields))
        l->clear();
    m_cancel->setChecked(false);
    if (db::Table *c = session().table(QStringLiteral("customer"))) {
        db::RecordGuard keep(c);
        const int recno = cases::findStoredRecord(*c, QStringLiteral("cust_id"), db::Value(r.custId));
        if (recno > 0 && c->goTo(recno)) {
            // Boxes are filled by the field their object name stands for. Capacity gets a unit and
            // the inspection cycle its name, while "sales" is skipped because its text comes from
            // get_emp_names below.
            for (QLabel *l : std::as_const(m_custFields)) {
                const QString f = l->objectName();
                if (f == QLatin1String("c_kw"))
                    l->setText(QString::number(cases::fieldInt(*c, f)) + QStringLiteral(" KW"));
                else if (f == QLatin1String("chk_cycle"))
                    l->setText(common::GetChkCycleName(int(cases::fieldInt(*c, f))));
                else if (f != QLatin1String("sales"))
                    l->setText(cases::fieldText(*c, f));
            }
            m_cancel->setChecked(cases::fieldInt(*c, QStringLiteral("cancel")) == 1);
        }
    }
    if (QLabel *sales = body()->findChild<QLabel *>(QStringLiteral("sales")))
        sales->setText(common::get_emp_names(session(), r.custId, QStringLiteral("C")));
    // renewButtons must come after the billing list is filled, as it looks at that list's current
    // item.
    fillPayList();
    showDocuments(r);
    renewButtons();
}

// Hands the panel a new document list for this contract. The save callback keeps its own copy of
// the id, so the list goes on writing to the contract it was made for even after m_current has
// changed.
void contract::showDocuments(const ContractRow &row)
{
    const common::DocMode mode = common::documentMode(session());
    const QString id = row.contractId;
    auto list = std::make_unique<common::DocumentList>(
        mode, contractFolder(m_dataFolder, id), row.docs,
        [this, id](const QString &docs) { return setContractValue(session(), id, QStringLiteral("docs"), db::Value(docs)); });
    m_docs->setDocuments(std::move(list), frame::properties().TemplateDir);
}

// Recreates the rows, so item pointers taken before the call are no longer valid. The row whose id
// equals select becomes current; if none matches, nothing is selected and renewButtons will
// disable edit and delete.
void contract::fillPayList(const QString &select)
{
    m_pay->clear();
    const auto items = payItems(session(), m_current);
    if (!items.ok()) {
        common::Alert(items.error());
        return;
    }
    QTreeWidgetItem *chosen = nullptr;
    for (const PayItem &p : items.value()) {
        auto *item = new QTreeWidgetItem(m_pay, {ymd(p.date), money(p.amount), p.invNo});
        item->setData(0, kKeyRole, p.id);
        item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
        if (p.id == select)
            chosen = item;
    }
    if (m_paySorted)
        m_pay->sortItems(0, Qt::DescendingOrder);
    m_pay->setCurrentItem(chosen);
}

// Writes one field of the current contract and does nothing when there is none. A failure is
// reported but the control keeps what was entered.
void contract::store(const QString &field, const db::Value &value)
{
    if (m_current.isEmpty())
        return;
    if (const base::Status s = setContractValue(session(), m_current, field, value); !s.ok())
        common::Alert(s.error());
}

// setContractStart answers with the end date that goes with the new start, which is shown before
// the list row is redrawn. On failure the end date box is left as it was.
void contract::storeStart()
{
    if (m_current.isEmpty())
        return;
    const auto end = setContractStart(session(), m_current, m_dateB->value());
    if (!end.ok()) {
        common::Alert(end.error());
        return;
    }
    m_dateE->setValue(end.value());
    lv_upd(m_current);
}

// Gives no value when no opener is set, which callers treat like a cancelled dialog. The dialogs
// answer with one string whose parts are separated by carriage returns.
std::optional<QString> contract::openDialog(const QString &name, const QVariantMap &args)
{
    return screenOpener ? screenOpener(name, args) : std::nullopt;
}

// The owner is the customer chosen in the combo, or else the customer of the current contract;
// with neither, the user is asked to choose one.
void contract::addContract()
{
    QString owner = customerId();
    if (owner.isEmpty()) {
        const auto row = m_current.isEmpty() ? base::Result<ContractRow>(base::fail(QString()))
                                             : contractRow(session(), m_current);
        if (!row.ok()) {
            common::Alert(QStringLiteral("請先選取過濾條件之客戶, 再按新增合約按鈕."));
            return;
        }
        owner = row->custId;
    }
    const auto id = newContract(session(), owner, today());
    if (!id.ok()) {
        common::Alert(id.error());
        return;
    }
    // Created without a parent so that it can be inserted at the top; constructing it with the
    // list would append it at the end. The key is set before lv_upd needs it.
    auto *item = new QTreeWidgetItem;
    item->setData(0, kKeyRole, id.value());
    m_list->insertTopLevelItem(0, item);
    lv_upd(id.value());
    selectContract(id.value());
}

void contract::renew()
{
    if (m_current.isEmpty())
        return;
    const bool copies = common::documentMode(session()) == common::DocMode::Copy;
    const QString folder = db::withTrailingSeparator(m_dataFolder) + QStringLiteral("Contracts");
    // The folder is passed only when documents are kept as copies. In other modes an empty path
    // goes in its place.
    const auto renewed = renewContract(session(), m_current, copies ? folder : QString());
    if (!renewed.ok()) {
        common::Alert(renewed.error());
        return;
    }
    // A failed document copy does not undo the renewal: the message is shown and the new contract
    // is still listed and selected.
    if (!renewed->copyFailure.isEmpty())
        common::Alert(renewed->copyFailure);
    auto *item = new QTreeWidgetItem;
    item->setData(0, kKeyRole, renewed->contractId);
    m_list->insertTopLevelItem(0, item);
    lv_upd(renewed->contractId);
    selectContract(renewed->contractId);
}

void contract::DeleteData()
{
    if (m_current.isEmpty()) {
        common::Alert(QStringLiteral("請先選取要刪除的合約"));
        return;
    }
    if (!common::Confirm(QStringLiteral("確定要刪除此合約資料嗎 ?")))
        return;
    if (const base::Status deleted = deleteContract(session(), m_current); !deleted.ok()) {
        common::Alert(deleted.error());
        return;
    }
    // Deleting the current row makes the tree pick another one. The signal is muted meanwhile,
    // then the row the tree has settled on becomes current; after the last contract is gone there
    // is none, and the header is emptied.
    m_filling = true;
    delete itemOf(m_current);
    m_filling = false;
    QTreeWidgetItem *now = m_list->currentItem();
    m_current = now ? now->data(0, kKeyRole).toString() : QString();
    showCurrent();
}

void contract::Report()
{
    // What counts as listed here is a selected contract, not the presence of rows.
    printWithCompanyTable(session(), m_dataFolder, !m_current.isEmpty(), [this] { (void)openDialog(QStringLiteral("contract_print"), {}); });
}

// Replaces all billing items of the contract with a series worked out from the dialog's answer.
// The checks and both questions come before the first write, so refusing either one leaves the
// record and the items unchanged.
void contract::setSchedule()
{
    const auto row = contractRow(session(), m_current);
    if (!row.ok()) {
        common::Alert(row.error());
        return;
    }
    if (const base::Status term = checkBillingTerm(row->dateB, row->dateE); !term.ok()) {
        common::Alert(term.error());
        return;
    }
    const std::optional<QString> answer =
        openDialog(QStringLiteral("contract_pay_set"),
                   {{QStringLiteral("date_b"), ymd(row->dateB)}, {QStringLiteral("date_e"), ymd(row->dateE)},
                    {QStringLiteral("amount"), row->amount}, {QStringLiteral("pay_type"), row->payType}});
    // The parts are the first date, the payment type's text, the number of instalments and the
    // amount of each. Fewer than four counts as cancelled. The amounts are read without removing
    // commas, so the dialog has to send plain digits.
    const QStringList parts = answer.value_or(QString()).split(QLatin1Char('\r'));
    if (!answer || answer->isEmpty() || parts.size() < 4)
        return;
    const QDate first = QDate::fromString(parts.at(0), QStringLiteral("yyyy/MM/dd"));
    const int interval = payInterval(parts.at(1));
    const int count = parts.at(2).toInt();
    const qint64 each = parts.at(3).toLongLong();
    const QList<PayItem> items = scheduleItems(first, interval, count, each, row->amount);
    if (const auto billed = hasBilledItems(session(), m_current); !billed.ok()) {
        common::Alert(billed.error());
        return;
    } else if (billed.value()
               && !common::Confirm(QStringLiteral("此合約已有開立發票的請款項目, 重新設定將一併刪除, 是否繼續?"))) {
        return;
    }
    // The last instalment is looked at separately, since it can come out at zero or less and the
    // user may not expect that. The empty test must come first, as last() needs an element.
    if (!items.isEmpty() && items.last().amount <= 0
        && !common::Confirm(QStringLiteral("最後一期請款金額為 %1, 是否繼續?").arg(money(items.last().amount))))
        return;
    // indexOf gives -1 for a text that is not among the payment types; the stored type and the
    // combo then stay as they are.
    const int position = payTypeTexts().indexOf(parts.at(1));
    if (position >= 0)
        store(QStringLiteral("pay_type"), db::Value(position + 1));
    if (const auto made = replaceSchedule(session(), m_current, items); !made.ok()) {
        common::Alert(made.error());
        return;
    }
    if (position >= 0)
        m_payType->setCurrentIndex(position);
    fillPayList();
    renewButtons();
}

namespace {

// The date, amount and invoice number of a pay-item dialog's result; false for an empty one.
bool readPayAnswer(const std::optional<QString> &answer, QDate &date, qint64 &amount, QString &invNo)
{
    if (!answer || answer->isEmpty())
        return false;
    const QStringList parts = answer->split(QLatin1Char('\r'));
    // Only the number of parts is checked. An unreadable date comes out as an invalid QDate and an
    // unreadable amount as 0, "12,000" with its comma included, and the result is still true. When
    // the answer is refused the output arguments are untouched.
    if (parts.size() < 3)
        return false;
    date = QDate::fromString(parts.at(0), QStringLiteral("yyyy/MM/dd"));
    amount = parts.at(1).toLongLong();
    invNo = parts.at(2);
    return true;
}

} // namespace

// Proposes today's date, the amount standing in the header box and ten blanks as the invoice
// number. After a successful insert the list is refilled with the new item selected.
void contract::addPayItem()
{
    if (m_current.isEmpty())
        return;
    QDate date;
    qint64 amount = 0;
    QString invNo;
    if (!readPayAnswer(openDialog(QStringLiteral("contract_pay_edit"),
                                  {{QStringLiteral("pay_date"), ymd(today())},
                                   {QStringLiteral("pay_amt"), moneyOf(m_amount->text())},
                                   {QStringLiteral("inv_no"), QString(10, QLatin1Char(' '))}}),
                       date, amount, invNo))
        return;
    // The qualification is required: inside this method the bare name would find the method itself
    // instead of the function that writes the item.
    const auto id = sales::addPayItem(session(), m_current, date, amount, invNo);
    if (!id.ok()) {
        common::Alert(id.error());
        return;
    }
    fillPayList(id.value());
    renewButtons();
}

// The dialog starts from the texts of the row, the amount going through moneyOf to lose its
// commas. The row is used again after the dialog closes, so the list must not be refilled in
// between.
void contract::editPayItem()
{
    QTreeWidgetItem *item = m_pay->currentItem();
    if (m_current.isEmpty() || !item)
        return;
    QDate date;
    qint64 amount = 0;
    QString invNo;
    if (!readPayAnswer(openDialog(QStringLiteral("contract_pay_edit"),
                                  {{QStringLiteral("pay_date"), item->text(0)},
                                   {QStringLiteral("pay_amt"), moneyOf(item->text(1))},
                                   {QStringLiteral("inv_no"), item->text(2)}}),
                       date, amount, invNo))
        return;
    // Taken before fillPayList, which destroys the row; the id then serves to select the same item
    // in the new list.
    const QString id = item->data(0, kKeyRole).toString();
    if (const base::Status s = setPayItem(session(), id, date, amount, invNo); !s.ok()) {
        common::Alert(s.error());
        return;
    }
    fillPayList(id);
    renewButtons();
}

void contract::removePayItem()
{
    QTreeWidgetItem *item = m_pay->currentItem();
    if (m_current.isEmpty() || !item)
        return;
    if (const base::Status s = deletePayItem(session(), item->data(0, kKeyRole).toString()); !s.ok()) {
        common::Alert(s.error());
        return;
    }
    delete item;
    // The tree moves on to a neighbouring row after the deletion. Clearing that choice disables
    // the delete button, so a second click cannot remove an item the user did not pick.
    m_pay->setCurrentItem(nullptr);
    renewButtons();
}

} // namespace sales
