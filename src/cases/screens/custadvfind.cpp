#include "cases/screens/custadvfind.h"

#include "cases/datatable.h"
#include "cases/records.h"
#include "db/big5.h"
#include "db/table.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSet>

#include <algorithm>

namespace cases {

namespace {

const QString kAll = QStringLiteral("(全部)");
constexpr int kConditionCount = 13;

// The distinct texts, ascending by their Big5 bytes.
QStringList sortedByBig5(const QSet<QString> &values)
{
    QStringList list(values.cbegin(), values.cend());
    std::sort(list.begin(), list.end(),
              [](const QString &a, const QString &b) { return db::toBig5(a) < db::toBig5(b); });
    return list;
}

void setListText(QComboBox *list, const QString &text)
{
    if (text == kAll)
        return;
    const int i = list->findText(text);
    if (i >= 0)
        list->setCurrentIndex(i);
}

} // namespace

cust_adv_find::cust_adv_find(const QString &dataFolder, QWidget *parent)
    : ui::Mirelform(QStringLiteral("CUST_ADV_FIND"), parent), m_dataFolder(dataFolder)
{
    setObjectName(QStringLiteral("cust_adv_find"));
    setWindowTitle(QStringLiteral("客戶進階過濾"));
    toolbarcontrolstring = QStringLiteral("|PRTS");
    setMinMaxButtons(false);
    setKeyPreview(true);
    setWritesThrough(true);
    build();
}

cust_adv_find::~cust_adv_find() = default;

void cust_adv_find::build()
{
    auto *grid = new QGridLayout(body());
    const auto box = [this](const char *name) {
        auto *e = new QLineEdit(body());
        e->setObjectName(QLatin1String(name));
        return e;
    };
    const auto list = [this](const char *name) {
        auto *c = new QComboBox(body());
        c->setObjectName(QLatin1String(name));
        c->addItem(kAll, QString());
        return c;
    };
    const auto label = [this](const QString &text) { return new QLabel(text, body()); };
    m_custNoFrom = box("cust_no_from");
    m_custNoTo = box("cust_no_to");
    m_zipFrom = box("zip_from");
    m_zipTo = box("zip_to");
    for (QLineEdit *zip : {m_zipFrom, m_zipTo}) {
        zip->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,5}")), zip));
        zip->setMaxLength(5);
    }
    m_tNo = box("t_no");
    m_kind = list("kind");
    m_sales = list("sales");
    m_tTm = list("t_tm");
    m_unitTpc = list("unit_tpc");
    m_unitMgr = list("unit_mgr");
    m_address = box("u_address");
    m_calcType = new QCheckBox(QStringLiteral("契約容量"), body());
    m_calcType->setObjectName(QStringLiteral("calc_type"));
    m_checkEvent = new QCheckBox(QStringLiteral("電氣事故"), body());
    m_checkEvent->setObjectName(QStringLiteral("check_event"));

    int row = 0;
    const auto pair = [&](const QString &from, QWidget *a, QWidget *b) {
        grid->addWidget(label(from), row, 0);
        grid->addWidget(a, row, 1);
        grid->addWidget(label(QStringLiteral("至")), row, 2);
        grid->addWidget(b, row, 3);
        ++row;
    };
    const auto single = [&](const QString &caption, QWidget *w) {
        grid->addWidget(label(caption), row, 0);
        grid->addWidget(w, row, 1, 1, 3);
        ++row;
    };
    pair(QStringLiteral("客戶編號: 自"), m_custNoFrom, m_custNoTo);
    pair(QStringLiteral("郵遞區號: 自"), m_zipFrom, m_zipTo);
    single(QStringLiteral("電號:"), m_tNo);
    single(QStringLiteral("分類:"), m_kind);
    single(QStringLiteral("業務:"), m_sales);
    single(QStringLiteral("電氣技術人員:"), m_tTm);
    single(QStringLiteral("台電營業處:"), m_unitTpc);
    single(QStringLiteral("主管機關:"), m_unitMgr);
    single(QStringLiteral("用電地址:"), m_address);
    grid->addWidget(label(QStringLiteral("(用電地址只需輸入部分文字即可)")), row++, 1, 1, 3);
    auto *checks = new QHBoxLayout;
    checks->addWidget(m_calcType);
    checks->addWidget(m_checkEvent);
    checks->addStretch();
    grid->addLayout(checks, row++, 0, 1, 4);

    auto *buttons = new QHBoxLayout;
    auto *ok = new QPushButton(QStringLiteral("確定(&V)"), body());
    ok->setObjectName(QStringLiteral("Command1"));
    ok->setDefault(true);
    ok->setAutoDefault(true);
    auto *no = new QPushButton(QStringLiteral("取消(&X)"), body());
    no->setObjectName(QStringLiteral("Command2"));
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(no);
    grid->addLayout(buttons, row, 0, 1, 4);
    connect(ok, &QPushButton::clicked, this, &cust_adv_find::confirm);
    connect(no, &QPushButton::clicked, this, &cust_adv_find::cancel);
}

void cust_adv_find::fillLists()
{
    db::DataSession s;
    db::OpenOptions ro;
    ro.readOnly = true;
    if (db::Table *c = openDataTable(s, m_dataFolder, QStringLiteral("customer"), QString(), ro)) {
        const QList<QComboBox *> lists = {m_kind, m_tTm, m_unitTpc, m_unitMgr};
        QList<QSet<QString>> values(lists.size());
        for (bool more = c->goTop(); more && !c->eof(); more = c->skip())
            for (int i = 0; i < lists.size(); ++i)
                values[i].insert(fieldText(*c, lists[i]->objectName()));
        for (int i = 0; i < lists.size(); ++i)
            for (const QString &v : sortedByBig5(values[i]))
                lists[i]->addItem(v, v);
    }
    db::Table *links = openDataTable(s, m_dataFolder, QStringLiteral("quo_emps"), QString(), ro);
    db::Table *employees = openDataTable(s, m_dataFolder, QStringLiteral("employee"), QString(), ro);
    if (!links || !employees)
        return;
    QSet<QString> salesIds;
    for (bool more = links->goTop(); more && !links->eof(); more = links->skip())
        if (fieldText(*links, QStringLiteral("type")) == QLatin1String("C"))
            salesIds.insert(fieldText(*links, QStringLiteral("emp_id")));
    QMap<QByteArray, std::pair<QString, QString>> byId;   // Big5 id → (id, name)
    for (bool more = employees->goTop(); more && !employees->eof(); more = employees->skip()) {
        const QString id = fieldText(*employees, QStringLiteral("emp_id"));
        if (!id.isEmpty() && salesIds.contains(id))
            byId.insert(db::toBig5(id), {id, fieldText(*employees, QStringLiteral("emp_name"))});
    }
    for (const auto &[id, name] : byId)
        m_sales->addItem(name, id);
}

void cust_adv_find::openConditions()
{
    if (m_opened)
        return;
    m_opened = true;
    fillLists();
    const QStringList locks = property("locked").toString().split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (const QString &name : locks)
        if (QWidget *w = body()->findChild<QWidget *>(name.trimmed(), Qt::FindChildrenRecursively))
            w->setEnabled(false);
    QStringList v = property("conditions").toString().split(QChar(13));
    while (v.size() < kConditionCount)
        v.append(QString());
    m_custNoFrom->setText(v[0]);
    m_custNoTo->setText(v[1]);
    m_zipFrom->setText(v[2]);
    m_zipTo->setText(v[3]);
    m_tNo->setText(v[4]);
    setListText(m_kind, v[5]);
    const int sales = m_sales->findData(v[6]);
    m_sales->setCurrentIndex(sales >= 0 ? sales : 0);
    setListText(m_tTm, v[7]);
    setListText(m_unitTpc, v[8]);
    setListText(m_unitMgr, v[9]);
    m_address->setText(v[10]);
    m_calcType->setChecked(v[11].trimmed().toDouble() != 0);
    m_checkEvent->setChecked(v[12].trimmed().toDouble() != 0);
}

QString cust_adv_find::conditions() const
{
    const auto flag = [](const QCheckBox *b) { return b->isChecked() ? QStringLiteral("1") : QStringLiteral("0"); };
    const QStringList v = {m_custNoFrom->text(), m_custNoTo->text(), m_zipFrom->text(),
                           m_zipTo->text(),      m_tNo->text(),      m_kind->currentText(),
                           m_sales->currentData().toString(),      m_tTm->currentText(),
                           m_unitTpc->currentText(),               m_unitMgr->currentText(),
                           m_address->text(),    flag(m_calcType),   flag(m_checkEvent)};
    return v.join(QChar(13));
}

void cust_adv_find::confirm()
{
    setTag(conditions());
    close();
}

void cust_adv_find::cancel()
{
    setTag(QString());
    close();
}

void cust_adv_find::showEvent(QShowEvent *event)
{
    openConditions();
    ui::Mirelform::showEvent(event);
}

void cust_adv_find::formKeyPress(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        cancel();
        return;
    }
    ui::Mirelform::formKeyPress(event);
}

} // namespace cases
