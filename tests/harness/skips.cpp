/*
 * Answers whether a test may be skipped by comparing its full name, exactly and with case, with a
 * fixed table, so a renamed test loses its permission.
 */
#include "harness/skips.h"

#include <cstring>

namespace {

struct ListedSkip {
    const char* name;   // Suite.Test
    const char* reason;
};

// The one list of tests that may be skipped, each with its reason.
const ListedSkip kListedSkips[] = {
    {"WindowPresentTest.ClearedFrameReachesTheScreen", "no Xvfb on this machine to put a window on a screen"},
    {"WorkAheadTest.AWorkerLeavingWakesItsWaiterAndLeavesTheItemsToTheirCallers",
     "one core: the list starts no workers"},
    {"WorkAheadTest.ItemsAreClaimedInOrderAndEachTakeAnswersMineReadyOrGone", "one core: the list starts no workers"},
    {"Probe.SkipsAsListed", "the harness's own check that a listed skip passes"},
};

} // namespace

const char* ListedSkipReason(const char* fullName)
{
    for (const ListedSkip& s : kListedSkips)
        if (std::strcmp(s.name, fullName) == 0)
            return s.reason;
    // Null makes the check in main.cpp count the skip as a failure of the run.
    return nullptr;
}
