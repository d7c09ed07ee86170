/*
 * Gives the rest of the game one way into the jobs: a call arrives at IGdJobs, and the service
 * behind it passes it on to the job manager, CGdFigureToolBox, CGdCommands or CGdControllerBase,
 * adapting arguments where the two sides differ. The service has no fields, so a result depends on
 * the arguments and on the game's own objects. Get gives this service until Set installs another.
 * The queries at the end, about places and commandable figures, are defined on IGdJobs itself and
 * go straight to CGdCommands.
 */
#include "GdJobServices.h"

#include <stdexcept>

#include "GdCommands.h"
#include "GdControllerBase.h"
#include "GdEntityRef.h"
#include "GdFigure.h"
#include "GdFigureToolBox.h"
#include "GdIdAdministration.h"
#include "GdJobChain.h"
#include "GdJobsGoto.h"
#include "GdObjectResource.h"
#include "GdPathManager.h"
#include "GeoAABox.h"
#include "MatMatrix43.h"
#include "MatVector3.h"
#include "MatVector2.h"
#include "PathRect.h"

namespace {
// The jobs' service: the figures reach the job manager, the chains, the tool box and the commands through it.
class CGdJobServices : public IGdJobs {
public:
    // The figure's set-up starts its idle chain.
    std::unique_ptr<CGdJobManager> CreateJobManager(CGdFigure& figure) override {
        // The manager comes back with an empty list, unlike one from LoadJobManager, which starts
        // the idle chain itself when the stream is not a save game.
        return std::make_unique<CGdJobManager>(&figure);
    }
    // A save game brings the saved chains (a chain or job class not built yet is an error naming it); a map
    // holds none, so the figure starts idle.
    std::unique_ptr<CGdJobManager> LoadJobManager(CGdFigure& figure, CBaseStreamInput& in, int mode,
                                                  CGdListenerLoadSaveLoad* links) override {
        auto manager = std::make_unique<CGdJobManager>(&figure);
        // A throw in here frees the new manager on the way out. Load adds chains to the list only
        // after reading all of them, so the manager's destructor then finds nothing to stop.
        manager->Load(in, mode, links);
        // Not for a save game, whose chains are already in the list: StartIdleChain would drop the
        // waiting ones and start the front again.
        if (mode != 2) manager->StartIdleChain();
        return manager;
    }
    void KillFigure(CGdFigure& figure, uint32_t flag) override { CGdFigureToolBox::KillFigure(figure, flag); }
    void MoveFiguresOutOfBox(const CGeoAABox& box, const CMatMatrix43& transform) override {
        // The box is put through the transform first, so the cells are looked up where the object
        // really stands and not around the box's own origin.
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
        // `out` stays as it was when nothing is found, so the caller must look at the result
        // before using it.
        if (!resource) return false;
        const CMatVector3& at = resource->GetWorldPosition();
        // The height is dropped: the map's two axes are world x and z, so an object at (12, 3, 40)
        // gives (12, 40).
        out = CMatVector2(at.x, at.z);
        return true;
    }
    void DoCmdIdle(uint32_t player, uint32_t figure) override { CGdCommands::DoCmdIdle(player, figure); }
    void DoCmdGotoPoint(uint32_t figure, const CMatVector2& point, int32_t walkMode, int32_t runMode, uint32_t simple,
                        const CMatVector2& range, uint32_t skipSector) override {
        CGdCommands::DoCmdGotoPoint(figure, point, walkMode, runMode, simple, range, skipSector);
    }
    void ClearJobs(CGdFigure& figure) override { CGdFigureToolBox::ClearJobs(figure); }
    void DoCmdTalk(uint32_t player, uint32_t partner) override { CGdCommands::DoCmdTalk(player, partner); }
    void DoCmdDialogEnd(uint32_t player) override { CGdCommands::DoCmdDialogEnd(player); }
    // Adds the idle chain behind the current one, although the name speaks of setting it. The
    // waiting chains are deleted and the current one is asked to end, so the figure may go on with
    // its work for a while before it idles. CGdJobManager::SetIdleChain would interrupt the
    // current chain at once and let it resume later.
    void SetIdleJobChain(CGdFigure& figure) override { figure.GetJobManager().AddIdleChain(); }
    // Only a walking chain that follows an entity has a target; one walking to points has none.
    uint32_t GetJobChainTarget(const CGdFigure& figure) override {
        // Only the chain at the front is looked at: a walk that still waits behind another chain
        // gives 0.
        const CGdJobChain* chain = figure.GetJobManager().GetCurrentJobChain();
        if (!chain || chain->GetType() != CGdJobChain::CHAIN_GOTO) return 0;
        const auto* walk = dynamic_cast<const CGdJobChainGoto*>(chain);
        return walk ? walk->GetTargetEntity() : 0;
    }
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
    // The command executors built so far.
    void DoCmdCastSpell(uint32_t caster, uint32_t spell, const CGdTarget& target, uint32_t rangeCheck) override {
        CGdCommands::DoCmdCastSpell(caster, spell, target, rangeCheck);
    }
    // Two spell types lead to a command of their own here; with another type the call does
    // nothing, and the caller gets no sign of it. A new type needs its own line.
    void DoCmdCastSpellType(uint32_t caster, uint32_t target, uint32_t spellType) override {
        if (spellType == CGdCommands::kSpellResurrect) CGdCommands::DoCmdResurrect(caster, target);
        if (spellType == CGdCommands::kSpellTeleport) CGdCommands::DoCmdTeleportToFigure(caster, target);
    }
    void DoCmdUsePortal(uint32_t player, uint32_t portal) override { CGdCommands::DoCmdUsePortal(player, portal); }
    void DoCmdTravel(uint32_t player, const std::string& mapName, const std::string& stoneName) override {
        CGdCommands::DoCmdTravel(player, mapName, stoneName);
    }
    void DoCmdDismiss(uint32_t player, uint32_t figure) override { CGdCommands::DoCmdDismiss(player, figure); }
    void DoCmdSetPlayerFlag(uint32_t player, uint32_t flag) override { CGdCommands::DoCmdSetPlayerFlag(player, flag); }
    void DoCmdGroupGoto(uint32_t /*player*/, const IdList& members, const std::vector<CMatVector2>& points,
                        uint8_t walkMode, uint32_t runMode, uint32_t simple) override {
        // The tool box works from the member list and takes no player. The run mode changes from
        // unsigned to signed on the way.
        CGdFigureToolBox::DoCmdGroupGoto(members, points, walkMode, int32_t(runMode), simple);
    }
    void DoCmdGroupAttack(const IdList& members, const CGdTarget& target, uint8_t mode) override {
        CGdFigureToolBox::DoCmdGroupAttack(members, target, mode);
    }
    void DoCmdGroupIdle(uint32_t player, const IdList& members) override {
        CGdFigureToolBox::DoCmdGroupIdle(player, members);
    }
    void DoCmdGroupHoldPosition(uint32_t player, const IdList& members) override {
        CGdFigureToolBox::DoCmdGroupHoldPosition(player, members);
    }
    void DoCmdGroupDismiss(uint32_t player, const IdList& members) override {
        CGdFigureToolBox::DoCmdGroupDismiss(player, members);
    }
    void DoCmdGroupFollow(uint32_t player, const IdList& members, uint32_t leader) override {
        CGdFigureToolBox::DoCmdGroupFollow(player, members, leader);
    }
    void DoCmdGroupCollectResource(uint32_t /*player*/, const IdList& members, uint32_t resource) override {
        CGdFigureToolBox::DoCmdGroupCollectResource(members, resource);
    }
    // The command below returns nothing, so a caller that wants to know whether the group can
    // start work asks here first.
    bool CheckCmdGroupStartWorkAtBuilding(const IdList& members, uint32_t building) override {
        return CGdFigureToolBox::CheckCmdGroupStartWorkAtBuilding(members, building);
    }
    void DoCmdGroupStartWorkAtBuilding(const IdList& members, uint32_t building) override {
        CGdFigureToolBox::DoCmdGroupStartWorkAtBuilding(members, building);
    }
    void DoCmdGroupWalkToMerchant(uint32_t /*player*/, const IdList& members, uint32_t merchant) override {
        CGdFigureToolBox::DoCmdGroupWalkToMerchant(members, merchant);
    }
    void DoCmdGroupWalkToPortal(uint32_t /*player*/, const IdList& members, uint32_t portal) override {
        CGdFigureToolBox::DoCmdGroupWalkToPortal(members, portal);
    }
    void DoCmdGroupSwitchLever(uint32_t player, const IdList& members, uint32_t lever) override {
        CGdFigureToolBox::DoCmdGroupSwitchLever(player, members, lever);
    }
    void DoCmdGroupLoot(uint32_t player, const IdList& members, uint32_t loot) override {
        CGdFigureToolBox::DoCmdGroupLoot(player, members, loot);
    }
    // The command stream has no use for the new building's reference.
    void DoCmdBuildHouse(uint32_t player, const IdList& members, const CMatVector2& position, float rotation,
                         uint16_t buildingType) override {
        // The controller writes the new building's reference into its last argument, so a local
        // one takes it and is dropped on return.
        CGdEntityRef built;
        CGdControllerBase::DoCmdBuildHouse(player, members, position, rotation, buildingType, built);
    }
    // A removed player's figures die before they are deleted.
    void RemoveFigure(CGdFigure& figure, uint32_t reason) override { CGdFigureToolBox::KillFigure(figure, reason); }
    void DoCmdWASDMove(uint32_t figure, const CMatVector2& point, float heading) override {
        CGdCommands::DoCmdWASDMove(figure, point, heading);
    }
    void DoCmdWASDMode(uint32_t figure, uint32_t on) override { CGdCommands::DoCmdWASDMode(figure, on); }
    void DoCmdSpawnUnit(const CResUnitID& unit, const CMatVector2& position, const std::string& ownerTag,
                        const std::string& teamName, uint16_t level, uint32_t count) override {
        CGdCommands::DoCmdSpawnUnits(unit, position, ownerTag, teamName, level, count);
    }
};

// Both have static storage, and the pointer starts at the default service, so Get works without
// any earlier Set.
CGdJobServices g_JobServices;
IGdJobs* g_Jobs = &g_JobServices;
}  // namespace

IGdJobs& IGdJobs::Get() {
    return *g_Jobs;
}

// The service is not owned: the one replaced is not deleted, and an installed one must outlive its
// use, or Set(nullptr) must come before it is destroyed. Null brings back the default, so the
// pointer Get dereferences is not null.
void IGdJobs::Set(IGdJobs* service) {
    g_Jobs = service ? service : &g_JobServices;
}

bool IGdJobs::FindFreePosition(const CMatVector2& centre, const CMatVector2& distance, float step, uint8_t sizeClass,
                               bool flying, const CPathRect* rect, CMatVector2& out) {
    // Without path maps there is nothing to search: the answer is false and `out` stays unchanged.
    if (!CGdPathManager::HasInstance()) return false;
    // The rect serves only to name the sector the search gets; without a rect the sector is null.
    const CPathSector* sector = rect ? rect->GetSector() : nullptr;
    return CGdCommands::FindFreePosition(centre, sector, distance, sizeClass, step, flying ? 1 : 0, out, true);
}

// The radius becomes a range that starts at zero: 5.0 is passed on as (0, 5.0). The second
// argument is 0.0 here, while CGdJobChainIdle passes the figure's cylinder radius, so the two need
// not find the same place.
bool IGdJobs::FindFreePositionForFigure(const CGdFigure& figure, const CMatVector2& centre, float radius,
                                        CMatVector2& out) {
    if (!CGdPathManager::HasInstance()) return false;
    return CGdCommands::FindFreePositionForFigure(figure, 0.0f, centre, CMatVector2(0.0f, radius), out, true);
}

// The second argument has no name and no effect: the answer rests on the figure's id alone.
bool IGdJobs::IsCommandable(uint32_t figureId, uint32_t) {
    return CGdCommands::IsCommandable(figureId);
}

// Asks straight away, without the test for path maps that the two searches above make first.
bool IGdJobs::IsSpotSafe(const CMatVector2& position, uint32_t player) {
    return CGdCommands::IsSpotSafe(position, player);
}
