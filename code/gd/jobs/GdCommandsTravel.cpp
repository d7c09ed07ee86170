// The avatar's journeys: by travel stone and through portals, to another map or to a point of this one.

#include <memory>
#include <string>

#include "BaseStringConversion.h"
#include "GdAspect.h"
#include "GdAspectPortal.h"
#include "GdCommands.h"
#include "GdEntityLookup.h"
#include "GdFigure.h"
#include "GdFigureToolBox.h"
#include "GdIdAdministration.h"
#include "GdJobChainIdle.h"
#include "GdJobManager.h"
#include "GdObject.h"
#include "GdPathManager.h"
#include "GdPlayerBase.h"
#include "GdPlayerBaseListener.h"
#include "GdPlayerServices.h"
#include "GdPortalPoint.h"
#include "GdRandomGenerator.h"
#include "GdWorld.h"

namespace {
// Outer limit of the search in FindArrival, shared by travel stones and portal points; the inner
// limit there is 0, so the target point itself may be taken.
constexpr float kArrivalRadius = 10.0f;

// The game-logic switch that lets players travel to other maps; on while no game logic exists.
bool IsPlatformTravelOn() {
    const CGdRandomGenerator* logic = CGdRandomGenerator::GetInstancePointer();
    return !logic || logic->GetPlatformTravelEnabled() != 0;
}

// Gives an empty name while the administration or the world is missing. A caller that compares it
// with a real map name then takes the way to another map.
std::string CurrentMap() {
    const CGdIdAdministration* administration = CGdIdAdministration::GetInstancePointer();
    const CGdWorld* world = administration ? administration->GetWorld() : nullptr;
    return world ? world->GetMapFile() : std::string();
}

void ClearPartyFollow(CGdPlayerBase& player) {
    if (IGdRPGData* rpg = player.GetRPGData()) rpg->SetPartyFollow(0);
}

// With the switch off the request is dropped without a word to the caller. DoCmdTravel has tested
// the switch already through its check; for a portal this is the only test.
void RequestMapChange(CGdPlayerBase& player, const std::string& map, const std::string& entry) {
    if (IsPlatformTravelOn()) player.RequestMapChange(map, entry);
}

// A free place for the avatar within 10 of `at`; false when there is none.
bool FindArrival(const CGdFigure& avatar, const CMatVector2& at, CMatVector2& out) {
    if (!CGdPathManager::HasInstance()) return false;
    // The masked bit itself goes in as the layer, so the value is either 0 or
    // FLAG_SECOND_HEIGHT_FIELD, not 0 or 1.
    const uint32_t layer = avatar.GetFigureFlags() & CGdFigure::FLAG_SECOND_HEIGHT_FIELD;
    return CGdCommands::FindFreePosition(at, nullptr, CMatVector2(0.0f, kArrivalRadius), avatar.GetRadiusType(), 0.0f,
                                         layer, out, true);
}

// Sets the avatar down on the terrain at `at` and tells whoever follows the player's moves.
void PlaceAvatar(CGdPlayerBase& player, CGdFigure& avatar, const CMatVector2& at) {
    // `at` is a ground position: its y is the world's z. Without a world the height falls back to
    // 0.
    const CGdWorld* world = CGdIdAdministration::GetInstance().GetWorld();
    const float height = world ? world->GetHeight(at.x, at.y) : 0.0f;
    avatar.SetPosition(CMatVector3(at.x, height, at.y));
    CGdPlayerBase* moved = &player;
    CGdEntity* figure = &avatar;
    // The new position is set before this call, so listeners, and the follower handling further
    // down, already find the avatar at its destination.
    player.GetPlayerBaseListeners().Notify(
        [&](CGdPlayerBaseListener& listener) { listener.OnFigureTeleported(moved, figure); });
    CGdIdAdministration::GetInstance().NotifyPlayerTravel(&player);
    CGdFigureToolBox::StopFollowersOutOfReach(avatar);
    CGdFigureToolBox::EndPetSpells(avatar);
}
}  // namespace

// Map names are compared in upper case, so "Town" and "TOWN" count as the same map. The switch
// matters just for another map; a journey within the current one passes with it off.
bool CGdCommands::CheckCmdTravel(uint32_t playerId, const std::string& mapName) {
    if (ToUpper(CurrentMap()) != ToUpper(mapName) && !IsPlatformTravelOn()) return false;
    const CGdPlayerBase* player = GdFindPlayer(playerId);
    const CGdFigure* avatar = player ? GdFindAvatar(*player) : nullptr;
    if (!avatar || !avatar->IsAlive()) return false;
    const CMatVector3& at = avatar->GetWorldPosition();
    // The spot tested is where the avatar stands now, not the place it wants to reach.
    return IsSpotSafe(CMatVector2(at.x, at.z), avatar->GetOwnerID());
}

void CGdCommands::DoCmdTravel(uint32_t playerId, const std::string& mapName, const std::string& stoneName) {
    if (!CheckCmdTravel(playerId, mapName)) return;
    // The check has found this player, so the pointer can be dereferenced untested.
    CGdPlayerBase& player = *GdFindPlayer(playerId);
    ClearPartyFollow(player);
    CGdFigure* avatar = GdFindAvatar(player);
    if (!avatar) return;
    // On another map the stone can't be looked up here; its name travels along as the entry point
    // of the map change.
    if (ToUpper(CurrentMap()) != ToUpper(mapName)) {
        RequestMapChange(player, mapName, stoneName);
        return;
    }
    const CGdObject* stone = CGdObject::FindTravelStoneByMap(stoneName);
    if (!stone) return;
    const CMatVector3& at = stone->GetWorldPosition();
    CMatVector2 free;
    // The search comes before the stop, so when no free place is found the avatar keeps its
    // current jobs.
    if (!FindArrival(*avatar, CMatVector2(at.x, at.z), free)) return;
    CGdFigureToolBox::StopFigure(*avatar, 1);
    avatar->GetJobManager().AddJobChain(std::make_unique<CGdJobChainIdle>(*avatar), 0);
    PlaceAvatar(player, *avatar, free);
}

void CGdCommands::DoCmdUsePortal(uint32_t playerId, uint32_t portalId) {
    CGdPlayerBase* player = GdFindPlayer(playerId);
    if (!player) return;
    ClearPartyFollow(*player);
    CGdFigure* avatar = GdFindAvatar(*player);
    CGdEntity* portal = GdFindEntity(portalId);
    if (!avatar || !portal || portal->GetCategory() != CGdEntity::CATEGORY_OBJECT) return;
    const auto* aspect = static_cast<const CGdAspectPortal*>(portal->GetAspect(CGdAspect::TYPE_PORTAL));
    if (!aspect || !aspect->IsEnabled()) return;
    // A target map decides the case: if one is set, the target point is the entry name there,
    // otherwise it names a portal point of this map.
    if (!aspect->GetTargetMap().empty()) {
        RequestMapChange(*player, aspect->GetTargetMap(), aspect->GetTargetPoint());
        return;
    }
    const CGdPortalPoint* point = CGdPortalPoint::FindByName(aspect->GetTargetPoint());
    if (!point) return;
    const CMatVector3& at = point->GetWorldPosition();
    CMatVector2 free;
    if (FindArrival(*avatar, CMatVector2(at.x, at.z), free)) PlaceAvatar(*player, *avatar, free);
}
