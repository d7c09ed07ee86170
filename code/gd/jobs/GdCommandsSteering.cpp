// Keyboard steering: figures moved directly by their player, tested against figures and the fine grid.
#include "GdCommandsSteering.h"

#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>

#include "GdAspect.h"
#include "GdAspectCombat.h"
#include "GdAspectDialog.h"
#include "GdCommands.h"
#include "GdEntityLookup.h"
#include "GdEntityQuery.h"
#include "GdFigure.h"
#include "GdFigureToolBox.h"
#include "GdIdAdministration.h"
#include "GdJobChainIdle.h"
#include "GdJobManager.h"
#include "GdJobVisuals.h"
#include "GdJobsGoto.h"
#include "GdPathManager.h"
#include "GdPlayer.h"
#include "GdWorld.h"
#include "MatVector3.h"

namespace {
// The next two constants derive from this one, as its half and its reciprocal (1 / 0.7), and must
// change with it.
constexpr float kSteeringCellSize = 0.7f;
constexpr float kHalfCell = 0.35f;
constexpr float kToCell = 1.4285715f;
// These two are markers and not distances: CollideSteeringFigures compares the result of
// FindFirstFigureHit with them exactly, so they must equal what that search returns.
constexpr float kNoHit = 3.4028235e38f;
constexpr float kOverlap = 1.1754944e-38f;
constexpr float kSteeringTwoPi = 6.2831855f;
constexpr uint64_t kSteeringFigureMask = uint64_t(1) << CGdEntity::CATEGORY_FIGURE;
// The rooting spells: a figure under one of them is not moved.
constexpr uint32_t kRootingSpells[] = {127, 279, 84, 342, 85, 122, 283};

float Dot(const CMatVector2& a, const CMatVector2& b) {
    return a.x * b.x + a.y * b.y;
}
float Length(const CMatVector2& v) {
    return std::sqrt(Dot(v, v));
}
CMatVector2 Scaled(const CMatVector2& v, float f) {
    return CMatVector2(v.x * f, v.y * f);
}
CMatVector2 Plus(const CMatVector2& a, const CMatVector2& b) {
    return CMatVector2(a.x + b.x, a.y + b.y);
}
CMatVector2 Minus(const CMatVector2& a, const CMatVector2& b) {
    return CMatVector2(a.x - b.x, a.y - b.y);
}
// The unit vector of v; v itself when it has no length.
CMatVector2 Unit(const CMatVector2& v) {
    const float length = Length(v);
    return length > 0.0f ? Scaled(v, 1.0f / length) : v;
}
// In the steering code a 2D vector's y holds the world's z; the height is dropped.
CMatVector2 SteeringGround(const CGdEntityPositioned& entity) {
    const CMatVector3& p = entity.GetWorldPosition();
    return CMatVector2(p.x, p.z);
}
// Gives the bare flag bit, so two layers can be compared for equality but the value is not an
// index.
uint32_t SteeringLayerOf(const CGdFigure& figure) {
    return figure.GetFigureFlags() & CGdFigure::FLAG_SECOND_HEIGHT_FIELD;
}
bool FreeSteering() {
    return IGdJobVisuals::Get().GetFreeSteering() != 0;
}
// Only a human player keeps the steering's in-step word.
CGdPlayer* OwnerOf(const CGdFigure& figure) {
    return dynamic_cast<CGdPlayer*>(CGdIdAdministration::GetInstance().GetEntity(figure.GetOwnerID()));
}
bool SteeringInsideWorldMargin(const CMatVector2& p) {
    const CGdWorld* world = CGdIdAdministration::GetInstance().GetWorld();
    return world && world->IsInsideWorldMargin(p.x, p.y);
}

// The ray from origin along dir meets the wall line (point, normal): the distance, or infinity for none.
float RayToLine(const CMatVector2& origin, const CMatVector2& dir, const CMatVector2& point,
                const CMatVector2& normal) {
    const float facing = Dot(dir, normal);
    if (facing == 0.0f) return std::numeric_limits<float>::infinity();
    // This is a distance only if dir has length 1. From (0, 0) along (1, 0) to the line through
    // (2, 5) with normal (-1, 0) it is -2 / -1 = 2. A line behind the origin gives infinity, like
    // a parallel one.
    const float t = Dot(Minus(point, origin), normal) / facing;
    return t >= 0.0f ? t : std::numeric_limits<float>::infinity();
}

// A figure in the way that may be asked to step aside.
bool MayStepAside(const CGdFigure& mover, const CGdFigure& blocker) {
    const uint32_t flags = blocker.GetFigureFlags();
    if (!(flags & 0x1000) || (flags & 0x8000)) return false;
    // Enemies, merchants and figures with an enabled dialog keep their place, so that nobody the
    // player may want to talk to or trade with is pushed away.
    if (blocker.IsHostileToTeam(mover.GetTeam()) || blocker.HasAspect(CGdAspect::TYPE_MERCHANT)) return false;
    const auto* dialog = dynamic_cast<const CGdAspectDialog*>(blocker.GetAspect(CGdAspect::TYPE_DIALOG));
    return !dialog || dialog->GetEnabled() == 0;
}

// Precomputes the wall lines of a free cell for all 256 patterns of blocked neighbours. Points are
// relative to the cell's centre and normals point back into the free space: with only N blocked
// there is one line, 0.117 towards +z with normal (0, -1). The three loops exclude one another
// where they would overlap, so no pattern needs more than four lines.
std::array<TGdSteeringWalls, 256> BuildWallTable() {
    constexpr float a = 0.35f, p = 0.11666668f, m = -0.11666666f, d = 0.70710677f;
    // N, E, S, W; the corners N+E, E+S, S+W, W+N; the diagonals NE, SE, SW, NW.
    constexpr SGdSteeringWall kLines[12] = {
        {-a, p, 0.0f, -1.0f}, {p, -a, -1.0f, 0.0f}, {-a, m, 0.0f, 1.0f},  {m, -a, 1.0f, 0.0f},
        {-a, p, -d, -d},      {-a, m, -d, d},        {m, a, d, d},         {m, -a, d, -d},
        {p, a, -d, -d},       {p, -a, -d, d},        {-a, m, d, d},        {-a, p, d, -d},
    };
    constexpr uint8_t kSides[4] = {STEER_N, STEER_E, STEER_S, STEER_W};
    constexpr uint8_t kDiagonals[4] = {STEER_NE, STEER_SE, STEER_SW, STEER_NW};
    std::array<TGdSteeringWalls, 256> table{};
    for (uint32_t pattern = 0; pattern < 256; ++pattern) {
        const auto blocked = [pattern](uint8_t bit) { return (pattern & bit) != 0; };
        TGdSteeringWalls& slots = table[pattern];
        // Unused slots keep the marker, which CollideSteeringWalls recognises by PointX.
        slots.fill({kSteeringNoWall, kSteeringNoWall, kSteeringNoWall, kSteeringNoWall});
        size_t used = 0;
        const auto add = [&](int line) {
            if (used < slots.size()) slots[used++] = kLines[line];
        };
        for (int i = 0; i < 4; ++i) {
            // Beside N and S lie E and W, beside E and W lie N and S.
            if (blocked(kSides[i]) && !blocked(kSides[(i + 1) % 4]) && !blocked(kSides[(i + 3) % 4])) add(i);
        }
        for (int i = 0; i < 4; ++i) {
            if (blocked(kSides[i]) && blocked(kSides[(i + 1) % 4])) add(4 + i);
        }
        for (int i = 0; i < 4; ++i) {
            // Beside NE lie N and E, beside SE E and S, and so on round.
            if (blocked(kDiagonals[i]) && !blocked(kSides[i]) && !blocked(kSides[(i + 1) % 4])) add(8 + i);
        }
    }
    return table;
}
}  // namespace

const std::array<TGdSteeringWalls, 256>& GdSteeringWallTable() {
    // Built on the first call and shared from then on; the language guarantees that this happens
    // once even with several threads.
    static const std::array<TGdSteeringWalls, 256> table = BuildWallTable();
    return table;
}

namespace {
// A coordinate's cell index; far points (a client may send any) are held to a range the grid never
// reaches, where its border walls end the walk.
int32_t CellIndex(float coordinate) {
    constexpr float kFar = 16777216.0f;
    const float index = coordinate * kToCell;
    // Written as a negation so that NaN ends up here too, since each comparison with NaN is false.
    // Converting a float outside the int32_t range would be undefined. The limits also keep the
    // differences in the cell walk well inside the range.
    if (!(index > -kFar)) return -int32_t(kFar);
    return index < kFar ? int32_t(index) : int32_t(kFar);
}
}  // namespace

// Visits the cells from s to e in the order the line crosses them, one axis at a time, until visit
// returns false. From (0.35, 0.35) to (1.75, 0.35) these are (0, 0), (1, 0) and (2, 0): the
// borders on x lie at 0.25 and 0.75 of the way.
void GdSteeringCellWalk(const CMatVector2& s, const CMatVector2& e,
                        const std::function<bool(int32_t x, int32_t z)>& visit) {
    constexpr float kInfinity = std::numeric_limits<float>::infinity();
    int32_t cell[2] = {CellIndex(s.x), CellIndex(s.y)};
    const int32_t end[2] = {CellIndex(e.x), CellIndex(e.y)};
    const float from[2] = {s.x, s.y};
    const float delta[2] = {e.x - s.x, e.y - s.y};
    int32_t step[2];
    float next[2], increment[2];
    // Each axis is measured in fractions of its own component, so neither axis skips or repeats a cell.
    for (int axis = 0; axis < 2; ++axis) {
        step[axis] = end[axis] > cell[axis] ? 1 : (end[axis] < cell[axis] ? -1 : 0);
        const float length = std::fabs(delta[axis]);
        if (step[axis] == 0 || length == 0.0f) {
            // An axis that stays in its cell has no border to cross, and infinity keeps it from
            // being chosen.
            next[axis] = increment[axis] = kInfinity;
            continue;
        }
        const float base = std::floor(from[axis] / kSteeringCellSize) * kSteeringCellSize;
        const float border = step[axis] > 0 ? base + kSteeringCellSize : base;
        next[axis] = std::fabs(border - from[axis]) / length;
        increment[axis] = kSteeringCellSize / length;
    }
    // Exactly the cells between start and end are left to visit.
    int32_t remaining = std::abs(end[0] - cell[0]) + std::abs(end[1] - cell[1]);
    if (!visit(cell[0], cell[1])) return;
    while (remaining-- > 0) {
        int axis = next[0] <= next[1] ? 0 : 1;
        // Rounding can favour an axis that has already arrived. As steps remain, the other axis
        // still has some to make, so the walk neither overshoots nor misses the end cell.
        if (cell[axis] == end[axis]) axis = 1 - axis;
        cell[axis] += step[axis];
        next[axis] += increment[axis];
        if (!visit(cell[0], cell[1])) return;
    }
}

// Looks for a place the blocker can move to, in rings around the mover from the inside out, and
// takes the first that is free. The constructor does all the work and GetResult tells whether it
// succeeded. With testOnly nothing in the world changes.
CGdStepAsideSearch::CGdStepAsideSearch(const CGdFigure& mover, CGdFigure& blocker, const CMatVector2& direction,
                                       bool testOnly) {
    const CGdPathManager& paths = CGdPathManager::GetInstance();
    const CMatVector2 from = SteeringGround(mover);
    const CPathSector* sector = paths.GetSectorAt(from);
    const float radius = blocker.GetCollisionRadius();
    const uint32_t layer = SteeringLayerOf(blocker);
    const auto isFree = [&](const CMatVector2& candidate) {
        if (paths.GetSectorAt(candidate) != sector) return false;
        if (paths.GetLLPCellValue(candidate) < blocker.GetCurrentRadiusType()) return false;
        // Places ahead of the mover or square to its path are refused, so that the blocker does
        // not end up in the way again. Only the sign counts, which is why direction need not have
        // length 1.
        if (Dot(Unit(Minus(candidate, from)), direction) >= 0.0f) return false;
        CGdEntityQuery query(candidate, radius, kSteeringFigureMask);
        while (CGdEntityPositioned* entity = query.Next()) {
            const auto* other = dynamic_cast<const CGdFigure*>(entity);
            // The mover is ignored because it is about to leave its place; dead figures and those
            // on the other height layer can't collide either.
            if (!other || other == &mover || !other->IsAlive() || SteeringLayerOf(*other) != layer) continue;
            if (CGdPathManager::CircleOverlapDepth(candidate, SteeringGround(*other), radius,
                                                   other->GetCollisionRadius(), 0.0f) > 0.0f) {
                return false;
            }
        }
        return true;
    };
    for (int32_t k = 1; k <= 10; ++k) {
        const float r = radius * float(k) + 0.3f;
        // The angle shrinks as the rings grow, so neighbouring candidates stay about one radius
        // apart. With a radius of 0.5, ring 1 lies at 0.8 in steps of 45 degrees and ring 10 at
        // 5.3.
        const float alpha = std::atan(1.0f / float(k));
        for (int32_t j = 0; float(j) <= kSteeringTwoPi / alpha; ++j) {
            const float angle = float(j) * alpha;
            const CMatVector2 candidate(from.x + r * std::cos(angle), from.y + r * std::sin(angle));
            if (!isFree(candidate)) continue;
            m_Result = 1;
            if (!testOnly) {
                // The blocker is placed at once, so the mover's way is clear in the same step. The
                // goto job to the same place replaces whatever it was doing.
                blocker.SetWorldPosition(CMatVector3(candidate.x, 0.0f, candidate.y));
                const float range[2] = {0.0f, 0.0f};
                blocker.GetJobManager().SetJobChain(
                    std::make_unique<CGdJobChainGoto>(blocker, candidate, range, 2, 1, 0u, 1u));
            }
            return;
        }
    }
}

void CGdCommands::DoCmdWASDMode(uint32_t figureId, uint32_t on) {
    CGdFigure* figure = GdFindFigure(figureId);
    if (!figure) return;
    if (on) {
        figure->GetJobManager().AddJobChain(std::make_unique<CGdJobChainIdle>(*figure), 1);
        // Switching the steering on is what clears the out-of-step mark; until then DoCmdWASDMove
        // ignores all further moves of this player.
        if (CGdPlayer* owner = OwnerOf(*figure)) owner->SetWASDDesync(0);
    }
    figure->NotifySteering(on);
    if (CGdAspectCombat* combat = figure->GetAspectCombat()) combat->SetSteering(on);
}

// Moves a figure to the point its player claims to have reached, after retracing the way with the
// collision rules. A small difference is settled in favour of the retraced place. A large one
// marks the player as out of step and leaves the figure where it is.
void CGdCommands::DoCmdWASDMove(uint32_t figureId, const CMatVector2& point, float heading) {
    CGdFigure* figure = GdFindFigure(figureId);
    if (!figure) return;
    CGdPlayer* owner = OwnerOf(*figure);
    if (!owner || owner->GetWASDDesync() != 0) return;
    CGdFigureToolBox::StopFigure(*figure, 1);
    const CMatVector2 position = SteeringGround(*figure);
    // Stays zero when the slide refuses the move, so the figure then counts as not having moved.
    CMatVector2 out(0.0f, 0.0f);
    SlideSteeringMove(*figure, position, Minus(point, position), out, false);
    const bool free = FreeSteering();
    const CMatVector2 reached = free ? point : Plus(position, out);
    const CMatVector2 miss = Minus(point, reached);
    // Compares squares, so the limit is a distance of 2. From (10, 10) to (13, 10) with a wall
    // after 0.5, the miss is 2.5 and 6.25 exceeds 4.
    if (Dot(miss, miss) >= 4.0f) {
        owner->SetWASDDesync(1);
        return;
    }
    const CGdPathManager& paths = CGdPathManager::GetInstance();
    if (free || (paths.IsSameSector(reached, position) &&
                 paths.GetLLPCellValue(reached) >= figure->GetCurrentRadiusType())) {
        figure->SetPosition(CMatVector3(reached.x, 0.0f, reached.y));
        figure->SetAngle(heading, false);
    }
}

// Moves in up to three passes: go as far as allowed, then turn the rest along whatever was hit.
// Returns 0 and leaves out untouched if a step is refused. Otherwise out holds the whole
// displacement, including any push out of an obstacle. Remainders shorter than 0.01 are dropped.
int CGdCommands::SlideSteeringMove(CGdFigure& figure, const CMatVector2& start, const CMatVector2& movement,
                                   CMatVector2& out, bool testOnly) {
    SGdSteeringRecord record;
    record.Position = start;
    record.Movement = record.InitialMovement = movement;
    record.Normal = CMatVector2(0.0f, 0.0f);
    for (int pass = 0; pass < 3 && Dot(record.Movement, record.Movement) >= 0.0001f; ++pass) {
        if (!TestSteeringStep(figure, record, testOnly)) return 0;
        const CMatVector2 u = Unit(record.Movement);
        record.Position = Plus(record.Position, Scaled(u, record.Allowed));
        record.Movement = Minus(record.Movement, Scaled(u, record.Allowed));
        if (record.Hit) {
            // The rest turns along the obstacle.
            const float rest = Length(record.Movement);
            const CMatVector2 tangent(-record.Normal.y, record.Normal.x);
            const float along = rest > 0.0f ? Dot(Scaled(record.Movement, 1.0f / rest), tangent) : 0.0f;
            // Keeps just the part parallel to the obstacle. For a rest of (3, 4) at a wall with
            // normal (-1, 0), the tangent is (0, -1) and along is -0.8, which leaves (0, 4).
            record.Movement = Scaled(tangent, rest * along);
        }
        // Sliding must not carry the figure back against the movement it was asked for, as could
        // happen in a corner; the rest is given up instead.
        if (Dot(record.Movement, record.InitialMovement) <= 0.0f) record.Movement = CMatVector2(0.0f, 0.0f);
    }
    out = Minus(record.Position, start);
    return 1;
}

// Tests one pass and fills in how far it may go. Returning 0 refuses the entire move, for a dead,
// frozen or rooted figure or an end point it can't stand on; a mere obstacle returns 1 with Hit
// set and Allowed shortened.
int CGdCommands::TestSteeringStep(CGdFigure& figure, SGdSteeringRecord& record, bool testOnly) {
    record.Hit = 0;
    record.Allowed = Length(record.Movement);
    if (!figure.IsAlive()) return 0;
    const CGdJobChain* chain = figure.GetJobManager().GetCurrentJobChain();
    if (chain && chain->GetType() == CGdJobChain::CHAIN_FREEZE) return 0;
    for (uint32_t spell : kRootingSpells) {
        if (figure.HasSpellLink(spell)) return 0;
    }
    if (FreeSteering()) return 1;
    // Both calls may shorten Allowed or shift Position, so the end point is worked out only after
    // them.
    CollideSteeringFigures(figure, record, testOnly);
    CollideSteeringWalls(figure, record);
    const CMatVector2 end = Plus(record.Position, Scaled(Unit(record.Movement), record.Allowed));
    const CGdPathManager& paths = CGdPathManager::GetInstance();
    // The sector is compared with the figure's real position, which does not change during the
    // passes, and not with the record's.
    if (!SteeringInsideWorldMargin(end) || !paths.IsSameSector(end, SteeringGround(figure))) return 0;
    return paths.GetLLPCellValue(end) >= figure.GetCurrentRadiusType() ? 1 : 0;
}

void CGdCommands::CollideSteeringFigures(CGdFigure& figure, SGdSteeringRecord& record, bool testOnly) {
    CGdFigure* blocker = nullptr;
    const float t =
        CGdPathManager::GetInstance().FindFirstFigureHit(figure, record.Position, record.Movement, blocker);
    if (!blocker || t == kNoHit) return;
    // If the blocker can give way, no hit is recorded and the step goes on as if it were not
    // there.
    if (MayStepAside(figure, *blocker) &&
        CGdStepAsideSearch(figure, *blocker, record.Movement, testOnly).GetResult() != 0) {
        return;
    }
    const CMatVector2 away = Minus(record.Position, SteeringGround(*blocker));
    if (t == kOverlap) {
        // Pushes the figure just clear of the overlap: radii of 0.5 each at a distance of 0.8 give
        // 0.2 plus the margin of 0.01. The pass ends there, and the next one slides on from the
        // new place.
        const float push = blocker->GetCollisionRadius() + figure.GetCylinderRadius() - Length(away) + 0.01f;
        record.Normal = Unit(away);
        record.Position = Plus(record.Position, Scaled(record.Normal, push));
        record.Allowed = 0.0f;
        record.Hit = 1;
    } else if (t * t <= record.Allowed * record.Allowed) {
        record.Allowed = t;
        record.Normal = Unit(away);
        record.Hit = 1;
    }
}

// Tests the step against the walls of the cells it crosses. Walls have a front, where their normal
// points: from there the figure stops 0.01 short, while a figure found behind a wall is moved out
// to its front.
void CGdCommands::CollideSteeringWalls(const CGdFigure& figure, SGdSteeringRecord& record) {
    const CGdPathManager& paths = CGdPathManager::GetInstance();
    const auto& table = GdSteeringWallTable();
    const uint8_t radiusType = figure.GetRadiusType();
    const CMatVector2 u = Unit(record.Movement);
    const CMatVector2 back(-u.x, -u.y);
    // Bit i of the pattern means the neighbour at (kDx[i], kDz[i]), running from N by NE and E
    // round to NW. This order must agree with the STEER_ bits from which the wall table is built.
    constexpr int32_t kDx[8] = {0, 1, 1, 1, 0, -1, -1, -1};
    constexpr int32_t kDz[8] = {1, 1, 0, -1, -1, -1, 0, 1};
    // Cell x is centred on x * 0.7, so half a cell is added before the index is cut off: position
    // 1.5 becomes 1.85 and falls into cell 2, centred on 1.4.
    const CMatVector2 s = Plus(record.Position, CMatVector2(kHalfCell, kHalfCell));
    const CMatVector2 e = Plus(s, record.Movement);
    GdSteeringCellWalk(s, e, [&](int32_t x, int32_t z) {
        uint32_t pattern = 0;
        for (int i = 0; i < 8; ++i) {
            if (paths.GetLLPCellValueAt(uint32_t(x + kDx[i]), uint32_t(z + kDz[i])) < radiusType) pattern |= 1u << i;
        }
        for (const SGdSteeringWall& wall : table[pattern]) {
            if (wall.PointX == kSteeringNoWall) continue;
            const CMatVector2 point(float(x) * kSteeringCellSize + wall.PointX,
                                    float(z) * kSteeringCellSize + wall.PointZ);
            const CMatVector2 normal(wall.NormalX, wall.NormalZ);
            const float ahead = RayToLine(record.Position, u, point, normal);
            // Allowed shrinks with each hit, so among the lines of one cell the nearest ahead
            // wins.
            if (std::isfinite(ahead) && ahead < record.Allowed) {
                record.Normal = normal;
                record.Hit = 1;
                if (Dot(u, normal) > 0.0f) {
                    // Leaving the wall's back side: out to its front, and no farther.
                    record.Position = Plus(record.Position, Scaled(u, ahead + 0.01f));
                    record.Allowed = 0.0f;
                } else {
                    // With the figure already at the wall this may drop slightly below zero, and
                    // the slide then backs it off by up to the margin.
                    record.Allowed = ahead - 0.01f;
                }
            }
            // Looks back along the path for a wall whose front the figure has already passed
            // through; the forward ray can't see such a wall.
            const float behind = RayToLine(record.Position, back, point, normal);
            if (std::isfinite(behind) && behind < record.Allowed && Dot(back, normal) > 0.0f) {
                // Standing behind the wall: back out in front of it.
                record.Normal = normal;
                record.Hit = 1;
                record.Allowed = 0.0f;
                record.Position = Plus(record.Position, Scaled(back, behind + 0.01f));
            }
        }
        // Cells come in the order of the path, so later ones no longer matter once something has
        // been hit.
        return record.Hit == 0;
    });
}
