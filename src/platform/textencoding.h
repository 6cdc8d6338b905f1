#pragma once

#include <QByteArrayView>
#include <QString>

namespace platform {

// Text of a file or name whose encoding is not recorded: UTF-8 when the bytes are valid UTF-8,
// else Big5. Big5 text is almost never valid UTF-8 (its lead bytes A1–C6 are UTF-8
// continuation bytes).
QString fromUtf8OrBig5(QByteArrayView bytes);

} // namespace platform
