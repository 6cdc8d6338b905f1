#include "common/screens/documentpanel.h"

#include "common/messages.h"
#include "platform/shell.h"

#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace common {

namespace {
constexpr int kIndexRole = Qt::UserRole;
}

DocumentPanel::DocumentPanel(const QString &addCaption, const QString &copyCaption, const QString &linkCaption,
                             QWidget *parent)
    : QWidget(parent), m_copyCaption(copyCaption), m_linkCaption(linkCaption)
{
    chooser = [](const FileChoice &choice) { return chooseFile(choice); };
    desktopOpen = [](const QString &path) { return platform::openWithDesktop(path); };

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_view = new QTreeWidget(this);
    m_view->setObjectName(QStringLiteral("lv"));
    m_view->setRootIsDecorated(false);
    m_view->setHeaderLabels({QStringLiteral("文件")});
    m_view->header()->setSectionsClickable(true);
    m_view->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    layout->addWidget(m_view, 1);
    auto *bar = new QHBoxLayout;
    m_add = new QPushButton(addCaption, this);
    m_add->setObjectName(QStringLiteral("Command_add"));
    m_open = new QPushButton(QStringLiteral("編輯(&J)"), this);
    m_open->setObjectName(QStringLiteral("Command_edit"));
    m_remove = new QPushButton(this);
    m_remove->setObjectName(QStringLiteral("Command_remove"));
    m_remove->setIcon(style()->standardIcon(QStyle::SP_TrashIcon));
    m_remove->setToolTip(QStringLiteral("移除文件"));
    bar->addWidget(m_add);
    bar->addWidget(m_open);
    bar->addStretch(1);
    bar->addWidget(m_remove);
    layout->addLayout(bar);

    connect(m_add, &QPushButton::clicked, this, [this] { addDocument(); });
    connect(m_open, &QPushButton::clicked, this, [this] { openSelected(); });
    connect(m_remove, &QPushButton::clicked, this, [this] { deleteSelected(); });
    connect(m_view, &QTreeWidget::itemSelectionChanged, this, [this] { renewButtons(); });
    connect(m_view, &QTreeWidget::itemClicked, this, [this] { renewButtons(); });
    connect(m_view, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem *item) { entryEdited(item); });
    connect(m_view->header(), &QHeaderView::sectionClicked, this,
            [this](int c) { m_view->sortItems(c, Qt::DescendingOrder); });
    renewButtons();
}

DocumentPanel::~DocumentPanel() = default;

void DocumentPanel::setDocuments(std::unique_ptr<DocumentList> list, const QString &templateFolder)
{
    m_list = std::move(list);
    m_templateFolder = templateFolder;
    fill();
}

void DocumentPanel::setReadOnly(bool readOnly)
{
    m_readOnly = readOnly;
    fill(selectedIndex());
}

int DocumentPanel::selectedIndex() const
{
    const QList<QTreeWidgetItem *> selected = m_view->selectedItems();
    return selected.isEmpty() ? -1 : selected.first()->data(0, kIndexRole).toInt();
}

void DocumentPanel::fill(int select)
{
    m_filling = true;
    m_view->clear();
    if (m_list) {
        const bool renamable = m_list->mode() == DocMode::Copy && !m_readOnly;
        const QStringList &entries = m_list->entries();
        for (int i = 0; i < entries.size(); ++i) {
            auto *item = new QTreeWidgetItem(m_view, {entries.at(i)});
            item->setData(0, kIndexRole, i);
            if (renamable)
                item->setFlags(item->flags() | Qt::ItemIsEditable);
            if (i == select) {
                item->setSelected(true);
                m_view->setCurrentItem(item);
            }
        }
    }
    m_filling = false;
    renewButtons();
}

void DocumentPanel::renewButtons()
{
    const bool selected = selectedIndex() >= 0;
    m_add->setEnabled(m_list && !m_readOnly);
    m_open->setEnabled(selected);
    m_remove->setEnabled(selected && !m_readOnly);
}

void DocumentPanel::addDocument()
{
    if (!m_list || m_readOnly)
        return;
    FileChoice choice;
    const bool link = m_list->mode() == DocMode::Link;
    choice.caption = link ? m_linkCaption : m_copyCaption;
    choice.filter = QStringLiteral("文件 (*.doc *.DOC *.xls *.XLS);;Word 文件 (*.doc *.DOC);;Excel 活頁簿 (*.xls *.XLS)");
    choice.start = link ? lastDocumentFolder(iniPath) : m_templateFolder;
    const QString cwd = QDir::currentPath();
    const QString chosen = chooser ? chooser(choice) : QString();
    QDir::setCurrent(cwd);
    const base::Result<int> added = m_list->add(chosen, iniPath);
    if (!added.ok()) {
        Alert(added.error());
        fill(selectedIndex());
        return;
    }
    if (added.value() < 0)
        return;
    fill(added.value());
    if (!link)
        openSelected();
}

void DocumentPanel::openSelected()
{
    const int i = selectedIndex();
    if (!m_list || i < 0)
        return;
    if (const base::Status opened = openDocument(m_list->fullPath(i), desktopOpen); !opened.ok())
        Alert(opened.error());
}

void DocumentPanel::deleteSelected()
{
    if (m_readOnly) {
        Alert(QStringLiteral("唯讀狀態，不能執行刪除."));
        return;
    }
    const int i = selectedIndex();
    if (!m_list || i < 0)
        return;
    if (const base::Status removed = m_list->remove(i); !removed.ok())
        Alert(removed.error());
    fill();
}

void DocumentPanel::entryEdited(QTreeWidgetItem *item)
{
    if (m_filling || !m_list)
        return;
    const int i = item->data(0, kIndexRole).toInt();
    const QString typed = item->text(0);
    if (typed == m_list->entries().value(i))
        return;
    if (const base::Status renamed = m_list->rename(i, typed); !renamed.ok())
        Alert(renamed.error());
    m_filling = true;
    item->setText(0, m_list->entries().value(i));
    m_filling = false;
}

} // namespace common
