#pragma once

#include "common/prompt.h"

#include <QString>

// The two standard message boxes of every screen, through the program's prompter.
namespace common {

// The standard message: information box, OK only, empty title. True when closed with OK.
bool Alert(const QString &prompt);
// The standard question: OK/Cancel with OK the default, empty title. True only for OK;
// Cancel, Esc or closing the box give false.
[[nodiscard]] bool Confirm(const QString &prompt);

} // namespace common
