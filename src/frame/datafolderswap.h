#pragma once

#include "base/result.h"

#include <QList>
#include <QString>

#include <functional>

// The swap of rebuilt tables into the data folder, made safe against the program ending at any
// moment: before the first rename a journal listing every planned move is written and flushed
// to disk, and it stays until the last move is done (or undone). While the swap runs, the
// journal is locked by its writer, so that another workstation does not mistake a live swap
// for one whose program ended. A journal found unlocked at the next start is undone by
// recoverSwap(): every file goes back to where it was before the swap.
namespace frame {

// One planned rename; both paths relative to the data folder, with "/" separators.
struct SwapMove
{
    QString from;
    QString to;
};

struct SwapPlan
{
    QString backup;        // the backup folder receiving the replaced files (relative)
    QString staging;       // the folder holding the new files (relative)
    QList<SwapMove> moves; // in the order they are made
};

// The journal file of dir (which ends with a separator).
QString swapJournalPath(const QString &dir);

// Called before each step of a swap: 0 once the journal is on disk, n after the n-th rename.
// Returning false stops the swap at that point as an ended program would: nothing is undone,
// nothing cleaned, the journal is left for recoverSwap().
using SwapStepHook = std::function<bool(int step)>;

// What runSwap() ended with.
enum class SwapEnd { Done, Stopped };

// Makes the moves of plan in dir: writes the journal, makes the backup folder, renames every
// file in order, removes the journal. A rename that fails undoes the moves made so far and
// gives the failure; when an undo fails too, the journal stays (the next start finishes the
// undo) and the message names the files.
[[nodiscard]] base::Result<SwapEnd> runSwap(const QString &dir, const SwapPlan &plan,
                                            const SwapStepHook &step = {});

// Finishes a swap whose program ended: when dir holds an unlocked journal, every move it lists
// that was made is undone (last first), then the journal, the staging folder and an empty
// backup folder are removed. Every step can be repeated, so a recovery that ends half-way is
// completed by the next one. An ok result with false: there was nothing to recover. A failure
// when the journal is held by a swap that is still running (another workstation) or a file
// could not be put back; the folder must not be used then.
[[nodiscard]] base::Result<bool> recoverSwap(const QString &dir);

// Writes the file's data through to the disk; false when it cannot be opened or flushed.
[[nodiscard]] bool syncToDisk(const QString &path);

} // namespace frame
