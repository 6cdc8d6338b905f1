#pragma once

// The transformer page's blocks of the test-data screen: below the common header of inner page
// 1 (types 7 to 10, 15, 16) and inner page 2 (withstand types 11 and 21) the rest of the header
// (maker, type, ratings, rated voltage with its automatic test voltages), the insulation and
// leakage-current block, the dielectric power-factor blocks and the remark block. Every control
// writes into T_MAIN, T_TR or projects of the case editor's session; the rules are the case
// editor's value rules and sheets/transformerrules.h.
namespace sheets {

// Registers both blocks with the test-data screen (editor::registerSheetBlock).
void registerTransformerSheet();

} // namespace sheets
