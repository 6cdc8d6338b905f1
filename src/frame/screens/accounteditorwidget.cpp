#include "frame/screens/accounteditorwidget.h"

#include "common/messages.h"
#include "common/prompt.h"
#include "frame/rights.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QTableWidget>
#include <QVBoxLayout>

namespace frame {

namespace {

const char kAddOnRightsTitle[] = "附加程式使用權限";

} // namespace

// --- AccountEditorWidget --------------------------------------------------------------------

AccountEditorWidget::AccountEditorWidget(const QString &tablesDir, bool empUser, QWidget *parent)
    : QWidget(parent), m_editor(tablesDir, empUser)
{
    setObjectName(QStringLiteral("edit_user"));
    setWindowTitle(QStringLiteral("使用者權限設定"));

    auto *layout = new QHBoxLayout(this);
    auto *left = new QVBoxLayout;
    layout->addLayout(left, 1);

    m_list = new QTableWidget(0, 2, this);
    m_list->setHorizontalHeaderLabels({QStringLiteral("使用者登入名稱"), QStringLiteral("使用者姓名")});
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->verticalHeader()->hide();
    m_list->horizontalHeader()->setStretchLastSection(true);
    left->addWidget(m_list, 1);

    m_note = new QLabel(QStringLiteral("若未輸入任何使用者，或沒有任何使用者擁有『設定系統使用權限』權限時，系統將不做權限管制。"),
                        this);
    m_note->setWordWrap(true);
    left->addWidget(m_note);

    auto *buttons = new QHBoxLayout;
    left->addLayout(buttons);
    m_add = new QPushButton(QStringLiteral("新增(&A)"), this);
    m_clear = new QPushButton(QStringLiteral("清除密碼(&C)"), this);
    buttons->addWidget(m_add);
    buttons->addWidget(m_clear);

    auto makeGroup = [this, layout](const QString &title, int count, const std::function<QString(int)> &caption,
                                    QList<QCheckBox *> &boxes, bool pro) {
        auto *group = new QGroupBox(title, this);
        auto *grid = new QGridLayout(group);
        const int perColumn = (count + 1) / 2;
        for (int n = 1; n <= count; ++n) {
            auto *box = new QCheckBox(caption(n), group);
            grid->addWidget(box, (n - 1) % perColumn, (n - 1) / perColumn);
            boxes << box;
            connect(box, &QCheckBox::toggled, this, [this, n, pro](bool on) {
                if (m_filling)
                    return;
                if (pro)
                    m_editor.setProRight(n, on);
                else
                    m_editor.setRight(n, on);
                showCurrent();
            });
        }
        layout->addWidget(group);
    };
    makeGroup(QStringLiteral("設定系統使用權限"), kRightCount, rightCaption, m_rights, false);
    makeGroup(QString::fromUtf8(kAddOnRightsTitle), kProRightCount, proRightCaption, m_proRights, true);

    connect(m_list, &QTableWidget::cellChanged, this, &AccountEditorWidget::onCellChanged);
    connect(m_list, &QTableWidget::currentCellChanged, this, [this] { onCurrentRowChanged(); });
    connect(m_add, &QPushButton::clicked, this, &AccountEditorWidget::onAdd);
    connect(m_clear, &QPushButton::clicked, this, &AccountEditorWidget::onClearPassword);
    auto *save = new QShortcut(QKeySequence(Qt::Key_F3), this);
    save->setContext(Qt::WidgetWithChildrenShortcut);
    connect(save, &QShortcut::activated, this, [this] { FileSave(); });
    auto *del = new QShortcut(QKeySequence(Qt::Key_F5), this);
    del->setContext(Qt::WidgetWithChildrenShortcut);
    connect(del, &QShortcut::activated, this, [this] { FileDelete(); });

    if (!m_editor.isOpen())
        common::Alert(m_editor.error());
    fillList(m_editor.current());
}

void AccountEditorWidget::fillList(int currentRecno)
{
    m_filling = true;
    const QList<int> rows = m_editor.rows();
    m_list->setRowCount(0);
    m_list->setRowCount(int(rows.size()));
    int currentRow = -1;
    for (int i = 0; i < rows.size(); ++i) {
        const Account a = m_editor.account(rows[i]);
        auto *login = new QTableWidgetItem(a.loginname);
        auto *name = new QTableWidgetItem(a.username);
        login->setData(Qt::UserRole, rows[i]);
        name->setBackground(m_editor.isEmployeeAccount(rows[i]) ? QColor(Qt::yellow) : QColor(Qt::white));
        m_list->setItem(i, 0, login);
        m_list->setItem(i, 1, name);
        if (rows[i] == currentRecno)
            currentRow = i;
    }
    if (currentRow < 0 && !rows.isEmpty())
        currentRow = 0;
    if (currentRow >= 0) {
        m_list->setCurrentCell(currentRow, 0);
        if (!m_editor.setCurrent(rows[currentRow]))
            m_list->setCurrentCell(-1, 0);
    }
    m_filling = false;
    showCurrent();
}

void AccountEditorWidget::showCurrent()
{
    const int recno = m_editor.current();
    const Account a = recno ? m_editor.account(recno) : Account();
    m_filling = true;
    for (int n = 1; n <= kRightCount; ++n) {
        m_rights[n - 1]->setChecked(holdsRight(a.flag, n));
        m_rights[n - 1]->setEnabled(recno != 0);
    }
    for (int n = 1; n <= kProRightCount; ++n) {
        m_proRights[n - 1]->setChecked(holdsRight(a.flag_pro, n));
        m_proRights[n - 1]->setEnabled(recno != 0);
    }
    m_clear->setEnabled(recno != 0);
    m_filling = false;
    tellChanged();
}

void AccountEditorWidget::tellChanged()
{
    if (m_editor.isChanged() == m_toldChanged)
        return;
    m_toldChanged = m_editor.isChanged();
    emit changedStateChanged(m_toldChanged);
}

void AccountEditorWidget::revert()
{
    m_editor.revert();
    fillList(m_editor.current());
}

void AccountEditorWidget::onCurrentRowChanged()
{
    if (m_filling)
        return;
    const QTableWidgetItem *item = m_list->item(m_list->currentRow(), 0);
    if (item && !m_editor.setCurrent(item->data(Qt::UserRole).toInt())) {
        // The row went (deleted meanwhile): the list shows the accounts there are.
        fillList(m_editor.current());
        return;
    }
    showCurrent();
}

void AccountEditorWidget::onCellChanged(int row, int column)
{
    if (m_filling)
        return;
    QTableWidgetItem *login = m_list->item(row, 0);
    QTableWidgetItem *cell = m_list->item(row, column);
    if (!login || !cell || !m_editor.setCurrent(login->data(Qt::UserRole).toInt()))
        return;
    if (column == 0)
        m_editor.setLoginName(cell->text());
    else
        m_editor.setUserName(cell->text());
    // The cells show what the account holds (a refused name, a linked employee's name).
    const Account a = m_editor.account(m_editor.current());
    m_filling = true;
    login->setText(a.loginname);
    if (QTableWidgetItem *name = m_list->item(row, 1)) {
        name->setText(a.username);
        name->setBackground(m_editor.isEmployeeAccount(a.recno) ? QColor(Qt::yellow) : QColor(Qt::white));
    }
    m_filling = false;
    showCurrent();
}

void AccountEditorWidget::onAdd()
{
    const int recno = m_editor.addAccount();
    if (recno == 0)
        return;
    fillList(recno);
    m_list->setFocus();
    if (QTableWidgetItem *item = m_list->item(m_list->currentRow(), 0))
        m_list->editItem(item);
}

void AccountEditorWidget::onClearPassword()
{
    m_editor.clearPassword();
    tellChanged();
}

bool AccountEditorWidget::FileSave()
{
    const int recno = m_editor.current();
    const bool ok = m_editor.save();
    fillList(recno);
    return ok;
}

bool AccountEditorWidget::FileDelete()
{
    if (!m_editor.deleteCurrent())
        return false;
    fillList(m_editor.current());
    return true;
}

bool AccountEditorWidget::queryClose()
{
    if (!m_editor.isChanged())
        return true;
    switch (common::askSaveQuestion()) {
    case common::Answer::Yes:
        return FileSave();
    case common::Answer::No:
        revert();
        return true;
    default:
        break;
    }
    return false;
}

void AccountEditorWidget::closeEvent(QCloseEvent *event)
{
    if (queryClose())
        event->accept();
    else
        event->ignore();
}

} // namespace frame
