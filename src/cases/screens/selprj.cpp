#include "cases/screens/selprj.h"

#include "common/messages.h"
#include "common/prompt.h"
#include "frame/screens/screenregistry.h"
#include "ui/mireldatex.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace cases {

namespace {

constexpr int kCaseIdWidth = 10;

} // namespace

sel_prj::sel_prj(const QString &dataFolder, QWidget *parent)
    : ui::Mirelform(QStringLiteral("SEL_PRJ"), parent), m_dataFolder(dataFolder)
{
    setObjectName(QStringLiteral("sel_prj"));
    setWindowTitle(QStringLiteral("選取要抄入的客戶案件"));
    toolbarcontrolstring = QStringLiteral("|DPRST");
    setMinimumSize(740, 360);
    setWritesThrough(true);
    m_conditions = clearedConditionsText();

    screenOpener = [this](const QString &name, const QVariantMap &args) -> std::optional<QString> {
        QWidget *w = frame::ScreenRegistry::instance().create(name);
        auto *form = qobject_cast<ui::Mirelform *>(w);
        if (!form) {
            delete w;
            return std::nullopt;
        }
        for (auto it = args.cbegin(); it != args.cend(); ++it)
            form->setProperty(it.key().toLatin1().constData(), it.value());
        form->mainform = this;
        return form->exec();
    };

    auto *layout = new QVBoxLayout(body());
    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("過濾條件"), body()));
    d_type = new QComboBox(body());
    d_type->setObjectName(QStringLiteral("d_type"));
    d_type->addItems({QStringLiteral("填表日期"), QStringLiteral("試驗日期")});
    top->addWidget(d_type);
    top->addWidget(new QLabel(QStringLiteral("自"), body()));
    date1 = new ui::Mireldatex(body());
    date1->setObjectName(QStringLiteral("date1"));
    top->addWidget(date1);
    top->addWidget(new QLabel(QStringLiteral("至"), body()));
    date2 = new ui::Mireldatex(body());
    date2->setObjectName(QStringLiteral("date2"));
    top->addWidget(date2);
    Command_AdvFind = new QPushButton(QStringLiteral("客戶過濾(&D)"), body());
    Command_AdvFind->setObjectName(QStringLiteral("Command_AdvFind"));
    Command_AdvFind->setToolTip(QStringLiteral("進階搜尋過濾"));
    top->addWidget(Command_AdvFind);
    top->addStretch(1);
    layout->addLayout(top);

    lv = new QTreeWidget(body());
    lv->setObjectName(QStringLiteral("lv"));
    lv->setRootIsDecorated(false);
    lv->setHeaderLabels({QStringLiteral("客戶編號"), QStringLiteral("用電場所"),
                         QStringLiteral("台電營業處"), QStringLiteral("主管機關"),
                         QStringLiteral("案件編號"), QStringLiteral("檢測項目"),
                         QStringLiteral("填表日期"), QStringLiteral("試驗日期")});
    layout->addWidget(lv, 1);

    auto *buttons = new QHBoxLayout;
    BtnSel = new QPushButton(QStringLiteral("抄入(&A)"), body());
    BtnSel->setObjectName(QStringLiteral("BtnSel"));
    BtnSelFile = new QPushButton(QStringLiteral("選擇檔案抄入(&F)"), body());
    BtnSelFile->setObjectName(QStringLiteral("BtnSelFile"));
    Btn_Cancel = new QPushButton(QStringLiteral("取消(&X)"), body());
    Btn_Cancel->setObjectName(QStringLiteral("Btn_Cancel"));
    buttons->addStretch(1);
    buttons->addWidget(BtnSel);
    buttons->addWidget(BtnSelFile);
    buttons->addWidget(Btn_Cancel);
    layout->addLayout(buttons);
    auto *esc = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(esc, &QShortcut::activated, Btn_Cancel, &QPushButton::click);

    connect(d_type, &QComboBox::currentIndexChanged, this, [this] {
        if (m_set)
            fillList();
    });
    date1->onUservalid = [this] { fillList(); };
    date2->onUservalid = [this] { fillList(); };
    connect(Command_AdvFind, &QPushButton::clicked, this, &sel_prj::advancedFilter);
    connect(BtnSel, &QPushButton::clicked, this, &sel_prj::choose);
    connect(BtnSelFile, &QPushButton::clicked, this, &sel_prj::chooseFile);
    connect(Btn_Cancel, &QPushButton::clicked, this, [this] { close(); });
    connect(lv, &QTreeWidget::itemDoubleClicked, this, [this] {
        if (BtnSel->isEnabled())
            choose();
    });
    renewChoose();
}

sel_prj::~sel_prj() = default;

void sel_prj::setOpener(PickerOpener *opener, const QString &caption)
{
    m_opener = opener;
    if (!caption.isEmpty())
        setWindowTitle(caption);
    const PickerRange range = pickerDefaultRange(pickerToday(), opener != nullptr);
    d_type->setCurrentIndex(0);
    d_type->setEnabled(opener == nullptr);
    date1->setValue(range.from);
    date2->setValue(range.to);
    lv->setSelectionMode(opener ? QAbstractItemView::ExtendedSelection
                                : QAbstractItemView::SingleSelection);
    BtnSel->setText(opener ? QStringLiteral("加入(&A)") : QStringLiteral("抄入(&A)"));
    Btn_Cancel->setText(opener ? QStringLiteral("結束(&X)") : QStringLiteral("取消(&X)"));
    BtnSelFile->setVisible(opener == nullptr);
    Command_AdvFind->setVisible(opener == nullptr);
    m_conditions = opener ? clearedConditionsText(opener->unitTpcText(), opener->unitMgrText())
                          : clearedConditionsText();
    m_set = true;
    fillList();
}

void sel_prj::showEvent(QShowEvent *event)
{
    if (!m_set)
        setOpener(dynamic_cast<PickerOpener *>(mainform.data()), property("caption").toString());
    ui::Mirelform::showEvent(event);
}

void sel_prj::fillList()
{
    PickerQuery q;
    q.range = {date1->value(), date2->value()};
    q.byTestDate = d_type->currentIndex() == 1;
    q.conditionsText = m_conditions;
    if (m_opener)
        q.letterKeys = m_opener->letterRowKeys();
    auto rows = pickerCases(m_dataFolder, q);
    setUpdatesEnabled(false);
    lv->setVisible(false);
    lv->clear();
    if (rows.ok()) {
        for (const PickerCaseRow &r : *rows) {
            auto *item = new QTreeWidgetItem(lv, r.columns);
            item->setData(0, Qt::UserRole, r.prjId);
            item->setData(0, Qt::UserRole + 1, r.custId);
        }
        if (lv->topLevelItemCount() > 0)
            lv->setCurrentItem(lv->topLevelItem(0));
    }
    lv->setVisible(true);
    setUpdatesEnabled(true);
    renewChoose();
    if (!rows.ok())
        common::Alert(rows.error());
}

void sel_prj::renewChoose()
{
    BtnSel->setEnabled(lv->topLevelItemCount() > 0);
}

void sel_prj::choose()
{
    if (!m_opener) {
        QTreeWidgetItem *item = lv->currentItem();
        if (!item)
            return;
        PickerCaseRow row;
        row.prjId = item->data(0, Qt::UserRole).toString();
        row.custId = item->data(0, Qt::UserRole + 1).toString();
        setTag(pickerCaseFile(m_dataFolder, row));
        close();
        return;
    }
    QList<QTreeWidgetItem *> chosen;
    QString keys;
    for (int i = 0; i < lv->topLevelItemCount(); ++i) {
        QTreeWidgetItem *item = lv->topLevelItem(i);
        if (!item->isSelected())
            continue;
        chosen.append(item);
        keys += item->data(0, Qt::UserRole).toString().leftJustified(kCaseIdWidth, QLatin1Char(' '), true);
    }
    if (chosen.isEmpty())
        return;
    const QString answer = m_opener->addsendprj(keys);
    if (!answer.isEmpty()) {
        common::Alert(answer);
        return;
    }
    qDeleteAll(chosen);
    renewChoose();
}

void sel_prj::chooseFile()
{
    common::FileChoice choice;
    choice.start = m_dataFolder;
    choice.filter = QStringLiteral("QX4 檔案 (*.dbz)");
    const QString path = common::chooseFile(choice);
    if (path.isEmpty())
        return;
    setTag(path);
    close();
}

void sel_prj::advancedFilter()
{
    if (!screenOpener)
        return;
    const std::optional<QString> result = screenOpener(
        QStringLiteral("cust_adv_find"),
        {{QStringLiteral("conditions"), m_conditions},
         {QStringLiteral("locked"), QStringLiteral("unit_tpc,unit_mgr")}});
    if (!result || result->isEmpty())
        return;
    m_conditions = *result;
    fillList();
}

} // namespace cases
