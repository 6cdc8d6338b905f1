#pragma once

#include <QString>

namespace db { class Table; }

namespace cases {

// Writes the buffered row of t. When another user changed it since it was read, asks question
// (Confirm) and overwrites only on OK. Failures are shown (Alert). True when written.
[[nodiscard]] bool commitRowAsking(db::Table &t, const QString &question);

} // namespace cases
