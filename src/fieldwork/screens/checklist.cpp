/*
 * Runs the patrol screen of one customer over the tables in a data folder. The constructor only
 * builds the widgets; openCustomer, called on the first show or earlier by a caller, opens the
 * tables, fills the panel and lists the visits. Edits in the panel stay on the screen under the
 * updated mark until FileSave writes them to the customer record, whereas adding or deleting a
 * visit changes the tables at once. m_filling is raised while code sets the widgets, so that their
 * change signals neither set that mark nor refill the list halfway.
 */
#include "fieldwork/screens/checklist.h"

#include "cases/datatable.h"
#include "cases/screens/prjmgr.h"
#include "common/cycles.h"
#include "common/lookups.h"
#include "common/messages.h"
#include "common/rocdate.h"
#include "db/session.h"
#include "db/table.h"
#include "fieldwork/visitrecords.h"
#include "ui/headersort.h"
#include "ui/mireldatex.h"
#include "ui/tcombo.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace fieldwork {

namespace {

// The visit id is kept under this role in column 0 of a list row; itemOf, editVisit and DeleteData
// get from a row to its record through it.
constexpr int kIdRole = Qt::UserRole;
// Opened by openCustomer in this order, stopping at the first that fails. customerRow and addVisit
// later fetch "customer" and "check" from the session by these names.
const char *const kTables[] = {"customer", "check", "c_person", "employee", "quo_emps"};

// Character fields of a DBF table are padded with blanks, so the text is trimmed before it is
// shown or compared with an id.
QString fieldText(const db::Table &t, const char *field)
{
    return t.value(QLatin1String(field)).toString().trimmed();
}

// An unset date gives an empty text, which leaves its cell or box blank.
QString roc(const QDate &d)
{
    return d.isValid() ? common::dtoc9(d) : QString();
}

// The cycle code of a drop-down list: its position, 0 for none chosen.
int cycleCode(const QComboBox *box)
{
    return box->currentIndex() + 1;
}

// Reverse of cycleCode: code 3 chooses index 2, which cycleCode reads back as 3. A code outside 1
// to 9 chooses index -1, which shows no entry and reads back as 0.
void chooseCycle(QComboBox *box, int code)
{
    box->setCurrentIndex(code >= 1 && code <= 9 ? code - 1 : -1);
}

} // namespace

check::check(const QString &dataFolder, QWidget *parent)
    : ui::Mirelform(QStringLiteral("CHECK"), parent), m_dataFolder(dataFolder)
{
    setObjectName(QStringLiteral("check"));
    setWindowTitle(QStringLiteral("巡檢管理"));
    toolbarcontrolstring = QStringLiteral("DP");
    setMinimumSize(835, 350);
    screenOpener = [this](const QString &name, const QVariantMap &args, bool modal) {
        return cases::openHubScreen(name, args, this, modal);
    };
    // No table is touched here: the customer comes in through properties that are set on the
    // finished object, so reading them has to wait for openCustomer.
    build();
}

// The box belongs to body() from the start; the caller still has to put it into a layout.
QLineEdit *check::readOnlyBox(const QString &name)
{
    auto *box = new QLineEdit(body());
    box->setObjectName(name);
    box->setReadOnly(true);
    return box;
}

void check::build()
{
    auto *layout = new QVBoxLayout(body());
    auto *panel = new QGridLayout;
    layout->addLayout(panel);
    auto label = [this](const QString &text) { return new QLabel(text, body()); };
    m_custNo = readOnlyBox(QStringLiteral("cust_no"));
    m_tNo = readOnlyBox(QStringLiteral("t_no"));
    m_pNo = readOnlyBox(QStringLiteral("p_no"));
    m_place = readOnlyBox(QStringLiteral("place"));
    m_address = readOnlyBox(QStringLiteral("u_address"));
    m_kw = readOnlyBox(QStringLiteral("c_kw"));
    m_person = readOnlyBox(QStringLiteral("person2"));
    m_tel3 = readOnlyBox(QStringLiteral("tel_3"));
    panel->addWidget(label(QStringLiteral("客戶編號:")), 0, 0);
    panel->addWidget(m_custNo, 0, 1);
    panel->addWidget(label(QStringLiteral("電號:")), 0, 2);
    panel->addWidget(m_tNo, 0, 3);
    panel->addWidget(label(QStringLiteral("執照號碼:")), 0, 4);
    panel->addWidget(m_pNo, 0, 5);
    panel->addWidget(label(QStringLiteral("用電場所:")), 1, 0);
    panel->addWidget(m_place, 1, 1, 1, 3);
    panel->addWidget(label(QStringLiteral("契約容量:")), 1, 4);
    auto *kwRow = new QHBoxLayout;
    kwRow->addWidget(m_kw);
    kwRow->addWidget(label(QStringLiteral("(KW)")));
    panel->addLayout(kwRow, 1, 5);
    panel->addWidget(label(QStringLiteral("用電地址:")), 2, 0);
    panel->addWidget(m_address, 2, 1, 1, 3);
    panel->addWidget(label(QStringLiteral("承辦人:")), 2, 4);
    panel->addWidget(m_person, 2, 5);

    auto *cycleLabel = label(QStringLiteral("巡檢週期(&M):"));
    m_cycle = new QComboBox(body());
    m_cycle->setObjectName(QStringLiteral("chk_cycle"));
    m_cycle->addItems(cycleEntries());
    cycleLabel->setBuddy(m_cycle);
    panel->addWidget(cycleLabel, 3, 0);
    panel->addWidget(m_cycle, 3, 1);
    panel->addWidget(label(QStringLiteral("水電公司:")), 3, 2);
    m_co = new ui::t_combo(body());
    m_co->setObjectName(QStringLiteral("chk_co"));
    m_co->tmp_field = QStringLiteral("CHK_CO");
    // Editable, because the contractor is stored as text: fillPanel can then show a name that is
    // not among the entries, and FileSave writes whatever text stands in the box.
    m_co->setEditable(true);
    panel->addWidget(m_co, 3, 3);
    panel->addWidget(label(QStringLiteral("水電公司電話:")), 3, 4);
    m_tel = new QLineEdit(body());
    m_tel->setObjectName(QStringLiteral("chk_tel"));
    m_tel->setMaxLength(18);
    panel->addWidget(m_tel, 3, 5);
    panel->addWidget(label(QStringLiteral("電話(二):")), 4, 4);
    panel->addWidget(m_tel3, 4, 5);
    panel->addWidget(label(QStringLiteral("定檢週期:")), 4, 0);
    m_fcycle = new QComboBox(body());
    m_fcycle->setObjectName(QStringLiteral("fchk_cycle"));
    m_fcycle->addItems(cycleEntries());
    panel->addWidget(m_fcycle, 4, 1);
    panel->addWidget(label(QStringLiteral("合約起訖:")), 4, 2);
    m_contract = readOnlyBox(QStringLiteral("contract_term"));
    panel->addWidget(m_contract, 4, 3);
    panel->addWidget(label(QStringLiteral("最近一次定檢日:")), 5, 0);
    m_fdate = new ui::Mireldatex(body());
    m_fdate->setObjectName(QStringLiteral("fchk_date"));
    panel->addWidget(m_fdate, 5, 1);
    panel->addWidget(label(QStringLiteral("預定下次定檢日:")), 5, 2);
    m_fnext = new ui::Mireldatex(body());
    m_fnext->setObjectName(QStringLiteral("fnext_date"));
    panel->addWidget(m_fnext, 5, 3);
    panel->addWidget(label(QStringLiteral("備註:")), 5, 4);
    m_remark = new QPlainTextEdit(body());
    m_remark->setObjectName(QStringLiteral("chk_remark"));
    m_remark->setMaximumHeight(48);
    panel->addWidget(m_remark, 5, 5, 2, 1);

    const QString monthCaptions[2] = {QStringLiteral("預定大檢月份(&N):"), QStringLiteral("預定巡檢月份:")};
    // Row 0 holds the months of chk_flag1 and row 1 those of chk_flag2, hence the r + 1 in the
    // object names: row 1, month 12 becomes "chk_flag2_12".
    for (int r = 0; r < 2; ++r) {
        auto *row = new QHBoxLayout;
        auto *caption = label(monthCaptions[r]);
        row->addWidget(caption);
        for (int m = 1; m <= 12; ++m) {
            auto *box = new QCheckBox(QString::number(m), body());
            box->setObjectName(QStringLiteral("chk_flag%1_%2").arg(r + 1).arg(m));
            // A label cannot take the focus itself, so the shortcut in the first caption leads to
            // the box of January.
            if (m == 1)
                caption->setBuddy(box);
            row->addWidget(box);
            m_months[r][m - 1] = box;
            // toggled also fires when fillPanel sets the box from the record, and that must not
            // count as a change by the user.
            connect(box, &QCheckBox::toggled, this, [this] {
                if (!m_filling)
                    setUpdated(true);
            });
        }
        row->addStretch();
        layout->addLayout(row);
    }

    auto *visitRow = new QHBoxLayout;
    visitRow->addWidget(label(QStringLiteral("最近一次巡檢日:")));
    m_lastVisit = readOnlyBox(QStringLiteral("chk_date"));
    visitRow->addWidget(m_lastVisit);
    visitRow->addWidget(label(QStringLiteral("預定下次巡檢日:")));
    m_nextVisit = readOnlyBox(QStringLiteral("next_date"));
    visitRow->addWidget(m_nextVisit);
    m_staffLabel = label(QStringLiteral("巡檢人員:"));
    m_staffLabel->setObjectName(QStringLiteral("Label_checker"));
    m_staffLabel->setCursor(Qt::PointingHandCursor);
    // QLabel has no click signal, so eventFilter watches the label for the mouse button.
    m_staffLabel->installEventFilter(this);
    visitRow->addWidget(m_staffLabel);
    m_staff = readOnlyBox(QStringLiteral("checker"));
    visitRow->addWidget(m_staff, 1);
    layout->addLayout(visitRow);

    auto *filterRow = new QHBoxLayout;
    m_dateKind = new QComboBox(body());
    m_dateKind->setObjectName(QStringLiteral("date_kind"));
    m_dateKind->addItems({QStringLiteral("巡檢日期"), QStringLiteral("預定下次巡檢日")});
    filterRow->addWidget(m_dateKind);
    filterRow->addWidget(label(QStringLiteral("自")));
    m_from = new ui::Mireldatex(body());
    m_from->setObjectName(QStringLiteral("b_date"));
    filterRow->addWidget(m_from);
    filterRow->addWidget(label(QStringLiteral("至")));
    m_to = new ui::Mireldatex(body());
    m_to->setObjectName(QStringLiteral("e_date"));
    filterRow->addWidget(m_to);
    filterRow->addWidget(label(QStringLiteral("搜尋文字:")));
    m_search = new QLineEdit(body());
    m_search->setObjectName(QStringLiteral("search"));
    m_search->setToolTip(QStringLiteral("可輸入下列欄位中的任何文字來過濾顯示項目\n巡檢人員、水電公司、水電公司電話、工作內容或建議事項"));
    filterRow->addWidget(m_search, 1);
    m_add = new QPushButton(QStringLiteral("新增(&A)"), body());
    m_add->setObjectName(QStringLiteral("Command_add"));
    filterRow->addWidget(m_add);
    m_edit = new QPushButton(QStringLiteral("編輯(&E)"), body());
    m_edit->setObjectName(QStringLiteral("Command_edit"));
    // Starts disabled, as nothing is selected yet; from then on it follows the selection.
    m_edit->setEnabled(false);
    filterRow->addWidget(m_edit);
    layout->addLayout(filterRow);

    m_list = new QTreeWidget(body());
    m_list->setObjectName(QStringLiteral("lv_check"));
    m_list->setRootIsDecorated(false);
    m_list->setHeaderLabels({QStringLiteral("巡檢日期"), QStringLiteral("巡檢日期"), QStringLiteral("巡檢種類"),
                             QStringLiteral("預定下次巡檢日"), QStringLiteral("下次巡檢種類"), QStringLiteral("巡檢人員"),
                             QStringLiteral("報修日期"), QStringLiteral("修復日期")});
    m_list->setColumnWidth(0, 92);
    m_list->setColumnWidth(1, 92);
    m_list->setColumnWidth(2, 120);
    m_list->setColumnWidth(3, 100);
    m_list->setColumnWidth(4, 120);
    m_list->setColumnWidth(5, 160);
    m_list->setColumnWidth(6, 92);
    m_list->setColumnWidth(7, 92);
    ui::sortOnHeaderClicks(m_list, 0, Qt::DescendingOrder);
    layout->addWidget(m_list, 1);

    connect(m_cycle, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_filling)
            setUpdated(true);
    });
    // activated fires for a choice by the user but not for setCurrentIndex. Filling the panel
    // therefore leaves the stored next inspection date alone instead of replacing it with a
    // calculated one.
    connect(m_fcycle, &QComboBox::activated, this, [this] { inspectionCycleChosen(); });
    m_fdate->onUservalid = [this] {
        inspectionCycleChosen();
    };
    m_fnext->onUservalid = [this] { setUpdated(true); };
    connect(m_tel, &QLineEdit::textChanged, this, [this] {
        if (!m_filling)
            setUpdated(true);
    });
    connect(m_remark, &QPlainTextEdit::textChanged, this, [this] {
        if (!m_filling)
            setUpdated(true);
    });
    connect(m_co, &QComboBox::currentTextChanged, this, [this] {
        if (!m_filling)
            setUpdated(true);
    });
    // The flag names the end of the range that was just edited; filterDateChanged keeps that end
    // if the two dates contradict each other.
    m_from->onUservalid = [this] { filterDateChanged(true); };
    m_to->onUservalid = [this] { filterDateChanged(false); };
    connect(m_dateKind, &QComboBox::currentIndexChanged, this, [this] { refillList(); });
    connect(m_search, &QLineEdit::textChanged, this, [this] { refillList(); });
    connect(m_add, &QPushButton::clicked, this, [this] { addVisit(); });
    connect(m_edit, &QPushButton::clicked, this, [this] { editVisit(); });
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, [this] { editVisit(); });
    connect(m_list, &QTreeWidget::itemSelectionChanged, this,
            [this] { m_edit->setEnabled(!m_list->selectedItems().isEmpty()); });
}

// Walks the table from the top and leaves it positioned on the first record with this customer id.
// The returned table is valid as "the customer's row" only until something moves it, so callers
// fetch it again instead of keeping it. Null when the table is not open or has no such record.
db::Table *check::customerRow()
{
    db::Table *c = session().table(QStringLiteral("customer"));
    if (!c)
        return nullptr;
    for (bool more = c->goTop(); more && !c->eof(); more = c->skip())
        if (fieldText(*c, "cust_id") == m_custId)
            return c;
    return nullptr;
}

base::Status check::openCustomer(const QDate &today)
{
    if (m_opened)
        return base::ok();
    // Set before the work starts, because refillList below does nothing while it is false. It also
    // means that a later call returns ok without opening or filling anything again.
    m_opened = true;
    // A caller may pass a fixed day; without one the program's own date counts. The day sets the
    // start of the date filter and is handed to the staff picker.
    m_today = today.isValid() ? today : common::programToday();
    // Trimmed once here, since customerRow compares it with trimmed field text.
    m_custId = property("cust_id").toString().trimmed();
    setWindowTitle(QStringLiteral("巡檢管理 [") + property("cust_name").toString().trimmed() + QLatin1Char(']'));
    QString err;
    for (const char *name : kTables)
        if (!cases::openDataTable(session(), m_dataFolder, QLatin1String(name), QString(), {}, &err))
            return base::fail(err);
    // The contract table is only read for the term shown on the panel, so it is opened read-only,
    // unlike the tables above.
    db::OpenOptions ro;
    ro.readOnly = true;
    if (!cases::openDataTable(session(), m_dataFolder, QStringLiteral("contract"), QString(), ro, &err))
        return base::fail(err);
    db::Table *c = customerRow();
    if (!c)
        return base::fail(QStringLiteral("找不到客戶 %1").arg(m_custId));
    fillPanel(*c);
    common::ContractTerm term;
    // Without a contract term the box stays empty rather than showing a lone "～".
    if (common::GetContractTerm(session(), QStringLiteral("contract"), m_custId, term))
        m_contract->setText(roc(term.start) + QStringLiteral("～") + roc(term.end));
    showStaff();
    // The filter boxes are set under the guard, so that their handlers do not rebuild the list
    // from a half-set filter; the single refillList afterwards does it once.
    m_filling = true;
    m_dateKind->setCurrentIndex(0);
    m_from->setValue(listStartDate(m_today));
    m_to->setValue(QDate());
    m_filling = false;
    refillList();
    // Selecting the top row also enables the edit button through the selection handler.
    if (m_list->topLevelItemCount() > 0)
        m_list->setCurrentItem(m_list->topLevelItem(0));
    // Comes last, so that nothing set while filling leaves the screen marked as changed.
    setUpdated(false);
    return base::ok();
}

// Copies the customer record into the panel. The guard stays up until the last box is set, because
// text boxes, drop-down lists and month boxes report a change by code just as they report one by
// the user.
void check::fillPanel(db::Table &c)
{
    m_filling = true;
    m_custNo->setText(fieldText(c, "cust_no"));
    m_tNo->setText(fieldText(c, "t_no"));
    m_pNo->setText(fieldText(c, "p_no"));
    m_place->setText(fieldText(c, "place"));
    m_address->setText(fieldText(c, "u_address"));
    m_kw->setText(fieldText(c, "c_kw"));
    m_person->setText(fieldText(c, "person2"));
    m_tel3->setText(fieldText(c, "tel_3"));
    chooseCycle(m_cycle, int(c.value(QStringLiteral("chk_cycle")).toDouble()));
    chooseCycle(m_fcycle, int(c.value(QStringLiteral("fchk_cycle")).toDouble()));
    m_co->setEditText(fieldText(c, "chk_co"));
    m_tel->setText(fieldText(c, "chk_tel"));
    // Not trimmed like the other texts, so blanks and line breaks in the remark stay as stored.
    m_remark->setPlainText(c.value(QStringLiteral("chk_remark")).toString());
    m_fdate->setValue(c.value(QStringLiteral("fchk_date")).toDate());
    m_fnext->setValue(c.value(QStringLiteral("fnext_date")).toDate());
    // Each flag number is a set of months in which bit m stands for month m and bit 0 is unused.
    // March and September give 8 + 512 = 520; 520 >> 3 is 65, whose lowest bit is 1, so box 3 is
    // checked, while 520 >> 4 is 32 and box 4 stays clear. FileSave packs them the same way.
    const int flags[2] = {int(c.value(QStringLiteral("chk_flag1")).toDouble()),
                          int(c.value(QStringLiteral("chk_flag2")).toDouble())};
    for (int r = 0; r < 2; ++r)
        for (int m = 1; m <= 12; ++m)
            m_months[r][m - 1]->setChecked((flags[r] >> m) & 1);
    m_filling = false;
}

// Reads the names from the tables each time, so it has to be called after whatever may have
// changed the staff. upd_checker relies on the text it leaves in the box.
void check::showStaff()
{
    m_staff->setText(common::GetStaffNames(session(), m_custId, QStringLiteral("K")));
}

// Opens the customer on the first show unless openCustomer was already called. A failure is
// reported, and the window still appears.
void check::showEvent(QShowEvent *event)
{
    if (!m_opened)
        if (const base::Status s = openCustomer(); !s.ok())
            common::Alert(s.error());
    ui::Mirelform::showEvent(event);
}

// The release of a button over the staff label opens the picker. Returning true ends the event
// there; everything else goes on to the base class.
bool check::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_staffLabel && event->type() == QEvent::MouseButtonRelease) {
        chooseStaff();
        return true;
    }
    return ui::Mirelform::eventFilter(watched, event);
}

// The picker's result is ignored: the names are read again in either case, so a cancelled choice
// just shows the old ones.
void check::chooseStaff()
{
    (void)screenOpener(QStringLiteral("sel_emps"),
                       {{QStringLiteral("caption"), QStringLiteral("選取業務")},
                        {QStringLiteral("owner_id"), m_custId},
                        {QStringLiteral("type"), QStringLiteral("K")},
                        {QStringLiteral("date"), m_today}},
                       true);
    showStaff();
}

// Replaces the next inspection date with one calculated from the chosen cycle and the last
// inspection date, overwriting a date typed by hand. With no cycle chosen the calculation gets
// code 0.
void check::inspectionCycleChosen()
{
    m_fnext->setValue(common::GetNextDate(cycleCode(m_fcycle), m_fdate->value()));
    setUpdated(true);
}

// Keeps the range in order by clearing the end that was not edited: with 1 June as start and 1 May
// just entered as end, the start becomes empty and the list is open on that side. Equal dates are
// kept as a range of one day. The guard stops the handler from calling itself through setValue.
void check::filterDateChanged(bool from)
{
    if (m_filling)
        return;
    m_filling = true;
    const QDate f = m_from->value(), t = m_to->value();
    if (from && f.isValid() && t.isValid() && f > t)
        m_to->setValue(QDate());
    if (!from && f.isValid() && t.isValid() && t < f)
        m_from->setValue(QDate());
    m_filling = false;
    refillList();
}

// Fills new and existing rows alike, so the columns here must match the header labels set in
// build.
void check::setItem(QTreeWidgetItem *item, const VisitRow &row)
{
    item->setData(0, kIdRole, row.id);
    item->setText(0, roc(row.chkDate));
    item->setText(1, roc(row.chkDate));
    item->setText(2, row.kind);
    item->setText(3, roc(row.nextDate));
    item->setText(4, row.nextKind);
    item->setText(5, row.staffNames);
    item->setText(6, roc(row.callDate));
    item->setText(7, roc(row.fixedDate));
}

// Null when the visit has no row, for instance because the filter hides it.
QTreeWidgetItem *check::itemOf(const QString &visitId) const
{
    for (int i = 0; i < m_list->topLevelItemCount(); ++i)
        if (m_list->topLevelItem(i)->data(0, kIdRole).toString() == visitId.trimmed())
            return m_list->topLevelItem(i);
    return nullptr;
}

// Rebuilds the rows from the tables, so former row pointers and the selection are gone afterwards.
void check::refillList()
{
    if (m_filling || !m_opened)
        return;
    m_list->clear();
    const VisitFilter filter{m_dateKind->currentIndex() == 1 ? DateKind::NextVisit : DateKind::Visit, m_from->value(),
                             m_to->value(), m_search->text()};
    QList<VisitRow> shown;
    for (const VisitRow &row : customerVisits(session(), m_custId))
        if (matchesFilter(row, filter))
            shown.append(row);
    // The two boxes take the first row that passed the filter, in the order customerVisits
    // delivers, before the list is sorted. They change with the filter and are empty when nothing
    // matches.
    m_lastVisit->setText(shown.isEmpty() ? QString() : roc(shown.first().chkDate));
    m_nextVisit->setText(shown.isEmpty() ? QString() : roc(shown.first().nextDate));
    // Giving the list as parent appends the row and hands it over to the list.
    for (const VisitRow &row : shown)
        setItem(new QTreeWidgetItem(m_list), row);
    // A refill goes back to the first column in descending order, whatever header was clicked
    // before; the indicator is set to agree with it.
    m_list->sortItems(0, Qt::DescendingOrder);
    m_list->header()->setSortIndicator(0, Qt::DescendingOrder);
    m_edit->setEnabled(!m_list->selectedItems().isEmpty());
}

void check::update_lv_item(const QString &visitId)
{
    QTreeWidgetItem *item = itemOf(visitId);
    if (!item)
        return;
    // A recno of 0 means that no record was found, and the old row is then left as it is. The
    // filter is not applied here, so an edited visit keeps its row even if it no longer matches.
    const VisitRow row = visitRow(session(), visitId);
    if (row.recno != 0)
        setItem(item, row);
}

// The text in the staff box decides whether the customer has staff, so the box must be up to date.
// After a failed adoption the names are read again as well.
void check::upd_checker(const QString &visitId)
{
    if (!m_staff->text().trimmed().isEmpty())
        return;
    base::Result<bool> added = adoptPatrolStaff(session(), m_custId, visitId);
    if (!added.ok())
        common::Alert(added.error());
    showStaff();
}

// The record is written before the editor opens, so leaving the editor without a result still
// leaves the new visit in the table and in the list. The cycle passed on is the one on the screen,
// even if it has not been saved.
void check::addVisit()
{
    base::Result<QString> id =
        fieldwork::addVisit(*session().table(QStringLiteral("check")), m_custId, cycleCode(m_cycle), common::programToday());
    if (!id.ok()) {
        common::Alert(id.error());
        return;
    }
    auto *item = new QTreeWidgetItem;
    setItem(item, visitRow(session(), id.value()));
    // The new row goes in without a look at the filter, so the visit just created is visible even
    // when the filter would hide it.
    m_list->insertTopLevelItem(0, item);
    m_list->clearSelection();
    item->setSelected(true);
    m_list->setCurrentItem(item);
    m_list->scrollToItem(item);
    openEditor(id.value());
}

void check::editVisit()
{
    const QList<QTreeWidgetItem *> selected = m_list->selectedItems();
    if (selected.isEmpty())
        return;
    openEditor(selected.first()->data(0, kIdRole).toString());
}

// Opened modally, since a result comes back only then. No result or a blank one means that nothing
// needs refreshing; otherwise it is the id of the changed visit. The row is refreshed first, then
// its participants may become the customer's staff.
void check::openEditor(const QString &visitId)
{
    const std::optional<QString> changed =
        screenOpener(QStringLiteral("check_edit_1"),
                     {{QStringLiteral("co_id"), visitId}, {QStringLiteral("chk_cycle"), cycleCode(m_cycle)}}, true);
    if (!changed || changed->trimmed().isEmpty())
        return;
    update_lv_item(*changed);
    upd_checker(*changed);
}

void check::DeleteData()
{
    const QList<QTreeWidgetItem *> selected = m_list->selectedItems();
    if (selected.isEmpty()) {
        common::Alert(QStringLiteral("請先選取要刪除的巡檢報告"));
        return;
    }
    QTreeWidgetItem *item = selected.first();
    const QString id = item->data(0, kIdRole).toString();
    // The approval is read from the table at this moment, as the row does not hold it. It is
    // checked before the question, so the user is not asked to confirm a deletion that will be
    // refused.
    if (isApproved(visitRow(session(), id).approved)) {
        common::Alert(approvedDeleteRefusal());
        return;
    }
    if (!common::Confirm(QStringLiteral("確定要刪除此巡檢報告嗎 ?")))
        return;
    if (const base::Status s = deleteVisit(session(), id); !s.ok()) {
        common::Alert(s.error());
        return;
    }
    // Done only once the record is deleted, so a failure keeps the row. The destructor of a
    // QTreeWidgetItem takes it out of its list.
    delete item;
}

// Finds the record anew, because other work may have moved the table since the panel was filled.
// Returns false after reporting an error and leaves the updated mark set, so the edits still count
// as unsaved.
bool check::FileSave()
{
    db::Table *c = customerRow();
    if (!c) {
        common::Alert(QStringLiteral("找不到客戶 %1").arg(m_custId));
        return false;
    }
    // Starting from 0, each checked box adds its bit: January alone gives 2, December alone 4096,
    // all twelve 8190.
    int flags[2] = {0, 0};
    for (int r = 0; r < 2; ++r)
        for (int m = 1; m <= 12; ++m)
            if (m_months[r][m - 1]->isChecked())
                flags[r] |= 1 << m;
    // A cleared date box is written as the table's empty date, which erases a date stored earlier.
    auto date = [](const QDate &d) { return d.isValid() ? db::Value(d) : db::Value::emptyDate(); };
    if (!c->setValues({{QStringLiteral("chk_cycle"), cycleCode(m_cycle)},
                       {QStringLiteral("chk_co"), m_co->currentText()},
                       {QStringLiteral("chk_tel"), m_tel->text()},
                       {QStringLiteral("chk_remark"), m_remark->toPlainText()},
                       {QStringLiteral("chk_flag1"), flags[0]},
                       {QStringLiteral("chk_flag2"), flags[1]},
                       {QStringLiteral("fchk_cycle"), cycleCode(m_fcycle)},
                       {QStringLiteral("fchk_date"), date(m_fdate->value())},
                       {QStringLiteral("fnext_date"), date(m_fnext->value())}})) {
        common::Alert(QStringLiteral("無法寫入 customer：") + c->lastError());
        return false;
    }
    setUpdated(false);
    return true;
}

void check::Report()
{
    // Pending edits are saved first, and a failed save keeps the report from opening. The report
    // screen is not modal, so there is no result to wait for.
    if (updated() && !FileSave())
        return;
    (void)screenOpener(QStringLiteral("check_print_1"), {{QStringLiteral("cust_id"), m_custId}}, false);
}

} // namespace fieldwork
