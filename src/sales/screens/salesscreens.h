#pragma once

namespace frame { class ScreenRegistry; }

namespace sales {

// Registers quotation, quotation_filter and quotation_prj_set, and a placeholder sel_co
// while no company picker is registered.
void registerSalesScreens(frame::ScreenRegistry &registry);

} // namespace sales
