#pragma once

namespace frame { class ScreenRegistry; }

namespace personnel {

// Registers the screens of the personnel part: `employee`, `employee_print`, `past`, `foster`
// and `sel_emps`, each over the data folder of the run (TablesDir).
void registerPersonnelScreens(frame::ScreenRegistry &registry);

} // namespace personnel
