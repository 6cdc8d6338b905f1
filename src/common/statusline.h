#pragma once

#include <QString>

#include <functional>

// The main window's status line, for procedures that say what they are doing ("檔案寫入中...").
// The program installs the main window's; without one the texts go nowhere. GUI thread only.
namespace common {

void showStatus(const QString &text);
// Installs the line (an empty function: none) and returns the previous one.
std::function<void(const QString &)> setStatusLine(std::function<void(const QString &)> line);

} // namespace common
