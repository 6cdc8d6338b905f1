#pragma once

namespace frame { class ScreenRegistry; }

namespace sales {

// Registers the quotation screens, contract with its two billing dialogs, and placeholders
// sel_co and contract_print while they are not registered.
void registerSalesScreens(frame::ScreenRegistry &registry);

} // namespace sales
