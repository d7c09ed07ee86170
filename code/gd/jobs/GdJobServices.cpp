#include "GdJobServices.h"

#include <stdexcept>

#include "GdCommands.h"
#include "GdFigure.h"
#include "GdFigureToolBox.h"
#include "GdIdAdministration.h"
#include "GdObjectResource.h"
#include "GdPathManager.h"
#include "GeoAABox.h"
#include "MatMatrix43.h"
#include "MatVector3.h"
#include "MatVector2.h"
#include "PathRect.h"

namespace {
class CJobsNull : public IGdJobs {
public:
    // The figure's set-up starts its idle chain.
    std::unique_ptr<CGdJobManager> CreateJobManager(CGdFigure& figure) override {
        return std::make_unique<CGdJobManager>(&figure);
    }
    // A save game brings the saved chains (a chain or job class not built yet is an error naming it); a map
    // holds none, so the figure starts idle.
    std::unique_ptr<CGdJobManager> LoadJobManager(CGdFigure& figure, CBaseStreamInput& in, int mode,
                                                  CGdListenerLoadSaveLoad* links) override {
        auto manager = std::make_unique<CGdJobManager>(&figure);
        manager->Load(in, mode, links);
        if (mode != 2) manager->StartIdleChain();
        return manager;
    }
    void KillFigure(CGdFigure& figure, uint32_t flag) override { CGdFigureToolBox::KillFigure(figure, flag); }
    void MoveFiguresOutOfBox(const CGeoAABox& box, const CMatMatrix43& transform) override {
        CGdFigureToolBox::MoveFiguresOffBlockedCells(box.Transform(transform));
    }
    CGdFigure* FindNearestWorker(const CMatVector3& position, uint32_t owner, const std::vector<uint32_t>& excluded,
                                 bool idleOnly, float radius) override {
        return CGdFigureToolBox::FindNearestWorker(position, owner, excluded, idleOnly, radius);
    }
    void StopFigure(CGdFigure& figure) override { CGdFigureToolBox::StopFigure(figure, 1); }
    bool FindResourceForWorker(const CGdFigure& figure, const CMatVector2& position, float radius,
                               uint32_t resourceKind, CMatVector2& out) override {
        const CGdObjectResource* resource = CGdFigureToolBox::FindResourceForFigure(figure, position, radius,
                                                                                    resourceKind);
        if (!resource) return false;
        const CMatVector3& at = resource->GetWorldPosition();
        out = CMatVector2(at.x, at.z);
        return true;
    }
    void DoCmdIdle(uint32_t player, uint32_t figure) override { CGdCommands::DoCmdIdle(player, figure); }
    void ClearJobs(CGdFigure& figure) override { CGdFigureToolBox::ClearJobs(figure); }
    void SetIdleJobChain(CGdFigure& figure) override { figure.GetJobManager().AddIdleChain(); }
    // The players' commands of CGdCommands.
    void DoCmdDestroyBuilding(uint32_t building) override { CGdCommands::DoCmdBuildingDemolish(building); }
    void DoCmdSpawnHero(uint32_t building, uint16_t hero) override { CGdCommands::DoCmdSpawnHero(building, hero); }
    void DoCmdSpawnAvatar(uint32_t building) override { CGdCommands::DoCmdSpawnAvatar(building); }
    void DoCmdSetRallyPoint(uint32_t player, uint32_t building, const CMatVector2& position, uint32_t all) override {
        CGdCommands::DoCmdSetRallyPoint(player, building, position, all);
    }
    void DoCmdBuildingUpgrade(uint32_t building, uint16_t upgrade) override {
        CGdCommands::DoCmdBuildingUpgrade(building, upgrade);
    }
    void DoCmdUnitUpgrade(uint32_t building, uint32_t upgrade) override { CGdCommands::DoCmdUnitUpgrade(building, upgrade); }
    void DoCmdLootCancel(uint32_t player, uint32_t loot) override { CGdCommands::DoCmdLootCancel(player, loot); }
    void DoCmdTakeLootItem(uint32_t player, uint32_t loot, uint16_t slot, uint32_t all) override {
        CGdCommands::DoCmdLoot(player, loot, slot, all);
    }
    void DoCmdMerchantSell(uint32_t player, uint32_t merchant, uint8_t kind, uint16_t slot, uint16_t count) override {
        CGdCommands::DoCmdMerchantSell(player, merchant, kind, slot, count);
    }
    // A removed player's figures die before they are deleted.
    void RemoveFigure(CGdFigure& figure, uint32_t reason) override { CGdFigureToolBox::KillFigure(figure, reason); }
    void DoCmdWASDMove(uint32_t figure, const CMatVector2& point, float heading) override {
        CGdCommands::DoCmdWASDMove(figure, point, heading);
    }
    void DoCmdWASDMode(uint32_t figure, uint32_t on) override { CGdCommands::DoCmdWASDMode(figure, on); }
};

CJobsNull g_JobsNull;
IGdJobs* g_Jobs = &g_JobsNull;
}  // namespace

IGdJobs& IGdJobs::Get() {
    return *g_Jobs;
}

void IGdJobs::Set(IGdJobs* service) {
    g_Jobs = service ? service : &g_JobsNull;
}

bool IGdJobs::FindFreePosition(const CMatVector2& centre, float radius, uint8_t sizeClass, bool flying,
                               const CPathRect* rect, CMatVector2& out) {
    if (!CGdPathManager::HasInstance()) return false;
    const CPathSector* sector = rect ? rect->GetSector() : nullptr;
    return CGdCommands::FindFreePosition(centre, sector, CMatVector2(0.0f, radius), sizeClass, 0.0f, flying ? 1 : 0,
                                         out, true);
}

bool IGdJobs::FindFreePositionForFigure(const CGdFigure& figure, const CMatVector2& centre, float radius,
                                        CMatVector2& out) {
    if (!CGdPathManager::HasInstance()) return false;
    return CGdCommands::FindFreePositionForFigure(figure, 0.0f, centre, CMatVector2(0.0f, radius), out, true);
}

bool IGdJobs::IsCommandable(uint32_t figureId, uint32_t) {
    return CGdCommands::IsCommandable(figureId);
}
