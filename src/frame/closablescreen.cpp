#include "frame/closablescreen.h"

namespace frame {

bool exitWalk(const QList<ClosableScreen *> &screensInOpenOrder)
{
    for (auto it = screensInOpenOrder.crbegin(); it != screensInOpenOrder.crend(); ++it) {
        ClosableScreen *screen = *it;
        if (!screen || !screen->updated())
            continue;
        const bool mayClose = screen->queryClose();
        if (!mayClose || screen->updated())
            return false;
    }
    return true;
}

} // namespace frame
