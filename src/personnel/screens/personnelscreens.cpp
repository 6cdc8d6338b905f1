#include "personnel/screens/personnelscreens.h"

#include "frame/globals.h"
#include "frame/screens/screenregistry.h"
#include "personnel/screens/employee.h"
#include "personnel/screens/employeeprint.h"
#include "personnel/screens/memodialog.h"
#include "personnel/screens/selemps.h"

namespace personnel {

void registerPersonnelScreens(frame::ScreenRegistry &registry)
{
    registry.add(
        QStringLiteral("employee"),
        [](QWidget *parent) -> QWidget * { return new employee(frame::properties().TablesDir, parent); },
        QStringLiteral("員工資料登錄"));
    registry.add(
        QStringLiteral("employee_print"), [](QWidget *parent) -> QWidget * { return new employee_print(parent); },
        QStringLiteral("列印"));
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
}

} // namespace personnel
