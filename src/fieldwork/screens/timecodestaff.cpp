/*
 * Runs the daily work-hour entry form, its list of unapproved days and its case picker. Choosing a
 * date fills the employee list, and choosing an employee loads that day's rows into m_rows, from
 * which the grid is drawn. Cell edits change m_rows first, then redraw the row and totals; saving
 * writes m_rows under m_empId and m_day, so pending changes are saved before either moves on.
 * m_filling marks the form's own writes to its widgets, so that their signals are not taken for
 * user input. Printing builds a work table from the saved data and hands it to the print commands.
 */
#include "fieldwork/screens/timecodestaff.h"

#include "common/cycles.h"
#include "common/messages.h"
#include "fieldwork/screens/timecodeprint.h"
#include "fieldwork/worktimeprint.h"
#include "frame/globals.h"
#include "frame/screens/modal.h"
#include "report/tabledatasource.h"
#include "frame/rights.h"
#include "setup/timeset.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace fieldwork {

namespace {

// "0830" as "08:30"; blanks stay blank.
QString clockText(const QString &hhmm)
{
    // Just four-character times get the colon: "0830" becomes "08:30", while "830" stays as it is.
    const QString t = hhmm.trimmed();
    return t.size() == 4 ? t.left(2) + QLatin1Char(':') + t.mid(2) : t;
}

// A typed time without its colon and blanks.
QString typedTime(const QString &text)
{
    QString t = text;
    t.remove(QLatin1Char(':'));
    return t.trimmed();
}

QTableWidgetItem *cell(const QString &text, bool editable)
{
    // The item has no owner until setItem hands it to the table, which then deletes it.
    auto *item = new QTableWidgetItem(text);
    if (!editable)
        item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    return item;
}

} // namespace

co_timecode_staff::co_timecode_staff(const QString &dataFolder, QWidget *parent)
    : ui::Mirelform(QStringLiteral("co_timecode_staff"), parent), m_folder(dataFolder)
{
    setWindowTitle(QStringLiteral("工時登錄"));
    toolbarcontrolstring = QStringLiteral("DP|");

    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("日期:")));
    m_date = new QDateEdit(body());
    m_date->setCalendarPopup(true);
    m_date->setDisplayFormat(QStringLiteral("yyyy/MM/dd"));
    top->addWidget(m_date);
    top->addStretch();

    m_emps = new QTreeWidget(body());
    m_emps->setColumnCount(2);
    m_emps->setHeaderLabels({QStringLiteral("編號"), QStringLiteral("姓名")});
    m_emps->setRootIsDecorated(false);
    m_emps->setFixedWidth(190);

    m_grid = new QTableWidget(0, TimecodeColumns, body());
    m_grid->setObjectName(QStringLiteral("co_timecode_staff"));
    m_grid->setHorizontalHeaderLabels({QStringLiteral("起始\n時間"), QStringLiteral("結束\n時間"), QStringLiteral("類別"),
                                       QString(), QStringLiteral("案件編號"), QStringLiteral("客戶編號"),
                                       QStringLiteral("工作內容"), QStringLiteral("到達\n時間"), QStringLiteral("離開\n時間"),
                                       QStringLiteral("誤餐\n早"), QStringLiteral("誤餐\n午"), QStringLiteral("誤餐\n晚"),
                                       QStringLiteral("誤餐\n宵"), QStringLiteral("誤餐夜"), QStringLiteral("申請人")});
    // Same order as the headers above. If TimecodeColumns grows without a width being added here,
    // the extra column gets width 0.
    const int widths[TimecodeColumns] = {50, 50, 62, 24, 120, 90, 220, 50, 50, 34, 34, 34, 34, 50, 110};
    for (int c = 0; c < TimecodeColumns; ++c)
        m_grid->setColumnWidth(c, widths[c]);
    m_grid->setColumnHidden(ColApplicant, frame::globals().emp_user == 0);

    auto *totals = new QHBoxLayout;
    m_normal = new QLabel(body());
    m_overtime = new QLabel(body());
    totals->addWidget(new QLabel(QStringLiteral("正常時數:")));
    totals->addWidget(m_normal);
    totals->addWidget(new QLabel(QStringLiteral("H")));
    totals->addWidget(new QLabel(QStringLiteral("加班時數:")));
    totals->addWidget(m_overtime);
    totals->addWidget(new QLabel(QStringLiteral("H")));
    totals->addStretch();
    auto *names = new QHBoxLayout;
    m_custName = new QLineEdit(body());
    m_caseName = new QLineEdit(body());
    for (QLineEdit *e : {m_custName, m_caseName})
        e->setReadOnly(true);
    names->addWidget(new QLabel(QStringLiteral("客戶名稱:")));
    names->addWidget(m_custName);
    names->addWidget(new QLabel(QStringLiteral("工程名稱:")));
    names->addWidget(m_caseName);

    auto *buttons = new QHBoxLayout;
    // The object name given here is what button() later searches for.
    auto make = [&](const QString &name, const QString &caption) {
        auto *b = new QPushButton(caption, body());
        b->setObjectName(name);
        buttons->addWidget(b);
        return b;
    };
    m_add = make(QStringLiteral("add"), QStringLiteral("新增(&A)"));
    m_approve = make(QStringLiteral("approve"), QStringLiteral("簽核(&V)"));
    m_unapprove = make(QStringLiteral("unapprove"), QStringLiteral("取消簽核(&V)"));
    m_copy = make(QStringLiteral("copy"), QStringLiteral("複製"));
    m_copy->setToolTip(QStringLiteral("複製此員工當日之全部工時記錄到剪貼簿"));
    m_paste = make(QStringLiteral("paste"), QStringLiteral("貼上"));
    m_paste->setToolTip(QStringLiteral("從剪貼簿讀入工時記錄"));
    m_timeSet = make(QStringLiteral("timeSet"), QStringLiteral("上班時間設定(&S)"));
    m_unapvButton = make(QStringLiteral("unapproved"), QStringLiteral("未簽核查詢(&Q)"));
    buttons->addStretch();
    // Right 14 shows the three signing buttons. Together with checkuser it also makes the grid
    // read-only, see signerLock().
    const bool signerRight = frame::UserAvalible(14, true);
    m_approve->setVisible(signerRight);
    m_unapprove->setVisible(signerRight);
    m_unapvButton->setVisible(signerRight);

    auto *right = new QVBoxLayout;
    right->addWidget(m_grid, 1);
    right->addLayout(totals);
    right->addLayout(names);
    right->addLayout(buttons);
    auto *middle = new QHBoxLayout;
    middle->addWidget(m_emps);
    middle->addLayout(right, 1);
    auto *all = new QVBoxLayout(body());
    all->addLayout(top);
    all->addLayout(middle, 1);
    body()->setMinimumSize(1080, 540);

    connect(m_add, &QPushButton::clicked, this, &co_timecode_staff::addRow);
    connect(m_approve, &QPushButton::clicked, this, &co_timecode_staff::approve);
    connect(m_unapprove, &QPushButton::clicked, this, &co_timecode_staff::unapprove);
    connect(m_copy, &QPushButton::clicked, this, &co_timecode_staff::copyRows);
    connect(m_paste, &QPushButton::clicked, this, &co_timecode_staff::pasteRows);
    connect(m_timeSet, &QPushButton::clicked, this, &co_timecode_staff::openTimeSet);
    connect(m_unapvButton, &QPushButton::clicked, this, &co_timecode_staff::openUnapproved);
    // showDate() sets the date field itself; without the flag that would call showDate() a second
    // time from within.
    connect(m_date, &QDateEdit::dateChanged, this, [this](const QDate &d) {
        if (!m_filling)
            showDate(d);
    });
    connect(m_emps, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *item) {
        if (m_filling)
            return;
        // Must come before m_empId changes, because FileSave() stores the rows under m_empId,
        // which here still names the employee being left.
        saveIfChanged();
        m_empId = item ? item->data(0, Qt::UserRole).toString() : QString();
        loadEmployee();
    });
    // Emitted for items written by code as well as by the user, so fillRow() and tickMeal() raise
    // m_filling around their own writes.
    connect(m_grid, &QTableWidget::itemChanged, this, [this](QTableWidgetItem *item) {
        if (m_filling)
            return;
        // The row is shown again afterwards, which replaces the item: not while it reports.
        const int r = item->row(), c = item->column();
        // State and text are copied now because the item may already be replaced when the queued
        // call runs.
        const bool ticked = item->checkState() == Qt::Checked;
        const QString text = item->text();
        // tickMeal() counts meals from 1, so column ColMeal1 + 2 arrives there as meal 3.
        QMetaObject::invokeMethod(this, [this, r, c, ticked, text] {
            if (c >= ColMeal1 && c <= ColMeal4)
                tickMeal(r, c - ColMeal1 + 1, ticked);
            else
                typeCell(r, c, text);
        }, Qt::QueuedConnection);
    });
    connect(m_grid, &QTableWidget::currentCellChanged, this, [this] { renewNames(); });

    // Stays last: opening shows today's date at once, which needs the widgets above to exist.
    const base::Status opened = openRecord();
    if (!opened.ok())
        common::Alert(opened.error());
}

co_timecode_staff::~co_timecode_staff()
{
    // The list window is created without a parent, so Qt does not delete it along with this form.
    if (m_unapv)
        delete m_unapv.data();
}

base::Status co_timecode_staff::openRecord()
{
    // A second call does nothing. m_opened is set once the tables are open, so a failed opening
    // can be tried again.
    if (m_opened)
        return base::ok();
    const base::Status s = openWorktimeTables(session(), m_folder);
    if (!s.ok())
        return s;
    m_opened = true;
    // Read before showDate(), whose totals already use the lunch setting.
    m_hours = hourSettings(session());
    showDate(common::programToday());
    return base::ok();
}

bool co_timecode_staff::signerLock() const
{
    return frame::globals().checkuser && frame::UserAvalible(14, true);
}

bool co_timecode_staff::gridReadOnly() const
{
    // No employee, an approved day or a signer's view each lock the grid. typeCell(),
    // chooseKind(), tickMeal() and takeCase() ask again themselves, since a queued edit can arrive
    // after the state has changed.
    return m_empId.isEmpty() || m_approved || signerLock();
}

QPushButton *co_timecode_staff::button(const QString &name) const
{
    // Gives null when no button has that object name.
    return findChild<QPushButton *>(name);
}

QString co_timecode_staff::getkind(const QDate &date, const QString &start) const
{
    return fieldwork::getkind(date, start, m_hours.normalEnd);
}

void co_timecode_staff::refuse(const QString &text)
{
    common::Alert(text);
}

bool co_timecode_staff::saveIfChanged()
{
    // Having nothing to save counts as success; false means that a save was tried and failed.
    return !updated() || FileSave();
}

bool co_timecode_staff::FileSave()
{
    // Without an employee or a valid day nothing is written, yet the changed mark is cleared and
    // the result is true.
    if (!m_empId.isEmpty() && m_day.isValid()) {
        const base::Status saved = saveEmployeeDay(session(), m_empId, m_day, m_rows);
        // A failed save returns before setUpdated(false), so the rows still count as changed.
        if (!saved.ok()) {
            common::Alert(saved.error());
            return false;
        }
    }
    setUpdated(false);
    return true;
}

void co_timecode_staff::showDate(const QDate &date)
{
    // Runs while m_day and m_empId still name the day being left, so the rows are stored under the
    // right key.
    saveIfChanged();
    m_day = date;
    // Clearing and refilling the list moves its current item, which would otherwise save and load
    // employees halfway through. The flag holds this back, and loadEmployee() is called once at
    // the end.
    m_filling = true;
    if (m_date->date() != date)
        m_date->setDate(date);
    m_emps->clear();
    base::Result<QList<EmployeeEntry>> list = employeesOnDate(session(), date);
    if (!list.ok())
        common::Alert(list.error());
    // A failed query gives an empty list, so the form ends up with no employee and a locked grid.
    for (const EmployeeEntry &e : list.ok() ? *list : QList<EmployeeEntry>()) {
        auto *item = new QTreeWidgetItem(m_emps, {e.empNo, e.name});
        // Column 0 carries the employee id and column 1 the approval flag as hidden data.
        // selectEmployee() searches by the id, and loadEmployee() takes the flag from here.
        item->setData(0, Qt::UserRole, e.empId);
        item->setIcon(0, style()->standardIcon(e.approved ? QStyle::SP_DialogApplyButton : QStyle::SP_DialogCancelButton));
        item->setData(1, Qt::UserRole, e.approved);
    }
    // Right 19 is passed inverted here, but as it stands to chooseCaseNumber() in typeCell(),
    // which also receives this list.
    base::Result<QStringList> choices = caseChoices(session(), common::programToday(), !frame::UserAvalible(19, true));
    if (!choices.ok())
        common::Alert(choices.error());
    m_choices = choices.ok() ? *choices : QStringList();
    if (m_emps->topLevelItemCount() > 0)
        m_emps->setCurrentItem(m_emps->topLevelItem(0));
    // Read directly, because the handler that normally sets m_empId was held back by m_filling.
    QTreeWidgetItem *current = m_emps->currentItem();
    m_filling = false;
    m_empId = current ? current->data(0, Qt::UserRole).toString() : QString();
    loadEmployee();
}

void co_timecode_staff::loadEmployee()
{
    // Emptied first, so that a failed load leaves an empty grid and not the previous employee's
    // rows.
    m_rows.clear();
    m_approved = false;
    if (!m_empId.isEmpty() && m_day.isValid()) {
        base::Result<QList<WorkRow>> rows = loadEmployeeDay(session(), m_empId, m_day);
        if (!rows.ok())
            common::Alert(rows.error());
        else
            m_rows = *rows;
    }
    // Approval comes from the list entry, not from the rows, and has to be known before
    // fillGrid(), which locks the grid by it.
    if (QTreeWidgetItem *item = m_emps->currentItem())
        m_approved = item->data(1, Qt::UserRole).toBool();
    fillGrid();
    if (!m_rows.isEmpty())
        m_grid->setCurrentCell(0, ColStart);
    renew();
}

void co_timecode_staff::set_data()
{
    loadEmployee();
}

void co_timecode_staff::selectEmployee(const QString &empId)
{
    for (int i = 0; i < m_emps->topLevelItemCount(); ++i)
        if (m_emps->topLevelItem(i)->data(0, Qt::UserRole).toString() == empId) {
            // The change of current item triggers the save and load in the constructor's handler.
            // If the employee is already current, no signal comes and nothing is reloaded.
            m_emps->setCurrentItem(m_emps->topLevelItem(i));
            return;
        }
    // An empty id clears the selection; an unknown id leaves it unchanged.
    if (empId.isEmpty())
        m_emps->setCurrentItem(nullptr);
}

void co_timecode_staff::goTo(const QDate &date, const QString &empId)
{
    // Comes first because it rebuilds the list searched by selectEmployee(). If the employee is
    // not listed on that date, the first entry stays selected.
    showDate(date);
    selectEmployee(empId);
}

void co_timecode_staff::fillGrid()
{
    m_filling = true;
    m_grid->setRowCount(int(m_rows.size()));
    for (int r = 0; r < m_rows.size(); ++r)
        fillRow(r);
    const bool ro = gridReadOnly();
    // Set on each fill, since approval or a change of employee can switch the grid between open
    // and locked.
    m_grid->setEditTriggers(ro ? QAbstractItemView::NoEditTriggers : QAbstractItemView::AllEditTriggers);
    m_grid->setSelectionMode(ro ? QAbstractItemView::NoSelection : QAbstractItemView::SingleSelection);
    m_filling = false;
}

void co_timecode_staff::fillRow(int r)
{
    // Keeps the caller's state: within fillGrid() the flag must stay raised between rows, while
    // after a call from typeCell() it drops back to false.
    const bool was = m_filling;
    m_filling = true;
    const WorkRow &w = m_rows.at(r);
    const bool ro = gridReadOnly();
    m_grid->setItem(r, ColStart, cell(clockText(w.bTime), true));
    m_grid->setItem(r, ColEnd, cell(clockText(w.eTime), true));
    auto *kind = new QComboBox;
    kind->addItems({kindNormal, kindOvertime, kindHoliday});
    kind->setCurrentText(w.kind);
    kind->setEnabled(!ro);
    // The row number is fixed in the lambda, so whatever shifts rows has to refill the grid, as
    // DeleteData() does through fillGrid(). Connecting after setCurrentText() keeps the initial
    // value from being reported as a choice.
    connect(kind, &QComboBox::currentTextChanged, this, [this, r](const QString &k) {
        if (!m_filling)
            chooseKind(r, k);
    });
    m_grid->setCellWidget(r, ColKind, kind);
    auto *pick = new QToolButton;
    pick->setText(QStringLiteral("..."));
    pick->setEnabled(!ro);
    connect(pick, &QToolButton::clicked, this, [this, r] { pickCase(r); });
    m_grid->setCellWidget(r, ColPick, pick);
    m_grid->setItem(r, ColCase, cell(w.quoNo, true));
    // A row with a case takes its customer from that case, so the cell is grey and locked; without
    // a case the customer number can be typed.
    QTableWidgetItem *cust = cell(w.custNo, w.quoId.isEmpty());
    if (!w.quoId.isEmpty())
        cust->setBackground(Qt::lightGray);
    m_grid->setItem(r, ColCustomer, cust);
    m_grid->setItem(r, ColContents, cell(w.contents, true));
    // Arrival and leaving times are display only, in red for imported rows and black for the
    // others.
    for (const int c : {int(ColArrive), int(ColLeave)}) {
        QTableWidgetItem *t = cell(clockText(c == ColArrive ? w.afTime : w.lfTime), false);
        t->setFlags(t->flags() & ~Qt::ItemIsSelectable);
        t->setForeground(w.imported() ? Qt::red : Qt::black);
        m_grid->setItem(r, c, t);
    }
    for (int n = 0; n < 4; ++n) {
        QTableWidgetItem *tick = cell(QString(), false);
        tick->setFlags((tick->flags() | Qt::ItemIsUserCheckable) & ~Qt::ItemIsEditable);
        // Turning off the edit triggers does not stop a click on a check box, so in a locked grid
        // the item itself is disabled.
        if (ro)
            tick->setFlags(tick->flags() & ~Qt::ItemIsEnabled);
        // Meals count from 0 in dl, so dl[0] belongs to ColMeal1 and dl[3] to ColMeal1 + 3.
        tick->setCheckState(w.dl[n] ? Qt::Checked : Qt::Unchecked);
        m_grid->setItem(r, ColMeal1 + n, tick);
    }
    m_grid->setItem(r, ColMealFee, cell(QString::number(w.dlFee), true));
    m_grid->setItem(r, ColApplicant, cell(show_emp(session(), w.uId), false));
    m_filling = was;
}

void co_timecode_staff::renew()
{
    // Computed from m_rows, so unsaved edits are already included.
    const DayTotals t = dayTotals(m_rows, m_hours.lunch);
    m_normal->setText(tenthsText(t.normalTenths));
    m_overtime->setText(tenthsText(t.overtimeTenths));
    // The button states are working rules: addRow(), approve(), unapprove(), copyRows() and
    // pasteRows() return at once when their button is disabled. Any change to the day, employee,
    // approval, rows or copied rows therefore has to end in renew().
    const bool entry = m_day.isValid() && !m_empId.isEmpty() && !m_approved && frame::UserAvalible(11, true);
    m_add->setEnabled(entry);
    m_copy->setEnabled(entry);
    m_paste->setEnabled(entry && m_clipboard.has_value());
    // A day without rows cannot be approved. Approving and its reversal exclude each other through
    // m_approved.
    m_approve->setEnabled(m_day.isValid() && !m_empId.isEmpty() && !m_approved && !m_rows.isEmpty());
    m_unapprove->setEnabled(m_day.isValid() && !m_empId.isEmpty() && m_approved);
    renewNames();
}

void co_timecode_staff::renewNames()
{
    const int r = m_grid->currentRow();
    // The current row is -1 when no cell is current; both names are then blank.
    const bool valid = r >= 0 && r < m_rows.size();
    m_custName->setText(valid ? customerName(session(), m_rows.at(r).custId) : QString());
    m_caseName->setText(valid ? caseDescription(session(), m_rows.at(r).quoId) : QString());
}

void co_timecode_staff::typeCell(int r, int column, const QString &text)
{
    // Edits arrive through a queued call, by which time the row may be gone or the day locked.
    if (r < 0 || r >= m_rows.size() || gridReadOnly())
        return;
    WorkRow &w = m_rows[r];
    switch (column) {
    case ColStart:
    case ColEnd: {
        const QString t = typedTime(text);
        const bool isEnd = column == ColEnd;
        // An empty time passes this test. An empty start is stored; an empty end falls under the
        // check against the start below.
        if (!t.isEmpty() && !isClockTime(t, isEnd)) {
            refuse(QStringLiteral("【") + text + QStringLiteral("】不是正確的時間."));
        } else if (!isEnd) {
            w.bTime = t;
            // Times compare as text, which suits equal lengths such as "0900" and "1300". With a
            // row of 0830 to 1200, typing start 1300 moves the end to 1300 too, so the row never
            // ends before it starts.
            if (w.eTime.isEmpty() || w.eTime < t)
                w.eTime = t;
            setUpdated(true);
        } else if (t < w.bTime) {
            // With start 1300, typing end 0900 stores 1300 and tells the user. A blank end is also
            // less than any filled start and is handled the same way.
            w.eTime = w.bTime;
            refuse(QStringLiteral("結束時間不可小於起始時間"));
            setUpdated(true);
        } else {
            w.eTime = t;
            setUpdated(true);
        }
        break;
    }
    case ColCase: {
        const CaseChoice c = chooseCaseNumber(session(), text, m_choices, frame::UserAvalible(19, true));
        if (!text.trimmed().isEmpty())
            setUpdated(true);
        if (!c.refusal.isEmpty())
            refuse(c.refusal);
        // A refused blank entry keeps the row's present case. Other text goes on to the
        // assignments below even after a refusal, and the row takes the ids and numbers held in
        // the choice.
        if (text.trimmed().isEmpty() && !c.refusal.isEmpty())
            break;
        w.quoId = c.quoId;
        w.custId = c.custId;
        w.quoNo = c.quoNo;
        w.custNo = c.custNo;
        if (text.trimmed().isEmpty())
            setUpdated(true);
        break;
    }
    case ColCustomer: {
        // The customer belongs to the case here; redrawing the row below puts the stored number
        // back.
        if (!w.quoId.isEmpty())
            break;
        const CustomerChoice c = chooseCustomerNumber(session(), text);
        if (!c.refusal.isEmpty()) {
            // A refused number empties the customer; the old one is not kept.
            refuse(c.refusal);
            w.custId.clear();
            w.custNo.clear();
        } else {
            w.custId = c.custId;
            // The typed number is kept just when it led to a customer id, so number and id are
            // both set or both blank.
            w.custNo = c.custId.isEmpty() ? QString() : text.trimmed();
        }
        setUpdated(true);
        break;
    }
    case ColContents:
        w.contents = text;
        setUpdated(true);
        break;
    case ColMealFee:
        // toInt() gives 0 for text that is no number, so "120" is stored as 120 and "abc" as 0.
        w.dlFee = text.trimmed().toInt();
        setUpdated(true);
        break;
    default:
        return;
    }
    // Also reached after a refusal, so that rejected text in the cell gives way to the stored
    // value.
    fillRow(r);
    renew();
}

void co_timecode_staff::chooseKind(int r, const QString &kind)
{
    if (r < 0 || r >= m_rows.size() || gridReadOnly())
        return;
    // The combo box already shows the new kind, so the row is not redrawn; just the totals need
    // renewing.
    m_rows[r].kind = kind;
    setUpdated(true);
    renew();
}

void co_timecode_staff::tickMeal(int r, int n, bool on)
{
    if (r < 0 || r >= m_rows.size() || n < 1 || n > 4 || gridReadOnly())
        return;
    // Receives the whole list and not one row, which is why the loop below sets the boxes of this
    // meal in every row again. The meal number drops from 1 to 4 down to 0 to 3.
    setMealFlag(m_rows, r, n - 1, on);
    setUpdated(true);
    // Without the flag each setCheckState() that changes a box would be taken as another tick by
    // the user.
    m_filling = true;
    for (int i = 0; i < m_rows.size(); ++i)
        if (QTableWidgetItem *t = m_grid->item(i, ColMeal1 + n - 1))
            t->setCheckState(m_rows.at(i).dl[n - 1] ? Qt::Checked : Qt::Unchecked);
    m_filling = false;
}

void co_timecode_staff::set_dl_x(int row, int n)
{
    tickMeal(row, n, true);
}

void co_timecode_staff::takeCase(int r, const QString &quoId)
{
    if (r < 0 || r >= m_rows.size() || quoId.isEmpty() || gridReadOnly())
        return;
    const CaseChoice c = caseById(session(), quoId);
    WorkRow &w = m_rows[r];
    // Case and customer are replaced together, keeping the rule that a row with a case has that
    // case's customer.
    w.quoId = c.quoId;
    w.custId = c.custId;
    w.quoNo = c.quoNo;
    w.custNo = c.custNo;
    setUpdated(true);
    fillRow(r);
    renew();
}

void co_timecode_staff::pickCase(int r)
{
    if (r < 0 || r >= m_rows.size())
        return;
    co_show_uc_prj picker(session(), m_rows.at(r).quoId, this);
    // exec() runs its own event loop, so takeCase() tests the row and the lock once more when the
    // picker returns.
    if (picker.exec() == QDialog::Accepted)
        takeCase(r, picker.chosen());
}

void co_timecode_staff::addRow()
{
    if (!m_add->isEnabled())
        return;
    // Returns the index of the added row, which becomes current after fillGrid() has given the
    // grid that many rows.
    const int r = addWorkRow(m_rows, frame::globals().loginuserid.trimmed());
    setUpdated(true);
    fillGrid();
    m_grid->setCurrentCell(r, ColStart);
    renew();
}

void co_timecode_staff::DeleteData()
{
    const int r = m_grid->currentRow();
    DeleteState state;
    state.signer = signerLock();
    state.hasEmployee = !m_empId.isEmpty();
    state.approved = m_approved;
    // With no current row this is false, and the refusal rests on the other three states.
    state.imported = r >= 0 && r < m_rows.size() && m_rows.at(r).imported();
    const QString refusal = deleteRefusal(state);
    if (!refusal.isEmpty()) {
        refuse(refusal);
        return;
    }
    // Tested after the refusal, so the user hears the reason for a locked day even when no row is
    // current.
    if (r < 0 || r >= m_rows.size())
        return;
    // The stored row goes first; if that fails, the row stays in m_rows and on the screen.
    const base::Status deleted = deleteWorkRow(session(), m_rows.at(r).id);
    if (!deleted.ok()) {
        common::Alert(deleted.error());
        return;
    }
    m_rows.removeAt(r);
    fillGrid();
    // Selects the row that moved up, or the new last one. Deleting index 4 of five rows gives
    // qMin(4, 3) = 3; deleting index 1 stays at 1.
    if (!m_rows.isEmpty())
        m_grid->setCurrentCell(qMin(r, int(m_rows.size()) - 1), ColStart);
    renew();
    m_grid->setFocus();
}

void co_timecode_staff::approve()
{
    // Saving first makes the approval cover the rows as shown; if the save fails, the day is not
    // approved.
    if (m_approve->isEnabled() && saveIfChanged())
        setDayApproval(true);
}

void co_timecode_staff::unapprove()
{
    // Needs no save beforehand, because an approved day cannot be edited in the grid.
    if (m_unapprove->isEnabled())
        setDayApproval(false);
}

void co_timecode_staff::setDayApproval(bool approved)
{
    const base::Status s = setApproved(session(), m_empId, m_day, approved);
    if (!s.ok()) {
        common::Alert(s.error());
        return;
    }
    // Changed after the session has accepted it. The list entry has to follow, since
    // loadEmployee() reads the approval back from there.
    m_approved = approved;
    if (QTreeWidgetItem *item = m_emps->currentItem()) {
        item->setData(1, Qt::UserRole, approved);
        item->setIcon(0, style()->standardIcon(approved ? QStyle::SP_DialogApplyButton : QStyle::SP_DialogCancelButton));
    }
    fillGrid();
    renew();
}

void co_timecode_staff::copyRows()
{
    if (!m_copy->isEnabled())
        return;
    // The copy lives in m_clipboard, not on the system clipboard, and survives a change of date or
    // employee here. renew() then enables pasting.
    m_clipboard = m_rows;
    renew();
}

void co_timecode_staff::pasteRows()
{
    if (!m_paste->isEnabled() || !m_clipboard)
        return;
    // The namespace is needed because this method hides the free function of the same name. A
    // negative result leaves the changed mark alone.
    const int first = fieldwork::pasteRows(m_rows, *m_clipboard);
    if (first < 0)
        return;
    setUpdated(true);
    fillGrid();
    m_grid->setCurrentCell(0, ColStart);
    renew();
}

void co_timecode_staff::openTimeSet()
{
    if (db::Table *system = session().table(QStringLiteral("system"))) {
        setup::time_set(*system, this);
        // Read again after the dialog, since the totals use the lunch setting and getkind() uses
        // normalEnd.
        m_hours = hourSettings(session());
        renew();
    }
}

void co_timecode_staff::openUnapproved()
{
    // One list at a time: an open one is brought to the front and keeps the days it was made with.
    if (m_unapv) {
        m_unapv->raise();
        return;
    }
    base::Result<QList<UnapprovedDay>> days = unapprovedDays(session(), m_day);
    if (!days.ok()) {
        common::Alert(days.error());
        return;
    }
    m_unapv = new co_timecode_unaprv(this, *days);
    m_unapv->show();
}

void co_timecode_staff::Report()
{
    // The report is built from the session, not from m_rows, so unsaved edits would be missing
    // from it. If the save fails, the print dialog does not open.
    if (!saveIfChanged())
        return;
    frame::runModal(new co_timecode_print_s(this, this));
}

void co_timecode_staff::report_x(const QString &word)
{
    // Without a dialog the Employee report is used, with this form as the parent window.
    report_x(word, dailyLayoutName(DailyReport::Employee) + QStringLiteral(".layout"), nullptr);
}

void co_timecode_staff::report_x(const QString &word, const QString &layoutFile, QWidget *dialog)
{
    // Removes the last suffix, so that the rest can be compared with the report names. A name
    // matching neither of the two below counts as the Employee report.
    const QString stem = QFileInfo(layoutFile).completeBaseName();
    DailyReport kind = DailyReport::Employee;
    for (const DailyReport r : {DailyReport::ByEmployee, DailyReport::ByCase})
        if (dailyLayoutName(r) == stem)
            kind = r;
    db::SelectGuard back(session());
    // The earlier commands were given a raw pointer to m_printData, so they are released before
    // it. Data and values are members because they have to outlive this call along with m_print.
    m_print.reset();
    m_printData.reset();
    const base::Result<int> rows = buildDailyPrintWork(session(), m_folder, kind, m_empId, m_day);
    if (!rows.ok()) {
        common::Alert(rows.error());
        return;
    }
    m_printValues = report::Globals();
    // The meal values dl1 to dl4 and dl_fee describe the one loaded employee, so the other two
    // reports do not get them.
    if (kind == DailyReport::Employee) {
        const DailyMeals meals = dailyMeals(m_rows);
        for (int i = 0; i < 4; ++i)
            m_printValues.set(QStringLiteral("dl") + QString::number(i + 1), db::Value(meals.flags[i]));
        m_printValues.set(QStringLiteral("dl_fee"), db::Value(meals.fee));
    }
    m_printData = std::make_unique<report::TableDataSource>(session(), QStringLiteral("PrintWork"));
    QTreeWidgetItem *current = m_emps->currentItem();
    common::PrintJob job;
    // The layout path is passed without its suffix.
    job.layoutPath = QDir(frame::properties().ReportsDir).filePath(stem);
    job.data = m_printData.get();
    // The employee number goes into the PDF name if an employee is current; otherwise an empty
    // text is passed.
    job.pdfFileName = dailyPdfName(stem, m_day, current && !m_empId.isEmpty() ? current->text(0) : QString());
    job.options.globals = &m_printValues;
    job.options.frm = this;
    job.parent = dialog ? dialog : this;
    m_print = std::make_unique<common::PrintCommands>(job);
    (void)m_print->run(word); // failures have been shown
}

void co_timecode_staff::closeEvent(QCloseEvent *event)
{
    // The base class decides first whether closing goes ahead; a refused close leaves the list of
    // days open too.
    ui::Mirelform::closeEvent(event);
    if (event->isAccepted() && m_unapv)
        m_unapv->close();
}

// --- unapproved days --------------------------------------------------------------------------

co_timecode_unaprv::co_timecode_unaprv(co_timecode_staff *owner, const QList<UnapprovedDay> &days)
    : QDialog(nullptr, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_owner(owner), m_days(days)
{
    // With no parent, the window frees itself on closing. The owner closes or deletes it when the
    // form goes.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("未簽核項目"));
    m_list = new QTreeWidget(this);
    m_list->setRootIsDecorated(false);
    m_list->setHeaderLabels({QStringLiteral("日期"), QStringLiteral("編號"), QStringLiteral("姓名")});
    // Entries are added in the order of m_days and never sorted, so an entry's position serves as
    // the index in activate().
    for (const UnapprovedDay &d : days)
        new QTreeWidgetItem(m_list, {d.date.toString(QStringLiteral("yyyy/MM/dd")), d.empNo, d.name});
    auto *close = new QPushButton(QStringLiteral("關閉(&X)"), this);
    close->setDefault(true);
    connect(close, &QPushButton::clicked, this, &QDialog::close);
    connect(m_list, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem *item) { activate(m_list->indexOfTopLevelItem(item)); });
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_list);
    layout->addWidget(close, 0, Qt::AlignRight);
    resize(360, 400);
}

void co_timecode_unaprv::activate(int i)
{
    // goTo() saves the owner's pending changes through showDate() before moving to the chosen day.
    if (m_owner && i >= 0 && i < m_days.size())
        m_owner->goTo(m_days.at(i).date, m_days.at(i).empId);
}

// --- case picker -------------------------------------------------------------------------------

co_show_uc_prj::co_show_uc_prj(db::DataSession &s, const QString &quoId, QWidget *parent)
    : QDialog(parent), m_session(s)
{
    setWindowTitle(QStringLiteral("未完工案件 選取"));
    m_no = new QLineEdit(this);
    m_name = new QLineEdit(this);
    auto *find = new QPushButton(QStringLiteral("&Q"), this);
    find->setToolTip(QStringLiteral("搜尋過濾"));
    auto *top = new QHBoxLayout;
    auto *noLabel = new QLabel(QStringLiteral("客戶編號(&N):"), this);
    noLabel->setBuddy(m_no);
    top->addWidget(noLabel);
    top->addWidget(m_no);
    top->addWidget(new QLabel(QStringLiteral("客戶名稱 / 簡稱 :"), this));
    top->addWidget(m_name);
    top->addWidget(find);
    m_grid = new QTableWidget(0, 4, this);
    m_grid->setHorizontalHeaderLabels(
        {QStringLiteral("客戶編號"), QStringLiteral("客戶名稱"), QStringLiteral("案件編號"), QStringLiteral("工程名稱")});
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_ok = new QPushButton(QStringLiteral("確定(&S)"), this);
    auto *cancel = new QPushButton(QStringLiteral("取消(&X)"), this);
    auto *bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(m_ok);
    bottom->addWidget(cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_grid, 1);
    layout->addLayout(bottom);
    resize(640, 420);
    connect(find, &QPushButton::clicked, this, &co_show_uc_prj::search);
    connect(m_ok, &QPushButton::clicked, this, &co_show_uc_prj::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_grid, &QTableWidget::currentCellChanged, this, [this](int row) { m_ok->setEnabled(row >= 0); });

    // The opening list is asked for with the row's present case and empty filters; search() does
    // the reverse and passes the two typed texts without a case.
    base::Result<QList<PickerCase>> first = pickerCases(s, common::programToday(), quoId.trimmed(), QString(), QString());
    if (!first.ok())
        common::Alert(first.error());
    show(first.ok() ? *first : QList<PickerCase>());
}

void co_show_uc_prj::search()
{
    base::Result<QList<PickerCase>> found = pickerCases(m_session, common::programToday(), QString(), m_no->text(), m_name->text());
    // After a failed search the previous results stay and can still be chosen.
    if (!found.ok()) {
        common::Alert(found.error());
        return;
    }
    show(*found);
}

void co_show_uc_prj::show(const QList<PickerCase> &cases)
{
    // Kept in step with the grid, as accept() uses the current grid row as an index into it.
    m_cases = cases;
    m_grid->setRowCount(int(cases.size()));
    for (int r = 0; r < cases.size(); ++r) {
        const PickerCase &c = cases.at(r);
        const QString texts[] = {c.custNo, c.customer, c.quoNo, c.desc};
        for (int col = 0; col < 4; ++col)
            m_grid->setItem(r, col, new QTableWidgetItem(texts[col]));
    }
    m_grid->resizeColumnsToContents();
    if (!cases.isEmpty())
        m_grid->setCurrentCell(0, 0);
    // Set directly as well, because no signal comes when the first cell was already current or the
    // list is empty from the start.
    m_ok->setEnabled(m_grid->currentRow() >= 0);
}

void co_show_uc_prj::accept()
{
    const int r = m_grid->currentRow();
    // Without a valid row the dialog simply stays open.
    if (r < 0 || r >= m_cases.size())
        return;
    // Stored before the dialog ends, since pickCase() reads it as soon as exec() returns.
    m_chosen = m_cases.at(r).quoId;
    QDialog::accept();
}

} // namespace fieldwork
