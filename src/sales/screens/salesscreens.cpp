/*
 * Fills the screen registry with the sales screens, pairing each name with a factory and a title.
 * Nothing is built here: the registry keeps the factories, and a screen comes into being when one
 * is called with its parent. Two further names get placeholders if nobody has claimed them.
 */
#include "sales/screens/salesscreens.h"

#include "frame/globals.h"
#include "frame/screens/screenregistry.h"
#include "sales/screens/contract.h"
#include "sales/screens/contractdialogs.h"
#include "sales/screens/quotation.h"
#include "sales/screens/quotationdialogs.h"
#include "sales/screens/inputquono.h"
#include "sales/screens/quotationlinkfile.h"
#include "sales/screens/quotationprintdialog.h"
#include "sales/screens/quotationset.h"

namespace sales {

void registerSalesScreens(frame::ScreenRegistry &registry)
{
    // The factory reads TablesDir when it runs, not at registration, so the screen gets the folder
    // set at that moment. The other factories that take a folder do the same. The name is the key
    // other code uses to open the screen, so changing it breaks those callers.
    registry.add(
        QStringLiteral("quotation"),
        [](QWidget *parent) -> QWidget * { return new quotation(frame::properties().TablesDir, parent); },
        QStringLiteral("報價"));
    registry.add(
        QStringLiteral("quotation_filter"),
        [](QWidget *parent) -> QWidget * { return new quotation_filter(frame::properties().TablesDir, parent); },
        QStringLiteral("報價單 過濾條件設定"));
    registry.add(
        QStringLiteral("quotation_prj_set"),
        [](QWidget *parent) -> QWidget * { return new quotation_prj_set(frame::properties().TablesDir, parent); },
        QStringLiteral("工程資料設定"));
    registry.add(
        QStringLiteral("quotation_link_file"),
        [](QWidget *parent) -> QWidget * { return new quotation_link_file(frame::properties().TablesDir, parent); },
        QStringLiteral("連結其它報價檔"));
    registry.add(
        QStringLiteral("quotation_set"),
        [](QWidget *parent) -> QWidget * { return new quotation_set(frame::properties().TablesDir, parent); },
        QStringLiteral("報價單欄位設定"));
    registry.add(
        QStringLiteral("quotation_print"),
        [](QWidget *parent) -> QWidget * { return new quotation_print(frame::properties().TablesDir, parent); },
        QStringLiteral("報價單統計表 及 派工表 列印"));
    registry.add(
        QStringLiteral("input_quo_no"),
        [](QWidget *parent) -> QWidget * { return new input_quo_no(frame::properties().TablesDir, parent); },
        QStringLiteral("選擇專案"));
    registry.add(
        QStringLiteral("contract"),
        [](QWidget *parent) -> QWidget * { return new contract(frame::properties().TablesDir, parent); },
        QStringLiteral("合約書"));
    // The two billing dialogs take no data folder: they are given their values by the contract
    // screen and answer with text.
    registry.add(
        QStringLiteral("contract_pay_edit"), [](QWidget *parent) -> QWidget * { return new contract_pay_edit(parent); },
        QStringLiteral("合約書 請款項目編輯"));
    registry.add(
        QStringLiteral("contract_pay_set"), [](QWidget *parent) -> QWidget * { return new contract_pay_set(parent); },
        QStringLiteral("合約付款批次設定"));
    // The test keeps a real screen that was registered earlier from being replaced by the
    // placeholder. This makes the order matter: a module that supplies contract_print should
    // register before this call.
    if (!registry.contains(QStringLiteral("contract_print")))
        registry.addPlaceholder(QStringLiteral("contract_print"), QStringLiteral("合約書報表列印"));
    // Guarded in the same way, since sel_co may also have been registered elsewhere.
    if (!registry.contains(QStringLiteral("sel_co")))
        registry.addPlaceholder(QStringLiteral("sel_co"), QStringLiteral("選取公司"));
}

} // namespace sales
