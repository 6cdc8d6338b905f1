#pragma once

#include <QList>

namespace frame {

// What the exit command needs of a data screen: its changed flag and its close request.
class ClosableScreen
{
public:
    virtual ~ClosableScreen() = default;
    // True while the screen holds changes that are not saved.
    virtual bool updated() const = 0;
    // Asks the save question without closing the screen: Yes saves, No reverts, Cancel leaves
    // it changed. Returns false when the screen must stay open (cancelled or saving failed).
    virtual bool queryClose() = 0;
};

// The exit command's walk over the open screens, given in the order they were opened (null
// entries stand for windows that are not data screens and are never asked). Asks every
// changed screen, from the last opened to the first; returns false, asking no further screen,
// as soon as one stays changed.
[[nodiscard]] bool exitWalk(const QList<ClosableScreen *> &screensInOpenOrder);

} // namespace frame
