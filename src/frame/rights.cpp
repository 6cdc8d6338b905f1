#include "frame/rights.h"

#include "common/messages.h"
#include "frame/globals.h"

#include <array>

namespace frame {

namespace {

const std::array<const char *, kRightCount> kRightCaptions = {
    "使用者權限設定", "檢測報表", "電氣事故", "巡檢管理", "契約容量", "報價單編輯",
    "合約書", "員工資料登錄", "收集器資料轉入", "巡檢單", "員工工時登錄", "個案工時檢核",
    "商品資料登錄", "員工工時檢核", "系統設定", "轉派工", "列印報價統計表", "客戶資料編輯",
    "輸入案件編號", "商品資料查詢", "檢測報表簽核", "巡檢單簽核(審核)", "報價單簽核",
    "巡檢單簽核(主管)",
};

const std::array<const char *, kProRightCount> kProRightCaptions = {
    "薪資資料登錄", "銀行資料登錄", "廠商資料登錄", "支付申請單", "材料申請單", "進貨單",
    "訂購單", "領料單", "出貨單", "庫存盤點", "付款", "收款", "材料表", "工程成本分析表",
    "開發票收款",
};

} // namespace

qint64 rightBit(int n)
{
    return n >= 0 && n < 63 ? qint64(1) << n : 0;
}

bool holdsRight(qint64 flag, int n)
{
    return n >= 1 && (flag & rightBit(n)) != 0;
}

qint64 withRight(qint64 flag, int n, bool on)
{
    if (n < 1)
        return flag;
    return on ? flag | rightBit(n) : flag & ~rightBit(n);
}

bool holdsAnyRight(qint64 flag, int limit)
{
    for (int n = 1; n <= limit; ++n)
        if (holdsRight(flag, n))
            return true;
    return false;
}

QString rightCaption(int n)
{
    return n >= 1 && n <= kRightCount ? QString::fromUtf8(kRightCaptions[n - 1]) : QString();
}

QString proRightCaption(int n)
{
    return n >= 1 && n <= kProRightCount ? QString::fromUtf8(kProRightCaptions[n - 1]) : QString();
}

QString noRightMessage()
{
    return QStringLiteral("沒有權限! 無法使用此功能");
}

bool UserAvalible(const Globals &g, int n, bool silent)
{
    if (!g.checkuser || holdsRight(g.userflag, n))
        return true;
    if (!silent)
        common::Alert(noRightMessage());
    return false;
}

bool UserAvalible(int n, bool silent)
{
    return UserAvalible(globals(), n, silent);
}

} // namespace frame
