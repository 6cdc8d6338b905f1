#include "fieldwork/screens/checkdialogs.h"

#include "cases/datatable.h"
#include "common/messages.h"
#include "db/session.h"
#include "db/table.h"
#include "fieldwork/visitstaff.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace fieldwork {

namespace {

constexpr int kIdRole = Qt::UserRole;

QTreeWidget *staffList(QWidget *parent, const QString &name)
{
    auto *list = new QTreeWidget(parent);
    list->setObjectName(name);
    list->setRootIsDecorated(false);
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->setHeaderLabels({QStringLiteral("編號"), QStringLiteral("姓名")});
    return list;
}

void addEntry(QTreeWidget *list, const StaffEntry &e)
{
    auto *item = new QTreeWidgetItem(list, {e.number, e.name});
    item->setData(0, kIdRole, e.empId);
}

// The selected rows of list, from the last to the first.
QList<QTreeWidgetItem *> selectedFromLast(QTreeWidget *list)
{
    QList<QTreeWidgetItem *> out;
    for (int i = list->topLevelItemCount() - 1; i >= 0; --i)
        if (list->topLevelItem(i)->isSelected())
            out.append(list->topLevelItem(i));
    return out;
}

} // namespace

// --- co_person ---------------------------------------------------------------------------

co_person::co_person(const QString &dataFolder, QWidget *parent)
    : ui::Mirelform(QStringLiteral("CO_PERSON"), parent), m_dataFolder(dataFolder)
{
    setObjectName(QStringLiteral("co_person"));
    setWindowTitle(QStringLiteral("巡檢人員"));
    setWritesThrough(true);
    setMinMaxButtons(false);
    setFixedWidth(478);
    setMinimumHeight(200);
    auto *grid = new QGridLayout(body());
    grid->addWidget(new QLabel(QStringLiteral("參與人員"), body()), 0, 0);
    grid->addWidget(new QLabel(QStringLiteral("未參與人員"), body()), 0, 2);
    m_in = staffList(body(), QStringLiteral("lv_in"));
    m_out = staffList(body(), QStringLiteral("lv_out"));
    grid->addWidget(m_in, 1, 0);
    auto *buttons = new QVBoxLayout;
    auto *add = new QToolButton(body());
    add->setObjectName(QStringLiteral("Command_add"));
    add->setText(QStringLiteral("<"));
    add->setToolTip(QStringLiteral("加入"));
    auto *remove = new QToolButton(body());
    remove->setObjectName(QStringLiteral("Command_remove"));
    remove->setText(QStringLiteral(">"));
    remove->setToolTip(QStringLiteral("移除"));
    buttons->addStretch();
    buttons->addWidget(add);
    buttons->addWidget(remove);
    buttons->addStretch();
    grid->addLayout(buttons, 1, 1);
    grid->addWidget(m_out, 1, 2);
    connect(add, &QToolButton::clicked, this, [this] { addSelected(); });
    connect(remove, &QToolButton::clicked, this, [this] { removeSelected(); });
    connect(m_out, &QTreeWidget::itemDoubleClicked, this, [this] { addSelected(); });
    connect(m_in, &QTreeWidget::itemDoubleClicked, this, [this] { removeSelected(); });
}

base::Status co_person::openVisit()
{
    if (m_opened)
        return base::ok();
    m_opened = true;
    m_visitId = property("co_id").toString().trimmed();
    m_date = property("date").toDate();
    QString err;
    for (const char *name : {"c_person", "employee"})
        if (!cases::openDataTable(session(), m_dataFolder, QLatin1String(name), QString(), {}, &err))
            return base::fail(err);
    fill();
    return base::ok();
}

void co_person::fill()
{
    m_in->clear();
    m_out->clear();
    for (const StaffEntry &e : visitParticipants(session(), m_visitId))
        addEntry(m_in, e);
    for (const StaffEntry &e : otherEmployees(session(), m_visitId, m_date))
        addEntry(m_out, e);
}

void co_person::addSelected()
{
    const QList<QTreeWidgetItem *> rows = selectedFromLast(m_out);
    QStringList ids;
    for (QTreeWidgetItem *row : rows)
        ids.append(row->data(0, kIdRole).toString());
    if (ids.isEmpty())
        return;
    if (const base::Status s = addParticipants(session(), m_visitId, ids); !s.ok()) {
        common::Alert(s.error());
        return;
    }
    for (QTreeWidgetItem *row : rows) {
        m_out->takeTopLevelItem(m_out->indexOfTopLevelItem(row));
        row->setSelected(false);
        m_in->addTopLevelItem(row);
    }
}

void co_person::removeSelected()
{
    const QList<QTreeWidgetItem *> rows = selectedFromLast(m_in);
    QStringList ids;
    for (QTreeWidgetItem *row : rows)
        ids.append(row->data(0, kIdRole).toString());
    if (ids.isEmpty())
        return;
    if (const base::Status s = removeParticipants(session(), m_visitId, ids); !s.ok()) {
        common::Alert(s.error());
        return;
    }
    for (QTreeWidgetItem *row : rows) {
        m_in->takeTopLevelItem(m_in->indexOfTopLevelItem(row));
        row->setSelected(false);
        m_out->addTopLevelItem(row);
    }
}

void co_person::showEvent(QShowEvent *event)
{
    if (!m_opened)
        if (const base::Status s = openVisit(); !s.ok())
            common::Alert(s.error());
    ui::Mirelform::showEvent(event);
}

// --- input_station -------------------------------------------------------------------------

input_station::input_station(QWidget *parent) : ui::Mirelform(QStringLiteral("INPUT_STATION"), parent)
{
    setObjectName(QStringLiteral("input_station"));
    setWindowTitle(QStringLiteral("站名"));
    setAutoCenter(true);
    setMinMaxButtons(false);
    setSizable(false);
    setKeyPreview(true);
    auto *grid = new QGridLayout(body());
    grid->addWidget(new QLabel(QStringLiteral("站名序號"), body()), 0, 0);
    m_number = new QLineEdit(body());
    m_number->setObjectName(QStringLiteral("station_no"));
    m_number->setReadOnly(true);
    grid->addWidget(m_number, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("站名"), body()), 1, 0);
    m_name = new QLineEdit(body());
    m_name->setObjectName(QStringLiteral("s_name"));
    m_name->setMaxLength(70);
    m_name->setMinimumWidth(360);
    grid->addWidget(m_name, 1, 1);
    auto *ok = new QPushButton(QStringLiteral("確定(&O)"), body());
    ok->setObjectName(QStringLiteral("Command_ok"));
    ok->setDefault(true);
    auto *cancelButton = new QPushButton(QStringLiteral("取消(&X)"), body());
    cancelButton->setObjectName(QStringLiteral("Command_cancel"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancelButton);
    grid->addLayout(buttons, 2, 0, 1, 2);
    connect(ok, &QPushButton::clicked, this, [this] { accept(); });
    connect(cancelButton, &QPushButton::clicked, this, [this] { cancel(); });
    connect(m_name, &QLineEdit::returnPressed, this, [this] { accept(); });
}

void input_station::showEvent(QShowEvent *event)
{
    if (!m_filled) {
        m_filled = true;
        m_number->setText(property("station_no").toString());
        m_name->setText(property("s_name").toString().trimmed());
        if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget()))
            sub->setWindowFlag(Qt::FramelessWindowHint, true);
        else if (isWindow())
            setWindowFlag(Qt::FramelessWindowHint, true);
    }
    ui::Mirelform::showEvent(event);
}

void input_station::accept()
{
    setTag(m_name->text());
    close();
}

void input_station::cancel()
{
    setTag(QString());
    close();
}

void input_station::formKeyPress(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        cancel();
        return;
    }
    ui::Mirelform::formKeyPress(event);
}

// --- co_show_equip_check ---------------------------------------------------------------------

co_show_equip_check::co_show_equip_check(QWidget *parent) : ui::Mirelform(QStringLiteral("CO_SHOW_EQUIP_CHECK"), parent)
{
    setObjectName(QStringLiteral("co_show_equip_check"));
    setWindowTitle(QStringLiteral("設備巡檢表"));
    setWritesThrough(true);
    setMinimumSize(200, 100);
    auto *grid = new QGridLayout(body());
    grid->addWidget(new QLabel(QStringLiteral("客戶編號:"), body()), 0, 0);
    m_custNo = new QLineEdit(body());
    m_custNo->setObjectName(QStringLiteral("cust_no"));
    m_custNo->setReadOnly(true);
    grid->addWidget(m_custNo, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("客戶名稱:"), body()), 1, 0);
    m_name = new QLineEdit(body());
    m_name->setObjectName(QStringLiteral("customer"));
    m_name->setReadOnly(true);
    grid->addWidget(m_name, 1, 1);
    m_list = new QTreeWidget(body());
    m_list->setObjectName(QStringLiteral("lv_equip"));
    m_list->setRootIsDecorated(false);
    m_list->setHeaderLabels({QStringLiteral("設備編號"), QStringLiteral("開始"), QStringLiteral("結束")});
    m_list->setColumnWidth(0, 160);
    m_list->setColumnWidth(1, 130);
    grid->addWidget(m_list, 2, 0, 1, 2);
}

base::Status co_show_equip_check::openCaller()
{
    if (m_opened)
        return base::ok();
    m_opened = true;
    auto *caller = qobject_cast<ui::Mirelform *>(mainform.data());
    QWidget *panel = caller ? caller->findChild<QWidget *>(QStringLiteral("ctn")) : nullptr;
    if (!panel)
        return base::fail(QStringLiteral("找不到巡檢資料"));
    auto boxText = [panel](const char *name) {
        auto *box = panel->findChild<QLineEdit *>(QLatin1String(name));
        return box ? box->text() : QString();
    };
    m_custNo->setText(boxText("cust_no"));
    m_name->setText(boxText("customer"));
    auto *label = panel->findChild<QLabel *>(QStringLiteral("label_co_id"));
    db::Table *times = caller->session().table(QStringLiteral("c_datetime"));
    if (!times)
        return base::fail(QStringLiteral("資料表 c_datetime 未開啟"));
    db::RecordGuard keep(*times);
    for (const EquipmentCheck &c : equipmentChecks(*times, label ? label->text() : QString()))
        new QTreeWidgetItem(m_list, {c.number, c.start, c.end});
    return base::ok();
}

void co_show_equip_check::showEvent(QShowEvent *event)
{
    if (!m_opened)
        if (const base::Status s = openCaller(); !s.ok())
            common::Alert(s.error());
    ui::Mirelform::showEvent(event);
}

} // namespace fieldwork
