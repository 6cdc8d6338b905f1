/*
 * Lets the user find a quotation and returns its key through the form's Tag. The first show opens
 * the tables that are needed, and each finished edit of a search box refills the list through
 * search(). Every row carries its quo_id as hidden data, which accept() copies into the Tag before
 * closing. Any other way of closing ends with an empty Tag, because closeEvent() clears it unless
 * accept() has set m_accepted.
 */
#include "sales/screens/inputquono.h"

#include "cases/datatable.h"
#include "common/messages.h"
#include "db/session.h"
#include "db/table.h"
#include "sales/screens/dialogbuttons.h"
#include "sales/quotationpicker.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QTreeWidget>

namespace sales {

namespace {
// Role under which the first column of a row keeps its quo_id.
constexpr int kKeyRole = Qt::UserRole;
}

input_quo_no::input_quo_no(const QString &dataFolder, QWidget *parent)
    : ui::Mirelform(QStringLiteral("INPUT_QUO_NO"), parent), m_dataFolder(dataFolder)
{
    setObjectName(QStringLiteral("input_quo_no"));
    setWindowTitle(QStringLiteral("選擇專案"));
    setMinMaxButtons(false);
    auto *grid = new QGridLayout(body());
    grid->addWidget(new QLabel(QStringLiteral("工程編號："), body()), 0, 0);
    m_no = new QLineEdit(body());
    m_no->setObjectName(QStringLiteral("quo_no"));
    m_no->setMaxLength(14);
    grid->addWidget(m_no, 0, 1);
    auto *custLabel = new QLabel(QStringLiteral("客戶編號(&N):"), body());
    grid->addWidget(custLabel, 0, 2);
    m_custNo = new QLineEdit(body());
    m_custNo->setObjectName(QStringLiteral("cust_no"));
    custLabel->setBuddy(m_custNo);
    grid->addWidget(m_custNo, 0, 3);
    grid->addWidget(new QLabel(QStringLiteral("客戶名稱/簡稱:"), body()), 0, 4);
    m_name = new QLineEdit(body());
    m_name->setObjectName(QStringLiteral("cust_name"));
    grid->addWidget(m_name, 0, 5);
    m_list = new QTreeWidget(body());
    m_list->setObjectName(QStringLiteral("lv"));
    m_list->setRootIsDecorated(false);
    m_list->setHeaderLabels({QStringLiteral("報價日期"), QStringLiteral("工程編號"), QStringLiteral("工程名稱"),
                             QStringLiteral("客戶")});
    m_list->header()->setSectionsClickable(true);
    const int widths[] = {90, 110, 240, 200};
    for (int i = 0; i < 4; ++i)
        m_list->setColumnWidth(i, widths[i]);
    m_list->setMinimumSize(660, 260);
    grid->addWidget(m_list, 1, 0, 1, 6);
    grid->addLayout(okCancelRow(body(), QStringLiteral("確定(&O)"), QStringLiteral("取消(&X)"), m_ok, m_cancel), 2, 0, 1, 6);

    for (QLineEdit *box : {m_no, m_custNo, m_name})
        connect(box, &QLineEdit::editingFinished, this, [this] { search(); });
    // OK is available only while a row is selected, the same condition accept() checks again for a
    // double click.
    connect(m_list, &QTreeWidget::itemSelectionChanged, this,
            [this] { m_ok->setEnabled(!m_list->selectedItems().isEmpty()); });
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, [this] { accept(); });
    connect(m_list->header(), &QHeaderView::sectionClicked, this, [this](int c) { sortBy(c); });
    connect(m_ok, &QPushButton::clicked, this, [this] { accept(); });
    connect(m_cancel, &QPushButton::clicked, this, [this] { cancel(); });
    // No selection change has been signalled yet, so the starting state is set by hand.
    m_ok->setEnabled(false);
}

void input_quo_no::showEvent(QShowEvent *event)
{
    if (!m_ready)
        setUp();
    ui::Mirelform::showEvent(event);
}

void input_quo_no::setUp()
{
    // Set first, so a later show neither opens the tables again nor repeats the messages.
    m_ready = true;
    db::DataSession &s = session();
    db::OpenOptions ro;
    ro.readOnly = true;
    QString err;
    // The mainform must be set before the first show: if no quotation table is found by then, one
    // is opened here, and quotations() prefers it from then on.
    if (!quotations() && !cases::openDataTable(s, m_dataFolder, QStringLiteral("quotation"), QString(), ro, &err))
        common::Alert(QStringLiteral("無法開啟報價單資料: ") + err);
    // The alias keeps this copy apart from a table opened under the plain name customer.
    if (!cases::openDataTable(s, m_dataFolder, QStringLiteral("customer"), QStringLiteral("_PICK_CUST"), ro, &err))
        common::Alert(QStringLiteral("無法開啟客戶資料: ") + err);
    // Serves boxes filled before the form was shown.
    search();
}

db::Table *input_quo_no::quotations()
{
    if (db::Table *own = session().table(QStringLiteral("quotation")))
        return own;
    // The cast gives null when there is no opener or when it is not a Mirelform, and the search
    // then finds no table.
    if (auto *opener = qobject_cast<ui::Mirelform *>(mainform.data()))
        return opener->session().table(QStringLiteral("quotation"));
    return nullptr;
}

void input_quo_no::search()
{
    const QuotationSearch wanted{m_no->text(), m_custNo->text(), m_name->text()};
    if (wanted.isEmpty())
        return;
    m_list->clear();
    db::Table *q = quotations();
    db::Table *c = session().table(QStringLiteral("_PICK_CUST"));
    // With either table missing the list stays empty; setUp() has already shown the reason for a
    // failed opening.
    if (q && c)
        for (const PickedQuotation &p : findQuotations(*q, *c, wanted)) {
            auto *item = new QTreeWidgetItem(m_list, p.columns());
            item->setData(0, kKeyRole, p.quoId);
        }
    // Set from the refilled list itself, so the button does not depend on a selection signal from
    // clear().
    m_ok->setEnabled(!m_list->selectedItems().isEmpty());
}

void input_quo_no::sortBy(int column)
{
    // A second click on the same column reverses the order; another column starts ascending.
    // Clicks on 2, 2, 0 give ascending, descending, ascending.
    m_sortDescending = column == m_sortColumn ? !m_sortDescending : false;
    m_sortColumn = column;
    m_list->sortItems(column, m_sortDescending ? Qt::DescendingOrder : Qt::AscendingOrder);
}

void input_quo_no::accept()
{
    const QList<QTreeWidgetItem *> selected = m_list->selectedItems();
    if (selected.isEmpty())
        return;
    // Must be set before close(), or closeEvent() would empty the Tag again.
    m_accepted = true;
    setTag(selected.first()->data(0, kKeyRole).toString());
    close();
}

void input_quo_no::cancel()
{
    setTag(QString());
    close();
}

void input_quo_no::formKeyPress(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        cancel();
        return;
    }
    ui::Mirelform::formKeyPress(event);
}

void input_quo_no::closeEvent(QCloseEvent *event)
{
    // Covers the window's own close button, which passes through neither accept() nor cancel().
    if (!m_accepted)
        setTag(QString());
    ui::Mirelform::closeEvent(event);
}

} // namespace sales
