#include "common/screens/pdfmerge.h"

#include "common/messages.h"
#include "common/pdfmaker.h"
#include "common/prompt.h"
#include "common/statusline.h"
#include "db/storedtext.h"
#include "frame/globals.h"
#include "frame/screens/screenregistry.h"

#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QShortcut>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace common {

PdfMergeScreen::PdfMergeScreen(QWidget *parent) : ui::Mirelform(QStringLiteral("pdf_merge"), parent)
{
    setObjectName(QStringLiteral("pdf_merge"));
    setWindowTitle(QStringLiteral("合併PDF檔"));
    toolbarcontrolstring = QStringLiteral("|PRTS");
    setMinMaxButtons(false);
    setMinimumSize(400, 120);
    resize(520, 360);

    auto *layout = new QVBoxLayout(body());
    auto *top = new QGridLayout;
    auto *caption = new QLabel(QStringLiteral("目錄"), body());
    m_folder = new QLineEdit(body());
    m_folder->setObjectName(QStringLiteral("Text_dir"));
    m_folder->setReadOnly(true);
    m_folder->setText(QDir::toNativeSeparators(frame::properties().PdfDir));
    caption->setBuddy(m_folder);
    auto *note = new QLabel(QStringLiteral("要列印的檔案須一次選入!"), body());
    top->addWidget(caption, 0, 0);
    top->addWidget(m_folder, 0, 1);
    top->addWidget(note, 1, 1);
    top->setColumnStretch(1, 1);
    layout->addLayout(top);

    auto *middle = new QHBoxLayout;
    m_list = new QTreeWidget(body());
    m_list->setObjectName(QStringLiteral("List_files"));
    m_list->setColumnCount(1);
    m_list->setHeaderLabels({QStringLiteral("檔案名稱")});
    m_list->setRootIsDecorated(false);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->header()->setSectionsClickable(true);
    m_list->header()->setSortIndicatorShown(false);
    middle->addWidget(m_list, 1);

    auto *side = new QVBoxLayout;
    m_add = new QPushButton(QStringLiteral("加入檔案(&A)"), body());
    m_add->setObjectName(QStringLiteral("Command_add"));
    m_remove = new QPushButton(body());
    m_remove->setObjectName(QStringLiteral("Command_remove"));
    m_remove->setIcon(style()->standardIcon(QStyle::SP_TrashIcon));
    m_remove->setToolTip(QStringLiteral("移除"));
    m_up = new QPushButton(body());
    m_up->setObjectName(QStringLiteral("Command_up"));
    m_up->setIcon(style()->standardIcon(QStyle::SP_ArrowUp));
    m_up->setToolTip(QStringLiteral("向上移動"));
    m_down = new QPushButton(body());
    m_down->setObjectName(QStringLiteral("Command_down"));
    m_down->setIcon(style()->standardIcon(QStyle::SP_ArrowDown));
    m_down->setToolTip(QStringLiteral("向下移動"));
    for (QPushButton *b : {m_add, m_remove, m_up, m_down}) {
        b->setAutoDefault(false);
        side->addWidget(b);
    }
    side->addStretch(1);
    middle->addLayout(side);
    layout->addLayout(middle, 1);

    auto *bottom = new QHBoxLayout;
    bottom->addStretch(1);
    m_merge = new QPushButton(QStringLiteral("合併(&M)"), body());
    m_merge->setObjectName(QStringLiteral("Command_merge"));
    m_merge->setDefault(true);
    m_cancel = new QPushButton(QStringLiteral("取消(&X)"), body());
    m_cancel->setObjectName(QStringLiteral("Command_cancel"));
    m_cancel->setAutoDefault(false);
    bottom->addWidget(m_merge);
    bottom->addWidget(m_cancel);
    layout->addLayout(bottom);

    connect(m_add, &QPushButton::clicked, this, &PdfMergeScreen::addFiles);
    connect(m_remove, &QPushButton::clicked, this, &PdfMergeScreen::removeSelected);
    connect(m_up, &QPushButton::clicked, this, [this] { move(-1); });
    connect(m_down, &QPushButton::clicked, this, [this] { move(1); });
    connect(m_merge, &QPushButton::clicked, this, &PdfMergeScreen::merge);
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        if (QWidget *w = subWindow())
            w->close();
        else
            close();
    });
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    connect(escape, &QShortcut::activated, m_cancel, &QPushButton::click);
    connect(m_list->header(), &QHeaderView::sectionClicked, this, [this] { sortByHeader(); });
    connect(m_list, &QTreeWidget::itemSelectionChanged, this, &PdfMergeScreen::refreshButtons);
    refreshButtons();
}

QStringList PdfMergeScreen::names() const
{
    QStringList out;
    for (int i = 0; i < m_list->topLevelItemCount(); ++i)
        out << m_list->topLevelItem(i)->text(0);
    return out;
}

void PdfMergeScreen::refreshButtons()
{
    const int count = m_list->topLevelItemCount();
    const QList<QTreeWidgetItem *> selected = m_list->selectedItems();
    const int row = selected.isEmpty() ? -1 : m_list->indexOfTopLevelItem(m_list->currentItem());
    m_remove->setEnabled(count > 0);
    m_up->setEnabled(!selected.isEmpty() && row > 0);
    m_down->setEnabled(!selected.isEmpty() && row >= 0 && row < count - 1);
    m_merge->setEnabled(count >= 2);
}

void PdfMergeScreen::sortByHeader()
{
    // One sort for each click, the direction alternating; the order then stays as it is.
    m_list->sortItems(0, m_descending ? Qt::DescendingOrder : Qt::AscendingOrder);
    m_list->setSortingEnabled(false);
    m_descending = !m_descending;
    refreshButtons();
}

void PdfMergeScreen::addFiles()
{
    FileChoice choice;
    choice.start = QDir::fromNativeSeparators(m_folder->text());
    choice.filter = QStringLiteral("Adobe Acrobat Document (*.pdf)");
    const QString cwd = QDir::currentPath();
    const QStringList files = chooseFiles(choice);
    QDir::setCurrent(cwd);
    if (files.isEmpty())
        return;
    const QString folder = db::withTrailingSeparator(QDir::fromNativeSeparators(QFileInfo(files.first()).absolutePath()));
    if (folder != db::withTrailingSeparator(QDir::fromNativeSeparators(m_folder->text()))) {
        m_list->clear();
        m_folder->setText(QDir::toNativeSeparators(folder));
    }
    for (const QString &f : files)
        new QTreeWidgetItem(m_list, {QFileInfo(f).fileName()});
    refreshButtons();
}

void PdfMergeScreen::removeSelected()
{
    qDeleteAll(m_list->selectedItems());
    refreshButtons();
}

void PdfMergeScreen::move(int step)
{
    QTreeWidgetItem *item = m_list->currentItem();
    if (!item || !item->isSelected())
        return;
    const int row = m_list->indexOfTopLevelItem(item);
    const int to = row + step;
    if (to < 0 || to >= m_list->topLevelItemCount())
        return;
    m_list->takeTopLevelItem(row);
    m_list->insertTopLevelItem(to, item);
    m_list->clearSelection();
    m_list->setCurrentItem(item);
    item->setSelected(true);
    m_list->scrollToItem(item);
    m_list->setFocus();
    refreshButtons();
}

void PdfMergeScreen::merge()
{
    if (m_list->topLevelItemCount() < 2)
        return;
    FileChoice choice;
    choice.mode = FileChoice::Mode::SaveFile;
    choice.start = frame::properties().PdfDir;
    choice.filter = QStringLiteral("PDF (*.PDF *.pdf)");
    const QString cwd = QDir::currentPath();
    QString out = chooseFile(choice);
    QDir::setCurrent(cwd);
    if (out.isEmpty())
        return;
    if (QFileInfo(out).suffix().isEmpty())
        out += QStringLiteral(".PDF");
    std::unique_ptr<PdfMaker> maker = PdfMaker::create(frame::properties().GhostScriptExe);
    if (!maker)
        return;
    const bool merged = maker->MergePdfs(out, db::withTrailingSeparator(QDir::fromNativeSeparators(m_folder->text())),
                                         names().join(QLatin1Char('\r')));
    showStatus(QString());
    if (!merged)
        Alert(QStringLiteral("產生PDF失敗!"));
}

void registerPdfScreens()
{
    frame::ScreenRegistry::instance().add(
        QStringLiteral("pdf_merge"), [](QWidget *parent) -> QWidget * { return new PdfMergeScreen(parent); },
        QStringLiteral("合併PDF檔"));
}

} // namespace common
