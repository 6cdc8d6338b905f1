#include "cases/screens/instrumentscreens.h"

#include "cases/casefile.h"
#include "cases/datatable.h"
#include "cases/screens/datamgrs.h"
#include "cases/screens/prjmgr.h"
#include "common/messages.h"
#include "common/tablehelpers.h"
#include "db/big5.h"
#include "frame/globals.h"
#include "frame/screens/screenregistry.h"
#include "ui/boundcontrol.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace cases {

namespace {

constexpr int kIdRole = Qt::UserRole;

// An entry box that takes at most the Big5 bytes of eq_name.
void limitToName(QLineEdit *box)
{
    box->setMaxLength(kInstrumentNameChars);
    auto *v = new ui::Big5Validator(box);
    v->setWidth(kInstrumentNameBytes);
    box->setValidator(v);
}

// In-place editors of the list limited like the name box.
class NameDelegate final : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QWidget *w = QStyledItemDelegate::createEditor(parent, option, index);
        if (auto *box = qobject_cast<QLineEdit *>(w))
            limitToName(box);
        return w;
    }
};

// The kind label, its drop-down list and the list of names, as both instrument screens show them.
struct KindAndList
{
    QComboBox *kind;
    QTreeWidget *list;
};

KindAndList makeKindAndList(QWidget *body, QVBoxLayout *layout, bool checkable)
{
    auto *bar = new QHBoxLayout;
    auto *label = new QLabel(QStringLiteral("報表種類(&K)："), body);
    auto *kind = new QComboBox(body);
    kind->setObjectName(QStringLiteral("report_type"));
    label->setBuddy(kind);
    bar->addWidget(label);
    bar->addWidget(kind, 1);
    layout->addLayout(bar);
    auto *listLabel = new QLabel(QStringLiteral("(&B)"), body);
    auto *list = new QTreeWidget(body);
    list->setObjectName(QStringLiteral("lv"));
    list->setRootIsDecorated(false);
    list->setHeaderLabels({QStringLiteral("檢驗儀器")});
    list->header()->setSectionsClickable(true);
    list->setSelectionMode(checkable ? QAbstractItemView::SingleSelection : QAbstractItemView::ExtendedSelection);
    QFont f = list->font();
    f.setPointSizeF(frame::properties().OleFontSize);
    list->setFont(f);
    listLabel->setBuddy(list);
    layout->addWidget(listLabel);
    layout->addWidget(list, 1);
    return {kind, list};
}

// Puts the rows of list in order of their names' Big5 bytes.
void sortRows(QTreeWidget *list, Qt::SortOrder order)
{
    QList<QTreeWidgetItem *> items;
    while (list->topLevelItemCount() > 0)
        items.append(list->takeTopLevelItem(0));
    std::stable_sort(items.begin(), items.end(), [order](const QTreeWidgetItem *a, const QTreeWidgetItem *b) {
        const QByteArray x = db::toBig5(a->text(0)), y = db::toBig5(b->text(0));
        return order == Qt::AscendingOrder ? x < y : y < x;
    });
    list->addTopLevelItems(items);
}

QTreeWidgetItem *makeRow(QTreeWidget *list, const Instrument &i, bool editable)
{
    auto *item = new QTreeWidgetItem(list, {i.name});
    item->setData(0, kIdRole, i.id);
    if (editable)
        item->setFlags(item->flags() | Qt::ItemIsEditable);
    return item;
}

db::Table *openEquipment(db::DataSession &session, const QString &dataFolder)
{
    if (db::Table *t = session.table(QStringLiteral("equipment")))
        return t;
    QString err;
    db::Table *t = openDataTable(session, dataFolder, QStringLiteral("equipment"), QString(), {}, &err);
    if (!t)
        common::Alert(err);
    return t;
}

} // namespace

// --- equipment --------------------------------------------------------------------------------

equipment::equipment(const QString &dataFolder, QWidget *parent)
    : ui::Mirelform(QStringLiteral("EQUIPMENT"), parent), m_dataFolder(dataFolder)
{
    setObjectName(QStringLiteral("equipment"));
    setWindowTitle(QStringLiteral("檢測儀器"));
    toolbarcontrolstring = QStringLiteral("D|PV");
    setWritesThrough(true);
    setMinimumSize(600, 200);
    session().settings().deletedHidden = true;

    auto *layout = new QVBoxLayout(body());
    const KindAndList parts = makeKindAndList(body(), layout, false);
    m_kind = parts.kind;
    m_list = parts.list;
    m_list->setItemDelegate(new NameDelegate(m_list));
    m_list->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    for (const InstrumentKind &k : instrumentKinds())
        m_kind->addItem(k.text);

    auto *buttons = new QHBoxLayout;
    m_add = makePlainButton(body(), "Command_add", QStringLiteral("新增 檢測儀器(&A)"));
    m_edit = makePlainButton(body(), "Command_edit", QStringLiteral("編輯(&E)"));
    buttons->addStretch(1);
    buttons->addWidget(m_add);
    buttons->addWidget(m_edit);
    layout->addLayout(buttons);

    nameEditor = [this](const QString &name) {
        return openHubScreen(QStringLiteral("eq_edit"), {{QStringLiteral("name"), name}}, this, true).value_or(QString());
    };
    connect(m_kind, &QComboBox::currentIndexChanged, this, [this] { fillList(); });
    connect(m_list, &QTreeWidget::itemSelectionChanged, this, [this] { updateEdit(); });
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *item) {
        if (item && item->isSelected())
            editInstrumentRow();
    });
    connect(m_list, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem *item) { nameEdited(item); });
    connect(m_list->header(), &QHeaderView::sectionClicked, this, [this] { sortByHeader(); });
    connect(m_add, &QPushButton::clicked, this, [this] { addInstrumentRow(); });
    connect(m_edit, &QPushButton::clicked, this, [this] { editInstrumentRow(); });
    m_kind->setCurrentIndex(0);
    fillList();
}

db::Table *equipment::table()
{
    return openEquipment(session(), m_dataFolder);
}

QString equipment::idOf(const QTreeWidgetItem *item)
{
    return item ? item->data(0, kIdRole).toString() : QString();
}

void equipment::fillList()
{
    m_filling = true;
    m_list->clear();
    const QChar letter = kindOfText(m_kind->currentText());
    if (db::Table *t = letter.isNull() ? nullptr : table())
        for (const Instrument &i : instrumentsOfKind(*t, letter))
            makeRow(m_list, i, true);
    m_order = Qt::AscendingOrder;
    m_filling = false;
    updateEdit();
}

void equipment::sortByHeader()
{
    m_order = m_order == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
    m_filling = true;
    sortRows(m_list, m_order);
    m_filling = false;
}

void equipment::updateEdit()
{
    m_edit->setEnabled(!m_list->selectedItems().isEmpty());
}

namespace {

// Makes the screen's sub-window the active one again once a dialog it opened has closed, so
// that the main toolbar acts on it.
void activateAgain(ui::Mirelform &screen)
{
    if (QMdiSubWindow *sub = screen.subWindow(); sub && sub->mdiArea())
        sub->mdiArea()->setActiveSubWindow(sub);
}

// Gives the screen's sub-window these flags (no title bar, no close box), shown again when it
// was shown, since new flags hide a window.
void setSubWindowFlags(ui::Mirelform &screen, Qt::WindowFlags flags)
{
    QMdiSubWindow *sub = screen.subWindow();
    if (!sub)
        return;
    const bool shown = sub->isVisible();
    sub->setWindowFlags(flags);
    if (shown)
        sub->show();
}

} // namespace

void equipment::addInstrumentRow()
{
    const QString name = nameEditor ? nameEditor(QString()) : QString();
    activateAgain(*this);
    db::Table *t = name.isEmpty() ? nullptr : table();
    if (!t)
        return;
    const base::Result<QString> id = addInstrument(*t, kindOfText(m_kind->currentText()), name);
    if (!id.ok()) {
        common::Alert(id.error());
        return;
    }
    m_filling = true;
    QTreeWidgetItem *item = makeRow(m_list, {*id, name}, true);
    m_filling = false;
    m_list->clearSelection();
    m_list->setCurrentItem(item);
    item->setSelected(true);
    m_list->scrollToItem(item);
    updateEdit();
}

void equipment::editInstrumentRow()
{
    QTreeWidgetItem *item = m_list->currentItem();
    if (!item || !item->isSelected()) {
        const QList<QTreeWidgetItem *> selected = m_list->selectedItems();
        item = selected.isEmpty() ? nullptr : selected.first();
    }
    if (!item)
        return;
    const QString name = nameEditor ? nameEditor(item->text(0)) : QString();
    activateAgain(*this);
    db::Table *t = name.isEmpty() ? nullptr : table();
    if (!t)
        return;
    if (const base::Status st = renameInstrument(*t, idOf(item), name); !st.ok()) {
        common::Alert(st.error());
        return;
    }
    m_filling = true;
    item->setText(0, name);
    m_filling = false;
}

void equipment::nameEdited(QTreeWidgetItem *item)
{
    if (m_filling || !item)
        return;
    db::Table *t = table();
    const base::Status st = t ? renameInstrument(*t, idOf(item), item->text(0)) : base::fail(QString());
    if (!st.ok()) {
        if (!st.error().isEmpty())
            common::Alert(st.error());
        fillList();
    }
}

void equipment::DeleteData()
{
    if (m_list->topLevelItemCount() == 0) {
        common::Alert(QStringLiteral("請先選取要刪除的檢驗儀器"));
        return;
    }
    if (!common::Confirm(QStringLiteral("確定要刪除已選取的檢驗儀器嗎？")))
        return;
    db::Table *t = table();
    if (!t)
        return;
    for (int i = m_list->topLevelItemCount() - 1; i >= 0; --i) {
        QTreeWidgetItem *item = m_list->topLevelItem(i);
        if (!item->isSelected())
            continue;
        if (const base::Status st = deleteInstrument(*t, idOf(item)); !st.ok()) {
            common::Alert(st.error());
            break;
        }
        delete item;
    }
    updateEdit();
}

// --- eq_edit -----------------------------------------------------------------------------------

eq_edit::eq_edit(QWidget *parent) : ui::Mirelform(QStringLiteral("EQ_EDIT"), parent)
{
    setObjectName(QStringLiteral("eq_edit"));
    setWindowTitle(QStringLiteral("檢驗儀器"));
    toolbarcontrolstring = QStringLiteral("|DPV");
    setMinMaxButtons(false);
    setSizable(false);
    auto *layout = new QVBoxLayout(body());
    auto *row = new QHBoxLayout;
    auto *label = new QLabel(QStringLiteral("檢驗儀器："), body());
    m_name = new QLineEdit(body());
    m_name->setObjectName(QStringLiteral("Text1"));
    m_name->setMinimumWidth(420);
    limitToName(m_name);
    label->setBuddy(m_name);
    row->addWidget(label);
    row->addWidget(m_name, 1);
    layout->addLayout(row);
    auto *buttons = new QHBoxLayout;
    auto *ok = new QPushButton(QStringLiteral("確定(&O)"), body());
    ok->setObjectName(QStringLiteral("Command_ok"));
    ok->setDefault(true);
    auto *cancelButton = makePlainButton(body(), "Command_cancel", QStringLiteral("取消(&C)"));
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancelButton);
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, [this] { confirm(); });
    connect(cancelButton, &QPushButton::clicked, this, [this] { cancel(); });
    connect(m_name, &QLineEdit::returnPressed, this, [this] { confirm(); });
}

void eq_edit::showEvent(QShowEvent *event)
{
    if (!m_opened) {
        m_opened = true;
        m_name->setText(property("name").toString());
        m_name->selectAll();
        m_name->setFocus();
        setSubWindowFlags(*this, Qt::SubWindow | Qt::CustomizeWindowHint);
    }
    ui::Mirelform::showEvent(event);
}

void eq_edit::confirm()
{
    setTag(m_name->text());
    close();
}

void eq_edit::cancel()
{
    setTag(QString());
    close();
}

void eq_edit::formKeyPress(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        cancel();
        return;
    }
    ui::Mirelform::formKeyPress(event);
}

// --- prj_eq_sel -------------------------------------------------------------------------------

prj_eq_sel::prj_eq_sel(const QString &dataFolder, QWidget *parent)
    : ui::Mirelform(QStringLiteral("PRJ_EQ_SEL"), parent), m_dataFolder(dataFolder)
{
    setObjectName(QStringLiteral("prj_eq_sel"));
    setWindowTitle(QStringLiteral("專案檢測儀器選用"));
    toolbarcontrolstring = QStringLiteral("|DPV");
    setMinMaxButtons(false);
    setMinimumSize(600, 300);
    session().settings().deletedHidden = true;
    setTag(QStringLiteral("CANCEL"));

    auto *layout = new QVBoxLayout(body());
    const KindAndList parts = makeKindAndList(body(), layout, true);
    m_kind = parts.kind;
    m_list = parts.list;
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);

    auto *buttons = new QHBoxLayout;
    auto *all = makePlainButton(body(), "Command_all", QStringLiteral("全選(&S)"));
    auto *none = makePlainButton(body(), "Command_none", QStringLiteral("全部不選(&C)"));
    auto *ok = makePlainButton(body(), "Command_ok", QStringLiteral("確定(&O)"));
    auto *useAllButton = makePlainButton(body(), "Command_useall", QStringLiteral("使用所有儀器(&A)"));
    auto *cancelButton = makePlainButton(body(), "Command_cancel", QStringLiteral("取消(&X)"));
    buttons->addWidget(all);
    buttons->addWidget(none);
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(useAllButton);
    buttons->addWidget(cancelButton);
    layout->addLayout(buttons);

    connect(m_kind, &QComboBox::currentIndexChanged, this, [this] { fillList(); });
    connect(m_list, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem *item) { ticked(item); });
    connect(m_list->header(), &QHeaderView::sectionClicked, this, [this] {
        m_order = m_order == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
        m_filling = true;
        sortRows(m_list, m_order);
        m_filling = false;
    });
    connect(all, &QPushButton::clicked, this, [this] { selectAll(); });
    connect(none, &QPushButton::clicked, this, [this] { selectNone(); });
    connect(ok, &QPushButton::clicked, this, [this] { confirm(); });
    connect(useAllButton, &QPushButton::clicked, this, [this] { useAll(); });
    connect(cancelButton, &QPushButton::clicked, this, [this] { cancel(); });
}

QPushButton *prj_eq_sel::button(const QString &name) const
{
    return findChild<QPushButton *>(name);
}

void prj_eq_sel::showEvent(QShowEvent *event)
{
    if (!m_opened) {
        openChoice(property("equips").toString(), property("dbzfile").toString());
        setSubWindowFlags(*this, Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    }
    ui::Mirelform::showEvent(event);
}

void prj_eq_sel::openChoice(const QString &equips, const QString &dbzFile)
{
    m_opened = true;
    m_given = equips;
    db::Table *t = openEquipment(session(), m_dataFolder);
    m_choice = InstrumentChoice::opening(equips, t ? allInstrumentIds(*t) : QStringList());
    CaseFileFolders folders;
    folders.tablesDir = m_dataFolder;
    folders.tempDir = frame::properties().TempDir.isEmpty() ? common::helperTempDir() : frame::properties().TempDir;
    folders.baseId = frame::globals().base_id;
    const base::Result<QString> kinds = offeredKindsOfCaseFile(dbzFile, folders);
    if (!kinds.ok())
        common::Alert(kinds.error());
    const QSignalBlocker block(m_kind);
    m_kind->clear();
    for (const InstrumentKind &k : instrumentKinds())
        if (kinds.ok() && kinds->contains(k.letter))
            m_kind->addItem(k.text);
    if (m_kind->count() > 0)
        m_kind->setCurrentIndex(0);
    fillList();
}

void prj_eq_sel::fillList()
{
    m_filling = true;
    m_list->clear();
    const QChar letter = kindOfText(m_kind->currentText());
    db::Table *t = letter.isNull() ? nullptr : openEquipment(session(), m_dataFolder);
    if (t) {
        for (const Instrument &i : instrumentsOfKind(*t, letter)) {
            QTreeWidgetItem *item = makeRow(m_list, i, false);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(0, m_choice.isChosen(i.id) ? Qt::Checked : Qt::Unchecked);
        }
    }
    m_order = Qt::AscendingOrder;
    m_filling = false;
}

void prj_eq_sel::ticked(QTreeWidgetItem *item)
{
    if (m_filling || !item)
        return;
    const bool on = item->checkState(0) == Qt::Checked;
    if (const base::Status st = m_choice.setTicked(equipment::idOf(item), on); !st.ok()) {
        m_filling = true;
        item->setCheckState(0, on ? Qt::Unchecked : Qt::Checked);
        m_filling = false;
        common::Alert(st.error());
    }
}

void prj_eq_sel::selectAll()
{
    QStringList ids;
    for (int i = 0; i < m_list->topLevelItemCount(); ++i)
        ids << equipment::idOf(m_list->topLevelItem(i));
    if (const base::Status st = m_choice.tickAll(ids); !st.ok()) {
        common::Alert(st.error());
        return;
    }
    m_filling = true;
    for (int i = 0; i < m_list->topLevelItemCount(); ++i)
        m_list->topLevelItem(i)->setCheckState(0, Qt::Checked);
    m_filling = false;
}

void prj_eq_sel::selectNone()
{
    QStringList ids;
    m_filling = true;
    for (int i = 0; i < m_list->topLevelItemCount(); ++i) {
        ids << equipment::idOf(m_list->topLevelItem(i));
        m_list->topLevelItem(i)->setCheckState(0, Qt::Unchecked);
    }
    m_filling = false;
    m_choice.untickAll(ids);
}

void prj_eq_sel::confirm()
{
    if (m_choice.text().isEmpty() && !m_given.isEmpty()) {
        useAll();
        return;
    }
    finish(m_choice.text());
}

void prj_eq_sel::useAll()
{
    if (common::Confirm(useAllInstrumentsQuestion()))
        finish(QString());
}

void prj_eq_sel::cancel()
{
    finish(QStringLiteral("CANCEL"));
}

void prj_eq_sel::finish(const QString &tag)
{
    setTag(tag);
    session().closeAll();
    close();
}

void prj_eq_sel::formKeyPress(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        cancel();
        return;
    }
    ui::Mirelform::formKeyPress(event);
}

// --- registration ------------------------------------------------------------------------------

void registerInstrumentScreens(frame::ScreenRegistry &registry)
{
    registry.add(
        QStringLiteral("equipment"),
        [](QWidget *parent) -> QWidget * { return new equipment(frame::properties().TablesDir, parent); },
        QStringLiteral("檢測儀器"));
    registry.add(
        QStringLiteral("eq_edit"), [](QWidget *parent) -> QWidget * { return new eq_edit(parent); },
        QStringLiteral("檢驗儀器"));
    registry.add(
        QStringLiteral("prj_eq_sel"),
        [](QWidget *parent) -> QWidget * { return new prj_eq_sel(frame::properties().TablesDir, parent); },
        QStringLiteral("專案檢測儀器選用"));
    registry.add(
        QStringLiteral("tdata_mgr"),
        [](QWidget *parent) -> QWidget * { return new tdata_mgr(frame::properties().TablesDir, parent); },
        QStringLiteral("檢測資料管理"));
    registry.add(
        QStringLiteral("qdata_mgr"),
        [](QWidget *parent) -> QWidget * { return new qdata_mgr(frame::properties().TablesDir, parent); },
        QStringLiteral("報價資料管理"));
}

} // namespace cases
