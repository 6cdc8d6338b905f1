#include "frame/accounteditor.h"

#include "catalog/catalog.h"
#include "catalog/tagadapter.h"
#include "common/messages.h"
#include "common/recordid.h"
#include "db/big5.h"
#include "db/storedtext.h"
#include "frame/rights.h"


namespace frame {

namespace {

QList<db::IndexTag> tagsOf(const QString &table)
{
    const catalog::TableDef *def = catalog::Catalog::instance().table(table);
    return def ? catalog::indexTags(*def) : QList<db::IndexTag>();
}

} // namespace

// --- AccountEditor --------------------------------------------------------------------------

AccountEditor::AccountEditor(const QString &tablesDir, bool empUser) : m_empUser(empUser)
{
    m_user = m_session.open(dataTablePath(tablesDir, QStringLiteral("user")), QStringLiteral("user"),
                            &m_error, {}, tagsOf(QStringLiteral("user")));
    if (!m_user)
        return;
    if (m_user->hasTag(QStringLiteral("loginname")))
        (void)m_user->setOrder(QStringLiteral("loginname"));  // the tag is there: cannot fail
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
    a.u_id = db::rightTrimmed(m_user->value(QStringLiteral("u_id")).toString());
    a.loginname = db::rightTrimmed(m_user->value(QStringLiteral("loginname")).toString());
    a.username = db::rightTrimmed(m_user->value(QStringLiteral("username")).toString());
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
        if (db::rightTrimmed(m_employee->value(QStringLiteral("emp_id")).toString()) == id)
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
    const QString wanted = db::rightTrimmed(name).toLower();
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
    if (!m_empUser || !m_employee || db::rightTrimmed(name).isEmpty())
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
            if (recno != self && account(recno).u_id == db::rightTrimmed(empId))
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

} // namespace frame
