#pragma once

namespace frame { class ScreenRegistry; }

namespace fieldwork {

// Registers the patrol list `check` and the visit dialogs.
void registerCheckScreens(frame::ScreenRegistry &registry);

} // namespace fieldwork
