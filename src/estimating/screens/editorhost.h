#pragma once

namespace estimating {

// Installs the screens' side of the estimating entry: the main toolbar's lock button and the
// estimate editor se_edit, opened modally by name through the screen registry over the main
// window. Call once at start; the host lives for the program.
void installEditorHost();

} // namespace estimating
