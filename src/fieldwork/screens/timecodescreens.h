#pragma once

namespace frame { class ScreenRegistry; }

namespace fieldwork {

// Registers the work-hour entry screen co_timecode_staff.
void registerWorktimeScreens(frame::ScreenRegistry &registry);

} // namespace fieldwork
