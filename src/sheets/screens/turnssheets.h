#pragma once

// The blocks of the turns-ratio and winding-resistance page (Page_TRX) and of the two inner
// pages of the thermal-image page (Page_HI) on the test-data screen.
namespace sheets {

// Registers the blocks with the test-data screen; screens built afterwards carry them.
void registerTurnsSheets();

} // namespace sheets
