#include "setup/company.h"

#include "db/big5.h"
#include "db/session.h"
#include "db/storedtext.h"
#include "db/table.h"
#include "frame/datatables.h"
#include "ui/wordlist.h"

namespace setup {

namespace {

const QString kPno2 = QStringLiteral("p_no2");

} // namespace

const QList<CompanyImageKind> &companyImageKinds()
{
    static const QList<CompanyImageKind> kinds = {
        {"logo", "公司標誌圖"},         {"logo_co_s", "公司章標誌圖"},     {"logo_ee_s", "電機技師標誌圖"},
        {"logo_am_s", "審核(主管)標誌圖"}, {"logo_mw_s", "主管(工務)標誌圖"}, {"logo_inv_s", "發票章標誌圖"},
        {"logo_chk_s", "檢驗章標誌圖"},
    };
    return kinds;
}

QStringList coNumberHolders()
{
    return {QStringLiteral("customer"), QStringLiteral("upmain"), QStringLiteral("staffs")};
}

bool isCoNumberChange(const QString &oldValue, const QString &newValue)
{
    const QString now = db::rightTrimmed(newValue);
    return !now.trimmed().isEmpty() && now != db::rightTrimmed(oldValue);
}

QString coNumberQuestion(const QString &oldValue)
{
    return QStringLiteral("是否將客戶及送審函資料庫中的 團體執照號碼為【") + oldValue.trimmed()
        + QStringLiteral("】的客戶一併修改!");
}

QList<int> rowsHoldingCoNumber(db::Table &t, const QString &value)
{
    QList<int> out;
    const int i = t.fieldIndex(kPno2);
    if (i < 0)
        return out;
    bool ok = true;
    QByteArray wanted = db::toBig5(db::big5PadRight(db::rightTrimmed(value), t.structure().field(i).width), &ok);
    if (!ok)
        return out;
    const int keep = t.recno();
    const QString order = t.order();
    (void)t.setOrder(QString());  // record order: cannot fail
    for (bool more = t.goTop(); more; more = t.skip())
        if (t.rawField(i) == wanted)
            out.append(t.recno());
    (void)t.setOrder(order);  // the order it had: cannot fail
    t.goTo(keep);
    return out;
}

int replaceCoNumber(db::Table &t, const QString &oldValue, const QString &newValue, QString *err)
{
    const QList<int> rows = rowsHoldingCoNumber(t, oldValue);
    const int i = t.fieldIndex(kPno2);
    const int keep = t.recno();
    int changed = 0;
    for (int r : rows) {
        // Read again: another workstation may have changed the row since the scan.
        if (!t.goTo(r) || db::rightTrimmed(t.value(i).toString()) != db::rightTrimmed(oldValue))
            continue;
        if (!t.setValue(i, db::Value(newValue))) {
            if (err)
                *err = t.lastError();
            t.goTo(keep);
            return -1;
        }
        ++changed;
    }
    t.goTo(keep);
    return changed;
}

CoNumberCascade cascadeCoNumber(db::DataSession &session, const QString &tablesDir, const QString &oldValue,
                                const QString &newValue, const std::function<bool(const QString &)> &confirm)
{
    CoNumberCascade result;
    if (!isCoNumberChange(oldValue, newValue))
        return result;
    frame::FolderTables tables(session, tablesDir);
    db::Table *customer = tables.get(QStringLiteral("customer"));
    if (!customer) {
        result.error = tables.error();
        return result;
    }
    if (rowsHoldingCoNumber(*customer, oldValue).isEmpty())
        return result;
    result.asked = true;
    if (!confirm || !confirm(coNumberQuestion(oldValue)))
        return result;
    for (const QString &name : coNumberHolders()) {
        db::Table *t = tables.get(name);
        if (!t) {
            result.error = tables.error();
            return result;
        }
        QString err;
        const int n = replaceCoNumber(*t, oldValue, newValue, &err);
        if (n < 0) {
            result.error = err;
            return result;
        }
        result.changed.append(n);
    }
    result.applied = true;
    return result;
}

bool appendCompany(db::Table &tbco, QString *err)
{
    if (tbco.appendValues({{QStringLiteral("name"), QStringLiteral("未命名")}, {QStringLiteral("sex"), 1}}))
        return true;
    if (err)
        *err = tbco.lastError();
    return false;
}

} // namespace setup
