/*
 * Fills a screen registry with one entry per personnel screen: a key, a factory that builds the
 * widget under a given parent, and a caption. Nothing is built at registration, and the data
 * folder is read from the global properties inside each factory that needs it. A folder set later,
 * but before a screen opens, therefore still takes effect.
 */
#include "personnel/screens/personnelscreens.h"

#include "frame/globals.h"
#include "frame/screens/screenregistry.h"
#include "personnel/screens/employee.h"
#include "personnel/screens/employeeprint.h"
#include "personnel/screens/memodialog.h"
#include "personnel/screens/selemps.h"
#include "personnel/screens/staffsprint.h"
#include "personnel/screens/technicianscreens.h"

namespace personnel {

void registerPersonnelScreens(frame::ScreenRegistry &registry)
{
    // Other code opens a screen by this key, so a changed key must be changed at its callers too.
    registry.add(
        QStringLiteral("employee"),
        [](QWidget *parent) -> QWidget * { return new employee(frame::properties().TablesDir, parent); },
        QStringLiteral("員工資料登錄"));
    registry.add(
        QStringLiteral("employee_print"), [](QWidget *parent) -> QWidget * { return new employee_print(parent); },
        QStringLiteral("列印"));
    // The keys past and foster share the class memo_list; the enum value passed by the factory
    // tells them apart.
    registry.add(
        QStringLiteral("past"), [](QWidget *parent) -> QWidget * { return new memo_list(MemoList::Past, parent); },
        QStringLiteral("重要經歷"));
    registry.add(
        QStringLiteral("foster"), [](QWidget *parent) -> QWidget * { return new memo_list(MemoList::Foster, parent); },
        QStringLiteral("員工眷屬"));
    registry.add(
        QStringLiteral("sel_emps"),
        [](QWidget *parent) -> QWidget * { return new sel_emps(frame::properties().TablesDir, parent); },
        QStringLiteral("選取人員"));
    registry.add(
        QStringLiteral("staffs"),
        [](QWidget *parent) -> QWidget * { return new staffs(frame::properties().TablesDir, parent); },
        QStringLiteral("電氣技術人員管理"));
    registry.add(
        QStringLiteral("staffs_edit"),
        [](QWidget *parent) -> QWidget * { return new staffs_edit(frame::properties().TablesDir, parent); },
        QStringLiteral("電氣技術人員編輯"));
    // The print dialog staffs_print opens this screen by its key to pick a replacement technician.
    registry.add(
        QStringLiteral("staffs_sel"),
        [](QWidget *parent) -> QWidget * { return new staffs_sel(frame::properties().TablesDir, parent); },
        QStringLiteral("選取 電氣技術人員"));
    registry.add(
        QStringLiteral("staffs_query"),
        [](QWidget *parent) -> QWidget * { return new staffs_query(frame::properties().TablesDir, parent); },
        QStringLiteral("查詢維護家數"));
    registry.add(
        QStringLiteral("staffs_print"),
        [](QWidget *parent) -> QWidget * { return new staffs_print(frame::properties().TablesDir, parent); },
        QStringLiteral("電氣技術人員資料表 列印"));
}

} // namespace personnel
