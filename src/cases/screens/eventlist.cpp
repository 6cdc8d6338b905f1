#include "cases/screens/eventlist.h"

#include "cases/screens/prjmgr.h"
#include "common/images.h"
#include "common/messages.h"
#include "frame/globals.h"
#include "report/tabledatasource.h"
#include "ui/mireldatex.h"

#include <QComboBox>
#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace cases {

namespace {

constexpr int kKeyRole = Qt::UserRole;

} // namespace

eventlist::eventlist(const QString &dataFolder, QWidget *parent)
    : ui::Mirelform(QStringLiteral("EVENTLIST"), parent), m_dataFolder(dataFolder)
{
    setObjectName(QStringLiteral("eventlist"));
    setWindowTitle(QStringLiteral("電氣事故報告"));
    toolbarcontrolstring = QStringLiteral("DP");
    setMinimumSize(760, 420);

    auto *bar = new QHBoxLayout;
    m_dateChoice = new QComboBox(body());
    m_dateChoice->setObjectName(QStringLiteral("date_choice"));
    m_dateChoice->addItems(accidentDateCaptions());
    bar->addWidget(m_dateChoice);
    bar->addWidget(new QLabel(QStringLiteral("自"), body()));
    m_from = new ui::Mireldatex(body());
    m_from->setObjectName(QStringLiteral("date_from"));
    bar->addWidget(m_from);
    bar->addWidget(new QLabel(QStringLiteral("至"), body()));
    m_to = new ui::Mireldatex(body());
    m_to->setObjectName(QStringLiteral("date_to"));
    bar->addWidget(m_to);
    bar->addWidget(new QLabel(QStringLiteral("搜尋文字"), body()));
    m_search = new QLineEdit(body());
    m_search->setObjectName(QStringLiteral("search"));
    m_search->setToolTip(QStringLiteral("可輸入下列欄位中的任何文字來過濾顯示項目\n"
                                        "發生事故之工作物種類、事故情況、事故原因、事故之結果"));
    bar->addWidget(m_search, 1);

    m_list = new QTreeWidget(body());
    m_list->setObjectName(QStringLiteral("list"));
    m_list->setRootIsDecorated(false);
    m_list->setHeaderLabels({QStringLiteral("填表日期"), QStringLiteral("事故發生日期"),
                             QStringLiteral("發生事故之工作物種類"), QStringLiteral("事故情況"),
                             QStringLiteral("事故原因"), QStringLiteral("預定修復日期"),
                             QStringLiteral("事故之結果")});
    m_list->header()->setSectionsClickable(true);

    auto *buttons = new QHBoxLayout;
    m_add = new QPushButton(QStringLiteral("新增(&A)"), body());
    m_add->setObjectName(QStringLiteral("Command_add"));
    m_edit = new QPushButton(QStringLiteral("編輯(&E)"), body());
    m_edit->setObjectName(QStringLiteral("Command_edit"));
    buttons->addStretch(1);
    buttons->addWidget(m_add);
    buttons->addWidget(m_edit);

    auto *layout = new QVBoxLayout(body());
    layout->addLayout(bar);
    layout->addWidget(m_list, 1);
    layout->addLayout(buttons);

    connect(m_dateChoice, &QComboBox::currentIndexChanged, this, [this] { fillList(); });
    m_from->onUservalid = [this] { fromChanged(); };
    m_to->onUservalid = [this] { toChanged(); };
    connect(m_search, &QLineEdit::textChanged, this, [this] { fillList(); });
    connect(m_list->header(), &QHeaderView::sectionClicked, this, [this](int c) { sortBy(c); });
    connect(m_list, &QTreeWidget::itemSelectionChanged, this, [this] { updateEdit(); });
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, [this] { editReport(); });
    connect(m_add, &QPushButton::clicked, this, [this] { addReport(); });
    connect(m_edit, &QPushButton::clicked, this, [this] { editReport(); });
    updateEdit();
}

void eventlist::showEvent(QShowEvent *event)
{
    if (!m_opened)
        openList(property("cust_id").toString(), property("cust_name").toString());
    ui::Mirelform::showEvent(event);
}

void eventlist::openList(const QString &custId, const QString &custName, const QDate &today)
{
    m_opened = true;
    m_custId = custId;
    setWindowTitle(QStringLiteral("電氣事故報告") + QStringLiteral(" [") + custName.trimmed() + QLatin1Char(']'));
    const QSignalBlocker block(m_dateChoice);
    const QSignalBlocker blockSearch(m_search);
    m_dateChoice->setCurrentIndex(0);
    m_from->setValue(accidentFromDefault(today));
    m_to->setValue(QDate());
    m_search->clear();
    fillList();
    if (m_list->topLevelItemCount() > 0)
        m_list->setCurrentItem(m_list->topLevelItem(0));
    updateEdit();
}

void eventlist::fillList()
{
    m_list->clear();
    const auto rows = readAccidents(m_dataFolder, m_custId);
    if (!rows.ok()) {
        common::Alert(rows.error());
        updateEdit();
        return;
    }
    AccidentFilter filter;
    filter.on = AccidentDate(m_dateChoice->currentIndex());
    filter.from = m_from->value();
    filter.to = m_to->value();
    filter.search = m_search->text();
    QList<AccidentRow> kept = filterAccidents(*rows, filter);
    m_sort = AccidentSort();
    for (const AccidentRow &row : kept)
        setRow(new QTreeWidgetItem(m_list), row);
    updateEdit();
}

void eventlist::setRow(QTreeWidgetItem *item, const AccidentRow &row)
{
    const QStringList cols = accidentColumns(row);
    for (int i = 0; i < cols.size(); ++i)
        item->setText(i, cols.at(i));
    item->setData(0, kKeyRole, row.id);
    item->setData(1, kKeyRole, QVariant::fromValue(row.fillDate));
    item->setData(2, kKeyRole, QVariant::fromValue(row.date));
    item->setData(3, kKeyRole, QVariant::fromValue(row.rpDate));
}

static AccidentRow rowOfItem(const QTreeWidgetItem *item)
{
    AccidentRow row;
    row.id = item->data(0, kKeyRole).toString();
    row.fillDate = item->data(1, kKeyRole).toDate();
    row.date = item->data(2, kKeyRole).toDate();
    row.rpDate = item->data(3, kKeyRole).toDate();
    row.equipment = item->text(2);
    row.status = item->text(3);
    row.resion = item->text(4);
    row.result = item->text(6);
    return row;
}

void eventlist::sortBy(int column)
{
    m_sort.click(column);
    const QString current = selectedId();
    QList<AccidentRow> rows;
    for (int i = 0; i < m_list->topLevelItemCount(); ++i)
        rows.append(rowOfItem(m_list->topLevelItem(i)));
    sortAccidents(rows, m_sort.column, m_sort.ascending);
    m_list->clear();
    for (const AccidentRow &row : rows) {
        auto *item = new QTreeWidgetItem(m_list);
        setRow(item, row);
        if (row.id == current)
            m_list->setCurrentItem(item);
    }
    updateEdit();
}

QString eventlist::selectedId() const
{
    const QTreeWidgetItem *item = m_list->currentItem();
    return item && item->isSelected() ? item->data(0, kKeyRole).toString() : QString();
}

void eventlist::updateEdit()
{
    m_edit->setEnabled(!selectedId().isEmpty());
}

void eventlist::fromChanged()
{
    AccidentRange r{m_from->value(), m_to->value()};
    r.setFrom(m_from->value());
    m_to->setValue(r.to);
    fillList();
}

void eventlist::toChanged()
{
    AccidentRange r{m_from->value(), m_to->value()};
    r.setTo(m_to->value());
    m_from->setValue(r.from);
    fillList();
}

std::optional<AccidentRow> eventlist::readRow(const QString &id) const
{
    const auto rows = readAccidents(m_dataFolder, m_custId);
    if (!rows.ok()) {
        common::Alert(rows.error());
        return std::nullopt;
    }
    for (const AccidentRow &row : *rows)
        if (row.id == id)
            return row;
    return std::nullopt;
}

QString eventlist::runEditor(const QString &id)
{
    if (editorOpener)
        return editorOpener(id);
    return openHubScreen(QStringLiteral("event_edit"), {{QStringLiteral("event_id"), id}}, this, true)
        .value_or(QString());
}

void eventlist::addReport()
{
    const QString id = runEditor(QString());
    if (id.isEmpty())
        return;
    const auto row = readRow(id);
    if (!row)
        return;
    auto *item = new QTreeWidgetItem;
    setRow(item, *row);
    m_list->insertTopLevelItem(0, item);
    m_list->setCurrentItem(item);
    m_list->scrollToItem(item);
    updateEdit();
}

void eventlist::editReport()
{
    QTreeWidgetItem *item = m_list->currentItem();
    const QString current = selectedId();
    if (current.isEmpty())
        return;
    const QString id = runEditor(current);
    if (id.isEmpty())
        return;
    if (const auto row = readRow(id))
        setRow(item, *row);
    updateEdit();
}

void eventlist::DeleteData()
{
    deleteSelected();
}

bool eventlist::deleteSelected()
{
    QTreeWidgetItem *item = m_list->currentItem();
    const QString id = selectedId();
    if (id.isEmpty()) {
        common::Alert(QStringLiteral("請先選取要刪除的電氣事故報告"));
        return false;
    }
    if (!common::Confirm(QStringLiteral("是否確定要刪除此筆電氣事故報告?")))
        return false;
    const base::Status st = deleteAccident(m_dataFolder, id);
    if (!st.ok()) {
        common::Alert(st.error());
        return false;
    }
    delete item;
    updateEdit();
    return true;
}

QString eventlist::reportLayoutPath()
{
    return QDir(frame::properties().ReportsDir).filePath(QStringLiteral("events.layout"));
}

void eventlist::Report()
{
    const QString id = selectedId();
    if (id.isEmpty()) {
        common::Alert(QStringLiteral("請先選取要列印的填表日期"));
        return;
    }
    base::Result<std::unique_ptr<AccidentPrint>> print = AccidentPrint::open(m_dataFolder, id);
    if (!print.ok()) {
        common::Alert(print.error());
        return;
    }
    m_print = std::move(*print);
    m_printSource = std::make_unique<report::TableDataSource>(m_print->session(), QStringLiteral("PrintWork"));
    common::PrintJob job;
    job.layoutPath = reportLayoutPath();
    job.data = m_printSource.get();
    job.pdfFileName = m_print->pdfName();
    job.options.globals = &common::programGlobals();
    job.parent = this;
    m_commands = std::make_unique<common::PrintCommands>(job);
    const QString title = QStringLiteral("電氣事故報告表");
    if (printDialogOpener)
        printDialogOpener(*this, title);
    else
        common::openPrintDialog(*this, title);
    m_commands.reset();
    m_printSource.reset();
    m_print.reset();
}

void eventlist::report_x(const QString &word)
{
    if (!m_commands || !m_print)
        return;
    m_print->positionCustomer();
    m_lastPrint = m_commands->run(word);
}

} // namespace cases
