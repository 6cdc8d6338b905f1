#include "frame/accounteditor.h"

#include "catalog/catalog.h"
#include "catalog/tagadapter.h"
#include "common/messages.h"
#include "common/recordid.h"
#include "db/big5.h"
#include "frame/rights.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QShortcut>
#include <QTableWidget>
#include <QVBoxLayout>

namespace frame {

namespace {

QString rtrim(const QString &s)
{
    qsizetype n = s.size();
    while (n > 0 && s.at(n - 1).isSpace())
        --n;
    return s.left(n);
}

QList<db::IndexTag> tagsOf(const QString &table)
{
    const catalog::TableDef *def = catalog::Catalog::instance().table(table);
    return def ? catalog::indexTags(*def) : QList<db::IndexTag>();
}

const char kAddOnRightsTitle[] = "附加程式使用權限";

} // namespace

// --- AccountEditor --------------------------------------------------------------------------

AccountEditor::AccountEditor(const QString &tablesDir, bool empUser) : m_empUser(empUser)
{
    m_user = m_session.open(dataTablePath(tablesDir, QStringLiteral("user")), QStringLiteral("user"),
                            &m_error, {}, tagsOf(QStringLiteral("user")));
    if (!m_user)
        return;
    if (m_user->hasTag(QStringLiteral("loginname")))
        m_user->setOrder(QStringLiteral("loginname"));
    if (!m_user->setBuffering(db::Buffering::Table)) {
        m_error = m_user->lastError();
        m_session.close(QStringLiteral("user"));
        m_user = nullptr;
        return;
    }
    db::OpenOptions readOnly;
    readOnly.readOnly = true;
    QString ignored;
    m_employee = m_session.open(dataTablePath(tablesDir, QStringLiteral("employee")),
                                QStringLiteral("employee"), &ignored, readOnly);
    m_session.select(m_user);
    m_user->goTop();
}

QList<int> AccountEditor::rows()
{
    QList<int> out;
    if (!m_user)
        return out;
    db::RecordGuard keep(*m_user);
    for (bool ok = m_user->goTop(); ok && !m_user->eof(); ok = m_user->skip(1))
        out << m_user->recno();
    return out;
}

Account AccountEditor::account(int recno)
{
    Account a;
    if (!m_user)
        return a;
    db::RecordGuard keep(*m_user);
    if (!m_user->goTo(recno))
        return a;
    a.recno = recno;
    a.u_id = rtrim(m_user->value(QStringLiteral("u_id")).toString());
    a.loginname = rtrim(m_user->value(QStringLiteral("loginname")).toString());
    a.username = rtrim(m_user->value(QStringLiteral("username")).toString());
    a.flag = qint64(m_user->value(QStringLiteral("flag")).toDouble());
    a.flag_pro = qint64(m_user->value(QStringLiteral("flag_pro")).toDouble());
    return a;
}

bool AccountEditor::isEmployeeAccount(int recno)
{
    const QString id = account(recno).u_id;
    if (!m_employee || id.isEmpty())
        return false;
    for (bool ok = m_employee->goTop(); ok && !m_employee->eof(); ok = m_employee->skip(1))
        if (rtrim(m_employee->value(QStringLiteral("emp_id")).toString()) == id)
            return true;
    return false;
}

int AccountEditor::current()
{
    return m_user && !m_user->eof() && !m_user->isDeleted() ? m_user->recno() : 0;
}

bool AccountEditor::setCurrent(int recno)
{
    return m_user && m_user->goTo(recno) && !m_user->isDeleted();
}

int AccountEditor::addAccount()
{
    if (!m_user || !m_user->appendBlank()) {
        if (m_user)
            m_error = m_user->lastError();
        return 0;
    }
    m_changed = true;
    if (!m_user->setValues({{QStringLiteral("u_id"), common::newId()},
                            {QStringLiteral("flag"), db::Value(0)},
                            {QStringLiteral("flag_pro"), db::Value(0)}})) {
        m_error = m_user->lastError();
        return 0;
    }
    return m_user->recno();
}

bool AccountEditor::change(const QString &field, const db::Value &value)
{
    if (current() == 0)
        return false;
    if (!m_user->setValue(field, value)) {
        m_error = m_user->lastError();
        common::Alert(m_error);
        return false;
    }
    m_changed = true;
    return true;
}

bool AccountEditor::loginNameTaken(const QString &name)
{
    const QString wanted = rtrim(name).toLower();
    const int self = current();
    if (wanted.isEmpty())
        return false;
    for (int recno : rows())
        if (recno != self && account(recno).loginname.toLower() == wanted)
            return true;
    return false;
}

bool AccountEditor::setLoginName(const QString &name)
{
    if (current() == 0)
        return false;
    if (loginNameTaken(name)) {
        common::Alert(loginNameInUseMessage());
        return false;
    }
    if (!change(QStringLiteral("loginname"), name))
        return false;
    if (!m_empUser || !m_employee || rtrim(name).isEmpty())
        return true;

    const int noField = m_employee->fieldIndex(QStringLiteral("emp_no"));
    if (noField < 0)
        return true;
    const int width = m_employee->structure().field(noField).width;
    const QString typed = db::big5PadRight(name, width);
    for (bool ok = m_employee->goTop(); ok && !m_employee->eof(); ok = m_employee->skip(1)) {
        if (db::big5PadRight(m_employee->value(noField).toString(), width) != typed)
            continue;
        const QString empId = m_employee->value(QStringLiteral("emp_id")).toString();
        // An employee keeps one account: an id already held by another account is not taken.
        const int self = current();
        for (int recno : rows())
            if (recno != self && account(recno).u_id == rtrim(empId))
                return true;
        return change(QStringLiteral("u_id"), empId)
               && change(QStringLiteral("username"), m_employee->value(QStringLiteral("emp_name")).toString());
    }
    return true;
}

bool AccountEditor::setUserName(const QString &name)
{
    return change(QStringLiteral("username"), name);
}

bool AccountEditor::setRight(int n, bool on)
{
    if (current() == 0 || n < 1 || n > kRightCount)
        return false;
    qint64 flag = withRight(account(current()).flag, n, on);
    if (on && n == kRightProductEdit)
        flag = withRight(flag, kRightProductView, false);
    if (on && n == kRightProductView)
        flag = withRight(flag, kRightProductEdit, false);
    return change(QStringLiteral("flag"), db::Value(flag));
}

bool AccountEditor::setProRight(int n, bool on)
{
    if (current() == 0 || n < 1 || n > kProRightCount)
        return false;
    return change(QStringLiteral("flag_pro"), db::Value(withRight(account(current()).flag_pro, n, on)));
}

bool AccountEditor::clearPassword()
{
    if (current() == 0 || !common::Confirm(QStringLiteral("確定要清除密碼?")))
        return false;
    if (!change(QStringLiteral("password"), QString()))
        return false;
    common::Alert(QStringLiteral("清除完成，存檔後，請通知使用者盡快重設密碼!"));
    return true;
}

bool AccountEditor::deleteCurrent()
{
    const int recno = current();
    if (recno == 0)
        return false;
    const QString name = account(recno).loginname.trimmed();
    if (!common::Confirm(QStringLiteral("確定要刪除 ") + name + QStringLiteral(" 嗎?")))
        return false;
    m_changed = true;
    if (!m_user->deleteRecord()) {
        m_error = m_user->lastError();
        common::Alert(m_error);
        return false;
    }
    if (!m_user->skip(1) || m_user->eof())
        m_user->goBottom();
    return true;
}

bool AccountEditor::save()
{
    if (!m_user)
        return false;
    db::RecordGuard keep(*m_user);
    if (!m_user->commit(nullptr, true)) {
        m_error = m_user->lastError();
        common::Alert(m_error);
        return false;
    }
    m_changed = false;
    common::Alert(QStringLiteral("存檔完成，新的設定必需等下次登入後才會生效。"));
    return true;
}

void AccountEditor::revert()
{
    if (!m_user)
        return;
    m_user->revert();
    m_changed = false;
    m_user->goTop();
}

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

    m_ask = [this] {
        if (QGuiApplication::platformName() == QLatin1String("offscreen"))
            return SaveAnswer::Cancel;
        const auto b = QMessageBox::question(this, QString(), QStringLiteral("是否存檔"),
                                             QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        return b == QMessageBox::Yes ? SaveAnswer::Yes : b == QMessageBox::No ? SaveAnswer::No : SaveAnswer::Cancel;
    };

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
        m_editor.setCurrent(rows[currentRow]);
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
    if (item)
        m_editor.setCurrent(item->data(Qt::UserRole).toInt());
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
    switch (m_ask ? m_ask() : SaveAnswer::Cancel) {
    case SaveAnswer::Yes:
        return FileSave();
    case SaveAnswer::No:
        revert();
        return true;
    case SaveAnswer::Cancel:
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
