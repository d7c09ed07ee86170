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
// Until the idle chain exists a new figure runs none: nothing to save, feed or dump. A save game of such a
// figure cannot be written, as its block would be missing.
class CJobManagerNull : public CGdJobManager {
public:
    CJobManagerNull() : CGdJobManager(nullptr) {}
    bool GetCurrentJob(SCurrentJob&) const override { return false; }
    void StartIdleChain() override {}
    bool CanReplaceCurrentChain() const override { return false; }
    void SetCriticalHitChain() override {}
    void AddDieChain() override {}
    void AddIdleChain() override {}
    bool IsCurrentJobMovable() const override { return true; }
    void Save(CBaseStreamOutput&, int, CGdListenerLoadSaveSave*) const override {
        throw std::runtime_error("CGdJobManager::Save: savegame: job chains cannot be written by this build\n");
    }
    void Crc(CBaseStreamOutput&) const override {}
    void DebugDump(CBaseStreamTextOutput&) const override {}
};

class CJobsNull : public IGdJobs {
public:
    std::unique_ptr<CGdJobManager> CreateJobManager(CGdFigure&) override {
        return std::make_unique<CJobManagerNull>();
    }
    // The saved chains are read as they are; a chain or job class not built yet is an error naming it.
    std::unique_ptr<CGdJobManager> LoadJobManager(CGdFigure& figure, CBaseStreamInput& in, int mode,
                                                  CGdListenerLoadSaveLoad* links) override {
        auto manager = std::make_unique<CGdJobManager>(&figure);
        manager->Load(in, mode, links);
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
    void ClearJobs(CGdFigure& figure) override { CGdFigureToolBox::ClearJobs(figure); }
    void SetIdleJobChain(CGdFigure& figure) override { figure.GetJobManager().AddIdleChain(); }
    // A removed player's figures die before they are deleted.
    void RemoveFigure(CGdFigure& figure, uint32_t reason) override { CGdFigureToolBox::KillFigure(figure, reason); }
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
    CGdIdAdministration* administration = CGdIdAdministration::GetInstancePointer();
    CGdEntity* entity = administration ? administration->GetEntity(figureId) : nullptr;
    return entity && entity->GetCategory() == CGdEntity::CATEGORY_FIGURE && entity->IsAlive();
}
