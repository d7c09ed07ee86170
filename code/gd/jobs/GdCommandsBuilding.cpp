// The players' commands on buildings: upgrades, production, demolition, rally points, avatar and hero spawn.
#include <algorithm>
#include <array>
#include <set>

#include "GdAspect.h"
#include "GdAspectBuildingUpgrade.h"
#include "GdAspectRallyPoint.h"
#include "GdAspectUnitProductionRTS.h"
#include "GdAspectUnitUpgrade.h"
#include "GdBuilding.h"
#include "GdBuildingFootprint.h"
#include "GdCommands.h"
#include "GdEntityLookup.h"
#include "GdFigure.h"
#include "GdIdAdministration.h"
#include "GdPathManager.h"
#include "GdPlayerBase.h"
#include "GdPlayerServices.h"
#include "GdRandomGenerator.h"
#include "GdTriggerManager.h"
#include "GdWorld.h"
#include "MatMatrix43.h"
#include "MatVector2.h"
#include "MatVector3.h"
#include "ResMain.h"

namespace {
constexpr std::array<uint16_t, 6> kSpawnBuildingTypes = {122, 140, 156, 185, 196, 211};
constexpr uint32_t kSpawnGood = 5;
constexpr uint32_t kAvatarPrice = 500;
constexpr uint32_t kHeroPrice = 250;
constexpr uint32_t kAvatarRespawnSteps = 1800;
constexpr float kRallySearchRange = 10.0f;
constexpr uint8_t kRallySizeClass = 1;

template <class T>
T* AspectOf(uint32_t building, int32_t type) {
    // The cast is unchecked, so type must be the aspect id that belongs to T. A missing building
    // and a missing aspect both give null, which leaves callers a single test.
    CGdBuilding* entity = GdFindBuilding(building);
    return entity ? static_cast<T*>(entity->GetAspect(type)) : nullptr;
}

int32_t GameMode() {
    const CGdRandomGenerator* logic = CGdRandomGenerator::GetInstancePointer();
    // Without a generator instance the mode counts as 1, so the respawn limit in
    // CheckCmdSpawnAvatar applies.
    return logic ? logic->GetGameMode() : 1;
}

// The building and owner a spawn needs: built, of a spawn type, its owner a player.
CGdPlayerBase* SpawnOwner(uint32_t buildingId) {
    const CGdBuilding* building = GdFindBuilding(buildingId);
    if (!building || !building->IsBuilt()) return nullptr;
    if (std::find(kSpawnBuildingTypes.begin(), kSpawnBuildingTypes.end(), building->GetType()) ==
        kSpawnBuildingTypes.end())
        return nullptr;
    return CGdPlayerBase::FindPlayer(building->GetOwnerID());
}

// The building's unit exit in the world.
CMatVector2 SpawnPoint(const CGdBuilding& building) {
    CMatMatrix43 transform;
    building.GetTransform(transform);
    // The record holds the exit relative to the building; the building's transform carries it into
    // the world. The ground point then takes x and z and drops y.
    const CMatVector3 exit = building.GetRecordRTS().GetUnitExitTransform().t;
    const CMatVector3 point = transform.TransformPoint(exit);
    return CMatVector2(point.x, point.z);
}

std::set<uint32_t> RallySet(uint32_t player, uint32_t building, uint32_t all) {
    // Being a set, it handles a building once and in ascending id order. With `all` and an unknown
    // player it stays empty, so the check answers false and the executor does nothing.
    std::set<uint32_t> set;
    if (all == 0) {
        set.insert(building);
    } else if (const CGdPlayerBase* owner = CGdPlayerBase::FindPlayer(player)) {
        owner->GetAllBuildings(set);
    }
    return set;
}

bool RallyPointFits(uint32_t buildingId, const CMatVector2& point) {
    const CGdBuilding* building = GdFindBuilding(buildingId);
    const CGdWorld* world = CGdIdAdministration::GetInstance().GetWorld();
    // FindFreePosition below needs a created path manager, so its absence has to be caught here.
    if (!building || !world || !CGdPathManager::HasInstance()) return false;
    const CGdPathManager& paths = CGdPathManager::GetInstance();
    if (!world->IsInsideWorld(point) || !building->GetAspect(CGdAspect::TYPE_UNIT_PRODUCTION_RTS)) return false;
    // The exit offset is not turned with the building here.
    const CMatVector3 exit = building->GetRecordRTS().GetUnitExitTransform().t;
    const CMatVector3& at = building->GetWorldPosition();
    CMatVector2 free;
    // Looks up to 10 from the exit, trying the exit itself first because the minimum is 0. The
    // step of 0 falls back to the radius of the size class. Figures are left out, so units
    // crowding the exit do not refuse a rally point.
    if (!CGdCommands::FindFreePosition(CMatVector2(at.x + exit.x, at.z + exit.z), nullptr,
                                       CMatVector2(0.0f, kRallySearchRange), kRallySizeClass, 0.0f, 0, free, false))
        return false;
    // The sector is compared from the free point found, not from the raw exit, which need not be
    // free ground.
    return paths.IsSameSector(free, point);
}
}  // namespace

bool CGdCommands::CheckCmdBuildingUpgrade(uint32_t building, uint32_t upgrade) {
    auto* aspect = AspectOf<CGdAspectBuildingUpgrade>(building, CGdAspect::TYPE_BUILDING_UPGRADE);
    return aspect && aspect->CanUpgrade(upgrade);
}

void CGdCommands::DoCmdBuildingUpgrade(uint32_t building, uint32_t upgrade) {
    if (!CheckCmdBuildingUpgrade(building, upgrade)) return;
    // The check has just found this same aspect, so the second lookup needs no null test.
    AspectOf<CGdAspectBuildingUpgrade>(building, CGdAspect::TYPE_BUILDING_UPGRADE)->DoCmdBuildingUpgrade(upgrade);
}

void CGdCommands::DoCmdBuildingUpgradeCancel(uint32_t building) {
    auto* aspect = AspectOf<CGdAspectBuildingUpgrade>(building, CGdAspect::TYPE_BUILDING_UPGRADE);
    // An upgrader id of 0 means nothing is running, and then there is nothing to cancel.
    if (aspect && aspect->GetRunningUpgrader() != 0) aspect->CancelRunningUpgrade();
}

bool CGdCommands::CheckCmdUnitUpgrade(uint32_t building, uint32_t upgrade) {
    auto* aspect = AspectOf<CGdAspectUnitUpgrade>(building, CGdAspect::TYPE_UNIT_UPGRADE);
    if (!aspect || aspect->GetRunningUpgrader() != 0) return false;
    // The aspect was found through this building, so the building exists and can be read without a
    // test.
    const CGdPlayerBase* owner = CGdPlayerBase::FindPlayer(GdFindBuilding(building)->GetOwnerID());
    const CResMain& db = CResMain::GetInstance();
    // Refuses an upgrade the owner already has. UnitUpgradeExists has to pass before
    // UnitUpgradeGet is called below.
    if (!owner || owner->GetUnitUpgradeDone(upgrade) != 0 || !db.UnitUpgradeExists(upgrade)) return false;
    const CResUnitUpgrade& record = db.UnitUpgradeGet(upgrade);
    // Once the owner has the partner upgrade, the second price list replaces the first; the two
    // are not added.
    const CResCostList& costs =
        owner->GetUnitUpgradeDone(record.GetPartner()) != 0 ? record.GetCostsWithPartner() : record.GetCosts();
    for (const SResCost& cost : costs.GetEntries()) {
        // Holding exactly the price is enough: with 300 in stock and a cost of 300, 300 < 300 is
        // false and the loop goes on. One good that falls short refuses the upgrade.
        if (owner->GetGoodAmount(cost.kind) < cost.amount) return false;
    }
    if (!owner->HasRequiredBuildings(record.GetRequirements())) return false;
    auto* buildingUpgrade = AspectOf<CGdAspectBuildingUpgrade>(building, CGdAspect::TYPE_BUILDING_UPGRADE);
    // A building without the building upgrade aspect cannot be busy with one, so it passes.
    return !buildingUpgrade || buildingUpgrade->GetRunningUpgrader() == 0;
}

void CGdCommands::DoCmdUnitUpgrade(uint32_t building, uint32_t upgrade) {
    if (!CheckCmdUnitUpgrade(building, upgrade)) return;
    // On this aspect the method named DoCmdBuildingUpgrade is the one that takes the unit upgrade.
    AspectOf<CGdAspectUnitUpgrade>(building, CGdAspect::TYPE_UNIT_UPGRADE)->DoCmdBuildingUpgrade(upgrade);
}

void CGdCommands::DoCmdUnitUpgradeCancel(uint32_t building) {
    auto* aspect = AspectOf<CGdAspectUnitUpgrade>(building, CGdAspect::TYPE_UNIT_UPGRADE);
    if (aspect && aspect->GetRunningUpgrader() != 0) aspect->CancelUpgrade();
}

void CGdCommands::DoCmdUnitProductionCancel(uint32_t, uint32_t building, uint8_t index) {
    auto* production = AspectOf<CGdAspectUnitProductionRTS>(building, CGdAspect::TYPE_UNIT_PRODUCTION_RTS);
    if (production) production->CancelQueueEntry(index);
}

void CGdCommands::DoCmdBuildingDemolish(uint32_t buildingId) {
    CGdBuilding* building = GdFindBuilding(buildingId);
    // A missing or dead building is left alone; DestroyBuilding is entered for a living one only.
    if (building && building->IsAlive()) CGdBuildingFootprint::DestroyBuilding(*building, false);
}

bool CGdCommands::CheckCmdSetRallyPoint(uint32_t player, uint32_t building, const CMatVector2& point, uint32_t all) {
    for (uint32_t id : RallySet(player, building, all)) {
        // One fitting building is enough, so the walk stops at the first.
        if (RallyPointFits(id, point)) return true;
    }
    return false;
}

void CGdCommands::DoCmdSetRallyPoint(uint32_t player, uint32_t building, const CMatVector2& point, uint32_t all) {
    for (uint32_t id : RallySet(player, building, all)) {
        // Tested again for each building, because with `all` the check passes as soon as one fits.
        // Those that do not fit keep their old rally point.
        if (!RallyPointFits(id, point)) continue;
        if (auto* rally = AspectOf<CGdAspectRallyPoint>(id, CGdAspect::TYPE_RALLY_POINT)) rally->SetPosition(point.x, point.y);
    }
}

bool CGdCommands::CheckCmdSpawnAvatar(uint32_t building) {
    const CGdPlayerBase* owner = SpawnOwner(building);
    if (!owner || owner->GetAvatar().Figure != 0) return false;
    const uint32_t deathStep = owner->GetAvatar().DeathStep;
    // A DeathStep of 0 means no death is recorded. Dead at step 1000, the avatar may return in any
    // mode up to step 2800, as 1800 > 1800 is false; from 2801 on the mode decides.
    if (deathStep != 0 && GdCurrentStep() - deathStep > kAvatarRespawnSteps) {
        const int32_t mode = GameMode();
        if (mode != 2 && mode != 3) return false;
    }
    return owner->GetGoodAmount(kSpawnGood) >= kAvatarPrice;
}

void CGdCommands::DoCmdSpawnAvatar(uint32_t building) {
    if (!CheckCmdSpawnAvatar(building)) return;
    CGdPlayerBase* owner = SpawnOwner(building);
    const CGdFigure* avatar = owner->SpawnAvatar(SpawnPoint(*GdFindBuilding(building)), 0, 1);
    // Payment follows the spawn, so a spawn that returns null costs nothing. The new figure's id
    // goes along with the payment.
    if (avatar) owner->TakeGood(kSpawnGood, kAvatarPrice, 0, avatar->GetID());
}

bool CGdCommands::CheckCmdSpawnHero(uint32_t building, uint16_t hero) {
    const CGdPlayerBase* owner = SpawnOwner(building);
    const IGdRPGData* rpg = owner ? owner->GetRPGData() : nullptr;
    // rpg is null when there is no owner too, so this first test also guards the reads of owner
    // behind it.
    if (!rpg || rpg->GetHeroUnit(hero) == 0 || owner->GetHeroFigure(hero) != 0) return false;
    return owner->GetGoodAmount(kSpawnGood) >= kHeroPrice;
}

void CGdCommands::DoCmdSpawnHero(uint32_t building, uint16_t hero) {
    if (!CheckCmdSpawnHero(building, hero)) return;
    CGdPlayerBase* owner = SpawnOwner(building);
    const CGdFigure* figure = owner->SpawnHero(SpawnPoint(*GdFindBuilding(building)), hero, 0, 1);
    // As with the avatar, the price is taken only once the figure exists.
    if (figure) owner->TakeGood(kSpawnGood, kHeroPrice, 0, figure->GetID());
}
