#include "cases/screens/datamgrs.h"

#include "cases/casefile.h"
#include "common/images.h"
#include "common/messages.h"
#include "common/prompt.h"
#include "common/tablehelpers.h"
#include "db/storedtext.h"
#include "frame/globals.h"

#include <QDate>
#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace cases {

namespace {

constexpr int kRowRole = Qt::UserRole;

} // namespace

QPushButton *makePlainButton(QWidget *body, const char *name, const QString &caption)
{
    auto *b = new QPushButton(caption, body);
    b->setObjectName(QLatin1String(name));
    b->setAutoDefault(false);
    return b;
}

FileManagerScreen::FileManagerScreen(const QString &name, const QString &dataFolder, Texts texts,
                                     const QStringList &headers, bool withCancel, QWidget *parent)
    : ui::Mirelform(name.toUpper(), parent), m_dataFolder(dataFolder), m_texts(std::move(texts)),
      m_withCancel(withCancel)
{
    setObjectName(name);
    toolbarcontrolstring = QStringLiteral("PD|V");
    setMinimumSize(702, 50);
    memoryPath = backupFolderMemoryPath();

    auto *layout = new QVBoxLayout(body());
    auto *bar = new QHBoxLayout;
    bar->addWidget(new QLabel(m_texts.before, body()));
    m_year = new QSpinBox(body());
    m_year->setObjectName(QStringLiteral("year"));
    m_year->setRange(53, 200);
    m_year->setSingleStep(1);
    m_year->setValue(QDate::currentDate().year() - 1911);
    bar->addWidget(m_year);
    bar->addWidget(new QLabel(m_texts.after, body()));
    bar->addStretch(1);
    layout->addLayout(bar);

    m_list = new QTreeWidget(body());
    m_list->setObjectName(QStringLiteral("lv"));
    m_list->setRootIsDecorated(false);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->setHeaderLabels(headers);
    m_list->header()->setSectionsClickable(false);
    m_list->setMinimumSize(680, 300);
    QFont f = m_list->font();
    f.setPointSizeF(frame::properties().OleFontSize);
    m_list->setFont(f);
    m_list->installEventFilter(this);
    layout->addWidget(m_list, 1);

    auto *buttons = new QHBoxLayout;
    m_backup = makePlainButton(body(), "Command_backup", QStringLiteral("備份(&O)"));
    m_all = makePlainButton(body(), "Command_all", QStringLiteral("全選(&A)"));
    m_restore = makePlainButton(body(), "Command_restore", QStringLiteral("抄回(&R)"));
    buttons->addWidget(m_backup);
    buttons->addWidget(m_all);
    buttons->addWidget(m_restore);
    buttons->addStretch(1);
    if (withCancel) {
        m_restore->setDefault(true);
        auto *cancel = makePlainButton(body(), "Command_cancel", QStringLiteral("取消(&X)"));
        buttons->addWidget(cancel);
        connect(cancel, &QPushButton::clicked, this, [this] { close(); });
    }
    layout->addLayout(buttons);

    connect(m_year, &QSpinBox::valueChanged, this, [this] { buildList(); });
    connect(m_backup, &QPushButton::clicked, this, [this] { backup(); });
    connect(m_all, &QPushButton::clicked, this, [this] { selectAll(); });
    connect(m_restore, &QPushButton::clicked, this, [this] { restore(); });
    updateButtons();
}

void FileManagerScreen::buildList()
{
    m_list->clear();
    const base::Result<int> count = readRows(m_year->value());
    if (!count.ok())
        common::Alert(count.error());
    for (int i = 0; i < count.valueOr(0); ++i) {
        auto *item = new QTreeWidgetItem(m_list, columns(i));
        item->setData(0, kRowRole, i);
    }
    updateButtons();
}

void FileManagerScreen::updateButtons()
{
    const bool rows = m_list->topLevelItemCount() > 0;
    m_backup->setEnabled(rows);
    m_all->setEnabled(rows);
}

QList<int> FileManagerScreen::selectedRows() const
{
    QList<int> out;
    for (int i = 0; i < m_list->topLevelItemCount(); ++i)
        if (m_list->topLevelItem(i)->isSelected())
            out << m_list->topLevelItem(i)->data(0, kRowRole).toInt();
    return out;
}

QList<int> FileManagerScreen::listedRows() const
{
    QList<int> out;
    for (int i = 0; i < m_list->topLevelItemCount(); ++i)
        out << m_list->topLevelItem(i)->data(0, kRowRole).toInt();
    return out;
}

void FileManagerScreen::selectAll()
{
    m_list->selectAll();
}

void FileManagerScreen::backup()
{
    const QString folder = common::chooseFolder(QStringLiteral("備份到哪個目錄"), rememberedBackupFolder(memoryPath));
    if (folder.isEmpty())
        return;
    if (const base::Status kept = rememberBackupFolder(memoryPath, folder); !kept.ok())
        common::Alert(kept.error());
    const QList<int> chosen = selectedRows();
    const BackupCount count = backupRows(chosen, db::withTrailingSeparator(folder));
    for (int i = 0; i < m_list->topLevelItemCount(); ++i) {
        QTreeWidgetItem *item = m_list->topLevelItem(i);
        const int at = chosen.indexOf(item->data(0, kRowRole).toInt());
        if (at >= 0 && !count.missing.contains(at))
            item->setSelected(false);
    }
    common::Alert(backupMessage(count));
}

void FileManagerScreen::restore()
{
    common::FileChoice choice;
    choice.mode = common::FileChoice::Mode::OpenFiles;
    choice.start = rememberedBackupFolder(memoryPath);
    choice.filter = m_texts.filter;
    const QStringList paths = common::chooseFiles(choice);
    if (paths.isEmpty())
        return;
    const RestoreCount count = restoreFiles(paths);
    buildList();
    common::Alert(restoreMessage(count, m_texts.restored));
}

void FileManagerScreen::DeleteData()
{
    if (!common::Confirm(m_texts.deleteQuestion))
        return;
    QList<QTreeWidgetItem *> items;
    QList<int> rows;
    for (int i = m_list->topLevelItemCount() - 1; i >= 0; --i)
        if (QTreeWidgetItem *item = m_list->topLevelItem(i); item->isSelected()) {
            items << item;
            rows << item->data(0, kRowRole).toInt();
        }
    const DeleteCount count = deleteRows(rows);
    // A row whose files could not be moved stays listed.
    for (qsizetype i = 0; i < items.size(); ++i)
        if (!count.kept.contains(int(i)))
            delete items.at(i);
    updateButtons();
    common::Alert(deleteMessage(count));
}

void FileManagerScreen::Report()
{
    m_print.closeAll();
    if (const base::Status filled = fillPrint(m_print, listedRows()); !filled.ok()) {
        common::Alert(filled.error());
        return;
    }
    m_globals = common::programGlobals();
    m_globals.set(QStringLiteral("sub_title"), db::Value(yearSubTitle(m_year->value())));
    m_printSource = std::make_unique<report::TableDataSource>(m_print, QStringLiteral("PrintWork"));
    common::PrintJob job;
    job.layoutPath = QDir(frame::properties().ReportsDir).filePath(m_texts.layout + QStringLiteral(".layout"));
    job.data = m_printSource.get();
    job.pdfFileName = m_texts.pdfName;
    job.options.globals = &m_globals;
    job.options.frm = this;
    job.parent = this;
    m_commands = std::make_unique<common::PrintCommands>(job);
    if (printDialogOpener)
        printDialogOpener(*this, m_texts.printTitle);
    else
        common::openPrintDialog(*this, m_texts.printTitle);
    m_commands.reset();
    m_printSource.reset();
    m_print.closeAll();
}

void FileManagerScreen::report_x(const QString &word)
{
    if (m_commands)
        m_lastPrint = m_commands->run(word);
}

bool FileManagerScreen::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_list && event->type() == QEvent::FocusIn && m_list->currentItem())
        m_list->scrollToItem(m_list->currentItem());
    return ui::Mirelform::eventFilter(watched, event);
}

void FileManagerScreen::formKeyPress(QKeyEvent *event)
{
    if (m_withCancel && event->key() == Qt::Key_Escape) {
        event->accept();
        close();
        return;
    }
    ui::Mirelform::formKeyPress(event);
}

// --- tdata_mgr ---------------------------------------------------------------------------------

tdata_mgr::tdata_mgr(const QString &dataFolder, QWidget *parent)
    : FileManagerScreen(QStringLiteral("tdata_mgr"), dataFolder,
                        {QStringLiteral("顯示"), QStringLiteral("年之測試案件資料"),
                         QStringLiteral("QX 檢測專案資料檔 (*.dbz)"), QStringLiteral("個檔案抄回完成!"),
                         QStringLiteral("確定要刪除已選取之測試案件資料檔嗎?"), QStringLiteral("案件檔案清單"),
                         QStringLiteral("tdata"), QStringLiteral("案件檔案資料.PDF")},
                        {QStringLiteral("案號"), QStringLiteral("客戶編號"), QStringLiteral("用電場所"),
                         QStringLiteral("檔案名稱"), QStringLiteral("日期")},
                        true, parent)
{
    setWindowTitle(QStringLiteral("檢測資料管理"));
    // The place takes the width the other columns leave.
    for (const auto &[c, w] : {std::pair{0, 100}, std::pair{1, 100}, std::pair{3, 210}, std::pair{4, 90}})
        list()->setColumnWidth(c, w);
    list()->header()->setSectionResizeMode(2, QHeaderView::Stretch);
    list()->header()->setStretchLastSection(false);
    buildList();
}

CaseFileFolders tdata_mgr::folders() const
{
    CaseFileFolders f;
    f.tablesDir = m_dataFolder;
    f.tempDir = frame::properties().TempDir.isEmpty() ? common::helperTempDir() : frame::properties().TempDir;
    f.baseId = frame::globals().base_id;
    return f;
}

base::Result<int> tdata_mgr::readRows(int rocYear)
{
    base::Result<QList<CaseFileRow>> rows = caseFileRows(m_dataFolder, rocYear);
    m_rows = rows.valueOr({});
    if (!rows.ok())
        return rows.failure();
    return int(m_rows.size());
}

QStringList tdata_mgr::columns(int row) const
{
    const CaseFileRow &r = m_rows.at(row);
    return {r.prjNo, r.custNo, r.place, r.fileName(), r.dateText()};
}

QList<CaseFileRow> tdata_mgr::pick(const QList<int> &rows) const
{
    QList<CaseFileRow> out;
    for (int i : rows)
        out << m_rows.at(i);
    return out;
}

BackupCount tdata_mgr::backupRows(const QList<int> &rows, const QString &folder)
{
    return backupCaseFiles(pick(rows), folder, folders());
}

RestoreCount tdata_mgr::restoreFiles(const QStringList &paths)
{
    return restoreCaseFiles(paths, folders());
}

DeleteCount tdata_mgr::deleteRows(const QList<int> &rows)
{
    return deleteCaseFiles(pick(rows), m_dataFolder);
}

base::Status tdata_mgr::fillPrint(db::DataSession &session, const QList<int> &rows)
{
    return fillCaseFilePrint(session, pick(rows));
}

// --- qdata_mgr ---------------------------------------------------------------------------------

qdata_mgr::qdata_mgr(const QString &dataFolder, QWidget *parent)
    : FileManagerScreen(QStringLiteral("qdata_mgr"), dataFolder,
                        {QStringLiteral("顯示"), QStringLiteral("年之報價案件資料"),
                         QStringLiteral("QX 報價專案資料檔 (*.bom)"), QStringLiteral("個報價檔案抄回完成!"),
                         QStringLiteral("確定要刪除已選取之報價案件資料檔嗎?"), QStringLiteral("報價檔案清單"),
                         QStringLiteral("qdata"), QStringLiteral("報價檔案資料.PDF")},
                        {QStringLiteral("日期"), QStringLiteral("報價單號"), QStringLiteral("說明"),
                         QStringLiteral("客戶"), QStringLiteral("金額"), QStringLiteral("檔案名稱")},
                        false, parent)
{
    setWindowTitle(QStringLiteral("報價資料管理"));
    for (const auto &[c, w] : {std::pair{0, 80}, std::pair{1, 110}, std::pair{2, 170}, std::pair{3, 170},
                               std::pair{4, 90}, std::pair{5, 120}})
        list()->setColumnWidth(c, w);
    buildList();
}

base::Result<int> qdata_mgr::readRows(int rocYear)
{
    base::Result<QList<QuotationFileRow>> rows = quotationFileRows(m_dataFolder, rocYear);
    m_rows = rows.valueOr({});
    if (!rows.ok())
        return rows.failure();
    return int(m_rows.size());
}

QStringList qdata_mgr::columns(int row) const
{
    const QuotationFileRow &r = m_rows.at(row);
    return {r.dateText(), db::rightTrimmed(r.quoNo), r.desc, r.customerText(), r.amountText(), r.fileName()};
}

QList<QuotationFileRow> qdata_mgr::pick(const QList<int> &rows) const
{
    QList<QuotationFileRow> out;
    for (int i : rows)
        out << m_rows.at(i);
    return out;
}

BackupCount qdata_mgr::backupRows(const QList<int> &rows, const QString &folder)
{
    return backupQuotationFiles(pick(rows), folder, m_dataFolder);
}

RestoreCount qdata_mgr::restoreFiles(const QStringList &paths)
{
    return restoreQuotationFiles(paths, m_dataFolder);
}

DeleteCount qdata_mgr::deleteRows(const QList<int> &rows)
{
    return deleteQuotationFiles(pick(rows), m_dataFolder);
}

base::Status qdata_mgr::fillPrint(db::DataSession &session, const QList<int> &rows)
{
    return fillQuotationFilePrint(session, pick(rows));
}

} // namespace cases
