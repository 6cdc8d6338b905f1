/*
 * Adds the work-hour screen to the registry with a factory that reads the tables folder whenever a
 * screen is made.
 */
#include "fieldwork/screens/timecodescreens.h"

#include "fieldwork/screens/timecodestaff.h"
#include "frame/globals.h"
#include "frame/screens/screenregistry.h"

namespace fieldwork {

void registerWorktimeScreens(frame::ScreenRegistry &registry)
{
    registry.add(
        QStringLiteral("co_timecode_staff"),
        [](QWidget *parent) -> QWidget * { return new co_timecode_staff(frame::properties().TablesDir, parent); },
        QStringLiteral("員工工時登錄"));
}

} // namespace fieldwork
