/*
 * Connects the IGdPathManager interface to CGdPathManager. The adapter keeps no state: its
 * forwarding methods fetch the path manager's instance on each call, so Create has to come before
 * them. Only the figure overlap test does its own work, on top of an entity query. A file-level
 * pointer decides whether Get answers this adapter or a service installed by Set.
 */
#include "GdPathManagerService.h"

#include <cmath>

#include "GdEntityQuery.h"
#include "GdFigure.h"
#include "GdPathManager.h"
#include "PathRectWorld.h"
#include "ResUnitBase.h"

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
    // Compares ground distance with the sum of both collision radii; height plays no part. The
    // test is strict: with radii 1 and 2, figures 2.9 apart overlap and figures exactly 3 apart do
    // not. The figure itself, dead figures and those on the other kind of ground are passed over.
    bool HasOverlappingFigure(const CGdFigure& figure, float x, float z, uint8_t) const override {
        const float own = figure.GetCollisionRadius();
        const uint32_t ground = figure.GetFigureFlags() & CGdFigure::FLAG_SECOND_HEIGHT_FIELD;
        // The search reaches beyond the figure's own radius by the largest radius another can
        // have, so a big neighbour whose centre lies far off is still considered: an own radius of
        // 1 searches 5.
        CGdEntityQuery query(CMatVector2(x, z), own + kLargestRadius, uint64_t(1) << CGdEntity::CATEGORY_FIGURE);
        while (CGdEntityPositioned* entity = query.Next()) {
            const auto* other = dynamic_cast<const CGdFigure*>(entity);
            if (!other || other == &figure || !other->IsAlive()) continue;
            if ((other->GetFigureFlags() & CGdFigure::FLAG_SECOND_HEIGHT_FIELD) != ground) continue;
            const double dx = double(other->GetWorldPosition().x) - x;
            const double dz = double(other->GetWorldPosition().z) - z;
            if (std::sqrt(dx * dx + dz * dz) < double(own) + other->GetCollisionRadius()) return true;
        }
        return false;
    }

    void SetEntityBlocking(const CGdEntityPositioned& entity, const CGeoMesh& shape, bool noSplit) override {
        CGdPathManager::GetInstance().SetEntityBlocking(entity, shape, noSplit);
    }
    void UpdateEntityBlocking(const CGdEntityPositioned& entity, const CGeoMesh* shape) override {
        if (shape) CGdPathManager::GetInstance().RemoveEntityBlocking(entity, *shape);
    }
    bool IsShapeFree(const CMatMatrix43& transform, const CGeoMesh& shape, bool withMargin) override {
        return CGdPathManager::GetInstance().IsShapeFree(transform, shape, withMargin);
    }

private:
    // The radius of the largest size class.
    static constexpr float kLargestRadius = 4.0f;
};

CPathManagerService g_PathManagerService;
// Starts at the adapter and is never set to null, so Get can dereference it unchecked.
IGdPathManager* g_PathManager = &g_PathManagerService;
}  // namespace

IGdPathManager& IGdPathManager::Get() {
    return *g_PathManager;
}

// Only the pointer is kept, so an installed service must stay alive until another call replaces
// it.
void IGdPathManager::Set(IGdPathManager* service) {
    g_PathManager = service ? service : &g_PathManagerService;
}
