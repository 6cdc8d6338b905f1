#include "common/statusline.h"

namespace common {

namespace {
std::function<void(const QString &)> &statusLine()
{
    static std::function<void(const QString &)> line;
    return line;
}
} // namespace

void showStatus(const QString &text)
{
    if (statusLine())
        statusLine()(text);
}

std::function<void(const QString &)> setStatusLine(std::function<void(const QString &)> line)
{
    std::function<void(const QString &)> previous = std::move(statusLine());
    statusLine() = std::move(line);
    return previous;
}

} // namespace common
