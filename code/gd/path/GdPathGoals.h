#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "GdPathLLPGrid.h"
#include "MatVector2.h"
#include "PathGoalBase.h"

class CGdEntityPositioned;
class CGdFigure;
class CPathRect;
class CPathRectWorldMap;
class IAiPathData;

// Search goals: where a search starts, which node ends it, how far a node is from the end, and which
// nodes a figure must not enter. Rectangle goals search the rectangle map (nodes CPathRect*, points in
// grid space); grid goals search the fine grid (nodes cells, points in world x, z). Every goal weights
// its estimate by 1.3. Views, figures and entities are not owned and must outlive the goal.

// --- rectangle goals ---

// Ends in the rectangle under the target point.
class CPathGoalRect : public CPathGoalBase<CPathRect*> {
public:
    CPathGoalRect(const CPathRectWorldMap& view, const CMatVector2& start, const CMatVector2& target,
                  uint8_t minClass, uint32_t totalLimit);

    bool IsGoal(CPathRect* const& node) override { return node == TargetNode; }
    // Looks the start and target rectangles up again.
    void Restart() override;
    void GetStartNodes(std::vector<SPathNodeRecord<CPathRect*>>& out) const override;
    // weight × |centre − TargetPos| (centres with integer halving, in cells).
    float Estimate(const CPathRect* rect) const;
    // The same from a rectangle's centre cell.
    float EstimateFromCentre(const CMatVector2& centre) const;

    float HeuristicWeight = 1.3f;
    uint8_t MinClass = 1;
    CMatVector2 TargetPos;
    CMatVector2 StartPos;
    const CPathRectWorldMap* RectMap = nullptr;
};

// Prices every rectangle with the computer clan's influence (used only by the AI's own searches).
class CGdPathGoalRectAi : public CPathGoalRect {
public:
    CGdPathGoalRectAi(const CPathRectWorldMap& view, const CMatVector2& start, const CMatVector2& target,
                      const IAiPathData& aiData, uint8_t minClass);

    // Into the target: from's centre to TargetPos; otherwise the centre distance plus the influence cost.
    float GetRectCost(const CPathRect* from, const CPathRect* to) const;
    // (k × 10 + s × 0.1) / n over the influence cells under the rectangle: k the cells marked in layer 3
    // of the map made with argument 1, s the sum of layer 1 of the map made with argument 0; 0 for n = 0.
    static float GetAiPathBlockCost(const IAiPathData& aiData, const CPathRect& rect);

    const IAiPathData* AiData = nullptr;
};

// A figure's coarse search: on a restart it starts again from where the figure stands now.
class CGdPathGoalRect : public CPathGoalRect {
public:
    CGdPathGoalRect(const CPathRectWorldMap& view, const CMatVector2& start, const CMatVector2& target,
                    uint8_t minClass, uint32_t totalLimit, const CGdFigure* figure);
    void Restart() override;

    const CGdFigure* Figure = nullptr;
};

// Ends in the first rectangle within (RangeMin, RangeMax) world units of the target point, which becomes
// TargetNode. Range (0, 0) means (1, 1).
class CGdPathGoalRectRange : public CGdPathGoalRect {
public:
    CGdPathGoalRectRange(const CPathRectWorldMap& view, const CMatVector2& start, const CMatVector2& target,
                         float rangeMin, float rangeMax, uint8_t minClass, uint32_t totalLimit,
                         const CGdFigure* figure);
    bool IsGoal(CPathRect* const& node) override;

    float RangeMin = 0.0f;
    float RangeMax = 0.0f;
};

// --- grid goals ---

// A standing figure the moving one keeps clear of (world x, z and its collision radius).
struct SGdPathObstacle {
    float x = 0.0f;
    float z = 0.0f;
    float radius = 0.0f;
};

// Cells a walking search must not enter, from Origin on (bit x & 31 of word x / 32 of each row).
struct SGdPathObstacleMask {
    std::vector<uint32_t> bits;
    uint32_t width = 0;
    uint32_t height = 0;
    bool Get(uint32_t x, uint32_t y) const {
        const uint32_t stride = (width + 31) / 32;
        return (bits[size_t(y) * stride + x / 32] >> (x & 31)) & 1u;
    }
};

// The world cell of a point: (truncate(x × 1.4285715 + 0.5), truncate(z × 1.4285715 + 0.5)).
CGdGridVector2 GdPathWorldToCell(const CMatVector2& world);

// Walking searches: the figure's size class must fit every cell, and the standing figures near the start
// (within 20 world units, but not swappable friends) are turned into a mask of cells it must not enter.
class CGdPathGoalLLP : public CPathGoalBase<CGdGridVector2> {
public:
    bool IsGoal(const CGdGridVector2& node) override { return node == GoalCell; }
    // Start cell, goal cell and obstacles anew from the stored positions.
    void Restart() override;
    // S, S + (1, 0), S + (0, −1), S + (1, −1) where passable and not excluded; else the first passable
    // one, else S.
    void GetStartNodes(std::vector<SPathNodeRecord<CGdGridVector2>>& out) const override;
    // The nearest admitted of the four cells around the point (cells passable for class 1 here).
    virtual void ResolveGoalCell(CGdGridVector2& out, const CMatVector2& world);
    virtual void CollectObstacles(const CMatVector2& world);
    bool IsCellExcluded(const CGdGridVector2& cell) const;
    float Estimate(const CGdGridVector2& cell) const;

    const CGdFigure* Figure = nullptr;
    uint8_t MinClass = 1;
    float OwnRadius = 0.0f;
    float HeuristicWeight = 1.3f;
    CGdGridVector2 GoalCell;
    CMatVector2 StartPos;
    CMatVector2 TargetPos;
    CMatVector2 GoalPoint;
    std::vector<SGdPathObstacle> Obstacles;
    const CGdPathLLPMap* Map = nullptr;
    CGdGridVector2 MaskOrigin;
    std::optional<SGdPathObstacleMask> ObstacleMask;

protected:
    CGdPathGoalLLP(const CGdPathLLPMap& map, const CGdFigure* figure, const CMatVector2& start,
                   const CMatVector2& target, uint8_t minClass, float ownRadius, uint32_t totalLimit);
    // Start cell, goal cell and obstacles: the derived constructor runs it once its own fields are set.
    void Setup();
    // The nearest of the four candidates that `admit` accepts; (0, 0) when none does.
    template <class Admit>
    void ChooseGoalCell(CGdGridVector2& out, const CMatVector2& world, const Admit& admit);
    // The range goal's entity is no obstacle either.
    const CGdEntityPositioned* m_Excluded = nullptr;
};

class CGdPathGoalWalkToLLP : public CGdPathGoalLLP {
public:
    CGdPathGoalWalkToLLP(const CGdPathLLPMap& map, const CGdFigure* figure, const CMatVector2& start,
                         const CMatVector2& target, uint8_t minClass, float ownRadius, uint32_t totalLimit);
    // The nearest cell passable for MinClass.
    void ResolveGoalCell(CGdGridVector2& out, const CMatVector2& world) override;
};

// Ends in the first cell within range of the target point. Widths below 3 other than 1 and 2 accept
// RangeMin ≤ d ≤ RangeMax; equal bounds mean touching the target (TargetRadius + OwnRadius + 0.8).
class CGdPathGoalRangeLLP : public CGdPathGoalLLP {
public:
    CGdPathGoalRangeLLP(const CGdPathLLPMap& map, const CGdFigure* figure, const CMatVector2& start,
                        const CMatVector2& target, float rangeMin, float rangeMax,
                        const CGdEntityPositioned* targetEntity, uint8_t minClass, float ownRadius,
                        float targetRadius, uint32_t totalLimit);
    bool IsGoal(const CGdGridVector2& node) override;
    // Any of the four cells when a range is set; else the nearest passable for class 1.
    void ResolveGoalCell(CGdGridVector2& out, const CMatVector2& world) override;

    float RangeMin = 0.0f;
    float RangeMax = 0.0f;
    float TargetRadius = 0.0f;
    const CGdEntityPositioned* TargetEntity = nullptr;
};

// Flying searches: every in-grid cell is open, except around the standing flying figures near the start.
class CGdPathGoalAviaticLLP : public CPathGoalBase<CGdGridVector2> {
public:
    bool IsGoal(const CGdGridVector2& node) override { return node == GoalCell; }
    // S, S + (1, 0), S + (0, 1), S + (1, 1) inside the grid.
    void GetStartNodes(std::vector<SPathNodeRecord<CGdGridVector2>>& out) const override;
    virtual void CollectObstacles(const CMatVector2& world);
    // Whether a flying obstacle covers the cell; never the goal cell.
    bool IsCellBlocked(const CGdGridVector2& cell) const;
    float Estimate(const CGdGridVector2& cell) const;

    const CGdFigure* Figure = nullptr;
    float OwnRadius = 0.0f;
    float HeuristicWeight = 1.3f;
    CGdGridVector2 GoalCell;
    CMatVector2 GoalPoint;
    std::vector<SGdPathObstacle> Obstacles;
    const CGdPathAviaticLLPMap* Map = nullptr;

protected:
    CGdPathGoalAviaticLLP(const CGdPathAviaticLLPMap& map, const CGdFigure* figure, const CMatVector2& start,
                          const CMatVector2& target, float ownRadius, uint32_t totalLimit,
                          const CGdEntityPositioned* excluded);
    const CGdEntityPositioned* m_Excluded = nullptr;
};

class CGdPathGoalAviaticGotoLLP : public CGdPathGoalAviaticLLP {
public:
    CGdPathGoalAviaticGotoLLP(const CGdPathAviaticLLPMap& map, const CGdFigure* figure, const CMatVector2& start,
                              const CMatVector2& target, float ownRadius, uint32_t totalLimit);
};

// Ends in the first cell within range (cells from the goal cell) of the target.
class CGdPathGoalAviaticRangeLLP : public CGdPathGoalAviaticLLP {
public:
    CGdPathGoalAviaticRangeLLP(const CGdPathAviaticLLPMap& map, const CGdFigure* figure, const CMatVector2& start,
                               const CMatVector2& target, float rangeMin, float rangeMax,
                               const CGdEntityPositioned* targetEntity, float ownRadius, float targetRadius,
                               uint32_t totalLimit);
    bool IsGoal(const CGdGridVector2& node) override;

    float RangeMin = 0.0f;
    float RangeMax = 0.0f;
    float TargetRadius = 0.0f;
    const CGdEntityPositioned* TargetEntity = nullptr;
};
