#pragma once

// The fallback of a walking leg whose fine search failed: the route to the closed node scoring best, when it
// beats the start. Shared by the walking kinds over their own fine machine types.

#include <deque>

#include "GdPathGoals.h"
#include "GdPathMachines.h"

// Fills `path` (without the start cell) and returns true when the best closed node lies on a route of more
// than one cell and scores below the start.
template <class Machine>
bool GdTakeBestNodePath(const Machine& search, std::deque<CGdGridVector2>& path) {
    const auto& storage = search.GetStorage();
    CGdGridVector2 bestCell;
    const float best = storage.FindBestClosedNode(bestCell);
    const CGdGridVector2 startCell = search.GetGoal().StartNode;
    const float start = storage.GetNodeScore(startCell);
    if (!(best > 0.0f && start > 0.0f)) return false;
    path.clear();
    storage.ExtractPath(startCell, bestCell, path);
    path.pop_front();
    return path.size() > 1 && best < start;
}
