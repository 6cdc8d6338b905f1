#pragma once

namespace frame {
class ScreenRegistry;
}

namespace tariff {

// Registers the tariff and electricity-price screens by name.
void registerTariffScreens(frame::ScreenRegistry &registry);

} // namespace tariff
