#include "cases/screens/selcust.h"

#include "cases/datatable.h"
#include "cases/records.h"
#include "common/messages.h"
#include "common/recordid.h"
#include "db/session.h"
#include "db/table.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace cases {

sel_cust::sel_cust(const QString &dataFolder, const TransferCustomer &source, QWidget *parent)
    : sel_cust(dataFolder, parent)
{
    m_fromProperties = false;
    setSource(source);
}

sel_cust::sel_cust(const QString &dataFolder, QWidget *parent)
    : ui::Mirelform(QStringLiteral("SEL_CUST"), parent), m_dataFolder(dataFolder), m_fromProperties(true)
{
    setObjectName(QStringLiteral("sel_cust"));
    setWindowTitle(QStringLiteral("要抄入到哪個客戶資料中"));
    setWritesThrough(true);
    auto *layout = new QVBoxLayout(body());
    auto *form = new QFormLayout;
    customer = new QLineEdit(body());
    customer->setReadOnly(true);
    address = new QLineEdit(body());
    address->setReadOnly(true);
    form->addRow(QStringLiteral("客戶名稱"), customer);
    form->addRow(QStringLiteral("公司地址"), address);
    layout->addLayout(form);
    lv = new QTreeWidget(body());
    lv->setObjectName(QStringLiteral("lv"));
    lv->setRootIsDecorated(false);
    lv->setHeaderLabels({QStringLiteral("客戶編號"), QStringLiteral("客戶名稱"), QStringLiteral("公司地址")});
    lv->setSortingEnabled(false);
    lv->header()->setSectionsClickable(true);
    connect(lv->header(), &QHeaderView::sectionClicked, this,
            [this](int column) { lv->sortItems(column, Qt::AscendingOrder); });
    layout->addWidget(lv, 1);
    auto *buttons = new QHBoxLayout;
    Btn_New = new QPushButton(QStringLiteral("轉入為新的客戶(&T)"), body());
    Btn_New->setObjectName(QStringLiteral("Btn_New"));
    Btn_New->setDefault(true);
    Btn_Ok = new QPushButton(QStringLiteral("確定(&O)"), body());
    Btn_Ok->setObjectName(QStringLiteral("Btn_Ok"));
    Btn_Cancel = new QPushButton(QStringLiteral("取消(&X)"), body());
    Btn_Cancel->setObjectName(QStringLiteral("Btn_Cancel"));
    buttons->addStretch(1);
    buttons->addWidget(Btn_New);
    buttons->addWidget(Btn_Ok);
    buttons->addWidget(Btn_Cancel);
    layout->addLayout(buttons);
    auto *esc = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(esc, &QShortcut::activated, Btn_Cancel, &QPushButton::click);
    connect(Btn_New, &QPushButton::clicked, this, &sel_cust::chooseNew);
    connect(Btn_Ok, &QPushButton::clicked, this, &sel_cust::chooseExisting);
    connect(Btn_Cancel, &QPushButton::clicked, this, [this] {
        setTag(QString());
        close();
    });
    connect(lv, &QTreeWidget::itemClicked, this, &sel_cust::renewOk);
    connect(lv, &QTreeWidget::itemDoubleClicked, this, &sel_cust::chooseExisting);
    renewOk();
}

sel_cust::~sel_cust() = default;

void sel_cust::setSource(const TransferCustomer &source)
{
    m_source = source;
    customer->setText(source.name.trimmed());
    address->setText(source.address.trimmed());
    fillList();
}

void sel_cust::showEvent(QShowEvent *event)
{
    if (m_fromProperties) {
        m_fromProperties = false;
        const auto text = [this](const char *name) { return property(name).toString(); };
        setSource({text("cust_id"), text("customer"), text("address"), text("t_no"), text("p_no")});
    }
    ui::Mirelform::showEvent(event);
}

void sel_cust::fillList()
{
    lv->clear();
    db::DataSession session;
    session.settings().deletedHidden = true;
    db::OpenOptions ro;
    ro.readOnly = true;
    QString err;
    db::Table *t = openDataTable(session, m_dataFolder, QStringLiteral("customer"), QString(), ro, &err);
    if (!t) {
        renewOk();
        common::Alert(err);
        return;
    }
    QList<TransferCustomer> rows;
    for (bool ok = t->goTop(); ok && !t->eof(); ok = t->skip()) {
        const auto raw = [&](const char *f) { return t->value(QLatin1String(f)).toString(); };
        rows.append({fieldText(*t, QStringLiteral("cust_id")), raw("customer"), raw("address"),
                     raw("t_no"), raw("p_no")});
        auto *item = new QTreeWidgetItem(lv, {fieldText(*t, QStringLiteral("cust_no")),
                                              fieldText(*t, QStringLiteral("customer")),
                                              fieldText(*t, QStringLiteral("address"))});
        item->setData(0, Qt::UserRole, rows.last().custId);
    }
    const int chosen = preselectCustomer(m_source, rows);
    if (chosen >= 0) {
        lv->setCurrentItem(lv->topLevelItem(chosen));
        lv->scrollToItem(lv->currentItem());
    }
    renewOk();
}

void sel_cust::renewOk()
{
    Btn_Ok->setEnabled(lv->currentItem() != nullptr);
}

void sel_cust::chooseExisting()
{
    if (QTreeWidgetItem *item = lv->currentItem()) {
        setTag(item->data(0, Qt::UserRole).toString());
        close();
    }
}

void sel_cust::chooseNew()
{
    setTag(common::newId());
    close();
}

} // namespace cases
