#include "cases/screens/selco.h"

#include "cases/datatable.h"
#include "cases/records.h"
#include "common/messages.h"
#include "common/statusline.h"
#include "db/session.h"
#include "db/table.h"
#include "frame/globals.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QSet>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace cases {

namespace {

const QString kTitle = QStringLiteral("選取公司");

} // namespace

sel_co::sel_co(const QString &dataFolder, const QString &caption, QWidget *parent)
    : ui::Mirelform(QStringLiteral("SEL_CO"), parent), m_dataFolder(dataFolder)
{
    setObjectName(QStringLiteral("sel_co"));
    setCaption(caption);
    setMinMaxButtons(false);
    setKeyPreview(true);
    setWritesThrough(true);
    auto *layout = new QVBoxLayout(body());
    lv = new QTreeWidget(body());
    lv->setObjectName(QStringLiteral("lv"));
    lv->setRootIsDecorated(false);
    lv->setColumnCount(1);
    lv->setHeaderLabels({QStringLiteral("公司名稱")});
    QFont f = lv->font();
    if (frame::properties().OleFontSize > 0)
        f.setPointSizeF(frame::properties().OleFontSize);
    lv->setFont(f);
    lv->header()->setSectionsClickable(true);
    connect(lv->header(), &QHeaderView::sectionClicked, this,
            [this](int column) { lv->sortItems(column, Qt::AscendingOrder); });
    layout->addWidget(lv, 1);
    auto *buttons = new QHBoxLayout;
    Command_Ok = new QPushButton(QStringLiteral("確定(&O)"), body());
    Command_Ok->setObjectName(QStringLiteral("Command_Ok"));
    Command_Ok->setAutoDefault(false);
    Command_Cancel = new QPushButton(QStringLiteral("取消(&X)"), body());
    Command_Cancel->setObjectName(QStringLiteral("Command_Cancel"));
    Command_Cancel->setAutoDefault(false);
    buttons->addStretch(1);
    buttons->addWidget(Command_Ok);
    buttons->addWidget(Command_Cancel);
    layout->addLayout(buttons);
    connect(Command_Ok, &QPushButton::clicked, this, &sel_co::choose);
    connect(Command_Cancel, &QPushButton::clicked, this, [this] {
        setTag(QString());
        close();
    });
    connect(lv, &QTreeWidget::itemClicked, this, &sel_co::renewOk);
    connect(lv, &QTreeWidget::itemSelectionChanged, this, &sel_co::renewOk);
    connect(lv, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *item) {
        if (item && item->isSelected())
            choose();
    });
    renewOk();
}

sel_co::~sel_co() = default;

void sel_co::setCaption(const QString &caption)
{
    setWindowTitle(caption.isEmpty() ? kTitle : caption);
}

void sel_co::showEvent(QShowEvent *event)
{
    if (!m_filled) {
        const QString caption = property("caption").toString();
        if (!caption.isEmpty())
            setCaption(caption);
        fillList();
    }
    ui::Mirelform::showEvent(event);
}

int sel_co::fillList()
{
    m_filled = true;
    lv->clear();
    db::DataSession session;
    db::OpenOptions ro;
    ro.readOnly = true;
    QString err;
    db::Table *t = openDataTable(session, m_dataFolder, QStringLiteral("tb_co"), QString(), ro, &err);
    if (!t) {
        renewOk();
        common::Alert(err);
        return 0;
    }
    QSet<QString> keys;
    int skipped = 0;
    for (bool more = t->goTop(); more && !t->eof(); more = t->skip()) {
        const QString name = t->value(QStringLiteral("name")).toString();
        if (name.trimmed().isEmpty())
            continue;
        const QString key = fieldText(*t, QStringLiteral("p_no2"));
        if (key.trimmed().isEmpty() || keys.contains(key)) {
            ++skipped;
            continue;
        }
        keys.insert(key);
        auto *item = new QTreeWidgetItem(lv, {name});
        item->setData(0, Qt::UserRole, key);
    }
    if (skipped > 0)
        common::showStatus(QStringLiteral("略過 ") + QString::number(skipped)
                           + QStringLiteral(" 筆公司，因為其【團體執照號碼】欄位為空白或重複"));
    renewOk();
    return skipped;
}

void sel_co::renewOk()
{
    QTreeWidgetItem *item = lv->currentItem();
    Command_Ok->setEnabled(item && item->isSelected());
}

void sel_co::choose()
{
    QTreeWidgetItem *item = lv->currentItem();
    if (!item || !item->isSelected())
        return;
    setTag(item->text(0));
    close();
}

void sel_co::formKeyPress(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        Command_Cancel->click();
        return;
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        return;
    }
    ui::Mirelform::formKeyPress(event);
}

} // namespace cases
