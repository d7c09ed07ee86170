#pragma once

#include <vector>

class CPathRect;
struct CMatVector2;

// Turns a coarse path (rectangles, start first) into world points: one crossing per pair of consecutive
// rectangles on their shared border, where the straight continuation from the previous point meets it,
// pulled 0.25 world units inside the border's end when that meeting point lies beyond the next rectangle.
// Stateless.
class CGdPathWaypointBuilder {
public:
    // out is emptied first. With appendTarget a crossing equal to the target is left out and the target
    // is appended at the end (also for paths of fewer than two rectangles).
    void Build(const CMatVector2& from, const std::vector<CPathRect*>& path, std::vector<CMatVector2>& out,
               const CMatVector2& to, bool appendTarget) const;
};
