/*
 * Supplies the default implementation of the path interface and the pointer through which callers
 * reach it. Until Set installs another implementation, calls made on IGdPathManager::Get() land in
 * an adapter without fields of its own, which hands them to CGdPathManager: Create and Destroy
 * through static functions, the other calls through GetInstance(). On the way it packs loose x and
 * z floats into the vectors the manager takes.
 */
#include "GdPathManagerService.h"

#include "GdFigure.h"
#include "GdPathManager.h"
#include "PathRectWorld.h"

namespace {
// The path manager behind the interface.
class CPathManagerService : public IGdPathManager {
public:
    void Create(uint16_t width, uint16_t height, const CGdBitGrid& blockMerged) override {
        CGdPathManager::Create(width, height, blockMerged);
    }
    void Destroy() override { CGdPathManager::Destroy(); }
    void SetBlocking(const SGdCellRect& rect, int32_t) override {
        // Both modes refresh the same way: refreshing from the block grid alone would erase the
        // registered shapes in the region.
        CGdPathManager::GetInstance().RefreshRegion(SPathTileRegion{rect.x0, rect.z0, rect.x1, rect.z1}, false);
    }
    CPathRect* GetPathRect(float x, float z) const override {
        return CGdPathManager::GetInstance().GetPathRect(x, z);
    }
    void ApplyPendingBlocking(int32_t mode) override { CGdPathManager::GetInstance().ApplyPendingBlocking(mode); }
    uint8_t GetLLPCellValue(float x, float z) const override {
        return CGdPathManager::GetInstance().GetLLPCellValue(CMatVector2(x, z));
    }
    bool TestFootprint(const std::vector<SGeoSpan>& spans, int32_t offsetX, int32_t offsetZ) const override {
        return CGdPathManager::GetInstance().GetRectWorld().IsFootprintFree(spans, offsetX, offsetZ);
    }
    float GetPathLength(float fromX, float fromZ, float toX, float toZ) const override {
        return CGdPathManager::GetInstance().GetPathLength(CMatVector2(fromX, fromZ), CMatVector2(toX, toZ), 0);
    }
    float GetPathLengthRange(float fromX, float fromZ, float toX, float toZ, float rangeMin,
                             float rangeMax) const override {
        // The last vector is no position: it carries the range, with the minimum in x and the
        // maximum in y.
        return CGdPathManager::GetInstance().GetPathLengthRange(CMatVector2(fromX, fromZ), CMatVector2(toX, toZ),
                                                                CMatVector2(rangeMin, rangeMax));
    }
    // Replaces the interface's own version, which reduces both entities to coordinates; here the
    // entities themselves reach the manager.
    float GetPathLengthBetween(const CGdEntityPositioned& from, const CGdEntityPositioned& to) const override {
        return CGdPathManager::GetInstance().GetPathLengthBetween(from, to, 0);
    }
    bool IsSameSector(float ax, float az, float bx, float bz) const override {
        return CGdPathManager::GetInstance().IsSameSector(CMatVector2(ax, az), CMatVector2(bx, bz));
    }
    bool HasOverlappingFigure(const CGdFigure& figure, float x, float z, uint8_t sizeClass) const override {
        return CGdPathManager::GetInstance().IsFigureOverlapping(figure, CMatVector2(x, z), sizeClass);
    }

    void SetEntityBlocking(const CGdEntityPositioned& entity, const CGeoMesh& shape, bool noSplit) override {
        CGdPathManager::GetInstance().SetEntityBlocking(entity, shape, noSplit);
    }
    void UpdateEntityBlocking(const CGdEntityPositioned& entity, const CGeoMesh* shape) override {
        // The shape passed in is taken out of the manager and none is registered in its place;
        // null changes nothing.
        if (shape) CGdPathManager::GetInstance().RemoveEntityBlocking(entity, *shape);
    }
    void MoveEntityBlocking(const CGdEntityPositioned& entity, const CGeoMesh& shape, const CMatMatrix43& oldTransform,
                            bool noSplit) override {
        CGdPathManager::GetInstance().MoveEntityBlocking(entity, shape, oldTransform, noSplit);
    }
    bool IsShapeFree(const CMatMatrix43& transform, const CGeoMesh& shape, bool withMargin) override {
        return CGdPathManager::GetInstance().IsShapeFree(transform, shape, withMargin);
    }

};

CPathManagerService g_PathManagerService;
// The address of a static object is a constant, so this pointer is set before any constructor of a
// global runs.
IGdPathManager* g_PathManager = &g_PathManagerService;
}  // namespace

// Fallback for implementations that only measure between points: the height is dropped, so
// entities at x 3, z 4 and x 10, z 8 become GetPathLength(3, 4, 10, 8), which is dispatched to the
// installed implementation.
float IGdPathManager::GetPathLengthBetween(const CGdEntityPositioned& from, const CGdEntityPositioned& to) const {
    const CMatVector3& a = from.GetWorldPosition();
    const CMatVector3& b = to.GetWorldPosition();
    return GetPathLength(a.x, a.z, b.x, b.z);
}

IGdPathManager& IGdPathManager::Get() {
    return *g_PathManager;
}

void IGdPathManager::Set(IGdPathManager* service) {
    // Null brings the default back, which keeps Get from dereferencing null. The service is not
    // owned and must stay alive until another call replaces it.
    g_PathManager = service ? service : &g_PathManagerService;
}
