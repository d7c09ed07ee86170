/*
 * Chooses the spot an attacking group walks to: near one figure or thing, a player's holdings,
 * intruders, or enemy presence anywhere on the map. Each search first clears the found mark and
 * takes a position only once a candidate passes its tests, so one that ends early leaves nothing
 * found. Ground groups need a free place or a building's locator, while groups of flyers can take
 * a target's own ground point. The two map-wide searches score influence grid cells by their
 * distance from the clan's home, and may change blackboard flags when they come up empty.
 */
#include <algorithm>
#include <iterator>
#include <map>
#include <set>

#include "AiActivityAttack.h"
#include "AiBlackboard.h"
#include "AiClan.h"
#include "AiInfluenceMapGrid.h"
#include "AiInfluenceMapResource.h"
#include "AiInfluenceMapStrategic.h"
#include "AiRaceTables.h"
#include "BaseChecksum32.h"
#include "BaseStream.h"
#include "BaseStreamTextOutput.h"
#include "GdBuilding.h"
#include "GdEntityArea.h"
#include "GdEntityIterator.h"
#include "GdEntityPositionList.h"
#include "GdEntityQuery.h"
#include "GdFigure.h"
#include "GdIdAdministration.h"
#include "GdPlayerBase.h"
#include "GdPlayerServices.h"
#include "GdRandomGenerator.h"

namespace {
constexpr float kAttackUnitRange = 5.0f;

const IAiActivityGroup* SearchGroup(const CGdEntityRef& group) {
    return CAiActivity::FindGroup(group);
}

// A group that can't be found counts as not flying, so the searches go on with the rules for
// ground groups.
bool SearchFlyingOnly(const CGdEntityRef& group) {
    const IAiActivityGroup* found = SearchGroup(group);
    return found && found->IsOnlyFlying();
}

CMatVector2 SearchCellCentre(const CAiInfluenceMapGrid& grid, uint32_t x, uint32_t z) {
    CMatVector2 world;
    // Half a cell is added to reach the middle: cell (3, 7) is converted as (3.5, 7.5).
    grid.CellToWorld(float(x) + 0.5f, float(z) + 0.5f, world.x, world.y);
    return world;
}

// A figure or building with an owner stands within the radius.
bool SearchHasOwnedEntity(const CMatVector2& centre, float radius) {
    // The query takes one bit per category, so a single pass covers both figures and buildings.
    const uint64_t owned =
        (uint64_t(1) << CGdEntity::CATEGORY_FIGURE) | (uint64_t(1) << CGdEntity::CATEGORY_BUILDING);
    CGdEntityQuery query(centre, radius, owned);
    while (const CGdEntityPositioned* entity = query.Next()) {
        if (entity->GetOwnerID() != 0) return true;
    }
    return false;
}

// Clears the blackboard flag when it is set.
void SearchClearFlag(CAiBlackboard& blackboard, int32_t flag) {
    if (blackboard.TestFlag(flag) != 0) blackboard.SetFlag(flag, 0);
}
}  // namespace

// --- one entity ---

CAiActivityAttackTarget::CAiActivityAttackTarget(const CGdEntityRef& clan, const CGdEntityRef& enemy,
                                                 uint32_t goHome, int32_t kind)
    : CAiActivityAttackBase(clan, enemy, goHome) {
    // The base constructor isn't given a kind, so the kind is set here once the base part exists.
    SetType(kind);
}

CAiActivityAttackTarget::CAiActivityAttackTarget(CBaseStreamInput& in) : CAiActivityAttackBase(in) {
    // The byte must be read even though its value isn't used, or whatever follows in the stream
    // would be read one byte too early.
    uint8_t version = 0;
    in >> version;
}

void CAiActivityAttackTarget::Save(CBaseStreamOutput& out) const {
    // The base record has to come first, because the loading constructor reads it before the
    // version byte.
    CAiActivityAttackBase::Save(out);
    out << kOwnVersion;
}

// --- one enemy figure ---

void CAiActivityAttackUnit::FindAttackPosition(CPathRect* area, const CGdEntityRef& group) {
    // Cleared before the look-up, so an enemy that has died or vanished leaves the search without
    // a position instead of keeping the old one.
    SetFound(0);
    const CGdFigure* enemy = FindLiveFigure(GetEnemy().ID);
    if (!enemy) return;
    const CMatVector2 at = GroundOf(*enemy);
    // Flyers, and a group without an area, aim at the enemy's exact ground point; if that isn't
    // usable nothing else is tried.
    if (!area || SearchFlyingOnly(group)) {
        if (IsUsableForGroup(at)) UsePosition(at);
        return;
    }
    CMatVector2 free;
    // No area is passed, so the free place isn't tied to the group's own sector; it only has to be
    // within range and usable for the group.
    if (FreePlace(at, kAttackUnitRange, nullptr, free) && IsUsableForGroup(free)) UsePosition(free);
}

// --- a figure, building, object or defense area ---

void CAiActivityAttackThing::FindAttackPosition(CPathRect* area, const CGdEntityRef& group) {
    SetFound(0);
    // The cast also drops entities that have no position, so target is null both for a missing
    // entity and for one that can't be walked to.
    const auto* target = dynamic_cast<const CGdEntityPositioned*>(
        CGdIdAdministration::HasInstance() ? CGdIdAdministration::GetInstance().GetEntityByRef(GetEnemy())
                                           : nullptr);
    if (!target) return;
    // Flyers take the point as it is, whatever the target's category, so the cases below concern
    // ground groups only.
    if (SearchFlyingOnly(group)) {
        UsePosition(GroundOf(*target));
        return;
    }
    if (!area) return;
    CMatVector2 found;
    switch (target->GetCategory()) {
        case CGdEntity::CATEGORY_FIGURE:
        case CGdEntity::CATEGORY_OBJECT:
            // The free place is tested a second time with IsGoodPlace, which adds the checks for
            // usability, world bounds and area.
            if (FreePlace(GroundOf(*target), kNearRange, area, found) && IsGoodPlace(found, area))
                UsePosition(found);
            break;
        case CGdEntity::CATEGORY_BUILDING:
            if (const auto* building = dynamic_cast<const CGdBuilding*>(target)) {
                // A building is approached at its locator for the group's radius type; without a
                // suitable one the search ends with nothing found.
                if (BuildingLocator(*building, area, found)) UsePosition(found);
            }
            break;
        case CGdEntity::CATEGORY_DEFENSE_AREA:
            if (const auto* defense = dynamic_cast<const CGdEntityArea*>(target)) {
                // The area's own radius limits the search here, not kNearRange, and the place may
                // lie in another sector because no area is passed.
                if (FreePlace(GroundOf(*defense), defense->GetRadius(), nullptr, found)) UsePosition(found);
            }
            break;
        default:
            break;
    }
}

// --- a player ---

void CAiActivityAttackPlayer::FindAttackPosition(CPathRect* area, const CGdEntityRef& groupRef) {
    // The stages below run in order of preference, and each later one is skipped as soon as a
    // position has been found. A group of flyers has only the avatar stage, since the other four
    // need building locators or an area.
    SetFound(0);
    if (!CGdIdAdministration::HasInstance()) return;
    const CGdIdAdministration& admin = CGdIdAdministration::GetInstance();
    const auto* player = dynamic_cast<const CGdPlayerBase*>(admin.GetEntity(GetEnemy().ID));
    if (!player) return;
    const CAiClan* clan = GetClan();
    const CAiInfluenceMapStrategic* hostile = clan ? clan->GetHostileMap() : nullptr;
    // Without a hostile map every spot reads 0, so the stages still run but can't tell a defended
    // place from an empty one.
    const auto hostileAt = [hostile](const CMatVector2& at, uint32_t layer) -> uint32_t {
        return hostile ? hostile->GetValueAtWorld(at.x, at.y, layer) : 0u;
    };
    const bool flyingOnly = SearchFlyingOnly(groupRef);
    const bool ground = area && !flyingOnly;
    std::set<uint32_t> all;
    player->GetAllBuildings(all);
    const auto buildingOf = [&admin](uint32_t id) {
        return dynamic_cast<const CGdBuilding*>(admin.GetEntity(id));
    };
    // Takes the first building of the type, in ascending id order, whose locator can be used. It
    // marks the position found itself, so callers see the result through GetAttackPositionFound.
    const auto firstLocatorOfType = [&](uint16_t type) {
        std::set<uint32_t> ofType;
        player->GetBuildingsOfType(ofType, type);
        CMatVector2 locator;
        for (uint32_t id : ofType) {
            const CGdBuilding* building = buildingOf(id);
            if (building && BuildingLocator(*building, area, locator) && IsUsableForGroup(locator)) {
                UsePosition(locator);
                return;
            }
        }
    };

    // 1: the resource building with the fewest enemy warriors about.
    if (ground) {
        double best = 0.0;
        bool any = false;
        CMatVector2 winner;
        for (uint32_t id : all) {
            const CGdBuilding* building = buildingOf(id);
            CMatVector2 locator;
            if (!building || building->GetResourceKind() == 0) continue;
            if (!BuildingLocator(*building, area, locator) || !IsUsableForGroup(locator)) continue;
            const uint32_t v = hostileAt(locator, CAiInfluenceMapStrategicHostile::LAYER_WARRIORS);
            // Fewer warriors score higher: 4 give 0.25 and 2 give 0.5. Zero is handled apart to
            // avoid the division and scores 1.0, the same as one warrior.
            const double score = v == 0 ? 1.0 : 1.0 / double(v);
            // Only a strictly better score replaces the winner, so on a tie the building with the
            // lowest id stays, as the set is walked in ascending order.
            if (!any || score > best) {
                best = score;
                winner = locator;
                any = true;
            }
        }
        if (any) UsePosition(winner);
    }
    // 2: the main building.
    if (!GetAttackPositionFound() && ground)
        firstLocatorOfType(IGdAiRules::Get().AiRaceMainBuildingType(player->GetFraction()));
    // 3: the avatar.
    if (!GetAttackPositionFound()) {
        // A player without a living avatar figure gives a null cast here, and the search moves on
        // to the next stage.
        if (const auto* avatar =
                dynamic_cast<const CGdFigure*>(admin.GetEntity(player->GetAvatar().Figure))) {
            const CMatVector2 at = GroundOf(*avatar);
            CMatVector2 free;
            if (flyingOnly) {
                if (IsUsableForGroup(at) && IsInsideWorld(at)) UsePosition(at);
            } else if (FreePlace(at, kAttackUnitRange, area, free) && IsGoodPlace(free, area)) {
                UsePosition(free);
            }
        }
    }
    // 4: the special building.
    if (!GetAttackPositionFound() && ground)
        firstLocatorOfType(AiRaceSpecialBuildingType(player->GetFraction()));
    // 5: where its buildings and workers weigh most.
    if (!GetAttackPositionFound() && ground) {
        uint32_t best = 0;
        CMatVector2 candidate;
        for (uint32_t id : all) {
            const CGdBuilding* building = buildingOf(id);
            if (!building) continue;
            // Buildings count four times as much as figures: an influence of 10 at a building
            // weighs 40, so a figure must stand where the value is above 40 to replace it.
            const uint32_t w =
                4 * hostileAt(GroundOf(*building), CAiInfluenceMapStrategicHostile::LAYER_WORKER_INFLUENCE);
            CMatVector2 locator;
            // The weight is compared first, so the locator is only looked up for a building that
            // could win.
            if (w > best && BuildingLocator(*building, area, locator) && IsUsableForGroup(locator)) {
                best = w;
                candidate = locator;
            }
        }
        CGdEntityIterator figures(CGdEntity::CATEGORY_FIGURE);
        while (const CGdEntity* entity = figures.Next()) {
            if (const auto* figure = dynamic_cast<const CGdFigure*>(entity)) {
                const CMatVector2 at = GroundOf(*figure);
                const uint32_t v = hostileAt(at, CAiInfluenceMapStrategicHostile::LAYER_WORKER_INFLUENCE);
                CMatVector2 free;
                // best carries over from the buildings, so figures compete with them on one scale;
                // the costlier search for a free place runs only for a higher value.
                if (v > best && FreePlace(at, kAttackUnitRange, area, free) && IsGoodPlace(free, area)) {
                    best = v;
                    candidate = free;
                }
            }
            if (!IsZeroPosition(candidate)) UsePosition(candidate);
        }
    }
}

// --- intruders ---

CAiActivityAttackAllIntruder::CAiActivityAttackAllIntruder(const CGdEntityRef& clan, uint32_t goHome,
                                                           uint32_t type)
    : CAiActivityAttackBase(clan, CGdEntityRef(), goHome), m_IntruderType(type) {
    SetType(KIND_ATTACK_ALL_INTRUDER);
}

CAiActivityAttackAllIntruder::CAiActivityAttackAllIntruder(CBaseStreamInput& in) : CAiActivityAttackBase(in) {
    uint8_t version = 0;
    in >> version;
    // With another version byte m_IntruderType keeps its member default of 1, which limits the
    // search to the surroundings of home.
    if (version == kOwnVersion) in >> m_IntruderType;
}

void CAiActivityAttackAllIntruder::Save(CBaseStreamOutput& out) const {
    CAiActivityAttackBase::Save(out);
    out << kOwnVersion << m_IntruderType;
}

void CAiActivityAttackAllIntruder::Crc(CBaseStreamOutput& checksum) const {
    CAiActivityAttackBase::Crc(checksum);
    // The type decides which cells are looked at, so it belongs in the checksum next to the base
    // state.
    checksum << m_IntruderType;
}

void CAiActivityAttackAllIntruder::DebugDump(CBaseStreamTextOutput& out) const {
    BeginAttackDump(out, "CAiActivityAttackAllIntruder");
    out << "Type: " << unsigned(m_IntruderType) << "\n";
    EndDump(out, "CAiActivityAttackAllIntruder");
}

void CAiActivityAttackAllIntruder::FindAttackPosition(CPathRect* area, const CGdEntityRef& groupRef) {
    SetFound(0);
    CAiClan* clan = GetClan();
    CAiBlackboard* blackboard = clan ? clan->GetBlackboard() : nullptr;
    const CAiInfluenceMapStrategic* hostile = clan ? clan->GetHostileMap() : nullptr;
    const CAiInfluenceMapStrategic* friendly = clan ? clan->GetFriendlyMap() : nullptr;
    // Leaving here keeps the alarm flags as they are: without the maps nothing shows that the
    // intruders are gone.
    if (!blackboard || !hostile || !friendly) return;
    const CAiInfluenceMapGrid& grid = CAiInfluenceMapGrid::Instance();
    // Flag 1 or 2 limits the scan to cells of the clan's territory. Flag 6 counts only when both
    // are down, and then asks for a kept cell with hostile warriors in it. With none of the three
    // set, no cell is ruled out by these layers.
    const bool territory = blackboard->TestFlag(1) != 0 || blackboard->TestFlag(2) != 0;
    const bool workers = !territory && blackboard->TestFlag(6) != 0;
    const bool flyingOnly = SearchFlyingOnly(groupRef);
    const CMatVector2 home = ClanHome(*clan);
    double best = 0.0;
    CMatVector2 candidate;
    for (uint32_t x = 0; x < grid.GetCountX(); ++x) {
        for (uint32_t z = 0; z < grid.GetCountZ(); ++z) {
            if (territory && friendly->GetValue(x, z, CAiInfluenceMapStrategicFriendly::LAYER_TERRITORY) == 0)
                continue;
            if (workers && (friendly->GetValue(x, z, CAiInfluenceMapStrategicFriendly::LAYER_KEPT) == 0 ||
                            hostile->GetValue(x, z, CAiInfluenceMapStrategicHostile::LAYER_WARRIORS) == 0))
                continue;
            const CMatVector2 centre = SearchCellCentre(grid, x, z);
            double d2 = SquaredDistance(home, centre);
            if (m_IntruderType != 0 && d2 > kNearHomeSquared) continue;
            // Keeps the division below from blowing up when a cell's centre lies at home: a
            // distance of 0.25 is treated as 1, so a presence of 2 scores 2 and not 8.
            if (d2 < 1.0) d2 = 1.0;
            // Presence over squared distance: 8 enemies at a squared distance of 100 score 0.08
            // and beat 20 enemies at 400, which score 0.05.
            const double score =
                (double(hostile->GetValue(x, z, CAiInfluenceMapStrategicHostile::LAYER_WORKERS)) +
                 double(hostile->GetValue(x, z, CAiInfluenceMapStrategicHostile::LAYER_WARRIORS))) /
                d2;
            // best starts at 0, so cells without any presence fall out here, and the search for a
            // place runs only where the score could win.
            if (!(score > best)) continue;
            CMatVector2 place;
            if (flyingOnly) {
                if (!IsUsableForGroup(centre) || !IsInsideWorld(centre)) continue;
                place = centre;
            } else if (!FreePlace(centre, 5.0f, area, place) || !IsGoodPlace(place, area)) {
                continue;
            }
            // The score is raised only after a place was found, so an unreachable cell can't shut
            // out weaker ones that can be reached.
            best = score;
            candidate = place;
        }
    }
    // The zero position means that no cell qualified.
    if (!IsZeroPosition(candidate)) {
        UsePosition(candidate);
        return;
    }
    SetAttackPosition(CMatVector2());
    SearchClearFlag(*blackboard, 1);
    SearchClearFlag(*blackboard, 2);
    SearchClearFlag(*blackboard, 6);
}

// --- any enemy presence ---

CAiActivityAttackAll::CAiActivityAttackAll(const CGdEntityRef& clan, uint32_t goHome)
    : CAiActivityAttackBase(clan, CGdEntityRef(), goHome) {
    SetType(KIND_ATTACK_ALL);
}

CAiActivityAttackAll::CAiActivityAttackAll(CBaseStreamInput& in) : CAiActivityAttackBase(in) {
    uint8_t version = 0;
    in >> version;
    // Another version leaves m_bCreepsToo at 0, so the search starts with owned enemies only.
    if (version == kOwnVersion) in >> m_bCreepsToo;
}

void CAiActivityAttackAll::Save(CBaseStreamOutput& out) const {
    CAiActivityAttackBase::Save(out);
    out << kOwnVersion << m_bCreepsToo;
}

void CAiActivityAttackAll::Crc(CBaseStreamOutput& checksum) const {
    checksum << m_bCreepsToo;
}

void CAiActivityAttackAll::DebugDump(CBaseStreamTextOutput& out) const {
    BeginAttackDump(out, "CAiActivityAttackAll");
    out << "m_bCreepsToo: " << unsigned(m_bCreepsToo) << "\n";
    EndDump(out, "CAiActivityAttackAll");
}

void CAiActivityAttackAll::FindAttackPosition(CPathRect* area, const CGdEntityRef& groupRef) {
    SetFound(0);
    CAiClan* clan = GetClan();
    const CAiInfluenceMapStrategic* hostile = clan ? clan->GetHostileMap() : nullptr;
    if (!hostile) return;
    const CAiInfluenceMapGrid& grid = CAiInfluenceMapGrid::Instance();
    const CAiInfluenceMapResource& resources = CAiInfluenceMapResource::Instance();
    const bool flyingOnly = SearchFlyingOnly(groupRef);
    const CMatVector2 home = ClanHome(*clan);
    std::multimap<double, CMatVector2> candidates;
    uint32_t cells = 0;
    for (uint32_t x = 0; x < grid.GetCountX(); ++x) {
        for (uint32_t z = 0; z < grid.GetCountZ(); ++z) {
            if (uint32_t(hostile->GetValue(x, z, CAiInfluenceMapStrategicHostile::LAYER_WORKERS)) +
                    hostile->GetValue(x, z, CAiInfluenceMapStrategicHostile::LAYER_WARRIORS) ==
                0)
                continue;
            // Counted before the filters on distance, owner and place, so 0 at the end means the
            // hostile map is empty, not merely that no cell could be reached.
            ++cells;
            const CMatVector2 centre = SearchCellCentre(grid, x, z);
            double d2 = SquaredDistance(home, centre);
            // A cell with resources 50 away has a squared distance of 2500, which becomes 25, as
            // if it were only 5 away.
            if (resources.GetValue(x, z, 0) != 0) d2 *= 0.01;
            // Cells farther than the nearest one kept so far are dropped, so the result depends on
            // scan order: distances 900, 400, 600, 100 keep 900, 400 and 100. Equal distances are
            // both kept, hence the multimap.
            if (!candidates.empty() && d2 > candidates.begin()->first) continue;
            // The owner look-up only for a cell that could still be taken: it decides nothing else.
            if (m_bCreepsToo == 0 && !SearchHasOwnedEntity(centre, kOwnerRadius)) continue;
            if (flyingOnly) {
                if (IsInsideWorld(centre)) candidates.emplace(d2, centre);
                continue;
            }
            CMatVector2 place;
            if (FreePlace(centre, 5.0f, area, place) && IsGoodPlace(place, area))
                candidates.emplace(d2, place);
        }
    }
    if (candidates.empty()) {
        SetAttackPosition(CMatVector2());
        // The next search then skips the owner test. No method here sets this back to 0, and it is
        // saved, so the wider search also survives loading.
        m_bCreepsToo = 1;
        if (cells == 0) {
            if (CAiBlackboard* blackboard = clan->GetBlackboard()) {
                blackboard->SetFlag(4, 1);
                blackboard->SetFlag(5, 1);
            }
        }
        return;
    }
    // The map isn't empty here, so size minus one can't wrap. Three candidates give a limit of 2;
    // ten give kMostChoices.
    const uint32_t limit = std::min<uint32_t>(uint32_t(candidates.size()) - 1, kMostChoices);
    const uint16_t r = CGdRandomGenerator::GetInstance().GetRandom().Next(uint16_t(limit));
    auto chosen = candidates.begin();
    // The multimap is sorted by distance, so the drawn number counts from the nearest cell; the
    // clamp keeps the iterator inside the map.
    std::advance(chosen, std::ptrdiff_t(std::min<size_t>(r, candidates.size() - 1)));
    if (!IsZeroPosition(chosen->second)) UsePosition(chosen->second);
}
