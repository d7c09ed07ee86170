#pragma once

#include <cstdint>
#include <vector>

class CGdBitGrid;
class CGdEntityPositioned;
class CGeoMesh;
class CGdFigure;
class CPathRect;
struct CMatMatrix43;
struct SGeoSpan;

// A rectangle of world cells {x0, z0, x1, z1}.
struct SGdCellRect {
    int32_t x0 = 0;
    int32_t z0 = 0;
    int32_t x1 = 0;
    int32_t z1 = 0;
    bool operator==(const SGdCellRect&) const = default;
};

// What the world and the positioned entities need of the path manager (`CGdPathManager`, code/gd/path),
// which keeps the path maps of the world's movement blocking. Reached through Get(), which answers the
// path manager itself unless Set(service) installed another (not owned; tests install doubles);
// Set(nullptr) puts the path manager back. Every operation but Create and Destroy needs a created path manager.
class IGdPathManager {
public:
    enum EBlockingMode : int32_t {
        BLOCKING_RECOMPUTE = 0,  // cells may have changed either way
        BLOCKING_BLOCKED = 1,    // cells became blocked in place
    };

    virtual ~IGdPathManager() = default;
    // `CGdPathManager::Create`: the path manager for a world of width × height cells over its merged
    // blocking grid (owned by the world, which outlives the path manager).
    virtual void Create(uint16_t width, uint16_t height, const CGdBitGrid& blockMerged) = 0;
    // `CGdPathManager::Destroy`.
    virtual void Destroy() = 0;
    // The cells x0..x1 and z0..z1 (both corners inclusive) changed their blocking; the world passes
    // rectangles inside the grid. The path manager refreshes its fine grid there for either mode
    // (`CGdPathManager::RefreshRegion` with the registered shapes drawn again); rectangles stay.
    virtual void SetBlocking(const SGdCellRect& rect, int32_t mode) = 0;
    // The coarse path rectangle containing the ground position; null off the path map and on blocked
    // cells.
    virtual CPathRect* GetPathRect(float x, float z) const = 0;
    // `CGdPathManager::ApplyPendingBlocking`: the path map takes in the blocking of the entities created
    // since the last call and builds its rectangles and sectors (the game-data root calls it with 0 once a
    // world is built or loaded). Doubles that keep no path maps have nothing to take in.
    virtual void ApplyPendingBlocking(int32_t /*mode*/) {}
    // The clearance class of the fine-grid cell under the ground position (0 blocked, up to 3 open); 0 off
    // the map.
    virtual uint8_t GetLLPCellValue(float x, float z) const = 0;
    // `CGdPathManager::IsSameRect`: both ground points lie in one coarse path rectangle; false when either
    // lies in none.
    virtual bool IsSameRect(float ax, float az, float bx, float bz) const {
        const CPathRect* a = GetPathRect(ax, az);
        return a != nullptr && a == GetPathRect(bx, bz);
    }
    // `CGdPathManager::IsFigureOverlapping`: whether another living figure of the same kind of ground (Flags
    // bit 0x1), found within the figure's cylinder radius of the ground position, stands closer than the
    // radius of `sizeClass` (the class the figure wants to take) plus the other's current collision radius.
    virtual bool HasOverlappingFigure(const CGdFigure& figure, float x, float z, uint8_t sizeClass) const = 0;
    // `CGdPathManager::SetEntityBlocking`: the entity's collision shape (from its database record, which
    // outlives the registration) blocks the path maps under the entity's transform.
    virtual void SetEntityBlocking(const CGdEntityPositioned& /*entity*/, const CGeoMesh& /*shape*/,
                                   bool /*noSplit*/) {}
    // `CGdPathManager::UpdateEntityBlocking`: takes the shape's blocking of the entity out of the path maps.
    // An entity without a shape (null) has nothing to take out.
    virtual void UpdateEntityBlocking(const CGdEntityPositioned& /*entity*/, const CGeoMesh* /*shape*/) {}
    // `CGdPathManager::MoveEntityBlocking`: the shape's blocking moves from `oldTransform` to the entity's
    // current transform.
    virtual void MoveEntityBlocking(const CGdEntityPositioned& /*entity*/, const CGeoMesh& /*shape*/,
                                    const CMatMatrix43& /*oldTransform*/, bool /*noSplit*/) {}
    // `CGdPathManager::IsShapeFree`: every cell the shape covers under the transform (grown by 3 cells on
    // every side with `withMargin`) lies in the path map and is passable. Doubles that keep no path maps
    // answer free.
    virtual bool IsShapeFree(const CMatMatrix43& /*transform*/, const CGeoMesh& /*shape*/, bool /*withMargin*/) {
        return true;
    }

    // `CGdPathManager::TestFootprint`: every cell of the spans, shifted by the offsets, lies on the fine grid
    // and is passable.
    virtual bool TestFootprint(const std::vector<SGeoSpan>& spans, int32_t offsetX, int32_t offsetZ) const = 0;
    // `CGdPathManager::GetPathLength`: the length of the path between two ground points over the coarse map.
    virtual float GetPathLength(float fromX, float fromZ, float toX, float toZ) const = 0;
    // `CGdPathManager::IsSameSector`: both ground points lie in one sector of the path map (or both in none).
    // Doubles that keep no path maps answer true.
    virtual bool IsSameSector(float /*ax*/, float /*az*/, float /*bx*/, float /*bz*/) const { return true; }
    // `CGdPathManager::GetPathLengthRange`: the path length between two ground points for a walk that ends
    // within (rangeMin, rangeMax) of the target. GetPathLength unless answered otherwise.
    virtual float GetPathLengthRange(float fromX, float fromZ, float toX, float toZ, float /*rangeMin*/,
                                     float /*rangeMax*/) const {
        return GetPathLength(fromX, fromZ, toX, toZ);
    }
    // `CGdPathManager::GetPathLengthBetween`: the path length between two placed entities' ground positions;
    // GetPathLength between them unless answered otherwise.
    virtual float GetPathLengthBetween(const CGdEntityPositioned& from, const CGdEntityPositioned& to) const;

    static IGdPathManager& Get();
    static void Set(IGdPathManager* service);
};
