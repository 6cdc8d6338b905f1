#include "cases/screens/custxls.h"

#include "cases/screens/prjmgr.h"
#include "common/messages.h"
#include "common/prompt.h"
#include "frame/globals.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace cases {

namespace {

constexpr int kBoxesPerColumn = 13;

} // namespace

cust_xls::cust_xls(const QString &dataFolder, QWidget *parent)
    : ui::Mirelform(QStringLiteral("CUST_XLS"), parent), m_dataFolder(dataFolder)
{
    setObjectName(QStringLiteral("cust_xls"));
    setWindowTitle(QStringLiteral("轉出客戶資料 Excel 檔"));
    toolbarcontrolstring = QStringLiteral("|PRTS");
    setMinMaxButtons(false);
    setKeyPreview(true);
    setWritesThrough(true);

    auto *layout = new QVBoxLayout(body());
    auto *group = new QGroupBox(QStringLiteral("轉出欄位"), body());
    auto *grid = new QGridLayout(group);
    const ExportTicks ticks = [&] {
        const base::Result<QString> choice = readExportChoice(m_dataFolder);
        if (!choice.ok()) {
            common::Alert(choice.error());
            return ExportTicks{};
        }
        return ticksFromChoice(*choice);
    }();
    for (int i = 0; i < kExportColumnCount; ++i) {
        auto *box = new QCheckBox(exportColumns()[size_t(i)].caption, group);
        box->setObjectName(QStringLiteral("Check%1").arg(i + 1));
        box->setChecked(ticks[size_t(i)]);
        grid->addWidget(box, i % kBoxesPerColumn, i / kBoxesPerColumn);
        boxes.append(box);
    }
    layout->addWidget(group);
    auto *buttons = new QHBoxLayout;
    Command_Ok = new QPushButton(QStringLiteral("轉檔(&O)"), body());
    Command_Ok->setObjectName(QStringLiteral("Command_Ok"));
    Command_Ok->setDefault(true);
    Command_Ok->setAutoDefault(true);
    Command_Cancel = new QPushButton(QStringLiteral("取消(&X)"), body());
    Command_Cancel->setObjectName(QStringLiteral("Command_Cancel"));
    buttons->addStretch(1);
    buttons->addWidget(Command_Ok);
    buttons->addWidget(Command_Cancel);
    layout->addLayout(buttons);
    connect(Command_Ok, &QPushButton::clicked, this, &cust_xls::convert);
    connect(Command_Cancel, &QPushButton::clicked, this, &QWidget::close);
}

cust_xls::~cust_xls() = default;

QStringList cust_xls::listedIds() const
{
    if (m_ids)
        return *m_ids;
    QStringList ids;
    if (const auto *manager = qobject_cast<const prjmgr *>(mainform.data()))
        for (int i = 0; i < manager->lv_cust->topLevelItemCount(); ++i)
            ids << manager->lv_cust->topLevelItem(i)->data(0, Qt::UserRole).toString();
    return ids;
}

void cust_xls::convert()
{
    ExportTicks ticks{};
    bool any = false;
    for (int i = 0; i < kExportColumnCount; ++i) {
        ticks[size_t(i)] = boxes.at(i)->isChecked();
        any = any || ticks[size_t(i)];
    }
    const base::Status stored = storeExportChoice(m_dataFolder, choiceFromTicks(ticks));
    if (!stored.ok())
        common::Alert(stored.error());

    common::FileChoice choice;
    choice.mode = common::FileChoice::Mode::SaveFile;
    choice.start = QDir(frame::properties().XlsDir).filePath(QStringLiteral("客戶資料檔.xls"));
    choice.filter = QStringLiteral("Excel 檔 (*.xls)");
    QString path = common::chooseFile(choice);
    if (path.isEmpty())
        return;
    if (!path.endsWith(QLatin1String(".xls"), Qt::CaseInsensitive) && QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".xls");
    if (!any) {
        common::Alert(QStringLiteral("請先選取要轉出的欄位!"));
        return;
    }
    const base::Status written = exportCustomers(m_dataFolder, listedIds(), ticks, path);
    if (!written.ok()) {
        common::Alert(written.error());
        return;
    }
    common::Alert(QStringLiteral("Excel 檔 [ ") + QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath())
                  + QStringLiteral(" ] 產生完成!"));
    close();
}

void cust_xls::formKeyPress(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        Command_Cancel->click();
        return;
    }
    ui::Mirelform::formKeyPress(event);
}

} // namespace cases
