#pragma once

#include <array>
#include <cstdint>
#include <functional>

#include "MatVector2.h"

class CGdFigure;

// The working state of one steering move.
struct SGdSteeringRecord {
    CMatVector2 Position;
    CMatVector2 Movement;         // still to make
    CMatVector2 InitialMovement;
    uint32_t Hit = 0;
    float Allowed = 0.0f;
    CMatVector2 Normal;           // of the last obstacle hit
};

// One wall line of a fine cell: a point as an offset from the cell's centre and the normal pointing away
// from the blocked neighbours.
struct SGdSteeringWall {
    float PointX = 0.0f;
    float PointZ = 0.0f;
    float NormalX = 0.0f;
    float NormalZ = 0.0f;
};

// Marks the unused slots of a pattern (all four fields).
inline constexpr float kSteeringNoWall = 1.1754944e-38f;

// Neighbour bits of a wall pattern, as (x, z) cell offsets.
enum : uint8_t {
    STEER_N = 0x01,   // (0, +1)
    STEER_NE = 0x02,  // (+1, +1)
    STEER_E = 0x04,   // (+1, 0)
    STEER_SE = 0x08,  // (+1, -1)
    STEER_S = 0x10,   // (0, -1)
    STEER_SW = 0x20,  // (-1, -1)
    STEER_W = 0x40,   // (-1, 0)
    STEER_NW = 0x80,  // (-1, +1)
};

using TGdSteeringWalls = std::array<SGdSteeringWall, 4>;
// The wall lines of every pattern of blocked neighbours; built once.
const std::array<TGdSteeringWalls, 256>& GdSteeringWallTable();

// Visits the fine cells (cell size 0.7, a cell's index being its coordinate × 1/0.7 cut toward zero) that the
// segment from s to e crosses, the start cell first and the end cell last, each once; a visit answering
// false ends the walk.
void GdSteeringCellWalk(const CMatVector2& s, const CMatVector2& e,
                        const std::function<bool(int32_t x, int32_t z)>& visit);

// Looks at once for a free spot behind the mover where the blocker may step aside, on rings of up to ten
// times the blocker's collision radius around the mover; unless testOnly, the blocker jumps there and walks
// over with a swap walk.
class CGdStepAsideSearch {
public:
    CGdStepAsideSearch(const CGdFigure& mover, CGdFigure& blocker, const CMatVector2& direction, bool testOnly);
    uint32_t GetResult() const { return m_Result; }

private:
    uint32_t m_Result = 0;
};
