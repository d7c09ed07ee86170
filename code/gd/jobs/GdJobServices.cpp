#include "GdJobServices.h"

#include <stdexcept>

#include "GdCommands.h"
#include "GdFigure.h"
#include "GdIdAdministration.h"
#include "GdJobChain.h"
#include "GdPathManager.h"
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
    void SetIdleJobChain(CGdFigure& figure) override { figure.GetJobManager().AddIdleChain(); }
    // Whatever the figure was doing ends at once; an idle chain takes over.
    void ClearJobs(CGdFigure& figure) override {
        figure.GetJobManager().AddJobChain(CGdJobChain::Create(CGdJobChain::CHAIN_IDLE, figure), 1);
    }
    void KillFigure(CGdFigure& figure, uint32_t flag) override {
        if (!figure.IsAlive()) return;
        figure.AddFlags(CGdFigure::FLAG_DEAD);
        figure.NotifyDied(flag);
    }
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
