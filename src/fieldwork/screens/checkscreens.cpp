/*
 * Enters the patrol list and the visit dialogs in the screen registry, each under a name with a
 * function that creates the widget for a given parent.
 */
#include "fieldwork/screens/checkscreens.h"

#include "fieldwork/screens/checkdialogs.h"
#include "fieldwork/screens/checklist.h"
#include "frame/globals.h"
#include "frame/screens/screenregistry.h"

namespace fieldwork {

void registerCheckScreens(frame::ScreenRegistry &registry)
{
    // TablesDir is read inside the function, so the folder in force when the screen is created
    // counts, not the one at registration.
    registry.add(
        QStringLiteral("check"), [](QWidget *parent) -> QWidget * { return new check(frame::properties().TablesDir, parent); },
        QStringLiteral("巡檢管理"));
    registry.add(
        QStringLiteral("co_person"),
        [](QWidget *parent) -> QWidget * { return new co_person(frame::properties().TablesDir, parent); },
        QStringLiteral("巡檢人員"));
    registry.add(
        QStringLiteral("input_station"), [](QWidget *parent) -> QWidget * { return new input_station(parent); },
        QStringLiteral("站名"));
    registry.add(
        QStringLiteral("co_show_equip_check"),
        [](QWidget *parent) -> QWidget * { return new co_show_equip_check(parent); }, QStringLiteral("設備巡檢表"));
}

} // namespace fieldwork
