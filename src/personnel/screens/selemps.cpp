/*
 * Shows two employee lists side by side and moves lines between them, storing each move before the
 * lists change. The first show takes the owner, role and day from dynamic properties, so the
 * caller must set these before that. Each line carries its employee id as hidden data, and move()
 * hands these ids to the link functions for both directions.
 */
#include "personnel/screens/selemps.h"

#include "common/messages.h"
#include "personnel/peoplepicker.h"

#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace personnel {

namespace {

QTreeWidget *makeList(QWidget *parent, const QString &name)
{
    auto *list = new QTreeWidget(parent);
    list->setObjectName(name);
    list->setRootIsDecorated(false);
    list->setHeaderLabels({QStringLiteral("員工代碼"), QStringLiteral("員工姓名")});
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->setMinimumSize(220, 260);
    return list;
}

void addLine(QTreeWidget *list, const EmployeeLine &line)
{
    auto *item = new QTreeWidgetItem(list, {line.code, line.name});
    // The id is kept under UserRole of column 0, where move() reads it back; the visible code is
    // not used as the key.
    item->setData(0, Qt::UserRole, line.id);
}

} // namespace

sel_emps::sel_emps(const QString &dataFolder, QWidget *parent)
    : ui::Mirelform(QStringLiteral("SEL_EMPS"), parent), m_dataFolder(dataFolder)
{
    setObjectName(QStringLiteral("sel_emps"));
    setWindowTitle(QStringLiteral("選取人員"));
    setWritesThrough(true);
    setMinMaxButtons(false);
    auto *grid = new QGridLayout(body());
    grid->addWidget(new QLabel(QStringLiteral("參與人員"), body()), 0, 0);
    grid->addWidget(new QLabel(QStringLiteral("未參與人員"), body()), 0, 2);
    m_taking = makeList(body(), QStringLiteral("lv_in"));
    m_offered = makeList(body(), QStringLiteral("lv_out"));
    grid->addWidget(m_taking, 1, 0);
    grid->addWidget(m_offered, 1, 2);
    auto *buttons = new QVBoxLayout;
    m_addButton = new QPushButton(QStringLiteral("←"), body());
    m_addButton->setObjectName(QStringLiteral("Cmd_add"));
    m_addButton->setToolTip(QStringLiteral("加入"));
    m_removeButton = new QPushButton(QStringLiteral("→"), body());
    m_removeButton->setObjectName(QStringLiteral("Cmd_remove"));
    m_removeButton->setToolTip(QStringLiteral("移除"));
    buttons->addStretch(1);
    buttons->addWidget(m_addButton);
    buttons->addWidget(m_removeButton);
    buttons->addStretch(1);
    grid->addLayout(buttons, 1, 1);
    connect(m_addButton, &QPushButton::clicked, this, &sel_emps::addSelected);
    connect(m_removeButton, &QPushButton::clicked, this, &sel_emps::removeSelected);
    // The clicked item is ignored, because move() works on the selection of the list.
    connect(m_offered, &QTreeWidget::itemDoubleClicked, this, [this] { addSelected(); });
    connect(m_taking, &QTreeWidget::itemDoubleClicked, this, [this] { removeSelected(); });
}

void sel_emps::showEvent(QShowEvent *event)
{
    if (!m_opened)
        openPicker();
    ui::Mirelform::showEvent(event);
}

void sel_emps::openPicker()
{
    if (m_opened)
        return;
    // Set before loading, so a failed load is not tried again at the next show; the lists then
    // stay empty.
    m_opened = true;
    const QString caption = property("caption").toString();
    if (!caption.isEmpty())
        setWindowTitle(caption);
    m_owner = property("owner_id").toString().trimmed();
    m_type = property("type").toString().trimmed();
    const QDate day = property("date").toDate();
    m_taking->clear();
    m_offered->clear();
    const base::Result<PickerLists> lists = pickerLists(m_dataFolder, m_owner, m_type, day);
    if (!lists.ok()) {
        common::Alert(lists.error());
        return;
    }
    for (const EmployeeLine &l : lists->taking)
        addLine(m_taking, l);
    for (const EmployeeLine &l : lists->offered)
        addLine(m_offered, l);
}

// Writes the links first and touches the lists only after success, so on failure both lists and
// the selection stay as they were. An empty selection or an empty owner ends it before any write.
void sel_emps::move(QTreeWidget *from, QTreeWidget *to, bool adding)
{
    QList<QTreeWidgetItem *> chosen = from->selectedItems();
    if (chosen.isEmpty() || m_owner.isEmpty())
        return;
    // From the last line to the first.
    std::sort(chosen.begin(), chosen.end(), [from](QTreeWidgetItem *a, QTreeWidgetItem *b) {
        return from->indexOfTopLevelItem(a) > from->indexOfTopLevelItem(b);
    });
    // With rows 0, 2 and 3 selected, the ids go out in the order 3, 2, 0, and the lines are
    // appended to the other list in that same order.
    QStringList ids;
    for (QTreeWidgetItem *item : chosen)
        ids.append(item->data(0, Qt::UserRole).toString());
    base::Status written = base::ok();
    if (adding) {
        const base::Result<QStringList> added = addLinks(m_dataFolder, m_owner, m_type, ids);
        if (!added.ok())
            written = added.failure();
    } else {
        const base::Result<int> removed = removeLinks(m_dataFolder, m_owner, m_type, ids);
        if (!removed.ok())
            written = removed.failure();
    }
    if (!written.ok()) {
        common::Alert(written.error());
        return;
    }
    // Clears the old selection in the target list, so that a following move back does not take
    // lines chosen there earlier.
    to->clearSelection();
    for (QTreeWidgetItem *item : chosen) {
        auto *line = new QTreeWidgetItem(to, {item->text(0), item->text(1)});
        // The id must be copied before the old item is deleted; deleting a QTreeWidgetItem also
        // takes it out of its list.
        line->setData(0, Qt::UserRole, item->data(0, Qt::UserRole));
        delete item;
    }
}

void sel_emps::addSelected()
{
    move(m_offered, m_taking, true);
}

void sel_emps::removeSelected()
{
    move(m_taking, m_offered, false);
}

} // namespace personnel
