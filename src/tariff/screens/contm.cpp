/*
 * Keeps the list of calculation records of one customer and sends the user on to the screens that
 * create, open and price them. The first show runs openCustomer, which opens customer,
 * e_price_list and price in the form's session and leaves customer standing on this customer's
 * row; the later writes of e_type and need_g_add depend on that position. fillList rebuilds the
 * list from e_price_list, and its items carry the record's id, class and method, which openRecord,
 * DeleteData and save_calc_result read back. A new record goes through the period dialog,
 * addRecord, a refill and then openRecord.
 */
#include "tariff/screens/contm.h"

#include "cases/datatable.h"
#include "cases/screens/prjmgr.h"
#include "common/lookups.h"
#include "common/messages.h"
#include "db/session.h"
#include "frame/globals.h"
#include "common/recordid.h"
#include "db/table.h"
#include "tariff/bill.h"
#include "tariff/records.h"
#include "ui/headersort.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace tariff {

namespace {

// Indexed by class minus 1: class 3 reads entry 2. The class number is also the button id and the
// value stored in e_type.
const char *const kClassCaptions[] = {"特高壓", "高壓", "低壓(非生產性質)", "低壓(生產性質)"};
// Indexed by method minus 1, so entry 3 is method 4, the one classChanged disables for classes 3
// and 4.
const char *const kMethodCaptions[] = {"基本電價 (不考慮離峰)(&N)", "基本電價 (考慮離峰)(&Y)", "二段式電價(&2)", "三段式電價(&3)"};
// These roles sit on column 0 and tie an item to its table row. Items are matched by id, not by
// position, because sorting on the headers may reorder them.
constexpr int kIdRole = Qt::UserRole;
constexpr int kClassRole = Qt::UserRole + 1;
constexpr int kMethodRole = Qt::UserRole + 2;

// Trimming lets a field padded with blanks compare equal to the trimmed m_custId and to the ids
// kept in the items.
QString fieldText(const db::Table &t, const char *field)
{
    return t.value(QLatin1String(field)).toString().trimmed();
}

// Goes through double and cuts toward zero, so 3.9 gives 3; a value that cannot be converted gives
// 0.
int number(const db::Table &t, const char *field)
{
    return int(t.value(QLatin1String(field)).toDouble());
}

// Pads with blanks to widths 3 and 2: year 99, month 1 becomes " 99/ 1". As plain text this stands
// before "100/12", so text order is date order for years up to 999. openRecord strips the blanks
// again.
QString yearMonth(int y, int m)
{
    return QStringLiteral("%1/%2").arg(y, 3).arg(m, 2);
}

} // namespace

cont_m::cont_m(const QString &dataFolder, QWidget *parent)
    : ui::Mirelform(QStringLiteral("CONT_M"), parent), m_dataFolder(dataFolder)
{
    setObjectName(QStringLiteral("cont_m"));
    setWindowTitle(QStringLiteral("電價計算紀錄"));
    toolbarcontrolstring = QStringLiteral("|SP");
    setAutoCenter(false);
    setMinimumSize(830, 242);
    // The buttons call this member at the moment of the click, so an opener assigned after
    // construction takes effect for them too.
    screenOpener = [this](const QString &name, const QVariantMap &args, bool modal) {
        return cases::openHubScreen(name, args, this, modal);
    };
    build();
}

void cont_m::build()
{
    auto *layout = new QVBoxLayout(body());
    m_header = new QLabel(body());
    m_header->setObjectName(QStringLiteral("Label_header"));
    layout->addWidget(m_header);
    auto *contactRow = new QHBoxLayout;
    m_contactCaption = new QLabel(QStringLiteral("區域連絡人"), body());
    m_contactCaption->setObjectName(QStringLiteral("Label_contacts"));
    m_contactCaption->setCursor(Qt::PointingHandCursor);
    // A QLabel has no clicked signal; eventFilter turns the mouse release on this caption into the
    // click.
    m_contactCaption->installEventFilter(this);
    contactRow->addWidget(m_contactCaption);
    m_contacts = new QLabel(body());
    m_contacts->setObjectName(QStringLiteral("contacts"));
    contactRow->addWidget(m_contacts, 1);
    layout->addLayout(contactRow);

    auto *classRow = new QHBoxLayout;
    auto *classLabel = new QLabel(QStringLiteral("用電類別(&D)"), body());
    classRow->addWidget(classLabel);
    m_class = new QButtonGroup(this);
    // The ids start at 1 so that checkedId is the class number itself and cannot be confused with
    // its -1 for "none checked".
    for (int c = 1; c <= 4; ++c) {
        auto *b = new QRadioButton(QString::fromUtf8(kClassCaptions[c - 1]), body());
        if (c == 1)
            classLabel->setBuddy(b);
        b->setObjectName(QStringLiteral("Option%1").arg(c));
        m_class->addButton(b, c);
        classRow->addWidget(b);
    }
    m_gAddTick = new QCheckBox(QStringLiteral("非時間電價用戶 "), body());
    m_gAddTick->setObjectName(QStringLiteral("need_g_add"));
    classRow->addWidget(m_gAddTick);
    auto *tariffButton = new QPushButton(QStringLiteral("電費單價設定(&S)"), body());
    tariffButton->setObjectName(QStringLiteral("Command_price"));
    classRow->addWidget(tariffButton);
    classRow->addStretch();
    layout->addLayout(classRow);

    auto *methodRow = new QHBoxLayout;
    for (int m = 1; m <= 4; ++m) {
        m_methods[m - 1] = new QPushButton(QString::fromUtf8(kMethodCaptions[m - 1]), body());
        m_methods[m - 1]->setObjectName(QStringLiteral("Command_method%1").arg(m));
        methodRow->addWidget(m_methods[m - 1]);
        // m is captured by value, so each button keeps its own method number after the loop has
        // moved on.
        connect(m_methods[m - 1], &QPushButton::clicked, this, [this, m] { add_list(m); });
    }
    methodRow->addStretch();
    layout->addLayout(methodRow);

    layout->addWidget(new QLabel(QStringLiteral("▼計算紀錄"), body()));
    m_list = new QTreeWidget(body());
    m_list->setObjectName(QStringLiteral("List_records"));
    m_list->setRootIsDecorated(false);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // A point size must be positive; with 0 or less the list keeps its inherited font.
    if (frame::properties().OleFontSize > 0) {
        QFont listFont = m_list->font();
        listFont.setPointSizeF(frame::properties().OleFontSize);
        m_list->setFont(listFont);
    }
    m_list->setHeaderLabels({QStringLiteral("建立日期"), QStringLiteral("起"), QStringLiteral("迄"),
                             QStringLiteral("計算方式"), QStringLiteral("最佳契約容量"), QStringLiteral("節省金額")});
    ui::sortOnHeaderClicks(m_list);
    layout->addWidget(m_list, 1);
    m_open = new QPushButton(QStringLiteral("編輯電價計算紀錄(&E)"), body());
    m_open->setObjectName(QStringLiteral("Command_edit"));
    m_open->setEnabled(false);
    layout->addWidget(m_open, 0, Qt::AlignRight);

    // idClicked comes from user clicks only. The setChecked in openCustomer does not raise it,
    // which is why openCustomer calls classChanged itself.
    connect(m_class, &QButtonGroup::idClicked, this, [this] { classChanged(); });
    // clicked, unlike toggled, stays silent when openCustomer sets the tick, so loading the stored
    // value does not write it back.
    connect(m_gAddTick, &QCheckBox::clicked, this, [this](bool on) {
        if (db::Table *c = customer(); c && !c->setValue(QStringLiteral("need_g_add"), on ? 1 : 0))
            common::Alert(QStringLiteral("無法寫入 customer：") + c->lastError());
    });
    connect(tariffButton, &QPushButton::clicked, this, [this] {
        // The class travels as text, for example "3", because cont_price takes it from the first
        // character of the property. The screen is opened modeless.
        screenOpener(QStringLiteral("cont_price"), {{QStringLiteral("e_type"), QString::number(voltageClass())}}, false);
    });
    connect(m_list, &QTreeWidget::itemSelectionChanged, this,
            [this] { m_open->setEnabled(!m_list->selectedItems().isEmpty()); });
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, [this] { openRecord(); });
    connect(m_open, &QPushButton::clicked, this, [this] { openRecord(); });
}

// A number outside 1 to 4 gives null instead of reading past the array.
QPushButton *cont_m::methodButton(int method) const
{
    return method >= 1 && method <= 4 ? m_methods[method - 1] : nullptr;
}

// With no button checked, checkedId is -1 and class 2 is assumed, the same fallback cont_price
// uses.
int cont_m::voltageClass() const
{
    return m_class->checkedId() > 0 ? m_class->checkedId() : 2;
}

db::Table *cont_m::customer()
{
    return session().table(QStringLiteral("customer"));
}

// The work is done once. The flag is set before it starts, so a later show neither reopens the
// tables nor repeats the alert of a failed opening. The property cust_id must be set before the
// first call.
base::Status cont_m::openCustomer(const QDate &today)
{
    if (m_opened)
        return base::ok();
    m_opened = true;
    m_custId = property("cust_id").toString().trimmed();
    QString err;
    db::Table *c = cases::openDataTable(session(), m_dataFolder, QStringLiteral("customer"), QString(), {}, &err);
    // Each table is opened only if the one before it succeeded, so testing p alone covers all
    // three.
    db::Table *r = c ? cases::openDataTable(session(), m_dataFolder, QStringLiteral("e_price_list"), QString(), {}, &err)
                     : nullptr;
    db::Table *p = r ? cases::openDataTable(session(), m_dataFolder, QStringLiteral("price"), QString(), {}, &err) : nullptr;
    if (!p)
        return base::fail(err);
    bool found = false;
    // The break leaves the table on the matching row. The header, the options and the later writes
    // through customer() all use that current row, so nothing may move it without coming back.
    for (bool more = c->goTop(); more && !c->eof(); more = c->skip())
        if ((found = fieldText(*c, "cust_id") == m_custId))
            break;
    if (!found)
        return base::fail(QStringLiteral("找不到客戶 %1").arg(m_custId));
    // Runs before the fields below are read, so that any value it fills in is the one shown.
    if (base::Status s = openCustomerDefaults(*c, today); !s.ok())
        return s;
    m_header->setText(QStringLiteral("客戶編號：%1　客戶名稱：%2　用電場所：%3　電號：%4　契約容量：%5 KW")
                          .arg(fieldText(*c, "cust_no"), fieldText(*c, "customer"), fieldText(*c, "place"),
                               fieldText(*c, "t_no"), fieldText(*c, "c_kw")));
    // A stored class outside 1 to 4 has no button and leaves the group unchecked. For e_type 0,
    // voltageClass then returns 2, and classChanged below stores that 2.
    if (QAbstractButton *b = m_class->button(number(*c, "e_type")))
        b->setChecked(true);
    m_gAddTick->setChecked(number(*c, "need_g_add") == 1);
    m_today = today;
    showContacts();
    // Must follow the setting of the option. Called earlier, voltageClass would fall back to 2 and
    // overwrite a stored class such as 3.
    classChanged();
    fillList();
    return base::ok();
}

void cont_m::showContacts()
{
    // The links and employees of this data folder, opened for the moment.
    db::DataSession s;
    db::OpenOptions ro;
    ro.readOnly = true;
    const bool there = cases::openDataTable(s, m_dataFolder, QStringLiteral("quo_emps"), QString(), ro)
                       && cases::openDataTable(s, m_dataFolder, QStringLiteral("employee"), QString(), ro);
    // If either table cannot be opened the label is left empty, without an alert, and the rest of
    // the form goes on working. The names are read here, while the local session still holds both
    // tables.
    m_contacts->setText(there ? common::GetStaffNames(s, m_custId, QStringLiteral("A")) : QString());
}

// The picker is modal, so the names are read again only after it has closed. Its result is
// ignored: a cancelled choice merely rereads the same links.
void cont_m::chooseContacts()
{
    (void)screenOpener(QStringLiteral("sel_emps"),
                       {{QStringLiteral("caption"), QStringLiteral("選取 區域聯絡人")},
                        {QStringLiteral("owner_id"), m_custId},
                        {QStringLiteral("type"), QStringLiteral("A")},
                        {QStringLiteral("date"), m_today}},
                       true);
    showContacts();
}

// Returns the label's text, so the names are those of the last showContacts call and empty before
// openCustomer has run.
QString cont_m::contactNames() const
{
    return m_contacts->text();
}

// The release of any mouse button over the caption counts and is consumed here. Other events go on
// to the base class.
bool cont_m::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_contactCaption && event->type() == QEvent::MouseButtonRelease) {
        chooseContacts();
        return true;
    }
    return ui::Mirelform::eventFilter(watched, event);
}

// Does nothing when there is no main form, no list named lv_cust in it, or no row with this id.
// Only top-level rows are compared, and the first match ends the search.
void cont_m::markCalculated()
{
    auto *customers = mainform ? mainform->findChild<QTreeWidget *>(QStringLiteral("lv_cust")) : nullptr;
    if (!customers)
        return;
    for (int i = 0; i < customers->topLevelItemCount(); ++i) {
        QTreeWidgetItem *row = customers->topLevelItem(i);
        if (row->data(0, Qt::UserRole).toString().trimmed() != m_custId)
            continue;
        cases::setCustomerMark(row, QStringLiteral("y"));
        return;
    }
}

// Opening comes before the base handling, so the fields are filled by the time the form appears.
// After a failure the form is still shown, behind the alert.
void cont_m::showEvent(QShowEvent *event)
{
    if (!m_opened)
        if (const base::Status s = openCustomer(); !s.ok())
            common::Alert(s.error());
    ui::Mirelform::showEvent(event);
}

// Class 2 enables method 4 and hides the tick; class 3 does the opposite. The row is written only
// when the class differs from the stored one, so merely opening the form leaves a valid e_type
// untouched.
void cont_m::classChanged()
{
    const int c = voltageClass();
    m_methods[3]->setEnabled(c <= 2);
    m_gAddTick->setVisible(c >= 3);
    if (db::Table *t = customer(); t && number(*t, "e_type") != c && !t->setValue(QStringLiteral("e_type"), c))
        common::Alert(QStringLiteral("無法寫入 customer：") + t->lastError());
}

// Reads the current row of e_price_list, so the caller must position the table first, as fillList
// and save_calc_result do.
void cont_m::setItem(QTreeWidgetItem *item)
{
    db::Table &r = *session().table(QStringLiteral("e_price_list"));
    const QDate made = r.value(QStringLiteral("make_date")).toDate();
    item->setData(0, kIdRole, fieldText(r, "id"));
    item->setData(0, kClassRole, number(r, "e_type"));
    item->setData(0, kMethodRole, number(r, "calc_type"));
    // The year is counted in the ROC calendar, Gregorian minus 1911, and padded with zeros: 5
    // March 2010 becomes 099/03/05. An invalid date leaves the column blank.
    item->setText(0, made.isValid() ? QStringLiteral("%1/%2/%3").arg(made.year() - 1911, 3, 10, QLatin1Char('0'))
                                          .arg(made.month(), 2, 10, QLatin1Char('0')).arg(made.day(), 2, 10, QLatin1Char('0'))
                                    : QString());
    item->setText(1, yearMonth(number(r, "y1"), number(r, "m1")));
    item->setText(2, yearMonth(number(r, "y2"), number(r, "m2")));
    // openRecord hands this text on as calc_name, including the blank at its end.
    item->setText(3, methodName(number(r, "calc_type")) + QLatin1Char(' '));
    const double best = r.value(QStringLiteral("best_c_kw")).toDouble();
    const double saving = r.value(QStringLiteral("save_amt")).toDouble();
    // Zero is shown as blank, so a record without a result and one whose value is exactly 0 look
    // alike. The saving is cut, not rounded: 1234.9 shows 1234.
    item->setText(4, best == 0 ? QString() : QString::number(best, 'f', 2));
    item->setText(5, saving == 0 ? QString() : QString::number(qint64(saving)));
}

// Works in two passes: the scan notes the time and record number of this customer's rows, then
// each row is revisited in sorted order for setItem. The clear deletes the old items, so no item
// pointer or selection taken before this call may be used after it.
void cont_m::fillList()
{
    m_list->clear();
    db::Table &r = *session().table(QStringLiteral("e_price_list"));
    QList<std::pair<QDateTime, int>> rows;
    for (bool more = r.goTop(); more && !r.eof(); more = r.skip())
        if (fieldText(r, "cust_id") == m_custId)
            rows.append({r.value(QStringLiteral("date_time")).toDateTime(), r.recno()});
    // Newest first; the stable sort keeps records with the same date_time in table order.
    std::stable_sort(rows.begin(), rows.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
    for (const auto &[when, recno] : rows) {
        r.goTo(recno);
        setItem(new QTreeWidgetItem(m_list));
    }
    m_open->setEnabled(false);
}

void cont_m::add_list(int method)
{
    // A missing result or an empty text both mean that the dialog was left without a period, and
    // no record is made.
    const std::optional<QString> text = screenOpener(QStringLiteral("cont_m_date"), {}, true);
    if (!text || text->isEmpty())
        return;
    base::Result<Period> p = parsePeriodText(*text);
    if (!p.ok()) {
        common::Alert(p.error());
        return;
    }
    // The id is made here so that the new record can be found again in the rebuilt list below.
    const NewRecord record{common::newId(), m_custId, voltageClass(), method, p.value(), QDateTime::currentDateTime()};
    if (const base::Status s = addRecord(session(), *session().table(QStringLiteral("e_price_list")), *customer(), record);
        !s.ok()) {
        common::Alert(s.error());
        return;
    }
    fillList();
    // openRecord works on the selection, which the refill has dropped, so the new item is looked
    // up by id. Clearing first matters in a list that allows several selected rows.
    for (int i = 0; i < m_list->topLevelItemCount(); ++i) {
        QTreeWidgetItem *item = m_list->topLevelItem(i);
        if (item->data(0, kIdRole).toString() == record.id) {
            m_list->clearSelection();
            item->setSelected(true);
            m_list->setCurrentItem(item);
            m_list->scrollToItem(item);
        }
    }
    openRecord();
}

// With several rows selected only the first of selectedItems is opened; with none nothing happens.
void cont_m::openRecord()
{
    const QList<QTreeWidgetItem *> selected = m_list->selectedItems();
    if (selected.isEmpty())
        return;
    QTreeWidgetItem *item = selected.first();
    // Rebuilds start year, start month, end year and end month, parted by carriage returns, from
    // the two columns. " 99/ 7" and "100/ 6" become 99, 7, 100, 6. This relies on the format
    // yearMonth gives them.
    QString yms = item->text(1).trimmed() + QLatin1Char('\r') + item->text(2).trimmed();
    yms.replace(QLatin1Char('/'), QLatin1Char('\r'));
    yms.remove(QLatin1Char(' '));
    // The customer is marked as soon as a record is opened, whether or not a result is saved
    // afterwards.
    markCalculated();
    screenOpener(QStringLiteral("cont_d"),
                         {{QStringLiteral("cust_id"), m_custId},
                          {QStringLiteral("list_id"), item->data(0, kIdRole).toString()},
                          {QStringLiteral("calc_name"), item->text(3)},
                          {QStringLiteral("yms"), yms},
                          {QStringLiteral("e_type"), item->data(0, kClassRole).toInt()},
                          {QStringLiteral("calc_type"), item->data(0, kMethodRole).toInt()}},
                         true);
}

void cont_m::DeleteData()
{
    const QList<QTreeWidgetItem *> selected = m_list->selectedItems();
    if (selected.isEmpty()) {
        common::Alert(QStringLiteral("請先選取要刪除的紀錄!"));
        return;
    }
    if (!common::Confirm(QStringLiteral("確定要刪除已選取的計算紀錄嗎?")))
        return;
    // The ids are copied out as strings, since the items themselves do not outlive the refill at
    // the end.
    QStringList ids;
    for (QTreeWidgetItem *item : selected)
        ids.append(item->data(0, kIdRole).toString());
    if (const base::Status s = deleteRecords(session(), *session().table(QStringLiteral("e_price_list")),
                                             *session().table(QStringLiteral("price")), ids);
        !s.ok())
        common::Alert(s.error());
    // Runs after a failure as well, so the list shows what the table really holds.
    fillList();
}

// With nothing selected there is no record to write to, and that counts as success. Otherwise the
// first selected item's id is searched for in the table, and an id no longer there is reported as
// a failure.
base::Status cont_m::save_calc_result(double bestKw, double saving)
{
    const QList<QTreeWidgetItem *> selected = m_list->selectedItems();
    if (selected.isEmpty())
        return base::ok();
    db::Table &r = *session().table(QStringLiteral("e_price_list"));
    const QString id = selected.first()->data(0, kIdRole).toString();
    for (bool more = r.goTop(); more && !r.eof(); more = r.skip()) {
        if (fieldText(r, "id") != id)
            continue;
        // Both values go in one call, so the capacity and the saving are handed over together.
        if (!r.setValues({{QStringLiteral("best_c_kw"), bestKw}, {QStringLiteral("save_amt"), saving}}))
            return base::fail(QStringLiteral("無法寫入 e_price_list：") + r.lastError());
        // The scan stands on the written row, as setItem needs. Redrawing this one item keeps the
        // selection, which fillList would lose.
        setItem(selected.first());
        return base::ok();
    }
    return base::fail(QStringLiteral("找不到計算紀錄 %1").arg(id));
}

} // namespace tariff
